#pragma once
// Which monitor is the main screen, from what RandR says of the monitors.
#include <vector>

namespace qb::rules {

struct Area {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Area&) const = default;
};

struct Monitor {
  Area area;
  bool primary = false;
};

// The primary monitor; with none marked primary, the one at the desktop's
// origin, else the first; with no monitor (of any size) at all, the whole root.
Area MainMonitor(const std::vector<Monitor>& monitors, const Area& root);

}  // namespace qb::rules
