// The decoding process's answer of images: written from a wand the library
// read, in the process; taken into a wand, in the session, which runs the
// process on a file's bytes.
#include "host/magick_decoding.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>

#include "host/helper_process.h"
#include "host/helper_service.h"
#include "host/host_files.h"
#include "host/image_files.h"
#include "host/image_limits.h"
#include "host/owned_fd.h"
#include "host/shared_memory.h"
#include "host/work_interrupt.h"

namespace zolt::magick {

namespace {

// The colourspaces whose pixels export as they are; others (CMYK, Lab...)
// are turned into sRGB first (MagickCore's ColorspaceType).
constexpr int kRGBColorspace = 1, kGRAYColorspace = 2, kSRGBColorspace = 13;

// The most bytes of rows moved at a time.
constexpr std::size_t kBatchBytes = std::size_t(4) << 20;

std::size_t batch_rows(std::size_t row_bytes) { return std::max<std::size_t>(1, kBatchBytes / row_bytes); }

// A channel of a file's image of depth 8 or less crosses as a byte (the
// library's 16-bit value is that byte times 257, as it reads and makes
// them), of a deeper one, or of any image whole, as 16 bits.
StorageType sample_storage(uint32_t depth, bool whole) {
  return !whole && depth >= 1 && depth <= 8 ? kCharPixel : kShortPixel;
}
std::size_t sample_bytes(uint32_t depth, bool whole) { return sample_storage(depth, whole) == kCharPixel ? 1 : 2; }
std::size_t row_bytes_of(const DecodedImageRecord& r, bool whole) {
  return std::size_t(r.width) * (r.alpha ? 4 : 3) * sample_bytes(r.depth, whole);
}

// A share of the library's range, 0 to 1 (anything else, NaN too, held to
// the nearer end).
double unit(double v) { return v >= 0 && v <= 1 ? v : v > 1 ? 1 : 0; }

// Whether the wand's images stay within the bounds of an image file.
bool within_bounds(const Routines& m, MagickWand* w) {
  const size_t n = m.MagickGetNumberImages(w);
  if (n == 0 || n > kMaxImagesPerFile) return false;
  uint64_t pixels = 0;
  for (size_t i = 0; i < n; ++i) {
    m.MagickSetIteratorIndex(w, ssize_t(i));
    const uint64_t width = m.MagickGetImageWidth(w), height = m.MagickGetImageHeight(w);
    if (!ImageFileSizeWithinLimits(width, height) || width > ImageSideLimit() || height > ImageSideLimit())
      return false;
    pixels += width * height;
  }
  return ImageFileContentWithinLimits(n, pixels);
}

// A step of reading (the ping, then the read) into a wand of its own.
bool read_into(const Routines& m, OwnedWand& w, MagickBoolean (*step)(MagickWand*, const void*, size_t),
               std::span<const uint8_t> bytes, const std::string& hint) {
  if (!w.wand) return false;
  m.MagickSetFilename(w.wand, hint.c_str());
  return step(w.wand, bytes.data(), bytes.size()) && within_bounds(m, w.wand);
}

DecodedImageRecord record_of(const Routines& m, MagickWand* w) {
  DecodedImageRecord r;
  r.width = uint32_t(m.MagickGetImageWidth(w));
  r.height = uint32_t(m.MagickGetImageHeight(w));
  r.alpha = m.MagickGetImageAlphaChannel(w) ? 1 : 0;
  r.depth = uint32_t(std::min<size_t>(m.MagickGetImageDepth(w), 16));
  r.quality = uint32_t(std::min<size_t>(m.MagickGetImageCompressionQuality(w), 100));
  size_t pw = 0, ph = 0;
  ssize_t px = 0, py = 0;
  if (m.MagickGetImagePage(w, &pw, &ph, &px, &py) && pw <= kMaxImageSide && ph <= kMaxImageSide &&
      px >= -ssize_t(kMaxImageSide) && px <= ssize_t(kMaxImageSide) && py >= -ssize_t(kMaxImageSide) &&
      py <= ssize_t(kMaxImageSide)) {
    r.page_width = uint32_t(pw);
    r.page_height = uint32_t(ph);
    r.page_x = int32_t(px);
    r.page_y = int32_t(py);
  }
  r.delay = uint32_t(std::min<size_t>(m.MagickGetImageDelay(w), UINT32_MAX));
  r.ticks_per_second = int32_t(std::clamp<ssize_t>(m.MagickGetImageTicksPerSecond(w), 0, INT32_MAX));
  r.iterations = uint32_t(std::min<size_t>(m.MagickGetImageIterations(w), UINT32_MAX));
  r.dispose = m.MagickGetImageDispose(w);
  r.units = m.MagickGetImageUnits(w);
  m.MagickGetImageResolution(w, &r.x_resolution, &r.y_resolution);
  const std::string format = ImageFormat(m, w);
  std::strncpy(r.format, format.c_str(), sizeof r.format - 1);
  if (PixelWand* colour = m.NewPixelWand()) {
    if (m.MagickGetImageBackgroundColor(w, colour)) {
      r.background[0] = m.PixelGetRed(colour);
      r.background[1] = m.PixelGetGreen(colour);
      r.background[2] = m.PixelGetBlue(colour);
      r.background[3] = m.PixelGetOpacity(colour);
    }
    m.DestroyPixelWand(colour);
  }
  return r;
}

}  // namespace

bool DecodeForAnswer(const Routines& m, std::span<const uint8_t> bytes, const std::string& format,
                     const AnswerWriter& write) {
  const std::string hint = format + ":image";
  // The header first: sizes and the number of images, no pixels.
  {
    OwnedWand ping(m);
    if (!read_into(m, ping, m.MagickPingImageBlob, bytes, hint)) return false;
  }
  OwnedWand images(m);
  if (!read_into(m, images, m.MagickReadImageBlob, bytes, hint)) {
    // No room to read it is told apart from a file refused.
    if (images.wand && FailedForRoom(m, images.wand)) {
      const uint32_t no_room[2] = {kMagickNoRoomMark, 0};
      write(no_room, sizeof no_room);
    }
    return false;
  }
  return WriteAnswer(m, images.wand, write);
}

namespace {

// Where an answer goes as it is written: told its whole size first, then
// asked for the place of its next bytes, which the writer fills and passes
// on.
class AnswerSink {
 public:
  virtual ~AnswerSink() = default;
  virtual bool Begin(uint64_t size) = 0;
  // Room for the next n bytes; null when there is none.
  virtual uint8_t* Room(std::size_t n) = 0;
  // The n bytes of the room are written; false stops the answer.
  virtual bool Put(std::size_t n) = 0;
};

// Through a writer, each part in a buffer of its own first.
class WriterSink final : public AnswerSink {
 public:
  explicit WriterSink(const AnswerWriter& write) : write_(write) {}
  bool Begin(uint64_t) override { return true; }
  uint8_t* Room(std::size_t n) override {
    try {
      buffer_.resize(n);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    return buffer_.data();
  }
  bool Put(std::size_t n) override { return write_(buffer_.data(), n); }

 private:
  const AnswerWriter& write_;
  std::vector<uint8_t> buffer_;
};

// In place, in memory of the answer's size.
class RoomSink final : public AnswerSink {
 public:
  RoomSink(const AnswerRoom& room, const std::function<bool()>& go_on) : room_(room), go_on_(go_on) {}
  bool Begin(uint64_t size) override {
    left_ = room_(size);
    return left_.size() == size;
  }
  uint8_t* Room(std::size_t n) override { return n <= left_.size() ? left_.data() : nullptr; }
  bool Put(std::size_t n) override {
    left_ = left_.subspan(n);
    return !go_on_ || go_on_();
  }

