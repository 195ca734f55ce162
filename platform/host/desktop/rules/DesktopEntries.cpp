/*
 * Finds the programs installed on a freedesktop desktop and the icons that go with them.
 * DesktopEntries::Load walks each data folder's applications tree, parses every .desktop file into
 * a DesktopEntry and keeps the first of each ID. MatchHow and Identify then tie a window's class,
 * instance and executable to one entry, and SystemProgramCommand picks a settings or update
 * program from the entries. IconThemes reads index.theme files on demand, caching each theme, and
 * Find searches a theme, its parents and hicolor before loose files in the base and pixmaps
 * folders. The user's theme comes from XSETTINGS, KDE or GTK files, and StampFolders records
 * folders so a caller can tell when to read them again.
 */
#include "platform/host/desktop/rules/DesktopEntries.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <system_error>

#include "platform/host/desktop/rules/HostRules.h"

namespace fs = std::filesystem;

namespace qb::rules {

namespace {

// Nothing a desktop ships is near this; a larger file is not read.
constexpr std::uintmax_t kMaxEntryBytes = 256 * 1024;

// ASCII letters only; other bytes, UTF-8 included, pass through unchanged, so the class and name
// comparisons below are case-blind for ASCII alone.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Strips spaces, tabs and carriage returns at both ends; a line of blanks gives "".
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Decodes the desktop entry escapes \s \n \t \r and \\, so "a\sb" becomes "a b". A lone trailing
// backslash is kept. Any other escape keeps both characters, so that SplitExec still sees the
// quoting of \" \` and \$.
std::string Unescape(const std::string& v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\' || i + 1 == v.size()) {
      out += v[i];
      continue;
    }
    switch (v[i + 1]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default: out += v[i]; out += v[i + 1]; break;  // for the Exec quoting rules
    }
    ++i;
  }
  return out;
}

