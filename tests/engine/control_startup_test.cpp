// The control page's start-up and its message list store, in the real engine.
#include <algorithm>
#include <regex>
#include <vector>

#include "control_fixture.h"

namespace control_test {
namespace {

const json kDefaultActive = {true, true, true, true, true, false, false};
const json kConfigKeys = {"messages",
                          "minInterval",
                          "maxInterval",
                          "durationMs",
                          "positions",
                          "fontSize",
                          "color",
                          "outline",
                          "testMode",
                          "pauseInFullScreen",
                          "activeHours",
                          "activeHoursFrom",
                          "activeHoursTo",
                          "activeDays",
                          "pauseWhenIdle",
                          "idleMinutes",
                          "respectDoNotDisturb",
                          "fontFamily"};

json startupConfig(const json& messages) {
  return {{"messages", messages},
          {"minInterval", 8},
          {"maxInterval", 12},
          {"durationMs", 12},
          {"positions", {true, false, true, true, false, true}},
          {"fontSize", 35},
          {"color", "#ffffff"},
          {"outline", "#222222"},
          {"testMode", false},
          {"pauseInFullScreen", false},
          {"activeHours", false},
          {"activeHoursFrom", "08:00"},
          {"activeHoursTo", "22:00"},
          {"activeDays", {true, true, true, true, true, true, true}},
          {"pauseWhenIdle", false},
          {"idleMinutes", 5},
          {"respectDoNotDisturb", true},
          {"fontFamily", "\"Times New Roman\", serif"}};
}

json ids() {
  return ControlTest::page("return JSON.parse(stored()).map((m) => m.id);");
}

using ControlStartupTest = ControlTest;

TEST_F(ControlStartupTest, AFreshProfileShowsTheDefaultsAndStoresNothing) {
  const json& state = Environment::firstStart();
  EXPECT_EQ(state["view"]["texts"], kDefaultTexts);
  EXPECT_EQ(state["view"]["active"], kDefaultActive);
  EXPECT_EQ(state["view"]["counts"], json({"5", "7"}));
  EXPECT_TRUE(state["stored"].is_null());
  EXPECT_EQ(state["power"], "false");
  EXPECT_EQ(state["label"], "En pause");
  EXPECT_EQ(state["views"], json({true, false}));
  EXPECT_TRUE(state["dialogHidden"]);
}

TEST_F(ControlStartupTest, FirstStartSendsOneConfigurationWithTheFiveActiveTexts) {
  const json events = load(std::nullopt);
  ASSERT_EQ(events.size(), 1u) << events.dump();
  EXPECT_EQ(events[0]["event"], "qmr-config");
  EXPECT_EQ(events[0]["keys"], kConfigKeys);
  json five = kDefaultTexts;
  five.erase(five.begin() + 5, five.end());
  EXPECT_EQ(events[0]["payload"], startupConfig(five));
  EXPECT_TRUE(page("return stored() === null;")) << "the default list is written by a change";
}

TEST_F(ControlStartupTest, UntilTheFirstChangeEachStartMakesNewVersion4Identifiers) {
  const std::regex uuid4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  json seen;
  for (int start = 0; start < 2; ++start) {
    load(std::nullopt);
    page("click(row(0)); click(row(0)); return true;");  // a change that leaves the list as it was
    for (const auto& id : ids()) {
      EXPECT_TRUE(std::regex_match(id.get<std::string>(), uuid4)) << id;
      EXPECT_EQ(std::count(seen.begin(), seen.end(), id), 0) << "identifier repeated: " << id;
      seen.push_back(id);
    }
  }
  EXPECT_EQ(seen.size(), 14u);
}

TEST_F(ControlStartupTest, StartupWritesTheReadyLineAndSendsOnlyAConfiguration) {
  const json events = load(std::nullopt);
  ASSERT_EQ(events.size(), 1u) << events.dump();
  EXPECT_EQ(events[0]["event"], "qmr-config");
  const json lines = consoleFrom(0);
  const auto ready = std::find_if(lines.begin(), lines.end(),
                                  [](const json& line) { return line["text"] == kReadyLine; });
  ASSERT_NE(ready, lines.end()) << lines.dump();
  EXPECT_EQ((*ready)["level"], "log");
}

// Notes every call the page makes through the call layer, in the order made, and the ready line
// among them. The layer serialises a call's arguments with JSON.stringify inside invoke's promise
// when the call is made, and its command when the call goes out (later, if the channel is not up
// yet); the two are paired in order.
constexpr const char* kCallProbe = R"js((() => {
  window.__calls = [];
  const stringify = JSON.stringify;
  JSON.stringify = function (value, ...rest) {
    // The arguments: straight from the promise's executor, inside the layer's invoke.
    const stack = new Error().stack.split('\n');
    const args = value !== null && typeof value === 'object';
    if (args && stack[3]?.includes('new Promise') && /\binvoke\b/.test(stack[4] ?? '')) {
      window.__calls.push({ event: value.event });
    }
    if (typeof value === 'string' && value.startsWith('plugin:')) {
      const call = window.__calls.find((c) => typeof c === 'object' && !c.cmd);
      if (call) call.cmd = value;
    }
    return stringify.call(this, value, ...rest);
  };
  const log = console.log;
  console.log = function (...args) {
    if (String(args[0]).startsWith('[quilmara] control ready')) window.__calls.push('ready');
    return log.apply(this, args);
  };
})();)js";

