// TImage: loading pictures from files and memory (the JPEG marker walk, PICT
// headers, decoding), what is shown, and drawing plain, centred or
// stretched; the alert icons drawn with the port's shapes.
#include "forms/image.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/host_utils.h"
#include "host/regular_file.h"
#include "platform/copybits.h"
#include "platform/drawing.h"
#include "platform/image_import.h"
#include "platform/picture_quickdraw.h"
#include "platform/stream.h"
#include "platform/text.h"

namespace zolt {

namespace {

constexpr int16_t kIconSize = 32;
constexpr std::size_t kPictHeaderSize = 10;  // size and frame
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

SPaneInfo image_pane() {
  SPaneInfo p;
  p.width = kIconSize;
  p.height = kIconSize;
  p.bindings = SBooleanRect{true, true, false, false};
  return p;
}

bool is_png(std::span<const uint8_t> d) {
  return d.size() >= sizeof kPngSignature && std::equal(kPngSignature, kPngSignature + 8, d.begin());
}

uint32_t be32(std::span<const uint8_t> d, std::size_t at) {
  return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}

int16_t be16s(std::span<const uint8_t> d, std::size_t at) { return int16_t(uint16_t(d[at] << 8 | d[at + 1])); }

// A picture holding one copy of the pixels, its frame their bounds.
PicHandle picture_of_pixels(const PixMap& pixels) {
  const Rect bounds = MakeRect(0, 0, pixels.width, pixels.height);
  GrafPort recording(0, 0);
  StGWorldSaver scope(&recording);
  OpenCPicParams params;
  params.srcRect = bounds;
  PicHandle picture = OpenCPicture(params);
  if (!picture) return nullptr;
  ClipRect(bounds);
  RGBForeColor(kBlackColor);
  RGBBackColor(kWhiteColor);
  CopyBits(&pixels, &recording.pixmap, bounds, bounds, srcCopy, nullptr);
  ClosePicture();
  Rect frame;
  if (EmptyRect(*QDGetPictureBounds(picture, &frame))) {
    KillPicture(picture);
    return nullptr;
  }
  return picture;
}

// Decoded pixels of the size the header gave, as a picture; null when the
// data does not decode to exactly that.
PicHandle decode_to_picture(std::span<const uint8_t> data, const char* type, const Rect& bounds) {
  if (EmptyRect(bounds) || int64_t(RectWidth(bounds)) * RectHeight(bounds) > kMaxGWorldPixels) return nullptr;
  PixMap pixels;
  if (!DecodeImageBytes(data, type, pixels)) return nullptr;
  if (pixels.width != RectWidth(bounds) || pixels.height != RectHeight(bounds)) return nullptr;
  return picture_of_pixels(pixels);
}

// The file's name: what follows its last '/'.
std::string_view base_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

enum class ImageKind { kPicture, kJpeg, kPng };

}  // namespace

TImage::TImage(TComponent* owner) : LPane(image_pane()), TControl(this, owner) {}

TImage::TImage(LStream* stream) : LPane(stream), TControl(this, nullptr) {
  stream->ReadInt16();
  mIconID = -1;
}

TImage::~TImage() {
  drop_picture();
  drop_bitmap();
  drop_icon();
}

void TImage::drop_bitmap() {
  delete mBitmap;
  mBitmap = nullptr;
}

void TImage::drop_picture() {
  KillPicture(mPicture);
  mPicture = nullptr;
}

void TImage::drop_icon() {
  DisposeCIcon(mIcon);
  mIcon = nullptr;
  mIconLoaded = false;
}

void* TImage::GetMacObjectHandle() { return mPicture ? static_cast<void*>(mPicture) : static_cast<void*>(mIcon); }

int TImage::GetPictureHeight() {
  if (mBitmap) return mBitmap->Height;
  if (!mPicture) return 0;
  Rect r;
  return RectHeight(*QDGetPictureBounds(mPicture, &r));
}

int TImage::GetPictureWidth() {
  if (mBitmap) return mBitmap->Width;
  if (!mPicture) return 0;
  Rect r;
  return RectWidth(*QDGetPictureBounds(mPicture, &r));
}

// The JPEG marker walk.

int64_t TImage::GetJPEGData(std::span<uint8_t> d, uint8_t marker) {
  const std::size_t n = d.size();
  std::size_t i = 0;
  while (i < n) {
    if (d[i] != 0xFF) {
      ++i;
      continue;
    }
    while (i < n && d[i] == 0xFF) ++i;  // fill bytes
    if (i >= n) return -1;
    const std::size_t code_at = i;
    const uint8_t code = d[i++];
    if (code == 0xD9) return -1;
    if (code == 0x00 || code == 0x01 || (code >= 0xD0 && code <= 0xD8)) continue;
    // A segment: its length (counting itself) and contents must lie inside
    // the data, the wanted one's too.
    if (code_at + 2 >= n) {
      d[code_at] = 0xD9;
      return -1;
    }
    const std::size_t length = std::size_t(d[code_at + 1]) << 8 | d[code_at + 2];
    if (length < 2) return -1;
    if (code_at + 1 + length >= n) {
      d[code_at] = 0xD9;
      return -1;
    }
    if (code == marker) return int64_t(code_at + 3);
    i = code_at + 1 + length;
  }
  return -1;
}

int TImage::GetJPEGBounds(std::span<uint8_t> jpeg, Rect* bounds) {
  for (int marker = 0xC0; marker <= 0xCF; ++marker) {
    const int64_t at = GetJPEGData(jpeg, uint8_t(marker));
    if (at < 0) continue;
    // The frame header: precision, height, width; all inside its segment.
    const std::size_t p = std::size_t(at);
    const std::size_t contents = (std::size_t(jpeg[p - 2]) << 8 | jpeg[p - 1]) - 2;
    if (contents < 5) return kImageBadData;
    const int32_t height = jpeg[p + 1] << 8 | jpeg[p + 2];
    const int32_t width = jpeg[p + 3] << 8 | jpeg[p + 4];
    if (height > 32767 || width > 32767) return kImageBadData;
    *bounds = MakeRect(0, 0, int16_t(width), int16_t(height));
    return 0;
  }
  return kImageBadData;
}

PicHandle TImage::ConvertJPEGToPICT(std::span<uint8_t> jpeg) {
  if (jpeg.empty()) return nullptr;
  Rect bounds;
  if (GetJPEGBounds(jpeg, &bounds) != 0) return nullptr;
  return decode_to_picture(jpeg, "jpeg", bounds);
}

PicHandle TImage::ConvertPNGToPICT(std::span<const uint8_t> png) {
  // The signature, then the header chunk: length, "IHDR", width, height.
  if (!is_png(png) || png.size() < 24 || png[12] != 'I' || png[13] != 'H' || png[14] != 'D' || png[15] != 'R')
    return nullptr;
  const uint32_t width = be32(png, 16), height = be32(png, 20);
  if (width == 0 || height == 0 || width > 32767 || height > 32767) return nullptr;
  return decode_to_picture(png, "png", MakeRect(0, 0, int16_t(width), int16_t(height)));
}

namespace {

// The byte at i, -1 past the data (which matches nothing).
int byte_at(std::span<const uint8_t> d, std::size_t i) { return i < d.size() ? int(d[i]) : -1; }

// Whether a QuickDraw picture's version opcode (1 or 2) follows its size
// and frame, in its own byte order.
bool has_pict_version(std::span<const uint8_t> d) {
  const bool v1 = byte_at(d, 10) == 0x11 && byte_at(d, 11) == 0x01;
  const bool v2 = byte_at(d, 10) == 0x00 && byte_at(d, 11) == 0x11 && byte_at(d, 12) >= 2 && byte_at(d, 12) <= 5;
  return v1 || v2;
}

// Whether the data are of the system's own picture format.
bool is_own_picture(std::span<const uint8_t> d) {
  return d.size() >= 14 && d[10] == 'Z' && d[11] == 'P' && d[12] == 'I' && d[13] == 'C';
}

}  // namespace

bool TImage::IsWordSwappedPICT(std::span<const uint8_t> d) {
  // The version opcode follows the size and frame.
  if (has_pict_version(d)) return false;
  auto at = [&](std::size_t i) { return byte_at(d, i); };
  const bool s1 = at(9) == 0x11 && at(8) == 0x01;
  const bool s2 = at(9) == 0x00 && at(8) == 0x11 && at(15) >= 2 && at(15) <= 5;
  return s1 || s2;
}

// Loading.

int TImage::show_decoded(PicHandle pic) {
  if (!pic) return kImageBadData;
  SetPicture(pic);
  return 0;
}

int TImage::show_pict(std::vector<uint8_t>&& bytes) {
  std::span<const uint8_t> d(bytes);
  if (d.size() < kPictHeaderSize) return kImageBadParameter;
  const int16_t top = be16s(d, 2), left = be16s(d, 4), bottom = be16s(d, 6), right = be16s(d, 8);
  if (bottom < top || right < left) return kImageBadParameter;
  // Data of the system's own picture format must be whole to be replayed,
  // and data with a QuickDraw picture's version opcode must be that
  // picture whole (not what follows the opcode cut short, nor any bytes).
  if (is_own_picture(d) && !ValidatePicture(d)) return kImageBadParameter;
  if (has_pict_version(d) && !IsWholeQuickDrawPicture(d)) return kImageBadParameter;
  PicHandle pic;
  try {
    pic = new Picture{std::move(bytes)};
  } catch (const std::bad_alloc&) {
    return kImageOutOfMemory;
  }
  SetPicture(pic);
  return 0;
}

int TImage::LoadPictureFromData(const void* data, int size) {
  if (size < 1 || !data) return kImageBadParameter;
  std::span<const uint8_t> bytes(static_cast<const uint8_t*>(data), std::size_t(size));
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
    std::vector<uint8_t> copy;
    try {
      copy.assign(bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
      return kImageOutOfMemory;
    }
    return show_decoded(ConvertJPEGToPICT(copy));
  }
  if (is_png(bytes)) return show_decoded(ConvertPNGToPICT(bytes));
  const bool swapped = IsWordSwappedPICT(bytes);
  std::vector<uint8_t> copy;
  try {
    copy.assign(swapped ? (bytes.size() + 3) / 4 * 4 : bytes.size(), 0);
  } catch (const std::bad_alloc&) {
    return kImageOutOfMemory;
  }
  std::copy(bytes.begin(), bytes.end(), copy.begin());
  if (swapped)
    for (std::size_t i = 0; i < copy.size(); i += 4) std::reverse(copy.begin() + i, copy.begin() + i + 4);
  return show_pict(std::move(copy));
}

int TImage::LoadPictureFromFile(const AnsiString& path) {
  const std::string name = path.c_str() ? path.c_str() : "";
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(fopen_regular_file(name), std::fclose);
  if (!f) return kImageFileNotFound;

  // The kind: the file's type, else its name's ending, else its first bytes.
  ImageKind kind = ImageKind::kPicture;
  std::string type;
  const std::string_view leaf = base_name(name);
  if (GetFileFinderCode(name, false, type) == 0 && (type == "PICT" || type == "JPEG" || type == "PNGf")) {
    kind = type == "JPEG" ? ImageKind::kJpeg : type == "PNGf" ? ImageKind::kPng : ImageKind::kPicture;
  } else if (leaf.size() >= 5 && (leaf.ends_with(".jpeg") || leaf.ends_with(".JPEG") || leaf.ends_with(".jpg") ||
                                  leaf.ends_with(".JPG"))) {
    kind = ImageKind::kJpeg;
  } else if (leaf.size() >= 5 && (leaf.ends_with(".png") || leaf.ends_with(".PNG"))) {
    kind = ImageKind::kPng;
  } else if (leaf.size() >= 5 && (leaf.ends_with(".pict") || leaf.ends_with(".PICT"))) {
    kind = ImageKind::kPicture;
  } else {
    uint8_t head[8] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, f.get());
    if (got >= 2 && head[0] == 0xFF && head[1] == 0xD8) kind = ImageKind::kJpeg;
    if (is_png(std::span<const uint8_t>(head, got))) kind = ImageKind::kPng;
  }

