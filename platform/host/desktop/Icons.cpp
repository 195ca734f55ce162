// A program's 128-pixel icon, best source first: its desktop entry's icon in
// the icon theme, the window's _NET_WM_ICON, the window's WM_HINTS pixmap.
// Which file an entry and a theme name is the rules' matter; reading and
// scaling the pictures (SVG through Qt's svg image plugin) is Qt's.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QProcess>

#include "platform/host/desktop/DesktopHostImpl.h"
#include "platform/host/desktop/rules/HostRules.h"

namespace qb {

namespace {

constexpr int kIconSize = 128;
// A picture file bigger than this is not an icon; it is not read.
constexpr qint64 kMaxIconFileBytes = 8 << 20;

}  // namespace

QImage FitIcon128(const QImage& source) {
  if (source.isNull() || source.width() <= 0 || source.height() <= 0) return {};
  const QImage scaled =
      source.convertToFormat(QImage::Format_ARGB32_Premultiplied)
          .scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QImage out(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.drawImage((kIconSize - scaled.width()) / 2, (kIconSize - scaled.height()) / 2, scaled);
  p.end();
  return out.convertToFormat(QImage::Format_ARGB32);
}

// A picture file as an icon; a drawing (SVG) is drawn at the icon's size.
QImage DesktopHost::IconFile(const QString& file) {
  const QFileInfo info(file);
  if (!info.isFile() || info.size() > kMaxIconFileBytes) return {};
  QImageReader reader(file);
  const QSize natural = reader.size();
  if (reader.format() == "svg" || reader.format() == "svgz") {
    reader.setScaledSize(natural.isValid() && !natural.isEmpty()
                             ? natural.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio)
                             : QSize(kIconSize, kIconSize));
  } else if (natural.isValid() && (natural.width() > 4096 || natural.height() > 4096)) {
    return {};
  }
  return FitIcon128(reader.read());
}

// The desktop's entries and icon themes, read again when one of their folders
// (or the theme's settings) changed since: a cheap look at each folder, no walk.
void DesktopHost::RefreshDesktopData() {
  // Once an event: a palette's listing and its strip's programs look together.
  if (entries_ && ReadThisDelivery(desktopDataAt_, 50)) return;
  NoteRead(desktopDataAt_);
  const std::vector<uint8_t> xsettings = x_.XSettings();
  const std::string xsTheme =
      rules::XSettingsString(xsettings, "Net/IconThemeName").value_or(std::string());
  const bool stale = !entries_ || rules::StampFolders(watched_) != watchedStamps_;
  if (!stale && xsTheme == xsettingsTheme_) return;
  if (stale) {
    const auto dataDirs = rules::DataDirs();
    entries_ = std::make_unique<rules::DesktopEntries>();
    entries_->Load(dataDirs);
    const auto bases = rules::IconBaseDirs(dataDirs);
    themes_ = std::make_unique<rules::IconThemes>(bases, rules::PixmapDirs(dataDirs));
    watched_ = entries_->Folders();
    for (std::string& f : rules::ThemeFolders(bases)) watched_.push_back(std::move(f));
    for (std::string& f : rules::ThemeSettingsFiles()) watched_.push_back(std::move(f));
    watchedStamps_ = rules::StampFolders(watched_);
    matches_.clear();
  }
  xsettingsTheme_ = xsTheme;
  rules::ThemeSettings set = rules::ThemeSettingsFromFiles();
  set.xsettings = xsTheme;
  set.toolkit = QIcon::themeName().toStdString();
  themeName_ = rules::ChooseIconTheme(set, [this](const std::string& t) {
    return themes_->Installed(t);
  });
  iconCache_.clear();
}

bool DesktopHost::EntryIcon(const rules::DesktopEntry* entry, QImage& icon) {
  if (!entry || entry->icon.empty()) return false;
  const std::string file = entry->icon.starts_with('/')
                               ? entry->icon
                               : themes_->Find(entry->icon, themeName_, kIconSize);
  if (file.empty()) return false;
  icon = IconFile(QFile::decodeName(file.c_str()));
  return !icon.isNull();
}

bool DesktopHost::WindowIconOf(const std::vector<x11::WindowId>& windows, QImage& icon) {
  for (int source = 0; source < 2; ++source) {
    for (x11::WindowId w : windows) {
      x11::Icon raw;
      if (source == 0 ? !x_.WindowIcon(w, kIconSize, raw) : !x_.WindowHintsIcon(w, raw)) continue;
      const QImage img(reinterpret_cast<const uchar*>(raw.argb.data()), raw.width, raw.height,
                       raw.width * 4, QImage::Format_ARGB32);
      icon = FitIcon128(img);  // converts, so the borrowed pixels are not kept
      if (!icon.isNull()) return true;
    }
  }
  return false;
}

// Which program each listed process runs: its first named window's class and
// its executable, matched to the desktop's entries. Names are asked once a
// window, matches worked out once a program.
void DesktopHost::IdentifyPrograms(std::vector<ProcessEntry>& listing) {
  RefreshDesktopData();
  const int self = getpid();
  for (ProcessEntry& e : listing) {
    rules::WindowIdentity who;
    who.exePath = e.exe;
    for (x11::WindowId w : e.windows) {
      auto named = windowNames_.find(w);
      if (named == windowNames_.end() || named->second.pid != e.pid) {
        WindowNames names{e.pid, {}, {}};
        x_.WindowClassHint(w, names.cls, names.instance);
        named = windowNames_.insert_or_assign(w, names).first;
      }
      who.wmClass = named->second.cls;
      who.wmInstance = named->second.instance;
      if (!who.wmClass.empty() || !who.wmInstance.empty()) break;
    }
    if (e.pid == self) {
      e.program = "self";
      e.name = rules::BaseName(e.exe);
      continue;
    }
    const std::string whoKey = who.exePath + '\n' + who.wmClass + '\n' + who.wmInstance;
    auto match = matches_.find(whoKey);
    if (match == matches_.end()) {
      if (matches_.size() > 4096) matches_.clear();
      match = matches_.emplace(whoKey, entries_->MatchHow(who)).first;
    }
    const rules::ProgramIdentity id = rules::Identify(match->second, who);
    e.program = id.key;
    e.name = id.name;
    e.entryId = match->second.entry ? match->second.entry->id : std::string();
  }
  if (windowNames_.size() > 4096) windowNames_.clear();
}

bool DesktopHost::FileIcon(const std::string& path, QImage& icon) {
  // A file that runs, or the bundle that holds it: the icon of the first
  // listed process that runs it (the program itself for its own bundle).
  const std::string canonical =
      QFileInfo(QString::fromStdString(path)).canonicalFilePath().toStdString();
  const bool own = !canonical.empty() && OwnExecutableAndBundle().Holds(canonical);
  for (const auto& e : lastSnapshot_) {
    const bool runs =
        own ? e.pid == getpid()
            : e.exe == path || (!canonical.empty() && (e.exe == canonical ||
                                                       rules::IsBundleOf(canonical, e.exe)));
    if (runs) return ProcessIcon(e.pid, icon);
  }
  return false;
}

bool DesktopHost::ProcessIcon(int pid, QImage& icon) {
  const ProcessEntry* e = nullptr;
  for (const auto& listed : lastSnapshot_)
    if (listed.pid == pid) e = &listed;
  if (!e) return false;
  if (e->program == "self") {
    if (ownIcon_.isNull()) {
      const QIcon own = QApplication::windowIcon();
      if (!own.isNull()) ownIcon_ = FitIcon128(own.pixmap(QSize(kIconSize, kIconSize)).toImage());
    }
    icon = ownIcon_;
    if (!icon.isNull()) return true;
  }

  // One program, one icon, kept under the program's key: copies and programs
  // matched to one entry share it; programs that share an executable do not.
  auto cached = iconCache_.find(e->program);
  if (cached != iconCache_.end() && cached->second.ok && !cached->second.fromWindows) {
    icon = cached->second.image;
    return true;
  }
  QImage found;
  if (cached == iconCache_.end() && EntryIcon(entries_->ById(e->entryId), found)) {
    iconCache_[e->program] = CachedIcon{true, found, false, {}};
    icon = found;
    return true;
  }
  // The windows of every process of that program, the first with an icon speaking.
  std::vector<x11::WindowId> windows;
  for (const auto& listed : lastSnapshot_)
    if (listed.program == e->program)
      windows.insert(windows.end(), listed.windows.begin(), listed.windows.end());
  // Asked once a listing: a palette asks for each copy's icon and mask.
  const bool checked = cached != iconCache_.end() && cached->second.listing == listing_;
  std::vector<x11::IconStamp> stamps;
  if (!checked)
    for (x11::WindowId w : windows) stamps.push_back(x_.WindowIconStamp(w));
  if (checked || (cached != iconCache_.end() && cached->second.stamps == stamps)) {
    cached->second.listing = listing_;
    if (cached->second.ok) icon = cached->second.image;
    return cached->second.ok;
  }
  const bool ok = WindowIconOf(windows, found);
  iconCache_[e->program] = CachedIcon{ok, found, true, std::move(stamps), listing_};
  if (ok) icon = found;
  return ok;
}

// ------------------------------------------------------- the system programs

std::optional<std::vector<std::string>> DesktopHost::SystemProgramCommand(SystemProgram which) {
  // As the folders are now: a program installed meanwhile counts.
  RefreshDesktopData();
  return rules::SystemProgramCommand(
      *entries_,
      which == SystemProgram::Settings ? rules::SystemProgram::Settings
                                       : rules::SystemProgram::Updates,
      qEnvironmentVariable("XDG_CURRENT_DESKTOP").toStdString());
}

bool DesktopHost::HasSystemProgram(SystemProgram which) {
  return SystemProgramCommand(which).has_value();
}

bool DesktopHost::StartSystemProgram(SystemProgram which) {
  const auto argv = SystemProgramCommand(which);
  if (!argv) return false;
  QStringList args;
  for (size_t i = 1; i < argv->size(); ++i) args << QString::fromStdString((*argv)[i]);
  // The program itself, with its arguments as they are: no shell.
  return QProcess::startDetached(QString::fromStdString(argv->front()), args, QDir::homePath());
}

}  // namespace qb
