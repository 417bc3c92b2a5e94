// Proportional set size (PSS) of a process and all of its descendants, from /proc, by kind of
// process: the program itself and the web engine's helpers by their --type (renderer, gpu-process,
// zygote, utility).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace process_memory {

struct Breakdown {
  std::map<std::string, long> byKind;  // KiB; renderers numbered in the order they started
  double totalMiB() const;
};

Breakdown ofTree(long pid);

// `root` and its descendants, in the order of their ids, which is the order they started in.
std::vector<long> treeOf(long root);

}  // namespace process_memory
