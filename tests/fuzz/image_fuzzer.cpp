// libFuzzer target for the readers of image data from outside: the image
// control's JPEG marker walk and frame header, the PICT byte-order test, and
// the conversion of JPEG and PNG data into pictures (decoded only when the
// header's size is sound); the one road in of image files (formats, headers,
// GIF frames, WEBP chunks, the measure of compressed PNG chunks) and the decoding
// process's work on what it lets through (sizes announced before anything
// is decoded); the Image object's decoding process's work done here (the
// library's reading, its answer) and the session's taking of an answer,
// the input itself taken as one too; and the Image object's road through
// the image library, the input written as a file: an image read lies
// within the bounds, and the library leaves nothing in its temporary
// folder; and the decoding process's reading of its requests from its
// socket. Each answers a result, never touching
// memory outside the bytes it was given. Scratch files lie in a folder made
// under TMPDIR, removed at the end.
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "forms/image.h"
#include "host/helper_service.h"
#include "host/image_magick.h"
#include "host/image_files.h"
#include "host/magick_decoding.h"
#include "host/png_chunks.h"
#include "host/gif_frames.h"
#include "host/webp_images.h"
#include "platform/image_import.h"
#include "platform/pixbuf_decode.h"
#include "platform/picture.h"
#include "support/helper_requests.h"

namespace {

void remove_scratch();

// The folder of the input's file, and inside it the TMPDIR of the library's
// own temporary folder (pointed there at the start, before the library
// loads).
const std::string& scratch() {
  // On the heap, so that it outlives the exit handler that removes it.
  static const std::string& folder = *new std::string([] {
    std::string t = (std::filesystem::temp_directory_path() / "zolt-image-fuzz-XXXXXX").string();
    if (::mkdtemp(t.data()) == nullptr) std::abort();
    std::filesystem::create_directory(t + "/library");
    ::setenv("TMPDIR", (t + "/library").c_str(), 1);
    std::atexit(remove_scratch);
    return t;
  }());
  return folder;
}

void remove_scratch() {
  std::error_code ec;
  std::filesystem::remove_all(scratch(), ec);
}

// An answer taken into a wand (a file's from a pipe, or a transform's from
// shared memory, where what follows its end is none of it): what it makes
// lies within the bounds.
void take_answer(const zolt::magick::Routines& m, std::span<const uint8_t> answer, uint64_t declared_pixels,
                 zolt::magick::AnswerOf of = zolt::magick::AnswerOf::kFile) {
  using namespace zolt::magick;
  MagickWand* wand = NewWand(m);
  if (!wand) std::abort();
  DecodedAnswer taken(m, wand, declared_pixels, of);
  const bool took = of == AnswerOf::kFile ? taken.Take(answer) : taken.TakeFrom(answer);
  const size_t n = m.MagickGetNumberImages(wand);
  if (took && taken.Whole()) {
    if (n == 0 || n > zolt::kMaxImagesPerFile) std::abort();
    uint64_t pixels = 0;
    for (size_t i = 0; i < n; ++i) {
      m.MagickSetIteratorIndex(wand, ssize_t(i));
      pixels += uint64_t(m.MagickGetImageWidth(wand)) * m.MagickGetImageHeight(wand);
    }
    if (pixels > declared_pixels) std::abort();
  }
  m.DestroyMagickWand(wand);
}

// The decoding process's reading of its requests, the input the bytes of
// its socket (a descriptor passed with the first): each request read holds
// its input and at most the bound of its arguments (one whose header
// announces more, up to 4 GiB, is refused before room is made for it), and
// no descriptor is left open.
void read_requests(const uint8_t* data, size_t size) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
  // No more than the socket holds without a reader.
  size = std::min<size_t>(size, 100000);
  if (size > 0) {
    const int input = ::memfd_create("input", MFD_CLOEXEC);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool sent = zolt::test::send_passing(ends[1], bytes, input);
    if (input >= 0) ::close(input);
    if (!sent) std::abort();
  }
  ::close(ends[1]);
  for (zolt::HelperRequest request; zolt::ReadHelperRequest(ends[0], request);) {
    size_t bytes = 0;
    for (const std::string& a : request.args) bytes += a.size();
    if (request.input < 0 || bytes > zolt::kMostHelperRequest) std::abort();
    ::close(request.input);
  }
  ::close(ends[0]);
}