// Splits a ';' list and drops empty items: "A;;B;" gives {"A", "B"}.
std::vector<std::string> SplitList(const std::string& v) {
  std::vector<std::string> out;
  std::string item;
  for (char c : v) {
    if (c == ';') {
      if (!item.empty()) out.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  if (!item.empty()) out.push_back(item);
  return out;
}

bool Has(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

std::string Canonical(const std::string& path) {
  std::error_code ec;
  const fs::path p = fs::canonical(path, ec);
  return ec ? std::string() : p.string();
}

// Fails for anything but a regular file, for a file above kMaxEntryBytes, and when the size or the
// open fails; otherwise it reads the whole file as bytes.
bool ReadText(const fs::path& p, std::string& out) {
  std::error_code ec;
  if (!fs::is_regular_file(p, ec) || fs::file_size(p, ec) > kMaxEntryBytes || ec) return false;
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

bool IsFile(const std::string& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// A shell command's words, by the shell's plain quoting (no expansions).
std::vector<std::string> ShellWords(const std::string& command) {
  // Only the first command's words are kept, with quotes removed and backslashes taken literally;
  // variables and globs stay as written.
  std::vector<std::string> out;
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (quote) {
      if (c == quote) quote = 0;
      else if (c == '\\' && quote == '"' && i + 1 < command.size()) word += command[++i];
      else word += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      inWord = true;
    } else if (c == '\\' && i + 1 < command.size()) {
      word += command[++i];
      inWord = true;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == ';' || c == '&' || c == '|') {
      if (inWord) out.push_back(word);
      word.clear();
      inWord = false;
      // A separator other than a blank ends the scan, so "a b; c" gives {"a", "b"}.
      if (c != ' ' && c != '\t') break;  // the first command is the one that runs first
    } else {
      word += c;
      inWord = true;
    }
  }
  // An unterminated quote drops the word it began.
  if (inWord && !quote) out.push_back(word);
  return out;
}

// Compares the base name only, so "/usr/bin/bash" counts as a shell.
bool IsShell(const std::string& program) {
  static const char* const kShells[] = {"sh", "bash", "dash", "zsh", "ksh", "mksh", "ash"};
  const std::string base = BaseName(program);
  return std::any_of(std::begin(kShells), std::end(kShells),
                     [&](const char* s) { return base == s; });
}

}  // namespace

// Finds the program a command line really starts. It skips leading VAR=value settings, "exec" and
// "command", and env together with its options. When the first remaining word is a shell run with
// -c, the command string is split again and the search repeats, up to 8 levels. For example,
// {"env", "A=1", "sh", "-c", "exec foo --x"} reaches "sh", re-splits to {"exec", "foo", "--x"} and
// returns "foo".
std::string StartedProgram(const std::vector<std::string>& argv) {
  std::vector<std::string> args = argv;
  // A few wrappers deep at most: each step strips one.
  for (int depth = 0; depth < 8 && !args.empty(); ++depth) {
    size_t i = 0;
    // Settings before the program, as a shell or env takes them; "exec" and "env" themselves.
    for (; i < args.size(); ++i) {
      const std::string& a = args[i];
      const size_t eq = a.find('=');
      // A setting has '=' after its first character and no '/' before it: "A=/x" is one and
      // "./a=b" is not. When there is no '/', find returns npos, which is larger than eq.
      const bool setting = eq != std::string::npos && eq > 0 && a.find('/') > eq;
      if (setting || a == "exec" || a == "command") continue;
      if (BaseName(a) == "env") {
        // env's own options; "-u NAME" and "-C DIR" take the next word.
        while (i + 1 < args.size() && args[i + 1].starts_with('-')) {
          const std::string& o = args[++i];
          // -u, -C and -S take the next word as their argument, so it is skipped with them.
          if ((o == "-u" || o == "-C" || o == "-S") && i + 1 < args.size()) ++i;
        }
        continue;
      }
      break;
    }
    // A line of settings and wrappers alone starts nothing.
    if (i >= args.size()) return {};
    if (IsShell(args[i]) && i + 2 < args.size() && args[i + 1] == "-c") {
      args = ShellWords(args[i + 2]);
      continue;
    }
    return args[i];
  }
  return {};
}

// Reads only the keys of the first [Desktop Entry] group. A later duplicate key overwrites an
// earlier one, and keys with a locale suffix such as Name[fr] match none of these names. The
// program is derived at the end from Exec through SplitExec and StartedProgram, and it stays empty
// when Exec does not split.
DesktopEntry ParseDesktopEntry(const std::string& text) {
  DesktopEntry e;
  std::istringstream in(text);
  std::string line, type;
  bool inEntry = false, seenEntry = false;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Only the first group of that name counts.
      inEntry = line == "[Desktop Entry]" && !seenEntry;
      seenEntry = seenEntry || inEntry;
      continue;
    }
    if (!inEntry) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    const std::string key = Trim(line.substr(0, eq));
    const std::string value = Unescape(Trim(line.substr(eq + 1)));
    if (key == "Type") type = value;
    else if (key == "Name") e.name = value;
    else if (key == "Exec") e.exec = value;
    else if (key == "TryExec") e.tryExec = value;
    else if (key == "Icon") e.icon = value;
    else if (key == "StartupWMClass") e.wmClass = value;
    else if (key == "Categories") e.categories = SplitList(value);
    else if (key == "OnlyShowIn") e.onlyShowIn = SplitList(value);
    else if (key == "NotShowIn") e.notShowIn = SplitList(value);
    else if (key == "Hidden") e.hidden = value == "true";
    else if (key == "NoDisplay") e.noDisplay = value == "true";
  }
  e.application = type == "Application";
  if (auto argv = SplitExec(e.exec)) e.program = StartedProgram(*argv);
  return e;
}

// Splits an Exec value by its quoting rules and drops field codes. An argument made only of field
// codes disappears, while a code inside other text drops just the code: `foo %U --x "a b"` gives
// {"foo", "--x", "a b"}, and `foo --file=%f` gives {"foo", "--file="}. An unknown code, a '%' at
// the very end, an unterminated quote or an empty first word make the whole value unusable
// (nullopt).
std::optional<std::vector<std::string>> SplitExec(const std::string& exec) {
  std::vector<std::string> argv;
  std::string arg;
  bool inArg = false;     // something (maybe an empty quote) was read
  bool onlyCode = false;  // the argument so far is field codes alone
  bool quoted = false;
  auto finish = [&] {
    // An empty quoted argument ("") is kept, because inArg is set without any code.
    if (inArg && !(onlyCode && arg.empty())) argv.push_back(arg);
    arg.clear();
    inArg = onlyCode = false;
  };
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < exec.size() &&
                 std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
        arg += exec[++i];
      } else {
        arg += c;
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n') {
      finish();
    } else if (c == '"') {
      quoted = inArg = true;
      onlyCode = false;
    } else if (c == '%') {
      if (i + 1 == exec.size()) return std::nullopt;
      const char code = exec[++i];
      if (code == '%') {
        arg += '%';
        onlyCode = false;
      } else if (std::string_view("fFuUdDnNickvm").find(code) != std::string_view::npos) {
        // The argument is marked as codes-only only when the code begins it; "x%f" stays "x".
        if (!inArg) onlyCode = true;
      } else {
        return std::nullopt;
      }
      inArg = true;
    } else {
      // Text after a code makes the argument a real one: "%fx" gives "x".
      if (!inArg || onlyCode) onlyCode = false;
      arg += c;
      inArg = true;
    }
  }
  if (quoted) return std::nullopt;
  finish();
  if (argv.empty() || argv[0].empty()) return std::nullopt;
  return argv;
}

