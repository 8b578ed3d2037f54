// The MagickWand binding: loading, files through streams, pixel words.
#include "host/image_magick.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "host/host_utils.h"
#include "host/library_loading.h"
#include "host/replacement_file.h"

namespace zolt::magick {

namespace {

std::mutex gMutex;
LibHandle gLibrary = nullptr;
Routines gRoutines;
std::string gName = kLibraryName;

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

bool ReadImageFile(const Routines& m, MagickWand* wand, const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = err;
    return false;
  }
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return false;
  }
  m.MagickSetFilename(wand, FormatHint(path).c_str());
  const bool ok = m.MagickReadImageFile(wand, f) != 0;
  std::fclose(f);
  // The wand keeps no name of ours.
  m.MagickSetFilename(wand, "");
  if (!ok) {
    m.MagickClearException(wand);
    errno = EINVAL;
  }
  return ok;
}

bool WriteImageFile(const Routines& m, MagickWand* wand, const std::string& path) {
  if (m.MagickGetNumberImages(wand) == 0) {
    errno = EINVAL;
    return false;
  }
  const std::string hint = FormatHint(path);
  bool refused = false;
  const bool ok = replace_file(path, [&](std::FILE* f) {
    m.MagickSetImageFilename(wand, hint.c_str());
    refused = m.MagickWriteImageFile(wand, f) == 0;
    m.MagickSetImageFilename(wand, "");
    return !refused;
  });
  if (refused) {
    m.MagickClearException(wand);
    errno = EINVAL;
  }
  return ok;
}

bool ValidImageSize(uint64_t rows, uint64_t columns) {
  return rows >= 1 && columns >= 1 && rows <= kMaxImageSide && columns <= kMaxImageSide;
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

bool ConstitutePixelWords(const Routines& m, MagickWand* wand, size_t rows, size_t columns,
                          std::span<const uint32_t> words) {
  std::vector<uint8_t> rgbo;
  return rgbo_bytes(rows, columns, words, rgbo) &&
         m.MagickConstituteImage(wand, columns, rows, "RGBO", kCharPixel, rgbo.data()) != 0;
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