TEST_F(ControlStartupTest, TheShellCallsGoOutInOrderWithoutWaiting) {
  shell().addInitScript("main", kCallProbe);
  load(std::nullopt);
  const json calls = page(
      "return window.__calls.map((c) => typeof c === 'string' ? c"
      " : c.cmd + (c.event ? ' ' + c.event : ''));");
  // The language first, as a first start's list is in it; then the list's copy on the disk and
  // the state before a reload, as both must be known before the list is shown; the others were
  // all made before start-up ended, so none waited for another.
  const json expected = {"plugin:language|get",
                         "plugin:messages|read_copy",
                         "plugin:power|state_to_restore",
                         "plugin:event|listen qmr-language",
                         "plugin:overlay|choose_screen",
                         "plugin:event|listen qmr-monitors",
                         "plugin:window|available_monitors",
                         "plugin:autostart|is_enabled",
                         "plugin:event|listen qmr-overlay-back",
                         "plugin:event|listen qmr-hold",
                         "plugin:event|emit_to qmr-config",
                         "plugin:updater|check",
                         "ready"};
  ASSERT_GE(calls.size(), expected.size()) << calls.dump();
  EXPECT_EQ(json(std::vector<json>(calls.begin(), calls.begin() + expected.size())), expected)
      << calls.dump();
}

TEST_F(ControlStartupTest, AStoredEmptyListStaysEmpty) {
  const json events = load("[]");
  const json state = page("return view();");
  EXPECT_EQ(state["texts"], json::array());
  EXPECT_EQ(state["counts"], json({"0", "0"}));
  EXPECT_EQ(state["empty"], "Aucun message — cliquez « Ajouter » pour commencer.");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["payload"]["messages"], json::array());
}

// Values with nothing usable in them give the default list, silently, and stay stored as they
// were until the first change.
class ControlUnusableStoredValue : public ControlTest,
                                   public ::testing::WithParamInterface<const char*> {};

TEST_P(ControlUnusableStoredValue, GivesTheDefaultList) {
  load(GetParam());
  const json state = page("return { view: view(), stored: stored() };");
  EXPECT_EQ(state["view"]["texts"], kDefaultTexts);
  EXPECT_EQ(state["view"]["active"], kDefaultActive);
  EXPECT_EQ(state["stored"], GetParam());
  for (const auto& line : consoleFrom(0)) EXPECT_NE(line["level"], "error") << line.dump();
}

INSTANTIATE_TEST_SUITE_P(Values, ControlUnusableStoredValue,
                         ::testing::Values("", "not json", "[{\"id\":\"a\"", "42", "null",
                                           "{\"id\":\"a\",\"text\":\"b\",\"active\":true}",
                                           "[1, \"two\", null]",
                                           "[{\"id\":1,\"text\":\"x\",\"active\":true}]"));

