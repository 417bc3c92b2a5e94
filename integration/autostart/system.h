// What the operating system reports: the running executable and the texts of its error codes.
#pragma once

#include <stdexcept>
#include <string>

namespace autostart {

// The system's message for `code` (errno on Linux, a Windows error code on Windows), trimmed.
std::string systemMessage(int code);

// A failed system call; what() is the system's message then " (os error <code>)".
class OsError : public std::runtime_error {
 public:
  explicit OsError(int code)
      : std::runtime_error(systemMessage(code) + " (os error " + std::to_string(code) + ")"),
        code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// The full path of the running executable as the system reports it, not made canonical.
// Throws OsError when the system cannot tell.
std::string runningExecutablePath();

}  // namespace autostart
