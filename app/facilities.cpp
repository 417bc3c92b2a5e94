#include "app/facilities.h"

namespace app {

std::vector<windowshell::Facility> facilities(const config::Configuration&) {
  return {};
}

}  // namespace app
