// Process entry: builds the configuration, registers the facilities, runs the window shell.
#include <QApplication>
#include <cstdio>

#include "app/command_line.h"
#include "app/configuration_thread.h"
#include "app/control_window.h"
#include "app/facilities.h"
#include "app/instance_name.h"
#include "app/setup.h"
#include "app/single_instance.h"
#include "config/config.h"
#include "windowshell/data_folder.h"
#include "windowshell/native_window.h"
#include "windowshell/quit_signals.h"
#include "windowshell/refusal_box.h"
#include "windowshell/rendering.h"
#include "windowshell/scheme_handler.h"
#include "windowshell/window_shell.h"

int main(int argc, char** argv) {
  const config::Configuration configuration = app::buildConfiguration(config::Configuration::build);
  const std::vector<windowshell::Facility> facilities = app::facilities(configuration);

  windowshell::SchemeHandler::registerScheme();
  windowshell::chooseWindowPlatform();
  windowshell::chooseRendering();
  QApplication application(argc, argv);
  try {
    // A later start on the same data folder only passes its request to the running program.
    std::vector<std::string> arguments;
    for (const QString& argument : QApplication::arguments()) {
      arguments.push_back(argument.toStdString());
    }
    const app::StartRequest request = app::startRequest(arguments);
    const auto instance =
        app::SingleInstance::claim(windowshell::dataFolder(configuration), request.word);
    if (!instance) return 0;
    app::Power power;
    if (request.atStart) power.request(*request.atStart);
    std::vector<windowshell::Facility> withPower = facilities;
    withPower.push_back(app::powerFacility(power));
    windowshell::WindowShell shell(
        configuration, withPower,
        {.setup = [&power](windowshell::AppHandle app) { app::setup(app, power); },
         .windowEvent = app::onWindowEvent,
         .editingMenu = app::editingMenuTexts(),
         .closingEvent = app::kClosingEvent});
    windowshell::quitCleanlyOnSystemRequest([&shell](int code) { shell.requestExit(code); });
    windowshell::quitCleanlyOnPlatformQuit([&shell](int code) { shell.requestExit(code); });
    instance->onRequest("reveal",
                        [&shell] { app::revealControlWindow(windowshell::AppHandle(shell)); });
    instance->onRequest("quit", [&shell] { shell.requestExit(0); });
    instance->onRequest("toggle", [&power] { power.request(app::PowerRequest::Toggle); });
    instance->onRequest("pause", [&power] { power.request(app::PowerRequest::Pause); });
    instance->onRequest("resume", [&power] { power.request(app::PowerRequest::Resume); });
    return shell.run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error while running the application: %s\n", e.what());
    // Started from the desktop or at login, the user would never see standard error.
    if (const auto* refused = dynamic_cast<const app::SocketFolderError*>(&e)) {
      windowshell::tellUserOfRefusal(configuration.productName(), refused->userText());
    }
    return 1;
  }
}
