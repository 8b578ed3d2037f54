// The help service of the environment: looks words up in the help tables,
// shows help pages in the user's browser and runs the full-text search,
// whose result pages it keeps (and deletes when it is destroyed).
//
// The environment's windows reach it directly: the Help menu calls
// ShowHelpOn("") and SearchMacintoshHelp(), the text windows' context help
// GetHelpIndex and ShowHelpOn(page), the search dialog's OK button
// DoSearchMacintoshHelp. What it needs of the windows (message boxes, the
// busy cursor, the search dialog) it asks through HelpPresenter.
#pragma once

#include <deque>
#include <forward_list>
#include <optional>
#include <string>
#include <string_view>

#include "ide/help/lookup.h"
#include "ide/help/url_launcher.h"

namespace zolt {

// The cursors the help service shows: the form layer's busy cursor and the
// normal one.
inline constexpr int kHelpBusyCursor = 10;
inline constexpr int kHelpNormalCursor = 0;

// What the help service asks of the environment's windows.
class HelpPresenter {
 public:
  virtual ~HelpPresenter() = default;
  // A message box of the given text, caption and flags.
  virtual void MessageBox(std::string_view text, std::string_view caption, int flags) = 0;
  virtual void SetCursor(int cursor) = 0;
  // Shows the help search dialog (modeless), making it on first use; false
  // when it cannot be made.
  virtual bool ShowSearchDialog() = 0;
};

// Without windows: messages go to standard error as "caption: text", there
// is no cursor and no search dialog.
class TerminalHelpPresenter : public HelpPresenter {
 public:
  void MessageBox(std::string_view text, std::string_view caption, int flags) override;
  void SetCursor(int) override {}
  bool ShowSearchDialog() override { return false; }
};

// The help folder: "<root>/share/zolt/help".
std::string help_folder_path();
// The file of a help page by its name ("ch_030_020_131"), in `folder`.
std::string help_page_path(std::string_view page, std::string_view folder);
// The system's own pages (the README and the guides, as HTML) lie in "doc"
// beside the help folder ("<root>/share/zolt/doc"); the README is the home
// page.
inline constexpr std::string_view kDocFolder = "doc";
inline constexpr std::string_view kHomePageFile = "README.html";

class APLHelp {
 public:
  // Pages come from `folder` (the help folder by default).
  APLHelp(UrlLauncher& launcher, HelpPresenter& presenter, std::string folder = help_folder_path());
  ~APLHelp();
  APLHelp(const APLHelp&) = delete;
  APLHelp& operator=(const APLHelp&) = delete;

  // The row a word (font code) names; see lookup.h.
  static std::optional<HelpEntry> GetHelpIndex(std::string_view word) { return zolt::GetHelpIndex(word); }

  // Shows a page by name: empty the contents ("ch"), "INDEX" the index page
  // ("help_index"), "SEARCH" opens the search dialog instead. Always 1.
  int ShowHelpOn(std::string_view topic);
  // Shows the system's own home page: the README among its guides, in
  // kDocFolder beside the help folder. 1 when it was handed to the browser;
  // a missing page is told with its place.
  int ShowHomePage();
  // Hands the file at `path` to the browser as a file URL; 0 when there is
  // none (the file is missing), with no message. When the launcher cannot
  // hand it on, the user is told where the page is and why it was not
  // shown.
  int ShowMacintoshHelp(const std::string& path);
  // Tells the user of the pages that the launcher handed on but that were
  // then not shown (no web browser); the environment calls it when idle.
  void ReportLateFailures();
  // Shows the search dialog; when it cannot be made, the message "Out of
  // memory - Cannot search help index". 1 when shown.
  int SearchMacintoshHelp();
  // The full-text search: `words` and `exclude` in the font code, as typed in
  // the dialog. Writes the ranked results as a page in the private temporary
  // folder and shows it: 1. Any failure is reported in its message box: 0.
  int DoSearchMacintoshHelp(std::string_view words, bool all, std::string_view exclude);

  const std::string& folder() const { return folder_; }
  // The result pages written so far, newest first.
  const std::forward_list<std::string>& result_pages() const { return result_pages_; }

 private:
  int search(const std::string& words, bool all, const std::string& exclude);
  // Hands a page's URL to the launcher, telling the user when it cannot.
  void launch(const std::string& url, const std::string& path);
  void report_not_shown(const std::string& path, const std::string& reason);

  UrlLauncher& launcher_;
  HelpPresenter& presenter_;
  std::string folder_;
  std::forward_list<std::string> result_pages_;
  // The pages of the latest launches by URL, so that a late failure names
  // the file.
  std::deque<std::pair<std::string, std::string>> launched_;
};

}  // namespace zolt
