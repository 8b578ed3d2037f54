// The session hard copy behind ⎕HC: while it is on, what a task writes to its
// session is drawn line by line onto a print job, printed when the hard copy
// ends (⎕HC 0, the task's next input request, a stop report, the task's end).
// One hard copy is open at a time: it holds the printer lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "forms/print_margins.h"
#include "platform/geometry.h"
#include "task/task_printing.h"

namespace zolt {

class APLTask;
using Text = std::basic_string<uint8_t>;

// Where the hard copy writes on a page, in points: the text origin's
// offset from the printable page's top-left corner, and the usable height.
struct HardCopyPlace {
  int lMargin = 0, tMargin = 0, rMargin = 0, bMargin = 0, height = 0;
};
// From the four margin preferences and the paper and page (printable)
// rectangles: margins are measured from the paper's edge, but never put
// text outside the printable page on the left or top.
HardCopyPlace hard_copy_place(int32_t left, int32_t right, int32_t top, int32_t bottom, const Rect& paper,
                              const Rect& page);

// What the hard copy draws on: the open page of a print job.
class HardCopySurface {
 public:
  virtual ~HardCopySurface() = default;
  // Draws a run of characters (internal code) with its top-left at x, y of
  // the printable page, in a colour (0x00BBGGRR).
  virtual void DrawRun(int x, int y, const Text& run, uint32_t colour) = 0;
  virtual int RunWidth(const Text& run) = 0;
  // The width of "M" and the line height of the font.
  virtual int LetterWidth() = 0;
  virtual int LineHeight() = 0;
  virtual void NewPage() = 0;
};

// The hard copy's pen on its pages (write_printer): ordinary characters in
// runs of at most 510, CR, LF, FF and BS moving the pen.
class HardCopyWriter {
 public:
  static constexpr size_t kMaxRun = 510;
  HardCopyWriter(HardCopySurface& surface, const HardCopyPlace& place) : surface_(surface), place_(place) {}
  // A NUL-terminated text in the internal code, in one colour.
  void Write(const uint8_t* text, uint32_t colour);
  int X() const { return x_; }
  int Y() const { return y_; }

 private:
  void flush(Text& run, uint32_t colour);
  void line_down();
  HardCopySurface& surface_;
  HardCopyPlace place_;
  int x_ = 0, y_ = 0;
};

class HardCopy : public TaskPrinting {
 public:
  HardCopy();
  ~HardCopy() override;
  int32_t QuadHC(APLTask& task, int32_t code) override;
  void AbortTaskPrinting(APLTask& task) override;
  // Ends the task's hard copy: the job printed, the echo back on, the lock
  // released; the task is left the line that says where the copy went
  // ("printed to FILE" for a file). 0, or 68 when the copy could not be
  // handed over (the line then says why).
  int32_t CloseQHC(APLTask& task);
  // Draws output of the task onto its open hard copy.
  virtual void WritePrinter(APLTask& task, const uint8_t* text);
  // The colour of what the task writes: its echoed input in the input
  // colour, its output in its own session's output colour.
  static uint32_t Colour(APLTask& task);
  // The task whose hard copy is open (null: none).
  const APLTask* Owner() const { return owner_; }

 private:
  struct Job;
  int32_t open(APLTask& task, int32_t code);
  void end_task_jobs(APLTask& task);
  APLTask* owner_ = nullptr;
  std::unique_ptr<Job> job_;
};

// Makes the hard copy the tasks' printing (null: none).
void InstallHardCopy(HardCopy* hardCopy);
// The program's hard copy, made on first use, installed for every task;
// chart printing through the same lock.
void InstallPrinting();

}  // namespace zolt
