// Bevels, shapes and colour buttons: the bevel's pixels for each shape and
// style, its properties' 16-bit storage, the style word of layouts, the
// shape's OnPaint, and the colour button's swatch and clicks.
#include "forms/bevel.h"

#include <functional>

#include "forms/formkit.h"
#include "platform/keys.h"

namespace zolt::test {
namespace {

constexpr uint32_t kGrey = 0x808080, kWhite = 0xFFFFFF, kGround = 0x102030;

class Bevels : public FormFixture {
 protected:
  // Draws the bevel (10 by 8) on a coloured ground and checks every pixel
  // of it: first colour, second colour, or the ground.
  void Expect(TBevel* b, const std::function<int(int x, int y)>& which, const char* what) {
    Rect r;
    b->CalcPortFrameRect(r);
    GrafPtr port = b->GetMacPort();
    port->pixmap.resize(port->pixmap.width, port->pixmap.height, kGround);
    for (uint32_t& p : port->pixmap.pixels) p = kGround;
    ASSERT_TRUE(b->FocusDraw());
    b->DrawSelf();
    const bool raised = b->Style == 1;
    const uint32_t first = raised ? kWhite : kGrey, second = raised ? kGrey : kWhite;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 10; ++x) {
        int w = which(x, y);
        uint32_t want = w == 1 ? first : w == 2 ? second : kGround;
        EXPECT_EQ(port->pixmap.at(r.left + x, r.top + y), want) << what << " at " << x << "," << y;
      }
  }
};

TEST_F(Bevels, EachShapeDrawsItsTwoColours) {
  TForm* f = NewForm();
  auto* b = new TBevel(f);
  b->Parent = f;
  b->Left = 20;
  b->Top = 20;
  b->Width = 10;
  b->Height = 8;
  EXPECT_EQ(b->Shape, 0);
  EXPECT_EQ(b->Style, 0);
  ShowAndRun(f);
  // A code-built bevel is a lowered box: grey top and left, white bottom
  // and right (r = 9, b = 7).
  auto box = [](int x, int y) { return (x == 9 || y == 7) ? 2 : (x == 0 || y == 0) ? 1 : 0; };
  Expect(b, box, "box");
  b->Style = 1;
  Expect(b, box, "raised box");
  b->Style = 2;
  EXPECT_EQ(b->Style, 2);
  Expect(b, box, "lowered again");
  struct Case {
    int shape;
    std::function<int(int, int)> which;
  };
  const Case cases[] = {
      // Frames of the rectangles 0, 0, 6, 8 and 1, 1, 7, 9: pixels 0..7 by
      // 0..5 and 1..8 by 1..6, the last row and column left alone.
      {1, [](int x, int y) {
         bool second = (x >= 1 && y >= 1 && x <= 8 && y <= 6) && (x == 1 || y == 1 || x == 8 || y == 6);
         bool first = (x <= 7 && y <= 5) && (x == 0 || y == 0 || x == 7 || y == 5);
         return second ? 2 : first ? 1 : 0;
       }},
      {2, [](int, int y) { return y == 0 ? 1 : y == 1 ? 2 : 0; }},
      {3, [](int, int y) { return y == 6 ? 1 : y == 7 ? 2 : 0; }},
      {4, [](int x, int) { return x == 0 ? 1 : x == 1 ? 2 : 0; }},
      {5, [](int x, int) { return x == 8 ? 1 : x == 9 ? 2 : 0; }},
      {6, [](int, int) { return 0; }},
      {-1, [](int, int) { return 0; }},
  };
  for (const Case& c : cases) {
    b->Shape = c.shape;
    EXPECT_EQ(b->Shape, c.shape);
    Expect(b, c.which, ("shape " + std::to_string(c.shape)).c_str());
  }
}

TEST_F(Bevels, PropertiesKeepSixteenBits) {
  TForm* f = NewForm();
  auto* b = new TBevel(f);
  b->Parent = f;
  ShowAndRun(f);
  EXPECT_EQ(b->Shape = 65537, 1);
  EXPECT_EQ(b->Shape, 1);
  EXPECT_EQ(b->Style = 65536 + 1, 1);
  EXPECT_EQ(b->Shape = 0xFFFF, -1);
  // The same value again: no redraw.
  Run();
  b->Shape = -1;
  b->Style = 1;
  EXPECT_FALSE(f->GetMacWindow()->NeedsUpdate());
  b->Style = 0;
  EXPECT_TRUE(f->GetMacWindow()->NeedsUpdate());
}

TEST_F(Bevels, LayoutsStoreTheStyleTheOtherWayRound) {
  ResourceStore::SetText(ResKind::kLayout, 1600, R"(
object wind
window title="Bevels" bounds=40,40,300,200
begin
object TBEV
pane id=1 size=50,50 at=10,10
string "Lowered"
int16 1 1
object TBEV
pane id=2 size=50,50 at=70,10
string "Raised"
int16 3 0
object MCOL
pane id=3 size=30,20 at=10,80
string "Swatch"
end
)");
  auto* f = new TForm(nullptr, 1600);
  forms.push_back(f);
  auto* lowered = f->BindPane<TBevel>(1);
  auto* raised = f->BindPane<TBevel>(2);
  EXPECT_EQ(lowered->Style, 0);
  EXPECT_EQ(lowered->Shape, 1);
  EXPECT_EQ(raised->Style, 1);
  EXPECT_EQ(raised->Shape, 3);
  // The colour button: its Color painted, white top and left, grey bottom
  // and right; clicks only while enabled.
  auto* swatch = f->BindPane<MColourButton>(3);
  swatch->Color = 0x0000FF;  // red
  Log log;
  struct Clicks {
    Log* log;
    void Click(TObject*) { log->add("click"); }
  } clicks{&log};
  swatch->OnClick = NotifyEventHandler(&clicks, &Clicks::Click);
  ShowAndRun(f);
  // Drawn without the keyboard (the form's only control takes it, and its
  // ring, at the start).
  LCommander::SwitchTarget(f);
  Run();
  const PixMap& pm = f->GetMacPort()->pixmap;
  EXPECT_EQ(pm.at(20, 90), 0xFF0000u);
  EXPECT_EQ(pm.at(10, 90), kWhite);
  EXPECT_EQ(pm.at(20, 80), kWhite);
  EXPECT_EQ(pm.at(39, 90), kGrey);
  EXPECT_EQ(pm.at(20, 99), kGrey);
  host.Click(f->GetMacWindow(), MakePoint(25, 90));
  Run();
  EXPECT_EQ(log.joined(), "click");
  swatch->Enabled = false;
  host.AdvanceTicks(100);
  host.Click(f->GetMacWindow(), MakePoint(25, 90));
  Run();
  EXPECT_EQ(log.joined(), "click");
  EventRecord up;
  swatch->EventMouseUp(up);
  EXPECT_EQ(log.joined(), "click");
  swatch->Enabled = true;
  swatch->EventMouseUp(up);
  EXPECT_EQ(log.joined(), "click click");
  // With the keyboard: a ring in the selection colour with white inside,
  // and Space as a click.
  LCommander::SwitchTarget(swatch);
  Run();
  EXPECT_EQ(pm.at(10, 90), 0x3060C0u);
  EXPECT_EQ(pm.at(12, 90), kWhite);
  EXPECT_EQ(pm.at(20, 90), 0xFF0000u);
  host.Key(kVK_Space, U' ');
  Run();
  EXPECT_EQ(log.joined(), "click click click");
}

TEST_F(Bevels, AShapeIsDrawnByItsOnPaint) {
  TForm* f = NewForm();
  auto* s = new TShape(f);
  EXPECT_EQ(s->Width, 65);
  EXPECT_EQ(s->Height, 65);
  s->Parent = f;
  s->Left = 10;
  s->Top = 10;
  struct Painter {
    int n = 0;
    void Paint(TObject* sender) {
      ++n;
      auto* shape = static_cast<TShape*>(static_cast<TComponent*>(sender));
      shape->Canvas->Brush->Color = 0xFF0000;  // blue
      shape->Canvas->FillRect(TRect{0, 0, 65, 65});
    }
  } painter;
  s->OnPaint = NotifyEventHandler(&painter, &Painter::Paint);
  ShowAndRun(f);
  EXPECT_EQ(painter.n, 1);
  EXPECT_EQ(f->GetMacPort()->pixmap.at(40, 40), 0x0000FFu);
  EXPECT_EQ(f->GetMacPort()->pixmap.at(80, 40), 0xFFFFFFu);
}

}  // namespace
}  // namespace zolt::test
