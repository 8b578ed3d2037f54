// The Picture object: its scroll box and image, files, picture data,
// pixels, styles, sizes, drawing, and the child Image's pixels.
#include "wi/controls/qwi_picture.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "forms/canvas.h"
#include "forms/file_dialogs.h"
#include "forms/graphic.h"
#include "forms/image.h"
#include "forms/scroll_box.h"
#include "host/arg_helpers.h"
#include "host/image_limits.h"
#include "host/image_words.h"
#include "platform/geometry.h"
#include "platform/picture.h"
#include "platform/port.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_conversions.h"
#include "wi/core/qwi_draw.h"
#include "wi/core/qwi_utf8_text.h"
#include "wi/core/qwi_validity.h"
#include "wi/core/qwi_values.h"
#include "wi/internet/qwi_image.h"

namespace zolt {

namespace {

constexpr int32_t kFileMax = 254;
constexpr char kImageFilter[] = "Image files|JPEG;*.jpeg;*.jpg;PICT;*.pict;*.gif;*.bmp;*.ico|All files|****";
constexpr int kAlignNone = 0, kAlignClient = 5;

// Runs on every drawing of the scroll box and lets the Picture take its
// child's new pixels first.
class QwiPicAttachment : public LAttachment {
 public:
  explicit QwiPicAttachment(QwiPicture* picture) : LAttachment(msg_DrawOrPrint, true), picture_(picture) {}

 protected:
  // Pixels are taken just before the box is drawn, so a changed child shows without any call from
  // APL. While updates are suspended the child keeps its changed mark, and the pixels are taken
  // later.
  void ExecuteSelf(MessageT message, void*) override {
    if (message == msg_DrawOrPrint && !picture_->updates_suspended()) picture_->PickUpChildImage();
  }

 private:
  QwiPicture* picture_;
};

}  // namespace

// Two controls work together here: the scroll box is the object's control, and the image inside it
// holds the picture. Whatever loads a new picture gives it to the image and then calls FitArea, so
// that the scrolling range matches. The settings below, centred, not stretched and not aligned,
// are what GetStyle reads as 0.
QwiPicture::QwiPicture(APLTask* t, const Text& n, QwiObj* p) : QwiVisbase(t, n, p) {
  class_number = 18;
  TScrollBox* b = MakeQwiControl<TScrollBox>(this, p, false);
  b->BorderStyle = 0;
  b->AddAttachment(new QwiPicAttachment(this));
  // The image belongs to the scroll box, so that it goes with it.
  image_ = new TImage(b);
  image_->Parent = GetSuitableParent(b);
  image_->Width = int(b->ClientWidth);
  image_->Height = int(b->ClientHeight);
  image_->Center = 1;
  image_->Stretch = 0;
  image_->Align = kAlignNone;
}

QwiPicture::~QwiPicture() = default;

void QwiPicture::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Picture, props, events); }

TScrollBox* QwiPicture::box() const { return static_cast<TScrollBox*>(control); }

// The base class hooks whatever control points to, so the image stands in for the box during the
// call. The old pointer must be put back afterwards, because box() casts control to TScrollBox.
void QwiPicture::HookCallback(int32_t event) {
  // The events come from the image, which covers the scroll box.
  TControl* keep = control;
  control = image_;
  QwiVisbase::HookCallback(event);
  control = keep;
}

// The standard callbacks are hooked twice, once with the image as the control and once with the
// scroll box, so both are served.
void QwiPicture::HookStandardCallbacks() {
  TControl* keep = control;
  control = image_;
  QwiVisbase::HookStandardCallbacks();
  control = keep;
  QwiVisbase::HookStandardCallbacks();
}

QwiImage* QwiPicture::ChildImage() const {
  for (QwiObj* c = first_child; c; c = c->next_sibling)
    if (c->class_number == 54) return static_cast<QwiImage*>(c);
  return nullptr;
}

void QwiPicture::FitArea() {
  box()->ResizeImageTo(image_->GetPictureWidth(), image_->GetPictureHeight(), true);
}