// Orders the data folders from highest priority to lowest. First comes the user's folder
// (XDG_DATA_HOME when absolute, else HOME/.local/share), then the absolute entries of
// XDG_DATA_DIRS (or the usual two defaults when it is unset or empty), then the flatpak export
// folders not already listed. Load keeps the first entry of each ID, so this order decides which
// file wins.
std::vector<std::string> DataDirs() {
  std::vector<std::string> out;
  const char* home = std::getenv("HOME");
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  std::string userData;
  if (dataHome && dataHome[0] == '/') userData = dataHome;
  else if (home && home[0] == '/') userData = std::string(home) + "/.local/share";
  if (!userData.empty()) out.push_back(userData);
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string list = dirs && dirs[0] ? dirs : "/usr/local/share:/usr/share";
  std::istringstream in(list);
  std::string dir;
  while (std::getline(in, dir, ':')) {
    if (!dir.empty() && dir[0] == '/') out.push_back(dir);
  }
  // Sandboxed programs' entries and icons, where the session does not name them.
  std::vector<std::string> exports;
  if (!userData.empty()) exports.push_back(userData + "/flatpak/exports/share");
  exports.emplace_back("/var/lib/flatpak/exports/share");
  for (std::string& e : exports)
    if (!Has(out, e)) out.push_back(std::move(e));
  return out;
}

// A name containing '/' must be absolute and runnable, or nothing is returned. Any other name is
// looked up in each absolute PATH folder in turn (a built-in list when PATH is unset or empty),
// and the first regular, executable file wins.
std::string FindProgram(const std::string& name) {
  if (name.empty()) return {};
  auto runnable = [](const std::string& p) { return IsFile(p) && ::access(p.c_str(), X_OK) == 0; };
  if (name.find('/') != std::string::npos) return name[0] == '/' && runnable(name) ? name : "";
  const char* path = std::getenv("PATH");
  std::istringstream in(path && path[0] ? path : "/usr/local/bin:/usr/bin:/bin");
  std::string dir;
  while (std::getline(in, dir, ':')) {
    if (dir.empty() || dir[0] != '/') continue;
    const std::string p = dir + "/" + name;
    if (runnable(p)) return p;
  }
  return {};
}

// ------------------------------------------------------------ desktop entries

void DesktopEntries::Load(const std::vector<std::string>& dataDirs) {
  // Each data folder, its applications folder and every subfolder found go into folders_ for
  // change stamping, even when applications does not exist, because its later creation is what the
  // parent's stamp shows.
  for (const std::string& data : dataDirs) {
    const fs::path apps = fs::path(data) / "applications";
    // A folder that appears later changes its parent.
    folders_.push_back(data);
    folders_.push_back(apps.string());
    std::error_code ec;
    if (!fs::is_directory(apps, ec)) continue;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(
             apps, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      // depth() is 0 for the direct children of applications/, so folders are entered at most five
      // levels down.
      if (it.depth() > 4) it.disable_recursion_pending();
      std::error_code dirEc;
      if (it->is_directory(dirEc)) folders_.push_back(it->path().string());
      if (it->path().extension() == ".desktop") files.push_back(it->path());
    }
    // Sorting makes the choice between files of the same ID, and the order of entries_, the same
    // on every run.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
      // The ID: the path under applications/, folders joined by "-".
      std::string id = f.lexically_relative(apps).string();
      std::replace(id.begin(), id.end(), '/', '-');
      // An ID already taken by an earlier data folder is skipped before its file is read. A file
      // that cannot be read adds nothing, so a later folder's file with the same ID can still be
      // used.
      if (byId_.count(id)) continue;
      std::string text;
      if (!ReadText(f, text)) continue;
      DesktopEntry e = ParseDesktopEntry(text);
      e.id = id;
      e.path = f.string();
      Add(std::move(e));
    }
  }
}

void DesktopEntries::Add(DesktopEntry entry) {
  // Keeps the first entry of each ID; byId_ maps the ID to its index in entries_.
  if (byId_.count(entry.id)) return;
  byId_[entry.id] = entries_.size();
  entries_.push_back(std::move(entry));
}

const DesktopEntry* DesktopEntries::ById(const std::string& id) const {
  auto it = byId_.find(id);
  // The pointer points into entries_, whose storage Add may move when it grows, so it is not kept
  // across Load or Add.
  return it == byId_.end() ? nullptr : &entries_[it->second];
}

const DesktopEntry* DesktopEntries::Match(const WindowIdentity& who) const {
  return MatchHow(who).entry;
}

