// Tree views on the off-screen host: placing nodes (AddChild, AddChildFirst,
// Insert), deleting subtrees, counting children, expanding and collapsing,
// walking, sorting by text, and the control: selection and its change
// event, item states, the display rectangle, the button box under clicks,
// the border, fonts, keys and type-ahead, layouts.
#include <gtest/gtest.h>

#include <string>

#include "forms/formkit.h"
#include "forms/tree_view.h"
#include "platform/keys.h"

namespace zolt::test {
namespace {

class Trees : public FormFixture {
 protected:
  TTreeView* NewTree() {
    form = NewForm();
    auto* tv = new TTreeView(form);
    tv->Parent = form;
    tv->Left = 10;
    tv->Top = 10;
    tv->Width = 150;
    tv->Height = 120;
    tv->OnChange = TTVChangedEventHandler(this, &Trees::Changed);
    tv->OnClick = NotifyEventHandler(this, &Trees::Clicked);
    ShowAndRun(form);
    return tv;
  }
  void Changed(TObject*, TTreeNode* node) {
    ++changes;
    lastChanged = node;
  }
  void Clicked(TObject*) { ++clicks; }
  static AnsiString S(const char* s) { return AnsiString(s); }
  // The texts of every row, with a mark for rows not visible.
  static std::string Rows(TTreeView* tv) {
    std::string s;
    for (int r = 1; r <= tv->Count(); ++r) {
      TTreeNode* n = tv->GetNodeFromIndex(r);
      if (!s.empty()) s += " ";
      s += std::string(n->Text.view()) + (tv->IsExposedRow(r) ? "" : "*");
    }
    return s;
  }
  static EventRecord KeyEvent(uint8_t code, uint32_t when, uint16_t modifiers = 0) {
    EventRecord e;
    e.what = keyDown;
    e.message = code;
    e.when = when;
    e.modifiers = modifiers;
    return e;
  }

