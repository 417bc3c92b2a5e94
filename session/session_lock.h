// Whether the user's screen is locked or its screen saver runs: one implementation per system.
#pragma once

#include <memory>

namespace session {

class SessionLock {
 public:
  // Made on the event loop's thread, which also asks it.
  static std::unique_ptr<SessionLock> create();
  virtual ~SessionLock() = default;

  // Asks the system now, cheaply. What cannot be read counts as not locked.
  virtual bool locked() = 0;
};

}  // namespace session
