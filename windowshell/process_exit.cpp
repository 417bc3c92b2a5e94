#include "windowshell/process_exit.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "windowshell/command_channel.h"
#include "windowshell/commands.h"

namespace windowshell {
namespace {

// How long a quit waits for commands that a stop request does not reach in time. The pages are
// closed and stored by then, so ending without them loses nothing.
constexpr std::chrono::seconds kWorkerGrace{3};

}  // namespace

void ProcessExit::begin() {
  const std::lock_guard lock(mutex_);
  quitting_ = true;
}

void ProcessExit::request(int code) {
  begin();
  QCoreApplication::exit(code);
}

void ProcessExit::launchThenQuit(const std::function<void()>& launch) {
  {
    const std::lock_guard lock(mutex_);
    if (quitting_) throw CommandError("the program is quitting; the installer was not started");
    launch();
    quitting_ = true;
  }
  QMetaObject::invokeMethod(
      &loop_, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void stopCommandsOrExit(CommandChannel& channel, int code) {
  if (!channel.stopWorkers(kWorkerGrace)) {
    std::fflush(nullptr);
    std::_Exit(code);
  }
}

}  // namespace windowshell
