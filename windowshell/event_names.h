#pragma once

#include <string_view>

namespace windowshell {

// At least one character; letters, digits, "-", "/", ":" and "_" only.
bool isValidEventName(std::string_view name);

inline constexpr std::string_view kInvalidEventNameText =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

}  // namespace windowshell
