// Reading a file the user or another program may have put in our way. Opening a FIFO waits for a
// writer and reading a device may never end, so anything but a regular file is refused before
// anything can wait on it.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

enum class Links {
  Follow,
  Refuse,  // a symbolic link (a junction on Windows) at the path itself is refused
};

enum class FileKind {
  Regular,
  Missing,
  Link,  // only when links are refused
  Folder,
  Special,  // a FIFO, device or socket
  Denied,   // this user may not open it
  Failed,   // the system refused to open or read it: see the error code
};

struct FileRead {
  FileKind kind;
  std::string bytes = {};  // what was read, when the file is regular
  int error = 0;           // errno, or a Windows error code, when it failed
};

// The regular file at `path` (UTF-8), read to its end or to `limit` bytes, whichever comes first.
// Never waits on the file: its kind is checked on the open handle before the first read.
FileRead readRegularFile(const std::string& path, std::size_t limit, Links links);

struct FileStatus {
  FileKind kind;
  int error = 0;
};

// What is at `path` now, opening nothing, for a path about to be written.
FileStatus fileKind(const std::string& path, Links links);

}  // namespace platform
