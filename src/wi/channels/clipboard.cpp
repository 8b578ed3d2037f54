// The clipboard channel: the subcode chooses the flavour; the system
// object's clipboard routines do the work.
#include "wi/channels/clipboard.h"

#include "wi/channels/host_channels.h"
#include "wi/core/qwi_clipboard.h"

namespace zolt {

namespace {

bool flavour_of(int32_t subcode, FlavorType& flavour) {
  if (subcode == 1) flavour = kScrapFlavorTypeText;
  else if (subcode == 2) flavour = kScrapFlavorTypePicture;
  else return false;
  return true;
}

}  // namespace

int clipboard_read(int32_t subcode, uint8_t* result, int32_t space) {
  FlavorType flavour;
  if (!flavour_of(subcode, flavour)) return 24;
  return mac_read_clipboard(flavour, result, space);
}

int clipboard_write(int32_t subcode, const uint8_t* value) {
  FlavorType flavour;
  if (!flavour_of(subcode, flavour)) return 24;
  return mac_write_clipboard(flavour, value);
}

ZOLT_CHANNEL_READ(mac_r1000_clip) { return clipboard_read(subcode, result, space); }
ZOLT_CHANNEL_WRITE(mac_w1000_clip) { return clipboard_write(subcode, value); }

}  // namespace zolt
