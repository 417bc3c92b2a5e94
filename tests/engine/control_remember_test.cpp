// "Mémoriser les réglages": off by default and storing nothing; on, the remembered settings and
// the power switch come back at the next start, before the first configuration; off again, the
// record is gone. A record that cannot be used gives a normal start and leaves the list alone.
#include "control_fixture.h"

namespace control_test {
namespace {

// Checks what the page keeps in localStorage between two starts, and what it does with a record it
// finds there. Tests change settings through the page or plant a record by hand, load the page
// again, and read the events it sends while starting: a lone qmr-config is a plain start, while a
// resumed one adds a second qmr-config and a qmr-start. The record outlives a page load, so the
// fixture removes it before and after each test.
const char* const kOne = R"([{"id":"a","text":"Un","active":true}])";
const char* const kSettingsKey = "quilmara.settings.v1";

class ControlRememberTest : public ControlTest {
 protected:
  void SetUp() override { forget(); }
  void TearDown() override { forget(); }

  // The record has to go before the load, because the page reads it while starting. The load then
  // brings the page back to its initial settings.
  static void forget() {
    page("localStorage.removeItem('quilmara.settings.v1'); return true;");
    load(kOne);
  }
  static json record() {
    // getItem gives null for a missing key. That null is handed on as it is, since only a string
    // can be parsed, and the tests use it to tell that no record exists.
    const json text = page("return localStorage.getItem('quilmara.settings.v1');");
    return text.is_null() ? text : json::parse(text.get<std::string>());
  }
  // Reloads the page over this stored settings record; what it sent while it started.
  static json loadWith(const std::string& settingsRecord) {
    // Dumping the text as a JSON string yields a quoted and escaped JavaScript literal, so even a
    // broken record such as the NotJson one reaches the storage character for character.
    page("localStorage.setItem('quilmara.settings.v1', " + json(settingsRecord).dump() +
         "); return true;");
    return load(kOne);
  }
  static json field(const std::string& id) { return page("return $('#" + id + "').value;"); }
  static void openSettings() { page("click($('#to-settings')); return true;"); }
};

TEST_F(ControlRememberTest, OffByDefaultNothingIsStored) {
  openSettings();
  EXPECT_EQ(page("return $('#remember-settings').getAttribute('aria-checked');"), "false");
  page("type($('#duration'), '30'); click($('#test-mode')); return true;");
  EXPECT_TRUE(record().is_null());
  // The typed 30 must be lost with the reload: field and payload are back at the initial 12, and
  // the single event shows that nothing was resumed.
  const json started = load(kOne);
  EXPECT_EQ(field("duration"), "12");
  ASSERT_EQ(started.size(), 1u) << started.dump();
  EXPECT_EQ(started[0]["payload"]["durationMs"], 12);
}

TEST_F(ControlRememberTest, OnTheSettingsAndFlashingComeBackAtTheNextStart) {
  openSettings();
  // Remembering is switched on first and the other controls follow, so the record must take in
  // changes made after that click. The last click starts flashing, which has to be remembered as
  // well.
  page(
      "click($('#remember-settings')); type($('#duration'), '30'); type($('#max-interval'), '150');"
      "type($('#color'), '#12ab3c'); click($('#pos-grid [data-pos=\"1\"]')); "
      "click($('#test-mode')); click($('#active-days [data-day=\"6\"]'));"
      "click($('#pause-idle')); type($('#idle-minutes'), '20'); click($('#respect-dnd'));"
      "click($('#to-messages')); click($('#power')); return true;");
  // This also takes the configurations sent by the changes above, leaving only the events of the
  // reload for the next call.
  sentThrough("qmr-start");
  const json stored = record();
  ASSERT_TRUE(stored.is_object()) << stored.dump();
  EXPECT_EQ(stored["version"], 1);
  EXPECT_EQ(stored["running"], true);
  EXPECT_EQ(stored["settings"]["durationMs"], 30);
  EXPECT_EQ(stored["settings"]["maxInterval"], 150);
  EXPECT_EQ(stored["settings"]["rememberSettings"], true);
  // The shortcut was not touched, so the record holds settings at their initial value too.
  EXPECT_EQ(stored["settings"]["pauseShortcut"], "Ctrl+Alt+Shift+P");

  shell().reload("main");
  const json started = sentThrough("qmr-start");
  json names = json::array();
  for (const auto& e : started) names.push_back(e["event"]);
  EXPECT_EQ(names, json({"qmr-config", "qmr-config", "qmr-start"}));
  // The first configuration is the one examined: the remembered values must already be in it, not
  // arrive with the second one that goes with the start.
  const json& first = started[0]["payload"];
  EXPECT_EQ(first["durationMs"], 30);
  EXPECT_EQ(first["maxInterval"], 150);
  EXPECT_EQ(first["color"], "#12ab3c");
  // Position 1 starts unchecked, so its click turned the second entry to true. Day 6 starts
  // checked, so its click turned the last entry of activeDays to false.
  EXPECT_EQ(first["positions"], json({true, true, true, true, false, true}));
  EXPECT_EQ(first["testMode"], true);
  EXPECT_EQ(first["activeDays"], json({true, true, true, true, true, true, false}));
  EXPECT_EQ(first["pauseWhenIdle"], true);
  EXPECT_EQ(first["idleMinutes"], 20);
  EXPECT_EQ(first["respectDoNotDisturb"], false);
  EXPECT_EQ(field("duration"), "30");
  EXPECT_EQ(page("return [$('#power').getAttribute('aria-checked'),"
                 " $('#remember-settings').getAttribute('aria-checked')];"),
            json({"true", "true"}));

  // Off again: the record goes and the next start is a plain one.
  page(
      "click($('#power')); click($('#to-settings')); click($('#remember-settings')); return true;");
  // Flashing is stopped before the record is checked, so neither the settings nor the running
  // state may come back at the load below.
  sentThrough("qmr-stop");
  EXPECT_TRUE(record().is_null());
  const json plain = load(kOne);
  ASSERT_EQ(plain.size(), 1u) << plain.dump();
  EXPECT_EQ(plain[0]["payload"]["durationMs"], 12);
  EXPECT_EQ(field("duration"), "12");
}

TEST_F(ControlRememberTest, TheRecordSurvivesARestartOfTheWholeProgram) {
  openSettings();
  page("click($('#remember-settings')); type($('#font-size'), '48'); return true;");
  restart();
  load(kOne);
  // The initial size is 35, so 48 can only come from a record that outlived the restart.
  EXPECT_EQ(field("font-size"), "48");
}

// One unusable record, as raw text because some of them are not valid JSON, with the prefix of the
// warning it should cause.
struct Damaged {
  const char* name;
  std::string record;
  const char* warning;  // the start of the console warning
};

class ControlDamagedRecordTest : public ControlRememberTest,
                                 public ::testing::WithParamInterface<Damaged> {};

TEST_P(ControlDamagedRecordTest, GivesANormalStartWithAWarning) {
  const Damaged& d = GetParam();
  const json started = loadWith(d.record);
  // Several of the records say "running": true. Had one been obeyed, a qmr-config and a qmr-start
  // would follow the first event.
  ASSERT_EQ(started.size(), 1u) << "nothing resumed: " << started.dump();
  EXPECT_EQ(started[0]["payload"]["durationMs"], 12);
  EXPECT_EQ(started[0]["payload"]["messages"], json({"Un"})) << "the list is untouched";
  EXPECT_EQ(page("return stored();"), kOne);
  bool warned = false;
  // The console starts again with each load of the page.
  for (const auto& line : consoleFrom(0)) {
    // A bad record is something the page copes with, so it may log a warning but not an error.
    EXPECT_NE(line["level"], "error") << line.dump();
    const std::string text = line["text"];
    // rfind with position 0 matches only at the start of the text, so whatever follows the
    // expected prefix is free to vary.
    if (line["level"] == "warning" && text.rfind(d.warning, 0) == 0) warned = true;
  }
  EXPECT_TRUE(warned) << consoleFrom(0).dump();
}

// The cases go from text that cannot be parsed, through a wrong shape and a wrong version, to a
// wrong member: "30" as a string is refused where the number 30 would do. The last two are well
// formed but lack the user's consent, so they are removed and not just ignored.
INSTANTIATE_TEST_SUITE_P(
    Records, ControlDamagedRecordTest,
    ::testing::Values(
        Damaged{"NotJson", "{\"version\":1,",
                "[quilmara] remembered settings ignored: not readable"},
        Damaged{"AnArray", "[1,2]", "[quilmara] remembered settings ignored: not a record"},
        Damaged{"UnknownVersion", R"({"version":2,"settings":{"durationMs":30},"running":true})",
                "[quilmara] remembered settings ignored: unknown version 2"},
        Damaged{"NoVersion", R"({"settings":{"durationMs":30},"running":true})",
                "[quilmara] remembered settings ignored: unknown version"},
        Damaged{
            "AWrongValue",
            R"({"version":1,"settings":{"durationMs":"30","rememberSettings":true},"running":false})",
            "[quilmara] remembered settings ignored: durationMs holds \"30\""},
        // Kept without the user asking, it would start the program flashing at every start.
        Damaged{"RunningWithoutRememberSettings",
                R"({"version":1,"settings":{"durationMs":30},"running":true})",
                "[quilmara] remembered settings removed"},
        Damaged{
            "RememberSettingsOff",
            R"({"version":1,"settings":{"durationMs":30,"rememberSettings":false},"running":true})",
            "[quilmara] remembered settings removed"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ControlRememberTest, ARecordNotAskedForIsRemoved) {
  loadWith(R"({"version":1,"settings":{"durationMs":30},"running":true})");
  EXPECT_TRUE(record().is_null());
}

// Each member is checked against its setting's type and bounds: the bad ones are dropped, the
// good ones are used.
TEST_F(ControlRememberTest, OnlyTheMembersWithinTheirBoundsAreTaken) {
  // 1e9 is above the 2000 allowed for durationMs, and 25:99 is no time of day. The intervals 30
  // and 20 each lie within 1 to 86400, so only their order condemns them. The font size, the end
  // hour and the colour are good and must survive next to the bad ones.
  const json settings = {{"rememberSettings", true}, {"durationMs", 1e9},
                         {"fontSize", 48},           {"minInterval", 30},
                         {"maxInterval", 20},        {"activeHoursFrom", "25:99"},
                         {"activeHoursTo", "06:30"}, {"color", "#12ab3c"}};
  const json started =
      loadWith(json{{"version", 1}, {"settings", settings}, {"running", false}}.dump());
  ASSERT_EQ(started.size(), 1u) << started.dump();
  const json& first = started[0]["payload"];
  EXPECT_EQ(first["durationMs"], 12);
  EXPECT_EQ(first["fontSize"], 48);
  EXPECT_EQ(first["minInterval"], 8) << "a minimum above its maximum: both dropped";
  EXPECT_EQ(first["maxInterval"], 12);
  EXPECT_EQ(first["activeHoursFrom"], "08:00");
  EXPECT_EQ(first["activeHoursTo"], "06:30");
  EXPECT_EQ(first["color"], "#12ab3c");
  EXPECT_EQ(field("hours-from"), "08:00") << "the field shows what is used";
  // The whole list is compared, so an extra or missing warning fails as well. Members wrong by
  // themselves come first, then the pair that is out of order.
  json warnings = json::array();
  for (const auto& line : consoleFrom(0)) {
    const std::string text = line["text"];
    if (text.rfind("[quilmara] remembered settings", 0) == 0) warnings.push_back(text);
  }
  EXPECT_EQ(warnings,
            json({"[quilmara] remembered settings ignored: durationMs holds 1000000000",
                  "[quilmara] remembered settings ignored: activeHoursFrom holds \"25:99\"",
                  "[quilmara] remembered settings ignored: minInterval holds 30, out of order",
                  "[quilmara] remembered settings ignored: maxInterval holds 20, out of order"}));
}

}  // namespace
}  // namespace control_test
