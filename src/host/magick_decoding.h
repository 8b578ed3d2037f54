// The Image object's files decoded by its library in the decoding process
// (zolt-image-decoder), not in the session's: whatever the library does
// with a file (a phase that never asks its progress monitor, such as
// gathering a PGM's comments or a GIF's profile blocks; memory that grows
// with what the file holds) costs that process alone, within its address
// space and the time bound, and ends at once on the task's interrupt. The
// process pings the file first and holds its images to the bounds of an
// image file (image_limits.h, the side the library takes) before it
// decodes them; it answers plain images, a record and pixels each,
// which the session's library takes by calls that fail cleanly. Nothing
// else of the file (comments, profiles, properties) comes across.
//
// The object's transforms run there too, on the current image handed over
// as such an answer: the library asks its progress monitor only between
// rows, and a row of a transform that reads across an image held in its
// cache on disk (under memory pressure) takes minutes, so that only a
// process ended at the bound keeps it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "host/image_limits.h"
#include "host/image_magick.h"
#include "host/magick_transforms.h"

namespace zolt::magick {

// Reads the file at path into the wand (appending its images), through the
// one road in of image files (image_files.h), decoded by the library in the
// decoding process (magick_decoding.h), which is told the format found
// there. False, with `why` telling it when given, when the file cannot be
// opened, is not a regular file, is larger than kMaxImageFileSize or holds
// compressed chunks past their bound or declares images beyond the bounds
// of image_limits.h (errno EFBIG; nothing decoded), is of a format that is
// not read (EINVAL), takes longer than kImageReadSeconds (ETIMEDOUT) or is
// interrupted (EINTR; none of its images is kept either way), the library
// refuses it (EINVAL) or has no room for its images, in the session or the
// decoding process, or the machine no room to run that process (ENOMEM).
bool ReadImageFile(const Routines& m, MagickWand* wand, const std::string& path,
                   const Interrupted& interrupted = {}, std::string* why = nullptr);

// The answer: this mark and the number of images (32 bits each, in this
// machine's order), then for each image its record and its pixels, row by
// row, red, green, blue, and alpha when it has one: a byte a channel for an
// image of depth 8 or less, else 16 bits.
inline constexpr uint32_t kMagickAnswerMark = 0x4B474D5A;  // "ZMGK"
// In place of the mark, with no images: the library had no room to read
// the file (its memory and disk for images, its cache files).
inline constexpr uint32_t kMagickNoRoomMark = 0x4D524E5A;  // "ZNRM"
// In place of the mark, a transform's: the library refused it; the second
// word is the length of its words (UTF-8, at most kMaxRefusalBytes), which
// follow.
inline constexpr uint32_t kMagickRefusedMark = 0x46455244;  // "DREF"
inline constexpr uint32_t kMaxRefusalBytes = 1000;
// In place of the mark, a transform's, with a second word of 0 and nothing
// after it: the answer (mark, images) is at the start of the shared memory
// (shared_memory.h) passed with these words.
inline constexpr uint32_t kMagickInMemoryMark = 0x4D454D5A;  // "ZMEM"
// The most bytes an image handed to a transform, or the image it makes,
// takes in an answer: the largest image made from APL, four 16-bit channels
// a pixel, and its record.
inline constexpr uint64_t kMostTransformAnswer = kMaxImagePixels * 8 + (uint64_t(1) << 20);
// The most memory shared with the decoding process kept from one transform
// to the next (an image of 8 Mi pixels); more is let go of after its
// transform.
inline constexpr uint64_t kKeptTransformRoom = uint64_t(64) << 20;
struct DecodedImageRecord {
  uint32_t width = 0, height = 0;
  uint32_t alpha = 0;    // 1: the pixels carry alpha
  uint32_t depth = 0;    // bits a channel in the file
  uint32_t quality = 0;  // compression quality
  uint32_t page_width = 0, page_height = 0;
  int32_t page_x = 0, page_y = 0;
  uint32_t delay = 0;
  int32_t ticks_per_second = 0;
  uint32_t iterations = 0;
  int32_t dispose = 0;
  int32_t units = 0;
  double x_resolution = 0, y_resolution = 0;
  char format[16] = {};  // the library's name, NUL-padded
  // The colour the library fills with (red, green, blue, opacity, 0 to 1),
  // kept through a transform (a file's image takes none).
  double background[4] = {};
};

// The process's side: decodes `bytes` of `format` (a name MagickFormatName
// gives) and writes the answer through `write`. False when the library
// refuses the bytes (having no room to read them: the no-room mark
// written), their images pass the bounds, or writing fails.
using AnswerWriter = std::function<bool(const void* data, std::size_t size)>;
bool DecodeForAnswer(const Routines& m, std::span<const uint8_t> bytes, const std::string& format,
                     const AnswerWriter& write);
// The answer of the wand's images (the mark, then each image); `whole`
// writes every sample in 16 bits, so that nothing of the library's values
// is lost (the answer of a file: a byte for depths of 8 or less). False
// when the library cannot give them or writing fails.
bool WriteAnswer(const Routines& m, MagickWand* wand, const AnswerWriter& write, bool whole = false);
// The same written in place, the pixels exported straight into memory that
// `room` gives once the answer's size is known (empty: none to be had), so
// that they are copied once; `go_on`, when given, is asked between batches
// of rows (false stops the writing). False when the library cannot give
// them, no room is had, or the writing is stopped.
using AnswerRoom = std::function<std::span<uint8_t>(uint64_t size)>;
bool WriteAnswerInPlace(const Routines& m, MagickWand* wand, const AnswerRoom& room, bool whole,
                        const std::function<bool()>& go_on = {});

// What an answer carries: a file's images, or an image handed to a
// transform and the image it made (16-bit samples, within the bounds of an
// image made from APL, kMaxImagePixels; the library's refusal told).
enum class AnswerOf { kFile, kTransform };

// The session's side: the answer taken piece by piece into a wand of its
// own, each image held to the bounds and, all together, to the pixels the
// file's headers declared. Take refuses the answer (false) at its first
// fault; `why` then tells it.
class DecodedAnswer {
 public:
  DecodedAnswer(const Routines& m, MagickWand* into, uint64_t declared_pixels, AnswerOf of = AnswerOf::kFile);
  // A piece that holds a batch of whole rows (or the rest of an image's)
  // where none wait, as an answer in memory does, gives them to the library
  // straight from the piece; other rows are gathered first.
  bool Take(std::span<const uint8_t> piece);
  // Takes an answer that lies at the start of `memory` (shared memory,
  // whose bytes past the answer's end are none of it).
  bool TakeFrom(std::span<const uint8_t> memory);
  // Asked before each batch of rows is given to the library; false stops
  // the taking (refused, ECANCELED).
  void AskBetweenBatches(std::function<bool()> go_on) { go_on_ = std::move(go_on); }
  // Every image announced has come whole.
  bool Whole() const;
  // A transform's answer said its image is in the shared memory passed
  // with it (kMagickInMemoryMark), to be taken by another DecodedAnswer.
  bool InMemory() const { return in_memory_; }
  const std::string& why() const { return why_; }
  // What the fault was: EFBIG, images beyond the bounds; ENOMEM, no room
  // in the library (the session's, or the decoding process's); EINVAL, an
  // answer that is none; EPERM, a transform the library refused (`why`
  // holds its words); 0 without a fault.
  int error() const { return error_; }

