/*
 * Asks for the foreground and, if refused, injects an Alt press and release before a last attempt.
 */
#include "windowshell/foreground_windows.h"

namespace windowshell {

bool requestForeground(HWND window) {
  if (SetForegroundWindow(window)) return true;
  INPUT alt[2] = {};
  alt[0].type = INPUT_KEYBOARD;
  alt[0].ki.wVk = VK_MENU;
  alt[1] = alt[0];
  alt[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, alt, sizeof(INPUT));
  return SetForegroundWindow(window) != FALSE;
}

}  // namespace windowshell
