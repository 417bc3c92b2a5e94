// Drives the overlay page as the control page does: events sent from the `main` web view.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/harness.h"

namespace overlay_test {

using nlohmann::json;
using Event = std::pair<std::string, json>;

class Driver {
 public:
  // Lets the control page's start-up configuration pass first, so that it cannot land in the
  // middle of a later run.
  explicit Driver(harness::Shell& shell);

  // A freshly loaded overlay page whose four listeners are registered.
  void reload();
  // Sends the events to `overlay` in order, each send awaited as the control page does, and
  // returns once the page has handled them all.
  void send(const std::vector<Event>& events);
  // The value of a JavaScript expression in the overlay page (window.__probe is the probe).
  json overlay(const std::string& expression);
  void waitFor(const std::string& expression,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
  harness::Shell& shell() { return shell_; }

 private:
  harness::Shell& shell_;
  int marksSent_ = 0;
};

}  // namespace overlay_test
