// The open and save dialogs: filter parsing, the host's file chooser, the
// pop-up and the listing of files.
#include "forms/file_dialogs.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "host/host_files.h"
#include "host/host_utils.h"
#include "platform/host_dialogs.h"
#include "platform/menus.h"

namespace zolt {

// The callbacks given to the host are static and receive no dialog, so they find the running one
// through this pointer. It is set only while Execute is inside the host's chooser.
TOpenDialog* TOpenDialog::sOpenDialog = nullptr;
TSaveDialog* TSaveDialog::sSaveDialog = nullptr;

namespace {

// Counts the dot as well. With 18 characters the 20-byte extension field, zeroed on creation,
// still ends in a null, which its later use as a C string needs.
constexpr std::size_t kMaxExtension = 18;
constexpr std::size_t kMaxType = 4;

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Up to four characters as a type, padded with spaces on the left.
uint32_t pack_type(std::string_view chars) {
  // Expects at most four characters; with more, the first ones would be shifted out. "TXT" gets
  // one space in front and becomes 0x20545854.
  uint32_t t = 0;
  for (std::size_t i = chars.size(); i < kMaxType; ++i) t = t << 8 | ' ';
  // The unsigned cast keeps a byte above 0x7F from being sign-extended over the characters already
  // packed.
  for (char c : chars) t = t << 8 | static_cast<unsigned char>(c);
  return t;
}

bool ends_with_ignoring_case(std::string_view name, std::string_view ext) {
  // Must come first: the comparison starts ext.size() characters before the end of the name, which
  // would lie before its beginning for a shorter name.
  if (ext.size() > name.size()) return false;
  return std::equal(ext.begin(), ext.end(), name.end() - long(ext.size()), [](char a, char b) {
    // Folds ASCII letters only; other bytes, such as those of accented letters, have to match
    // exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    return lower(a) == lower(b);
  });
}

// The type recorded with a file, else the type its content shows (a
// workspace, a component file); 0 when it has none.
uint32_t file_type_of(const std::string& path) {
  std::string code;
  // A failed lookup, an empty code and a code too long to pack all fall back to the file's
  // content.
  if (GetFileFinderCode(path, false, code) != 0 || code.empty() || code.size() > kMaxType)
    code = std::string(file_type_by_content(path));
  return code.empty() ? 0 : pack_type(code);
}

// Whether an entry of a parsed filter matches a file (not a folder): one
// of its patterns names its extension or its type.
bool entry_matches(const FileTypeData* types, int count, int32_t entry, const std::string& path) {
  std::string_view name = path;
  if (std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  uint32_t type = 0;
  // The type is looked up only when a type pattern needs it, and at most once per call, so an
  // entry made only of extensions never causes the lookup.
  bool typeRead = false;
  for (int i = 0; i < count; ++i) {
    const FileTypeData& t = types[i];
    if (t.entry != entry) continue;
    if (t.extension[0] != 0) {
      std::string_view ext = t.extension;
      // ".*" accepts every name, including one without a dot, which a plain suffix comparison
      // would refuse.
      if (ext == ".*" || ends_with_ignoring_case(name, ext)) return true;
    } else {
      if (t.type == kAnyFileType) return true;
      if (!typeRead) {
        type = file_type_of(path);
        typeRead = true;
      }
      // Zero means the file has no known type, so it matches no specific type pattern.
      if (type != 0 && t.type == type) return true;
    }
  }
  return false;
}

// The filter entry of a pop-up item: the items stand one per entry in the
// filter's order, so item n is entry n (looking the item's type up instead
// would give two entries of the same first type the first one's number);
// `current` for an item that is not there.
int32_t entry_of_item(int item, const std::vector<NavMenuItemSpec>& items, int32_t current) {
  // Items count from 1: with three items, 3 gives entry 3, while 0 or 4 leaves the current entry
  // in place.
  if (item < 1 || std::size_t(item) > items.size()) return current;
  return item;
}

std::vector<std::string> item_names(const std::vector<NavMenuItemSpec>& items) {
  std::vector<std::string> names;
  for (const auto& item : items) names.push_back(item.menuItemName);
  return names;
}

}  // namespace

void ParseFileFilter(const AnsiString& filter, int capacity, int& count, FileTypeData* types,
                     std::vector<NavMenuItemSpec>& items) {
  std::string_view f = filter.view();
  count = 0;
  items.clear();
  // An entry takes a text, a bar and a list. "A|x|B|y" has three bars, giving (3 + 1) / 2 = 2
  // entries; "A|x|B" has two, giving 1, so the last text without a list makes no item. No bar
  // gives 0, the case of a bare pattern list.
  int entries = int((std::count(f.begin(), f.end(), '|') + 1) / 2);
  const bool withItems = entries >= 1;
  if (!withItems) entries = 1;
  std::size_t p = 0;
  for (int e = 0; e < entries; ++e) {
    while (p < f.size() && blank(f[p])) ++p;
    // An empty or blank filter stops here with no patterns and no items, a state the save dialog
    // tests for.
    if (p >= f.size()) break;
    std::size_t bar = f.find('|', p);
    std::string_view text = f.substr(p, bar == std::string_view::npos ? std::string_view::npos : bar - p);
    std::string_view list;
    if (bar != std::string_view::npos) {
      std::size_t end = f.find('|', bar + 1);
      list = f.substr(bar + 1, end == std::string_view::npos ? std::string_view::npos : end - bar - 1);
      // The position is left on the bar that closes the list; the end of the entry loop steps over
      // it.
      p = end == std::string_view::npos ? f.size() : end;
    } else {
      list = withItems ? std::string_view() : text;
      p = f.size();
    }

    uint32_t firstType = 0;
    bool first = true;
    std::size_t q = 0;
    // The body runs at least once, so an empty list still yields one pattern, for any type. Each
    // further pass consumes at least one character, which guarantees an end.
    for (;;) {
      while (q < list.size() && blank(list[q])) ++q;
      FileTypeData pattern;
      pattern.entry = e + 1;
      if (list.substr(q).starts_with("*.")) {
        // Skips the '*' only, so the stored text starts at the dot: "*.jpeg" is kept as ".jpeg".
        std::size_t from = ++q;
        while (q < list.size() && q - from < kMaxExtension && list[q] != ';' && !blank(list[q])) ++q;
        std::string_view ext = list.substr(from, q - from);
        std::memcpy(pattern.extension, ext.data(), ext.size());
        pattern.type = uint32_t(e);
      } else {
        // Stops after four characters at most: "TEXTPICT" gives TEXT here and PICT on the next
        // pass.
        std::size_t from = q;
        while (q < list.size() && q - from < kMaxType && list[q] != ';' && !blank(list[q])) ++q;
        std::string_view chars = list.substr(from, q - from);
        pattern.type = chars.empty() ? kAnyFileType : pack_type(chars);
      }
      // The last slot is never filled, so a capacity of 50 holds 49 patterns. Patterns beyond that
      // are parsed but dropped, while the pop-up items are still built.
      if (count + 1 < capacity) types[count++] = pattern;
      if (first) firstType = pattern.type;
      first = false;
      while (q < list.size() && blank(list[q])) ++q;
      if (q >= list.size()) break;
      if (list[q] == ';') {
        ++q;
        while (q < list.size() && blank(list[q])) ++q;
        // A ';' at the end adds nothing. An empty place between two, as in "*.a;;*.b", does become
        // a pattern for any type.
        if (q >= list.size()) break;
      }
      // Otherwise the pattern stopped at its length limit: what follows is
      // a further pattern.
    }
    if (withItems) {
      NavMenuItemSpec item;
      item.menuCreator = kAnyFileType;
      item.menuType = firstType;
      item.menuItemName = MenuText(trimmed(text));
      items.push_back(std::move(item));
    }
    if (p < f.size() && f[p] == '|') ++p;
  }
}

// --- Open -------------------------------------------------------------------------

TOpenDialog::TOpenDialog(TComponent*) {}

bool TOpenDialog::OurNavFilterProc(const std::string& path, bool folder) {
  TOpenDialog* d = sOpenDialog;
  if (!d || folder) return true;
  // FilterIndex is read on each call, so a choice made in the pop-up applies to the files asked
  // about afterwards.
  return entry_matches(d->mFileTypes, d->mFileTypeCount, d->FilterIndex, path);
}

void TOpenDialog::OurNavEventProc(int item) {
  if (TOpenDialog* d = sOpenDialog)
    d->FilterIndex = entry_of_item(item, d->mMenuItems, d->FilterIndex);
}

bool TOpenDialog::Execute() {
  FileDialogRequest request;
  request.kind = FileDialogRequest::Kind::kOpen;
  request.title = MenuText(Title.view());
  request.multiple = (Options & ofAllowMultiSelect) != 0;
  // InitialDir wins over FileName when both are set. The path is passed on only if it exists, and
  // the error_code form reports a failed check without throwing.
  AnsiString location = InitialDir.IsEmpty() ? FileName : InitialDir;
  std::error_code ec;
  if (!location.IsEmpty() && std::filesystem::exists(std::string(location.view()), ec))
    request.location = std::string(location.view());
  ParseFileFilter(Filter, kFileTypeCapacity, mFileTypeCount, mFileTypes, mMenuItems);
  request.filterNames = item_names(mMenuItems);
  // Each run starts at the first entry. That is also the number given to the patterns of a filter
  // without '|', so they match although there is no pop-up.
  FilterIndex = 1;
  request.filterChosen = &TOpenDialog::OurNavEventProc;
  request.shows = &TOpenDialog::OurNavFilterProc;

  FileDialogReply reply;
  // The previous pointer is kept and put back, so a dialog run from within another one returns the
  // callbacks to the outer dialog.
  TOpenDialog* outer = sOpenDialog;
  sOpenDialog = this;
  try {
    if (HostDialogs* host = CurrentHostDialogs()) reply = host->RunFileDialog(request);
  } catch (...) {
    // Without this the static pointer would still name this dialog after the exception leaves.
    // FileName and the earlier chosen paths stay as they were in this case.
    sOpenDialog = outer;
    mMenuItems.clear();
    throw;
  }
  sOpenDialog = outer;
  mMenuItems.clear();

  // Dropped before the reply is examined, so after a cancel CountFiles gives 0 and not the
  // previous run's count.
  mChosen.clear();
  if (reply.ok && !reply.paths.empty()) {
    mChosen = std::move(reply.paths);
    GetNthFileName(0, FileName);
    return true;
  }
  FileName = "";
  return false;
}

int TOpenDialog::CountFiles() { return int(mChosen.size()); }

bool TOpenDialog::GetNthFileName(int n, AnsiString& name) {
  if (n < 0 || std::size_t(n) >= mChosen.size()) {
    name = "";
    return false;
  }
  name = AnsiString(std::string_view(mChosen[std::size_t(n)]));
  return true;
}

// --- Save ---------------------------------------------------------------------------

TSaveDialog::TSaveDialog(TComponent*) {}

bool TSaveDialog::OurNavFilterProc(const std::string& path, bool folder) {
  TSaveDialog* d = sSaveDialog;
  // With no patterns entry_matches would refuse every file, so that case is answered here.
  if (!d || folder || d->mFileTypeCount == 0) return true;
  return entry_matches(d->mFileTypes, d->mFileTypeCount, d->FilterIndex, path);
}

void TSaveDialog::OurNavEventProc(int item) {
  if (TSaveDialog* d = sSaveDialog)
    d->FilterIndex = entry_of_item(item, d->mMenuItems, d->FilterIndex);
}

bool TSaveDialog::Execute() {
  FileDialogRequest request;
  request.kind = FileDialogRequest::Kind::kSave;
  request.title = MenuText(Title.view());
  std::string_view name = FileName.view();
  // Splits at the last slash: "/a/b/x.txt" opens in "/a/b/" and offers "x.txt". InitialDir is
  // consulted only when FileName has no slash.
  if (std::size_t slash = name.rfind('/'); slash != std::string_view::npos) {
    request.location = std::string(name.substr(0, slash + 1));
    name.remove_prefix(slash + 1);
  } else if (!InitialDir.IsEmpty()) {
    request.location = std::string(InitialDir.view());
  }
  // Left empty unless AddDefaultExt is set. The same value serves the offered name, the request
  // and the path returned, so all three agree.
  const std::string extension = AddDefaultExt ? std::string(DefaultExt.view()) : std::string();
  // A file name has at most 255 bytes here.
  request.name = WithExtension(MenuText(name), extension);
  request.defaultExtension = extension;
  ParseFileFilter(Filter, kFileTypeCapacity, mFileTypeCount, mFileTypes, mMenuItems);
  // Counts patterns, not entries: "Images|*.jpg;*.png" has two patterns and sends its single name,
  // while a filter with one pattern sends none.
  if (mFileTypeCount >= 2) request.filterNames = item_names(mMenuItems);
  FilterIndex = 1;
  request.filterChosen = &TSaveDialog::OurNavEventProc;
  // The files listed are those the chosen pop-up item names.
  if (mFileTypeCount > 0) request.shows = &TSaveDialog::OurNavFilterProc;

  FileDialogReply reply;
  // Saved and restored as in the open dialog. Here an exception is not passed on, so the cleanup
  // after the try block serves both outcomes.
  TSaveDialog* outer = sSaveDialog;
  sSaveDialog = this;
  try {
    if (HostDialogs* host = CurrentHostDialogs()) reply = host->RunFileDialog(request);
  } catch (...) {
    // Failures are reported as a cancel.
    reply = FileDialogReply{};
  }
  sSaveDialog = outer;
  mMenuItems.clear();
  if (reply.ok && !reply.paths.empty()) {
    FileName = AnsiString(std::string_view(WithExtension(reply.paths.front(), extension)));
    return true;
  }
  // FileName is input as well as result, so after a cancel the caller has to set it again before
  // offering the same name.
  FileName = "";
  return false;
}

}  // namespace zolt
