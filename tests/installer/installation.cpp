#include "tests/installer/installation.h"

#include <shlobj.h>

#include <stdexcept>

#include "tests/support/files.h"
#include "tests/support/poll.h"
#include "tests/support/process_windows.h"
#include "windowshell/quit_request_window_windows.h"

namespace installation {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path knownFolder(const KNOWNFOLDERID& id) {
  PWSTR path = nullptr;
  if (FAILED(SHGetKnownFolderPath(id, 0, nullptr, &path))) throw std::runtime_error("no folder");
  fs::path result(path);
  // The shell allocated this string, so it is freed once the path holds its own copy.
  CoTaskMemFree(path);
  return result;
}

}  // namespace

const fs::path& installDir() {
  static const fs::path dir = knownFolder(FOLDERID_LocalAppData) / "Programs" / "Quilmara";
  return dir;
}

const fs::path& dataDir() {
  static const fs::path dir = knownFolder(FOLDERID_LocalAppData) / "com.norvendale.quilmara";
  return dir;
}

const fs::path& shortcut() {
  static const fs::path link = knownFolder(FOLDERID_Programs) / "Quilmara.lnk";
  return link;
}

std::string version() {
  std::string text = testsupport::readFile(installDir() / "version.txt");
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::vector<std::string> standInLog() {
  return testsupport::lines(testsupport::readFile(dataDir() / "standin.log"));
}

std::optional<std::wstring> registryText(const wchar_t* key, const wchar_t* name) {
  wchar_t data[1024];
  DWORD size = sizeof data;
  // A missing value, a non-string one, or one too long for the 1024-character buffer gives
  // nullopt. RegGetValueW guarantees the terminating null that the conversion below needs.
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, data, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(data);
}

bool keyExists(const wchar_t* key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  RegCloseKey(handle);
  return true;
}

HWND runningQuitWindow() {
  return FindWindowW(windowshell::kQuitRequestWindowClass, nullptr);
}

void endStandIns() {
  for (HWND window; (window = runningQuitWindow()) != nullptr;) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    // Opened before the close request, so the handle still names this process if it exits at once.
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id);
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (process && WaitForSingleObject(process, 10000) != WAIT_OBJECT_0) {
      TerminateProcess(process, 1);
      WaitForSingleObject(process, 10000);
    }
    if (process) CloseHandle(process);
  }
}

void clean() {
  // Comes first because Windows does not delete the executable of a running process.
  endStandIns();
  fs::remove_all(installDir());
  fs::remove_all(dataDir());
  fs::remove(shortcut());
  RegDeleteTreeW(HKEY_CURRENT_USER, kUninstallKey);
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Quilmara");
}

HANDLE startInstalled(const std::wstring& parameters) {
  HANDLE process = testsupport::startProgram(installDir() / "quilmara.exe", parameters);
  if (!testsupport::pollUntil([] { return runningQuitWindow() != nullptr; }, 60s)) {
    throw std::runtime_error("the installed program did not start");
  }
  return process;
}

}  // namespace installation
