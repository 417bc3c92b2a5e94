/*
 * Adds up the memory of a process tree from text files in /proc. ofTree takes the ids that treeOf
 * gathers from each process's parent, names each one's kind from its command line and adds its PSS
 * to that kind's sum. Nothing is locked, so a process may end between two reads; the readers then
 * fall back to defaults.
 */
#include "bench/process_memory.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace process_memory {
namespace {

namespace fs = std::filesystem;

bool isNumber(const std::string& name) {
  return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

// The command name sits in parentheses and may itself hold spaces or ')', so parsing starts after
// the last ')': "12 (a) b) S 7" gives 7.
long parentOf(const fs::path& processDir) {
  std::ifstream in(processDir / "stat");
  std::string line;
  std::getline(in, line);
  const auto close = line.rfind(')');
  long parent = -1;
  char state = 0;
  if (close == std::string::npos ||
      std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) != 2) {
    return -1;
  }
  return parent;
}

long pssKiB(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(in, line)) {
    // The colon keeps longer names such as "Pss_Anon:" from matching; stol skips the padding and
    // stops before "kB".
    if (line.rfind("Pss:", 0) == 0) return std::stol(line.substr(4));
  }
  return 0;
}

std::string kindOf(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
  std::string argument;
  while (std::getline(in, argument, '\0')) {
    if (argument.rfind("--type=", 0) == 0) return argument.substr(7);
  }
  return "program";
}

}  // namespace

std::vector<long> treeOf(long root) {
  std::vector<std::pair<long, long>> parents;  // pid, parent
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (isNumber(name)) parents.emplace_back(std::stol(name), parentOf(entry.path()));
  }
  std::vector<long> tree{root};
  // The list grows while it is walked, so children found here have their own children looked up
  // later.
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (const auto& [pid, parent] : parents) {
      if (parent == tree[i]) tree.push_back(pid);
    }
  }
  return tree;
}

double Breakdown::totalMiB() const {
  long total = 0;
  for (const auto& [kind, kib] : byKind) total += kib;
  return static_cast<double>(total) / 1024.0;
}

Breakdown ofTree(long pid) {
  Breakdown breakdown;
  int renderers = 0;
  for (long member : treeOf(pid)) {
    std::string kind = kindOf(member);
    // Renderers get separate entries ("renderer 1", "renderer 2"); other processes of one kind
    // share a sum.
    if (kind == "renderer") kind += " " + std::to_string(++renderers);
    breakdown.byKind[kind] += pssKiB(member);
  }
  return breakdown;
}

}  // namespace process_memory
