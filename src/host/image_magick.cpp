// The MagickWand binding: loading with the resource limits and a private
// temporary folder, the time bound and the interrupt, files read as bytes
// (sizes and headers checked before images are decoded) and written into
// streams in a format chosen here, pixel words.
#include "host/image_magick.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

#include "host/host_files.h"
#include "host/host_utils.h"
#include "host/image_files.h"
#include "host/library_loading.h"
#include "host/replacement_file.h"

namespace zolt::magick {

namespace {

// The bytes a pixel takes in the library's pixel cache at least (16-bit
// red, green, blue and opacity).
constexpr uint64_t kCacheBytesPerPixel = 8;

std::mutex gMutex;
LibHandle gLibrary = nullptr;
Routines gRoutines;
std::string gName = kLibraryName;

std::atomic<uint64_t> gSideLimit{kMaxImageSide};

// The library's limits, set once for every wand made after; its policy
// may hold them lower (they are read back for the side).
void set_limits(const Routines& r) {
  r.MagickSetResourceLimit(kWidthResource, kMaxImageSide);
  r.MagickSetResourceLimit(kHeightResource, kMaxImageSide);
  r.MagickSetResourceLimit(kAreaResource, kMaxImagePixels);
  // The library refuses a list as long as its limit: a file of exactly
  // kMaxImagesPerFile images is one to read.
  r.MagickSetResourceLimit(kListLengthResource, kMaxImagesPerFile + 1);
  r.MagickSetResourceLimit(kMemoryResource, kMemoryLimit);
  r.MagickSetResourceLimit(kMapResource, kMapLimit);
  r.MagickSetResourceLimit(kDiskResource, kDiskLimit);
  r.MagickSetResourceLimit(kFileResource, kOpenCacheFileLimit);
  gSideLimit = std::min({kMaxImageSide, r.MagickGetResourceLimit(kWidthResource),
                         r.MagickGetResourceLimit(kHeightResource)});
}

// The library's temporary folder: made when the library loads, under
// TMPDIR, named with the process's id so that the folder of a process that
// was killed is known and removed by the next one to load the library;
// removed at the end. Empty when it could not be set up (the library then
// uses TMPDIR itself).
constexpr std::string_view kTemporaryPrefix = "zolt-magick-";
std::string& temporary_folder() {
  static std::string* folder = new std::string;  // outlives the exit handlers
  return *folder;
}

void remove_temporary_folder() {
  std::error_code ec;
  if (!temporary_folder().empty()) std::filesystem::remove_all(temporary_folder(), ec);
}

void set_up_temporary_folder(LibHandle lib) {
  namespace fs = std::filesystem;
  using Acquire = void* (*)();
  using Destroy = void* (*)(void*);
  using SetRegistry = MagickBoolean (*)(int, const char*, const void*, void*);
  constexpr int kStringRegistryType = 3;
  const auto acquire = reinterpret_cast<Acquire>(host_find_routine(lib, "AcquireExceptionInfo"));
  const auto destroy = reinterpret_cast<Destroy>(host_find_routine(lib, "DestroyExceptionInfo"));
  const auto set = reinterpret_cast<SetRegistry>(host_find_routine(lib, "SetImageRegistry"));
  if (!acquire || !destroy || !set) return;
  const char* tmp = ::getenv("TMPDIR");
  const std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(base, ec)) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with(kTemporaryPrefix)) continue;
    const long pid = std::strtol(name.c_str() + kTemporaryPrefix.size(), nullptr, 10);
    struct stat st {};
    if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH && ::lstat(e.path().c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
      fs::remove_all(e.path(), ec);
  }
  std::string folder = base + "/" + std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) return;
  void* exception = acquire();
  if (!exception) {
    ::rmdir(folder.c_str());
    return;
  }
  const bool ok = set(kStringRegistryType, "temporary-path", folder.c_str(), exception) != 0;
  destroy(exception);
  if (!ok) {
    ::rmdir(folder.c_str());
    return;
  }
  temporary_folder() = folder;
  std::atexit(remove_temporary_folder);
}

// The names in the library's temporary folder.
std::set<std::string> temporaries() {
  std::set<std::string> names;
  std::error_code ec;
  if (!temporary_folder().empty())
    for (const auto& e : std::filesystem::directory_iterator(temporary_folder(), ec))
      names.insert(e.path().filename().string());
  return names;
}

