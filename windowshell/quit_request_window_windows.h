// How another program (our installer, when it updates or removes the program) asks a running
// instance to quit cleanly on Windows: it finds the instance's hidden window by its class name
// and sends it WM_CLOSE. The control window cannot serve: closing it only hides it.
#pragma once

#include <windows.h>

#include <functional>

namespace windowshell {

// The class name the installer looks for; it must match packaging/windows/quilmara.nsi.
inline constexpr wchar_t kQuitRequestWindowClass[] = L"Quilmara.QuitRequest";

// A hidden top-level window on the calling thread, whose thread must dispatch window messages
// (Qt's event loop does). Each WM_CLOSE it receives calls `onQuitRequest` on that thread.
class QuitRequestWindow {
 public:
  explicit QuitRequestWindow(std::function<void()> onQuitRequest);
  ~QuitRequestWindow();
  QuitRequestWindow(const QuitRequestWindow&) = delete;
  QuitRequestWindow& operator=(const QuitRequestWindow&) = delete;

  HWND handle() const { return window_; }

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  std::function<void()> onQuitRequest_;
  HWND window_ = nullptr;
};

}  // namespace windowshell
