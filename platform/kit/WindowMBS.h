#pragma once
// Window extensions: transparency levels and the palette's window flags.
namespace qb {

class Window;

bool MakeTransparentMBS(Window& w);
// 0 opaque, larger more transparent; the program uses 0 to 300.
bool SetTransparencyMBS(Window& w, int level);
void HasToolbarButtonMBS(Window& w, bool value);
void CanLiveResizeMBS(Window& w, bool value);

}  // namespace qb
