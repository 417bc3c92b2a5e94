// CPU time of this process and all of its descendants (the web engine's processes), from /proc.
#pragma once

#include <functional>

namespace flash_bench {

// CPU time the process tree used while `run` ran, as a share of one core over that wall time:
// this process's tree, or that of process `root`.
double shareOfOneCore(const std::function<void()>& run);
double shareOfOneCore(long root, const std::function<void()>& run);
// How many processes the tree holds now.
int treeSize();

}  // namespace flash_bench
