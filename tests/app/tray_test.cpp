// The tray icon and the control window's visibility, driven as a user would: clicks on the icon
// in the window manager's tray, its menu, the frame's close button and Alt+F4.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "tests/app/app_session.h"
#include "tests/app/tray_session.h"

namespace {

using namespace apptest;

// Where the controls sit in the control page, in window coordinates.
constexpr int kPowerX = 415, kPowerY = 33;

// Two pictures of the same page agree but for the last bit of a few antialiased edges, which the
// renderer does not promise to repeat exactly.
bool samePicture(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i])) > 8) {
      return false;
    }
  }
  return true;
}

class Tray : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    app_ = new App();
    ASSERT_TRUE(app_->waitForOutput("[quilmara] app started OK\n")) << app_->errors();
    // Checked at once: the line may only come once the tray shows the icon.
    iconAtStartUpLine_ = trayIcon(app_->pid()).has_value();
    ASSERT_TRUE(pollUntil([] { return x().findWindow("Quilmara").has_value(); }));
    control_ = *x().findWindow("Quilmara");
  }
  static void TearDownTestSuite() { delete app_; }

  void SetUp() override {
    ASSERT_TRUE(trayIcon(app_->pid()).has_value());
    icon_ = *trayIcon(app_->pid());
    // Every test starts from a control window in front with the focus.
    if (!shown()) chooseMenuEntry(openTrayMenu(app_->pid()), kShowEntry, kTrayEntries);
    ASSERT_TRUE(pollUntil([] { return shown(); }));
  }

  static bool viewable() { return x().isViewable(control_); }
  static bool hidden() { return !viewable() && !x().isIconic(control_); }
  static bool shown() { return viewable() && x().hasFocus(control_); }
  void clickIcon(int button = 1, int count = 1) const { x().click(icon_, 12, 12, button, count); }
  void pressIcon() const {
    x().tool({"xdotool", "mousemove", "--window", QString::fromStdString(icon_), "12", "12",
              "mousedown", "1"});
  }
  void releaseIcon() const { x().tool({"xdotool", "mouseup", "1"}); }
  void hide() const {
    clickIcon();
    ASSERT_TRUE(pollUntil([] { return hidden(); }));
  }

  static App* app_;
  static bool iconAtStartUpLine_;
  static std::string control_;
  std::string icon_;
};
App* Tray::app_ = nullptr;
bool Tray::iconAtStartUpLine_ = false;
std::string Tray::control_;

TEST_F(Tray, TheStartUpLineComesOnlyOnceTheIconIsInTheTray) {
  EXPECT_TRUE(iconAtStartUpLine_);
}

TEST_F(Tray, PressingDoesNothingReleasingHidesThenReveals) {
  pressIcon();
  // Give a wrongly wired press every chance to act before looking.
  ASSERT_FALSE(pollUntil([] { return !viewable(); }, 1s));
  releaseIcon();
  EXPECT_TRUE(pollUntil([] { return hidden(); }));
  clickIcon();
  EXPECT_TRUE(pollUntil([] { return shown(); })) << "not in front with the focus";
}

TEST_F(Tray, AClickRevealsAWindowCoveredByAnother) {
  QProcess cover;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", QString::fromStdString(x().display()));
  cover.setProcessEnvironment(env);
  cover.start("xmessage", {"-geometry", "1900x1000+0+0", "cover"});
  ASSERT_TRUE(pollUntil([] {
    const auto window = x().findWindow("xmessage");
    return window && x().hasFocus(*window);
  }));
  const std::string coverWindow = *x().findWindow("xmessage");
  ASSERT_TRUE(x().isAbove(coverWindow, control_));
  clickIcon();  // covered still counts as visible: hidden
  EXPECT_TRUE(pollUntil([] { return hidden(); }));
  clickIcon();
  EXPECT_TRUE(pollUntil([&] { return shown() && x().isAbove(control_, coverWindow); }));
  cover.kill();
  cover.waitForFinished();
}

TEST_F(Tray, ADoubleClickLeavesTheWindowAsItWas) {
  struct Case {
    const char* name;
    bool startHidden;
  };
  for (const Case& c : {Case{"shown", false}, Case{"hidden", true}}) {
    SCOPED_TRACE(c.name);
    if (c.startHidden) hide();
    clickIcon(1, 2);
    // Both toggles have happened once a single click that follows acts on the state they left.
    clickIcon();
    EXPECT_TRUE(pollUntil([&] { return c.startHidden ? shown() : hidden(); }));
    if (!viewable()) clickIcon();
    ASSERT_TRUE(pollUntil([] { return shown(); }));
  }
}

TEST_F(Tray, TheMiddleButtonDoesNothing) {
  clickIcon(2);
  // The icon's clicks are handled in order and at once: once the menu of a right click that
  // follows is open, a hide the middle button asked for would have come first.
  const std::string menu = openTrayMenu(app_->pid());
  ASSERT_FALSE(menu.empty());
  EXPECT_TRUE(viewable());
  chooseMenuEntry(menu, kShowEntry, kTrayEntries);
}

