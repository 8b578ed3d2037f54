// Every text property of every class that shows text on the desktop (window
// titles, captions, menu items, list, combo, tree and grid texts, message
// boxes and dialogs, tool tips, the printer's job title): a
// text of APL symbols and accented letters written through ⎕WI reaches the
// form layer and the host as UTF-8, and what the desktop holds (typed,
// chosen) comes back through ⎕WI as the same characters.
#include <functional>

#include "forms/combo_box.h"
#include "forms/font.h"
#include "forms/form.h"
#include "forms/list_box.h"
#include "forms/menu_item.h"
#include "forms/printer.h"
#include "forms/string_list.h"
#include "forms/tree_view.h"
#include "textengine/font_text.h"
#include "textengine/rich_edit.h"
#include "wi/controls/controls_kit.h"
#include "wi/controls/m_string_grid.h"
#include "wi/controls/qwi_combo.h"
#include "wi/controls/qwi_grid.h"
#include "wi/controls/qwi_list_box.h"
#include "wi/controls/qwi_menu.h"
#include "wi/controls/qwi_tree.h"

namespace zolt::test {
namespace {

// APL symbols and accented letters, all of them characters of the set.
const std::string kSample = "Looks \u2373\u2374\u2395 caf\u00e9 Stra\u00dfe \u237a";

// A form-layer text (a string or a property that gives one).
std::string utf8(const AnsiString& s) { return std::string(s.view()); }

// The internal-code characters of a character result (scalar, vector or
// one-row matrix), exactly.
Text result_chars(const uint8_t* image) {
  const uint32_t rank = img::rd16(image + 10) / 4;
  uint32_t n = 1;
  for (uint32_t i = 0; i < rank; ++i) n *= img::rd32(image + 12 + 4 * i);
  const uint8_t* d = image + 12 + 4 * rank;
  return Text(d, d + n);
}

class Utf8Texts : public ControlFixture {
 protected:
  QwiWindow* f = nullptr;
  void SetUp() override {
    ControlFixture::SetUp();
    f = open_form("F", 300, 400);
  }
  // A property read back through ⎕WI, as its characters.
  Text read_back(QwiObj* o, const std::string& property) {
    EXPECT_EQ(get(o, property), 0) << property;
    return result_chars(buffer.data());
  }
};

// One text property of a class: how the object is made, and where the
// form layer or the host keeps the text.
struct Place {
  const char* what;
  const char* object;
  const char* cls;
  const char* property;
  std::function<std::string(QwiObj*)> shown;
};

TEST_F(Utf8Texts, EveryCaptionAndTitleReachesTheDesktopInUtf8AndReadsBack) {
  auto caption = [](QwiObj* o) { return utf8(o->control->Caption); };
  const Place places[] = {
      {"form title", "F", "", "caption",
       [](QwiObj* o) { return std::string(static_cast<TForm*>(o->control)->GetMacWindow()->title()); }},
      {"form text", "F", "", "caption", [](QwiObj* o) { return std::string(o->control->GetProperty_Text_cstr()); }},
      {"button", "F.B", "Button", "caption", caption},
      {"check box", "F.C", "Check", "caption", caption},
      {"radio button", "F.R", "Radio", "caption", caption},
      {"label", "F.L", "Label", "caption", caption},
      {"frame", "F.Fr", "Frame", "caption", caption},
      {"tool button", "F.T", "ToolButton", "caption", caption},
      {"page", "F.S.P", "Page", "caption", caption},
      {"menu item", "F.M", "Menu", "caption",
       [](QwiObj* o) { return utf8(dynamic_cast<QwiMenu*>(o)->item()->Caption); }},
  };
  ASSERT_EQ(make("F.S", "Selector", {text("where"), V({150, 10, 100, 200})}), 0);
  for (const Place& p : places) {
    if (*p.cls) {
      ASSERT_EQ(make(p.object, p.cls), 0) << p.what;
    }
    QwiObj* o = find(p.object);
    ASSERT_NE(o, nullptr) << p.what;
    ASSERT_EQ(set(o, p.property, text(kSample)), 0) << p.what;
    EXPECT_EQ(p.shown(o), kSample) << p.what;
    EXPECT_EQ(read_back(o, p.property), typed(kSample)) << p.what;
  }
  // A text engine's control keeps the font code: a RichEdit's caption is
  // its text, read back as given.
  ASSERT_EQ(make("F.RE", "RichEdit", {text("where"), V({150, 220, 60, 100})}), 0);
  QwiObj* rich = find("F.RE");
  ASSERT_EQ(set(rich, "caption", text(kSample)), 0);
  EXPECT_EQ(FontCodeUTF8(static_cast<TRichEdit*>(rich->control)->MTextEdit::Text()), kSample);
  EXPECT_EQ(read_back(rich, "caption"), typed(kSample));
  EXPECT_EQ(read_back(rich, "text"), typed(kSample));
  // An object's name captions its control as the desktop shows it.
  ASSERT_EQ(make("F.\u2373\u00e9", "Button"), 0);
  EXPECT_EQ(utf8(find("F.\u2373\u00e9")->control->Caption), "\u2373\u00e9");
  // A caption's accelerator markers go, the characters around them stay.
  ASSERT_EQ(set(find("F.B"), "caption", text("&\u2374ab&&\u00e9")), 0);
  EXPECT_EQ(utf8(find("F.B")->control->Caption), "\u2374ab&\u00e9");
}

TEST_F(Utf8Texts, ListComboTreeAndGridItemsGoOutAndComeBackInUtf8) {
  // A list: its items, given as a vector split at returns.
  ASSERT_EQ(make("F.Li", "List", {text("where"), V({10, 10, 80, 150})}), 0);
  auto* list = dynamic_cast<QwiListBox*>(find("F.Li"));
  Text two = typed(kSample);
  two.push_back(13);
  two += typed("\u2395\u00e9");
  ASSERT_EQ(set(list, "list", raw_text_image(two)), 0);
  TStrings* items = list->list()->Items;
  ASSERT_EQ(int(items->Count), 2);
  EXPECT_EQ(items->GetProperty_StringByIndex(0).view(), kSample);
  EXPECT_EQ(items->GetProperty_StringByIndex(1).view(), "\u2395\u00e9");
  // Read back as a matrix as wide as the longest item in characters.
  ASSERT_EQ(get(list, "list"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{2, uint32_t(typed(kSample).size())}));
  EXPECT_EQ(result_chars(buffer.data()).substr(0, typed(kSample).size()), typed(kSample));

  // A combo: its items and the text of its field.
  ASSERT_EQ(make("F.Co", "Combo", {text("where"), V({100, 10})}), 0);
  auto* combo = dynamic_cast<QwiCombo*>(find("F.Co"));
  ASSERT_EQ(set(combo, "list", raw_text_image(two)), 0);
  const std::unique_ptr<char[]> all = combo->combo()->GetItemList();
  EXPECT_EQ(std::string(all.get()).substr(0, kSample.size()), kSample);
  ASSERT_EQ(get(combo, "list"), 0);
  EXPECT_EQ(result_chars(buffer.data()).substr(0, typed(kSample).size()), typed(kSample));

  // A tree: its nodes' texts.
  ASSERT_EQ(make("F.Tr", "Tree", {text("where"), V({10, 170, 100, 200})}), 0);
  auto* tree = dynamic_cast<QwiTreeView*>(find("F.Tr"));
  ASSERT_EQ(set(tree, "list", nested_image({I(0), I(1), text(kSample)}, {1, 3})), 0);
  ASSERT_EQ(tree->view()->GetWideOpenTableSize(), 1u);
  EXPECT_EQ(tree->view()->NodeAt(1)->Text.view(), kSample);
  ASSERT_EQ(get(tree, "list"), 0);
  EXPECT_EQ(result_chars(item(buffer.data(), 2)), typed(kSample));

  // A grid: a cell's text, and a cell the user typed into.
  ASSERT_EQ(make("F.G", "Grid", {text("where"), V({120, 170, 100, 200})}), 0);
  auto* grid = dynamic_cast<QwiGrid*>(find("F.G"));
  ASSERT_EQ(set(grid, "rows", I(2)), 0);
  ASSERT_EQ(set(grid, "cols", I(2)), 0);
  ASSERT_EQ(set(grid, "text", List({I(1), I(1), text(kSample)})), 0);
  EXPECT_EQ(utf8(grid->grid()->Cells[1][1]), kSample);
  grid->grid()->SetCellText(2, 2, AnsiString("\u2374\u00e9"));
  sys.pending_result.clear();
  ASSERT_EQ(set(grid, "text", List({I(2), I(2)})), 0);
  const uint8_t* cell = sys.pending_result.data();
  if (cell[8] == img::kNested) cell = item(cell, 0);
  EXPECT_EQ(result_chars(cell), typed("\u2374\u00e9"));
}

// A message box seen by the application: its texts as they go to the screen.
class RecordingApp : public TestApp {
 public:
  int MessageBox(const char* text, const char* caption, int) override {
    shown.emplace_back(text, caption);
    return 1;
  }
  std::vector<std::pair<std::string, std::string>> shown;
};

TEST_F(Utf8Texts, MessageBoxesAndDialogsAskAndAnswerInUtf8) {
  app.reset();
  auto recording = std::make_unique<RecordingApp>();
  RecordingApp* seen = recording.get();
  app = std::move(recording);
  ASSERT_EQ(make("M", "MsgBox", {text("text"), text(kSample), text("caption"), text("\u2395 caf\u00e9")}), 0);
  EXPECT_EQ(read_int(find("M"), "show"), 1);
  ASSERT_EQ(seen->shown.size(), 1u);
  EXPECT_EQ(seen->shown[0].first, kSample);
  EXPECT_EQ(seen->shown[0].second, "\u2395 caf\u00e9");
  EXPECT_EQ(read_back(find("M"), "text"), typed(kSample));

  // An open dialog: its caption and filter go out, the path chosen comes back.
  ASSERT_EQ(make("O", "OpenFile", {text("caption"), text(kSample), text("filter"), text("T\u00e9xt|*.txt")}), 0);
  host.ScriptFileDialog({true, {"/tmp/\u2373 caf\u00e9.txt"}});
  EXPECT_EQ(read_int(find("O"), "show"), 1);
  ASSERT_EQ(host.fileRequests.size(), 1u);
  EXPECT_EQ(host.fileRequests[0].title, kSample);
  EXPECT_EQ(host.fileRequests[0].filterNames, std::vector<std::string>{"T\u00e9xt"});
  EXPECT_EQ(read_back(find("O"), "file"), typed("/tmp/\u2373 caf\u00e9.txt"));
  // A save dialog proposes the name it was given.
  ASSERT_EQ(make("S", "SaveFile", {text("file"), text("/tmp/caf\u00e9 \u2374.txt")}), 0);
  host.ScriptFileDialog({false, {}});
  EXPECT_EQ(read_int(find("S"), "show"), 0);
  ASSERT_EQ(host.fileRequests.size(), 2u);
  EXPECT_EQ(host.fileRequests[1].name, "caf\u00e9 \u2374.txt");
  EXPECT_EQ(host.fileRequests[1].location, "/tmp/");
  // A folder chooser.
  ASSERT_EQ(make("D", "ChooseDir", {text("caption"), text(kSample)}), 0);
  host.ScriptFileDialog({true, {"/tmp/\u00e9\u2395"}});
  EXPECT_EQ(read_int(find("D"), "show"), 1);
  EXPECT_EQ(host.fileRequests[2].title, kSample);
  EXPECT_EQ(read_back(find("D"), "directory"), typed("/tmp/\u00e9\u2395"));
}

TEST_F(Utf8Texts, ToolTipsAndThePrintersTitleAreUtf8) {
  ASSERT_EQ(make("F.B", "Button"), 0);
  QwiObj* b = find("F.B");
  ASSERT_EQ(set(b, "tooltip", text(kSample)), 0);
  EXPECT_EQ(read_back(b, "tooltip"), typed(kSample));
  ASSERT_EQ(make("P", "Printer", {text("caption"), text(kSample)}), 0);
  EXPECT_EQ(utf8(Printer()->Title), kSample);
  EXPECT_EQ(read_back(find("P"), "caption"), typed(kSample));
}

}  // namespace
}  // namespace zolt::test
