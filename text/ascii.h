// Comparisons that ignore the case of ASCII letters only, as protocols and file formats define
// their case-insensitive names (header names, URL schemes, markup tags); other bytes must match.
#pragma once

#include <string_view>

namespace text {

bool equalsIgnoringCase(std::string_view a, std::string_view b);
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);

}  // namespace text
