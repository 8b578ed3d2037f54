// MRichEdit's text files: the text as UTF-8 with LF line ends (converted
// from the font code through the one table), written to a temporary file
// that replaces the old one; for styled text the style runs in a side file
// beside it (style_side_file.md); reading takes CR, LF and CR LF alike and
// applies the side file's runs when they describe a text of the length
// read.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "forms/application.h"
#include "host/host_utils.h"
#include "host/regular_file.h"
#include "host/replacement_file.h"
#include "platform/scrap.h"
#include "textengine/apl_rich_edit.h"
#include "textengine/style_side_file.h"

namespace zolt {

namespace {

// Bytes read at a time.
constexpr std::size_t kChunk = 1024;

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

// How many bytes at the end of a chunk must wait for the next one: a CR
// (its LF may follow) or the start of a UTF-8 character not yet complete.
std::size_t held_back(const std::string& bytes) {
  const std::size_t n = bytes.size();
  if (n == 0) return 0;
  if (bytes[n - 1] == '\r') return 1;
  // A lead byte within the last three whose character runs past the end.
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const uint8_t b = uint8_t(bytes[n - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte
    const std::size_t need = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    return need > back ? back : 0;
  }
  return 0;
}

}  // namespace

void MRichEdit::file_error(const char* text) {
  if (Application) Application->MessageBox(text, "ZOLT Error", 0x41);
}

bool MRichEdit::SaveTextToFile(const std::string& path, TextType type) {
  if (path.empty()) {
    file_error("File I/O error saving text");
    return false;
  }
  const std::string utf8 =
      FontTextToUTF8(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(mText.get()), std::size_t(mTextLength)));
  const bool saved = replace_file(path, [&](std::FILE* out) {
    return std::fwrite(utf8.data(), 1, utf8.size(), out) == utf8.size();
  });
  if (!saved) {
    file_error("File I/O error saving text");
    return false;
  }
  // The side file follows: written for styled text, removed for plain text
  // (as a plain save leaves no styles behind). Failures here are silent:
  // the text is saved.
  const std::string side = StyleSideFilePath(path);
  if (type == kStyledText) {
    const std::vector<uint8_t> record = MakeScrapHandle(0, mTextLength);
    if (!record.empty()) {
      WriteStyleSideFile(side, uint32_t(mTextLength), record);
    } else {
      ::unlink(side.c_str());
    }
  } else {
    ::unlink(side.c_str());
  }
  SetFileCreatorAndType(path, "ttxt", "TEXT");
  return true;
}

bool MRichEdit::InsertTextFromFile(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> in(path.empty() ? nullptr : fopen_regular_file(path));
  bool ok = in != nullptr;
  const bool wasDrawing = in ? SetRedraw(false) : true;
  const int start = mSelStart;
  int inserted = 0;
  if (in) {
    std::string pending;
    char buffer[kChunk];
    for (;;) {
      const std::size_t n = std::fread(buffer, 1, sizeof buffer, in.get());
      if (n == 0) {
        if (std::ferror(in.get())) ok = false;
        break;
      }
      pending.append(buffer, n);
      const std::size_t keep = held_back(pending);
      const std::vector<uint8_t> text = UTF8ToFontText(std::string_view(pending).substr(0, pending.size() - keep));
      pending.erase(0, pending.size() - keep);
      InsertText(reinterpret_cast<const char*>(text.data()), int(text.size()), -1);
      inserted += mInsertStored;
    }
    if (!pending.empty()) {
      const std::vector<uint8_t> text = UTF8ToFontText(pending);
      InsertText(reinterpret_cast<const char*>(text.data()), int(text.size()), -1);
      inserted += mInsertStored;
    }
    if (std::fclose(in.release()) != 0) ok = false;
  }
  if (!ok) file_error("File I/O error loading text");
  if (ok && inserted > 0) {
    const std::vector<uint8_t> record = ReadStyleSideFile(StyleSideFilePath(path), uint32_t(inserted));
    if (!record.empty()) ApplyTextStyleFromScrap(record, start, inserted);
  }
  UserChangedText();
  if (!wasDrawing) return ok;
  SetRedraw(true);
  Refresh();
  return ok;
}

bool MRichEdit::LoadFromFile(const std::string& path) {
  // A file that cannot be read leaves the text as it was; only a regular
  // file is read (a FIFO would never open, /dev/zero never end).
  std::unique_ptr<std::FILE, FileCloser> probe(path.empty() ? nullptr : fopen_regular_file(path));
  if (!probe) {
    file_error("File I/O error loading text");
    return false;
  }
  probe.reset();
  Clear();
  return InsertTextFromFile(path);
}

}  // namespace zolt
