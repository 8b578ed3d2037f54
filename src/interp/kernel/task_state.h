// Per-task C++ state that does not fit the byte layout of the task header:
// hooks the host installs and the owner of the workspace block.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "interp/kernel/ws.h"

namespace zolt {

struct TaskState {
  // Called by sup_syser before its dump-and-clear; a test installs one to
  // observe internal faults (it may throw to take control).
  std::function<void(Ws&)> syser_hook;
  // The task's output step for one character (csend); nullptr discards.
  std::function<void(uint8_t)> csend;
  // Start of the text being tokenised, for the error caret (the workspace's
  // `lexsrc` field cannot hold a host address).
  const uint8_t* lexsrc = nullptr;
  // The host's attention poll for this task (check_event_attention):
  // non-zero when the user has asked for an interrupt; nullptr: none.
  std::function<int()> event_attention;
};

// A task's memory: the task header followed by the workspace, and the C++
// state beside it. Owns the block; the Ws it hands out points into it.
class WsBlock {
 public:
  // size: bytes of workspace above the base (rounded down to a multiple of 4).
  explicit WsBlock(uint32_t size);
  WsBlock(const WsBlock&) = delete;
  WsBlock& operator=(const WsBlock&) = delete;
  ~WsBlock();

  Ws& ws() { return ws_; }
  TaskState& task() { return task_; }

 private:
  std::unique_ptr<uint8_t[]> mem_;
  TaskState task_;
  Ws ws_;
};

}  // namespace zolt
