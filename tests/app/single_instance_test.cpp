// One program per data folder: a later start brings the running one's control window to the
// front and ends, a socket left by a killed program does not stand in the way, and the running
// program answers its requests one word a line.
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/app/app_session.h"
#include "tests/app/tray_session.h"

namespace {

using namespace apptest;

TEST(SingleInstance, ASecondStartRevealsTheHiddenControlWindowAndEnds) {
  App first;
  const std::string control = startedControlWindow(first);
  const auto icon = trayIcon(first.pid());
  ASSERT_TRUE(icon.has_value());
  x().click(*icon, 12, 12);  // a left click hides the window
  ASSERT_TRUE(pollUntil([&] { return !x().isViewable(control); }));

  App second(first.home());
  const qint64 secondPid = second.pid();
  EXPECT_EQ(second.waitForExit(), 0) << second.errors();
  EXPECT_EQ(second.output(), "") << "the second start set itself up";
  EXPECT_TRUE(pollUntil([&] { return x().isViewable(control) && x().hasFocus(control); }));
  EXPECT_EQ(trayIcon(first.pid()), icon);
  EXPECT_FALSE(trayIcon(secondPid).has_value());
  EXPECT_FALSE(first.waitForExit(0ms).has_value()) << "the running program ended";
}

TEST(SingleInstance, AStartAfterTheProgramWasKilledStartsNormally) {
  std::string home;
  {
    App killed;
    home = killed.home();
    startedControlWindow(killed);
    ASSERT_EQ(::kill(static_cast<pid_t>(killed.pid()), SIGKILL), 0);
    EXPECT_FALSE(killed.waitForExit().has_value());  // no normal exit: it was killed
    ASSERT_EQ(instanceSockets(killed).size(), 1)
        << "the killed program left no socket to step over";
  }
  App next(home);
  EXPECT_TRUE(next.waitForOutput("[quilmara] app started OK\n")) << next.errors();
  EXPECT_TRUE(trayIcon(next.pid()).has_value());
}

TEST(SingleInstance, TheRunningProgramAnswersEachRequestAndQuitsOnQuit) {
  App app;
  startedControlWindow(app);
  const QStringList found = instanceSockets(app);
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(askInstance(found.first(), "reveal\nnonsense\n"), "ok\nunknown\n");
  EXPECT_FALSE(app.waitForExit(0ms).has_value());
  EXPECT_EQ(askInstance(found.first(), "quit\n"), "ok\n");
  EXPECT_EQ(app.waitForExit(), 0) << app.errors();
  EXPECT_TRUE(instanceSockets(app).isEmpty()) << "the socket outlived the program";
}

}  // namespace
