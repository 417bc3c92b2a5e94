#include "app/facilities.h"

#include "integration/autostart/autostart_facility.h"
#include "integration/messagefile/message_file_facility.h"
#include "integration/updater/updater_facility.h"

#ifdef QUILMARA_TEST_BUILD
#include <chrono>
#include <cstdlib>
#endif

namespace app {
namespace {

#ifdef QUILMARA_TEST_BUILD
// Only the test build of the program has this: QUILMARA_TEST_UPDATER, a JSON object with
// `endpoint`, `pubkey`, `caBundle` and optionally `connectLimit` and `silenceLimit` in seconds,
// points the whole program at a loopback server with its own CA and signing key.
void useTestUpdater(nlohmann::json& settings, updater::UpdaterEnvironment& environment) {
  const char* text = std::getenv("QUILMARA_TEST_UPDATER");
  if (!text) return;
  const nlohmann::json test = nlohmann::json::parse(text);
  settings["endpoints"] = nlohmann::json::array({test.at("endpoint")});
  settings["pubkey"] = test.at("pubkey");
  environment.caBundle = test.at("caBundle").get<std::string>();
  environment.connectLimit =
      std::chrono::seconds(test.value("connectLimit", environment.connectLimit.count()));
  environment.silenceLimit =
      std::chrono::seconds(test.value("silenceLimit", environment.silenceLimit.count()));
}
#endif

}  // namespace

std::vector<windowshell::Facility> facilities(
    const config::Configuration& configuration,
    std::function<std::string(std::string_view, const pages::TextParams&)> texts) {
  updater::UpdaterEnvironment environment = updater::thisBuild();
  environment.productName = configuration.productName();
  environment.currentVersion = configuration.version();
  const nlohmann::json* settings = configuration.facilitySettings("updater");
  nlohmann::json updaterSettings = settings ? *settings : nlohmann::json::object();
#ifdef QUILMARA_TEST_BUILD
  useTestUpdater(updaterSettings, environment);
#endif
  return {autostart::autostartFacility(std::nullopt, {}),
          updater::updaterFacility(updaterSettings, std::move(environment)),
          messagefile::messageFileFacility(configuration, std::move(texts))};
}

}  // namespace app
