// Start at login as an XDG autostart entry: <config home>/autostart/<entry name>.desktop.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "integration/autostart/desktop_entry.h"
#include "integration/autostart/login_store.h"
#include "integration/autostart/system.h"

namespace autostart {
namespace {

std::string autostartFolder() {
  // A relative XDG_CONFIG_HOME is invalid and must be ignored, like an empty one.
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome && configHome[0] == '/') return std::string(configHome) + "/autostart";
  const char* home = std::getenv("HOME");
  if (!home || home[0] == '\0') {
    throw std::runtime_error("no configuration folder: neither XDG_CONFIG_HOME nor HOME is set");
  }
  return std::string(home) + "/.config/autostart";
}

// Creates each missing folder of `path`, private to the user as the base directory rules ask.
void makeFolders(const std::string& path) {
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string prefix = path.substr(0, end);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) throw OsError(errno);
    if (end == std::string::npos) return;
  }
}

// The file's content, or nothing when it does not exist.
std::optional<std::string> readFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw OsError(errno);
  }
  std::string content;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) content.append(buffer, got);
  const int error = errno;
  close(fd);
  if (got < 0) throw OsError(error);
  return content;
}

bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = write(fd, content.data(), content.size());
    if (written < 0 && errno != EINTR) return false;
    if (written > 0) content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Readers see the old file or the new one, never a part: write a hidden sibling, then rename.
void replaceFile(const std::string& folder, const std::string& path, std::string_view content) {
  std::string temporary = folder + "/.autostart-XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) throw OsError(errno);
  const bool written = fchmod(fd, 0644) == 0 && writeAll(fd, content) && fsync(fd) == 0;
  const int writeError = errno;
  const bool closed = close(fd) == 0;
  if (!written || !closed || rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = written ? errno : writeError;
    unlink(temporary.c_str());
    throw OsError(error);
  }
  if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);  // the rename itself reaches the disk
    close(dir);
  }
}

class XdgStore : public LoginStore {
 public:
  explicit XdgStore(LoginRecord record)
      : fileName_(record.entryName + ".desktop"), content_(autostartEntry(record)) {
    if (record.entryName.find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
      throw std::invalid_argument("the entry name cannot name a file: " + record.entryName);
    }
  }

  bool isEnabled() const override {
    const auto content = readFile(autostartFolder() + '/' + fileName_);
    return content && startsAtLogin(*content);
  }

  void enable() const override {
    const std::string folder = autostartFolder();
    makeFolders(folder);
    replaceFile(folder, folder + '/' + fileName_, content_);
  }

  void disable() const override {
    if (unlink((autostartFolder() + '/' + fileName_).c_str()) != 0) throw OsError(errno);
  }

 private:
  std::string fileName_;
  std::string content_;
};

}  // namespace

std::unique_ptr<LoginStore> openLoginStore(LoginRecord record) {
  return std::make_unique<XdgStore>(std::move(record));
}

}  // namespace autostart