 private:
  const AnswerRoom& room_;
  const std::function<bool()>& go_on_;
  std::span<uint8_t> left_;
};

// The answer of the wand's images. The images are made ready (turned into
// sRGB where their colourspace exports otherwise) and their records read
// first, so that the answer's size is known before any byte of it.
bool write_answer(const Routines& m, MagickWand* w, AnswerSink& sink, bool whole) {
  const uint32_t head[2] = {kMagickAnswerMark, uint32_t(m.MagickGetNumberImages(w))};
  std::vector<DecodedImageRecord> records;
  uint64_t size = sizeof head;
  for (uint32_t i = 0; i < head[1]; ++i) {
    m.MagickSetIteratorIndex(w, ssize_t(i));
    const int colorspace = m.MagickGetImageColorspace(w);
    if (colorspace != kRGBColorspace && colorspace != kGRAYColorspace && colorspace != kSRGBColorspace &&
        !m.MagickTransformImageColorspace(w, kSRGBColorspace))
      return false;
    records.push_back(record_of(m, w));
    size += sizeof(DecodedImageRecord) + uint64_t(row_bytes_of(records.back(), whole)) * records.back().height;
  }
  const auto put = [&](const void* bytes, std::size_t n) {
    uint8_t* at = sink.Room(n);
    if (!at) return false;
    std::memcpy(at, bytes, n);
    return sink.Put(n);
  };
  if (!sink.Begin(size) || !put(head, sizeof head)) return false;
  for (uint32_t i = 0; i < head[1]; ++i) {
    m.MagickSetIteratorIndex(w, ssize_t(i));
    const DecodedImageRecord& r = records[i];
    if (!put(&r, sizeof r)) return false;
    const char* map = r.alpha ? "RGBA" : "RGB";
    const std::size_t row_bytes = row_bytes_of(r, whole);
    const std::size_t batch = batch_rows(row_bytes);
    for (uint32_t y = 0; y < r.height; y += uint32_t(batch)) {
      const uint32_t n = uint32_t(std::min<std::size_t>(batch, r.height - y));
      uint8_t* rows = sink.Room(row_bytes * n);
      if (!rows || !m.MagickExportImagePixels(w, 0, y, r.width, n, map, sample_storage(r.depth, whole), rows) ||
          !sink.Put(row_bytes * n))
        return false;
    }
  }
  return true;
}

}  // namespace

bool WriteAnswer(const Routines& m, MagickWand* w, const AnswerWriter& write, bool whole) {
  WriterSink sink(write);
  return write_answer(m, w, sink, whole);
}

bool WriteAnswerInPlace(const Routines& m, MagickWand* w, const AnswerRoom& room, bool whole,
                        const std::function<bool()>& go_on) {
  RoomSink sink(room, go_on);
  return write_answer(m, w, sink, whole);
}

DecodedAnswer::DecodedAnswer(const Routines& m, MagickWand* into, uint64_t declared_pixels, AnswerOf of)
    : m_(m),
      into_(into),
      declared_pixels_(std::min(declared_pixels, of == AnswerOf::kFile ? kMaxImageFilePixels : kMaxImagePixels)),
      of_(of) {}

bool DecodedAnswer::Refuse(int error, std::string why) {
  if (why_.empty()) {
    why_ = std::move(why);
    error_ = error;
  }
  part_ = Part::kDone;
  return false;
}

bool DecodedAnswer::Whole() const { return error_ == 0 && part_ == Part::kDone && image_ == images_; }

bool DecodedAnswer::StartImage() {
  const DecodedImageRecord& r = record_;
  const uint64_t side = ImageSideLimit();
  if (r.width == 0 || r.height == 0 || r.width > side || r.height > side || r.alpha > 1)
    return Refuse(EFBIG, "its images are beyond the bounds");
  pixels_ += uint64_t(r.width) * r.height;
  if (pixels_ > declared_pixels_) return Refuse(EFBIG, "its images are beyond the bounds");
  // The library's own name of a format: letters and digits.
  const std::size_t length = strnlen(r.format, sizeof r.format);
  if (length == sizeof r.format ||
      !std::all_of(r.format, r.format + length, [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
    return Refuse(EINVAL, "the decoding process answered what is no image");
  if (!NewBlankImage(m_, into_, r.height, r.width, 0))
    return Refuse(ENOMEM, "the image library has no room for its images (" +
                              NoRoomCause(m_, nullptr, uint64_t(r.width) * r.height) + ")");
  row_bytes_ = row_bytes_of(r, of_ == AnswerOf::kTransform);
  batch_rows_ = batch_rows(row_bytes_);
  next_row_ = 0;
  rows_.clear();
  part_ = Part::kRows;
  return true;
}

bool DecodedAnswer::ImportRows(const uint8_t* rows, std::size_t n) {
  if (!m_.MagickImportImagePixels(into_, 0, next_row_, record_.width, n, record_.alpha ? "RGBA" : "RGB",
                                  sample_storage(record_.depth, of_ == AnswerOf::kTransform), rows))
    return Refuse(ENOMEM, "the image library has no room for its images (" +
                              NoRoomCause(m_, into_, uint64_t(record_.width) * record_.height) + ")");
  next_row_ += uint32_t(n);
  return true;
}

bool DecodedAnswer::FlushRows() {
  const std::size_t n = rows_.size() / row_bytes_;
  if (n == 0) return true;
  if (!ImportRows(rows_.data(), n)) return false;
  rows_.erase(rows_.begin(), rows_.begin() + std::ptrdiff_t(n * row_bytes_));
  return true;
}

// What the library keeps of an image besides its pixels: the format and
// the numbers a save writes back.
void DecodedAnswer::FinishImage() {
  const DecodedImageRecord& r = record_;
  m_.MagickSetImageFormat(into_, r.format);
  m_.MagickSetImageCompressionQuality(into_, r.quality);
  if (r.depth >= 1 && r.depth <= 16) m_.MagickSetImageDepth(into_, r.depth);
  m_.MagickSetImagePage(into_, r.page_width, r.page_height, r.page_x, r.page_y);
  m_.MagickSetImageDelay(into_, r.delay);
  m_.MagickSetImageTicksPerSecond(into_, r.ticks_per_second);
  m_.MagickSetImageIterations(into_, r.iterations);
  m_.MagickSetImageDispose(into_, r.dispose);
  m_.MagickSetImageUnits(into_, r.units);
  if (r.x_resolution >= 0 && r.y_resolution >= 0) m_.MagickSetImageResolution(into_, r.x_resolution, r.y_resolution);
  if (of_ == AnswerOf::kTransform) {
    if (PixelWand* colour = m_.NewPixelWand()) {
      m_.PixelSetRed(colour, unit(r.background[0]));
      m_.PixelSetGreen(colour, unit(r.background[1]));
      m_.PixelSetBlue(colour, unit(r.background[2]));
      m_.PixelSetOpacity(colour, unit(r.background[3]));
      m_.MagickSetImageBackgroundColor(into_, colour);
      m_.DestroyPixelWand(colour);
    }
  }
  m_.MagickClearException(into_);
  ++image_;
  part_ = image_ == images_ ? Part::kDone : Part::kRecord;
  got_ = 0;
}

bool DecodedAnswer::Take(std::span<const uint8_t> piece) {
  while (!piece.empty()) {
    switch (part_) {
      case Part::kHead: {
        const std::size_t n = std::min(piece.size(), sizeof head_ - got_);
        std::memcpy(reinterpret_cast<uint8_t*>(head_) + got_, piece.data(), n);
        got_ += n;
        piece = piece.subspan(n);
        if (got_ < sizeof head_) break;
        if (head_[0] == kMagickNoRoomMark && head_[1] == 0)
          return Refuse(ENOMEM, "the image library has no room to decode it (" +
                                    NoRoomCause(m_, nullptr, declared_pixels_) + ")");
        if (of_ == AnswerOf::kTransform && head_[0] == kMagickInMemoryMark && head_[1] == 0) {
          in_memory_ = true;
          part_ = Part::kDone;
          break;
        }
        if (of_ == AnswerOf::kTransform && head_[0] == kMagickRefusedMark && head_[1] <= kMaxRefusalBytes) {
          got_ = 0;
          part_ = Part::kRefusal;
          if (head_[1] == 0) return Refuse(EPERM, "");
          break;
        }
        if (head_[0] != kMagickAnswerMark || head_[1] == 0 || head_[1] > kMaxImagesPerFile)
          return Refuse(EINVAL, "the decoding process answered what is no image");
        images_ = head_[1];
        got_ = 0;
        part_ = Part::kRecord;
        break;
      }
      case Part::kRecord: {
        const std::size_t n = std::min(piece.size(), sizeof record_ - got_);
        std::memcpy(reinterpret_cast<uint8_t*>(&record_) + got_, piece.data(), n);
        got_ += n;
        piece = piece.subspan(n);
        if (got_ == sizeof record_ && !StartImage()) return false;
        break;
      }
      case Part::kRows: {
        const std::size_t batch = std::min<std::size_t>(batch_rows_, record_.height - next_row_);
        if (rows_.empty() && piece.size() >= batch * row_bytes_) {
          if (go_on_ && !go_on_()) return Refuse(ECANCELED, "stopped");
          if (!ImportRows(piece.data(), batch)) return false;
          piece = piece.subspan(batch * row_bytes_);
          if (next_row_ == record_.height) FinishImage();
          break;
        }
        // Room for a batch at once (grown piece by piece, it would be
        // copied over and over).
        if (rows_.capacity() < batch * row_bytes_) {
          try {
            rows_.reserve(batch * row_bytes_);
          } catch (const std::bad_alloc&) {
            return Refuse(ENOMEM, "no room for its rows");
          }
        }
        const std::size_t wanted = (std::size_t(record_.height) - next_row_) * row_bytes_ - rows_.size();
        const std::size_t n = std::min({piece.size(), wanted, batch_rows_ * row_bytes_ - rows_.size()});
        rows_.insert(rows_.end(), piece.begin(), piece.begin() + std::ptrdiff_t(n));
        piece = piece.subspan(n);
        if (rows_.size() == batch_rows_ * row_bytes_ || n == wanted) {
          if (!FlushRows()) return false;
          if (next_row_ == record_.height) FinishImage();
        }
        break;
      }
      case Part::kRefusal: {
        const std::size_t n = std::min<std::size_t>(piece.size(), head_[1] - refusal_.size());
        refusal_.append(reinterpret_cast<const char*>(piece.data()), n);
        piece = piece.subspan(n);
        if (refusal_.size() == head_[1]) return Refuse(EPERM, refusal_);
        break;
      }
      case Part::kDone:
        if (up_to_end_) return true;
        return Refuse(EINVAL, "the decoding process answered more than its images");
    }
  }
  return true;
}

bool DecodedAnswer::TakeFrom(std::span<const uint8_t> memory) {
  up_to_end_ = true;
  return Take(memory) && part_ == Part::kDone;
}

namespace {

// The decoding process, in <root>/lib/zolt/, and the words that set it to
// the library's work: decoding a file, or serving transforms.
constexpr const char* kDecoderProgram = "zolt-image-decoder";
constexpr const char* kDecoderMode = "magick";
constexpr const char* kTransformsMode = "transforms";

// The decoding process that serves the transforms of this process, kept
// running from the first (its folder beside the library's temporary folder):
// a transform costs no start of the process and its library, where each
// ended at its bound or on the interrupt ends it, and the next starts it
// again.
HelperService& transforms() {
  static HelperService service(kDecoderProgram, {kTransformsMode}, CompanionFolderTemplate);
  return service;
}

// The memory shared with it, kept from one transform to the next, and
// whether a transform uses it (one made while another runs, from another
// thread, has room of its own).
struct TransformRoom {
  std::mutex busy;
  SharedRoom room;
};
TransformRoom& transform_room() {
  static TransformRoom kept;
  return kept;
}

// A folder of its own in the library's temporary folder for what one
// decoding process leaves there (its own folder, its copies of the bytes),
// removed with the holder; the process's TMPDIR. Empty (TMPDIR then as the
// process has it) when none can be made.
struct ReadFolder {
  ReadFolder() {
    const std::string base = TemporaryFolder();
    if (base.empty()) return;
    std::string name = base + "/read-XXXXXX";
    if (::mkdtemp(name.data())) path = name;
  }
  ~ReadFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  ReadFolder(const ReadFolder&) = delete;
  ReadFolder& operator=(const ReadFolder&) = delete;
  std::string path;
};

bool refuse(std::string* why, int error, std::string text) {
  if (why) *why = std::move(text);
  errno = error;
  return false;
}

// Why the one road refused a file, from its errno.
std::string refused_because(int error) {
  switch (error) {
    case EFBIG:
      return "is beyond the bounds of an image file (" + std::to_string(kMaxImageFileSize) + " bytes, " +
             std::to_string(ImageSideLimit()) + " pixels a side, " + std::to_string(kMaxImageFilePixels) +
             " pixels, " + std::to_string(kMaxImagesPerFile) + " images)";
    case ENOTSUP: return "is not of a format the Image object reads";
    case EINVAL: return "is not a regular file, or an image whose headers are not sound";
    default: return std::string("cannot be read: ") + std::strerror(error);
  }
}

}  // namespace

bool ReadImageFile(const Routines& m, MagickWand* wand, const std::string& path, const Interrupted& interrupted,
                   std::string* why) {
  // The whole reading of the file, its bytes read and checked here as well
  // as decoded in the process, within the one time bound, asking the
  // interrupt all along.
  const int64_t deadline = HelperDeadline(kImageReadSeconds);
  const std::optional<WorkInterruptQuestion> question =
      interrupted ? std::optional<WorkInterruptQuestion>(std::in_place, interrupted) : std::nullopt;
  const std::string too_long = "took longer than " + std::to_string(kImageReadSeconds) + " seconds to read";
  // The one road in of image files: read whole within the size bound, of a
  // format read, its headers and chunks within their bounds.
  std::vector<uint8_t> bytes;
  DeclaredImages declared;
  if (!ReadImageFileBytes(path, bytes, declared, true,
                          [&] { return WorkInterrupted() || HelperClockMs() >= deadline; })) {
    const int error = errno;
    if (error == ECANCELED)
      return WorkInterrupted() ? refuse(why, EINTR, "was interrupted") : refuse(why, ETIMEDOUT, too_long);
    return refuse(why, error == ENOTSUP ? EINVAL : error, refused_because(error));
  }
  // The side the library takes may be less than the one road's.
  if (declared.largest_side > ImageSideLimit()) return refuse(why, EFBIG, refused_because(EFBIG));
  // Decoded in the decoding process, the library told the format so that
  // it takes no other reader; the images it answers are taken into a wand
  // of their own, so that one that fails or is ended leaves the object's
  // set as it was.
  OwnedWand images(m);
  if (!images.wand) return refuse(why, ENOMEM, "the image library has no room");
  DecodedAnswer answer(m, images.wand, declared.pixels);
  HelperEnded ended;
  int start_error = 0;
  {
    const ReadFolder folder;
    ended = RunHelperProgramBy(kDecoderProgram, {kDecoderMode, MagickFormatName(declared.format), folder.path}, bytes,
                               deadline, [&](std::span<const uint8_t> piece) { return answer.Take(piece); });
    start_error = errno;
  }
  bytes = std::vector<uint8_t>();
  // The machine had no room to run it (the limit on the size of files
  // holds the memory file its bytes are handed over in too).
  if (ended == HelperEnded::kNoRoom)
    return refuse(why, ENOMEM, "cannot be handed to the decoding process: " + host_error_text(start_error));
  if (ended == HelperEnded::kTimedOut) return refuse(why, ETIMEDOUT, too_long);
  if (ended == HelperEnded::kInterrupted) return refuse(why, EINTR, "was interrupted");
  if (answer.error()) return refuse(why, answer.error(), answer.why());
  if (ended != HelperEnded::kDone || !answer.Whole())
    return refuse(why, EINVAL, "could not be decoded (damaged, or beyond the bounds once decoded)");
  // Added after the last image of the set, cloned (the pixels are shared).
  if (!AppendImages(m, wand, images.wand)) return refuse(why, ENOMEM, "the image library has no room for its images");
  return true;
}

// --- Transforms -------------------------------------------------------------------

std::vector<std::string> TransformArguments(const TransformSpec& spec) {
  std::vector<std::string> args{spec.row->name, std::to_string(spec.background)};
  char number[40];
  for (double d : spec.numbers) {
    // Exact: the shortest text that reads back as the same double.
    std::snprintf(number, sizeof number, "%.17g", d);
    args.emplace_back(number);
  }
  return args;
}

bool TransformFromArguments(const std::vector<std::string>& args, TransformSpec& spec) {
  if (args.size() < 2) return false;
  spec.numbers.clear();
  for (std::size_t i = 2; i < args.size(); ++i) {
    char* end = nullptr;
    spec.numbers.push_back(std::strtod(args[i].c_str(), &end));
    if (end == args[i].c_str() || *end != '\0') return false;
  }
  char* end = nullptr;
  const unsigned long background = std::strtoul(args[1].c_str(), &end, 10);
  if (end == args[1].c_str() || *end != '\0' || background > 0xFFFFFFFFul) return false;
  spec.background = uint32_t(background);
  spec.row = FindTransform(args[0], int(spec.numbers.size()));
  return spec.row != nullptr && TransformNumbersTaken(spec);
}

bool TransformForAnswer(const Routines& m, std::span<const uint8_t> handed, const TransformSpec& spec,
                        const AnswerWriter& write, const AnswerRoom& room) {
  OwnedWand image(m);
  if (!image.wand) return false;
  {
    DecodedAnswer taken(m, image.wand, kMaxImagePixels, AnswerOf::kTransform);
    if (!taken.TakeFrom(handed) || !taken.Whole() || m.MagickGetNumberImages(image.wand) != 1) {
      if (taken.error() == ENOMEM) {
        const uint32_t no_room[2] = {kMagickNoRoomMark, 0};
        write(no_room, sizeof no_room);
      }
      return false;
    }
  }
  if (!ApplyTransform(m, image.wand, spec)) {
    if (FailedForRoom(m, image.wand)) {
      const uint32_t no_room[2] = {kMagickNoRoomMark, 0};
      return write(no_room, sizeof no_room);
    }
    std::string reason = LibraryReason(m, image.wand);
    if (reason.size() > kMaxRefusalBytes) reason.resize(kMaxRefusalBytes);
    const uint32_t head[2] = {kMagickRefusedMark, uint32_t(reason.size())};
    return write(head, sizeof head) && write(reason.data(), reason.size());
  }
  if (!room) return WriteAnswer(m, image.wand, write, true);
  // No memory to be had for the answer is no room for the image made.
  bool had_room = true;
  const AnswerRoom tracked = [&](uint64_t size) {
    const std::span<uint8_t> into = room(size);
    had_room = !into.empty();
    return into;
  };
  if (WriteAnswerInPlace(m, image.wand, tracked, true)) return true;
  if (had_room) return false;
  const uint32_t no_room[2] = {kMagickNoRoomMark, 0};
  return write(no_room, sizeof no_room);
}

TransformEnded RunTransform(const Routines& m, MagickWand* wand, const TransformSpec& spec, MagickWand* into,
                            const Interrupted& interrupted, std::string* why) {
  const int64_t deadline = HelperDeadline(kTimeLimitSeconds);
  const std::optional<WorkInterruptQuestion> question =
      interrupted ? std::optional<WorkInterruptQuestion>(std::in_place, interrupted) : std::nullopt;
  const auto said = [why](TransformEnded ended, std::string text) {
    if (why) *why = std::move(text);
    return ended;
  };
  // Between batches of rows handed over or taken back: the time and the
  // interrupt, which end the work as they end the process's.
  const auto go_on = [&] { return !WorkInterrupted() && HelperClockMs() < deadline; };
  const auto stopped = [&] {
    return said(WorkInterrupted() ? TransformEnded::kInterrupted : TransformEnded::kTimedOut, "");
  };
  const auto not_handed = [&](int error) {
    return said(TransformEnded::kNoProcess, "the image cannot be handed to the decoding process: " +
                                                host_error_text(error));
  };
  const std::string no_image = "the decoding process did not answer with an image";
  // The current image alone, in a wand of its own (its pixels shared).
  MagickWand* current = m.MagickGetImage(wand);
  if (!current) return said(TransformEnded::kNoRoom, "");
  struct Release {
    const Routines& m;
    MagickWand* w;
    ~Release() { m.DestroyMagickWand(w); }
  } release{m, current};
  TransformRoom& kept = transform_room();
  std::unique_lock<std::mutex> lock(kept.busy, std::try_to_lock);
  SharedRoom own;
  SharedRoom& shared = lock.owns_lock() ? kept.room : own;
  // Memory a large transform took is let go of once it is done.
  struct Trim {
    SharedRoom& room;
    ~Trim() { room.Trim(kKeptTransformRoom); }
  } trim{shared};
  // Handed over in the shared memory, every sample in 16 bits.
  int room_error = 0;
  const AnswerRoom room = [&](uint64_t size) {
    const std::span<uint8_t> made = go_on() ? shared.Make(size) : std::span<uint8_t>();
    if (made.empty()) room_error = errno;
    return made;
  };
  if (!WriteAnswerInPlace(m, current, room, true, go_on)) {
    if (!go_on()) return stopped();
    if (room_error != 0) return not_handed(room_error);
    return said(TransformEnded::kNoRoom, "");
  }
  const int input = ::fcntl(shared.fd(), F_DUPFD_CLOEXEC, 0);
  if (input < 0) return not_handed(errno);
  DecodedAnswer answer(m, into, kMaxImagePixels, AnswerOf::kTransform);
  OwnedFd made;
  const HelperEnded ended = transforms().Run(
      TransformArguments(spec), input, deadline, [&](std::span<const uint8_t> piece) { return answer.Take(piece); },
      [&](int fd) {
        // One memory file, passed with the mark that says so.
        if (made.fd >= 0 || answer.InMemory()) {
          ::close(fd);
          return false;
        }
        made.fd = fd;
        return true;
      });
  const int start_error = errno;
  if (ended == HelperEnded::kTimedOut) return said(TransformEnded::kTimedOut, "");
  if (ended == HelperEnded::kInterrupted) return said(TransformEnded::kInterrupted, "");
  if (answer.error() == EPERM) return said(TransformEnded::kRefused, answer.why());
  if (answer.error() == ENOMEM) return said(TransformEnded::kNoRoom, "");
  if (ended == HelperEnded::kNoRoom) return not_handed(start_error);
  if (ended != HelperEnded::kDone) return said(TransformEnded::kNoProcess, no_image);
  if (!answer.InMemory())
    return answer.Whole() ? TransformEnded::kDone : said(TransformEnded::kNoProcess, no_image);
  // The image made, taken from the memory it came back in: the memory
  // shared, or a larger file the process made in its place, kept from now
  // on.
  if (made.fd < 0) return said(TransformEnded::kNoProcess, no_image);
  const std::span<uint8_t> back = shared.Adopt(made.release(), kMostTransformAnswer);
  if (back.empty())
    return errno == ENOMEM ? said(TransformEnded::kNoRoom, "") : said(TransformEnded::kNoProcess, no_image);
  DecodedAnswer image(m, into, kMaxImagePixels, AnswerOf::kTransform);
  image.AskBetweenBatches(go_on);
  if (!image.TakeFrom(back) || !image.Whole()) {
    if (image.error() == ECANCELED) return stopped();
    if (image.error() == ENOMEM) return said(TransformEnded::kNoRoom, "");
    return said(TransformEnded::kNoProcess, no_image);
  }
  return TransformEnded::kDone;
}

}  // namespace zolt::magick
