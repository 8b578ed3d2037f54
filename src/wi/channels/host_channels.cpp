// The host channel entry points: each hands its arguments to its channel's
// platform half; the registration of all of them with the task's table;
// channel work run on the main thread.
#include "wi/channels/host_channels.h"

#include "task/apl_task.h"
#include "task/host_channels.h"

namespace zolt {

#define ZOLT_FORWARD_READ(entry, half) \
  ZOLT_CHANNEL_READ(entry) { return half(subcode, a, b, text, textlength, result, space); }
#define ZOLT_FORWARD_WRITE(entry, half) \
  ZOLT_CHANNEL_WRITE(entry) { return half(subcode, a, b, text, textlength, value); }

ZOLT_FORWARD_READ(r1000_misc, mac_r1000_misc)
ZOLT_FORWARD_WRITE(w1000_misc, mac_w1000_misc)
ZOLT_FORWARD_READ(r1000_menu, mac_r1000_menu)
ZOLT_FORWARD_WRITE(w1000_menu, mac_w1000_menu)
ZOLT_FORWARD_READ(r1000_arbio, mac_r1000_arbio)
ZOLT_FORWARD_WRITE(w1000_arbio, mac_w1000_arbio)
ZOLT_FORWARD_READ(r1000_clip, mac_r1000_clip)
ZOLT_FORWARD_WRITE(w1000_clip, mac_w1000_clip)
ZOLT_FORWARD_READ(r1000_window, mac_r1000_window)
ZOLT_FORWARD_WRITE(w1000_window, mac_w1000_window)
ZOLT_FORWARD_READ(r1000_funckeys, mac_r1000_funckeys)
ZOLT_FORWARD_WRITE(w1000_funckeys, mac_w1000_funckeys)
ZOLT_FORWARD_READ(r1000_resource, mac_r1000_resource)
ZOLT_FORWARD_WRITE(w1000_resource, mac_w1000_resource)
ZOLT_FORWARD_READ(r1000_dialog, mac_r1000_memory)
ZOLT_FORWARD_WRITE(w1000_dialog, mac_w1000_memory)

// Graphics and the file chooser have no service.
ZOLT_CHANNEL_READ(r1000_graphics) { return kChNonce; }
ZOLT_CHANNEL_WRITE(w1000_graphics) { return kChNonce; }
ZOLT_CHANNEL_READ(r1000_choosefile) { return kChNonce; }
ZOLT_CHANNEL_WRITE(w1000_choosefile) { return kChNonce; }

namespace {

void restore_menus_on_clear(APLTask*) { mac_restore_menu_bar(); }

}  // namespace

bool on_main(APLTask* t, const std::function<void()>& work) {
  if (t) return t->RunOnMainThread(work);
  try {
    work();
    return true;
  } catch (...) {
    return false;
  }
}

void RegisterHostChannels() {
  // Sub-file, entries, and whether reads and writes flush the session
  // output first.
  RegisterHostChannel(1, {r1000_misc, w1000_misc, false, true});
  RegisterHostChannel(2, {r1000_menu, w1000_menu, false, true});
  RegisterHostChannel(3, {r1000_arbio, w1000_arbio, true, true});
  RegisterHostChannel(4, {r1000_clip, w1000_clip, false, false});
  RegisterHostChannel(5, {r1000_window, w1000_window, true, true});
  RegisterHostChannel(8, {r1000_funckeys, w1000_funckeys, false, false});
  RegisterHostChannel(13, {r1000_graphics, w1000_graphics, false, false});
  RegisterHostChannel(16, {r1000_choosefile, w1000_choosefile, false, false});
  RegisterHostChannel(18, {r1000_resource, w1000_resource, false, false});
  RegisterHostChannel(19, {r1000_dialog, w1000_dialog, false, false});
  AddChannelTidy(restore_menus_on_clear);
}

}  // namespace zolt
