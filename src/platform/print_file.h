// A finished printout written into its PDF file: where a job goes to a file
// rather than a printer (library 0's printout file, or the file the
// off-screen host's print dialog names), the host writes it with this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zolt {

// Writes the PDF as a new file put in the place of any old one at `path`;
// false (an old file kept) with what went wrong, the path named, in
// `problem`.
bool WritePrintFile(const std::string& path, const std::vector<uint8_t>& pdf, std::string& problem);

}  // namespace zolt
