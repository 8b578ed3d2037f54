// The display window and its dialog, the properties window and the
// workspace explorer with a real task on the off-screen host: pictures cut
// to 1000 rows and columns, names refused, windows cascading from the
// dialog; descriptions of functions, variables and system names; the
// explorer's groups following erasing, locking and a fix under a new name.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>
#include <functional>
#include <optional>

#include "forms/button.h"
#include "forms/list_box.h"
#include "host/translate.h"
#include "forms/message_box.h"
#include "forms/resize_handle.h"
#include "forms/tree_view.h"
#include "host/preferences.h"
#include "ide/scripted_session.h"
#include "ide/font_kit.h"
#include "ide/keyboard/script.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/zolt_app.h"
#include "ide/workspace_tools/display_win.h"
#include "ide/workspace_tools/explorer.h"
#include "ide/workspace_tools/properties_win.h"
#include "platform/host.h"
#include "platform/offscreen_host.h"
#include "support/tempdir.h"
#include "task/apl_task.h"
#include "textengine/apl_rich_edit.h"
#include "textengine/font_text.h"

namespace zolt {
namespace {

using test::font;

using test::Step;

// A pane's text in UTF-8, split at its line ends.
std::vector<std::string> lines_of(MRichEdit& pane) {
  std::string all = FontCodeUTF8(pane.MTextEdit::Text());
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i] == '\r' || all[i] == '\n') {
      lines.push_back(line);
      line.clear();
      if (all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
    } else {
      line.push_back(all[i]);
    }
  }
  lines.push_back(line);
  return lines;
}

struct WorkspaceTools : test::ScriptedSession {
  WorkspaceTools() { prefs.watch_win_default_w = 0; }
  static std::vector<TAPLDisplay*> Displays(TAPLSessionWin& w) {
    std::vector<TAPLDisplay*> all;
    for (auto* x = w.Shell->GetFirstShellWindow(kDisplayWindow); x; x = w.Shell->GetNextShellWindow(kDisplayWindow))
      all.push_back(dynamic_cast<TAPLDisplay*>(x));
    return all;
  }
  static void CloseDisplays(TAPLSessionWin& w) {
    for (TAPLDisplay* d : Displays(w)) d->Close();
  }
  static TAPLExplorer* Explorer(TAPLSessionWin& w) { return dynamic_cast<TAPLExplorer*>(w.Shell->ExplorerWin); }
  static TTreeNode* NodeNamed(TAPLExplorer& e, const std::string& text) {
    for (TTreeNode* n = e.TreeViewObjects->GetFirstNode(); n; n = e.TreeViewObjects->GetNextNode(n))
      if (text == n->Text.c_str()) return n;
    return nullptr;
  }
  // The tree as text: groups, and their names indented.
  static std::vector<std::string> Tree(TAPLExplorer& e) {
    std::vector<std::string> t;
    for (TTreeNode* n = e.TreeViewObjects->GetFirstNode(); n; n = e.TreeViewObjects->GetNextNode(n))
      t.push_back(std::string(n->Parent ? "  " : "") + n->Text.c_str());
    return t;
  }

};

// --- The display window ------------------------------------------------------------------------

