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
#include <QSettings>

#include "platform/host/desktop/DesktopHostImpl.h"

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

// The user's icon theme: as Qt's platform theme knows it, else as GTK's
// settings name it, else hicolor alone.
std::string DesktopHost::IconThemeName() {
  if (!themeName_.empty()) return themeName_;
  QString name = QIcon::themeName();
  if (name.isEmpty() || name == u"hicolor") {
    const QString home = QDir::homePath();
    for (const char* file : {"/.config/gtk-3.0/settings.ini", "/.config/gtk-4.0/settings.ini"}) {
      QSettings gtk(home + QLatin1String(file), QSettings::IniFormat);
      name = gtk.value(QStringLiteral("Settings/gtk-icon-theme-name")).toString();
      if (!name.isEmpty()) break;
    }
  }
  themeName_ = name.isEmpty() ? "hicolor" : name.toStdString();
  return themeName_;
}

bool DesktopHost::EntryIcon(const rules::WindowIdentity& who, QImage& icon) {
  if (!entries_) {
    const auto dataDirs = rules::DataDirs();
    entries_ = std::make_unique<rules::DesktopEntries>();
    entries_->Load(dataDirs);
    themes_ = std::make_unique<rules::IconThemes>(rules::IconBaseDirs(dataDirs),
                                                  rules::PixmapDirs(dataDirs));
  }
  const rules::DesktopEntry* entry = entries_->Match(who);
  if (!entry || entry->icon.empty()) return false;
  const std::string file = entry->icon.starts_with('/')
                               ? entry->icon
                               : themes_->Find(entry->icon, IconThemeName(), kIconSize);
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

bool DesktopHost::FileIcon(const std::string& path, QImage& icon) {
  // The file as the system resolves it, worked out once a listing.
  if (resolvedListing_ != listing_) {
    resolved_.clear();
    resolvedListing_ = listing_;
    ownPaths_ = OwnExecutableAndBundle();
  }
  auto known = resolved_.find(path);
  if (known == resolved_.end()) {
    const std::string real =
        QFileInfo(QString::fromStdString(path)).canonicalFilePath().toStdString();
    const bool own = !real.empty() && ownPaths_.Holds(real);
    known = resolved_.emplace(path, std::make_pair(real, own)).first;
  }
  const std::string& canonical = known->second.first;
  if (canonical.empty()) return false;
  if (known->second.second) {
    if (ownIcon_.isNull()) {
      const QIcon own = QApplication::windowIcon();
      if (!own.isNull()) ownIcon_ = FitIcon128(own.pixmap(QSize(kIconSize, kIconSize)).toImage());
    }
    icon = ownIcon_;
    if (!icon.isNull()) return true;
  }

  // The program's windows, from the listing the palette has just made, and
  // the names of the first that has them (kept while the window is its).
  rules::WindowIdentity who;
  who.exePath = canonical;
  std::vector<x11::WindowId> windows;
  // Copies of one program share its icon: the first copy with windows speaks.
  for (const auto& e : lastSnapshot_) {
    if (e.exe != canonical || !windows.empty()) continue;
    for (x11::WindowId w : e.windows) {
      windows.push_back(w);
      if (!who.wmClass.empty() || !who.wmInstance.empty()) continue;
      auto named = windowNames_.find(w);
      if (named == windowNames_.end() || named->second.pid != e.pid) {
        WindowNames names{e.pid, {}, {}};
        x_.WindowClassHint(w, names.cls, names.instance);
        named = windowNames_.insert_or_assign(w, names).first;
      }
      who.wmClass = named->second.cls;
      who.wmInstance = named->second.instance;
    }
  }
  if (windowNames_.size() > 4096) windowNames_.clear();

  const std::string key = canonical + '\n' + who.wmClass + '\n' + who.wmInstance;
  auto cached = iconCache_.find(key);
  if (cached != iconCache_.end() && cached->second.ok && !cached->second.fromWindows) {
    icon = cached->second.image;
    return true;
  }
  QImage found;
  if (cached == iconCache_.end() && EntryIcon(who, found)) {
    iconCache_[key] = CachedIcon{true, found, false, {}};
    icon = found;
    return true;
  }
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
  iconCache_[key] = CachedIcon{ok, found, true, std::move(stamps), listing_};
  if (ok) icon = found;
  return ok;
}

// ------------------------------------------------------- the system programs

std::optional<std::vector<std::string>> DesktopHost::SystemProgramCommand(SystemProgram which) {
  // Read afresh: a program installed meanwhile counts.
  rules::DesktopEntries entries;
  entries.Load(rules::DataDirs());
  return rules::SystemProgramCommand(
      entries,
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
