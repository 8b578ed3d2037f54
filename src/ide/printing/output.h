// Where a print job goes on a host without printers (the off-screen host,
// the terminal session), and on a desktop whose print system has none for
// it: a PDF file in library 0, named by the "printer1" preference ("ZOLT
// Print.pdf" when it is empty), numbered ("NAME 2.pdf", ...) when that name
// is taken, so that no earlier printout is lost: the name is taken in the
// folder itself as the printout is written, so that no two jobs, of any
// session, get one. On a host with printers every print dialog's file
// printer offers the same file. And what the session is told once a job
// has ended: where its printout went, or why it did not go.
#pragma once

#include <string>
#include <string_view>

namespace zolt {

class APLTask;
class LPrintSpec;

// The file name the preference gives: its last path component only.
std::string print_file_name();
// That name in library 0 (the folder made when it is not there): the
// first name of the printouts' numbered row.
std::string print_file_path();
// The first name of that row that is free now (a dialog's offer).
std::string next_print_file_path();
// Whether jobs go to files here (no host with printers).
bool prints_to_file();
// Whether a job on the spec's destination goes to a file in library 0: on
// a host without printers, or where the destination names neither a
// printer nor a file and the desktop has no printer.
bool job_goes_to_file(LPrintSpec& spec);
// Makes the spec's print dialogs offer a fresh file in library 0 named by
// the "printer1" preference (not the program's current folder).
void offer_print_files(LPrintSpec& spec);

// Once a job has ended (its EndDoc): the line that says where its printout
// went, "printed to " and the file's full path, for a printout written to a
// file; empty for one a printer took, or one that did not go.
std::string printout_line();
// Why the last job failed, in words for the user; `otherwise` when the
// print system said nothing.
std::string print_problem(std::string_view otherwise);
// The line for the session once a job has ended: printout_line() when its
// printout was handed over (`sent`), else why it was not.
std::string job_end_line(bool sent);
// A printout that a menu made (a window's, a listing, a chart's) was
// handed over: the task's session says where it went, printout_line(), as
// it does for ⎕HC and the Printer object (nothing for one a printer took):
// above the prompt while the task waits there.
void say_printout(APLTask* task);

// For one job that goes to a file (job_goes_to_file), points the spec's
// destination at a new file of its own in library 0 for the job to take
// (its name taken when the printout is written: print_file_path() or the
// next free of its row); puts the destination back if no job took it. A job
// abandoned (TPrinter::Abort) writes nothing and takes no name.
class StPrintFileDestination {
 public:
  explicit StPrintFileDestination(LPrintSpec& spec);
  StPrintFileDestination(const StPrintFileDestination&) = delete;
  StPrintFileDestination& operator=(const StPrintFileDestination&) = delete;
  ~StPrintFileDestination();
  // The first name of the row the job's file takes (empty: a printer).
  const std::string& Path() const { return path_; }

 private:
  LPrintSpec& spec_;
  std::string saved_;
  bool savedNew_ = false;
  std::string path_;
  bool set_ = false;
};

}  // namespace zolt
