// TImage: shows a picture, an off-screen bitmap or a colour icon, at its
// natural size, centred, or stretched to its frame. Pictures come from
// files or memory: the system's own pictures replay; JPEG and PNG data are
// decoded (gdk-pixbuf) into a picture of their pixels; QuickDraw PICT data,
// once its opcodes are found whole, is kept as it came with the frame in its
// header, and draws as that frame (there is no PICT renderer). Icons are 'cicn' resources, or the four
// alert icons (0 stop, 1 note, 2 caution, 3 question) drawn with shapes.
//
// Outside data is never trusted: the JPEG marker walk and every header read
// stay inside the data, and a load that fails leaves the image unchanged.
#pragma once

#include <cstdint>
#include <span>

#include "forms/control.h"
#include "forms/graphic.h"
#include "platform/color_icon.h"
#include "platform/pane.h"
#include "platform/picture.h"

namespace zolt {

// The platform's result codes the loaders answer.
inline constexpr int kImageBadParameter = -50;
inline constexpr int kImageOutOfMemory = -108;
inline constexpr int kImageFileNotFound = -43;
inline constexpr int kImageIOError = -36;
inline constexpr int kImageBadData = -8969;

class TImage : public LPane, public TControl {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("CICN");
  // No icon, bound to the left and top of its superview.
  explicit TImage(TComponent* owner);
  // The icon pane's data and an icon id, which is dropped: the image starts
  // empty. No Name is read.
  explicit TImage(LStream* stream);
  ~TImage() override;

  // The bitmap's size, else the picture's; 0 for an icon or nothing.
  virtual int GetPictureHeight();
  virtual int GetPictureWidth();
  // 0, or kImageFileNotFound, kImageIOError, kImageOutOfMemory,
  // kImageBadParameter (a picture file whose data are no picture: not a
  // whole QuickDraw picture, nor the system's own format, as a text, an
  // image of another format or a version opcode followed by anything else
  // or by nothing; or a negative frame) or kImageBadData (JPEG or PNG data
  // that does not decode).
  virtual int LoadPictureFromFile(const AnsiString& path);
  // 0, or kImageBadParameter (no data, a negative frame, or data with a
  // QuickDraw picture's version opcode that is no whole picture),
  // kImageOutOfMemory or kImageBadData.
  virtual int LoadPictureFromData(const void* data, int size);
  // Takes the picture (owned from now on; null clears), drops the bitmap,
  // and sizes the frame to the picture.
  virtual void SetPicture(PicHandle pic);
  // A copy of the bitmap (a bitmap of its own, made once); null keeps the
  // own bitmap as it is. Drops the picture.
  virtual void AssignBitmap(Graphics::TBitmap* bitmap);
  virtual Graphics::TBitmap* GetBitmapPtr() { return mBitmap; }
  // Drops the bitmap and the picture, loads colour icon id and sizes the
  // image 32 by 32; nothing more when that icon is shown already.
  virtual void SetIconID(int16_t id);
  virtual PicHandle GetPictureHandle() { return mPicture; }
  // The picture, else the icon.
  void* GetMacObjectHandle() override;
  int16_t GetIconID() const { return mIconID; }

  // The JPEG marker walk over data: the offset of the contents of the
  // first segment with the marker (after its 2-byte length), or -1. A
  // segment that runs to or past the end has its marker code turned into
  // 0xD9 (end of image), so that the data ends there.
  static int64_t GetJPEGData(std::span<uint8_t> data, uint8_t marker);
  // Bounds {0, 0, height, width} from the first frame header among the
  // markers 0xC0 to 0xCF; kImageBadData when there is none whole.
  static int GetJPEGBounds(std::span<uint8_t> jpeg, Rect* bounds);
  // A picture of the decoded image, or null.
  static PicHandle ConvertJPEGToPICT(std::span<uint8_t> jpeg);
  // The same for PNG data (its size from the header chunk).
  static PicHandle ConvertPNGToPICT(std::span<const uint8_t> png);
  // Whether PICT data is stored with its 32-bit words byte-reversed.
  static bool IsWordSwappedPICT(std::span<const uint8_t> data);

  void Draw(RgnHandle region) override;
  void DrawSelf() override;

  // Nonzero: centred in the frame. Nonzero Stretch: scaled to the frame
  // (wins over Center).
  int32_t Center = 0;
  int32_t Stretch = 0;

 protected:
  void ActivateSelf() override { Refresh(); }
  void DeactivateSelf() override { Refresh(); }
  void EnableSelf() override { Refresh(); }
  void DisableSelf() override { Refresh(); }

 private:
  // Decoded data made a picture and shown; kImageBadData (nothing changed)
  // when it does not decode.
  int show_decoded(PicHandle pic);
  // Checked PICT bytes shown; kImageBadParameter when they cannot be one.
  int show_pict(std::vector<uint8_t>&& bytes);
  void drop_bitmap();
  void drop_picture();
  void drop_icon();
  void draw_alert_icon(const Rect& r);

  int16_t mIconID = -1;
  bool mIconLoaded = false;
  CIconHandle mIcon = nullptr;
  PicHandle mPicture = nullptr;
  Graphics::TBitmap* mBitmap = nullptr;
};

}  // namespace zolt
