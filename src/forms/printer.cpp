// The printer: jobs and pages, the page's port for the canvas, page size and
// orientation; and the print and page-setup dialogs.
#include "forms/printer.h"

#include "platform/exception.h"
#include "platform/print_job.h"

namespace zolt {

TPrinter* gPrinter = nullptr;

TPrinter* Printer() {
  if (!gPrinter) {
    try {
      gPrinter = new TPrinter;
    } catch (const std::bad_alloc&) {
      throw LException(err_NilPointer);
    }
  }
  return gPrinter;
}

TPrinter::TPrinter() : Canvas(new TCanvas), mPrintSpec(&gPrintSpec) {
  Canvas->SetPrinter(this);
  mVisible = triState_On;
}

TPrinter::~TPrinter() {
  if (mPrinting) EndDoc();
  if (gPrinter == this) gPrinter = nullptr;
}

// --- Jobs and pages -----------------------------------------------------------------

void TPrinter::BeginDoc() {
  if (mPrinting) return;
  auto session = std::make_unique<StPrintSession>(*mPrintSpec);
  mContext = std::make_unique<StPrintContext>(*mPrintSpec, Title.IsEmpty() ? "ZOLT" : std::string(Title.view()));
  mSession = std::move(session);
  mPageNumber = 1;
  SPoint32 at;
  GetFrameLocation(at);
  MoveBy(-at.h, -at.v, false);
  mPrinting = 1;
  try {
    NewPage();
  } catch (...) {
    // No first page: the job is dropped, the printer free again.
    Abort();
    throw;
  }
}

void TPrinter::NewPage() {
  if (!mPrinting) return;
  if (mPageOpen) EndPage();
  if (!mContext) throw LException(err_NilPointer);
  mContext->BeginPage();
  mPageOpen = 1;
}

void TPrinter::EndPage() {
  if (!mPrinting) return;
  if (!mContext) throw LException(err_NilPointer);
  mContext->EndPage();
  mPageOpen = 0;
  ++mPageNumber;
}

void TPrinter::EndDoc() {
  if (!mPrinting) return;
  if (mPageOpen) EndPage();
  // The context goes first: it hands the job over while the session holds.
  mContext.reset();
  mSession.reset();
  mPrinting = 0;
  mPageNumber = 1;
  mPrintPort = nullptr;
}

void TPrinter::Abort() {
  if (mContext) mContext->Cancel();
  EndDoc();
}

void TPrinter::SetPageOrigin(int x, int y) {
  SPoint32 at;
  GetFrameLocation(at);
  MoveBy(x - at.h, y - at.v, false);
}

// --- The canvas's port ----------------------------------------------------------------

bool TPrinter::SetPort() {
  if (!mPageOpen || !mContext) return false;
  LView::OutOfFocus(nullptr);
  mPrintPort = mContext->GetGrafPtr();
  if (!mPrintPort) return false;
  zolt::SetPort(mPrintPort);
  // The view's place on the page is the canvas's 0, 0.
  SPoint32 at;
  GetFrameLocation(at);
  SetOrigin(-at.h, -at.v);
  mPrintPort->visRgn = Region::FromRect(mPrintPort->portRect);
  return true;
}

void TPrinter::UnsetPort() {
  if (mPrintPort) {
    StGWorldSaver keep(mPrintPort);
    SetOrigin(0, 0);
    mPrintPort->visRgn = Region::FromRect(mPrintPort->portRect);
  }
  mPrintPort = nullptr;
  LView::OutOfFocus(nullptr);
}

bool TPrinter::EstablishPort() {
  GrafPtr port = mContext ? mContext->GetGrafPtr() : nullptr;
  if (!port) return false;
  if (CurrentPort() != port) zolt::SetPort(port);
  return true;
}

// --- Page size and orientation -----------------------------------------------------------

bool TPrinter::page_rect(Rect& r) {
  if (mPrintSpec->GetPageRect(r)) return true;
  // Outside a job: the page the next job starts from.
  r = PMGetAdjustedPageRect(mPrintSpec->StartingPageFormat());
  return true;
}

int TPrinter::GetProperty_PageHeight() {
  Rect r;
  return page_rect(r) ? RectHeight(r) : 0;
}

int TPrinter::GetProperty_PageWidth() {
  Rect r;
  return page_rect(r) ? RectWidth(r) : 0;
}

TPrinterOrientation TPrinter::GetProperty_Orientation() {
  const PMPageFormat* session = mPrintSpec->GetSessionPageFormat();
  const PMPageFormat f = session ? *session : mPrintSpec->StartingPageFormat();
  return IsLandscape(f.orientation) ? poLandscape : poPortrait;
}

TPrinterOrientation TPrinter::SetProperty_Orientation(TPrinterOrientation o) {
  PMOrientation pm = o == poLandscape ? kPMLandscape : kPMPortrait;
  if (PMPageFormat* session = mPrintSpec->GetSessionPageFormat()) {
    PMPageFormat changed = *session;
    changed.orientation = pm;
    // Margins that leave no page on the turned paper leave it as it was.
    if (IsValidPageFormat(changed)) {
      *session = changed;
      mPrintSpec->SetStoredPageFormat(changed);
    }
    return o;
  }
  // Outside a session the format the next job starts from is turned and
  // kept, so that the job prints as asked.
  PMPageFormat f = mPrintSpec->StartingPageFormat();
  f.orientation = pm;
  if (IsValidPageFormat(f)) mPrintSpec->SetStoredPageFormat(f);
  return o;
}

// --- Dialogs ----------------------------------------------------------------------------------

TPrintDialog::TPrintDialog(TComponent*) {}

TPrintDialog::~TPrintDialog() { gPrintSpec.ForgetAnswerOf(this); }

bool TPrintDialog::Execute() {
  Printer();
  StPrintSession session(gPrintSpec);
  return UPrinting::AskPrintJob(gPrintSpec, this);
}

TPrinterSetupDialog::TPrinterSetupDialog(TComponent*) {}

bool TPrinterSetupDialog::Execute() {
  Printer();
  StPrintSession session(gPrintSpec);
  return UPrinting::AskPageSetup(gPrintSpec);
}

}  // namespace zolt
