// Labels and the shapes: the label's style bits, border and long captions;
// the shapes' pen, filled flag and colours as pixels; the line's placement
// for every sign of its vector; rounding and angles with their scales.
#include "forms/canvas.h"
#include "forms/label.h"
#include "wi/controls/controls_kit.h"
#include "wi/controls/shape_child.h"

namespace zolt::test {
namespace {

using LabelShapes = ControlFixture;

// The cast is unchecked, so this is only for an object whose control is a TShapeChild. Through it
// the tests compare the stored pixel values with what the object's properties read back.
TShapeChild* shape_of(QwiObj* o) { return static_cast<TShapeChild*>(o->control); }

// The expected values give each bit's effect: 8 turns word wrap off, 32 turns autosize off and 128
// makes the label transparent. So 0 has both wrap and autosize on, and 168 (128 + 32 + 8) has both
// off and is transparent.
TEST_F(LabelShapes, LabelStyleBitsSwitchWordWrapAutoSizeAndTransparency) {
  open_form();
  ASSERT_EQ(make("F.L", "Label"), 0);
  QwiObj* o = find("F.L");
  auto* l = static_cast<TLabel*>(o->control);
  EXPECT_EQ(o->class_number, 4);
  ASSERT_EQ(get(o, "caption"), 0);
  // A new label is captioned with the last part of its name, read back in lower case: "F.L" gives
  // "l".
  EXPECT_EQ(got_text(), "l");
  struct Case {
    int32_t set, read;
    bool wrap, autosize, transparent;
  } cases[] = {
      {-999, 8, false, true, false},  // as made
      {40, 40, false, false, false},  {0, 0, true, true, false},
      {128, 128, true, true, true},   {8 + 1 + 2 + 16 + 64 + 256, 8, false, true, false},  // other bits ignored
      {168, 168, false, false, true},
  };
  for (const Case& c : cases) {
    // -999 is a marker, not a style: that row sets nothing and checks the label as made, so it has
    // to stay first.
    if (c.set != -999) {
      ASSERT_EQ(set(o, "style", I(c.set)), 0);
    }
    EXPECT_EQ(read_int(o, "style"), c.read) << c.set;
    EXPECT_EQ(bool(l->WordWrap), c.wrap) << c.set;
    EXPECT_EQ(bool(l->AutoSize), c.autosize) << c.set;
    EXPECT_EQ(bool(l->Transparent), c.transparent) << c.set;
  }
  EXPECT_EQ(set(o, "style", text("x")), kQwiDomain);
  // The Static class is the Label.
  ASSERT_EQ(make("F.S", "Static"), 0);
  EXPECT_EQ(find("F.S")->class_number, 4);
}

TEST_F(LabelShapes, LabelCaptionHasNoLengthLimitAndBorderIsOneBoolean) {
  open_form();
  ASSERT_EQ(make("F.L", "Label"), 0);
  QwiObj* o = find("F.L");
  std::string long_text;
  // The letters cycle from a to z, so a cut or shifted caption would not compare equal. They are
  // lower case because captions read back that way.
  for (int i = 0; i < 1000; ++i) long_text.push_back(char('a' + i % 26));
  ASSERT_EQ(set(o, "caption", text(long_text)), 0);
  ASSERT_EQ(get(o, "caption"), 0);
  EXPECT_EQ(got_text(), long_text);
  ASSERT_EQ(set(o, "caption", text("&Name")), 0);
  ASSERT_EQ(get(o, "caption"), 0);
  // The ampersand is not part of what reads back.
  EXPECT_EQ(got_text(), "name");
  EXPECT_EQ(read_int(o, "border"), 0);
  ASSERT_EQ(set(o, "border", I(1)), 0);
  EXPECT_EQ(read_int(o, "border"), 1);
  EXPECT_EQ(static_cast<TLabel*>(o->control)->BorderStyle, 1);
  // A refused value leaves the border as it was, which the next read checks.
  EXPECT_EQ(set(o, "border", I(2)), kQwiDomain);
  EXPECT_EQ(read_int(o, "border"), 1);
  // Colours: recorded, text and background.
  ASSERT_EQ(set(o, "colour", V({0, 0, 255, 255, 255, 0})), 0);
  // Six numbers are two red, green, blue triples, text first. Each is packed with red in the
  // lowest byte, so blue (0, 0, 255) is 0xFF0000 and yellow (255, 255, 0) is 0x00FFFF.
  EXPECT_EQ(text_colour(o), 0xFF0000u);
  EXPECT_EQ(back_colour(o), 0x00FFFFu);
}

TEST_F(LabelShapes, AFilledRectangleIsPaintedWholeInThePenColour) {
  QwiWindow* f = open_form();
  ASSERT_EQ(make("F.R", "Rectangle", {text("where"), V({20, 30, 40, 50})}), 0);
  QwiObj* r = find("F.R");
  // Red pen, green brush.
  ASSERT_EQ(set(r, "colour", V({255, 0, 0, 0, 255, 0})), 0);
  ASSERT_EQ(set(r, "filled", I(1)), 0);
  Picture p = form_pixels(f);
  // "where" is top, left, height, width, while the ink box is top, left, bottom, right with the
  // last two exclusive: 20 + 40 = 60 and 30 + 50 = 80.
  EXPECT_EQ(p.ink(), (std::array<int, 4>{20, 30, 60, 80}));
  EXPECT_EQ(p.count(kRed), 40 * 50);
  EXPECT_EQ(p.count(kGreen), 0);
  // Unfilled: the outline only, in the pen colour.
  ASSERT_EQ(set(r, "filled", I(0)), 0);
  p = form_pixels(f);
  EXPECT_EQ(p.ink(), (std::array<int, 4>{20, 30, 60, 80}));
  // Two sides of 40 and two of 50 count each corner twice, hence the 4 taken off: 176 pixels.
  EXPECT_EQ(p.count(kRed), 2 * (40 + 50) - 4);
  // The middle of the rectangle stays white: unfilled, the green brush colour is not used either.
  EXPECT_EQ(p.at(40, 55), kWhite);
  EXPECT_EQ(read_int(r, "filled"), 0);
  EXPECT_EQ(set(r, "filled", I(2)), kQwiDomain);
  EXPECT_EQ(set(r, "filled", V({1, 1})), kQwiDomain);
  // The colours read back as recorded.
  ASSERT_EQ(get(r, "colour"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{kRed, kGreen}));
}

TEST_F(LabelShapes, PenTakesOneOrTwoWidths) {
  open_form();
  ASSERT_EQ(make("F.R", "Rectangle"), 0);
  QwiObj* r = find("F.R");
  ASSERT_EQ(get(r, "pen"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{1, 1}));
  // One number sets both widths, and "pensize" reads the same pair as "pen".
  ASSERT_EQ(set(r, "pen", I(3)), 0);
  ASSERT_EQ(get(r, "pensize"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{3, 3}));
  ASSERT_EQ(set(r, "pen", V({2, 5})), 0);
  ASSERT_EQ(get(r, "pen"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{2, 5}));
  EXPECT_EQ(set(r, "pen", V({})), kQwiLength);
  EXPECT_EQ(set(r, "pen", V({1, 2, 3})), kQwiLength);
  EXPECT_EQ(set(r, "pen", text("x")), kQwiDomain);
  // The three refused values above must leave the earlier pair 2 and 5 in place.
  ASSERT_EQ(get(r, "pen"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{2, 5}));
}

TEST_F(LabelShapes, ShapesHaveNoCaptionAndNoFont) {
  open_form();
  for (const char* cls : {"Line", "Rectangle", "RoundRect", "Arc"}) {
    ASSERT_EQ(make(std::string("F.") + cls, cls), 0) << cls;
    QwiObj* o = find(std::string("F.") + cls);
    EXPECT_EQ(get(o, "caption"), kQwiDomain) << cls;
    EXPECT_EQ(set(o, "caption", text("x")), kQwiDomain) << cls;
    EXPECT_EQ(get(o, "font"), kQwiDomain) << cls;
    EXPECT_EQ(set(o, "font", text("Geneva")), kQwiDomain) << cls;
    const Validity v(o);
    for (int32_t n : {8, 21}) EXPECT_FALSE(v.props.count(n)) << cls << " " << n;
    for (int32_t n : {22, 23}) EXPECT_TRUE(v.props.count(n)) << cls << " " << n;
    // Comparing two booleans tests both directions: the number must be listed for the one class
    // named and absent for the other three.
    EXPECT_EQ(v.props.count(36) == 1, std::string(cls) == "RoundRect");
    EXPECT_EQ(v.props.count(37) == 1, std::string(cls) == "Arc");
  }
}

// A line's "where" is its start (row, column) and a signed vector. The pane starts at the smaller
// of the two ends and is the vector's size plus the pen width: {10, 10, -5, 20} gives top 10 - 5 =
// 5, height 5 + 1 = 6, left 10 and width 21.
TEST_F(LabelShapes, ALinesPaneEnclosesItForEverySignOfItsVector) {
  QwiWindow* f = open_form();
  ASSERT_EQ(make("F.L", "Line"), 0);
  QwiObj* o = find("F.L");
  TShapeChild* s = shape_of(o);
  // As made: from the pane's corner to its opposite one.
  ASSERT_EQ(get(o, "where"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{0, 0, 65, 65}));
  struct Case {
    std::vector<int32_t> where;
    int top, height, left, width;  // the pane (pen width 1)
    int y1, x1, y2, x2;            // the line within it
  } cases[] = {
      {{10, 10, -5, 20}, 5, 6, 10, 21, 5, 0, 0, 20},
      {{10, 10, 5, 20}, 10, 6, 10, 21, 0, 0, 5, 20},
      {{50, 60, -30, -40}, 20, 31, 20, 41, 30, 40, 0, 0},
      {{50, 60, 0, -40}, 50, 1, 20, 41, 0, 40, 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(set(o, "where", V({c.where[0], c.where[1], c.where[2], c.where[3]})), 0);
    EXPECT_EQ((std::vector<int>{s->Top, s->Height, s->Left, s->Width}),
              (std::vector<int>{c.top, c.height, c.left, c.width}));
    // The ends keep the direction that the pane loses: {10, 10, -5, 20} and {5, 10, 5, 20} would
    // have the same pane, but the first runs from row 5 of it to row 0.
    EXPECT_EQ((std::vector<int>{s->line_y1, s->line_x1, s->line_y2, s->line_x2}),
              (std::vector<int>{c.y1, c.x1, c.y2, c.x2}));
    ASSERT_EQ(get(o, "where"), 0);
    EXPECT_EQ(got_floats(), (std::vector<double>{double(c.where[0]), double(c.where[1]), double(c.where[2]),
                                                 double(c.where[3])}));
  }
  // The first case drawn: from (10, 10) up to (30, 5).
  ASSERT_EQ(set(o, "where", V({10, 10, -5, 20})), 0);
  Picture p = form_pixels(f);
  // (The canvas leaves a line's last point undrawn.)
  EXPECT_EQ(p.ink(), (std::array<int, 4>{6, 10, 11, 30}));
  EXPECT_EQ(p.at(10, 10), kBlack);
  EXPECT_EQ(p.at(6, 29), kBlack);
  // Two numbers move the start and keep the vector; size and extent set it.
  ASSERT_EQ(set(o, "where", V({40, 40})), 0);
  ASSERT_EQ(get(o, "where"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{40, 40, -5, 20}));
  ASSERT_EQ(set(o, "size", V({7, -8})), 0);
  ASSERT_EQ(get(o, "extent"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{7, -8}));
  // The start is still (40, 40). The vector (7, -8) puts the left edge at 40 - 8 = 32, and the pen
  // of 1 makes the pane 8 by 9.
  EXPECT_EQ((std::vector<int>{s->Top, s->Height, s->Left, s->Width}), (std::vector<int>{40, 8, 32, 9}));
  // A wider pen pads up to 5 pixels.
  ASSERT_EQ(set(o, "pen", I(9)), 0);
  ASSERT_EQ(set(o, "extent", V({7, 8})), 0);
  // A pen of 9 adds 5, not 9: 7 + 5 = 12 and 8 + 5 = 13.
  EXPECT_EQ((std::vector<int>{s->Height, s->Width}), (std::vector<int>{12, 13}));
  // Counts.
  for (const Image& bad : {V({1}), V({1, 2, 3}), V({1, 2, 3, 4, 5})}) EXPECT_EQ(set(o, "where", bad), kQwiLength);
  EXPECT_EQ(set(o, "size", V({1})), kQwiLength);
  EXPECT_EQ(set(o, "extent", V({1, 2, 3})), kQwiLength);
  EXPECT_EQ(set(o, "where", text("ab")), kQwiDomain);
  // A place beyond 32 bits is refused and changes nothing.
  ASSERT_EQ(set(o, "where", V({1, 2, 3, 4})), 0);
  // Each number fits in 32 bits, but the line's end at -2e9 - 2e9 = -4e9 does not.
  EXPECT_EQ(set(o, "where", Image(float_image({-2e9, 0, -2e9, 0}))), kQwiDomain);
  ASSERT_EQ(get(o, "where"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{1, 2, 3, 4}));
}

TEST_F(LabelShapes, ALinesGeometryIsInItsParentsScale) {
  open_form();
  ASSERT_EQ(make("F.L", "Line"), 0);
  QwiObj* o = find("F.L");
  // The form draws in pixels; the line's own scale counts for size only.
  ASSERT_EQ(set(o, "scale", I(1)), 0);  // characters: 16 by 8 pixels
  ASSERT_EQ(set(o, "where", V({10, 10, 5, 20})), 0);
  ASSERT_EQ(set(o, "size", V({2, 3})), 0);
  TShapeChild* s = shape_of(o);
  // The start stays at pixel (10, 10). The size of 2 by 3 characters is 32 by 24 pixels, plus 1
  // each way for the pen.
  EXPECT_EQ((std::vector<int>{s->Top, s->Left, s->Height, s->Width}), (std::vector<int>{10, 10, 33, 25}));
  ASSERT_EQ(get(o, "size"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{2, 3}));
  // "extent" gives the same vector as "size", but in the parent's pixels.
  ASSERT_EQ(get(o, "extent"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{32, 24}));
}

TEST_F(LabelShapes, RoundingIsTruncatedThenScaledAndAnglesAreTwoNumbers) {
  QwiWindow* f = open_form();
  ASSERT_EQ(make("F.R", "RoundRect"), 0);
  QwiObj* r = find("F.R");
  TShapeChild* s = shape_of(r);
  EXPECT_EQ((std::vector<int>{s->rounding_height, s->rounding_width}), (std::vector<int>{8, 8}));
  ASSERT_EQ(set(r, "scale", I(1)), 0);
  ASSERT_EQ(set(r, "rounding", F(2.7)), 0);
  // 2.7 is cut to 2 first, then scaled by 16 and 8 to give 32 and 16. Scaling first would give
  // about 43 and 21.
  EXPECT_EQ((std::vector<int>{s->rounding_height, s->rounding_width}), (std::vector<int>{32, 16}));
  ASSERT_EQ(get(r, "rounding"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{2, 2}));
  ASSERT_EQ(set(r, "scale", I(5)), 0);
  ASSERT_EQ(set(r, "rounding", V({6, 10})), 0);
  // Under scale 5 the numbers are stored unchanged.
  EXPECT_EQ((std::vector<int>{s->rounding_height, s->rounding_width}), (std::vector<int>{6, 10}));
  EXPECT_EQ(set(r, "rounding", V({})), kQwiLength);
  EXPECT_EQ(set(r, "rounding", V({1, 2, 3})), kQwiLength);

  // The pixel checks below read the whole form, so the rounded rectangle has to go before the arc
  // is measured.
  r->DeleteYourself();
  ASSERT_EQ(make("F.A", "Arc", {text("where"), V({0, 100, 40, 40}), text("filled"), I(1)}), 0);
  QwiObj* a = find("F.A");
  ASSERT_EQ(get(a, "angle"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{0, 0}));
  // Angles 0 and 0 draw the whole disc, which is the measure for the quarter below.
  const int full = form_pixels(f).count(kBlack);
  ASSERT_EQ(set(a, "angle", Image(float_image({0.9, 90.7}))), 0);
  ASSERT_EQ(get(a, "angle"), 0);
  // Angles are truncated, not rounded: 0.9 becomes 0 and 90.7 becomes 90.
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{0, 90}));
  const Picture quarter = form_pixels(f);
  // A quarter of the disc: from 12 o'clock clockwise, the top right of the
  // pane.
  EXPECT_GT(quarter.count(kBlack) * 5, full);
  // The count is held between a fifth and a third of the disc, since pixels on the curved edge
  // make an exact quarter unreliable.
  EXPECT_LT(quarter.count(kBlack) * 3, full);
  // The pane covers rows 0 to 40 and columns 100 to 140, so its centre is (20, 120) and the top
  // right quarter spans rows 0 to 20 and columns 120 to 140.
  EXPECT_EQ(quarter.ink(), (std::array<int, 4>{0, 120, 20, 140}));
  for (const Image& bad : {V({1}), V({1, 2, 3}), V({})}) EXPECT_EQ(set(a, "angle", bad), kQwiLength);
  EXPECT_EQ(set(a, "angle", text("ab")), kQwiDomain);
}

}  // namespace
}  // namespace zolt::test
