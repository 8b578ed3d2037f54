// The pixels of a tree view against expected pictures worked out by hand
// from the drawing rules, with the test font: lines on and off, root lines,
// buttons off, a bold node in a disabled control, and the selected row's
// highlight active and inactive. The tree is
//   A          (has children, expanded)
//     A1
//     A2       (has a child, expanded)
//       A2a
//   B
// with the indent 20, so that a row's button box L starts at 20 x its level
// (20 more with root lines), R is L + 16 and M is L + 8.
#include <gtest/gtest.h>

#include "forms/formkit.h"
#include "forms/tree_view.h"
#include "platform/appearance.h"
#include "platform/pixkit.h"

namespace zolt::test {
namespace {

constexpr int kWidth = 150, kHeight = 100;
constexpr RGBColor kLineGrey{32768, 32768, 32768};

int16_t mono() {
  int16_t n = 0;
  GetFNum(kMonoFontName, &n);
  return n;
}

// The expected picture, drawn element by element.
class Expected {
 public:
  Expected() : c_(kWidth, kHeight) {
    FontInfo fi = MeasureFont(TextStyle{mono(), 12, 0});
    rh = fi.ascent + fi.descent + fi.leading + 2;
  }
  int top(int row) const { return (row - 1) * rh; }
  int bottom(int row) const { return row * rh; }
  int mid(int row) const { return top(row) + rh / 2; }
  void text(int x, int row, const char* s, int16_t face = 0, RGBColor ink = kBlackColor) {
    TextFont(mono());
    TextSize(12);
    TextFace(face);
    TextMode(srcOr);
    RGBForeColor(ink);
    MoveTo(x, bottom(row) - 4);
    DrawText(s);
    RGBForeColor(kBlackColor);
  }
  void flag(int left, int row, bool down, RGBColor ink = kBlackColor) {
    RGBForeColor(ink);
    LDropFlag::Draw(MakeRect(left, top(row), left + 16, top(row) + 16), down);
    RGBForeColor(kBlackColor);
  }
  // A path of lines, both ends drawn.
  void path(std::initializer_list<std::pair<int, int>> points, RGBColor ink = kLineGrey) {
    RGBForeColor(ink);
    auto it = points.begin();
    MoveTo(it->first, it->second);
    for (++it; it != points.end(); ++it) LineTo(it->first, it->second);
    RGBForeColor(kBlackColor);
  }
  void hilite(int left, int row) {
    RGBBackColor(kWhiteColor);
    SetHiliteModeOn();
    InvertRect(MakeRect(left, top(row), kWidth, bottom(row)));
  }
  const PixMap& pixels() const { return c_.pixels(); }
  int rh = 0;

 private:
  Canvas c_;
};

class TreeDrawing : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    form = NewForm();
    tv = new TTreeView(form);
    tv->Parent = form;
    tv->Left = 10;
    tv->Top = 10;
    tv->Width = kWidth;
    tv->Height = kHeight;
    tv->Font->Name = AnsiString(kMonoFontName);
    tv->Font->Size = 12;
    a = tv->Items->AddChild(nullptr, AnsiString("A"));
    a1 = tv->Items->AddChild(a, AnsiString("A1"));
    a2 = tv->Items->AddChild(a, AnsiString("A2"));
    tv->Items->AddChild(a2, AnsiString("A2a"));
    tv->Items->AddChild(nullptr, AnsiString("B"));
    ShowAndRun(form);
  }
  PixMap Drawn() {
    tv->Refresh();
    Run();
    Rect f;
    tv->CalcPortFrameRect(f);
    const PixMap& src = tv->GetMacPort()->pixmap;
    PixMap out;
    out.resize(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) out.row(y)[x] = src.at(f.left + x, f.top + y);
    return out;
  }
  TForm* form = nullptr;
  TTreeView* tv = nullptr;
  TTreeNode *a = nullptr, *a1 = nullptr, *a2 = nullptr;
};

