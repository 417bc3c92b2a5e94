/*
 * Checks that runningExecutablePath() names the file of the running program, even after that file
 * was replaced on disk. The second test runs twice: the outer run copies the program and starts
 * the copy, and the inner run replaces its own file and asks.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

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
  // Inode and device are compared, not text, so a path through a link to the same file passes too.
  EXPECT_EQ(reported.st_ino, running.st_ino);
  EXPECT_EQ(reported.st_dev, running.st_dev);
}

// Run in a copy of this program: replaces the copy's file as an upgrade would, then asks.
TEST(System, RunningExecutablePathOfAReplacedProgramHasNoDeletedMark) {
  if (const char* copy = std::getenv("QUILMARA_TEST_REPLACED_COPY")) {
    const std::string upgrade = std::string(copy) + ".new";
    ASSERT_EQ(std::filesystem::copy_file(copy, upgrade), true);
    // The rename leaves the running file without a name, which makes Linux add " (deleted)" to the
    // link; the next check proves that this state was reached.
    ASSERT_EQ(std::rename(upgrade.c_str(), copy), 0);
    ASSERT_TRUE(std::filesystem::read_symlink("/proc/self/exe").string().ends_with(" (deleted)"));
    EXPECT_EQ(runningExecutablePath(), copy);
    return;
  }
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("quilmara-replaced-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string copy = (folder / "program copy").string();
  std::filesystem::copy_file("/proc/self/exe", copy);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
  // The quotes are needed for the space in "program copy". The filter keeps the child to this one
  // test, and a failed check there makes its exit status nonzero.
  const std::string command = "QUILMARA_TEST_REPLACED_COPY='" + copy + "' '" + copy +
                              "' --gtest_filter=System.RunningExecutablePathOfAReplacedProgram*";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace autostart
