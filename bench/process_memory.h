// Proportional set size (PSS) of a process and all of its descendants, from /proc, by kind of
// process: the program itself and the web engine's helpers by their --type (renderer, gpu-process,
// zygote, utility).
#pragma once

#include <map>
#include <string>

namespace process_memory {

struct Breakdown {
  std::map<std::string, long> byKind;  // KiB; renderers numbered in the order they started
  double totalMiB() const;
};

Breakdown ofTree(long pid);

}  // namespace process_memory
