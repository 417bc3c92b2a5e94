/*
 * Checks UTF-8 validation, repair and conversion to and from UTF-16. One table of byte strings
 * drives three parameterised tests, so that isUtf8, toValidUtf8 and the two conversions agree on
 * what is ill-formed and on how many replacements it gives. Separate tests cover unpaired
 * surrogates, which can arise only on the UTF-16 side.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

namespace text {
namespace {

constexpr const char* kR = "\xEF\xBF\xBD";  // U+FFFD

// Each case: bytes, whether they are well-formed, and what they become when made so.
struct Utf8Case {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  std::string bytes;
  bool wellFormed;
  std::string valid;
};

// Some literals are split because a hex escape takes in every hex digit after it: "\x80b" would be
// one escape. Bytes that cannot continue a sequence are replaced singly. ED allows only 80 to 9F
// next, so ED A0 80 gives three replacements, while the cut sequence E1 80 gives one.
const Utf8Case kUtf8Cases[] = {
    {"Empty", "", true, ""},
    {"Ascii", "/opt/quilmara", true, "/opt/quilmara"},
    {"TwoByte", "ok \xC3\xA9", true, "ok \xC3\xA9"},
    {"Accents", "/d\xC3\xA9p\xC3\xB4t", true, "/d\xC3\xA9p\xC3\xB4t"},
    {"ThreeByte", "\xE2\x82\xAC", true, "\xE2\x82\xAC"},
    {"FourByte", "\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
    {"LastCodePoint", "\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},
    {"LastBeforeSurrogates", "\xED\x9F\xBF", true, "\xED\x9F\xBF"},
    {"FirstAfterSurrogates", "\xEE\x80\x80", true, "\xEE\x80\x80"},
    {"Latin1", "Caf\xE9\n", false, std::string("Caf") + kR + "\n"},
    {"NotALead", "\xFF", false, kR},
    {"StrayContinuation",
     "a\x80"
     "b",
     false, std::string("a") + kR + "b"},
    {"TruncatedAtEnd", "a\xC3", false, std::string("a") + kR},
    {"TruncatedWordStart", "Un \xC3", false, std::string("Un ") + kR},
    // A cut sequence is one ill-formed part: one replacement, and what follows is kept.
    {"TruncatedBeforeAscii",
     "\xE1\x80"
     "A",
     false, std::string(kR) + "A"},
    {"TruncatedFourByte",
     "\xF0\x9F\x98"
     "!",
     false, std::string(kR) + "!"},
    {"Overlong", "\xC0\xAF", false, std::string(kR) + kR},
    {"OverlongThreeByte", "\xE0\x80\xAF", false, std::string(kR) + kR + kR},
    {"Surrogate", "\xED\xA0\x80", false, std::string(kR) + kR + kR},
    {"PastLastCodePoint", "\xF4\x90\x80\x80", false, std::string(kR) + kR + kR + kR},
    {"LeadPastF4", "\xF5\x80\x80\x80", false, std::string(kR) + kR + kR + kR},
};

class Utf8Table : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Table, IsWellFormedOnlyAsTheStandardDefinesIt) {
  EXPECT_EQ(isUtf8(GetParam().bytes), GetParam().wellFormed);
}

TEST_P(Utf8Table, ReplacesEachMaximalIllFormedPartOnce) {
  const std::string valid = toValidUtf8(GetParam().bytes);
  EXPECT_EQ(valid, GetParam().valid);
  // The repaired text must itself pass the validator, whatever the table says.
  EXPECT_TRUE(isUtf8(valid));
}

// Ill-formed bytes are replaced on the way to UTF-16, so the way back yields the repaired text,
// not the input.
TEST_P(Utf8Table, ConvertsToUtf16AndBackAsTheValidText) {
  EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(GetParam().bytes)), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Bytes, Utf8Table, testing::ValuesIn(kUtf8Cases),
                         [](const auto& param) { return std::string(param.param.name); });

// A high surrogate needs a low one right after it. In the last case both are there but in the
// wrong order, so each gives its own replacement.
TEST(Utf16, UnpairedSurrogatesBecomeReplacements) {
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

TEST(Utf16, RoundTripsAndPairsSurrogates) {
  for (const std::string text : {"C:\\Program Files\\q.exe", "D\u00e9p\u00f4t", "\U0001F600 x"}) {
    EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(text)), text);
  }
  // U+1F600 less 0x10000 is 0xF600: the upper ten bits 0x3D give D83D, the lower ten 0x200 give
  // DE00.
  EXPECT_EQ(utf8ToUtf16("\U0001F600"), (std::u16string{char16_t(0xD83D), char16_t(0xDE00)}));
  EXPECT_EQ(utf8ToUtf16("a\xFF"), (std::u16string{u'a', char16_t(0xFFFD)}));
}

}  // namespace
}  // namespace text
