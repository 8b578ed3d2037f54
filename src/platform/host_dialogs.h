// What a host shows beside its windows and waits on: pop-up menus, the file
// and colour choosers, the page-setup and print dialogs, and where a
// finished print job goes. The GTK host shows GTK's own; the off-screen host
// answers from queues its caller fills (an empty queue answers as the user
// who cancels). A host without them cancels everything.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/page_format.h"

namespace zolt {

struct FileDialogRequest {
  // kFolder chooses one folder (its action button reads "Choose").
  enum class Kind { kOpen, kSave, kFolder };
  Kind kind = Kind::kOpen;
  std::string title;
  // Where the dialog opens: a folder, or a file (its folder, the file
  // selected); empty for the host's choice.
  std::string location;
  // A save dialog's name for the new file.
  std::string name;
  // A save dialog's extension (without its point), when it adds one: a name
  // chosen without an extension is saved with it, and the replace that is
  // confirmed is of that file. The answer is the name as chosen.
  std::string defaultExtension;
  // An open dialog that lets several files be chosen.
  bool multiple = false;
  // The texts of the filter pop-up, item 1 first; none: no pop-up.
  std::vector<std::string> filterNames;
  // Called when the user chooses pop-up item `item` (1-based).
  std::function<void(int item)> filterChosen;
  // Whether a file (folders too) is listed under the pop-up item chosen
  // last; null lists everything.
  std::function<bool(const std::string& path, bool folder)> shows;
};

struct FileDialogReply {
  bool ok = false;
  // Full POSIX paths of the chosen files (a save dialog's one file).
  std::vector<std::string> paths;
};

// Where a print job goes: the printer the print dialog chose (empty: the
// host's default) or a PDF file (the file printer of GTK's print dialog, or
// library 0's printout file where no printer is to be had). The host's own
// settings ride along.
struct PrintDestination {
  std::string printer;
  std::string outputFile;
  // The file is to be a new one of its own: outputFile is the name it
  // takes in its folder unless something has that name, when a number is
  // added (WriteNewPrintFile); it is never written over.
  bool newFile = false;
  // The file the print dialog's file printer proposes (empty: the host's
  // own choice).
  std::string suggestedFile;
  int copies = 1;
  std::shared_ptr<void> hostSettings;
};

class HostDialogs {
 public:
  virtual ~HostDialogs() = default;
  // The menu at a global point, item `item` under it (0: its top-left
  // corner there); an entry naming a submenu opens the one of `submenus`
  // with that id. The choice as (menu id << 16) | 1-based item, 0 for none.
  virtual int32_t PopUpMenu(const HostMenu& menu, const std::vector<HostMenu>& submenus, Point global,
                            int16_t item) = 0;
  virtual FileDialogReply RunFileDialog(const FileDialogRequest& request) = 0;
  // Starts from `colour`, placed with its top-left corner at a global point;
  // true with the colour chosen, false (colour unchanged) when cancelled.
  virtual bool RunColourDialog(RGBColor& colour, Point topLeft, std::string_view prompt) = 0;
  virtual bool RunPageSetupDialog(PMPageFormat& format) = 0;
  virtual bool RunPrintDialog(PMPageFormat& format, PrintDestination& destination) = 0;
  // The page format of a print job made without a page setup.
  virtual PMPageFormat DefaultPageFormat() { return PMPageFormat{}; }
  // Whether a job can go to the destination: the printer it names, the
  // file it names, or else a printer the desktop has.
  virtual bool CanPrint(const PrintDestination& destination) = 0;
  // Whether the host has printers and a print dialog to choose one; a host
  // without them (off screen) has its jobs written as PDF files instead.
  virtual bool HasPrinters() { return true; }
  // Hands over a finished job, its pages as a PDF; false, with what went
  // wrong in `problem`, when it could not be sent. A job written to a file
  // leaves the file's path in the destination's outputFile.
  virtual bool SendPrintJob(std::vector<uint8_t> pdf, int pages, PrintDestination& destination,
                            const std::string& title, std::string& problem) = 0;
};

// The current host's dialogs, or null.
HostDialogs* CurrentHostDialogs();

// A path with `extension` (without its point) added when its file name has
// none (no point after its first character); as it is otherwise, or with an
// empty extension.
std::string WithExtension(std::string_view path, std::string_view extension);

}  // namespace zolt