void QwiPicture::PickUpChildImage() {
  QwiImage* child = ChildImage();
  if (!child || !child->changed) return;
  // Cleared before the copy, so a drawing set off by the steps below finds nothing to do and does
  // not come back in here. A copy that fails is not tried again until the child is marked changed
  // once more.
  child->changed = false;
  try {
    // Puts the current drawing port back on every way out, which matters because this can run in
    // the middle of drawing the box.
    StGWorldSaver keep;
    auto bitmap = std::make_unique<Graphics::TBitmap>(16);
    if (child->CopyToBitmap(bitmap.get()) != 0) return;
    image_->AssignBitmap(bitmap.get());
    FitArea();
  } catch (...) {
    // The picture stays as it was.
  }
}

// The style is not stored but worked out from the controls, so it can differ from the number set.
// Bit 128 is reported only together with a scroll bar: setting 128 alone reads back as 0, and 8 +
// 16 reads back as 8.
int QwiPicture::GetStyle() const {
  int32_t style = 0;
  if (image_->Align == kAlignClient)
    style = 8;
  else if (!image_->Center && image_->Stretch)
    style = 4;
  const int bars = box()->GetProperty_ScrollStyle();
  if (bars == ssVertical || bars == ssBoth) style |= 16;
  if (bars == ssHorizontal || bars == ssBoth) style |= 64;
  bool hide_h = true, hide_v = true;
  box()->GetHideScrollBars(hide_h, hide_v);
  if ((style & (16 | 64)) && !hide_h && !hide_v) style |= 128;
  return style;
}

// The low four bits choose one layout: 0 centred at its own size, 4 stretched, 8 filling the box.
// Bits 16 and 64 add the vertical and horizontal bars, and 128 keeps them from being hidden. For
// example 148 = 128 + 16 + 4 gives a stretched image with a vertical bar that stays shown, and
// GetStyle answers 148 again.
int QwiPicture::SetStyle(int32_t style) {
  const int32_t low = style & 15;
  if (low != 0 && low != 4 && low != 8) return kQwiDomain;
  // An image that fills the box has nothing to scroll, so the bars asked for are dropped rather
  // than refused.
  if (low == 8) style &= ~(16 | 64);
  image_->Align = low == 8 ? kAlignClient : kAlignNone;
  image_->Center = low == 0 ? 1 : 0;
  image_->Stretch = low == 0 ? 0 : 1;
  const bool v = style & 16, h = style & 64;
  box()->SetProperty_ScrollStyle(v && h ? ssBoth : v ? ssVertical : h ? ssHorizontal : ssNone);
  const bool hide = !(style & 128);
  box()->SetHideScrollBars(hide, hide);
  image_->Refresh();
  return kQwiOk;
}

int QwiPicture::LoadFile(const uint8_t* value) {
  std::string text;
  if (int rc = read_utf8_text(value, text, kFileMax)) return rc;
  // A file refused leaves the name of the file whose picture stays shown.
  const std::string shown = file_;
  file_ = text;
  if (file_.empty()) {
    std::unique_ptr<TOpenDialog> dialog;
    try {
      dialog = std::make_unique<TOpenDialog>(nullptr);
    } catch (...) {
      return kQwiNoMemory;
    }
    dialog->Filter = AnsiString(kImageFilter);
    dialog->FileName = AnsiString("");
    if (!dialog->Execute()) return kQwiOk;
    const std::string chosen = dialog->FileName.c_str();
    // A name of 254 bytes or more leaves file_ empty, and the test below turns that into the
    // error.
    if (chosen.size() <= 253) file_ = chosen;
  }
  if (file_.empty()) {
    Explain("file: the name chosen is too long, nothing read");
    file_ = shown;
    return kQwiNoMemory;
  }
  // The name is already in file_ at this point, so each failure from here on must put the old one
  // back.
  if (const int rc = image_->LoadPictureFromFile(AnsiString(file_.c_str())); rc != 0) {
    Explain("file: " + file_ + " " + WhyNotRead(rc, errno));
    file_ = shown;
    return kQwiNoMemory;
  }
  FitArea();
  return kQwiOk;
}

// The error number matters only for the two answers that concern reading the file. The others are
// explained by the limits that the image control keeps.
std::string QwiPicture::WhyNotRead(int rc, int error) {
  switch (rc) {
    case kImageFileNotFound:
    case kImageIOError: return std::string("cannot be read: ") + std::strerror(error);
    case kImageOutOfMemory:
      return "is shorter than a picture file's header, larger than " + std::to_string(kMaxImageFileSize) +
             " bytes, or there is no memory to read it";
    default:
      return "is not a picture file, PNG or JPEG image that can be shown, or its image is beyond the bounds (" +
             std::to_string(kMaxImageSide) + " pixels a side, " + std::to_string(kMaxImageFilePixels) + " pixels)";
  }
}

