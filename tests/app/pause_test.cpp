// Pausing and resuming from outside the control window: the global shortcut (real key events),
// the tray menu's entry with the icon that follows the state, and the words --toggle, --pause
// and --resume of a later start. Whichever door pauses, the text on screen goes at once.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <ostream>

#include "tests/app/app_session.h"
#include "tests/app/tray_session.h"

namespace {

using namespace apptest;
using nlohmann::json;

void hideWith(const App& app, const std::string& control) {
  x().click(*trayIcon(app.pid()), 12, 12);
  ASSERT_TRUE(pollUntil([&] { return !x().isViewable(control); }));
}

void pressShortcut(const QString& keys = "ctrl+alt+shift+p") {
  x().tool({"xdotool", "key", "--clearmodifiers", keys});
}

// Another X client that grabs a combination on the root window, with every lock state. The X
// server grants a grab to one client only, so a grab that succeeds shows that no one else holds it.
class OtherProgramGrabbing {
 public:
  OtherProgramGrabbing(xcb_keysym_t key, unsigned modifiers) {
    connection_ = xcb_connect(x().display().c_str(), nullptr);
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    const xcb_keycode_t code = keycodeOf(key);
    for (const unsigned lock : {0u, unsigned{XCB_MOD_MASK_LOCK}, unsigned{XCB_MOD_MASK_2},
                                unsigned{XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2}}) {
      const auto cookie =
          xcb_grab_key_checked(connection_, 1, root, static_cast<std::uint16_t>(modifiers | lock),
                               code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
        grabbed_ = false;
        std::free(error);
      }
    }
  }
  ~OtherProgramGrabbing() { xcb_disconnect(connection_); }
  OtherProgramGrabbing(const OtherProgramGrabbing&) = delete;
  OtherProgramGrabbing& operator=(const OtherProgramGrabbing&) = delete;

  bool grabbed() const { return grabbed_; }

 private:
  xcb_keycode_t keycodeOf(xcb_keysym_t key) {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    auto* map = xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr);
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(map);
    xcb_keycode_t code = 0;
    for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(map) && code == 0; ++i) {
      if (symbols[i] == key) {
        code = static_cast<xcb_keycode_t>(setup->min_keycode + i / map->keysyms_per_keycode);
      }
    }
    std::free(map);
    return code;
  }

  xcb_connection_t* connection_;
  bool grabbed_ = true;
};

constexpr unsigned kCtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
constexpr unsigned kCtrlAltShift = kCtrlAlt | XCB_MOD_MASK_SHIFT;

bool heldByNoOne(xcb_keysym_t key, unsigned modifiers) {
  return OtherProgramGrabbing(key, modifiers).grabbed();
}

TEST(Pause, TheShortcutTogglesFlashingWhileTheWindowIsHiddenAndTheTrayFollows) {
  const int port = PageDebugger::freePort();
  App app(std::nullopt, {PageDebugger::environment(port)});
  const std::string control = startedControlWindow(app);
  PageDebugger page(port, "/index.html");
  x().flashOftenAndVisibly(control, page);
  hideWith(app, control);
  EXPECT_TRUE(pollUntil([&] { return showsPaused(app.pid()); }));

  pressShortcut();
  EXPECT_TRUE(pollUntil([&] { return showsRunning(app.pid()); }));
  EXPECT_TRUE(pollUntil(overlayFlashes));
  EXPECT_FALSE(x().isViewable(control)) << "the shortcut opened the window";

  pressShortcut();
  EXPECT_TRUE(pollUntil([&] { return showsPaused(app.pid()); }));
  EXPECT_TRUE(pollUntil([] { return !overlayFlashes(); }));
  EXPECT_FALSE(x().isViewable(control));
}

