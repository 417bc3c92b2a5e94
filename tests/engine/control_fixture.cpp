#include "control_fixture.h"

#include <QWebEngineView>
#include <filesystem>

namespace control_test {

using namespace std::chrono_literals;

namespace {

harness::Shell* started = nullptr;
json first;

// The overlay page keeps every qmr-* event it receives; the test mark tells when everything sent
// before it has arrived (events from one page arrive in the order sent).
constexpr const char* kRecorder = R"js(
  const m = await import('/assets/event-9h3ri8hZ.js');
  window.__seen = [];
  for (const name of ['qmr-config', 'qmr-start', 'qmr-stop', 'qmr-flash-now', 'qmr-test-mark']) {
    await m.listen(name, (e) => window.__seen.push({
      event: e.event,
      payload: e.payload,
      keys: e.payload && typeof e.payload === 'object' ? Object.keys(e.payload) : [],
    }));
  }
  return true;
)js";

constexpr const char* kHelpers = R"js(
  const $ = (selector) => document.querySelector(selector);
  const rows = () => [...document.querySelectorAll('#msg-list > li.msg')];
  const row = (i) => rows()[i];
  const key = (element, name) => element.dispatchEvent(
      new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true }));
  const type = (element, value) => {
    element.value = value;
    element.dispatchEvent(new Event('input', { bubbles: true }));
  };
  const click = (element) => element.click();
  const view = () => ({
    texts: rows().map((r) => r.querySelector('.msg-text')?.textContent ?? null),
    active: rows().map((r) => r.classList.contains('active')),
    counts: [$('#count-active').textContent, $('#count-total').textContent],
    empty: $('#msg-list > li.msg-empty')?.textContent ?? null,
  });
  const stored = () => localStorage.getItem('quilmara.messages.v1');
)js";

// The harness polls for an answer before its module script has run; with this the page always
// has the slot it polls.
constexpr const char* kHarnessSlot = "window.__harness = window.__harness || {};";

// A user types into a window that has the focus: without it no blur would ever reach the page.
void focusControlWindow() {
  auto& window = started->window("main");
  window.show();
  window.activateWindow();
  window.view().setFocus();
  started->waitFor("main", "document.hasFocus()");
}

// The page's start-up ends with this line: all it sends as it starts has gone out before it.
// Reading what it sent any earlier could miss its first configuration.
void waitForStartUp() {
  const auto ready = [] {
    for (const auto& line : ControlTest::shell().console("main")) {
      if (line.text.rfind("[quilmara] control ready", 0) == 0) return true;
    }
    return false;
  };
  ASSERT_TRUE(testsupport::pollUntil(ready, 20s)) << "the control page never finished starting";
}

void installRecorder() {
  started->waitFor("main", "document.readyState === 'complete'");
  started->waitFor("overlay", "document.readyState === 'complete'");
  started->eval("overlay", kRecorder);
}

}  // namespace

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

void Environment::SetUp() {
  started = &harness::Shell::start();
  started->addInitScript("main", kHarnessSlot);
  started->addInitScript("overlay", kHarnessSlot);
  installRecorder();
  first = ControlTest::page(
      "return { view: view(), stored: stored(), power: $('#power').getAttribute('aria-checked'),"
      " label: $('#power-label').textContent,"
      " views: [$('#view-messages').classList.contains('is-active'),"
      "         $('#view-settings').classList.contains('is-active')],"
      " dialogHidden: $('#confirm-modal').hidden };");
}

const json& Environment::firstStart() {
  return first;
}

harness::Shell& ControlTest::shell() {
  return *started;
}

namespace {

// What load() stored last: until the page stores something else, it has no copy to write.
std::optional<std::string> loadedList;

// The page writes its native copy after each change; an earlier test's last write must land
// before the copy is removed, or it would come back. Settled: nothing was changed since the last
// load, or the copy names the stored version as its newest.
constexpr const char* kCopySettled = R"js(
  const storedNow = stored();
  if (storedNow === LOADED) return true;
  const copy = await window.__quilmara.invoke('plugin:messages|read_copy');
  if (!copy || storedNow === null) return false;
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(storedNow));
  const hash = [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
  return copy.recent[0] === hash;
)js";

void waitForTheCopy() {
  std::string body = kCopySettled;
  body.replace(body.find("LOADED"), 6, loadedList ? json(*loadedList).dump() : "null");
  ASSERT_TRUE(testsupport::pollUntil([&] { return ControlTest::page(body) == true; }, 20s))
      << "the page's copy of its list was not written";
}

}  // namespace

json ControlTest::load(const std::optional<std::string>& stored) {
  waitForTheCopy();
  loadedList = stored;
  const std::string key = json(kStoreKey).dump();
  page(stored ? "localStorage.setItem(" + key + ", " + json(*stored).dump() + "); return true;"
              : "localStorage.removeItem(" + key + "); return true;");
  std::filesystem::remove(std::filesystem::path(shell().dataFolder()) / kCopyName);
  sent();
  shell().reload("main");
  waitForStartUp();
  focusControlWindow();
  return sent();
}

json ControlTest::page(const std::string& body) {
  return shell().eval("main", std::string(kHelpers) + body);
}

void ControlTest::waitPage(const std::string& expression) {
  shell().waitFor("main", expression);
}

json ControlTest::sent() {
  page(
      "const m = await import('/assets/event-9h3ri8hZ.js');"
      "await m.emitTo('overlay', 'qmr-test-mark', {}); return true;");
  shell().waitFor("overlay", "window.__seen.some((e) => e.event === 'qmr-test-mark')");
  return shell().eval("overlay",
                      "const marked = window.__seen.findIndex((e) => e.event === 'qmr-test-mark');"
                      "return window.__seen.splice(0, marked + 1).slice(0, marked);");
}

json ControlTest::sentThrough(const std::string& event) {
  shell().waitFor("overlay", "window.__seen.some((e) => e.event === " + json(event).dump() + ")");
  return sent();
}

json ControlTest::consoleFrom(std::size_t from) {
  static const char* const kLevels[] = {"log", "warning", "error"};
  const auto lines = shell().console("main");
  json tail = json::array();
  for (std::size_t i = from; i < lines.size(); ++i) {
    tail.push_back({{"level", kLevels[lines[i].level]}, {"text", lines[i].text}});
  }
  return tail;
}

std::size_t ControlTest::consoleSize() {
  return shell().console("main").size();
}

void ControlTest::restart() {
  shell().restart();
  installRecorder();
  reloaded();
}

void ControlTest::reloaded() {
  waitForStartUp();
  const json now = page("return stored();");
  loadedList = now.is_null() ? std::nullopt : std::optional(now.get<std::string>());
}

}  // namespace control_test
