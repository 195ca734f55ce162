/*
 * Each service here forwards to the host object returned by Runtime::host(), so these functions
 * keep no state of their own. Keyboard state is read fresh from the host on every call.
 */
#include "platform/framework/System.h"

#include "platform/framework/Application.h"
#include "platform/host/Host.h"

namespace qb {

namespace Keyboard {
bool CommandKey() { return Runtime::host().HeldModifiers().command; }
bool OptionKey() { return Runtime::host().HeldModifiers().option; }
bool ControlKey() { return Runtime::host().HeldModifiers().control; }
bool ShiftKey() { return Runtime::host().HeldModifiers().shift; }
}  // namespace Keyboard

namespace Clipboard {
std::string Text() { return Runtime::host().ClipboardText(); }
void SetText(const std::string& text) { Runtime::host().SetClipboardText(text); }
}  // namespace Clipboard

// The index is ignored: every index reports the main screen, copied field by field from the host's
// rectangle.
ScreenInfo Screen(int /*index*/) {
  const HostRect r = Runtime::host().MainScreen();
  ScreenInfo s{r.left, r.top, r.width, r.height};
  return s;
}

void Sound::Play() const { Runtime::host().PlaySound(bytes_); }

namespace TCPSocket {
std::string LocalAddress() { return Runtime::host().LocalAddress(); }
}  // namespace TCPSocket

void MsgBox(const std::string& message) {
  // Unlike the other services, the host's message box is called inside Runtime::RunModal rather
  // than directly.
  Runtime::RunModal([&] { Runtime::host().MsgBox(message); });
}
void ShowURL(const std::string& url) { Runtime::host().ShowURL(url); }
void BackgroundTask() { Runtime::host().BackgroundTask(); }

}  // namespace qb