EntryMatch DesktopEntries::MatchHow(const WindowIdentity& who) const {
  // Tries, in order: the entry's StartupWMClass against the window's class or instance, the
  // entry's file name against them, the entry's program name against them, then the executable's
  // name against the file name and the program name, and last the canonical paths. All comparisons
  // are lower case. Hidden and non-application entries never match, while NoDisplay ones do. Only
  // the first three tries set byClass.
  std::vector<std::string> classes;
  for (const std::string& n : {who.wmClass, who.wmInstance})
    if (!n.empty()) classes.push_back(Lower(n));
  const std::string exeName = Lower(BaseName(who.exePath));
  std::vector<const DesktopEntry*> usable;
  for (const DesktopEntry& e : entries_)
    if (e.application && !e.hidden) usable.push_back(&e);
  auto fileName = [](const DesktopEntry* e) {
    const std::string& id = e->id;
    // For example, the ID "org.example.Foo.desktop" gives "org.example.foo".
    return Lower(id.ends_with(".desktop") ? id.substr(0, id.size() - 8) : id);
  };

  // The window's own class first: programs that share an executable differ there.
  for (const DesktopEntry* e : usable)
    if (!e->wmClass.empty() && Has(classes, Lower(e->wmClass))) return {e, true};
  for (const DesktopEntry* e : usable)
    if (Has(classes, fileName(e))) return {e, true};
  for (const DesktopEntry* e : usable) {
    const std::string name = Lower(BaseName(e->program));
    if (!name.empty() && Has(classes, name)) return {e, true};
  }
  // Then the executable.
  if (!exeName.empty()) {
    for (const DesktopEntry* e : usable)
      if (fileName(e) == exeName) return {e, false};
    for (const DesktopEntry* e : usable)
      if (Lower(BaseName(e->program)) == exeName) return {e, false};
  }
  // A program started through a link or an alternative (x-terminal-emulator).
  const std::string exe = Canonical(who.exePath);
  if (exe.empty()) return {};
  for (const DesktopEntry* e : usable) {
    const std::string found = FindProgram(e->program);
    if (!found.empty() && Canonical(found) == exe) return {e, false};
  }
  return {};
}

// The key is "entry:" plus the ID when an entry matched. Otherwise it joins the executable path,
// the class and the instance with newlines, so windows of one executable with different classes
// get different keys. The name is the executable's base name unless the entry matched by class and
// does not start that executable.
ProgramIdentity Identify(const EntryMatch& match, const WindowIdentity& who) {
  ProgramIdentity out;
  out.name = BaseName(who.exePath);
  if (const DesktopEntry* e = match.entry) {
    out.key = "entry:" + e->id;
    // A program that is not its entry's own executable (an interpreter, a
    // launcher) goes by its entry's name.
    if (match.byClass && !e->name.empty() && !StartsExecutable(*e, who.exePath)) out.name = e->name;
  } else {
    out.key = "exe:" + who.exePath + '\n' + who.wmClass + '\n' + who.wmInstance;
  }
  return out;
}

bool StartsExecutable(const DesktopEntry& e, const std::string& exePath) {
  // True when the base names agree, or when the program found through PATH and the executable
  // resolve to the same canonical path.
  const std::string& program = e.program;
  if (program.empty()) return false;
  if (BaseName(program) == BaseName(exePath)) return true;
  const std::string found = FindProgram(program);
  return !found.empty() && !exePath.empty() && Canonical(found) == Canonical(exePath);
}

// ------------------------------------------------------------ system programs

namespace {

struct Known {
  const char* desktop;  // as $XDG_CURRENT_DESKTOP names it
  const char* id;
  // Used by CommandOf in place of the entry's own arguments.
  std::vector<std::string> args;  // in place of the entry's own arguments; empty keeps them
};

// NotShowIn is checked first, so an exclusion wins over OnlyShowIn. An empty OnlyShowIn shows the
// entry on every desktop.
bool ShownOn(const DesktopEntry& e, const std::vector<std::string>& desktops) {
  for (const std::string& d : desktops)
    if (Has(e.notShowIn, d)) return false;
  if (e.onlyShowIn.empty()) return true;
  for (const std::string& d : desktops)
    if (Has(e.onlyShowIn, d)) return true;
  return false;
}

// Rejects hidden and non-application entries, entries whose TryExec is not found, Exec values that
// do not split, and programs not found on PATH. argv[0] becomes the program's full path. When args
// is given, it replaces everything after the program.
std::optional<std::vector<std::string>> CommandOf(const DesktopEntry& e,
                                                  const std::vector<std::string>& args) {
  if (!e.application || e.hidden) return std::nullopt;
  if (!e.tryExec.empty() && FindProgram(e.tryExec).empty()) return std::nullopt;
  auto argv = SplitExec(e.exec);
  if (!argv) return std::nullopt;
  const std::string program = FindProgram((*argv)[0]);
  if (program.empty()) return std::nullopt;
  (*argv)[0] = program;
  if (!args.empty()) {
    argv->resize(1);
    argv->insert(argv->end(), args.begin(), args.end());
  }
  return argv;
}

}  // namespace

