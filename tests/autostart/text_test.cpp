/*
 * Tests the conversions between UTF-8 and UTF-16 and the repair of UTF-8, mostly with malformed
 * input: it is not refused, but each bad part becomes U+FFFD, the bytes EF BF BD.
 */
#include "integration/autostart/text.h"

#include <gtest/gtest.h>

namespace autostart {
namespace {

TEST(Text, Utf16ToUtf8ReplacesUnpairedSurrogates) {
  // Surrogates pair up only as high then low, so the reversed pair gives two replacements. The
  // literals are split before "b" because it would be read as another hex digit.
  const struct {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"C:\\Quilmara\\q.exe", "C:\\Quilmara\\q.exe"},
      {u"C:\\Dépôt\\q.exe", "C:\\D\u00e9p\u00f4t\\q.exe"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string{u'a', char16_t(0xD800), u'b'},
       "a\xEF\xBF\xBD"
       "b"},
      {std::u16string{u'a', char16_t(0xDC00)}, "a\xEF\xBF\xBD"},
      {std::u16string{char16_t(0xD83D)}, "\xEF\xBF\xBD"},
      {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf16ToUtf8(c.in), c.out);
}

// The number of replacements matters: bytes that cannot go together in a valid sequence are
// replaced one by one, as in C0 AF, but E1 80 is a proper beginning cut short by "A" and gives
// one.
TEST(Text, ValidUtf8ReplacesEachIllFormedPart) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"/opt/quilmara", "/opt/quilmara"},
      {"/d\xC3\xA9p\xC3\xB4t", "/d\xC3\xA9p\xC3\xB4t"},
      {"a\x80"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"a\xC3", "a\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
      {"\xE1\x80"
       "A",
       "\xEF\xBF\xBD"
       "A"},  // one replacement for the cut sequence
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(validUtf8(c.in), c.out) << c.in;
}

TEST(Text, Utf8ToUtf16RoundTrips) {
  for (const std::string text : {"C:\\Program Files\\q.exe", "D\u00e9p\u00f4t", "\U0001F600 x"}) {
    EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(text)), text);
  }
  // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, are added to 0xD800 and its lower
  // ten, 0x200, to 0xDC00.
  EXPECT_EQ(utf8ToUtf16("\U0001F600"), (std::u16string{char16_t(0xD83D), char16_t(0xDE00)}));
  EXPECT_EQ(utf8ToUtf16("a\xFF"), (std::u16string{u'a', char16_t(0xFFFD)}));
}

}  // namespace
}  // namespace autostart