TEST_F(WorkspaceTools, TheDisplayWindowShowsThePictureUnderItsTitle) {
  Run({Type("V←2 3⍴⍳6"), Type("⎕FX 'F' 'A←1'"), Type("W←1200 1⍴'a'"), Type("X←1 1500⍴'b'"),
       [this](TAPLSessionWin& w) {
         EXPECT_EQ(OpenDisplayWindow(*w.Shell, font("V trailing words"), 0, "x"), 0);
         auto d = Displays(w);
         EXPECT_EQ(d.size(), 1u);
         if (d.size() != 1) return std::optional<std::string>();
         EXPECT_STREQ(d[0]->GetWindowTitle(), "Display CLEAR WS:V");
         EXPECT_EQ(d[0]->WindowType, kDisplayWindow);
         // The picture's rows, the last without a line end.
         EXPECT_EQ(d[0]->TextLines(), (std::vector<std::string>{"∘→----∘", "↓1 2 3|", "|4 5 6|", "∘~----∘"}))
             << ::testing::PrintToString(d[0]->TextLines());
         const std::string_view text = d[0]->Contents->MTextEdit::Text();
         EXPECT_NE(text.back(), '\r');
         EXPECT_NE(text.back(), '\n');
         // Saved as text (UTF-8): the picture as it stands.
         const std::string file = dir.path() + "/picture.txt";
         host.ScriptFileDialog(FileDialogReply{true, {file}});
         EXPECT_TRUE(d[0]->ObeyCommand(cmd_DisplaySaveAsText, nullptr));
         std::ifstream in(file, std::ios::binary);
         std::stringstream saved;
         saved << in.rdbuf();
         EXPECT_NE(saved.str().find("↓1 2 3|"), std::string::npos) << saved.str();
         // Not a variable, not a name, no name at all: no window.
         EXPECT_EQ(OpenDisplayWindow(*w.Shell, "F", 0, "x"), 12);
         EXPECT_EQ(OpenDisplayWindow(*w.Shell, "NOSUCH", 0, "x"), 28);
         EXPECT_EQ(OpenDisplayWindow(*w.Shell, "", 0, "x"), 12);
         EXPECT_EQ(Displays(w).size(), 1u);
         // 1202 rows: 1000 shown, then two lines "...etc".
         EXPECT_EQ(OpenDisplayWindow(*w.Shell, "W", 0, "x"), 0);
         d = Displays(w);
         if (d.size() != 2) return std::optional<std::string>();
         auto lines = d[1]->TextLines();
         EXPECT_EQ(lines.size(), 1002u);
         EXPECT_EQ(lines[999], "|a|");
         EXPECT_EQ(lines[1000], "...etc");
         EXPECT_EQ(lines[1001], "...etc");
         // 1502 columns: each row cut to 1000 and "...".
         EXPECT_EQ(OpenDisplayWindow(*w.Shell, "X", 0, "x"), 0);
         d = Displays(w);
         if (d.size() != 3) return std::optional<std::string>();
         lines = d[2]->TextLines();
         EXPECT_EQ(lines.size(), 3u);
         EXPECT_EQ(lines[1], "↓" + std::string(999, 'b') + "...");
         // The workspace's new name retitles every display window.
         return std::optional<std::string>(")WSID NEWNAME");
       },
       [](TAPLSessionWin& w) {
         for (TAPLDisplay* d : Displays(w)) EXPECT_EQ(std::string(d->GetWindowTitle()).rfind("Display NEWNAME:", 0), 0u);
         CloseDisplays(w);
         EXPECT_TRUE(Displays(w).empty());
         // The text windows' Display Variable on a selected name.
         const std::string_view session = w.Contents->MTextEdit::Text();
         const int at = int(session.find(font("V←2")));
         EXPECT_GE(at, 0);
         w.Contents->SetSelectionRange(at, at + 1);
         w.EditDisplayItemClick(nullptr);
         EXPECT_EQ(Displays(w).size(), 1u);
         CloseDisplays(w);
         // A packaged workspace shows none.
         is_packaged_ws = true;
         EXPECT_EQ(OpenDisplayWindow(*w.Shell, "V", 0, "x"), 24);
         is_packaged_ws = false;
         EXPECT_TRUE(Displays(w).empty());
         return std::optional<std::string>();
       }});
}

// A display window shows a local of a suspended function; once )SICL has
// taken the local away, the window shows the global of that name afresh
// (and VALUE ERROR when there is none).
TEST_F(WorkspaceTools, TheDisplayWindowShowsItsNameAfreshAfterTheStateIndicatorChanges) {
  Run({Type("L←'global' ⋄ ⎕FX 'F;L;M' 'L←1 2 3 ⋄ M←4' '÷0'"),
       [](TAPLSessionWin&) {
         // Errors only printed (the preferences are read as the program starts).
         prefs.function_error_action = 0;
         return std::optional<std::string>("F");
       },
       [](TAPLSessionWin& w) {
         EXPECT_EQ(OpenDisplayWindow(*w.Shell, "L", 0, "x"), 0);
         EXPECT_EQ(OpenDisplayWindow(*w.Shell, "M", 0, "x"), 0);
         const auto d = Displays(w);
         EXPECT_EQ(d.size(), 2u);
         if (d.size() == 2) {
           EXPECT_EQ(d[0]->TextLines()[1], "|1 2 3|");
         }
         return std::optional<std::string>(")SICL");
       },
       [](TAPLSessionWin& w) {
         const auto d = Displays(w);
         EXPECT_EQ(d.size(), 2u);
         if (d.size() != 2) return std::optional<std::string>();
         EXPECT_EQ(d[0]->TextLines()[1], "|global|") << ::testing::PrintToString(d[0]->TextLines());
         EXPECT_EQ(d[1]->TextLines(), std::vector<std::string>{"VALUE ERROR"});
         CloseDisplays(w);
         return std::optional<std::string>();
       }});
}

