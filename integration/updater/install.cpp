/*
 * Turns checked update bytes into one installer on disk. The bytes are identified first, then a
 * new folder is made, and then an EXE or MSI is written there directly, or a ZIP is extracted and
 * searched. The returned InstallerFile also carries the expected contents, which startInstaller on
 * Windows compares with the file before running it.
 */
#include "integration/updater/install.h"

#include <stdexcept>

#include "integration/updater/installer_file.h"
#include "integration/updater/zip_extract.h"

namespace updater {
namespace {

InstallerFile fromArchive(std::string_view archive, const std::filesystem::path& folder) {
  try {
    extractZip(archive, folder);
  } catch (...) {
    // A refused or broken archive leaves no half-extracted folder behind.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    throw;
  }
  const std::filesystem::path found = firstInstallerIn(folder);
  if (found.empty()) {
    throw std::runtime_error("binary for the current target not found in the archive");
  }
  // firstInstallerIn returns only .exe or .msi files, so whatever is not .msi here is an
  // executable.
  return {found, found.extension() == ".msi" ? PayloadKind::msi : PayloadKind::windows_executable,
          extractedBytes(archive, folder, found)};
}

}  // namespace

InstallerFile unpackInstaller(std::string_view verifiedBytes, const std::filesystem::path& tempDir,
                              const UpdateNames& names) {
  const PayloadKind kind = identifyPayload(verifiedBytes);
  // Tested before makeUpdateFolder, so refused bytes leave no folder to clean up.
  if (kind == PayloadKind::unknown) throw std::runtime_error("invalid updater binary format");
  const std::filesystem::path folder = makeUpdateFolder(tempDir, names.product, names.version);
  if (kind == PayloadKind::zip) return fromArchive(verifiedBytes, folder);
  const std::string_view extension = kind == PayloadKind::msi ? ".msi" : ".exe";
  return {writeInstaller(folder, names.product, names.version, extension, verifiedBytes), kind,
          std::string(verifiedBytes)};
}

}  // namespace updater
