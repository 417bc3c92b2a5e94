/*
 * Asks Windows for its build, for the exclusion of a window from capture, and for a full-screen
 * program in front. A failed system call becomes zero or false, so callers have no error to
 * handle.
 */
#include "windowshell/capture_windows.h"

#ifndef WDA_EXCLUDEFROMCAPTURE
#define WDA_EXCLUDEFROMCAPTURE 0x00000011
#endif

namespace windowshell {

DWORD windowsBuild() {
  using RtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  // Every Windows process has ntdll loaded, so the handle needs no loading and no release.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto getVersion = ntdll ? reinterpret_cast<RtlGetVersion>(reinterpret_cast<void*>(
                                      GetProcAddress(ntdll, "RtlGetVersion")))
                                : nullptr;
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  // Zero is below the first supported build, so excludeFromCapture then leaves the window alone.
  if (!getVersion || getVersion(&version) != 0) return 0;
  return version.dwBuildNumber;
}

bool excludeFromCapture(HWND window, DWORD build, SetDisplayAffinity setAffinity) {
  if (build < kFirstBuildExcludingFromCapture) return false;
  return setAffinity(window, WDA_EXCLUDEFROMCAPTURE) != FALSE;
}

bool fullScreenState(QUERY_USER_NOTIFICATION_STATE state, bool foregroundOnMonitor) {
  switch (state) {
    case QUNS_BUSY:
      return foregroundOnMonitor;
    case QUNS_RUNNING_D3D_FULL_SCREEN:
      return true;
    default:
      return false;
  }
}

bool fullScreenInFront(const RECT& monitor) {
  QUERY_USER_NOTIFICATION_STATE state{};
  if (FAILED(SHQueryUserNotificationState(&state))) return false;
  bool onMonitor = false;
  // Only this state depends on the monitor, so the foreground window is looked up for it alone.
  if (state == QUNS_BUSY) {
    HMONITOR foreground = MonitorFromWindow(GetForegroundWindow(), MONITOR_DEFAULTTONULL);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    onMonitor =
        foreground && GetMonitorInfoW(foreground, &info) && EqualRect(&info.rcMonitor, &monitor);
  }
  return fullScreenState(state, onMonitor);
}

}  // namespace windowshell
