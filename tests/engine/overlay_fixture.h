// The overlay page's tests: one shell per binary, a fresh overlay page per test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "overlay_driver.h"

namespace overlay_test {

// Starts the shell once per binary with the probe in the overlay page.
class Environment : public ::testing::Environment {
 public:
  void SetUp() override;
};

// Names parameterised cases after their `name` member.
struct ByName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& tested) const {
    return tested.param.name;
  }
};

class OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override { driver().reload(); }

  static Driver& driver();
  static harness::Shell& shell() { return driver().shell(); }
  static void send(const std::vector<Event>& events) { driver().send(events); }
  static void send(const std::string& event, const json& payload = json::object()) {
    driver().send({Event{event, payload}});
  }
  static json overlay(const std::string& expression) { return driver().overlay(expression); }
  static void waitFor(const std::string& expression,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    driver().waitFor(expression, timeout);
  }
  // Queues the numbers Math.random returns next in the overlay page.
  static void queueRandom(const std::vector<double>& values);
  static void holdTimers() { overlay("__probe.holdTimers = true"); }
  static json pendingDelays() { return overlay("__probe.pending()"); }
  // Fires the held timer due first, and waits for the flash gate's answer when it asked one.
  static void fireTimer();
  // Fires held timers until the page asks the gate once more, and waits for the answer. A flash
  // starts a moment after its timer, once the gate has answered, and the next timer may come too
  // soon after it by that moment: the page then waits that much longer.
  static void fireUntilAsked();
  static int flashCount() { return overlay("__probe.flashes.length").get<int>(); }
  // Waits until flash `index` has been hidden again (its last frame ended with opacity 0).
  static void waitHidden(int index);
  // From the frame that painted flash `index` to the last frame its loop ran in, the one that hid
  // it: a flash of d ms gives d, less at most a tenth of a frame that frame jitter may take.
  static double shownForMs(int index);
};

}  // namespace overlay_test
