// Under X11 a client's OpenGL renders on the GPU only through a device the X server hands out
// for direct rendering (DRI3), or through the GPU maker's own server extension. An X server
// without either (a virtual one, a remote one, one whose GPU has no 3D) leaves Mesa's software
// rasterizer. Both are asked with two extension queries; the device's kernel driver names it.
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "windowshell/rendering_probe.h"

namespace windowshell {
namespace {

namespace fs = std::filesystem;

bool present(xcb_connection_t* connection, xcb_query_extension_cookie_t cookie) {
  std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> reply(
      xcb_query_extension_reply(connection, cookie, nullptr), &std::free);
  return reply && reply->present;
}

xcb_query_extension_cookie_t ask(xcb_connection_t* connection, const char* name) {
  return xcb_query_extension(connection, static_cast<uint16_t>(std::strlen(name)), name);
}

// The kernel driver of the first render node ("i915", "amdgpu", "nouveau"), or "".
std::string renderNodeDriver() {
  std::error_code error;
  for (const auto& node : fs::directory_iterator("/sys/class/drm", error)) {
    if (node.path().filename().string().rfind("renderD", 0) != 0) continue;
    const fs::path driver = fs::read_symlink(node.path() / "device" / "driver", error);
    if (!error) return driver.filename().string();
  }
  return "";
}

// Mesa's own switches to its software rasterizers, as a user or a remote session sets them.
std::optional<std::string> forcedRasterizer() {
  const char* always = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (always && *always && std::strcmp(always, "0") != 0 && std::strcmp(always, "false") != 0) {
    return "software rasterizer (LIBGL_ALWAYS_SOFTWARE)";
  }
  const char* gallium = std::getenv("GALLIUM_DRIVER");
  if (gallium && (std::strcmp(gallium, "llvmpipe") == 0 || std::strcmp(gallium, "softpipe") == 0)) {
    return std::string(gallium) + " (GALLIUM_DRIVER)";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> displayRenderer() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return std::nullopt;
  if (auto forced = forcedRasterizer()) return forced;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return std::nullopt;
  }
  const auto dri3 = ask(connection, "DRI3");
  const auto nvidia = ask(connection, "NV-GLX");
  const bool direct = present(connection, dri3);
  const bool vendorGlx = present(connection, nvidia);
  xcb_disconnect(connection);
  const std::string driver = renderNodeDriver();
  if (vendorGlx) return "NVIDIA GLX" + (driver.empty() ? "" : " (" + driver + ")");
  if (direct && !driver.empty()) return "direct rendering on " + driver;
  return std::string("llvmpipe: no GPU device for direct rendering from the X server");
}

}  // namespace windowshell
