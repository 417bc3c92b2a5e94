// Writes the program's mark as a Windows icon file, for the executable's icon resource (which
// the Start menu shortcut and the Uninstall entry show):
//   make_icon OUTPUT.ico
// One 32-bit image of the mark's own size, stored as a bitmap: the rows bottom-up in BGRA order,
// then an all-zero AND mask (the alpha channel decides).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "config/icon.h"

namespace {

void put16(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>(value >> 8);
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, static_cast<std::uint16_t>(value & 0xffff));
  put16(out, static_cast<std::uint16_t>(value >> 16));
}

std::string iconFile(const config::Icon& icon) {
  constexpr std::uint32_t kSize = config::Icon::kSize;
  constexpr std::uint32_t kMaskRow = (kSize + 31) / 32 * 4;
  constexpr std::uint32_t kHeader = 40;
  constexpr std::uint32_t kImage = kHeader + kSize * kSize * 4 + kMaskRow * kSize;
  std::string out;
  put16(out, 0);  // icon directory: reserved, type 1 (icon), one image
  put16(out, 1);
  put16(out, 1);
  out += static_cast<char>(kSize);  // directory entry
  out += static_cast<char>(kSize);
  out += '\0';  // no palette
  out += '\0';
  put16(out, 1);   // planes
  put16(out, 32);  // bits per pixel
  put32(out, kImage);
  put32(out, 6 + 16);   // the image follows the directory
  put32(out, kHeader);  // bitmap header; the height counts the image and its mask
  put32(out, kSize);
  put32(out, kSize * 2);
  put16(out, 1);
  put16(out, 32);
  for (int i = 0; i < 6; ++i) put32(out, 0);
  for (std::uint32_t row = kSize; row-- > 0;) {
    for (std::uint32_t column = 0; column < kSize; ++column) {
      const std::uint8_t* pixel = &icon.rgba[(row * kSize + column) * 4];
      out += static_cast<char>(pixel[2]);
      out += static_cast<char>(pixel[1]);
      out += static_cast<char>(pixel[0]);
      out += static_cast<char>(pixel[3]);
    }
  }
  out.append(kMaskRow * kSize, '\0');
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon OUTPUT.ico\n");
    return 2;
  }
  const std::string bytes = iconFile(config::programIcon());
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
