/*
 * Reads the lock file's first line, without the newline leaveNote appended.
 */
#include <fstream>

#include "app/instance_lock.h"

namespace app {

std::string InstanceLock::note() const {
  std::ifstream in(file_, std::ios::binary);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace app