std::optional<std::vector<std::string>> SystemProgramCommand(const DesktopEntries& entries,
                                                             SystemProgram which,
                                                             const std::string& desktop) {
  // `desktop` is a ':' list, as in "ubuntu:GNOME". Empty parts are dropped, so rows with an empty
  // desktop field are tried only in the second pass.
  std::vector<std::string> desktops;
  {
    std::istringstream in(desktop);
    std::string d;
    while (std::getline(in, d, ':'))
      if (!d.empty()) desktops.push_back(d);
  }
  const std::vector<Known> settings = {
      {"GNOME", "org.gnome.Settings.desktop", {}},
      {"GNOME", "gnome-control-center.desktop", {}},
      {"KDE", "systemsettings.desktop", {}},
      {"KDE", "org.kde.systemsettings.desktop", {}},
      {"XFCE", "xfce-settings-manager.desktop", {}},
      {"XFCE", "org.xfce.settings.manager.desktop", {}},
      {"MATE", "matecc.desktop", {}},
      {"MATE", "mate-control-center.desktop", {}},
      {"X-Cinnamon", "cinnamon-settings.desktop", {}},
      {"LXQt", "lxqt-config.desktop", {}},
  };
  const std::vector<Known> updates = {
      {"GNOME", "org.gnome.Software.desktop", {"--mode=updates"}},
      {"GNOME", "gnome-software.desktop", {"--mode=updates"}},
      {"KDE", "org.kde.discover.desktop", {"--mode", "update"}},
      {"", "update-manager.desktop", {}},
      {"", "mintupdate.desktop", {}},
      {"", "gpk-update-viewer.desktop", {}},
      {"", "pamac-updater.desktop", {}},
  };
  // Pass 0 tries only the rows for a listed desktop, and pass 1 tries the rest. Within a pass, the
  // first row whose entry exists, is shown on these desktops and yields a command is used. For
  // "ubuntu:GNOME", the GNOME rows come first.
  const auto& known = which == SystemProgram::Settings ? settings : updates;
  // The running desktop's own first.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Known& k : known) {
      const bool own = Has(desktops, k.desktop);
      if ((pass == 0) != own) continue;
      const DesktopEntry* e = entries.ById(k.id);
      if (!e || !ShownOn(*e, desktops)) continue;
      if (auto argv = CommandOf(*e, k.args)) return argv;
    }
  }
  // Update programs have no fallback. Settings falls back to any entry in both the Settings and
  // DesktopSettings categories that is not NoDisplay and is shown here, tried in ID order so the
  // choice is stable.
  if (which != SystemProgram::Settings) return std::nullopt;
  std::vector<const DesktopEntry*> found;
  for (const DesktopEntry& e : entries.All()) {
    if (!e.noDisplay && Has(e.categories, "Settings") && Has(e.categories, "DesktopSettings") &&
        ShownOn(e, desktops))
      found.push_back(&e);
  }
  std::sort(found.begin(), found.end(),
            [](const DesktopEntry* a, const DesktopEntry* b) { return a->id < b->id; });
  for (const DesktopEntry* e : found) {
    if (auto argv = CommandOf(*e, {})) return argv;
  }
  return std::nullopt;
}

// ------------------------------------------------------------ icon themes

std::vector<std::string> IconBaseDirs(const std::vector<std::string>& dataDirs) {
  // Lookup order: ~/.icons first, then each data folder's icons folder, in the data folders' own
  // order.
  std::vector<std::string> out;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') out.push_back(std::string(home) + "/.icons");
  for (const std::string& d : dataDirs) out.push_back(d + "/icons");
  return out;
}

std::vector<std::string> PixmapDirs(const std::vector<std::string>& dataDirs) {
  std::vector<std::string> out;
  for (const std::string& d : dataDirs) out.push_back(d + "/pixmaps");
  // /usr/share/pixmaps is always searched, even when the data folders leave it out.
  if (!Has(out, "/usr/share/pixmaps")) out.emplace_back("/usr/share/pixmaps");
  return out;
}

IconThemes::IconThemes(std::vector<std::string> baseDirs, std::vector<std::string> pixmaps)
    : bases_(std::move(baseDirs)), pixmaps_(std::move(pixmaps)) {}

