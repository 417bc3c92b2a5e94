#include "config/icon.h"

namespace config {

Icon programIcon() {
  Icon icon;
  icon.rgba = {
#include "icon_16.inc"
  };
  return icon;
}

}  // namespace config