  if (std::fseek(f.get(), 0, SEEK_END) != 0) return kImageIOError;
  const long end = std::ftell(f.get());
  if (end < 0) return kImageIOError;
  // A picture file starts with a 512-byte header; one shorter than that has
  // no picture (a negative size is never allocated).
  const long start = kind == ImageKind::kPicture ? long(kPictureFileHeaderSize) : 0;
  if (end < start || std::size_t(end - start) > kMaxImageFileSize) return kImageOutOfMemory;
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(std::size_t(end - start));
  } catch (const std::bad_alloc&) {
    return kImageOutOfMemory;
  }
  if (std::fseek(f.get(), start, SEEK_SET) != 0) return kImageIOError;
  if (std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) return kImageIOError;
  f.reset();

  switch (kind) {
    case ImageKind::kJpeg: return show_decoded(ConvertJPEGToPICT(bytes));
    case ImageKind::kPng: return show_decoded(ConvertPNGToPICT(bytes));
    default:
      // What follows the header must be a picture: a text, zeros or an
      // image of another format is none, whatever frame its bytes would
      // make up, and neither is a version opcode followed by anything else.
      if (!is_own_picture(bytes) && !IsWholeQuickDrawPicture(bytes)) return kImageBadParameter;
      return show_pict(std::move(bytes));
  }
}

