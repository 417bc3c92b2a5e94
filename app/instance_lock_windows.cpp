/*
 * Holds an exclusive lock on one byte of a file while the handle in handle_ stays open. leaveNote
 * writes through that handle, so it needs a tryTake that returned Taken, and it uses created_ from
 * there to decide whether a failed write removes the file.
 */
#include <windows.h>

#include <system_error>

#include "app/instance_lock.h"
#include "platform/system_error.h"

namespace app {
namespace {

// The lock covers one byte far past any note: Windows' locks are mandatory, and a later start
// must still read the note.
constexpr DWORD kLockedByteHigh = 0x40000000;

HANDLE handleOf(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// Not constexpr, because a reinterpret_cast is not allowed in a constant expression.
const std::intptr_t kNoFile = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);

}  // namespace

InstanceLock::InstanceLock(std::filesystem::path file) : file_(std::move(file)), handle_(kNoFile) {}

InstanceLock::~InstanceLock() {
  release();
}

void InstanceLock::release() {
  if (handle_ == kNoFile) return;
  OVERLAPPED at{};
  at.OffsetHigh = kLockedByteHigh;
  // Names the same single byte that tryTake locked. Unlocking explicitly frees it at once, whereas
  // the system may take a while to drop a lock left to CloseHandle.
  UnlockFileEx(handleOf(handle_), 0, 1, 0, &at);
  CloseHandle(handleOf(handle_));
  handle_ = kNoFile;
}

InstanceLock::Outcome InstanceLock::tryTake() {
  release();
  std::error_code folderError;
  std::filesystem::create_directories(file_.parent_path(), folderError);
  // Not inherited: a process we start (an installer) must not hold the lock.
  const HANDLE file = CreateFileW(file_.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error_ = platform::systemMessage(static_cast<int>(GetLastError()));
    return Outcome::Unavailable;
  }
  // OPEN_ALWAYS sets ERROR_ALREADY_EXISTS even on success when the file was there, so it is read
  // before another call replaces it.
  created_ = GetLastError() != ERROR_ALREADY_EXISTS;
  OVERLAPPED at{};
  at.OffsetHigh = kLockedByteHigh;
  // Locking a byte beyond the end is allowed and does not make the file grow.
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD code = GetLastError();
    CloseHandle(file);
    if (code == ERROR_LOCK_VIOLATION) return Outcome::HeldElsewhere;
    error_ = platform::systemMessage(static_cast<int>(code));
    return Outcome::Unavailable;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return Outcome::Taken;
}

bool InstanceLock::leaveNote(const std::string& note) {
  const HANDLE file = handleOf(handle_);
  const std::string line = note + "\n";
  DWORD written = 0;
  LARGE_INTEGER start{};
  // SetEndOfFile cuts at the current position, so moving to the start first empties the file and
  // no tail of a longer note remains.
  if (SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && SetEndOfFile(file) &&
      WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
      written == line.size()) {
    return true;
  }
  // Read before release, whose own calls may replace the last error.
  error_ = platform::systemMessage(static_cast<int>(GetLastError()));
  release();
  if (created_) DeleteFileW(file_.c_str());
  return false;
}

}  // namespace app
