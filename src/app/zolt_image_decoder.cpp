// zolt-image-decoder (<root>/lib/zolt/): decodes one image file for the
// process that started it, so that whatever the decoding library does with
// a hostile file (GLib ends the process when an allocation fails;
// ImageMagick takes time or memory in phases nothing can stop) ends only
// this process. Arguments: gdk-pixbuf's loader's name and the most pixels
// the image may have, whose answer is "ZIMG", the width and the height (32
// bits each, in this machine's order), then the pixels, 0x00RRGGBB, row by
// row; or "magick", ImageMagick's name of the format and a temporary folder
// (empty: TMPDIR), whose answer is the images the library read
// (host/magick_decoding.h). Its standard input is the file's bytes (a
// sealed memory file). Or "transforms" and a temporary folder: it is kept
// running (host/helper_service.h), its standard input a socket on which
// each request is a transform (host/magick_transforms.h: its name, the
// background colour word and its numbers) with the image handed over (a
// memory shared with the session, the library's own answer of it), and
// whose answer is the image the transform makes of it, in that memory. It
// limits its own memory, files and time first (for each request, in the
// second case), and ends when its parent does.
#include <malloc.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/address_sanitizer.h"
#include "host/file_size_signal.h"
#include "host/helper_service.h"
#include "host/image_files.h"
#include "host/image_limits.h"
#include "host/image_magick.h"
#include "host/magick_decoding.h"
#include "host/shared_memory.h"
#include "platform/pixbuf_decode.h"


namespace {

// Memory this process may map besides twice its input (a loader that keeps
// the whole file, as the TIFF loader does): the libraries, the image
// (kMaxDecodedImageBytes) and a decoder's own buffers (a progressive JPEG
// keeps its coefficients, two bytes a sample).
constexpr uint64_t kAddressSpaceBesidesInput = uint64_t(768) << 20;
// For ImageMagick: the library and its coders, its pixel caches in memory
// (its memory limit), the copy it makes of a file, its threads' stacks.
constexpr uint64_t kMagickAddressSpaceBesidesInput = uint64_t(1536) << 20;
// The largest file it may write besides the size of its input (a copy of
// the bytes for a reader that takes a file): a pixel cache on disk, which
// it needs when a reader changes an image's kind once it has its pixels
// (the old cache and the new one together pass its memory).
constexpr uint64_t kMagickFilesBesidesInput = uint64_t(256) << 20;

bool write_all(const void* data, std::size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(1, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= std::size_t(n);
  }
  return true;
}

bool known_loader(std::string_view name) {
  for (std::string_view known : {"png", "jpeg", "gif", "bmp", "tiff", "ico", "pnm", "tga"})
    if (name == known) return true;
  return false;
}

void limit_self(uint64_t input_size, uint64_t besides_input, uint64_t files,
                rlim_t processor_seconds = rlim_t(zolt::kImageReadSeconds) * 2) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The last bound of a process its parent no longer ends: twice the read's
  // bound in processor time (its parent ends it by the clock, and a loaded
  // machine lends a decoding no processor time it did not use).
  const rlimit computing{processor_seconds, processor_seconds + 1};
  ::setrlimit(RLIMIT_CPU, &computing);
#if defined(ZOLT_ADDRESS_SANITIZER)
  (void)input_size;
  (void)besides_input;
#else
  const rlimit space{2 * input_size + besides_input, 2 * input_size + besides_input};
  ::setrlimit(RLIMIT_AS, &space);
#endif
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  const rlimit written{files, files};
  ::setrlimit(RLIMIT_FSIZE, &written);
}

// The size of an input (a sealed memory file) of at most `most` bytes, 0
// when it is none.
uint64_t descriptor_size(int fd, uint64_t most) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || uint64_t(st.st_size) > most) return 0;
  return uint64_t(st.st_size);
}
uint64_t input_size(uint64_t most = zolt::kMaxImageFileSize) { return descriptor_size(0, most); }

#if !defined(ZOLT_ADDRESS_SANITIZER)
// The address space the process maps now, in bytes.
uint64_t mapped_bytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  unsigned long long pages = 0;
  if (f) {
    if (std::fscanf(f, "%llu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return uint64_t(pages) * uint64_t(::sysconf(_SC_PAGESIZE));
}
#endif

// A limit of the process set to `value`, within its hard limit.
void set_soft(int resource, uint64_t value) {
  rlimit limit{};
  ::getrlimit(resource, &limit);
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, rlim_t(value));
  ::setrlimit(resource, &limit);
}

// The most an image handed to a transform takes.
constexpr uint64_t kMostTransformInput = zolt::magick::kMostTransformAnswer;

bool known_magick_format(std::string_view name) {
  for (int f = int(zolt::ImageFileFormat::kPng); f <= int(zolt::ImageFileFormat::kPict); ++f)
    if (name == zolt::MagickFormatName(zolt::ImageFileFormat(f))) return true;
  return false;
}

// ImageMagick's work: the library loaded (its temporary folder, and its
// caches on disk, in the one given), the answer written as it goes.
int decode_with_magick(const char* format, const char* folder) {
  const uint64_t size = input_size();
  if (size == 0) return 2;
  limit_self(size, kMagickAddressSpaceBesidesInput, size + kMagickFilesBesidesInput);
  if (*folder) ::setenv("TMPDIR", folder, 1);
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, 0, 0);
  if (mapped == MAP_FAILED) return 3;
  std::string message;
  const zolt::magick::Routines* m = zolt::magick::Load(message);
  if (!m) return 3;
  const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(mapped), size);
  return zolt::magick::DecodeForAnswer(*m, bytes, format, write_all) ? 0 : 1;
}

