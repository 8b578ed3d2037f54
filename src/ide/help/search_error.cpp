// The message boxes of the help search's errors.
#include "ide/help/search_error.h"

#include <array>

namespace zolt {

namespace {

// Turns a search error into its message box by using the error's kind as the index into a fixed
// table of text, caption and flags.
struct ErrorRow {
  std::string_view text, caption;
  int flags;
};

constexpr std::string_view kError = "ZOLT Error";

// The rows stand in the order of SearchErrorClass, since the kind indexes them directly; a new
// kind needs its row at the same place.
constexpr std::array<ErrorRow, 8> kErrors = {{
    {"No matches found", "Searching ZOLT Help", kMsgBoxNote},
    {"Invalid or corrupt help index file", kError, kMsgBoxStop},
    {"File error reading help index file", kError, kMsgBoxStop},
    {"Not enough memory to search help", kError, kMsgBoxStop},
    {"Could not open help search index: ", kError, kMsgBoxStop},
    {"Could not create result page: ", kError, kMsgBoxStop},
    {"Error locating help files", kError, kMsgBoxStop},
    {"Unexpected error searching help index", kError, kMsgBoxStop},
}};

}  // namespace

SearchErrorMessage search_error_message(const SearchError& e) {
  const ErrorRow& row = kErrors[size_t(e.kind)];
  std::string text(row.text);
  // Only these two texts end in a colon and a space, ready for the path.
  if (e.kind == ESearchOpenIndexErr || e.kind == ESearchOpenResultErr) text += e.path;
  return {std::move(text), row.caption, row.flags};
}

}  // namespace zolt
