// Drives the control page as a user would and watches what reaches the overlay window.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "harness.h"

namespace control_test {

using nlohmann::json;

inline constexpr const char* kStoreKey = "quilmara.messages.v1";
// The native copy of the stored list, in the data folder.
inline constexpr const char* kCopyName = "messages-copy.json";
inline constexpr const char* kReadyLine = "[quilmara] control ready · backend online";
// The list a first start shows, in order.
inline const json kDefaultTexts = {"Je suis en excellente santé",
                                   "Je rééquilibre mon énergie intérieure",
                                   "Je clarifie ma mission de vie",
                                   "Chaque jour, je vais de mieux en mieux",
                                   "Les pensées positives prennent la première place",
                                   "Je mérite ce qu'il y a de meilleur",
                                   "Mon corps se régénère à chaque instant"};

// Starts the shell once per binary and puts a recorder of the qmr-* events in the overlay page.
class Environment : public ::testing::Environment {
 public:
  void SetUp() override;
  // The control page as it came up on the fresh data folder, before any test touched it:
  // {view, stored, power, label, views: [messages active, settings active], dialogHidden}.
  static const json& firstStart();
};

// Each test starts from a freshly loaded control page with nothing stored.
class ControlTest : public ::testing::Test {
 public:
  void SetUp() override { load(std::nullopt); }

  static harness::Shell& shell();

  // Reloads the control page over this stored list (nullopt: no entry), without the native
  // copy of earlier tests' lists, and returns what the page sent while it started.
  static json load(const std::optional<std::string>& stored);

  // Runs `body` as an async function in the control page with these helpers in scope:
  //   $(selector), rows(), row(i), key(element, name), type(element, value), click(element),
  //   view() -> {texts, active, counts, empty}, stored() -> the stored string or null.
  static json page(const std::string& body);
  static void waitPage(const std::string& expression);

  // Every event the control page has sent to the overlay since the last call, in order, as
  // {event, payload, keys} (keys: the payload's members in the order they arrived). Returns once
  // everything the page had sent before the call has arrived.
  static json sent();
  // Waits until `event` has arrived, then as sent().
  static json sentThrough(const std::string& event);

  // Console lines of the control page from index `from` on, as {level: "log" / "warning" /
  // "error", text}.
  static json consoleFrom(std::size_t from);
  static std::size_t consoleSize();

  // Tears the program down and starts it again on the same data folder.
  static void restart();
  // After the control page was loaded again by other means than load(): waits for its start-up
  // to end and takes what local storage then holds as loaded, since a page just loaded has no
  // copy to write.
  static void reloaded();
};

}  // namespace control_test
