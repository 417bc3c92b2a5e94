// The power switch's other handles: requests from the native side act as a click on the switch,
// and the native side learns each change of the running state.
#include <vector>

#include "control_fixture.h"

namespace control_test {
namespace {

using namespace std::chrono_literals;
using app::PowerRequest;

// Drives the power switch from both of its ends, clicks in the page and PowerRequest values from
// the native side, and checks that the other end follows. A test first waits for the page's
// qmr-start or qmr-stop event with sentThrough, then polls the native running state, which may
// change a little later. TearDown switches off what a test left running, so that the next one
// starts paused. The later tests feed key presses to the shortcut field and compare the stored
// combination with the text shown for it.
const char* const kOne = R"([{"id":"a","text":"Un","active":true}])";

class ControlPowerTest : public ControlTest {
 protected:
  void SetUp() override { load(kOne); }
  void TearDown() override {
    // A case such as PauseWhileRunning ends with the switch on, because its closing toggle starts
    // flashing again. Waiting for qmr-stop makes sure the stop has left the page before the next
    // test loads it.
    if (switchOn()) {
      page("click($('#power')); return true;");
      sentThrough("qmr-stop");
    }
  }

  static bool switchOn() {
    return page("return $('#power').getAttribute('aria-checked');") == "true";
  }
  // Order and repeats are kept, so a comparison with the result checks the exact sequence of
  // events.
  static json eventNames(const json& events) {
    json names = json::array();
    for (const auto& e : events) names.push_back(e["event"]);
    return names;
  }
};

TEST_F(ControlPowerTest, TheNativeSideLearnsTheStateAtLoadAndAtEachClick) {
  EXPECT_FALSE(shell().power().running());
  page("click($('#power')); return true;");
  sentThrough("qmr-start");
  EXPECT_TRUE(testsupport::pollUntil([] { return shell().power().running(); }, 10s));
  page("click($('#power')); return true;");
  sentThrough("qmr-stop");
  EXPECT_TRUE(testsupport::pollUntil([] { return !shell().power().running(); }, 10s));
}

// One row of the table. runningAfter is the state the request alone should leave; the test's
// closing toggle then inverts it.
struct Request {
  const char* name;
  bool runningBefore;
  PowerRequest request;
  json sent;  // by the request and by the toggle that follows it
  bool runningAfter;
};

class ControlPowerRequestTest : public ControlPowerTest,
                                public ::testing::WithParamInterface<Request> {};

TEST_P(ControlPowerRequestTest, ActsAsAClickOnTheSwitch) {
  const Request& r = GetParam();
  // Taking the start events here keeps them out of the names gathered below; PauseWhileRunning
  // would otherwise begin with one more qmr-config and qmr-start.
  if (r.runningBefore) {
    page("click($('#power')); return true;");
    sentThrough("qmr-start");
  }
  shell().power().request(r.request);
  json names = json::array();
  // A request that changes nothing gives no event to wait for, so PauseWhilePaused goes straight
  // on to the toggle.
  if (r.runningAfter != r.runningBefore) {
    names = eventNames(sentThrough(r.runningAfter ? "qmr-start" : "qmr-stop"));
  }
  // A toggle after it shows that the request sent nothing else.
  shell().power().request(PowerRequest::Toggle);
  // For PauseWhilePaused this waits for qmr-start and gathers qmr-config, qmr-start. An event
  // wrongly sent by the pause would stand ahead of them and break the comparison.
  for (const auto& name : eventNames(sentThrough(r.runningAfter ? "qmr-stop" : "qmr-start"))) {
    names.push_back(name);
  }
  EXPECT_EQ(names, r.sent);
  EXPECT_EQ(switchOn(), !r.runningAfter) << "after the toggle that followed";
  EXPECT_TRUE(
      testsupport::pollUntil([&] { return shell().power().running() == !r.runningAfter; }, 10s));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ControlPowerRequestTest,
    ::testing::Values(
        Request{"ToggleWhilePaused",
                false,
                PowerRequest::Toggle,
                {"qmr-config", "qmr-start", "qmr-config", "qmr-stop"},
                true},
        Request{"ToggleWhileRunning",
                true,
                PowerRequest::Toggle,
                {"qmr-config", "qmr-stop", "qmr-config", "qmr-start"},
                false},
        Request{"PauseWhileRunning",
                true,
                PowerRequest::Pause,
                {"qmr-config", "qmr-stop", "qmr-config", "qmr-start"},
                false},
        Request{"PauseWhilePaused", false, PowerRequest::Pause, {"qmr-config", "qmr-start"}, false},
        Request{"ResumeWhilePaused",
                false,
                PowerRequest::Resume,
                {"qmr-config", "qmr-start", "qmr-config", "qmr-stop"},
                true},
        Request{
            "ResumeWhileRunning", true, PowerRequest::Resume, {"qmr-config", "qmr-stop"}, true}),
    [](const auto& test) { return std::string(test.param.name); });

// The stored form keeps fixed modifier names while the shown one is French: Shift becomes Maj, and
// an empty shortcut reads "aucun".
struct Recording {
  const char* name;
  std::vector<const char*> keys;  // KeyboardEvent members of each key press after the click
  const char* stored;
  const char* shown;
};

class ControlShortcutFieldTest : public ControlPowerTest,
                                 public ::testing::WithParamInterface<Recording> {};

TEST_P(ControlShortcutFieldTest, RecordsAfterAClick) {
  const Recording& r = GetParam();
  std::string presses;
  // Each key holds the inside of an object literal, which is closed here together with the flags
  // that let the event bubble and be cancelled.
  for (const char* key : r.keys) {
    presses += std::string("field.dispatchEvent(new KeyboardEvent('keydown', {") + key +
               ", bubbles: true, cancelable: true}));";
  }
  // Taken before the presses, so that a warning logged earlier cannot satisfy the search below.
  const std::size_t before = consoleSize();
  const json field = page(
      "click($('#to-settings')); const field = $('#pause-shortcut');"
      "click(field);" +
      presses +
      "return [field.dataset.shortcut, field.textContent.trim(),"
      " field.classList.contains('recording')];");
  // The last member is false in each case: recording has ended, whether by a combination, Escape
  // or Backspace.
  EXPECT_EQ(field, json({r.stored, r.shown, false}));
  // A new combination goes to the native side, which has no keys to give here (no X server).
  if (std::string(r.stored) != "Ctrl+Alt+Shift+P" && std::string(r.stored) != "") {
    const std::string warning = std::string("[quilmara] shortcut ") + r.stored + " unavailable";
    EXPECT_TRUE(testsupport::pollUntil(
        [&] {
          for (const auto& line : consoleFrom(before)) {
            if (line["text"] == warning) return true;
          }
          return false;
        },
        10s))
        << consoleFrom(before).dump();
  }
}

// DigitByItsPlace presses a key that types "&" and expects Ctrl+1, so the digit must come from the
// code and not from the key. In the Escape case the bare letter leaves recording on, and the old
// shortcut stays.
INSTANTIATE_TEST_SUITE_P(
    Keys, ControlShortcutFieldTest,
    ::testing::Values(
        Recording{"CtrlAltLetter",
                  {"key: 'k', code: 'KeyK', ctrlKey: true, altKey: true"},
                  "Ctrl+Alt+K",
                  "Ctrl+Alt+K"},
        Recording{"ModifiersFirstThenShiftedLetter",
                  {"key: 'Control', code: 'ControlLeft', ctrlKey: true",
                   "key: 'O', code: 'KeyO', ctrlKey: true, altKey: true, shiftKey: true"},
                  "Ctrl+Alt+Shift+O",
                  "Ctrl+Alt+Maj+O"},
        Recording{
            "DigitByItsPlace", {"key: '&', code: 'Digit1', ctrlKey: true"}, "Ctrl+1", "Ctrl+1"},
        Recording{
            "SuperFunctionKey", {"key: 'F5', code: 'F5', metaKey: true"}, "Super+F5", "Super+F5"},
        Recording{"NoModifierIsIgnoredThenEscapeCancels",
                  {"key: 'a', code: 'KeyA'", "key: 'Escape', code: 'Escape'"},
                  "Ctrl+Alt+Shift+P",
                  "Ctrl+Alt+Maj+P"},
        Recording{"BackspaceClears", {"key: 'Backspace', code: 'Backspace'"}, "", "aucun"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace control_test
