// The printout file of a host without printers, and what the session is
// told of a printout.
#include "ide/printing/output.h"

#include <sys/stat.h>

#include <filesystem>

#include "host/preferences.h"
#include "host/ws_files.h"
#include "platform/host_dialogs.h"
#include "platform/print_file.h"
#include "platform/print_job.h"
#include "platform/print_spec.h"
#include "task/apl_task.h"

namespace zolt {

namespace {

// Decides where a printout goes when it has to become a file, and puts what came of a print into
// words for the user. The file is named after a preference and placed in library 0's folder.
// StPrintFileDestination puts that path into the print spec for the length of one job and then
// restores what was there.
constexpr const char* kDefaultName = "ZOLT Print.pdf";

bool exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a link whose target is gone still counts as a taken name.
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string print_file_name() {
  std::string name = prefs.printer1;
  const size_t slash = name.rfind('/');
  // Only the last part is kept, so the file stays in the library folder: "a/b/Out.pdf" gives
  // "Out.pdf", and "a/" gives the default name.
  if (slash != std::string::npos) name.erase(0, slash + 1);
  if (name.empty() || name == "." || name == "..") name = kDefaultName;
  return name;
}

std::string print_file_path() {
  const std::string folder = library_to_path(0);
  // A library folder that is not there yet is made (mode 0700).
  if (!folder.empty()) {
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) {
      // A failure here goes unreported; the path is returned all the same.
      std::filesystem::create_directories(folder, ec);
      ::chmod(folder.c_str(), 0700);
    }
  }
  return folder + print_file_name();
}

std::string next_print_file_path() {
  const std::string first = print_file_path();
  for (int n = 1;; ++n) {
    std::string path = NumberedPrintFile(first, n);
    if (!exists(path)) return path;
  }
}

bool prints_to_file() {
  HostDialogs* host = CurrentHostDialogs();
  return host && !host->HasPrinters();
}

// Hands over the function and not a path, so the search for a free name can wait until one is
// wanted.
void offer_print_files(LPrintSpec& spec) { spec.SetOfferedFile(next_print_file_path); }

std::string printout_line() {
  const std::string& file = StPrintContext::LastFile();
  return file.empty() ? std::string() : "printed to " + file;
}

std::string print_problem(std::string_view otherwise) {
  const std::string& problem = StPrintContext::LastProblem();
  return problem.empty() ? std::string(otherwise) : problem;
}

std::string job_end_line(bool sent) {
  return sent ? printout_line() : print_problem("the printout could not be sent");
}

void say_printout(APLTask* task) {
  if (task) task->SayLineNow(printout_line());
}

bool job_goes_to_file(LPrintSpec& spec) {
  HostDialogs* host = CurrentHostDialogs();
  // Wider than prints_to_file: a host with printers still prints to a file if it cannot serve this
  // destination.
  return host && (!host->HasPrinters() || !host->CanPrint(spec.Destination()));
}

StPrintFileDestination::StPrintFileDestination(LPrintSpec& spec) : spec_(spec) {
  if (!job_goes_to_file(spec)) return;
  PrintDestination& d = spec.Destination();
  saved_ = d.outputFile;
  savedNew_ = d.newFile;
  // The name itself is taken when the printout is written, in the folder.
  path_ = print_file_path();
  d.outputFile = path_;
  d.newFile = true;
  set_ = true;
}

StPrintFileDestination::~StPrintFileDestination() {
  PrintDestination& d = spec_.Destination();
  // Restores only what this object set: a destination changed in the meantime is left as it is.
  if (set_ && d.newFile && d.outputFile == path_) {
    d.outputFile = saved_;
    d.newFile = savedNew_;
  }
}

}  // namespace zolt
