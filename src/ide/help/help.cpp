// The help object: showing pages, the search dialog, and the search from the
// index file to the result page in the browser.
#include "ide/help/help.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>

#include "host/host_utils.h"
#include "host/translate.h"
#include "host/utf8.h"
#include "ide/help/index_file.h"
#include "ide/help/result_page.h"
#include "ide/help/search.h"
#include "ide/help/search_error.h"

namespace zolt {

namespace {

// A font-code text as UTF-8.
std::string font_to_utf8(std::string_view text) {
  std::string out;
  // The cast keeps font codes above 127 from turning negative where char is signed.
  for (char c : text) append_utf8(out, font_to_unicode(uint8_t(c)));
  return out;
}

}  // namespace

void TerminalHelpPresenter::MessageBox(std::string_view text, std::string_view caption, int) {
  // The views need not end in a zero byte, so each is printed with its length as the precision.
  std::fprintf(stderr, "%.*s: %.*s\n", int(caption.size()), caption.data(), int(text.size()), text.data());
}

std::string help_folder_path() { return get_apl_path("share/zolt", "help"); }

std::string help_page_path(std::string_view page, std::string_view folder) {
  return std::string(folder) + "/" + std::string(page) + ".htm";
}

// Trailing slashes are cut because ShowHomePage takes the parent path of the folder: for
// "/r/help/" that would be "/r/help" itself, not "/r". A lone "/" stays.
APLHelp::APLHelp(UrlLauncher& launcher, HelpPresenter& presenter, std::string folder)
    : launcher_(launcher), presenter_(presenter), folder_(std::move(folder)) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

APLHelp::~APLHelp() {
  // A path is listed before its file is made, so some may name no file; unlink then fails and the
  // result is ignored.
  for (const std::string& path : result_pages_) ::unlink(path.c_str());
}

int APLHelp::ShowHelpOn(std::string_view topic) {
  std::string page;
  if (topic.empty())
    page = "ch";
  else if (topic == "INDEX")
    page = "help_index";
  else if (topic == "SEARCH")
    return SearchMacintoshHelp(), 1;
  else
    page = topic;
  // The result is dropped, so a topic without a page still gives 1 and shows no message. The topic
  // goes into the file name as it stands: "ch_030" becomes "ch_030.htm" in the help folder.
  ShowMacintoshHelp(help_page_path(page, folder_));
  return 1;
}

int APLHelp::ShowHomePage() {
  const std::filesystem::path help(folder_);
  const std::string path = (help.parent_path() / kDocFolder / kHomePageFile).string();
  // A 1 also covers a launcher that refused the page, which launch has already reported. Only the
  // missing file is left to report here, so the user sees one message in either case.
  if (ShowMacintoshHelp(path)) return 1;
  // Missing (a build without the guides): say where it should be.
  report_not_shown(path, "the file is missing");
  return 0;
}

int APLHelp::ShowMacintoshHelp(const std::string& path) {
  presenter_.SetCursor(kHelpBusyCursor);
  const std::optional<std::string> url = get_file_url(path);
  if (!url) {
    presenter_.SetCursor(kHelpNormalCursor);
    return 0;
  }
  // A refused URL is reported inside launch and is not passed back, so the 1 below means that the
  // file was found, not that a browser took it.
  launch(*url, path);
  presenter_.SetCursor(kHelpNormalCursor);
  return 1;
}

void APLHelp::launch(const std::string& url, const std::string& path) {
  if (!launcher_.LaunchURL(url)) {
    report_not_shown(path, launcher_.LastFailure());
    return;
  }
  constexpr size_t kKept = 16;
  // Only accepted launches are remembered, since a refused one has been reported already. With 16
  // kept, the 17th launch pushes out the oldest.
  launched_.emplace_back(url, path);
  if (launched_.size() > kKept) launched_.pop_front();
}

void APLHelp::ReportLateFailures() {
  for (const UrlLauncher::Failure& f : launcher_.TakeLateFailures()) {
    // The URL stands in for the path when the launch is no longer among those kept.
    std::string path = f.url;
    // The search runs to the end on purpose, or at least without harm: of several entries with
    // this URL the latest one gives the path.
    for (const auto& [url, file] : launched_)
      if (url == f.url) path = file;
    report_not_shown(path, f.reason);
  }
}

void APLHelp::report_not_shown(const std::string& path, const std::string& reason) {
  // The whole path goes to the standard error as well: the box cuts long
  // texts.
  std::fprintf(stderr, "zolt: the help page %s was not shown: %s\n", path.c_str(), reason.c_str());
  // The text is tried in three lengths: with the reason, with the path alone, and with neither. An
  // empty reason gets a general phrase so that the sentence stays whole.
  std::string text = "The help page was not shown: " + (reason.empty() ? std::string("it could not be opened") : reason) +
                     ".\r\rIt is the file " + path + ", which a web browser can open.";
  // A box shows so much text: the page's place is kept whole before the
  // reason.
  if (text.size() > kMostBoxText) text = "The help page was not shown.\r\rIt is the file " + path + ".";
  if (text.size() > kMostBoxText) text = "The help page was not shown. Its file is named on the standard error.";
  presenter_.MessageBox(text, "ZOLT Warning", kMsgBoxCaution);
}

int APLHelp::SearchMacintoshHelp() {
  if (presenter_.ShowSearchDialog()) return 1;
  presenter_.MessageBox("Out of memory - Cannot search help index", "ZOLT Error", kMsgBoxStop);
  return 0;
}

// This is where failures of the search end: search either returns 1 or throws, and each exception
// becomes one message box and a 0. Nothing is thrown on from the search to the dialog that called.
int APLHelp::DoSearchMacintoshHelp(std::string_view words, bool all, std::string_view exclude) {
  try {
    return search(font_to_utf8(words), all, font_to_utf8(exclude));
  } catch (const SearchError& e) {
    const SearchErrorMessage m = search_error_message(e);
    presenter_.MessageBox(m.text, m.caption, m.flags);
  } catch (const std::bad_alloc&) {
    // Reading the index turns its own lack of memory into a SearchError; this handler serves the
    // other steps, such as converting the words.
    const SearchErrorMessage m = search_error_message({ESearchMemErr, {}});
    presenter_.MessageBox(m.text, m.caption, m.flags);
  } catch (...) {
    const SearchErrorMessage m = search_error_message({ESearchUnexpected, {}});
    presenter_.MessageBox(m.text, m.caption, m.flags);
  }
  return 0;
}

int APLHelp::search(const std::string& words, bool all, const std::string& exclude) {
  const HelpIndexFile index = read_help_index(folder_ + "/" + std::string(kHelpIndexName));
  const HelpSearchOutcome outcome = search_help_index(index, words, all, exclude);

  // The folder's URL is found before the result file is made, so that a failure here leaves no
  // file behind.
  const std::optional<std::string> folder_url = get_file_url(folder_);
  if (!folder_url) throw SearchError{ESearchMacFSErr, {}};
  // The page is listed before it is made, so that it is deleted with the
  // help object whatever happens next.
  const std::string path = my_tmpnam() + ".htm";
  result_pages_.push_front(path);
  // Without a private folder no file is created at all; the -1 then leads to the same error as a
  // failed creation.
  const int fd = private_temp_folder().empty() ? -1 : create_private_file(path);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(fd < 0 ? nullptr : ::fdopen(fd, "w"), std::fclose);
  if (!file) {
    // When fdopen fails the descriptor still belongs to this function. Once it succeeds, fclose
    // closes the descriptor with the stream.
    if (fd >= 0) ::close(fd);
    throw SearchError{ESearchOpenResultErr, path};
  }
  write_result_page(file.get(), index, outcome, words, all, exclude, *folder_url);
  // The error flag must be read before the stream is closed. Closing writes out what is still
  // buffered and can fail by itself, so both results count; release keeps the unique_ptr from
  // closing the stream a second time.
  const bool written = std::ferror(file.get()) == 0;
  if (std::fclose(file.release()) != 0 || !written) throw SearchError{ESearchOpenResultErr, path};
  SetFileCreatorAndType(path, "MSIE", "TEXT");

  presenter_.SetCursor(kHelpBusyCursor);
  const std::optional<std::string> url = get_file_url(path);
  if (!url) {
    // The normal cursor comes back before the throw, because the caller answers the exception with
    // a message box.
    presenter_.SetCursor(kHelpNormalCursor);
    throw SearchError{ESearchMacFSErr, {}};
  }
  launch(*url, path);
  presenter_.SetCursor(kHelpNormalCursor);
  return 1;
}

}  // namespace zolt
