// Graphics importers: picture files through the picture reader, other images
// through the one road in of image files (host/image_files.h), decoded by
// gdk-pixbuf in the decoding process (zolt-image-decoder) into 32-bit pixels.
#include "platform/image_import.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "host/helper_process.h"
#include "host/image_files.h"
#include "host/regular_file.h"
#include "platform/copybits.h"
#include "platform/pixbuf_decode.h"

namespace zolt {

// Loads an image file into an importer that can be drawn into a port. The file is read whole; its
// mark decides whether it is kept as a picture or decoded by the helper process into pixels. The
// helper's answer arrives in pieces and is checked as it comes, with its size approved before
// memory is taken for it. A caller obtains the importer, sets its port, draws, and finally closes
// it, which frees the picture or pixels but not the port.
struct GraphicsImporter {
  std::unique_ptr<Picture> picture;  // a picture file
  PixMap pixels;                     // any other image
  Rect bounds;
  CGrafPtr port = nullptr;
};

namespace {

// The decoding process, in <root>/lib/zolt/.
constexpr const char* kDecoderProgram = "zolt-image-decoder";

// The mark lies at 512 + 10 = 522, so at least 526 bytes are needed; the length is tested before
// any byte is read.
bool LooksLikePictureFile(std::span<const uint8_t> head) {
  constexpr std::size_t kMagicAt = kPictureFileHeaderSize + 10;
  return head.size() >= kMagicAt + 4 && head[kMagicAt] == 'Z' && head[kMagicAt + 1] == 'P' &&
         head[kMagicAt + 2] == 'I' && head[kMagicAt + 3] == 'C';
}

// The decoding process's answer taken into a pixel map: its header, then
// exactly the rows of the size it gives, which must be within the bounds
// and no more than the file declared.
class DecodedAnswer {
 public:
  DecodedAnswer(uint64_t declared_pixels, PixMap& out) : declared_(declared_pixels), out_(out) {}

  // Pieces may break anywhere, even inside the 12-byte header. If the first piece has 20 bytes, 12
  // complete the header, Start sizes the map, and the other 8 are copied as pixels. False means a
  // refused header or more bytes than the size calls for.
  bool Take(std::span<const uint8_t> piece) {
    while (!piece.empty()) {
      if (head_got_ < sizeof head_) {
        const std::size_t n = std::min(piece.size(), sizeof head_ - head_got_);
        std::memcpy(reinterpret_cast<uint8_t*>(head_) + head_got_, piece.data(), n);
        head_got_ += n;
        piece = piece.subspan(n);
        if (head_got_ == sizeof head_ && !Start()) return false;
        continue;
      }
      // Compared with the room left, so the copy below cannot run past the pixel buffer.
      if (piece.size() > expected_ - got_) return false;
      std::memcpy(reinterpret_cast<uint8_t*>(out_.pixels.data()) + got_, piece.data(), piece.size());
      got_ += piece.size();
      piece = {};
    }
    return true;
  }
  // Before the header is complete both pixel counts are 0, so their equality alone would accept an
  // empty answer.
  bool Whole() const { return head_got_ == sizeof head_ && got_ == expected_; }

 private:
  bool Start() {
    const uint32_t w = head_[1], h = head_[2];
    // All tests come before the resize, so a refused size allocates nothing. The product is taken
    // in 64 bits.
    if (head_[0] != kDecodedImageMark || !ImageFileSizeWithinLimits(w, h) || uint64_t(w) * h > declared_) return false;
    try {
      out_.resize(int32_t(w), int32_t(h));
    } catch (const std::bad_alloc&) {
      return false;
    }
    out_.bounds = MakeRect(0, 0, int16_t(w), int16_t(h));
    // In bytes: 100 by 50 pixels expects 20000.
    expected_ = std::size_t(w) * h * sizeof(uint32_t);
    return true;
  }