// The decoding process's work on what the one road lets through, its
// answer taken back; and the input taken as an answer.
void decode_with_library(const uint8_t* data, size_t size) {
  using namespace zolt::magick;
  std::string message;
  const Routines* m = Load(message);
  if (!m) return;
  const std::span<const uint8_t> input(data, size);
  take_answer(*m, input, zolt::kMaxImageFilePixels);
  take_answer(*m, input, zolt::kMaxImagePixels, AnswerOf::kTransform);
  zolt::DeclaredImages declared;
  if (!zolt::CheckLibraryImageBytes(input, declared)) return;
  if (declared.format == zolt::ImageFileFormat::kWebp &&
      (declared.largest_side > zolt::kMaxImageSide ||
       !zolt::ImageFileContentWithinLimits(declared.images, declared.pixels)))
    std::abort();
  std::vector<uint8_t> answer;
  const bool decoded = DecodeForAnswer(*m, input, zolt::MagickFormatName(declared.format),
                                       [&](const void* p, std::size_t n) {
                                         const auto* b = static_cast<const uint8_t*>(p);
                                         answer.insert(answer.end(), b, b + n);
                                         return answer.size() <= (std::size_t(1) << 30);
                                       });
  if (decoded) take_answer(*m, answer, declared.pixels);
}

void read_with_library(const uint8_t* data, size_t size) {
  using namespace zolt::magick;
  const std::string& folder = scratch();
  std::string message;
  const Routines* m = Load(message);
  if (!m) return;  // no library here: nothing to try
  // The first byte chooses the format hint the name gives.
  static const char* const kNames[] = {"in.png", "in.gif", "in.jpg", "in.bmp", "in", "in.ico", "in.tga", "in.tif"};
  const std::string path = folder + "/" + kNames[size ? data[0] % 8 : 0];
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  MagickWand* wand = NewWand(*m);
  if (!wand) std::abort();
  if (ReadImageFile(*m, wand, path)) {
    const size_t n = m->MagickGetNumberImages(wand);
    if (n == 0 || n > kMaxImagesPerFile) std::abort();
    uint64_t pixels = 0;
    for (size_t i = 0; i < n; ++i) {
      m->MagickSetIteratorIndex(wand, ssize_t(i));
      const uint64_t w = m->MagickGetImageWidth(wand), h = m->MagickGetImageHeight(wand);
      if (!zolt::ImageFileSizeWithinLimits(w, h)) std::abort();
      pixels += w * h;
    }
    if (pixels > zolt::kMaxImageFilePixels) std::abort();
  }
  m->DestroyMagickWand(wand);
  std::filesystem::remove(path);
  // The library's own folder (inside TMPDIR) holds nothing after a read,
  // and TMPDIR nothing else. The library made its folder in the TMPDIR
  // looked at here: one it made elsewhere (had it loaded before TMPDIR
  // pointed here) would leave this look at a folder nothing writes.
  const std::string own = TemporaryFolder();
  if (!own.empty() && std::filesystem::path(own).parent_path() != folder + "/library") std::abort();
  if (!own.empty() && !std::filesystem::is_empty(own)) std::abort();
  for (const auto& e : std::filesystem::directory_iterator(folder + "/library"))
    if (e.path().string() != own) std::abort();
}

}  // namespace

// Before any input: TMPDIR points at the scratch folder before anything
// loads the image library, which makes its own folder there once.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scratch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zolt;
  // Exactly as long as the input, so that a read past it is caught.
  std::vector<uint8_t> bytes(data, data + size);
  Rect bounds;
  TImage::GetJPEGBounds(bytes, &bounds);
  TImage::IsWordSwappedPICT(std::span<const uint8_t>(data, size));
  bytes.assign(data, data + size);
  if (PicHandle p = TImage::ConvertJPEGToPICT(bytes)) KillPicture(p);
  if (PicHandle p = TImage::ConvertPNGToPICT(std::span<const uint8_t>(data, size))) KillPicture(p);
  const std::span<const uint8_t> input(data, size);
  CompressedChunksWithinBound(input, std::size_t(1) << 16);
  CountGifFrames(input);
  WebpImages webp;
  ReadWebpImages(input, kMaxImagesPerFile, webp);
  // The one road in, then the decoding process's own work done here (the
  // process runs the same code): an image decoded lies within the bounds
  // and what the headers declared.
  DeclaredImages declared;
  if (CheckImageBytes(input, declared)) {
    if (!ImageFileContentWithinLimits(declared.images, declared.pixels)) std::abort();
    uint64_t rows = 0, width = 0, height = 0;
    const bool decoded = DecodeWithPixbuf(
        input, PixbufFormatName(declared.format), declared.pixels,
        [&](uint32_t w, uint32_t h) {
          width = w;
          height = h;
          return true;
        },
        [&](std::span<const uint32_t> row) { return row.size() == width && ++rows <= height; });
    if (decoded && (rows != height || !ImageFileSizeWithinLimits(width, height) || width * height > declared.pixels))
      std::abort();
  }
  decode_with_library(data, size);
  read_with_library(data, size);
  read_requests(data, size);
  return 0;
}
