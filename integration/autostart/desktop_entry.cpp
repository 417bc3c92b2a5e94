/*
 * Writes the login entry as desktop entry text and judges whether such a text starts a program at
 * login. Writing escapes twice: quotedArgument quotes each part of the command, then stringValue
 * escapes the whole line. Reading goes through desktopEntryGroup, which rejects a malformed file
 * outright and otherwise returns one group's keys, and startsAtLogin decides from those. The
 * reader leaves escapes in values as they stand.
 */
#include "integration/autostart/desktop_entry.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace autostart {
namespace {

// One Exec argument in double quotes. Inside them a backslash escapes '"', '`', '$' and itself,
// and '%' starts a field code, so a literal one is doubled.
std::string quotedArgument(std::string_view argument) {
  // Every argument is quoted, so spaces and empty arguments survive. A '$' becomes \$ here and \\$
  // once stringValue has run; a single backslash ends up as four. "100%" becomes "100%%".
  std::string out = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + '"';
}

// The escapes of every string value in the file, applied before the Exec quoting is read.
std::string stringValue(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  // White space after '=' is dropped on reading, so a leading space must be written as \s. Only
  // the first one needs it, as those behind it no longer lead.
  if (!out.empty() && out.front() == ' ') out.replace(0, 1, "\\s");
  return out;
}

std::string_view trimmedLeft(std::string_view text) {
  // Text of blanks only must be caught here, because substr would throw on npos.
  const auto first = text.find_first_not_of(" \t");
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string_view trimmedRight(std::string_view text) {
  const auto last = text.find_last_not_of(" \t");
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

// A key is letters, digits and '-', optionally followed by a "[locale]".
bool isKey(std::string_view key) {
  const auto bracket = key.find('[');
  const std::string_view name = key.substr(0, bracket);
  const bool nameOk = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
  if (bracket == std::string_view::npos) return nameOk;
  // The size test comes first because it keeps the length below from wrapping around. "Name[de]"
  // has its bracket at 4 and size 8, so "de" is checked; "Name[]" has size 6, which is not above
  // 6, and fails.
  return nameOk && key.size() > bracket + 2 && key.back() == ']' &&
         key.substr(bracket + 1, key.size() - bracket - 2).find_first_of("[]") ==
             std::string_view::npos;
}

using Group = std::map<std::string, std::string, std::less<>>;

// The "Desktop Entry" group of a well-formed file, whose first group it must be.
std::optional<Group> desktopEntryGroup(std::string_view content) {
  Group entry;
  std::set<std::string, std::less<>> groups;
  std::string_view group;
  while (!content.empty()) {
    const auto end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content = end == std::string_view::npos ? std::string_view{} : content.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trimmedLeft(line);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // The size limit refuses "[]", so a group name is never empty and an empty `group` can only
      // mean that no header has come yet.
      if (line.back() != ']' || line.size() < 3) return std::nullopt;
      const std::string_view name = line.substr(1, line.size() - 2);
      if (name.find_first_of("[]") != std::string_view::npos) return std::nullopt;
      if (groups.empty() && name != "Desktop Entry") return std::nullopt;
      const auto [it, added] = groups.emplace(name);
      if (!added) return std::nullopt;
      group = *it;
      continue;
    }
    const auto equals = line.find('=');
    // This also refuses a key placed before the first header.
    if (group.empty() || equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = trimmedRight(line.substr(0, equals));
    if (!isKey(key)) return std::nullopt;
    // Keys of other groups are checked for form but not kept.
    if (group == "Desktop Entry" &&
        !entry.emplace(key, trimmedLeft(line.substr(equals + 1))).second) {
      return std::nullopt;  // a key may appear once per group
    }
  }
  // A file that is empty or holds only comments has no entry at all.
  if (groups.empty()) return std::nullopt;
  return entry;
}

bool has(const Group& group, std::string_view key, std::string_view value) {
  const auto it = group.find(key);
  return it != group.end() && it->second == value;
}

bool hasText(const Group& group, std::string_view key) {
  const auto it = group.find(key);
  return it != group.end() && !it->second.empty();
}

}  // namespace

std::string autostartEntry(const LoginRecord& record) {
  std::string command = quotedArgument(record.executablePath);
  for (const auto& argument : record.arguments) command += ' ' + quotedArgument(argument);
  // startsAtLogin accepts this text as long as the entry name is not empty; Exec has at least its
  // quotes.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         stringValue(record.entryName) +
         "\n"
         "Exec=" +
         stringValue(command) +
         "\n"
         "X-GNOME-Autostart-enabled=true\n";
}

bool startsAtLogin(std::string_view content) {
  const auto entry = desktopEntryGroup(content);
  // A missing switch key does not turn the entry off. A translated "Name[de]" is a key of its own
  // and does not stand in for "Name".
  return entry && has(*entry, "Type", "Application") && hasText(*entry, "Name") &&
         hasText(*entry, "Exec") && !has(*entry, "Hidden", "true") &&
         !has(*entry, "X-GNOME-Autostart-enabled", "false");
}

}  // namespace autostart
