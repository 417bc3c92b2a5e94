// The update check: ask the endpoints in order and decide whether a newer release is offered.
#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>

#include "config/config.h"
#include "integration/updater/http_client.h"
#include "integration/updater/manifest.h"

namespace updater {

// What the updater knows from its settings and from this build.
struct UpdaterContext {
  config::UpdateSettings settings;
  Version currentVersion;
  BuildFacts build;
  Transport transport;  // from the settings' dangerous switches (+ a private CA in tests)
};

// The page's optional arguments to the check.
struct CheckOptions {
  Headers headers;
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::string> proxy;
  std::optional<std::string> target;
  bool allowDowngrades = false;
  std::stop_token stop;
};

struct FoundUpdate {
  Manifest manifest;
  PlatformEntry entry;
  // The request settings of the check that the download reuses (its time limit is its own).
  Headers headers;
  Transport transport;
};

// Null when no newer release is offered. Throws std::runtime_error with the check's texts.
std::optional<FoundUpdate> checkForUpdate(const UpdaterContext& context,
                                          const CheckOptions& options);

}  // namespace updater
