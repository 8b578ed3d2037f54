// The file and colour dialogs: the filter syntax as a table, the listing of
// files by the chosen pop-up item, and scripted open, save and colour
// dialogs on the off-screen host.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "forms/colour_dialog.h"
#include "forms/file_dialogs.h"
#include "forms/formkit.h"
#include "forms/printers.h"
#include "host/host_utils.h"
#include "support/tempdir.h"

namespace zolt {
namespace {

using test::FormFixture;
using test::TempDir;

// One expected pattern. Entries count from 1, and the extension is empty for a pattern that names
// a file type.
struct Pattern {
  int entry;
  std::string extension;
  std::string type;  // four characters, or "#n" for an extension entry's number
};

// The type field has two meanings. With an extension it is a plain number, shown as "#0"; without
// one it holds four characters, the first in the highest byte, so 0x54455854 gives "TEXT".
std::string type_text(const FileTypeData& t) {
  if (t.extension[0] != 0) return "#" + std::to_string(t.type);
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) s += char(t.type >> shift);
  return s;
}

// Items and patterns are separate lists because their lengths differ: "****" alone gives one
// pattern and no pop-up item, and a last name with no bar after it gives neither.
struct FilterCase {
  const char* filter;
  std::vector<std::string> items;
  std::vector<Pattern> patterns;
};

// Names and pattern lists alternate between the bars, and a filter without a bar is a pattern list
// for entry 1. The rows also fix the odd cases: blanks around names and patterns are dropped,
// short types are filled with blanks on the left, a name followed by a bar but no pattern gets
// "****", and an extension is cut at 18 characters with the rest read on as a type, so
// "*.abcdefghijklmnopqrstu" also yields "rstu".
TEST(FileFilters, ParseAsTheTableSays) {
  const std::vector<FilterCase> cases = {
      {"All files|****", {"All files"}, {{1, "", "****"}}},
      {"Text|*.txt;*.text|All files|****", {"Text", "All files"}, {{1, ".txt", "#0"}, {1, ".text", "#0"}, {2, "", "****"}}},
      {"****", {}, {{1, "", "****"}}},
      {"", {}, {}},
      {"Text|*.txt|All", {"Text"}, {{1, ".txt", "#0"}}},
      {"Image files|JPEG;*.jpeg;*.jpg;PICT|All files|****",
       {"Image files", "All files"},
       {{1, "", "JPEG"}, {1, ".jpeg", "#0"}, {1, ".jpg", "#0"}, {1, "", "PICT"}, {2, "", "****"}}},
      {"Short|A;ABC", {"Short"}, {{1, "", "   A"}, {1, "", " ABC"}}},
      {"Run on|TEXTABCD", {"Run on"}, {{1, "", "TEXT"}, {1, "", "ABCD"}}},
      {"Long|*.abcdefghijklmnopqrstu", {"Long"}, {{1, ".abcdefghijklmnopq", "#0"}, {1, "", "rstu"}}},
      {"  Docs | *.doc ; *.rtf |\tAll\t| ", {"Docs", "All"}, {{1, ".doc", "#0"}, {1, ".rtf", "#0"}, {2, "", "****"}}},
      {"Any|", {"Any"}, {{1, "", "****"}}},
      {"Trailing|*.a;", {"Trailing"}, {{1, ".a", "#0"}}},
      {"One|*.x|Two|*.y", {"One", "Two"}, {{1, ".x", "#0"}, {2, ".y", "#1"}}},
      {"*.aws; *.apl", {}, {{1, ".aws", "#0"}, {1, ".apl", "#0"}}},
  };
  for (const FilterCase& c : cases) {
    FileTypeData types[kFileTypeCapacity];
    // Starting at -1 makes the empty filter a real check: the parser has to store the 0 itself.
    int count = -1;
    std::vector<NavMenuItemSpec> items;
    ParseFileFilter(AnsiString(c.filter), kFileTypeCapacity, count, types, items);
    std::vector<std::string> names;
    for (auto& i : items) names.push_back(i.menuItemName);
    EXPECT_EQ(names, c.items) << c.filter;
    // This has to stop the test on a mismatch, because the loop below uses count to index the
    // expected patterns.
    ASSERT_EQ(count, int(c.patterns.size())) << c.filter;
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(types[i].entry, c.patterns[std::size_t(i)].entry) << c.filter << " pattern " << i;
      EXPECT_EQ(std::string(types[i].extension), c.patterns[std::size_t(i)].extension) << c.filter;
      EXPECT_EQ(type_text(types[i]), c.patterns[std::size_t(i)].type) << c.filter << " pattern " << i;
    }
    // Each item's type is that of its entry's first pattern.
    for (std::size_t k = 0; k < items.size(); ++k) {
      // Items count from 0 and entries from 1, hence k + 1. For "Text|*.txt;*.text|All files|****"
      // the item at index 1 looks for entry 2 and finds "****".
      auto first = std::find_if(types, types + count, [&](const FileTypeData& t) { return t.entry == int(k + 1); });
      // The search result is dereferenced next, so the test has to stop here if an entry has no
      // pattern.
      ASSERT_NE(first, types + count);
      EXPECT_EQ(items[k].menuType, first->type) << c.filter;
      EXPECT_EQ(items[k].version, 0);
      EXPECT_EQ(items[k].menuCreator, kAnyFileType);
    }
  }
}