// What the library leaves behind during a write (a writer's frames, a copy
// of a stream): the files it made go.
class TemporarySweep {
 public:
  TemporarySweep() : before_(temporaries()) {}
  ~TemporarySweep() {
    std::error_code ec;
    for (const std::string& name : temporaries())
      if (!before_.count(name)) std::filesystem::remove_all(temporary_folder() + "/" + name, ec);
  }
  TemporarySweep(const TemporarySweep&) = delete;
  TemporarySweep& operator=(const TemporarySweep&) = delete;

 private:
  std::set<std::string> before_;
};

// Binds every routine; false when one is missing.
bool bind(LibHandle lib, Routines& r) {
  bool all = true;
#define ZOLT_MAGICK_BIND(name, result, args)                                      \
  r.name = reinterpret_cast<result(*) args>(host_find_routine(lib, #name));      \
  all = all && r.name != nullptr;
  ZOLT_MAGICK_ROUTINES(ZOLT_MAGICK_BIND)
#undef ZOLT_MAGICK_BIND
  return all;
}

}  // namespace

std::string LoadFailureMessage(std::string_view library) {
  return "Could not load the ImageMagick library (" + std::string(library) +
         ") - check ImageMagick is properly installed";
}

const Routines* Load(std::string& message) {
  std::lock_guard<std::mutex> lock(gMutex);
  message.clear();
  if (gLibrary) return &gRoutines;
  LibHandle lib = host_load_library(gName.c_str());
  if (!lib) {
    last_load_error();  // taken, so that it does not linger for others
    message = LoadFailureMessage(gName);
    return nullptr;
  }
  Routines r;
  if (!bind(lib, r)) {
    host_unload_library(lib);
    return nullptr;
  }
  set_limits(r);
  set_up_temporary_folder(lib);
  gRoutines = r;
  gLibrary = lib;
  return &gRoutines;
}

bool Loaded() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gLibrary != nullptr;
}

void SetLibraryName(std::string name) {
  std::lock_guard<std::mutex> lock(gMutex);
  gName = std::move(name);
}

std::string TemporaryFolder() {
  std::lock_guard<std::mutex> lock(gMutex);
  return temporary_folder();
}

std::string CompanionFolderTemplate() {
  const std::string folder = TemporaryFolder();
  const std::size_t slash = folder.rfind('/');
  if (folder.empty() || slash == std::string::npos) return {};
  return folder.substr(0, slash + 1) + std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-helper-XXXXXX";
}

void* FindRoutine(const char* name) {
  std::lock_guard<std::mutex> lock(gMutex);
  return gLibrary ? host_find_routine(gLibrary, name) : nullptr;
}

std::string FormatHint(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  const std::string_view ext = name.substr(dot + 1);
  if (ext.empty() || ext.size() > 16) return {};
  for (char c : ext)
    if (!std::isalnum(static_cast<unsigned char>(c))) return {};
  return "image." + std::string(ext);
}

namespace {

std::string upper_case(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The format the extension of `path` names, upper case ("PNG"); empty when
// it names none.
std::string extension_format(std::string_view path) {
  const std::string hint = FormatHint(path);
  return hint.empty() ? hint : upper_case(hint.substr(hint.find('.') + 1));
}

}  // namespace

std::string ImageFormat(const Routines& m, MagickWand* wand) {
  std::string format;
  if (char* f = m.MagickGetImageFormat(wand)) {
    format = f;
    m.MagickRelinquishMemory(f);
  }
  return format;
}

MagickWand* NewWand(const Routines& m) { return m.NewMagickWand(); }

ImageCount CountImages(const Routines& m, MagickWand* wand) {
  ImageCount count;
  count.images = m.MagickGetNumberImages(wand);
  if (count.images == 0) return count;
  const ssize_t current = m.MagickGetIteratorIndex(wand);
  for (uint64_t i = 0; i < count.images; ++i) {
    m.MagickSetIteratorIndex(wand, ssize_t(i));
    count.pixels += uint64_t(m.MagickGetImageWidth(wand)) * m.MagickGetImageHeight(wand);
  }
  m.MagickSetIteratorIndex(wand, current);
  return count;
}

bool AppendImages(const Routines& m, MagickWand* into, MagickWand* from) {
  const size_t n = m.MagickGetNumberImages(into);
  const ssize_t current = n > 0 ? m.MagickGetIteratorIndex(into) : 0;
  // Added after the image made current: the last.
  if (n > 0) m.MagickSetIteratorIndex(into, ssize_t(n - 1));
  if (m.MagickAddImage(into, from)) return true;
  m.MagickClearException(into);
  if (n > 0) m.MagickSetIteratorIndex(into, current);
  return false;
}

namespace {

bool fail(std::string* why, int error, std::string text) {
  if (why) *why = std::move(text);
  errno = error;
  return false;
}

}  // namespace

namespace {

// The start of MagickCore's record of a format (MagickInfo, magick.h of
// ImageMagick 6), up to its format type, which no routine reads: it is
// taken from the record only when every field a routine does read agrees
// with the record as laid out here.
struct FormatRecord {
  const char *name, *description, *version, *note, *module;
  void* image_info;
  void *decoder, *encoder, *magick, *client_data;
  MagickBoolean adjoin, raw, endian_support, blob_support, seekable_stream;
  int format_type;
};
// The format types: one taken only by an explicit prefix ("null:",
// "histogram:"), never from a file's name, is implicit.
constexpr int kImplicitFormatType = 1;

// A format's record, or null when the library does not know the format.
class FormatInfo {
 public:
  FormatInfo(const Routines& m, const std::string& format) : m_(m), exception_(m.AcquireExceptionInfo()) {
    if (exception_) info_ = m.GetMagickInfo(format.c_str(), exception_);
  }
  ~FormatInfo() {
    if (exception_) m_.DestroyExceptionInfo(exception_);
  }
  FormatInfo(const FormatInfo&) = delete;
  FormatInfo& operator=(const FormatInfo&) = delete;
  const MagickInfo* get() const { return info_; }