// What is shown.

void TImage::SetPicture(PicHandle pic) {
  drop_bitmap();
  if (pic == mPicture) return;
  drop_picture();
  mPicture = pic;
  if (pic) ResizeFrameTo(int16_t(GetPictureWidth()), int16_t(GetPictureHeight()), true);
  Refresh();
}

void TImage::SetIconID(int16_t id) {
  drop_bitmap();
  drop_picture();
  if (id == mIconID && mIconLoaded) return;
  drop_icon();
  mIconID = id;
  mIcon = GetCIcon(id);
  // Without a resource the four alert icons are drawn.
  mIconLoaded = mIcon || (id >= 0 && id <= 3);
  ResizeFrameTo(kIconSize, kIconSize, true);
  Refresh();
}

void TImage::AssignBitmap(Graphics::TBitmap* bitmap) {
  drop_picture();
  if (!mBitmap) {
    try {
      mBitmap = new Graphics::TBitmap(16);
    } catch (const std::bad_alloc&) {
      return;
    }
  }
  if (!bitmap) return;
  mBitmap->Assign(bitmap);
  ResizeFrameTo(int16_t(int(mBitmap->Width)), int16_t(int(mBitmap->Height)), true);
  Refresh();
}

// Drawing.

void TImage::Draw(RgnHandle region) {
  LPane::Draw(region);
  EvtPaint();
}

