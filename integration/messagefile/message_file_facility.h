// Saving the message list to a file and reading messages back, for the control page. The user
// picks the file in the system's file dialog; the page never names a path.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "config/config.h"
#include "pages/catalogue.h"
#include "windowshell/commands.h"

namespace messagefile {

// A text of the language catalogues in the user's language: (key, params) -> text; called from
// the commands' threads.
using Texts = std::function<std::string(std::string_view key, const pages::TextParams& params)>;

// "plugin:messages|export" {texts}: writes them, one a line; null when the user cancelled,
// else {count}. "plugin:messages|import": the file's messages, or null when cancelled. A failure
// rejects with a text of `texts` (French without them) that the page shows as it is; the file
// dialog's title and filter are `texts`' too.
// "plugin:messages|keep_copy" {list, recent}: writes them to messages-copy.json in the data folder,
// on the disk when it answers, so that a change survives a crash before the web engine writes
// its local storage. "plugin:messages|read_copy": {list, recent} as written, or null when there is
// none.
windowshell::Facility messageFileFacility(const config::Configuration& config, Texts texts = {});

}  // namespace messagefile
