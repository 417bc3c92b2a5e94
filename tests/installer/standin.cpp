// Stands in for quilmara.exe in the installer tests: a Windows GUI program linked as the real one
// is, answering the installer's quit request through the same window. It keeps a log in the
// user's data folder, as the real program keeps its storage there: "start" and its arguments
// joined by "|" when it starts, "quit" when it quits on request. Started with "--ignore-quit"
// it logs "refused" instead and stays, like a program that cannot quit. It ends by itself after
// two minutes, so a failed test leaves nothing running.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <string>

#include "windowshell/quit_request_window_windows.h"

namespace {

constexpr UINT_PTR kLifetimeMs = 120000;

void appendToLog(const std::wstring& line) {
  PWSTR local = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local))) return;
  const std::wstring folder = std::wstring(local) + L"\\com.norvendale.quilmara";
  CoTaskMemFree(local);
  CreateDirectoryW(folder.c_str(), nullptr);
  HANDLE file = CreateFileW((folder + L"\\standin.log").c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::wstring text = line + L"\n";
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), size, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size() - 1), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

int main() {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::wstring started = L"start ";
  bool ignoreQuit = false;
  for (int i = 1; i < count; ++i) {
    started += (i > 1 ? L"|" : L"") + std::wstring(argv[i]);
    ignoreQuit = ignoreQuit || std::wstring(argv[i]) == L"--ignore-quit";
  }
  LocalFree(argv);

  // Logged before the window exists: whoever sees the window finds the line.
  appendToLog(started);
  windowshell::QuitRequestWindow quitWindow([ignoreQuit] {
    appendToLog(ignoreQuit ? L"refused" : L"quit");
    if (!ignoreQuit) PostQuitMessage(0);
  });
  SetTimer(nullptr, 0, kLifetimeMs, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER && !message.hwnd) break;
    DispatchMessageW(&message);
  }
  return 0;
}
