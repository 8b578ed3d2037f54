// The host channels of pseudo-file 1000 as the task reaches them: a table
// of entry points by sub-file, filled by the layer that serves each channel
// (RegisterHostChannel), through which the interpreter's reads and writes of
// sub-files 1 to 5, 8, 13, 16, 18 and 19 pass on the task's own thread. A
// sub-file without entry points answers 24. The table flushes the task's
// session output first for the channels registered so, and runs the
// channels' clear-time tidying when the workspace is cleared.
#pragma once

#include <cstdint>

namespace zolt {

class APLTask;
struct ClientTaskVars;

// A read: the subcode, the two arguments, the channel text and its length,
// the result space and its size in bytes; 0 or an error number.
using ChannelRead = int (*)(int32_t subcode, int32_t a, int32_t b, uint8_t* text, int32_t textlength,
                            uint8_t* result, int32_t space);
// A write: the same with the value (a value image).
using ChannelWrite = int (*)(int32_t subcode, int32_t a, int32_t b, uint8_t* text, int32_t textlength,
                             const uint8_t* value);

struct HostChannel {
  ChannelRead read = nullptr;
  ChannelWrite write = nullptr;
  // Whether the task's pending session output goes out before a read or a
  // write acts.
  bool flush_read = false;
  bool flush_write = false;
};

// Sets the entry points of sub-file 0 to 21 (others are ignored).
void RegisterHostChannel(int32_t subfile, const HostChannel& channel);
// Called when a sub-file without entry points is used, by a program that
// registers its channels on demand: whether entry points may have been
// registered since (the sub-file is then looked up again).
inline bool (*LoadHostChannels)() = nullptr;
// A tidying step run for the calling task when its workspace is cleared.
void AddChannelTidy(void (*tidy)(APLTask* task));

// The dispatch the task's hooks call: 0 or an error number.
int host_channel_read(int32_t subfile, int32_t subcode, int32_t a, int32_t b, uint8_t* text, int32_t textlength,
                      uint8_t* result, int32_t space);
int host_channel_write(int32_t subfile, int32_t subcode, int32_t a, int32_t b, uint8_t* text, int32_t textlength,
                       const uint8_t* value);
// Runs the tidying steps for the task.
void host_channels_tidy_on_clear(APLTask* task);

// The client-side channel variables of the calling thread's task; on a
// thread without a task (the main thread), the process's own block
// `gui_globals`.
ClientTaskVars& get_client_side_task_vars();
extern ClientTaskVars gui_globals;

}  // namespace zolt
