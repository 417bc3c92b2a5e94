// Windows tells a window of the program when the session is locked and unlocked
// (WTSRegisterSessionNotification); a message-only window serves, run by the event loop that
// runs the program's other windows. The screen saver is asked when a flash is due.
#include <windows.h>

#include <wtsapi32.h>

#include <string>

#include "session/note_once.h"
#include "session/session_lock.h"

namespace session {
namespace {

constexpr wchar_t kWindowClass[] = L"Quilmara.SessionLock";

bool screenSaverRunning() {
  BOOL running = FALSE;
  return SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &running, 0) && running;
}

class WindowsSessionLock : public SessionLock {
 public:
  WindowsSessionLock() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &WindowsSessionLock::procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);  // already there from an earlier watch: as good
    window_ =
        CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
    registered_ = window_ && WTSRegisterSessionNotification(window_, NOTIFY_FOR_THIS_SESSION);
    if (!registered_) {
      note("the session's lock not followed: error " + std::to_string(GetLastError()));
    }
  }

  ~WindowsSessionLock() override {
    if (registered_) WTSUnRegisterSessionNotification(window_);
    if (window_) DestroyWindow(window_);
  }
  WindowsSessionLock(const WindowsSessionLock&) = delete;
  WindowsSessionLock& operator=(const WindowsSessionLock&) = delete;

  bool locked() override { return locked_ || screenSaverRunning(); }

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<WindowsSessionLock*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_WTSSESSION_CHANGE && self) {
      if (wParam == WTS_SESSION_LOCK) self->locked_ = true;
      if (wParam == WTS_SESSION_UNLOCK) self->locked_ = false;
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  HWND window_ = nullptr;
  bool registered_ = false;
  bool locked_ = false;
};

}  // namespace

std::unique_ptr<SessionLock> SessionLock::create() {
  return std::make_unique<WindowsSessionLock>();
}

}  // namespace session
