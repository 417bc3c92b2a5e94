// Process entry: builds the configuration, registers the facilities, runs the window shell.
#include <QApplication>
#include <QThread>
#include <cstdio>
#include <optional>

#include "app/facilities.h"
#include "config/config.h"
#include "shell/setup.h"
#include "windowshell/quit_signals.h"
#include "windowshell/scheme_handler.h"
#include "windowshell/window_shell.h"

namespace {

constexpr unsigned kConfigStackSize = 8u * 1024 * 1024;

// The configuration is large; it is built on a thread of its own with a generous stack.
std::optional<config::Configuration> buildConfiguration() {
  std::optional<config::Configuration> result;
  bool ran = false;
  std::string error;
  QThread* thread = QThread::create([&] {
    ran = true;
    try {
      result = config::Configuration::build();
    } catch (const std::exception& e) {
      error = e.what();
    }
  });
  thread->setObjectName(QStringLiteral("quilmara-config"));
  thread->setStackSize(kConfigStackSize);
  thread->start();
  thread->wait();
  delete thread;
  if (!ran) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    std::exit(1);
  }
  if (!result) {
    std::fprintf(stderr, "error while creating the application configuration: %s\n", error.c_str());
    std::exit(101);
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<windowshell::Facility> facilities = app::facilities();
  const config::Configuration configuration = *buildConfiguration();

  windowshell::SchemeHandler::registerScheme();
  QApplication application(argc, argv);
  try {
    windowshell::WindowShell shell(configuration, facilities,
                                   {.setup = shell::setup, .windowEvent = shell::onWindowEvent});
    windowshell::quitCleanlyOnSignals([&shell](int code) { shell.requestExit(code); });
    return shell.run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error while running the application: %s\n", e.what());
    return 1;
  }
}