TEST_F(Tray, RestingThePointerOnTheIconShowsItsToolTip) {
  const auto toolTips = [] {
    const QString ids = QString::fromStdString(
        x().tool({"xdotool", "search", "--onlyvisible", "--pid", QString::number(app_->pid())}));
    int count = 0;
    for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
      count += x().tool({"xprop", "-id", id, "_NET_WM_WINDOW_TYPE"}).find("TOOLTIP") !=
               std::string::npos;
    }
    return count;
  };
  x().tool({"xdotool", "mousemove", "0", "0"});
  ASSERT_TRUE(pollUntil([&] { return toolTips() == 0; }));
  x().tool({"xdotool", "mousemove", "--window", QString::fromStdString(icon_), "10", "10",
            "mousemove_relative", "2", "2"});
  EXPECT_TRUE(pollUntil([&] { return toolTips() == 1; }));
  x().tool({"xdotool", "mousemove", "0", "0"});
}

TEST_F(Tray, TheRightButtonOpensTheMenuWhoseFirstEntryReveals) {
  struct Case {
    const char* name;
    std::function<void()> leave;
  };
  const std::vector<Case> cases = {
      {"hidden", [this] { hide(); }},
      {"minimised",
       [] {
         x().tool({"xdotool", "windowminimize", QString::fromStdString(control_)});
         ASSERT_TRUE(pollUntil([] { return x().isIconic(control_); }));
       }},
      {"in front", [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.leave();
    const std::string menu = openTrayMenu(app_->pid());
    ASSERT_FALSE(menu.empty());
    // Opening the menu toggles nothing.
    EXPECT_EQ(std::string(c.name) == "hidden", hidden());
    chooseMenuEntry(menu, kShowEntry, kTrayEntries);
    EXPECT_TRUE(pollUntil([] { return shown() && !x().isIconic(control_); }));
    EXPECT_TRUE(pollUntil([&] { return !x().isViewable(menu); }));
  }
}

TEST_F(Tray, ClosingHidesTheWindowAndRevealingShowsThePageAsItWasLeft) {
  struct Case {
    const char* name;
    std::function<void()> close;
  };
  const std::vector<Case> cases = {
      {"close button",
       [] {
         const auto button = x().frameButton(control_, "Close");
         ASSERT_TRUE(button.has_value());
         x().click(*button, 10, 8);
       }},
      {"alt+F4",
       [] {
         x().tool({"xdotool", "key", "--clearmodifiers", "alt+F4"});
       }},
  };
  // Switch flashing on, so that the page differs from its start and the overlay has work to do.
  const std::string before = x().pixels(control_);
  x().click(control_, kPowerX, kPowerY);
  // The pointer leaves the page, as it must to reach the icon: no hover effect in the pictures.
  x().tool({"xdotool", "mousemove", "0", "0"});
  std::string edited;
  ASSERT_TRUE(pollUntil([&] {
    // Settled: the switch has moved and two pictures in a row agree.
    const std::string now = x().pixels(control_);
    const bool settled = !samePicture(now, before) && now == edited;
    edited = now;
    return settled;
  }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.close();
    EXPECT_TRUE(pollUntil([] { return hidden(); }));
    // Still the same icon: the click on it below reveals the window.
    EXPECT_EQ(trayIcon(app_->pid()), icon_);
    EXPECT_TRUE(x().isViewable(*x().findWindow("overlay")));
    clickIcon();
    ASSERT_TRUE(pollUntil([] { return shown(); }));
    EXPECT_TRUE(pollUntil([&] { return samePicture(x().pixels(control_), edited); }));
  }
  x().click(control_, kPowerX, kPowerY);
}

TEST(Flashing, GoesOnWhileTheControlWindowIsHidden) {
  const int port = PageDebugger::freePort();
  App app(std::nullopt, {PageDebugger::environment(port)});
  ASSERT_TRUE(app.waitForOutput("[quilmara] app started OK\n")) << app.errors();
  ASSERT_TRUE(pollUntil([&] { return app.errors().find("control ready") != std::string::npos; }));
  const std::string control = *x().findWindow("Quilmara");
  const std::string overlay = *x().findWindow("overlay");
  PageDebugger page(port, "/index.html");
  // A flash every second, shown for about half a second (test display), then flashing on.
  x().flashOftenAndVisibly(control, page);
  x().click(control, kPowerX, kPowerY);

  const auto icon = trayIcon(app.pid());
  ASSERT_TRUE(icon.has_value());
  x().click(*icon, 12, 12);
  ASSERT_TRUE(pollUntil([&] { return !x().isViewable(control); }));
  // The overlay is transparent but for a flash's light text.
  const auto flashing = [&] {
    const std::string pixels = x().pixels(overlay);
    return std::count_if(pixels.begin(), pixels.end(),
                         [](char c) { return static_cast<unsigned char>(c) > 200; }) > 100;
  };
  EXPECT_TRUE(pollUntil(flashing));
  EXPECT_FALSE(x().isViewable(control));
}

}  // namespace