// Each name is read once and cached, including names that fail. The entry is created before the
// name is checked, so a repeated bad name costs one lookup. A theme exists when a folder of that
// name is under any base. index.theme comes from the first base that has one.
const IconThemes::Theme& IconThemes::Read(const std::string& name) {
  auto found = themes_.find(name);
  if (found != themes_.end()) return found->second;
  Theme& t = themes_[name];
  // A name with '/' or a dot name gives an empty, non-existent theme, so paths built from it stay
  // inside the base folders.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return t;
  std::string text;
  for (const std::string& base : bases_) {
    std::error_code ec;
    if (fs::is_directory(fs::path(base) / name, ec)) t.exists = true;
    if (text.empty()) ReadText(fs::path(base) / name / "index.theme", text);
  }
  if (text.empty()) return t;

  std::map<std::string, std::map<std::string, std::string>> groups;
  std::string group;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    // Only a line starting with '[' and ending with ']' opens a group.
    if (line[0] == '[' && line.back() == ']') {
      group = line.substr(1, line.size() - 2);
      continue;
    }
    const size_t eq = line.find('=');
    if (eq != std::string::npos)
      groups[group][Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
  }
  auto& head = groups["Icon Theme"];
  auto list = [](const std::string& v) {
    std::vector<std::string> out;
    std::istringstream s(v);
    std::string item;
    while (std::getline(s, item, ',')) {
      item = Trim(item);
      if (!item.empty()) out.push_back(item);
    }
    return out;
  };
  t.parents = list(head["Inherits"]);
  std::vector<std::string> dirs = list(head["Directories"]);
  // ScaledDirectories are added after Directories without duplicates; LookupIn later skips those
  // whose Scale is not 1.
  for (const std::string& d : list(head["ScaledDirectories"]))
    if (!Has(dirs, d)) dirs.push_back(d);
  // strtol reads leading digits, so "48px" gives 48. No digits, a negative value or one above
  // 100000 gives the fallback.
  auto number = [](const std::map<std::string, std::string>& g, const char* key, int fallback) {
    auto it = g.find(key);
    if (it == g.end()) return fallback;
    char* end = nullptr;
    const long v = std::strtol(it->second.c_str(), &end, 10);
    return end == it->second.c_str() || v < 0 || v > 100000 ? fallback : static_cast<int>(v);
  };
  for (const std::string& d : dirs) {
    // Folders naming ".." or an absolute path are skipped so that lookups stay inside the theme.
    // So are folders without their own group and those whose Size is missing or not positive.
    if (d.find("..") != std::string::npos || d.starts_with('/')) continue;
    auto g = groups.find(d);
    if (g == groups.end()) continue;
    Dir dir;
    dir.path = d;
    dir.size = number(g->second, "Size", 0);
    if (dir.size <= 0) continue;
    dir.scale = number(g->second, "Scale", 1);
    // The defaults follow the Size: a folder of Size 32 without MinSize or MaxSize spans exactly
    // 32. Threshold defaults to 2, and Type defaults to Threshold.
    dir.minSize = number(g->second, "MinSize", dir.size);
    dir.maxSize = number(g->second, "MaxSize", dir.size);
    dir.threshold = number(g->second, "Threshold", 2);
    const std::string type = g->second.count("Type") ? g->second.at("Type") : "Threshold";
    dir.type = type == "Fixed" ? Dir::Fixed : type == "Scalable" ? Dir::Scalable : Dir::Threshold;
    t.dirs.push_back(dir);
  }
  return t;
}

// Pass 0 returns the first existing file in a folder that fits the size, looking through folders
// in listed order, then bases, then .png, .svg and .xpm. Pass 1 runs only when nothing fits and
// keeps the file with the smallest distance; on ties the earlier one stays. Only Scale 1 folders
// are used. For example, at size 48 a Threshold folder of Size 32 covers 30 to 34, so it fails
// pass 0 and gets distance 48 - 32 = 16 in pass 1.
std::string IconThemes::LookupIn(const std::string& theme, const std::string& icon, int size) {
  const Theme& t = Read(theme);
  if (!t.exists) return {};
  static const char* const kExts[] = {".png", ".svg", ".xpm"};
  auto matches = [&](const Dir& d) {
    switch (d.type) {
      case Dir::Fixed: return d.size == size;
      case Dir::Scalable: return d.minSize <= size && size <= d.maxSize;
      default: return d.size - d.threshold <= size && size <= d.size + d.threshold;
    }
  };
  auto distance = [&](const Dir& d) {
    switch (d.type) {
      case Dir::Fixed: return std::abs(d.size - size);
      case Dir::Scalable:
        return size < d.minSize ? d.minSize - size : size > d.maxSize ? size - d.maxSize : 0;
      default:
        // For a Threshold folder, minSize and maxSize hold their Size defaults unless index.theme
        // gives them.
        return size < d.size - d.threshold   ? d.minSize - size
               : size > d.size + d.threshold ? size - d.maxSize
                                             : 0;
    }
  };
  std::string best;
  int bestDistance = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (const Dir& d : t.dirs) {
      if (d.scale != 1 || (pass == 0 && !matches(d))) continue;
      for (const std::string& base : bases_) {
        for (const char* ext : kExts) {
          const std::string file = base + "/" + theme + "/" + d.path + "/" + icon + ext;
          if (!IsFile(file)) continue;
          if (pass == 0) return file;
          const int dist = distance(d);
          if (best.empty() || dist < bestDistance) {
            best = file;
            bestDistance = dist;
          }
        }
      }
    }
  }
  return best;
}