TEST_F(TreeDrawing, LinesOff) {
  ASSERT_FALSE(tv->GetVerticalBar()->IsVisible());
  Expected e;
  ASSERT_EQ(tv->GetRowHeight(1), e.rh);
  e.text(21, 1, "A");
  e.flag(0, 1, true);
  e.text(41, 2, "A1");
  e.text(41, 3, "A2");
  e.flag(20, 3, true);
  e.text(61, 4, "A2a");
  e.text(21, 5, "B");
  EXPECT_TRUE(SamePixels(e.pixels(), Drawn()));
}

TEST_F(TreeDrawing, LinesOn) {
  tv->ShowLines = true;
  Expected e;
  e.text(21, 1, "A");
  e.flag(0, 1, true);
  e.text(41, 2, "A1");
  e.path({{36, e.mid(2)}, {8, e.mid(2)}, {8, e.top(2)}});  // to the parent's button
  e.path({{8, e.bottom(2)}, {8, e.top(2)}});               // on to the later sibling
  e.text(41, 3, "A2");
  e.flag(20, 3, true);
  e.path({{17, e.mid(3)}, {8, e.mid(3)}, {8, e.top(3)}});  // the last child: up only
  e.text(61, 4, "A2a");
  e.path({{56, e.mid(4)}, {28, e.mid(4)}, {28, e.top(4)}});
  e.text(21, 5, "B");
  EXPECT_TRUE(SamePixels(e.pixels(), Drawn()));
}

TEST_F(TreeDrawing, RootLines) {
  tv->ShowLines = true;
  tv->ShowRoot = true;
  Expected e;
  e.text(41, 1, "A");
  e.flag(20, 1, true);
  e.path({{8, e.mid(1)}, {8, e.bottom(1)}});  // the first row: down to B
  e.path({{8, e.mid(1)}, {25, e.mid(1)}});
  e.text(61, 2, "A1");
  e.path({{56, e.mid(2)}, {28, e.mid(2)}, {28, e.top(2)}});
  e.path({{28, e.bottom(2)}, {28, e.top(2)}});
  e.path({{8, e.top(2)}, {8, e.bottom(2)}});  // A has a later top-level sibling
  e.text(61, 3, "A2");
  e.flag(40, 3, true);
  e.path({{37, e.mid(3)}, {28, e.mid(3)}, {28, e.top(3)}});
  e.path({{8, e.top(3)}, {8, e.bottom(3)}});
  e.text(81, 4, "A2a");
  e.path({{76, e.mid(4)}, {48, e.mid(4)}, {48, e.top(4)}});
  e.path({{8, e.top(4)}, {8, e.bottom(4)}});
  e.text(41, 5, "B");
  e.path({{8, e.mid(5)}, {8, e.top(5)}});  // the last top-level node
  e.path({{8, e.mid(5)}, {25, e.mid(5)}});
  EXPECT_TRUE(SamePixels(e.pixels(), Drawn()));
}

TEST_F(TreeDrawing, ASingleTopLevelNodeDrawsNoRootLine) {
  tv->Items->Clear();
  TTreeNode* only = tv->Items->AddChild(nullptr, AnsiString("only"));
  tv->Items->AddChild(only, AnsiString("kid"));
  tv->ShowLines = true;
  tv->ShowRoot = true;
  Expected e;
  e.text(41, 1, "only");
  e.flag(20, 1, true);
  e.text(61, 2, "kid");
  e.path({{56, e.mid(2)}, {28, e.mid(2)}, {28, e.top(2)}});
  EXPECT_TRUE(SamePixels(e.pixels(), Drawn()));
}

