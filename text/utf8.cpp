/*
 * Converts between UTF-8 and UTF-16 and checks or repairs UTF-8. The functions that read UTF-8
 * loop over one decoder, which moves the position forward by at least one byte per call, so the
 * loops end on any input. UTF-8 output goes through one encoder, which expects the caller to have
 * replaced ill-formed parts already.
 */
#include "text/utf8.h"

namespace text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Lies beyond U+10FFFF, so no decoded character can equal it.
constexpr char32_t kIllFormed = 0xFFFFFFFF;

void appendUtf8(std::string& out, char32_t c) {
  auto byte = [&out](char32_t bits) { out.push_back(static_cast<char>(bits)); };
  if (c < 0x80) {
    byte(c);
  } else if (c < 0x800) {
    byte(0xC0 | (c >> 6));
    byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    byte(0xE0 | (c >> 12));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  } else {
    byte(0xF0 | (c >> 18));
    byte(0x80 | ((c >> 12) & 0x3F));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  }
}

// The next character of `bytes` from `at`, advancing `at`, or kIllFormed after advancing past
// the maximal ill-formed part (at least one byte). The ranges of the second byte leave out
// overlong forms, surrogates and values past U+10FFFF.
char32_t decodeUtf8(std::string_view bytes, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(bytes[at++]);
  if (lead < 0x80) return lead;
  int length = 0;
  unsigned char low = 0x80, high = 0xBF;
  char32_t c = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kIllFormed;
  }
  for (int i = 1; i < length; ++i) {
    if (at >= bytes.size()) return kIllFormed;
    const auto next = static_cast<unsigned char>(bytes[at]);
    // The offending byte is not consumed and starts the next call: E2 82 41 yields one ill-formed
    // part, then the letter A.
    if (next < low || next > high) return kIllFormed;
    // The narrowed range holds for the second byte only.
    low = 0x80, high = 0xBF;
    c = (c << 6) | (next & 0x3F);
    ++at;
  }
  return c;
}

bool isHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

bool isUtf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    if (decodeUtf8(bytes, at) == kIllFormed) return false;
  }
  return true;
}

std::string toValidUtf8(std::string_view bytes) {
  std::string out;
  // Only a first guess: a stray byte grows to the three bytes of U+FFFD.
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const char32_t c = decodeUtf8(bytes, at);
    appendUtf8(out, c == kIllFormed ? kReplacement : c);
  }
  return out;
}

std::u16string utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    char32_t c = decodeUtf8(text, at);
    if (c == kIllFormed) c = kReplacement;
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and the lower ten,
      // 0x200, give DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // Checks the bound before looking at the next unit, so a high surrogate at the end counts as
    // unpaired. The increment inside the branch then skips the low half.
    if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      appendUtf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[++i] - 0xDC00));
    } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      appendUtf8(out, kReplacement);
    } else {
      appendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace text
