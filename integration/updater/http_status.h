// HTTP status codes as the updater's messages write them.
#pragma once

#include <string>

namespace updater {

// "404 Not Found"; just the code when it has no registered phrase.
std::string statusText(long status);

}  // namespace updater
