// Text conversions that never fail: whatever does not form a character becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace autostart {

std::string utf16ToUtf8(std::u16string_view text);
std::u16string utf8ToUtf16(std::string_view text);
// Bytes that should be UTF-8 (a Linux path) made into valid UTF-8.
std::string validUtf8(std::string_view bytes);

}  // namespace autostart
