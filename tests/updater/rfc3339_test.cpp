/*
 * Checks that RFC 3339 timestamps are parsed into fields, written back in one normal form, and
 * refused when malformed or out of range. The first test sends text through parseRfc3339 and
 * formatRfc3339, the second reads the parsed DateTime directly. The other two cover the errors,
 * which arrive as std::runtime_error.
 */
#include "integration/updater/rfc3339.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace updater {
namespace {

// The offset is kept, not converted to UTC, but a zero offset of either sign becomes Z. Fractions
// lose trailing zeros and whatever follows the ninth digit: .1234567891 comes back as .123456789.
TEST(Rfc3339Test, ParsesAndWritesBack) {
  struct Case {
    const char* text;
    const char* written;
  } cases[] = {
      {"2026-03-01T12:00:00Z", "2026-03-01T12:00:00Z"},
      {"2026-03-01t12:00:00z", "2026-03-01T12:00:00Z"},
      {"2026-03-01T12:00:00+00:00", "2026-03-01T12:00:00Z"},
      {"2026-03-01T12:00:00-00:00", "2026-03-01T12:00:00Z"},
      {"2026-03-01T12:00:00.500+01:00", "2026-03-01T12:00:00.5+01:00"},
      {"2026-03-01T12:00:00.000Z", "2026-03-01T12:00:00Z"},
      {"2026-03-01T12:00:00.123456789-05:30", "2026-03-01T12:00:00.123456789-05:30"},
      {"2026-03-01T12:00:00.1234567891Z", "2026-03-01T12:00:00.123456789Z"},
      {"2024-02-29T23:59:59+23:59", "2024-02-29T23:59:59+23:59"},
      {"2000-02-29T00:00:00Z", "2000-02-29T00:00:00Z"},
      {"2016-12-31T23:59:60Z", "2016-12-31T23:59:60Z"},
      {"0000-01-01T00:00:00Z", "0000-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatRfc3339(parseRfc3339(c.text)), c.written) << c.text;
  }
}

TEST(Rfc3339Test, KeepsFields) {
  const DateTime t = parseRfc3339("2026-07-04T09:08:07.25-02:30");
  EXPECT_EQ(t.year, 2026);
  EXPECT_EQ(t.month, 7);
  EXPECT_EQ(t.day, 4);
  EXPECT_EQ(t.hour, 9);
  EXPECT_EQ(t.minute, 8);
  EXPECT_EQ(t.second, 7);
  EXPECT_EQ(t.nanosecond, 250000000u);
  // The sign covers the minutes as well: -(2 * 60 + 30).
  EXPECT_EQ(t.offsetMinutes, -150);
}

// Some rows lie just past an accepted value: second 61 where 60 passes, offset +24:00 where +23:59
// does, and 29 February in 1900, which unlike 2000 is no leap year.
TEST(Rfc3339Test, RejectsMalformedOrOutOfRange) {
  const char* cases[] = {
      "",
      "2026-03-01",
      "2026-03-01T12:00:00",
      "2026-03-01 12:00:00Z",
      "2026-3-01T12:00:00Z",
      "2026-03-01T12:00Z",
      "2026-03-01T12:00:00.Z",
      "2026-03-01T12:00:00Zx",
      "2026-03-01T12:00:00+0100",
      "2026-03-01T12:00:00+01",
      "2026-00-01T12:00:00Z",
      "2026-13-01T12:00:00Z",
      "2026-04-31T12:00:00Z",
      "2026-02-29T12:00:00Z",
      "1900-02-29T12:00:00Z",
      "2026-03-00T12:00:00Z",
      "2026-03-01T24:00:00Z",
      "2026-03-01T12:60:00Z",
      "2026-03-01T12:00:61Z",
      "2026-03-01T12:00:00+24:00",
      "2026-03-01T12:00:00+01:60",
      "+2026-03-01T12:00:00Z",
      "2026-03-01T12:00:00\xE2\x80\x8BZ",
  };
  for (const char* text : cases) {
    EXPECT_THROW(parseRfc3339(text), std::runtime_error) << '"' << text << '"';
  }
}

TEST(Rfc3339Test, MessageNamesTheFault) {
  try {
    parseRfc3339("2026-13-01T12:00:00Z");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "the month is out of range");
  }
}

}  // namespace
}  // namespace updater
