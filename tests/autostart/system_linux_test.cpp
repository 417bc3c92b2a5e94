#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "integration/autostart/system.h"

namespace autostart {
namespace {

TEST(System, RunningExecutablePathNamesThisProgram) {
  const std::string path = runningExecutablePath();
  ASSERT_EQ(path.front(), '/');
  struct stat reported {
  }, running{};
  ASSERT_EQ(stat(path.c_str(), &reported), 0) << path;
  ASSERT_EQ(stat("/proc/self/exe", &running), 0);
  EXPECT_EQ(reported.st_ino, running.st_ino);
  EXPECT_EQ(reported.st_dev, running.st_dev);
}

TEST(System, OsErrorTextIsTheSystemsMessageThenTheCode) {
  const OsError error(EACCES);
  EXPECT_EQ(error.code(), EACCES);
  EXPECT_EQ(error.what(), std::string(std::strerror(EACCES)) + " (os error 13)");
}

}  // namespace
}  // namespace autostart
