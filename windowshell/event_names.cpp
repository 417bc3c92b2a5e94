/*
 * Accepts names by explicit ASCII ranges, so the locale has no influence and the bytes of a UTF-8
 * `é` are refused.
 */
#include "windowshell/event_names.h"

#include <algorithm>

namespace windowshell {

bool isValidEventName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    return letter || digit || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

}  // namespace windowshell
