#pragma once
// The desktop's description of its programs, read the way desktops read it:
// desktop entries (which program a window is, how to start one), the icon
// theme (which file draws an icon name), and the settings program and the
// software updater. Plain types and the file system only, so that tests reach
// it directly; the desktop host decodes the pictures and starts the programs.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qb::rules {

struct DesktopEntry {
  std::string id;  // the desktop-file ID: "org.example.App.desktop"
  std::string path;
  std::string name, exec, tryExec, icon, wmClass;
  std::string program;  // what Exec starts, past its wrappers; "" for none
  std::vector<std::string> categories, onlyShowIn, notShowIn;
  bool application = false, hidden = false, noDisplay = false;
};

// The [Desktop Entry] group of a file's text; nothing for another group's keys.
// Localised keys are ignored; values are unescaped (\s \n \t \r \\).
DesktopEntry ParseDesktopEntry(const std::string& text);

// An Exec value as an argument list, by the entry format's quoting rules,
// without field codes (%f %U ...; "%%" stays a "%"). Nothing for a value that
// breaks the rules (an open quote, a bad escape, an empty program).
std::optional<std::vector<std::string>> SplitExec(const std::string& exec);

// The program an entry's argument list starts, past the wrappers that start
// it in their place: "env VAR=value prog", "sh -c 'exec prog ...'".
std::string StartedProgram(const std::vector<std::string>& argv);

// The folders that hold data: $XDG_DATA_HOME (or ~/.local/share), then each of
// $XDG_DATA_DIRS (or /usr/local/share:/usr/share), then the user's and the
// system's Flatpak exports where those are not named already.
std::vector<std::string> DataDirs();

// What identifies a running program's window.
struct WindowIdentity {
  std::string wmClass, wmInstance;  // WM_CLASS's two parts
  std::string exePath;              // the executable the process runs
};

// An entry matched to a window, and whether the window's class chose it.
struct EntryMatch {
  const DesktopEntry* entry = nullptr;
  bool byClass = false;
};

class DesktopEntries {
 public:
  // Every entry under <dir>/applications of each data folder; an ID found
  // earlier hides the same ID further on.
  void Load(const std::vector<std::string>& dataDirs);
  void Add(DesktopEntry entry);
  const std::vector<DesktopEntry>& All() const { return entries_; }

  // The entry of a running program, as desktops match windows to entries,
  // the window's class first: StartupWMClass, the entry's file name, its Exec
  // program's base name, against the class or instance; then the file name
  // and the Exec program's base name against the executable's name, then its
  // Exec program resolved to that very executable.
  const DesktopEntry* Match(const WindowIdentity& who) const;
  EntryMatch MatchHow(const WindowIdentity& who) const;
  const DesktopEntry* ById(const std::string& id) const;
  // The folders read: a change in any of them may bring other entries.
  const std::vector<std::string>& Folders() const { return folders_; }

 private:
  std::vector<DesktopEntry> entries_;
  std::vector<std::string> folders_;
  std::map<std::string, size_t> byId_;
};

// Whether an entry starts that executable itself, rather than through an
// interpreter or launcher that other programs share.
bool StartsExecutable(const DesktopEntry& e, const std::string& exePath);

// One program, whatever executable it runs: the key its icon is kept under and
// the name it goes by. Matched by its class to an entry it is not the
// executable of, it goes by the entry's Name; else by its executable's name.
struct ProgramIdentity {
  std::string key, name;
};
ProgramIdentity Identify(const EntryMatch& match, const WindowIdentity& who);

// A program as an argument list: absolute, or found on PATH; "" when there is
// no executable file of that name.
std::string FindProgram(const std::string& name);

// What to start for the desktop's settings program or software updater: the
// program's full path and its arguments. Entries that cannot start (no
// program, TryExec missing, hidden, shown only on other desktops) are passed
// over. `desktop` is $XDG_CURRENT_DESKTOP.
enum class SystemProgram { Settings, Updates };
std::optional<std::vector<std::string>> SystemProgramCommand(const DesktopEntries& entries,
                                                             SystemProgram which,
                                                             const std::string& desktop);

// The file of an icon name for a square of `size` pixels, by the icon theme
// standard: `theme`, its parents, hicolor; then the plain folders
// (~/.icons, <data>/icons, /usr/share/pixmaps) under the name with an
// extension, and the pixmaps' size-suffixed names ("name_48x48.xpm").
class IconThemes {
 public:
  // `baseDirs`: where themes live, first wins; `pixmaps`: the old flat folders.
  IconThemes(std::vector<std::string> baseDirs, std::vector<std::string> pixmaps);
  // The theme's folders and parents are read once, on first use.
  std::string Find(const std::string& iconName, const std::string& theme, int size);
  bool Installed(const std::string& theme);

 private:
  struct Dir {
    std::string path;  // relative to the theme's folder
    int size = 0, minSize = 0, maxSize = 0, threshold = 2, scale = 1;
    enum { Fixed, Scalable, Threshold } type = Threshold;
  };
  struct Theme {
    std::vector<std::string> parents;
    std::vector<Dir> dirs;
    bool exists = false;
  };
  const Theme& Read(const std::string& name);
  std::string LookupIn(const std::string& theme, const std::string& icon, int size);
  std::string Fallback(const std::string& icon, int size);

  std::vector<std::string> bases_, pixmaps_;
  std::map<std::string, Theme> themes_;
};

// The folders themes live in for these data folders: ~/.icons, then
// <data>/icons; and the flat pixmaps folders.
std::vector<std::string> IconBaseDirs(const std::vector<std::string>& dataDirs);
std::vector<std::string> PixmapDirs(const std::vector<std::string>& dataDirs);

// The user's icon theme, as each place names it ("" where it names none).
struct ThemeSettings {
  std::string xsettings;  // Net/IconThemeName from the XSETTINGS manager
  std::string kde;        // kdeglobals [Icons] Theme
  std::string gtk;        // gtk-3.0 (or 4.0) settings.ini gtk-icon-theme-name
  std::string toolkit;    // the toolkit's own default
};
// kde and gtk from the user's config folder ($XDG_CONFIG_HOME), then the system's.
ThemeSettings ThemeSettingsFromFiles();
// The files those are read from, whether or not they exist.
std::vector<std::string> ThemeSettingsFiles();
// The first installed theme of those, in that order; else Adwaita where it is
// installed, else hicolor. hicolor named anywhere counts as no choice.
std::string ChooseIconTheme(const ThemeSettings& set,
                            const std::function<bool(const std::string&)>& installed);
// A key's value in an ini file's group; "" when it has none.
std::string IniValue(const std::string& text, const std::string& group, const std::string& key);
// A string setting in an _XSETTINGS_SETTINGS property's bytes.
std::optional<std::string> XSettingsString(const std::vector<uint8_t>& bytes,
                                           const std::string& name);

// What a folder looked like: a changed stamp means its names changed.
struct FolderStamp {
  bool exists = false;
  long long mtimeNs = 0;
  unsigned long long inode = 0;
  bool operator==(const FolderStamp&) const = default;
};
std::vector<FolderStamp> StampFolders(const std::vector<std::string>& folders);
// The theme folders' bases and each theme folder in them.
std::vector<std::string> ThemeFolders(const std::vector<std::string>& baseDirs);

}  // namespace qb::rules
