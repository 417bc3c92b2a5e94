// Process entry: builds the configuration, registers the facilities, runs the window shell.
#include <QApplication>
#include <cstdio>

#include "app/configuration_thread.h"
#include "app/facilities.h"
#include "config/config.h"
#include "shell/setup.h"
#include "windowshell/quit_signals.h"
#include "windowshell/rendering.h"
#include "windowshell/scheme_handler.h"
#include "windowshell/window_shell.h"

int main(int argc, char** argv) {
  const config::Configuration configuration = app::buildConfiguration(config::Configuration::build);
  const std::vector<windowshell::Facility> facilities = app::facilities(configuration);

  windowshell::SchemeHandler::registerScheme();
  windowshell::drawInSoftware();
  QApplication application(argc, argv);
  try {
    windowshell::WindowShell shell(configuration, facilities,
                                   {.setup = shell::setup, .windowEvent = shell::onWindowEvent});
    windowshell::quitCleanlyOnSystemRequest([&shell](int code) { shell.requestExit(code); });
    windowshell::quitCleanlyOnPlatformQuit([&shell](int code) { shell.requestExit(code); });
    return shell.run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error while running the application: %s\n", e.what());
    return 1;
  }
}
