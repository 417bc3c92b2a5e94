// Ending another process of ours at once, as the system ends a process it must stop.
#pragma once

#include <cstdint>

namespace platform {

// Ends process `pid` without letting it clean up. False when there is no such process or it may
// not be ended.
bool endProcess(std::int64_t pid);

}  // namespace platform
