// The session hard copy: ⎕HC's modes, the pen on the printed pages and the
// print job on the form layer's printer.
#include "ide/printing/hard_copy.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "forms/printer.h"
#include "host/host_text.h"
#include "host/preferences.h"
#include "ide/printing/chart_access.h"
#include "ide/printing/output.h"
#include "ide/printing/printer_lock.h"
#include "platform/exception.h"
#include "platform/print_job.h"
#include "platform/print_spec.h"
#include "task/apl_task.h"

namespace zolt {

namespace {

constexpr uint8_t kBS = 8, kLF = 10, kFF = 12, kCR = 13;
constexpr int kDefaultFontSize = 12;
// ⎕HC's answer for a copy that could not start or could not be handed
// over: the number of FILE I/O ERROR, which the Printer object raises then.
constexpr int32_t kPrintFailed = 68;

// The form layer's printer as the hard copy's surface.
class PrinterSurface : public HardCopySurface {
 public:
  explicit PrinterSurface(TPrinter& printer) : printer_(printer) {}
  void DrawRun(int x, int y, const Text& run, uint32_t colour) override {
    TCanvas& c = *printer_.Canvas;
    c.Font->Color = colour;
    c.TextOut(x, y, AnsiString(utf8_from_internal(run)));
  }
  int RunWidth(const Text& run) override { return printer_.Canvas->TextWidth(AnsiString(utf8_from_internal(run))); }
  int LetterWidth() override { return printer_.Canvas->TextWidth("M"); }
  int LineHeight() override { return std::abs(int(printer_.Canvas->Font->Height)); }
  void NewPage() override { printer_.NewPage(); }

