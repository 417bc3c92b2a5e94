// Running a program to its end, for tests that drive tools and helper programs.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

struct Finished {
  int status = -1;     // the exit status; -1 when a signal ended it or it overran its time
  std::string output;  // what it wrote to standard output
  std::string errors;  // what it wrote to standard error
};

// Runs `argv` (the program looked up in PATH) with no input, and waits for its end; one that
// outlives `timeout` is killed. Throws std::runtime_error when it cannot start.
Finished runToEnd(const std::vector<std::string>& argv,
                  std::chrono::milliseconds timeout = std::chrono::minutes(2));

// Runs `argv` to its end; throws std::runtime_error unless it exits with status 0.
void run(const std::vector<std::string>& argv);

}  // namespace testsupport
