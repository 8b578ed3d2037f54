// Where a print job goes on a host without printers (the off-screen host,
// the terminal session), and on a desktop whose print system has none for
// it: a PDF file in library 0, named by the "printer1" preference ("ZOLT
// Print.pdf" when it is empty), numbered ("NAME 2.pdf", ...) when a file of
// that name exists, so that no earlier printout is lost. On a host with
// printers the print dialog's file printer proposes the same file.
#pragma once

#include <string>

namespace zolt {

class LPrintSpec;

// The file name the preference gives: its last path component only.
std::string print_file_name();
// A free path for the next printout in library 0.
std::string next_print_file_path();
// Whether jobs go to files here (no host with printers).
bool prints_to_file();
// Whether a job on the spec's destination goes to a file in library 0: on
// a host without printers, or where the destination names neither a
// printer nor a file and the desktop has no printer.
bool job_goes_to_file(LPrintSpec& spec);
// The print dialog of a job of the environment: its file printer proposes a
// fresh file in library 0 named by the "printer1" preference (not the
// program's current folder). False when cancelled.
bool ask_print_job(LPrintSpec& spec);

// For one job that goes to a file (job_goes_to_file), points the spec's
// destination at a fresh file in library 0, and puts the destination back
// afterwards.
class StPrintFileDestination {
 public:
  explicit StPrintFileDestination(LPrintSpec& spec);
  StPrintFileDestination(const StPrintFileDestination&) = delete;
  StPrintFileDestination& operator=(const StPrintFileDestination&) = delete;
  ~StPrintFileDestination();
  // The file the job goes to (empty: a printer).
  const std::string& Path() const { return path_; }

 private:
  LPrintSpec& spec_;
  std::string saved_;
  std::string path_;
  bool set_ = false;
};

}  // namespace zolt
