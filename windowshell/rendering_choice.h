// Whether the web views draw through the GPU or in software, decided from what the machine
// reports; kept apart from Qt so that the rule is checked without a window.
#pragma once

#include <optional>
#include <string>

namespace windowshell {

enum class DrawingPath { Hardware, Software };

// `renderer`: the renderer that drives the display, as the system names it ("Mesa Intel(R) UHD
// Graphics 620", "llvmpipe (LLVM 15.0.6, 256 bits)", "Microsoft Basic Render Driver"), or nothing
// when no GPU interface answered. `override`: QUILMARA_RENDERING, "software" or "hardware" in any
// case; anything else leaves the choice to the renderer.
DrawingPath chooseDrawingPath(const std::optional<std::string>& renderer,
                              const std::string& override);

// Whether `override` names a path (and so decides alone).
bool overridesDrawingPath(const std::string& override);

const char* drawingPathName(DrawingPath path);

}  // namespace windowshell
