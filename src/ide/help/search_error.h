// The errors of the help search, each reported in a message box of its own
// text, caption and flags.
#pragma once

#include <string>
#include <string_view>

namespace zolt {

enum SearchErrorClass {
  ESearchNoMatches,
  ESearchInvalid,
  ESearchReadErr,
  ESearchMemErr,
  ESearchOpenIndexErr,   // carries the index file's path
  ESearchOpenResultErr,  // carries the result page's path
  ESearchMacFSErr,
  ESearchUnexpected,  // any other exception
};

// Message-box flags: OK with the stop, note or caution icon.
inline constexpr int kMsgBoxStop = 65;
inline constexpr int kMsgBoxNote = 257;
inline constexpr int kMsgBoxCaution = 129;
// The most characters a message box shows of its text.
inline constexpr std::size_t kMostBoxText = 254;

struct SearchError {
  SearchErrorClass kind;
  std::string path;  // for the two "open" errors
};

// The message box of an error: its whole text, caption and flags.
struct SearchErrorMessage {
  std::string text;
  std::string_view caption;
  int flags;
};
SearchErrorMessage search_error_message(const SearchError& e);

}  // namespace zolt
