// libFuzzer target for the HTTP reply reader: the first byte picks a HEAD or
// GET reply and where the bytes are cut into pieces; the reader either
// fails with a NetError or completes within its body limit.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/http_reply.h"
#include "net/net_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zolt::net;
  if (size == 0) return 0;
  const bool head = data[0] & 1;
  const size_t piece = 1 + (data[0] >> 1);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  constexpr size_t kLimit = 4096;
  HttpReplyReader reader(head, kLimit);
  try {
    for (size_t at = 0; at < bytes.size() && !reader.Done(); at += piece) reader.Feed(bytes.substr(at, piece));
    if (!reader.Done()) reader.Close();
    if (reader.Body().size() > kLimit) std::abort();
  } catch (const NetError&) {
  }
  return 0;
}
