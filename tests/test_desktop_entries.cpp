// The desktop's description of its programs: desktop entries matched to
// windows, Exec lines split without a shell, icon names found in an icon
// theme and the pixmaps folder, and the settings program and the updater
// chosen, all on a small tree made here and reached through XDG_DATA_DIRS.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/desktop/rules/DesktopEntries.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;
using rules::DesktopEntries;
using rules::SystemProgram;
using Argv = std::vector<std::string>;

// Sets an environment variable for one test, and puts it back after.
class ScopedEnv {
 public:
  // Saves the old value, if there is one, before overwriting. An unset variable is thus told apart
  // from an empty one.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  // Restores the saved value, or unsets the variable if it had none. name_ keeps only the pointer,
  // so the name must outlive this object; every caller here passes a string literal.
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Builds a throwaway tree under the temp folder, named by process id so that parallel test
// processes do not share it.
class DesktopTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("qb-desktop-" + std::to_string(::getpid()));
    // Removes any tree an earlier run left under the same name, so stale entries cannot change
    // what Load finds.
    fs::remove_all(root);
    data = root / "data";
    home = root / "home";
    bin = root / "bin";
    // Only home is made here; data and bin appear when Write first creates a file's parent
    // folders.
    fs::create_directories(home);
  }
  void TearDown() override { fs::remove_all(root); }

  // Creates the parent folders first. Mode 0755 makes the stub runnable, which the settings test
  // relies on when the stub is found through PATH.
  static void Write(const fs::path& p, const std::string& text, bool executable = false) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
    if (executable) ::chmod(p.c_str(), 0755);
  }
  // Prefixes the group header and Type=Application, so each body need hold only the keys under
  // test. relative may name a subfolder, and a file in one gets an ID joined with a dash:
  // "sub/tool.desktop" matches as "sub-tool.desktop".
  void Entry(const std::string& relative, const std::string& body) {
    Write(data / "applications" / relative, "[Desktop Entry]\nType=Application\n" + body);
  }
  std::string Program(const std::string& name) {
    Write(bin / name, "#!/bin/sh\n", true);
    return (bin / name).string();
  }
  // The data folders as the host reads them, from the environment.
  std::vector<std::string> Dirs() {
    // Both variables are set only for the DataDirs call and restored when it returns.
    ScopedEnv h("XDG_DATA_HOME", (home / "share").string());
    ScopedEnv d("XDG_DATA_DIRS", data.string());
    return rules::DataDirs();
  }
  DesktopEntries Load() {
    DesktopEntries e;
    e.Load(Dirs());
    return e;
  }

  fs::path root, data, home, bin;
};

