/*
 * Decides from X server properties whether the active window fills a monitor. The root window
 * names the active window; its type, area, state and frame extents are then read in turn, and each
 * step can end the check early. Requests go over Qt's own connection, and a failed or missing
 * reply reads as an empty list or no area, which leads to an answer instead of an error.
 */
#include <xcb/xcb.h>
#include <QGuiApplication>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "windowshell/full_screen.h"

namespace windowshell {
namespace {

template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
Owned<Reply> own(Reply* reply) {
  // xcb allocates replies with malloc, so they are released with `free`, not `delete`.
  return Owned<Reply>(reply, &std::free);
}

// Indexes both `kAtomNames` and the interned array, so the order here must match the names;
// `kAtoms` stays last because it is the count.
enum Atom { ActiveWindow, WmState, Fullscreen, FrameExtents, WindowType, TypeDesktop, kAtoms };
constexpr std::array<const char*, kAtoms> kAtomNames = {
    "_NET_ACTIVE_WINDOW", "_NET_WM_STATE",       "_NET_WM_STATE_FULLSCREEN",
    "_NET_FRAME_EXTENTS", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP"};

// Interned once for the connection's life, all in one round trip.
const std::array<xcb_atom_t, kAtoms>& atoms(xcb_connection_t* connection) {
  // Filled by the first call; later calls get the same atoms whatever connection they pass.
  static const std::array<xcb_atom_t, kAtoms> interned = [connection] {
    // All requests are sent before the first reply is read; waiting inside this loop would cost a
    // round trip per atom.
    std::array<xcb_intern_atom_cookie_t, kAtoms> cookies{};
    for (int i = 0; i < kAtoms; ++i) {
      cookies[i] = xcb_intern_atom(
          connection, 0, static_cast<std::uint16_t>(std::strlen(kAtomNames[i])), kAtomNames[i]);
    }
    std::array<xcb_atom_t, kAtoms> result{};
    for (int i = 0; i < kAtoms; ++i) {
      auto reply = own(xcb_intern_atom_reply(connection, cookies[i], nullptr));
      result[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    return result;
  }();
  return interned;
}

std::vector<std::uint32_t> property(xcb_connection_t* connection, xcb_window_t window,
                                    xcb_atom_t name, xcb_atom_t type) {
  // The length counts 32-bit units, so at most 64 values are read.
  auto reply = own(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, name, type, 0, 64), nullptr));
  // A property that is not set has format 0 and ends up here too, as an empty list.
  if (!reply || reply->format != 32) return {};
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes: 16 bytes of frame extents make four values.
  return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

struct Rect {
  long x, y, width, height;
  bool contains(const Rect& other) const {
    return x <= other.x && y <= other.y && x + width >= other.x + other.width &&
           y + height >= other.y + other.height;
  }
  bool holdsCentreOf(const Rect& other) const {
    // The right and bottom edges are exclusive, so a centre on the border of two adjoining
    // monitors belongs to one of them: with monitors at 0 and 1920, each 1920 wide, a centre at x
    // 1920 is on the second.
    const long cx = other.x + other.width / 2, cy = other.y + other.height / 2;
    return cx >= x && cy >= y && cx < x + width && cy < y + height;
  }
};

// The window's own area in root coordinates, or nothing when it is gone.
std::optional<Rect> areaOf(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root) {
  auto geometry =
      own(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
  // Geometry is relative to the parent, which may be the window manager's frame; translating the
  // window's own corner (0, 0) gives its place on the root.
  auto origin = own(xcb_translate_coordinates_reply(
      connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
  if (!geometry || !origin) return std::nullopt;
  return Rect{origin->dst_x, origin->dst_y, geometry->width, geometry->height};
}

}  // namespace

// The active window counts when the window manager shows it full screen on this monitor, or
// when its frame covers the whole monitor (a program that sizes itself over the screen).
bool fullScreenWindowCovers(const Monitor& monitor) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return false;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return false;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const auto& atom = atoms(connection);

  const auto active = property(connection, root, atom[ActiveWindow], XCB_ATOM_WINDOW);
  if (active.empty() || active[0] == XCB_WINDOW_NONE || active[0] == root) return false;
  const xcb_window_t window = active[0];
  const auto types = property(connection, window, atom[WindowType], XCB_ATOM_ATOM);
  // The desktop itself is a window as large as the screen and can be active; without this it would
  // count as full screen.
  if (std::find(types.begin(), types.end(), atom[TypeDesktop]) != types.end()) return false;

  const auto area = areaOf(connection, window, root);
  // The window can close between two requests.
  if (!area) return false;
  const Rect screen{monitor.x, monitor.y, monitor.width, monitor.height};
  const auto states = property(connection, window, atom[WmState], XCB_ATOM_ATOM);
  if (std::find(states.begin(), states.end(), atom[Fullscreen]) != states.end()) {
    // The state does not say which monitor is filled, so the window's centre decides.
    return screen.holdsCentreOf(*area);
  }
  Rect frame = *area;
  const auto extents = property(connection, window, atom[FrameExtents], XCB_ATOM_CARDINAL);
  // Widens the client area by its decorations: a client at y 30, 1050 high, with a top extent of
  // 30 becomes a frame at y 0, 1080 high, which covers a 1080-pixel monitor.
  if (extents.size() == 4) {  // left, right, top, bottom
    frame.x -= extents[0];
    frame.y -= extents[2];
    frame.width += extents[0] + extents[1];
    frame.height += extents[2] + extents[3];
  }
  return frame.contains(screen);
}

}  // namespace windowshell
