// The print specification: what the printing code and page setup share, above
// all the page format the user chose, kept as the print system's flattened
// bytes (page_format.h), and where jobs go (the print dialog's choice). While
// a print session is open it also holds the session's page format, which the
// job's pages follow. The program has one, gPrintSpec.
#pragma once

#include <cstdint>
#include <optional>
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
  PrintDestination& Destination() { return mDestination; }

 private:
  friend class StPrintSession;
  std::optional<std::vector<uint8_t>> mFlatPageFormat;
  std::optional<PMPageFormat> mSessionFormat;
  int mSessionDepth = 0;
  PrintDestination mDestination;
};

// The program's one print specification, shared by every printing path.
extern LPrintSpec gPrintSpec;

}  // namespace zolt
