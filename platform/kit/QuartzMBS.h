#pragma once
// Quartz-style drawing: images joined from a picture and a mask, and a
// window's drawing context.
#include <memory>

#include "platform/framework/Ref.h"

namespace qb {

class Picture;
class Window;
struct CGImageData;

class BitmapMBS {
 public:
  explicit BitmapMBS(const Ref<Picture>& pic) : Pic(pic) {}
  Ref<Picture> Pic;
};

class CGImageMBS {
 public:
  explicit CGImageMBS(std::shared_ptr<CGImageData> data);
  ~CGImageMBS();
  int Width() const;
  int Height() const;
  CGImageData& Data() const { return *data_; }

 private:
  std::shared_ptr<CGImageData> data_;
};

// The mask's white hides the picture, black shows it, grey in part.
Ref<CGImageMBS> CGCreateImageMBS(const Ref<BitmapMBS>& pic, const Ref<BitmapMBS>& mask);
Ref<CGImageMBS> CGCreateImageMBS(const Ref<Picture>& pic, const Ref<Picture>& mask);

struct CGRectMBS {
  double Left = 0, Top = 0, Width = 0, Height = 0;
};
CGRectMBS CGMakeRectMBS(double left, double top, double width, double height);

// Draws on a window's surface; Flush puts it on screen.
class CGContextMBS {
 public:
  explicit CGContextMBS(Window& w);
  void ClearRect(const CGRectMBS& r);
  void DrawPicture(const Ref<CGImageMBS>& image, const CGRectMBS& r);
  void FillRect(const CGRectMBS& r);
  void SetRGBFillColor(double r, double g, double b, double a);
  void SetRGBStrokeColor(double r, double g, double b, double a);
  void Flush();

 private:
  Window& w_;
  double fill_[4] = {0, 0, 0, 1};
  double stroke_[4] = {0, 0, 0, 1};
};

// The window's context.
Ref<CGContextMBS> WindowCGContextMBS(Window& w);

}  // namespace qb
