#pragma once
// Inside the platform only: the pixels behind a Picture, the one routine that
// joins a picture with a mask, and the text services that Graphics and the
// controls share.
#include <QFont>
#include <QImage>
#include <QString>

#include <cstdint>
#include <string>

#include "platform/framework/Ref.h"

class QPainter;

namespace qb {

class Picture;

// Every picture's pixels are in this format. Ordinary pictures are opaque;
// window surfaces may hold transparency.
constexpr QImage::Format kPictureFormat = QImage::Format_ARGB32_Premultiplied;

struct PictureData {
  QImage image;
  // Drawn from one program-wide counter, so equal generations mean the same
  // pixels, even across pictures. 0 never names a picture.
  uint64_t generation = 0;
  // The last join of this picture with a mask, kept while neither changes.
  QImage joined;
  uint64_t joinedGen = 0, joinedMaskGen = 0;
  // The last scaled drawing of this picture (as shown: with its own mask),
  // kept while neither changes and the same part is drawn at the same size.
  QImage scaled;
  uint64_t scaledGen = 0, scaledMaskGen = 0;
  QRect scaledPart;
  QSize scaledSize;
  // The picture is still all white, as made, while the generation is blankGen.
  uint64_t blankGen = 0;
  // A part known to be all transparent (just cleared) while the generation is
  // still clearedGen: an image drawn inside it can be copied, not blended.
  QRect cleared;
  uint64_t clearedGen = 0;
};

// A picture-format image all of `fill` (premultiplied). Images of the last
// few sizes and fills are kept and shared: drawing on one copies it first.
QImage BlankImage(int width, int height, uint32_t fill);

// `src` drawn on `dst` with its top-left at (x, y), clipped to `dst`: laid
// over what is there as QPainter's source-over does, or, with `replace`,
// replacing it. The caller touches the picture that owns `dst`.
void PutImage(QImage& dst, int x, int y, const QImage& src, bool replace = false);

// Colour from `colour`, alpha = 255 - the grey of `mask` (white hides, black
// shows, grey in part), multiplied into the colour's own alpha. A mask pixel
// is read as if laid on white paper, so a transparent mask pixel hides.
// Pixels beyond the mask's size are shown.
QImage JoinWithMask(const QImage& colour, const QImage& mask);

// `pic` joined with `mask` (nullptr: the picture as it is). The join is kept
// on the picture and reused until either picture changes; the reference
// holds until then.
const QImage& JoinedImage(const Picture& pic, const Picture* mask);

// `pic` as drawing it shows it: joined with its own mask when it has one.
const QImage& ShownImage(Picture& pic);

// A picture of `pic`'s pixels that keeps them apart: they are shared until
// either picture is drawn on, which copies them first. It has no mask.
Ref<Picture> SharedPixels(const Picture& pic);

// Fonts. "System", "", "Geneva", "Lucida Grande" and families that are not
// installed map to the installed sans family; a size of 0 or less is 12 px.
const QFont& FontFor(const std::string& family, double pixelSize, bool bold, bool italic,
                     bool underline);

// Lines of `text`: broken at CR, LF and CRLF, and word-wrapped at `wrapWidth`
// when it is positive. The first baseline is at `baseline`, the next ones a
// line spacing apart. `align` 0 left, 1 centred, 2 right within `alignWidth`
// from `x`. Returns the number of lines drawn.
int PaintText(QPainter& p, const QFont& font, const QString& text, double x, double baseline,
              int wrapWidth, int align = 0, int alignWidth = 0);

// Whole pixels of the font's metrics, as Graphics reports them.
int LineSpacingOf(const QFont& font);
int AscentOf(const QFont& font);
int DescentOf(const QFont& font);
// The advance of the widest line of `text`, rounded up.
int AdvanceOf(const QFont& font, const QString& text);

}  // namespace qb
