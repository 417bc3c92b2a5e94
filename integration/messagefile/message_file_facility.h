// Saving the message list to a file and reading messages back, for the control page. The user
// picks the file in the system's file dialog; the page never names a path.
#pragma once

#include "config/config.h"
#include "windowshell/commands.h"

namespace messagefile {

// "plugin:messages|export" {texts}: writes them, one a line; null when the user cancelled,
// else {count}. "plugin:messages|import": the file's messages, or null when cancelled. A failure
// rejects with a French text the page shows as it is.
// "plugin:messages|keep_copy" {list, recent}: writes them to messages-copy.json in the data folder,
// on the disk when it answers, so that a change survives a crash before the web engine writes
// its local storage. "plugin:messages|read_copy": {list, recent} as written, or null when there is
// none.
windowshell::Facility messageFileFacility(const config::Configuration& config);

}  // namespace messagefile
