// The settings view: every control sends the member it feeds and stores nothing; start at login;
// switching views.
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include <QByteArray>

#include "control_fixture.h"
#include "tests/support/files.h"

namespace control_test {
namespace {

using namespace std::chrono_literals;

// Works the controls of the settings view and checks what leaves the page: an accepted change
// sends one whole qmr-config, a refused one sends nothing and leaves a note, and the stored
// message list stays as it was. Two tests import the settings table on its own, to compare its
// verdicts with a list of cases and its initial values with the HTML document. The autostart tests
// add the native facility, and follow a click from the switch to the desktop entry on disk. They
// share that folder, so what one leaves there matters to the next.
const char* const kOne = R"([{"id":"a","text":"Un","active":true}])";

class ControlSettingsTest : public ControlTest {
 protected:
  // The events of the start are taken by load, and opening the view sends none. What sent()
  // returns later was therefore caused by the test itself, which the exact event counts below rely
  // on.
  void SetUp() override {
    load(kOne);
    page("click($('#to-settings')); return true;");
  }
};

// One control and the effect of using it. The expected value is json so that one column can hold
// numbers, switches, colours, times and lists.
struct Change {
  const char* name;
  const char* action;  // JavaScript run in the page
  const char* member;
  json expected;
};

class ControlChangeTest : public ControlSettingsTest,
                          public ::testing::WithParamInterface<Change> {};

TEST_P(ControlChangeTest, SendsTheMemberItFeedsAndStoresNothing) {
  const Change& c = GetParam();
  // The action comes without its final semicolon, which is added here; it may still hold several
  // statements, as SpinnerStep does.
  page(std::string(c.action) + "; return true;");
  const json events = sent();
  // Exactly one event: a control that reported the same change twice would fail here.
  ASSERT_EQ(events.size(), 1u) << events.dump();
  EXPECT_EQ(events[0]["event"], "qmr-config");
  EXPECT_EQ(events[0]["payload"][c.member], c.expected);
  // The configuration travels whole, so the message list must be in it even though only one
  // setting changed.
  EXPECT_EQ(events[0]["payload"]["messages"], json({"Un"}));
  EXPECT_EQ(page("return stored();"), kOne);
}

// Many values sit right on a bound, which must still be accepted: 1 and 2000 for the duration, 8
// and 400 for the font size. A minimum interval of 12 equals the initial maximum, so equal bounds
// are allowed. SpinnerStep goes from 35 to 36 and sends its own input event, because stepUp called
// from a script fires none. CellClicked and MondayOffByItsLetter click the label around the box,
// which must act like the box itself.
INSTANTIATE_TEST_SUITE_P(
    Controls, ControlChangeTest,
    ::testing::Values(
        Change{"MinIntervalUpToTheMaximum", "type($('#min-interval'), '12')", "minInterval", 12},
        Change{"MaxIntervalFraction", "type($('#max-interval'), '12.5')", "maxInterval", 12.5},
        Change{"LongestInterval", "type($('#max-interval'), '86400')", "maxInterval", 86400},
        Change{"Duration", "type($('#duration'), '30')", "durationMs", 30},
        Change{"ShortestDuration", "type($('#duration'), '1')", "durationMs", 1},
        Change{"LongestDuration", "type($('#duration'), '2000')", "durationMs", 2000},
        Change{"SmallestFontSize", "type($('#font-size'), '8')", "fontSize", 8},
        Change{"LargestFontSize", "type($('#font-size'), '400')", "fontSize", 400},
        Change{"SpinnerStep",
               "$('#font-size').stepUp(); $('#font-size').dispatchEvent(new "
               "Event('input', { bubbles: true }))",
               "fontSize", 36},
        Change{"Color", "type($('#color'), '#12ab3c')", "color", "#12ab3c"},
        Change{"Outline", "type($('#outline'), '#a0b1c2')", "outline", "#a0b1c2"},
        Change{"CellClicked", "click($('#pos-grid [data-pos=\"1\"]').closest('label'))",
               "positions", json({true, true, true, true, false, true})},
        Change{"BoxUnchecked", "click($('#pos-grid [data-pos=\"5\"]'))", "positions",
               json({true, false, true, true, false, false})},
        Change{"TestMode", "click($('#test-mode'))", "testMode", true},
        Change{"PauseInFullScreen", "click($('#pause-fullscreen'))", "pauseInFullScreen", true},
        Change{"ActiveHours", "click($('#active-hours'))", "activeHours", true},
        Change{"HoursFrom", "type($('#hours-from'), '22:00')", "activeHoursFrom", "22:00"},
        Change{"LatestHoursTo", "type($('#hours-to'), '23:59')", "activeHoursTo", "23:59"},
        Change{"SundayOff", "click($('#active-days [data-day=\"6\"]'))", "activeDays",
               json({true, true, true, true, true, true, false})},
        Change{"MondayOffByItsLetter", "click($('#active-days [data-day=\"0\"]').closest('label'))",
               "activeDays", json({false, true, true, true, true, true, true})},
        Change{"PauseWhenIdle", "click($('#pause-idle'))", "pauseWhenIdle", true},
        Change{"IdleMinutes", "type($('#idle-minutes'), '12')", "idleMinutes", 12},
        Change{"DoNotDisturbIgnored", "click($('#respect-dnd'))", "respectDoNotDisturb", false}),
    [](const auto& test) { return std::string(test.param.name); });

struct Refusal {
  const char* name;
  const char* field;
  const char* typed;
  const char* note;  // under the field's row
  // GoogleTest finds this function by argument lookup and prints the case's name when a test
  // fails, in place of the struct's contents.
  friend void PrintTo(const Refusal& r, std::ostream* out) { *out << r.name; }
};

class ControlRefusalTest : public ControlSettingsTest,
                           public ::testing::WithParamInterface<Refusal> {};

// A value outside its bounds stays in its field with a note, and goes nowhere: not to the
// overlay, not into the settings a reload takes back. The next good value clears the note.
TEST_P(ControlRefusalTest, KeepsTheValueInItsFieldWithANoteAndSendsNothing) {
  const Refusal& r = GetParam();
  // A JavaScript expression for the field, pasted into each of the scripts below.
  const std::string field = "$('#" + std::string(r.field) + "')";
  // The typed text passes through dump to become a quoted literal, which also serves the empty
  // string. If no element follows the row, the optional chaining yields undefined, and the
  // comparison with the note fails without a script error.
  const json shown =
      page("type(" + field + ", " + json(r.typed).dump() + "); return [" + field + ".value, " +
           field + ".closest('.row').nextElementSibling?.textContent];");
  EXPECT_EQ(shown[0], r.typed);
  EXPECT_EQ(shown[1], r.note);
  EXPECT_EQ(sent(), json::array());
  EXPECT_EQ(page("return stored();"), kOne);

  // defaultValue is the value attribute of the input, a good value for each field here. In
  // MinimumAboveMaximum the field goes from 20 back to 8, which is below the maximum of 12 again,
  // so one configuration is sent.
  page("type(" + field + ", " + field + ".defaultValue); return true;");
  EXPECT_EQ(sent().size(), 1u);
  // With the note gone, the next element may be an ordinary row or nothing at all. Hence the test
  // for the class, and the fallback to false.
  EXPECT_EQ(page("return " + field +
                 ".closest('.row').nextElementSibling?.classList"
                 ".contains('row-note') ?? false;"),
            false);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ControlRefusalTest,
    ::testing::Values(
        Refusal{"ABillionMilliseconds", "duration", "1000000000",
                "Valeur refusée : entre 1 et 2\u202f000 ms."},
        Refusal{"NoDuration", "duration", "0", "Valeur refusée : entre 1 et 2\u202f000 ms."},
        Refusal{"EmptiedDuration", "duration", "", "Valeur refusée : entre 1 et 2\u202f000 ms."},
        Refusal{"FontSizeAboveItsBound", "font-size", "500", "Valeur refusée : entre 8 et 400 px."},
        Refusal{"EmptiedFontSize", "font-size", "", "Valeur refusée : entre 8 et 400 px."},
        Refusal{"AMonth", "max-interval", "2200000", "Valeur refusée : entre 1 et 86\u202f400 s."},
        Refusal{"NegativeInterval", "min-interval", "-3",
                "Valeur refusée : entre 1 et 86\u202f400 s."},
        Refusal{"MinimumAboveMaximum", "min-interval", "20",
                "Valeur refusée : le minimum ne peut pas dépasser le maximum."},
        Refusal{"EmptiedHoursTo", "hours-to", "",
                "Valeur refusée : une heure entre 00:00 et 23:59."},
        Refusal{"IdleForADay", "idle-minutes", "1440", "Valeur refusée : entre 1 et 240 min."}),
    [](const auto& test) { return std::string(test.param.name); });

// Moving both bounds up past the old maximum: the first field waits for the second.
TEST_F(ControlSettingsTest, IntervalsInOrderAgainAreSentTogether) {
  // 30 is above the old maximum of 12, so nothing is sent yet. Typing 40 puts the pair in order,
  // and the single event carries both values.
  page("type($('#min-interval'), '30'); type($('#max-interval'), '40'); return true;");
  const json events = sent();
  ASSERT_EQ(events.size(), 1u) << events.dump();
  EXPECT_EQ(events[0]["payload"]["minInterval"], 30);
  EXPECT_EQ(events[0]["payload"]["maxInterval"], 40);
}

TEST_F(ControlSettingsTest, TheScreenChoiceIsToldToTheNativeSideAndNotSentToTheOverlay) {
  // The list of screens is filled some time after the load, so the script looks every 20 ms until
  // a second option is there. Setting the value from a script fires no event, so the change event
  // is dispatched by hand.
  const json result = page(R"(
    const select = $('#screen');
    await new Promise((resolve) => {
      const check = () => (select.options.length > 1 ? resolve() : setTimeout(check, 20));
      check();
    });
    const entries = [...select.options].map((o) => [o.value, o.textContent]);
    select.value = select.options[1].value;
    select.dispatchEvent(new Event('change'));
    return { entries, chosen: select.value };)");
  // An assertion that ends the test, because the second entry is read below.
  ASSERT_GE(result["entries"].size(), 2u) << result.dump();
  // The empty value stands for the main screen, so that choice names no particular one.
  EXPECT_EQ(result["entries"][0], json::array({"", "Écran principal"}));
  const std::string name = result["entries"][1][0];
  // The label must begin with the same name that serves as the option's value, followed by a dash.
  EXPECT_EQ(result["entries"][1][1].get<std::string>().rfind(name + " — ", 0), 0u)
      << result["entries"][1];
  EXPECT_EQ(sent(), json::array()) << "the choice is no member of the display configuration";
}

TEST_F(ControlSettingsTest, TypingIntoAnEmptiedFieldSendsEachGoodStep) {
  // The emptied field is refused and sends nothing. Then 2 and 25 are each within 1 to 2000, so
  // both go out, although the first is only a step on the way to the second.
  page("const d = $('#duration'); type(d, ''); type(d, '2'); type(d, '25'); return true;");
  json sentDurations = json::array();
  for (const auto& e : sent()) sentDurations.push_back(e["payload"]["durationMs"]);
  EXPECT_EQ(sentDurations, json({2, 25}));
}

TEST_F(ControlSettingsTest, TheFieldsTakeTheirBoundsFromTheTable) {
  // Input properties are strings, hence the quoted numbers expected below. The stepped value shows
  // the maximum at work: a step up from 86400 has nowhere to go and leaves the field as it was.
  const json bounds = page(R"(
    const out = {};
    for (const id of ['min-interval', 'max-interval', 'duration', 'font-size']) {
      const input = $('#' + id);
      out[id] = [input.min, input.max, input.value];
    }
    const min = $('#min-interval');
    min.value = '86400';
    min.stepUp();
    out.stepped = min.value;
    out.hours = [$('#hours-from').min, $('#hours-to').max];
    return out;)");
  EXPECT_EQ(bounds["min-interval"], json({"1", "86400", "8"}));
  EXPECT_EQ(bounds["max-interval"], json({"1", "86400", "12"}));
  EXPECT_EQ(bounds["duration"], json({"1", "2000", "12"}));
  EXPECT_EQ(bounds["font-size"], json({"8", "400", "35"}));
  EXPECT_EQ(bounds["stepped"], "86400");
  EXPECT_EQ(bounds["hours"], json({"00:00", "23:59"}));
}

// The settings table's module is part of the page's bundle: the test loads its own bundle of it.
std::string importSettingsTable() {
  // Base64 lets the whole module sit inside a data URL without any escaping of its quotes or line
  // breaks.
  const QByteArray module =
      QByteArray::fromStdString(testsupport::readFile(QUILMARA_SETTINGS_TABLE_BUNDLE));
  // The result is the opening statement of a script, to which the callers append their own code.
  // It uses await, so it has to run where the page helper allows that.
  return "const { SETTINGS, isValidSetting } = await import('data:text/javascript;base64," +
         module.toBase64().toStdString() + "');";
}

// One table of bounds judges every value, whatever door it comes through; the same function
// judges the remembered record's members and the fields.
TEST_F(ControlSettingsTest, EveryValueIsJudgedByItsSettingsBounds) {
  // The script returns only the cases judged wrongly, so an empty list is a pass and a failure
  // names its culprits. If 0.5 were accepted, for instance, the list would hold "durationMs 0.5".
  // The strict comparison also demands a real boolean from isValidSetting. Beyond the bounds, the
  // cases cover wrong types, NaN and Infinity, and times written with seconds or without a leading
  // zero.
  const json verdicts = page(importSettingsTable() + R"(
    const cases = [
      ['durationMs', 1, true], ['durationMs', 2000, true], ['durationMs', 0.5, false],
      ['durationMs', 2000.5, false], ['durationMs', 1e9, false], ['durationMs', NaN, false],
      ['durationMs', Infinity, false], ['durationMs', '30', false], ['durationMs', null, false],
      ['minInterval', 1, true], ['minInterval', 86400, true], ['maxInterval', 86401, false],
      ['maxInterval', 2200000, false], ['maxInterval', -1, false], ['maxInterval', 0, false],
      ['fontSize', 8, true], ['fontSize', 400, true], ['fontSize', 7.9, false],
      ['fontSize', 401, false],
      ['activeHoursFrom', '00:00', true], ['activeHoursFrom', '23:59', true],
      ['activeHoursFrom', '08:00:30', true], ['activeHoursFrom', '24:00', false],
      ['activeHoursFrom', '25:99', false], ['activeHoursTo', '', false],
      ['activeHoursTo', '8:00', false], ['activeHoursTo', 480, false],
      ['color', '#12ab3c', true], ['testMode', true, true], ['testMode', 'true', false],
    ];
    const setting = (name) => SETTINGS.find((s) => s.name === name);
    return cases
      .filter(([name, value, valid]) => isValidSetting(setting(name), value) !== valid)
      .map(([name, value]) => `${name} ${String(value)}`);)");
  EXPECT_EQ(verdicts, json::array()) << "judged wrongly";
}

// The document shows each control at its initial value before the script runs; the settings
// table that the script reads must say the same.
TEST_F(ControlSettingsTest, TheDocumentHoldsTheInitialValuesOfTheSettingsTable) {
  // The live document has already been changed by the script, so the HTML is fetched again and
  // parsed with DOMParser, which runs no scripts. Attributes are read because they hold what the
  // document says. The boxes are sorted by their data number, since the table lists positions and
  // days by index whatever their order in the document. A control that is missing gives null, and
  // an unknown type gives a text that shows up in the failure.
  const json rows = page(importSettingsTable() + R"(
    const request = new XMLHttpRequest();
    request.open('GET', '/index.html', false);
    request.send();
    const doc = new DOMParser().parseFromString(request.responseText, 'text/html');
    const inDocument = (setting) => {
      const el = doc.getElementById(setting.control);
      if (!el) return null;
      switch (setting.type) {
        case 'number': return Number(el.getAttribute('value'));
        case 'color': return el.getAttribute('value');
        case 'switch': return el.getAttribute('aria-checked') === 'true';
        case 'shortcut': return el.dataset.shortcut ?? null;
        case 'time': return el.getAttribute('value');
        case 'screen': return (el.querySelector('option[selected]') ?? el.options[0]).value;
        case 'positions':
          return [...el.querySelectorAll('input[type="checkbox"]')]
            .sort((a, b) => Number(a.dataset.pos) - Number(b.dataset.pos))
            .map((box) => box.hasAttribute('checked'));
        case 'days':
          return [...el.querySelectorAll('input[type="checkbox"]')]
            .sort((a, b) => Number(a.dataset.day) - Number(b.dataset.day))
            .map((box) => box.hasAttribute('checked'));
        default: return `unknown type ${setting.type}`;
      }
    };
    return SETTINGS.map((s) => ({ name: s.name, document: inDocument(s), initial: s.initial }));)");
  // The loop below would pass without checking anything if the table came back empty, so a least
  // number of rows is required first.
  ASSERT_GE(rows.size(), 8u);
  for (const auto& row : rows) EXPECT_EQ(row["document"], row["initial"]) << row["name"];
}

TEST_F(ControlSettingsTest, TheTestModeSwitchFlipsBothWays) {
  // Both clicks happen in one script, yet each has to send its own configuration: true for the
  // first, then false.
  EXPECT_EQ(page("click($('#test-mode')); click($('#test-mode'));"
                 "return $('#test-mode').getAttribute('aria-checked');"),
            "false");
  json modes = json::array();
  for (const auto& e : sent()) modes.push_back(e["payload"]["testMode"]);
  EXPECT_EQ(modes, json({true, false}));
}

TEST_F(ControlSettingsTest, SwitchingViewsMovesIsActiveAndSendsNothing) {
  // The computed style is read as well as the classes: the view that is left must really be out of
  // the layout, and the one that is entered must play its animation.
  const json settings = page(
      "return [$('#view-settings').classList.contains('is-active'),"
      " $('#view-messages').classList.contains('is-active'),"
      " getComputedStyle($('#view-settings')).animationName,"
      " getComputedStyle($('#view-messages')).display];");
  EXPECT_EQ(settings, json({true, false, "viewIn", "none"}));
  const json messages = page(
      "click($('#to-messages')); return [$('#view-messages').classList.contains('is-active'),"
      " $('#view-settings').classList.contains('is-active')];");
  EXPECT_EQ(messages, json({true, false}));
  EXPECT_EQ(sent(), json::array());
}

// Start at login goes through the real facility, which keeps an XDG autostart entry under the
// test's configuration folder.
class ControlAutostartTest : public ControlSettingsTest {
 protected:
  // The start-up query's answer sets the switch whenever it comes: let it come before a click.
  static void awaitStartupQuery() {
    // The page sent its own query while loading. This later one relies on answers coming in the
    // order of the questions: once it is answered, the earlier answer has set the switch.
    page("return await window.__quilmara.invoke('plugin:autostart|is_enabled');");
  }

