// The system's own words for its error codes.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// The system's message for `code` (errno on POSIX, a Windows error code on Windows), without
// surrounding white space; "Unknown error <code>" when the system has none.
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

}  // namespace platform
