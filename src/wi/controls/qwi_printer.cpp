// The Printer object: jobs under the printer lock, text with its position,
// margins, pitch and line height, drawing commands on the page, pages, and
// the print and page-setup dialogs.
#include "wi/controls/qwi_printer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "forms/canvas.h"
#include "forms/font.h"
#include "forms/printer.h"
#include "host/arg_helpers.h"
#include "host/host_text.h"
#include "ide/printing/output.h"
#include "ide/printing/printer_lock.h"
#include "platform/page_format.h"
#include "platform/print_job.h"
#include "platform/print_spec.h"
#include "task/apl_task.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_draw.h"
#include "wi/core/qwi_system.h"
#include "wi/core/qwi_utf8_text.h"
#include "wi/core/qwi_validity.h"
#include "wi/core/qwi_value_view.h"
#include "wi/core/qwi_values.h"

namespace zolt {

namespace {

// Characters of the internal code that move the pen.
constexpr uint8_t kBackspace = 8, kLineFeed = 10, kReturn = 13, kBlank = 32;
// print() treats the two backspace codes alike and the two line feed codes alike. The two returns
// differ: 13 goes back to where the text began and down a line, while 0x8D goes to position 0 on
// the same line.
constexpr uint8_t kBackspace2 = 0x88, kLineFeed2 = 0x8A, kNewPage = 0x8C, kLineStart = 0x8D;
// The longest run of proportional text drawn at once.
constexpr size_t kMaxRun = 510;
// The longest job title.
constexpr int32_t kTitleMax = 511;
// The printer's handle for APL: the number the window channels give it.
constexpr int32_t kPrinterHandle = 2;

// The open session's paper rectangle (empty outside a job).
Rect paper_rect() {
  if (const PMPageFormat* f = gPrintSpec.GetSessionPageFormat()) return PMGetAdjustedPaperRect(*f);
  return Rect{};
}
// The printable page, also empty when no session is open. Property 271 takes the distance between
// its corner and the paper's to place the origin of a job.
Rect page_rect() {
  if (const PMPageFormat* f = gPrintSpec.GetSessionPageFormat()) return PMGetAdjustedPageRect(*f);
  return Rect{};
}

}  // namespace

// The printer and its canvas are borrowed, while the drawing helper and the two dialogs belong to
// this object. The font pointer is set to the canvas's own font, the one print() measures and
// draws with.
QwiPrinter::QwiPrinter(APLTask* t, const Text& n, QwiObj* p) : QwiObj(t, p) {
  name = n.substr(0, kQwiNameMax);
  class_number = 20;
  printer_ = Printer();
  canvas_ = printer_->Canvas;
  font = canvas_->Font;
  draw_ = std::make_unique<QwiDraw>(this, canvas_);
  job_dialog_ = std::make_unique<TPrintDialog>(nullptr);
  setup_dialog_ = std::make_unique<TPrinterSetupDialog>(nullptr);
}

// A forced close may already have ended the job; opened is false by then, so the job is not ended
// twice.
QwiPrinter::~QwiPrinter() {
  if (opened) end_job(false);
}

void QwiPrinter::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Printer, props, events); }

// The steps run in a fixed order: lock, busy check, destination, BeginDoc. A step that fails after
// the lock is taken gives the lock back, and opened is set only at the end, so no failed start is
// later ended as a job.
int QwiPrinter::start_job() {
  constexpr const char* kBusy = "the printer is busy with another print job";
  // Three answers are told apart: negative for a failure explained by errno, 0 for a printer held
  // elsewhere, and positive for a lock now held.
  const int taken = lock_printer(task);
  if (taken < 0) {
    // No lock can be had at all: no job can start.
    Explain(printer_lock_problem(errno));
    return kQwiNoMemory;
  }
  if (taken == 0) {
    Explain(kBusy);
    return kQwiPrinterBusy;
  }
  // A job of a path that prints without the lock keeps the printer too.
  if (printer_->IsPrinting()) {
    unlock_printer();
    Explain(kBusy);
    return kQwiPrinterBusy;
  }
  // Made before BeginDoc so that it is in place when the job starts, and kept as a member because
  // it must last until the job is ended or aborted.
  destination_ = std::make_unique<StPrintFileDestination>(gPrintSpec);
  try {
    printer_->BeginDoc();
  } catch (...) {
    destination_.reset();
    unlock_printer();
    explain_problem("the print job could not start");
    return kQwiNoMemory;
  }
  opened = true;
  return kQwiOk;
}

