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

// Holds a set of images in one MagickWand wand and serves its properties and methods. Load,
// SetBitmap and Paste build new images in a separate staged wand, and Take then appends them or
// puts them in place of the current image, so a refused request leaves the set as it was. Requests
// act on the current image, the one at the wand's iterator. Draw works on a side bitmap, and its
// pixels stay pending until Flush writes them back to the current image; Flush must therefore run
// before anything reads those pixels or moves the iterator. Failures are worded through Explain
// and returned as a code.
enum : _QwiProperty {
  kStyle = 13, kFile = 18, kHandle = 29, kBitmap = 75, kBitmapSize = 76, kImageSize = 104, kImageIndex = 129,
  kImageCount = 135, kColourBack = 145, kFormat = 150, kFormats = 227, kQuality = 228, kCopy = 266, kPaste = 272,
  kDraw = 318, kSave = 324, kLoad = 325, kTransform = 352,
};

// Transform's answer for a transform that the table knows but for which no routine is found, kept
// apart from the DOMAIN ERROR of an unknown name.
constexpr int kQwiNotInFile = 44;
// Longest texts in characters; the fixed buffers that take them are one longer, for the closing
// zero.
constexpr int32_t kNameMax = 999, kTransformNameMax = 199;

constexpr const char* kOpenFilter =
    "JPEG (*.jpeg,*.jpg)|*.jpeg;*.jpg|BMP (*.bmp)|*.bmp|GIF (*.gif)|*.gif|ICO (*.ico)|*.ico|PICT (*.pict)|*.pict|"
    "PNG (*.png)|*.png|SVG (*.svg)|*.svg|XPM (*.xpm)|*.xpm|All files|*.*";
// The order of the entries is tied to kSaveFormats below: Save uses the dialog's entry number to
// pick the format. Add or move an entry in both.
constexpr const char* kSaveFilter =
    "JPEG (*.jpeg,*.jpg)|*.jpeg;*.jpg|BMP (*.bmp)|*.bmp|EPS (*.eps)|*.eps|GIF (*.gif)|*.gif|ICO (*.ico)|*.ico|"
    "PDF (*.pdf)|*.pdf|PICT (*.pict)|*.pict|PNG (*.png)|*.png|PS (*.ps)|*.ps|SVG (*.svg)|*.svg|XPM (*.xpm)|*.xpm|"
    "All files|*.*";
// The format of each entry of the save dialog's filter ("All files": none).
constexpr const char* kSaveFormats[] = {"JPEG", "BMP", "EPS", "GIF", "ICO", "PDF", "PICT", "PNG", "PS", "SVG", "XPM"};

// The field at byte 10 holds four times the rank, the size in bytes of the dimensions that start
// at byte 12: a matrix has 8 there.
uint32_t rank_of(const uint8_t* v) { return rd16(v + 10) / 4; }
// A scalar has no dimensions and counts 1; a zero in any dimension makes the count 0. The product
// is kept in 64 bits, as two 32-bit dimensions can pass 32 bits.
uint64_t count_of(const uint8_t* v) {
  uint64_t n = 1;
  for (uint32_t i = 0; i < rank_of(v); ++i) n *= rd32(v + 12 + 4 * i);
  return n;
}
// The item offsets follow the dimensions and are counted from the start of v itself. For a vector,
// item 0 has its offset at byte 16 and item 1 at byte 20. The index is not checked, so callers
// compare it with count_of first.
const uint8_t* item_of(const uint8_t* v, uint32_t i) { return v + rd32(v + 12 + 4 * rank_of(v) + 4 * i); }

using Colour = mk::ColourWand;

}  // namespace

// Held in a function object so that it can be replaced, or emptied to report nothing; the
// constructor tests for an empty one before the call.
std::function<void(const std::string&)> QwiImage::ReportMissingLibrary = [](const std::string& message) {
  ShowMessageBox(message.c_str(), "ZOLT Error", 65);
};

// Construction fails by throwing an int: kQwiNoLibrary when the library cannot be loaded, 0 when
// it gives no wand. The destructor does not run after a throw here, which is why both come before
// there is a wand to release.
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
  // The recorder was given the canvas of drawing_, so it has to go before the bitmap that owns the
  // canvas.
  recorder_.reset();
  drawing_.reset();
  if (wand_) m_->DestroyMagickWand(wand_);
}

