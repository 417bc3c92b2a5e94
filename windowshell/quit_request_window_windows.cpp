#include "windowshell/quit_request_window_windows.h"

#include <stdexcept>
#include <string>

namespace windowshell {

QuitRequestWindow::QuitRequestWindow(std::function<void()> onQuitRequest)
    : onQuitRequest_(std::move(onQuitRequest)) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &QuitRequestWindow::procedure;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kQuitRequestWindowClass;
  // A second window in the same process finds the class already there.
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw std::runtime_error("cannot register the quit request window class, error " +
                             std::to_string(GetLastError()));
  }
  // Top-level (not message-only) so that FindWindow sees it; never shown, so never on screen.
  window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kQuitRequestWindowClass, L"Quilmara", WS_POPUP, 0, 0,
                            0, 0, nullptr, nullptr, instance, this);
  if (!window_) {
    throw std::runtime_error("cannot create the quit request window, error " +
                             std::to_string(GetLastError()));
  }
}

QuitRequestWindow::~QuitRequestWindow() {
  DestroyWindow(window_);
}

LRESULT CALLBACK QuitRequestWindow::procedure(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<QuitRequestWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_CLOSE && self) {
    // The window stays until the process ends: the requester waits for the process itself.
    self->onQuitRequest_();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace windowshell