 private:
  const Routines& m_;
  ExceptionInfo* exception_ = nullptr;
  const MagickInfo* info_ = nullptr;
};

}  // namespace

bool WritableFormat(const Routines& m, const std::string& format) {
  if (format.empty()) return false;
  const FormatInfo info(m, format);
  const MagickInfo* i = info.get();
  if (!i || !m.GetImageEncoder(i)) return false;
  const auto* r = reinterpret_cast<const FormatRecord*>(i);
  const bool laid_out_so = r->decoder == m.GetImageDecoder(i) && r->encoder == m.GetImageEncoder(i) &&
                           r->adjoin == m.GetMagickAdjoin(i) && r->raw == m.GetMagickRawSupport(i) &&
                           r->endian_support == m.GetMagickEndianSupport(i) &&
                           r->blob_support == m.GetMagickBlobSupport(i) &&
                           r->seekable_stream == m.GetMagickSeekableStream(i);
  // A video's writer hands its frames to another program (its module
  // "VIDEO", "MPEG" in older builds), whatever the coders installed.
  const bool video = r->module && (std::strcmp(r->module, "VIDEO") == 0 || std::strcmp(r->module, "MPEG") == 0);
  // A writer in a module that cannot bind every routine it calls (one built
  // against another version of the library) would end the process.
  return laid_out_so && !video && r->format_type != kImplicitFormatType && host_binds_every_call(m.GetImageEncoder(i));
}

std::string LibraryReason(const Routines& m, MagickWand* wand) {
  int severity = 0;
  std::string text;
  if (char* e = m.MagickGetException(wand, &severity)) {
    text = e;
    m.MagickRelinquishMemory(e);
  }
  const size_t at = text.find(" @ ");
  if (at != std::string::npos) text.resize(at);
  return text;
}

bool FailedForRoom(const Routines& m, MagickWand* wand) {
  int severity = 0;
  if (char* e = m.MagickGetException(wand, &severity)) m.MagickRelinquishMemory(e);
  // MagickCore's exception types: its resource limits and its pixel cache,
  // as warnings, errors and fatal errors.
  constexpr int kResourceLimit = 300, kCache = 345;
  for (int base : {kResourceLimit, kCache})
    for (int level : {0, 100, 400})
      if (severity == base + level) return true;
  return false;
}

std::string NoRoomCause(const Routines& m, MagickWand* wand, uint64_t pixels) {
  // The cause the library's cache files met, in its words ("unable to
  // extend cache `': File too large").
  int error = 0;
  if (wand) {
    const std::string said = LibraryReason(m, wand);
    for (int e : {ENOSPC, EFBIG, EDQUOT, EIO, EMFILE, ENFILE})
      if (said.find(std::strerror(e)) != std::string::npos) error = e;
  }
  // Else what would meet its cache file of the image (eight bytes a pixel
  // at least): the limit on the size of files, the room in its folder.
  const std::string folder = TemporaryFolder();
  if (error == 0) {
    const uint64_t bytes = pixels > UINT64_MAX / kCacheBytesPerPixel ? UINT64_MAX : pixels * kCacheBytesPerPixel;
    rlimit limit{};
    struct statvfs fs {};
    const char* tmp = ::getenv("TMPDIR");
    const std::string where = !folder.empty() ? folder : tmp && tmp[0] == '/' ? tmp : "/tmp";
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && bytes > limit.rlim_cur)
      error = EFBIG;
    else if (::statvfs(where.c_str(), &fs) == 0 && uint64_t(fs.f_bavail) * fs.f_frsize < bytes)
      error = ENOSPC;
  }
  if (error == 0) return "its memory and disk for images are full";
  return "its disk for images" + (folder.empty() ? std::string() : ", " + folder) + ": " + host_error_text(error);
}

