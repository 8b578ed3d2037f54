// The function and variable editor with a real task on the off-screen host:
// opening new and existing objects, the line-width limit, closing with its
// questions, fixing and the line at fault, the header and labels, colours
// by token class, indentation, breakpoints through edits, and )EDIT.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>

#include "forms/message_box.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "ide/asking_app.h"
#include "ide/editor/edit_dialog.h"
#include "ide/editor/window.h"
#include "ide/font_kit.h"
#include "forms/list_box.h"
#include "ide/keyboard/script.h"
#include "ide/session/window.h"
#include "forms/button.h"
#include "forms/edit.h"
#include "forms/group_box.h"
#include "forms/label.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/find_dialog.h"
#include "ide/shell/find_dialog_win.h"
#include "platform/offscreen_host.h"
#include "platform/scrap.h"
#include "support/tempdir.h"
#include "ide/shell/zolt_app.h"
#include "task/apl_task.h"
#include "textengine/font_text.h"
#include "textengine/editkit.h"

namespace zolt {
namespace {

using test::font;

using test::Step;

using EditorApp = test::AskingApp;

// Fixture for the editor tests. Each test is a single Run whose steps get the session window and
// return the next line for it, or an empty optional when they have none. The host, the application
// and the preferences copy are members, so they exist before the constructor's body makes the host
// current.
struct Editor : ::testing::Test {
  Editor() {
    SetCurrentHost(&host);
    ResetKeyboardScript();
    // The copy must be taken before the first write to prefs below, as the destructor puts it back
    // for the tests that follow.
    saved = prefs;
    prefs.safety = 0;
    SetColours();
  }
  // A method of its own because the colour test calls it again from inside a running step. The
  // expected vectors in that test are these numbers, so a change here changes them too.
  void SetColours() {
    prefs.syntax_color_on = 1;
    // Distinct colours, so that each class shows.
    prefs.syntax_primitive_color = 1;
    prefs.syntax_flow_color = 2;
    prefs.syntax_quadname_color = 3;
    prefs.syntax_function_color = 4;
    prefs.syntax_globalvar_color = 5;
    prefs.syntax_localvar_color = 6;
    prefs.syntax_label_color = 7;
    prefs.syntax_argument_color = 8;
    prefs.syntax_result_color = 9;
    prefs.syntax_string_color = 10;
    prefs.syntax_numeric_color = 11;
    prefs.syntax_comment_color = 12;
    prefs.syntax_diamond_color = 14;
    prefs.syntax_undefined_color = 15;
    prefs.syntax_unknown_color = 16;
    prefs.edit_win_default_shrink = 0;
  }
  // Undoes what outlives the test: the static script pointer, the global preferences and the
  // current host. The body runs before the members are destroyed, so the host is still alive when
  // it stops being the current one.
  ~Editor() override {
    TAPLSessionWin::sScript = nullptr;
    prefs = saved;
    SetCurrentHost(nullptr);
  }
  void Run(std::vector<Step> steps) { test::RunSteps(app, std::move(steps)); }
  // The events the host holds, handed out as the application's loop does.
  void Dispatch() {
    // The condition asks the host again after each dispatch with a wait of 0, so the loop ends as
    // soon as the host has no event left.
    for (EventRecord ev; host.WaitNextEvent(ev, 0);) app.DispatchEvent(ev);
  }
  // Gives the first window of the kind, or null both when there is none and when it is not an
  // editor. The steps test for null because a failed EXPECT does not stop them.
  static TAPLEditWin* EditorOf(TAPLSessionWin& w, int kind = kFunctionEditor) {
    return dynamic_cast<TAPLEditWin*>(w.Shell->GetFirstShellWindow(kind));
  }
  static std::vector<std::string> Text(TAPLEditWin& e) { return e.TextLines(); }
  // Puts the text (UTF-8) in place of the whole text, as typing would.
  static void Replace(TAPLEditWin& e, const std::string& utf8) {
    // Goes through the selection like an edit by hand, so the editor's own change handling runs:
    // the tests rely on the modified state, the parsed header, the colours and the error highlight
    // following from this call. Lines are separated by \r.
    e.Contents->SetSelectionRange(0, e.Contents->GetTextLen());
    e.Contents->SetSelTextBuf(font(utf8).c_str());
  }
  // Hands the key straight to the text control, past the host's event queue, so no Dispatch is
  // needed and Return still does its indenting.
  static void Key(TAPLEditWin& e, uint8_t ch) { e.Contents->HandleKeyPress(test::KeyEvent(ch)); }
  static void Type(TAPLEditWin& e, const std::string& utf8) {
    // The text is converted to the font code first, where a character is one byte. Looping over
    // the UTF-8 bytes instead would cut ← into three insertions.
    for (char c : font(utf8)) {
      e.Contents->SetSelTextBuf(std::string(1, c).c_str());
    }
  }
  static void CaretAt(TAPLEditWin& e, int line, int column) {
    const int at = e.Contents->LineToChar(line) + column;
    e.Contents->SetSelectionRange(at, at);
  }
  static std::vector<int> Marks(TAPLEditWin& e) {
    // Sorts a copy, so that the comparison does not depend on the order in which edits leave the
    // marks and the editor's own list is untouched.
    std::vector<int> m = e.Breakpoints;
    std::sort(m.begin(), m.end());
    return m;
  }

