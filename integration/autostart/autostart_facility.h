// Start at login as a facility of the window shell: "plugin:autostart|is_enabled", "|enable" and
// "|disable", each run off the event loop's thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "windowshell/commands.h"

namespace autostart {

// `entryName` defaults to the product name. The setup fails when the running executable's path
// cannot be obtained.
windowshell::Facility autostartFacility(std::optional<std::string> entryName,
                                        std::vector<std::string> arguments);

}  // namespace autostart
