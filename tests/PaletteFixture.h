#pragma once
// A program past start-up with its palette open on the simulated host, and
// the helpers the palette tests share: listed applications with icons of
// their own, and the palette's geometry.
#include <QColor>
#include <QImage>
#include <QPainter>

#include <string>
#include <vector>

#include "palette/ProcessWin.h"
#include "platform/framework/Window.h"
#include "tests/ProgramFixture.h"

namespace qb::test {

// A 128-pixel icon: a disc of one colour on transparency, so its mask has
// shown and hidden parts.
inline QImage DiscIcon(QColor colour) {
  QImage img(128, 128, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(QRectF(24, 24, 80, 80));
  return img;
}

class PaletteTest : public ProgramTest {
 protected:
  // The executable of listed application i (pid 100 + i), inside its bundle.
  static std::string AppExe(int i) {
    return "/Applications/App" + std::to_string(i) + ".app/Contents/MacOS/App" + std::to_string(i);
  }
  static std::string AppBundle(int i) { return "/Applications/App" + std::to_string(i) + ".app"; }
  static int AppPid(int i) { return 100 + i; }

  // Applications 0..n-1 after the program's own process, each with its own colour.
  void AddApps(int n) {
    for (int i = 0; i < n; ++i) {
      sim.AddProcess(AppPid(i), AppExe(i));
      sim.SetFileIcon(AppBundle(i), DiscIcon(QColor::fromHsv((i * 67) % 360, 200, 230)));
    }
  }

  // A later start (the default preferences file, placed at winLeft and
  // winTop) whose splash the user closes: the palette opens as start-up ends.
  void OpenPalette(int winLeft = 0, int winTop = 0) {
    std::vector<uint8_t> bytes = kDefaultPref;
    bytes[0] = static_cast<uint8_t>(winLeft >> 8);
    bytes[1] = static_cast<uint8_t>(winLeft);
    bytes[2] = static_cast<uint8_t>(winTop >> 8);
    bytes[3] = static_cast<uint8_t>(winTop);
    WritePrefBytes(bytes);
    Start();
    sim.RequestClose("StartWin");
    ASSERT_NE(Existing<ProcessWin>(), nullptr);
  }

  // Opened, faded in and at rest with the countdown running; the record cleared.
  void OpenRestingPalette() {
    OpenPalette();
    sim.Advance(110);
    sim.ClearLog();
  }

  ProcessWin& Pal() {
    ProcessWin* p = Existing<ProcessWin>();
    if (!p) throw std::runtime_error("no palette open");
    return *p;
  }

  // The icons' row starts 15 pixels in from the palette's left and top, in
  // cells of the icon size and 2.
  static constexpr int kMargin = 15;

  // The middle of icon i, in the palette's coordinates.
  int IconX(int i) { return kMargin + i * (Pal().CurrIconSize + 2) + Pal().CurrIconSize / 2; }
  int IconY() { return kMargin + Pal().CurrIconSize / 2; }

  // Off every window, then straight to (x, y) on the palette: the palette is
  // entered afresh, with no tip left in the way.
  void PointAt(int x, int y) {
    sim.MoveTo(0, 0);
    sim.MoveToWindow("ProcessWin", x, y);
  }
};

}  // namespace qb::test
