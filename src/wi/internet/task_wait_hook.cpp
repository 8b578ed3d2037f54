// The task wait hook: slices run with the baton handed over; the task's
// interrupt and end flags read without acting on them (the interpreter does
// that once the request has answered).
#include "wi/internet/task_wait_hook.h"

#include "task/apl_task.h"
#include "task/co_thread.h"
#include "task/task_entry.h"

namespace zolt {

void TaskWaitHook::Blocking(const std::function<void()>& wait) {
  if (!entry::find_my_task()) {
    wait();
    return;
  }
  // What the program wrote before it waits shows meanwhile.
  entry::flush_buffer();
  LThread::Blocking others_run;
  wait();
}

bool TaskInterrupted(const APLTask* t) { return t && t->StopAsked(); }

bool TaskWaitHook::Interrupted() { return TaskInterrupted(entry::find_my_task()); }

}  // namespace zolt
