// The boxed-display bridge.
#include "interp/workspace/display_bridge.h"

#include <cstring>
#include <mutex>

#include "interp/kernel/errors.h"

namespace zolt {

namespace {

std::mutex builder_mutex;
DisplayBuilder& builder() {
  static DisplayBuilder b;
  return b;
}

}  // namespace

void set_display_builder(DisplayBuilder b) {
  std::lock_guard<std::mutex> lock(builder_mutex);
  builder() = std::move(b);
}

int get_apl_display(wsoff value, wsoff buffer, uint32_t room, Ws& ws) {
  DisplayBuilder b;
  {
    std::lock_guard<std::mutex> lock(builder_mutex);
    b = builder();
  }
  if (!b) return E_NONCE;
  std::vector<uint8_t> image;
  const int status = b(value, image, ws);
  if (status != 0) return status;
  if (image.size() >= room) return E_WSFULL;
  std::memcpy(ws.p(buffer), image.data(), image.size());
  return 0;
}

}  // namespace zolt