TEST_F(ControlStartupTest, OneBadElementIsDroppedAndTheRestKeptExactly) {
  const json events =
      load(R"([{"id":"a","text":"  Un  ","active":true},{"id":"b","text":7,"active":true},)"
           R"({"active":false,"text":"Trois","id":"c","extra":1},{"id":"d","text":"Quatre"}])");
  const json state = page("return view();");
  EXPECT_EQ(state["texts"], json({"  Un  ", "Trois"}));
  EXPECT_EQ(state["active"], json({true, false}));
  EXPECT_EQ(state["counts"], json({"1", "2"}));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["payload"]["messages"], json({"  Un  "}));

  page("click(row(1)); return true;");
  EXPECT_EQ(
      page("return stored();"),
      R"([{"id":"a","text":"  Un  ","active":true},{"id":"c","text":"Trois","active":true}])");
}

TEST_F(ControlStartupTest, AFailedWriteIsLoggedSaidInTheWindowAndTakenBackThenTheNextChangeStores) {
  const std::string kept = R"([{"id":"a","text":"Un","active":true}])";
  load(kept);
  // Fill the origin's storage to within a few bytes, so that the page's next write, longer by
  // far more than that, does not fit.
  page(R"(
    let size = 1 << 22;
    for (let i = 0; size > 0; ++i) {
      try { localStorage.setItem('f' + i, 'x'.repeat(size)); } catch { size >>= 1; }
    }
    return true;)");
  const std::size_t before = consoleSize();
  page(
      "click(row(0).querySelector('.act.edit')); type($('.msg-edit'), 'Un' + '!'.repeat(200));"
      "key($('.msg-edit'), 'Enter'); return true;");
  const json state = page(
      "return { view: view(), stored: stored(),"
      " status: $('#list-status').hidden ? null : $('#list-status').textContent };");
  const json events = sent();
  page(R"(
    for (const name of Object.keys(localStorage)) {
      if (/^f[0-9]+$/.test(name)) localStorage.removeItem(name);
    }
    return true;)");

  // The edit could not be stored: it is not shown as done, nor sent.
  EXPECT_EQ(state["view"]["texts"], json({"Un"}));
  EXPECT_EQ(state["stored"], kept);
  EXPECT_EQ(state["status"], "Impossible d'enregistrer la liste : l'espace de stockage est plein.");
  EXPECT_EQ(events, json::array());
  const json lines = consoleFrom(before);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const json& line) {
    return line["level"] == "error" &&
           line["text"].get<std::string>().find("message list not saved") != std::string::npos;
  })) << lines.dump();

  page("click(row(0)); return true;");  // with room again, the next change is stored
  EXPECT_EQ(page("return JSON.parse(stored())[0];"),
            json({{"id", "a"}, {"text", "Un"}, {"active", false}}));
  EXPECT_EQ(page("return $('#list-status').hidden;"), true);
}

TEST_F(ControlStartupTest, TheListSurvivesARestartWithItsIdentifiersAndOrderButSettingsDoNot) {
  load(std::nullopt);
  page(
      "click(row(6)); click($('#add-msg')); type($('.msg-edit'), 'Huit'); key($('.msg-edit'), "
      "'Enter'); type($('#duration'), '30'); return true;");
  const json before = page("return { ids: JSON.parse(stored()).map((m) => m.id), view: view() };");
  ASSERT_EQ(before["ids"].size(), 8u);

  restart();
  const json after = page(
      "return { ids: JSON.parse(stored()).map((m) => m.id), view: view(),"
      " duration: $('#duration').value, power: $('#power').getAttribute('aria-checked') };");
  EXPECT_EQ(after["ids"], before["ids"]);
  EXPECT_EQ(after["view"], before["view"]);
  EXPECT_EQ(after["view"]["texts"][7], "Huit");
  EXPECT_EQ(after["duration"], "12");
  EXPECT_EQ(after["power"], "false");

  // The overlay started beside the control page: when it began listening after the control
  // page's first configuration, it was given the configuration once more, at any time up to here.
  page("click($('#test-now')); return true;");
  const json flash = sentThrough("qmr-flash-now");
  ASSERT_GE(flash.size(), 2u) << flash.dump();
  EXPECT_EQ(flash.back()["event"], "qmr-flash-now");
  for (std::size_t i = 0; i + 1 < flash.size(); ++i) {
    EXPECT_EQ(flash[i]["event"], "qmr-config") << flash.dump();
    EXPECT_EQ(flash[i]["payload"]["durationMs"], 12);
  }
}

}  // namespace
}  // namespace control_test
