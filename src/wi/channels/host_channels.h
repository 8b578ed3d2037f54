// The host channel entry points of pseudo-file 1000: for each served
// sub-file a read entry r1000_<channel> and a write entry w1000_<channel>,
// which hand their arguments unchanged to the channel's platform half
// mac_r1000_<channel> or mac_w1000_<channel> and answer what it answers
// (0, or an APL error number). Each channel's halves live in a file of their
// own (channel_<name>.cpp). RegisterHostChannels puts the entries in the
// task's table (task/host_channels.h) with the channels that flush the
// task's session output first.
//
// Arguments of every entry: the subcode, the two numbers a and b, the
// task's channel text (the 1792-byte text area of sub-file 6) and its
// length, then the result space and its size in bytes (reads) or the value
// (writes, a value image). Results are built in place as value images
// (host/arg_helpers.h); characters cross in the internal code.
#pragma once

#include <cstdint>
#include <functional>

namespace zolt {

// Error numbers of the channels.
enum ChannelError : int {
  kChOk = 0,
  kChWsFull = 4,       // the result does not fit, or a host block cannot be had
  kChDomain = 12,      // a wrong value, or an object that lacks what is needed
  kChRank = 16,
  kChLength = 20,      // a wrong count, or a text too long for its field
  kChNonce = 24,       // no such subcode, or no such service on this host
  kChValue = 28,       // a variable named in a toolbox call does not exist
  kChFileIO = 68,      // a device, allocation or resource operation failed
  kChNotFound = 88,    // no such window, menu or resource
};

// The two signatures (a half need not use every argument).
#define ZOLT_CHANNEL_READ(name)                                                                         \
  int name([[maybe_unused]] int32_t subcode, [[maybe_unused]] int32_t a, [[maybe_unused]] int32_t b,     \
           [[maybe_unused]] uint8_t* text, [[maybe_unused]] int32_t textlength,                         \
           [[maybe_unused]] uint8_t* result, [[maybe_unused]] int32_t space)
#define ZOLT_CHANNEL_WRITE(name)                                                                        \
  int name([[maybe_unused]] int32_t subcode, [[maybe_unused]] int32_t a, [[maybe_unused]] int32_t b,     \
           [[maybe_unused]] uint8_t* text, [[maybe_unused]] int32_t textlength,                         \
           [[maybe_unused]] const uint8_t* value)

// The entry points (sub-file: channel).
ZOLT_CHANNEL_READ(r1000_misc);        // 1 miscellaneous host services
ZOLT_CHANNEL_WRITE(w1000_misc);
ZOLT_CHANNEL_READ(r1000_menu);        // 2 menus
ZOLT_CHANNEL_WRITE(w1000_menu);
ZOLT_CHANNEL_READ(r1000_arbio);       // 3 serial line
ZOLT_CHANNEL_WRITE(w1000_arbio);
ZOLT_CHANNEL_READ(r1000_clip);        // 4 clipboard
ZOLT_CHANNEL_WRITE(w1000_clip);
ZOLT_CHANNEL_READ(r1000_window);      // 5 windows
ZOLT_CHANNEL_WRITE(w1000_window);
ZOLT_CHANNEL_READ(r1000_funckeys);    // 8 function keys
ZOLT_CHANNEL_WRITE(w1000_funckeys);
ZOLT_CHANNEL_READ(r1000_graphics);    // 13 graphics: 24
ZOLT_CHANNEL_WRITE(w1000_graphics);
ZOLT_CHANNEL_READ(r1000_choosefile);  // 16 file chooser: 24
ZOLT_CHANNEL_WRITE(w1000_choosefile);
ZOLT_CHANNEL_READ(r1000_resource);    // 18 resources
ZOLT_CHANNEL_WRITE(w1000_resource);
ZOLT_CHANNEL_READ(r1000_dialog);      // 19 host memory
ZOLT_CHANNEL_WRITE(w1000_dialog);

// The platform halves, one pair per channel file.
ZOLT_CHANNEL_READ(mac_r1000_misc);        // channel_misc.cpp
ZOLT_CHANNEL_WRITE(mac_w1000_misc);
ZOLT_CHANNEL_READ(mac_r1000_menu);        // channel_menu.cpp
ZOLT_CHANNEL_WRITE(mac_w1000_menu);
ZOLT_CHANNEL_READ(mac_r1000_arbio);       // channel_serial.cpp
ZOLT_CHANNEL_WRITE(mac_w1000_arbio);
ZOLT_CHANNEL_READ(mac_r1000_clip);        // channel_clipboard.cpp
ZOLT_CHANNEL_WRITE(mac_w1000_clip);
ZOLT_CHANNEL_READ(mac_r1000_window);      // channel_window.cpp
ZOLT_CHANNEL_WRITE(mac_w1000_window);
ZOLT_CHANNEL_READ(mac_r1000_funckeys);    // channel_fkeys.cpp
ZOLT_CHANNEL_WRITE(mac_w1000_funckeys);
ZOLT_CHANNEL_READ(mac_r1000_resource);    // channel_resource.cpp
ZOLT_CHANNEL_WRITE(mac_w1000_resource);
ZOLT_CHANNEL_READ(mac_r1000_memory);      // channel_memory.cpp
ZOLT_CHANNEL_WRITE(mac_w1000_memory);

// Clear-time tidying of the menu channel (the standard menu bar back).
int mac_restore_menu_bar();

// Registers every entry point above with the task's channel table, and the
// menu bar's restoring at )CLEAR.
void RegisterHostChannels();

class APLTask;
// Runs a channel's work on windows or menus on the main thread (the task's
// hand-off; in place without a task); false when the work failed with an
// exception.
bool on_main(APLTask* t, const std::function<void()>& work);

}  // namespace zolt
