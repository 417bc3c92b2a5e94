// Starts the real window shell in the test process: the real configuration, the real packaged
// pages from the page origin, both windows, the real command channel and events. Tests drive the
// pages with JavaScript and wait for conditions with deadlines.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/language.h"
#include "app/power.h"
#include "tests/support/poll.h"
#include "windowshell/data_folder.h"
#include "windowshell/window_shell.h"

namespace harness {

using namespace std::chrono_literals;

struct ConsoleLine {
  int level;  // 0 log, 1 warning, 2 error
  std::string text;
};

class Shell {
 public:
  // The one shell of this test binary, started on first use with fresh data folders.
  static Shell& start();
  // Ends the shell, if one was started, and then the application, before the process exits: the
  // engine's threads must not run on while exit() tears down what they use.
  static void stop();

  // Runs `asyncBody` as the body of an async function in the page of window `label` and returns
  // its result as JSON. Throws std::runtime_error with the rejection's text, or on timeout.
  nlohmann::json eval(const std::string& label, const std::string& asyncBody,
                      std::chrono::milliseconds timeout = 10s);
  // Polls `expression` in the page until it is truthy; throws when the deadline passes.
  void waitFor(const std::string& label, const std::string& expression,
               std::chrono::milliseconds timeout = 10s);
  std::vector<ConsoleLine> console(const std::string& label) const;
  bool hasConsoleLine(const std::string& label, const std::string& text) const;

  // Runs `source` before the page's own scripts on every later load of that window's page.
  void addInitScript(const std::string& label, const std::string& source);
  void reload(const std::string& label);
  // Shuts the whole shell down cleanly (storage written out) and starts it again on the same
  // data folders.
  void restart();

  windowshell::WindowShell& windowShell() { return *shell_; }
  windowshell::Window& window(const std::string& label);
  std::string dataHome() const { return dataHome_; }
  // The program's own data folder under dataHome(), where the web profile lives.
  std::string dataFolder() const { return windowshell::dataFolder(*config_); }
  // URLs the pages asked the system to open (nothing is really opened in tests).
  const std::vector<std::string>& openedUrls() const { return openedUrls_; }
  std::string configHome() const { return configHome_; }
  // The native mirror of the control page's running state, as the program has it (no tray).
  app::Power& power() { return *power_; }
  // The program's language, French at the start of the binary; the pseudo-language may be chosen.
  app::Language& language() { return *language_; }

 private:
  Shell();
  void launch();
  void waitForLoad(const std::string& label);

  std::unique_ptr<config::Configuration> config_;
  std::unique_ptr<app::Power> power_;
  std::unique_ptr<app::Language> language_;
  std::unique_ptr<windowshell::WindowShell> shell_;
  std::map<std::string, std::vector<ConsoleLine>> console_;
  std::map<std::string, std::vector<std::string>> initScripts_;
  std::map<std::string, bool> loaded_;
  std::string dataHome_, configHome_;
  std::vector<std::string> openedUrls_;
};

}  // namespace harness
