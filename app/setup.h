// The application's own native behaviour: the setup step and the window-event hook.
#pragma once

#include "app/language.h"
#include "app/power.h"
#include "windowshell/window_shell.h"

namespace app {

// Overlay placement (kept over the chosen or the primary monitor from then on) and the overlay's
// commands, then the tray icon, then the start-up line. The tray mirrors `power` from then on;
// the tray, the field menu and the control page follow `language`. Throws on failure.
void setup(windowshell::AppHandle app, Power& power, Language& language);

// Keeps the control window alive when the user closes it.
void onWindowEvent(windowshell::Window& window, windowshell::WindowEvent& event);

// The entries of a field's context menu, in the reference language (French) until the
// language's own are given (followLanguage).
windowshell::EditingMenuTexts editingMenuTexts();

// What the control page hears just before the program closes it: it stores what the user has
// not confirmed yet.
inline constexpr char kClosingEvent[] = "quilmara-closing";

}  // namespace app
