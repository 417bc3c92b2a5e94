/*
 * Sums the run time of the threads in a process tree before and after a callable runs, and divides
 * the growth by the wall time. The tree is walked afresh for each snapshot, so processes started
 * during the run count too.
 */
#include "flash_bench_cpu.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/process_memory.h"

namespace flash_bench {

namespace {

namespace fs = std::filesystem;

std::vector<long> processTree() {
  return process_memory::treeOf(static_cast<long>(getpid()));
}

// Nanoseconds each thread of the tree has run, keyed by thread id.
std::map<long, double> threadTimes(long root) {
  std::map<long, double> times;
  for (long pid : process_memory::treeOf(root)) {
    std::error_code error;
    const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
    // A process gone since the tree was listed gives an empty range here instead of an exception.
    for (const auto& task : fs::directory_iterator(tasks, error)) {
      std::ifstream in(task.path() / "schedstat");
      double ns = 0;
      if (in >> ns) times[std::stol(task.path().filename().string())] = ns;
    }
  }
  return times;
}

}  // namespace

double shareOfOneCore(const std::function<void()>& run) {
  return shareOfOneCore(static_cast<long>(getpid()), run);
}

double shareOfOneCore(long root, const std::function<void()>& run) {
  const auto before = threadTimes(root);
  const auto start = std::chrono::steady_clock::now();
  run();
  const std::chrono::duration<double, std::nano> wall = std::chrono::steady_clock::now() - start;
  double used = 0;
  for (const auto& [tid, ns] : threadTimes(root)) {
    const auto earlier = before.find(tid);
    // A thread born during the run counts whole; one that ended before the second snapshot drops
    // out with its time. Two threads busy throughout give 2.0, not 1.
    used += earlier == before.end() ? ns : ns - earlier->second;
  }
  return used / wall.count();
}

int treeSize() {
  return static_cast<int>(processTree().size());
}

}  // namespace flash_bench
