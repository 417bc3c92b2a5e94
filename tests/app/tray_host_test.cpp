// The desktop's tray coming and going: a tray host that restarts gets the icon back, a tray that
// comes after the program takes its icon then, and a control window can always be reached while
// there is no tray, on a desktop that never has one too.
#include <gtest/gtest.h>

#include "tests/app/app_session.h"
#include "tests/app/tray_session.h"

namespace {

using namespace apptest;

// What the settings view says on a desktop that shows no tray icons, and whether a person sees it.
constexpr const char* kTrayNote = "document.getElementById('tray-note')";
const std::string kTrayNoteShown = std::string("(() => { const n = ") + kTrayNote +
                                   "; return !n.hidden && n.offsetParent !== null; })()";
// How long the program keeps quiet about a missing tray after its start.
constexpr auto kGrace = 10s;
// Where the control page's button to the settings view sits.
constexpr int kToSettingsX = 465, kToSettingsY = 33;

// The time left until `moment`.
std::chrono::milliseconds until(std::chrono::steady_clock::time_point moment) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(moment -
                                                               std::chrono::steady_clock::now());
}

class TrayHost : public testing::Test {
 protected:
  void TearDown() override {
    // The next test finds a desktop with a tray again.
    x().stopStandaloneTray();
    x().stopWindowManager();
    x().startWindowManager();
  }

  static std::string started(App& app) {
    EXPECT_TRUE(app.waitForOutput("[quilmara] app started OK\n")) << app.errors();
    EXPECT_TRUE(pollUntil([] { return x().findWindow("Quilmara").has_value(); }));
    return x().findWindow("Quilmara").value_or("");
  }
  static bool hidden(const std::string& window) {
    return !x().isViewable(window) && !x().isIconic(window);
  }
  static bool reachable(const std::string& window) {
    return x().isViewable(window) || x().isIconic(window);
  }
  static void clickIcon(const App& app) {
    const auto icon = trayIcon(app.pid());
    ASSERT_TRUE(icon.has_value());
    x().click(*icon, 12, 12);
  }
  static void showSettings(DebuggedApp& started) {
    x().click(started.control, kToSettingsX, kToSettingsY);
    ASSERT_TRUE(pollUntil([&] {
      return started.page.evaluate(
                 "document.getElementById('view-settings').classList.contains('is-active')") ==
             true;
    }));
  }
  static void closeWithAltF4(const std::string& window) {
    x().tool({"xdotool", "windowactivate", "--sync", QString::fromStdString(window)});
    x().tool({"xdotool", "key", "--clearmodifiers", "alt+F4"});
  }
};

TEST_F(TrayHost, TheIconComesBackWhenTheTrayRestarts) {
  App app;
  const std::string control = started(app);
  clickIcon(app);
  ASSERT_TRUE(pollUntil([&] { return hidden(control); }));

  x().stopWindowManager();
  // With the tray gone, a hidden window would be out of reach: it comes back, minimised.
  EXPECT_TRUE(pollUntil([&] { return x().isViewable(control); }));
  x().startWindowManager();
  ASSERT_TRUE(pollUntil([&] { return trayIcon(app.pid()).has_value(); }))
      << "the icon did not come back";
  EXPECT_TRUE(pollUntil([&] { return reachable(control); }));

  // The new icon works like the first: its menu reveals, a click hides.
  chooseMenuEntry(openTrayMenu(app.pid()), kShowEntry, kTrayEntries);
  EXPECT_TRUE(pollUntil([&] { return x().isViewable(control) && x().hasFocus(control); }));
  clickIcon(app);
  EXPECT_TRUE(pollUntil([&] { return hidden(control); }));
}

