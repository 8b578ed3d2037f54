// Printing: a print session on the print specification (its page format
// fixed for the session), a print context that is one job whose pages are
// drawn into ports of the page's size and recorded, page by page, into a
// Cairo PDF surface, then handed to the host (a printer, a PDF file, or the
// off-screen host's record); and the page-setup and print dialogs on the
// specification.
//
// Pages are drawn at one pixel per point and placed on the paper inside the
// margins; their upright text is kept as text and drawn in the PDF from the
// font's outlines, so that it prints sharp at any resolution and can be
// read back from the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/port.h"
#include "platform/print_spec.h"

namespace zolt {

class StPrintSession {
 public:
  // The session's page format: the stored one, else the host's default.
  // Sessions nest; the outermost one decides the format.
  explicit StPrintSession(LPrintSpec& spec);
  StPrintSession(const StPrintSession&) = delete;
  StPrintSession& operator=(const StPrintSession&) = delete;
  ~StPrintSession();
  PMPageFormat& PageFormat() { return *mSpec.GetSessionPageFormat(); }

 private:
  LPrintSpec& mSpec;
};

class StPrintContext {
 public:
  // A job within the spec's open session, going where the spec's
  // destination says, which it takes (a print dialog's answer serves this
  // job alone); throws LException(err_NilPointer) without a session, a host
  // or a printer (LastProblem says which).
  explicit StPrintContext(LPrintSpec& spec, std::string title = "ZOLT");
  StPrintContext(const StPrintContext&) = delete;
  StPrintContext& operator=(const StPrintContext&) = delete;
  // Ends an open page, finishes the PDF and hands it to the host, unless
  // the job was cancelled or has no page.
  ~StPrintContext();
  // A new blank page of the session's page format, its port at 0, 0 at the
  // page's top-left; throws LException(err_NilPointer) when it cannot be
  // made.
  void BeginPage();
  // Records the open page into the job.
  void EndPage();
  // The open page's port, null between pages.
  GrafPtr GetGrafPtr() const;
  // Drops the job: nothing will be printed.
  void Cancel() { mCancelled = true; }
  int PageCount() const { return mPages; }
  // Whether the job reached the host (after the destructor's hand-over, as
  // the host answered).
  static bool LastJobSent() { return sLastJobSent; }
  // Why the last job could not start, or was not handed over (the file or
  // printer named), in words for the user; empty when nothing went wrong.
  static const std::string& LastProblem() { return sLastProblem; }
  // The file the last job was written to; empty when a printer took it or
  // it was not handed over.
  static const std::string& LastFile() { return sLastFile; }

 private:
  struct Pdf;
  struct PageText;
  LPrintSpec& mSpec;
  PrintDestination mDestination;
  std::string mTitle;
  std::unique_ptr<Pdf> mPdf;
  std::unique_ptr<GWorld> mPage;
  std::unique_ptr<PageText> mText;
  PMPageFormat mPageFormat;
  int mPages = 0;
  bool mCancelled = false;
  // Keeps why the job fails as the last problem, and throws
  // LException(err_NilPointer).
  [[noreturn]] static void Fail(std::string problem);
  static bool sLastJobSent;
  static std::string sLastProblem;
  static std::string sLastFile;
};

namespace UPrinting {
// The page-setup dialog on the spec's page format; true when the user
// confirmed (the chosen format is stored in the spec).
bool AskPageSetup(LPrintSpec& spec);
// The print dialog, its file printer offering the spec's offered file;
// true when the user confirmed (the format chosen is kept in the spec, and
// the destination as the spec's answer of `asker` for the next job).
bool AskPrintJob(LPrintSpec& spec, const void* asker = nullptr);
}  // namespace UPrinting

}  // namespace zolt
