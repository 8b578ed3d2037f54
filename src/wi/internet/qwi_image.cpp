// The Image object: the image set's requests over the MagickWand binding.
#include "wi/internet/qwi_image.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "forms/file_dialogs.h"
#include "forms/graphic.h"
#include "forms/message_box.h"
#include "forms/text_compare.h"
#include "host/arg_helpers.h"
#include "host/host_files.h"
#include "host/image_words.h"
#include "host/magick_decoding.h"
#include "wi/internet/task_wait_hook.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_conversions.h"
#include "wi/core/qwi_draw.h"
#include "wi/core/qwi_request_errors.h"
#include "wi/core/qwi_system.h"
#include "wi/core/qwi_utf8_text.h"
#include "wi/core/qwi_validity.h"
#include "wi/core/qwi_values.h"

namespace zolt {

using namespace img;
namespace mk = magick;

namespace {

enum : _QwiProperty {
  kStyle = 13, kFile = 18, kHandle = 29, kBitmap = 75, kBitmapSize = 76, kImageSize = 104, kImageIndex = 129,
  kImageCount = 135, kColourBack = 145, kFormat = 150, kFormats = 227, kQuality = 228, kCopy = 266, kPaste = 272,
  kDraw = 318, kSave = 324, kLoad = 325, kTransform = 352,
};

constexpr int kQwiNotInFile = 44;
constexpr int32_t kNameMax = 999, kTransformNameMax = 199;

constexpr const char* kOpenFilter =
    "JPEG (*.jpeg,*.jpg)|*.jpeg;*.jpg|BMP (*.bmp)|*.bmp|GIF (*.gif)|*.gif|ICO (*.ico)|*.ico|PICT (*.pict)|*.pict|"
    "PNG (*.png)|*.png|SVG (*.svg)|*.svg|XPM (*.xpm)|*.xpm|All files|*.*";
constexpr const char* kSaveFilter =
    "JPEG (*.jpeg,*.jpg)|*.jpeg;*.jpg|BMP (*.bmp)|*.bmp|EPS (*.eps)|*.eps|GIF (*.gif)|*.gif|ICO (*.ico)|*.ico|"
    "PDF (*.pdf)|*.pdf|PICT (*.pict)|*.pict|PNG (*.png)|*.png|PS (*.ps)|*.ps|SVG (*.svg)|*.svg|XPM (*.xpm)|*.xpm|"
    "All files|*.*";
// The format of each entry of the save dialog's filter ("All files": none).
constexpr const char* kSaveFormats[] = {"JPEG", "BMP", "EPS", "GIF", "ICO", "PDF", "PICT", "PNG", "PS", "SVG", "XPM"};

uint32_t rank_of(const uint8_t* v) { return rd16(v + 10) / 4; }
uint64_t count_of(const uint8_t* v) {
  uint64_t n = 1;
  for (uint32_t i = 0; i < rank_of(v); ++i) n *= rd32(v + 12 + 4 * i);
  return n;
}
const uint8_t* item_of(const uint8_t* v, uint32_t i) { return v + rd32(v + 12 + 4 * rank_of(v) + 4 * i); }

using Colour = mk::ColourWand;

// The transforms: the name as the routine spells it, how many numbers it
// takes and what they mean.
enum class Takes { kNothing, kColour, kRotate, kShear, kRoll, kScale, kCrop, kDoubles };
struct TransformRow {
  const char* name;
  Takes takes;
  int numbers;    // exactly, or at least for Rotate, Shear and Scale
};
// clang-format off
constexpr TransformRow kTransforms[] = {
    {"Despeckle", Takes::kNothing, 0}, {"Enhance", Takes::kNothing, 0}, {"Equalize", Takes::kNothing, 0},
    {"Flip", Takes::kNothing, 0}, {"Flop", Takes::kNothing, 0}, {"Magnify", Takes::kNothing, 0},
    {"Minify", Takes::kNothing, 0}, {"Normalize", Takes::kNothing, 0},
    {"BlackThreshold", Takes::kColour, 1}, {"WhiteThreshold", Takes::kColour, 1},
    {"Rotate", Takes::kRotate, 1}, {"Shear", Takes::kShear, 2}, {"Roll", Takes::kRoll, 2},
    {"Scale", Takes::kScale, 2}, {"Crop", Takes::kCrop, 4},
    {"Implode", Takes::kDoubles, 1}, {"MedianFilter", Takes::kDoubles, 1}, {"Edge", Takes::kDoubles, 1},
    {"Gamma", Takes::kDoubles, 1}, {"OilPaint", Takes::kDoubles, 1}, {"RadialBlur", Takes::kDoubles, 1},
    {"ReduceNoise", Takes::kDoubles, 1}, {"Spread", Takes::kDoubles, 1}, {"Swirl", Takes::kDoubles, 1},
    {"Threshold", Takes::kDoubles, 1}, {"Solarize", Takes::kDoubles, 1},
    {"Blur", Takes::kDoubles, 2}, {"Charcoal", Takes::kDoubles, 2}, {"Emboss", Takes::kDoubles, 2},
    {"GaussianBlur", Takes::kDoubles, 2}, {"Sharpen", Takes::kDoubles, 2}, {"Wave", Takes::kDoubles, 2},
    {"MotionBlur", Takes::kDoubles, 3}, {"Level", Takes::kDoubles, 3},
    {"UnsharpMask", Takes::kDoubles, 4},
};
// clang-format on

bool takes_at_least(Takes t) { return t == Takes::kRotate || t == Takes::kShear || t == Takes::kScale; }


// A number truncated toward zero that fits the routine's integer.
bool whole(double d, int64_t& out) {
  if (!(d > -2147483649.0 && d < 2147483648.0)) return false;
  out = int64_t(std::trunc(d));
  return true;
}

// A side computed in floating point, rounded up with `slack` pixels more,
// held below what any size check passes.
uint64_t side_of(double d, double slack) {
  const double v = std::ceil(d) + slack;
  return v < 1e15 ? uint64_t(std::max(v, 0.0)) : uint64_t(1e15);
}

// The size of the image a transform makes of one of rows by columns, at
// least as large as the library's (its rotations and shears add a pixel or
// three to the bounding box of the turned image); false when its numbers
// make no size (not finite).
bool transform_result(const TransformRow& row, const std::vector<double>& n, uint64_t rows, uint64_t columns,
                      uint64_t& out_rows, uint64_t& out_columns) {
  out_rows = rows;
  out_columns = columns;
  constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;
  const std::string_view name = row.name;
  switch (row.takes) {
    case Takes::kNothing:
      if (name == "Magnify") out_rows = 2 * rows, out_columns = 2 * columns;
      if (name == "Minify") out_rows = rows / 2, out_columns = columns / 2;
      return true;
    case Takes::kRotate: {
      if (!std::isfinite(n[0])) return false;
      const double turn = std::fmod(n[0], 360.0);
      // A quarter turn exactly: the sides change places, or not.
      if (std::fmod(turn, 90.0) == 0) {
        if (std::fmod(turn, 180.0) != 0) out_rows = columns, out_columns = rows;
        return true;
      }
      const double c = std::fabs(std::cos(turn * kRadiansPerDegree)), s = std::fabs(std::sin(turn * kRadiansPerDegree));
      out_columns = side_of(c * double(columns) + s * double(rows), 3);
      out_rows = side_of(s * double(columns) + c * double(rows), 3);
      return true;
    }
    case Takes::kShear: {
      if (!std::isfinite(n[0]) || !std::isfinite(n[1])) return false;
      const double x = -std::tan(std::fmod(n[0], 360.0) * kRadiansPerDegree);
      const double y = std::tan(std::fmod(n[1], 360.0) * kRadiansPerDegree);
      if (x == 0 && y == 0) return true;
      out_columns = side_of(double(columns) + std::fabs(x) * double(rows), 2);
      out_rows = side_of(double(rows) * std::fabs(1 + x * y) + double(columns) * std::fabs(y), 2);
      return true;
    }
    case Takes::kScale:
      out_columns = uint64_t(std::trunc(n[0]));
      out_rows = uint64_t(std::trunc(n[1]));
      return true;
    case Takes::kCrop:
      out_columns = std::min(columns, uint64_t(std::trunc(n[0])));
      out_rows = std::min(rows, uint64_t(std::trunc(n[1])));
      return true;
    case Takes::kDoubles:
      // A wave adds twice its amplitude to the rows.
      if (name == "Wave") {
        if (!std::isfinite(n[0])) return false;
        out_rows = side_of(double(rows) + 2 * std::fabs(n[0]), 0);
      }
      return true;
    default: return true;
  }
}

}  // namespace

std::function<void(const std::string&)> QwiImage::ReportMissingLibrary = [](const std::string& message) {
  ShowMessageBox(message.c_str(), "ZOLT Error", 65);
};

QwiImage::QwiImage(APLTask* t, const Text& n, QwiObj* p) : QwiObj(t, p) {
  name = n.substr(0, kQwiNameMax);
  class_number = 54;
  std::string message;
  m_ = mk::Load(message);
  if (!m_) {
    if (!message.empty() && ReportMissingLibrary) ReportMissingLibrary(message);
    throw int(kQwiNoLibrary);
  }
  wand_ = mk::NewWand(*m_);
  if (!wand_) throw 0;
}

QwiImage::~QwiImage() {
  recorder_.reset();
  drawing_.reset();
  if (wand_) m_->DestroyMagickWand(wand_);
}

void QwiImage::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Image, props, events); }

