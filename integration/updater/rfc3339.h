// RFC 3339 date-times, as release manifests give their publication time. Stricter than the RFC:
// date and time must be joined by "T" or "t"; the space that its note allows is refused. Looser:
// a second of 60 is taken in any minute, not only where a leap second was inserted. "-00:00"
// (UTC, local offset unknown) is read as UTC and written back as "Z", like "+00:00".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace updater {

struct DateTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;  // second may be 60 (leap second)
  std::uint32_t nanosecond = 0;          // digits beyond the ninth are dropped
  int offsetMinutes = 0;                 // east of UTC
};

// Throws std::runtime_error with a short message saying what is wrong.
DateTime parseRfc3339(std::string_view text);

// "2026-03-01T12:00:00.5+01:00": fraction without trailing zeros (none when zero), "Z" for UTC.
std::string formatRfc3339(const DateTime& t);

}  // namespace updater
