#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "integration/autostart/system.h"
#include "text/utf8.h"

namespace autostart {
namespace {

// Once an upgrade has replaced the running file, the system appends " (deleted)" to its path. The
// program is found at the next login under the path without it, where the new file now lies.
std::string withoutDeletedMark(std::string path) {
  constexpr std::string_view kMark = " (deleted)";
  if (path.ends_with(kMark) && access(path.c_str(), F_OK) != 0)
    path.resize(path.size() - kMark.size());
  return path;
}

}  // namespace

std::string runningExecutablePath() {
  std::string path(256, '\0');
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) throw OsError(errno);
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      return text::toValidUtf8(withoutDeletedMark(path));
    }
    path.resize(path.size() * 2);  // may have been cut short
  }
}

}  // namespace autostart
