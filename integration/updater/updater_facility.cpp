/*
 * Offers the updater to pages as commands that pass results along by resource id. A check keeps
 * the found update and returns its metadata with an id; a download takes that id and returns a
 * second one for the bytes; an install takes both. The combined command downloads and installs in
 * one call, without an id for the bytes. Settings and environment are turned into one read-only
 * Facility at registration, which the command handlers share.
 */
#include "integration/updater/updater_facility.h"

#include <limits>
#include <memory>
#include <type_traits>
#include <utility>

#include "config/version.h"
#include "integration/updater/check.h"
#include "integration/updater/download.h"
#include "integration/updater/install.h"
#include "integration/updater/installer_file.h"
#include "integration/updater/start_installer.h"
#include "platform/folders.h"

namespace updater {
namespace {

using windowshell::CommandError;
using windowshell::Invocation;
using Json = nlohmann::json;

// Keeps the whole found update in the program, so a later command works from this copy and the
// page needs to hand back only the id.
struct HeldUpdate : windowshell::Resource {
  explicit HeldUpdate(FoundUpdate found) : update(std::move(found)) {}
  FoundUpdate update;
};

// Made only by the download command, from what downloadUpdate() returned for the configured public
// key; a page cannot supply bytes of its own to install.
struct VerifiedDownload : windowshell::Resource {
  explicit VerifiedDownload(std::string verified) : bytes(std::move(verified)) {}
  std::string bytes;
};

struct Facility {
  UpdaterContext context;
  UpdaterEnvironment environment;
  InstallMode installMode;
};

// A missing argument and an explicit null both give nullopt, while a value of the wrong type
// throws a CommandError that quotes it, so a mistake is not taken for a default.
template <typename T>
std::optional<T> optionalArg(const Json& args, const char* name) {
  const auto it = args.find(name);
  if (it == args.end() || it->is_null()) return std::nullopt;
  const auto invalid = [&] {
    return CommandError(std::string("invalid argument `") + name + "`: " + it->dump());
  };
  // The JSON reader would quietly wrap -1 or cut 1.5 into an unsigned number.
  if constexpr (std::is_unsigned_v<T> && !std::is_same_v<T, bool>) {
    // bool is left out above because C++ counts it as unsigned. Here -1 fails the sign test and
    // 1.5 is no integer at all; for a 32-bit id, 4294967296 is over the maximum and is refused
    // instead of wrapping to 0.
    const bool whole = it->is_number_unsigned() || (it->is_number_integer() && *it >= 0);
    if (!whole || it->get<std::uint64_t>() > std::numeric_limits<T>::max()) {
      throw invalid();
    }
  }
  try {
    return it->get<T>();
  } catch (const Json::exception&) {
    throw invalid();
  }
}

// A missing timeout stays nullopt and so differs from 0, which is passed on as zero milliseconds.
std::optional<std::chrono::milliseconds> timeoutArg(const Json& args) {
  const auto ms = optionalArg<std::uint64_t>(args, "timeout");
  if (!ms) return std::nullopt;
  return std::chrono::milliseconds(*ms);
}

// A list of [name, value] pairs; an object of names to values is taken too.
std::optional<Headers> headersArg(const Json& args) {
  const auto it = args.find("headers");
  if (it == args.end() || it->is_null()) return std::nullopt;
  Headers headers;
  try {
    if (it->is_object()) {
      for (const auto& [name, value] : it->items())
        headers.emplace_back(name, value.get<std::string>());
    } else {
      // A bare string or number iterates as a single element of size 1, so it fails the pair test
      // like a malformed list. Unlike an object, a list may name the same header more than once,
      // and its order is kept.
      for (const auto& pair : *it) {
        if (pair.size() != 2) throw CommandError("invalid argument `headers`: " + it->dump());
        headers.emplace_back(pair.at(0).get<std::string>(), pair.at(1).get<std::string>());
      }
    }
  } catch (const Json::exception&) {
    throw CommandError("invalid argument `headers`: " + it->dump());
  }
  return headers;
}

// The returned shared_ptr keeps the resource alive for the whole command, even if its id is
// released meanwhile.
template <typename T>
std::shared_ptr<T> held(const Invocation& invocation, const char* ridName) {
  const auto rid = optionalArg<std::uint32_t>(invocation.args, ridName);
  if (!rid) throw CommandError(std::string("missing argument `") + ridName + "`");
  auto resource = invocation.resources->get<T>(*rid);
  if (!resource) throw CommandError("no such resource: " + std::to_string(*rid));
  return resource;
}

nlohmann::ordered_json check(const Facility& facility, const Invocation& invocation) {
  // Done before the endpoints are asked, so it happens even when the check then fails or finds
  // nothing.
  removeUpdateFolders(facility.environment.tempDir, facility.environment.productName);
  const Json& args = invocation.args;
  CheckOptions options;
  options.headers = headersArg(args).value_or(Headers{});
  options.timeout = timeoutArg(args);
  options.proxy = optionalArg<std::string>(args, "proxy");
  options.target = optionalArg<std::string>(args, "target");
  options.allowDowngrades = optionalArg<bool>(args, "allowDowngrades").value_or(false);
  options.stop = invocation.stop;
  std::optional<FoundUpdate> found = checkForUpdate(facility.context, options);
  // The page receives null when there is no update, and no resource is created.
  if (!found) return nullptr;
  auto resource = std::make_shared<HeldUpdate>(std::move(*found));
  const std::uint32_t rid = invocation.resources->add(resource);
  // The manifest is read through the resource because `found` has been moved from by now.
  return updateMetadata(rid, facility.environment.currentVersion, resource->update.manifest);
}

std::string download(const Facility& facility, const Invocation& invocation,
                     const FoundUpdate& update) {
  const windowshell::Channel channel =
      invocation.channelFor(invocation.args.value("onEvent", Json()));
  DownloadOptions options;
  // Left as nullopt when the page gives none, so that downloadUpdate() can tell "no headers given"
  // from an empty list; check() does not make this difference.
  options.headers = headersArg(invocation.args);
  options.timeout = timeoutArg(invocation.args);
  options.stop = invocation.stop;
  return downloadUpdate(update, facility.context.settings.pubkey, options,
                        [&channel](const Json& event) { channel.send(event); });
}

// A started installer quits the program; a quit that came first keeps the installer from starting.
void install(const Facility& facility, const Invocation& invocation, const FoundUpdate& update,
             std::string_view verifiedBytes) {
  // Both refusals come before unpackInstaller(), so a build or caller that cannot install leaves
  // no file behind.
  requireSelfInstall();
  if (!invocation.process) throw CommandError("this caller cannot end the program for an install");
  const std::string version = update.manifest.version.toString();
  const InstallerFile file = unpackInstaller(verifiedBytes, facility.environment.tempDir,
                                             {facility.environment.productName, version});
  InstallOptions options;
  // Only the restart choice comes from the page. The mode and the extra installer arguments come
  // from the settings, so a page cannot add switches to the installer's command line.
  options.mode = facility.installMode;
  options.relaunch = optionalArg<bool>(invocation.args, "restartAfterInstall").value_or(false);
  options.installerArgs = facility.context.settings.installerArgs;
  // The pages close only once the installer runs: a launch the system refuses leaves the program
  // as it was, pages and all. The installer waits for this process before replacing its files.
  invocation.process->launchThenQuit([&file, &options] { startInstaller(file, options); });
}

// Each handler holds its own shared_ptr to the Facility, which therefore lives as long as any
// registered command. It is const because handlers may run at the same time on different threads.
void registerCommands(windowshell::CommandRegistry& registry,
                      std::shared_ptr<const Facility> facility) {
  using windowshell::RunOn;
  registry.add("plugin:updater|check", RunOn::Network,
               [facility](const Invocation& invocation) { return check(*facility, invocation); });
  registry.add("plugin:updater|download", RunOn::Network, [facility](const Invocation& invocation) {
    const auto update = held<HeldUpdate>(invocation, "rid");
    std::string bytes = download(*facility, invocation, update->update);
    // The bytes are moved into the resource, not copied, and the page gets only the number to pass
    // as `bytesRid`.
    return Json(invocation.resources->add(std::make_shared<VerifiedDownload>(std::move(bytes))));
  });
  registry.add("plugin:updater|install", RunOn::Worker, [facility](const Invocation& invocation) {
    const auto update = held<HeldUpdate>(invocation, "updateRid");
    // Both resources stay held until install() returns, which matters because it receives only a
    // view of the bytes.
    const auto verified = held<VerifiedDownload>(invocation, "bytesRid");
    install(*facility, invocation, update->update, verified->bytes);
    return Json();
  });
  registry.add("plugin:updater|download_and_install", RunOn::Network,
               [facility](const Invocation& invocation) {
                 const auto update = held<HeldUpdate>(invocation, "rid");
                 // Not a byte of an installer this build will not start.
                 requireSelfInstall();
                 // Kept in a local instead of a resource, so the memory is freed when the command
                 // ends, whether it succeeds or throws.
                 const std::string bytes = download(*facility, invocation, update->update);
                 install(*facility, invocation, update->update, bytes);
                 return Json();
               });
}

Facility makeFacility(const nlohmann::json& settingsJson, UpdaterEnvironment environment) {
  config::UpdateSettings settings = config::readUpdateSettings(settingsJson);
  // Must be read before `settings` is moved into the context below.
  const InstallMode mode = installModeFrom(settings.installMode);
  Transport transport;
  transport.allowInsecureTransport = settings.dangerousInsecureTransportProtocol;
  transport.acceptInvalidCerts = settings.dangerousAcceptInvalidCerts;
  transport.acceptInvalidHostnames = settings.dangerousAcceptInvalidHostnames;
  transport.caBundle = environment.caBundle;
  transport.connectLimit = environment.connectLimit;
  transport.silenceLimit = environment.silenceLimit;
  // An empty folder means the system's temporary folder. It is filled in before the environment is
  // moved into the Facility, where check() and install() read it.
  if (environment.tempDir.empty()) environment.tempDir = platform::temporaryFolder();
  // Copies what it needs from `environment`, which is moved only in the return below. A current
  // version that does not parse throws here, so no commands are registered.
  UpdaterContext context{std::move(settings), parseVersion(environment.currentVersion),
                         environment.build, std::move(transport)};
  return Facility{std::move(context), std::move(environment), mode};
}

}  // namespace

// The kind decides which manifest entries fit: Windows looks for "windows-x86_64-nsis" and then
// "windows-x86_64", other systems only for "linux-x86_64". The temporary folder is not set here;
// makeFacility() fills it in when it is empty.
UpdaterEnvironment thisBuild() {
  UpdaterEnvironment environment;
  environment.productName = "Quilmara";
  environment.currentVersion = config::kVersion;
#ifdef _WIN32
  environment.build = {"windows", "x86_64", InstallerKind::nsis};
#else
  environment.build = {"linux", "x86_64", InstallerKind::none};
#endif
  return environment;
}

// Only stores copies of its arguments. The settings are read when the returned function runs, so
// invalid ones throw at registration and not here.
windowshell::Facility updaterFacility(const nlohmann::json& updaterSettings,
                                      UpdaterEnvironment environment) {
  return {"updater", [updaterSettings, environment](windowshell::CommandRegistry& registry) {
            // Comes before the commands are registered, so none of them can start a request before
            // HTTP is set up.
            initHttp();
            registerCommands(registry, std::make_shared<const Facility>(
                                           makeFacility(updaterSettings, environment)));
          }};
}

}  // namespace updater