  void SetUp() override {
    // The base class loads the page, which must be there before anything can be asked of it.
    ControlSettingsTest::SetUp();
    awaitStartupQuery();
  }

  static std::filesystem::path folder() {
    return std::filesystem::path(shell().configHome()) / "autostart";
  }
  static bool entryExists() { return std::filesystem::exists(folder() / "Quilmara.desktop"); }
  static std::string autostartState() {
    return page("return $('#autostart').getAttribute('aria-checked');").get<std::string>();
  }
  // The page's "autostart toggle failed" lines since console line `before`.
  static json failuresFrom(std::size_t before) {
    json failures = json::array();
    for (const auto& line : consoleFrom(before)) {
      const std::string text = line["text"];
      if (text.rfind("autostart toggle failed", 0) == 0) {
        // The level is checked on each call, so also on each round of a poll that uses this
        // function.
        EXPECT_EQ(line["level"], "error");
        failures.push_back(text);
      }
    }
    return failures;
  }
};

TEST_F(ControlAutostartTest, ASucceedingFacilityFollowsTheSwitchAndTheQueryShowsIt) {
  // The switch moves at the click, before the facility has answered. The entry on disk comes later
  // and is therefore polled for.
  EXPECT_EQ(page("click($('#autostart')); return $('#autostart').getAttribute('aria-checked');"),
            "true");
  ASSERT_TRUE(testsupport::pollUntil(entryExists, 10s));
  EXPECT_EQ(failuresFrom(0), json::array());

  // A fresh page starts with the switch as the document has it, and only the answer to the
  // start-up query turns it on. So the test waits for the state and does not read it once.
  load(kOne);
  waitPage("document.getElementById('autostart').getAttribute('aria-checked') === 'true'");

  page("click($('#autostart')); return true;");
  ASSERT_TRUE(testsupport::pollUntil([] { return !entryExists(); }, 10s));
  EXPECT_EQ(autostartState(), "false");
  EXPECT_EQ(failuresFrom(0), json::array());
  EXPECT_EQ(sent(), json::array()) << "the switch feeds no configuration";
}

TEST_F(ControlAutostartTest, AFailingFacilityLogsAndTheSwitchShowsTheRealState) {
  // A plain file now takes the folder's name, so the facility can neither create the folder nor
  // write an entry in it. The temporary stream closes the file at the end of its statement.
  std::filesystem::remove_all(folder());
  std::ofstream(folder()) << "a file where the folder should be";
  const std::size_t before = consoleSize();
  page("click($('#autostart')); return true;");
  ASSERT_TRUE(testsupport::pollUntil([&] { return !failuresFrom(before).empty(); }, 10s));
  const json failures = failuresFrom(before);
  // One click must give one failure line, not one for the attempt and another for the return of
  // the switch.
  ASSERT_EQ(failures.size(), 1u) << failures.dump();
  EXPECT_EQ(failures[0].get<std::string>().rfind("autostart toggle failed ", 0), 0u);
  // A page calling a command that does not exist would fail too, but that would say nothing about
  // how a real write error is handled.
  EXPECT_EQ(failures[0].get<std::string>().find("unknown command"), std::string::npos)
      << "the facility itself must have failed: " << failures[0];
  // Nothing was written, so the switch goes back to off and a note under its row says why.
  EXPECT_TRUE(testsupport::pollUntil([&] { return autostartState() == "false"; }, 10s));
  EXPECT_EQ(page("return document.querySelector('.row-note')?.textContent ?? null;"),
            "Impossible d'activer le démarrage à la connexion : l'entrée de démarrage n'a pas pu "
            "être écrite.");
  // The file would block the folder for any later test that enables autostart in the same
  // configuration home.
  std::filesystem::remove(folder());
}

// The start-at-login calls as they leave the page and as their answers come back, seen on the web
// channel's transport. `holdEnable` keeps each enable back for a while on its way out, as a
// worker thread that is slow to run it.
constexpr const char* kWatchAutostartCalls = R"js(
  const transport = qt.webChannelTransport;
  const send = transport.send.bind(transport);
  const receive = transport.onmessage;
  const calls = new Map();
  window.__autostart = { sent: [], answered: [] };
  const inner = (message) => {
    const text = (message.args ?? [])[0];
    try { return typeof text === 'string' ? JSON.parse(text) : null; } catch { return null; }
  };
  transport.send = (data) => {
    const call = inner(JSON.parse(data));
    const command = call?.cmd ?? '';
    if (!command.startsWith('plugin:autostart|') || command.endsWith('is_enabled')) {
      send(data);
      return;
    }
    calls.set(call.id, command);
    const out = () => { window.__autostart.sent.push(command); send(data); };
    if (command.endsWith('|enable')) setTimeout(out, 300); else out();
  };
  transport.onmessage = (message) => {
    const reply = inner(typeof message.data === 'string' ? JSON.parse(message.data) : message.data);
    if (reply?.kind === 'reply' && calls.has(reply.id)) {
      window.__autostart.answered.push(calls.get(reply.id));
    }
    receive(message);
  };
)js";

TEST_F(ControlAutostartTest, TwoQuickClicksEndAsTheSecondLeftIt) {
  // The watcher goes in ahead of the clicks, in the same script, so no call can slip past it. It
  // holds an enable back for 300 ms but lets a disable through at once. A page that did not wait
  // for the first answer would thus have its disable overtake the enable, and the entry would
  // remain although the switch is off.
  page(std::string(kWatchAutostartCalls) +
       "click($('#autostart')); click($('#autostart')); return true;");
  // The switch shows the second click right away, while the enable is still on its way.
  EXPECT_EQ(autostartState(), "false");
  waitPage("window.__autostart.answered.length === 2");
  // The list is filled when a call really goes out, after any delay, so it gives the order in
  // which the native side gets them.
  EXPECT_EQ(page("return window.__autostart.sent;"),
            json({"plugin:autostart|enable", "plugin:autostart|disable"}));
  EXPECT_FALSE(entryExists());
  EXPECT_EQ(failuresFrom(0), json::array());

  // Three more clicks take the switch from off to on, off and on. The watcher is still in place
  // and its lists go on growing, so the answers to wait for are 2 + 3 = 5, and the next click
  // brings the sixth.
  page("click($('#autostart')); click($('#autostart')); click($('#autostart')); return true;");
  EXPECT_EQ(autostartState(), "true");
  waitPage("window.__autostart.answered.length === 5");
  EXPECT_TRUE(entryExists());
  page("click($('#autostart')); return true;");
  waitPage("window.__autostart.answered.length === 6");
  EXPECT_FALSE(entryExists());
}

}  // namespace
}  // namespace control_test