// The clean-up below the try block runs whether or not EndDoc throws, so a failed job cannot keep
// the printer locked. In that case the answer stays false.
bool QwiPrinter::end_job(bool answered) {
  bool sent = false;
  try {
    printer_->EndDoc();
    sent = StPrintContext::LastJobSent();
  } catch (...) {
    // The job is given up; the printer is let go all the same.
  }
  destination_.reset();
  unlock_printer();
  opened = false;
  x_ = y_ = 0;
  // Only one case is silent: a job that was not sent when the caller answers for it, because
  // property 265 then explains the failure itself.
  if (task && (sent || !answered))
    task->SayLine(job_end_line(sent));
  return sent;
}

void QwiPrinter::explain_problem(std::string_view otherwise) const { Explain(print_problem(otherwise)); }

// The job is ended before the base class closes the object. Without force an open job is left
// running.
void QwiPrinter::CloseYourself(bool force) {
  if (force && opened) end_job(false);
  QwiObj::CloseYourself(force);
}

// Unlike end_job(), this calls Abort in place of EndDoc and says nothing to the task. The position
// is reset even when no job is open.
void QwiPrinter::AbortPrinting() {
  if (opened) {
    try {
      printer_->Abort();
    } catch (...) {
    }
    destination_.reset();
    unlock_printer();
    opened = false;
  }
  x_ = y_ = 0;
}

// The object's own orientation is put into the printer first, so the dialog opens with it, and is
// read back only on acceptance. The return code is for errors; a cancelled dialog shows only in
// accepted.
int QwiPrinter::run_setup(bool& accepted) {
  printer_->Orientation = landscape_ ? poLandscape : poPortrait;
  accepted = setup_dialog_->Execute();
  if (accepted) landscape_ = printer_->Orientation == poLandscape;
  return kQwiOk;
}

// The value -1 means that no fixed size is set and is passed on unscaled. Other values are pixels:
// 30 pixels at a scale of 10 read as 3.
int QwiPrinter::get_fixed(uint8_t* result, int32_t space, bool horizontal, int32_t field) {
  if (field == -1) return put_float(result, space, -1);
  double xs = 1, ys = 1;
  GetObjectScale(&xs, &ys, false);
  return put_float(result, space, field / (horizontal ? xs : ys));
}

int QwiPrinter::set_fixed(const uint8_t* value, bool horizontal, int32_t& field) {
  double v;
  if (int rc = get_exact_floats(value, &v, 1)) return rc;
  // Tested before the check for negative numbers, since -1 is the one negative value allowed. It
  // is stored as it stands, because scaling would turn it into some other number.
  if (v == -1) {
    field = -1;
    return kQwiOk;
  }
  if (v < 0) return kQwiDomain;
  double xs = 1, ys = 1;
  GetObjectScale(&xs, &ys, false);
  return scale_to_pixels(v, horizontal ? xs : ys, field);
}

int QwiPrinter::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  double xs = 1, ys = 1;
  // Properties 3 and 4 share one formula below and differ only through the flag passed here, which
  // selects another scale for 4.
  GetObjectScale(&xs, &ys, number == 4);
  switch (number) {
    case 3:
    case 4: return put_floats(result, space, {printer_->PageHeight / ys, printer_->PageWidth / xs});
    case 8: return put_utf8_text(result, space, printer_->Title.view());
    case 28:
    case 29: return put_integer(result, space, kPrinterHandle);
    case 39: return put_integer(result, space, printer_->GetPageNumber());
    case 40: return put_floats(result, space, {y_ / ys, x_ / xs});
    // The first two margins are horizontal and use xs, the last two vertical and use ys. Setting
    // the property expects the same order.
    case 55: return put_floats(result, space, {left_ / xs, right_ / xs, top_ / ys, bottom_ / ys});
    case 56: return put_integer(result, space, landscape_ ? 1 : 0);
    case 57: return put_integer(result, space, copies_);
    case 59: case 127: case 164: return kQwiDomain;
    case 171: return get_fixed(result, space, true, pitch_);
    case 172: return get_fixed(result, space, false, line_height_);
    case 265:
      // The position has gone back to 0 0 even if no job is open, and closing without a job
      // succeeds with an empty matrix.
      x_ = y_ = 0;
      // A printout that reached neither its printer nor its file fails.
      if (opened && !end_job(true)) {
        explain_problem("the printout could not be sent");
        return kQwiNoMemory;
      }
      return return_empty_matrix(result);
    case 271: {
      if (int rc = start_job()) return rc;
      // Coordinates count from the corner of the sheet.
      const Rect paper = paper_rect(), page = page_rect();
      // The origin moves by the paper's corner less the page's. With the paper at -18 -18 and the
      // page at 0 0 it becomes -18 -18, so that position 0 0 lies on the corner of the sheet.
      printer_->SetPageOrigin(paper.left - page.left, paper.top - page.top);
      return return_empty_matrix(result);
    }
    case 282:
      // With no job open, one is started here first, and then the page is turned.
      if (int rc = ensure_job()) return rc;
      printer_->NewPage();
      x_ = y_ = 0;
      return return_empty_matrix(result);
    case 284: {
      bool accepted = false;
      if (int rc = run_setup(accepted)) return rc;
      return put_boolean(result, space, accepted);
    }
    case 285: {
      // The dialog works on the copy count in the print specification, so the object's count is
      // put there first and taken back only if the user accepts.
      gPrintSpec.Destination().copies = copies_;
      const bool accepted = job_dialog_->Execute();
      if (accepted) copies_ = gPrintSpec.Destination().copies;
      return put_boolean(result, space, accepted);
    }
    case 313:
      AbortPrinting();
      return return_empty_matrix(result);
    default: return QwiObj::GetProperty(number, result, space);
  }
}

