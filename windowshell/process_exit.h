// How the program ends: a quit and an installer launch exclude each other, and commands that
// outlive the pages do not keep the process alive.
#pragma once

#include <functional>
#include <mutex>

class QObject;

namespace windowshell {

class CommandChannel;

class ProcessExit {
 public:
  // The quit that follows an installer launch is posted to `loop`, and dropped if `loop` is gone
  // by then.
  explicit ProcessExit(QObject& loop) : loop_(loop) {}

  // From here on no installer starts: the program is on its way out.
  void begin();
  // begin(), then ends the event loop with `code`.
  void request(int code);
  // As ProcessControl::launchThenQuit.
  void launchThenQuit(const std::function<void()>& launch);

 private:
  QObject& loop_;
  std::mutex mutex_;  // decides between an installer launch and a quit
  bool quitting_ = false;
};

// Once the loop has returned and the pages are closed: stops the commands still running and
// waits a short grace for them, then ends the process with `code` at once if some are left.
void stopCommandsOrExit(CommandChannel& channel, int code);

}  // namespace windowshell