size_t QwiImage::Count() const { return m_->MagickGetNumberImages(wand_); }

magick::Interrupted QwiImage::Interrupt() const {
  const APLTask* t = task;
  return [t] { return TaskInterrupted(t); };
}

void QwiImage::Flush() {
  if (!drawing_pending_) return;
  drawing_pending_ = false;
  uint32_t rows = 0, columns = 0;
  const std::vector<uint32_t> words = bitmap_pixel_words(drawing_.get(), rows, columns);
  if (rows && columns) mk::ImportPixelWords(*m_, wand_, rows, columns, words);
  set_bitmap_pixel_words(drawing_.get(), 0, 0, nullptr);
}

int QwiImage::CopyToBitmap(Graphics::TBitmap* bitmap) {
  Flush();
  return ImageToBitmap(bitmap);
}

int QwiImage::ImageToBitmap(Graphics::TBitmap* bitmap) {
  const size_t rows = Count() ? m_->MagickGetImageHeight(wand_) : 0;
  const size_t columns = Count() ? m_->MagickGetImageWidth(wand_) : 0;
  if (rows > 32767 || columns > 32767) return kQwiNoMemory;
  std::vector<uint32_t> words(rows * columns);
  if (!words.empty() && !mk::ExportPixelWords(*m_, wand_, words)) return kQwiNoMemory;
  return set_bitmap_pixel_words(bitmap, uint32_t(rows), uint32_t(columns), words.data());
}

