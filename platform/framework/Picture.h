#pragma once
// Pictures and their drawing surface. A picture is a 32-bit colour image with
// an optional mask picture of the same size: in a mask, white hides the
// picture's pixel, black shows it and grey shows it in part.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/framework/Color.h"
#include "platform/framework/Ref.h"

namespace qb {

class Picture;
struct PictureData;  // the pixels; defined inside the platform

class Graphics {
 public:
  explicit Graphics(Picture& owner);

  Color ForeColor{0, 0, 0};
  std::string TextFont = "System";
  double TextSize = 0;  // 0: the default size
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  int PenWidth = 1;
  int PenHeight = 1;

  void FillRect(int x, int y, int w, int h);
  void DrawRect(int x, int y, int w, int h);
  void FillRoundRect(int x, int y, int w, int h, int arcW, int arcH);
  void DrawRoundRect(int x, int y, int w, int h, int arcW, int arcH);
  void FillOval(int x, int y, int w, int h);
  void DrawLine(int x1, int y1, int x2, int y2);
  // At its own size; the picture's mask applies.
  void DrawPicture(const Ref<Picture>& pic, int x, int y);
  // Scaled into (x, y, w, h) from the source rectangle (sx, sy, sw, sh).
  void DrawPicture(const Ref<Picture>& pic, int x, int y, int w, int h, int sx, int sy,
                   int sw, int sh);
  // `y` is the baseline. A positive `wrapWidth` wraps the text at that width.
  void DrawString(const std::string& text, int x, int y, int wrapWidth = 0);
  int StringWidth(const std::string& text) const;
  int TextHeight() const;
  int TextAscent() const;

  int Width() const;
  int Height() const;
  // Platform side: the picture drawn on.
  Picture& Owner() const { return owner_; }

 private:
  Picture& owner_;
};

class Picture : public std::enable_shared_from_this<Picture> {
 public:
  // White, drawing in black until a colour is set.
  Picture(int width, int height);
  explicit Picture(std::shared_ptr<PictureData> data);
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  int Width() const;
  int Height() const;
  class Graphics& Graphics();
  // The mask; with `create` a missing one is made all white, hiding the
  // picture until something is drawn into it: a mask drawn from a masked
  // picture then cuts this one to that picture's shape.
  Ref<Picture> Mask(bool create = true);
  bool HasMask() const { return static_cast<bool>(mask_); }

  // Platform side: the pixels, and a change counter for caches.
  PictureData& Data() const { return *data_; }
  uint64_t Generation() const;
  void Touch();

 private:
  std::shared_ptr<PictureData> data_;
  Ref<Picture> mask_;
  std::unique_ptr<qb::Graphics> graphics_;
};

Ref<Picture> NewPicture(int width, int height, int depth = 32);

}  // namespace qb