// Field codes are dropped, even inside a word ("--file=%f" keeps "--file="), and %% becomes %.
// Shell characters and single quotes stay literal words. An open quote, an unknown or lone %,
// nothing left, or an empty program name give nullopt.
TEST(DesktopEntryFormat, ExecLinesSplitByTheQuotingRulesWithoutFieldCodes) {
  const struct {
    const char* exec;
    std::optional<Argv> argv;
  } cases[] = {
      {"xterm", Argv{"xterm"}},
      {"gimp %U", Argv{"gimp"}},
      {"viewer --file=%f -x %i %c %k", Argv{"viewer", "--file=", "-x"}},
      {"\"/opt/My App/run\" \"two words\" \"\"", Argv{"/opt/My App/run", "two words", ""}},
      {R"(sh -c "echo \"\$HOME\" \`id\` \\ done")",
       Argv{"sh", "-c", "echo \"$HOME\" `id` \\ done"}},
      {"prog 100%% ; rm -rf ~ | cat", Argv{"prog", "100%", ";", "rm", "-rf", "~", "|", "cat"}},
      {"env LANG=C  prog\t%F", Argv{"env", "LANG=C", "prog"}},
      {"prog 'single quotes' stay", Argv{"prog", "'single", "quotes'", "stay"}},
      {"\"open quote", std::nullopt},
      {"prog %z", std::nullopt},
      {"prog %", std::nullopt},
      {"%U", std::nullopt},
      {"", std::nullopt},
      {"\"\" arg", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(rules::SplitExec(c.exec), c.argv) << c.exec;
}

// Keys outside [Desktop Entry] and localised keys such as Name[de] are ignored. Spaces around =
// are trimmed, \s becomes a space, and Categories is split on ; without the trailing empty item.
TEST(DesktopEntryFormat, OnlyTheDesktopEntryGroupAndUnlocalisedKeysCount) {
  const auto e = rules::ParseDesktopEntry(
      "# a comment\n[Desktop Action new]\nExec=wrong\nIcon=wrong\n"
      "[Desktop Entry]\nType=Application\nName=Viewer\nName[de]=Betrachter\n"
      "Icon[de]=wrong\nIcon = viewer\nExec=view\\sit %u\nCategories=Graphics;Viewer;\n"
      "StartupWMClass=ViewIt\nNoDisplay=true\n[Other]\nExec=also wrong\n");
  EXPECT_TRUE(e.application);
  EXPECT_EQ(e.name, "Viewer");
  EXPECT_EQ(e.icon, "viewer");
  EXPECT_EQ(e.exec, "view it %u");
  EXPECT_EQ(e.wmClass, "ViewIt");
  EXPECT_EQ(e.categories, (Argv{"Graphics", "Viewer"}));
  EXPECT_TRUE(e.noDisplay);
  EXPECT_FALSE(e.hidden);
}

TEST_F(DesktopTree, WindowsMatchEntriesAsDesktopsMatchThem) {
  const std::string viewer = Program("viewer-bin");
  Entry("term.desktop", "Exec=fixterm\nStartupWMClass=FixTerm\nIcon=a\n");
  Entry("fixeditor.desktop", "Exec=something-else\nIcon=b\n");
  Entry("org.example.Viewer.desktop", "Exec=\"" + viewer + "\" %U\nIcon=c\n");
  Entry("sub/tool.desktop", "Exec=env A=1 toolbin --x\nIcon=d\n");
  Entry("gone.desktop", "Exec=gonebin\nHidden=true\n");
  Entry("link.desktop", "Exec=linkbin\n");
  // Replaces the Application entry written just above with a Link entry, which the cases below
  // expect never to match.
  Write(data / "applications" / "link.desktop", "[Desktop Entry]\nType=Link\nExec=linkbin\n");
  // The same ID in the user's own folder wins.
  Write(home / "share" / "applications" / "fixeditor.desktop",
        "[Desktop Entry]\nType=Application\nExec=x\nIcon=mine\n");
  fs::create_directories(root / "links");
  // A window whose executable is this link still matches the viewer's entry, so links are resolved
  // before comparing.
  fs::create_symlink(viewer, root / "links" / "alternative");
  // An entry that starts the program through a link of another name.
  fs::create_symlink(Program("painter-bin"), root / "links" / "x-painter");
  // The window reports the canonical path of the painter, while Exec names the link, so the Exec
  // side must be resolved too.
  Entry("org.example.Painter.desktop", "Exec=" + (root / "links" / "x-painter").string() + " %F\n");

  const DesktopEntries entries = Load();
  const struct {
    const char* what;
    rules::WindowIdentity who;
    const char* id;
  } cases[] = {
      {"StartupWMClass, the class", {"FixTerm", "main", "/usr/bin/other"}, "term.desktop"},
      {"StartupWMClass, the instance in other case", {"X", "fixterm", ""}, "term.desktop"},
      {"the file name, by the instance", {"Ed", "fixeditor", ""}, "fixeditor.desktop"},
      {"the file name, by the executable", {"", "", "/usr/bin/FixEditor"}, "fixeditor.desktop"},
      {"Exec's base name, by the executable", {"Q", "q", viewer}, "org.example.Viewer.desktop"},
      {"Exec's base name past env", {"ToolBin", "t", ""}, "sub-tool.desktop"},
      {"an Exec resolved through a link",
       {"Other", "other", (root / "links" / "alternative").string()},
       "org.example.Viewer.desktop"},
      {"an Exec that is a link to the executable",
       {"Painter", "painter", fs::canonical(root / "links" / "x-painter").string()},
       "org.example.Painter.desktop"},
      {"a hidden entry", {"gonebin", "gonebin", "/usr/bin/gonebin"}, nullptr},
      {"a Link entry", {"linkbin", "linkbin", "/usr/bin/linkbin"}, nullptr},
      {"nothing", {"Nothing", "nothing", "/usr/bin/nothing"}, nullptr},
  };
  for (const auto& c : cases) {
    const rules::DesktopEntry* e = entries.Match(c.who);
    EXPECT_EQ(e ? e->id : "<none>", c.id ? c.id : "<none>") << c.what;
  }
  // The same ID in the user's own data folder replaces the system one, so its icon "mine" is the
  // one kept.
  EXPECT_EQ(entries.ById("fixeditor.desktop")->icon, "mine");
}

// Programs that share one executable (an interpreter, a launcher) are told
// apart by their windows' classes; each goes by its entry's name, while a
// program that is its entry's own executable keeps its executable's name.
TEST_F(DesktopTree, ProgramsAreKnownByTheirClassAndEntryNotTheirExecutable) {
  // Stands for an interpreter that several programs share as their executable.
  const std::string python = Program("python3.11");
  const std::string editor = Program("editor");
  Entry("org.example.Draw.desktop",
        "Name=Drawing Board\nExec=drawboard %F\nStartupWMClass=DrawBoard\nIcon=draw\n");
  Entry("org.example.Notes.desktop", "Name=Notes\nExec=env GDK_BACKEND=x11 notes\nIcon=notes\n");
  Entry("org.example.Quiz.desktop",
        "Name=Quiz\nExec=sh -c \"exec quiz --big\"\nIcon=quiz\n");
  Entry("org.example.Calc.desktop",
        "Name=Calculator\nExec=env -u X LANG=C sh -c \"exec env A=1 calcapp\"\nIcon=calc\n");
  Entry("editor.desktop", "Name=Text Editor\nExec=" + editor + " %U\nIcon=ed\n");
  Entry("org.example.Box.desktop",
        "Name=Box\nExec=/usr/bin/flatpak run --command=box org.example.Box\n"
        "StartupWMClass=org.example.Box\nIcon=org.example.Box\n");
  const DesktopEntries entries = Load();
  const struct {
    const char* what;
    rules::WindowIdentity who;
    const char* id;
    const char* name;
  } cases[] = {
      {"an interpreter's program, by StartupWMClass", {"DrawBoard", "drawboard", python},
       "org.example.Draw.desktop", "Drawing Board"},
      {"another, past env", {"Notes", "notes", python}, "org.example.Notes.desktop", "Notes"},
      {"a third, past sh -c and exec", {"Quiz", "quiz", python}, "org.example.Quiz.desktop",
       "Quiz"},
      {"past env options and a nested wrapper", {"Calcapp", "calcapp", python},
       "org.example.Calc.desktop", "Calculator"},
      {"one without an entry", {"Tk", "mytool", python}, nullptr, "python3.11"},
      {"its entry's own executable", {"Editor", "editor", editor}, "editor.desktop", "editor"},
      {"matched by the executable alone", {"", "", editor}, "editor.desktop", "editor"},
      {"a sandboxed program, its executable not here", {"org.example.Box", "box", "/app/bin/box"},
       "org.example.Box.desktop", "Box"},
  };
  std::vector<std::string> keys;
  for (const auto& c : cases) {
    // MatchHow reports how the entry was found, and Identify turns that and the window into a
    // display name and a key that groups windows of one program.
    const rules::EntryMatch m = entries.MatchHow(c.who);
    EXPECT_EQ(m.entry ? m.entry->id : "<none>", c.id ? c.id : "<none>") << c.what;
    const rules::ProgramIdentity id = rules::Identify(m, c.who);
    EXPECT_EQ(id.name, c.name) << c.what;
    keys.push_back(id.key);
  }
  // One key a program: the four programs of one executable keep four.
  for (size_t i = 0; i < 5; ++i)
    for (size_t j = i + 1; j < 5; ++j) EXPECT_NE(keys[i], keys[j]) << i << " " << j;
  // Cases 5 and 6 are the editor matched by class and by executable alone. The first five, four
  // programs on python plus one with no entry, must all get different keys.
  EXPECT_EQ(keys[5], keys[6]);  // one program, however it was matched
}

// Skips env with its options and assignments and looks inside sh -c past assignments and exec. It
// stops at the first command, so "cd /tmp && prog" gives cd, a script argument leaves sh, and
// nothing left gives an empty string.
TEST(DesktopEntryFormat, WrappersLeadToTheProgramTheyStart) {
  const struct {
    Argv argv;
    const char* program;
  } cases[] = {
      {{"prog", "--x"}, "prog"},
      {{"env", "A=1", "B=2", "prog"}, "prog"},
      {{"/usr/bin/env", "-i", "-u", "X", "A=1", "/opt/p/prog"}, "/opt/p/prog"},
      {{"sh", "-c", "exec prog --a \"b c\""}, "prog"},
      {{"bash", "-c", "A=1 exec env B=2 prog; echo done"}, "prog"},
      {{"sh", "-c", "cd /tmp && prog"}, "cd"},
      {{"sh", "script.sh"}, "sh"},
      {{"env"}, ""},
      {{"sh", "-c", ""}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(rules::StartedProgram(c.argv), c.program) << c.argv[0];
}

TEST_F(DesktopTree, SandboxExportsAreDataFolders) {
  ScopedEnv h("HOME", home.string());
  // This ScopedEnv only saves and later restores XDG_DATA_HOME. It sets the variable to empty, so
  // the unsetenv after it is what removes it, and DataDirs then starts from HOME/.local/share.
  ScopedEnv unset("XDG_DATA_HOME", "");
  ::unsetenv("XDG_DATA_HOME");
  ScopedEnv d("XDG_DATA_DIRS", data.string());
  const std::vector<std::string> dirs = rules::DataDirs();
  // The two flatpak export folders come after XDG_DATA_DIRS.
  EXPECT_EQ(dirs, (Argv{(home / ".local/share").string(), data.string(),
                        (home / ".local/share/flatpak/exports/share").string(),
                        "/var/lib/flatpak/exports/share"}));
  ScopedEnv named("XDG_DATA_DIRS", data.string() + ":/var/lib/flatpak/exports/share");
  // One already listed in XDG_DATA_DIRS is not added again, so the count stays 4.
  EXPECT_EQ(rules::DataDirs().size(), 4u);  // not twice
}

TEST_F(DesktopTree, TheUsersIconThemeComesFromXSettingsThenKdeThenGtk) {
  const fs::path icons = data / "icons";
  for (const char* t : {"Papirus", "Breeze", "Yaru", "Adwaita", "hicolor"})
    Write(icons / t / "index.theme", "[Icon Theme]\nName=x\nDirectories=\n");
  // Themes are read only from this icons folder, with no pixmap folders. installed asks whether a
  // theme's index exists there.
  rules::IconThemes themes({icons.string()}, {});
  auto installed = [&](const std::string& t) { return themes.Installed(t); };
  const struct {
    rules::ThemeSettings set;
    const char* theme;
  } cases[] = {
      {{"Papirus", "Breeze", "Yaru", "Tango"}, "Papirus"},
      {{"", "Breeze", "Yaru", "Tango"}, "Breeze"},
      {{"NotInstalled", "", "Yaru", ""}, "Yaru"},
      {{"", "", "", "Breeze"}, "Breeze"},
      {{"", "", "", "hicolor"}, "Adwaita"},
      {{"hicolor", "", "", ""}, "Adwaita"},
      {{}, "Adwaita"},
  };
  // Per the test's name, the first three fields are tried in turn and the fourth last. A name that
  // is not installed is skipped ("NotInstalled" gives Yaru), hicolor is never taken from settings,
  // and with nothing usable Adwaita is chosen.
  for (const auto& c : cases) EXPECT_EQ(rules::ChooseIconTheme(c.set, installed), c.theme);
  // This folder does not exist, so no theme is installed, Adwaita is missing, and the choice falls
  // to hicolor.
  rules::IconThemes bare({(root / "none").string()}, {});
  EXPECT_EQ(rules::ChooseIconTheme({}, [&](const std::string& t) { return bare.Installed(t); }),
            "hicolor");

  // The settings files, the user's before the system's.
  ScopedEnv ch("XDG_CONFIG_HOME", (home / "config").string());
  ScopedEnv cd("XDG_CONFIG_DIRS", (root / "etc").string());
  // Only [Icons] Theme counts in kdeglobals. In GTK's settings.ini only the [Settings] group
  // counts, with quotes and surrounding spaces removed, giving Yaru.
  Write(root / "etc" / "kdeglobals", "[Icons]\nTheme=SystemKde\n");
  Write(home / "config" / "gtk-3.0" / "settings.ini",
        "[Other]\ngtk-icon-theme-name=No\n[Settings]\ngtk-icon-theme-name = \"Yaru\"\n");
  rules::ThemeSettings read = rules::ThemeSettingsFromFiles();
  EXPECT_EQ(read.kde, "SystemKde");
  EXPECT_EQ(read.gtk, "Yaru");
  // The user's kdeglobals, under XDG_CONFIG_HOME, now overrides the system one under
  // XDG_CONFIG_DIRS.
  Write(home / "config" / "kdeglobals", "[General]\nTheme=No\n[Icons]\nTheme=Breeze\n");
  EXPECT_EQ(rules::ThemeSettingsFromFiles().kde, "Breeze");

  // An XSETTINGS manager's property, in either byte order.
  auto settings = [](bool msb) {
    std::vector<uint8_t> b;
    // Appends the low n bytes of v, most significant first when msb is set. For example, card(13,
    // 2) gives 0, 13 in that order and 13, 0 otherwise.
    auto card = [&](uint32_t v, int n) {
      for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * (msb ? n - 1 - i : i))));
    };
    // Pads to a multiple of four with zero bytes; "Color" takes 5 bytes plus 3.
    auto text = [&](const std::string& t) {
      b.insert(b.end(), t.begin(), t.end());
      while (b.size() % 4) b.push_back(0);
    };
    // The byte-order byte, then three pad bytes before the serial.
    b.push_back(msb ? 1 : 0);
    b.insert(b.end(), 3, 0);
    card(7, 4);  // serial
    // Four settings follow. Each is a type byte, a pad byte, the name's length, the padded name
    // and a serial, then its value; a string value carries its own length before its padded text.
    card(4, 4);
    card(0, 1), card(0, 1), card(13, 2), text("Net/DndDragTh"), card(0, 4), card(8, 4);
    card(2, 1), card(0, 1), card(5, 2), text("Color"), card(0, 4), card(0, 4), card(0, 4);
    card(1, 1), card(0, 1), card(13, 2), text("Gtk/FontName!"), card(0, 4), card(4, 4), text("Sans");
    card(1, 1), card(0, 1), card(17, 2), text("Net/IconThemeName"), card(3, 4), card(7, 4),
        text("Papirus");
    return b;
  };
  // Both byte orders must give Papirus, and a name that is not present gives nullopt.
  for (bool msb : {false, true}) {
    EXPECT_EQ(rules::XSettingsString(settings(msb), "Net/IconThemeName"), "Papirus") << msb;
    EXPECT_EQ(rules::XSettingsString(settings(msb), "Net/ThemeName"), std::nullopt) << msb;
    // Cut anywhere, it says nothing and reads nothing past its end.
    const std::vector<uint8_t> whole = settings(msb);
    // Every cut from empty to one byte short must give nullopt. "Papirus" is 7 bytes plus one pad,
    // so even the last cut, which keeps the whole text but loses the pad, counts as incomplete.
    for (size_t n = 0; n + 1 < whole.size(); ++n) {
      const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
      EXPECT_EQ(rules::XSettingsString(cut, "Net/IconThemeName"), std::nullopt) << n;
    }
  }
}

