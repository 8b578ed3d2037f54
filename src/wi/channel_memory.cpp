// The host memory handles (sub-file 19) channel's platform halves: not served yet (24).
#include "wi/host_channels.h"

namespace zolt {

ZOLT_CHANNEL_READ(mac_r1000_memory) { return kChNonce; }
ZOLT_CHANNEL_WRITE(mac_w1000_memory) { return kChNonce; }

}  // namespace zolt
