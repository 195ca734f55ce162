#pragma once
// System services: keyboard state, clipboard, screens, cursors, sound,
// the local address, message boxes and URLs.
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/Ref.h"

namespace qb {

namespace Keyboard {
bool CommandKey();
bool OptionKey();
bool ControlKey();
bool ShiftKey();
}  // namespace Keyboard

namespace Clipboard {
std::string Text();
void SetText(const std::string& text);
}  // namespace Clipboard

struct ScreenInfo {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};
ScreenInfo Screen(int index);

enum class MouseCursor { Standard, FingerPointer };
namespace System::Cursors {
inline constexpr MouseCursor StandardPointer = MouseCursor::Standard;
inline constexpr MouseCursor FingerPointer = MouseCursor::FingerPointer;
}  // namespace System::Cursors

class Sound {
 public:
  explicit Sound(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  void Play() const;
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

namespace TCPSocket {
// The machine's primary address, dotted.
std::string LocalAddress();
}  // namespace TCPSocket

// A modal message box: returns when the user has answered it with OK.
void MsgBox(const std::string& message);
void ShowURL(const std::string& url);
// Whether the press being handled asks for a contextual menu.
bool IsContextualClick();
// Long loops call this once per pass.
void BackgroundTask();

}  // namespace qb
