/*
 * Repeats a check with growing pauses until it holds or the deadline passes.
 */
#include "tests/support/poll.h"

#include <algorithm>

namespace testsupport {

bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::chrono::microseconds pause = 500us;
  // The condition is asked before the clock, so it is tried at least once even with a timeout of
  // zero.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pauseBetweenPolls(pause);
    // The pauses run 0.5, 1, 2, 4, 8, 16 and then 20 ms.
    pause = std::min(pause * 2, std::chrono::microseconds(20ms));
  }
  return true;
}

}  // namespace testsupport
