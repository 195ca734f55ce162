// The main screen among the monitors RandR reports.
#include <gtest/gtest.h>

#include "platform/host/desktop/rules/MainMonitor.h"

namespace qb::rules {
namespace {

// A primary monitor wins wherever it is listed, but only if it has a size. Otherwise the one
// starting at 0,0 wins, then the first listed. With no monitors, or only ones of zero width or
// height, the root area passed in is returned.
TEST(MainMonitor, ThePrimaryElseTheOneAtTheOriginElseTheFirstElseTheRoot) {
  const Area root{0, 0, 2304, 900};
  // external starts at x 1024, where laptop's 1024-pixel width ends, so external's 1280 brings the
  // total to the root's 2304.
  const Area laptop{0, 0, 1024, 768}, external{1024, 100, 1280, 800}, third{2304, 0, 800, 600};
  struct Row {
    const char* what;
    std::vector<Monitor> monitors;
    Area main;
  };
  const Row rows[] = {
      {"the primary, away from the origin", {{laptop, false}, {external, true}}, external},
      {"the primary, listed last", {{third, false}, {laptop, false}, {external, true}}, external},
      {"none primary: the one at the origin", {{external, false}, {laptop, false}}, laptop},
      {"none primary, none at the origin: the first", {{external, false}, {third, false}}, external},
      {"a primary of no size does not count", {{{1024, 0, 0, 0}, true}, {external, false}, {laptop, false}},
       laptop},
      {"no monitor: the root", {}, root},
      {"only monitors of no size: the root", {{{0, 0, 0, 768}, true}}, root},
  };
  for (const Row& r : rows) EXPECT_EQ(MainMonitor(r.monitors, root), r.main) << r.what;
}

}  // namespace
}  // namespace qb::rules
