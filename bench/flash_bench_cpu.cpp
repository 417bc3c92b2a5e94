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

namespace flash_bench {

namespace {

namespace fs = std::filesystem;

bool isNumber(const std::string& name) {
  return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

// The parent of `pid`, from the field after the parenthesised command name of its stat line.
long parentOf(const fs::path& processDir) {
  std::ifstream in(processDir / "stat");
  std::string line;
  std::getline(in, line);
  const auto close = line.rfind(')');
  if (close == std::string::npos) return -1;
  char state = 0;
  long parent = -1;
  if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) != 2) return -1;
  return parent;
}

std::vector<long> processTree() {
  std::map<long, std::vector<long>> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (isNumber(name)) children[parentOf(entry.path())].push_back(std::stol(name));
  }
  std::vector<long> tree{static_cast<long>(getpid())};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (long child : children[tree[i]]) tree.push_back(child);
  }
  return tree;
}

// Nanoseconds each thread of the tree has run, keyed by thread id.
std::map<long, double> threadTimes() {
  std::map<long, double> times;
  for (long pid : processTree()) {
    std::error_code error;
    const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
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
  const auto before = threadTimes();
  const auto start = std::chrono::steady_clock::now();
  run();
  const std::chrono::duration<double, std::nano> wall = std::chrono::steady_clock::now() - start;
  double used = 0;
  for (const auto& [tid, ns] : threadTimes()) {
    const auto earlier = before.find(tid);
    used += earlier == before.end() ? ns : ns - earlier->second;
  }
  return used / wall.count();
}

int treeSize() {
  return static_cast<int>(processTree().size());
}

}  // namespace flash_bench
