/*
 * Offers the start-at-login store to pages as three commands. autostartFacility only packs the
 * name and arguments into a setup function; running that with a registry builds the login record,
 * opens the store and registers the handlers. The handlers share this one store and report its
 * failures through answer.
 */
#include "integration/autostart/autostart_facility.h"

#include <memory>

#include "config/config.h"
#include "integration/autostart/login_store.h"
#include "integration/autostart/system.h"

namespace autostart {
namespace {

using windowshell::Invocation;
using windowshell::RunOn;

// Runs a store operation; its failure reaches the page as the error's text.
template <typename Operation>
nlohmann::json answer(Operation operation) {
  try {
    return operation();
  } catch (const std::exception& error) {
    throw windowshell::CommandError(error.what());
  }
}

void registerCommands(windowshell::CommandRegistry& registry,
                      std::shared_ptr<const LoginStore> store) {
  // Each handler holds its own copy of the shared_ptr, so the store lives until the last handler
  // is gone.
  registry.add("plugin:autostart|is_enabled", RunOn::Worker, [store](const Invocation&) {
    return answer([&] { return nlohmann::json(store->isEnabled()); });
  });
  registry.add("plugin:autostart|enable", RunOn::Worker, [store](const Invocation&) {
    return answer([&] {
      store->enable();
      return nlohmann::json(nullptr);
    });
  });
  registry.add("plugin:autostart|disable", RunOn::Worker, [store](const Invocation&) {
    return answer([&] {
      store->disable();
      return nlohmann::json(nullptr);
    });
  });
}

}  // namespace

windowshell::Facility autostartFacility(std::optional<std::string> entryName,
                                        std::vector<std::string> arguments) {
  auto setup = [entryName = std::move(entryName),
                arguments = std::move(arguments)](windowshell::CommandRegistry& registry) {
    // Only a missing name falls back to the package name; an empty string is used as given.
    const std::string name =
        entryName ? *entryName : config::Configuration::build().packageInfo().name;
    registerCommands(registry,
                     openLoginStore(makeLoginRecord(name, runningExecutablePath(), arguments)));
  };
  return {"autostart", std::move(setup)};
}

}  // namespace autostart