void QwiImage::SetLastImage() {
  Flush();
  const size_t n = Count();
  if (n > 0) m_->MagickSetIteratorIndex(wand_, ssize_t(n - 1));
}

uint64_t QwiImage::CurrentPixels() const {
  return Count() == 0 ? 0 : uint64_t(m_->MagickGetImageWidth(wand_)) * m_->MagickGetImageHeight(wand_);
}

bool QwiImage::WithinSetBounds(const std::string& what, mk::ImageCount removed, mk::ImageCount added) const {
  const mk::ImageCount now = mk::CountImages(*m_, wand_);
  const uint64_t images = now.images - std::min(removed.images, now.images) + added.images;
  const uint64_t pixels = now.pixels - std::min(removed.pixels, now.pixels) + added.pixels;
  if (images <= mk::kMaxSetImages && pixels <= mk::kMaxSetPixels) return true;
  Explain(what + ": the image set would hold " + std::to_string(images) + " images of " + std::to_string(pixels) +
          " pixels, more than an Image object holds (" + std::to_string(mk::kMaxSetImages) + " images, " +
          std::to_string(mk::kMaxSetPixels) + " pixels, all together); it is left as it was");
  return false;
}

mk::ImageCount QwiImage::Replaced() const {
  return !append_ && Count() > 0 ? mk::ImageCount{1, CurrentPixels()} : mk::ImageCount{};
}

int QwiImage::Take(const std::string& what, mk::MagickWand* staged) {
  const mk::ImageCount replaced = Replaced();
  const bool replacing = replaced.images > 0;
  if (!WithinSetBounds(what, replaced, mk::CountImages(*m_, staged))) return kQwiDomain;
  // Drawing on the current image goes into it first (the request has
  // flushed it already); on an image replaced it goes with it.
  Flush();
  const ssize_t current = replacing ? m_->MagickGetIteratorIndex(wand_) : 0;
  if (!mk::AppendImages(*m_, wand_, staged)) {
    Explain(what + ": the image library has no room for its images (its memory and disk for images are full)");
    return kQwiNoMemory;
  }
  if (replacing) {
    m_->MagickSetIteratorIndex(wand_, current);
    m_->MagickRemoveImage(wand_);
  }
  SetLastImage();
  changed = true;
  return kQwiOk;
}