 private:
  TPrinter& printer_;
};

}  // namespace

HardCopyPlace hard_copy_place(int32_t left, int32_t right, int32_t top, int32_t bottom, const Rect& paper,
                              const Rect& page) {
  const PageMargins m = page_margins(left, right, top, bottom, paper, page);
  HardCopyPlace p;
  p.lMargin = m.left;
  p.rMargin = m.right;
  p.tMargin = m.top;
  p.bMargin = m.bottom;
  // The height counts the top margin whole, from the paper's edge.
  p.height = (paper.bottom - paper.top) - (margin_points(top) + p.bMargin);
  return p;
}

// --- The pen ---------------------------------------------------------------------

void HardCopyWriter::flush(Text& run, uint32_t colour) {
  if (run.empty()) return;
  surface_.DrawRun(x_ + place_.lMargin, y_ + place_.tMargin, run, colour);
  x_ += surface_.RunWidth(run);
  run.clear();
}

void HardCopyWriter::line_down() {
  const int lh = surface_.LineHeight();
  y_ += lh;
  if (y_ > place_.height - lh) {
    surface_.NewPage();
    y_ = 0;
  }
}

void HardCopyWriter::Write(const uint8_t* text, uint32_t colour) {
  Text run;
  for (const uint8_t* p = text; *p; ++p) {
    const uint8_t c = *p;
    switch (c) {
      case kCR:
        flush(run, colour);
        x_ = 0;
        if (p[1] != kLF) line_down();
        break;
      case kLF:
        flush(run, colour);
        line_down();
        break;
      case kFF:
        flush(run, colour);
        surface_.NewPage();
        x_ = 0;
        y_ = 0;
        break;
      case kBS:
        flush(run, colour);
        x_ = std::max(0, x_ - surface_.LetterWidth());
        break;
      default:
        run.push_back(c);
        if (run.size() >= kMaxRun) flush(run, colour);
        break;
    }
  }
  flush(run, colour);
}

// --- The hard copy's job --------------------------------------------------------------

struct HardCopy::Job {
  StPrintFileDestination destination{gPrintSpec};
  std::unique_ptr<PrinterSurface> surface;
  std::unique_ptr<HardCopyWriter> writer;
};

HardCopy::HardCopy() = default;

HardCopy::~HardCopy() {
  if (owner_) CloseQHC(*owner_);
}

int32_t HardCopy::open(APLTask& task, int32_t code) {
  // The lock is taken for the task before the document begins, and given
  // back on every way out until the hard copy is open.
  StPrinterLock lock(&task);
  if (lock.busy()) return 7;
  if (!lock.held()) {
    // No lock can be had (no temporary folder, no descriptor left): no job
    // can start, and the session is told why.
    task.SayLine(lock.problem());
    return kPrintFailed;
  }
  auto job = std::make_unique<Job>();
  TPrinter* printer = nullptr;
  try {
    printer = Printer();
    if (printer->IsPrinting()) return 7;
    printer->BeginDoc();
  } catch (...) {
    // No job could start: as for the Printer object, the cause is said and
    // the answer is FILE I/O ERROR's number.
    task.SayLine(print_problem("the print job could not start"));
    return kPrintFailed;
  }
  TCanvas& c = *printer->Canvas;
  c.Pen->Color = 0;
  c.Pen->Mode = pmCopy;
  c.Pen->Style = psSolid;
  c.Pen->Width = 1;
  c.Brush->Bitmap = nullptr;
  c.Brush->Color = 16777215;
  c.Brush->Style = bsSolid;
  c.Font->Name = "ZOLT Mac";
  c.Font->Size = prefs.text_font_size > 0 ? prefs.text_font_size : kDefaultFontSize;
  Rect paper{}, page{};
  if (const PMPageFormat* f = gPrintSpec.GetSessionPageFormat()) {
    paper = PMGetAdjustedPaperRect(*f);
    page = PMGetAdjustedPageRect(*f);
  }
  const HardCopyPlace place = hard_copy_place(prefs.print_margin_left, prefs.print_margin_right,
                                              prefs.print_margin_top, prefs.print_margin_bottom, paper, page);
  job->surface = std::make_unique<PrinterSurface>(*printer);
  job->writer = std::make_unique<HardCopyWriter>(*job->surface, place);
  job_ = std::move(job);
  owner_ = &task;
  task.printer_echo = code;
  task.write_printer = [this, &task](const uint8_t* text, int) { WritePrinter(task, text); };
  lock.release_ownership();
  return 0;
}

int32_t HardCopy::QuadHC(APLTask& task, int32_t code) {
  // Jobs begin and end on the main thread, which owns the host's printing.
  int32_t result = 0;
  switch (code) {
    case 1:
    case -1:
      if (task.printer_echo == -code) {
        task.printer_echo = code;
        return 0;
      }
      if (task.printer_echo == code) return 0;
      task.RunOnMainThread([&] {
        try {
          result = open(task, code);
        } catch (...) {
          // Nothing opened: the lock went back with its scope.
          result = 7;
        }
      });
      return result;
    case 0: task.RunOnMainThread([&] { result = CloseQHC(task); }); return result;
    case 1000:
      if (task.printer_echo == 0) return 6;
      task.session_output_off = 1;
      return 0;
    case -1000: task.session_output_off = 0; return 0;
    case 99: return task.printer_echo;
    default: return 1;
  }
}

int32_t HardCopy::CloseQHC(APLTask& task) {
  task.session_output_off = 0;
  if (task.printer_echo == 0) return 0;
  task.printer_echo = 0;
  task.write_printer = nullptr;
  if (owner_ != &task) return 0;
  bool sent = false;
  try {
    if (gPrinter) {
      gPrinter->EndDoc();
      sent = StPrintContext::LastJobSent();
    }
  } catch (...) {
    // The job is given up; the hard copy ends all the same.
  }
  job_.reset();
  owner_ = nullptr;
  unlock_printer();
  // The session hears where the copy went, or why it did not go.
  task.SayLine(job_end_line(sent));
  return sent ? 0 : kPrintFailed;
}

void HardCopy::AbortTaskPrinting(APLTask& task) {
  if (task.printer_echo == 0 && !(printer_lock_held() && printer_lock_owner() == &task)) {
    task.session_output_off = 0;
    return;
  }
  task.RunOnMainThread([&] { end_task_jobs(task); });
}

void HardCopy::end_task_jobs(APLTask& task) {
  CloseQHC(task);
  // The task's window-interface printers give up their open jobs.
  if (task.system_object) task.system_object->AbortObjectPrinting();
  // A job the task itself still holds (the window interface's Printer
  // object) is ended; another task's or the environment's is left alone.
  if (printer_lock_held() && printer_lock_owner() == &task) {
    bool ended = false, sent = false;
    try {
      if (gPrinter && gPrinter->IsPrinting()) {
        ended = true;
        gPrinter->EndDoc();
        sent = StPrintContext::LastJobSent();
      }
    } catch (...) {
    }
    unlock_printer();
    if (ended) task.SayLine(job_end_line(sent));
  }
}

uint32_t HardCopy::Colour(APLTask& task) {
  if (task.IsAwaitingInput()) return uint32_t(prefs.session_user_input_color);
  if (task.shell && task.shell->session) return task.shell->session->output_colour;
  return uint32_t(prefs.session_apl_output_color);
}

void HardCopy::WritePrinter(APLTask& task, const uint8_t* text) {
  if (owner_ != &task || !job_ || task.printer_echo <= 0) return;
  const uint32_t colour = Colour(task);
  // Each drawing call makes the open page's port current for itself.
  if (!gPrinter || !gPrinter->IsPageOpen()) return;
  try {
    job_->writer->Write(text, colour);
  } catch (...) {
    // A page that cannot be had ends nothing else.
  }
}

namespace {
HardCopy* gHardCopy = nullptr;
}  // namespace

void InstallHardCopy(HardCopy* hardCopy) {
  gHardCopy = hardCopy;
  APLTask::Printing = hardCopy;
}

void InstallPrinting() {
  static HardCopy hardCopy;
  initialise_printer_lock();
  InstallHardCopy(&hardCopy);
  InstallChartPrinting();
  offer_print_files(gPrintSpec);
}

}  // namespace zolt