TEST(FileFilters, AtMost49PatternsTakeEffectAndLongTextsAreCut) {
  std::string filter = "Many|";
  for (int i = 0; i < 60; ++i) filter += "*.e" + std::to_string(i) + ";";
  // The 60 patterns before this, .e0 to .e59, already exceed the limit, so the second entry
  // arrives with no room left for its "****".
  filter += "|" + std::string(300, 'n') + "|****";
  FileTypeData types[kFileTypeCapacity];
  int count = 0;
  std::vector<NavMenuItemSpec> items;
  ParseFileFilter(AnsiString(std::string_view(filter)), kFileTypeCapacity, count, types, items);
  EXPECT_EQ(count, 49);
  // The patterns kept are the first ones in order: index 48 holds .e48, and .e49 onwards are
  // dropped.
  EXPECT_EQ(std::string(types[48].extension), ".e48");
  ASSERT_EQ(items.size(), 2u);
  // The second entry's pattern did not fit; its item keeps its type.
  EXPECT_EQ(items[1].menuType, kAnyFileType);
  EXPECT_EQ(items[1].menuItemName.size(), 255u);
}

class FileDialogs : public FormFixture {
 protected:
  // The folder is checked before it is used, since with an empty path the files would be created
  // at the root of the disk. The names cover an extension in capitals, a second extension, one
  // that the text filter lacks, and a file with no extension at all.
  void SetUp() override {
    FormFixture::SetUp();
    ASSERT_FALSE(dir.path().empty());
    for (const char* name : {"a.TXT", "b.text", "c.doc", "typed"}) std::ofstream(dir.path() + "/" + name) << "x";
    // Recording a file type can fail, so the result is kept and the listing test adapts its
    // expectation instead of failing.
    typesRecorded = SetFileFinderCode(dir.path() + "/typed", false, "TEXT") == 0;
  }
  std::string Path(const char* name) const { return dir.path() + "/" + name; }
  TempDir dir;
  bool typesRecorded = false;
};

