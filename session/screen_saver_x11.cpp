/*
 * Asks the X server for the screen saver's state and the idle time, once it is known that Qt runs
 * on xcb, has a connection and the server offers the extension.
 */
#include "session/screen_saver_x11.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>

namespace session {

std::optional<XScreenSaver> askXScreenSaver() {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return std::nullopt;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return std::nullopt;
  // A request of an extension the server lacks would close the connection: Qt's own.
  const xcb_query_extension_reply_t* extension =
      xcb_get_extension_data(connection, &xcb_screensaver_id);
  // This reply belongs to xcb's cache and must not be freed, unlike info below.
  if (!extension || !extension->present) return std::nullopt;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  // The caller frees this reply. With no error pointer passed, an error just shows as a null
  // reply.
  const std::unique_ptr<xcb_screensaver_query_info_reply_t, decltype(&std::free)> info(
      xcb_screensaver_query_info_reply(connection, xcb_screensaver_query_info(connection, root),
                                       nullptr),
      &std::free);
  if (!info) return std::nullopt;
  // A disabled screen saver counts as not on, yet the idle time is still given.
  return XScreenSaver{info->state == XCB_SCREENSAVER_STATE_ON,
                      std::chrono::milliseconds(info->ms_since_user_input)};
}

}  // namespace session
