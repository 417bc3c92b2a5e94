// The folders the system gives this user for temporary files and for the data programs keep.
#pragma once

#include <filesystem>

namespace platform {

// GetTempPath on Windows; elsewhere $TMPDIR when it is an absolute path, else /tmp. Never ends in
// a separator.
std::filesystem::path temporaryFolder();

// The user's folder for data programs keep on this machine, without the program's own name:
// %LOCALAPPDATA% on Windows; elsewhere $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share. Throws std::runtime_error when the system names none.
std::filesystem::path userDataFolder();

}  // namespace platform
