/*
 * Turns version text into a Version and back, and puts versions in order. Parsing cuts the text
 * from the right: first build metadata, then pre-release, and what remains must be three numbers.
 * The helpers get the whole text beside their own piece, so an error can quote the full input.
 * Ordering walks the same fields from the left, and equality is taken from that ordering, so the
 * two cannot disagree.
 */
#include "text/semver.h"

#include <algorithm>
#include <stdexcept>

namespace text {
namespace {

bool isDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isIdentifierChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

[[noreturn]] void fail(std::string_view text, std::string_view why) {
  throw std::runtime_error("invalid semantic version `" + std::string(text) +
                           "`: " + std::string(why));
}

std::uint64_t parseNumber(std::string_view text, std::string_view part, std::string_view what) {
  if (!isDigits(part)) fail(text, std::string(what) + " is not a number");
  if (part.size() > 1 && part[0] == '0') fail(text, std::string(what) + " has a leading zero");
  std::uint64_t value = 0;
  for (char c : part) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since unsigned arithmetic would wrap silently. With value
    // 1844674407370955161, a digit 5 gives that same number as the limit and passes, reaching
    // exactly UINT64_MAX; a digit 6 lowers the limit to 1844674407370955160 and fails.
    if (value > (UINT64_MAX - digit) / 10) fail(text, std::string(what) + " is too large");
    value = value * 10 + digit;
  }
  return value;
}

std::vector<std::string> parseIdentifiers(std::string_view text, std::string_view part,
                                          bool preRelease) {
  std::vector<std::string> ids;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = part.find('.', start);
    // Without a further dot the count is npos, which takes the rest. An empty part, a dot at
    // either end and two dots in a row all show up as an empty identifier.
    const std::string_view id =
        part.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (id.empty()) fail(text, "empty identifier");
    if (!std::all_of(id.begin(), id.end(), isIdentifierChar)) fail(text, "invalid character");
    // Concerns digits only: rc.01 fails, while rc.0a and build metadata 01 pass.
    if (preRelease && isDigits(id) && id.size() > 1 && id[0] == '0') {
      fail(text, "numeric pre-release identifier has a leading zero");
    }
    ids.emplace_back(id);
    if (dot == std::string_view::npos) return ids;
    start = dot + 1;
  }
}

// Numeric identifiers compare by value (length first: they have no leading zeros, or, in build
// metadata, compare equal-length digit strings), are lower than alphanumeric ones, which compare
// by ASCII order.
std::strong_ordering compareIdentifier(std::string_view a, std::string_view b) {
  const bool an = isDigits(a), bn = isDigits(b);
  if (an && bn) {
    // For zeros only, min turns npos into the size and leaves an empty string. Comparing digits as
    // text needs no conversion, so no length can overflow: 10 beats 9 by size alone.
    const auto trimmedA = a.substr(std::min(a.find_first_not_of('0'), a.size()));
    const auto trimmedB = b.substr(std::min(b.find_first_not_of('0'), b.size()));
    if (trimmedA.size() != trimmedB.size()) return trimmedA.size() <=> trimmedB.size();
    if (const auto c = trimmedA.compare(trimmedB); c != 0) return c <=> 0;
    return a.size() <=> b.size();  // "01" vs "1" in build metadata: keep them distinct
  }
  if (an != bn) return an ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

std::strong_ordering compareIdentifiers(const std::vector<std::string>& a,
                                        const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (const auto c = compareIdentifier(a[i], b[i]); c != 0) return c;
  }
  // With all shared identifiers equal the longer list is higher: alpha.1 follows alpha.
  return a.size() <=> b.size();
}

std::string join(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) out += (out.empty() ? "" : ".") + id;
  return out;
}

}  // namespace

std::string Version::toString() const {
  std::string out =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!preRelease.empty()) out += "-" + join(preRelease);
  if (!build.empty()) out += "+" + join(build);
  return out;
}

Version parseVersion(std::string_view text) {
  Version v;
  std::string_view core = text;
  // The plus comes first because build metadata may hold hyphens: 1.0.0+a-b has no pre-release. A
  // second plus stays in the metadata and fails there as an invalid character.
  if (const auto plus = core.find('+'); plus != std::string_view::npos) {
    v.build = parseIdentifiers(text, core.substr(plus + 1), false);
    core = core.substr(0, plus);
  }
  if (const auto dash = core.find('-'); dash != std::string_view::npos) {
    v.preRelease = parseIdentifiers(text, core.substr(dash + 1), true);
    core = core.substr(0, dash);
  }
  const auto dot1 = core.find('.');
  const auto dot2 = dot1 == std::string_view::npos ? dot1 : core.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos) fail(text, "expected major.minor.patch");
  v.major = parseNumber(text, core.substr(0, dot1), "major version");
  v.minor = parseNumber(text, core.substr(dot1 + 1, dot2 - dot1 - 1), "minor version");
  v.patch = parseNumber(text, core.substr(dot2 + 1), "patch version");
  return v;
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
  if (const auto c = a.major <=> b.major; c != 0) return c;
  if (const auto c = a.minor <=> b.minor; c != 0) return c;
  if (const auto c = a.patch <=> b.patch; c != 0) return c;
  // Having no pre-release ranks higher, the reverse of what list length would give: 1.0.0 is above
  // 1.0.0-rc.
  if (a.preRelease.empty() != b.preRelease.empty()) {
    return a.preRelease.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (const auto c = compareIdentifiers(a.preRelease, b.preRelease); c != 0) return c;
  return compareIdentifiers(a.build, b.build);
}

bool operator==(const Version& a, const Version& b) {
  return (a <=> b) == 0;
}

}  // namespace text
