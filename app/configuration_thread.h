#pragma once

#include <functional>

#include "config/config.h"

namespace app {

// Builds the configuration on a thread of its own with an 8 MiB stack, the main thread waiting.
// Ends the process when the thread cannot run (status 1) or the build fails (status 101).
config::Configuration buildConfiguration(const std::function<config::Configuration()>& build);

}  // namespace app
