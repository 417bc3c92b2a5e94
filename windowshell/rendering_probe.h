// What the machine's graphics report, asked before the application object exists and without
// loading a GPU driver into the program: that alone costs more than the few milliseconds the
// choice may take, and memory the software path would then carry for nothing.
#pragma once

#include <optional>
#include <string>

namespace windowshell {

// The renderer that drives the display, named as chooseDrawingPath() reads it; nothing when
// there is no display or no GPU interface answers.
std::optional<std::string> displayRenderer();

}  // namespace windowshell
