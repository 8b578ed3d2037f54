// The print specification: what the printing code and page setup share, above
// all the page format the user chose, kept as the print system's opaque
// flattened bytes. The program has one, gPrintSpec.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace zolt {

class LPrintSpec {
 public:
  // The flattened page format, null when there is none.
  const std::vector<uint8_t>* GetFlatPageFormat() const { return mFlatPageFormat ? &*mFlatPageFormat : nullptr; }
  // Takes over a flattened page format in place of the old one.
  void SetFlatPageFormat(std::vector<uint8_t> format) { mFlatPageFormat = std::move(format); }
  void ClearFlatPageFormat() { mFlatPageFormat.reset(); }

 private:
  std::optional<std::vector<uint8_t>> mFlatPageFormat;
};

// The program's one print specification, shared by every printing path.
extern LPrintSpec gPrintSpec;

}  // namespace zolt
