// The real window shell in the test process: the process readied for the web engine, and a shell
// started and waited for until its pages can be driven.
#pragma once

#include <QApplication>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "config/config.h"
#include "windowshell/window_shell.h"

namespace testsupport {

using namespace std::chrono_literals;

struct EngineApplication {
  std::unique_ptr<QApplication> application;
  std::string dataHome, configHome;  // removed when the test binary ends
};

// Readies this process as the program readies itself (the page scheme, drawing in software), with
// the engine's sandbox off, offscreen without a display, and fresh data and config folders; then
// creates the application object.
EngineApplication startEngineApplication();

// Starts `shell` and waits until the page of each window has loaded with the call layer.
// `prepare` sees each window right after the start, before its page has loaded.
void startAndWait(
    windowshell::WindowShell& shell, const config::Configuration& configuration,
    const std::function<void(const std::string& label, windowshell::Window&)>& prepare = {},
    std::chrono::milliseconds timeout = 20s);

}  // namespace testsupport
