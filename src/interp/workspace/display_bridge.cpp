// The boxed-display bridge.
#include "interp/workspace/display_bridge.h"

#include <cstring>

#include "interp/kernel/errors.h"
#include "interp/sysfn/boxed_display.h"

namespace zolt {

int get_apl_display(wsoff value, wsoff buffer, uint32_t room, Ws& ws) {
  int status = 0;
  const Picture picture = apl_display(value, status, ws);
  if (!picture) return status;
  const uint32_t size = picture_size(picture.get());
  // A picture of exactly `room` bytes is refused too: with room 100, the largest size copied is
  // 99. On refusal nothing is copied here.
  if (size >= room) return E_WSFULL;
  std::memcpy(ws.p(buffer), picture.get(), size);
  return 0;
}

}  // namespace zolt
