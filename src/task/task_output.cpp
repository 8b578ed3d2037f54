// The task's output buffer.
#include "task/task_output.h"

namespace zolt {

namespace {
constexpr uint8_t kCR = 13;
constexpr uint8_t kBlank = 32;
}  // namespace

void TaskOutput::csend(uint8_t c) {
  if (c == kCR) {
    while (n_ > line_ && buf_[n_ - 1] == kBlank) --n_;
    buf_[n_++] = c;
    line_ = n_;
  } else {
    buf_[n_++] = c;
  }
  if (n_ == buf_.size()) flush();
}

void TaskOutput::flush() {
  if (n_ != 0 && sink_) sink_(std::span<const uint8_t>(buf_.data(), n_));
  n_ = 0;
  line_ = 0;
}

void TaskOutput::attach(TaskState& task) {
  task.hooks.csend = [this](uint8_t c) { csend(c); };
}

}  // namespace zolt