void QwiImage::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Image, props, events); }

size_t QwiImage::Count() const { return m_->MagickGetNumberImages(wand_); }

// The returned test captures the task pointer by value and not this object, so it depends only on
// the task still being there when it is called.
magick::Interrupted QwiImage::Interrupt() const {
  const APLTask* t = task;
  return [t] { return TaskInterrupted(t); };
}

// Writes the pending drawing into the current image, and does nothing when none is pending. It
// relies on the iterator still being where it was when Draw copied the image out; a caller that
// moves the iterator first would put the drawing on another image.
void QwiImage::Flush() {
  if (!drawing_pending_) return;
  drawing_pending_ = false;
  uint32_t rows = 0, columns = 0;
  const std::vector<uint32_t> words = bitmap_pixel_words(drawing_.get(), rows, columns);
  if (rows && columns) mk::ImportPixelWords(*m_, wand_, rows, columns, words);
  // Shrinks the bitmap to 0 by 0 to give up its pixels. The object itself stays, as the recorder
  // goes on using its canvas for the next Draw.
  set_bitmap_pixel_words(drawing_.get(), 0, 0, nullptr);
}

// For callers from outside, who must see what has been drawn; ImageToBitmap alone gives the image
// as the wand has it.
int QwiImage::CopyToBitmap(Graphics::TBitmap* bitmap) {
  Flush();
  return ImageToBitmap(bitmap);
}

// Does not flush, since Draw uses it to fill the very bitmap Flush reads from. An empty set gives
// a 0 by 0 bitmap and counts as success. A side over 32767 is refused before the pixel buffer is
// made.
int QwiImage::ImageToBitmap(Graphics::TBitmap* bitmap) {
  const size_t rows = Count() ? m_->MagickGetImageHeight(wand_) : 0;
  const size_t columns = Count() ? m_->MagickGetImageWidth(wand_) : 0;
  if (rows > 32767 || columns > 32767) return kQwiNoMemory;
  std::vector<uint32_t> words(rows * columns);
  if (!words.empty() && !mk::ExportPixelWords(*m_, wand_, words)) return kQwiNoMemory;
  return set_bitmap_pixel_words(bitmap, uint32_t(rows), uint32_t(columns), words.data());
}

void QwiImage::SetLastImage() {
  // Must come before the iterator moves, because the pending drawing belongs to the image that is
  // current now.
  Flush();
  const size_t n = Count();
  if (n > 0) m_->MagickSetIteratorIndex(wand_, ssize_t(n - 1));
}

// The width is widened to 64 bits before the product is taken.
uint64_t QwiImage::CurrentPixels() const {
  return Count() == 0 ? 0 : uint64_t(m_->MagickGetImageWidth(wand_)) * m_->MagickGetImageHeight(wand_);
}

// Works out the set as it would be after the change and compares it with both limits, changing
// nothing itself. With 5 images, 1 removed and 3 added, it checks 7. A request that only alters
// the current image passes 0 images both ways and just its old and new pixels.
bool QwiImage::WithinSetBounds(const std::string& what, mk::ImageCount removed, mk::ImageCount added) const {
  const mk::ImageCount now = mk::CountImages(*m_, wand_);
  // The removed part is capped at what is there, since the subtraction is unsigned and would
  // otherwise wrap to a huge number.
  const uint64_t images = now.images - std::min(removed.images, now.images) + added.images;
  const uint64_t pixels = now.pixels - std::min(removed.pixels, now.pixels) + added.pixels;
  if (images <= mk::kMaxSetImages && pixels <= mk::kMaxSetPixels) return true;
  Explain(what + ": the image set would hold " + std::to_string(images) + " images of " + std::to_string(pixels) +
          " pixels, more than an Image object holds (" + std::to_string(mk::kMaxSetImages) + " images, " +
          std::to_string(mk::kMaxSetPixels) + " pixels, all together); it is left as it was");
  return false;
}

// What the next new image will displace: the current image when not appending, or nothing when
// appending or when the set is empty. Callers use it to test the bounds before they build
// anything.
mk::ImageCount QwiImage::Replaced() const {
  return !append_ && Count() > 0 ? mk::ImageCount{1, CurrentPixels()} : mk::ImageCount{};
}

