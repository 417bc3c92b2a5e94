// Starting a verified installer: the one step that differs between the systems we build for.
#pragma once

#include <filesystem>
#include <string>

#include "integration/updater/installer_args.h"
#include "integration/updater/installer_kind.h"

namespace updater {

struct InstallerFile {
  std::filesystem::path path;
  PayloadKind kind = PayloadKind::unknown;  // windows_executable or msi
  // What the file held when it was verified. The start checks it again while it keeps the file
  // from being written, so a file replaced after the verification is never started.
  std::string contents;
};

// Throws std::runtime_error when this build leaves updating to the system's package manager.
// Called before anything of an update is written to disk.
void requireSelfInstall();

// Starts the installer through the shell with the switches of `options`; the command line's
// current arguments are filled in here. From before the file's contents are checked until the
// installer's process exists, the file is kept open so that no other program can write, rename
// or delete it. Returns when the shell took the installer, and the caller
// then shuts its pages down cleanly and ends the process. Throws std::runtime_error with the
// system's text when the shell did not take it: nothing has been closed then, and the program
// keeps running as it was.
void startInstaller(const InstallerFile& file, InstallOptions options);

}  // namespace updater
