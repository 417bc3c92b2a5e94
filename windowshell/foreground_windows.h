// Bringing a window to the front on Windows, where the system may refuse it.
#pragma once

#include <windows.h>

namespace windowshell {

// Makes `window` the foreground window. Windows refuses that to a process that did not receive
// the last input (a tray click reaches the shell first); a synthetic press and release of Alt
// counts as input, so after a refusal one is sent and the request is made once more. Returns
// whether the second request, or the first, was granted.
bool requestForeground(HWND window);

}  // namespace windowshell
