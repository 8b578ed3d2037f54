// The RichEdit object's printing and files: "print" as every printout
// (under the printer lock, to library 0's next file where no printer takes
// it, the session told where it went), "save" as plain or styled text (the
// styles through the pane's own side file; a failure fails the request and
// says why) and "load", each with the file dialogs when the name is empty
// (refused where nobody can answer them); the task's interrupt ends a load,
// and a file longer than the text can hold fails it as such a text does.
#include <memory>
#include <new>
#include <string>

#include "forms/file_dialogs.h"
#include "forms/printer.h"
#include "ide/printing/output.h"
#include "ide/printing/printer_lock.h"
#include "host/arg_helpers.h"
#include "platform/exception.h"
#include "platform/print_job.h"
#include "platform/print_spec.h"
#include "task/apl_task.h"
#include "textengine/apl_rich_edit.h"
#include "wi/controls/qwi_rich_edit.h"
#include "wi/core/qwi_request_errors.h"
#include "wi/core/qwi_utf8_text.h"
#include "wi/core/qwi_value_view.h"
#include "wi/internet/task_wait_hook.h"

namespace zolt {

namespace {

// The longest title and file name APL gives.
constexpr int32_t kNameMax = 255;

// Save types: plain text, the styled form this system does not write, and
// styled text with its style runs.
enum SaveType : int32_t { kSavePlain = 0, kSaveUnsupported = 1, kSaveStyled = 2, kNoType = -1 };

// A value that is an empty vector (of any kind): the dialog is wanted.
bool empty_name(const uint8_t* value) {
  const ValueView v(value);
  return v.rank() == 1 && v.count() == 0;
}

// A file name given by APL as a host path, UTF-8.
int read_path(const uint8_t* value, std::string& path) { return read_utf8_text(value, path, kNameMax); }

}  // namespace

int QwiRichEdit::Print(const uint8_t* title_value) {
  std::string title;
  if (int rc = read_utf8_text(title_value, title, kNameMax)) return rc;
  // A job as every printout: under the printer lock, in library 0's next
  // file where no printer takes it, and the session told where it went.
  StPrinterLock lock(task);
  if (!lock.held() && !lock.busy()) {
    Explain(lock.problem());
    return kQwiNoMemory;
  }
  if (!lock.held() || Printer()->IsPrinting()) {
    Explain("the printer is busy with another print job");
    return kQwiPrinterBusy;
  }
  bool sent = false;
  {
    StPrintFileDestination destination(gPrintSpec);
    try {
      edit()->Print(AnsiString(title.c_str()));
      sent = StPrintContext::LastJobSent();
    } catch (const LException&) {
      // No print job could start.
    }
  }
  if (!sent) {
    Explain(print_problem("the text could not be printed"));
    return kQwiNoMemory;
  }
  if (task) task->SayLine(printout_line());
  return kQwiOk;
}

int QwiRichEdit::Save(const uint8_t* value) {
  const uint8_t* name = value;
  int32_t type = kNoType;
  const ValueView v(value);
  if (v.nested()) {
    if (v.rank() != 1) return kQwiRank;
    if (v.count() != 2) return kQwiLength;
    name = v.item(0);
    const uint8_t* kind = v.item(1);
    if (!name || !kind) return kQwiDomain;
    if (int rc = get_one_integer(kind, type)) return rc;
    if (type < kSavePlain || type > kSaveStyled) return kQwiDomain;
  }
  // The styled form of the other system's files is not written here.
  if (type == kSaveUnsupported) return kQwiNonce;
  std::string path;
  if (empty_name(name)) {
    // Nobody could answer the dialog: nothing would be written, unseen.
    if (WithoutEnvironment()) {
      Explain("save: no file name, and " + NeedsEnvironmentLine("the save dialog needs"));
      return kQwiDomain;
    }
    std::unique_ptr<TSaveDialog> dialog;
    try {
      dialog = std::make_unique<TSaveDialog>(static_cast<TComponent*>(control->Owner));
    } catch (const std::bad_alloc&) {
      return kQwiNoMemory;
    }
    dialog->Filter = type == kNoType      ? "Plain text|TEXT;*.txt|Styled text|TEXT;*.txt"
                     : type == kSavePlain ? "Plain text|TEXT;*.txt"
                                          : "Styled text|TEXT;*.txt";
    dialog->DefaultExt = "txt";
    dialog->FileName = "";
    if (!dialog->Execute()) return kQwiOk;
    path = std::string(dialog->FileName.view());
    if (type == kNoType) type = dialog->FilterIndex == 2 ? kSaveStyled : kSavePlain;
  } else {
    if (int rc = read_path(name, path)) return rc;
  }
  if (type == kNoType) type = kSavePlain;
  // A save that fails (a read-only file, a full disk, a folder not there)
  // fails the request, saying why, as the Image's save does; the old file
  // stays as it was.
  std::string why;
  if (!edit()->SaveTextToFile(path, type == kSaveStyled ? MRichEdit::kStyledText : MRichEdit::kPlainText, &why)) {
    Explain("save: " + why);
    return kQwiNoMemory;
  }
  return kQwiOk;
}

int QwiRichEdit::Load(const uint8_t* value) {
  std::string path;
  if (empty_name(value)) {
    if (WithoutEnvironment()) {
      Explain("load: no file name, and " + NeedsEnvironmentLine("the open dialog needs"));
      return kQwiDomain;
    }
    std::unique_ptr<TOpenDialog> dialog;
    try {
      dialog = std::make_unique<TOpenDialog>(static_cast<TComponent*>(control->Owner));
    } catch (const std::bad_alloc&) {
      return kQwiNoMemory;
    }
    dialog->Filter = "Text files|TEXT|All files|****";
    dialog->FileName = "";
    if (!dialog->Execute()) return kQwiOk;
    path = std::string(dialog->FileName.view());
  } else {
    if (int rc = read_path(value, path)) return rc;
  }
  // A file that cannot be read is shown by the pane itself; one that holds
  // more than the text can take fails as setting such a text does; the
  // task's interrupt (Ctrl-C) ends a long load. The old text stays.
  const APLTask* t = task;
  int64_t room = 0;
  switch (edit()->LoadFromFile(path, [t] { return TaskInterrupted(t); }, &room)) {
    case MRichEdit::kLoadInterrupted: return kQwiInterrupt;
    case MRichEdit::kLoadTooLong:
      Explain("load: " + path + " holds more characters than the " + std::to_string(room) + " the text can hold");
      return kQwiLength;
    default: return kQwiOk;
  }
}

}  // namespace zolt
