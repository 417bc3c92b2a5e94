// The self-update facility: "plugin:updater|check", "download", "install" and
// "download_and_install" on the command channel.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "integration/updater/http_client.h"
#include "integration/updater/manifest.h"
#include "windowshell/commands.h"

namespace updater {

// Facts of this build and of the machine it runs on.
struct UpdaterEnvironment {
  std::string productName;
  std::string currentVersion;
  BuildFacts build;
  std::filesystem::path tempDir;
  // A PEM file that replaces the system's trust store; tests trust their own CA with it.
  std::optional<std::string> caBundle;
  // Tests shorten these so that a dead connection fails in moments.
  std::chrono::seconds connectLimit = kConnectLimit;
  std::chrono::seconds silenceLimit = kSilenceLimit;
};

// This program as built, with the system's temporary directory and trust store.
UpdaterEnvironment thisBuild();

// `updaterSettings` is the configuration's "updater" section; it is read (and the https rule
// enforced) by the facility's setup, so a bad section stops the start.
windowshell::Facility updaterFacility(const nlohmann::json& updaterSettings,
                                      UpdaterEnvironment environment = thisBuild());

}  // namespace updater
