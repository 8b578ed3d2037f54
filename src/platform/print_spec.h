// The print specification: what the printing code and page setup share, above
// all the page format the user chose, kept as the print system's flattened
// bytes (page_format.h), and where the next job goes (the print dialog's
// answer, which that job takes for itself). While a print session is open it
// also holds the session's page format, which the job's pages follow. The
// program has one, gPrintSpec.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/host_dialogs.h"
#include "platform/page_format.h"

namespace zolt {

class LPrintSpec {
 public:
  // The flattened page format, null when there is none.
  const std::vector<uint8_t>* GetFlatPageFormat() const { return mFlatPageFormat ? &*mFlatPageFormat : nullptr; }
  // Takes over a flattened page format in place of the old one.
  void SetFlatPageFormat(std::vector<uint8_t> format) { mFlatPageFormat = std::move(format); }
  void ClearFlatPageFormat() { mFlatPageFormat.reset(); }

  // The stored page format unflattened; false when there is none or it is
  // not a valid one.
  bool GetStoredPageFormat(PMPageFormat& out) const;
  void SetStoredPageFormat(const PMPageFormat& format);
  // The format a job starts from: the stored one, else the host's default
  // page format, else A4 portrait (PMPageFormat's own defaults).
  PMPageFormat StartingPageFormat() const;
  // The session's page format; null while no session is open.
  PMPageFormat* GetSessionPageFormat() { return mSessionFormat ? &*mSessionFormat : nullptr; }
  // The session's page rectangle; false (r unchanged) outside a session.
  bool GetPageRect(Rect& r) const;

  // Where the next job goes: the print dialog's answer until a job takes
  // it, else a destination that names neither printer nor file (the host's
  // default printer, or a file where there is none).
  PrintDestination& Destination() { return mDestination; }
  // The destination for a job that starts now, taken: a dialog's answer
  // serves that one job, and later ones go where no dialog was asked.
  PrintDestination TakeDestination();
  // The answer of a print dialog (`asker`, for ForgetAnswerOf) kept for
  // the next job.
  void SetAnswer(PrintDestination answer, const void* asker);
  // Drops the answer `asker` gave if no job has taken it (its job did not
  // start).
  void ForgetAnswerOf(const void* asker);

  // The file a print dialog's file printer offers, asked for afresh at each
  // dialog (so that no earlier printout is written over); none: the host's
  // own choice.
  void SetOfferedFile(std::function<std::string()> offered) { mOfferedFile = std::move(offered); }
  std::string OfferedFile() const { return mOfferedFile ? mOfferedFile() : std::string(); }

 private:
  friend class StPrintSession;
  std::optional<std::vector<uint8_t>> mFlatPageFormat;
  std::optional<PMPageFormat> mSessionFormat;
  int mSessionDepth = 0;
  PrintDestination mDestination;
  const void* mAnswerOf = nullptr;
  std::function<std::string()> mOfferedFile;
};

// The program's one print specification, shared by every printing path.
extern LPrintSpec gPrintSpec;

}  // namespace zolt
