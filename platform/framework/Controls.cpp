/*
 * Every setter here stores its value and then calls Changed, which asks the owning window to
 * refresh. Buttons follow the pointer through down, drag and up with a pressed flag, and push only
 * when released inside while enabled. A check box turns that push into a toggle of its value, and
 * the change of value runs Action.
 */
#include "platform/framework/Controls.h"

#include "platform/framework/Window.h"

namespace qb {

Control::Control(Window* owner, std::string name) : owner_(owner), name_(std::move(name)) {}
Control::~Control() = default;

// With a null owner nothing is repainted.
void Control::Changed() {
  if (owner_) owner_->Refresh();
}

void Control::SetLeft(int v) { left_ = v; Changed(); }
void Control::SetTop(int v) { top_ = v; Changed(); }
void Control::SetWidth(int v) { width_ = v; Changed(); }
void Control::SetHeight(int v) { height_ = v; Changed(); }
void Control::Place(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Changed();
}
void Control::SetVisible(bool v) { visible_ = v; Changed(); }
void Control::SetEnabled(bool v) { enabled_ = v; Changed(); }

// The rectangle is half-open: at left 10 and width 5 it holds x 10 through 14, but not 15.
bool Control::Contains(int x, int y) const {
  return x >= left_ && y >= top_ && x < left_ + width_ && y < top_ + height_;
}

bool Control::OnMouseDown(int x, int y) { return MouseDown ? MouseDown(x, y) : false; }
void Control::OnMouseDrag(int x, int y) { if (MouseDrag) MouseDrag(x, y); }
void Control::OnMouseUp(int x, int y) { if (MouseUp) MouseUp(x, y); }
void Control::OnMouseEnter() { if (MouseEnter) MouseEnter(); }
void Control::OnMouseExit() { if (MouseExit) MouseExit(); }
void Control::OnMouseMove(int x, int y) { if (MouseMove) MouseMove(x, y); }
// True if any enter, exit or move handler is bound; the down, drag and up handlers don't count.
bool Control::WantsPointerTracking() const {
  return static_cast<bool>(MouseEnter) || static_cast<bool>(MouseExit) || static_cast<bool>(MouseMove);
}

void StaticText::SetText(const std::string& t) {
  if (t == text_) return;
  text_ = t;
  Changed();
}

void ButtonBase::SetCaption(const std::string& c) { caption_ = c; Changed(); }

// Always claims the press so drag and release follow, even with no MouseDown bound; the bound
// handler's result is ignored.
bool ButtonBase::OnMouseDown(int x, int y) {
  pressed_ = true;
  Changed();
  if (MouseDown) MouseDown(x, y);
  return true;
}

// Coordinates are control-local, so inside means 0 to Width-1 by 0 to Height-1; the repaint
// happens only when the pointer crosses that edge.
void ButtonBase::OnMouseDrag(int x, int y) {
  const bool inside = x >= 0 && y >= 0 && x < Width() && y < Height();
  if (inside != pressed_) {
    pressed_ = inside;
    Changed();
  }
}

void ButtonBase::OnMouseUp(int x, int y) {
  const bool inside = x >= 0 && y >= 0 && x < Width() && y < Height();
  pressed_ = false;
  Changed();
  if (MouseUp) MouseUp(x, y);
  if (inside && Enabled()) Push();
}

void ButtonBase::Push() {
  if (Action) Action();
}

// Setting the current value again does nothing and runs no Action; a change made by the program
// runs Action just as a click does.
void CheckBox::SetValue(bool v) {
  if (v == value_) return;
  value_ = v;
  Changed();
  // As the framework does, a change of value is the box's action.
  if (Action) Action();
}

void CheckBox::OnMouseUp(int x, int y) {
  const bool inside = x >= 0 && y >= 0 && x < Width() && y < Height();
  pressed_ = false;
  Changed();
  if (MouseUp) MouseUp(x, y);
  // A disabled box still shows the press but keeps its value.
  if (inside && Enabled()) SetValue(!value_);
}

void GroupBox::SetCaption(const std::string& c) { caption_ = c; Changed(); }

}  // namespace qb
