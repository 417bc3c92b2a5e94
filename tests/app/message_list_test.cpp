// The message list on the disk: a change the window shows survives the program being killed a
// second later.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "tests/app/app_session.h"

namespace {

using namespace apptest;

TEST(MessageList, AMessageAddedOneSecondBeforeTheProgramIsKilledIsThereAfterARestart) {
  const std::string text = "Kept through a kill";
  std::string home;
  {
    App app;
    home = app.home();
    x().addMessage(startedControlWindow(app), text);
    // The fault under test: the program ends one second after the change, with no chance to
    // write anything more, as a crash, a power cut or the out-of-memory killer would end it.
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(::kill(static_cast<pid_t>(app.pid()), SIGKILL), 0);
    app.waitForExit();
  }
  App next(home);
  startedControlWindow(next);
  next.terminate();  // a clean end writes the page's storage out
  EXPECT_EQ(next.waitForExit(), 128 + SIGTERM) << next.errors();
  EXPECT_TRUE(storedOnDisk(home, text)) << "the restart lost the message";
}

}  // namespace
