/*
 * A Control holds its geometry, visibility, enabled state and bindable pointer callbacks, and
 * reports each change to its owning window; every concrete control adds its own Draw. TextControl
 * adds the font and colour settings used by labels, buttons and group boxes. ButtonBase adds the
 * pressed state and the Action that PushButton, BevelButton and CheckBox share. The framework
 * calls the On methods with control-local coordinates, and the default ones forward to the
 * matching callback when it is bound.
 */
#pragma once
// The controls the windows place: labels, canvases, buttons, check boxes and
// group boxes. The framework draws them and routes the pointer to them.
#include <functional>
#include <string>

#include "platform/framework/Color.h"
#include "platform/framework/Ref.h"

namespace qb {

class Window;
class Graphics;
class Picture;

class Control {
 public:
  Control(Window* owner, std::string name);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& Name() const { return name_; }
  Window* Owner() const { return owner_; }

  // The window edges the control follows when the window's size changes.
  bool LockLeft = false, LockTop = false, LockRight = false, LockBottom = false;

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v);
  void SetTop(int v);
  void SetWidth(int v);
  void SetHeight(int v);
  void Place(int left, int top, int width, int height);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  // Takes the same window coordinates as Left and Top; the right and bottom edges fall outside.
  bool Contains(int x, int y) const;

  // Framework side.
  virtual void Draw(Graphics& g) = 0;
  virtual bool OnMouseDown(int x, int y);  // true: drag and release follow
  virtual void OnMouseDrag(int x, int y);
  virtual void OnMouseUp(int x, int y);
  virtual void OnMouseEnter();
  virtual void OnMouseExit();
  virtual void OnMouseMove(int x, int y);
  virtual bool WantsPointerTracking() const;

  // Events bound by the window; each gets control-local coordinates.
  std::function<bool(int, int)> MouseDown;
  std::function<void(int, int)> MouseUp;
  std::function<void(int, int)> MouseDrag;
  std::function<void(int, int)> MouseMove;
  std::function<void()> MouseEnter;
  std::function<void()> MouseExit;

 protected:
  void Changed();  // the owner repaints

 private:
  // Not owned and may be null, in which case changes repaint nothing.
  Window* owner_;
  std::string name_;
  // Window coordinates of the top-left corner, and the size; all start at zero, so a new control
  // covers nothing until it is placed.
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true, enabled_ = true;
};

class TextControl : public Control {
 public:
  using Control::Control;
  std::string TextFont = "System";
  double TextSize = 0;
  bool Bold = false, Italic = false, Underline = false;
  Color TextColor{0, 0, 0};
};

class StaticText : public TextControl {
 public:
  using TextControl::TextControl;
  const std::string& Text() const { return text_; }
  void SetText(const std::string& t);
  int TextAlign = 0;  // 0 left, 1 centred, 2 right
  // When set, Draw passes Width to PaintText as the line width; otherwise it passes 0.
  bool Multiline = false;
  void Draw(Graphics& g) override;

 private:
  std::string text_;
};

class Canvas : public Control {
 public:
  using Control::Control;
  // Drawn at the canvas's top-left at its own size and clipped to the canvas; skipped when null or
  // empty.
  Ref<Picture> Backdrop;
  // Called with the window's Graphics after the backdrop: window coordinates.
  std::function<void(Graphics&)> Paint;
  void Draw(Graphics& g) override;
};

class ButtonBase : public TextControl {
 public:
  using TextControl::TextControl;
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& c);
  // Run by Push, which a release inside an enabled button calls; a CheckBox also runs it on every
  // change of value.
  std::function<void()> Action;
  bool OnMouseDown(int x, int y) override;
  void OnMouseDrag(int x, int y) override;
  void OnMouseUp(int x, int y) override;
  bool Pressed() const { return pressed_; }
  void Push();  // as a click would

 protected:
  // Set on press and kept only while a drag stays inside; Draw uses it to show the pushed face.
  bool pressed_ = false;

 private:
  std::string caption_;
};

class PushButton : public ButtonBase {
 public:
  using ButtonBase::ButtonBase;
  // Gets the blue face only while enabled and not pressed.
  bool Default = false;
  bool Cancel = false;
  void Draw(Graphics& g) override;
};

class BevelButton : public ButtonBase {
 public:
  using ButtonBase::ButtonBase;
  // Centred when there is no caption; otherwise drawn 4 pixels in from the left, with the caption
  // centred in the space to its right.
  Ref<Picture> Icon;
  void Draw(Graphics& g) override;
};

class CheckBox : public ButtonBase {
 public:
  using ButtonBase::ButtonBase;
  bool Value() const { return value_; }
  void SetValue(bool v);
  void OnMouseUp(int x, int y) override;
  void Draw(Graphics& g) override;

 private:
  bool value_ = false;
};

class GroupBox : public TextControl {
 public:
  using TextControl::TextControl;
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& c);
  void Draw(Graphics& g) override;

 private:
  std::string caption_;
};

}  // namespace qb
