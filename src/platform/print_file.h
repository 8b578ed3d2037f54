// A finished printout written into its PDF file: where a job goes to a file
// rather than a printer (library 0's printout file, or the file a print
// dialog names), the host writes it with this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host_dialogs.h"

namespace zolt {

// The n-th name of a printout file's numbered row: `path` itself for 1,
// else the name with " n" before its extension ("ZOLT Print 2.pdf").
std::string NumberedPrintFile(const std::string& path, int n);

// Writes the PDF over the file at `path` (one a print dialog chose),
// replaced whole once complete; false (an old file kept) with what went
// wrong, the path named, in `problem`.
bool WritePrintFile(const std::string& path, const std::vector<uint8_t>& pdf, std::string& problem);

// Writes the PDF as a new file of its own in the folder of `first`: at
// `first`, or at the first of its numbered names that nothing there has (no
// file, folder or link, and no name another job, of this process or any
// other, has taken). The name is taken in the folder itself, exclusively,
// and the complete file then renamed into it, so that no two jobs ever get
// one name and nothing is written over; a name left taken by a job that
// was killed is stepped past. `written` gets the file's path; false (nothing
// left behind) with what went wrong in `problem`.
bool WriteNewPrintFile(const std::string& first, const std::vector<uint8_t>& pdf, std::string& written,
                       std::string& problem);

// Writes a job into the file its destination names (WriteNewPrintFile for a
// new file of its own, else WritePrintFile); the destination's outputFile
// then names the file written.
bool WriteDestinationFile(PrintDestination& destination, const std::vector<uint8_t>& pdf, std::string& problem);

}  // namespace zolt
