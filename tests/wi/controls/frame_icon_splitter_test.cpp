// Frames, icons, splitters and tool buttons: the frame's caption and style,
// its colour recorded as given; the icon's number and the resource it
// shows; the splitter's drag with its event, limit and style; the tool
// button's style bits, value, group, glyph and image count.
#include "forms/group_box.h"
#include "forms/image.h"
#include "forms/speed_button.h"
#include "forms/splitter.h"
#include "wi/controls/controls_kit.h"

namespace zolt::test {
namespace {

using Frame = ControlFixture;

// Style is not stored apart from the caption: it reads 1 just when the caption is empty. Writing 1
// clears the caption, writing 0 is accepted but has nothing to restore, and giving or emptying a
// caption changes what style reads.
TEST_F(Frame, StyleOneEmptiesTheCaptionForGood) {
  open_form();
  ASSERT_EQ(make("F.Box", "Frame"), 0);
  QwiObj* o = find("F.Box");
  EXPECT_EQ(o->class_number, 22);
  EXPECT_EQ(std::string(o->control->Caption.c_str()), "Box");
  EXPECT_EQ(read_int(o, "style"), 0);
  ASSERT_EQ(set(o, "style", I(0)), 0);  // changes nothing
  EXPECT_EQ(std::string(o->control->Caption.c_str()), "Box");
  ASSERT_EQ(set(o, "style", I(1)), 0);
  EXPECT_EQ(std::string(o->control->Caption.c_str()), "");
  EXPECT_EQ(read_int(o, "style"), 1);
  ASSERT_EQ(set(o, "style", I(0)), 0);
  EXPECT_EQ(read_int(o, "style"), 1);  // the caption does not come back
  ASSERT_EQ(set(o, "caption", text("&Options")), 0);
  EXPECT_EQ(read_int(o, "style"), 0);
  ASSERT_EQ(get(o, "caption"), 0);
  // The ampersand is not part of what reads back, and the text compares in lower case.
  EXPECT_EQ(got_text(), "options");
  ASSERT_EQ(set(o, "caption", text("")), 0);
  EXPECT_EQ(read_int(o, "style"), 1);
  // The two refusals differ: characters where a number belongs are a domain error, while a caption
  // of 256 characters is a length error.
  EXPECT_EQ(set(o, "style", text("1")), kQwiDomain);
  EXPECT_EQ(set(o, "caption", text(std::string(256, 'x'))), kQwiLength);
}

// Three numbers are red, green and blue with red in the low byte, so 0 0 255 becomes 255 shifted
// left by 16, which is 0xFF0000.
TEST_F(Frame, ColourIsRecordedAsGivenAndColoursCaptionAndBox) {
  open_form();
  ASSERT_EQ(make("F.Box", "Frame"), 0);
  QwiObj* o = find("F.Box");
  auto* box = static_cast<TGroupBox*>(o->control);
  const uint32_t colour = box->Color;
  ASSERT_EQ(set(o, "colour", V({0, 0, 255})), 0);
  EXPECT_EQ(text_colour(o), 0xFF0000u);
  EXPECT_EQ(uint32_t(box->Color), 0xFF0000u);
  // The back colour is recorded only; -1 is kept, not resolved.
  ASSERT_EQ(set(o, "colour", V({-1, 0x00FF00})), 0);
  // A fore colour of -1 turns the text colour to 0, yet the box keeps the 0xFF0000 of the earlier
  // set; it takes neither the 0 nor the back colour.
  EXPECT_EQ(text_colour(o), 0u);
  EXPECT_EQ(uint32_t(box->Color), 0xFF0000u);
  ASSERT_EQ(get(o, "colour"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{-1, 0x00FF00}));
  // -3 succeeds without touching the record, so the pair set before it still reads back.
  ASSERT_EQ(set(o, "colour", I(-3)), 0);
  ASSERT_EQ(get(o, "colour"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{-1, 0x00FF00}));
  EXPECT_EQ(set(o, "colour", V({})), kQwiLength);
  // The box did not start out in 0xFF0000, so the check after the first set shows a real change.
  EXPECT_NE(colour, 0xFF0000u);
}

TEST_F(Frame, ObjectsInsideAFrameLiveInItsView) {
  QwiWindow* f = open_form();
  ASSERT_EQ(make("F.Box", "Frame", {text("where"), V({10, 10, 100, 150})}), 0);
  ASSERT_EQ(make("F.Box.B", "Button", {text("where"), V({30, 20})}), 0);
  QwiObj* b = find("F.Box.B");
  // The button's pane must hang in the view the frame offers to its children, not directly in the
  // form's view.
  EXPECT_EQ(GetSuitableParent(find("F.Box")->control), b->control->GetPaneObject()->GetSuperView());
  // Clicked where the frame shows it.
  ASSERT_EQ(b->AddCallback(24, text("X").data()), 0);
  // The click goes to the form's window at the centre of the nested button, so it reaches the
  // button only if the frame's offset is counted in both drawing and hit testing. The queue is
  // read after Run has handled the click.
  host.Click(f->form()->GetMacWindow(), CentreOf(b->control->GetPaneObject()));
  Run();
  EXPECT_EQ(queued(), (std::vector<std::pair<int32_t, int32_t>>{{24, b->event_handle}}));
}

using Icon = ControlFixture;

// Numbers 1 and 2 are swapped on the way to the resource and the other numbers tried pass straight
// through. The property reads back the number given, not the resource shown: setting 1 reads 1
// while the image holds 2.
TEST_F(Icon, OneAndTwoShowEachOthersResource) {
  open_form();
  ASSERT_EQ(make("F.I", "Icon"), 0);
  QwiObj* o = find("F.I");
  auto* image = static_cast<TImage*>(o->control);
  EXPECT_EQ(o->class_number, 5);
  EXPECT_EQ(read_int(o, "icon"), -1);
  struct Case {
    int32_t icon, shown;
  } cases[] = {{1, 2}, {2, 1}, {0, 0}, {3, 3}, {128, 128}};
  for (const Case& c : cases) {
    ASSERT_EQ(set(o, "icon", I(c.icon)), 0);
    EXPECT_EQ(read_int(o, "icon"), c.icon);
    EXPECT_EQ(image->GetIconID(), c.shown);
    EXPECT_EQ((std::vector<int>{image->Height, image->Width}), (std::vector<int>{32, 32}));
  }
  EXPECT_EQ(set(o, "icon", text("1")), kQwiDomain);
  EXPECT_EQ(set(o, "icon", V({1, 2})), kQwiDomain);
  // Both refused values leave the last good number, 128, in place.
  EXPECT_EQ(read_int(o, "icon"), 128);
  const Validity v(o);
  EXPECT_FALSE(v.props.count(8));
  EXPECT_TRUE(v.props.count(34));
}

using Splitter = ControlFixture;

// The frame is made first so that it takes the left 100 pixels and the bar lands at 100, which the
// later mouse positions rely on.
TEST_F(Splitter, ADragResizesTheControlBesideItAndRaisesOnChange) {
  QwiWindow* f = open_form("F", 200, 400);
  ASSERT_EQ(make("F.P", "Frame", {text("size"), V({200, 100}), text("align"), I(2)}), 0);
  ASSERT_EQ(make("F.S", "Splitter", {text("align"), I(2), text("onChange"), text("X")}), 0);
  QwiObj* s = find("F.S");
  QwiObj* p = find("F.P");
  ASSERT_EQ(s->control->Left, 100);
  // One whole drag at height 50: a press, one move to the midpoint, and the release. Run then
  // handles what was queued, so the callers can check sizes and events at once.
  auto drag = [&](int from, int to) {
    host.AdvanceTicks(100);
    host.MouseDown(f->form()->GetMacWindow(), MakePoint(int16_t(from), 50));
    host.MouseMoved(f->form()->GetMacWindow(), MakePoint(int16_t((from + to) / 2), 50));
    host.MouseUp(f->form()->GetMacWindow(), MakePoint(int16_t(to), 50));
    Run();
  };
  // The press is 2 pixels inside the bar, which starts at 100. Moving 40 pixels right widens the
  // frame from 100 to 140.
  drag(102, 142);
  EXPECT_EQ(p->control->Width, 140);
  EXPECT_EQ(queued(), (std::vector<std::pair<int32_t, int32_t>>{{23, s->event_handle}}));
  // The first drag's event is removed so that the count at the end covers the second drag alone.
  drain();
  // Not below the limit: 50 pixels.
  ASSERT_EQ(set(s, "limit", I(50)), 0);
  ASSERT_EQ(get(s, "limit"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{50}));
  // The bar now starts at 140, so 142 is again 2 pixels inside it. The mouse is held at 50, a move
  // of -92, and 140 - 92 gives 48: the width can fall below the limit by the grab offset.
  drag(142, 0);
  EXPECT_EQ(p->control->Width, 48);  // the mouse stops at Left + 50
  EXPECT_EQ(queued().size(), 1u);
}

// The limit is kept in whole pixels and converted on both write and read, with a factor that
// depends on the scale and on the alignment at that moment.
TEST_F(Splitter, LimitIsOneNumberInTheScaleAlongItsDrag) {
  open_form();
  ASSERT_EQ(make("F.S", "Splitter"), 0);
  QwiObj* s = find("F.S");
  auto* bar = static_cast<TSplitter*>(s->control);
  EXPECT_EQ(s->class_number, 38);
  ASSERT_EQ(get(s, "limit"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{30}));
  EXPECT_EQ(set(s, "limit", V({1, 2})), kQwiLength);
  EXPECT_EQ(set(s, "limit", V({})), kQwiLength);
  EXPECT_EQ(set(s, "limit", text("5")), kQwiDomain);
  // Characters: 8 pixels across for a bar aligned left or right, 16 down
  // for one aligned to the top.
  ASSERT_EQ(set(s, "scale", I(1)), 0);
  ASSERT_EQ(set(s, "align", I(2)), 0);
  // 2.9 characters of 8 pixels are 23.2, cut to 23 pixels, so the limit reads back as 2.875 and
  // not 2.9.
  ASSERT_EQ(set(s, "limit", F(2.9)), 0);
  EXPECT_EQ(bar->MinSize, 23);
  ASSERT_EQ(get(s, "limit"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{23.0 / 8}));
  ASSERT_EQ(set(s, "align", I(1)), 0);
  // The same scale now counts 16 pixels to a character, so 2 becomes 32 pixels and reads back
  // exactly.
  ASSERT_EQ(set(s, "limit", I(2)), 0);
  EXPECT_EQ(bar->MinSize, 32);
  ASSERT_EQ(get(s, "limit"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{2}));
}

// Style 1 is stored as SplitterStyle 0. A colour set changes the bar only through its second, back
// value.
TEST_F(Splitter, StyleIsTheInverseOfItsFlagAndColourTakesTheBackOnly) {
  open_form();
  ASSERT_EQ(make("F.S", "Splitter"), 0);
  QwiObj* s = find("F.S");
  auto* bar = static_cast<TSplitter*>(s->control);
  EXPECT_EQ(read_int(s, "style"), 0);
  ASSERT_EQ(set(s, "style", I(1)), 0);
  EXPECT_EQ(read_int(s, "style"), 1);
  EXPECT_EQ(bar->SplitterStyle, 0);
  ASSERT_EQ(set(s, "style", I(0)), 0);
  EXPECT_EQ(read_int(s, "style"), 0);
  EXPECT_EQ(set(s, "style", I(2)), kQwiDomain);
  const uint32_t before = bar->Color;
  ASSERT_EQ(set(s, "colour", V({255, 0, 0})), 0);  // only a fore colour
  EXPECT_EQ(uint32_t(bar->Color), before);
  ASSERT_EQ(set(s, "colour", V({0, 0x00FF00})), 0);
  EXPECT_EQ(uint32_t(bar->Color), 0x00FF00u);
  // A back colour of -1 is applied as 0xFFFFFF; it does not leave the previous colour standing.
  ASSERT_EQ(set(s, "colour", V({0, -1})), 0);
  EXPECT_EQ(uint32_t(bar->Color), 0xFFFFFFu);
  ASSERT_EQ(get(s, "colour"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{-1, -1}));  // nothing recorded
}

using ToolButton = ControlFixture;

// The low two bits choose the layout, with 0, 1, 2 and 3 giving 2, 3, 1 and 0. Bit 4 sets Flat, 8
// AllowAllUp and 16 Transparent. For example 23 is 16 + 4 + 3: layout 0, flat and transparent.
TEST_F(ToolButton, StyleBitsPlaceTheCaptionAndSetTheLooks) {
  open_form();
  ASSERT_EQ(make("F.T", "ToolButton"), 0);
  QwiObj* o = find("F.T");
  auto* b = static_cast<TSpeedButton*>(o->control);
  EXPECT_EQ(o->class_number, 60);
  EXPECT_EQ(std::string(o->control->Caption.c_str()), "");  // not captioned with its name
  EXPECT_EQ(read_int(o, "style"), 0);
  EXPECT_EQ(int(b->Layout), 2);
  struct Case {
    int32_t style;
    int layout;
    bool flat, all_up, transparent;
  } cases[] = {
      {3, 0, false, false, false},  {4, 2, true, false, false}, {1, 3, false, false, false},
      {2 + 8, 1, false, true, false}, {16 + 4 + 3, 0, true, false, true}, {0, 2, false, false, false},
  };
  // The cases share one button, so each set must also clear the bits of the case before; the last,
  // 0, brings back the initial layout.
  for (const Case& c : cases) {
    ASSERT_EQ(set(o, "style", I(c.style)), 0);
    EXPECT_EQ(read_int(o, "style"), c.style);
    EXPECT_EQ(int(b->Layout), c.layout) << c.style;
    EXPECT_EQ(bool(b->Flat), c.flat) << c.style;
    EXPECT_EQ(bool(b->AllowAllUp), c.all_up) << c.style;
    EXPECT_EQ(bool(b->Transparent), c.transparent) << c.style;
  }
  EXPECT_EQ(set(o, "style", text("3")), kQwiDomain);
}

TEST_F(ToolButton, ValueGroupCaptionAndColour) {
  open_form();
  ASSERT_EQ(make("F.T", "ToolButton"), 0);
  QwiObj* o = find("F.T");
  // The value is reduced to 0 or 1: 5 reads back as 1 and -1 as 0.
  ASSERT_EQ(set(o, "value", I(5)), 0);
  EXPECT_EQ(read_int(o, "value"), 1);
  ASSERT_EQ(set(o, "value", I(-1)), 0);
  EXPECT_EQ(read_int(o, "value"), 0);
  ASSERT_EQ(set(o, "group", I(3)), 0);
  EXPECT_EQ(read_int(o, "group"), 3);
  ASSERT_EQ(set(o, "caption", text("&Bold")), 0);
  // The caption is read through its other name, title.
  ASSERT_EQ(get(o, "title"), 0);
  EXPECT_EQ(got_text(), "bold");
  ASSERT_EQ(set(o, "colour", V({255, 0, 0})), 0);
  EXPECT_EQ(text_colour(o), 0x0000FFu);
  // -3 leaves the red text colour alone, whereas the -1 that follows resets it to 0.
  ASSERT_EQ(set(o, "colour", I(-3)), 0);
  EXPECT_EQ(text_colour(o), 0x0000FFu);
  ASSERT_EQ(set(o, "colour", I(-1)), 0);
  EXPECT_EQ(text_colour(o), 0u);
  ASSERT_EQ(get(o, "colour"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{-1, -1}));
}

// The count is set before the glyph, so the test fails if storing a new bitmap resets or
// recomputes it.
TEST_F(ToolButton, TheImageCountOutlivesANewGlyph) {
  open_form();
  ASSERT_EQ(make("F.T", "ToolButton"), 0);
  QwiObj* o = find("F.T");
  EXPECT_EQ(read_int(o, "imagecount"), 1);
  ASSERT_EQ(set(o, "imagecount", I(2)), 0);
  std::vector<int32_t> pixels(8 * 16);
  // Pixels run row by row, so i % 16 is the column: each row is 8 red then 8 green, making two 8
  // by 8 images side by side. The whole strip reads back, not just one image.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 16 < 8 ? kRed : kGreen;
  ASSERT_EQ(set(o, "bitmap", M(8, 16, pixels)), 0);
  EXPECT_EQ(read_int(o, "imagecount"), 2);
  ASSERT_EQ(get(o, "bitmap"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{8, 16}));
  EXPECT_EQ(got_ints(), pixels);
  // Refused counts, on either side of the accepted values, must leave the 2 standing.
  for (int32_t bad : {0, 5, -1}) EXPECT_EQ(set(o, "imagecount", I(bad)), kQwiDomain) << bad;
  EXPECT_EQ(read_int(o, "imagecount"), 2);
  // A glyph refused leaves the count alone.
  EXPECT_NE(set(o, "bitmap", text("x")), 0);
  EXPECT_EQ(read_int(o, "imagecount"), 2);
}

}  // namespace
}  // namespace zolt::test