TEST_F(FileDialogs, TheOpenDialogListsWhatTheChosenItemMatches) {
  TOpenDialog open(nullptr);
  EXPECT_EQ(open.Filter, AnsiString("****"));
  // No dialog running: everything is listed.
  EXPECT_TRUE(TOpenDialog::OurNavFilterProc(Path("c.doc"), false));
  open.Filter = "Text|*.txt;*.text;TEXT|All files|****";
  // The listing a host asks for while the dialog runs, before and after
  // the user chooses the second pop-up item.
  std::vector<std::vector<std::string>> listed;
  // Each call appends one listing, so listed[0] is the state before the pop-up choice and
  // listed[1] the state after it.
  auto list = [&](const FileDialogRequest& r) {
    std::vector<std::string> shown;
    for (const char* name : {"a.TXT", "b.text", "c.doc", "typed"})
      if (r.shows(Path(name), false)) shown.push_back(name);
    if (r.shows(dir.path(), true)) shown.push_back("(folder)");
    listed.push_back(shown);
  };
  // The filter and event procedures are static and reach the dialog through this pointer. Setting
  // it and parsing the filter by hand puts the dialog in its running state without Execute. The
  // pointer has to be cleared before the local dialog goes out of scope.
  TOpenDialog::sOpenDialog = &open;
  ParseFileFilter(open.Filter, kFileTypeCapacity, open.mFileTypeCount, open.mFileTypes, open.mMenuItems);
  FileDialogRequest r;
  r.shows = &TOpenDialog::OurNavFilterProc;
  list(r);
  TOpenDialog::OurNavEventProc(2);
  EXPECT_EQ(open.FilterIndex, 2);
  list(r);
  TOpenDialog::OurNavEventProc(9);  // no such item: unchanged
  EXPECT_EQ(open.FilterIndex, 2);
  TOpenDialog::sOpenDialog = nullptr;
  std::vector<std::string> first = {"a.TXT", "b.text"};
  // This file has no extension and can match only through its recorded type, TEXT. It goes in
  // before the folder because that is the order in which the lambda lists.
  if (typesRecorded) first.push_back("typed");
  first.push_back("(folder)");
  EXPECT_EQ(listed[0], first);
  EXPECT_EQ(listed[1], (std::vector<std::string>{"a.TXT", "b.text", "c.doc", "typed", "(folder)"}));

  // An empty filter lists folders only.
  TOpenDialog empty(nullptr);
  empty.Filter = "";
  ParseFileFilter(empty.Filter, kFileTypeCapacity, empty.mFileTypeCount, empty.mFileTypes, empty.mMenuItems);
  TOpenDialog::sOpenDialog = &empty;
  // The filter procedure finds a running dialog with no patterns, so it refuses the file; with no
  // dialog running, as at the start of the test, it accepts everything.
  EXPECT_FALSE(TOpenDialog::OurNavFilterProc(Path("a.TXT"), false));
  EXPECT_TRUE(TOpenDialog::OurNavFilterProc(dir.path(), true));
  TOpenDialog::sOpenDialog = nullptr;
}

TEST_F(FileDialogs, AScriptedOpenChoosesSeveralFiles) {
  TOpenDialog open(nullptr);
  open.Title = "Open workspaces";
  open.InitialDir = AnsiString(std::string_view(dir.path()));
  open.Filter = "Text|*.txt|All files|****";
  open.Options = ofAllowMultiSelect;
  // There is no fifth entry. The index read after Execute is 2, the item the script chooses, so
  // the bad starting value does not survive.
  open.FilterIndex = 5;
  host.ScriptFileDialog(FileDialogReply{true, {Path("a.TXT"), Path("c.doc"), Path("typed")}}, 2);
  ASSERT_TRUE(open.Execute());
  ASSERT_EQ(host.fileRequests.size(), 1u);
  const FileDialogRequest& asked = host.fileRequests[0];
  EXPECT_EQ(asked.kind, FileDialogRequest::Kind::kOpen);
  EXPECT_EQ(asked.title, "Open workspaces");
  EXPECT_EQ(asked.location, dir.path());
  EXPECT_TRUE(asked.multiple);
  EXPECT_EQ(asked.filterNames, (std::vector<std::string>{"Text", "All files"}));
  EXPECT_EQ(open.FilterIndex, 2);
  EXPECT_EQ(open.CountFiles(), 3);
  EXPECT_EQ(open.FileName, AnsiString(std::string_view(Path("a.TXT"))));
  AnsiString name;
  EXPECT_TRUE(open.GetNthFileName(2, name));
  EXPECT_EQ(name, AnsiString(std::string_view(Path("typed"))));
  // File numbers start at 0, so 3 is one past the last of three files. The failed call also
  // empties the name, which still held the previous answer.
  EXPECT_FALSE(open.GetNthFileName(3, name));
  EXPECT_EQ(name, AnsiString(""));
  EXPECT_EQ(TOpenDialog::sOpenDialog, nullptr);

  // Cancelled: no file, FileName empty. A FileName gives the place when
  // there is no InitialDir; one that does not exist gives none.
  open.InitialDir = "";
  open.Options = 0;
  open.FileName = AnsiString(std::string_view(Path("b.text")));
  // The one scripted reply has been used up, so the host answers this dialog as cancelled; the
  // request is recorded all the same.
  EXPECT_FALSE(open.Execute());
  EXPECT_EQ(open.CountFiles(), 0);
  EXPECT_EQ(open.FileName, AnsiString(""));
  EXPECT_EQ(host.fileRequests[1].location, Path("b.text"));
  EXPECT_FALSE(host.fileRequests[1].multiple);
  open.FileName = "/no/such/place";
  EXPECT_FALSE(open.Execute());
  EXPECT_EQ(host.fileRequests[2].location, "");
  // The default filter has no pop-up.
  TOpenDialog plain(nullptr);
  plain.Execute();
  // The index 3 is the fourth Execute in this test. The default "****" has no entry name, so there
  // is nothing to put in a pop-up.
  EXPECT_TRUE(host.fileRequests[3].filterNames.empty());
}