namespace {

// Why writing a stream failed, the library's writer having written into it:
// the error a write at the file's end gives now, as the one that failed
// gives it again (no space, a size limit), else no space where the file
// system has no block left, else EIO. The file is a replacement that goes.
int stream_write_error(std::FILE* f) {
  const int fd = ::fileno(f);
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0) {
    errno = 0;
    if (::pwrite(fd, "", 1, st.st_size) < 0 && errno != 0) return errno;
    struct statvfs fs {};
    if (::fstatvfs(fd, &fs) == 0 && fs.f_bavail == 0) return ENOSPC;
  }
  return EIO;
}

}  // namespace

bool WriteImageFile(const Routines& m, MagickWand* wand, const std::string& path, std::string* why) {
  if (m.MagickGetNumberImages(wand) == 0) return fail(why, EINVAL, "there is no image to save");
  // The format its extension names, else the image's own.
  const std::string own = ImageFormat(m, wand);
  std::string format = extension_format(path);
  if (format.empty()) format = upper_case(own);
  if (format.empty()) return fail(why, EINVAL, "the name tells no format, and the image has none");
  if (!WritableFormat(m, format) || !m.MagickSetImageFormat(wand, format.c_str())) {
    m.MagickClearException(wand);
    return fail(why, EINVAL,
                format + " is not written here: the image library has no writer for it that a save may use");
  }
  // Written into the stream with no name: a writer that would make files
  // beside the name (a pixel cache, a video through another program) makes
  // them in the library's own folder, which the sweep empties.
  m.MagickSetImageFilename(wand, "");
  bool refused = false, empty = false, no_room = false;
  int write_error = 0;
  std::string reason;
  bool ok = false;
  {
    TemporarySweep sweep;
    ok = replace_file(path, [&](std::FILE* f) {
      refused = m.MagickWriteImageFile(wand, f) == 0;
      // The stream's own failure (a full disk) is the cause, whatever the
      // library then says of it ("unable to write file").
      if (std::ferror(f) || (!refused && std::fflush(f) != 0)) {
        write_error = stream_write_error(f);
        refused = false;
        return false;
      }
      if (refused) {
        no_room = FailedForRoom(m, wand);
        reason = no_room ? NoRoomCause(m, wand, uint64_t(m.MagickGetImageWidth(wand)) * m.MagickGetImageHeight(wand))
                         : LibraryReason(m, wand);
      }
      // A format whose writer puts nothing into the stream makes no file:
      // the old one stays.
      if (!refused && std::ftell(f) <= 0) refused = empty = true;
      return !refused;
    });
  }
  const int error = write_error != 0 ? write_error : errno;
  m.MagickSetImageFormat(wand, own.c_str());
  m.MagickClearException(wand);
  if (empty) return fail(why, EINVAL, format + " is not written here: its writer writes nothing");
  if (no_room)
    return fail(why, ENOMEM, "the image library has no room for what its " + format + " writer makes (" + reason + ")");
  if (refused)
    return fail(why, EINVAL,
                format + " is not written here: " + (reason.empty() ? "the image library's writer failed" : reason));
  // The cause as the system names it ("Not a regular file" for a FIFO or
  // a device in the file's place, which is never replaced).
  if (!ok) return fail(why, error, "cannot write " + path + ": " + host_error_text(error));
  return true;
}

uint64_t ImageSideLimit() { return gSideLimit.load(); }

bool ValidImageSize(uint64_t rows, uint64_t columns) {
  const uint64_t side = ImageSideLimit();
  return rows >= 1 && columns >= 1 && rows <= side && columns <= side && rows * columns <= kMaxImagePixels;
}