 private:
  bool Refuse(int error, std::string why);
  bool StartImage();
  bool ImportRows(const uint8_t* rows, std::size_t n);
  bool FlushRows();
  void FinishImage();

  const Routines& m_;
  MagickWand* into_;
  uint64_t declared_pixels_;
  AnswerOf of_;
  uint64_t pixels_ = 0;
  // Where the answer stands: the head, a record, an image's rows, or the
  // words of a refusal.
  enum class Part { kHead, kRecord, kRows, kRefusal, kDone } part_ = Part::kHead;
  std::string refusal_;
  uint32_t head_[2] = {};
  DecodedImageRecord record_;
  std::size_t got_ = 0;  // bytes of the head or record had
  uint32_t images_ = 0, image_ = 0;
  std::size_t row_bytes_ = 0;
  uint32_t next_row_ = 0;         // the first row of those buffered
  std::vector<uint8_t> rows_;     // whole rows and a part of the next
  std::size_t batch_rows_ = 0;    // rows imported at a time
  std::string why_;
  int error_ = 0;
  std::function<bool()> go_on_;
  bool in_memory_ = false;
  bool up_to_end_ = false;  // what follows the answer's end is none of it
};

// A transform run in the decoding process on the wand's current image,
// within kTimeLimitSeconds from its start (the image handed over
// included), ended at once on the interrupt (else the work's own question,
// work_interrupt.h); the image it makes is taken into `into` (a wand of its
// own), held to the bounds of an image made from APL, and the current image
// is left as it was whatever happens. Both images cross in memory shared
// with the process and kept from one transform to the next (up to
// kKeptTransformRoom), their pixels exported by the library straight into
// it and imported straight from it: copied once each way.
enum class TransformEnded {
  kDone,
  kRefused,      // the library refused it: `why` holds its words
  kNoRoom,       // the library had no room for the image it makes (in either process)
  kTimedOut,
  kInterrupted,
  kNoProcess,    // the process could not be run or handed the image: `why` tells it
};
TransformEnded RunTransform(const Routines& m, MagickWand* wand, const TransformSpec& spec, MagickWand* into,
                            const Interrupted& interrupted = {}, std::string* why = nullptr);

// The process's side: the image handed over (an answer of
// AnswerOf::kTransform at the start of `handed`, shared memory) taken and
// transformed, its answer written: the image in place into the memory
// `room` gives (which may be the memory it was handed in: the caller passes
// it on, with kMagickInMemoryMark through `write`), or through `write`
// without a room; or the no-room or refusal mark through `write`. False
// when the input is no such image or writing fails.
bool TransformForAnswer(const Routines& m, std::span<const uint8_t> handed, const TransformSpec& spec,
                        const AnswerWriter& write, const AnswerRoom& room = {});
// The decoding process's request for a transform, and the
// transform read back from them; false for arguments that name none.
std::vector<std::string> TransformArguments(const TransformSpec& spec);
bool TransformFromArguments(const std::vector<std::string>& args, TransformSpec& spec);

}  // namespace zolt::magick
