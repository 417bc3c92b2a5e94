// The authority on "a program already runs for this data folder": an exclusive lock on a file
// inside the folder. It does not depend on the environment (a start with and one without a
// runtime folder meet here), and the system drops it when its holder ends, however it ends, so a
// crash leaves nothing that two later starts could both clear. The holder writes where it
// listens into the file, for later starts to read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace app {

class InstanceLock {
 public:
  enum class Outcome {
    Taken,          // this process holds the lock until it is destroyed
    HeldElsewhere,  // another process holds it
    Unavailable,    // the file cannot be opened or created: error() says why
  };

  explicit InstanceLock(std::filesystem::path file);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Tries once, without waiting. Creates the folder and the file when they are missing.
  Outcome tryTake();
  // While taken: replaces the file's text with `note`. When it cannot be written, the lock is
  // released, a file this process created is removed again (a folder that takes no writes is
  // left as it was) and false is returned, error() saying why.
  bool leaveNote(const std::string& note);
  // The note that the holder left; "" when there is none (yet).
  std::string note() const;
  const std::string& error() const { return error_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  void release();

  std::filesystem::path file_;
  std::intptr_t handle_;
  bool created_ = false;
  std::string error_;
};

}  // namespace app