TEST_F(TreeDrawing, ButtonsOff) {
  tv->ShowLines = true;
  tv->ShowButtons = false;
  Expected e;
  e.text(21, 1, "A");
  e.text(41, 2, "A1");
  e.path({{36, e.mid(2)}, {26, e.mid(2)}, {26, e.top(2)}});  // R to R - indent / 2, then up
  e.path({{26, e.bottom(2)}, {26, e.top(2)}});
  e.text(41, 3, "A2");
  e.path({{36, e.mid(3)}, {26, e.mid(3)}, {26, e.top(3)}});
  e.text(61, 4, "A2a");
  e.path({{56, e.mid(4)}, {46, e.mid(4)}, {46, e.top(4)}});
  e.text(21, 5, "B");
  EXPECT_TRUE(SamePixels(e.pixels(), Drawn()));
}

TEST_F(TreeDrawing, ABoldNodeInADisabledControl) {
  tv->ShowLines = true;
  tv->Font->Style = italic;
  TV_ITEM it;
  it.item = a1;
  it.stateMask = tvisBold;
  it.state = tvisBold;
  ASSERT_EQ(tv->SetItem(&it), 1);
  tv->Enabled = false;
  Expected e;
  RGBColor text = kBlackColor, grey = kLineGrey;
  DimTextColor(text);  // against white
  DimTextColor(grey);
  e.text(21, 1, "A", italic, text);
  e.flag(0, 1, true, look::kDisabled);
  e.text(41, 2, "A1", bold, text);  // plain bold, not italic
  e.path({{36, e.mid(2)}, {8, e.mid(2)}, {8, e.top(2)}}, grey);
  e.path({{8, e.bottom(2)}, {8, e.top(2)}}, grey);
  e.text(41, 3, "A2", italic, text);
  e.flag(20, 3, true, look::kDisabled);
  e.path({{17, e.mid(3)}, {8, e.mid(3)}, {8, e.top(3)}}, grey);
  e.text(61, 4, "A2a", italic, text);
  e.path({{56, e.mid(4)}, {28, e.mid(4)}, {28, e.top(4)}}, grey);
  e.text(21, 5, "B", italic, text);
  EXPECT_TRUE(SamePixels(e.pixels(), Drawn()));
}

TEST_F(TreeDrawing, TheSelectedRowActiveAndInactive) {
  tv->Selected = a2;
  Expected e;
  e.text(21, 1, "A");
  e.flag(0, 1, true);
  e.text(41, 2, "A1");
  e.text(41, 3, "A2");
  e.flag(20, 3, true);
  e.text(61, 4, "A2a");
  e.text(21, 5, "B");
  e.hilite(36 + 3, 3);  // from just right of the button box
  EXPECT_TRUE(SamePixels(e.pixels(), Drawn()));
  form->Deactivate();
  EXPECT_TRUE(SamePixels(e.pixels(), Drawn()));
  // Hidden while inactive when the flag is set.
  tv->HideInactiveHighlight = 1;
  Expected plain;
  plain.text(21, 1, "A");
  plain.flag(0, 1, true);
  plain.text(41, 2, "A1");
  plain.text(41, 3, "A2");
  plain.flag(20, 3, true);
  plain.text(61, 4, "A2a");
  plain.text(21, 5, "B");
  EXPECT_TRUE(SamePixels(plain.pixels(), Drawn()));
  form->Activate();
  EXPECT_TRUE(SamePixels(e.pixels(), Drawn()));
}

TEST_F(TreeDrawing, ACollapsedButtonAndABorder) {
  a2->Collapse(false);
  tv->BorderStyle = 1;
  Expected e;
  e.text(21, 1, "A");
  e.flag(0, 1, true);
  e.text(41, 2, "A1");
  e.text(41, 3, "A2");
  e.flag(20, 3, false);
  e.text(21, 4, "B");
  PixMap want = e.pixels();
  // The border: a grey frame; the cells are clipped inside it.
  for (int x = 0; x < kWidth; ++x) want.row(0)[x] = want.row(kHeight - 1)[x] = 0x808080;
  for (int y = 0; y < kHeight; ++y) want.row(y)[0] = want.row(y)[kWidth - 1] = 0x808080;
  EXPECT_TRUE(SamePixels(want, Drawn()));
}

}  // namespace
}  // namespace zolt::test
