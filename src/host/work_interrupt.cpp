// The question of an interrupt, one per thread, the innermost installed
// answering.
#include "host/work_interrupt.h"

#include <utility>

namespace zolt {

namespace {
thread_local const WorkInterruptQuestion* gQuestion = nullptr;
}  // namespace

WorkInterruptQuestion::WorkInterruptQuestion(std::function<bool()> interrupted)
    : interrupted_(std::move(interrupted)), outer_(gQuestion) {
  gQuestion = this;
}

WorkInterruptQuestion::~WorkInterruptQuestion() { gQuestion = outer_; }

bool WorkInterrupted() { return gQuestion && gQuestion->interrupted_ && gQuestion->interrupted_(); }

std::function<bool()> CurrentWorkInterrupt() { return gQuestion ? gQuestion->interrupted_ : std::function<bool()>(); }

}  // namespace zolt
