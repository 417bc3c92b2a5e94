// Waiting for a condition with a deadline, never for a fixed time.
#pragma once

#include <chrono>
#include <functional>

namespace testsupport {

using namespace std::chrono_literals;

// Polls `done` until it holds or `timeout` passes; returns whether it held. Between polls the
// thread's Qt events are processed, so that answers from pages and child processes arrive.
bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s);

}  // namespace testsupport
