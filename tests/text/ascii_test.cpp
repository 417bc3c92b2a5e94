#include "text/ascii.h"

#include <gtest/gtest.h>

namespace text {
namespace {

TEST(Ascii, IgnoresTheCaseOfAsciiLettersOnly) {
  const struct {
    std::string_view text, other;
    bool equal, startsWith;
  } cases[] = {
      {"Accept", "accept", true, true},
      {"ACCEPT", "Accept", true, true},
      {"", "", true, true},
      {"Accept-Encoding", "accept", false, true},
      {"Accept", "Acceptx", false, false},
      {"HTTPS://example.org", "https://", false, true},
      {"Https:/", "https://", false, false},
      {"http://example.org", "https://", false, false},
      {"<!DOCTYPE html>", "<!doctype html", false, true},
      {"<?XML version", "<?xml", false, true},
      {"", "<", false, false},
      {"[", "{", false, false},  // 0x5B and 0x7B differ by the case bit but are no letters
      {"@", "`", false, false},
      {"\xC9", "\xE9", false, false},  // É and é in Latin-1: bytes past ASCII must match exactly
      {"\xC3\x89", "\xC3\xA9", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(equalsIgnoringCase(c.text, c.other), c.equal) << c.text << " / " << c.other;
    EXPECT_EQ(equalsIgnoringCase(c.other, c.text), c.equal) << c.other << " / " << c.text;
    EXPECT_EQ(startsWithIgnoringCase(c.text, c.other), c.startsWith) << c.text << " / " << c.other;
  }
}

}  // namespace
}  // namespace text
