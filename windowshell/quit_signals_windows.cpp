#include <QGuiApplication>
#include <QSessionManager>
#include <memory>

#include "windowshell/quit_request_window_windows.h"
#include "windowshell/quit_signals.h"

namespace windowshell {

// A GUI process on Windows is asked to end by the end-of-session query, which Qt reports as a
// request to commit data; Windows may end the process soon after the session's end is confirmed,
// so the loop ends now, while there is time to write the pages' storage out. Our installer asks
// through the quit request window before it replaces or removes the program.
void quitCleanlyOnSystemRequest(std::function<void(int)> requestExit) {
  QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, qGuiApp,
                   [requestExit](QSessionManager&) { requestExit(0); });
  // The window goes when the loop ends, before what requestExit reaches is destroyed; the
  // installer waits for the process itself, not for the window.
  auto window = std::make_shared<QuitRequestWindow>([requestExit] { requestExit(0); });
  QObject::connect(qGuiApp, &QCoreApplication::aboutToQuit, qGuiApp,
                   [window]() mutable { window.reset(); });
}

}  // namespace windowshell
