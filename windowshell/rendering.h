// How the web views draw: through the GPU where one drives the display, in software where the
// only GPU interface is a rasterizer running on the CPU or none works. Chosen once, before the
// QApplication exists.
#pragma once

#include "windowshell/rendering_choice.h"

namespace windowshell {

// Asks the machine (or QUILMARA_RENDERING), sets Qt's graphics interface accordingly and says
// the choice once under the "quilmara.rendering" logging category.
//
// Software: the overlay is a transparent window over a whole monitor; drawn through a software
// OpenGL it kept some four full-screen buffers (about 32 MiB at 1920x1080) and the driver's
// state for a window that shows one line of text a few times a minute, while software drawing
// keeps the window's image and the page's last frame. Hardware: a real GPU keeps those buffers
// in its own memory, and its frames are paced by the display.
DrawingPath chooseRendering();

}  // namespace windowshell