TEST_F(WorkspaceTools, TheDisplayDialogOpensAWindowForEachSelectedVariable) {
  Run({Type("A←1 ⋄ B←'bb' ⋄ C←⍳3 ⋄ ⎕FX 'F' 'A←1'"),
       [this](TAPLSessionWin& w) {
         prefs.watch_win_default_x = 100;
         prefs.watch_win_default_y = 90;
         prefs.watch_win_default_w = 200;
         prefs.watch_win_default_h = 120;
         auto* dlg = new TAPLDisplayDlg(&w);
         std::vector<std::string> names;
         for (int i = 0; i < dlg->ListBox1->Items->Count; ++i) names.push_back(dlg->ListBox1->Items->Strings[i].c_str());
         std::sort(names.begin(), names.end());
         EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
         EXPECT_FALSE(dlg->OKBtn->Enabled);
         for (int i = 0; i < dlg->ListBox1->Items->Count; ++i) dlg->ListBox1->SetProperty_Selected(i, true);
         dlg->ListBox1Click(nullptr);
         EXPECT_TRUE(dlg->OKBtn->Enabled);
         dlg->OKBtnClick(nullptr);
         EXPECT_EQ(dlg->ModalResult, 1);
         const auto d = Displays(w);
         EXPECT_EQ(d.size(), 3u);
         if (d.size() == 3) {
           EXPECT_EQ(d[1]->Left - d[0]->Left, 16);
           EXPECT_EQ(d[2]->Top - d[1]->Top, 16);
         }
         EXPECT_EQ(prefs.watch_win_default_x, 100);
         EXPECT_EQ(prefs.watch_win_default_y, 90);
         if (TForm::sDeletedForm != dlg) delete dlg;
         CloseDisplays(w);
         // A display request on a function falls back to the dialog.
         return std::optional<std::string>();
       }});
}

// --- The properties window ------------------------------------------------------------------------

