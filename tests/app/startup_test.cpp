// The program as a user starts it: one start-up line, the two windows with their attributes,
// the overlay laid over the screen and letting clicks through, and the start-up failures.
#include <gtest/gtest.h>

#include <QFile>

#include "tests/app/app_session.h"

namespace {

using namespace apptest;

class Started : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    app_ = new App();
    ASSERT_TRUE(app_->waitForOutput("[quilmara] app started OK\n")) << app_->errors();
    ASSERT_TRUE(apptest::pollUntil([] { return x().findWindow("Quilmara").has_value(); }));
    ASSERT_TRUE(apptest::pollUntil([] { return x().findWindow("overlay").has_value(); }));
  }
  static void TearDownTestSuite() { delete app_; }

  static std::string control() { return *x().findWindow("Quilmara"); }
  static std::string overlay() { return *x().findWindow("overlay"); }

  static App* app_;
};
App* Started::app_ = nullptr;

TEST_F(Started, WritesTheStartUpLineOnceAndNothingElse) {
  // Give the pages time to finish their own start-up: nothing more may reach standard output.
  ASSERT_TRUE(apptest::pollUntil(
      [] { return app_->errors().find("[quilmara] control ready") != std::string::npos; }));
  EXPECT_EQ(app_->output(), "[quilmara] app started OK\n");
}

TEST_F(Started, ServesBothPagesFromThePageOrigin) {
  for (const std::string line : {"[overlay console log] [quilmara-spike] overlay ready",
                                 "[main console log] [quilmara] control ready"}) {
    EXPECT_TRUE(apptest::pollUntil([&] { return app_->errors().find(line) != std::string::npos; }))
        << line;
  }
}

TEST_F(Started, ControlWindowIsCentredFixedSizeAndDecorated) {
  const auto geometry = x().geometry(control());
  const auto screen = x().screen();
  EXPECT_EQ(geometry.width, 500);
  EXPECT_EQ(geometry.height, 780);
  EXPECT_NEAR(geometry.x + geometry.width / 2, screen.width / 2, 8);  // give or take the frame
  const std::string hints =
      x().tool({"xprop", "-id", QString::fromStdString(control()), "WM_NORMAL_HINTS"});
  EXPECT_NE(hints.find("program specified minimum size: 500 by 780"), std::string::npos) << hints;
  EXPECT_NE(hints.find("program specified maximum size: 500 by 780"), std::string::npos) << hints;
  const std::string info = x().tool({"xwininfo", "-id", QString::fromStdString(control())});
  EXPECT_NE(info.find("Override Redirect State: no"), std::string::npos);
}

TEST_F(Started, ControlWindowHasTheFocus) {
  const std::string focused = x().tool({"xdotool", "getwindowfocus"});
  ASSERT_FALSE(focused.empty());
  EXPECT_EQ(std::stoul(focused), std::stoul(control()));
}

TEST_F(Started, OverlayCoversThePrimaryScreenAboveEverythingOffTheTaskbar) {
  EXPECT_EQ(x().geometry(overlay()), x().screen());
  const std::string info = x().tool({"xwininfo", "-id", QString::fromStdString(overlay())});
  // Bypassing the window manager keeps it off the taskbar and out of the manager's stacking.
  EXPECT_NE(info.find("Override Redirect State: yes"), std::string::npos) << info;
  EXPECT_NE(info.find("Map State: IsViewable"), std::string::npos);
  // The window manager does not manage it, so no taskbar lists it.
  const std::string clients = x().tool({"xprop", "-root", "_NET_CLIENT_LIST"});
  const std::string hexId = QString::number(std::stoul(overlay()), 16).toStdString();
  EXPECT_NE(clients.find(QString::number(std::stoul(control()), 16).toStdString()),
            std::string::npos)
      << clients;
  EXPECT_EQ(clients.find(hexId), std::string::npos) << clients;
  // xwininfo lists the root's children from the top of the stack down.
  const std::string tree = x().tool({"xwininfo", "-root", "-children"});
  const auto first = tree.find("0x", tree.find("children:"));
  EXPECT_EQ(std::stoul(tree.substr(first), nullptr, 16), std::stoul(overlay()));
}

TEST_F(Started, ClicksOnTheOverlayReachTheWindowBeneath) {
  // xmessage exits with status 0 when its button is clicked; it sits beneath the overlay.
  QProcess message;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", QString::fromStdString(x().display()));
  message.setProcessEnvironment(env);
  message.start("xmessage", {"-geometry", "+300+300", "-buttons", "okay:0", "beneath"});
  ASSERT_TRUE(apptest::pollUntil([] { return x().findWindow("xmessage").has_value(); }));
  const std::string window = *x().findWindow("xmessage");
  x().tool({"xdotool", "mousemove", "--window", QString::fromStdString(window), "20", "40", "click",
            "1"});
  ASSERT_TRUE(message.waitForFinished(10000));
  EXPECT_EQ(message.exitCode(), 0);
}

TEST(StartupFailure, AnUnusableDataFolderEndsTheStartWithTheSetupMessage) {
  // A regular file where the data folder's parent should be: the folder cannot be created.
  App app(std::nullopt, {"XDG_DATA_HOME=/proc/version/data"});
  // Started on a desktop, the program tells the user in a box and ends once it is answered.
  ASSERT_TRUE(apptest::pollUntil([] { return x().findWindow("Quilmara").has_value(); }, 60s))
      << app.errors();
  x().tool({"xdotool", "windowactivate", "--sync",
            QString::fromStdString(*x().findWindow("Quilmara")), "key", "Return"});
  const auto code = app.waitForExit(60s);
  ASSERT_TRUE(code.has_value());
  EXPECT_NE(*code, 0);
  EXPECT_EQ(app.output(), "");
  EXPECT_NE(app.errors().find("Failed to setup app: the data folder "
                              "/proc/version/data/com.norvendale.quilmara cannot be created: "),
            std::string::npos)
      << app.errors();
}

}  // namespace
