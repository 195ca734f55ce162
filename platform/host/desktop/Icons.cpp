// A program's 128-pixel icon: from its desktop entry and the icon theme, else
// from its window.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QStandardPaths>
#include <QTextStream>

#include "platform/host/desktop/DesktopHostImpl.h"

namespace qb {

namespace {

constexpr int kIconSize = 128;
// A miss is tried again after this long: the program may set its icon late.
constexpr int64_t kRetryMissMs = 10000;

QString Lower(const QString& s) { return s.toLower(); }

// The program an Exec line starts: its first word, past "env" and
// VAR=value assignments, without quotes; a name or a path.
QString ExecProgram(const QString& exec) {
  QStringList words;
  QString word;
  bool quoted = false;
  for (QChar c : exec) {
    if (c == u'"') {
      quoted = !quoted;
    } else if (c.isSpace() && !quoted) {
      if (!word.isEmpty()) words << word;
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.isEmpty()) words << word;
  for (const QString& w : words) {
    if (w == u"env" || w.contains(u'=')) continue;
    return w;
  }
  return {};
}

}  // namespace

void DesktopEntryIndex::Load() {
  QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
  for (const QString& dir : dirs) {
    QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext()) Read(it.next());
  }
}

void DesktopEntryIndex::Read(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return;
  QTextStream in(&f);
  bool inEntry = false;
  QString exec, tryExec, icon, wmClass;
  bool hidden = false;
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.startsWith(u'[')) {
      inEntry = line == u"[Desktop Entry]";
      continue;
    }
    if (!inEntry) continue;
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed(), value = line.mid(eq + 1).trimmed();
    if (key == u"Exec")
      exec = value;
    else if (key == u"TryExec")
      tryExec = value;
    else if (key == u"Icon")
      icon = value;
    else if (key == u"StartupWMClass")
      wmClass = value;
    else if (key == u"Hidden")
      hidden = value == u"true";
  }
  if (icon.isEmpty() || hidden) return;
  for (const QString& prog : {ExecProgram(exec), ExecProgram(tryExec)}) {
    if (prog.isEmpty()) continue;
    byExec.try_emplace(QFileInfo(prog).fileName(), icon);
    // Through symbolic links and alternatives to the file a process runs.
    const QString found = QDir::isAbsolutePath(prog) ? prog : QStandardPaths::findExecutable(prog);
    const QString real = found.isEmpty() ? QString() : QFileInfo(found).canonicalFilePath();
    if (!real.isEmpty()) byPath.try_emplace(real, icon);
  }
  if (!wmClass.isEmpty()) byClass.try_emplace(Lower(wmClass), icon);
  byEntry.try_emplace(Lower(QFileInfo(path).completeBaseName()), icon);
}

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

namespace {

QImage FromIcon(const QIcon& icon) {
  if (icon.isNull()) return {};
  return FitIcon128(icon.pixmap(QSize(kIconSize, kIconSize)).toImage());
}

// An Icon= value: an absolute file, a theme name, or a name in the old
// pixmaps folder.
QImage ResolveIconName(const QString& name) {
  if (name.isEmpty()) return {};
  if (QDir::isAbsolutePath(name)) {
    return QFileInfo::exists(name) ? FromIcon(QIcon(name)) : QImage();
  }
  static const bool themeChosen = [] {
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == u"hicolor") {
      const bool adwaita = QFileInfo::exists(QStringLiteral("/usr/share/icons/Adwaita"));
      QIcon::setThemeName(adwaita ? QStringLiteral("Adwaita") : QStringLiteral("hicolor"));
    }
    QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
    return true;
  }();
  (void)themeChosen;
  QString bare = name;
  for (const char* ext : {".png", ".svg", ".xpm"}) {
    if (bare.endsWith(QLatin1String(ext))) bare.chop(4);
  }
  if (QIcon::hasThemeIcon(bare)) {
    QImage img = FromIcon(QIcon::fromTheme(bare));
    if (!img.isNull()) return img;
  }
  for (const char* ext : {".png", ".svg", ".xpm"}) {
    const QString file = QStringLiteral("/usr/share/pixmaps/") + bare + QLatin1String(ext);
    if (QFileInfo::exists(file)) return FromIcon(QIcon(file));
  }
  return {};
}

}  // namespace

bool DesktopHost::FileIcon(const std::string& path, QImage& icon) {
  const int64_t now = NowMs();
  auto it = iconCache_.find(path);
  if (it != iconCache_.end() && (it->second.ok || now - it->second.at < kRetryMissMs)) {
    if (it->second.ok) icon = it->second.image;
    return it->second.ok;
  }
  QImage found;
  const bool ok = LookupIcon(path, found) && !found.isNull();
  iconCache_[path] = CachedIcon{ok, found, now};
  if (ok) icon = found;
  return ok;
}

bool DesktopHost::LookupIcon(const std::string& path, QImage& icon) {
  const QFileInfo file(QString::fromStdString(path));
  const std::string canonical = file.canonicalFilePath().toStdString();
  if (canonical.empty()) return false;

  if (IsOwnBundleOrExecutable(canonical)) {
    icon = FromIcon(QApplication::windowIcon());
    if (!icon.isNull()) return true;
  }

  if (!entries_) {
    entries_ = std::make_unique<DesktopEntryIndex>();
    entries_->Load();
  }
  auto lookup = [](const std::map<QString, QString>& m, const QString& key) {
    auto it = m.find(key);
    return it == m.end() ? QString() : it->second;
  };
  const QString base = file.fileName();
  for (const QString& name :
       {lookup(entries_->byPath, QString::fromStdString(canonical)), lookup(entries_->byExec, base),
        lookup(entries_->byClass, Lower(base)), lookup(entries_->byEntry, Lower(base))}) {
    icon = ResolveIconName(name);
    if (!icon.isNull()) return true;
  }
  return WindowIconOf(canonical, icon);
}

// The icon the running program gives its windows: by its window class's
// desktop entry, else the window's own picture.
bool DesktopHost::WindowIconOf(const std::string& path, QImage& icon) {
  bool seen = false;
  for (int pass = 0; pass < 2; ++pass) {
    const auto& snapshot = pass == 0 ? lastSnapshot_ : TakeSnapshot();
    for (const auto& e : snapshot) {
      if (e.exe != path) continue;
      seen = true;
      for (x11::WindowId w : e.windows) {
        const QString cls = Lower(QString::fromStdString(x_.WindowClass(w)));
        if (!cls.isEmpty()) {
          for (const auto* names : {&entries_->byClass, &entries_->byEntry}) {
            auto it = names->find(cls);
            if (it == names->end()) continue;
            icon = ResolveIconName(it->second);
            if (!icon.isNull()) return true;
          }
        }
        x11::Icon raw;
        if (x_.WindowIcon(w, raw)) {
          const QImage img(reinterpret_cast<const uchar*>(raw.argb.data()), raw.width, raw.height,
                           raw.width * 4, QImage::Format_ARGB32);
          icon = FitIcon128(img);  // converts, so the borrowed pixels are not kept
          if (!icon.isNull()) return true;
        }
      }
    }
    if (seen) break;  // the latest listing had it; no need for a fresh one
  }
  return false;
}

}  // namespace qb
