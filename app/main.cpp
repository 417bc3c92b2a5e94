// Process entry: builds the configuration, registers the facilities, runs the window shell.
#include <QApplication>
#include <QLocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command_line.h"
#include "app/configuration_thread.h"
#include "app/control_window.h"
#include "app/facilities.h"
#include "app/instance_name.h"
#include "app/language.h"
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

namespace {

bool asksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const config::Configuration configuration = app::buildConfiguration(config::Configuration::build);
  std::string dataFolder;
  try {
    dataFolder = windowshell::dataFolder(configuration);
  } catch (const std::exception&) {
    // Said below, where the start needs it; the language is then the system's.
  }
  // Before anything that needs a display: the help is for a terminal.
  if (asksForHelp(argc, argv)) {
    const pages::Catalogue catalogue(app::startLanguage(dataFolder));
    std::fputs(catalogue.text("help.text").c_str(), stdout);
    return 0;
  }
  // Tests choose the pseudo-language through this; it is never offered to users.
  app::Language language(dataFolder, std::getenv("QUILMARA_PSEUDO_LANGUAGE") != nullptr);
  const auto texts = [&language](std::string_view key, const pages::TextParams& params) {
    return language.text(key, params);
  };
  const std::vector<windowshell::Facility> facilities = app::facilities(configuration, texts);

  windowshell::SchemeHandler::registerScheme();
  windowshell::chooseWindowPlatform();
  windowshell::chooseRendering();
  QApplication application(argc, argv);
  // Qt's own texts (dialogs' and boxes' buttons, file errors) in the user's language.
  language.translateQt();
  // The web engine takes its locale once, when it starts: the time fields show 24-hour or 12-hour
  // times as the language of this start writes them.
  QLocale::setDefault(QLocale(QString::fromStdString(language.locale())));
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
    withPower.push_back(app::languageFacility(language));
    windowshell::WindowShell shell(
        configuration, withPower,
        {.setup = [&power,
                   &language](windowshell::AppHandle app) { app::setup(app, power, language); },
         .windowEvent = app::onWindowEvent,
         .editingMenu = app::editingMenuTexts(),
         .closingEvent = app::kClosingEvent,
         .dataFolderRefusal =
             [&texts](const windowshell::DataFolderError& refused) {
               using Failure = windowshell::DataFolderError::Failure;
               return texts("start.dataFolder",
                            {{"folder", refused.folder()},
                             {"what", texts(refused.failure() == Failure::NotCreated
                                                ? "start.dataFolder.notCreated"
                                                : "start.dataFolder.notWritten",
                                            {})},
                             {"reason", refused.reason()}});
             }});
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
      windowshell::tellUserOfRefusal(configuration.productName(), refused->userText(texts));
    }
    return 1;
  }
}
