// Whether the user told the system not to be disturbed: one implementation per system.
#pragma once

#include <memory>

namespace session {

class DoNotDisturb {
 public:
  // Made on the event loop's thread, which also asks it.
  static std::unique_ptr<DoNotDisturb> create();
  virtual ~DoNotDisturb() = default;

  // Asks the system now, cheaply. What cannot be read counts as not asked.
  virtual bool asked() = 0;
};

}  // namespace session
