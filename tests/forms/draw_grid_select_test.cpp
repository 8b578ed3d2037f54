// Grid selection, keys and in-cell editing on the off-screen host: the veto
// of OnSelectCell against clicks, keys and the Selection and Row
// properties; headings never selected; row-select mode; shift extension;
// Tab wrapping and Tab leaving the grid; the editor opened by Return and
// EditorMode, ended by Return, cancelled by Escape before the form's Cancel
// button, passing Tab on to the next control, filled by
// OnGetEditText, left by the arrows; editing on a click.
#include <gtest/gtest.h>

#include <climits>

#include "forms/button.h"
#include "forms/gridkit.h"

namespace zolt::test {
namespace {

class GridSelection : public GridFixture {
 protected:
  // Keys as the grid's HandleKeyPress takes them.
  bool Key(TDrawGrid* g, uint8_t code, uint16_t modifiers = 0) { return g->HandleKeyPress(KeyEvent(code, modifiers)); }
  // A key typed into whatever has the keyboard (the editor while editing).
  void Type(uint8_t code, uint16_t modifiers = 0) {
    auto* target = LCommander::GetTarget();
    ASSERT_NE(target, nullptr);
    target->ProcessKeyPress(KeyEvent(code, modifiers));
  }
  std::string EditorText(TDrawGrid* g) { return g->GetEditor()->GetDescriptor(); }
};

TEST_F(GridSelection, TheVetoStopsClicksAndKeysButNotTheProperties) {
  TStringGrid* g = NewGrid();
  vetoCol = 2;
  vetoRow = 2;
  HostWindow* w = form->GetMacWindow();
  host.Click(w, CellPoint(g, 1, 2));
  Run();
  EXPECT_EQ(Sel(g->Selection), "1,2,2,1");
  log.lines.clear();
  // A click on the vetoed cell changes nothing.
  host.Click(w, CellPoint(g, 2, 2));
  Run();
  EXPECT_EQ(Sel(g->Selection), "1,2,2,1");
  EXPECT_EQ(log.joined(), "select 2,2");
  // Nor does the right arrow onto it, nor KeyboardSelectCell.
  EXPECT_TRUE(Key(g, kRightArrowCharCode));
  EXPECT_EQ(Sel(g->Selection), "1,2,2,1");
  g->KeyboardSelectCell(STableCell(3, 3), false, KeyEvent(0));
  EXPECT_EQ(Sel(g->Selection), "1,2,2,1");
  // The down arrow onto another cell: asked once, selected, clicked.
  log.lines.clear();
  clicks = 0;
  EXPECT_TRUE(Key(g, kDownArrowCharCode));
  EXPECT_EQ(Sel(g->Selection), "1,3,3,1");
  EXPECT_EQ(log.joined(), "select 1,3");
  EXPECT_EQ(clicks, 1);
  // Selection and Row select it without asking.
  log.lines.clear();
  g->Selection = TGridRect{2, 2, 2, 2};
  EXPECT_EQ(Sel(g->Selection), "2,2,2,2");
  g->Row = 3;
  g->Row = 2;
  EXPECT_EQ(Sel(g->Selection), "2,2,2,2");
  EXPECT_EQ(log.joined(), "");
}

TEST_F(GridSelection, HeadingsAreNeverSelected) {
  TStringGrid* g = NewGrid();
  HostWindow* w = form->GetMacWindow();
  host.Click(w, CellPoint(g, 2, 0));
  host.Click(w, CellPoint(g, 0, 2));
  host.Click(w, CellPoint(g, 0, 0));
  Run();
  EXPECT_EQ(Sel(g->Selection), "-1,-1,-1,-1");
  // A drag from a normal cell over the row headings and the column
  // headings selects normal cells only.
  host.MouseDown(w, CellPoint(g, 2, 2));
  host.MouseMoved(w, CellPoint(g, 0, 3));
  host.MouseMoved(w, CellPoint(g, 3, 0));
  host.MouseUp(w, CellPoint(g, 3, 0));
  Run();
  EXPECT_EQ(Sel(g->Selection), "2,1,2,3");
  g->SelectCell(STableCell(1, 3));
  g->SelectCell(STableCell(3, 1));
  EXPECT_FALSE(g->CellIsSelected(STableCell(1, 3)));
  EXPECT_FALSE(g->CellIsSelected(STableCell(3, 1)));
  // Select all: every normal cell.
  g->SelectAllCells();
  EXPECT_EQ(Sel(g->Selection), "1,1,4,4");
  EXPECT_EQ(g->CountSelectedCells(), 16u);
}

TEST_F(GridSelection, RowSelectMode) {
  TStringGrid* g = NewGrid();
  g->Options = 0x1F | goRowSelect;
  HostWindow* w = form->GetMacWindow();
  host.Click(w, CellPoint(g, 2, 2));
  Run();
  EXPECT_EQ(Sel(g->Selection), "1,2,2,4");
  EXPECT_EQ(g->CountSelectedCells(), 4u);
  EXPECT_TRUE(Key(g, kDownArrowCharCode));
  EXPECT_EQ(Sel(g->Selection), "1,3,3,4");
  EXPECT_EQ(g->CountSelectedCells(), 4u);
  // With editing on, the mode is off.
  g->Options = 0x1F | goRowSelect | goEditing;
  host.Click(w, CellPoint(g, 2, 1));
  Run();
  EXPECT_EQ(Sel(g->Selection), "2,1,1,2");
}

TEST_F(GridSelection, ShiftExtendsAndShrinks) {
  TStringGrid* g = NewGrid();
  g->RowCount = 8;
  g->Selection = TGridRect{2, 2, 2, 2};
  g->KeyboardSelectCell(STableCell(3, 3), false, KeyEvent(0));  // the anchor
  EXPECT_TRUE(Key(g, kDownArrowCharCode, shiftKey));
  EXPECT_TRUE(Key(g, kDownArrowCharCode, rightShiftKey));
  EXPECT_EQ(Sel(g->Selection), "2,2,4,2");
  EXPECT_EQ(g->CountSelectedCells(), 3u);
  EXPECT_TRUE(Key(g, kUpArrowCharCode, shiftKey));
  EXPECT_EQ(Sel(g->Selection), "2,2,3,2");
  EXPECT_EQ(g->CountSelectedCells(), 2u);
  EXPECT_TRUE(Key(g, kRightArrowCharCode, shiftKey));
  EXPECT_EQ(Sel(g->Selection), "2,2,3,3");
  EXPECT_EQ(g->CountSelectedCells(), 4u);
  // A plain key collapses to one cell.
  EXPECT_TRUE(Key(g, kLeftArrowCharCode));
  EXPECT_EQ(Sel(g->Selection), "2,3,3,2");
  // Without range selection shift does not extend.
  g->Options = 0x0F;
  EXPECT_TRUE(Key(g, kDownArrowCharCode, shiftKey));
  EXPECT_EQ(Sel(g->Selection), "2,4,4,2");
  // Shift-click extends from the anchor.
  g->Options = 0x1F;
  host.Click(form->GetMacWindow(), CellPoint(g, 4, 6), shiftKey);
  Run();
  EXPECT_EQ(Sel(g->Selection), "2,4,6,4");
}

TEST_F(GridSelection, NavigationKeys) {
  TStringGrid* g = NewGrid(300, 150);
  g->RowCount = 30;
  g->ColCount = 10;
  g->Row = 5;
  g->KeyboardSelectCell(STableCell(6, 2), false, KeyEvent(0));
  EXPECT_TRUE(Key(g, kPageDownCharCode));
  EXPECT_EQ(g->Row, 5 + g->VisibleRowCount);
  EXPECT_TRUE(Key(g, kEndCharCode));
  EXPECT_EQ(Sel(g->Selection), "9,29,29,9");
  EXPECT_FALSE(g->EnsureRowVisible(30));  // scrolled into view
  EXPECT_TRUE(Key(g, kPageDownCharCode));
  EXPECT_EQ(g->Row, 29);
  EXPECT_TRUE(Key(g, kHomeCharCode));
  EXPECT_EQ(Sel(g->Selection), "1,1,1,1");
  EXPECT_TRUE(Key(g, kPageUpCharCode));
  EXPECT_TRUE(Key(g, kUpArrowCharCode));
  EXPECT_TRUE(Key(g, kLeftArrowCharCode));
  EXPECT_EQ(Sel(g->Selection), "1,1,1,1");
  // Printing characters and command keys go on up the chain.
  EXPECT_FALSE(Key(g, 'a'));
  EXPECT_FALSE(Key(g, kDownArrowCharCode, cmdKey));
}

TEST_F(GridSelection, TabWrapsWithTheOptionAndLeavesWithout) {
  TStringGrid* g = NewGrid();
  g->Options = 0x1F | goTabs;
  g->KeyboardSelectCell(STableCell(5, 5), false, KeyEvent(0));
  EXPECT_TRUE(Key(g, kTabCharCode));
  EXPECT_EQ(Sel(g->Selection), "1,1,1,1");
  EXPECT_TRUE(Key(g, kTabCharCode, shiftKey));
  EXPECT_EQ(Sel(g->Selection), "4,4,4,4");
  EXPECT_TRUE(Key(g, kTabCharCode, shiftKey));
  EXPECT_EQ(Sel(g->Selection), "3,4,4,3");
  g->KeyboardSelectCell(STableCell(3, 5), false, KeyEvent(0));
  EXPECT_TRUE(Key(g, kTabCharCode));
  EXPECT_EQ(Sel(g->Selection), "1,3,3,1");
  // Without the option Tab moves the focus to the next control.
  auto* next = new TestEdit(form, form, PaneAt(5, 200, 80, 20));
  g->TabStop = 1;
  g->SetFocus();
  EXPECT_TRUE(g->WantTabKeyPress(KeyEvent(kTabCharCode)));
  g->Options = 0x1F;
  EXPECT_FALSE(g->WantTabKeyPress(KeyEvent(kTabCharCode)));
  host.Key(kVK_Tab, U'\t');
  Run();
  EXPECT_TRUE(next->IsTarget());
  EXPECT_EQ(Sel(g->Selection), "1,3,3,1");
}

// Tab from an edit into the grid, as the user types it: the grid shows a
// current cell (the first normal one, asked of OnSelectCell, or the one it
// had); where cells are edited on selection its editor is open there, and
// what is typed next, then Return, is the cell's new text (OnSetEditText).
TEST_F(GridSelection, TabIntoTheGridGivesItACurrentCellThatTypingEdits) {
  const int kEditOnSelection = 0x1F | goEditing | goAlwaysShowEditor;
  struct Case {
    const char* what;
    int options;
    int current;  // the cell selected before, 0-based column and row both; -1 none
    const char* selection;
    const char* log;  // after Tab, "42" and Return
  };
  const Case cases[] = {
      {"no editing", 0x1F, -1, "1,1,1,1", "select 1,1"},
      {"editing on selection", kEditOnSelection, -1, "1,1,1,1", "select 1,1 set 1,1 42"},
      {"the current cell kept", kEditOnSelection, 3, "3,3,3,3", "set 3,3 42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TStringGrid* g = NewGrid();
    g->Options = c.options;
    g->TabStop = 1;
    auto* before = new TestEdit(form, form, PaneAt(5, 200, 80, 20));
    if (c.current >= 0) {
      g->KeyboardSelectCell(STableCell(TableIndexT(c.current) + 1, TableIndexT(c.current) + 1), false, KeyEvent(0));
      g->EditorMode = false;
    }
    before->SetFocus();
    LCommander::SwitchTarget(before);
    Run();
    log.lines.clear();
    TWinControl* now = Tab();
    EXPECT_EQ(Sel(g->Selection), c.selection);
    const bool edits = (c.options & goAlwaysShowEditor) != 0;
    EXPECT_EQ(bool(g->EditorMode), edits);
    EXPECT_EQ(now, edits ? static_cast<TWinControl*>(g->GetEditor()) : static_cast<TWinControl*>(g));
    KeyTo(kVK_ANSI_4, U'4');
    KeyTo(kVK_ANSI_2, U'2');
    KeyTo(kVK_Return, U'\r');
    EXPECT_EQ(log.joined(), c.log);
    const int cell = c.current >= 0 ? c.current : 1;
    EXPECT_EQ(std::string(g->Cells[cell][cell].c_str()), edits ? "42" : "");
  }
}

// In a form with another control and a Cancel button, keys typed as the
// user types them: while a cell is edited, Escape cancels the edit rather
// than pressing Cancel (the next Escape does); Tab, without the option
// that moves it between cells, stores the edit and brings the keyboard to
// the next control, and with the option goes to the next cell.
TEST_F(GridSelection, TheEditorTakesEscapeAndPassesTabOnWithoutTheOption) {
  struct Pressed {
    int n = 0;
    void Click(TObject*) { ++n; }
  } pressed;
  TStringGrid* g = NewGrid();
  g->Options = 0x1F | goEditing | goAlwaysShowEditor;
  g->TabStop = 1;
  auto* next = new TestEdit(form, form, PaneAt(5, 200, 80, 20));
  auto* cancel = new TButton(form);
  cancel->Parent = form;
  cancel->Left = 100;
  cancel->Top = 200;
  cancel->OnClick = NotifyEventHandler(&pressed, &Pressed::Click);
  cancel->Cancel = true;
  g->Cells[2][2] = AnsiString("two");
  g->SetFocus();
  g->KeyboardSelectCell(STableCell(3, 3), false, KeyEvent(0));
  ASSERT_TRUE(g->EditorMode);
  g->GetEditor()->SelectAll();
  KeyTo(kVK_ANSI_Q, U'q');
  EXPECT_EQ(EditorText(g), "q");
  KeyTo(kVK_Escape, 0x1B);
  EXPECT_FALSE(g->EditorMode);
  EXPECT_EQ(pressed.n, 0);
  EXPECT_EQ(std::string(g->Cells[2][2].c_str()), "two");
  KeyTo(kVK_Escape, 0x1B);
  EXPECT_EQ(pressed.n, 1);
  // Tab stores the typed text and leaves the grid.
  log.lines.clear();
  g->SetFocus();
  g->EditorMode = true;
  g->GetEditor()->SelectAll();
  KeyTo(kVK_ANSI_W, U'w');
  KeyTo(kVK_Tab, U'\t');
  EXPECT_TRUE(next->IsTarget());
  EXPECT_FALSE(g->EditorMode);
  EXPECT_EQ(std::string(g->Cells[2][2].c_str()), "w");
  EXPECT_EQ(log.joined(), "set 2,2 w");
  // With the option, Tab goes on to the next cell, its editor open.
  g->Options = 0x1F | goEditing | goAlwaysShowEditor | goTabs;
  g->SetFocus();
  g->EditorMode = true;
  KeyTo(kVK_Tab, U'\t');
  EXPECT_FALSE(next->IsTarget());
  EXPECT_EQ(Sel(g->Selection), "3,2,2,3");
  EXPECT_TRUE(g->EditorMode);
}

TEST_F(GridSelection, ReturnEditsReturnStoresEscapeCancels) {
  TStringGrid* g = NewGrid();
  g->Options = 0x1F | goEditing;
  g->Cells[2][2] = AnsiString("two");
  g->Selection = TGridRect{2, 2, 2, 2};
  // Return opens the editor over the cell, holding its text.
  EXPECT_TRUE(Key(g, kReturnCharCode));
  ASSERT_TRUE(g->EditorMode);
  EXPECT_EQ(EditorText(g), "two");
  EXPECT_TRUE(g->GetEditor()->IsTarget());
  EXPECT_EQ(TComponent::GetActiveControl(), static_cast<TComponent*>(g->GetEditor()));
  Rect editor, cell;
  g->GetEditor()->CalcPortFrameRect(editor);
  Point tl = CellPoint(g, 2, 2, 0, 0);
  EXPECT_EQ(editor.left, tl.h - 3);
  EXPECT_EQ(editor.top, tl.v - 3);
  EXPECT_EQ(RectWidth(editor), 64 + 7);
  EXPECT_EQ(RectHeight(editor), 24 + 7);
  // Return again with the text unchanged stores nothing.
  Type(kReturnCharCode);
  EXPECT_FALSE(g->EditorMode);
  EXPECT_TRUE(g->IsTarget());
  EXPECT_EQ(log.joined(), "");
  // Typed text is stored and reported.
  EXPECT_TRUE(Key(g, kEnterCharCode));
  g->GetEditor()->SelectAll();
  Type('z');
  Type(kReturnCharCode);
  EXPECT_EQ(std::string(g->Cells[2][2].c_str()), "z");
  EXPECT_EQ(log.joined(), "set 2,2 z");
  // Escape puts the cell back without a report; so does EditorMode false.
  log.lines.clear();
  EXPECT_TRUE(Key(g, kReturnCharCode));
  Type('q');
  Type(kEscapeCharCode);
  EXPECT_FALSE(g->EditorMode);
  EXPECT_EQ(std::string(g->Cells[2][2].c_str()), "z");
  g->EditorMode = true;
  Type('r');
  g->EditorMode = false;
  EXPECT_EQ(std::string(g->Cells[2][2].c_str()), "z");
  // A cancelled text is not stored by a later keyboard move either.
  EXPECT_TRUE(Key(g, kDownArrowCharCode));
  EXPECT_EQ(std::string(g->Cells[2][2].c_str()), "z");
  EXPECT_EQ(log.joined(), "select 2,3");
}

TEST_F(GridSelection, EditorModeOnGetEditTextAndTheArrows) {
  TStringGrid* g = NewGrid();
  g->Cells[1][1] = AnsiString("cell");
  g->Selection = TGridRect{1, 1, 1, 1};
  // Editing is off, yet EditorMode opens the editor; Return does not.
  EXPECT_TRUE(Key(g, kReturnCharCode));
  EXPECT_FALSE(g->EditorMode);
  g->EditorMode = true;
  EXPECT_TRUE(g->EditorMode);
  EXPECT_EQ(EditorText(g), "cell");
  g->EditorMode = false;
  // The handler's text, not the cell's.
  g->OnGetEditText = GetEditEventHandler(this, &GridFixture::GetEditText);
  editText = AnsiString("from handler");
  g->Selection = TGridRect{2, 1, 1, 2};
  g->EditorMode = true;
  EXPECT_EQ(EditorText(g), "from handler");
  EXPECT_EQ(log.joined(), "get 2,1");
  // The left arrow at the text's start ends the edit and moves left.
  g->GetEditor()->SetSelection(0, 0);
  log.lines.clear();
  Type(kLeftArrowCharCode);
  EXPECT_FALSE(g->EditorMode);
  EXPECT_EQ(Sel(g->Selection), "1,1,1,1");
  EXPECT_EQ(log.joined(), "select 1,1");
  // Inside the text the arrows move the caret.
  g->EditorMode = true;
  g->GetEditor()->SetSelection(3, 3);
  Type(kLeftArrowCharCode);
  EXPECT_TRUE(g->EditorMode);
  Type(kRightArrowCharCode);
  EXPECT_TRUE(g->EditorMode);
  g->GetEditor()->SetSelection(12, 12);
  Type(kRightArrowCharCode);
  EXPECT_FALSE(g->EditorMode);
  EXPECT_EQ(Sel(g->Selection), "2,1,1,2");
  // An edited text reaches the cell when an arrow ends the edit.
  g->OnGetEditText = {};
  g->EditorMode = true;
  g->GetEditor()->SelectAll();
  Type('k');
  Type(kDownArrowCharCode);
  EXPECT_EQ(std::string(g->Cells[2][1].c_str()), "k");
  EXPECT_EQ(Sel(g->Selection), "2,2,2,2");
}

TEST_F(GridSelection, AClickEditsWhenTheEditorAlwaysShows) {
  TStringGrid* g = NewGrid();
  g->Options = 0x1F | goEditing | goAlwaysShowEditor;
  g->Cells[3][2] = AnsiString("c");
  host.Click(form->GetMacWindow(), CellPoint(g, 3, 2));
  Run();
  EXPECT_TRUE(g->EditorMode);
  EXPECT_EQ(EditorText(g), "c");
  // A key move ends it and edits the next cell.
  Type(kUpArrowCharCode);
  EXPECT_TRUE(g->EditorMode);
  EXPECT_EQ(g->GetEditCell(), STableCell(2, 4));
  // Setting the edited cell's text shows in the editor; Return stores it.
  g->Cells[3][1] = AnsiString("new");
  EXPECT_EQ(EditorText(g), "new");
  Type(kReturnCharCode);
  EXPECT_EQ(log.joined(), "select 3,2 select 3,1 set 3,1 new");
}

TEST_F(GridSelection, SelectionAndRowProperties) {
  TStringGrid* g = NewGrid();
  EXPECT_EQ(Sel(g->Selection), "-1,-1,-1,-1");
  EXPECT_EQ(g->Row, -1);
  EXPECT_EQ(g->Col, -1);
  // Row 3 with nothing selected: the first normal column.
  g->Row = 3;
  EXPECT_EQ(Sel(g->Selection), "1,3,3,1");
  g->Col = 4;
  EXPECT_EQ(Sel(g->Selection), "4,3,3,4");
  // A block; a rectangle reaching far past the grid is cut to it, and
  // fixed cells are left out.
  EXPECT_EQ(Sel(g->Selection = TGridRect{2, 1, 3, 3}), "2,1,3,3");
  EXPECT_EQ(g->CountSelectedCells(), 6u);
  g->Selection = TGridRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
  EXPECT_EQ(Sel(g->Selection), "1,1,4,4");
  g->Selection = TGridRect{-1, -1, -1, -1};
  EXPECT_EQ(Sel(g->Selection), "-1,-1,-1,-1");
  // Row out of range selects nothing.
  g->Row = 9;
  EXPECT_EQ(g->Row, -1);
}

}  // namespace
}  // namespace zolt::test
