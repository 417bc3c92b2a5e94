// Turning verified update bytes into an installer file on disk.
#pragma once

#include <filesystem>
#include <string_view>

#include "integration/updater/start_installer.h"

namespace updater {

struct UpdateNames {
  std::string_view product;  // "Quilmara"
  std::string_view version;  // the offered version
};

// Identifies the bytes and writes them, or extracts a ZIP archive, into a new update folder
// under `tempDir`. Throws "invalid updater binary format" (nothing written) or "binary for the
// current target not found in the archive"; faults of the archive and of the file system pass
// through with their text.
InstallerFile unpackInstaller(std::string_view verifiedBytes, const std::filesystem::path& tempDir,
                              const UpdateNames& names);

}  // namespace updater