TEST_F(FileDialogs, AScriptedSaveOpensInTheFoldersOfItsName) {
  TSaveDialog save(nullptr);
  EXPECT_EQ(save.FileType, 0x3F3F3F3Fu);
  save.FileName = "/Users/me/x.aws";
  save.InitialDir = "/elsewhere";
  save.Filter = "Workspace|*.aws";
  host.ScriptFileDialog(FileDialogReply{true, {Path("new.aws")}});
  ASSERT_TRUE(save.Execute());
  EXPECT_EQ(save.FileName, AnsiString(std::string_view(Path("new.aws"))));
  const FileDialogRequest& asked = host.fileRequests[0];
  EXPECT_EQ(asked.kind, FileDialogRequest::Kind::kSave);
  // The offered path is split after its last slash into a folder and a name, and that folder wins
  // over InitialDir. Below, "plain.aws" has no folder, so InitialDir is used.
  EXPECT_EQ(asked.location, "/Users/me/");
  EXPECT_EQ(asked.name, "x.aws");
  EXPECT_TRUE(asked.filterNames.empty());  // one file type: no pop-up

  save.FileName = "plain.aws";
  save.Filter = "Workspace|*.aws|Text|TEXT";
  EXPECT_FALSE(save.Execute());
  EXPECT_EQ(save.FileName, AnsiString(""));
  EXPECT_EQ(host.fileRequests[1].location, "/elsewhere");
  EXPECT_EQ(host.fileRequests[1].name, "plain.aws");
  EXPECT_EQ(host.fileRequests[1].filterNames, (std::vector<std::string>{"Workspace", "Text"}));
  // A long name is cut at the file system's 255 bytes.
  save.FileName = AnsiString(std::string_view(std::string(300, 'n')));
  save.Execute();
  EXPECT_EQ(host.fileRequests[2].name.size(), 255u);
  // Entries of the same first type: the item chosen is the entry, not the
  // first entry of its type.
  save.FileName = "";
  save.Filter = "Plain text|TEXT;*.txt|Styled text|TEXT;*.txt";
  host.ScriptFileDialog(FileDialogReply{true, {Path("s.txt")}}, 2);
  ASSERT_TRUE(save.Execute());
  // Both entries begin with TEXT, so a lookup by type would answer 1 here. Choosing 2 and then 1
  // on the same dialog shows that the index follows the choice each time.
  EXPECT_EQ(save.FilterIndex, 2);
  host.ScriptFileDialog(FileDialogReply{true, {Path("s.txt")}}, 1);
  ASSERT_TRUE(save.Execute());
  EXPECT_EQ(save.FilterIndex, 1);
}

