// The desktop's tray coming and going: a tray host that restarts gets the icon back, a control
// window can always be reached while there is no tray, and a desktop where no tray appears at all
// ends the start with the setup message.
#include <gtest/gtest.h>

#include "tests/app/app_session.h"
#include "tests/app/tray_session.h"

namespace {

using namespace apptest;

class TrayHost : public testing::Test {
 protected:
  void TearDown() override {
    // The next test finds a desktop with a tray again.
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

TEST_F(TrayHost, ADesktopWhereNoTrayAppearsEndsTheStartWithTheSetupMessage) {
  x().stopWindowManager();
  x().startWindowManager(false);
  App app;
  const auto code = app.waitForExit(60s);
  ASSERT_TRUE(code.has_value());
  EXPECT_NE(*code, 0);
  EXPECT_EQ(app.output(), "");
  EXPECT_NE(app.errors().find("Failed to setup app: no system tray is available on this desktop"),
            std::string::npos)
      << app.errors();
}

}  // namespace
