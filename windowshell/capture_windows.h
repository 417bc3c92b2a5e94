// What Windows offers to keep the overlay private and out of the user's way: exclusion from
// screen capture, and the system's own word on whether a full-screen program is in front.
#pragma once

#include <windows.h>

#include <shellapi.h>

namespace windowshell {

// The first Windows build that shows a window excluded from capture as nothing at all; older
// builds show it as a black area, which for a full-screen overlay would black out the screen
// in every share, so there the window is left as it is.
constexpr DWORD kFirstBuildExcludingFromCapture = 19041;

// The running system's build number, as the kernel reports it (not the compatibility value
// that GetVersionEx gives a program without a manifest).
DWORD windowsBuild();

// Keeps `window` (a top-level window of this process) out of screen captures, recordings and
// shares through `setAffinity` (the system's SetWindowDisplayAffinity); the user still sees it.
// Returns whether the system took it; on a build older than `kFirstBuildExcludingFromCapture`
// it is not asked.
using SetDisplayAffinity = BOOL(WINAPI*)(HWND, DWORD);
bool excludeFromCapture(HWND window, DWORD build,
                        SetDisplayAffinity setAffinity = SetWindowDisplayAffinity);

// Whether the system's notification state means a full-screen program or a full-screen
// Direct3D program is in front. A full-screen program counts only when the foreground window
// lies on the overlay's monitor; the other does not say where it is, so it counts everywhere.
// The presentation settings are the user's "do not disturb" (session/do_not_disturb.h).
bool fullScreenState(QUERY_USER_NOTIFICATION_STATE state, bool foregroundOnMonitor);

// Asks the system now; false when it cannot tell. `monitor` is the overlay monitor's rectangle.
bool fullScreenInFront(const RECT& monitor);

}  // namespace windowshell
