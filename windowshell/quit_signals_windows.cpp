#include <QGuiApplication>
#include <QSessionManager>

#include "windowshell/quit_signals.h"

namespace windowshell {

// A GUI process on Windows is asked to end by the end-of-session query, which Qt reports as a
// request to commit data; Windows may end the process soon after the session's end is confirmed,
// so the loop ends now, while there is time to write the pages' storage out.
void quitCleanlyOnSystemRequest(std::function<void(int)> requestExit) {
  QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, qGuiApp,
                   [requestExit](QSessionManager&) { requestExit(0); });
}

}  // namespace windowshell
