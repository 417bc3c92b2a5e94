// Waiting for a condition with a deadline, never for a fixed time.
#pragma once

#include <chrono>
#include <functional>

namespace testsupport {

using namespace std::chrono_literals;

// Polls `done` until it holds or `timeout` passes; returns whether it held. Quick answers are
// seen at once; slow conditions are not asked for in a tight loop.
bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s);

// What the thread does between two polls for about `pause`: in the Qt tests it processes the
// thread's Qt events, so that answers from pages and child processes arrive (poll_qt.cpp);
// elsewhere it sleeps (poll_plain.cpp).
void pauseBetweenPolls(std::chrono::microseconds pause);

}  // namespace testsupport
