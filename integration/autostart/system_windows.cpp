#include <windows.h>

#include "integration/autostart/system.h"
#include "integration/autostart/text.h"

namespace autostart {
namespace {

std::string fromWide(const wchar_t* text, std::size_t length) {
  return utf16ToUtf8(std::u16string(text, text + length));
}

std::string trimmed(const std::string& text) {
  constexpr const char* kSpace = " \t\r\n";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

std::string systemMessage(int code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0) return "Unknown error";
  std::string message = trimmed(fromWide(text, length));
  LocalFree(text);
  return message.empty() ? "Unknown error" : message;
}

std::string runningExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) throw OsError(static_cast<int>(GetLastError()));
    if (length < path.size()) return fromWide(path.data(), length);
    path.resize(path.size() * 2);  // cut short
  }
}

}  // namespace autostart
