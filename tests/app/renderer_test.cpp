// A page whose renderer process ends -- killed by the system, or crashed -- comes back as it was:
// the overlay flashes again while the switch is on, and the control window shows its list, its
// settings and its switch, which the overlay follows. A request that arrives meanwhile is kept.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <QFile>
#include <algorithm>
#include <ostream>
#include <set>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "tests/app/app_session.h"

namespace {

using namespace apptest;

constexpr const char* kControlPage = "/index.html";
constexpr const char* kOverlayPage = "/overlay.html";
// Typed with xdotool, which drops accented letters.
constexpr const char* kKept = "Garde quand le rendu tombe";

QByteArray commandLineOf(pid_t pid) {
  QFile file("/proc/" + QString::number(pid) + "/cmdline");
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The engine's renderer processes that the program started. A renderer forked from the engine's
// zygote keeps the zygote's command line.
std::vector<pid_t> renderersOf(const App& app) {
  std::vector<pid_t> found;
  for (const pid_t pid : processesStartedBy(static_cast<pid_t>(app.pid()))) {
    if (commandLineOf(pid).contains("--type=renderer") ||
        commandLineOf(parentOf(pid)).contains("--type=zygote")) {
      found.push_back(pid);
    }
  }
  return found;
}

// The renderer that runs the page: while it is stopped, the page cannot answer.
pid_t rendererOf(const App& app, int port, const std::string& pageEnd) {
  PageDebugger page(port, pageEnd);
  page.evaluate("1");
  for (const pid_t pid : renderersOf(app)) {
    ::kill(pid, SIGSTOP);
    bool silent = false;
    try {
      page.evaluate("1", 2s);
    } catch (const std::runtime_error&) {
      silent = true;
    }
    ::kill(pid, SIGCONT);
    if (silent) return pid;
  }
  throw std::runtime_error("no renderer runs " + pageEnd);
}

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The console line each page writes once its script has started.
const char* readyLine(const std::string& pageEnd) {
  return pageEnd == kControlPage ? "control ready" : "[quilmara-spike] overlay ready";
}

const char* labelOf(const std::string& pageEnd) {
  return pageEnd == kControlPage ? "main" : "overlay";
}

bool overlayFlashes() {
  const std::string pixels = x().pixels(*x().findWindow("overlay"));
  return std::count_if(pixels.begin(), pixels.end(),
                       [](char c) { return static_cast<unsigned char>(c) > 200; }) > 100;
}

// A window whose page is gone shows one flat colour.
std::size_t coloursOf(const std::string& window) {
  const std::string rgb = x().pixels(window);
  std::set<std::tuple<char, char, char>> colours;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
    colours.emplace(rgb[i], rgb[i + 1], rgb[i + 2]);
  return colours.size();
}

// What the control page shows: the texts of its list, its switch, and a setting that is not
// remembered.
constexpr const char* kShown =
    "({ texts: [...document.querySelectorAll('#msg-list > li.msg .msg-text')]"
    "     .map((e) => e.textContent),"
    "   power: document.getElementById('power').getAttribute('aria-checked'),"
    "   label: document.getElementById('power-label').textContent,"
    "   minInterval: document.getElementById('min-interval').value })";

enum class End { Killed, Crashed };

struct Case {
  const char* name;
  std::vector<const char*> pages;  // whose renderers end
  End end;
  bool running;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class Renderer : public ::testing::TestWithParam<Case> {};

TEST_P(Renderer, ThePageComesBackAsItWas) {
  const Case& c = GetParam();
  const int port = PageDebugger::freePort();
  App app(std::nullopt, {PageDebugger::environment(port)});
  const std::string control = startedControlWindow(app);
  {
    PageDebugger page(port, kControlPage);
    x().addMessage(control, kKept);
    x().flashOftenAndVisibly(control, page);
    if (c.running) page.evaluate("document.getElementById('power').click()");
  }
  if (c.running) {
    ASSERT_TRUE(pollUntil(overlayFlashes));
  }
  PageDebugger before(port, kControlPage);
  const nlohmann::json shown = before.evaluate(kShown);
  ASSERT_EQ(shown["texts"].back(), kKept) << shown.dump();
  ASSERT_EQ(shown["minInterval"], "1");

  std::vector<pid_t> renderers;
  for (const std::string pageEnd : c.pages) renderers.push_back(rendererOf(app, port, pageEnd));
  const std::string errors = app.errors();
  for (std::size_t i = 0; i < c.pages.size(); ++i) {
    if (c.end == End::Killed) {
      ::kill(renderers[i], SIGKILL);
    } else if (std::count(renderers.begin(), renderers.begin() + i, renderers[i]) == 0) {
      PageDebugger(port, c.pages[i]).crashRenderer();
    }
  }
  for (const std::string pageEnd : c.pages) {
    SCOPED_TRACE(pageEnd);
    const std::string ended =
        "[quilmara] the renderer of the " + std::string(labelOf(pageEnd)) + " window";
    // Once more where the shell ended a renderer that brought the page back without its scripts.
    EXPECT_TRUE(pollUntil([&] { return countOf(app.errors(), ended) >= 1; })) << app.errors();
    EXPECT_TRUE(pollUntil([&] {
      return countOf(app.errors(), readyLine(pageEnd)) > countOf(errors, readyLine(pageEnd));
    })) << app.errors();
  }

  // The page says it is ready before it has painted.
  EXPECT_TRUE(pollUntil([&] { return coloursOf(control) > 20u; }))
      << "the control window is flat: " << coloursOf(control) << " colours";
  PageDebugger after(port, kControlPage);
  EXPECT_TRUE(pollUntil([&] { return after.evaluate(kShown) == shown; }))
      << after.evaluate(kShown).dump() << " instead of " << shown.dump();
  if (c.running) {
    // A flash that begins after the page came back.
    EXPECT_TRUE(pollUntil([] { return !overlayFlashes(); }));
    EXPECT_TRUE(pollUntil(overlayFlashes)) << app.errors();
  } else {
    EXPECT_FALSE(pollUntil(overlayFlashes, 3s)) << "the overlay flashes while the switch is off";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, Renderer,
    ::testing::Values(
        Case{"OverlayKilledWhileFlashing", {kOverlayPage}, End::Killed, true},
        Case{"OverlayCrashedWhileFlashing", {kOverlayPage}, End::Crashed, true},
        Case{"ControlKilledWhileFlashing", {kControlPage}, End::Killed, true},
        Case{"ControlKilledWhilePaused", {kControlPage}, End::Killed, false},
        Case{"ControlCrashedWhileFlashing", {kControlPage}, End::Crashed, true},
        Case{"BothKilledWhileFlashing", {kControlPage, kOverlayPage}, End::Killed, true},
        Case{"BothCrashedWhileFlashing", {kControlPage, kOverlayPage}, End::Crashed, true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(RendererEnd, ARequestWhileTheControlPageLoadsAgainIsKept) {
  const int port = PageDebugger::freePort();
  App app(std::nullopt, {PageDebugger::environment(port)});
  startedControlWindow(app);
  const pid_t renderer = rendererOf(app, port, kControlPage);
  const QStringList sockets = instanceSockets(app);
  ASSERT_EQ(sockets.size(), 1);
  ::kill(renderer, SIGKILL);
  ASSERT_TRUE(pollUntil([&] {
    return app.errors().find("[quilmara] the renderer of the main window") != std::string::npos;
  }));
  EXPECT_EQ(askInstance(sockets.first(), "toggle\n"), "ok\n");
  EXPECT_TRUE(pollUntil([&] { return countOf(app.errors(), "control ready") == 2; }))
      << app.errors();
  PageDebugger page(port, kControlPage);
  EXPECT_TRUE(pollUntil([&] {
    return page.evaluate("document.getElementById('power').getAttribute('aria-checked')") == "true";
  }));
}

}  // namespace
