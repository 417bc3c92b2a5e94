// UTF-8 as the Unicode standard defines it well-formed: no stray continuation bytes, no cut
// sequences, no overlong forms, no surrogates, nothing past U+10FFFF.
#pragma once

#include <string>
#include <string_view>

namespace text {

bool isUtf8(std::string_view bytes);

// `bytes` made well-formed: each maximal ill-formed part (the longest start of a sequence that
// could still have become a character, else one byte) becomes one U+FFFD, as Unicode recommends.
std::string toValidUtf8(std::string_view bytes);

// Conversions that never fail: an ill-formed part or an unpaired surrogate becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

}  // namespace text