int QwiImage::RefuseSize(std::string_view what, uint64_t rows, uint64_t columns) const {
  Explain(std::string(what) + ": " + std::to_string(rows) + " by " + std::to_string(columns) +
          " pixels is beyond the sizes an image may have here (1 to " + std::to_string(mk::ImageSideLimit()) +
          " a side, " + std::to_string(mk::kMaxImagePixels) + " pixels)");
  return kQwiDomain;
}

int QwiImage::NoRoom(std::string_view what, uint64_t rows, uint64_t columns, mk::MagickWand* said) const {
  Explain(std::string(what) + ": the image library has no room for " + std::to_string(rows) + " by " +
          std::to_string(columns) + " pixels (" + mk::NoRoomCause(*m_, said, rows * columns) + ")");
  return kQwiNoMemory;
}

int QwiImage::Refused(std::string_view what, uint64_t rows, uint64_t columns, mk::MagickWand* wand) const {
  if (mk::FailedForRoom(*m_, wand)) return NoRoom(what, rows, columns, wand);
  // Its words without the name of the image they end with ("`'").
  std::string reason = mk::LibraryReason(*m_, wand);
  if (const size_t named = reason.rfind(" `"); named != std::string::npos && reason.back() == '\'')
    reason.resize(named);
  Explain(std::string(what) + ": the image library refused it" + (reason.empty() ? "" : " (" + reason + ")") +
          "; the image is left as it was");
  return kQwiDomain;
}

bool QwiImage::MakeBlank(size_t rows, size_t columns) {
  if (!mk::NewBlankImage(*m_, wand_, rows, columns, background_ & 0xFFFFFF)) return false;
  SetLastImage();
  return true;
}

int QwiImage::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  if (number == kBitmap || number == kCopy || number == kPaste) Flush();
  switch (number) {
    case kStyle: return put_integer(result, space, append_ ? 1 : 0);
    case kFile: return put_utf8_text(result, space, file_);
    case kHandle: return put_integer(result, space, int32_t(reinterpret_cast<uintptr_t>(wand_)));
    case kBitmap: return GetBitmap(result, space);
    case kBitmapSize: case kImageSize: {
      if (Count() == 0) return put_floats(result, space, {0, 0});
      double xs = 1, ys = 1;
      GetObjectScale(&xs, &ys, false);
      return put_floats(result, space, {double(m_->MagickGetImageHeight(wand_)) / ys,
                                        double(m_->MagickGetImageWidth(wand_)) / xs});
    }
    case kImageIndex:
      return put_integer(result, space, Count() == 0 ? 0 : int32_t(m_->MagickGetIteratorIndex(wand_) + 1));
    case kImageCount: return put_integer(result, space, int32_t(Count()));
    case kColourBack: return put_integer(result, space, int32_t(background_));
    case kFormat: {
      const std::string format = Count() > 0 ? mk::ImageFormat(*m_, wand_) : std::string();
      return return_translated_text(result, format.c_str(), space);
    }
    case kFormats: return GetFormats(result, space);
    case kQuality:
      return put_integer(result, space, Count() == 0 ? 0 : int32_t(m_->MagickGetImageCompressionQuality(wand_)));
    case kCopy: return Copy(result);
    case kPaste: return Paste(result);
    case kDraw: case kSave: case kLoad: case kTransform: return kQwiDomain;
    default: return QwiObj::GetProperty(number, result, space);
  }
}

int QwiImage::SetProperty(_QwiProperty number, const uint8_t* value) {
  switch (number) {
    case kBitmap: case kBitmapSize: case kImageSize: case kImageIndex: case kColourBack: case kFormat: case kQuality:
    case kFile: case kLoad: case kSave: case kTransform:
      Flush();
      break;
    default: break;
  }
  switch (number) {
    case kStyle: {
      int32_t style;
      if (int rc = get_one_integer(value, style)) return rc;
      append_ = (style & 1) != 0;
      return kQwiOk;
    }
    case kFile: case kLoad: return Load(value);
    case kSave: return Save(value);
    case kBitmap: return SetBitmap(value);
    case kBitmapSize: case kImageSize: return SetSize(value);
    case kImageIndex: {
      int32_t n;
      if (int rc = get_one_integer(value, n)) return rc;
      if (n < 1 || size_t(n) > Count()) return kQwiIndex;
      m_->MagickSetIteratorIndex(wand_, n - 1);
      changed = true;
      return kQwiOk;
    }
    case kColourBack: return SetColourBack(value);
    case kFormat: {
      char format[kNameMax + 1] = {};
      if (int rc = get_translated_text(value, format, kNameMax)) return rc;
      if (Count() == 0 || !m_->MagickSetImageFormat(wand_, format)) {
        m_->MagickClearException(wand_);
        return kQwiNoMemory;
      }
      changed = true;
      return kQwiOk;
    }
    case kQuality: {
      int32_t q;
      if (int rc = get_one_integer(value, q)) return rc;
      if (Count() > 0) m_->MagickSetImageCompressionQuality(wand_, size_t(std::clamp(q, 0, 100)));
      changed = true;
      return kQwiOk;
    }
    case kTransform: return Transform(value);
    case kDraw: return Draw(value);
    case kHandle: case kImageCount: case kFormats: case kCopy: case kPaste: return kQwiDomain;
    default: return QwiObj::SetProperty(number, value);
  }
}

