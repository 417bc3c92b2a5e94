#include "session/bus_flag_linux.h"
#include "session/note_once.h"
#include "session/screen_saver_x11.h"
#include "session/session_lock.h"

namespace session {
namespace {

// Three witnesses, any of which says locked: the X server's own screen saver; the desktop's
// screen saver service (KDE, Xfce and others); and the session manager's lock hint, which
// GNOME and the lockers that know it keep up to date.
class LinuxSessionLock : public SessionLock {
 public:
  bool locked() override { return xScreenSaverOn() || screenSaver_.ask() || lockedHint_.ask(); }

 private:
  bool xScreenSaverOn() {
    const auto saver = askXScreenSaver();
    if (!saver) noteNoX_("the X screen saver's state not read: no X server or no extension");
    return saver && saver->on;
  }

  NoteOnce noteNoX_;
  BusFlag screenSaver_{{BusFlagAddress::Bus::Session,
                        "org.freedesktop.ScreenSaver",
                        "/org/freedesktop/ScreenSaver",
                        "org.freedesktop.ScreenSaver",
                        {},
                        "GetActive"},
                       "the screen saver service's state"};
  // "auto": the session this program runs in, or else the user's graphical one.
  BusFlag lockedHint_{{BusFlagAddress::Bus::System,
                       "org.freedesktop.login1",
                       "/org/freedesktop/login1/session/auto",
                       "org.freedesktop.login1.Session",
                       "LockedHint",
                       {}},
                      "the session's lock hint"};
};

}  // namespace

std::unique_ptr<SessionLock> SessionLock::create() {
  return std::make_unique<LinuxSessionLock>();
}

}  // namespace session
