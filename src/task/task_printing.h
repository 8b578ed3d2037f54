// What a task needs of the program's printing: the hard copy behind ⎕HC and
// the end of whatever the task prints. The environment installs it
// (APLTask::Printing); without it a task answers ⎕HC as a session without a
// printer.
#pragma once

#include <cstdint>

namespace zolt {

class APLTask;

class TaskPrinting {
 public:
  virtual ~TaskPrinting() = default;
  // ⎕HC's request on the task's own thread, its output flushed: 0, or 1
  // (unknown request), 6 (no hard copy to silence), 7 (printer in use) or
  // 68 (the copy could not start, or could not be handed over; the task is
  // left a line that says why).
  virtual int32_t QuadHC(APLTask& task, int32_t code) = 0;
  // The task's printing ends (its input request, a stop report, its end):
  // its hard copy is printed and any job the task itself holds is ended.
  // A job of another task or of the environment is left alone.
  virtual void AbortTaskPrinting(APLTask& task) = 0;
};

}  // namespace zolt
