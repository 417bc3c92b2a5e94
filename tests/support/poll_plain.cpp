/*
 * Makes the pause between two polls a plain sleep.
 */
#include <thread>

#include "tests/support/poll.h"

namespace testsupport {

void pauseBetweenPolls(std::chrono::microseconds pause) {
  std::this_thread::sleep_for(pause);
}

}  // namespace testsupport
