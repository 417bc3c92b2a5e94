// The start-at-login record: built once at start, read-only afterwards.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace autostart {

struct LoginRecord {
  std::string entryName;
  std::string executablePath;
  std::vector<std::string> arguments;
};

// Throws std::invalid_argument "app_name shouldn't be None" or "app_path shouldn't be None" when
// the name or the path is missing.
LoginRecord makeLoginRecord(std::optional<std::string> entryName,
                            std::optional<std::string> executablePath,
                            std::vector<std::string> arguments);

// The command Windows runs at login: the path in double quotation marks, then one space and
// each argument as given.
std::string commandText(const LoginRecord& record);

}  // namespace autostart
