// The monitors as the setup step and the pages see them, in physical pixels.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace windowshell {

struct Monitor {
  std::string name;
  int x = 0, y = 0;                // physical pixels
  unsigned width = 0, height = 0;  // physical pixels
  int workX = 0, workY = 0;
  unsigned workWidth = 0, workHeight = 0;
  double scaleFactor = 1.0;
  double refreshRate = 0;  // Hz, as the system reports it; 0 when it does not
};

// The primary monitor, or nothing while the system reports no screen at all.
std::optional<Monitor> primaryMonitor();

// Every connected monitor, the primary one first.
std::vector<Monitor> allMonitors();

}  // namespace windowshell