// Gives the picture's bytes as integers, four to each, the first byte highest, with zeros filling
// the last one. The bytes 1 2 3 4 5 become 0x01020304 and 0x05000000. Without a picture the result
// is an empty vector.
int QwiPicture::GetPictureData(uint8_t* result, int32_t space) {
  PicHandle pic = image_->GetPictureHandle();
  if (!pic) return put_integer_vector(result, space, {});
  const std::vector<uint8_t>& bytes = pic->data;
  const size_t n = bytes.size();
  // Tested before the words are built, so a result that cannot fit costs no copy. The sum is made
  // in 64 bits so that it cannot overflow.
  if (int64_t(space) <= int64_t(n) + 16) return kQwiTooSmall;
  std::vector<int32_t> words((n + 3) / 4, 0);
  for (size_t i = 0; i < n; ++i) words[i / 4] |= int32_t(uint32_t(bytes[i]) << (24 - 8 * (i % 4)));
  return put_integer_vector(result, space, words);
}

// The reverse of GetPictureData. Only whole integers come in, so a picture of 5 bytes read and set
// again arrives as 8, the last three of them zero.
int QwiPicture::SetPictureData(const uint8_t* value) {
  // The picture no longer comes from a file, so property 18 must not go on naming one.
  file_.clear();
  // The header holds four times the rank at offset 10, the length of a vector at 12, and its
  // elements from 16 on. The byte at 8 is the element type.
  const uint32_t rank = img::rd16(value + 10) / 4;
  if (rank != 1 || (value[8] != img::kInt && value[8] != img::kBool)) return kQwiDomain;
  const uint32_t count = img::rd32(value + 12);
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(size_t(count) * 4);
  } catch (...) {
    return kQwiNoMemory;
  }
  for (uint32_t i = 0; i < count; ++i) {
    int32_t word = 0;
    if (value[8] == img::kInt)
      word = int32_t(img::rd32(value + 16 + 4 * size_t(i)));
    else if (get_indexed_integer(value, word, int32_t(i)) != 0)
      return kQwiLength;
    for (int b = 0; b < 4; ++b) bytes[4 * size_t(i) + b] = uint8_t(uint32_t(word) >> (24 - 8 * b));
  }
  if (image_->LoadPictureFromData(bytes.data(), int(bytes.size())) != 0) return kQwiNoMemory;
  FitArea();
  return kQwiOk;
}

int QwiPicture::SetPixels(const uint8_t* value) {
  file_.clear();
  std::unique_ptr<Graphics::TBitmap> bitmap;
  try {
    bitmap = std::make_unique<Graphics::TBitmap>(16);
  } catch (...) {
    return kQwiNoMemory;
  }
  if (int rc = get_bitmap_from_apl_data(bitmap.get(), value)) return rc;
  image_->AssignBitmap(bitmap.get());
  FitArea();
  return kQwiOk;
}

int QwiPicture::GetPixels(uint8_t* result, int32_t space) {
  // An image that holds a bitmap gives its pixels directly. Otherwise the picture is drawn into a
  // temporary bitmap of the picture's size and read from there.
  if (Graphics::TBitmap* own = image_->GetBitmapPtr()) return return_apl_data_from_bitmap(result, own, space);
  std::unique_ptr<Graphics::TBitmap> bitmap;
  try {
    bitmap = std::make_unique<Graphics::TBitmap>(16);
    const int h = image_->GetPictureHeight(), w = image_->GetPictureWidth();
    const Rect r = MakeRect(0, 0, int16_t(w), int16_t(h));
    bitmap->SetBoundsRect(r);
    if (PicHandle pic = image_->GetPictureHandle(); pic && h > 0 && w > 0) {
      // Directs the drawing into the bitmap. The saver ends with this block, so the former port is
      // current again before the pixels are read.
      StGWorldSaver keep(bitmap->GetGWorldPtr());
      ClipRect(r);
      // The picture need not paint every pixel of its frame, so the background is cleared first.
      EraseRect(r);
      DrawPicture(pic, r);
    }
  } catch (...) {
    return kQwiNoMemory;
  }
  return return_apl_data_from_bitmap(result, bitmap.get(), space);
}

