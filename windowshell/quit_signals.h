// Turns the system's requests to end the process into a clean exit of the event loop, so that
// the pages' storage is written out on the way.
#pragma once

#include <functional>

namespace windowshell {

// The system's own requests: SIGTERM, SIGINT and SIGHUP on POSIX systems, the end-of-session
// query and our installer's quit request on Windows. Call once, after the application object
// exists.
void quitCleanlyOnSystemRequest(std::function<void(int code)> requestExit);

// The platform telling the application to quit (an X session manager ending the session, a
// window message on Windows). Qt would close the windows one by one, and the control window
// refuses to close; this exits with 0 instead.
void quitCleanlyOnPlatformQuit(std::function<void(int code)> requestExit);

}  // namespace windowshell
