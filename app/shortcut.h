// A key combination for the global shortcut, written as the settings store it:
// "Ctrl+Alt+Shift+P" -- modifiers in the order Ctrl, Alt, Shift, Super, then one key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace app {

struct Shortcut {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool super = false;
  // "A" to "Z", "0" to "9", "F1" to "F24" or "Space".
  std::string key;

  bool operator==(const Shortcut&) const = default;
};

// Nothing for a text that names an unknown modifier or key, repeats a modifier, or has none of
// Ctrl, Alt and Super (Shift alone would take a letter away from typing).
std::optional<Shortcut> parseShortcut(std::string_view text);

// The F-key's number (1 to 24), or 0 for another key.
int functionKeyNumber(const std::string& key);

}  // namespace app
