// Unpacking an update delivered as a ZIP archive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace updater {

// Writes every entry of the archive under `folder` (which must exist). Throws std::runtime_error
// before anything is written when an entry's path is absolute or leaves the folder.
void extractZip(std::string_view archive, const std::filesystem::path& folder);

// The bytes that extractZip(archive, folder) wrote to `file`: those of the last entry extracted
// to that path. Throws std::runtime_error when no entry was.
std::string extractedBytes(std::string_view archive, const std::filesystem::path& folder,
                           const std::filesystem::path& file);

// True when `name`, an entry path as stored in an archive, stays inside the folder it is
// extracted to: relative, no ".." component, no drive or stream colon, no NUL.
bool isContainedEntryName(std::string_view name);

}  // namespace updater
