// What the operating system reports: the running executable, and errors in its own words.
#pragma once

#include <string>

#include "platform/system_error.h"

namespace autostart {

using platform::OsError;
using platform::systemMessage;

// The full path of the running executable as the system reports it, not made canonical.
// Throws OsError when the system cannot tell.
std::string runningExecutablePath();

}  // namespace autostart
