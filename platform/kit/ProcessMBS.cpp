#include "platform/kit/ProcessMBS.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QLinearGradient>

#include <unordered_map>

#include "platform/framework/Application.h"
#include "platform/framework/Picture.h"
#include "platform/framework/PictureData.h"
#include "platform/host/Host.h"

namespace qb {

namespace {

// The icons made from the host's pictures, by the picture's cacheKey (equal
// keys, equal pixels): copies of one program share one, and a picture the
// host replaces (a program's icon that changed) makes a new one. Each is
// kept while it was asked for in one of the last few process walks.
struct KeptIcon {
  Ref<Picture> icon, mask;
  uint64_t walk = 0;
};
constexpr uint64_t kKeptWalks = 8;
uint64_t gWalk = 0;

std::unordered_map<qint64, KeptIcon>& KeptIcons() {
  static std::unordered_map<qint64, KeptIcon> kept;
  return kept;
}

// The file (and the process it stands for) last asked for in this walk and
// the host's picture for it: a record asks for the icon and then the mask.
struct LastAsked {
  uint64_t walk = 0;
  std::string path;
  int pid = 0;
  qint64 key = 0;
};
LastAsked gLastAsked;

void ForgetUnaskedIcons() {
  ++gWalk;
  std::erase_if(KeptIcons(), [](const auto& e) { return e.second.walk + kKeptWalks < gWalk; });
}

}  // namespace

bool ProcessMBS::GetFirstProcess() {
  ForgetUnaskedIcons();
  list_.clear();
  for (const auto& p : Runtime::host().Processes())
    list_.push_back(Entry{p.pid, p.path, p.name, p.start});
  if (list_.empty()) return false;
  Select(0);
  return true;
}

bool ProcessMBS::GetNextProcess() {
  if (list_.empty() || index_ + 1 >= list_.size()) return false;
  Select(index_ + 1);
  return true;
}

bool ProcessMBS::GetCurrentProcess() {
  const int me = Runtime::host().CurrentProcessID();
  list_.clear();
  for (const auto& p : Runtime::host().Processes())
    if (p.pid == me) list_.push_back(Entry{p.pid, p.path, p.name, p.start});
  if (list_.empty()) list_.push_back(Entry{me, Runtime::host().ExecutablePath(), "", 0});
  Select(0);
  return true;
}

void ProcessMBS::Select(size_t index) {
  index_ = index;
  pid_ = list_[index].pid;
  path_ = list_[index].path;
  name_ = list_[index].name;
  start_ = list_[index].start;
  visible_ = true;
}

// Every action on a process passes here: one that ended since the walk, or
// whose pid another process got meanwhile, is left alone.
bool ProcessMBS::StillCurrent() const {
  return pid_ != 0 && Runtime::host().StillRuns(HostProcess{pid_, path_, name_, start_});
}

Ref<FolderItem> ProcessMBS::Path() const {
  if (path_.empty()) return nullptr;
  auto file = New<FolderItem>(std::filesystem::path(path_));
  if (pid_ != 0) file->SetRunningProgram(pid_, name_);
  return file;
}

void ProcessMBS::SetVisible(bool visible) {
  visible_ = visible;
  if (StillCurrent()) Runtime::host().SetProcessVisible(pid_, visible);
}

int ProcessMBS::QuitProcess() {
  if (StillCurrent()) Runtime::host().QuitProcess(pid_);
  return 0;
}

int ProcessMBS::KillProcess() {
  // A process that is gone already is what a kill asks for; no other is touched.
  if (pid_ == 0)
    Lasterror = 3;
  else
    Lasterror = StillCurrent() ? Runtime::host().KillProcess(pid_) : 0;
  return Lasterror;
}

std::string UnixpathMBS(const Ref<FolderItem>& file) {
  if (!file) return {};
  return file->NativePath().lexically_normal().string();
}

namespace {

// The icon of a file the system knows no icon for: a plain application tile.
const QImage& GenericIcon() {
  static const QImage icon = [] {
    QImage img(128, 128, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 8, 0, 120);
    g.setColorAt(0, QColor(150, 160, 176));
    g.setColorAt(1, QColor(88, 96, 112));
    p.setPen(QPen(QColor(60, 66, 78), 2));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(12, 12, 104, 104), 22, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 240, 246));
    p.drawRoundedRect(QRectF(30, 36, 68, 52), 6, 6);
    p.setBrush(QColor(88, 96, 112));
    p.drawRect(QRectF(30, 46, 68, 3));
    return img;
  }();
  return icon;
}

// A 32-bit picture of `source`'s colours, opaque, and its mask: grey 255 -
// alpha. Both 128 square, the source centred, white around it.
void MakeIcon(const QImage& source, Ref<Picture>& icon, Ref<Picture>& mask) {
  const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
  QImage colour(128, 128, kPictureFormat), grey(128, 128, kPictureFormat);
  const int w = argb.width(), h = argb.height();
  if (w != 128 || h != 128) {
    colour.fill(0xffffffffu);
    grey.fill(0xffffffffu);
  }
  const int ox = (128 - w) / 2, oy = (128 - h) / 2;
  for (int y = 0; y < h; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(argb.constScanLine(y));
    auto* c = reinterpret_cast<uint32_t*>(colour.scanLine(y + oy)) + ox;
    auto* m = reinterpret_cast<uint32_t*>(grey.scanLine(y + oy)) + ox;
    for (int x = 0; x < w; ++x) {
      const uint32_t s = src[x];
      const uint32_t g = 255u - (s >> 24);
      c[x] = s | 0xff000000u;
      m[x] = 0xff000000u | g << 16 | g << 8 | g;
    }
  }
  auto picture = [](QImage image) {
    auto data = std::make_shared<PictureData>();
    data->image = std::move(image);
    return Ref<Picture>(std::make_shared<Picture>(std::move(data)));
  };
  icon = picture(std::move(colour));
  mask = picture(std::move(grey));
}

}  // namespace

IconMBS::IconMBS(const Ref<FolderItem>& file) : file_(file) {}

Ref<IconFamilyMBS> IconMBS::IconFamily() const {
  if (!file_) return nullptr;
  const std::string path = UnixpathMBS(file_);
  const int pid = file_->RunningProcessID();
  auto known = KeptIcons().end();
  if (gLastAsked.walk == gWalk && gLastAsked.path == path && gLastAsked.pid == pid)
    known = KeptIcons().find(gLastAsked.key);
  if (known == KeptIcons().end()) {
    QImage icon;
    // A running program's own icon: others may run the same executable.
    const bool found = pid != 0 ? Runtime::host().ProcessIcon(pid, icon)
                                : Runtime::host().FileIcon(path, icon);
    if (!found || icon.isNull()) icon = GenericIcon();
    known = KeptIcons().try_emplace(icon.cacheKey()).first;
    if (!known->second.icon) {
      if (icon.width() != 128 || icon.height() != 128)
        icon = icon.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      MakeIcon(icon, known->second.icon, known->second.mask);
    }
    gLastAsked = LastAsked{gWalk, path, pid, known->first};
  }
  KeptIcon& kept = known->second;
  kept.walk = gWalk;
  // The record's own pictures: drawing on them leaves the kept ones as they are.
  auto family = New<IconFamilyMBS>();
  family->icon_ = SharedPixels(*kept.icon);
  family->mask_ = SharedPixels(*kept.mask);
  return family;
}

}  // namespace qb
