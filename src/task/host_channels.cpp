// The table of host channel entry points and the dispatch through it.
#include "task/host_channels.h"

#include <array>
#include <vector>

#include "task/apl_task.h"
#include "task/client_vars.h"
#include "task/task_entry.h"

namespace zolt {

namespace {

constexpr int kUnserved = 24;
constexpr int32_t kSubFiles = 22;

// The array lives inside the function so that it exists at its first use, even when another file's
// static initialiser registers a channel before this file's own statics are set up.
std::array<HostChannel, kSubFiles>& table() {
  static std::array<HostChannel, kSubFiles> channels{};
  return channels;
}

std::vector<void (*)(APLTask*)>& tidies() {
  static std::vector<void (*)(APLTask*)> steps;
  return steps;
}

// Null only for a number outside 0 to 21; an empty slot still comes back non-null, so callers must
// test the entry they need. The loader runs only when both entries are missing: a slot with just a
// read never triggers it on a write, which then answers 24.
const HostChannel* channel(int32_t subfile) {
  if (subfile < 0 || subfile >= kSubFiles) return nullptr;
  const HostChannel* c = &table()[size_t(subfile)];
  if (!c->read && !c->write && LoadHostChannels && LoadHostChannels()) c = &table()[size_t(subfile)];
  return c;
}

void flush_task_output() {
  if (APLTask* t = entry::find_my_task()) t->FlushBuffer();
}

ClientTaskVars make_gui_globals() {
  ClientTaskVars v;
  mac_initialise_vol1000_taskvars(v);
  return v;
}

}  // namespace

ClientTaskVars gui_globals = make_gui_globals();

// Replaces the whole slot: registering again with only a read drops an earlier write and both
// flush flags.
void RegisterHostChannel(int32_t subfile, const HostChannel& c) {
  if (subfile < 0 || subfile >= kSubFiles) return;
  table()[size_t(subfile)] = c;
}

void AddChannelTidy(void (*tidy)(APLTask*)) {
  // A step added twice still runs once per clear, in the order of first adding.
  for (auto* t : tidies())
    if (t == tidy) return;
  tidies().push_back(tidy);
}

int host_channel_read(int32_t subfile, int32_t subcode, int32_t a, int32_t b, uint8_t* text, int32_t textlength,
                      uint8_t* result, int32_t space) {
  const HostChannel* c = channel(subfile);
  if (!c || !c->read) return kUnserved;
  if (c->flush_read) flush_task_output();
  return c->read(subcode, a, b, text, textlength, result, space);
}

int host_channel_write(int32_t subfile, int32_t subcode, int32_t a, int32_t b, uint8_t* text, int32_t textlength,
                       const uint8_t* value) {
  const HostChannel* c = channel(subfile);
  if (!c || !c->write) return kUnserved;
  if (c->flush_write) flush_task_output();
  return c->write(subcode, a, b, text, textlength, value);
}

void host_channels_tidy_on_clear(APLTask* task) {
  for (auto* t : tidies()) t(task);
}

// A reference, so changes reach the task's own block; threads without a task share one.
ClientTaskVars& get_client_side_task_vars() {
  APLTask* t = entry::find_my_task();
  return t ? t->client_vars : gui_globals;
}

}  // namespace zolt
