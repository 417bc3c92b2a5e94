// The words a start takes on its command line. Without one, a later start brings the running
// program to the front; with --toggle, --pause or --resume it changes the running program's
// flashing instead, without showing its window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/power_request.h"

namespace app {

struct StartRequest {
  std::string word;                          // what a running program is asked over its socket
  std::optional<app::PowerRequest> atStart;  // what this start does when none runs
};

// The last of --toggle, --pause and --resume wins; other arguments are left to others.
StartRequest startRequest(const std::vector<std::string>& arguments);

}  // namespace app
