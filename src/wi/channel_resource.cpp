// The resources (sub-file 18) channel's platform halves: not served yet (24).
#include "wi/host_channels.h"

namespace zolt {

ZOLT_CHANNEL_READ(mac_r1000_resource) { return kChNonce; }
ZOLT_CHANNEL_WRITE(mac_w1000_resource) { return kChNonce; }

}  // namespace zolt
