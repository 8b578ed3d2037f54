// The Printer object (class 20): print jobs on the application's one
// printer. Text goes out line by line from the object's own position, with
// its margins, fixed pitch or proportional advance and line height;
// drawing commands draw on the page; "eject" starts a new page and "close"
// prints the job. A job holds the printer lock from its first output until
// it is closed or abandoned, so a second job anywhere answers FILE LOCKED.
// A job the program leaves open when the task next asks for input is
// abandoned (AbortPrinting). Where the host has no printers, or the desktop
// none for the job, jobs become PDF files in library 0, as the hard copy's
// do. A job that cannot start or be printed answers 68, and the line before
// the error says why.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "wi/core/qwi_obj.h"

namespace zolt {

class QwiDraw;
class StPrintFileDestination;
class TCanvas;
class TPrintDialog;
class TPrinter;
class TPrinterSetupDialog;

class QwiPrinter : public QwiObj {
 public:
  QwiPrinter(APLTask* task, const Text& name, QwiObj* parent);
  // An open job is ended, its pages printed.
  ~QwiPrinter() override;

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
  // Drops an open job unprinted and lets the printer go; the position
  // returns to 0 0.
  void AbortPrinting() override;
  // Closed for good (deleted, or the task ends): an open job is printed.
  void CloseYourself(bool force) override;

  // The text position (printer pixels from the margins' corner).
  int32_t x() const { return x_; }
  int32_t y() const { return y_; }

 private:
  // Takes the printer lock and begins a job: 0, 84 when the printer is
  // busy, 68 when no job can begin (either said on the line before the
  // error).
  int start_job();
  int ensure_job() { return opened ? kQwiOk : start_job(); }
  // Ends the open job: its pages printed, and the task left the line that
  // says where they went ("printed to FILE" for a file). False when they
  // reached neither the printer nor the file: Close then names why on the
  // line before its error (`answered`); a deletion, which answers nothing,
  // leaves the task that line to say.
  bool end_job(bool answered);
  // Names what went wrong with the last job on the line before the error:
  // the printing's own words, else `otherwise`.
  void explain_problem(std::string_view otherwise) const;
  int print(const uint8_t* value);
  int run_setup(bool& accepted);
  int set_fixed(const uint8_t* value, bool horizontal, int32_t& field);
  int get_fixed(uint8_t* result, int32_t space, bool horizontal, int32_t field);

  TPrinter* printer_;
  TCanvas* canvas_;
  std::unique_ptr<QwiDraw> draw_;
  std::unique_ptr<TPrintDialog> job_dialog_;
  std::unique_ptr<TPrinterSetupDialog> setup_dialog_;
  std::unique_ptr<StPrintFileDestination> destination_;
  int32_t x_ = 0, y_ = 0;
  int32_t left_ = 0, right_ = 0, top_ = 0, bottom_ = 0;
  int32_t copies_ = 1;
  bool landscape_ = false;
  int32_t pitch_ = -1, line_height_ = -1;
};

}  // namespace zolt
