// Saving the message list to a file and reading messages back, for the control page. The user
// picks the file in the system's file dialog; the page never names a path.
#pragma once

#include "windowshell/commands.h"

namespace messagefile {

// "plugin:messages|export" {texts}: writes them, one a line; null when the user cancelled,
// else {count}. "plugin:messages|import": the file's messages, or null when cancelled. A failure
// rejects with a French text the page shows as it is.
windowshell::Facility messageFileFacility();

}  // namespace messagefile
