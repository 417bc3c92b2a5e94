#include "tests/engine/harness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <stdexcept>

#include "app/facilities.h"
#include "shell/control_window.h"
#include "windowshell/rendering.h"
#include "windowshell/scheme_handler.h"
#include "windowshell/web_page.h"

namespace harness {
namespace {

// Kept for the whole run and removed when the test binary ends.
std::string makeTempDir(const char* name) {
  static std::vector<std::unique_ptr<QTemporaryDir>> folders;
  auto& dir = folders.emplace_back(
      std::make_unique<QTemporaryDir>(QDir::tempPath() + "/quilmara-" + name + "-XXXXXX"));
  if (!dir->isValid()) throw std::runtime_error("cannot create a temporary folder");
  return dir->path().toStdString();
}

void prepareEnvironment() {
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) {
    qputenv("QT_LOGGING_RULES", "qt.webenginecontext.info=false");
  }
}

}  // namespace

Shell::Shell() {
  prepareEnvironment();
  dataHome_ = makeTempDir("data");
  configHome_ = makeTempDir("config");
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome_));
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(configHome_));
  windowshell::SchemeHandler::registerScheme();
  windowshell::drawInSoftware();
  static int argc = 1;
  static char name[] = "quilmara-engine-test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  config_ = std::make_unique<config::Configuration>(config::Configuration::build());
  launch();
}

Shell& Shell::start() {
  static Shell* shell = new Shell();
  return *shell;
}

void Shell::launch() {
  console_.clear();
  loaded_.clear();
  shell_ = std::make_unique<windowshell::WindowShell>(
      *config_, app::facilities(*config_),
      windowshell::Hooks{.setup = {}, .windowEvent = shell::interceptClose});
  shell_->setUrlOpener([this](const std::string& url) {
    openedUrls_.push_back(url);
    return true;
  });
  shell_->start();
  for (const auto& record : config_->windows()) {
    auto& page = window(record.label).page();
    QObject::connect(&page, &windowshell::WebPage::consoleMessage, &page,
                     [this, label = record.label](int level, const QString& text) {
                       console_[label].push_back({level, text.toStdString()});
                     });
    QObject::connect(&page, &QWebEnginePage::loadFinished, &page,
                     [this, label = record.label](bool) { loaded_[label] = true; });
    for (const auto& source : initScripts_[record.label]) {
      QWebEngineScript script;
      script.setSourceCode(QString::fromStdString(source));
      script.setInjectionPoint(QWebEngineScript::DocumentCreation);
      script.setWorldId(QWebEngineScript::MainWorld);
      page.scripts().insert(script);
    }
    if (!initScripts_[record.label].empty()) page.setUrl(page.url());
  }
  for (const auto& record : config_->windows()) waitForLoad(record.label);
}

bool Shell::spinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeout.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::usleep(500);
  }
  return true;
}

void Shell::waitForLoad(const std::string& label) {
  if (!spinUntil([&] { return loaded_[label]; }, 20s)) {
    throw std::runtime_error("page of " + label + " did not load");
  }
  waitFor(label, "window.__quilmara !== undefined");
}

windowshell::Window& Shell::window(const std::string& label) {
  windowshell::Window* w = shell_->window(label);
  if (!w) throw std::runtime_error("no window " + label);
  return *w;
}

nlohmann::json Shell::eval(const std::string& label, const std::string& asyncBody,
                           std::chrono::milliseconds timeout) {
  const int id = nextEval_++;
  const std::string slot = "window.__harness[" + std::to_string(id) + "]";
  // Run as an inline module script so that import() resolves against the page, as in the
  // page's own scripts.
  const std::string body = "window.__harness = window.__harness || {};(async () => {" + asyncBody +
                           "\n})().then(v => { " + slot +
                           " = {ok: true, value: JSON.stringify(v === undefined ? null : v)}; }, "
                           "e => { " +
                           slot +
                           " = {ok: false, error: String(e && e.message !== undefined ? "
                           "e.message : e)}; });";
  const std::string script =
      "(() => { const s = document.createElement('script'); s.type = 'module'; s.textContent = " +
      nlohmann::json(body).dump() + "; document.head.append(s); s.remove(); })()";
  auto& page = window(label).page();
  page.runJavaScript(QString::fromStdString(script));
  QString answer;
  const bool done = spinUntil(
      [&] {
        bool got = false;
        page.runJavaScript(QString::fromStdString("JSON.stringify((window.__harness || {})[" +
                                                  std::to_string(id) + "] ?? null)"),
                           [&](const QVariant& v) {
                             answer = v.toString();
                             got = true;
                           });
        spinUntil([&] { return got; }, 5s);
        return answer != "null" && !answer.isEmpty();
      },
      timeout);
  if (!done) throw std::runtime_error("timed out evaluating in " + label + ": " + asyncBody);
  const auto result = nlohmann::json::parse(answer.toStdString());
  if (!result.at("ok").get<bool>()) throw std::runtime_error(result.at("error").get<std::string>());
  return nlohmann::json::parse(result.at("value").get<std::string>());
}

void Shell::waitFor(const std::string& label, const std::string& expression,
                    std::chrono::milliseconds timeout) {
  auto& page = window(label).page();
  bool truthy = false;
  const bool done = spinUntil(
      [&] {
        bool got = false;
        page.runJavaScript(QString::fromStdString("!!(" + expression + ")"),
                           [&](const QVariant& v) {
                             truthy = v.toBool();
                             got = true;
                           });
        spinUntil([&] { return got; }, 5s);
        return truthy;
      },
      timeout);
  if (!done) throw std::runtime_error("timed out waiting in " + label + " for " + expression);
}

std::vector<ConsoleLine> Shell::console(const std::string& label) const {
  const auto it = console_.find(label);
  return it == console_.end() ? std::vector<ConsoleLine>{} : it->second;
}

bool Shell::hasConsoleLine(const std::string& label, const std::string& text) const {
  for (const auto& line : console(label)) {
    if (line.text == text) return true;
  }
  return false;
}

void Shell::addInitScript(const std::string& label, const std::string& source) {
  initScripts_[label].push_back(source);
  QWebEngineScript script;
  script.setSourceCode(QString::fromStdString(source));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  window(label).page().scripts().insert(script);
}

void Shell::reload(const std::string& label) {
  loaded_[label] = false;
  console_[label].clear();
  // The shell's own load: a page cannot reload its window.
  auto& page = window(label).page();
  page.setUrl(page.url());
  waitForLoad(label);
}

void Shell::restart() {
  shell_.reset();  // pages first, then the profile: storage is written out
  launch();
}

}  // namespace harness
