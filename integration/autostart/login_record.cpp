/*
 * Builds the login record from parts that may be missing, and joins its path and arguments into
 * one command line.
 */
#include "integration/autostart/login_record.h"

#include <stdexcept>

namespace autostart {

LoginRecord makeLoginRecord(std::optional<std::string> entryName,
                            std::optional<std::string> executablePath,
                            std::vector<std::string> arguments) {
  // Only a missing value is refused; an empty string passes. The name is checked first.
  if (!entryName) throw std::invalid_argument("app_name shouldn't be None");
  if (!executablePath) throw std::invalid_argument("app_path shouldn't be None");
  return {std::move(*entryName), std::move(*executablePath), std::move(arguments)};
}

std::string commandText(const LoginRecord& record) {
  std::string text = '"' + record.executablePath + '"';
  for (const auto& argument : record.arguments) text += ' ' + argument;
  return text;
}

}  // namespace autostart
