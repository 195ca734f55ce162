/*
 * Picks the main screen area from RandR monitors. Monitors with zero or negative width or height
 * are dropped first; if none remain the whole root is returned. Among the rest, a primary one
 * wins, else one covering the point (0,0), else the first in the given order.
 */
#include "platform/host/desktop/rules/MainMonitor.h"

#include <algorithm>

namespace qb::rules {

Area MainMonitor(const std::vector<Monitor>& monitors, const Area& root) {
  std::vector<Monitor> shown;
  std::copy_if(monitors.begin(), monitors.end(), std::back_inserter(shown),
               [](const Monitor& m) { return m.area.width > 0 && m.area.height > 0; });
  if (shown.empty()) return root;
  auto primary = std::find_if(shown.begin(), shown.end(), [](const Monitor& m) { return m.primary; });
  if (primary != shown.end()) return primary->area;
  auto atOrigin = std::find_if(shown.begin(), shown.end(), [](const Monitor& m) {
    // The origin must lie inside the half-open area: x=0 and width 1920 qualifies, x=-1920 and
    // width 1920 ends at 0 and does not.
    return m.area.x <= 0 && 0 < m.area.x + m.area.width && m.area.y <= 0 &&
           0 < m.area.y + m.area.height;
  });
  return atOrigin != shown.end() ? atOrigin->area : shown.front().area;
}

}  // namespace qb::rules
