// The message box and the standard dialogs on the off-screen host: the
// flag words a message box shows with and the answers it gives when nobody
// is there, and the file, folder and colour dialogs with scripted answers:
// what they were asked and what APL reads back.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>

#include "forms/colour_dialog.h"
#include "forms/file_dialogs.h"
#include "forms/image.h"
#include "forms/message_box.h"
#include "platform/keys.h"
#include "wi/controls/controls_kit.h"
#include "wi/controls/qwi_dialogs.h"

namespace zolt::test {
namespace {

class Dialogs : public ControlFixture {
 protected:
  template <class C>
  C* dialog(const std::string& name, const std::string& cls, std::vector<Image> pairs = {}) {
    EXPECT_EQ(make(name, cls, std::move(pairs)), 0) << cls;
    return dynamic_cast<C*>(find(name));
  }
  int32_t show(QwiObj* o) { return read_int(o, "show"); }
  std::vector<std::string> got_texts() {
    std::vector<std::string> out;
    const uint8_t* r = buffer.data();
    if (r[8] != img::kNested) return out;
    for (uint32_t i = 0; i < img::rd32(r + 12); ++i) out.push_back(chars(item(r, i)));
    return out;
  }
};

TEST_F(Dialogs, AMessageBoxsSettingsMakeItsFlagWordAndReadBack) {
  auto* box = dialog<QwiMsgBox>("M", "MsgBox");
  ASSERT_EQ(get(box, "text"), 0);
  EXPECT_EQ(got_text(), "");
  ASSERT_EQ(get(box, "caption"), 0);
  EXPECT_EQ(got_text(), "");
  EXPECT_EQ(read_int(box, "style"), 0);
  EXPECT_EQ(read_int(box, "icon"), -1);
  EXPECT_EQ(read_int(box, "default"), 0);
  EXPECT_EQ(box->Flags(), 1);

  struct Case {
    int32_t style, icon, deflt, flags;
  };
  const Case cases[] = {{0, -1, 1, 0x401},  {1, 0, 2, 0x842},  {2, 1, 3, 0x1090},
                        {3, 2, 4, 0x2104},  {4, 3, 1, 0x608},  {5, -1, 2, 0x820}};
  for (const Case& c : cases) {
    ASSERT_EQ(set(box, "style", I(c.style)), 0);
    ASSERT_EQ(set(box, "icon", I(c.icon)), 0);
    ASSERT_EQ(set(box, "default", I(c.deflt)), 0);
    EXPECT_EQ(box->Flags(), c.flags) << c.style;
    EXPECT_EQ(each_int({"M"}, "style")[0], c.style);
    EXPECT_EQ(read_int(box, "icon"), c.icon);
    EXPECT_EQ(read_int(box, "default"), c.deflt);
  }
  for (auto [property, value] : {std::pair{"style", 6}, {"style", -1}, {"icon", 4}, {"icon", -2}, {"default", 0},
                                 {"default", 5}}) {
    EXPECT_EQ(set(box, property, I(value)), kQwiDomain) << property << value;
  }
  EXPECT_EQ(read_int(box, "default"), 2);
  EXPECT_EQ(set(box, "text", I(1)), kQwiDomain);
  EXPECT_EQ(set(box, "show", I(1)), kQwiDomain);
  const std::string long_text(2000, 'x');
  ASSERT_EQ(set(box, "text", text(long_text)), 0);
  ASSERT_EQ(get(box, "text"), 0);
  EXPECT_EQ(got_text(), long_text);
  EXPECT_EQ(list(box, "properties"), (std::vector<std::string>{"caption", "children", "class", "data", "default",
                                                               "events", "icon", "methods", "name", "opened",
                                                               "properties", "self", "style", "text", "tie"}));
}

TEST_F(Dialogs, AMessageBoxAnswersTheNumberOfTheButtonPressed) {
  struct Case {
    int32_t style, deflt;
    bool escape;
    int32_t answer;
  };
  // Return presses the default button ("default" n: the n-th of the
  // style's list), Escape the cancel button.
  const Case cases[] = {{0, 0, false, 1}, {1, 0, false, 1}, {1, 0, true, 2}, {1, 1, false, 2},
                        {3, 0, false, 6}, {3, 2, false, 7}, {5, 0, false, 3}, {5, 3, false, 5},
                        {2, 0, false, 4}, {2, 0, true, 2}, {4, 2, false, 7}};
  for (const Case& c : cases) {
    auto* box = dialog<QwiMsgBox>("M", "MsgBox", {text("text"), text("Go on?"), text("style"), I(c.style)});
    if (c.deflt) {
      ASSERT_EQ(set(box, "default", I(c.deflt)), 0);
    }
    if (c.escape)
      host.Key(kVK_Escape, 0);
    else
      host.Key(kVK_Return, U'\r');
    EXPECT_EQ(show(box), c.answer) << c.style << " " << c.deflt;
    box->DeleteYourself();
  }
}

// Notes the icon of the message box that is up, then presses Return.
struct IconProbe : LPeriodical {
  OffscreenHost* host = nullptr;
  int icon = -2;
  void SpendTime(const EventRecord&) override {
    auto* box = dynamic_cast<TMessageBox*>(Application->GetFrontForm());
    if (icon != -2 || !box || !box->IsActive()) return;
    icon = dynamic_cast<TImage*>(box->FindPaneByID(1005))->GetIconID();
    host->Key(kVK_Return, U'\r');
  }
};

// The MsgBox help page names the picture that each "icon" value shows, as
// the box shows it, and its example (a message that all went well) sets the
// value of the note.
TEST_F(Dialogs, TheMsgBoxPageNamesTheIconEachValueShows) {
  // The alert icons by the number of their picture (TImage's).
  const std::map<int, std::string> pictures = {{-1, "none"}, {0, "stop"}, {1, "note"}, {2, "caution"}, {3, "question"}};
  std::ifstream in(MSGBOX_PAGE);
  const std::string page{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(page.empty()) << MSGBOX_PAGE;
  std::map<std::string, int> value_of;
  for (int n = -1; n <= 3; ++n) {
    auto* box = dialog<QwiMsgBox>("M", "MsgBox", {text("icon"), I(n)});
    IconProbe probe;
    probe.host = &host;
    probe.StartRepeating();
    EXPECT_EQ(show(box), idOK);
    probe.StopRepeating();
    ASSERT_TRUE(pictures.count(probe.icon)) << n;
    const std::string picture = pictures.at(probe.icon);
    value_of[picture] = n;
    const std::string listed = (n < 0 ? "¯" + std::to_string(-n) : std::to_string(n)) + " " + picture;
    EXPECT_NE(page.find(listed), std::string::npos) << "the page does not say \"" << listed << "\"";
    box->DeleteYourself();
  }
  std::smatch example;
  ASSERT_TRUE(std::regex_search(page, example, std::regex(R"(<kbd>'M' ⎕WI 'New' 'MsgBox'.*\('icon' ((?:¯)?\d)\))")));
  EXPECT_EQ(example[1].str(), std::to_string(value_of["note"]));
}

TEST_F(Dialogs, TheOpenDialogAsksWithItsSettingsAndGivesOneOrSeveralPaths) {
  auto* o = dialog<QwiDlgOpen>("O", "OpenFile", {text("caption"), text("Pick"), text("filter"),
                                                 text("Text|*.txt|All|****")});
  // One file.
  host.ScriptFileDialog({true, {"/tmp/a.txt"}});
  EXPECT_EQ(show(o), 1);
  ASSERT_EQ(host.fileRequests.size(), 1u);
  EXPECT_EQ(host.fileRequests[0].title, "Pick");
  EXPECT_FALSE(host.fileRequests[0].multiple);
  EXPECT_EQ(host.fileRequests[0].filterNames, (std::vector<std::string>{"Text", "All"}));
  ASSERT_EQ(get(o, "file"), 0);
  EXPECT_EQ(got_text(), "/tmp/a.txt");
  // Several: a nested vector; none after a cancel: an empty vector.
  ASSERT_EQ(set(o, "style", I(1)), 0);
  EXPECT_EQ(o->dialog()->Options & ofAllowMultiSelect, ofAllowMultiSelect);
  host.ScriptFileDialog({true, {"/tmp/a", "/tmp/b", "/tmp/c"}});
  EXPECT_EQ(show(o), 1);
  EXPECT_TRUE(host.fileRequests[1].multiple);
  ASSERT_EQ(get(o, "file"), 0);
  EXPECT_EQ(got_texts(), (std::vector<std::string>{"/tmp/a", "/tmp/b", "/tmp/c"}));
  EXPECT_EQ(show(o), 0);
  ASSERT_EQ(get(o, "file"), 0);
  EXPECT_EQ(buffer[8], img::kChar);
  EXPECT_EQ(got_text(), "");
  ASSERT_EQ(set(o, "style", I(0)), 0);
  EXPECT_EQ(show(o), 0);
  ASSERT_EQ(get(o, "file"), 0);
  EXPECT_EQ(got_text(), "");

  // The filter index starts at 1 at each show, and follows the user.
  ASSERT_EQ(set(o, "filterindex", I(2)), 0);
  EXPECT_EQ(read_int(o, "filterindex"), 2);
  host.ScriptFileDialog({true, {"/tmp/a"}});
  show(o);
  EXPECT_EQ(read_int(o, "filterindex"), 1);
  host.ScriptFileDialog({true, {"/tmp/a"}}, 2);
  show(o);
  EXPECT_EQ(read_int(o, "filterindex"), 2);

  // A file ending in "/" names the folder to start in, the name empty.
  const std::string folder = std::filesystem::temp_directory_path().string() + "/";
  ASSERT_EQ(set(o, "file", text(folder)), 0);
  ASSERT_EQ(get(o, "file"), 0);
  EXPECT_EQ(got_text(), "");
  show(o);
  EXPECT_EQ(host.fileRequests.back().location, folder);

  // Style bits are given back as set; 2 and 4 lie inverted in the options.
  ASSERT_EQ(set(o, "style", I(6)), 0);
  EXPECT_EQ(read_int(o, "style"), 6);
  EXPECT_EQ(o->dialog()->Options & 6, 0);
  ASSERT_EQ(set(o, "style", I(65)), 0);
  EXPECT_EQ(read_int(o, "style"), 1);
  EXPECT_EQ(o->dialog()->Options & 6, 6);
  ASSERT_EQ(set(o, "default", text("txt")), 0);
  ASSERT_EQ(get(o, "default"), 0);
  EXPECT_EQ(got_text(), "txt");
  EXPECT_EQ(set(o, "caption", text(std::string(1024, 'c'))), kQwiLength);
  EXPECT_EQ(set(o, "show", I(1)), kQwiDomain);
}

TEST_F(Dialogs, TheSaveDialogStartsInTheFilesFolderAndKeepsItsOwnStyleBits) {
  auto* s = dialog<QwiDlgSave>("S", "SaveFile", {text("file"), text("/tmp/out/new.txt")});
  // The folder is where the dialog starts; the rest is the suggested name.
  ASSERT_EQ(get(s, "file"), 0);
  EXPECT_EQ(got_text(), "new.txt");
  host.ScriptFileDialog({true, {"/tmp/out/final.txt"}});
  EXPECT_EQ(show(s), 1);
  ASSERT_EQ(host.fileRequests.size(), 1u);
  EXPECT_EQ(host.fileRequests[0].kind, FileDialogRequest::Kind::kSave);
  EXPECT_EQ(host.fileRequests[0].location, "/tmp/out/");
  EXPECT_EQ(host.fileRequests[0].name, "new.txt");
  EXPECT_TRUE(host.fileRequests[0].filterNames.empty());
  ASSERT_EQ(get(s, "file"), 0);
  EXPECT_EQ(got_text(), "/tmp/out/final.txt");
  EXPECT_EQ(show(s), 0);
  ASSERT_EQ(get(s, "file"), 0);
  EXPECT_EQ(got_text(), "");
  // The format menu only for two specifications or more.
  ASSERT_EQ(set(s, "filter", text("Text|*.txt;*.text")), 0);
  show(s);
  EXPECT_EQ(host.fileRequests.back().filterNames, (std::vector<std::string>{"Text"}));
  struct Case {
    int32_t style, kept, options;
  };
  for (const Case& c : {Case{63, 30, 1 | 64 | 16}, Case{1, 0, 2}, Case{4, 4, 2 | 1}, Case{2, 2, 0}}) {
    ASSERT_EQ(set(s, "style", I(c.style)), 0);
    EXPECT_EQ(read_int(s, "style"), c.kept) << c.style;
    EXPECT_EQ(s->dialog()->Options, c.options) << c.style;
  }
}

TEST_F(Dialogs, TheFolderChooserTakesOnlyFoldersWithPathsThatFit) {
  auto* d = dialog<QwiDlgDirectory>("D", "ChooseDir", {text("caption"), text("Where?"), text("directory"),
                                                       text("/tmp")});
  host.ScriptFileDialog({true, {"/srv/data"}});
  EXPECT_EQ(show(d), 1);
  ASSERT_EQ(host.fileRequests.size(), 1u);
  EXPECT_EQ(host.fileRequests[0].kind, FileDialogRequest::Kind::kFolder);
  EXPECT_EQ(host.fileRequests[0].title, "Where?");
  EXPECT_EQ(host.fileRequests[0].location, "/tmp");
  ASSERT_EQ(get(d, "directory"), 0);
  EXPECT_EQ(got_text(), "/srv/data");
  // Too long a path is a cancel; a cancel leaves the folder.
  host.ScriptFileDialog({true, {"/" + std::string(254, 'x')}});
  EXPECT_EQ(show(d), 0);
  EXPECT_EQ(show(d), 0);
  ASSERT_EQ(get(d, "directory"), 0);
  EXPECT_EQ(got_text(), "/srv/data");
  host.ScriptFileDialog({true, {"/" + std::string(253, 'y')}});
  EXPECT_EQ(show(d), 1);
  EXPECT_EQ(set(d, "directory", text(std::string(255, 'z'))), kQwiLength);
  EXPECT_EQ(set(d, "directory", text(std::string(254, 'z'))), 0);
  EXPECT_EQ(set(d, "show", I(1)), kQwiDomain);
}

TEST_F(Dialogs, TheColourPickerStartsFromTheColourAndRecordsTheChoice) {
  auto* c = dialog<QwiDlgColour>("C", "ChooseColour", {text("colour"), V({0, 255, 0})});
  EXPECT_EQ(c->dialog()->Color, 0x00FF00u);
  host.ScriptColourDialog(RGBColor{0xFFFF, 0, 0});
  EXPECT_EQ(show(c), 1);
  ASSERT_EQ(host.colourRequests.size(), 1u);
  EXPECT_EQ(host.colourRequests[0].colour.green, 0xFFFF);
  ASSERT_EQ(get(c, "colour"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{255, -1}));
  EXPECT_EQ(show(c), 0);
  ASSERT_EQ(get(c, "colour"), 0);
  EXPECT_EQ(got_ints()[0], 255);
  // The default colour starts the picker at black.
  ASSERT_EQ(set(c, "colour", I(-2)), 0);
  EXPECT_EQ(c->dialog()->Color, 0u);
  EXPECT_EQ(read_int(c, "colour"), 0);
  for (const char* p : {"style", "custom"}) {
    EXPECT_EQ(get(c, p), kQwiDomain) << p;
    EXPECT_EQ(set(c, p, I(1)), kQwiDomain) << p;
  }
  EXPECT_EQ(set(c, "show", I(1)), kQwiDomain);
  EXPECT_EQ(make("ChooseColor", "ChooseColor"), 0);
  EXPECT_EQ(find("ChooseColor")->class_number, 46);
}

}  // namespace
}  // namespace zolt::test
