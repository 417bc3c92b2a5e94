// CPU of the program's processes while it flashes once a second, on each drawing path, beside
// the bare engine showing the same page with the same flashes, all under a private X server.
#pragma once

namespace flash_bench {

void cpuWhileFlashingOnEachPath(int seconds);

}  // namespace flash_bench
