// TPrinter: the application's one printer (Printer()), with a canvas that
// draws on the page of the current print job, the page size and orientation
// of the page format in use, and the job operations BeginDoc, NewPage,
// EndPage, EndDoc and Abort. It prints through the platform's print
// sessions and jobs (print_job.h) on the shared print specification
// gPrintSpec, which keeps the page setup. TPrintDialog and
// TPrinterSetupDialog run the print and page-setup dialogs on the same
// specification.
//
// Page sizes are in points; the canvas's 0, 0 is the page's top-left corner
// unless SetPageOrigin moves it.
#pragma once

#include <cstdint>
#include <memory>

#include "forms/canvas.h"
#include "forms/common_dialog.h"
#include "forms/component.h"
#include "platform/pane.h"

namespace zolt {

class LPrintSpec;
class StPrintContext;
class StPrintSession;

enum TPrinterOrientation : int { poPortrait = 0, poLandscape = 1 };

class TPrinter : public LView, public TObject, public CCanvasPrinter {
 public:
  // Throws LException('nilP') when the canvas cannot be made.
  TPrinter();
  // Ends a job still running.
  ~TPrinter() override;

  // The page's height and width: the session's page format during a job,
  // else the one the next job starts from (the stored one, else the host's
  // default, else A4 portrait).
  int GetProperty_PageHeight() override;
  int GetProperty_PageWidth() override;
  // Landscape for a format lying on its side.
  virtual TPrinterOrientation GetProperty_Orientation();
  // Sets the orientation of the session's format, else of the format the
  // next job starts from, which is then stored.
  virtual TPrinterOrientation SetProperty_Orientation(TPrinterOrientation o);
  // Drops the job: nothing is printed.
  virtual void Abort();
  // Starts a job on page 1 (its page open); nothing while one runs. Throws
  // LException('nilP') when no job can start (no printer).
  virtual void BeginDoc();
  // Ends the job and hands it to the printer; nothing without a job.
  virtual void EndDoc();
  // Ends an open page and opens the next; nothing without a job.
  virtual void NewPage();
  // Ends the page (the page number goes up); nothing without a job.
  virtual void EndPage();

  // Moves the canvas's 0, 0 to page position (x, y).
  void SetPageOrigin(int x, int y);
  // The canvas's bracket: the open page's port made current (false with no
  // page open), and undone.
  bool SetPort() override;
  void UnsetPort() override;
  // The open page's port, null between pages; EstablishPort makes it
  // current and answers whether there is one.
  GrafPtr GetMacPort() const { return mPrintPort; }
  bool EstablishPort();

  int GetPageNumber() const { return mPageNumber; }
  bool IsPrinting() const { return mPrinting != 0; }
  bool IsPageOpen() const { return mPageOpen != 0; }

  using PropertyOrientation = Property<TPrinter, TPrinterOrientation, &TPrinter::GetProperty_Orientation,
                                       &TPrinter::SetProperty_Orientation>;
  using PropertyPageHeight = Property<TPrinter, int, &TPrinter::GetProperty_PageHeight>;
  using PropertyPageWidth = Property<TPrinter, int, &TPrinter::GetProperty_PageWidth>;

  PropertyCanvas Canvas;
  PropertyOrientation Orientation{this};
  PropertyPageHeight PageHeight{this};
  PropertyPageWidth PageWidth{this};
  // The name the next job is handed over with; empty: "ZOLT".
  AnsiString Title;

 private:
  bool page_rect(Rect& r);
  int32_t mPageNumber = 1;
  int32_t mPrinting = 0;
  LPrintSpec* mPrintSpec;
  std::unique_ptr<StPrintSession> mSession;
  std::unique_ptr<StPrintContext> mContext;
  int32_t mPageOpen = 0;
  GrafPtr mPrintPort = nullptr;
};

using PropertyOrientation = TPrinter::PropertyOrientation;
using PropertyPageHeight = TPrinter::PropertyPageHeight;
using PropertyPageWidth = TPrinter::PropertyPageWidth;

// The one printer, made on first use; throws LException('nilP') when it
// cannot be made.
TPrinter* Printer();
extern TPrinter* gPrinter;

// The print dialog: true when the user confirmed (the page format chosen is
// kept, and the printer or file for the next job). An answer no job has
// taken when the dialog goes is dropped: it was for a job that did not
// start.
class TPrintDialog : public TCommonDialog {
 public:
  explicit TPrintDialog(TComponent* owner);
  ~TPrintDialog() override;
  bool Execute() override;
};

// The page-setup dialog: true when the user confirmed (the page format is
// kept, and saved with the preferences).
class TPrinterSetupDialog : public TCommonDialog {
 public:
  explicit TPrinterSetupDialog(TComponent* owner);
  bool Execute() override;
};

}  // namespace zolt
