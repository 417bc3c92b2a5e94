// Reads and drives a page of the running program the way a person's developer tools would:
// through the web engine's remote debugging port, with JavaScript evaluated in the page. For
// what clicks at fixed coordinates cannot reach reliably (a drop-down's entries, a field deep in
// a scrolled view).
#pragma once

#include <QTcpSocket>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

namespace apptest {

class PageDebugger {
 public:
  // A free port on the loopback interface, and the environment entry that opens it.
  static int freePort();
  static QString environment(int port);

  // Connects to the page whose address ends with `pageEnd` ("/index.html" for the control page,
  // "/overlay.html" for the overlay's). Throws when no such page shows up within `timeout`.
  PageDebugger(int port, const std::string& pageEnd,
               std::chrono::milliseconds timeout = std::chrono::seconds(30));

  // The value of `expression` (awaited when it is a promise), as JSON. Throws with the page's
  // exception text when it throws.
  nlohmann::json evaluate(const std::string& expression,
                          std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Makes the page's renderer process crash, as a fault inside the engine would.
  void crashRenderer();

 private:
  void sendText(const std::string& text);
  std::string receiveText(std::chrono::milliseconds timeout);

  QTcpSocket socket_;
  QByteArray buffer_;
  int nextId_ = 1;
};

}  // namespace apptest
