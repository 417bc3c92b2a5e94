/*
 * Fills each icon's RGBA array from a byte list included at compile time.
 */
#include "config/icon.h"

namespace config {

Icon programIcon() {
  Icon icon;
  icon.rgba = {
#include "icon_16.inc"
  };
  return icon;
}

Icon pausedProgramIcon() {
  Icon icon;
  icon.rgba = {
#include "icon_16_paused.inc"
  };
  return icon;
}

}  // namespace config
