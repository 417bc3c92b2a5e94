// Turns the system's requests to end the process (SIGTERM, SIGINT) into a clean exit of the
// event loop, so that the pages' storage is written out on the way.
#pragma once

#include <functional>

namespace windowshell {

// Call once, after the application object exists.
void quitCleanlyOnSignals(std::function<void(int code)> requestExit);

}  // namespace windowshell
