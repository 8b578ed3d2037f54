// Off-screen images: bounds, the placeholder, bitmaps with their canvas and
// pixel pattern.
#include "forms/graphic.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>

#include "host/host_files.h"
#include "host/host_utils.h"
#include "host/replacement_file.h"
#include "platform/exception.h"
#include "platform/image_export.h"
#include "platform/image_import.h"
#include "platform/quickdraw.h"
#include "platform/scrap.h"

namespace zolt {

namespace {

// The image's own rectangle for bounds r.
Rect image_rect(const Rect& r) { return MakeRect(0, 0, std::max(0, RectWidth(r)), std::max(0, RectHeight(r))); }

// Doubles p while it stays within half of n, so the product can't overflow: 100 gives 64, 64 gives
// 64. Anything below 2 gives 1, even 0 or a negative number, so callers must rule out empty sides
// themselves.
int32_t largest_power_of_two(int32_t n) {
  int32_t p = 1;
  while (p <= n / 2) p *= 2;
  return p;
}

}  // namespace

// Calls DrawPlaceholder directly because a virtual SetEmptyGraphic would not reach a derived class
// while the base is still being built. The world must be in mGWorld first, as the placeholder is
// drawn into it.
TGraphic::TGraphic(int depth) : mDepth(depth) {
  GWorldPtr world = nullptr;
  if (OSErr err = NewGWorld(&world, int16_t(depth), image_rect(mBounds)); err != noErr) throw LException(err);
  mGWorld.reset(world);
  DrawPlaceholder();
}

TGraphic::~TGraphic() = default;

int TGraphic::GetProperty_Height() { return RectHeight(mBounds); }

int TGraphic::SetProperty_Height(int height) {
  Rect r = mBounds;
  r.bottom = int16_t(r.top + height);
  SetBoundsRect(r);
  return height;
}

int TGraphic::GetProperty_Width() { return RectWidth(mBounds); }

// Goes through the virtual SetBoundsRect, so a bitmap also drops its pixel pattern. The return
// value is the width asked for; an image that can't be made throws instead.
int TGraphic::SetProperty_Width(int width) {
  Rect r = mBounds;
  r.right = int16_t(r.left + width);
  SetBoundsRect(r);
  return width;
}

void TGraphic::LoadFromFile(const AnsiString& path) {
  mLoaded = false;
  // Virtual on purpose: in a bitmap this also drops the pattern made from the old pixels. Every
  // early return below leaves this placeholder showing and mLoaded false.
  SetEmptyGraphic();
  const std::string file = host_process_filename(path.view(), 0);
  GraphicsImportComponent ci = nullptr;
  if (file.empty() || GetGraphicsImporterForFile(file, &ci) != noErr || !ci) return;
  // Closes the importer on each way out from here, the return in the catch block included.
  std::unique_ptr<GraphicsImporter, void (*)(GraphicsImportComponent)> closer(ci, CloseComponent);
  Rect natural;
  GraphicsImportGetBoundsRect(ci, &natural);
  try {
    SetBoundsRect(natural);
  } catch (const LException&) {
    return;
  }
  GWorldPtr world = mGWorld.get();
  {
    // The inner block ends the saver's scope before the importer is given the world. The white
    // erase matters because resizing keeps old pixels, and a file with transparent parts would
    // otherwise show the placeholder through them.
    StGWorldSaver scope(world);
    SetOrigin(0, 0);
    ClipRect(world->portRect);
    ForeColor(blackColor);
    BackColor(whiteColor);
    EraseRect(world->portRect);
  }
  GraphicsImportSetGWorld(ci, world, nullptr);
  // A failed draw leaves the new size in place; only mLoaded tells the caller.
  mLoaded = GraphicsImportDraw(ci) == noErr;
}

void TGraphic::SaveToFile(const AnsiString&) {}

void TGraphic::SetEmptyGraphic() { DrawPlaceholder(); }

void TGraphic::DrawPlaceholder() {
  GWorldPtr world = mGWorld.get();
  StGWorldSaver scope(world);
  const Rect r = world->portRect;
  const int w = RectWidth(r), h = RectHeight(r);
  ClipRect(r);
  PenNormal();
  ForeColor(whiteColor);
  PaintRect(r);
  ForeColor(blackColor);
  FrameRect(r);
  MoveTo(r.left, r.top);
  // The pen hangs to the right of and below its position, so the line must end one pixel inside:
  // at 127, 127 for a 128 by 128 image.
  LineTo(r.left + w - 1, r.top + h - 1);
  MoveTo(r.left + w - 1, r.top);
  LineTo(r.left, r.top + h - 1);
}

// mBounds is assigned only after the world was resized, so a throw leaves the two in agreement.
// The bounds keep their origin, while the image gets just the size: left 10, right 110 makes a
// width of 100 starting at 0.
void TGraphic::SetBoundsRect(const Rect& r) {
  GWorldPtr world = mGWorld.get();
  if (OSErr err = UpdateGWorld(&world, int16_t(mDepth), image_rect(r)); err != noErr) throw LException(err);
  mBounds = r;
}

void TGraphic::GetBoundsRect(Rect& r) { r = mBounds; }

bool TGraphic::ShowPicture(PicHandle picture) {
  Rect frame;
  QDGetPictureBounds(picture, &frame);
  try {
    SetBoundsRect(frame);
  } catch (const LException&) {
    return false;
  }
  GWorldPtr world = mGWorld.get();
  StGWorldSaver scope(world);
  SetOrigin(0, 0);
  ClipRect(world->portRect);
  ForeColor(blackColor);
  BackColor(whiteColor);
  EraseRect(world->portRect);
  // Drawing into portRect rather than the picture's own frame moves a picture whose frame starts
  // elsewhere to 0, 0.
  DrawPicture(picture, world->portRect);
  return true;
}

GWorldPtr TGraphic::GetGWorldPtr() { return mGWorld.get(); }

namespace Graphics {

void TBitmapCanvas::GetLocalCanvasRect(Rect& r) {
  r = mBitmap ? MakeRect(0, 0, mBitmap->GetProperty_Width(), mBitmap->GetProperty_Height()) : Rect{};
}

// Without a bitmap the current port is left untouched. Otherwise it has been switched even when
// locking the pixels fails and the result is false.
bool TBitmapCanvas::SetCanvasPort() {
  if (!mBitmap) return false;
  GWorldPtr world = mBitmap->GetGWorldPtr();
  SetGWorld(world, nullptr);
  return LockPixels(GetGWorldPixMap(world));
}

TBitmap::TBitmap(int depth) : TGraphic(depth), Canvas(std::make_unique<TBitmapCanvas>(this)) {}

// Delegating first means the image and Canvas exist before Assign runs, and the destructor still
// runs if Assign throws. A null src leaves the placeholder.
TBitmap::TBitmap(TBitmap* src) : TBitmap(16) { Assign(src); }

TBitmap::~TBitmap() {
  drop_pixel_pattern();
  Canvas.reset();
}

void TBitmap::Assign(TBitmap* src) {
  drop_pixel_pattern();
  if (!src) return;
  if (src == this) return;
  // Resizing first gives this image the source's dimensions, which the pixels copied next rely on.
  // The depth stays this bitmap's own.
  SetBoundsRect(src->mBounds);
  mGWorld->pixmap.pixels = src->mGWorld->pixmap.pixels;
  // The pixels were written directly, not drawn through a port, so the whole image is marked as
  // changed by hand.
  mGWorld->mark_dirty(IRect{0, 0, mGWorld->pixmap.width, mGWorld->pixmap.height});
}

void TBitmap::SetEmptyGraphic() {
  drop_pixel_pattern();
  DrawPlaceholder();
}

void TBitmap::SetBoundsRect(const Rect& r) {
  // The base goes first: if it throws, the image is unchanged and the existing pattern still
  // matches it.
  TGraphic::SetBoundsRect(r);
  drop_pixel_pattern();
}

void TBitmap::SaveToFile(const AnsiString& path) {
  const std::string file = host_process_filename(path.view(), 2);
  const ImageFileKind kind = ImageFileKindOfName(file);
  std::vector<uint8_t> bytes;
  if (file.empty()) throw LException(-1, ENOENT);
  // Only sides and sizes beyond the format's fields keep it from a file.
  if (!EncodeImageFile(kind, mGWorld->pixmap, bytes)) throw LException(-1, EFBIG);
  // Cleared so that a stale error number isn't reported; a failure that sets none becomes EIO.
  errno = 0;
  const bool written = replace_file(
      file, [&](std::FILE* out) { return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size(); });
  if (!written) throw LException(-1, errno != 0 ? errno : EIO);
  SetFileCreatorAndType(file, "????", kind == ImageFileKind::kBmp ? "BMPf" : "PNGf");
}

// Records a CopyBits into an empty port that exists just for the recording. The source rectangle
// starts at 0, 0 and the destination is mBounds, equal in size, so nothing is scaled. Black on
// white is set because CopyBits tints its result with any other colours.
PicHandle TBitmap::CreatePICT() {
  GrafPort recording(0, 0);
  StGWorldSaver scope(&recording);
  OpenCPicParams params;
  params.srcRect = mBounds;
  PicHandle picture = OpenCPicture(params);
  if (!picture) return nullptr;
  ClipRect(mBounds);
  RGBForeColor(kBlackColor);
  RGBBackColor(kWhiteColor);
  const PixMap& image = mGWorld->pixmap;
  CopyBits(&image, &recording.pixmap, MakeRect(0, 0, image.width, image.height), mBounds, srcCopy, nullptr);
  ClosePicture();
  return picture;
}

void TBitmap::CopyToClipboard() {
  PicHandle picture = CreatePICT();
  if (!picture) return;
  UScrap::SetData(kScrapFlavorTypePicture, picture->data, true);
  KillPicture(picture);
}

int TBitmap::PasteFromClipboard() {
  // Passing no buffer only asks whether a picture is there; the second call fetches it. The image
  // isn't touched until the data has been turned into a picture.
  if (UScrap::GetData(kScrapFlavorTypePicture, nullptr) == 0) return -43;
  std::vector<uint8_t> data;
  try {
    if (UScrap::GetData(kScrapFlavorTypePicture, &data) == 0) return -108;
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  std::unique_ptr<Picture, void (*)(PicHandle)> picture(NewPictureFromBytes(data), KillPicture);
  if (!picture) return memFullErr;
  drop_pixel_pattern();
  if (!ShowPicture(picture.get())) return memFullErr;
  return 0;
}

PixPatHandle TBitmap::GetPixPatHandle() {
  if (mPixPat) return mPixPat.get();
  const PixMap& pm = mGWorld->pixmap;
  // An empty image tiles nothing.
  if (pm.width <= 0 || pm.height <= 0) return nullptr;
  try {
    // Held locally until the copy succeeds, so running out of memory frees it and leaves mPixPat
    // empty for another try. A 100 by 40 image gives a 64 by 32 pattern. The bitmap keeps
    // ownership of the handle returned.
    std::unique_ptr<PixPat, PixPatDeleter> pattern(NewPixPat());
    CopyPixMapToPixPat(pm, largest_power_of_two(pm.width), largest_power_of_two(pm.height), pattern.get());
    mPixPat = std::move(pattern);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return mPixPat.get();
}

}  // namespace Graphics

}  // namespace zolt
