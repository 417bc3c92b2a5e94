// The X server's screen saver extension, on Qt's own connection: the server counts the time
// since the last input of any client's user and knows whether its screen saver is on.
#pragma once

#include <chrono>
#include <optional>

namespace session {

struct XScreenSaver {
  bool on = false;
  std::chrono::milliseconds sinceInput{0};
};

// Nothing without an X connection (another platform than xcb) or without the extension.
std::optional<XScreenSaver> askXScreenSaver();

}  // namespace session