// First looks for name.png, .svg or .xpm directly in any base or pixmaps folder. It then scans the
// pixmaps folders for sized variants. better() prefers the smallest size at least the one asked
// for, and otherwise the largest below it. At size 32, candidates 16, 48 and 64 give 48; with only
// 16 and 24, it gives 24.
std::string IconThemes::Fallback(const std::string& icon, int size) {
  static const char* const kExts[] = {".png", ".svg", ".xpm"};
  std::vector<std::string> dirs = bases_;
  dirs.insert(dirs.end(), pixmaps_.begin(), pixmaps_.end());
  for (const std::string& dir : dirs) {
    for (const char* ext : kExts) {
      if (IsFile(dir + "/" + icon + ext)) return dir + "/" + icon + ext;
    }
  }
  // The pixmaps folders also hold "name.gif" and "name_48x48.xpm" and the like.
  std::string best;
  int bestSize = 0;
  auto better = [&](int s) {
    if (best.empty()) return true;
    if ((s >= size) != (bestSize >= size)) return s >= size;
    return s >= size ? s < bestSize : s > bestSize;
  };
  for (const std::string& dir : pixmaps_) {
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      const size_t dot = n.rfind('.');
      // A name qualifies when it starts with the icon name and its last dot comes at or after the
      // end of that name.
      if (dot == std::string::npos || dot < icon.size() || !n.starts_with(icon)) continue;
      const std::string stem = n.substr(0, dot);
      int s = 0;
      if (stem == icon) {
        s = 1;  // no size known: only when nothing sized is there
      } else {
        // The suffix must be a separator and one number of up to four digits, optionally followed
        // by "x" and the same number: "foo_48x48.xpm" and "foo-32.png" give 48 and 32, while
        // "foo_48x32.xpm" and "foo_.png" are skipped. Four digits keep stoi in range.
        const char sep = stem[icon.size()];
        if (sep != '_' && sep != '-') continue;
        const std::string tail = stem.substr(icon.size() + 1);
        const size_t x = tail.find('x');
        const std::string w = x == std::string::npos ? tail : tail.substr(0, x);
        if (w.empty() || w.size() > 4 || w.find_first_not_of("0123456789") != std::string::npos)
          continue;
        if (x != std::string::npos && tail.substr(x + 1) != w) continue;
        s = std::stoi(w);
      }
      if (!IsFile(dir + "/" + n)) continue;
      // An unsized file (s == 1) is taken only when nothing has been chosen yet, and any sized
      // file found later replaces it.
      if (s == 1 ? best.empty() : better(s)) {
        best = dir + "/" + n;
        bestSize = s;
      }
    }
  }
  return best;
}

std::string IconThemes::Find(const std::string& iconName, const std::string& theme, int size) {
  std::string icon = iconName;
  // Strips a known extension that follows a non-empty name; ".png" by itself is left as it is.
  for (const char* ext : {".png", ".svg", ".xpm"}) {
    if (icon.size() > 4 && icon.ends_with(ext)) icon.resize(icon.size() - 4);
  }
  // Names with '/' or dot names find nothing, so the icon name cannot reach outside the searched
  // folders.
  if (icon.empty() || icon.find('/') != std::string::npos || icon == "." || icon == "..") return {};
  std::set<std::string> visited;
  std::string found;
  // Searches depth first through the theme and then its Inherits parents, up to depth 16. visited
  // stops cycles and repeats. Because visited is shared, a hicolor already reached as a parent is
  // not searched again by the second walk.
  std::function<bool(const std::string&, int)> walk = [&](const std::string& name, int depth) {
    if (depth > 16 || !visited.insert(name).second) return false;
    found = LookupIn(name, icon, size);
    if (!found.empty()) return true;
    for (const std::string& parent : Read(name).parents)
      if (walk(parent, depth + 1)) return true;
    return false;
  };
  if (walk(theme.empty() ? "hicolor" : theme, 0) || walk("hicolor", 0)) return found;
  return Fallback(icon, size);
}

bool IconThemes::Installed(const std::string& theme) { return Read(theme).exists; }

// ------------------------------------------------------------ the user's theme

std::string IniValue(const std::string& text, const std::string& group, const std::string& key) {
  // Returns the value of the last matching key in the group, with one pair of surrounding double
  // quotes removed, or "" when the key is absent. Lines starting with '#' or ';' are comments. A
  // header without a closing ']' names the group "", so keys under it match no named group.
  std::istringstream in(text);
  std::string line, current, value;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      current = line.back() == ']' ? line.substr(1, line.size() - 2) : std::string();
      continue;
    }
    const size_t eq = line.find('=');
    if (current != group || eq == std::string::npos) continue;
    if (Trim(line.substr(0, eq)) == key) value = Trim(line.substr(eq + 1));  // the last one counts
  }
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return value;
}

// Reads the XSETTINGS byte layout. Byte 0 gives the byte order (1: most significant byte first),
// and the setting count is at offset 8. Each setting holds a type byte, a pad byte, a 2-byte name
// length, the name padded to 4 bytes and a 4-byte serial, followed by a 4-byte value (type 0), a
// length and padded bytes (type 1), or 8 bytes (type 2). Only a string setting of the given name
// is returned.
std::optional<std::string> XSettingsString(const std::vector<uint8_t>& bytes,
                                           const std::string& name) {
  if (bytes.size() < 12) return std::nullopt;
  const bool msb = bytes[0] == 1;
  size_t at = 0;
  bool ok = true;
  // ok is sticky: after the first short read every card() returns 0 and the loop stops, so
  // truncated data gives nullopt and never reads past the end.
  auto need = [&](size_t n) { return ok = ok && n <= bytes.size() && at <= bytes.size() - n; };
  auto card = [&](size_t n) -> uint32_t {
    if (!need(n)) return 0;
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint32_t b = bytes[at + (msb ? i : n - 1 - i)];
      v = v << 8 | b;
    }
    at += n;
    return v;
  };
  // Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
  auto padded = [](uint32_t n) { return (static_cast<size_t>(n) + 3) & ~size_t{3}; };
  at = 8;
  const uint32_t count = card(4);
  for (uint32_t i = 0; i < count && ok; ++i) {
    const uint32_t type = card(1);
    card(1);
    const uint32_t nameLength = card(2);
    if (!need(padded(nameLength))) break;
    const std::string settingName(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(at + nameLength));
    at += padded(nameLength);
    card(4);  // its last change
    if (type == 0) {
      card(4);
    } else if (type == 1) {
      const uint32_t length = card(4);
      if (!need(padded(length))) break;
      if (settingName == name)
        return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
      at += padded(length);
    } else if (type == 2) {
      card(8);
    } else {
      // An unknown type stops the scan, since the length of its value cannot be known.
      break;  // a type this reader cannot step over
    }
  }
  return std::nullopt;
}

