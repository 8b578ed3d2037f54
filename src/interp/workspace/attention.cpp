// Supervisor calls for attention: the poll that decides when the user's
// interrupt is taken, the attention switch, and the ⎕DL wait.
#include "interp/workspace/attention.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "interp/kernel/intent.h"
#include "interp/kernel/task_state.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_calls.h"
#include "interp/workspace/task_header.h"

namespace zolt {

using namespace wsf;

namespace {

// An interrupt that came while a command ended whole is taken by the first
// poll of what runs after it (a line under way: the rest of the executed
// text, the function that ran the command, ⎕LX), as one made there is;
// with nothing running it waits for the prompt (intent).
bool take_kept_interrupt(Ws& ws) {
  TaskState& t = *ws.task;
  if (!t.kept_interrupt || t.whole_commands > 0 || ws.host<int16_t>(th::attnswitch) == 0 ||
      !(ws[istate] & IS_EXEC))
    return false;
  t.kept_interrupt = false;
  return true;
}

int task_poll(Ws* ws) {
  if (ws == nullptr || ws->task == nullptr || ws->task->interrupts_held) return 0;
  if (poll_skipped(*ws->task)) return 0;
  if (take_kept_interrupt(*ws)) return 1;
  TaskHooks& h = ws->task->hooks;
  if (!h.check_event_attention) return 0;
  return h.check_event_attention();
}

}  // namespace

int check_event_attention() { return task_poll(current_ws()); }

namespace {

// The task's poll: an interrupt it takes is counted while attention handling
// is on. Returns what the poll returned.
int poll_and_count(Ws& ws) {
  const int r = task_poll(&ws);
  if (r && ws.host<int16_t>(th::attnswitch) != 0) {
    ws[istate] |= IS_ATTN;
    ws.host<int16_t>(th::attncount) += 1;
  }
  return r;
}

}  // namespace

int atntrp(Ws& ws) {
  const int r = poll_and_count(ws);
  Ref<int16_t> count = ws.host<int16_t>(th::attncount);
  if (count == 0) return r;
  if (count == 1 && (ws[istate] & IS_PARSING)) return r;  // held until the line ends
  raise_held_interrupt(ws);
  return r;
}

void raise_held_interrupt(Ws& ws) {
  Ref<int16_t> count = ws.host<int16_t>(th::attncount);
  if (count == 0) return;
  count = 0;
  ws.host<int16_t>(th::hostreq) = th::REQ_NONE;
  intptr_attn(ws);
}

bool poll_counted(Ws& ws) {
  if (ws.host<int16_t>(th::attncount) != 0) return true;
  poll_and_count(ws);
  return ws.host<int16_t>(th::attncount) != 0;
}

void sup_attn(int16_t sw, Ws& ws) {
  // A command that ends whole has attention off until it ends: what it
  // runs (a report's ⎕EM, a display) switches nothing.
  if (ws.task != nullptr && ws.task->whole_commands > 0) return;
  switch_attention(sw, ws);
}

void switch_attention(int16_t sw, Ws& ws) {
  ws.host<int16_t>(th::attnswitch) = sw;
  if (sw == 0) {
    ws.host<int16_t>(th::attncount) = 0;
    ws[istate] &= uint16_t(~IS_ATTN);
  }
  set_attention(sw & 0x7f, ws);
}

int32_t sup_dl(int32_t ms, Ws& ws) {
  // Elapsed time on the monotonic clock: a wait across midnight, or across
  // a change of the wall clock, lasts as long as it was asked to.
  using namespace std::chrono;
  const auto start = steady_clock::now();
  auto elapsed_ms = [&] {
    const int64_t e = duration_cast<milliseconds>(steady_clock::now() - start).count();
    return int32_t(std::min<int64_t>(e, INT32_MAX));
  };
  for (;;) {
    atntrp(ws);
    const int32_t elapsed = elapsed_ms();
    if (ws[istate] & IS_ATTN) return elapsed;
    if (elapsed >= ms) return elapsed;
    sleep_a_while(ms - elapsed, ws);
  }
}

}  // namespace zolt
