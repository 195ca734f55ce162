// Faults the long random run found, each kept as the shortest sequence that
// showed it.
#include <gtest/gtest.h>

#include <string>

#include "tests/RunningProgram.h"

namespace qb::test {
namespace {

class RegressionTest : public RunningProgramTest {
 protected:
  int Created(const std::string& cls) const {
    int n = 0;
    for (const std::string& d : sim.Details("window.create")) n += d == cls;
    return n;
  }
};

// The window manager's close request (the frameless palette's close box)
// closed the palette at once but left its strip on the screen, with no palette.
TEST_F(RegressionTest, ClosingThePaletteFromTheWindowManagerTakesItsStrip) {
  StartUp();
  OpenPalette();
  sim.RequestClose("ProcessWin");
  EXPECT_EQ(Existing<ProcessWin>(), nullptr);
  EXPECT_FALSE(GlobalModule::ShowValue);
  EXPECT_EQ(Existing<OptionFunctionWin>(), nullptr);
  EXPECT_EQ(sim.FindWindow("OptionFunctionWin"), nullptr);
}

// A strip the window manager closed came back at the palette's next fade
// tick as a new, opaque strip in the screen's top left corner, far from its
// palette.
TEST_F(RegressionTest, AStripClosedByTheWindowManagerStaysClosed) {
  StartUp();
  OpenPalette();
  sim.RequestClose("OptionFunctionWin");
  ASSERT_EQ(Existing<OptionFunctionWin>(), nullptr);
  sim.ClearLog();

  Existing<ProcessWin>()->CloseMethod();
  sim.Advance(1000);
  EXPECT_EQ(Existing<ProcessWin>(), nullptr);
  EXPECT_EQ(Created("OptionFunctionWin"), 0);
}

}  // namespace
}  // namespace qb::test
