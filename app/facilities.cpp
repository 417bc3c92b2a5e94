#include "app/facilities.h"

namespace app {

std::vector<windowshell::Facility> facilities() {
  return {};
}

}  // namespace app