TEST_F(WorkspaceTools, ThePropertiesWindowDescribesEachKindOfName) {
  Run({Type("X←1 2 3 4 5"), Type("⎕FX 'NIL' 'A←1'"), Type("⎕FX 'R←A FOO B;T' '⍝ adds' '⍝' '⍝ and more' 'R←A+B'"),
       Type("⎕NA 'I4 libc.so.6|abs I4'"),
       [](TAPLSessionWin& w) {
         APLTask& t = *w.Shell->task;
         auto describe = [&](const std::string& name, int cls, int x = 10, int y = 10) {
           auto* p = new TAPLPropertiesWindow(&w, &t);
           std::string internal;
           for (char c : font(name)) internal.push_back(char(fontin(uint8_t(c))));
           p->Setup(font(name).c_str(), t.FindSymbol(internal.c_str()), cls, x, y);
           return p;
         };
         TAPLPropertiesWindow* p = describe("X", 3);
         auto l = lines_of(*p->Contents);
         EXPECT_EQ(l.size(), 3u) << ::testing::PrintToString(l);
         if (l.size() == 3) {
           EXPECT_EQ(l[0], "X Variable: Integer vector, length 5");
           EXPECT_EQ(l[1], "1 2 3 4 5  ");
           EXPECT_EQ(l[2].rfind("5 elements, total size ", 0), 0u);
         }
         // The name blue, the class and type dark red, the value black, the size grey.
         const std::string_view text = p->Contents->MTextEdit::Text();
         EXPECT_EQ(p->Contents->GetTextColour(0), propcolour::name);
         EXPECT_EQ(p->Contents->GetTextColour(int(text.find("Variable"))), propcolour::kind);
         EXPECT_EQ(p->Contents->GetTextColour(int(text.find("Integer"))), propcolour::kind);
         EXPECT_EQ(p->Contents->GetTextColour(int(text.find("1 2 3"))), propcolour::text);
         EXPECT_EQ(p->Contents->GetTextColour(int(text.find("elements"))), propcolour::grey);
         delete p;
         // A niladic function without comments: its header, its class, when saved.
         p = describe("NIL", 0);
         l = lines_of(*p->Contents);
         EXPECT_EQ(l.size(), 2u) << ::testing::PrintToString(l);
         if (l.size() == 2) {
           EXPECT_EQ(l[0], "NIL  Niladic function");
           EXPECT_EQ(l[1].rfind("Last saved ", 0), 0u);
         }
         delete p;
         // The header up to its locals, the comment lines (an empty one shows nothing).
         p = describe("FOO", 2);
         l = lines_of(*p->Contents);
         EXPECT_GE(l.size(), 3u);
         if (l.size() >= 3) {
           EXPECT_EQ(l[0], "R←A FOO B  Dyadic function");
           EXPECT_EQ(l[1], "adds");
           EXPECT_EQ(l[2], "and more");
         }
         delete p;
         // An external function: its declaration.
         p = describe("abs", 1);
         EXPECT_EQ(lines_of(*p->Contents), (std::vector<std::string>{"abs External Monadic function",
                                                                     "I4 libc.so.6|abs I4"}));
         delete p;
         // System names with their help title; undefined names.
         p = describe("⎕IO", 5);
         l = lines_of(*p->Contents);
         EXPECT_EQ(l.size(), 2u) << ::testing::PrintToString(l);
         if (!l.empty()) {
           EXPECT_EQ(l[0], "⎕IO System variable");
         }
         delete p;
         p = describe("NOSUCH", 15);
         EXPECT_EQ(lines_of(*p->Contents), std::vector<std::string>{"NOSUCH Undefined"});
         delete p;
         p = describe("Q", 99);
         EXPECT_EQ(lines_of(*p->Contents), std::vector<std::string>{"Q Unknown type"});
         // The window takes the size of its text: one short line is
         // narrower and lower than three longer ones.
         const int shortWidth = p->Width, shortHeight = p->Height;
         delete p;
         p = describe("X", 3);
         EXPECT_LT(shortWidth, p->Width);
         EXPECT_LT(shortHeight, p->Height);
         delete p;
         // Near the screen's bottom-right corner it stands 20 pixels inside.
         const Rect screen = CurrentHost()->ScreenBounds();
         p = describe("X", 3, screen.right - 5, screen.bottom - 5);
         EXPECT_EQ(p->Left + p->Width, screen.right - 20);
         EXPECT_EQ(p->Top + p->Height, screen.bottom - 20);
         // The first key closes and frees it.
         p->Show();
         char key = 'a';
         p->ContentsKeyPress(nullptr, key);
         EXPECT_EQ(TForm::sDeletedForm, p);
         // In a packaged workspace nothing is filled.
         is_packaged_ws = true;
         p = describe("X", 3);
         EXPECT_EQ(p->Contents->GetTextLen(), 0);
         delete p;
         is_packaged_ws = false;
         return std::optional<std::string>();
       }});
}

// --- The workspace explorer -----------------------------------------------------------------------