namespace {

// A name of blanks alone is no name: it asks, as the empty one does.
void blanks_as_empty(std::string& path) {
  if (path.find_first_not_of(' ') == std::string::npos) path.clear();
}

}  // namespace

int QwiImage::Load(const uint8_t* value) {
  // A host path: UTF-8.
  std::string path;
  if (int rc = read_utf8_text(value, path, kNameMax)) return rc;
  blanks_as_empty(path);
  if (path.empty()) {
    // Nobody could answer the dialog: the load fails, as the save does.
    if (WithoutEnvironment()) {
      Explain("load: no file name, and " + NeedsEnvironmentLine("the open dialog needs"));
      return kQwiDomain;
    }
    TOpenDialog dialog(nullptr);
    dialog.Filter = kOpenFilter;
    if (!dialog.Execute()) return kQwiOk;
    path = std::string(dialog.FileName.c_str());
    if (path.size() >= size_t(kNameMax)) return kQwiOk;
  }
  path = host_process_filename(path, 1);
  // Read apart: a file that is refused leaves the set as it was.
  mk::OwnedWand staged(*m_);
  if (!staged.wand) return kQwiNoMemory;
  std::string why;
  if (!mk::ReadImageFile(*m_, staged.wand, path, Interrupt(), &why)) {
    const int error = errno;
    if (TaskInterrupted(task)) return kQwiInterrupt;
    Explain("load: " + path + " " + why);
    // No room for its images, as for images made from APL.
    return error == ENOMEM ? kQwiNoMemory : kQwiDomain;
  }
  if (int rc = Take("load: " + path, staged.wand)) return rc;
  file_ = path;
  return kQwiOk;
}

int QwiImage::Save(const uint8_t* value) {
  // A host path: UTF-8.
  std::string path;
  if (int rc = read_utf8_text(value, path, kNameMax)) return rc;
  blanks_as_empty(path);
  if (path.empty()) {
    // A save that writes no file has failed, as one whose file cannot be
    // written: nobody to answer the dialog, the dialog cancelled, or a name
    // chosen that is too long.
    if (WithoutEnvironment()) {
      Explain("save: no file name, and " + NeedsEnvironmentLine("the save dialog needs"));
      return kQwiDomain;
    }
    TSaveDialog dialog(nullptr);
    dialog.Filter = kSaveFilter;
    if (!dialog.Execute()) {
      Explain("save: no file chosen, nothing written");
      return kQwiDomain;
    }
    path = std::string(dialog.FileName.c_str());
    if (path.size() >= size_t(kNameMax)) {
      Explain("save: the name chosen is too long, nothing written");
      return kQwiDomain;
    }
    const int32_t entry = dialog.FilterIndex;
    if (path.find('.') == std::string::npos && entry >= 1 && entry <= int32_t(std::size(kSaveFormats)) && Count())
      m_->MagickSetImageFormat(wand_, kSaveFormats[entry - 1]);
  }
  path = host_process_filename(path, 1);
  std::string why;
  if (!mk::WriteImageFile(*m_, wand_, path, &why)) {
    const int error = errno;
    Explain("save: " + why);
    // The machine's no (no room for the file or the library's images, the
    // limit on the size of files, the disk failing) is a FILE I/O ERROR; a
    // name or a format refused, a DOMAIN ERROR.
    for (int no : {ENOMEM, ENOSPC, EFBIG, EDQUOT, EIO})
      if (error == no) return kQwiNoMemory;
    return kQwiDomain;
  }
  return kQwiOk;
}