  uint64_t declared_;
  PixMap& out_;
  uint32_t head_[3] = {};
  std::size_t head_got_ = 0, expected_ = 0, got_ = 0;
};

}  // namespace

bool DecodeImageBytes(std::span<const uint8_t> bytes, const char* type, PixMap& out) {
  DeclaredImages declared;
  // The declaration in the bytes themselves is checked before a process is started for them.
  if (!CheckImageBytes(bytes, declared)) return false;
  const char* loader = PixbufFormatName(declared.format);
  if (type && std::strcmp(type, loader) != 0) return false;
  // Decoding goes into a local map, so the caller's map stays as it was on any failure.
  PixMap pixels;
  DecodedAnswer answer(declared.pixels, pixels);
  const HelperEnded ended =
      RunHelperProgram(kDecoderProgram, {loader, std::to_string(declared.pixels)}, bytes, kImageReadSeconds,
                       [&](std::span<const uint8_t> piece) { return answer.Take(piece); });
  // Both tests are needed: a helper that ended normally may still have sent too few rows.
  if (ended != HelperEnded::kDone || !answer.Whole()) return false;
  out = std::move(pixels);
  return true;
}

bool ReadImageFile(const std::string& path, std::vector<uint8_t>& out) {
  return read_regular_file(path, kMaxImageFileSize, out);
}

PicHandle PictureFromFileBytes(std::span<const uint8_t> bytes) {
  if (!LooksLikePictureFile(bytes)) return nullptr;
  return NewPictureFromBytes(bytes.subspan(kPictureFileHeaderSize));
}

OSErr GetGraphicsImporterForFile(const std::string& path, GraphicsImportComponent* out) {
  *out = nullptr;
  std::vector<uint8_t> bytes;
  if (!ReadImageFile(path, bytes)) return fnfErr;
  auto ci = std::make_unique<GraphicsImporter>();
  if (LooksLikePictureFile(bytes)) {
    ci->picture.reset(PictureFromFileBytes(bytes));
    if (!ci->picture) return cantFindHandler;
    Rect frame;
    QDGetPictureBounds(ci->picture.get(), &frame);
    // Negative sides are refused before the unsigned casts. An empty frame is accepted without the
    // limits test, unlike in PictureDrawsAsImage.
    if (RectWidth(frame) < 0 || RectHeight(frame) < 0 ||
        (!EmptyRect(frame) && !ImageFileSizeWithinLimits(uint64_t(RectWidth(frame)), uint64_t(RectHeight(frame)))))
      return cantFindHandler;
    ci->bounds = MakeRect(0, 0, RectWidth(frame), RectHeight(frame));
  } else {
    // Decoded from the bytes read: the file is opened once, as a regular
    // file, whatever the decoder.
    if (!DecodeImageBytes(bytes, nullptr, ci->pixels)) return cantFindHandler;
    // Assigning a new vector gives the file's memory back now; clear() would keep the capacity.
    bytes = std::vector<uint8_t>();
    ci->bounds = ci->pixels.bounds;
  }
  *out = ci.release();
  return noErr;
}

OSErr GraphicsImportGetBoundsRect(GraphicsImportComponent ci, Rect* bounds) {
  if (!ci) return paramErr;
  *bounds = ci->bounds;
  return noErr;
}

OSErr GraphicsImportSetGWorld(GraphicsImportComponent ci, CGrafPtr port, GDHandle) {
  if (!ci) return paramErr;
  // The port is borrowed and must stay alive until the last draw. The device argument is ignored.
  ci->port = port;
  return noErr;
}

OSErr GraphicsImportDraw(GraphicsImportComponent ci) {
  if (!ci || !ci->port) return paramErr;
  CGrafPtr saved = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&saved, &device);
  SetGWorld(ci->port, nullptr);
  if (ci->picture) {
    DrawPicture(ci->picture.get(), ci->bounds);
  } else {
    // QuickDraw's CopyBits tints by the port's colours, so black on white is set for the copy to
    // keep the pixels unchanged.
    const RGBColor fg = ci->port->rgbFgColor, bk = ci->port->rgbBkColor;
    RGBForeColor(kBlackColor);
    RGBBackColor(kWhiteColor);
    CopyBits(&ci->pixels, GetPortPixMap(ci->port), ci->bounds, ci->bounds, srcCopy, nullptr);
    // The colour calls act on the current port, so they must come before the saved port is brought
    // back.
    RGBForeColor(fg);
    RGBBackColor(bk);
  }
  SetGWorld(saved, device);
  return noErr;
}

// Null is accepted, since deleting a null pointer does nothing.
void CloseComponent(GraphicsImportComponent ci) { delete ci; }

}  // namespace zolt
