/*
 * Gets the program's path from Windows, enlarging the buffer until it fits.
 */
#include <windows.h>

#include "integration/autostart/system.h"
#include "platform/wide.h"

namespace autostart {

std::string runningExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) throw OsError(static_cast<int>(GetLastError()));
    // A path that was cut short returns the full buffer size, so only a smaller length is
    // complete.
    if (length < path.size()) return platform::fromWide({path.data(), length});
    path.resize(path.size() * 2);  // cut short
  }
}

}  // namespace autostart
