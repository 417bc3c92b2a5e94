#include <windows.h>

#include <shellapi.h>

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

// The directory Windows reports, not SYSTEMROOT or the search path: both are the user's to change.
std::string systemDirectory() {
  wchar_t buffer[MAX_PATH];
  const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) throw std::runtime_error(systemErrorText(GetLastError()));
  return narrow(buffer);
}

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Opens the installer for reading while denying everyone else writing, renaming and deleting it,
// then checks that it still holds what was verified. Starting a program needs only read access,
// which the share mode allows.
Handle holdVerified(const InstallerFile& file) {
  HANDLE handle = CreateFileW(file.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error(systemErrorText(GetLastError()));
  Handle held(handle);
  std::string contents;
  char buffer[64 * 1024];
  DWORD got = 0;
  while (ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    contents.append(buffer, got);
    if (contents.size() > file.contents.size()) break;
  }
  if (contents != file.contents) {
    throw std::runtime_error("the installer file was changed after it was verified: " +
                             utf8Path(file.path));
  }
  return held;
}

}  // namespace

void requireSelfInstall() {}

void startInstaller(const InstallerFile& file, InstallOptions options) {
  if (options.relaunch) options.currentArgs = currentArguments();
  const std::string path = utf8Path(file.path);
  const Launch launch = file.kind == PayloadKind::msi ? msiLaunch(path, options, systemDirectory())
                                                      : nsisLaunch(path, options);
  const std::wstring program = wide(launch.program);
  const std::wstring parameters = wide(launch.parameters);
  const Handle held = holdVerified(file);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // The process handle tells that the installer's process exists; until then the file stays held.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = program.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = SW_SHOW;
  if (!ShellExecuteExW(&info)) throw std::runtime_error(systemErrorText(GetLastError()));
  if (info.hProcess) CloseHandle(info.hProcess);
}

}  // namespace updater
