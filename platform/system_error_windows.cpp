/*
 * Looks a code up among the system's messages, converts the text to UTF-8 and trims it. An empty
 * result, from a failed lookup or a blank message, becomes the "Unknown error" text.
 */
#include <windows.h>

#include <memory>

#include "platform/system_error.h"
#include "platform/wide.h"

namespace platform {
namespace {

std::string trimmed(const std::string& text) {
  constexpr const char* kSpace = " \t\r\n";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string::npos) return {};
  // For "Access is denied.\r\n" first is 0 and the last kept index 16, so 17 characters stay.
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

std::string systemMessage(int code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system writes the address of its own text into buffer, hence the cast
  // and LocalFree. IGNORE_INSERTS leaves marks such as %1 alone, since no arguments are given.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const std::unique_ptr<wchar_t, decltype(&LocalFree)> held(buffer, &LocalFree);
  const std::string message = length ? trimmed(fromWide({buffer, length})) : std::string();
  return message.empty() ? "Unknown error " + std::to_string(code) : message;
}

}  // namespace platform