namespace {

// The user's config folder, then the system's.
std::vector<std::string> ConfigDirs() {
  // The user's folder comes from XDG_CONFIG_HOME when absolute, else HOME/.config.
  // XDG_CONFIG_DIRS, or /etc/xdg when unset or empty, follows.
  std::vector<std::string> configs;
  const char* home = std::getenv("HOME");
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome && configHome[0] == '/') configs.emplace_back(configHome);
  else if (home && home[0] == '/') configs.push_back(std::string(home) + "/.config");
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  std::istringstream in(dirs && dirs[0] ? dirs : "/etc/xdg");
  for (std::string dir; std::getline(in, dir, ':');)
    if (!dir.empty() && dir[0] == '/') configs.push_back(dir);
  return configs;
}

std::vector<std::string> KdeFiles() {
  std::vector<std::string> out;
  for (const std::string& c : ConfigDirs()) out.push_back(c + "/kdeglobals");
  return out;
}

// For each config folder, gtk-3.0 is read before gtk-4.0, and /etc/gtk-3.0/settings.ini comes
// last.
std::vector<std::string> GtkFiles() {
  std::vector<std::string> out;
  for (const std::string& c : ConfigDirs())
    for (const char* f : {"/gtk-3.0/settings.ini", "/gtk-4.0/settings.ini"}) out.push_back(c + f);
  out.emplace_back("/etc/gtk-3.0/settings.ini");
  return out;
}

// The first file that reads and has a non-empty value wins; missing files are passed over.
std::string FirstValue(const std::vector<std::string>& files, const char* group, const char* key) {
  std::string text;
  for (const std::string& f : files) {
    if (!ReadText(f, text)) continue;
    std::string v = IniValue(text, group, key);
    if (!v.empty()) return v;
  }
  return {};
}

}  // namespace

std::vector<std::string> ThemeSettingsFiles() {
  // The same files ThemeSettingsFromFiles reads, KDE's before GTK's.
  std::vector<std::string> out = KdeFiles();
  for (std::string& f : GtkFiles()) out.push_back(std::move(f));
  return out;
}

ThemeSettings ThemeSettingsFromFiles() {
  ThemeSettings out;
  out.kde = FirstValue(KdeFiles(), "Icons", "Theme");
  out.gtk = FirstValue(GtkFiles(), "Settings", "gtk-icon-theme-name");
  return out;
}

std::string ChooseIconTheme(const ThemeSettings& set,
                            const std::function<bool(const std::string&)>& installed) {
  // The sources are tried in the order XSETTINGS, KDE, GTK, then the toolkit's. A name counts only
  // when it is installed and is not "hicolor". With none, Adwaita is used when installed, else
  // hicolor.
  for (const std::string* name : {&set.xsettings, &set.kde, &set.gtk, &set.toolkit}) {
    // Everyone's fallback is no choice of the user's.
    if (!name->empty() && *name != "hicolor" && installed(*name)) return *name;
  }
  return installed("Adwaita") ? "Adwaita" : "hicolor";
}

// ------------------------------------------------------------ folder changes

std::vector<FolderStamp> StampFolders(const std::vector<std::string>& folders) {
  // Returns one stamp per folder, in the same order. A folder that cannot be stat'ed gives exists
  // false with the other fields at their defaults. The modification time is kept in nanoseconds
  // together with the inode, so a folder replaced by another folder reads as different even when
  // the times agree.
  std::vector<FolderStamp> out;
  out.reserve(folders.size());
  for (const std::string& f : folders) {
    struct stat st {};
    FolderStamp s;
    if (::stat(f.c_str(), &st) == 0) {
      s.exists = true;
      s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
      s.inode = static_cast<unsigned long long>(st.st_ino);
    }
    out.push_back(s);
  }
  return out;
}

std::vector<std::string> ThemeFolders(const std::vector<std::string>& baseDirs) {
  // Returns the base folders themselves plus each direct subfolder, that is, each theme's folder;
  // nothing deeper is listed.
  std::vector<std::string> out = baseDirs;
  for (const std::string& base : baseDirs) {
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code dirEc;
      if (it->is_directory(dirEc)) out.push_back(it->path().string());
    }
  }
  return out;
}

}  // namespace qb::rules
