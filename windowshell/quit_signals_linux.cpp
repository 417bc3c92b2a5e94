/*
 * Carries SIGTERM, SIGINT and SIGHUP out of the signal handler, where only async-signal-safe calls
 * such as write are allowed, through a socket pair into the Qt event loop, where requestExit runs
 * as ordinary code.
 */
#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <csignal>

#include "windowshell/quit_signals.h"

namespace windowshell {
namespace {

int signalPipe[2] = {-1, -1};

extern "C" void onSignal(int signal) {
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

void quitCleanlyOnSystemRequest(std::function<void(int)> requestExit) {
  // Without the pair no handler is installed, so the signals keep the action they had.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(notifier, &QSocketNotifier::activated, [requestExit] {
    char byte = 0;
    [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
    // The shell's convention for an end by signal: SIGTERM is 15, which gives 143.
    requestExit(128 + byte);
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);  // the terminal that started the program went away
}

}  // namespace windowshell
