// placeholder
#include "wi/host_channels.h"

namespace zolt {

// Reads and writes alike answer kChNonce without touching their arguments.
ZOLT_CHANNEL_READ(mac_r1000_funckeys) { return kChNonce; }
ZOLT_CHANNEL_WRITE(mac_w1000_funckeys) { return kChNonce; }

}  // namespace zolt
