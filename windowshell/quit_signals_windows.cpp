#include "windowshell/quit_signals.h"

namespace windowshell {

// A GUI process on Windows is asked to end through its windows (session end), which Qt turns
// into the application's normal quit; there are no signals to catch.
void quitCleanlyOnSignals(std::function<void(int)>) {}

}  // namespace windowshell
