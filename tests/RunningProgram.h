#pragma once
// A program past its start-up: the splash has closed, the activation watcher
// runs, and no palette is open.
#include <gtest/gtest.h>

#include <iterator>

#include "activation/CheckVisibleTimerWin.h"
#include "activation/OptionFunctionWin.h"
#include "core/GlobalModule.h"
#include "core/PrefClass.h"
#include "palette/ProcessWin.h"
#include "palette/ToolTipWin.h"
#include "platform/framework/Application.h"
#include "tests/ProgramFixture.h"

namespace qb::test {

class RunningProgramTest : public ProgramTest {
 protected:
  // A later start, with the default preferences on disk.
  void StartUp() {
    WritePrefBytes(kDefaultPref);
    Start();
    // The splash fades in and out; a palette shown at its close idles out.
    sim.Advance(10000);
    ASSERT_NE(Existing<CheckVisibleTimerWin>(), nullptr);
    ASSERT_EQ(Existing<ProcessWin>(), nullptr);
    ASSERT_EQ(Existing<OptionFunctionWin>(), nullptr);
    sim.ClearLog();
  }

  // A palette (and its strip) opened as the program's activation opens one,
  // faded in.
  ProcessWin& OpenPalette() {
    Runtime::Dispatch([] { Instance<ProcessWin>().Show(); });
    sim.Advance(200);
    return *Existing<ProcessWin>();
  }

  void Hold(bool command, bool option, bool control, bool shift) {
    sim.SetModifiers(HostModifiers{command, option, control, shift});
  }
  void HoldDefaultChord() { Hold(true, true, true, false); }

  static PrefClass& Pref() { return *GlobalModule::MyPref; }
};

}  // namespace qb::test