// A save dialog that adds its extension offers the name with it and adds it
// to a name chosen without one (the file written is that one); one that
// does not leaves both as they are.
TEST_F(FileDialogs, ASaveThatAddsItsExtensionOffersAndWritesTheNameWithIt) {
  // The typed and chosen names are bare; the loop puts the test folder in front of both.
  struct Case {
    const char* offered;
    bool adds;
    const char* typed;
    const char* askedName;  // the name the dialog offers
    const char* chosen;     // the file the caller writes
  };
  // What counts as having an extension is settled by these rows: "my.data" and "done." are left
  // alone, since a dot after the first character is enough, while the leading dot of ".hidden"
  // does not count and it becomes ".hidden.atf". An empty offered name stays empty and does not
  // turn into a bare ".atf".
  const Case cases[] = {
      {"EXPENSES", true, "EXPENSES", "EXPENSES.atf", "EXPENSES.atf"},
      {"EXPENSES", true, "other", "EXPENSES.atf", "other.atf"},
      {"EXPENSES", true, "my.data", "EXPENSES.atf", "my.data"},
      {"EXPENSES", true, "done.", "EXPENSES.atf", "done."},
      {"EXPENSES", true, ".hidden", "EXPENSES.atf", ".hidden.atf"},
      {"OLD.atf", true, "OLD.atf", "OLD.atf", "OLD.atf"},
      {"", true, "typed", "", "typed.atf"},
      {"EXPENSES", false, "EXPENSES", "EXPENSES", "EXPENSES"},
  };
  for (const Case& c : cases) {
    // Each case gets a new dialog, because Execute overwrites FileName and the next case would
    // start from the last one's result.
    TSaveDialog save(nullptr);
    save.InitialDir = AnsiString(std::string_view(dir.path()));
    save.FileName = c.offered;
    save.DefaultExt = "atf";
    save.AddDefaultExt = c.adds;
    host.ScriptFileDialog(FileDialogReply{true, {Path(c.typed)}});
    ASSERT_TRUE(save.Execute()) << c.typed;
    const FileDialogRequest& asked = host.fileRequests.back();
    EXPECT_EQ(asked.name, c.askedName) << c.offered;
    // DefaultExt is set in every case, yet the host is told of it only when AddDefaultExt is on.
    EXPECT_EQ(asked.defaultExtension, c.adds ? "atf" : "") << c.offered;
    EXPECT_EQ(save.FileName, AnsiString(std::string_view(Path(c.chosen)))) << c.typed;
  }
  // Cancelled: no file.
  TSaveDialog save(nullptr);
  save.FileName = "EXPENSES";
  save.DefaultExt = "atf";
  save.AddDefaultExt = true;
  EXPECT_FALSE(save.Execute());
  // The extension must not be added to the empty name of a cancelled dialog, or the caller would
  // see a file to write.
  EXPECT_EQ(save.FileName, AnsiString(""));
}

