// Print sessions, print jobs recorded into a Cairo PDF surface, and the
// page-setup and print dialogs.
#include "platform/print_job.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <new>

#include "platform/exception.h"
#include "platform/text.h"

namespace zolt {

// Turns pages drawn in off-screen ports into one PDF in memory and hands it to the host. A
// StPrintSession must be open first, as the context and BeginPage read its format from the spec.
// BeginPage makes a port, EndPage paints its pixels and then its kept text onto the PDF surface,
// and the context's destructor finishes and sends the PDF. The outcome goes into statics, readable
// once the context is gone.
bool StPrintContext::sLastJobSent = false;
std::string StPrintContext::sLastProblem;
std::string StPrintContext::sLastFile;

void StPrintContext::Fail(std::string problem) {
  sLastProblem = std::move(problem);
  throw LException(err_NilPointer);
}

// --- Sessions -------------------------------------------------------------------

StPrintSession::StPrintSession(LPrintSpec& spec) : mSpec(spec) {
  // Only the step from 0 to 1 picks a format. A nested session goes from 1 to 2 and back, sharing
  // it, and the outermost one's end reaches 0 and drops it.
  if (spec.mSessionDepth++ == 0) spec.mSessionFormat = spec.StartingPageFormat();
}

StPrintSession::~StPrintSession() {
  if (--mSpec.mSessionDepth == 0) mSpec.mSessionFormat.reset();
}

// --- The job's PDF --------------------------------------------------------------

struct StPrintContext::Pdf {
  std::vector<uint8_t> bytes;
  cairo_surface_t* surface = nullptr;
  ~Pdf() {
    if (surface) cairo_surface_destroy(surface);
  }
  static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
    // An exception must not cross cairo's C code, so a failed allocation becomes a status, which
    // stays on the surface for the context's destructor to find.
    try {
      auto& out = static_cast<Pdf*>(closure)->bytes;
      out.insert(out.end(), data, data + length);
      return CAIRO_STATUS_SUCCESS;
    } catch (const std::bad_alloc&) {
      return CAIRO_STATUS_WRITE_ERROR;
    }
  }
};

// The text of the open page.
struct StPrintContext::PageText : PortTextSink {
  std::vector<KeptText> texts;
  void KeepText(KeptText text) override { texts.push_back(std::move(text)); }
};

// The destination is taken in the initialisers, so a job that then fails to start has still used
// up the dialog's answer.
StPrintContext::StPrintContext(LPrintSpec& spec, std::string title)
    : mSpec(spec), mDestination(spec.TakeDestination()), mTitle(std::move(title)),
      mText(std::make_unique<PageText>()) {
  sLastProblem.clear();
  HostDialogs* host = CurrentHostDialogs();
  if (!spec.GetSessionPageFormat()) Fail("the print job could not start: no page format");
  if (!host || !host->CanPrint(mDestination)) Fail("the print job could not start: no printer to print to");
  mPdf = std::make_unique<Pdf>();
  const PMPageFormat& f = *spec.GetSessionPageFormat();
  mPdf->surface = cairo_pdf_surface_create_for_stream(&Pdf::write, mPdf.get(), OrientedPaperWidth(f),
                                                      OrientedPaperHeight(f));
  if (cairo_surface_status(mPdf->surface) != CAIRO_STATUS_SUCCESS)
    Fail("the print job could not start: its PDF could not be made");
  cairo_pdf_surface_set_metadata(mPdf->surface, CAIRO_PDF_METADATA_TITLE, mTitle.c_str());
  cairo_pdf_surface_set_metadata(mPdf->surface, CAIRO_PDF_METADATA_CREATOR, "ZOLT");
}

StPrintContext::~StPrintContext() {
  if (mPage) EndPage();
  // Finishing writes the PDF's last bytes through Pdf::write, so it must come before the status
  // check and before the bytes are moved to the host.
  cairo_surface_finish(mPdf->surface);
  bool ok = cairo_surface_status(mPdf->surface) == CAIRO_STATUS_SUCCESS;
  sLastJobSent = false;
  sLastFile.clear();
  // A cancelled or empty job returns before the problem is cleared, so the reason BeginPage gave
  // for a failed first page can still be read.
  if (mCancelled || mPages == 0) return;
  sLastProblem.clear();
  HostDialogs* host = CurrentHostDialogs();
  if (!ok) {
    sLastProblem = "the printout could not be made (its PDF failed)";
  } else if (!host) {
    sLastProblem = "the printout could not be sent: no printer to print to";
  } else {
    std::string problem;
    sLastJobSent = host->SendPrintJob(std::move(mPdf->bytes), mPages, mDestination, mTitle, problem);
    if (!sLastJobSent) sLastProblem = problem.empty() ? "the printer did not take the printout" : problem;
    // Read after the call, since WriteDestinationFile can put a numbered name in outputFile.
    if (sLastJobSent) sLastFile = mDestination.outputFile;
  }
}

