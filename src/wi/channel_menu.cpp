// placeholder
#include "wi/host_channels.h"

namespace zolt {

// Reads and writes answer kChNonce, and restoring the menu bar reports 0.
ZOLT_CHANNEL_READ(mac_r1000_menu) { return kChNonce; }
ZOLT_CHANNEL_WRITE(mac_w1000_menu) { return kChNonce; }
int mac_restore_menu_bar() { return 0; }

}  // namespace zolt