// The session's Save As filter: the workspace item lists workspaces (by
// their extension, or by their content when they have neither extension
// nor recorded type) and never a picture; the packaged item lists neither;
// a filter without patterns lists everything.
TEST_F(FileDialogs, TheSaveDialogListsWhatTheChosenItemNames) {
  const uint8_t workspace[8] = {0x02, 0x5B, '2', '2', 0x03, 0xF3, 0x05, 0};
  const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Binary mode keeps the bytes exactly as given; the picture's bytes contain line-end characters
  // that a text stream may translate on some platforms.
  std::ofstream(Path("ws"), std::ios::binary).write(reinterpret_cast<const char*>(workspace), sizeof workspace);
  std::ofstream(Path("shot.png"), std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
  // The content is a single "x", so this file can be recognised only by its extension, whereas
  // "ws" and "comp" have none and depend on their first bytes.
  std::ofstream(Path("old.aws")) << "x";
  std::ofstream(Path("comp")) << "MDIR and more";
  std::vector<std::vector<std::string>> listed;
  // This host makes its listing while Execute is still running, when the dialog's callbacks are in
  // force, and then returns an empty reply, which counts as cancelled. For a request without a
  // filter it passes on a blank one, so the listing function takes everything and makes no second
  // listing.
  struct ListingHost : OffscreenHost {
    std::function<void(const FileDialogRequest&)> list;
    FileDialogReply RunFileDialog(const FileDialogRequest& r) override {
      if (list && r.shows) list(r);
      if (list && !r.shows) list(FileDialogRequest{});
      return {};
    }
  } lister;
  lister.list = [&](const FileDialogRequest& r) {
    std::vector<std::string> shown;
    for (const char* name : {"ws", "shot.png", "old.aws", "comp", "c.doc"})
      if (!r.shows || r.shows(Path(name), false)) shown.push_back(name);
    if (!r.shows || r.shows(dir.path(), true)) shown.push_back("(folder)");
    listed.push_back(shown);
    if (r.filterChosen) {
      // Choosing the second item goes through the request's own callback, and the same shows
      // function is then asked again. The second listing leaves out the folder, so it is about
      // files alone.
      r.filterChosen(2);
      shown.clear();
      for (const char* name : {"ws", "shot.png", "old.aws", "comp", "c.doc"})
        if (r.shows(Path(name), false)) shown.push_back(name);
      listed.push_back(shown);
    }
  };
  SetCurrentHost(&lister);
  TSaveDialog save(nullptr);
  save.Filter = "APL Workspace|ZOWS;*.aws|Executable (packaged WS)|APPL";
  EXPECT_FALSE(save.Execute());
  save.Filter = "";
  EXPECT_FALSE(save.Execute());
  // The fixture's host has to be current again before lister, a local object, is destroyed. The
  // checks that can end the test early come after this line for that reason.
  SetCurrentHost(&host);
  // The first Execute gives two listings, before and after the choice, and the second gives one.
  ASSERT_EQ(listed.size(), 3u);
  // "ws" is here through its content and "old.aws" through its extension; the picture, "comp" and
  // "c.doc" match neither pattern.
  EXPECT_EQ(listed[0], (std::vector<std::string>{"ws", "old.aws", "(folder)"}));
  EXPECT_EQ(listed[1], std::vector<std::string>{});
  EXPECT_EQ(listed[2], (std::vector<std::string>{"ws", "shot.png", "old.aws", "comp", "c.doc", "(folder)"}));
  // A component file is recognised the same way.
  TOpenDialog open(nullptr);
  open.Filter = "Files|ZOFL";
  ParseFileFilter(open.Filter, kFileTypeCapacity, open.mFileTypeCount, open.mFileTypes, open.mMenuItems);
  TOpenDialog::sOpenDialog = &open;
  EXPECT_TRUE(TOpenDialog::OurNavFilterProc(Path("comp"), false));
  EXPECT_FALSE(TOpenDialog::OurNavFilterProc(Path("ws"), false));
  TOpenDialog::sOpenDialog = nullptr;
}

TEST_F(FileDialogs, TheColourDialogConfirmsOrLeavesTheColour) {
  TColorDialog colour(nullptr);
  EXPECT_EQ(colour.Color, 0u);
  colour.Color = 0x00336699;  // red 0x99, green 0x66, blue 0x33
  host.ScriptColourDialog(RGBColor{0xFFFF, 0x8000, 0x0000});
  ASSERT_TRUE(colour.Execute());
  // The dialog's 16-bit parts keep their high bytes, and red goes into the lowest byte: 0xFFFF,
  // 0x8000 and 0 become FF, 80 and 00, giving 0x000080FF.
  EXPECT_EQ(colour.Color, 0x000080FFu);
  ASSERT_EQ(host.colourRequests.size(), 1u);
  // On the way out each byte becomes the high half of a 16-bit part with a zero low half, so red
  // 0x99 is sent as 0x9900.
  EXPECT_EQ(host.colourRequests[0].colour, (RGBColor{0x9900, 0x6600, 0x3300}));
  // The space left over is halved and rounded down: 641 / 2 gives 320 and 530 / 2 gives 265.
  EXPECT_EQ(host.colourRequests[0].topLeft, MakePoint((1024 - 383) / 2, (768 - 238) / 2));
  // An empty scripted answer is an explicit cancel; the colour confirmed before has to stay, not
  // the one set at the start.
  host.ScriptColourDialog(std::nullopt);
  EXPECT_FALSE(colour.Execute());
  EXPECT_EQ(colour.Color, 0x000080FFu);
  EXPECT_FALSE(colour.Execute());  // nothing scripted: cancelled
  EXPECT_EQ(colour.Color, 0x000080FFu);
}

}  // namespace
}  // namespace zolt
