// The actions on one listed application and their effects on the process
// table, the palette's list and its fade; the Finder script.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>

#include <fstream>
#include <functional>

#include "platform/framework/PictureData.h"
#include "platform/host/Host.h"
#include "tests/PaletteFixture.h"

namespace qb::test {
namespace {

// Every test starts with three applications listed after the program's own process, and with the
// palette opened at rest.
class PaletteActionsTest : public PaletteTest {
 protected:
  void SetUp() override {
    PaletteTest::SetUp();
    AddApps(3);  // the list: the program itself, App0, App1, App2
    OpenRestingPalette();
  }
  // Mode 2 of the fade-out timer is read as fading out. Tests put it back to 0 between steps so
  // the next check starts from a palette that is not fading.
  bool FadingOut() { return Pal().FadeOutTimer->Mode() == 2; }
  std::vector<int> Listed() {
    std::vector<int> pids;
    for (const auto& r : Pal().ProcessInfoArr) pids.push_back(r->ProcessID);
    return pids;
  }
};

// ShowAppMethod takes a list index, and index 0 is the program itself. Index 2 is therefore App1,
// which is why the launch names AppBundle(1) and the shown pid is AppPid(1).
TEST_F(PaletteActionsTest, BringingForwardOpensTheBundleShowsTheProcessAndFadesOutUnlessOption) {
  const int walked = sim.BackgroundTaskCount();
  Pal().ShowAppMethod(2);
  EXPECT_EQ(sim.Details("launch"), std::vector<std::string>{AppBundle(1)});
  EXPECT_EQ(sim.Last("launch").value, 1) << "with activation";
  EXPECT_EQ(sim.Pids("visible"), std::vector<int>{AppPid(1)});
  EXPECT_EQ(sim.Last("visible").value, 1);
  EXPECT_TRUE(FadingOut());
  // The background task count rises by 4, one for each listed process: the program's own and the
  // three applications.
  EXPECT_EQ(sim.BackgroundTaskCount() - walked, 4) << "once per process walked";

  // Holding Option still launches (the count reaches 2) but leaves the palette unfaded.
  Pal().FadeOutTimer->SetMode(0);
  sim.SetModifiers({.option = true});
  Pal().ShowAppMethod(1);
  EXPECT_EQ(sim.Count("launch"), 2);
  EXPECT_FALSE(FadingOut()) << "with Option the palette stays";

  // Without a file only the process is shown.
  sim.ReleaseModifiers();
  // Index 3 is App2. With its file cleared there is no launch, so the count stays 2, and only its
  // process is made visible.
  Pal().ProcessInfoArr[3]->AppFile = nullptr;
  Pal().ShowAppMethod(3);
  EXPECT_EQ(sim.Count("launch"), 2);
  EXPECT_EQ(sim.Pids("visible").back(), AppPid(2));
  EXPECT_TRUE(FadingOut());
}

// Indexes -1, 4 and 1000 lie outside the four-entry list, and 3 names App2, whose process was
// removed. Neither these nor the actions on App2's pid, nor Minimize on App0, may log anything,
// start a fade or change the list. App2 therefore stays listed.
TEST_F(PaletteActionsTest, AnIndexOutsideTheListOrAVanishedApplicationDoesNothing) {
  sim.RemoveProcess(AppPid(2));
  for (int index : {-1, 4, 1000, 3}) {
    SCOPED_TRACE(index);
    Pal().ShowAppMethod(index);
  }
  for (const char* action : {"Quit Application", "Kill Process", "Hide Application"})
    Pal().ProcessActionMethod(AppPid(2), action);
  Pal().ProcessActionMethod(AppPid(0), "Minimize");
  EXPECT_TRUE(sim.Log().empty());
  EXPECT_FALSE(FadingOut());
  EXPECT_EQ(Listed(), (std::vector<int>{kOwnPid, AppPid(0), AppPid(1), AppPid(2)}));
}

TEST_F(PaletteActionsTest, QuitTakesTheRecordOffAtOnceWithoutHighlightAndLeavesThePaletteOpen) {
  // The process ignores the quit, yet its record must still leave the list at once.
  sim.SetQuitIgnored(AppPid(0));  // it may refuse, or ask to save first
  PointAt(IconX(1), IconY());
  // Four cells of 130 make 520, plus 30 of margins, giving 550. One record fewer gives 550 - 130 =
  // 420, as checked below.
  ASSERT_EQ(Pal().Width(), 550);  // four cells of 130 and the margins
  Pal().ProcessActionMethod(AppPid(0), "quit application");
  EXPECT_EQ(sim.Pids("quit"), std::vector<int>{AppPid(0)});
  EXPECT_EQ(Listed(), (std::vector<int>{kOwnPid, AppPid(1), AppPid(2)}));
  EXPECT_FALSE(Pal().RefreshValue);
  EXPECT_EQ(Pal().Width(), 420) << "one cell narrower";
  EXPECT_FALSE(FadingOut());
  const int cell = 130;
  // Samples a point 7 pixels in from each remaining cell's lower-right corner. Grey 50 there would
  // be the highlight, which must be absent even though the pointer still rests over a cell.
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(QColor(Pal().MainPic->Data().image.pixel(kMargin + i * cell + cell - 7,
                                                       kMargin + cell - 7)),
              QColor(50, 50, 50))
        << "no highlight on icon " << i;
}

// A kill fades the palette out whether or not it fails. A failure adds a message with the error
// number appended, and the killed application stays listed.
TEST_F(PaletteActionsTest, KillFadesOutAndReportsAFailureByItsNumber) {
  Pal().ProcessActionMethod(AppPid(0), "Kill Process");
  EXPECT_EQ(sim.Pids("kill"), std::vector<int>{AppPid(0)});
  EXPECT_EQ(sim.Count("msgbox"), 0);
  EXPECT_TRUE(FadingOut());

  Pal().FadeOutTimer->SetMode(0);
  sim.SetKillError(AppPid(1), 1);
  Pal().ProcessActionMethod(AppPid(1), "Kill Process");
  EXPECT_EQ(sim.Details("msgbox"), std::vector<std::string>{"Can't kill the process. 1"});
  EXPECT_TRUE(FadingOut());
  EXPECT_EQ(Listed().size(), 4u) << "a killed application stays listed";
}

// The handler runs while the message box is up. Inside it, 8000 ms of time and a click on the
// close box must cause no fade, no change of window level and no hiding of the palette.
TEST_F(PaletteActionsTest, AFailedKillsMessageWaitsForItsOkBeforeThePaletteFadesOut) {
  sim.SetKillError(AppPid(1), EPERM);
  int boxes = 0;
  sim.WhileMsgBoxUp([&](const std::string& text) {
    ++boxes;
    EXPECT_EQ(text, "Can't kill the process. " + std::to_string(EPERM));
    // Long past the idle countdown, and a click on the close box: the palette
    // stays as it was while the box waits.
    sim.Advance(8000);
    sim.ClickWindow("ProcessWin", 8, 8);
    EXPECT_FALSE(FadingOut());
    EXPECT_TRUE(sim.Levels("ProcessWin").empty());
    ASSERT_NE(sim.FindWindow("ProcessWin"), nullptr);
    EXPECT_TRUE(sim.FindWindow("ProcessWin")->visible);
  });
  // The kill runs through Runtime::Dispatch, and the box handler above must fire exactly once
  // during it.
  Runtime::Dispatch([&] { Pal().ProcessActionMethod(AppPid(1), "Kill Process"); });
  EXPECT_EQ(boxes, 1);
  EXPECT_TRUE(FadingOut());
  // One more second of simulated time finishes the fade, leaving no ProcessWin.
  sim.Advance(1000);
  EXPECT_EQ(Existing<ProcessWin>(), nullptr);
  // The palette's fade-out came after the OK.
  std::vector<std::string> order;
  // The palette's transparency events are renamed "fade", and repeats of the same kind in a row
  // are collapsed. Many fade steps thus count as one, and only the order of kill, box, OK and fade
  // is compared.
  for (const auto& e : sim.Log()) {
    const std::string k = e.kind == "transparency" && e.detail == "ProcessWin" ? "fade" : e.kind;
    if ((k == "kill" || k.starts_with("msgbox") || k == "fade") && (order.empty() || order.back() != k))
      order.push_back(k);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"kill", "msgbox", "msgbox.ok", "fade"}));
}

