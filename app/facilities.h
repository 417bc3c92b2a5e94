#pragma once

#include <vector>

#include "config/config.h"
#include "windowshell/commands.h"

namespace app {

// The facilities in registration order: start at login, self-update, then the message file
// (export and import). The link opener is part of the window shell itself.
std::vector<windowshell::Facility> facilities(const config::Configuration& configuration);

}  // namespace app