int QwiImage::SetBitmap(const uint8_t* value) {
  if ((value[8] != kInt && value[8] != kBool) || rank_of(value) != 2) return kQwiDomain;
  const uint32_t rows = rd32(value + 12), columns = rd32(value + 16);
  if (!mk::ValidImageSize(rows, columns)) return RefuseSize("bitmap", rows, columns);
  // Past the set's bounds: refused before anything is made.
  if (!WithinSetBounds("bitmap", Replaced(), {1, uint64_t(rows) * columns})) return kQwiDomain;
  std::vector<uint32_t> words(size_t(rows) * columns);
  if (value[8] == kInt) {
    std::memcpy(words.data(), value + 20, 4 * words.size());
  } else {
    for (uint32_t r = 0; r < rows; ++r)
      for (uint32_t c = 0; c < columns; ++c) {
        int32_t w = 0;
        if (int rc = get_matrix_integer(value, w, int32_t(r), int32_t(c))) return rc;
        words[size_t(r) * columns + c] = uint32_t(w);
      }
  }
  mk::OwnedWand staged(*m_);
  if (!staged.wand || !mk::ConstitutePixelWords(*m_, staged.wand, rows, columns, words))
    return NoRoom("bitmap", rows, columns);
  return Take("bitmap", staged.wand);
}

int QwiImage::GetBitmap(uint8_t* result, int32_t space) {
  const uint64_t rows = Count() ? m_->MagickGetImageHeight(wand_) : 0;
  const uint64_t columns = Count() ? m_->MagickGetImageWidth(wand_) : 0;
  uint64_t bytes = 0;
  if (!mk::ByteCount(rows, columns, 4, uint64_t(std::max(space, 20)) - 20, bytes)) return kQwiTooSmall;
  std::vector<uint32_t> words(size_t(rows * columns));
  if (!words.empty() && !mk::ExportPixelWords(*m_, wand_, words)) return kQwiNoMemory;
  wr32(result, 0);
  wr32(result + 4, uint32_t(20 + bytes));
  result[8] = kInt;
  result[9] = 0;
  wr16(result + 10, 8);
  wr32(result + 12, uint32_t(rows));
  wr32(result + 16, uint32_t(columns));
  if (bytes) std::memcpy(result + 20, words.data(), size_t(bytes));
  return kQwiOk;
}

int QwiImage::SetSize(const uint8_t* value) {
  double size[2];
  if (int rc = get_exact_floats(value, size, 2)) return rc;
  double xs = 1, ys = 1;
  GetObjectScale(&xs, &ys, false);
  int32_t rows, columns;
  if (scale_to_pixels(size[0], ys, rows) || scale_to_pixels(size[1], xs, columns)) return kQwiDomain;
  const uint64_t r = uint64_t(std::max(rows, 0)), c = uint64_t(std::max(columns, 0));
  if (!mk::ValidImageSize(r, c)) return RefuseSize("imagesize", r, c);
  if (Count() == 0) {
    if (!MakeBlank(size_t(rows), size_t(columns))) return NoRoom("imagesize", r, c);
  } else if (!WithinSetBounds("imagesize", {0, CurrentPixels()}, {0, r * c})) {
    return kQwiDomain;
  } else if (!m_->MagickScaleImage(wand_, size_t(columns), size_t(rows))) {
    const int rc = Refused("imagesize", r, c, wand_);
    m_->MagickClearException(wand_);
    return rc;
  }
  changed = true;
  return kQwiOk;
}

int QwiImage::GetFormats(uint8_t* result, int32_t space) {
  size_t n = 0;
  char** list = m_->MagickQueryFormats("*", &n);
  if (!list || n == 0) {
    if (list) m_->MagickRelinquishMemory(list);
    return kQwiNoMemory;
  }
  std::vector<Image> items;
  items.reserve(n);
  for (size_t i = 0; i < n; ++i) items.push_back(translated_text_image(list[i] ? list[i] : ""));
  for (size_t i = 0; i < n; ++i) m_->MagickRelinquishMemory(list[i]);
  m_->MagickRelinquishMemory(list);
  return put_image(nested_image(items, {uint32_t(items.size())}), result, space);
}

int QwiImage::SetColourBack(const uint8_t* value) {
  int32_t fore = -3, back = -3;
  if (int rc = get_colour_values(value, &fore, &back)) return rc;
  if (fore == -3) return kQwiOk;
  background_ = fore == -1 || fore == -2 ? 0xFFFFFF : uint32_t(fore);
  if (Count() > 0) {
    Colour c(*m_, background_);
    if (!c.wand) return kQwiNoMemory;
    m_->MagickSetImageBackgroundColor(wand_, c.wand);
  }
  return kQwiOk;
}

