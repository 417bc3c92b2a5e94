/*
 * Turns a shortcut's text into modifier flags and a key, or into nothing. The text is split at
 * each plus sign; the last part must be a key and those before it modifiers, so Ctrl+Alt+P gives
 * ctrl, alt and P. An empty part, as in Ctrl++P, is neither and fails the whole text. Case counts:
 * ctrl or p is refused.
 */
#include "app/shortcut.h"

#include <vector>

namespace app {
namespace {

std::vector<std::string_view> splitOnPlus(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t plus = text.find('+', start);
    // For the last part `plus` is npos, and substr cuts the oversized length down to what is left.
    parts.push_back(text.substr(start, plus - start));
    if (plus == std::string_view::npos) return parts;
    start = plus + 1;
  }
}

bool isKey(std::string_view key) {
  if (key.size() == 1) return (key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9');
  return key == "Space" || functionKeyNumber(std::string(key)) != 0;
}

// Sets the modifier `name` names; false for an unknown one or one given twice.
bool addModifier(Shortcut& shortcut, std::string_view name) {
  bool* flag = name == "Ctrl"    ? &shortcut.ctrl
               : name == "Alt"   ? &shortcut.alt
               : name == "Shift" ? &shortcut.shift
               : name == "Super" ? &shortcut.super
                                 : nullptr;
  if (!flag || *flag) return false;
  *flag = true;
  return true;
}

}  // namespace

int functionKeyNumber(const std::string& key) {
  // F24 builds 2, then 24; F25 passes this test but ends as 0, and F05 stops here.
  if (key.size() < 2 || key.size() > 3 || key[0] != 'F' || key[1] == '0') return 0;
  int number = 0;
  for (std::size_t i = 1; i < key.size(); ++i) {
    if (key[i] < '0' || key[i] > '9') return 0;
    number = number * 10 + (key[i] - '0');
  }
  return number <= 24 ? number : 0;
}

std::optional<Shortcut> parseShortcut(std::string_view text) {
  const std::vector<std::string_view> parts = splitOnPlus(text);
  Shortcut shortcut;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (!addModifier(shortcut, parts[i])) return std::nullopt;
  }
  if (!isKey(parts.back())) return std::nullopt;
  if (!shortcut.ctrl && !shortcut.alt && !shortcut.super) return std::nullopt;
  shortcut.key = std::string(parts.back());
  return shortcut;
}

}  // namespace app
