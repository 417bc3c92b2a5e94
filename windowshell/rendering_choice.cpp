/*
 * Turns the override and the renderer's name into a drawing path, with no state and no calls to
 * the system. Both public decisions normalize the override through trimmedLowered(), so they agree
 * on which words count. A valid word wins; otherwise hardware needs a renderer name that is not
 * blank and matches no known software rasterizer.
 */
#include "windowshell/rendering_choice.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace windowshell {
namespace {

std::string lowered(std::string text) {
  // Taken as unsigned char because std::tolower is undefined for negative values other than EOF,
  // which bytes above 127 can be where char is signed.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string trimmedLowered(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return lowered(text.substr(first, last - first + 1));
}

// Rasterizers that run on the CPU behind a GPU interface: drawing "through the GPU" there only
// adds the driver's buffers to drawing in software.
constexpr std::array<std::string_view, 7> kSoftwareRasterizers = {
    "llvmpipe", "softpipe",   "swiftshader", "microsoft basic render driver", "software rasterizer",
    "swrast",   "gdi generic"};

bool isSoftwareRasterizer(const std::string& renderer) {
  const std::string name = lowered(renderer);
  // A substring match, because names carry versions: "llvmpipe (LLVM 15.0.6, 256 bits)" contains
  // "llvmpipe". Entries in the table must be lower case to match.
  return std::any_of(
      kSoftwareRasterizers.begin(), kSoftwareRasterizers.end(),
      [&](std::string_view rasterizer) { return name.find(rasterizer) != std::string::npos; });
}

}  // namespace

bool overridesDrawingPath(const std::string& override) {
  const std::string word = trimmedLowered(override);
  return word == "software" || word == "hardware";
}

DrawingPath chooseDrawingPath(const std::optional<std::string>& renderer,
                              const std::string& override) {
  const std::string word = trimmedLowered(override);
  if (word == "software") return DrawingPath::Software;
  if (word == "hardware") return DrawingPath::Hardware;
  // The empty optional is tested first, as the later tests dereference it.
  if (!renderer || trimmedLowered(*renderer).empty() || isSoftwareRasterizer(*renderer)) {
    return DrawingPath::Software;
  }
  return DrawingPath::Hardware;
}

const char* drawingPathName(DrawingPath path) {
  return path == DrawingPath::Hardware ? "hardware" : "software";
}

}  // namespace windowshell
