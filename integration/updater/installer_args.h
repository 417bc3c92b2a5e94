// The program and parameters that start a downloaded installer through the Windows shell.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace updater {

enum class InstallMode { basicUi, quiet, passive };

// "basicUi", "quiet", "passive"; passive when not set. Throws std::runtime_error otherwise.
InstallMode installModeFrom(const std::optional<std::string>& name);

struct InstallOptions {
  InstallMode mode = InstallMode::passive;
  bool relaunch = false;
  std::vector<std::string> currentArgs;    // arguments after the program path; used with relaunch
  std::vector<std::string> installerArgs;  // from the settings, appended as written
};

// UTF-8 texts for ShellExecuteW: program, and parameters joined by single spaces.
struct Launch {
  std::string program;
  std::string parameters;
};

Launch nsisLaunch(std::string_view installerPath, const InstallOptions& options);

// msiexec from `systemDirectory`, the system directory as Windows reports it: never one found
// through the environment or the search path, which another program could have changed.
Launch msiLaunch(std::string_view packagePath, const InstallOptions& options,
                 std::string_view systemDirectory);

// One argument quoted for a Windows command line as CommandLineToArgvW splits it.
std::string quoteWindowsArg(std::string_view arg);

// The arguments as a Windows Installer property value inside its double quotes: each quoted as a
// command-line argument, joined by single spaces, every '"' then doubled.
std::string msiPropertyValue(const std::vector<std::string>& args);

}  // namespace updater
