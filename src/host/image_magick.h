// ImageMagick's MagickWand interface, loaded with the dynamic linker the
// first time an image object needs it, so that the system runs without the
// library and finds it once installed, without a restart. Its routines are
// declared here (they take and answer opaque wands, numbers and C strings),
// so that building needs none of its headers.
//
// The library interprets the names it is given ("fmt:" prefixes, "|command"
// pipes, "@list" files, "ephemeral:" names that it deletes after reading),
// and some of its writers make files of their own beside the name they are
// given (a pixel cache, a video made of frames): it is never given a path.
// A file is read here, whole, and handed over as bytes, with "FORMAT:image"
// as the only name: the format the one road in of image files found in its
// content (image_files.h), so that the library takes no other reader for
// the bytes; an image is written into a stream with no name at all, in the
// format chosen here (files a writer makes of its own go into the library's
// temporary folder).
//
// What that road refuses never reaches the library: a file over its size
// bound (refused before any of it is read), of another format, with PNG
// chunks that declare more bytes than the file holds or compressed text
// that would inflate past its bound, or whose headers declare images beyond
// the bounds of image_limits.h or the side the library takes. Then it is
// decoded by the library in the decoding process (magick_decoding.h), under
// its address space and file limits, the time bound (kImageReadSeconds) and
// the task's interrupt: whatever the library does with a file costs only
// that process. It answers plain images, which the session's library takes.
// The library's own resource limits are set once, before its first wand:
// width, height, area, memory and disk within these limits (its policy may
// hold them lower: the side is read back); images that do not fit in its
// memory go to a pixel cache on disk in its private folder, never mapped
// into memory (kMapLimit). Its time
// limit is not set: the library ends the whole process when it passes (a
// fatal error); a transform runs in the decoding process too, which is
// ended when it runs longer than kTimeLimitSeconds or the task's interrupt
// asks it to end. Its temporary files go into a folder of the
// process's own under TMPDIR: what a write or a decoding process leaves
// there is removed, the folder goes at the end, and that of a killed
// process goes when the next one loads the library. Images are made by
// calls that fail cleanly when the library has no room (its own
// constituting call asserts, ending the process).
//
// Pixels reach APL as words red + 256 × green + 65536 × blue + 16777216 ×
// opacity (0 opaque), packed arithmetically so that the byte order of the
// host does not matter. Sizes are computed in 64 bits before anything is
// allocated.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "host/image_limits.h"

