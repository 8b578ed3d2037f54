// zolt-image-decoder (<root>/lib/zolt/): decodes one image for the process
// that started it, so that whatever the decoding library does with a
// hostile file (GLib ends the process when an allocation fails) ends only
// this process. Arguments: the loader's name and the most pixels the image
// may have. Its standard input is the image's bytes (a sealed memory file);
// its standard output the answer: "ZIMG", the width and the height (32 bits
// each, in this machine's order), then the pixels, 0x00RRGGBB, row by row.
// It limits its own memory and time first, and ends when its parent does.
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "host/image_limits.h"
#include "platform/pixbuf_decode.h"

// Built with the address sanitizer (which reserves terabytes of address
// space, so that no limit on it can be set)?
#if defined(__SANITIZE_ADDRESS__)
#define ZOLT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOLT_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

// Memory this process may map besides twice its input (a loader that keeps
// the whole file, as the TIFF loader does): the libraries, the image
// (kMaxDecodedImageBytes) and a decoder's own buffers (a progressive JPEG
// keeps its coefficients, two bytes a sample).
constexpr uint64_t kAddressSpaceBesidesInput = uint64_t(768) << 20;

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

void limit_self(uint64_t input_size) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // An orphan's last bound: its parent ends it long before.
  ::alarm(unsigned(zolt::kImageReadSeconds) * 2);
#if defined(ZOLT_ADDRESS_SANITIZER)
  (void)input_size;
#else
  const rlimit space{2 * input_size + kAddressSpaceBesidesInput, 2 * input_size + kAddressSpaceBesidesInput};
  ::setrlimit(RLIMIT_AS, &space);
#endif
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || !known_loader(argv[1])) return 2;
  char* end = nullptr;
  const uint64_t max_pixels = std::strtoull(argv[2], &end, 10);
  if (*end != '\0' || max_pixels == 0 || max_pixels > zolt::kMaxImageFilePixels) return 2;
  struct stat st {};
  if (::fstat(0, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
      uint64_t(st.st_size) > zolt::kMaxImageFileSize)
    return 2;
  const std::size_t size = std::size_t(st.st_size);
  limit_self(size);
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