// A program installed while the program runs shows in the folders' stamps.
TEST_F(DesktopTree, NewEntriesAndThemesChangeTheFoldersStamps) {
  Entry("sub/old.desktop", "Exec=old\n");
  const DesktopEntries before = Load();
  // Folders includes subfolders of applications/, which is why a file added under sub/ changes the
  // stamps.
  std::vector<std::string> watched = before.Folders();
  const auto bases = rules::IconBaseDirs({data.string()});
  // data/icons does not exist yet, but it is watched all the same, so its later creation must show
  // in the stamps.
  for (const std::string& f : rules::ThemeFolders(bases)) watched.push_back(f);
  const auto stamps = rules::StampFolders(watched);
  // Stamps must stay equal while nothing changes, or every check would look like an install.
  EXPECT_EQ(rules::StampFolders(watched), stamps);
  Entry("sub/new.desktop", "Exec=new\n");  // in a folder under applications/
  EXPECT_NE(rules::StampFolders(watched), stamps);
  const auto again = rules::StampFolders(watched);
  Write(data / "icons" / "NewTheme" / "index.theme", "[Icon Theme]\n");  // icons/ appears
  EXPECT_NE(rules::StampFolders(watched), again);
}

TEST_F(DesktopTree, IconNamesAreFoundInTheThemeItsParentsHicolorThenPixmaps) {
  const fs::path icons = data / "icons", pixmaps = data / "pixmaps";
  // Fixture inherits Parent and has a fixed 48 folder and a scalable 8 to 96 one. Parent's 128
  // folder uses Threshold, and its 32 folder gives no Type.
  Write(icons / "Fixture" / "index.theme",
        "[Icon Theme]\nName=Fixture\nInherits=Parent\nDirectories=48x48/apps,scalable/apps\n"
        "[48x48/apps]\nSize=48\nType=Fixed\n[scalable/apps]\nSize=48\nMinSize=8\nMaxSize=96\n"
        "Type=Scalable\n");
  Write(icons / "Parent" / "index.theme",
        "[Icon Theme]\nName=Parent\nDirectories=128x128/apps,32x32/apps\n"
        "[128x128/apps]\nSize=128\nType=Threshold\n[32x32/apps]\nSize=32\n");
  Write(icons / "hicolor" / "index.theme",
        "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps,scalable/apps\n"
        "[48x48/apps]\nSize=48\nType=Threshold\n"
        "[scalable/apps]\nSize=16\nMinSize=1\nMaxSize=512\nType=Scalable\n");
  for (const char* f : {"Fixture/48x48/apps/own.png", "Fixture/scalable/apps/near.svg",
                        "Parent/128x128/apps/own.png", "Parent/128x128/apps/inherited.png",
                        "Parent/32x32/apps/near.png", "hicolor/48x48/apps/inherited.png",
                        "hicolor/48x48/apps/colour.png", "hicolor/scalable/apps/colour.svg",
                        "hicolor/48x48/apps/small.png"})
    Write(icons / f, "x");
  for (const char* f : {"mini.fixterm_32x32.xpm", "mini.fixterm_48x48.xpm",
                        "mini.fixterm_16x16.xpm",
                        "plain.xpm", "plain_64x64.xpm", "odd.gif", "sized-256.png",
                        "sized-64.png"})
    Write(pixmaps / f, "x");

  std::vector<std::string> dirs;
  std::vector<std::string> bases, flat;
  {
    ScopedEnv h("HOME", home.string());
    dirs = Dirs();
    bases = rules::IconBaseDirs(dirs);
    flat = rules::PixmapDirs(dirs);
  }
  // With HOME set, the user's ~/.icons comes before the data folders' icons.
  EXPECT_EQ(bases.front(), (home / ".icons").string());
  rules::IconThemes themes(bases, flat);
  const struct {
    const char* name;
    const char* theme;
    std::string file;
  } cases[] = {
      // The theme's own, though its parent has a nearer size: the theme comes first.
      {"own", "Fixture", "Fixture/48x48/apps/own.png"},
      // No exact size in the theme: the nearest it has.
      {"near", "Fixture", "Fixture/scalable/apps/near.svg"},
      {"inherited", "Fixture", "Parent/128x128/apps/inherited.png"},
      {"colour", "Fixture", "hicolor/scalable/apps/colour.svg"},
      {"colour.png", "Fixture", "hicolor/scalable/apps/colour.svg"},
      {"small", "NoSuchTheme", "hicolor/48x48/apps/small.png"},
      {"small", "", "hicolor/48x48/apps/small.png"},
  };
  // At size 128, the requested theme is searched before its parents, and within a theme the
  // nearest size wins. "own" is Fixture's 48 though Parent has 128, and "near" is Fixture's
  // scalable svg. "inherited" comes from Parent, and the scalable hicolor svg spanning 1 to 512
  // beats its 48 png. A name given with .png is looked up without it.
  for (const auto& c : cases)
    EXPECT_EQ(themes.Find(c.name, c.theme, 128), (icons / c.file).string()) << c.name;
  const struct {
    const char* name;
    std::string file;
  } flatCases[] = {
      {"mini.fixterm", "mini.fixterm_48x48.xpm"},  // the largest, none reaching 128
      {"plain", "plain.xpm"},                      // the exact name first
      {"odd", "odd.gif"},                          // any extension
      {"sized", "sized-256.png"},                  // the smallest reaching 128
  };
  for (const auto& c : flatCases)
    EXPECT_EQ(themes.Find(c.name, "Fixture", 128), (pixmaps / c.file).string()) << c.name;
  // Empty, unknown, path-like and absolute names all give an empty string rather than a file
  // outside the icon folders.
  for (const char* bad :
       {"", "none-such-icon-here", "../Fixture/48x48/apps/own", "/etc/passwd", ".."})
    EXPECT_EQ(themes.Find(bad, "Fixture", 128), "") << bad;
}

