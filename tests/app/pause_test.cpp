// Pausing and resuming from outside the control window: the global shortcut (real key events),
// the tray menu's entry with the icon that follows the state, and the words --toggle, --pause
// and --resume of a later start.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tests/app/app_session.h"
#include "tests/app/tray_session.h"

namespace {

using namespace apptest;

// The tray shows the coloured mark while flashing and a grey one while paused.
int colouredPixels(const std::string& icon) {
  const std::string rgb = x().pixels(icon);
  int coloured = 0;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const auto r = static_cast<unsigned char>(rgb[i]), g = static_cast<unsigned char>(rgb[i + 1]),
               b = static_cast<unsigned char>(rgb[i + 2]);
    coloured += std::max({r, g, b}) - std::min({r, g, b}) > 60;
  }
  return coloured;
}

bool showsRunning(qint64 pid) {
  const auto icon = trayIcon(pid);
  return icon && colouredPixels(*icon) > 10;
}

bool showsPaused(qint64 pid) {
  const auto icon = trayIcon(pid);
  return icon && colouredPixels(*icon) == 0;
}

bool overlayFlashes() {
  const std::string pixels = x().pixels(*x().findWindow("overlay"));
  return std::count_if(pixels.begin(), pixels.end(),
                       [](char c) { return static_cast<unsigned char>(c) > 200; }) > 100;
}

void hideWith(const App& app, const std::string& control) {
  x().click(*trayIcon(app.pid()), 12, 12);
  ASSERT_TRUE(pollUntil([&] { return !x().isViewable(control); }));
}

void pressShortcut() {
  x().tool({"xdotool", "key", "--clearmodifiers", "ctrl+alt+shift+p"});
}

// Another X client that grabs Ctrl+Alt+Shift+P on the root window, with every lock state.
class OtherProgramHoldingTheShortcut {
 public:
  OtherProgramHoldingTheShortcut() {
    connection_ = xcb_connect(x().display().c_str(), nullptr);
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    auto* map = xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr);
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(map);
    xcb_keycode_t p = 0;
    for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(map) && p == 0; ++i) {
      if (symbols[i] == 'p') {
        p = static_cast<xcb_keycode_t>(setup->min_keycode + i / map->keysyms_per_keycode);
      }
    }
    std::free(map);
    const unsigned modifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT;
    for (const unsigned lock : {0u, unsigned{XCB_MOD_MASK_LOCK}, unsigned{XCB_MOD_MASK_2},
                                unsigned{XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2}}) {
      xcb_grab_key(connection_, 1, root, static_cast<std::uint16_t>(modifiers | lock), p,
                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    waitForTheServer();
  }
  ~OtherProgramHoldingTheShortcut() { xcb_disconnect(connection_); }

 private:
  void waitForTheServer() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }
  xcb_connection_t* connection_;
};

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
  const OtherProgramHoldingTheShortcut other;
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

}  // namespace
