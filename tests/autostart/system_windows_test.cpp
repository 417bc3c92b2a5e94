#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>

#include "integration/autostart/system.h"
#include "integration/autostart/text.h"

namespace autostart {
namespace {

TEST(System, RunningExecutablePathNamesThisProgram) {
  const std::string path = runningExecutablePath();
  ASSERT_GT(path.size(), 3u);
  EXPECT_EQ(path.substr(1, 2), ":\\") << path;
  EXPECT_EQ(path.substr(path.size() - 28), "\\autostart_windows_tests.exe") << path;
  const std::u16string units = utf8ToUtf16(path);
  EXPECT_NE(GetFileAttributesW(std::wstring(units.begin(), units.end()).c_str()),
            INVALID_FILE_ATTRIBUTES);
}

// The words come from the system and differ between systems: check their shape only.
TEST(System, ErrorTextsAreTheSystemsMessageTrimmedThenTheCode) {
  for (const int code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE}) {
    const std::string message = systemMessage(code);
    ASSERT_FALSE(message.empty()) << code;
    EXPECT_FALSE(std::isspace(static_cast<unsigned char>(message.front()))) << message;
    EXPECT_FALSE(std::isspace(static_cast<unsigned char>(message.back()))) << message;
    EXPECT_EQ(OsError(code).what(), message + " (os error " + std::to_string(code) + ")");
  }
}

}  // namespace
}  // namespace autostart
