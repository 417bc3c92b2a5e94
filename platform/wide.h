// Windows' own strings: UTF-16 in wchar_t. Only for the Windows files, where wchar_t has 16 bits.
#pragma once

#include <string>
#include <string_view>

#include "text/utf8.h"

namespace platform {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t holds UTF-16 on Windows only");

inline std::wstring toWide(std::string_view utf8) {
  const std::u16string units = text::utf8ToUtf16(utf8);
  return std::wstring(units.begin(), units.end());
}

inline std::string fromWide(std::wstring_view units) {
  return text::utf16ToUtf8(std::u16string(units.begin(), units.end()));
}

}  // namespace platform