// Moves staged images into the set. They are appended first and the old image is removed only
// afterwards, so an append that fails loses nothing. The new images end up last, not in the old
// place: with A, B, C and B current, taking X leaves A, C, X with X current.
int QwiImage::Take(const std::string& what, mk::MagickWand* staged) {
  const mk::ImageCount replaced = Replaced();
  const bool replacing = replaced.images > 0;
  if (!WithinSetBounds(what, replaced, mk::CountImages(*m_, staged))) return kQwiDomain;
  // Drawing on the current image goes into it first (the request has
  // flushed it already); on an image replaced it goes with it.
  Flush();
  // Noted before the append, so that the removal below hits the replaced image wherever the append
  // leaves the iterator. Appending at the end does not shift this index.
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

// Only words the refusal and returns the DOMAIN ERROR; the caller has to stop. Rows come before
// columns, the reverse of the library's width and height.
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

// Tells a lack of room from a true refusal by asking the wand, so it must be called before the
// wand's exception is cleared.
int QwiImage::Refused(std::string_view what, uint64_t rows, uint64_t columns, mk::MagickWand* wand) const {
  if (mk::FailedForRoom(*m_, wand)) return NoRoom(what, rows, columns, wand);
  // Its words without the name of the image they end with ("`'").
  std::string reason = mk::LibraryReason(*m_, wand);
  // A reason ending in " `photo.png'" loses that ending. Both the opening and the closing mark are
  // required, so other texts stay whole; the first test also keeps back() from running on an empty
  // string.
  if (const size_t named = reason.rfind(" `"); named != std::string::npos && reason.back() == '\'')
    reason.resize(named);
  Explain(std::string(what) + ": the image library refused it" + (reason.empty() ? "" : " (" + reason + ")") +
          "; the image is left as it was");
  return kQwiDomain;
}

bool QwiImage::MakeBlank(size_t rows, size_t columns) {
  // The mask keeps the low 24 bits of the background, its three colour bytes.
  if (!mk::NewBlankImage(*m_, wand_, rows, columns, background_ & 0xFFFFFF)) return false;
  SetLastImage();
  return true;
}

int QwiImage::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  // Only these three need the pixels themselves or may change the set. The other values, such as
  // sizes and counts, are the same with a drawing pending.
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
      // Rows first, then columns, each divided by its own scale: 600 rows at a vertical scale of 2
      // read as 300. SetSize multiplies by the same scales.
      return put_floats(result, space, {double(m_->MagickGetImageHeight(wand_)) / ys,
                                        double(m_->MagickGetImageWidth(wand_)) / xs});
    }
    case kImageIndex:
      // APL counts images from 1 and the library from 0; 0 stands for an empty set.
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
    // These use or replace the current image, or may make another one current, so pending drawing
    // goes in first. "draw" is left out on purpose: successive draws gather on the same bitmap,
    // and a flush between them would copy the image in and out each time.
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
      // Only the lowest bit counts: 3 turns appending on, 2 turns it off.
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
      // The test for n below 1 comes first, so a negative number does not reach the unsigned
      // comparison.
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
        // Clears the error from the wand, so that a later request does not find it there and
        // report it as its own.
        m_->MagickClearException(wand_);
        return kQwiNoMemory;
      }
      changed = true;
      return kQwiOk;
    }
    case kQuality: {
      int32_t q;
      if (int rc = get_one_integer(value, q)) return rc;
      // Out-of-range values are brought to the nearest end, so 150 sets 100. With no image the
      // value is accepted and has no effect.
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
  // The search also finds nothing in an empty string, so both cases end as empty.
  if (path.find_first_not_of(' ') == std::string::npos) path.clear();
}

}  // namespace

// Finds a name, from the value or the open dialog, reads the file into a staged wand and hands
// that to Take. "file" changes only when the images are in the set, so it names the last file that
// loaded.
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
    // Cancelling is no error here: the set and "file" stay as they are. Save, by contrast, treats
    // a cancelled dialog as a failure.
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
    // Kept at once, because the calls that follow may change errno before it is used to choose the
    // code.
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

