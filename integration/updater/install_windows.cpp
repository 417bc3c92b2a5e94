#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "integration/updater/start_installer.h"
#include "platform/system_error.h"
#include "platform/wide.h"

namespace updater {
namespace {

std::string utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string lastErrorText() {
  return platform::systemMessage(static_cast<int>(GetLastError()));
}

std::vector<std::string> currentArguments() {
  int count = 0;
  std::unique_ptr<LPWSTR, decltype(&LocalFree)> argv(CommandLineToArgvW(GetCommandLineW(), &count),
                                                     &LocalFree);
  std::vector<std::string> args;
  for (int i = 1; argv && i < count; ++i) args.push_back(platform::fromWide(argv.get()[i]));
  return args;
}

// The directory Windows reports, not SYSTEMROOT or the search path: both are the user's to change.
std::string systemDirectory() {
  wchar_t buffer[MAX_PATH];
  const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) throw std::runtime_error(lastErrorText());
  return platform::fromWide(buffer);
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
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error(lastErrorText());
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
  const std::wstring program = platform::toWide(launch.program);
  const std::wstring parameters = platform::toWide(launch.parameters);
  const Handle held = holdVerified(file);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // The process handle tells that the installer's process exists; until then the file stays held.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = program.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = SW_SHOW;
  if (!ShellExecuteExW(&info)) throw std::runtime_error(lastErrorText());
  if (info.hProcess) CloseHandle(info.hProcess);
}

}  // namespace updater
