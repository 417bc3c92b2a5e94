#include "config/icon.h"

#include <cmath>

namespace config {

Icon drawDefaultIcon() {
  Icon icon;
  constexpr double kCentre = 7.5;
  for (int y = 0; y < Icon::kSize; ++y) {
    for (int x = 0; x < Icon::kSize; ++x) {
      const double distance = std::hypot(x - kCentre, y - kCentre);
      const bool ring = distance >= 5.5 && distance <= 7.5;
      const bool spark = distance <= 2.2;
      auto* pixel = &icon.rgba[static_cast<std::size_t>((y * Icon::kSize + x) * 4)];
      if (ring || spark) {
        pixel[0] = 0xcb;  // the control page's accent colour
        pixel[1] = 0xa8;
        pixel[2] = 0x76;
        pixel[3] = 0xff;
      }
    }
  }
  return icon;
}

}  // namespace config
