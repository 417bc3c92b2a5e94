/*
 * Derives the temporary and data folders from environment variables, read anew at each call. The
 * folders are neither created nor checked for existence.
 */
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/folders.h"

namespace platform {
namespace {

// Relative paths in these variables are invalid and ignored, like empty ones.
const char* absoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? value : nullptr;
}

// The size test keeps the root: "/tmp//" becomes "/tmp", but "/" stays "/".
std::filesystem::path withoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::filesystem::path temporaryFolder() {
  const char* folder = absoluteFromEnvironment("TMPDIR");
  return withoutTrailingSeparators(folder ? folder : "/tmp");
}

std::filesystem::path userDataFolder() {
  if (const char* folder = absoluteFromEnvironment("XDG_DATA_HOME")) {
    return withoutTrailingSeparators(folder);
  }
  // HOME is needed only when XDG_DATA_HOME gives no absolute path; an empty value counts as unset.
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    throw std::runtime_error("no data folder: neither XDG_DATA_HOME nor HOME is set");
  }
  return std::filesystem::path(home) / ".local" / "share";
}

}  // namespace platform
