// The menu bar: two menus, their items, texts and shortcuts, built once.
#include <gtest/gtest.h>

#include "core/MenuBar1.h"
#include "tests/ProgramFixture.h"

namespace qb::test {
namespace {

using MenuBarTest = ProgramTest;

// Checks both menus' names and captions, and then each item's name, text, shortcut, kind and
// auto-enable flag, in order. A "-" text is a separator row with no shortcut.
TEST_F(MenuBarTest, FileAndEditMenusHoldTheirItemsInOrder) {
  Start();
  // The elaborated "class" is needed because the function MenuBar1 hides the class of the same
  // name in this scope.
  Ref<class MenuBar1> bar = MenuBar1();
  ASSERT_EQ(bar->Count(), 2);
  struct Row {
    const char* name;
    const char* text;
    const char* shortcut;
    MenuItem::Kind kind;
  };
  using K = MenuItem::Kind;
  // Besides Close and Quit, the File menu holds About and Preferences, told apart by their kinds:
  // QuitMenuItem, AppleMenuItem and PrefsMenuItem.
  const std::vector<Row> file = {{"CloseMenu", "Close Window", "Cmd+W", K::Normal},
                                 {"UntitledSeparator", "-", "", K::Normal},
                                 {"FileQuit", "&Quit", "Cmd+Q", K::QuitMenuItem},
                                 {"AboutMenu", "About Quillbar...", "", K::AppleMenuItem},
                                 {"PrefMenu", "Preferences...", "Cmd+,", K::PrefsMenuItem}};
  const std::vector<Row> edit = {{"EditUndo", "&Undo", "Cmd+Z", K::Normal},
                                 {"UntitledMenu1", "-", "", K::Normal},
                                 {"EditCut", "Cu&t", "Cmd+X", K::Normal},
                                 {"EditCopy", "&Copy", "Cmd+C", K::Normal},
                                 {"EditPaste", "&Paste", "Cmd+V", K::Normal},
                                 {"EditClear", "&Delete", "", K::Normal},
                                 {"UntitledMenu0", "-", "", K::Normal},
                                 {"EditSelectAll", "Select &All", "Cmd+A", K::Normal}};
  // An ASSERT inside this lambda returns only from the lambda, so a wrong item count in one menu
  // skips that menu's items while the other menu is still checked.
  auto check = [](const Ref<MenuItem>& menu, const char* name, const char* text, const std::vector<Row>& rows) {
    EXPECT_EQ(menu->Name, name);
    EXPECT_EQ(menu->Text, text);
    ASSERT_EQ(menu->Count(), static_cast<int>(rows.size()));
    for (int i = 0; i < menu->Count(); ++i) {
      Ref<MenuItem> item = menu->Item(i);
      EXPECT_EQ(item->Name, rows[i].name);
      EXPECT_EQ(item->Text, rows[i].text);
      EXPECT_EQ(item->KeyboardShortcut, rows[i].shortcut);
      EXPECT_EQ(item->ItemKind, rows[i].kind);
      EXPECT_TRUE(item->AutoEnable);
    }
  };
  check(bar->Item(0), "FileMenu", "&File", file);
  check(bar->Item(1), "EditMenu", "&Edit", edit);
  // A second call must hand back the very same object, compared by raw pointer.
  EXPECT_EQ(MenuBar1().get(), bar.get()) << "built once";
}

// Copy and Close Window must neither ask to quit nor remove the DonationwareInfoWin window.
TEST_F(MenuBarTest, EditItemsAndCloseWindowDoNothingOfTheProgramsOwn) {
  Start();
  sim.ChooseMenu("EditCopy");
  sim.ChooseMenu("CloseMenu");
  EXPECT_FALSE(sim.QuitAsked());
  EXPECT_NE(sim.FindWindow("DonationwareInfoWin"), nullptr);
}

}  // namespace
}  // namespace qb::test
