// The off-screen host: windows are pixel maps nobody sees, events are
// injected by the caller, and time is a counter that moves only when the
// program waits for events or the caller advances it. Its dialogs and
// pop-up menus answer from queues the caller fills, and print jobs are kept
// (and written as PDF files where the print dialog's answer names one).
// Tests run on it.
#pragma once

#include <optional>

#include "platform/fake_web_view.h"
#include "platform/host.h"
#include "platform/host_dialogs.h"

namespace zolt {

class OffscreenHost : public Host, public HostDialogs {
 public:
  OffscreenHost();
  ~OffscreenHost() override;
  std::unique_ptr<HostWindow> NewWindow(const WindowSpec& spec) override;
  uint32_t TickCount() const override { return ticks_; }
  // Nobody answers modal windows here: only what the caller scripted.
  bool Attended() const override { return false; }
  void AdvanceTicks(uint32_t n) { ticks_ += n; }

  // Injected events; points are in the window's content coordinates (0, 0
  // at its top-left) and become global ones.
  void MouseDown(HostWindow* w, Point content, uint16_t modifiers = 0);
  void MouseUp(HostWindow* w, Point content, uint16_t modifiers = 0);
  void Click(HostWindow* w, Point content, uint16_t modifiers = 0);
  void MouseMoved(HostWindow* w, Point content, uint16_t modifiers = 0);
  // A key press (down then up); the character code comes from the
  // character, or from the key for keys that type none.
  void Key(uint8_t virtualKey, char32_t character, uint16_t modifiers = 0);
  void KeyDown(uint8_t virtualKey, char32_t character, uint16_t modifiers = 0, bool repeat = false);
  void KeyUp(uint8_t virtualKey, char32_t character, uint16_t modifiers = 0);
  void CloseBox(HostWindow* w);
  void ZoomBox(HostWindow* w);
  // The user moved or resized the window through its decorations.
  void DragBounds(HostWindow* w, const Rect& global);
  // Opens menu id as the user would (the menu's states are brought up to
  // date first) and chooses the item: in window w's own bar when it is given
  // and has one, else in the active window's; false, and no event, when the
  // menu or the item is not there or is disabled.
  bool ChooseMenuItem(int16_t menuID, int16_t item, HostWindow* w = nullptr);
  size_t pending() const { return queue_.size(); }
  // The fake web engine of this host's windows: its reports are delivered
  // as the host pumps its events.
  WebViewSystem* WebViews() override { return &web_; }
  FakeWebViewSystem& FakeWebViews() { return web_; }
  // While the button is down, each call takes the next mouse move waiting
  // before the mouse-up; the button is up when none is left.
  bool StillDown() override;

  // The dialogs' answers, each queue taken in order; an empty queue cancels.
  // A pop-up choice, the item of the menu shown or of its submenu `menuID`
  // (0: the menu itself), is refused (0) when the item is disabled, a
  // separator or a submenu's entry, or its submenu cannot be opened.
  void ScriptPopUpChoice(int16_t item, int16_t menuID = 0) { popup_choices_.push_back({menuID, item}); }
  // The pop-up item chosen first (0: none), then the answer.
  void ScriptFileDialog(FileDialogReply reply, int filterItem = 0) {
    file_replies_.push_back({std::move(reply), filterItem});
  }
  // nullopt: cancelled.
  void ScriptColourDialog(std::optional<RGBColor> colour) { colour_replies_.push_back(colour); }
  void ScriptPageSetupDialog(std::optional<PMPageFormat> format) { page_setup_replies_.push_back(std::move(format)); }
  // nullopt: cancelled; else the format chosen (none: unchanged) and the PDF
  // file the job is written to (empty: only kept).
  struct PrintAnswer {
    std::optional<PMPageFormat> format;
    std::string outputFile;
  };
  void ScriptPrintDialog(std::optional<PrintAnswer> answer) { print_replies_.push_back(std::move(answer)); }

  // What was asked and done.
  struct ShownPopUp {
    HostMenu menu;
    Point where;
    int16_t item = 0;
    std::vector<HostMenu> submenus;
  };
  struct ShownColourDialog {
    RGBColor colour;
    Point topLeft;
  };
  struct PrintedJob {
    std::string title;
    int pages = 0;
    std::vector<uint8_t> pdf;
    PrintDestination destination;
  };
  std::vector<ShownPopUp> shownPopUps;
  std::vector<FileDialogRequest> fileRequests;
  std::vector<ShownColourDialog> colourRequests;
  int pageSetupDialogs = 0, printDialogs = 0;
  // The file each print dialog's file printer was to propose.
  std::vector<std::string> printDialogSuggestions;
  std::vector<PrintedJob> printedJobs;
  // No printer: jobs cannot start.
  bool printerAvailable = true;
  // The host has no printers to choose in a print dialog (jobs go to PDF
  // files); a test sets it to have its print dialogs asked.
  bool hasPrinters = false;
  // With hasPrinters, whether the desktop has a printer for a job that
  // names neither a printer nor a file (false: a desktop without one, where
  // only a file can be printed to).
  bool defaultPrinter = true;

  int32_t PopUpMenu(const HostMenu& menu, const std::vector<HostMenu>& submenus, Point global,
                    int16_t item) override;
  FileDialogReply RunFileDialog(const FileDialogRequest& request) override;
  bool RunColourDialog(RGBColor& colour, Point topLeft, std::string_view prompt) override;
  bool RunPageSetupDialog(PMPageFormat& format) override;
  bool RunPrintDialog(PMPageFormat& format, PrintDestination& destination) override;
  bool CanPrint(const PrintDestination& destination) override {
    return printerAvailable && (!hasPrinters || defaultPrinter || !destination.printer.empty() ||
                                !destination.outputFile.empty());
  }
  bool HasPrinters() override { return hasPrinters; }
  bool SendPrintJob(std::vector<uint8_t> pdf, int pages, PrintDestination& destination,
                    const std::string& title, std::string& problem) override;

 protected:
  void Pump(uint32_t ms, bool block) override;
  bool track_mouse_on_post() const override { return false; }

 private:
  EventRecord mouse_event(uint16_t what, HostWindow* w, Point content, uint16_t modifiers);
  void window_request(uint16_t what, HostWindow* w, const Rect& bounds);
  uint32_t ticks_ = 1;
  FakeWebViewSystem web_;
  struct FileAnswer {
    FileDialogReply reply;
    int filterItem;
  };
  struct PopUpChoice {
    int16_t menu, item;
  };
  std::deque<PopUpChoice> popup_choices_;
  std::deque<FileAnswer> file_replies_;
  std::deque<std::optional<RGBColor>> colour_replies_;
  std::deque<std::optional<PMPageFormat>> page_setup_replies_;
  std::deque<std::optional<PrintAnswer>> print_replies_;
};

}  // namespace zolt
