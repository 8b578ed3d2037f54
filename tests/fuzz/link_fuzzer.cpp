// libFuzzer target for the link's packet reader: the bytes after the first
// come from a peer over a socket pair, read packet by packet (the first
// byte picks the bound of the first, as a requester of a value sets it)
// until the link refuses them or they end; each packet taken has every
// parameter read. No input crashes the reader, holds more than what came,
// or leaves a parameter read outside its packet.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <thread>

#include "task/apl_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  int s[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, s) != 0) return 0;
  zolt::APLLink reader;
  reader.Adopt(s[1]);
  std::thread writer([&] {
    for (size_t at = 1; at < size;) {
      const ssize_t k = ::send(s[0], data + at, size - at, MSG_NOSIGNAL);
      if (k <= 0) break;
      at += size_t(k);
    }
    ::shutdown(s[0], SHUT_WR);
  });
  static constexpr uint64_t kBounds[] = {0, 64, 4096, 1u << 20};
  const uint64_t bound = kBounds[data[0] % 4];
  try {
    if (bound != 0) reader.BoundAnswer(bound);
    for (;;) {
      zolt::CSCommand* c = reader.AwaitCommand();
      for (int i = 0; i < c->parameters(); ++i) {
        try {
          uint32_t n = 0;
          uint8_t out[64];
          switch ((data[0] >> 2) % 5) {
            case 0: (void)reader.GetIntegerData(i); break;
            case 1: (void)reader.GetDoubleData(i); break;
            case 2:
              if (const char* t = reader.GetCStringData(i)) (void)std::strlen(t);
              break;
            case 3: (void)reader.GetBlobData(i, &n); break;
            default: (void)reader.TransferWSEntry(i, out, sizeof out); break;
          }
        } catch (const zolt::LinkError&) {
          // A parameter of another type.
        }
      }
    }
  } catch (const zolt::LinkError&) {
    // Refused, or the bytes ended.
  }
  ::shutdown(s[1], SHUT_RDWR);
  writer.join();
  ::close(s[0]);
  return 0;
}