TEST_F(DesktopTree, SettingsAndUpdatesComeFromTheDesktopsEntries) {
  const std::string tool = Program("tool");
  const std::string missing = (bin / "missing").string();
  // PATH holds only bin, so a bare "tool" resolves to the stub's full path. Load runs on every
  // call, so entries added between checks count.
  auto choose = [&](SystemProgram which, const std::string& desktop) {
    ScopedEnv path("PATH", bin.string());
    return rules::SystemProgramCommand(Load(), which, desktop);
  };
  EXPECT_EQ(choose(SystemProgram::Settings, ""), std::nullopt);
  EXPECT_EQ(choose(SystemProgram::Updates, ""), std::nullopt);

  // A settings panel in the right categories, and ones that cannot count.
  Entry("panel.desktop", "Exec=tool --panel %U\nCategories=Settings;DesktopSettings;\n");
  const std::string both = "Categories=Settings;DesktopSettings;\n";
  // A hidden entry, one shown only in KDE, one missing DesktopSettings and one whose Exec does not
  // split all fail to count with no desktop named.
  Entry("a-hidden.desktop", "Exec=tool hidden\n" + both + "NoDisplay=true\n");
  Entry("a-other.desktop", "Exec=tool other\n" + both + "OnlyShowIn=KDE;\n");
  Entry("a-half.desktop", "Exec=tool half\nCategories=Settings;\n");
  Entry("a-broken.desktop", "Exec=\"tool\nCategories=Settings;DesktopSettings;\n");
  EXPECT_EQ(choose(SystemProgram::Settings, ""), (Argv{tool, "--panel"}));
  // Under KDE the entry whose OnlyShowIn names the running desktop is taken over panel.desktop,
  // which is shown everywhere.
  EXPECT_EQ(choose(SystemProgram::Settings, "KDE"), (Argv{tool, "other"}));

  // A known settings program goes first, the running desktop's, then one shown
  // on any desktop; one shown only on another desktop (or not on this one) never.
  Entry("xfce-settings-manager.desktop", "Exec=tool xfce\nOnlyShowIn=XFCE;\n");
  // Its TryExec names a file that is not there, so this entry never counts.
  Entry("cinnamon-settings.desktop", "Exec=tool cinnamon\nTryExec=" + missing + "\n");
  Entry("matecc.desktop", "Exec=tool mate\nNotShowIn=GNOME;\n");
  // Under GNOME the XFCE-only and NotShowIn=GNOME entries are out, leaving the panel. Under XFCE,
  // or with no desktop named, a known settings program wins.
  EXPECT_EQ(choose(SystemProgram::Settings, "GNOME"), (Argv{tool, "--panel"}));
  EXPECT_EQ(choose(SystemProgram::Settings, "XFCE"), (Argv{tool, "xfce"}));
  EXPECT_EQ(choose(SystemProgram::Settings, ""), (Argv{tool, "mate"}));
  Entry("lxqt-config.desktop", "Exec=tool lxqt\n");
  const struct {
    const char* desktop;
    Argv argv;
  } settings[] = {
      {"", {tool, "mate"}},
      {"GNOME", {tool, "lxqt"}},
      {"ubuntu:GNOME", {tool, "lxqt"}},
      {"XFCE", {tool, "xfce"}},
      {"X-Cinnamon:LXQt", {tool, "lxqt"}},
      {"MATE", {tool, "mate"}},
  };
  // The desktop string is a colon list, so "ubuntu:GNOME" behaves as GNOME. With "X-Cinnamon:LXQt"
  // the Cinnamon program is skipped for its missing TryExec.
  for (const auto& c : settings)
    EXPECT_EQ(choose(SystemProgram::Settings, c.desktop), c.argv) << c.desktop;

  // The updaters, in their update modes; a program that is not there does not count.
  Entry("update-manager.desktop", "Exec=tool distro\n");
  // This updater's Exec is used as it is, with no mode arguments added.
  EXPECT_EQ(choose(SystemProgram::Updates, "GNOME"), (Argv{tool, "distro"}));
  Entry("org.kde.discover.desktop", "Exec=tool %F\n");
  Entry("org.gnome.Software.desktop", "Exec=" + missing + " %U\n");
  // Software's Exec names a missing program, so Discover is chosen and gets "--mode update" in
  // place of its %F.
  EXPECT_EQ(choose(SystemProgram::Updates, "GNOME"), (Argv{tool, "--mode", "update"}));
  Entry("org.gnome.Software.desktop", "Exec=tool %U\n");
  // Once Software can run it is taken under GNOME with "--mode=updates", while KDE still gets
  // Discover.
  EXPECT_EQ(choose(SystemProgram::Updates, "GNOME"), (Argv{tool, "--mode=updates"}));
  EXPECT_EQ(choose(SystemProgram::Updates, "KDE"), (Argv{tool, "--mode", "update"}));
}

}  // namespace
}  // namespace qb::test