void TImage::DrawSelf() {
  Rect frame;
  CalcLocalFrameRect(frame);
  const int h = GetPictureHeight(), w = GetPictureWidth();
  const int fh = RectHeight(frame), fw = RectWidth(frame);
  // Measured from the image's own top-left corner.
  auto at = [&](int top, int left, int bottom, int right) {
    return MakeRect(int16_t(frame.left + left), int16_t(frame.top + top), int16_t(frame.left + right),
                    int16_t(frame.top + bottom));
  };
  Rect src = MakeRect(0, 0, int16_t(w), int16_t(h)), dst;
  if (Stretch) {
    dst = frame;
  } else if (Center) {
    EraseRect(frame);
    const int top = (fh - h) / 2, left = (fw - w) / 2;
    dst = at(top, left, top + h, left + w);
  } else {
    const int sh = std::min(h, fh), sw = std::min(w, fw);
    src = MakeRect(0, 0, int16_t(sw), int16_t(sh));
    dst = at(0, 0, sh, sw);
    if ((h < fh || w < fw) && !mIconLoaded) EraseRect(frame);
  }
  if (mBitmap) {
    RGBColor fore, back;
    GetForeColor(&fore);
    GetBackColor(&back);
    RGBForeColor(kBlackColor);
    RGBBackColor(kWhiteColor);
    if (GWorldPtr world = mBitmap->GetGWorldPtr())
      CopyBits(GetGWorldPixMap(world), GetPortPixMap(CurrentPort()), src, dst, srcCopy, nullptr);
    RGBForeColor(fore);
    RGBBackColor(back);
  } else if (mPicture) {
    DrawPicture(mPicture, dst);
  } else if (mIconLoaded) {
    const Rect box = at(0, 0, kIconSize, kIconSize);
    if (mIcon) {
      PlotCIcon(box, mIcon);
    } else {
      draw_alert_icon(box);
    }
    if (!IsEnabled() || !IsActive()) {
      // Dimmed: every other pixel lightened.
      PenState pen;
      GetPenState(&pen);
      RGBColor fore;
      GetForeColor(&fore);
      Pattern grey;
      GetQDGlobalsGray(&grey);
      PenPat(grey);
      PenMode(patOr);
      RGBForeColor(kWhiteColor);
      PaintRect(box);
      RGBForeColor(fore);
      SetPenState(pen);
    }
  }
}

