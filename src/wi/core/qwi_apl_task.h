// The child-task object (class APL): a second task of the same process
// started and driven by an APL program. Opening it makes the task with its
// own shell, system object and (unless in the background) session window;
// the program then sends it lines, signals and interrupts, shows or hides
// its window and asks for its status, and the child raises onReady,
// onExecute and onClose on the object in the parent task.
#pragma once

#include <string>

#include "task/apl_task.h"
#include "wi/core/qwi_obj.h"

namespace zolt {

class QwiAPLTask : public QwiObj, public APLTask::StarterObject {
 public:
  // The longest line a task takes.
  static constexpr size_t kLineMax = 2047;

  QwiAPLTask(APLTask* owner, const Text& name, QwiObj* parent);
  ~QwiAPLTask() override;

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override;
  void ValidAtThisLevel(bool* props, bool* events);
  void CloseYourself(bool force) override;

  // StarterObject: the child's events, raised in this (the parent) task.
  int CheckUserEvent(int event, APLTask& child) override;
  void SetQWARG(std::vector<uint8_t> image) override;
  APLTask* OwningTask() const override { return task; }

  // The child has ended (its system object closes down): forgotten.
  void ChildEnded() { child_ = nullptr; }
  APLTask* child() const { return child_; }

  double wssize = 0;
  bool background = false;
  bool shown = true;
  int32_t top = 0, left = 0, height = 0, width = 0;
  std::string host;  // font code; empty for a local child
  int32_t port = 0;

 private:
  int Open();
  // Asks the child to end and forgets it.
  void LetGo();
  int32_t ChildIdentity() const;

  APLTask* child_ = nullptr;
};

// Registers the class's constructor.
void RegisterQwiAPLTaskClass();

}  // namespace zolt
