#include "app/facilities.h"

#include "integration/autostart/autostart_facility.h"
#include "integration/messagefile/message_file_facility.h"
#include "integration/updater/updater_facility.h"

namespace app {

std::vector<windowshell::Facility> facilities(const config::Configuration& configuration) {
  updater::UpdaterEnvironment environment = updater::thisBuild();
  environment.productName = configuration.productName();
  environment.currentVersion = configuration.version();
  const nlohmann::json* settings = configuration.facilitySettings("updater");
  return {autostart::autostartFacility(std::nullopt, {}),
          updater::updaterFacility(settings ? *settings : nlohmann::json::object(),
                                   std::move(environment)),
          messagefile::messageFileFacility()};
}

}  // namespace app
