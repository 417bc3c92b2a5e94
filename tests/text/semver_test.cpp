/*
 * Pins down how version text is parsed, written back and ordered. The tests go through
 * parseVersion, then look at the fields, the text from toString or the comparison operators.
 * Malformed text must end in std::runtime_error, and build metadata takes part in both order and
 * equality.
 */
#include "text/semver.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace text {
namespace {

TEST(SemverTest, ParsesAndWritesBackNormalForm) {
  // Writing back must give the same text, so nothing may be normalised: build metadata "001" keeps
  // its zeros.
  const char* cases[] = {"0.0.0",
                         "1.2.3",
                         "1.0.0-beta.1",
                         "1.0.0+2",
                         "1.0.0-rc.1+build.5",
                         "10.20.30-alpha-1.0a+exp.sha.5114f85",
                         "1.0.0+001",
                         "1.0.0-rc.1"};
  for (const char* text : cases) EXPECT_EQ(parseVersion(text).toString(), text) << text;
}

TEST(SemverTest, ParsesFields) {
  const Version v = parseVersion("3.14.159-x.7+b.2");
  EXPECT_EQ(v.major, 3u);
  EXPECT_EQ(v.minor, 14u);
  EXPECT_EQ(v.patch, 159u);
  EXPECT_EQ(v.preRelease, (std::vector<std::string>{"x", "7"}));
  EXPECT_EQ(v.build, (std::vector<std::string>{"b", "2"}));
}

TEST(SemverTest, RejectsMalformedText) {
  // A numeric pre-release part with a leading zero ("-01") is refused, though build metadata may
  // have one. 18446744073709551616 is 2^64, one more than 64 unsigned bits hold, so it must fail
  // rather than wrap to 0. Signs and blanks that common number parsers skip are refused too.
  const char* cases[] = {"",
                         "1",
                         "1.2",
                         "1.2.3.4",
                         "01.2.3",
                         "1.02.3",
                         "1.2.03",
                         "1.2.3-",
                         "1.2.3+",
                         "1.2.3-01",
                         "1.2.3-a..b",
                         "1.2.3+a..b",
                         "v1.2.3",
                         " 1.2.3",
                         "1.2.3 ",
                         "1.2.3-\xC3\xA9",
                         "1.2.3-a_b",
                         "-1.2.3",
                         "1..3",
                         "a.b.c",
                         "18446744073709551616.0.0",
                         "+1.2.3",
                         "1.+2.3",
                         "1. 2.3",
                         "1.2.3\n"};
  for (const char* text : cases) {
    EXPECT_THROW(parseVersion(text), std::runtime_error) << '"' << text << '"';
  }
}

// Numeric parts compare as numbers (2 before 10) and come before parts with letters; a longer list
// comes after its own prefix. A pre-release is below its release, while build metadata lifts a
// version above the same one without it.
TEST(SemverTest, OrdersVersions) {
  // Each version is lower than the next one.
  const char* ascending[] = {"0.9.9",
                             "1.0.0-2",
                             "1.0.0-10",
                             "1.0.0-alpha",
                             "1.0.0-alpha.1",
                             "1.0.0-alpha.beta",
                             "1.0.0-beta",
                             "1.0.0-beta.1",
                             "1.0.0-beta.2",
                             "1.0.0-beta.11",
                             "1.0.0-rc.1",
                             "1.0.0-rc.1+b",
                             "1.0.0",
                             "1.0.0+1",
                             "1.0.0+2",
                             "1.0.0+10",
                             "1.0.0+a",
                             "1.0.0+a.1",
                             "1.0.1",
                             "1.9.0",
                             "1.10.0",
                             "2.0.0",
                             "18446744073709551615.0.0"};
  const std::size_t n = std::size(ascending);
  for (std::size_t i = 0; i < n; ++i) {
    // All pairs are compared, in both directions and with themselves, so the order of the indexes
    // is the expected answer for <=> and == alike.
    for (std::size_t j = 0; j < n; ++j) {
      const Version a = parseVersion(ascending[i]), b = parseVersion(ascending[j]);
      EXPECT_EQ(a <=> b, i <=> j) << ascending[i] << " vs " << ascending[j];
      EXPECT_EQ(a == b, i == j) << ascending[i] << " vs " << ascending[j];
    }
  }
}

TEST(SemverTest, BuildMetadataWithLeadingZerosStaysDistinct) {
  // As numbers 01 and 1 would be equal; the two versions must still differ.
  EXPECT_NE(parseVersion("1.0.0+01"), parseVersion("1.0.0+1"));
}

}  // namespace
}  // namespace text
