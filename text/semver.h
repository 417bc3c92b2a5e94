// Semantic Versioning 2.0.0: how releases and the program itself are numbered, and their order.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace text {

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> preRelease;  // dot-separated identifiers, empty when none
  std::vector<std::string> build;       // build metadata identifiers, empty when none

  // Normal form: "1.2.3-beta.1+build.5".
  std::string toString() const;
};

// Strict Semantic Versioning 2.0.0 text (no leading "v", no surrounding spaces).
// Throws std::runtime_error naming the fault.
Version parseVersion(std::string_view text);

// Major, minor, patch, then pre-release as Semantic Versioning orders it, then build metadata
// (none lowest, identifiers compared like pre-release ones), so that 1.0.0+2 > 1.0.0+1.
std::strong_ordering operator<=>(const Version& a, const Version& b);
bool operator==(const Version& a, const Version& b);

}  // namespace text