  // Declared first and therefore destroyed last, after the application that runs on it.
  OffscreenHost host;
  EditorApp app;
  Prefs saved;
  test::TempDir dir;
};

TEST_F(Editor, NewFunctionsAndVariablesOpenWithTheirTexts) {
  Run({[](TAPLSessionWin&) { return std::string(")EDIT F"); },
       [](TAPLSessionWin& w) {
         TAPLEditWin* e = EditorOf(w);
         EXPECT_NE(e, nullptr);
         // The step returns a value, so a fatal ASSERT cannot be used here. It leaves early but
         // still asks for V, because the next step expects the variable editor.
         if (!e) return std::string(")EDIT 1 V");
         EXPECT_EQ(Text(*e), (std::vector<std::string>{"F"}));
         // The header line ends with a line end, so the control counts an empty second line that
         // TextLines does not list.
         EXPECT_EQ(e->LineCount(), 2);
         EXPECT_STREQ(e->GetWindowTitle(), "Edit CLEAR WS:F");
         EXPECT_EQ(FontCodeUTF8(e->StatusText), "Fn: F");
         EXPECT_EQ(e->WindowType, kFunctionEditor);
         // A title keeps 50 characters, never part of one.
         std::string iotas;
         for (int i = 0; i < 60; ++i) iotas += "⍳";
         e->SetWindowTitle(iotas.c_str());
         // ⍳ takes three bytes in UTF-8, so 50 of the 60 characters are 150 bytes.
         EXPECT_EQ(std::string(e->GetWindowTitle()), iotas.substr(0, 150));
         EXPECT_EQ(e->GetModifiedState(), 0);
         // A second request brings the same window forward.
         EXPECT_EQ(OpenEditorOn(*w.Shell, "F", 0, false), 0);
         int n = 0;
         // GetNextShellWindow is given only the kind and no window to go on from, so a walk has to
         // start with GetFirstShellWindow.
         for (auto* x = w.Shell->GetFirstShellWindow(kFunctionEditor); x; x = w.Shell->GetNextShellWindow(kFunctionEditor)) ++n;
         EXPECT_EQ(n, 1);
         return std::string(")EDIT 1 V");
       },
       [](TAPLSessionWin& w) {
         TAPLEditWin* v = EditorOf(w, kVariableEditor);
         EXPECT_NE(v, nullptr);
         if (!v) return std::optional<std::string>();
         EXPECT_EQ(v->Contents->GetTextLen(), 0);
         EXPECT_EQ(FontCodeUTF8(v->StatusText), "Variable");
         Replace(*v, "hello\rworld");
         // A result of 0 means the text was fixed. Two lines of five characters become a matrix of
         // two rows and five columns, which ⍴V reports as "2 5" in the next step.
         EXPECT_EQ(v->sup_fix(), 0);
         return std::optional<std::string>("⍴V");
       },
       [](TAPLSessionWin& w) {
         const auto l = w.TextLines();
         EXPECT_NE(std::find(l.begin(), l.end(), "2 5"), l.end());
         return std::optional<std::string>();
       }});
}

// The ⍝ counts towards the width: G has 1 + 1998 = 1999 characters on its first line and H has 1 +
// 1999 = 2000, one on each side of the limit.
TEST_F(Editor, ALineOf1999CharactersOpensAndOneOf2000IsRefused) {
  Run({[](TAPLSessionWin&) { return std::string("⎕FX 'G' ('⍝',1998⍴'x') 'A←1'"); },
       [](TAPLSessionWin&) { return std::string("⎕FX 'H' ('⍝',1999⍴'x') 'A←1'"); },
       [this](TAPLSessionWin& w) {
         EXPECT_EQ(OpenEditorOn(*w.Shell, "G", 0, false), 0);
         TAPLEditWin* e = EditorOf(w);
         EXPECT_TRUE(e != nullptr);
         if (e) {
           EXPECT_EQ(e->ReadLine(1).size(), 1999u) << e->LineCount() << " " << e->Contents->GetTextLen() << " " << FontCodeUTF8(e->ReadLine(0));
         }
         // Emptied so that the comparison below sees only what the request for H asks.
         app.asked.clear();
         // The refusal reaches the caller as a nonzero result besides the message shown to the
         // user.
         EXPECT_EQ(OpenEditorOn(*w.Shell, "H", 0, false), 104);
         EXPECT_EQ(app.asked, std::vector<std::string>{"Could not open H - line too wide"});
         return std::optional<std::string>();
       }});
}

// Calls FormCloseQuery directly and reads its verdict from the flag passed by reference. The query
// only decides; the window stays open until Close is called, so one window can go through all the
// task's states.
TEST_F(Editor, ClosingAsksAsTheTaskAllowsAndAFailingFixKeepsTheWindow) {
  Run({[](TAPLSessionWin&) { return std::string(")EDIT F"); },
       [this](TAPLSessionWin& w) {
         TAPLEditWin* e = EditorOf(w);
         if (!e) return std::optional<std::string>();
         Replace(*e, "F\rA←1\r[[[");
         EXPECT_EQ(e->GetModifiedState(), 1);
         // Running: only abandoning is offered; Cancel keeps the window.
         APLTask& t = *w.Shell->task;
         // The task is in fact waiting while a step runs. The field is changed by hand to make the
         // editor see a running task, and has to be set back before the later cases.
         t.awaiting_input = 0;
         app.answers = {idCancel};
         bool may = true;
         e->FormCloseQuery(nullptr, may);
         EXPECT_FALSE(may);
         EXPECT_NE(app.asked.back().find("cannot be saved while APL is executing"), std::string::npos);
         t.awaiting_input = 1;
         // Ending: no question.
         t.ending = 1;
         app.asked.clear();
         // The flag goes in as false from the refusal above, so true afterwards shows that the
         // query sets it itself.
         e->FormCloseQuery(nullptr, may);
         EXPECT_TRUE(may);
         EXPECT_TRUE(app.asked.empty());
         t.ending = 0;
         // Idle: Yes fixes; the fix fails, the window stays with the line lit.
         app.answers = {idYes};
         e->FormCloseQuery(nullptr, may);
         EXPECT_FALSE(may);
         // The list was emptied for the previous case, so the two entries are the question
         // answered with Yes and then the report of the failed fix.
         EXPECT_EQ(app.asked.size(), 2u);
         EXPECT_NE(app.asked[0].find("Save changes to F before closing?"), std::string::npos);
         EXPECT_EQ(app.asked[1], "Cannot fix object - Function is on )SI stack or invalid line 2");
         EXPECT_EQ(e->Gutter->GetHighlightLine(), 2);
         EXPECT_EQ(e->ErrorLineShown, 1);
         EXPECT_EQ(e->GetModifiedState(), 1);
         // The next change takes the highlight away; Yes with a good text closes.
         Replace(*e, "R←F\rR←42");
         // The value -1 stands for no highlighted line. Replacing the text is enough to clear it;
         // no new fix is needed.
         EXPECT_EQ(e->Gutter->GetHighlightLine(), -1);
         app.answers = {idYes};
         e->FormCloseQuery(nullptr, may);
         EXPECT_TRUE(may);
         e->Close();
         // Running F shows that the text accepted by the closing question reached the workspace:
         // its result, 42, is looked for in the next step.
         return std::optional<std::string>("F");
       },
       [](TAPLSessionWin& w) {
         const auto l = w.TextLines();
         EXPECT_NE(std::find(l.begin(), l.end(), "42"), l.end());
         EXPECT_EQ(EditorOf(w), nullptr);
         return std::optional<std::string>();
       }});
}

// The editor refuses what the session refuses, the same way: a key of the
// desktop's layout or a paste with a character the set lacks leaves it out
// (never "?" in its place) and names it in the window's status line until
// the caret leaves the line; the rest goes in.
TEST_F(Editor, ACharacterOutsideTheSetIsRefusedAndNamedByTheEditor) {
  Run({[](TAPLSessionWin&) { return std::string(")EDIT F"); },
       [this](TAPLSessionWin& w) {
         TAPLEditWin* e = EditorOf(w);
         if (!e) return std::optional<std::string>();
         e->Select();
         // Handles the events raised by bringing the editor forward before any key is sent, as the
         // keys below travel through the same queue.
         Dispatch();
         auto status = [&] { return std::string(e->StatusKB->GetProperty_Caption().view()); };
         // The host's count is cumulative, so the later checks compare with this starting value.
         const int beeps = host.beeps();
         MRichEdit& p = *e->Contents;
         p.SetSelectionRange(p.TextLength(), p.TextLength());
         // (The new function's text ends with a line end: typed on the
         // second line.)
         for (char32_t c : std::u32string(U"Z\u2190'a\u236Cb'")) {
           // The same virtual key is sent for each character, so what goes in is decided by the
           // character and not by the key's position.
           host.Key(kVK_ANSI_X, c);
           Dispatch();
         }
         // Of the seven characters typed, six go in and U+236C is left out. The message is still
         // there after b and the closing quote, as the caret has not left the line.
         EXPECT_EQ(Text(*e), (std::vector<std::string>{"F", "Z\u2190'ab'"}));
         EXPECT_EQ(status(), "UNKNOWN CHARACTER U+236C");
         EXPECT_EQ(host.beeps(), beeps + 1);
         // To another line: the keyboard shows again.
         p.SetSelectionRange(0, 0);
         EXPECT_EQ(status(), "KB: Std APL");
         // Another program's text pasted: the same refusal.
         UScrap::ClearData();
         const std::string pasted = "\u2373\u2713\u2374";
         // The two flavours differ on purpose. The font code has no place for U+2713, so the
         // status line can name that character only if the paste reads the Unicode flavour.
         UScrap::SetData(kScrapFlavorTypeText, UTF8ToFontText(pasted), false);
         UScrap::SetData(kScrapFlavorTypeUnicode, UTF8ToUTF16BE(pasted), false);
         // Position 1 is just after F, so the two accepted characters extend the header line and
         // the second line stays as it was.
         p.SetSelectionRange(1, 1);
         EXPECT_TRUE(p.ObeyCommand(cmd_Paste, nullptr));
         EXPECT_EQ(Text(*e), (std::vector<std::string>{"F\u2373\u2374", "Z\u2190'ab'"}));
         EXPECT_EQ(status(), "UNKNOWN CHARACTER U+2713");
         EXPECT_EQ(host.beeps(), beeps + 2);
         e->Close();
         return std::optional<std::string>();
       }});
}

// Ctrl+S (Cmd-S), as File › Save (fix) in Workspace shows it, fixes the
// function: typed into the editor, the key fixes the text and the window is
// no longer modified; the function runs from the session.
TEST_F(Editor, CtrlSFixesTheFunction) {
  Run({[](TAPLSessionWin&) { return std::string(")EDIT F"); },
       [this](TAPLSessionWin& w) {
         TAPLEditWin* e = EditorOf(w);
         if (!e) return std::optional<std::string>();
         e->Select();
         Dispatch();
         Replace(*e, "R\u2190F\rR\u219042");
         EXPECT_TRUE(e->GetModifiedState());
         // Sent through the host and the application's dispatch rather than by calling sup_fix, so
         // that the way from the key to the command is tested as well.
         host.Key(kVK_ANSI_S, U's', cmdKey);
         Dispatch();
         EXPECT_FALSE(e->GetModifiedState());
         return std::optional<std::string>("F");
       },
       [](TAPLSessionWin& w) {
         const std::vector<std::string> lines = w.TextLines();
         // The last line is the one on which the session waits for input again, so the result of F
         // stands one line above it.
         EXPECT_EQ(lines[lines.size() - 2], "42");
         return std::optional<std::string>();
       }});
}

TEST_F(Editor, HeadersParseIntoTheirFields) {
  Run({[](TAPLSessionWin&) { return std::string(")EDIT F"); },
       [](TAPLSessionWin& w) {
         TAPLEditWin* e = EditorOf(w);
         if (!e) return std::optional<std::string>();
         // One header and the fields it should give. For an invalid header each name is expected
         // to be empty.
         struct Case {
           const char* header;
           bool valid;
           const char *result, *left, *lop, *name, *rop, *right;
         };
         // The order matters: invalid headers come after valid ones, so their empty names also
         // show that nothing is left over from the header parsed before. Without parentheses three
         // names are the most that fit, as in L F X; a fourth makes the header invalid.
         const Case cases[] = {
             {"R←L (A OP B) X", true, "R", "L", "A", "OP", "B", "X"},
             {"F", true, "", "", "", "F", "", ""},
             {"L F X", true, "", "L", "", "F", "", "X"},
             {"R←F X;a;⎕IO ⍝ note", true, "R", "", "", "F", "", "X"},
             {"(A OP) X", true, "", "", "A", "OP", "", "X"},
             {"A B X Y", false, "", "", "", "", "", ""},
             {"R←A B X Y Z", false, "", "", "", "", "", ""},
             {"R←(A OP", false, "", "", "", "", "", ""},
             {"R←(", false, "", "", "", "", "", ""},
             {"∇F", false, "", "", "", "", "", ""},
         };
         for (const Case& c : cases) {
           Replace(*e, c.header);
           e->ParseFunctionHeader();
           EXPECT_EQ(e->Header.valid, c.valid) << c.header;
           EXPECT_EQ(FontCodeUTF8(e->Header.result), c.result) << c.header;
           EXPECT_EQ(FontCodeUTF8(e->Header.left), c.left) << c.header;
           EXPECT_EQ(FontCodeUTF8(e->Header.leftOperand), c.lop) << c.header;
           EXPECT_EQ(FontCodeUTF8(e->Header.name), c.name) << c.header;
           EXPECT_EQ(FontCodeUTF8(e->Header.rightOperand), c.rop) << c.header;
           EXPECT_EQ(FontCodeUTF8(e->Header.right), c.right) << c.header;
         }
         Replace(*e, "R←L (A OP B) X");
         e->UpdateStatusBar();
         // Operands in parentheses make the object an operator, so the prefix is "Op:" where a
         // plain function has "Fn:".
         EXPECT_EQ(FontCodeUTF8(e->StatusText), "Op: R←L (A OP B) X");
         Replace(*e, "Z←F X;a;⎕IO");
         // No parse is asked for here: the edit itself has refreshed the header. The list has a \r
         // before and after each name, and the argument X is not in it.
         EXPECT_EQ(FontCodeUTF8(e->Header.locals), "\ra\r⎕IO\r");
         Replace(*e, "Z←F X;");
         EXPECT_FALSE(e->Header.hasLocals);
         // A name of 31 characters is over the limit, and the header as a whole becomes invalid.
         Replace(*e, std::string(31, 'N'));
         EXPECT_FALSE(e->Header.valid);
         Replace(*e, "F\r   L1:X←1\rL2 :X\r1L: \rloc:");
         e->ParseLabels();
         // Blanks before a label are allowed, so L1 counts. L2 has a blank before its colon and 1L
         // starts with a digit, so neither is a label.
         EXPECT_EQ(e->Header.labels, "\rL1\rloc\r");
         Replace(*e, "F;loc\rloc:");
         // loc is both a local and a label. The result is 6, the fixture's colour for locals, and
         // not 7 for labels, so the header wins. The second argument is the colour to keep when
         // the name is not reclassified, as the name of 31 characters below shows.
         EXPECT_EQ(e->ReClassifyFromHeader("loc", 15), 6);
         EXPECT_EQ(e->ReClassifyFromHeader(std::string(31, 'a').c_str(), 15), 15);
         // Clears the modified state so that closing has no unsaved changes to ask about.
         e->SetModifiedState(false);
         e->Close();
         return std::optional<std::string>();
       }});
}

TEST_F(Editor, TokensTakeTheirClassColours) {
  Run({[this](TAPLSessionWin&) {
         // Set again before the editor opens, so that the numbers below hold whatever starting the
         // application did to the preferences.
         SetColours();
         return std::string("X←5");
       },
       [](TAPLSessionWin&) { return std::string(")EDIT F"); },
       [](TAPLSessionWin& w) {
         TAPLEditWin* e = EditorOf(w);
         if (!e) return std::optional<std::string>();
         // Reads the colour of each character on a line. A line is in the font code, one byte to a
         // character, so an index into it can be added to the line's start position.
         auto colours = [&](int line) {
           std::vector<uint32_t> c;
           const int start = e->Contents->LineToChar(line);
           for (size_t i = 0; i < e->ReadLine(line).size(); ++i) c.push_back(e->Contents->GetTextColour(start + int(i)));
           return c;
         };
         using V = std::vector<uint32_t>;
         Replace(*e, "R←F Y\rL1:Q←⍳10 ⍝ loop\r3.14\r:If Y\r:ENDIF\r:Foo\rX←Y");
         // Character by character: "L1:" takes 7, the undefined Q 15, ← and ⍳ 1, the digits 11,
         // the blank 16, and the six characters from ⍝ on 12. A blank inside the comment takes the
         // comment's colour.
         EXPECT_EQ(colours(1), (V{7, 7, 7, 15, 1, 1, 11, 11, 16, 12, 12, 12, 12, 12, 12}));
         // The decimal point takes the primitive colour even inside a number.
         EXPECT_EQ(colours(2), (V{11, 1, 11, 11}));
         EXPECT_EQ(colours(3), (V{2, 2, 2, 16, 8}));
         // Keywords are recognised in capitals too. In the next line the unknown :Foo is no
         // keyword: its colon takes 7 and its letters 15.
         EXPECT_EQ(colours(4), (V{2, 2, 2, 2, 2, 2}));
         EXPECT_EQ(colours(5), (V{7, 15, 15, 15}));
         // X is a workspace variable; Y the argument.
         EXPECT_EQ(colours(6), (V{5, 1, 8}));
         // A header name wins over the workspace's variable.
         Replace(*e, "R←F X\rX←R");
         EXPECT_EQ(colours(1), (V{8, 1, 9}));
         // Renaming the right argument recolours every line.
         Replace(*e, "R←F Y\rY←1\rR←Y+Z\rZ←Y");
         // In "R←F Y" the argument is the character from 4 to 5. Only the header is edited, yet Y
         // becomes undefined (15) and Z the argument (8) on the lines below.
         e->Contents->SetSelectionRange(4, 5);
         e->Contents->SetSelTextBuf("Z");
         EXPECT_EQ(colours(1), (V{15, 1, 11}));
         EXPECT_EQ(colours(2), (V{9, 1, 15, 1, 8}));
         EXPECT_EQ(colours(3), (V{8, 1, 15}));
         e->SetModifiedState(false);
         e->Close();
         return std::optional<std::string>();
       }});
}

TEST_F(Editor, ControlStructuresIndentAndAStrayEndIfWarns) {
  Run({[](TAPLSessionWin&) { return std::string(")EDIT F"); },
       [this](TAPLSessionWin& w) {
         TAPLEditWin* e = EditorOf(w);
         if (!e) return std::optional<std::string>();
         // :Else and :Case stand at the level of the keyword that opened the block, and only the
         // statements move in by two. The last line opens and closes its block, so it needs no
         // change.
         Replace(*e, "F X\r:If X\ry←1\r:Else\ry←2\r:EndIf\r:Select X\r:Case 1\ry←3\r:EndSelect\r:If 1 ⋄ :EndIf");
         e->RethinkIndents();
         EXPECT_EQ(Text(*e), (std::vector<std::string>{"F X", ":If X", "  y←1", ":Else", "  y←2", ":EndIf",
                                                       ":Select X", ":Case 1", "  y←3", ":EndSelect",
                                                       ":If 1 ⋄ :EndIf"}));
         EXPECT_TRUE(app.asked.empty());
         Replace(*e, "F\ry←1\r:EndIf\ry←2");
         e->RethinkIndents();
         EXPECT_EQ(app.asked, std::vector<std::string>{"Unexpected structured-control keyword at line 2"});
         // Typing: Return after :If indents the new line; :EndIf moves out.
         Replace(*e, "F\r:If 1");
         CaretAt(*e, 1, 5);
         Key(*e, '\r');
         Type(*e, "y←1");
         Key(*e, '\r');
         Type(*e, ":EndIf");
         Key(*e, '\r');
         EXPECT_EQ(Text(*e), (std::vector<std::string>{"F", ":If 1", "  y←1", ":EndIf"}));
         // Four lines of text and the empty one that the last Return opened.
         EXPECT_EQ(e->LineCount(), 5);
         e->SetModifiedState(false);
         e->Close();
         return std::optional<std::string>();
       }});
}

TEST_F(Editor, BreakpointsStayOnTheirLinesAndAreSetFromTheMarks) {
  Run({[](TAPLSessionWin&) { return std::string(")EDIT F"); },
       [](TAPLSessionWin& w) {
         TAPLEditWin* e = EditorOf(w);
         if (!e) return std::optional<std::string>();
         Replace(*e, "F\ra←1\rb←2\rc←3\rd←4\re←5\rf←6");
         // The marks are set directly, on c←3 and e←5, and counted like the text lines with the
         // header as 0.
         e->Breakpoints = {3, 5};
         CaretAt(*e, 3, 3);
         Key(*e, '\r');
         EXPECT_EQ(Marks(*e), (std::vector<int>{3, 6}));
         // Return at the start of line 6 moves its mark down.
         CaretAt(*e, 6, 0);
         Key(*e, '\r');
         EXPECT_EQ(Marks(*e), (std::vector<int>{3, 7}));
         // Deleting line 4 (blank now) moves the marks below it up.
         e->Contents->SetSelectionRange(e->Contents->LineToChar(4), e->Contents->LineToChar(5));
         e->Contents->SetSelTextBuf("");
         EXPECT_EQ(Marks(*e), (std::vector<int>{3, 6}));
         // A selection from inside line 3 to inside line 6 replaced by one
         // line: line 3 keeps its mark, the replaced ones lose theirs.
         e->Contents->SetSelectionRange(e->Contents->LineToChar(3) + 1, e->Contents->LineToChar(6) + 1);
         e->Contents->SetSelTextBuf("x");
         EXPECT_EQ(Marks(*e), (std::vector<int>{3}));
         // A blank line before a mark: the task counts lines without it.
         Replace(*e, "F\ra←1\r\rb←2");
         e->Breakpoints = {3};
         EXPECT_EQ(e->sup_fix(), 0);
         std::vector<int32_t> stops(4, 0);
         const std::string f(1, char(fontin('F')));
         EXPECT_EQ(w.Shell->task->GetStopLines(f.c_str(), stops.data(), 4), 0);
         EXPECT_EQ(stops, (std::vector<int32_t>{0, 0, 1, 0}));
         e->Close();
         return std::optional<std::string>();
       }});
}

TEST_F(Editor, TheFindDialogEnablesItsButtonsForTheTextsAndTheTarget) {
  Run({[](TAPLSessionWin& w) {
         w.EditFindItemClick(nullptr);
         TAPLFindDialog* d = FindDialogWindow();
         EXPECT_NE(d, nullptr);
         if (!d) return std::optional<std::string>();
         EXPECT_TRUE(d->IsVisible());
         // Runs the activation handler before reading, because that is where the buttons are
         // worked out again. The changes made below to selection, checkbox and target would
         // otherwise not show. The order is find, replace, replace all, replacement field.
         auto enabled = [&] {
           d->FormActivate(nullptr);
           return std::vector<bool>{d->OKBtn->Enabled, d->ReplaceBtn->Enabled, d->ReplaceAllBtn->Enabled,
                                    d->EditReplace->Enabled};
         };
         using B = std::vector<bool>;
         // No search text: nothing to find or replace.
         EXPECT_EQ(enabled(), (B{false, false, false, true}));
         d->EditFind->SetDescriptor("clear");
         d->EditFindChange(nullptr);
         EXPECT_EQ(d->StatusLabel->GetDescriptor(), "Did not wrap");
         EXPECT_FALSE(d->StatusLabel->Enabled);
         // Replace needs a selection in the target that matches the search text; Replace all needs
         // only the text.
         EXPECT_EQ(enabled(), (B{true, false, true, true}));
         // The target's selection equals the text in another case.
         const std::string_view text = w.Contents->MTextEdit::Text();
         const size_t at = text.find("CLEAR WS");
         EXPECT_NE(at, std::string_view::npos);
         // Selects the five characters of "CLEAR", which match "clear" only as long as case is
         // ignored.
         w.Contents->SetSelectionRange(int(at), int(at) + 5);
         EXPECT_EQ(enabled(), (B{true, true, true, true}));
         d->CheckMatchCase->Checked = true;
         EXPECT_EQ(enabled(), (B{true, false, true, true}));
         d->CheckMatchCase->Checked = false;
         // A read-only target: find only.
         w.Contents->ReadOnly = true;
         EXPECT_EQ(enabled(), (B{true, false, false, false}));
         w.Contents->ReadOnly = false;
         // Up names the start of the text.
         d->RadioUp->Checked = true;
         d->RadioButtonUpClick(nullptr);
         EXPECT_EQ(d->WrapGroup->GetDescriptor(), "At start of text ");
         d->RadioDown->Checked = true;
         d->RadioButtonDownClick(nullptr);
         EXPECT_EQ(d->WrapGroup->GetDescriptor(), "At end of text ");
         // Find selects the next match in the target.
         w.Contents->SetSelectionRange(0, 0);
         d->OKBtnClick(nullptr);
         EXPECT_EQ(w.Contents->MTextEdit::SelStart(), int(at));
         // No target: the find button is off and does nothing.
         APLFindDialog->target = nullptr;
         EXPECT_EQ(enabled()[0], false);
         // The handlers are called directly, past the disabled button, so the find handler itself
         // has to cope with a missing target. Cancel only hides the dialog, which is why d can
         // still be asked whether it is visible.
         d->OKBtnClick(nullptr);
         d->CancelBtnClick(nullptr);
         EXPECT_FALSE(d->IsVisible());
         return std::optional<std::string>();
       }});
}

TEST_F(Editor, TheEditNameDialogOpensThreeEditorsCascading) {
  // Defines three functions consisting of a header only, named C, A and B. The dialog is expected
  // to list them in alphabetical order.
  Run({[](TAPLSessionWin&) { return std::string("⎕FX¨,¨'CAB'"); },
       [](TAPLSessionWin&) { return std::string("V←2 3⍴'abcdef'"); },
       [this](TAPLSessionWin& w) {
         // A known starting position for the cascade. Each further editor opens 16 to the right of
         // the one before, while the preference itself must still be 100 afterwards.
         prefs.edit_win_default_x = 100;
         prefs.edit_win_default_y = 100;
         auto* d = new TAPLEditDialog(&w, w.Shell);
         EXPECT_FALSE(d->OKBtn->Enabled);
         std::vector<std::string> names;
         for (int i = 0; i < d->lb_names->Items->Count; ++i) names.push_back(d->lb_names->Items->Strings[i].c_str());
         EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
         for (int i = 0; i < 3; ++i) d->lb_names->SetProperty_Selected(i, true);
         // The handler is called by hand after the selection is set. It joins the selected names
         // with blanks in the name field, and with a name there OK becomes available.
         d->lb_namesClick(nullptr);
         EXPECT_EQ(d->ed_name->GetDescriptor(), "A B C");
         EXPECT_TRUE(d->OKBtn->Enabled);
         d->OKBtnClick(nullptr);
         std::vector<int> lefts;
         for (auto* x = w.Shell->GetFirstShellWindow(kFunctionEditor); x; x = w.Shell->GetNextShellWindow(kFunctionEditor))
           lefts.push_back(x->Left);
         EXPECT_EQ(lefts.size(), 3u);
         if (lefts.size() == 3) {
           EXPECT_EQ(lefts[1] - lefts[0], 16);
           EXPECT_EQ(lefts[2] - lefts[1], 16);
         }
         EXPECT_EQ(prefs.edit_win_default_x, 100);
         // The other class refills the list.
         d->rb_variable->Checked = true;
         d->rb_variableClick(nullptr);
         EXPECT_EQ(d->lb_names->Items->Count, 1);
         // Compares only the address, without touching the object, so that a dialog already
         // recorded as deleted is not deleted twice.
         if (TForm::sDeletedForm != d) delete d;
         return std::optional<std::string>();
       }});
}

// A plain TEST, so neither the host nor the application of the fixture exists. The hook is static,
// so the check also requires that nothing run earlier in the same process has left it set.
TEST(EditorTerminal, TheEditorNeedsTheEnvironment) {
  // Without the environment's editor hook the request says so and fails.
  EXPECT_FALSE(APLTask::GUIEditHook);
}

}  // namespace
}  // namespace zolt