int QwiImage::Transform(const uint8_t* value) {
  std::string name;
  std::vector<double> numbers;
  if (value[8] == kChar && rank_of(value) <= 1) {
    if (count_of(value) > uint64_t(kTransformNameMax)) return kQwiLength;
    char text[kTransformNameMax + 1] = {};
    if (int rc = get_translated_text(value, text, kTransformNameMax)) return rc;
    name = text;
  } else {
    if (value[8] != kNested || rank_of(value) != 1 || count_of(value) < 1) return kQwiDomain;
    const uint8_t* first = item_of(value, 0);
    if (first[8] != kChar) return kQwiDomain;
    if (count_of(first) > uint64_t(kTransformNameMax)) return kQwiLength;
    char text[kTransformNameMax + 1] = {};
    if (get_translated_text(first, text, kTransformNameMax)) return kQwiDomain;
    name = text;
    for (uint32_t i = 1; i < count_of(value); ++i) {
      double d = 0;
      int32_t got = 0;
      if (get_n_floats(item_of(value, i), &d, 1, got) || got != 1) return kQwiDomain;
      numbers.push_back(d);
    }
  }
  const int given = int(numbers.size());
  const TransformRow* row = nullptr;
  for (const TransformRow& r : kTransforms)
    if (SameTextIgnoringCase(name, r.name) && (takes_at_least(r.takes) ? given >= r.numbers : given == r.numbers)) {
      row = &r;
      break;
    }
  if (!row) return kQwiDomain;
  const std::string routine = std::string("Magick") + row->name + "Image";
  void* f = mk::FindRoutine(routine.c_str());
  if (!f) return kQwiNotInFile;
  // Sizes and offsets checked before the library sees them.
  int64_t a = 0, b = 0, c = 0, d = 0;
  if (row->takes == Takes::kRoll || row->takes == Takes::kScale || row->takes == Takes::kCrop)
    if (!whole(numbers[0], a) || !whole(numbers[1], b)) return kQwiDomain;
  if (row->takes == Takes::kCrop && (!whole(numbers[2], c) || !whole(numbers[3], d))) return kQwiDomain;
  if ((row->takes == Takes::kScale || row->takes == Takes::kCrop) &&
      !mk::ValidImageSize(uint64_t(std::max<int64_t>(b, 0)), uint64_t(std::max<int64_t>(a, 0))))
    return RefuseSize(row->name, uint64_t(std::max<int64_t>(b, 0)), uint64_t(std::max<int64_t>(a, 0)));
  // The image it makes: within the sizes an image may have, and the set
  // within its bounds with it in place of the current one.
  uint64_t rows = 0, columns = 0;
  if (Count() > 0) {
    if (!transform_result(*row, numbers, m_->MagickGetImageHeight(wand_), m_->MagickGetImageWidth(wand_), rows,
                          columns))
      return kQwiDomain;
    if ((rows != m_->MagickGetImageHeight(wand_) || columns != m_->MagickGetImageWidth(wand_)) &&
        !mk::ValidImageSize(rows, columns))
      return RefuseSize(row->name, rows, columns);
    if (!WithinSetBounds(row->name, {0, CurrentPixels()}, {0, rows * columns})) return kQwiDomain;
  }
  using W = mk::MagickWand*;
  using P = const mk::PixelWand*;
  // The routine runs under the time bound; one cancelled leaves the image
  // as the library left it and is a DOMAIN ERROR (an INTERRUPT when the
  // user ended it). One the library refuses (no room for the image it
  // makes, a size past its limits) leaves the image as it was.
  int rc = kQwiOk;
  int made = 0;
  const mk::Ended ended = mk::RunTimed(*m_, wand_, [&] {
    switch (row->takes) {
      case Takes::kNothing: made = reinterpret_cast<int (*)(W)>(f)(wand_); break;
      case Takes::kColour: {
        int64_t word = 0;
        if (!whole(numbers[0], word)) {
          rc = kQwiDomain;
          break;
        }
        Colour colour(*m_, uint32_t(word));
        if (!colour.wand) {
          rc = kQwiNoMemory;
          break;
        }
        made = reinterpret_cast<int (*)(W, P)>(f)(wand_, colour.wand);
        break;
      }
      case Takes::kRotate: case Takes::kShear: {
        Colour colour(*m_, background_);
        if (!colour.wand) {
          rc = kQwiNoMemory;
          break;
        }
        if (row->takes == Takes::kRotate)
          made = reinterpret_cast<int (*)(W, P, double)>(f)(wand_, colour.wand, numbers[0]);
        else
          made = reinterpret_cast<int (*)(W, P, double, double)>(f)(wand_, colour.wand, numbers[0], numbers[1]);
        break;
      }
      case Takes::kRoll:
        made = reinterpret_cast<int (*)(W, ssize_t, ssize_t)>(f)(wand_, ssize_t(a), ssize_t(b));
        break;
      case Takes::kScale: made = reinterpret_cast<int (*)(W, size_t, size_t)>(f)(wand_, size_t(a), size_t(b)); break;
      case Takes::kCrop:
        made = reinterpret_cast<int (*)(W, size_t, size_t, ssize_t, ssize_t)>(f)(wand_, size_t(a), size_t(b),
                                                                                 ssize_t(c), ssize_t(d));
        break;
      case Takes::kDoubles:
        switch (given) {
          case 1: made = reinterpret_cast<int (*)(W, double)>(f)(wand_, numbers[0]); break;
          case 2: made = reinterpret_cast<int (*)(W, double, double)>(f)(wand_, numbers[0], numbers[1]); break;
          case 3:
            made = reinterpret_cast<int (*)(W, double, double, double)>(f)(wand_, numbers[0], numbers[1], numbers[2]);
            break;
          default:
            made = reinterpret_cast<int (*)(W, double, double, double, double)>(f)(wand_, numbers[0], numbers[1],
                                                                                   numbers[2], numbers[3]);
        }
        break;
    }
  }, Interrupt());
  if (rc == kQwiOk && ended == mk::Ended::kDone && !made && Count() > 0)
    rc = Refused(row->name, rows, columns, wand_);
  m_->MagickClearException(wand_);
  if (rc != kQwiOk) return rc;
  changed = true;
  switch (ended) {
    case mk::Ended::kDone: return kQwiOk;
    case mk::Ended::kInterrupted: return kQwiInterrupt;
    default: return kQwiDomain;
  }
}