namespace zolt::magick {

struct MagickWand;     // the library's image set
struct PixelWand;      // one colour
struct MagickInfo;     // what the library knows of a format
struct ExceptionInfo;  // where MagickCore's calls report

using MagickBoolean = int;  // MagickFalse 0, MagickTrue 1

// The library's codes of pixel storage (MagickCore's StorageType).
enum StorageType : int { kUndefinedPixel = 0, kCharPixel = 1, kShortPixel = 7 };
// The library's resources (MagickCore's ResourceType) that are limited.
enum ResourceType : int {
  kAreaResource = 1, kDiskResource = 2, kFileResource = 3, kMapResource = 4, kMemoryResource = 5, kWidthResource = 9,
  kHeightResource = 10, kListLengthResource = 11,
};
// A progress monitor: (what, done, of, client data); false cancels.
using ProgressMonitor = MagickBoolean (*)(const char*, int64_t, uint64_t, void*);

// The library this system uses (Debian's ImageMagick 6, 16-bit quantum).
inline constexpr const char* kLibraryName = "libMagickWand-6.Q16.so.6";

// Every routine bound on loading; all must be there. The library's current
// names stand where older ones were deprecated (MagickExportImagePixels for
// MagickGetImagePixels, MagickGetIteratorIndex for MagickGetImageIndex...),
// and the stream calls where the by-name calls would read or write.
#define ZOLT_MAGICK_ROUTINES(X)                                                                             \
  X(NewMagickWand, MagickWand*, ())                                                                         \
  X(DestroyMagickWand, MagickWand*, (MagickWand*))                                                          \
  X(MagickReadImageBlob, MagickBoolean, (MagickWand*, const void*, size_t))                                 \
  X(MagickWriteImageFile, MagickBoolean, (MagickWand*, std::FILE*))                                         \
  X(MagickSetFilename, MagickBoolean, (MagickWand*, const char*))                                           \
  X(MagickSetImageFilename, MagickBoolean, (MagickWand*, const char*))                                      \
  X(MagickExportImagePixels, MagickBoolean,                                                                 \
    (MagickWand*, ssize_t, ssize_t, size_t, size_t, const char*, StorageType, void*))                      \
  X(MagickImportImagePixels, MagickBoolean,                                                                 \
    (MagickWand*, ssize_t, ssize_t, size_t, size_t, const char*, StorageType, const void*))                \
  X(MagickConstituteImage, MagickBoolean, (MagickWand*, size_t, size_t, const char*, StorageType, const void*)) \
  X(MagickScaleImage, MagickBoolean, (MagickWand*, size_t, size_t))                                         \
  X(MagickGetImageHeight, size_t, (MagickWand*))                                                            \
  X(MagickGetImageWidth, size_t, (MagickWand*))                                                             \
  X(MagickGetImageFormat, char*, (MagickWand*))                                                             \
  X(MagickSetImageFormat, MagickBoolean, (MagickWand*, const char*))                                        \
  X(MagickQueryFormats, char**, (const char*, size_t*))                                                     \
  X(MagickRelinquishMemory, void*, (void*))                                                                 \
  X(MagickGetIteratorIndex, ssize_t, (MagickWand*))                                                         \
  X(MagickSetIteratorIndex, MagickBoolean, (MagickWand*, ssize_t))                                          \
  X(MagickGetNumberImages, size_t, (MagickWand*))                                                           \
  X(MagickRemoveImage, MagickBoolean, (MagickWand*))                                                        \
  X(MagickSetImageBackgroundColor, MagickBoolean, (MagickWand*, const PixelWand*))                          \
  X(MagickGetImageCompressionQuality, size_t, (MagickWand*))                                                \
  X(MagickSetImageCompressionQuality, MagickBoolean, (MagickWand*, size_t))                                 \
  X(NewPixelWand, PixelWand*, ())                                                                           \
  X(PixelSetRed, void, (PixelWand*, double))                                                                \
  X(PixelSetGreen, void, (PixelWand*, double))                                                              \
  X(PixelSetBlue, void, (PixelWand*, double))                                                               \
  X(DestroyPixelWand, PixelWand*, (PixelWand*))                                                             \
  X(MagickClearException, MagickBoolean, (MagickWand*))                                                     \
  X(MagickGetException, char*, (MagickWand*, int*))                                                         \
  X(MagickPingImageBlob, MagickBoolean, (MagickWand*, const void*, size_t))                                 \
  X(MagickSetResourceLimit, MagickBoolean, (ResourceType, uint64_t))                                        \
  X(MagickSetProgressMonitor, ProgressMonitor, (MagickWand*, ProgressMonitor, void*))                        \
  X(MagickSetImageProgressMonitor, ProgressMonitor, (MagickWand*, ProgressMonitor, void*))                   \
  X(MagickAddImage, MagickBoolean, (MagickWand*, const MagickWand*))                                        \
  X(AcquireExceptionInfo, ExceptionInfo*, ())                                                               \
  X(DestroyExceptionInfo, ExceptionInfo*, (ExceptionInfo*))                                                 \
  X(GetMagickInfo, const MagickInfo*, (const char*, ExceptionInfo*))                                        \
  X(GetImageDecoder, void*, (const MagickInfo*))                                                            \
  X(GetImageEncoder, void*, (const MagickInfo*))                                                            \
  X(GetMagickAdjoin, MagickBoolean, (const MagickInfo*))                                                    \
  X(GetMagickRawSupport, MagickBoolean, (const MagickInfo*))                                                \
  X(GetMagickEndianSupport, MagickBoolean, (const MagickInfo*))                                             \
  X(GetMagickBlobSupport, MagickBoolean, (const MagickInfo*))                                               \
  X(GetMagickSeekableStream, MagickBoolean, (const MagickInfo*))                                           \
  X(MagickNewImage, MagickBoolean, (MagickWand*, size_t, size_t, const PixelWand*))                         \
  X(MagickGetResourceLimit, uint64_t, (ResourceType))                                                       \
  X(MagickGetImageAlphaChannel, MagickBoolean, (MagickWand*))                                               \
  X(MagickGetImageDepth, size_t, (MagickWand*))                                                             \
  X(MagickSetImageDepth, MagickBoolean, (MagickWand*, size_t))                                              \
  X(MagickGetImageColorspace, int, (MagickWand*))                                                           \
  X(MagickTransformImageColorspace, MagickBoolean, (MagickWand*, int))                                      \
  X(MagickGetImagePage, MagickBoolean, (MagickWand*, size_t*, size_t*, ssize_t*, ssize_t*))                 \
  X(MagickSetImagePage, MagickBoolean, (MagickWand*, size_t, size_t, ssize_t, ssize_t))                     \
  X(MagickGetImageDelay, size_t, (MagickWand*))                                                             \
  X(MagickSetImageDelay, MagickBoolean, (MagickWand*, size_t))                                              \
  X(MagickGetImageTicksPerSecond, ssize_t, (MagickWand*))                                                   \
  X(MagickSetImageTicksPerSecond, MagickBoolean, (MagickWand*, ssize_t))                                    \
  X(MagickGetImageIterations, size_t, (MagickWand*))                                                        \
  X(MagickSetImageIterations, MagickBoolean, (MagickWand*, size_t))                                         \
  X(MagickGetImageDispose, int, (MagickWand*))                                                              \
  X(MagickSetImageDispose, MagickBoolean, (MagickWand*, int))                                               \
  X(MagickGetImageResolution, MagickBoolean, (MagickWand*, double*, double*))                               \
  X(MagickSetImageResolution, MagickBoolean, (MagickWand*, double, double))                                 \
  X(MagickGetImageUnits, int, (MagickWand*))                                                                \
  X(MagickSetImageUnits, MagickBoolean, (MagickWand*, int))                                                 \
  X(MagickGetImage, MagickWand*, (MagickWand*))                                                             \
  X(MagickSetImage, MagickBoolean, (MagickWand*, const MagickWand*))                                        \
  X(MagickGetImageBackgroundColor, MagickBoolean, (MagickWand*, PixelWand*))                                \
  X(PixelGetRed, double, (const PixelWand*))                                                                \
  X(PixelGetGreen, double, (const PixelWand*))                                                              \
  X(PixelGetBlue, double, (const PixelWand*))                                                               \
  X(PixelGetOpacity, double, (const PixelWand*))                                                            \
  X(PixelSetOpacity, void, (PixelWand*, double))

struct Routines {
#define ZOLT_MAGICK_FIELD(name, result, args) result(*name) args = nullptr;
  ZOLT_MAGICK_ROUTINES(ZOLT_MAGICK_FIELD)
#undef ZOLT_MAGICK_FIELD
};

// The routines, the library loaded on the first call. Null when it cannot
// be loaded (`message` then holds the text to show the user) or a routine
// is missing (`message` empty); nothing is kept of a failure, so the next
// call tries again.
const Routines* Load(std::string& message);
// Whether the library is loaded.
bool Loaded();
// The message of a library that cannot be loaded.
std::string LoadFailureMessage(std::string_view library);
// The library's name to load (tests name a missing one); takes effect at
// the next load while none is loaded.
void SetLibraryName(std::string name);
// The library's own temporary folder (under TMPDIR, removed at the end of
// the process; a read that fails leaves nothing in it); empty when it could
// not be made.
std::string TemporaryFolder();
// A template (for mkdtemp) of a folder for a process that works for this
// one over time (the decoding process kept running), beside the library's
// temporary folder and named as it is, so that it goes as that folder goes
// when this process was killed; empty when there is none.
std::string CompanionFolderTemplate();
// A routine of the loaded library looked up at this moment; null when the
// library lacks it or is not loaded.
void* FindRoutine(const char* name);

// The extension of `path` as a name the library knows a format by:
// "image.EXT" for an extension of 1 to 16 letters and digits, else empty
// (the format is known from the content, or the image's own).
std::string FormatHint(std::string_view path);
// The current image's format as the library names it ("PNG"); empty when
// it tells none.
std::string ImageFormat(const Routines& m, MagickWand* wand);
// Asked while the library works (from its own threads too): true ends the
// work, as the task's interrupt does.
using Interrupted = std::function<bool()>;
// Writes the current image to path as a new file put in place of the old
// one, in the format its extension names (else the image's own). False, the
// old file kept, when anything fails (EINVAL), with `why` telling it when
// given: a format the library does not know, has no writer for, takes only
// by an explicit prefix (its "implicit" formats: NULL, HISTOGRAM, VID...), a
// video, one whose writer it cannot call, a writer that fails (its policy
// forbids it) or writes no bytes; a writer that had no room for the
// images it makes of its own (ENOMEM); a file that cannot be made or
// written (the system's error: ENOSPC on a full disk, EFBIG past the limit
// on the size of files).
bool WriteImageFile(const Routines& m, MagickWand* wand, const std::string& path, std::string* why = nullptr);
// What the library says of its latest failure on the wand, without where
// in its code; empty when it says nothing.
std::string LibraryReason(const Routines& m, MagickWand* wand);
// Whether the library's latest failure on the wand was for want of room:
// its limits on memory and disk, or a cache file it could not make, grow,
// read or write.
bool FailedForRoom(const Routines& m, MagickWand* wand);
// Why the library had no room for an image of `pixels` pixels, for the
// line before the error: "its disk for images, FOLDER: No space left on
// device" (or "File too large", past the limit on the size of files; or
// another error of the system) when its words on the wand (null: none)
// name such an error, or when the file system of its temporary folder, or
// that limit, has less room than the image's cache file takes; else "its
// memory and disk for images are full".
std::string NoRoomCause(const Routines& m, MagickWand* wand, uint64_t pixels);
// Whether a save in `format` is one to make: a format the library knows and
// writes, takes from a file's extension, that is no video (whose writer runs
// another program), and whose writer can be called (its module binds every
// routine it calls).
bool WritableFormat(const Routines& m, const std::string& format);

// The bounds of image_limits.h: those of image files for images read
// (kMaxImageFileSize, kMaxImageFilePixels, kMaxImagesPerFile), kMaxImagePixels
// for sizes given by APL; the side of both within what the library takes
// (ImageSideLimit).
using zolt::kMaxImageSide;
using zolt::kMaxImagePixels;
using zolt::kMaxImagesPerFile;
// The most one image set of the Image object holds, all its images
// together: the images of one file, and the pixels of the largest image
// made from APL (which its pixel caches hold in memory, eight bytes a
// pixel, with room to replace it).
inline constexpr uint64_t kMaxSetImages = kMaxImagesPerFile;
inline constexpr uint64_t kMaxSetPixels = kMaxImagePixels;
// The library's memory and its pixel caches on disk (in its own temporary
// folder), in bytes, for all images of the process together: an image that
// does not fit in memory goes to disk. The library holds each at most at
// what its policy allows (Debian's: 256 MiB and 1 GiB), so that one image
// of kMaxImagePixels (8 bytes a pixel) fits, or a file's images with room
// to transform them. No cache on disk is mapped into memory (its map limit
// is 0): a mapped cache whose file system has no room for its pages (a
// full TMPDIR, which a sparse cache file does not reserve) ends the process
// with SIGBUS when they are written, where the library's reads and writes
// of a cache file fail (ENOSPC, and EFBIG past the limit on the size of
// files, SIGXFSZ ignored) and it refuses the image.
inline constexpr uint64_t kMemoryLimit = uint64_t(256) << 20;
inline constexpr uint64_t kMapLimit = 0;
inline constexpr uint64_t kDiskLimit = uint64_t(1) << 30;
// The descriptors the library's pixel caches on disk keep open, all
// together: a cache past them is opened when its pixels are read or
// written and closed again, so that images on disk hold no descriptor each
// (a set of a thousand would take nearly all a process may open).
inline constexpr uint64_t kOpenCacheFileLimit = 16;
// The longest a transform may run, its image handed to the decoding
// process and back (magick_decoding.h; a reading: kImageReadSeconds).
inline constexpr int kTimeLimitSeconds = 60;

// The largest side of an image the library takes: kMaxImageSide, or less
// where its policy says less (Debian's: 16000); kMaxImageSide while it is
// not loaded.
uint64_t ImageSideLimit();

// A new wand; null when the library makes none.
MagickWand* NewWand(const Routines& m);
// A new wand (NewWand) destroyed with its holder.
struct OwnedWand {
  explicit OwnedWand(const Routines& m) : m_(m), wand(NewWand(m)) {}
  ~OwnedWand() {
    if (wand) m_.DestroyMagickWand(wand);
  }
  OwnedWand(const OwnedWand&) = delete;
  OwnedWand& operator=(const OwnedWand&) = delete;
  const Routines& m_;
  MagickWand* wand;
};
// How many images a wand holds and their pixels, all together (the
// current image stays current).
struct ImageCount {
  uint64_t images = 0, pixels = 0;
};
ImageCount CountImages(const Routines& m, MagickWand* wand);
// Adds every image of `from` after the last image of `into` (copies that
// share their pixels), the last made current; false, `into` as it was, when
// the library has no room for them.
bool AppendImages(const Routines& m, MagickWand* into, MagickWand* from);
// Whether rows by columns is a size that may be made: each side 1 to
// ImageSideLimit(), at most kMaxImagePixels pixels.
bool ValidImageSize(uint64_t rows, uint64_t columns);
// rows × columns × bytes_each, false when it overflows or exceeds `limit`.
bool ByteCount(uint64_t rows, uint64_t columns, uint64_t bytes_each, uint64_t limit, uint64_t& out);
// A pixel wand of a colour word's red, green and blue (opaque); released
// with the holder; null when the library makes none.
struct ColourWand {
  ColourWand(const Routines& m, uint32_t word);
  ~ColourWand();
  ColourWand(const ColourWand&) = delete;
  ColourWand& operator=(const ColourWand&) = delete;
  const Routines& m_;
  PixelWand* wand;
};
// A new image of rows by columns in one colour (a colour word, opaque),
// added to the set and made current, by calls that fail cleanly when the
// library has no room (its pixel caches full): false then, the set as it
// was.
bool NewBlankImage(const Routines& m, MagickWand* wand, size_t rows, size_t columns, uint32_t colour);

// Pixel words.
constexpr uint32_t PackPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t opacity = 0) {
  return uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16 | uint32_t(opacity) << 24;
}
// The current image's pixels as words, rows top first (out holds height ×
// width words); false when the library cannot give them.
bool ExportPixelWords(const Routines& m, MagickWand* wand, std::span<uint32_t> out);
// A new image of rows by columns from words (opacity from the top byte),
// added to the set and made current; false, the set as it was, when the
// library has no room for it or the size is not valid.
bool ConstitutePixelWords(const Routines& m, MagickWand* wand, size_t rows, size_t columns,
                          std::span<const uint32_t> words);

// The current image's pixels replaced by words of the same size (opacity
// from the top byte); false when the sizes differ or the library refuses.
bool ImportPixelWords(const Routines& m, MagickWand* wand, size_t rows, size_t columns,
                      std::span<const uint32_t> words);

}  // namespace zolt::magick
