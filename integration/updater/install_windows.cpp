#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "integration/updater/start_installer.h"

namespace updater {
namespace {

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
  return text;
}

std::string narrow(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  utf8.pop_back();  // the terminating NUL
  return utf8;
}

std::string utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string systemErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length ? narrow(buffer) : std::string();
  LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text.empty() ? "system error " + std::to_string(code) : text;
}

std::vector<std::string> currentArguments() {
  int count = 0;
  std::unique_ptr<LPWSTR, decltype(&LocalFree)> argv(CommandLineToArgvW(GetCommandLineW(), &count),
                                                     &LocalFree);
  std::vector<std::string> args;
  for (int i = 1; argv && i < count; ++i) args.push_back(narrow(argv.get()[i]));
  return args;
}

std::optional<std::string> systemRoot() {
  const wchar_t* value = _wgetenv(L"SYSTEMROOT");
  return value ? std::optional<std::string>(narrow(value)) : std::nullopt;
}

}  // namespace

void requireSelfInstall() {}

void startInstaller(const InstallerFile& file, InstallOptions options) {
  if (options.relaunch) options.currentArgs = currentArguments();
  const std::string path = utf8Path(file.path);
  const Launch launch = file.kind == PayloadKind::msi ? msiLaunch(path, options, systemRoot())
                                                      : nsisLaunch(path, options);
  const std::wstring program = wide(launch.program);
  if (std::filesystem::path(program).is_absolute() &&
      GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES) {
    throw std::runtime_error(systemErrorText(GetLastError()));
  }
  const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(
      nullptr, L"open", program.c_str(), wide(launch.parameters).c_str(), nullptr, SW_SHOW));
  if (result <= 32) throw std::runtime_error(systemErrorText(GetLastError()));
}

}  // namespace updater
