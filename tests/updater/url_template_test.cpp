/*
 * Checks how an update URL is filled in: placeholders are replaced in plain and in percent-encoded
 * braces, and the version is escaped on the way. One test runs whole URLs through
 * expandUrlTemplate, the other gives percentEncodeVersion bare versions. They share no state.
 */
#include "integration/updater/url_template.h"

#include <gtest/gtest.h>

namespace updater {
namespace {

// Unknown names and single braces stay as they are.
TEST(UrlTemplateTest, FillsPlaceholders) {
  struct Case {
    const char* url;
    const char* version;
    const char* expected;
  } cases[] = {
      {"https://h/update/{{target}}/{{arch}}/{{current_version}}", "1.0.0",
       "https://h/update/windows/x86_64/1.0.0"},
      {"https://h/update/{{target}}/{{arch}}/{{current_version}}", "1.0.0+build.7",
       "https://h/update/windows/x86_64/1.0.0%2Bbuild.7"},
      {"https://h/update/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D/%7B%7Bcurrent_version%7D%7D",
       "1.0.0-rc.1+2", "https://h/update/windows/x86_64/1.0.0-rc.1%2B2"},
      {"https://h/latest.json?v={{current_version}}&k={{bundle_type}}", "2.0.0",
       "https://h/latest.json?v=2.0.0&k=nsis"},
      {"https://h/{{target}}-{{target}}/%7B%7Bbundle_type%7D%7D/{{bundle_type}}", "1.0.0",
       "https://h/windows-windows/nsis/nsis"},
      {"https://h/downloads/latest.json", "1.0.0", "https://h/downloads/latest.json"},
      {"https://h/{{other}}/{target}", "1.0.0", "https://h/{{other}}/{target}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(expandUrlTemplate(c.url, {c.version, "windows", "x86_64", "nsis"}), c.expected)
        << c.url << " with " << c.version;
  }
}

// Control bytes, '+' and the bytes of non-ASCII characters are escaped one by one, while a space
// is left alone.
TEST(UrlTemplateTest, PercentEncodesVersion) {
  struct Case {
    // A string_view because one row begins with a NUL byte, where a C string would already end;
    // its length of 3 is given explicitly.
    std::string_view version;
    const char* expected;
  } cases[] = {
      {"1.0.0", "1.0.0"},
      {"1.0.0+2", "1.0.0%2B2"},
      {"1.0.0-a-b.c", "1.0.0-a-b.c"},
      {std::string_view("\x00\x1F\x7F", 3), "%00%1F%7F"},
      {"1.0.0-\xC3\xA9", "1.0.0-%C3%A9"},
      {"a b", "a b"},
  };
  for (const auto& c : cases) EXPECT_EQ(percentEncodeVersion(c.version), c.expected);
}

}  // namespace
}  // namespace updater
