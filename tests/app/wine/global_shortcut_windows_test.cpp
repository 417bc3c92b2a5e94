// The global shortcut on Windows, under Wine: registration, a combination another program holds,
// and the WM_HOTKEY message that a press of the combination brings.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app/global_shortcut.h"

namespace app {
namespace {

// Checks the shortcut against the system's own hotkey registrations: message-only windows play
// other programs and ask for combinations with RegisterHotKey, so success or refusal shows what is
// held. The callback test posts WM_HOTKEY to the shortcut's window and then pumps the thread's
// queue by hand.
constexpr wchar_t kOtherClass[] = L"QuilmaraOtherProgram";

// Another program's window that registers combinations for itself.
class OtherProgram {
 public:
  OtherProgram() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kOtherClass;
    // The class outlives the object, so this call fails for a second OtherProgram in the process,
    // whose window is still created from the class already registered.
    RegisterClassExW(&windowClass);
    window_ = CreateWindowExW(0, kOtherClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  }
  ~OtherProgram() {
    UnregisterHotKey(window_, 7);
    DestroyWindow(window_);
  }
  bool registers(UINT modifiers, UINT key) {
    // Freeing id 7 first means the window holds at most the combination last asked for, and none
    // after a refusal.
    UnregisterHotKey(window_, 7);
    return RegisterHotKey(window_, 7, modifiers, key);
  }

 private:
  HWND window_ = nullptr;
};

constexpr UINT kCtrlAltShift = MOD_CONTROL | MOD_ALT | MOD_SHIFT;

Shortcut combination(const char* text) {
  const auto shortcut = parseShortcut(text);
  // A mistyped combination fails the test here instead of dereferencing an empty result.
  if (!shortcut) throw std::runtime_error(std::string("not a combination: ") + text);
  return *shortcut;
}

HWND shortcutWindow() {
  // Message-only windows are found only when HWND_MESSAGE is given as the parent; the result is
  // null if there is none.
  return FindWindowExW(HWND_MESSAGE, nullptr, L"Quilmara.GlobalShortcut", nullptr);
}

// Delivers what is waiting for this thread's windows, as the program's event loop does.
void dispatchMessages() {
  MSG message;
  // PeekMessageW returns false on an empty queue, so the loop ends instead of blocking as
  // GetMessageW would.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

TEST(GlobalShortcutWindows, AHeldCombinationIsTakenFromOtherPrograms) {
  auto shortcut = GlobalShortcut::create([] {});
  ASSERT_TRUE(shortcut->hold(combination("Ctrl+Alt+Shift+P")));
  OtherProgram other;
  EXPECT_FALSE(other.registers(kCtrlAltShift, 'P'));
  EXPECT_TRUE(other.registers(kCtrlAltShift, 'K')) << "only the held combination is taken";
  shortcut->release();
  EXPECT_TRUE(other.registers(kCtrlAltShift, 'P')) << "released";
}

TEST(GlobalShortcutWindows, ACombinationAnotherProgramHoldsIsRefusedAndThePreviousOneReleased) {
  auto shortcut = GlobalShortcut::create([] {});
  ASSERT_TRUE(shortcut->hold(combination("Ctrl+Alt+Shift+P")));
  OtherProgram other;
  ASSERT_TRUE(other.registers(MOD_CONTROL | MOD_ALT, VK_F5));
  EXPECT_FALSE(shortcut->hold(combination("Ctrl+Alt+F5")));
  // A separate window asks for P, because other.registers would first give up Ctrl+Alt+F5.
  OtherProgram third;
  EXPECT_TRUE(third.registers(kCtrlAltShift, 'P')) << "the previous combination is free again";
}

TEST(GlobalShortcutWindows, EachKindOfKeyRegisters) {
  auto shortcut = GlobalShortcut::create([] {});
  for (const char* text : {"Ctrl+Alt+Shift+P", "Ctrl+9", "Alt+Super+F24", "Ctrl+Shift+Space"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(shortcut->hold(combination(text)));
  }
}

TEST(GlobalShortcutWindows, TheHotkeyMessageCallsBackOnlyWhileACombinationIsHeld) {
  int presses = 0;
  auto shortcut = GlobalShortcut::create([&presses] { ++presses; });
  ASSERT_TRUE(shortcut->hold(combination("Ctrl+Alt+Shift+P")));
  const HWND window = shortcutWindow();
  ASSERT_NE(window, nullptr);
  // WM_HOTKEY carries the modifiers in the low word of lParam and the key in the high word; wParam
  // is the registration's id.
  const LPARAM keys = MAKELPARAM(kCtrlAltShift, 'P');
  ASSERT_TRUE(PostMessageW(window, WM_HOTKEY, 1, keys));
  dispatchMessages();
  EXPECT_EQ(presses, 1);
  ASSERT_TRUE(PostMessageW(window, WM_HOTKEY, 2, keys));  // not our registration
  dispatchMessages();
  EXPECT_EQ(presses, 1);
  shortcut->release();
  // The post must still succeed, so the window has to outlive release().
  ASSERT_TRUE(PostMessageW(window, WM_HOTKEY, 1, keys));
  dispatchMessages();
  EXPECT_EQ(presses, 1) << "nothing held, nothing called";
}

}  // namespace
}  // namespace app