int QwiPrinter::SetProperty(_QwiProperty number, const uint8_t* value) {
  double xs = 1, ys = 1;
  GetObjectScale(&xs, &ys, false);
  switch (number) {
    case 8: {
      std::string title;
      if (int rc = read_utf8_text(value, title, kTitleMax)) return rc;
      printer_->Title = AnsiString(title.c_str());
      return kQwiOk;
    }
    case 14: {
      int32_t fore, back;
      if (int rc = DecodeColourProperty(value, &fore, &back)) return rc;
      // Only the foreground colour is used, with black as the fallback.
      canvas_->Font->Color = colour_or(fore, kQwiBlack);
      return kQwiOk;
    }
    case 40: {
      // The pair comes as y, then x. Both are converted before either is stored, so a bad second
      // number leaves the old position whole.
      double yx[2];
      if (int rc = get_exact_floats(value, yx, 2)) return rc;
      int32_t y, x;
      if (int rc = scale_to_pixels(yx[0], ys, y)) return rc;
      if (int rc = scale_to_pixels(yx[1], xs, x)) return rc;
      y_ = y;
      x_ = x;
      return kQwiOk;
    }
    case 55: {
      // The four margins are converted into px first and stored together, so an error in one
      // changes none of them.
      double m[4];
      if (int rc = get_exact_floats(value, m, 4)) return rc;
      int32_t px[4];
      for (int i = 0; i < 4; ++i)
        if (int rc = scale_to_pixels(m[i], i < 2 ? xs : ys, px[i])) return rc;
      left_ = px[0];
      right_ = px[1];
      top_ = px[2];
      bottom_ = px[3];
      return kQwiOk;
    }
    case 56: {
      // Orientation cannot change while a job is open; the copy count below is guarded in the same
      // way.
      if (opened) return kQwiDomain;
      int32_t on;
      if (int rc = get_one_boolean(value, on)) return rc;
      landscape_ = on != 0;
      printer_->Orientation = landscape_ ? poLandscape : poPortrait;
      return kQwiOk;
    }
    case 57: {
      if (opened) return kQwiDomain;
      return get_one_integer(value, copies_);
    }
    case 59: return kQwiDomain;
    case 171: return set_fixed(value, true, pitch_);
    case 172: return set_fixed(value, false, line_height_);
    case 283: return print(value);
    case 284: {
      // An empty value counts as no flag. Otherwise one integer is needed, and it must be 0 or 1
      // before the dialog opens.
      if (ValueView(value).count() != 0) {
        int32_t flag;
        if (int rc = get_one_integer(value, flag)) return rc;
        if (flag != 0 && flag != 1) return kQwiDomain;
      }
      bool accepted = false;
      if (int rc = run_setup(accepted)) return rc;
      // Setting a property has no result buffer, so the user's answer goes back through the system
      // object, which must exist.
      if (!System()) return kQwiNoMemory;
      System()->SetQwiResult(boolean_scalar_image(accepted));
      return kQwiOk;
    }
    case 318: {
      if (!draw_) return kQwiNonce;
      if (int rc = ensure_job()) return rc;
      return draw_->Draw(value, true, false);
    }
    default: return QwiObj::SetProperty(number, value);
  }
}

