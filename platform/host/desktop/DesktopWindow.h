#pragma once
// One framework window on screen: a top-level QWidget that shows the surface
// the framework presents and reports the pointer back to its owner.
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <deque>

#include "platform/host/Host.h"

namespace qb {

class DesktopHost;

class DesktopWindowWidget : public QWidget {
 public:
  // Without an owner: a spare pop-up, its native window made ahead, that a
  // framework window takes later (Reuse).
  DesktopWindowWidget(DesktopHost& host, Window* owner, const HostWindowSpec& spec);
  ~DesktopWindowWidget() override;

  // What the window manager may let the user do to the window.
  struct UserActions {
    bool resizeable = false, maximize = false, minimize = true, close = true, frameless = false;
  };

  // The framework let go of the window: no more input goes to it.
  void DetachOwner() { owner_ = nullptr; }
  // A spare pop-up made the window of a new framework window of its kind.
  void Reuse(Window& owner, const HostWindowSpec& spec);
  Window* Owner() const { return owner_; }

  // What the framework asked for, apart from the program being hidden.
  bool WantVisible() const { return wantVisible_; }
  void SetWantVisible(bool v) { wantVisible_ = v; }
  // A window without content (0 by 0) is never mapped.
  bool HasArea() const { return width() > 0 && height() > 0; }
  // Shows the window on screen when it has an area to show; a pop-up shown
  // during an event, as the event ends unless `now`. `userTime`: the X time
  // of the user's input the window answers (0: none), with which it asks for
  // the keyboard.
  void ShowOnScreen(bool takeFocus, bool now = false, uint32_t userTime = 0);
  void Place(int left, int top, int width, int height);
  void SetSurface(const QImage& surface);
  void MakeTranslucent();
  // A compositing manager started or stopped: a translucent window changes
  // how it stands on the screen.
  void BackdropChanged();
  bool Floating() const { return floating_; }
  // Out of the window manager's hands (override-redirect).
  bool PopUp() const { return popUp_; }
  // When the window last came to the front (shown, raised or focused), in the
  // host's count: the pop-ups stand under a window of ours newer than they are.
  uint64_t FrontedAt() const { return frontedAt_; }
  void SetFrontedAt(uint64_t at) { frontedAt_ = at; }
  // Reports the pointer's leaving if it is no longer over the window (after a
  // popup menu, which holds back the leave its opening causes).
  void PointerCheck();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  // Runs `input` on the owner inside a dispatch, if the window still has one.
  template <class F>
  void ToOwner(F input);
  // Without a compositor, a translucent window is cut to where its surface
  // shows (alpha above 0) and painted over an opaque backdrop.
  void UpdateShape();

  DesktopHost& host_;
  Window* owner_;
  QImage surface_;
  bool floating_ = false;
  bool popUp_ = false;
  bool translucent_ = false;
  bool shaped_ = false;
  QRegion shape_;
  bool wantVisible_ = false;
  UserActions actions_;
  uint64_t frontedAt_ = 0;
  // Positions the program asked for that the window system has not reported
  // back yet; a reported move to anything else is the user's.
  std::deque<QPoint> requested_;
};

class DesktopWindow final : public HostWindow {
 public:
  DesktopWindow(DesktopHost& host, Window& owner, const HostWindowSpec& spec);
  ~DesktopWindow() override;

  void SetGeometry(int left, int top, int width, int height) override;
  void SetVisible(bool visible) override;
  void BringToFront() override;
  void SetTransparencyLevel(int level) override;
  void SetTranslucent() override;
  void Present(const QImage& surface) override;
  void SetTitle(const std::string& title) override;

 private:
  DesktopHost& host_;
  QPointer<DesktopWindowWidget> widget_;
  HostWindowSpec spec_;
};

}  // namespace qb
