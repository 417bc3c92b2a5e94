/*
 * Builds the program and parameter texts that startInstaller hands to the Windows shell.
 * nsisLaunch runs the installer itself, while msiLaunch runs msiexec with the package as an
 * argument. Both collect switches in a vector and join them with spaces at the end, so each part
 * must already be quoted when it is added.
 */
#include "integration/updater/installer_args.h"

#include <stdexcept>

namespace updater {
namespace {

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : " ") + part;
  return out;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

const char* msiModeSwitch(InstallMode mode) {
  switch (mode) {
    case InstallMode::basicUi:
      return "/qb+";
    case InstallMode::quiet:
      return "/quiet";
    case InstallMode::passive:
      break;
  }
  // Reached by passive, and by a value outside the enum, so the function has a result on every
  // path.
  return "/passive";
}

}  // namespace

InstallMode installModeFrom(const std::optional<std::string>& name) {
  // Names are compared exactly: "Quiet" is refused, not read as "quiet".
  if (!name || *name == "passive") return InstallMode::passive;
  if (*name == "basicUi") return InstallMode::basicUi;
  if (*name == "quiet") return InstallMode::quiet;
  throw std::runtime_error("unknown install mode `" + *name +
                           "`: expected \"basicUi\", \"quiet\" or \"passive\"");
}

std::string quoteWindowsArg(std::string_view arg) {
  // An empty argument still needs quotes, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(arg);
  }
  // Backslashes are literal except before a quote, so a run of them before a quote (or before the
  // closing quote) is doubled.
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Before a quote the run is doubled and one more backslash escapes the quote itself: a\"b has
    // one backslash, so three are written and the result is "a\\\"b". Before other characters the
    // run is written unchanged.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    out += c;
    backslashes = 0;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

std::string msiPropertyValue(const std::vector<std::string>& args) {
  std::string value;
  for (const auto& arg : args) value += (value.empty() ? "" : " ") + quoteWindowsArg(arg);
  std::string out;
  // Doubling comes after all quoting, so it also covers the quotes that quoteWindowsArg added: the
  // arguments [a b] and [c] first give "a b" c, then ""a b"" c.
  for (const char c : value) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out;
}

Launch nsisLaunch(std::string_view installerPath, const InstallOptions& options) {
  std::vector<std::string> args;
  if (options.mode == InstallMode::passive) args.emplace_back("/P");
  if (options.mode == InstallMode::quiet) args.emplace_back("/S");
  args.emplace_back("/UPDATE");
  if (options.relaunch) {
    // basicUi gets neither a mode switch nor /R. Passive with relaunch and the one argument [a b]
    // gives /P /UPDATE /R /ARGS "a b".
    if (options.mode != InstallMode::basicUi) args.emplace_back("/R");
    args.emplace_back("/ARGS");
    for (const auto& arg : options.currentArgs) args.push_back(quoteWindowsArg(arg));
  }
  append(args, options.installerArgs);
  return {std::string(installerPath), joined(args)};
}

Launch msiLaunch(std::string_view packagePath, const InstallOptions& options,
                 std::string_view systemDirectory) {
  std::vector<std::string> args = {"/i", "\"" + std::string(packagePath) + "\"",
                                   msiModeSwitch(options.mode), "/promptrestart"};
  append(args, options.installerArgs);
  if (options.relaunch) {
    args.emplace_back("AUTOLAUNCHAPP=True");
    args.push_back("LAUNCHAPPARGS=\"" + msiPropertyValue(options.currentArgs) + "\"");
  }
  return {std::string(systemDirectory) + "\\msiexec.exe", joined(args)};
}

}  // namespace updater
