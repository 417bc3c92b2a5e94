/*
 * Runs one real window shell for the whole test process and records what its pages log and which
 * addresses they ask to open. The constructor makes what outlives a restart: application,
 * configuration, power and language. launch() builds the shell on top of these and hooks callbacks
 * to its pages; they fill console_ and loaded_, keyed by window label, which the waiting and
 * console methods read. restart() replaces the shell alone, so init scripts and opened addresses
 * carry over.
 */
#include "tests/engine/harness.h"

#include <QApplication>
#include <QLocale>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <filesystem>
#include <stdexcept>

#include "app/control_window.h"
#include "app/facilities.h"
#include "app/missing_tray.h"
#include "app/overlay_commands.h"
#include "app/setup.h"
#include "tests/support/engine.h"
#include "tests/support/page.h"
#include "windowshell/web_page.h"

namespace harness {
namespace {

// The pages' commands of the application, without placing any window: the overlay covers no
// monitor, so a scheduled flash is never paused for a full-screen window here.
void withOverlayCommands(windowshell::AppHandle app, app::Power& power) {
  app::addOverlayCommands(app, std::make_shared<app::OverlayPlacement>(app), power);
}

}  // namespace

Shell::Shell() {
  auto started = testsupport::startEngineApplication();
  started.application.release();  // lives as long as the shell, which every test shares
  dataHome_ = started.dataHome;
  configHome_ = started.configHome;
  config_ = std::make_unique<config::Configuration>(config::Configuration::build());
  power_ = std::make_unique<app::Power>();
  // French whatever the machine's language: the tests that switch say so.
  std::filesystem::create_directories(dataFolder());
  language_ = std::make_unique<app::Language>(dataFolder(), /*pseudoAllowed=*/true);
  language_->choose("fr");
  language_->translateQt();
  power_->useLanguage(*language_);
  // As the program does before its engine starts.
  QLocale::setDefault(QLocale(QString::fromStdString(language_->locale())));
  launch();
}
namespace {
// Null before start() and again after stop().
Shell* running = nullptr;
}  // namespace

Shell& Shell::start() {
  if (!running) running = new Shell();
  return *running;
}

void Shell::stop() {
  if (!running) return;
  // Reset by hand because members are destroyed in reverse order of declaration: plain deletion
  // would drop console_ and loaded_ before shell_, while page callbacks could still write to them.
  running->shell_.reset();  // pages first, then the profile
  delete running;
  running = nullptr;
  // The constructor released the application from its owner, so it is deleted here, once nothing
  // of the shell is left.
  delete qApp;
}

void Shell::launch() {
  console_.clear();
  loaded_.clear();
  std::vector<windowshell::Facility> facilities =
      app::facilities(*config_, [this](std::string_view key, const pages::TextParams& params) {
        // Looked up at each call, so a language chosen after launch is followed.
        return language_->text(key, params);
      });
  facilities.push_back(app::powerFacility(*power_));
  facilities.push_back(app::languageFacility(*language_));
  shell_ = std::make_unique<windowshell::WindowShell>(
      *config_, facilities,
      windowshell::Hooks{.setup =
                             [this](windowshell::AppHandle app) {
                               withOverlayCommands(app, *power_);
                               // No tray here: the page is never told that one is missing.
                               app::followMissingTray(app);
                               // Each launch brings a new app handle, so the surviving power_ and
                               // language_ are tied to it again.
                               power_->attach(app);
                               app::followLanguage(app, *language_);
                             },
                         .windowEvent = app::interceptClose,
                         .editingMenu = app::editingMenuTexts(),
                         .closingEvent = app::kClosingEvent,
                         .dataFolderRefusal = {}});
  shell_->setUrlOpener([this](const std::string& url) {
    openedUrls_.push_back(url);
    return true;
  });
  testsupport::startAndWait(
      *shell_, *config_, [this](const std::string& label, windowshell::Window& window) {
        auto& page = window.page();
        QObject::connect(&page, &windowshell::WebPage::consoleMessage, &page,
                         [this, label](int level, const QString& text) {
                           console_[label].push_back({level, text.toStdString()});
                         });
        // A failed load sets the flag too; waitForLoad() therefore also looks for the page's own
        // object.
        QObject::connect(&page, &QWebEnginePage::loadFinished, &page,
                         [this, label](bool) { loaded_[label] = true; });
        for (const auto& source : initScripts_[label]) {
          QWebEngineScript script;
          script.setSourceCode(QString::fromStdString(source));
          script.setInjectionPoint(QWebEngineScript::DocumentCreation);
          // The main world shares its globals with the page's scripts, so a probe can wrap
          // functions such as JSON.stringify.
          script.setWorldId(QWebEngineScript::MainWorld);
          page.scripts().insert(script);
        }
        // A script inserted for document creation acts only on later documents, so the page is
        // loaded again.
        if (!initScripts_[label].empty()) page.setUrl(page.url());
      });
}

// The caller must first set loaded_[label] to false. The two waits add up: 20 s for the load, then
// 10 s for the object.
void Shell::waitForLoad(const std::string& label) {
  if (!testsupport::pollUntil([&] { return loaded_[label]; }, 20s)) {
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
  return testsupport::runInPage(window(label).page(), asyncBody, timeout);
}

void Shell::waitFor(const std::string& label, const std::string& expression,
                    std::chrono::milliseconds timeout) {
  auto& page = window(label).page();
  // The parentheses keep an expression such as `a || b` whole under `!!`, which makes any truthy
  // value compare equal to true.
  if (!testsupport::pollUntil(
          [&] { return testsupport::evaluate(page, "!!(" + expression + ")") == true; }, timeout)) {
    throw std::runtime_error("timed out waiting in " + label + " for " + expression);
  }
}

std::vector<ConsoleLine> Shell::console(const std::string& label) const {
  const auto it = console_.find(label);
  // A copy, so messages arriving later do not change it.
  return it == console_.end() ? std::vector<ConsoleLine>{} : it->second;
}

bool Shell::hasConsoleLine(const std::string& label, const std::string& text) const {
  for (const auto& line : console(label)) {
    if (line.text == text) return true;
  }
  return false;
}

void Shell::addInitScript(const std::string& label, const std::string& source) {
  // Kept for the new pages of a restart; the insertion below serves reloads of the present page.
  initScripts_[label].push_back(source);
  QWebEngineScript script;
  script.setSourceCode(QString::fromStdString(source));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  window(label).page().scripts().insert(script);
}

void Shell::reload(const std::string& label) {
  // Left true from the previous load, the flag would end the wait at once, with the old document
  // still there.
  loaded_[label] = false;
  console_[label].clear();
  // The shell's own load: a page cannot reload its window.
  auto& page = window(label).page();
  page.setUrl(page.url());
  waitForLoad(label);
}

void Shell::restart() {
  // Assigning in launch() alone would build the new shell before destroying the old, with both on
  // the same data folders.
  shell_.reset();  // pages first, then the profile: storage is written out
  launch();
}

}  // namespace harness
