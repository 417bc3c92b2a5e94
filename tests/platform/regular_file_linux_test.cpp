// Only regular files are read, and nothing else can make the read wait: a FIFO with no writer,
// a device that never ends, a socket, a folder, and a link where links are refused.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "platform/regular_file.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A fresh folder for one case, removed with all it holds at the end of the scope. The path stays
// empty when the folder could not be made, so a test can check for that.
class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "quilmara-regular-XXXXXX").string();
    // mkdtemp writes the name it chose over the six X in place, so it needs a writable string, and
    // `pattern` names the folder only after the call.
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~Folder() {
    // With an error code remove_all reports a failure instead of throwing, which a destructor must
    // not do.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The temporary stream closes at the end of the statement, so the content is in the file before
// anyone reads it.
void writeText(const fs::path& file, const std::string& content) {
  std::ofstream(file, std::ios::binary) << content;
}

// A listening unix socket at `path`; its descriptor stays open for the test's life.
int listenAt(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // One byte less than the field is copied into a zeroed address, so the path stays terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 1) != 0) {
    ::close(fd);
    // No descriptor is left open here, and the test closes only values from 0 up.
    return -1;
  }
  return fd;
}

// The read, on a thread of its own: a read that waits on the file fails the test instead of
// hanging it, and a writer then lets a waiting FIFO go.
FileRead readOrUnblock(const fs::path& path, std::size_t limit, Links links) {
  // The lambda holds references to this function's parameters. They stay valid because
  // `read.get()` below waits for the thread before the function returns.
  auto read =
      std::async(std::launch::async, [&] { return readRegularFile(path.string(), limit, links); });
  if (read.wait_for(10s) != std::future_status::ready) {
    ADD_FAILURE() << path << " made the read wait";
    // A writer that opens and closes ends a reader's wait with end of file. O_NONBLOCK makes this
    // open fail at once when the FIFO has no reader, so the rescue cannot hang in its turn.
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
  }
  return read.get();
}

// One row of the table: what to make, how to read it, and the kind and bytes expected back.
struct Case {
  const char* name;
  // Makes what the case reads and returns its path.
  std::function<fs::path(const fs::path& folder)> make;
  std::size_t limit;
  Links links;
  FileKind kind;
  std::string bytes;
};

fs::path textFile(const fs::path& folder) {
  writeText(folder / "text", "one\ntwo\n");
  return folder / "text";
}

// The target is made first, in the same folder, so the link leads to a regular file when followed.
fs::path linkToTextFile(const fs::path& folder) {
  fs::create_symlink(textFile(folder), folder / "link");
  return folder / "link";
}

fs::path fifo(const fs::path& folder) {
  ::mkfifo((folder / "fifo").c_str(), 0600);
  return folder / "fifo";
}

TEST(RegularFile, OnlyARegularFileIsReadAndNothingWaits) {
  // The socket case fills this in when the loop calls its `make`, by reference; -1 means that
  // there is no listener to close.
  int socketFd = -1;
  // The text file holds 8 bytes. With a limit of 5 the expected result is its first 5, `one\nt`,
  // and the kind is still Regular: the limit cuts the bytes and does not refuse the file. What is
  // not regular must give no bytes.
  const std::vector<Case> cases = {
      {"a regular file", textFile, 100, Links::Refuse, FileKind::Regular, "one\ntwo\n"},
      {"a file larger than the limit", textFile, 5, Links::Refuse, FileKind::Regular, "one\nt"},
      {"an empty file",
       [](const fs::path& folder) {
         writeText(folder / "empty", "");
         return folder / "empty";
       },
       100, Links::Refuse, FileKind::Regular, ""},
      {"a link, followed", linkToTextFile, 100, Links::Follow, FileKind::Regular, "one\ntwo\n"},
      {"a link, refused", linkToTextFile, 100, Links::Refuse, FileKind::Link, ""},
      {"a FIFO without a writer", fifo, 100, Links::Follow, FileKind::Special, ""},
      {"a folder", [](const fs::path& folder) { return folder; }, 100, Links::Follow,
       FileKind::Folder, ""},
      {"a device without end", [](const fs::path&) { return fs::path("/dev/zero"); }, 100,
       Links::Follow, FileKind::Special, ""},
      {"a listening socket",
       [&socketFd](const fs::path& folder) {
         socketFd = listenAt(folder / "socket");
         return folder / "socket";
       },
       100, Links::Follow, FileKind::Special, ""},
      {"nothing", [](const fs::path& folder) { return folder / "missing"; }, 100, Links::Follow,
       FileKind::Missing, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder because several make the same names, and create_symlink throws
    // when `link` already exists.
    const Folder folder;
    // With an empty path the cases would make their files in the current folder.
    ASSERT_FALSE(folder.path().empty());
    const fs::path path = c.make(folder.path());
    const FileRead read = readOrUnblock(path, c.limit, c.links);
    EXPECT_EQ(read.kind, c.kind) << "error " << read.error;
    EXPECT_EQ(read.bytes, c.bytes);
    // The listener must stay open during the read and is closed only now. The reset keeps the next
    // round from closing the same number again, which may by then belong to another file.
    if (socketFd >= 0) ::close(socketFd);
    socketFd = -1;
  }
}

TEST(RegularFile, AFileLargerThanAReadChunkIsReadWhole) {
  const Folder folder;
  // The content is 100,000 bytes below the limit given to the read, so the limit cannot be what
  // ends it.
  const std::string content(200'000, 'x');
  writeText(folder.path() / "large", content);
  EXPECT_EQ(readRegularFile((folder.path() / "large").string(), 300'000, Links::Refuse).bytes,
            content);
}

TEST(RegularFile, TheKindOfAPathIsToldWithoutOpeningIt) {
  // Like Case, but without limit and bytes, since fileKind is only asked for the kind.
  struct KindCase {
    const char* name;
    std::function<fs::path(const fs::path& folder)> make;
    Links links;
    FileKind kind;
  };
  const std::vector<KindCase> cases = {
      {"a regular file", textFile, Links::Refuse, FileKind::Regular},
      {"a link, followed", linkToTextFile, Links::Follow, FileKind::Regular},
      {"a link, refused", linkToTextFile, Links::Refuse, FileKind::Link},
      {"a link to nothing, followed",
       [](const fs::path& folder) {
         // The target is never made, so following the link leads to nothing and the answer is
         // Missing, although the link itself exists.
         fs::create_symlink(folder / "missing", folder / "link");
         return folder / "link";
       },
       Links::Follow, FileKind::Missing},
      {"a FIFO", fifo, Links::Refuse, FileKind::Special},
      {"a folder", [](const fs::path& folder) { return folder; }, Links::Refuse, FileKind::Folder},
      {"a device", [](const fs::path&) { return fs::path("/dev/null"); }, Links::Follow,
       FileKind::Special},
      {"nothing", [](const fs::path& folder) { return folder / "missing"; }, Links::Refuse,
       FileKind::Missing},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Folder folder;
    // This runs on the test's own thread, without readOrUnblock: a call that waited on the FIFO
    // would hang the test here.
    EXPECT_EQ(fileKind(c.make(folder.path()).string(), c.links).kind, c.kind);
  }
}

}  // namespace
}  // namespace platform
