// The check every page call passes before its command runs.
#pragma once

#include <string>
#include <string_view>

#include "config/grants.h"

namespace windowshell {

// Glob match where "*" stands for any run of characters; everything else matches itself.
bool matchesPattern(std::string_view pattern, std::string_view text);

// The grant that lets `windowLabel` (or `webviewLabel`) call `command` from a page of the given
// origin context, or nullptr.
const config::Grant* findGrant(const config::Grants& grants, std::string_view command,
                               std::string_view windowLabel, std::string_view webviewLabel,
                               config::OriginContext origin);

std::string notAllowedText(std::string_view command);

// Whether `url` is inside a facility's scope: some allow pattern matches and no deny pattern.
bool urlInScope(const config::Scope& scope, std::string_view url);

}  // namespace windowshell