void StPrintContext::BeginPage() {
  if (mPage) EndPage();
  const PMPageFormat* f = mSpec.GetSessionPageFormat();
  if (!f) Fail("the page could not be made: no page format");
  // A copy, so that a page setup confirmed while this page is open affects only later pages;
  // EndPage needs the size and margins the page was made with.
  mPageFormat = *f;
  GWorldPtr page = nullptr;
  if (NewGWorld(&page, 32, PMGetAdjustedPageRect(mPageFormat)) != noErr || !page)
    Fail("the page could not be made (out of memory)");
  mPage.reset(page);
  mText->texts.clear();
  mPage->textSave = mText.get();
}

void StPrintContext::EndPage() {
  if (!mPage) return;
  // Held here until return, because the image below borrows the pixels without copying them and
  // must be destroyed before the page is.
  std::unique_ptr<GWorld> page = std::move(mPage);
  cairo_surface_t* pdf = mPdf->surface;
  cairo_pdf_surface_set_size(pdf, OrientedPaperWidth(mPageFormat), OrientedPaperHeight(mPageFormat));
  PixMap& pm = page->pixmap;
  // The port's 0x00RRGGBB pixels are already RGB24, and rows have no padding: a width of 500 gives
  // a stride of 2000 bytes.
  cairo_surface_t* image = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(pm.pixels.data()), CAIRO_FORMAT_RGB24, pm.width, pm.height, pm.width * 4);
  cairo_t* cr = cairo_create(pdf);
  cairo_set_source_surface(cr, image, mPageFormat.marginLeft, mPageFormat.marginTop);
  // One pixel a point, shown as exact squares.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, mPageFormat.marginLeft, mPageFormat.marginTop, pm.width, pm.height);
  cairo_fill(cr);
  // The text over the pixels, in the order it was drawn.
  for (const KeptText& t : mText->texts) DrawKeptText(cr, t, mPageFormat.marginLeft, mPageFormat.marginTop);
  mText->texts.clear();
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(image);
  ++mPages;
}

GrafPtr StPrintContext::GetGrafPtr() const { return mPage.get(); }

// --- Dialogs ------------------------------------------------------------------------

namespace UPrinting {

bool AskPageSetup(LPrintSpec& spec) {
  HostDialogs* host = CurrentHostDialogs();
  if (!host) return false;
  PMPageFormat f = spec.StartingPageFormat();
  if (const PMPageFormat* session = spec.GetSessionPageFormat()) f = *session;
  // The dialog edits a copy, so cancelling or an invalid format leaves both the stored and the
  // session's format as they were.
  if (!host->RunPageSetupDialog(f) || !IsValidPageFormat(f)) return false;
  spec.SetStoredPageFormat(f);
  if (PMPageFormat* session = spec.GetSessionPageFormat()) *session = f;
  return true;
}

bool AskPrintJob(LPrintSpec& spec, const void* asker) {
  HostDialogs* host = CurrentHostDialogs();
  if (!host) return false;
  PMPageFormat f = spec.StartingPageFormat();
  if (const PMPageFormat* session = spec.GetSessionPageFormat()) f = *session;
  PrintDestination destination;
  destination.copies = spec.Destination().copies;
  destination.suggestedFile = spec.OfferedFile();
  if (!host->RunPrintDialog(f, destination)) return false;
  spec.SetAnswer(std::move(destination), asker);
  // Unlike in AskPageSetup, an invalid format does not undo the confirmation: the destination is
  // kept and the old format stays.
  if (IsValidPageFormat(f)) {
    spec.SetStoredPageFormat(f);
    if (PMPageFormat* session = spec.GetSessionPageFormat()) *session = f;
  }
  return true;
}

}  // namespace UPrinting

}  // namespace zolt