// With proportional text, characters gather in a run that flush() draws in one call. With a fixed
// pitch each character is drawn alone and the run stays empty. The position is kept without
// margins, which are added only when drawing.
int QwiPrinter::print(const uint8_t* value) {
  const ValueView v(value);
  if (!v.chars()) return kQwiDomain;
  if (v.rank() > 2) return kQwiRank;
  // Type and rank are checked before this, so a value that cannot be printed starts no job and
  // takes no lock.
  if (int rc = ensure_job()) return rc;

  const Rect paper = paper_rect();
  // The height left between the top and bottom margins: a sheet 3300 pixels high with margins of
  // 150 each leaves 3000. The margins are subtracted in 64 bits so that large ones cannot
  // overflow.
  const int64_t room = int64_t(paper.bottom - paper.top) - top_ - bottom_;
  // A font's height may be negative, so its sign is dropped to get a distance down the page.
  const int32_t line = line_height_ != -1 ? line_height_ : std::abs(int(canvas_->Font->Height));
  // Kept because a return and the end of a matrix row come back to this column, not to 0.
  const int32_t start_x = x_;
  // Anything but a matrix is treated as one row holding all its elements.
  const uint64_t columns = v.rank() == 2 ? v.dim(1) : v.count();
  const uint64_t rows = v.rank() == 2 ? v.dim(0) : 1;
  const uint8_t* data = v.data();

  // Positions stay within 32 bits whatever the margins, pitch and line.
  auto add = [](int32_t a, int64_t b) { return int32_t(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX)); };
  Text run;
  // Drawing moves x_ on by the measured width, so the next run continues where this one ended: a
  // run 240 wide drawn at 100 leaves x_ at 340.
  auto flush = [&] {
    if (!run.empty() && pitch_ == -1) {
      const AnsiString text(utf8_from_internal(run));
      canvas_->TextOut(add(x_, left_), add(y_, top_), text);
      x_ = add(x_, canvas_->TextWidth(text));
    }
    run.clear();
  };
  // A page is full when the next line would pass its foot; an empty page
  // takes its first line whatever its height, so that nothing loops.
  auto check_page = [&] {
    // With room for 3000 and a line of 50, a line at 2950 still fits exactly, while one at 2951
    // turns the page. Only y_ is reset, so the text goes on in the same column.
    if (y_ > 0 && int64_t(y_) + line > room) {
      printer_->NewPage();
      y_ = 0;
    }
  };
  auto advance = [&](int32_t by) { x_ = std::max(0, add(x_, by)); };

  for (uint64_t r = 0; r < rows; ++r) {
    for (uint64_t c = 0; c < columns; ++c) {
      const uint8_t ch = data[r * columns + c];
      switch (ch) {
        case kReturn:
          // Whatever moves the pen flushes first; otherwise the waiting text would be drawn at the
          // new position.
          flush();
          x_ = start_x;
          y_ = add(y_, line);
          break;
        case kLineFeed:
        case kLineFeed2:
          flush();
          // A line feed keeps the column, unlike a return.
          y_ = add(y_, line);
          break;
        case kLineStart:
          flush();
          x_ = 0;
          break;
        case kBackspace:
        case kBackspace2:
          flush();
          // Proportional text has no single character width, so a backspace goes back by the width
          // of an M. The position stops at 0.
          advance(-(pitch_ == -1 ? canvas_->TextWidth("M") : pitch_));
          break;
        case kNewPage:
          flush();
          // The flush above must come before this reset, because the waiting text belongs to the
          // old page at its old position.
          x_ = y_ = 0;
          printer_->NewPage();
          break;
        default:
          if (pitch_ == -1) {
            run.push_back(ch);
            // A long run is cut here without a visible break, since flush() leaves x_ at its end.
            if (run.size() >= kMaxRun) flush();
          } else {
            // A blank draws nothing and only moves the pen by the pitch.
            if (ch != kBlank) canvas_->TextOut(add(x_, left_), add(y_, top_), AnsiString(utf8_from_internal(Text(1, ch))));
            advance(pitch_);
          }
          break;
      }
      check_page();
    }
    // Each matrix row ends its own line. A vector leaves the pen after its last character, so the
    // next print continues on that line.
    if (v.rank() == 2) {
      flush();
      x_ = start_x;
      y_ = add(y_, line);
      check_page();
    }
  }
  // A vector usually ends with text still waiting in the run, which would be lost without this.
  flush();
  return kQwiOk;
}

}  // namespace zolt
