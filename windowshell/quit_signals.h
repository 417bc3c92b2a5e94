// Turns the system's requests to end the process into a clean exit of the event loop, so that
// the pages' storage is written out on the way.
#pragma once

#include <functional>

namespace windowshell {

// SIGTERM and SIGINT. Call once, after the application object exists.
void quitCleanlyOnSignals(std::function<void(int code)> requestExit);

// The end of the desktop session, and the platform asking the application to quit (which would
// otherwise close the windows one by one, and the control window refuses to close). Exits with 0.
void quitCleanlyAtSessionEnd(std::function<void(int code)> requestExit);

}  // namespace windowshell