int QwiPicture::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  double x, y;
  switch (number) {
    case 12: return put_boolean(result, space, box()->BorderStyle != 0);
    case 13: return put_integer(result, space, GetStyle());
    case 15: return put_boolean(result, space, !suspended_);
    case 18: return put_utf8_text(result, space, file_);
    case 35: return GetPictureData(result, space);
    case 75: return GetPixels(result, space);
    case 76:
      GetObjectScale(&x, &y, false);
      // Sizes go to APL with the height first, in the object's units: at 16 pixels a unit down, a
      // picture 320 pixels high gives 20. Property 76 is the picture's own size, 104 that of the
      // image control showing it.
      return put_floats(result, space, {image_->GetPictureHeight() / y, image_->GetPictureWidth() / x});
    case 104:
      GetObjectScale(&x, &y, false);
      return put_floats(result, space, {int(image_->Height) / y, int(image_->Width) / x});
    case 326:
      if (QwiImage* child = ChildImage()) {
        // Marking the child as changed makes the call take its pixels whether or not they changed.
        // It works while updates are suspended too, since only the drawing attachment looks at
        // that.
        child->changed = true;
        PickUpChildImage();
      }
      return put_empty_matrix(result, space);
    default: return QwiVisbase::GetProperty(number, result, space);
  }
}

int QwiPicture::SetProperty(_QwiProperty number, const uint8_t* value) {
  switch (number) {
    case 12: {
      int32_t b;
      if (int rc = get_one_boolean(value, b)) return rc;
      box()->BorderStyle = b;
      return kQwiOk;
    }
    case 13: {
      int32_t style;
      if (int rc = get_one_integer(value, style)) return rc;
      return SetStyle(style);
    }
    case 15: {
      int32_t b;
      if (get_one_boolean(value, b) == 0) suspended_ = b == 0;
      // A change made while updates were off is still marked on the child, so it is taken now
      // rather than at the next drawing.
      if (!suspended_) PickUpChildImage();
      return kQwiOk;
    }
    case 18:
      if (value[8] != img::kChar) return kQwiDomain;
      return LoadFile(value);
    case 35: return SetPictureData(value);
    case 75:
      // Characters name a file, as for property 18. Anything else is taken as pixel data.
      if (value[8] == img::kChar) return LoadFile(value);
      return SetPixels(value);
    case 104: {
      double hw[2];
      if (int rc = get_exact_floats(value, hw, 2)) return rc;
      // An image aligned to the box takes its size from there, so a size given by APL is accepted
      // without effect.
      if (image_->Align == kAlignClient) return kQwiOk;
      double x, y;
      GetObjectScale(&x, &y, false);
      int32_t h, w;
      // Both numbers are converted and checked before either is stored, so a refused value leaves
      // the old size whole. With 16 pixels a unit, 20 becomes 320.
      if (int rc = scale_to_pixels(hw[0], y, h)) return rc;
      if (int rc = scale_to_pixels(hw[1], x, w)) return rc;
      // The image pane's size is kept in 16 bits.
      if (!FitsCoordinate(h) || !FitsCoordinate(w)) return kQwiDomain;
      image_->Height = h;
      image_->Width = w;
      box()->ResizeImageTo(w, h, true);
      return kQwiOk;
    }
    case 318:
      // The drawing tools are made at the first drawing command and kept for later ones.
      if (!draw_) {
        try {
          draw_canvas_ = std::make_unique<TCanvas>();
          draw_canvas_->SetControl(control);
          // The QwiDraw works on the canvas through a plain pointer, so the canvas is made first,
          // and after a failure it is released last. With both cleared, the next drawing command
          // tries again.
          draw_ = std::make_unique<QwiDraw>(this, draw_canvas_.get());
          HookCallback(9);
        } catch (...) {
          draw_.reset();
          draw_canvas_.reset();
        }
      }
      return QwiVisbase::SetProperty(number, value);
    default: return QwiVisbase::SetProperty(number, value);
  }
}

}  // namespace zolt
