// The off-screen host's dialogs and pop-up menus: scripted answers, the
// requests kept for the caller, and print jobs kept and written as PDF.
#include "platform/offscreen_host.h"
#include "platform/print_file.h"

namespace zolt {

namespace {

// Answers dialogs and pop-up menus from queues of scripted replies, with no user present. Each
// call first records or counts the request, then takes the oldest reply from its queue; an empty
// queue acts as a cancelled dialog. Print jobs are recorded too, and written out when their
// destination names a file.
template <class Q>
auto take(Q& queue) -> std::optional<typename Q::value_type> {
  if (queue.empty()) return std::nullopt;
  auto v = std::move(queue.front());
  queue.pop_front();
  return v;
}

}  // namespace

namespace {

// Whether the menu `id` opens from `from` through enabled entries (the menu
// itself when `id` is its own), no deeper than a menu can nest.
const HostMenu* open_menu(const HostMenu& from, const std::vector<HostMenu>& submenus, int16_t id, int depth = 0) {
  // Tested before the enabled flag, so a disabled menu can be returned; PopUpMenu refuses it
  // afterwards.
  if (from.id == id) return &from;
  if (depth >= 8 || !from.enabled) return nullptr;
  for (const HostMenuItem& entry : from.items) {
    if (entry.submenu <= 0 || !entry.enabled) continue;
    for (const HostMenu& sub : submenus)
      if (sub.id == entry.submenu)
        if (const HostMenu* found = open_menu(sub, submenus, id, depth + 1)) return found;
  }
  return nullptr;
}

}  // namespace

int32_t OffscreenHost::PopUpMenu(const HostMenu& menu, const std::vector<HostMenu>& submenus, Point global,
                                 int16_t item) {
  // Recorded before a choice is looked for, so the request can be seen even when none was
  // scripted.
  shownPopUps.push_back(ShownPopUp{menu, global, item, submenus});
  auto choice = take(popup_choices_);
  if (!choice) return 0;
  // A scripted menu of 0 means the popped-up menu itself, whatever its id.
  const HostMenu* in = choice->menu == 0 ? &menu : open_menu(menu, submenus, choice->menu);
  if (!in || choice->item < 1 || std::size_t(choice->item) > in->items.size()) return 0;
  const HostMenuItem& chosen = in->items[std::size_t(choice->item - 1)];
  if (!in->enabled || !chosen.enabled || chosen.separator || chosen.submenu != 0) return 0;
  // The form PopUpMenuSelect takes apart: item 2 of menu 200 gives 0x00C80002.
  return int32_t(uint32_t(uint16_t(in->id)) << 16 | uint16_t(choice->item));
}

FileDialogReply OffscreenHost::RunFileDialog(const FileDialogRequest& request) {
  fileRequests.push_back(request);
  auto answer = take(file_replies_);
  if (!answer) return {};
  // Filter items count from 1. The callback runs before the reply is returned, as it would for a
  // filter picked while the dialog is open.
  if (answer->filterItem > 0 && std::size_t(answer->filterItem) <= request.filterNames.size() &&
      request.filterChosen)
    request.filterChosen(answer->filterItem);
  return answer->reply;
}

bool OffscreenHost::RunColourDialog(RGBColor& colour, Point topLeft, std::string_view) {
  colourRequests.push_back(ShownColourDialog{colour, topLeft});
  auto answer = take(colour_replies_);
  // Either no reply was queued or the queued one is a cancel; the colour is left as it was in both
  // cases.
  if (!answer || !*answer) return false;
  colour = **answer;
  return true;
}

bool OffscreenHost::RunPageSetupDialog(PMPageFormat& format) {
  ++pageSetupDialogs;
  auto answer = take(page_setup_replies_);
  if (!answer || !*answer) return false;
  format = **answer;
  return true;
}

bool OffscreenHost::RunPrintDialog(PMPageFormat& format, PrintDestination& destination) {
  ++printDialogs;
  printDialogSuggestions.push_back(destination.suggestedFile);
  auto answer = take(print_replies_);
  if (!answer || !*answer) return false;
  // A reply without a format accepts the dialog and leaves the caller's format as it was.
  if ((*answer)->format) format = *(*answer)->format;
  destination.outputFile = (*answer)->outputFile;
  return true;
}

bool OffscreenHost::SendPrintJob(std::vector<uint8_t> pdf, int pages, PrintDestination& destination,
                                 const std::string& title, std::string& problem) {
  // With no output file there is nothing to write, and the job counts as sent. The write must come
  // before the next line, which moves the bytes into the record; a failed job is recorded as well.
  bool ok = destination.outputFile.empty() || WriteDestinationFile(destination, pdf, problem);
  printedJobs.push_back(PrintedJob{title, pages, std::move(pdf), destination});
  return ok;
}

}  // namespace zolt
