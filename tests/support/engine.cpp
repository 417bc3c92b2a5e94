/*
 * Brings the web engine and the window shell up inside a test process and holds the test until the
 * pages can be driven. startEngineApplication comes first, because the environment and the page
 * scheme must be settled before the QApplication exists. startAndWait then starts a shell and asks
 * each page through evaluate, with pollUntil keeping the deadline. Failures are thrown as
 * std::runtime_error.
 */
#include "tests/support/engine.h"

#include <QApplication>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>
#include <vector>

#include "tests/support/page.h"
#include "tests/support/poll.h"
#include "windowshell/rendering.h"
#include "windowshell/scheme_handler.h"
#include "windowshell/web_page.h"

namespace testsupport {
namespace {

std::string makeTempDir(const char* name) {
  // A QTemporaryDir deletes its folder when destroyed. The static list keeps each one until the
  // program ends, so the returned path stays usable.
  static std::vector<std::unique_ptr<QTemporaryDir>> folders;
  auto& dir = folders.emplace_back(
      std::make_unique<QTemporaryDir>(QDir::tempPath() + "/quilmara-" + name + "-XXXXXX"));
  if (!dir->isValid()) throw std::runtime_error("cannot create a temporary folder");
  return dir->path().toStdString();
}

}  // namespace

EngineApplication startEngineApplication() {
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Logging rules already set by whoever runs the tests are kept.
  if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) {
    qputenv("QT_LOGGING_RULES", "qt.webenginecontext.info=false");
  }
  EngineApplication started{nullptr, makeTempDir("data"), makeTempDir("config")};
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(started.dataHome));
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(started.configHome));
  // Qt WebEngine accepts custom schemes only before the application object is created.
  windowshell::SchemeHandler::registerScheme();
  windowshell::chooseRendering();
  // QApplication keeps references to argc and argv, so they must live as long as it does; locals
  // would dangle after the return.
  static int argc = 1;
  static char name[] = "quilmara-test";
  static char* argv[] = {name, nullptr};
  started.application = std::make_unique<QApplication>(argc, argv);
  return started;
}

void startAndWait(windowshell::WindowShell& shell, const config::Configuration& configuration,
                  const std::function<void(const std::string&, windowshell::Window&)>& prepare,
                  std::chrono::milliseconds timeout) {
  shell.start();
  // This loop is kept apart from the waiting one: polling may process Qt events, and pages could
  // load before `prepare` had seen their windows.
  for (const auto& record : configuration.windows()) {
    windowshell::Window* window = shell.window(record.label);
    if (!window) throw std::runtime_error("no window " + record.label);
    if (prepare) prepare(record.label, *window);
  }
  for (const auto& record : configuration.windows()) {
    auto& page = shell.window(record.label)->page();
    // The timeout starts anew for each window, so three windows at 20 s may take about a minute. A
    // probe left unanswered for evaluate's own 10 s throws from there instead.
    const bool ready = pollUntil(
        [&] {
          return evaluate(
                     page,
                     "document.readyState === 'complete' && window.__quilmara !== undefined") ==
                 true;
        },
        timeout);
    if (!ready) throw std::runtime_error("the page of " + record.label + " did not load");
  }
}

}  // namespace testsupport
