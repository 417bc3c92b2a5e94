#include "app/command_line.h"

namespace app {

StartRequest startRequest(const std::vector<std::string>& arguments) {
  using app::PowerRequest;
  StartRequest request{"reveal", std::nullopt};
  for (const std::string& argument : arguments) {
    // A toggle of a program that was not running is a plain start.
    if (argument == "--toggle") request = {"toggle", std::nullopt};
    if (argument == "--pause") request = {"pause", PowerRequest::Pause};
    if (argument == "--resume") request = {"resume", PowerRequest::Resume};
  }
  return request;
}

}  // namespace app
