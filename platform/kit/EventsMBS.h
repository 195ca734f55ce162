#pragma once
// The Carbon click listener, the status-bar item and AppleScript.
#include <memory>
#include <string>

#include "platform/framework/PressListener.h"
#include "platform/framework/Ref.h"

namespace qb {

class Window;
class Picture;
class HostStatusItem;
struct ScriptCommand;

// Receives a window's presses and releases before the window does, once
// listening to it.
class CarbonWindowsEventsMBS : public PressListener,
                               public std::enable_shared_from_this<CarbonWindowsEventsMBS> {
 public:
  void Listen(Window& w);
};

class NSImageMBS {
 public:
  NSImageMBS(const Ref<Picture>& pic, const Ref<Picture>& mask) : Pic(pic), Mask(mask) {}
  Ref<Picture> Pic, Mask;
};

class NSStatusItemMBS : public std::enable_shared_from_this<NSStatusItemMBS> {
 public:
  NSStatusItemMBS();
  virtual ~NSStatusItemMBS();
  // True when the item was placed in the status area.
  bool CreateMenu(double length = -1.0);
  void SetImage(const Ref<NSImageMBS>& image);
  void SetAlternateImage(const Ref<NSImageMBS>& image);
  void SetHighlightMode(bool on);
  bool HighlightMode() const { return highlight_; }
  Ref<NSImageMBS> image, alternateImage;

  virtual void Event_Action() {}
  virtual void Event_DoubleAction() {}

 private:
  std::unique_ptr<HostStatusItem> item_;
  bool highlight_ = false;
};

// Scripts of exactly the forms the program builds; anything else does not
// compile and runs nothing.
class AppleScriptMBS {
 public:
  AppleScriptMBS();
  ~AppleScriptMBS();
  bool Compile(const std::string& source);
  void Execute();
  int Lasterror = 0;

 private:
  std::string source_;
  std::unique_ptr<ScriptCommand> command_;
};

// The parsed form of a script text, or nullptr when it is no known form.
std::unique_ptr<ScriptCommand> ParseScript(const std::string& source);

}  // namespace qb
