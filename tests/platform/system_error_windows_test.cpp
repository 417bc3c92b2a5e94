/*
 * Checks the text made from Windows error codes, and the conversion between UTF-8 and UTF-16 in
 * both directions, malformed input included.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>

#include "platform/system_error.h"
#include "platform/wide.h"

namespace platform {
namespace {

// The words come from the system and differ between systems: check their shape only.
TEST(SystemError, ErrorTextsAreTheSystemsMessageTrimmedThenTheCode) {
  for (const int code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE}) {
    const std::string message = systemMessage(code);
    // `front` and `back` below need at least one character, so an empty message ends the test
    // here.
    ASSERT_FALSE(message.empty()) << code;
    // Bytes from 128 up may be negative as plain char, and isspace is undefined for those.
    EXPECT_FALSE(std::isspace(static_cast<unsigned char>(message.front()))) << message;
    EXPECT_FALSE(std::isspace(static_cast<unsigned char>(message.back()))) << message;
    EXPECT_EQ(OsError(code).what(), message + " (os error " + std::to_string(code) + ")");
  }
}

TEST(SystemError, ACodeWithoutMessageIsNamedByNumber) {
  // The number is expected in decimal: 0x20000000 is 536870912, and 0x1234 adds 4660.
  EXPECT_EQ(systemMessage(0x20001234), "Unknown error 536875572");
}

TEST(Wide, ConvertsBetweenUtf8AndWindowsStrings) {
  // The accented letters take two bytes each in UTF-8, the emoji four bytes there and a surrogate
  // pair in UTF-16.
  EXPECT_EQ(toWide("C:\\D\xC3\xA9p\xC3\xB4t\\\xF0\x9F\x98\x80.exe"),
            L"C:\\D\u00e9p\u00f4t\\\U0001F600.exe");
  EXPECT_EQ(fromWide(L"C:\\D\u00e9p\u00f4t\\\U0001F600.exe"),
            "C:\\D\xC3\xA9p\xC3\xB4t\\\xF0\x9F\x98\x80.exe");
  const wchar_t loneSurrogate[] = {L'a', wchar_t(0xD800), L'b', 0};
  // Half a surrogate pair has no UTF-8 form, so U+FFFD stands in for it. The literal is split
  // because `b` is a hex digit and would be read as part of `\xBD`.
  EXPECT_EQ(fromWide(loneSurrogate),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(toWide("a\xFF"), L"a\uFFFD");
}

}  // namespace
}  // namespace platform