TEST(Pause, ANewCombinationRecordedInTheSettingsReplacesTheOldOne) {
  const int port = PageDebugger::freePort();
  App app(std::nullopt, {PageDebugger::environment(port)});
  const std::string control = startedControlWindow(app);
  PageDebugger page(port, "/index.html");
  ASSERT_TRUE(pollUntil([] { return !heldByNoOne('p', kCtrlAltShift); }));
  x().clickSetting(control, page, "#pause-shortcut");
  pressShortcut("ctrl+alt+k");
  const auto fieldReads = [&](const std::string& text) {
    return pollUntil([&] {
      return page.evaluate("document.getElementById('pause-shortcut').textContent") == text;
    });
  };
  ASSERT_TRUE(fieldReads("Ctrl+Alt+K"));
  hideWith(app, control);
  ASSERT_TRUE(pollUntil([&] { return showsPaused(app.pid()); }));

  EXPECT_TRUE(pollUntil([] { return heldByNoOne('p', kCtrlAltShift); }))
      << "the old combination was not released";
  EXPECT_FALSE(heldByNoOne('k', kCtrlAlt)) << "the new combination was not taken";
  pressShortcut("ctrl+alt+k");
  EXPECT_TRUE(pollUntil([&] { return showsRunning(app.pid()); }));

  // Back in the field: Backspace leaves no shortcut at all.
  chooseMenuEntry(openTrayMenu(app.pid()), kShowEntry, kTrayEntries);
  ASSERT_TRUE(pollUntil([&] { return x().isViewable(control); }));
  x().clickSetting(control, page, "#pause-shortcut");
  pressShortcut("BackSpace");
  ASSERT_TRUE(fieldReads("aucun"));
  EXPECT_TRUE(pollUntil([] { return heldByNoOne('k', kCtrlAlt); }));
  EXPECT_TRUE(heldByNoOne('p', kCtrlAltShift));
}

TEST(Pause, TheTrayEntryTogglesAndItsTextFollowsTheState) {
  App app;
  const std::string control = startedControlWindow(app);
  hideWith(app, control);
  // "Activer les messages" is the menu's longest entry while paused; "Mettre en pause" is
  // shorter than "Afficher Quilmara", so the menu narrows while flashing.
  std::string menu = openTrayMenu(app.pid());
  ASSERT_FALSE(menu.empty());
  const int pausedWidth = x().geometry(menu).width;
  chooseMenuEntry(menu, kPowerEntry, kTrayEntries);
  EXPECT_TRUE(pollUntil([&] { return showsRunning(app.pid()); }));
  menu = openTrayMenu(app.pid());
  ASSERT_FALSE(menu.empty());
  EXPECT_LT(x().geometry(menu).width, pausedWidth);
  chooseMenuEntry(menu, kPowerEntry, kTrayEntries);
  EXPECT_TRUE(pollUntil([&] { return showsPaused(app.pid()); }));
  EXPECT_FALSE(x().isViewable(control)) << "the entry opened the window";
}

TEST(Pause, ACombinationAnotherProgramHoldsIsUnavailable) {
  const OtherProgramGrabbing other('p', kCtrlAltShift);
  ASSERT_TRUE(other.grabbed());
  App app;
  startedControlWindow(app);
  EXPECT_TRUE(pollUntil([&] {
    return app.errors().find("[quilmara] shortcut Ctrl+Alt+Shift+P unavailable") !=
           std::string::npos;
  })) << app.errors();
  pressShortcut();
  // A second action shows that the first did nothing: the tray entry still toggles.
  chooseMenuEntry(openTrayMenu(app.pid()), kPowerEntry, kTrayEntries);
  EXPECT_TRUE(pollUntil([&] { return showsRunning(app.pid()); }));
  chooseMenuEntry(openTrayMenu(app.pid()), kPowerEntry, kTrayEntries);
  EXPECT_TRUE(pollUntil([&] { return showsPaused(app.pid()); }));
}

TEST(Pause, TheWordsOfALaterStartReachTheRunningProgram) {
  App app;
  const std::string control = startedControlWindow(app);
  hideWith(app, control);
  struct Step {
    const char* word;
    bool running;
  };
  for (const Step& step :
       {Step{"--toggle", true}, Step{"--toggle", false}, Step{"--resume", true},
        Step{"--resume", true}, Step{"--pause", false}, Step{"--pause", false}}) {
    SCOPED_TRACE(step.word);
    App later(app.home(), {}, std::nullopt, {step.word});
    EXPECT_EQ(later.waitForExit(), 0) << later.errors();
    EXPECT_EQ(later.output(), "");
    EXPECT_TRUE(
        pollUntil([&] { return step.running ? showsRunning(app.pid()) : showsPaused(app.pid()); }));
  }
  EXPECT_FALSE(x().isViewable(control)) << "a word opened the window";
}

TEST(Pause, AFirstStartWithResumeFlashes) {
  App app(std::nullopt, {}, std::nullopt, {"--resume"});
  startedControlWindow(app);
  EXPECT_TRUE(pollUntil([&] { return showsRunning(app.pid()); }));
}

