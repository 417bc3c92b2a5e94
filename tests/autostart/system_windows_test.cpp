/*
 * Checks that the running program's path starts with a drive, ends in the test program's name and
 * leads to an existing file.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "integration/autostart/system.h"
#include "platform/wide.h"

namespace autostart {
namespace {

TEST(System, RunningExecutablePathNamesThisProgram) {
  const std::string path = runningExecutablePath();
  ASSERT_GT(path.size(), 3u);
  EXPECT_EQ(path.substr(1, 2), ":\\") << path;
  // 28 is the length of the expected name with its backslash.
  EXPECT_EQ(path.substr(path.size() - 28), "\\autostart_windows_tests.exe") << path;
  EXPECT_NE(GetFileAttributesW(platform::toWide(path).c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace autostart
