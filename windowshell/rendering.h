// How the web views draw. Chosen once, before the QApplication exists.
#pragma once

namespace windowshell {

// The web views draw in software rather than through OpenGL. The overlay is a transparent
// window over the whole primary monitor: drawn through OpenGL it kept some four full-screen
// buffers in the program (about 32 MiB at 1920x1080, four times that at 3840x2160) for a window
// that shows one line of text a few times a minute, and the GL driver's own code and state on
// top. In software it keeps the window's image and the page's last frame.
void drawInSoftware();

}  // namespace windowshell
