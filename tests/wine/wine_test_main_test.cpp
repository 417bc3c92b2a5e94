// The test main must turn a crash into a failing exit code, whatever Wine's debugger would do.
#include <gtest/gtest.h>

namespace {

void crash() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

TEST(WineTestMain, CrashEndsWithTheCrashExitCode) {
  EXPECT_EXIT(crash(), testing::ExitedWithCode(static_cast<int>(0xE0DEAD01)), "");
}

}  // namespace