namespace {

// A mark drawn in the middle of the icon, in white.
void draw_mark(const Rect& r, std::string_view mark) {
  TextFont(systemFont);
  TextSize(20);
  TextFace(1);
  TextMode(srcOr);
  FontInfo fi;
  GetFontInfo(&fi);
  RGBForeColor(kWhiteColor);
  MoveTo(r.left + (RectWidth(r) - TextWidth(mark)) / 2, r.top + (RectHeight(r) + fi.ascent - fi.descent) / 2 + 1);
  DrawText(mark);
  TextFace(0);
}

}  // namespace

void TImage::draw_alert_icon(const Rect& r) {
  switch (mIconID) {
    case 0:  // stop: a red disc with a bar
      RGBForeColor(RGBColor{0xC000, 0x1800, 0x1800});
      PaintOval(r);
      RGBForeColor(kWhiteColor);
      PaintRect(MakeRect(r.left + 7, r.top + 13, r.right - 7, r.bottom - 13));
      break;
    case 1:  // note: a blue disc with an i
      RGBForeColor(RGBColor{0x2000, 0x5000, 0xB000});
      PaintOval(r);
      draw_mark(r, "i");
      break;
    case 2: {  // caution: a yellow triangle with a !
      RGBForeColor(RGBColor{0xE800, 0xB000, 0x0000});
      PolyHandle p = OpenPoly();
      MoveTo(r.left + kIconSize / 2, r.top + 1);
      LineTo(r.right - 1, r.bottom - 2);
      LineTo(r.left, r.bottom - 2);
      LineTo(r.left + kIconSize / 2, r.top + 1);
      ClosePoly();
      PaintPoly(p);
      KillPoly(p);
      draw_mark(MakeRect(r.left, r.top + 6, r.right, r.bottom), "!");
      break;
    }
    case 3:  // question: a green disc with a ?
      RGBForeColor(RGBColor{0x1800, 0x9000, 0x3000});
      PaintOval(r);
      draw_mark(r, "?");
      break;
    default: break;
  }
  RGBForeColor(kBlackColor);
}

}  // namespace zolt