  TForm* form = nullptr;
  int changes = 0;
  int clicks = 0;
  TTreeNode* lastChanged = nullptr;
};

TEST_F(Trees, PlacingNodes) {
  TTreeView* tv = NewTree();
  TTreeNodes* items = tv->Items;
  TTreeNode* a = items->AddChild(nullptr, S("A"));
  TTreeNode* b = items->AddChild(nullptr, S("B"));
  TTreeNode* a1 = items->AddChild(a, S("A1"));
  EXPECT_EQ(Rows(tv), "A A1 B");
  EXPECT_EQ(a1->Parent, a);
  EXPECT_TRUE(a->Expanded);
  EXPECT_TRUE(a1->IsVisible);
  EXPECT_TRUE(tv->IsCollapsable(1));
  EXPECT_FALSE(tv->IsCollapsable(2));
  // AddChildFirst goes directly below the parent.
  TTreeNode* a0 = items->AddChildFirst(a, S("A0"));
  EXPECT_EQ(Rows(tv), "A A0 A1 B");
  // AddChild after the subtree of the last child.
  items->AddChild(a1, S("A1x"));
  TTreeNode* a2 = items->AddChild(a, S("A2"));
  EXPECT_EQ(Rows(tv), "A A0 A1 A1x A2 B");
  // Insert before B lands after A's last descendant, at the top level.
  TTreeNode* ab = items->Insert(b, S("AB"));
  EXPECT_EQ(Rows(tv), "A A0 A1 A1x A2 AB B");
  EXPECT_EQ(ab->Parent, nullptr);
  // Insert before a first child: the parent's new first child.
  TTreeNode* first = items->Insert(a0, S("first"));
  EXPECT_EQ(Rows(tv), "A first A0 A1 A1x A2 AB B");
  EXPECT_EQ(first->Parent, a);
  // Insert before row 1, or without a sibling: the first row.
  items->Insert(a, S("top"));
  items->Insert(nullptr, S("top0"));
  EXPECT_EQ(Rows(tv), "top0 top A first A0 A1 A1x A2 AB B");
  // AddFirst and Add: first and last among the first nodes' siblings; with
  // a node, among that node's siblings.
  items->AddFirst(nullptr, S("F"));
  items->Add(nullptr, S("L"));
  items->Add(a0, S("A3"));
  items->AddFirst(a2, S("Az"));
  EXPECT_EQ(Rows(tv), "F top0 top A Az first A0 A1 A1x A2 A3 AB B L");
  EXPECT_EQ(items->Count, 14);
  EXPECT_EQ(items->GetFirstNode()->Text, S("F"));
  // Levels.
  EXPECT_EQ(a->Level, 0);
  EXPECT_EQ(tv->GetNodeFromIndex(9)->Level, 2);  // A1x
}

TEST_F(Trees, CountingChildrenWalksTheSiblings) {
  TTreeView* tv = NewTree();
  TTreeNode* p = tv->Items->AddChild(nullptr, S("P"));
  TTreeNode* c1 = tv->Items->AddChild(p, S("c1"));
  tv->Items->AddChild(c1, S("g"));
  tv->Items->AddChild(p, S("c2"));
  // The first child has a child of its own: the count still walks on.
  EXPECT_EQ(p->Count, 2);
  EXPECT_TRUE(p->HasChildren);
  EXPECT_EQ(c1->Count, 1);
  EXPECT_EQ(tv->GetNodeFromIndex(3)->Count, 0);
  EXPECT_FALSE(tv->GetNodeFromIndex(4)->HasChildren);
}

TEST_F(Trees, DeletingTakesTheSubtree) {
  TTreeView* tv = NewTree();
  TTreeNode* a = tv->Items->AddChild(nullptr, S("A"));
  TTreeNode* a1 = tv->Items->AddChild(a, S("A1"));
  tv->Items->AddChild(a1, S("A1a"));
  tv->Items->AddChild(a, S("A2"));
  TTreeNode* b = tv->Items->AddChild(nullptr, S("B"));
  tv->Selected = tv->GetNodeFromIndex(3);
  changes = 0;
  a1->Delete();
  EXPECT_EQ(Rows(tv), "A A2 B");
  EXPECT_EQ(tv->Count(), 3);
  EXPECT_EQ(changes, 1);  // the selected node went
  EXPECT_EQ(tv->Selected, nullptr);
  // A node that is in no row is only destroyed.
  tv->DeleteNode(new TTreeNode(nullptr, S("loose"), tv));
  tv->DeleteNode(nullptr);
  tv->Items->Clear();
  EXPECT_EQ(tv->Count(), 0);
  EXPECT_EQ(tv->Items->GetFirstNode(), nullptr);
  (void)b;
}

TEST_F(Trees, ExpandingAndCollapsing) {
  TTreeView* tv = NewTree();
  TTreeNode* a = tv->Items->AddChild(nullptr, S("A"));
  TTreeNode* a1 = tv->Items->AddChild(a, S("A1"));
  TTreeNode* a2 = tv->Items->AddChild(a, S("A2"));
  tv->Items->AddChild(a2, S("A2a"));
  TTreeNode* b = tv->Items->AddChild(nullptr, S("B"));
  tv->Items->AddChild(b, S("B1"));
  for (TTreeNode* n : {a, a2, b}) n->Collapse(false);
  EXPECT_EQ(Rows(tv), "A A1* A2* A2a* B B1*");
  // Expand with recursion on the last child of A: its own subtree only.
  a2->Expand(true);
  EXPECT_TRUE(a2->Expanded);
  EXPECT_FALSE(a->Expanded);
  EXPECT_FALSE(b->Expanded);
  a->Expanded = true;
  EXPECT_EQ(Rows(tv), "A A1 A2 A2a B B1*");
  a->Collapse(true);
  EXPECT_FALSE(a2->Expanded);
  a->Expand(true);
  EXPECT_EQ(Rows(tv), "A A1 A2 A2a B B1*");
  // A node without children does nothing; no row reports expanded.
  a1->Collapse(false);
  EXPECT_TRUE(a1->Expanded);
  TTreeNode loose(nullptr, S("loose"), tv);
  EXPECT_TRUE(loose.Expanded);
  EXPECT_FALSE(loose.IsVisible);
  // Making a hidden node visible expands its ancestors.
  b->Collapse(false);
  tv->GetNodeFromIndex(6)->MakeVisible();
  EXPECT_EQ(Rows(tv), "A A1 A2 A2a B B1");
}

TEST_F(Trees, Walking) {
  TTreeView* tv = NewTree();
  TTreeNode* a = tv->Items->AddChild(nullptr, S("A"));
  TTreeNode* a1 = tv->Items->AddChild(a, S("A1"));
  TTreeNode* a1a = tv->Items->AddChild(a1, S("A1a"));
  TTreeNode* a2 = tv->Items->AddChild(a, S("A2"));
  TTreeNode* b = tv->Items->AddChild(nullptr, S("B"));
  EXPECT_EQ(a->GetNext(), a1);
  EXPECT_EQ(b->GetNext(), nullptr);
  EXPECT_EQ(a->getFirstChild(), a1);
  EXPECT_EQ(a2->getFirstChild(), nullptr);
  EXPECT_EQ(a1->getNextSibling(), a2);
  EXPECT_EQ(a2->getNextSibling(), nullptr);
  EXPECT_EQ(a->getNextSibling(), b);
  EXPECT_EQ(a2->getPrevSibling(), a1);
  EXPECT_EQ(a1->getPrevSibling(), nullptr);
  EXPECT_EQ(b->getPrevSibling(), a);
  a1->Collapse(false);
  EXPECT_EQ(a1->GetNextVisible(), a2);
  EXPECT_EQ(a2->GetPrevVisible(), a1);
  EXPECT_EQ(a->GetPrevVisible(), nullptr);
  EXPECT_EQ(tv->GetWideOpenIndex(a1a), 3);
  EXPECT_EQ(tv->GetWideOpenIndex(static_cast<TTreeNode*>(nullptr)), 0);
  EXPECT_EQ(tv->GetNextNode(a1a), a2);
  EXPECT_EQ(tv->GetPreviousNode(a), nullptr);
  EXPECT_EQ(tv->GetPreviousNode(a2), a1a);
  EXPECT_EQ(tv->GetNodeFromIndex(0), nullptr);
  EXPECT_EQ(tv->GetNodeFromIndex(6), nullptr);
  EXPECT_FALSE(tv->IsExposedRow(3));
  EXPECT_FALSE(tv->IsExposedRow(9));
  // A node of no row: the walks start at the first row.
  TTreeNode loose(nullptr, S("loose"), tv);
  EXPECT_EQ(loose.GetNext(), a);
  EXPECT_EQ(loose.getNextSibling(), a);
  EXPECT_EQ(tv->GetNextNode(&loose), a);
  EXPECT_EQ(tv->GetPreviousNode(&loose), nullptr);
}

TEST_F(Trees, SortingByText) {
  TTreeView* tv = NewTree();
  TTreeNode* p = tv->Items->AddChild(nullptr, S("P"));
  TTreeNode* b = tv->Items->AddChild(p, S("b"));
  tv->Items->AddChild(b, S("b2"));
  tv->Items->AddChild(b, S("B1"));
  TTreeNode* a = tv->Items->AddChild(p, S("A"));
  tv->Items->AddChild(a, S("a9"));
  TTreeNode* a0 = tv->Items->AddChild(a, S("a0"));
  b->Collapse(false);
  tv->Selected = a0;
  changes = 0;
  tv->SortByText();
  EXPECT_EQ(Rows(tv), "P A a0 a9 b B1* b2*");
  EXPECT_FALSE(b->Expanded);
  EXPECT_TRUE(a->Expanded);
  EXPECT_EQ(tv->Selected, a0);
  EXPECT_GE(changes, 1);
  EXPECT_EQ(lastChanged, a0);
  // Nothing selected: the first row is.
  tv->UnselectAllCells();
  tv->SortByText();
  EXPECT_EQ(tv->Selected, p);
  // Equal texts keep their subtrees apart.
  tv->Items->Clear();
  TTreeNode* x = tv->Items->AddChild(nullptr, S("same"));
  tv->Items->AddChild(x, S("x1"));
  TTreeNode* y = tv->Items->AddChild(nullptr, S("SAME"));
  tv->Items->AddChild(y, S("y1"));
  tv->Items->AddChild(x, S("x2"));
  tv->SortByText();
  EXPECT_EQ(Rows(tv), "same x1 x2 SAME y1");
}

TEST_F(Trees, ComparingNodes) {
  TTreeView* tv = NewTree();
  TTreeNode* a = tv->Items->AddChild(nullptr, S("abc"));
  TTreeNode* b = tv->Items->AddChild(nullptr, S("ABD"));
  TTreeNode* child = tv->Items->AddChild(a, S("zzz"));
  TTreeNode* grandchild = tv->Items->AddChild(child, S("aaa"));
  TTreeNode* other = tv->Items->AddChild(b, S("a"));
  EXPECT_EQ(compare_nodes(&a, &grandchild), -1);
  EXPECT_EQ(compare_nodes(&grandchild, &a), 1);
  EXPECT_LT(compare_nodes(&a, &b), 0);
  EXPECT_LT(compare_nodes(&grandchild, &other), 0);  // by the top-level ancestors
  TTreeNode* none = nullptr;
  EXPECT_EQ(compare_nodes(&none, &a), 0);
}

TEST_F(Trees, SelectionTopItemAndTheChangeEvent) {
  TTreeView* tv = NewTree();
  TTreeNode* a = tv->Items->AddChild(nullptr, S("A"));
  TTreeNode* a1 = tv->Items->AddChild(a, S("A1"));
  for (int i = 0; i < 20; ++i) tv->Items->AddChild(nullptr, S("x"));
  a->Collapse(false);
  tv->Selected = a1;  // revealed and selected
  EXPECT_TRUE(a->Expanded);
  EXPECT_EQ(tv->Selected, a1);
  EXPECT_EQ(lastChanged, a1);
  tv->Selected = nullptr;  // nothing changes
  EXPECT_EQ(tv->Selected, a1);
  TTreeNode* last = tv->GetNodeFromIndex(tv->Count());
  tv->TopItem = tv->GetNodeFromIndex(10);
  EXPECT_EQ(tv->TopItem, tv->GetNodeFromIndex(10));
  EXPECT_EQ(tv->CountNodesFullyVisible(), 120 / 16);
  tv->TopItem = last;  // pinned: the image's end, 352 - 120 pixels down
  EXPECT_EQ(tv->TopItem, tv->GetNodeFromIndex((352 - 120) / 16 + 1));
  EXPECT_EQ(tv->CountNodesFullyVisible(), 7);
  // A click selects; the change names the node.
  tv->TopItem = a;
  Rect frame;
  tv->CalcPortFrameRect(frame);
  host.Click(form->GetMacWindow(), MakePoint(frame.left + 60, frame.top + 16 + 8));
  Run();
  EXPECT_EQ(tv->Selected, a1);
  EXPECT_EQ(LCommander::GetTarget(), tv);
}

TEST_F(Trees, ClicksOnTheButtonBox) {
  TTreeView* tv = NewTree();
  TTreeNode* a = tv->Items->AddChild(nullptr, S("A"));
  tv->Items->AddChild(a, S("A1"));
  Rect frame;
  tv->CalcPortFrameRect(frame);
  Point button = MakePoint(frame.left + 8, frame.top + 8);
  host.Click(form->GetMacWindow(), button);
  Run();
  EXPECT_FALSE(a->Expanded);
  EXPECT_EQ(tv->Selected, nullptr);
  host.Click(form->GetMacWindow(), button);
  Run();
  EXPECT_TRUE(a->Expanded);
  // Buttons off: the same place selects the row and toggles nothing.
  tv->ShowButtons = false;
  host.AdvanceTicks(100);
  host.Click(form->GetMacWindow(), button);
  Run();
  EXPECT_TRUE(a->Expanded);
  EXPECT_EQ(tv->Selected, a);
  // Root lines shift the box right by the indent.
  tv->ShowButtons = true;
  tv->ShowRoot = true;
  Rect box;
  tv->CalcCellFlagRect(STableCell(2, 1), box);
  Rect cell;
  tv->GetLocalCellRect(STableCell(2, 1), cell);
  EXPECT_EQ(box, MakeRect(cell.left + 40, cell.top, cell.left + 56, cell.top + 16));
}

TEST_F(Trees, ItemStates) {
  TTreeView* tv = NewTree();
  TTreeNode* a = tv->Items->AddChild(nullptr, S("A"));
  TTreeNode* a1 = tv->Items->AddChild(a, S("A1"));
  TTreeNode* b = tv->Items->AddChild(nullptr, S("B"));
  TV_ITEM it;
  it.item = a;
  it.stateMask = tvisBold | tvisCut | tvisSelected;
  it.state = tvisBold | tvisSelected;
  ASSERT_EQ(tv->SetItem(&it), 1);
  EXPECT_EQ(tv->Selected, a);
  it.state = 0;
  it.stateMask = 0;
  ASSERT_EQ(tv->GetItem(&it), 1);
  EXPECT_EQ(it.state, tvisBold | tvisSelected | tvisExpanded);
  // Only that node is unselected.
  it.stateMask = tvisSelected;
  it.state = 0;
  tv->SetItem(&it);
  EXPECT_EQ(tv->Selected, nullptr);
  // Collapsing through the state; a hidden node has no visible cell.
  it.stateMask = tvisExpanded;
  it.state = 0;
  tv->SetItem(&it);
  EXPECT_FALSE(a->Expanded);
  TV_ITEM hidden;
  hidden.item = a1;
  EXPECT_EQ(tv->GetItem(&hidden), 0);
  EXPECT_EQ(tv->SetItem(&hidden), 0);
  // Bad records.
  TV_ITEM bad;
  bad.item = b;
  bad.kind = 1;
  EXPECT_EQ(tv->GetItem(&bad), 0);
  bad.kind = 0;
  bad.item = nullptr;
  EXPECT_EQ(tv->SetItem(&bad), 0);
  EXPECT_EQ(tv->GetItem(nullptr), 0);
  // A leaf's expanded bit is not reported.
  TV_ITEM leaf;
  leaf.item = b;
  tv->GetItem(&leaf);
  EXPECT_EQ(leaf.state, 0);
}

TEST_F(Trees, DisplayRectangles) {
  TTreeView* tv = NewTree();
  TTreeNode* a = tv->Items->AddChild(nullptr, S("A"));
  TTreeNode* a1 = tv->Items->AddChild(a, S("A1"));
  TRect r = a->DisplayRect(false);
  EXPECT_EQ(r, (TRect{0, 0, 16, 150}));
  r = a->DisplayRect(true);
  EXPECT_EQ(r.left, 16);
  r = a1->DisplayRect(true);
  EXPECT_EQ(r, (TRect{16, 36, 32, 150}));
  tv->ShowRoot = true;
  EXPECT_EQ(a->DisplayRect(false).left, 20);
  EXPECT_EQ(a->DisplayRect(true).left, 36);
  for (int i = 0; i < 10; ++i) tv->Items->Add(nullptr, S("x"));
  tv->TopItem = a1;  // relative to the frame
  EXPECT_EQ(a1->DisplayRect(false).top, 0);
  EXPECT_EQ(a->DisplayRect(false).top, -16);
  a->Collapse(false);
  EXPECT_EQ(a1->DisplayRect(false), TRect{});
}

TEST_F(Trees, BorderAndFont) {
  TTreeView* tv = NewTree();
  for (int i = 0; i < 30; ++i) tv->Items->AddChild(nullptr, S("n"));
  LScrollBar* bar = tv->GetVerticalBar();
  ASSERT_TRUE(bar->IsVisible());
  Rect before, after;
  bar->CalcLocalFrameRect(before);
  tv->BorderStyle = 3;
  EXPECT_EQ(tv->BorderStyle, 1);
  bar->CalcLocalFrameRect(after);
  EXPECT_EQ(after, MakeRect(before.left - 1, before.top + 1, before.right - 1, before.bottom - 1));
  tv->Font->Name = AnsiString(kMonoFontName);
  tv->Font->Size = 10;
  int16_t mono = 0;
  GetFNum(kMonoFontName, &mono);
  FontInfo fi = MeasureFont(TextStyle{mono, 10, 0});
  EXPECT_EQ(tv->GetRowHeight(1), fi.ascent + fi.descent + fi.leading + 2);
  EXPECT_EQ(tv->GetRowHeight(30), tv->GetRowHeight(1));
}

TEST_F(Trees, Keys) {
  TTreeView* tv = NewTree();
  TTreeNode* a = tv->Items->AddChild(nullptr, S("Apple"));
  tv->Items->AddChild(a, S("Avocado"));
  TTreeNode* b = tv->Items->AddChild(nullptr, S("Banana"));
  TTreeNode* bo = tv->Items->AddChild(nullptr, S("Boat"));
  TTreeNode* c = tv->Items->AddChild(nullptr, S("cherry"));
  a->Collapse(false);
  // Up with nothing selected: handled, nothing moves; down selects the
  // first row.
  EXPECT_TRUE(tv->HandleKeyPress(KeyEvent(kUpArrowCharCode, 1)));
  EXPECT_EQ(tv->Selected, nullptr);
  EXPECT_TRUE(tv->HandleKeyPress(KeyEvent(kDownArrowCharCode, 1)));
  EXPECT_EQ(tv->Selected, a);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(tv->HandleKeyPress(KeyEvent(kUpArrowCharCode, 1)));  // first row: stays
  EXPECT_EQ(tv->Selected, a);
  EXPECT_TRUE(tv->HandleKeyPress(KeyEvent(kDownArrowCharCode, 1)));  // over the hidden child
  EXPECT_EQ(tv->Selected, b);
  // Type-ahead: "bo" within 60 ticks, then a fresh search.
  tv->HandleKeyPress(KeyEvent('b', 100));
  EXPECT_EQ(tv->Selected, b);
  tv->HandleKeyPress(KeyEvent('O', 130));
  EXPECT_EQ(tv->Selected, bo);
  tv->HandleKeyPress(KeyEvent('c', 300));
  EXPECT_EQ(tv->Selected, c);
  // No match still selects: the row with the closest first character.
  tv->HandleKeyPress(KeyEvent('z', 600));
  EXPECT_EQ(tv->Selected, c);
  // Hidden rows are not searched.
  tv->HandleKeyPress(KeyEvent('a', 900));
  tv->HandleKeyPress(KeyEvent('v', 901));
  EXPECT_EQ(tv->Selected, a);
  // Modifiers pass the key on.
  EXPECT_FALSE(tv->HandleKeyPress(KeyEvent('a', 1000, cmdKey)));
  EXPECT_FALSE(tv->HandleKeyPress(KeyEvent(kHomeCharCode, 1000)));
  tv->Items->Clear();
  EXPECT_FALSE(tv->HandleKeyPress(KeyEvent(kDownArrowCharCode, 1000)));
}

// Each arrow key and type-ahead that selects another row is one change of
// the selection: one OnChange with the row now selected (it came twice, the
// row first unselected, then the new one selected); one that selects the
// row already selected gives none.
TEST_F(Trees, EachKeyIsOneChangeOfTheSelection) {
  TTreeView* tv = NewTree();
  TTreeNode* a = tv->Items->AddChild(nullptr, S("Apple"));
  TTreeNode* b = tv->Items->AddChild(nullptr, S("Banana"));
  TTreeNode* c = tv->Items->AddChild(nullptr, S("Cherry"));
  struct Step {
    uint8_t key;
    TTreeNode* selected;
    int changes;
  };
  const Step steps[] = {{kDownArrowCharCode, a, 1}, {kDownArrowCharCode, b, 1}, {kDownArrowCharCode, c, 1},
                        {kDownArrowCharCode, c, 0}, {kUpArrowCharCode, b, 1},   {'a', a, 1},
                        {'a', a, 0}};
  uint32_t when = 100;
  for (const Step& s : steps) {
    changes = 0;
    lastChanged = nullptr;
    EXPECT_TRUE(tv->HandleKeyPress(KeyEvent(s.key, when += 100)));
    EXPECT_EQ(tv->Selected, s.selected) << int(s.key);
    EXPECT_EQ(changes, s.changes) << int(s.key);
    if (s.changes) {
      EXPECT_EQ(lastChanged, s.selected) << int(s.key);
    }
  }
}

TEST_F(Trees, FromALayout) {
  ResourceStore::SetText(ResKind::kLayout, 3300, R"(
object wind
window title="Tree" bounds=50,50,300,250
begin
object TTRE
pane id=7 size=150,120 at=10,10
view
string "Objects"
end
)");
  TForm* f = new TForm(nullptr, 3300);
  forms.push_back(f);
  auto* tv = f->BindPane<TTreeView>(7);
  EXPECT_EQ(tv->Name, AnsiString("Objects"));
  EXPECT_EQ(tv->GetVerticalBar(), nullptr);
  EXPECT_TRUE(tv->ShowButtons);
  EXPECT_FALSE(tv->ShowLines);
  EXPECT_FALSE(tv->ShowRoot);
  EXPECT_EQ(tv->Indent, 20);
  tv->Items->Add(nullptr, S("one"));
  EXPECT_EQ(tv->Count(), 1);
}

}  // namespace
}  // namespace zolt::test
