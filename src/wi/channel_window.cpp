// placeholder
#include "wi/host_channels.h"

namespace zolt {

// Reads and writes both return kChNonce and do nothing else.
ZOLT_CHANNEL_READ(mac_r1000_window) { return kChNonce; }
ZOLT_CHANNEL_WRITE(mac_w1000_window) { return kChNonce; }

}  // namespace zolt