// Hide makes App1 invisible and fades the palette out. Hide Others makes every other listed
// process invisible, the program's own included, marks the program hidden, and does not fade.
TEST_F(PaletteActionsTest, HideHidesThatProcessAndFadesOutHideOthersHidesEveryOtherOne) {
  Pal().ProcessActionMethod(AppPid(1), "Hide Application");
  EXPECT_EQ(sim.Pids("visible"), std::vector<int>{AppPid(1)});
  EXPECT_EQ(sim.Last("visible").value, 0);
  EXPECT_TRUE(FadingOut());

  Pal().FadeOutTimer->SetMode(0);
  sim.ClearLog();
  Pal().HideOthersActionMethod(AppPid(1));
  EXPECT_EQ(sim.Pids("visible"), (std::vector<int>{kOwnPid, AppPid(0), AppPid(2)}));
  EXPECT_EQ(sim.Values("visible"), (std::vector<int>{0, 0, 0}));
  EXPECT_TRUE(sim.ProgramHidden());
  EXPECT_FALSE(FadingOut());
}

// A listed program ends and another one gets its pid before the user acts on
// its icon: nothing the palette offers reaches the newcomer, nothing is said,
// and the next listing shows the newcomer as itself.
TEST_F(PaletteActionsTest, AProgramThatEndedLeavesTheOneThatGotItsPidAlone) {
  const std::string other = "/usr/bin/other";
  struct Row {
    const char* what;
    std::function<void()> act;
  };
  // Builds an action that presses and releases the secondary button over icon 1 and picks the
  // named popup item. The ASSERT returns only from that inner lambda.
  auto menu = [this](const char* item) {
    return [this, item] {
      PointAt(IconX(1), IconY());
      sim.Press(2);
      sim.Release(2);
      ASSERT_TRUE(sim.ChoosePopupItem(item));
    };
  };
  const Row rows[] = {
      {"Quit Application", menu("Quit Application")},
      {"Kill Process", menu("Kill Process")},
      {"Hide Application", menu("Hide Application")},
      {"Hide Others", menu("Hide Others")},
      {"Reveal in Finder", menu("Reveal in Finder")},
      {"bring forward", [this] { Pal().ShowAppMethod(1); }},
      {"quit badge", [this] { Pal().ProcessActionMethod(AppPid(0), "Quit Application"); }},
      {"Option-click", [this] {
         Pal().ShowAppMethod(1);
         Pal().HideOthersActionMethod(AppPid(0));
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Each row ends App0 and starts a newcomer under the same pid with another path. It then shows
    // the palette again without rebuilding its list, so the record still describes the program
    // that ended.
    sim.RemoveProcess(AppPid(0));
    sim.AddProcess(AppPid(0), other);
    Pal().Show();
    Pal().FadeOutTimer->SetMode(0);
    sim.ClearLog();
    r.act();
    // No action of any kind may reach the newcomer: nothing is logged, it stays visible, and the
    // four-entry list is unchanged.
    for (const char* kind : {"quit", "kill", "visible", "launch", "script", "msgbox"})
      EXPECT_EQ(sim.Count(kind), 0) << kind;
    ASSERT_NE(sim.Process(AppPid(0)), nullptr);
    EXPECT_TRUE(sim.Process(AppPid(0))->visible);
    EXPECT_EQ(Listed(), (std::vector<int>{kOwnPid, AppPid(0), AppPid(1), AppPid(2)}));
  }

  // A palette shown after closing lists the newcomer last, with its own path, and a kill then
  // reaches it.
  Pal().Close();
  Instance<ProcessWin>().Show();
  ASSERT_EQ(Listed(), (std::vector<int>{kOwnPid, AppPid(1), AppPid(2), AppPid(0)}));
  EXPECT_EQ(Pal().ProcessInfoArr[3]->Path, other);
  Pal().ProcessActionMethod(AppPid(0), "Kill Process");
  EXPECT_EQ(sim.Pids("kill"), std::vector<int>{AppPid(0)}) << "the newcomer, listed, is acted on";
}

TEST_F(PaletteActionsTest, TheFinderScriptQuotesEachNameAndRevealsThatExactItem) {
  namespace fs = std::filesystem;
  // The process id in the folder name keeps concurrent runs of this test apart.
  const fs::path base = fs::temp_directory_path() / ("qb-reveal-" + std::to_string(getpid()));
  fs::create_directories(base / "Docs");
  fs::create_directories(base / "Mail.app" / "Contents");
  // The third name holds a double quote and a backslash, which the script must escape.
  for (const char* name : {"notes.txt", "report.APP", "say \"hi\" \\ bye"})
    std::ofstream(base / "Docs" / name).close();
  // The folders above the test's own, from the inside out.
  std::string outer;
  // Walks the path's parts from the innermost outward, skipping empty ones and the root. For a
  // base of /tmp/qb-reveal-42 this gives ` of folder "qb-reveal-42" of folder "tmp"`.
  for (auto it = base.end(); it != base.begin();) {
    --it;
    if (!it->empty() && *it != "/") outer += " of folder \"" + it->string() + "\"";
  }
  struct Row {
    fs::path item;
    std::string phrase, specifier;
    bool folder;
  };
  // A directory is revealed as a folder. A name ending in .app, in any case (report.APP), is an
  // application file, and anything else is a document file. A backslash is put before each quote
  // and backslash in a name.
  const Row rows[] = {
      {base / "Mail.app", "reveal application file ", "\"Mail.app\"", false},
      {base / "Docs", "reveal folder ", "\"Docs\"", true},
      {base / "Docs" / "notes.txt", "reveal document file ", "\"notes.txt\" of folder \"Docs\"", false},
      {base / "Docs" / "report.APP", "reveal application file ", "\"report.APP\" of folder \"Docs\"", false},
      {base / "Docs" / "say \"hi\" \\ bye", "reveal document file ",
       "\"say \\\"hi\\\" \\\\ bye\" of folder \"Docs\"", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.item.string());
    auto file = New<FolderItem>(r.item);
    // The script's lines are joined with carriage returns, and the innermost item comes first,
    // followed by its folders outward.
    EXPECT_EQ(ProcessWin::RevealScript(file), "tell application \"Finder\"\ractivate \r" + r.phrase +
                                                  r.specifier + outer + "\rend tell ");
    const size_t ran = sim.Scripts().size();
    Pal().AppleScriptRevealInFinderMethod(file);
    // Each reveal records one script command carrying the Reveal kind, the exact path, and whether
    // the item is a folder.
    ASSERT_EQ(sim.Scripts().size(), ran + 1);
    EXPECT_EQ(sim.Scripts().back().kind, ScriptCommand::Kind::Reveal);
    EXPECT_EQ(sim.Scripts().back().path, r.item.string());
    EXPECT_EQ(sim.Scripts().back().folder, r.folder);
  }
  // A null item runs no script, so the total stays at one per row.
  Pal().AppleScriptRevealInFinderMethod(nullptr);
  EXPECT_EQ(sim.Scripts().size(), std::size(rows));
  fs::remove_all(base);
}

// Two copies of one application: bringing one forward, from the palette or by
// a plain launch, leaves the other copy as it was.
TEST_F(PaletteTest, BringingOneCopyForwardLeavesTheOtherCopyAsItWas) {
  // Both processes run App0's executable, so they are two copies of one application.
  sim.AddProcess(AppPid(0), AppExe(0));
  sim.AddProcess(AppPid(1), AppExe(0));
  OpenRestingPalette();  // the list: the program itself, then the two copies
  struct Case {
    bool firstShown, secondShown;
    int index;  // 1: the first copy, 2: the second, -1: a plain launch
    bool firstAfter, secondAfter;
  };
  // In every case the copy brought forward ends up shown and the other copy keeps the state it
  // had. A plain launch of the bundle shows the first copy.
  for (const Case& c : {Case{false, true, 2, false, true}, Case{false, false, 2, false, true},
                        Case{false, false, 1, true, false}, Case{true, false, 1, true, false},
                        Case{false, false, -1, true, false}}) {
    SCOPED_TRACE(testing::Message() << "shown " << c.firstShown << c.secondShown << ", index "
                                    << c.index);
    sim.Process(AppPid(0))->visible = c.firstShown;
    sim.Process(AppPid(1))->visible = c.secondShown;
    if (c.index < 0) {
      EXPECT_TRUE(sim.Launch(AppBundle(0), true));
    } else {
      Pal().ShowAppMethod(c.index);
    }
    // Posted events are delivered before the visibility checks, so work queued by the launch or
    // the palette is counted.
    sim.DeliverPosted();
    EXPECT_EQ(sim.Process(AppPid(0))->visible, c.firstAfter);
    EXPECT_EQ(sim.Process(AppPid(1))->visible, c.secondAfter);
    Pal().FadeOutTimer->SetMode(0);
  }
}

}  // namespace
}  // namespace qb::test