TEST_F(TrayHost, WhileThereIsNoTrayClosingMinimisesInsteadOfHiding) {
  App app;
  const std::string control = started(app);
  x().stopWindowManager();
  x().startWindowManager(false);
  ASSERT_TRUE(pollUntil([&] { return x().isViewable(control); }));
  closeWithAltF4(control);
  EXPECT_TRUE(pollUntil([&] { return x().isIconic(control); }));
  EXPECT_FALSE(app.waitForExit(0ms).has_value()) << "the program ended";

  // Once a tray is back, closing hides again.
  x().stopWindowManager();
  x().startWindowManager();
  ASSERT_TRUE(pollUntil([&] { return trayIcon(app.pid()).has_value(); }));
  chooseMenuEntry(openTrayMenu(app.pid()), kShowEntry, kTrayEntries);
  ASSERT_TRUE(pollUntil([&] { return x().isViewable(control) && x().hasFocus(control); }));
  closeWithAltF4(control);
  EXPECT_TRUE(pollUntil([&] { return hidden(control); }));
}

TEST_F(TrayHost, ATrayThatComesAfterTheStartTakesTheIconThen) {
  x().stopWindowManager();
  x().startWindowManager(false);
  const auto begun = std::chrono::steady_clock::now();
  DebuggedApp started;
  EXPECT_FALSE(trayIcon(started.app.pid()).has_value());
  showSettings(started);
  const auto noteShown = [&] { return started.page.evaluate(kTrayNoteShown) == true; };
  // At login the panel may come a few seconds after the program; meanwhile nothing is said.
  EXPECT_FALSE(pollUntil(noteShown, until(begun + 5s)));
  x().startStandaloneTray();
  ASSERT_TRUE(pollUntil([&] { return trayIcon(started.app.pid()).has_value(); }))
      << "the tray did not get the icon";
  // The control window stays as the start made it, and nothing is said later either.
  EXPECT_TRUE(x().isViewable(started.control));
  EXPECT_FALSE(x().isIconic(started.control));
  EXPECT_FALSE(pollUntil(noteShown, until(begun + kGrace + 3s)));

  // The icon works as any: a click hides the window, and closing hides it too.
  clickIcon(started.app);
  EXPECT_TRUE(pollUntil([&] { return hidden(started.control); }));
  clickIcon(started.app);
  ASSERT_TRUE(pollUntil([&] { return x().isViewable(started.control); }));
  closeWithAltF4(started.control);
  EXPECT_TRUE(pollUntil([&] { return hidden(started.control); }));
}

TEST_F(TrayHost, ADesktopWithoutATrayKeepsTheWindowAtHandAndSaysWhy) {
  x().stopWindowManager();
  x().startWindowManager(false);
  DebuggedApp started;
  EXPECT_TRUE(x().isViewable(started.control));
  showSettings(started);
  ASSERT_TRUE(pollUntil([&] { return started.page.evaluate(kTrayNoteShown) == true; }, 30s))
      << "the settings view does not say that the desktop shows no tray icons";
  EXPECT_EQ(started.page.evaluate("document.querySelectorAll('.tray-note').length"), 1);
  const auto note =
      started.page.evaluate(std::string(kTrayNote) + ".textContent").get<std::string>();
  EXPECT_NE(note.find("n'affiche pas d'ic\u00f4nes dans la zone de notification"),
            std::string::npos)
      << note;
  EXPECT_NE(note.find("GNOME, l'extension AppIndicator"), std::string::npos) << note;
  EXPECT_EQ(started.page.evaluate(std::string(kTrayNote) +
                                  ".closest('.view') === document.getElementById('view-settings')"),
            true);

  // Closing minimises: the window stays on the taskbar and the program runs on.
  closeWithAltF4(started.control);
  EXPECT_TRUE(pollUntil([&] { return x().isIconic(started.control); }));
  EXPECT_FALSE(started.app.waitForExit(0ms).has_value()) << "the program ended";
  // A second start from the menu brings it back.
  App second(started.app.home());
  EXPECT_EQ(second.waitForExit(), 0) << second.errors();
  EXPECT_TRUE(pollUntil([&] {
    return x().isViewable(started.control) && !x().isIconic(started.control) &&
           x().hasFocus(started.control);
  }));

  // Once a tray comes the icon is in it and the note goes.
  x().startStandaloneTray();
  EXPECT_TRUE(pollUntil([&] { return trayIcon(started.app.pid()).has_value(); }));
  EXPECT_TRUE(pollUntil([&] { return started.page.evaluate(kTrayNoteShown) == false; }));
}

}  // namespace
