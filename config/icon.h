#pragma once

#include "config/config.h"

namespace config {

// The program's mark: a warm gold ring around a small spark, on a transparent ground.
Icon drawDefaultIcon();

}  // namespace config
