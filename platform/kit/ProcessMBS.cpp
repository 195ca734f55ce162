#include "platform/kit/ProcessMBS.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QLinearGradient>

#include "platform/framework/Application.h"
#include "platform/framework/Picture.h"
#include "platform/framework/PictureData.h"
#include "platform/host/Host.h"

namespace qb {

bool ProcessMBS::GetFirstProcess() {
  list_.clear();
  for (const auto& p : Runtime::host().Processes()) list_.push_back(Entry{p.pid, p.path, p.name});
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
    if (p.pid == me) list_.push_back(Entry{p.pid, p.path, p.name});
  if (list_.empty()) list_.push_back(Entry{me, Runtime::host().ExecutablePath(), ""});
  Select(0);
  return true;
}

void ProcessMBS::Select(size_t index) {
  index_ = index;
  pid_ = list_[index].pid;
  path_ = list_[index].path;
  name_ = list_[index].name;
  visible_ = true;
}

Ref<FolderItem> ProcessMBS::Path() const {
  if (path_.empty()) return nullptr;
  return New<FolderItem>(std::filesystem::path(path_));
}

void ProcessMBS::SetVisible(bool visible) {
  visible_ = visible;
  if (pid_ != 0) Runtime::host().SetProcessVisible(pid_, visible);
}

int ProcessMBS::QuitProcess() {
  if (pid_ != 0) Runtime::host().QuitProcess(pid_);
  return 0;
}

int ProcessMBS::KillProcess() {
  Lasterror = pid_ != 0 ? Runtime::host().KillProcess(pid_) : 3;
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

}  // namespace

IconMBS::IconMBS(const Ref<FolderItem>& file) : file_(file) {}

Ref<IconFamilyMBS> IconMBS::IconFamily() const {
  if (!file_) return nullptr;
  QImage icon;
  if (!Runtime::host().FileIcon(UnixpathMBS(file_), icon) || icon.isNull()) icon = GenericIcon();
  if (icon.width() != 128 || icon.height() != 128)
    icon = icon.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  const QImage argb = icon.convertToFormat(QImage::Format_ARGB32);

  auto family = New<IconFamilyMBS>();
  family->icon_ = NewPicture(128, 128);
  family->mask_ = NewPicture(128, 128);
  QImage& colour = family->icon_->Data().image;
  QImage& mask = family->mask_->Data().image;
  // The icon may be smaller than 128 after keeping its aspect: centre it.
  const int ox = (128 - argb.width()) / 2, oy = (128 - argb.height()) / 2;
  colour.fill(Qt::white);
  mask.fill(Qt::white);
  for (int y = 0; y < argb.height(); ++y) {
    auto* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    auto* c = reinterpret_cast<QRgb*>(colour.scanLine(y + oy));
    auto* m = reinterpret_cast<QRgb*>(mask.scanLine(y + oy));
    for (int x = 0; x < argb.width(); ++x) {
      const QRgb s = src[x];
      c[x + ox] = qRgb(qRed(s), qGreen(s), qBlue(s));
      const int grey = 255 - qAlpha(s);
      m[x + ox] = qRgb(grey, grey, grey);
    }
  }
  family->icon_->Touch();
  family->mask_->Touch();
  return family;
}

}  // namespace qb
