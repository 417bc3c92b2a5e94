#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "integration/autostart/system.h"
#include "integration/autostart/text.h"

namespace autostart {

std::string systemMessage(int code) {
  return std::generic_category().message(code);
}

std::string runningExecutablePath() {
  std::string path(256, '\0');
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) throw OsError(errno);
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      return validUtf8(path);
    }
    path.resize(path.size() * 2);  // may have been cut short
  }
}

}  // namespace autostart
