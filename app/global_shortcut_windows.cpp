// Windows: RegisterHotKey on a message-only window of the program. MOD_NOREPEAT keeps a held
// combination from repeating; the system refuses a combination another program registered.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "app/global_shortcut.h"

namespace app {
namespace {

constexpr wchar_t kWindowClass[] = L"Quilmara.GlobalShortcut";
constexpr int kHotkeyId = 1;

UINT virtualKeyOf(const std::string& key) {
  if (key == "Space") return VK_SPACE;
  // Function keys have consecutive codes, so F5 gives VK_F1 + 4. A result of 0 means the key is no
  // function key and falls through to the single character.
  if (const int f = functionKeyNumber(key)) return VK_F1 + static_cast<UINT>(f - 1);
  return static_cast<UINT>(key[0]);  // 'A' to 'Z' and '0' to '9' are their own codes
}

UINT modifiersOf(const Shortcut& shortcut) {
  UINT modifiers = MOD_NOREPEAT;
  if (shortcut.ctrl) modifiers |= MOD_CONTROL;
  if (shortcut.alt) modifiers |= MOD_ALT;
  if (shortcut.shift) modifiers |= MOD_SHIFT;
  if (shortcut.super) modifiers |= MOD_WIN;
  return modifiers;
}

// The window's thread must dispatch window messages (Qt's event loop does); WM_HOTKEY arrives
// there.
class WindowsGlobalShortcut : public GlobalShortcut {
 public:
  explicit WindowsGlobalShortcut(std::function<void()> pressed) : pressed_(std::move(pressed)) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &WindowsGlobalShortcut::procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    // Nothing unregisters the class, so a second instance in the same process finds it there
    // already; that case is accepted.
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      throw std::runtime_error("cannot register the shortcut window class, error " +
                               std::to_string(GetLastError()));
    }
    // `this` travels as the creation parameter to procedure, which stores it with the window.
    // HWND_MESSAGE makes a window that is never shown and only receives messages.
    window_ =
        CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
    if (!window_) {
      throw std::runtime_error("cannot create the shortcut window, error " +
                               std::to_string(GetLastError()));
    }
  }

  ~WindowsGlobalShortcut() override {
    // The hotkey belongs to the window, so it is given back while the window still exists.
    release();
    DestroyWindow(window_);
  }

  bool hold(const Shortcut& shortcut) override {
    // All combinations share kHotkeyId, so the former one goes before the next is registered.
    // After a refusal held_ is false and the former combination is not restored.
    release();
    held_ = RegisterHotKey(window_, kHotkeyId, modifiersOf(shortcut), virtualKeyOf(shortcut.key));
    return held_;
  }

  void release() override {
    if (held_) UnregisterHotKey(window_, kHotkeyId);
    held_ = false;
  }

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // This message arrives while CreateWindowExW is still running, before window_ is assigned, so
    // the object has to come from the creation data. A message without a stored object goes to
    // DefWindowProcW.
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<WindowsGlobalShortcut*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // A WM_HOTKEY still queued when the combination was released finds held_ false and does not
    // call pressed_.
    if (message == WM_HOTKEY && self && self->held_ && wParam == kHotkeyId) {
      self->pressed_();
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  std::function<void()> pressed_;
  HWND window_ = nullptr;
  bool held_ = false;
};

}  // namespace

std::unique_ptr<GlobalShortcut> GlobalShortcut::create(std::function<void()> pressed) {
  return std::make_unique<WindowsGlobalShortcut>(std::move(pressed));
}

}  // namespace app
