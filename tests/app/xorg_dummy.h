// An X server whose monitors change while it runs, as a laptop's do when a monitor is plugged in
// or the resolution is switched: Xorg with the dummy video driver, outputs DUMMY0 to DUMMY15
// driven with xrandr. DUMMY0 starts alone at 2048x1536 and primary.
#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <string>
#include <utility>
#include <vector>

namespace apptest {

class XSession;

// Starts the server on a free display in `server`, its configuration and log in `folder`.
// Returns the display's name (":N"); throws when it does not start.
std::string startXorgDummy(QProcess& server, const QTemporaryDir& folder);

struct Output {
  int width, height, x, y;
  int refreshRate = 60;  // Hz, of the mode it shows
};

// What xrandr does to the outputs of a dummy server.
namespace randr {

// Sets the whole layout in one go, as a display settings dialog does: output DUMMY<index> shows
// a mode of that size and rate at that place (made with gtf's timings when the server has none),
// every other output is off, and DUMMY<primary> is the primary one (-1: left as it is, so that
// a primary output switched off leaves the choice to the server). Returns once the server took it.
// xrandr moves the outputs together so that the leftmost and topmost one begins at 0.
void setLayout(const XSession& session, const std::vector<std::pair<int, Output>>& outputs,
               int primary);

}  // namespace randr

// The desktop's scale, as desktops set it: the Xft.dpi resource on the root window (144 is a
// scale of 1.5). Programs read it when they start.
void setDesktopDpi(const XSession& session, double dpi);

}  // namespace apptest
