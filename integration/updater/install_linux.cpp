/*
 * Both entry points throw the same runtime_error, so on this platform no installer is ever started
 * and the arguments are ignored.
 */
#include <stdexcept>

#include "integration/updater/start_installer.h"

namespace updater {
namespace {

[[noreturn]] void refuse() {
  throw std::runtime_error(
      "This installation is updated through the system's package manager; it cannot install "
      "updates itself.");
}

}  // namespace

void requireSelfInstall() {
  refuse();
}

void startInstaller(const InstallerFile&, InstallOptions) {
  refuse();
}

}  // namespace updater
