/*
 * Holds an exclusive flock for as long as the descriptor in handle_ stays open. leaveNote writes
 * through that descriptor, so it needs a tryTake that returned Taken; created_ tells it whether
 * this process made the file.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "app/instance_lock.h"
#include "platform/system_error.h"

namespace app {
namespace {

constexpr std::intptr_t kNoFile = -1;

int openFile(const std::filesystem::path& file, int flags) {
  // Close-on-exec: a process we start (the web engine's, an installer) must not hold the lock.
  return ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | flags, 0600);
}

}  // namespace

InstanceLock::InstanceLock(std::filesystem::path file) : file_(std::move(file)), handle_(kNoFile) {}

InstanceLock::~InstanceLock() {
  release();
}

void InstanceLock::release() {
  if (handle_ != kNoFile) ::close(static_cast<int>(handle_));
  handle_ = kNoFile;
}

InstanceLock::Outcome InstanceLock::tryTake() {
  release();
  std::error_code folderError;
  // A folder that cannot be created makes the open below fail, and that error is the one reported.
  std::filesystem::create_directories(file_.parent_path(), folderError);
  int fd = openFile(file_, 0);
  created_ = false;
  // Opening without O_CREAT first tells an existing file from a new one. With O_EXCL only one of
  // two simultaneous starts counts as the creator; the other gets EEXIST and opens that file.
  if (fd < 0 && errno == ENOENT) {
    fd = openFile(file_, O_CREAT | O_EXCL);
    created_ = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = openFile(file_, 0);
  }
  if (fd < 0) {
    error_ = platform::systemMessage(errno);
    return Outcome::Unavailable;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved at once, since close may change errno.
    const int code = errno;
    ::close(fd);
    if (code == EWOULDBLOCK) return Outcome::HeldElsewhere;
    error_ = platform::systemMessage(code);
    return Outcome::Unavailable;
  }
  handle_ = fd;
  return Outcome::Taken;
}

bool InstanceLock::leaveNote(const std::string& note) {
  const int fd = static_cast<int>(handle_);
  const std::string line = note + "\n";
  if (::ftruncate(fd, 0) == 0 &&
      ::pwrite(fd, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size())) {
    return true;
  }
  error_ = platform::systemMessage(errno);
  if (created_) ::unlink(file_.c_str());
  release();
  return false;
}

}  // namespace app