// Transforms, one for each request on the socket that is its standard
// input: the library loaded once (its temporary folder, and its caches on
// disk, in the one given), each image handed over transformed and the
// image it makes answered, within bounds set for that request:
// memory and files for the size of its image, processor time from what was
// used before it.
int serve_transforms(const char* folder) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  // The most any request may be given (its soft limits are set below them).
  const auto hold_hard = [](int resource, uint64_t most) {
    rlimit limit{};
    ::getrlimit(resource, &limit);
    limit.rlim_max = std::min<rlim_t>(limit.rlim_max, rlim_t(most));
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(resource, &limit);
  };
#if !defined(ZOLT_ADDRESS_SANITIZER)
  hold_hard(RLIMIT_AS, 2 * kMostTransformInput + kMagickAddressSpaceBesidesInput);
#endif
  hold_hard(RLIMIT_FSIZE, kMostTransformInput + kMagickFilesBesidesInput);
  // Memory freed stays for the next request (its pages touched again, not
  // taken anew, which would cost each request its images' first touch):
  // blocks of up to 32 MB come from the heap, which keeps up to 256 MB.
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
  if (*folder) ::setenv("TMPDIR", folder, 1);
  std::string message;
  const zolt::magick::Routines* m = zolt::magick::Load(message);
  if (!m) return 3;
  const long processors = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
  zolt::SharedRoom room;
  for (;;) {
    zolt::HelperRequest request;
    if (!zolt::ReadHelperRequest(0, request)) return 0;
    zolt::magick::TransformSpec spec;
    bool served = false;
    const int input = request.input;
    uint64_t size = 0;
    if (zolt::magick::TransformFromArguments(request.args, spec) &&
        (size = descriptor_size(input, kMostTransformInput)) != 0) {
      // Its processor time: twice the bound on every processor (the
      // library's threads count together) beyond what was used before.
      rusage used{};
      ::getrusage(RUSAGE_SELF, &used);
      const rlim_t before = rlim_t(used.ru_utime.tv_sec + used.ru_stime.tv_sec + 1);
      set_soft(RLIMIT_CPU, before + rlim_t(zolt::magick::kTimeLimitSeconds) * 2 * rlim_t(processors));
#if !defined(ZOLT_ADDRESS_SANITIZER)
      // Beside what it holds now (the library, and memory kept from the
      // requests before, which this one may use again).
      set_soft(RLIMIT_AS, mapped_bytes() + 2 * size + kMagickAddressSpaceBesidesInput);
#endif
      set_soft(RLIMIT_FSIZE, size + kMagickFilesBesidesInput);
      zolt::HelperAnswerStream answer(0);
      // The image handed over lies in memory shared with the session, kept
      // mapped from one request to the next; the image it makes goes into
      // that memory too once the one handed over is taken (into a larger
      // memory file made in its place when it does not fit, within the
      // bound of an image made from APL: the limit on files, for the
      // library's caches until then, is raised to its size), which is
      // passed back.
      const std::span<uint8_t> handed = room.Adopt(input, kMostTransformInput);
      // Whether the image went there (not a refusal or a lack of room,
      // which the stream says).
      bool in_memory = false;
      const auto made = [&](uint64_t bytes) {
        if (bytes > kMostTransformInput) return std::span<uint8_t>();
        rlimit files{};
        ::getrlimit(RLIMIT_FSIZE, &files);
        if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < bytes) set_soft(RLIMIT_FSIZE, bytes);
        const std::span<uint8_t> into = room.Make(bytes);
        in_memory = !into.empty();
        return into;
      };
      const auto write = [&](const void* data, std::size_t n) { return answer.Write(data, n); };
      served = !handed.empty() && zolt::magick::TransformForAnswer(*m, handed, spec, write, made);
      if (served && in_memory) {
        const uint32_t mark[2] = {zolt::magick::kMagickInMemoryMark, 0};
        served = room.fd() >= 0 && answer.Pass(room.fd(), mark, sizeof mark);
      }
      room.Trim(zolt::magick::kKeptTransformRoom);
      if (!answer.End(served)) return 0;
    } else {
      ::close(input);
      if (!zolt::HelperAnswerStream(0).End(false)) return 0;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the limits it sets itself fails; it does not end it.
  zolt::ignore_file_size_signal();
  if (argc == 4 && std::string_view(argv[1]) == "magick" && known_magick_format(argv[2])) {
    // Without the library's clean-up: what it holds goes with the process.
    ::_exit(decode_with_magick(argv[2], argv[3]));
  }
  if (argc == 3 && std::string_view(argv[1]) == "transforms") ::_exit(serve_transforms(argv[2]));
  if (argc != 3 || !known_loader(argv[1])) return 2;
  char* end = nullptr;
  const uint64_t max_pixels = std::strtoull(argv[2], &end, 10);
  if (*end != '\0' || max_pixels == 0 || max_pixels > zolt::kMaxImageFilePixels) return 2;
  const std::size_t size = input_size();
  if (size == 0) return 2;
  limit_self(size, kAddressSpaceBesidesInput, 0);
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, 0, 0);
  if (mapped == MAP_FAILED) return 3;
  const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(mapped), size);
  const bool ok = zolt::DecodeWithPixbuf(
      bytes, argv[1], max_pixels,
      [](uint32_t width, uint32_t height) {
        const uint32_t head[3] = {zolt::kDecodedImageMark, width, height};
        return write_all(head, sizeof head);
      },
      [](std::span<const uint32_t> row) { return write_all(row.data(), row.size_bytes()); });
  // Without the library's clean-up: what it holds goes with the process.
  ::_exit(ok ? 0 : 1);
}
