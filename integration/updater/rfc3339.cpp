/*
 * Converts between RFC 3339 text and DateTime. Parsing moves one Cursor through the text in field
 * order, with fraction() and offset() advancing the same cursor, and checks the ranges of date and
 * time once the whole text is read. Formatting builds the text from the fields without checking
 * them.
 */
#include "integration/updater/rfc3339.h"

#include <cstdio>
#include <stdexcept>

namespace updater {
namespace {

// Reads the text from left to right; digits(), expect() and next() throw, naming what is missing.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  // Takes exactly `count` digits and leaves any further one in place, so a five-digit year fails
  // at the '-' expected after it.
  int digits(std::size_t count, const char* what) {
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (pos_ >= text_.size() || text_[pos_] < '0' || text_[pos_] > '9') {
        throw std::runtime_error(std::string("the ") + what + " is not " + std::to_string(count) +
                                 " digits");
      }
      value = value * 10 + (text_[pos_++] - '0');
    }
    return value;
  }

  void expect(std::string_view choices, const char* what) {
    if (pos_ >= text_.size() || choices.find(text_[pos_]) == std::string_view::npos) {
      throw std::runtime_error(std::string("expected ") + what + " at position " +
                               std::to_string(pos_));
    }
    ++pos_;
  }

  bool accept(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) return ++pos_, true;
    return false;
  }

  char next() {
    if (pos_ >= text_.size()) throw std::runtime_error("the time offset is missing");
    return text_[pos_++];
  }

  bool atDigit() const { return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'; }
  bool atEnd() const { return pos_ == text_.size(); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// `month` must already be 1 to 12, as it indexes the table. Century years are leap only when
// divisible by 400: 2000 is, 1900 is not.
int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("the ") + what + " is out of range");
}

std::uint32_t fraction(Cursor& c) {
  if (!c.atDigit()) throw std::runtime_error("the fraction of a second has no digits");
  std::uint32_t nanos = 0;
  int places = 0;
  // Digits past the ninth are read but not added: the cursor must pass them to reach the offset,
  // and nine digits still fit 32 bits.
  for (; c.atDigit(); ++places) {
    const auto digit = static_cast<std::uint32_t>(c.digits(1, "fraction"));
    if (places < 9) nanos = nanos * 10 + digit;
  }
  // Scales short fractions to nanoseconds: ".5" leaves 5 after one place, and eight more steps
  // make 500000000.
  for (; places < 9; ++places) nanos *= 10;
  return nanos;
}

int offset(Cursor& c) {
  const char sign = c.next();
  if (sign == 'Z' || sign == 'z') return 0;
  if (sign != '+' && sign != '-') throw std::runtime_error("the time offset is malformed");
  const int hours = c.digits(2, "offset hour");
  c.expect(":", "':' in the time offset");
  const int minutes = c.digits(2, "offset minute");
  check(hours <= 23, "offset hour");
  check(minutes <= 59, "offset minute");
  // The sign applies to hours and minutes together: "-01:30" gives -(60 + 30) = -90.
  return (sign == '-' ? -1 : 1) * (hours * 60 + minutes);
}

}  // namespace

DateTime parseRfc3339(std::string_view text) {
  Cursor c(text);
  DateTime t;
  t.year = c.digits(4, "year");
  c.expect("-", "'-' after the year");
  t.month = c.digits(2, "month");
  c.expect("-", "'-' after the month");
  t.day = c.digits(2, "day");
  c.expect("Tt", "'T' between date and time");
  t.hour = c.digits(2, "hour");
  c.expect(":", "':' after the hour");
  t.minute = c.digits(2, "minute");
  c.expect(":", "':' after the minute");
  t.second = c.digits(2, "second");
  if (c.accept('.')) t.nanosecond = fraction(c);
  t.offsetMinutes = offset(c);
  if (!c.atEnd()) throw std::runtime_error("unexpected text after the time offset");
  // The month must be checked before the day, because daysInMonth() would read outside its table
  // for month 0 or 13.
  check(t.month >= 1 && t.month <= 12, "month");
  check(t.day >= 1 && t.day <= daysInMonth(t.year, t.month), "day");
  check(t.hour <= 23, "hour");
  check(t.minute <= 59, "minute");
  check(t.second <= 60, "second");
  return t;
}

std::string formatRfc3339(const DateTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  std::string out = buf;
  if (t.nanosecond != 0) {
    std::snprintf(buf, sizeof buf, ".%09u", t.nanosecond);
    std::string frac = buf;
    // A nonzero value has a nonzero digit, so the cut never leaves a bare dot: 500000000 prints as
    // ".500000000" and becomes ".5".
    out += frac.substr(0, frac.find_last_not_of('0') + 1);
  }
  if (t.offsetMinutes == 0) return out + "Z";
  // The sign is written separately because the hour alone can lose it: -30 minutes has hour 0 and
  // must print as "-00:30".
  const int abs = t.offsetMinutes < 0 ? -t.offsetMinutes : t.offsetMinutes;
  std::snprintf(buf, sizeof buf, "%c%02d:%02d", t.offsetMinutes < 0 ? '-' : '+', abs / 60,
                abs % 60);
  return out + buf;
}

}  // namespace updater
