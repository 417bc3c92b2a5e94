/*
 * Checks both folder lookups against what Windows itself reports, through GetTempPathW and the
 * LOCALAPPDATA variable, and that each result is an existing folder.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/folders.h"

namespace platform {
namespace {

std::wstring environment(const wchar_t* name) {
  // Windows limits a variable to 32767 characters, so one call is enough. The length it returns
  // leaves out the terminator and is 0 for an unset variable, which gives an empty string.
  std::wstring value(32768, L'\0');
  const DWORD length =
      GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  value.resize(length);
  return value;
}

TEST(Folders, TemporaryFolderIsTheSystemsWithoutTrailingSeparator) {
  wchar_t reported[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, reported);
  // More than three characters rules out a failed call and a bare root such as `C:\`, and keeps
  // the index `length - 1` below in range.
  ASSERT_GT(length, 3u);
  ASSERT_EQ(reported[length - 1], L'\\');
  const std::filesystem::path folder = temporaryFolder();
  EXPECT_EQ(folder.native(), std::wstring(reported, length - 1));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(Folders, UserDataFolderIsLocalAppData) {
  const std::filesystem::path folder = userDataFolder();
  EXPECT_EQ(folder.native(), environment(L"LOCALAPPDATA"));
  EXPECT_TRUE(folder.is_absolute()) << folder;
  EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
}

}  // namespace
}  // namespace platform
