/*
 * Opens a path without waiting, checks its kind on the open descriptor, then reads it in pieces up
 * to the limit. The check and the reads share one descriptor, so replacing the file at the path in
 * between changes nothing. failure() sorts errno values and kindOf() sorts modes into the same
 * FileKind, for reading and for fileKind() alike.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/regular_file.h"

namespace platform {
namespace {

FileKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Folder;
  if (S_ISLNK(mode)) return FileKind::Link;
  return FileKind::Special;
}

// Opening a socket fails with ENXIO; O_NOFOLLOW on a link with ELOOP.
FileStatus failure(int error, Links links) {
  if (error == ENOENT || error == ENOTDIR) return {FileKind::Missing, error};
  if (error == ENXIO) return {FileKind::Special, error};
  if (error == EACCES || error == EPERM) return {FileKind::Denied, error};
  // With links followed, ELOOP means a chain of links that is circular or too long: a failure, not
  // a refused link.
  if (error == ELOOP && links == Links::Refuse) return {FileKind::Link, error};
  return {FileKind::Failed, error};
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { ::close(fd_); }
  // A copy would close the same number twice, by then perhaps another file's.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

FileRead readUpTo(int fd, std::size_t limit) {
  constexpr std::size_t kChunk = 64 * 1024;
  FileRead read{FileKind::Regular};
  while (read.bytes.size() < limit) {
    const std::size_t done = read.bytes.size();
    // For a longer file and a limit of 100000 the pieces are 65536 and 34464 bytes, and then the
    // loop ends. A limit of 0 reads nothing.
    read.bytes.resize(done + std::min(kChunk, limit - done));
    const ssize_t got = ::read(fd, read.bytes.data() + done, read.bytes.size() - done);
    // A signal came before any data: the piece just added is dropped and asked for again.
    if (got < 0 && errno == EINTR) {
      read.bytes.resize(done);
      continue;
    }
    if (got < 0) return {FileKind::Failed, {}, errno};
    read.bytes.resize(done + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  return read;
}

}  // namespace

FileRead readRegularFile(const std::string& path, std::size_t limit, Links links) {
  // Without O_NONBLOCK, opening a FIFO waits until someone opens it for writing.
  int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (links == Links::Refuse) flags |= O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    const FileStatus status = failure(errno, links);
    return {status.kind, {}, status.error};
  }
  const Descriptor held(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) return {FileKind::Failed, {}, errno};
  if (const FileKind kind = kindOf(status.st_mode); kind != FileKind::Regular) return {kind};
  // A regular file never blocks; reading it as usual lets a slow disk answer.
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    return {FileKind::Failed, {}, errno};
  }
  return readUpTo(fd, limit);
}

FileStatus fileKind(const std::string& path, Links links) {
  struct stat status {};
  // lstat() describes the link itself, stat() what it points to: a dangling link is Link under
  // Refuse and Missing under Follow.
  const int result =
      links == Links::Refuse ? ::lstat(path.c_str(), &status) : ::stat(path.c_str(), &status);
  if (result != 0) return failure(errno, links);
  return {kindOf(status.st_mode)};
}

}  // namespace platform
