// Only regular files are read, and nothing else can make the read wait: a named pipe, a device,
// a folder, and a link where links are refused.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/regular_file.h"
#include "platform/wide.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A folder for one test or case, removed at the end of the scope. The process id keeps concurrent
// runs apart and the tick count varies the name within a run. Two made in the same tick would
// share a folder, so the tests keep one alive at a time.
class Folder {
 public:
  Folder() {
    path_ =
        fs::temp_directory_path() / ("quilmara-regular-" + std::to_string(GetCurrentProcessId()) +
                                     "-" + std::to_string(GetTickCount64()));
    fs::create_directories(path_);
  }
  ~Folder() {
    // The error code keeps remove_all from throwing out of the destructor, for instance when a
    // file is still open.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The functions under test are given UTF-8. `path.string()` would not do, since its encoding
// depends on the library and the system.
std::string utf8(const fs::path& path) {
  return fromWide(path.native());
}

fs::path textFile(const fs::path& folder) {
  // Binary mode writes the 10 bytes as they stand; text mode would put another `\r` before each
  // `\n`.
  std::ofstream(folder / "text", std::ios::binary) << "one\r\ntwo\r\n";
  return folder / "text";
}

// One row of the table. Unlike a path, the string from `make` can also carry names that lie in no
// folder, such as a device or a pipe.
struct Case {
  const char* name;
  std::function<std::string(const fs::path& folder)> make;  // the path, in UTF-8
  std::size_t limit;
  Links links;
  FileKind kind;
  std::string bytes;
};

TEST(RegularFile, OnlyARegularFileIsReadAndNothingWaits) {
  // A pipe with a server waiting for its client: opening it would connect, reading would wait.
  const std::wstring pipeName =
      L"\\\\.\\pipe\\quilmara-regular-" + std::to_wstring(GetCurrentProcessId());
  // The handle is held until the test ends, so the pipe still exists when its case runs.
  const std::unique_ptr<void, decltype(&CloseHandle)> pipe(
      CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0,
                       nullptr),
      &CloseHandle);
  // CreateNamedPipeW reports failure with this value and not with null, so a null check would miss
  // it.
  ASSERT_NE(pipe.get(), INVALID_HANDLE_VALUE);
  // The limit of 5 falls right after the first line end: `one` and its `\r\n` make 5 bytes.
  const std::vector<Case> cases = {
      {"a regular file", [](const fs::path& f) { return utf8(textFile(f)); }, 100, Links::Refuse,
       FileKind::Regular, "one\r\ntwo\r\n"},
      {"a file larger than the limit", [](const fs::path& f) { return utf8(textFile(f)); }, 5,
       Links::Refuse, FileKind::Regular, "one\r\n"},
      {"a file named in other scripts",
       [](const fs::path& f) {
         // The accent and the check mark survive only if the name stays Unicode from the UTF-8
         // argument down to the opening of the file.
         const fs::path file = f / fs::path(u8"messages été ✓.txt");
         std::ofstream(file, std::ios::binary) << "x";
         return utf8(file);
       },
       100, Links::Refuse, FileKind::Regular, "x"},
      {"a folder", [](const fs::path& f) { return utf8(f); }, 100, Links::Follow, FileKind::Folder,
       ""},
      {"the null device", [](const fs::path&) { return std::string("NUL"); }, 100, Links::Follow,
       FileKind::Special, ""},
      {"a named pipe", [&](const fs::path&) { return fromWide(pipeName); }, 100, Links::Follow,
       FileKind::Special, ""},
      {"nothing", [](const fs::path& f) { return utf8(f / "missing"); }, 100, Links::Follow,
       FileKind::Missing, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Folder folder;
    // The read runs on the test's own thread, so one that waited on the pipe would hang the test
    // rather than fail it.
    const FileRead read = readRegularFile(c.make(folder.path()), c.limit, c.links);
    EXPECT_EQ(read.kind, c.kind) << "error " << read.error;
    EXPECT_EQ(read.bytes, c.bytes);
  }
}

TEST(RegularFile, ALinkIsRefusedWhenAskedAndFollowedOtherwise) {
  const Folder folder;
  const fs::path target = textFile(folder.path());
  const fs::path link = folder.path() / "link";
  // Windows lets a process make symbolic links only with a privilege or in developer mode, so a
  // refusal skips the test.
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), 0)) {
    GTEST_SKIP() << "this system makes no symbolic links here (error " << GetLastError() << ")";
  }
  // Wine 8 makes the link but neither follows it nor opens it as a link.
  std::error_code error;
  // is_symlink looks at the link itself and is_regular_file at what it leads to, so both must hold
  // before the checks below mean anything. With the error code a failed query counts as false
  // instead of throwing.
  if (!fs::is_symlink(link, error) || !fs::is_regular_file(link, error)) {
    GTEST_SKIP() << "this system does not follow the symbolic link it made";
  }
  EXPECT_EQ(readRegularFile(utf8(link), 100, Links::Refuse).kind, FileKind::Link);
  EXPECT_EQ(fileKind(utf8(link), Links::Refuse).kind, FileKind::Link);
  const FileRead followed = readRegularFile(utf8(link), 100, Links::Follow);
  EXPECT_EQ(followed.kind, FileKind::Regular);
  EXPECT_EQ(followed.bytes, "one\r\ntwo\r\n");
}

TEST(RegularFile, TheKindOfAPathIsToldWithoutReadingIt) {
  const Folder folder;
  EXPECT_EQ(fileKind(utf8(textFile(folder.path())), Links::Refuse).kind, FileKind::Regular);
  EXPECT_EQ(fileKind(utf8(folder.path()), Links::Refuse).kind, FileKind::Folder);
  // The name goes in as it stands, because NUL is a device and not an entry of the test's folder.
  EXPECT_EQ(fileKind("NUL", Links::Follow).kind, FileKind::Special);
  EXPECT_EQ(fileKind(utf8(folder.path() / "missing"), Links::Refuse).kind, FileKind::Missing);
}

}  // namespace
}  // namespace platform