bool ByteCount(uint64_t rows, uint64_t columns, uint64_t bytes_each, uint64_t limit, uint64_t& out) {
  if (rows != 0 && columns > UINT64_MAX / rows) return false;
  const uint64_t pixels = rows * columns;
  if (bytes_each != 0 && pixels > UINT64_MAX / bytes_each) return false;
  out = pixels * bytes_each;
  return out <= limit;
}

bool ExportPixelWords(const Routines& m, MagickWand* wand, std::span<uint32_t> out) {
  const uint64_t rows = m.MagickGetImageHeight(wand), columns = m.MagickGetImageWidth(wand);
  uint64_t bytes = 0;
  if (!ByteCount(rows, columns, 3, uint64_t(out.size()) * 3, bytes) || rows * columns != out.size()) return false;
  if (bytes == 0) return true;
  std::vector<uint8_t> rgb(bytes);
  if (!m.MagickExportImagePixels(wand, 0, 0, columns, rows, "RGB", kCharPixel, rgb.data())) return false;
  for (size_t i = 0; i < out.size(); ++i) out[i] = PackPixel(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  return true;
}

namespace {

// Words as the library's bytes red, green, blue, opacity; false when the
// size is not valid or does not match.
bool rgbo_bytes(size_t rows, size_t columns, std::span<const uint32_t> words, std::vector<uint8_t>& rgbo) {
  uint64_t bytes = 0;
  if (!ValidImageSize(rows, columns) || !ByteCount(rows, columns, 4, uint64_t(words.size()) * 4, bytes) ||
      uint64_t(rows) * columns != words.size())
    return false;
  rgbo.resize(bytes);
  for (size_t i = 0; i < words.size(); ++i) {
    const uint32_t w = words[i];
    rgbo[4 * i] = uint8_t(w);
    rgbo[4 * i + 1] = uint8_t(w >> 8);
    rgbo[4 * i + 2] = uint8_t(w >> 16);
    rgbo[4 * i + 3] = uint8_t(w >> 24);
  }
  return true;
}

}  // namespace

ColourWand::ColourWand(const Routines& m, uint32_t word) : m_(m), wand(m.NewPixelWand()) {
  if (!wand) return;
  m.PixelSetRed(wand, double(word & 0xFF) / 255);
  m.PixelSetGreen(wand, double(word >> 8 & 0xFF) / 255);
  m.PixelSetBlue(wand, double(word >> 16 & 0xFF) / 255);
}

ColourWand::~ColourWand() {
  if (wand) m_.DestroyPixelWand(wand);
}

// Made with MagickNewImage, which destroys an image it cannot give pixels
// and answers false (the library's own constituting asserts on the image it
// has just destroyed, ending the process, when its caches are full or its
// policy refuses the size).
bool NewBlankImage(const Routines& m, MagickWand* wand, size_t rows, size_t columns, uint32_t colour) {
  if (!ValidImageSize(rows, columns)) return false;
  const ColourWand background(m, colour);
  if (!background.wand) return false;
  if (!m.MagickNewImage(wand, columns, rows, background.wand)) {
    m.MagickClearException(wand);
    return false;
  }
  // The format the library gives an image it makes from pixels.
  m.MagickSetImageFormat(wand, "MIFF");
  return true;
}

bool ConstitutePixelWords(const Routines& m, MagickWand* wand, size_t rows, size_t columns,
                          std::span<const uint32_t> words) {
  std::vector<uint8_t> rgbo;
  if (!rgbo_bytes(rows, columns, words, rgbo) || !NewBlankImage(m, wand, rows, columns, 0)) return false;
  if (m.MagickImportImagePixels(wand, 0, 0, columns, rows, "RGBO", kCharPixel, rgbo.data())) return true;
  m.MagickRemoveImage(wand);
  m.MagickClearException(wand);
  return false;
}

bool ImportPixelWords(const Routines& m, MagickWand* wand, size_t rows, size_t columns,
                      std::span<const uint32_t> words) {
  if (m.MagickGetNumberImages(wand) == 0 || m.MagickGetImageHeight(wand) != rows ||
      m.MagickGetImageWidth(wand) != columns)
    return false;
  std::vector<uint8_t> rgbo;
  return rgbo_bytes(rows, columns, words, rgbo) &&
         m.MagickImportImagePixels(wand, 0, 0, columns, rows, "RGBO", kCharPixel, rgbo.data()) != 0;
}

}  // namespace zolt::magick
