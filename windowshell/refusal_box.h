// A refusal to start, told in a message box: a program started from the desktop or at login has
// no terminal that would show its standard error.
#pragma once

#include <string>

namespace windowshell {

// Shows `message` in a box titled `title` and waits until the user closes it; shows nothing
// without a desktop (the offscreen and minimal platforms). Needs the application object.
void tellUserOfRefusal(const std::string& title, const std::string& message);

}  // namespace windowshell
