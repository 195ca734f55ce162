// The status-area icon: Qt's system tray icon.
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "platform/framework/Application.h"
#include "platform/host/desktop/DesktopHostImpl.h"

namespace qb {

namespace {

class DesktopStatusItem final : public HostStatusItem {
 public:
  DesktopStatusItem(QSystemTrayIcon* tray, QMenu* menu) : tray_(tray), menu_(menu) {}
  ~DesktopStatusItem() override {
    delete tray_.data();
    delete menu_.data();
  }

  void SetImage(const QImage& argb) override {
    image_ = argb;
    Refresh();
  }
  // The alternate picture stands for the pressed icon; a tray icon has no
  // pressed state, so it is kept and shown only if no image was given.
  void SetAlternateImage(const QImage& argb) override {
    alternate_ = argb;
    Refresh();
  }
  void SetHighlightMode(bool) override {}

 private:
  void Refresh() {
    if (!tray_) return;
    const QImage& shown = image_.isNull() ? alternate_ : image_;
    if (shown.isNull()) return;
    tray_->setIcon(QIcon(QPixmap::fromImage(shown)));
    if (!tray_->isVisible()) tray_->show();
  }

  QPointer<QSystemTrayIcon> tray_;
  QPointer<QMenu> menu_;
  QImage image_, alternate_;
};

}  // namespace

std::unique_ptr<HostStatusItem> DesktopHost::CreateStatusItem(StatusItemHandlers handlers) {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return nullptr;
  auto* tray = new QSystemTrayIcon;
  auto* menu = new QMenu;
  Own(tray);
  Own(menu);

  QObject::connect(menu, &QMenu::aboutToShow, &anchor_, [this, menu] {
    // Runs now unless a delivery is under way; the items then show the
    // enabling the program last gave them.
    Deliver([] { Runtime::HostMenusAboutToShow(); });
    FillMenuBarMenu(menu);
  });
  tray->setContextMenu(menu);

  auto shared = std::make_shared<StatusItemHandlers>(std::move(handlers));
  QObject::connect(tray, &QSystemTrayIcon::activated, &anchor_,
                   [this, shared](QSystemTrayIcon::ActivationReason reason) {
                     if (reason == QSystemTrayIcon::Trigger && shared->action) {
                       Deliver([shared] { shared->action(); });
                     } else if (reason == QSystemTrayIcon::DoubleClick && shared->doubleAction) {
                       Deliver([shared] { shared->doubleAction(); });
                     }
                   });

  // Until the program gives its picture, the program's icon holds the place.
  if (!QApplication::windowIcon().isNull()) {
    tray->setIcon(QApplication::windowIcon());
    tray->show();
  }
  return std::make_unique<DesktopStatusItem>(tray, menu);
}

}  // namespace qb