int QwiImage::Draw(const uint8_t* value) {
  if (!recorder_) {
    try {
      drawing_ = std::make_unique<Graphics::TBitmap>(16);
    } catch (...) {
      return kQwiNoMemory;
    }
    recorder_ = std::make_unique<QwiDraw>(this, drawing_->Canvas.get());
  }
  if (!recorder_ || !drawing_) return kQwiNonce;
  if (!drawing_pending_) {
    if (int rc = ImageToBitmap(drawing_.get())) return rc;
    drawing_pending_ = true;
  }
  if (int rc = recorder_->Draw(value, true, false)) return rc;
  changed = true;
  return kQwiOk;
}

int QwiImage::Copy(uint8_t* result) {
  std::unique_ptr<Graphics::TBitmap> bitmap;
  try {
    bitmap = std::make_unique<Graphics::TBitmap>(32);
  } catch (...) {
    return kQwiNoMemory;
  }
  if (ImageToBitmap(bitmap.get()) == 0) bitmap->CopyToClipboard();
  return return_empty_matrix(result);
}

int QwiImage::Paste(uint8_t* result) {
  std::unique_ptr<Graphics::TBitmap> bitmap;
  try {
    bitmap = std::make_unique<Graphics::TBitmap>(32);
  } catch (...) {
    return kQwiNoMemory;
  }
  const int rc = bitmap->PasteFromClipboard();
  if (rc == -43) return return_empty_matrix(result);
  if (rc != 0) return kQwiNoMemory;
  uint32_t rows = 0, columns = 0;
  const std::vector<uint32_t> words = bitmap_pixel_words(bitmap.get(), rows, columns);
  if (!mk::ValidImageSize(rows, columns)) {
    RefuseSize("paste", rows, columns);
    return kQwiNoMemory;
  }
  // Any failure of a paste is a FILE I/O ERROR, the set's bounds too.
  if (!WithinSetBounds("paste", Replaced(), {1, uint64_t(rows) * columns})) return kQwiNoMemory;
  mk::OwnedWand staged(*m_);
  if (!staged.wand || !mk::ConstitutePixelWords(*m_, staged.wand, rows, columns, words))
    return NoRoom("paste", rows, columns);
  if (Take("paste", staged.wand) != kQwiOk) return kQwiNoMemory;
  return return_empty_matrix(result);
}

}  // namespace zolt