TEST_F(WorkspaceTools, TheExplorerGroupsNamesAndFollowsTheWorkspace) {
  Run({Type("⎕FX 'F' 'A←1'"), Type("V←1 2 3"), Type("⎕FX 'R←(P OP Q) B' 'R←B'"), Type(")GROUP GRP V"),
       Type("⎕NA 'I4 libc.so.6|abs I4'"),
       [](TAPLSessionWin& w) {
         w.Shell->task->awaiting_input = 1;
         BringUpExplorerOf(*w.Shell);
         TAPLExplorer* e = Explorer(w);
         EXPECT_NE(e, nullptr);
         if (!e) return std::optional<std::string>();
         EXPECT_STREQ(e->GetWindowTitle(), "WS Explorer CLEAR WS");
         EXPECT_EQ(Tree(*e), (std::vector<std::string>{"External Functions", "  abs", "Functions", "  F", "Groups",
                                                       "  GRP", "Operators", "  OP", "Variables", "  V"}));
         EXPECT_FALSE(e->PreviewShown());
         // An external function shows its declaration.
         e->TreeViewObjects->Selected = NodeNamed(*e, "abs");
         EXPECT_EQ(FontCodeUTF8(e->StatusText), "External fn");
         EXPECT_EQ(lines_of(*e->Contents), (std::vector<std::string>{"abs", "I4 libc.so.6|abs I4"}));
         // The splitter widens the tree and moves the preview over.
         Rect tree0, preview0, tree1, preview1;
         e->TreeHolder->CalcPortFrameRect(tree0);
         e->Holder->CalcPortFrameRect(preview0);
         e->Splitter->MoveAllPanesBy(50, 0);
         e->TreeHolder->CalcPortFrameRect(tree1);
         e->Holder->CalcPortFrameRect(preview1);
         EXPECT_EQ(tree1.right - tree0.right, 50);
         EXPECT_EQ(preview1.left - preview0.left, 50);
         EXPECT_EQ(preview1.right, preview0.right);
         // A second request brings the same window forward.
         BringUpExplorerOf(*w.Shell);
         EXPECT_EQ(Explorer(w), e);
         // A variable shows its long details read-only; a function loads
         // into the editor; a group node hides the preview.
         e->TreeViewObjects->Selected = NodeNamed(*e, "V");
         EXPECT_TRUE(e->PreviewShown());
         EXPECT_EQ(FontCodeUTF8(e->StatusText), "Variable");
         EXPECT_EQ(lines_of(*e->Contents)[0], "V: Integer vector, length 3");
         EXPECT_TRUE(e->Contents->ReadOnly);
         EXPECT_EQ(e->WindowType, kVariableEditor);
         e->TreeViewObjects->Selected = NodeNamed(*e, "F");
         EXPECT_EQ(e->previewName, "F");
         EXPECT_EQ(e->WindowType, kFunctionEditor);
         EXPECT_EQ(lines_of(*e->Contents), (std::vector<std::string>{"F", "A←1"}));
         EXPECT_FALSE(e->Contents->ReadOnly);
         e->TreeViewObjects->Selected = NodeNamed(*e, "Variables");
         EXPECT_FALSE(e->PreviewShown());
         e->ExplorerFileMenuClick(nullptr);
         EXPECT_FALSE(e->FileItems.save);
         return std::optional<std::string>(")ERASE GRP");
       },
       [](TAPLSessionWin& w) {
         TAPLExplorer* e = Explorer(w);
         if (!e) return std::optional<std::string>();
         // The last variable gone, its group goes with it.
         EXPECT_EQ(Tree(*e), (std::vector<std::string>{"External Functions", "  abs", "Functions", "  F", "Operators",
                                                       "  OP"}));
         return std::optional<std::string>("∇F");
       },
       Type("⍫"),
       [](TAPLSessionWin& w) {
         TAPLExplorer* e = Explorer(w);
         if (!e) return std::optional<std::string>();
         // Locked, F moves to its own group; its preview says what it is.
         EXPECT_EQ(Tree(*e), (std::vector<std::string>{"External Functions", "  abs", "Functions (locked)", "  F",
                                                       "Operators", "  OP"}));
         e->TreeViewObjects->Selected = NodeNamed(*e, "F");
         EXPECT_EQ(FontCodeUTF8(e->StatusText), "Locked fn/op");
         EXPECT_EQ(lines_of(*e->Contents)[0], "F: Locked niladic function");
         return std::optional<std::string>("⎕FX (,'G') (,'2')");
       },
       [this](TAPLSessionWin& w) {
         TAPLExplorer* e = Explorer(w);
         if (!e) return std::optional<std::string>();
         // A fix under a new header adds that name, selects it and keeps
         // the preview on it.
         // G is open in an editor too: fixing it here warns first.
         EXPECT_EQ(OpenEditorOn(*w.Shell, "G", 0, false), 0);
         e->TreeViewObjects->Selected = NodeNamed(*e, "G");
         EXPECT_EQ(e->previewName, "G");
         e->Contents->SetSelectionRange(0, 1);
         e->Contents->SetSelTextBuf("H");
         EXPECT_EQ(e->GetModifiedState(), 1);
         app.asked.clear();
         EXPECT_EQ(e->sup_fix(), 0);
         EXPECT_EQ(app.asked.size(), 1u);
         if (!app.asked.empty()) {
           EXPECT_EQ(app.asked[0].rfind("This object is already open in an edit window.", 0), 0u);
         }
         EXPECT_EQ(e->previewName, "H");
         EXPECT_TRUE(e->reselectName.empty());
         TTreeNode* h = NodeNamed(*e, "H");
         EXPECT_NE(h, nullptr);
         EXPECT_EQ(e->TreeViewObjects->Selected, h);
         EXPECT_EQ(lines_of(*e->Contents), (std::vector<std::string>{"H", "2"}));
         EXPECT_NE(NodeNamed(*e, "G"), nullptr);
         // Changes not saved when another node is selected: Yes fixes them.
         e->Contents->SetSelectionRange(e->Contents->GetTextLen(), e->Contents->GetTextLen());
         e->Contents->SetSelTextBuf("3");
         app.answers = {idYes};
         e->TreeViewObjects->Selected = NodeNamed(*e, "OP");
         EXPECT_EQ(app.asked.back(), "Save changes to H?");
         // While the task runs only abandoning is offered.
         e->Contents->SetSelTextBuf("4");
         w.Shell->task->awaiting_input = 0;
         app.answers = {idCancel};
         e->TreeViewObjects->Selected = NodeNamed(*e, "F");
         EXPECT_NE(app.asked.back().find("cannot be saved while APL is executing"), std::string::npos);
         EXPECT_EQ(e->previewName, "H");
         w.Shell->task->awaiting_input = 1;
         return std::optional<std::string>("H");
       },
       [](TAPLSessionWin& w) {
         const auto l = w.TextLines();
         EXPECT_NE(std::find(l.begin(), l.end(), "23"), l.end()) << ::testing::PrintToString(l);
         return std::optional<std::string>(")WSID EXPL");
       },
       [](TAPLSessionWin& w) {
         // A new workspace name retitles the window and rebuilds the tree.
         TAPLExplorer* e = Explorer(w);
         if (!e) return std::optional<std::string>();
         EXPECT_STREQ(e->GetWindowTitle(), "WS Explorer EXPL");
         EXPECT_EQ(Tree(*e), (std::vector<std::string>{"External Functions", "  abs", "Functions", "  G", "  H",
                                                       "Functions (locked)", "  F", "Operators", "  OP"}));
         e->Close();
         EXPECT_EQ(w.Shell->ExplorerWin, nullptr);
         return std::optional<std::string>();
       }});
}