void typeSetting(DebuggedApp& run, const std::string& selector, const char* text) {
  x().typeSetting(run.control, run.page, selector, text);
}

// Each flash asks for the next a second after it began and shows for 1.5 s: the next one always
// waits its turn, and the text is on screen all the time but for a frame between two flashes.
void flashWithoutPause(DebuggedApp& run) {
  typeSetting(run, "#duration", "1500");
  typeSetting(run, "#min-interval", "1");
  typeSetting(run, "#max-interval", "1");
  constexpr int kBackX = 35, kBackY = 33;
  x().click(run.control, kBackX, kBackY);
  chooseMenuEntry(openTrayMenu(run.app.pid()), kPowerEntry, kTrayEntries);
}

// Notes the wall-clock time of each change of the flash's opacity in the overlay page.
constexpr const char* kWatchFlash =
    "(() => { const flash = document.getElementById('flash'); window.__changes = [];"
    " new MutationObserver(() => __changes.push([Date.now(), flash.style.opacity]))"
    ".observe(flash, {attributes: true, attributeFilter: ['style']}); return true; })()";
// And of the power switch's change to "off" in the control page.
constexpr const char* kWatchPause =
    "(() => { const power = document.getElementById('power'); window.__pausedAt = null;"
    " new MutationObserver(() => { if (power.getAttribute('aria-checked') === 'false')"
    " __pausedAt = __pausedAt ?? Date.now(); })"
    ".observe(power, {attributes: true}); return true; })()";

struct Door {
  const char* name;
  std::function<void(DebuggedApp&)> pause;
  friend void PrintTo(const Door& door, std::ostream* out) { *out << door.name; }
};

class PauseDoor : public testing::TestWithParam<Door> {};

TEST_P(PauseDoor, TakesTheFlashOffTheScreenAtOnceAndDropsTheOneWaiting) {
  DebuggedApp run;
  PageDebugger overlay(run.port, "/overlay.html");
  overlay.evaluate(kWatchFlash);
  flashWithoutPause(run);
  ASSERT_TRUE(pollUntil([&] { return overlay.evaluate("__changes.length >= 3") == true; }, 30s))
      << "two flashes shown in a row";
  run.page.evaluate(kWatchPause);
  GetParam().pause(run);
  ASSERT_TRUE(pollUntil([&] { return run.page.evaluate("__pausedAt !== null") == true; }, 30s));
  const double pausedAt = run.page.evaluate("__pausedAt").get<double>();
  // Unpaused, the text would stay until the flash on screen and the one waiting had both had
  // their 1.5 s; a pause takes it away within a few frames.
  ASSERT_TRUE(pollUntil(
      [&] { return overlay.evaluate("Date.now()").get<double>() > pausedAt + 3500; }, 30s));
  const json changes = overlay.evaluate("__changes");
  ASSERT_FALSE(changes.empty());
  const json& last = changes.back();
  EXPECT_EQ(last[1], "0") << changes.dump();
  EXPECT_LT(last[0].get<double>() - pausedAt, 500) << "ms after the pause; " << changes.dump();
  EXPECT_TRUE(pollUntil([] { return !overlayFlashes(); }));
}

INSTANTIATE_TEST_SUITE_P(
    Doors, PauseDoor,
    testing::Values(Door{"Switch",
                         [](DebuggedApp& run) {
                           const json centre = run.page.evaluate(
                               "(() => { const r = document.getElementById('power')"
                               ".getBoundingClientRect(); return [Math.round(r.left + r.width / 2),"
                               " Math.round(r.top + r.height / 2)]; })()");
                           x().click(run.control, centre[0].get<int>(), centre[1].get<int>());
                         }},
                    Door{"TrayEntry",
                         [](DebuggedApp& run) {
                           chooseMenuEntry(openTrayMenu(run.app.pid()), kPowerEntry, kTrayEntries);
                         }},
                    Door{"Shortcut", [](DebuggedApp&) { pressShortcut(); }},
                    Door{"PauseWord",
                         [](DebuggedApp& run) {
                           App later(run.app.home(), {}, std::nullopt, {"--pause"});
                           EXPECT_EQ(later.waitForExit(), 0) << later.errors();
                         }}),
    [](const auto& door) { return std::string(door.param.name); });

}  // namespace
