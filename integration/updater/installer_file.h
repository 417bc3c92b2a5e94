// Where a verified installer is put before it is started: a new folder in the user's temporary
// directory, named after the product and the offered version.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace updater {

// Creates "<product>-<version>-updater-<six random characters>" under `tempDir`; never reuses
// an existing folder. Throws std::filesystem::filesystem_error with the system's text.
std::filesystem::path makeUpdateFolder(const std::filesystem::path& tempDir,
                                       std::string_view product, std::string_view version);

// Writes `bytes` to "<product>-<version>-installer<extension>" in `folder` and returns its path.
std::filesystem::path writeInstaller(const std::filesystem::path& folder, std::string_view product,
                                     std::string_view version, std::string_view extension,
                                     std::string_view bytes);

// Removes the update folders that earlier runs left under `tempDir` for `product` (their
// installers have run by now). Only real folders named as makeUpdateFolder names them are
// removed, never what a link points to; what cannot be removed (an installer still running from
// it) stays for the next time.
void removeUpdateFolders(const std::filesystem::path& tempDir, std::string_view product) noexcept;

// The first entry of `folder`, as the folder lists them, that is a regular file whose extension
// is exactly ".exe" or ".msi"; empty when there is none. Subfolders are not searched.
std::filesystem::path firstInstallerIn(const std::filesystem::path& folder);

}  // namespace updater
