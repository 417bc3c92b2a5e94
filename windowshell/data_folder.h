// Where the program keeps the user's data: the web profile and the stored message list.
#pragma once

#include <string>

#include "config/config.h"

namespace windowshell {

// %LOCALAPPDATA%\<identifier> on Windows, $XDG_DATA_HOME/<identifier> (~/.local/share) elsewhere.
std::string dataFolder(const config::Configuration& config);

}  // namespace windowshell
