// Off-screen images of the form layer. TGraphic is an image of a chosen
// depth with its bounds; Graphics::TBitmap adds a canvas that draws into it
// and the colour pattern through which a brush tiles it.
//
// The image's own coordinates always start at 0, 0 whatever the bounds'
// origin: only the bounds' size matters for the pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "forms/ansi_string.h"
#include "forms/canvas.h"
#include "forms/objects.h"
#include "forms/property.h"
#include "platform/color_icon.h"
#include "platform/picture.h"
#include "platform/port.h"

namespace zolt {

class TGraphic : public TPersistent {
 public:
  // A 128 x 128 image showing the placeholder; throws LException with the
  // platform's error when the image cannot be made.
  explicit TGraphic(int depth);
  TGraphic(const TGraphic&) = delete;
  TGraphic& operator=(const TGraphic&) = delete;
  ~TGraphic() override;

  virtual int GetProperty_Height();
  // Moves the bottom (the top and the width stay).
  virtual int SetProperty_Height(int height);
  virtual int GetProperty_Width();
  // Moves the right edge.
  virtual int SetProperty_Width(int width);
  // Shows the placeholder, then, when an importer can read the file (a
  // picture file, PNG, JPEG and the other formats of image_import.h), takes
  // the image's size and shows it on white. Reports nothing.
  virtual void LoadFromFile(const AnsiString& path);
  // Whether the last LoadFromFile read its file (false before any).
  bool Loaded() const { return mLoaded; }
  // Does nothing here.
  virtual void SaveToFile(const AnsiString& path);
  // The placeholder: white, a black frame along the bounds and both
  // diagonals in black.
  virtual void SetEmptyGraphic();
  // Stores the bounds and rebuilds the image at their size (the pixels that
  // still fit are kept). An image too large to make throws LException
  // (memFullErr) and leaves image and bounds as they were.
  virtual void SetBoundsRect(const Rect& r);
  virtual void GetBoundsRect(Rect& r);
  virtual GWorldPtr GetGWorldPtr();

  int GetDepth() const { return mDepth; }

  using PropertyGraphicHeight =
      Property<TGraphic, int, &TGraphic::GetProperty_Height, &TGraphic::SetProperty_Height>;
  using PropertyGraphicWidth = Property<TGraphic, int, &TGraphic::GetProperty_Width, &TGraphic::SetProperty_Width>;
  PropertyGraphicHeight Height{this};
  PropertyGraphicWidth Width{this};

 protected:
  struct GWorldDeleter {
    void operator()(GWorldPtr w) const { DisposeGWorld(w); }
  };
  // Draws the placeholder into the image (the graphic's own part of
  // SetEmptyGraphic).
  void DrawPlaceholder();
  // Resizes to a picture's frame and draws it on white; false when the image
  // cannot be made that large.
  bool ShowPicture(PicHandle picture);

  std::unique_ptr<GWorld, GWorldDeleter> mGWorld;
  Rect mBounds = MakeRect(0, 0, 128, 128);
  int32_t mDepth;
  bool mLoaded = false;
};

using PropertyGraphicHeight = TGraphic::PropertyGraphicHeight;
using PropertyGraphicWidth = TGraphic::PropertyGraphicWidth;

namespace Graphics {

class TBitmap;

// The canvas of a bitmap: draws into its image; the canvas rectangle is the
// image.
class TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap* bitmap) : mBitmap(bitmap) {}
  // 0, 0, height, width; all 0 without a bitmap.
  void GetLocalCanvasRect(Rect& r) override;
  bool SetCanvasPort() override;

 private:
  TBitmap* mBitmap;  // the bitmap owns its canvas
};

class TBitmap : public TGraphic {
 public:
  explicit TBitmap(int depth);
  // Depth 16, then Assign(src).
  explicit TBitmap(TBitmap* src);
  ~TBitmap() override;

  // Drops the pixel pattern; then, with a source, takes its bounds and all
  // its pixels unchanged.
  void Assign(TBitmap* src);
  void SetEmptyGraphic() override;
  void SetBoundsRect(const Rect& r) override;
  // Writes the image as an image file other programs read, in place of any
  // file of that name (a new file renamed over the old one): BMP (24 bits)
  // for a name ending in ".bmp", PNG for any other. Throws LException(-1),
  // the old file kept, when it cannot be written, with the system's error
  // number that says why.
  void SaveToFile(const AnsiString& path) override;
  // A new picture (owned by the caller) holding one unchanged copy of the
  // whole image, its frame the bounds; null when none could be made.
  PicHandle CreatePICT();
  // Puts the image on the clipboard as a picture ('PICT'), clearing it first.
  virtual void CopyToClipboard();
  // Takes the clipboard's picture: the image becomes the picture's frame in
  // size and shows it on white. 0; -43 (the image unchanged) when the
  // clipboard holds no picture, -108 when its data cannot be read.
  virtual int PasteFromClipboard();
  // Frame index of a strip of count equal frames side by side (the whole
  // bitmap when count is 0 or 1) as a colour icon, owned by the caller: the
  // frame's bottom-left colour is transparent (palette entry 0), the other
  // colours fill the palette in the order met, row by row, and colours met
  // once 256 are in it become transparent. Null for an empty frame or a
  // frame index outside the strip.
  CIconHandle CreateColourIcon(int index, int count);
  // The colour-icon record ('cicn') of that frame: empty when none can be
  // made.
  std::vector<uint8_t> MakeColourIconRecord(int index, int count);

  // The colour pattern a brush fills with: the top-left part of the image
  // whose sides are the largest powers of two that fit. Made on first use and
  // kept until the image is resized or replaced; null when it cannot be made
  // or the image is empty (a brush with it fills nothing).
  PixPatHandle GetPixPatHandle();

  // The canvas that draws into the image.
  std::unique_ptr<TBitmapCanvas> Canvas;

 private:
  struct PixPatDeleter {
    void operator()(PixPatHandle p) const { DisposePixPat(p); }
  };
  void drop_pixel_pattern() { mPixPat.reset(); }

  std::unique_ptr<PixPat, PixPatDeleter> mPixPat;
};

}  // namespace Graphics

}  // namespace zolt
