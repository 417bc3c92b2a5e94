// Where this system keeps start at login: the current user's Run key on Windows, an XDG autostart
// entry on Linux. Every failure throws an exception whose what() is the text the page receives.
#pragma once

#include <memory>

#include "integration/autostart/login_record.h"

namespace autostart {

class LoginStore {
 public:
  virtual ~LoginStore() = default;
  virtual bool isEnabled() const = 0;
  virtual void enable() const = 0;
  virtual void disable() const = 0;
};

std::unique_ptr<LoginStore> openLoginStore(LoginRecord record);

}  // namespace autostart