// The preview of a nested variable is its boxed display, not the kinds of
// its items; a double click opens a name (a function in an editor, a
// variable in a display window), a right click offers the context menu.
TEST_F(WorkspaceTools, TheExplorerShowsNestedValuesAndOpensNamesOnDoubleAndRightClicks) {
  Run({Type("N←(1 2 3)(4 5) ⋄ ⎕FX 'F' 'A←1'"),
       [this](TAPLSessionWin& w) {
         w.Shell->task->awaiting_input = 1;
         BringUpExplorerOf(*w.Shell);
         TAPLExplorer* e = Explorer(w);
         EXPECT_NE(e, nullptr);
         if (!e) return std::optional<std::string>();
         e->TreeViewObjects->Selected = NodeNamed(*e, "N");
         const std::vector<std::string> preview = lines_of(*e->Contents);
         std::string all;
         for (const std::string& l : preview) all += l + "\n";
         EXPECT_EQ(all.find("<Int"), std::string::npos) << all;
         EXPECT_NE(all.find("Nested vector, length 2"), std::string::npos) << all;
         EXPECT_NE(all.find("|1 2 3|"), std::string::npos) << all;
         EXPECT_NE(all.find("|4 5|"), std::string::npos) << all;
         // Double clicks: F opens in an editor of its own (the preview
         // showing F is no editor window), once however often asked.
         const auto editors_of_F = [&] {
           std::vector<TAPLShellWindow*> found;
           for (TAPLShellWindow* x = w.Shell->FirstWindow(); x; x = x->NextWindow)
             if (x != e && x->EditedName() && *x->EditedName() == "F") found.push_back(x);
           return found;
         };
         e->TreeViewObjects->Selected = NodeNamed(*e, "F");
         EXPECT_EQ(e->previewName, "F");
         e->TreeViewObjectsDblClick(nullptr);
         EXPECT_EQ(editors_of_F().size(), 1u) << "no editor opened";
         e->TreeViewObjectsDblClick(nullptr);
         EXPECT_EQ(editors_of_F().size(), 1u) << "a second editor opened";
         EXPECT_EQ(e->previewName, "F");
         for (TAPLShellWindow* x : editors_of_F()) x->Close();
         e->TreeViewObjects->Selected = NodeNamed(*e, "N");
         e->TreeViewObjectsDblClick(nullptr);
         EXPECT_EQ(Displays(w).size(), 1u);
         CloseDisplays(w);
         // A Control (right) click on V's row: the node is selected and the
         // menu offers what a text window offers for the name.
         TTreeNode* v = NodeNamed(*e, "N");
         TTreeView& tree = *e->TreeViewObjects;
         Rect cell;
         tree.GetLocalCellRect(STableCell(tree.GetExposedIndex(TableIndexT(tree.GetWideOpenIndex(v))), 1), cell);
         Rect frame;
         tree.CalcLocalFrameRect(frame);
         e->TreeViewObjects->Selected = NodeNamed(*e, "F");
         EXPECT_EQ(e->NodeAtPoint(cell.left + 3 - frame.left, cell.top + 3 - frame.top), v);
         host.ScriptPopUpChoice(2);  // Open Display Window
         e->TreeViewObjectsMouseDown(&tree, mbLeft, ssCtrl, cell.left + 3 - frame.left, cell.top + 3 - frame.top);
         EXPECT_EQ(e->TreeViewObjects->Selected, v);
         EXPECT_FALSE(host.shownPopUps.empty());
         EXPECT_EQ(Displays(w).size(), 1u) << "the chosen entry did nothing";
         CloseDisplays(w);
         // On F the menu's first entry edits F in a window of its own.
         TTreeNode* f = NodeNamed(*e, "F");
         tree.GetLocalCellRect(STableCell(tree.GetExposedIndex(TableIndexT(tree.GetWideOpenIndex(f))), 1), cell);
         host.ScriptPopUpChoice(1);
         e->TreeViewObjectsMouseDown(&tree, mbLeft, ssCtrl, cell.left + 3 - frame.left, cell.top + 3 - frame.top);
         EXPECT_EQ(e->TreeViewObjects->Selected, f);
         if (!host.shownPopUps.empty()) {
           const std::vector<HostMenuItem>& items = host.shownPopUps.back().menu.items;
           EXPECT_TRUE(!items.empty() && items[0].text == "Edit Function 'F'" && items[0].enabled);
         }
         EXPECT_EQ(editors_of_F().size(), 1u) << "the menu's Edit opened no editor";
         for (TAPLShellWindow* x : editors_of_F()) x->Close();
         e->Close();
         return std::optional<std::string>();
       }});
}

TEST_F(WorkspaceTools, APackagedWorkspaceGivesAnEmptyTree) {
  Run({Type("⎕FX 'F' 'A←1' ⋄ V←1"),
       [](TAPLSessionWin& w) {
         is_packaged_ws = true;
         BringUpExplorerOf(*w.Shell);
         TAPLExplorer* e = Explorer(w);
         EXPECT_NE(e, nullptr);
         if (!e) return std::optional<std::string>();
         EXPECT_EQ(e->TreeViewObjects->Count(), 0);
         EXPECT_EQ(e->PopulateTree(), 12);
         e->AcceptMsg(204, 0, nullptr);
         EXPECT_EQ(e->TreeViewObjects->Count(), 0);
         is_packaged_ws = false;
         e->Close();
         return std::optional<std::string>();
       }});
}

}  // namespace
}  // namespace zolt