// Writes the wand to the named file or to one chosen in the dialog. SetProperty has flushed
// already, so pending drawing is in what is written. "file" is left alone, as it tells of loads
// only.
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
    // The dialog counts its filter entries from 1: entry 1 gives kSaveFormats[0], JPEG, and entry
    // 12, "All files", is past the 11 formats and keeps the image's own. The entry matters only
    // when the path has no dot.
    const int32_t entry = dialog.FilterIndex;
    if (path.find('.') == std::string::npos && entry >= 1 && entry <= int32_t(std::size(kSaveFormats)) && Count())
      m_->MagickSetImageFormat(wand_, kSaveFormats[entry - 1]);
  }
  path = host_process_filename(path, 1);
  std::string why;
  if (!mk::WriteImageFile(*m_, wand_, path, &why)) {
    // Read before Explain, which could change it.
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

// Takes a matrix of integers or booleans, one pixel word per element. The size and the set's
// bounds are checked before the buffer is made, so a huge shape costs no memory.
int QwiImage::SetBitmap(const uint8_t* value) {
  if ((value[8] != kInt && value[8] != kBool) || rank_of(value) != 2) return kQwiDomain;
  const uint32_t rows = rd32(value + 12), columns = rd32(value + 16);
  if (!mk::ValidImageSize(rows, columns)) return RefuseSize("bitmap", rows, columns);
  // Past the set's bounds: refused before anything is made.
  if (!WithinSetBounds("bitmap", Replaced(), {1, uint64_t(rows) * columns})) return kQwiDomain;
  std::vector<uint32_t> words(size_t(rows) * columns);
  if (value[8] == kInt) {
    // The elements of a matrix start at byte 20, after 12 bytes of header and two 4-byte
    // dimensions, and integers already have the size of a pixel word.
    std::memcpy(words.data(), value + 20, 4 * words.size());
  } else {
    // Booleans are not stored one to a word, so each is fetched by its row and column and widened,
    // giving words of 0 or 1.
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

// Writes the integer matrix straight into the result instead of building an Image first. An empty
// set gives a 0 by 0 matrix.
int QwiImage::GetBitmap(uint8_t* result, int32_t space) {
  const uint64_t rows = Count() ? m_->MagickGetImageHeight(wand_) : 0;
  const uint64_t columns = Count() ? m_->MagickGetImageWidth(wand_) : 0;
  uint64_t bytes = 0;
  // The room is checked before anything is written. Raising space to at least 20 keeps the
  // subtraction from going below zero. An image of 100 by 50 takes 20000 bytes after the 20 of the
  // header, so it needs a space of 20020.
  if (!mk::ByteCount(rows, columns, 4, uint64_t(std::max(space, 20)) - 20, bytes)) return kQwiTooSmall;
  std::vector<uint32_t> words(size_t(rows * columns));
  if (!words.empty() && !mk::ExportPixelWords(*m_, wand_, words)) return kQwiNoMemory;
  wr32(result, 0);
  wr32(result + 4, uint32_t(20 + bytes));
  result[8] = kInt;
  result[9] = 0;
  // Four times the rank of 2, the form rank_of reads back.
  wr16(result + 10, 8);
  wr32(result + 12, uint32_t(rows));
  wr32(result + 16, uint32_t(columns));
  if (bytes) std::memcpy(result + 20, words.data(), size_t(bytes));
  return kQwiOk;
}

// Takes rows and columns in the object's units, turns them into pixels and scales the current
// image to them. On an empty set it makes a blank image in the background colour instead.
int QwiImage::SetSize(const uint8_t* value) {
  double size[2];
  if (int rc = get_exact_floats(value, size, 2)) return rc;
  double xs = 1, ys = 1;
  GetObjectScale(&xs, &ys, false);
  int32_t rows, columns;
  if (scale_to_pixels(size[0], ys, rows) || scale_to_pixels(size[1], xs, columns)) return kQwiDomain;
  // A negative size becomes 0 and is refused as such; cast directly, it would turn into an
  // enormous unsigned number.
  const uint64_t r = uint64_t(std::max(rows, 0)), c = uint64_t(std::max(columns, 0));
  if (!mk::ValidImageSize(r, c)) return RefuseSize("imagesize", r, c);
  if (Count() == 0) {
    if (!MakeBlank(size_t(rows), size_t(columns))) return NoRoom("imagesize", r, c);
  } else if (!WithinSetBounds("imagesize", {0, CurrentPixels()}, {0, r * c})) {
    return kQwiDomain;
  } else if (!m_->MagickScaleImage(wand_, size_t(columns), size_t(rows))) {
    // The reason is read from the wand before the next line wipes it, so these two must not change
    // places.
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
  // The names are turned into images before the library's memory is given back. The library
  // allocates each string and the list apart, so they are released apart, the strings first.
  for (size_t i = 0; i < n; ++i) items.push_back(translated_text_image(list[i] ? list[i] : ""));
  for (size_t i = 0; i < n; ++i) m_->MagickRelinquishMemory(list[i]);
  m_->MagickRelinquishMemory(list);
  return put_image(nested_image(items, {uint32_t(items.size())}), result, space);
}

// Only the foreground part of the colour value is used. It becomes the background for blank images
// and transforms to come, and of the current image if there is one.
int QwiImage::SetColourBack(const uint8_t* value) {
  int32_t fore = -3, back = -3;
  if (int rc = get_colour_values(value, &fore, &back)) return rc;
  // A foreground of -3, the starting value, leaves the colour as it was.
  if (fore == -3) return kQwiOk;
  // -1 and -2 are not colours of their own here; both give white.
  background_ = fore == -1 || fore == -2 ? 0xFFFFFF : uint32_t(fore);
  if (Count() > 0) {
    Colour c(*m_, background_);
    if (!c.wand) return kQwiNoMemory;
    m_->MagickSetImageBackgroundColor(wand_, c.wand);
  }
  return kQwiOk;
}

// Accepts a name alone as text, or a nested vector of a name and its numbers: a name followed by
// 640 and 480 gives two numbers. Arguments, sizes and bounds are checked first, then the transform
// is run into a separate wand, and its result replaces the current image only at the end.
int QwiImage::Transform(const uint8_t* value) {
  std::string name;
  std::vector<double> numbers;
  if (value[8] == kChar && rank_of(value) <= 1) {
    // Measured before the text is read, so that a name over 199 characters is a LENGTH ERROR.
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
      // Each item after the name must hold exactly one number; an item with none or with several
      // is refused.
      if (get_n_floats(item_of(value, i), &d, 1, got) || got != 1) return kQwiDomain;
      numbers.push_back(d);
    }
  }
  mk::TransformSpec spec;
  // The search is given the count of numbers along with the name, so a known name with the wrong
  // count can fail here too.
  spec.row = mk::FindTransform(name, int(numbers.size()));
  if (!spec.row) return kQwiDomain;
  const char* what = spec.row->name;
  if (!mk::TransformRoutine(*spec.row)) return kQwiNotInFile;
  spec.numbers = std::move(numbers);
  spec.background = background_;
  // Numbers, sizes and offsets checked before the library sees them.
  if (!mk::TransformNumbersTaken(spec)) return kQwiDomain;
  const mk::Takes takes = spec.row->takes;
  if (takes == mk::Takes::kScale || takes == mk::Takes::kCrop) {
    // For these two the first number is the width and the second the height, hence the swap into
    // rows and columns. Fractions are cut off, 640.9 to 640, and negatives become 0, which is
    // refused.
    const uint64_t b = uint64_t(std::max(std::trunc(spec.numbers[1]), 0.0));
    const uint64_t a = uint64_t(std::max(std::trunc(spec.numbers[0]), 0.0));
    if (!mk::ValidImageSize(b, a)) return RefuseSize(what, b, a);
  }
  // Placed after the argument checks, so a wrong name or number is an error even when the set is
  // empty.
  if (Count() == 0) return kQwiOk;  // nothing to transform
  // The image it makes: within the sizes an image may have, and the set
  // within its bounds with it in place of the current one.
  const uint64_t height = m_->MagickGetImageHeight(wand_), width = m_->MagickGetImageWidth(wand_);
  uint64_t rows = 0, columns = 0;
  mk::TransformResultSize(spec, height, width, rows, columns);
  // A transform that keeps the size is let through without this test, as it asks for no size the
  // set does not already hold.
  if ((rows != height || columns != width) && !mk::ValidImageSize(rows, columns)) return RefuseSize(what, rows, columns);
  if (!WithinSetBounds(what, {0, CurrentPixels()}, {0, rows * columns})) return kQwiDomain;
  // Run in the decoding process, which is ended at the time bound or on
  // the interrupt; the current image is replaced only by the whole image
  // made, and is left as it was otherwise.
  mk::OwnedWand made(*m_);
  if (!made.wand) return NoRoom(what, rows, columns);
  std::string why;
  switch (mk::RunTransform(*m_, wand_, spec, made.wand, Interrupt(), &why)) {
    case mk::TransformEnded::kDone: break;
    case mk::TransformEnded::kInterrupted: return kQwiInterrupt;
    case mk::TransformEnded::kTimedOut:
      Explain(std::string(what) + ": time ran out after " + std::to_string(mk::kTimeLimitSeconds) +
              " seconds; the image is left as it was");
      return kQwiDomain;
    case mk::TransformEnded::kRefused: {
      // Its words without the name of the image they end with ("`'").
      if (const size_t named = why.rfind(" `"); named != std::string::npos && !why.empty() && why.back() == '\'')
        why.resize(named);
      Explain(std::string(what) + ": the image library refused it" + (why.empty() ? "" : " (" + why + ")") +
              "; the image is left as it was");
      return kQwiDomain;
    }
    case mk::TransformEnded::kNoRoom: return NoRoom(what, rows, columns);
    case mk::TransformEnded::kNoProcess:
      Explain(std::string(what) + ": " + why + "; the image is left as it was");
      return kQwiNoMemory;
  }
  // Puts the finished image in place of the current one; the number of images and the position
  // stay the same.
  if (!m_->MagickSetImage(wand_, made.wand)) {
    m_->MagickClearException(wand_);
    return NoRoom(what, rows, columns);
  }
  changed = true;
  return kQwiOk;
}

// The first draw since a flush copies the current image into the side bitmap; later ones add to
// that bitmap until Flush takes it back. The bitmap and its recorder are made on first use and
// then kept.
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
    // Set before the recorder runs, so if a drawing fails part way, what it had already put on the
    // bitmap still goes into the image at the next Flush.
    drawing_pending_ = true;
  }
  if (int rc = recorder_->Draw(value, true, false)) return rc;
  changed = true;
  return kQwiOk;
}

// Uses ImageToBitmap without a flush of its own, because GetProperty has flushed before calling;
// another caller would have to do the same.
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

// Turns the clipboard's picture into a staged image and gives it to Take, so "style" decides
// whether it is added or replaces the current one.
int QwiImage::Paste(uint8_t* result) {
  std::unique_ptr<Graphics::TBitmap> bitmap;
  try {
    bitmap = std::make_unique<Graphics::TBitmap>(32);
  } catch (...) {
    return kQwiNoMemory;
  }
  const int rc = bitmap->PasteFromClipboard();
  // An answer of -43 ends the paste quietly, with the set unchanged and the usual empty result.
  if (rc == -43) return return_empty_matrix(result);
  if (rc != 0) return kQwiNoMemory;
  uint32_t rows = 0, columns = 0;
  const std::vector<uint32_t> words = bitmap_pixel_words(bitmap.get(), rows, columns);
  if (!mk::ValidImageSize(rows, columns)) {
    // Called for its message alone; the DOMAIN ERROR it returns is dropped for the code a failed
    // paste gives.
    RefuseSize("paste", rows, columns);
    return kQwiNoMemory;
  }
  // Any failure of a paste is a FILE I/O ERROR, the set's bounds too.
  if (!WithinSetBounds("paste", Replaced(), {1, uint64_t(rows) * columns})) return kQwiNoMemory;
  mk::OwnedWand staged(*m_);
  if (!staged.wand || !mk::ConstitutePixelWords(*m_, staged.wand, rows, columns, words))
    return NoRoom("paste", rows, columns);
  // Take can answer with more than one code; they are all folded into one here.
  if (Take("paste", staged.wand) != kQwiOk) return kQwiNoMemory;
  return return_empty_matrix(result);
}

}  // namespace zolt
