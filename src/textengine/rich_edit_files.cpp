// MRichEdit's text files: the text as UTF-8 with LF line ends (converted
// from the font code through the one table), written to a temporary file
// that replaces the old one; for styled text the style runs in a side file
// beside it (style_side_file.md); reading takes CR, LF and CR LF alike and
// applies the side file's runs when they describe a text of the length
// read. A file is read whole, within what the text can hold, before the
// text changes; a load lays the new text out before it replaces the old
// one, so that the caller's interrupt can end it with the old text kept.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "forms/message_box.h"
#include "host/host_files.h"
#include "host/host_utils.h"
#include "host/regular_file.h"
#include "host/replacement_file.h"
#include "platform/scrap.h"
#include "textengine/apl_rich_edit.h"
#include "textengine/style_side_file.h"

namespace zolt {

namespace {

// Reads a text file for a pane with room for `room` more characters: its
// text in the font code, or false when it cannot be read (it is not a
// regular file, a read fails) or holds more characters than that (then
// `too_long`). A character takes at most 4 bytes (a code point in UTF-8),
// so a file of more than 4 x room bytes is refused from its size, before
// anything is read, and no more than that is ever read of one that grows
// meanwhile.
bool read_text_file(const std::string& path, int64_t room, std::vector<uint8_t>& text, bool* too_long = nullptr) {
  std::vector<uint8_t> bytes;
  if (too_long) *too_long = false;
  if (path.empty() || room < 0) return false;
  if (!read_regular_file(path, std::size_t(4 * room), bytes)) {
    if (too_long) *too_long = errno == EFBIG;
    return false;
  }
  // One character for each code point, every line end one CR.
  text = UTF8ToFontText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (int64_t(text.size()) <= room) return true;
  if (too_long) *too_long = true;
  return false;
}

}  // namespace

void MRichEdit::file_error(const char* text) { ShowMessageBox(text, "ZOLT Error", 0x41); }

namespace {

// What a save that could not write `path` says: the file and the reason.
std::string cannot_write(const std::string& path, int error) {
  return path.empty() ? "no file name" : "cannot write " + path + ": " + host_error_text(error);
}

}  // namespace

bool MRichEdit::SaveTextToFile(const std::string& path, TextType type, std::string* why) {
  const auto failed = [&](int error) {
    if (why)
      *why = cannot_write(path, error);
    else
      file_error(("File I/O error saving text (" + cannot_write(path, error) + ")").c_str());
    return false;
  };
  if (path.empty()) return failed(ENOENT);
  const std::string utf8 =
      FontTextToUTF8(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(mText.get()), std::size_t(mTextLength)));
  errno = 0;
  const bool saved = replace_file(path, [&](std::FILE* out) {
    return std::fwrite(utf8.data(), 1, utf8.size(), out) == utf8.size();
  });
  if (!saved) return failed(errno != 0 ? errno : EIO);
  // The side file follows: written for styled text, removed for plain text
  // (as a plain save leaves no styles behind). Only a side file this system
  // wrote is replaced or removed: a file of that name that is not one (the
  // user's own) stays. The text is saved whatever happens here; styles that
  // could not be written are said (in the box, where the pane says its
  // failures itself).
  const std::string side = StyleSideFilePath(path);
  const std::vector<uint8_t> record = type == kStyledText ? MakeScrapHandle(0, mTextLength) : std::vector<uint8_t>();
  if (!record.empty()) {
    int refused = 0;
    errno = 0;
    const bool styled = MayReplaceStyleSideFile(side, &refused)
                            ? WriteStyleSideFile(side, uint32_t(mTextLength), record)
                            : (errno = refused, false);
    if (!styled && why == nullptr)
      file_error(("The text was saved without its styles (" + cannot_write(side, errno != 0 ? errno : EIO) + ")")
                     .c_str());
  } else {
    RemoveStyleSideFile(side);
  }
  SetFileCreatorAndType(path, "ttxt", "TEXT");
  return true;
}

bool MRichEdit::InsertTextFromFile(const std::string& path) {
  // The selection's characters make room: they are replaced.
  std::vector<uint8_t> text;
  if (!read_text_file(path, text_room() - (mTextLength - (mSelEnd - mSelStart)), text)) {
    file_error("File I/O error loading text");
    return false;
  }
  insert_file_text(text, ReadStyleSideFile(StyleSideFilePath(path), uint32_t(text.size())));
  return true;
}

MRichEdit::LoadResult MRichEdit::LoadFromFile(const std::string& path, const std::function<bool()>& interrupted,
                                              int64_t* room) {
  // Read before anything changes: a file that cannot be read, or holds
  // more than the pane can, leaves the text as it was.
  std::vector<uint8_t> text;
  bool too_long = false;
  if (!read_text_file(path, text_room(), text, &too_long)) {
    if (too_long) {
      if (room) *room = text_room();
      return kLoadTooLong;
    }
    file_error("File I/O error loading text");
    return kLoadFailed;
  }
  const std::vector<uint8_t> styles = ReadStyleSideFile(StyleSideFilePath(path), uint32_t(text.size()));
  // The long part, the layout, done while the old text stays; asked once
  // more at its end, before the old text goes. What follows costs little:
  // the new text takes the lines laid out, and the caret and the view find
  // their place through the widths measured along them.
  const std::function<bool()> never = [] { return false; };
  const std::function<bool()>& asked = interrupted ? interrupted : never;
  if (!PrepareWholeText(text, styles, asked)) return kLoadInterrupted;
  if (asked()) {
    DropPreparedText();
    return kLoadInterrupted;
  }
  Clear();
  insert_file_text(text, styles);
  DropPreparedText();
  return kLoaded;
}

int64_t MRichEdit::text_room() const { return TextRoom(); }

void MRichEdit::insert_file_text(const std::vector<uint8_t>& text, const std::vector<uint8_t>& styles) {
  const bool wasDrawing = SetRedraw(false);
  const int start = mSelStart;
  // Inserted at once: the text grows once, and the line arrays are made
  // ready for the file's lines (a file of line ends alone would otherwise
  // have them grow a thousand lines at a time).
  ReserveLines(std::count(text.begin(), text.end(), uint8_t('\r')) + 1);
  InsertText(reinterpret_cast<const char*>(text.data()), int(text.size()), -1);
  // The side file's runs describe the text as read: one character stored
  // for each (its line ends are single CRs already).
  const int inserted = mInsertStored;
  if (inserted > 0 && inserted == int(text.size()) && !styles.empty()) ApplyTextStyleFromScrap(styles, start, inserted);
  UserChangedText();
  if (!wasDrawing) return;
  SetRedraw(true);
  Refresh();
}

}  // namespace zolt
