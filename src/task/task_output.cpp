// The task's output buffer.
#include "task/task_output.h"

namespace zolt {

namespace {
constexpr uint8_t kCR = 13;
constexpr uint8_t kBlank = 32;
}  // namespace

// Sending once the 512th byte lands keeps n_ below the buffer size between calls, so the next
// write has room.
void TaskOutput::store(uint8_t c) {
  buf_[n_++] = c;
  if (n_ == buf_.size()) send();
}

void TaskOutput::csend(uint8_t c) {
  if (c == kCR) {
    held_ = 0;
    while (n_ > line_ && buf_[n_ - 1] == kBlank) --n_;
    buf_[n_++] = c;
    line_ = n_;
    if (n_ == buf_.size()) send();
  } else if (c == kBlank) {
    ++held_;
  } else {
    for (; held_ > 0; --held_) store(kBlank);
    store(c);
  }
}

void TaskOutput::flush() {
  // Blanks sent here are gone: a later carriage return cannot drop them.
  for (; held_ > 0; --held_) store(kBlank);
  send();
}

void TaskOutput::send() {
  if (n_ != 0 && sink_) sink_(std::span<const uint8_t>(buf_.data(), n_));
  n_ = 0;
  line_ = 0;
}

void TaskOutput::attach(TaskState& task) {
  // The hook captures this object's address, so the object must outlive it.
  task.hooks.csend = [this](uint8_t c) { csend(c); };
}

}  // namespace zolt
