// Starting a verified installer: the one step that differs between the systems we build for.
#pragma once

#include <filesystem>
#include <functional>

#include "integration/updater/installer_args.h"
#include "integration/updater/installer_kind.h"

namespace updater {

struct InstallerFile {
  std::filesystem::path path;
  PayloadKind kind = PayloadKind::unknown;  // nsis or msi
};

// Throws std::runtime_error when this build leaves updating to the system's package manager.
// Called before anything of an update is written to disk.
void requireSelfInstall();

// Runs `beforeStart` (the clean shutdown of the pages), then starts the installer through the
// shell with the switches of `options`; the command line's current arguments are filled in here.
// Returns when the shell took the installer, and the caller then ends the process. Throws
// std::runtime_error with the system's text when it did not; when the program is missing, that
// happens before `beforeStart` runs.
void startInstaller(const InstallerFile& file, InstallOptions options,
                    const std::function<void()>& beforeStart);

}  // namespace updater
