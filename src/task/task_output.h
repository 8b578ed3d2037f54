// The task's output step behind the interpreter's character output
// (sup_snd1c): characters are collected in the task's 512-character output
// buffer and handed to the session when the buffer is full or the task
// flushes it (before it waits for input, and when it ends). Blanks are held
// back until something other than a line end follows them on the line (or
// the buffer is flushed), so that a carriage return drops the blanks that end
// a line even when they reach past a full buffer; line feeds and the other
// control codes are passed on as they are. The buffer holds internal
// codes: each session translates them for its own display.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "interp/kernel/task_state.h"

namespace zolt {

class TaskOutput {
 public:
  static constexpr size_t kBufferSize = 512;
  // Receives each full or flushed buffer.
  using Sink = std::function<void(std::span<const uint8_t>)>;

  explicit TaskOutput(Sink sink) : sink_(std::move(sink)) {}
  TaskOutput(const TaskOutput&) = delete;
  TaskOutput& operator=(const TaskOutput&) = delete;

  // One character from the interpreter.
  void csend(uint8_t c);
  // Hands what is buffered to the sink.
  void flush();
  // Makes this the task's output step (the csend hook of its TaskState).
  void attach(TaskState& task);

  size_t buffered() const { return n_; }

 private:
  void store(uint8_t c);
  void send();

  Sink sink_;
  std::array<uint8_t, kBufferSize> buf_{};
  size_t n_ = 0;
  size_t line_ = 0;  // where the current line begins in the buffer
  size_t held_ = 0;  // blanks held back (see above)
};

}  // namespace zolt
