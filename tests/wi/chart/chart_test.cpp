// The Chart object on the off-screen host: its engine made in the form, the
// value forms of its properties (texts, names, tick and label lists, fonts,
// margins in the object's units), the repaint rule and "update", the
// pictures, bitmaps and files it makes, printing's busy printer, the
// coordinate conversions and drawings in chart coordinates.
#include <filesystem>
#include <fstream>

#include "chart/chart.h"
#include "chart/chart_print_access.h"
#include "forms/graphic.h"
#include "forms/metafile.h"
#include "platform/offscreen_host.h"
#include "platform/scrap.h"
#include "support/tempdir.h"
#include "wi/controls/controls_kit.h"

namespace zolt::test {
namespace {

class ChartObject : public ControlFixture {
 protected:
  // A chart of 200 by 300 pixels filling a form, with a series.
  QwiObj* chart(const std::string& name = "F.C") {
    if (!find("F")) open_form("F", 200, 300);
    EXPECT_EQ(make(name, "Chart", {text("where"), V({0, 0, 200, 300})}), 0);
    EXPECT_EQ(make(name + ".S", "Series", {text("yvalues"), V({3, 1, 4, 1, 5})}), 0);
    return find(name);
  }
  static MChart& engine(QwiObj* o) { return *static_cast<MChart*>(o->control); }
  // The window's pixels as its pending repaints leave them (no full redraw).
  std::vector<uint32_t> port_pixels(QwiWindow* f) {
    Run();
    return f->form()->GetMacPort()->pixmap.pixels;
  }
  std::vector<std::string> got_texts() {
    std::vector<std::string> out;
    const uint8_t* r = buffer.data();
    if (r[8] != img::kNested) return out;
    for (uint32_t i = 0; i < img::rd32(r + 12); ++i) out.push_back(chars(item(r, i)));
    return out;
  }
  // A request's pending result as floats.
  std::vector<double> pending_floats() {
    const uint8_t* r = sys.pending_result.data();
    const uint32_t n = img::rd32(r + 12);
    std::vector<double> out(n);
    std::memcpy(out.data(), r + 16, 8 * n);
    return out;
  }
};

TEST_F(ChartObject, ANewChartAndItsNames) {
  QwiObj* c = chart();
  EXPECT_EQ(c->class_number, 51);
  ASSERT_EQ(get(c, "caption"), 0);
  EXPECT_EQ(got_text(), "");
  ASSERT_EQ(get(c, "type"), 0);
  EXPECT_EQ(got_text(), "line");
  // Types: any case in, lower case out; an unknown one changes nothing.
  ASSERT_EQ(set(c, "type", text("PIE")), 0);
  ASSERT_EQ(get(c, "type"), 0);
  EXPECT_EQ(got_text(), "pie");
  EXPECT_EQ(set(c, "type", text("donut")), kQwiDomain);
  EXPECT_EQ(engine(c).ChartType, kPieChart);
  engine(c).ChartType = 42;
  ASSERT_EQ(get(c, "type"), 0);
  EXPECT_EQ(got_text(), "unknown");
  // Placements: the legend's own set, an empty text or "none" for none.
  ASSERT_EQ(set(c, "placelegend", text("none")), 0);
  ASSERT_EQ(get(c, "placelegend"), 0);
  EXPECT_EQ(got_text(), "");
  EXPECT_EQ(set(c, "placelegend", text("topleft")), kQwiDomain);
  ASSERT_EQ(set(c, "placetitle", text("TopLeft")), 0);
  EXPECT_EQ(engine(c).TitlePlace, kPlaceTopLeft);
  EXPECT_EQ(set(c, "placetitle", text("left")), kQwiDomain);
  ASSERT_EQ(set(c, "placelegend", text("right")), 0);
  ASSERT_EQ(get(c, "placelegend"), 0);
  EXPECT_EQ(got_text(), "right");
  // Texts: set, read, cleared by an empty vector of any type.
  ASSERT_EQ(set(c, "title", text("Sales")), 0);
  ASSERT_EQ(get(c, "caption"), 0);
  EXPECT_EQ(got_text(), "sales");
  ASSERT_EQ(set(c, "subtitle", text("by month")), 0);
  EXPECT_EQ(engine(c).Subtitle, std::optional<std::string>("by month"));
  ASSERT_EQ(set(c, "subtitle", integer_image({})), 0);
  EXPECT_FALSE(engine(c).Subtitle);
  EXPECT_EQ(set(c, "note", I(5)), kQwiDomain);
  // The lists name the chart's own properties and methods.
  const std::vector<std::string> props = list(c, "properties");
  for (const char* p : {"monochrome", "yaltlogscale", "workarea", "update", "margin"})
    EXPECT_NE(std::find(props.begin(), props.end(), p), props.end()) << p;
  const std::vector<std::string> methods = list(c, "methods");
  for (const char* m : {"copy", "print", "save", "charttopoint", "pointtochartalt", "draw"})
    EXPECT_NE(std::find(methods.begin(), methods.end(), m), methods.end()) << m;
}

TEST_F(ChartObject, TickAndLabelLists) {
  QwiObj* c = chart();
  const uint8_t cr = 13;
  EXPECT_EQ(set(c, "xmajorticks", M(2, 2, {1, 2, 3, 4})), kQwiRank);
  EXPECT_EQ(set(c, "xmajorticks", text("abc")), kQwiDomain);
  ASSERT_EQ(set(c, "xmajorticks", M(1, 3, {1, 5, 9})), 0);
  EXPECT_EQ(engine(c).XMajorTicks, (std::vector<double>{1, 5, 9}));
  ASSERT_EQ(set(c, "yminorticks", F(2.5)), 0);
  ASSERT_EQ(get(c, "yminorticks"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{2.5}));
  ASSERT_EQ(set(c, "xmajorticks", integer_image({})), 0);
  ASSERT_EQ(get(c, "xmajorticks"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0}));
  // Labels: matrix rows without their trailing blanks, texts between
  // carriage returns, or a nested vector of texts.
  ASSERT_EQ(set(c, "xlabels", raw_text_image(typed("Jan  Feb  Mar  "))), 0);
  Image rows = raw_text_image(typed("Jan  Feb  Mar  "));
  img::wr16(rows.data() + 10, 8);
  rows.insert(rows.begin() + 12, 4, 0);
  img::wr32(rows.data() + 12, 3);
  img::wr32(rows.data() + 16, 5);
  img::wr32(rows.data() + 4, uint32_t(rows.size()));
  ASSERT_EQ(set(c, "xlabels", rows), 0);
  ASSERT_EQ(get(c, "xlabels"), 0);
  EXPECT_EQ(got_texts(), (std::vector<std::string>{"jan", "feb", "mar"}));
  Text split = typed("Jan");
  split.push_back(cr);
  split += typed("Feb ");
  ASSERT_EQ(set(c, "ylabels", raw_text_image(split)), 0);
  ASSERT_EQ(get(c, "ylabels"), 0);
  EXPECT_EQ(got_texts(), (std::vector<std::string>{"jan", "feb "}));
  ASSERT_EQ(set(c, "yaltlabels", List({text("a"), text("bc")})), 0);
  EXPECT_EQ(engine(c).YAltLabels, (std::vector<std::string>{"a", "bc"}));
  EXPECT_EQ(set(c, "xlabels", List({text("a"), I(1)})), kQwiNoMemory);
  EXPECT_EQ(engine(c).XLabels.size(), 3u) << "the old list is kept";
  // A number or a single character is no list.
  EXPECT_EQ(set(c, "xlabels", I(7)), kQwiDomain);
  Image one = raw_text_image(typed("J"));
  img::wr16(one.data() + 10, 0);
  one.erase(one.begin() + 12, one.begin() + 16);
  img::wr32(one.data() + 4, uint32_t(one.size()));
  EXPECT_EQ(set(c, "xlabels", one), kQwiDomain);
  ASSERT_EQ(set(c, "xlabels", raw_text_image(Text())), 0);
  ASSERT_EQ(get(c, "xlabels"), 0);
  EXPECT_EQ(got_text(), "");
}

TEST_F(ChartObject, MarginsAndFontsInTheirForms) {
  QwiObj* c = chart();
  EXPECT_EQ(set(c, "margin", V({1, 2, 3})), kQwiLength);
  // Two pixels a unit: 10 units are 20 pixels, read back as 10.
  c->scale_mode = 2;
  ASSERT_EQ(set(c, "margin", V({10, 10, 10, 10})), 0);
  EXPECT_EQ(engine(c).MarginLeft, 20);
  EXPECT_EQ(engine(c).MarginBottom, 20);
  ASSERT_EQ(get(c, "margin"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{10, 10, 10, 10}));
  c->scale_mode = 5;
  // Fonts: a relative size, a point size, the style, "mac".
  ASSERT_EQ(set(c, "fonttitle", List({text("ZOLT Upright"), F(0.05), I(1)})), 0);
  ASSERT_EQ(get(c, "fonttitle"), 0);
  const uint8_t* r = buffer.data();
  ASSERT_EQ(img::rd32(r + 12), 4u);
  EXPECT_EQ(chars(item(r, 0)), std::string("zolt mac"));
  double size = 0;
  std::memcpy(&size, item(r, 1) + 12, 8);
  EXPECT_EQ(size, 0.05);
  EXPECT_EQ(ints(item(r, 2)), (std::vector<int32_t>{1}));
  EXPECT_EQ(chars(item(r, 3)), "mac");
  EXPECT_DOUBLE_EQ(engine(c).TitleSize, 0.05);
  ASSERT_EQ(set(c, "fonttitle", List({text("Helvetica"), I(14)})), 0);
  ASSERT_EQ(get(c, "fonttitle"), 0);
  EXPECT_EQ(ints(item(buffer.data(), 1)), (std::vector<int32_t>{14}));
  EXPECT_EQ(engine(c).TitleSize, 0);
  EXPECT_EQ(set(c, "fonttitle", List({text("a"), I(1), I(2), I(3), I(4)})), kQwiLength);
  EXPECT_EQ(set(c, "fontnote", I(3)), kQwiDomain);
  // A part font never set reads the base font with its relative size.
  ASSERT_EQ(get(c, "fontaxis"), 0);
  EXPECT_FALSE(engine(c).AxisFont);
  EXPECT_EQ(img::rd32(buffer.data() + 12), 4u);
  // Read-only properties.
  for (const char* p : {"workarea", "xscale", "yscale", "yaltscale", "xaltintercept"})
    EXPECT_EQ(set(c, p, V({1, 2})), kQwiDomain) << p;
  // The scale in force: the engine's first one before any drawing.
  ASSERT_EQ(get(c, "yaltscale"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{0, 10}));
  // Colours: the default stored as black; the pair as fore and back.
  ASSERT_EQ(set(c, "colortitle", I(-2)), 0);
  EXPECT_EQ(engine(c).TitleColour, 0);
  ASSERT_EQ(set(c, "colourgrid", V({0, 0, 255})), 0);
  EXPECT_EQ(read_int(c, "colorgrid"), 0xFF0000);
  ASSERT_EQ(set(c, "colour", V({255, 0, 0, 0, 255, 0})), 0);
  EXPECT_EQ(engine(c).ForeColour, 0x0000FF);
  EXPECT_EQ(engine(c).BackColour, 0x00FF00);
  // Numbers: the bar width truncated, one intercept.
  ASSERT_EQ(set(c, "barwidth", F(55.9)), 0);
  EXPECT_EQ(read_int(c, "barwidth"), 55);
  EXPECT_EQ(set(c, "barwidth", V({1, 2})), kQwiLength);
  EXPECT_EQ(set(c, "xintercept", V({1, 2})), kQwiLength);
  ASSERT_EQ(set(c, "xintercept", F(2.5)), 0);
  EXPECT_EQ(engine(c).XInterceptSet, 2.5);
}

TEST_F(ChartObject, UpdateOffHoldsEveryRepaintUntilItIsOn) {
  QwiWindow* f = open_form("F", 200, 300);
  QwiObj* c = chart();
  const std::vector<uint32_t> lines = port_pixels(f);
  ASSERT_EQ(set(c, "update", I(0)), 0);
  EXPECT_EQ(read_int(c, "update"), 0);
  ASSERT_EQ(set(c, "type", text("bar")), 0);
  ASSERT_EQ(set(c, "colour", V({0, 0, 0, 255, 255, 0})), 0);
  ASSERT_EQ(get(find("F.C.S"), "hide"), 0);
  EXPECT_EQ(port_pixels(f), lines) << "nothing repainted while update is 0";
  ASSERT_EQ(set(c, "update", I(1)), 0);
  EXPECT_EQ(read_int(c, "update"), 1);
  const std::vector<uint32_t> after = port_pixels(f);
  EXPECT_NE(after, lines);
  EXPECT_EQ(form_pixels(f).at(100, 150), 0x00FFFF) << "the new background";
}

TEST_F(ChartObject, PicturesBitmapsAndTheClipboard) {
  open_form("F", 200, 300);
  QwiObj* c = chart();
  ASSERT_EQ(get(c, "bitmap"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{200, 300}));
  const std::vector<int32_t> bitmap = ints(buffer.data());
  std::unique_ptr<TMetafile> metafile = engine(c).GetChartAsMetafile();
  ASSERT_TRUE(metafile && metafile->GetPictureHandle());
  const std::vector<uint8_t>& data = metafile->GetPictureHandle()->data;
  ASSERT_EQ(get(c, "picture"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{uint32_t((data.size() + 3) / 4)}));
  EXPECT_EQ(std::memcmp(buffer.data() + 16, data.data(), data.size()), 0);
  // Too small a result area: 4.
  EXPECT_EQ(c->GetProperty(35, buffer.data(), int32_t(data.size() + 200)), kQwiTooSmall);
  UScrap::ClearData();
  ASSERT_EQ(get(c, "copy"), 0);
  std::vector<uint8_t> clip;
  ASSERT_GT(UScrap::GetData(kScrapFlavorTypePicture, &clip), 0);
  EXPECT_EQ(clip, data);
  // The work area: the plot inside the margins of the last drawing.
  ASSERT_EQ(get(c, "workarea"), 0);
  const std::vector<double> w = got_floats();
  const MChart& e = engine(c);
  EXPECT_EQ(w, (std::vector<double>{double(e.PlotTop), double(e.PlotLeft), double(200 - e.PlotTop - e.PlotBottom),
                                    double(300 - e.PlotLeft - e.PlotRight)}));
  EXPECT_EQ(int(bitmap.size()), 200 * 300);
}

TEST_F(ChartObject, SavingAskingAndPrintingBusy) {
  open_form("F", 200, 300);
  QwiObj* c = chart();
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string pict = dir.file("c.pict"), bmp = dir.file("c.bmp"), png = dir.file("c.png"),
                    named = dir.file("named.png"), asPicture = dir.file("picture.png");
  ASSERT_EQ(set(c, "save", text(pict)), 0);
  EXPECT_GT(std::filesystem::file_size(pict), 512u);
  // 1: a bitmap file, BMP by its name or PNG; a plain name ending in .png
  // asks for PNG too; 0 asks for a picture file whatever the name.
  ASSERT_EQ(set(c, "save", List({text(bmp), I(1)})), 0);
  ASSERT_EQ(set(c, "save", List({text(png), I(1)})), 0);
  ASSERT_EQ(set(c, "save", text(named)), 0);
  ASSERT_EQ(set(c, "save", List({text(asPicture), I(0)})), 0);
  auto starts = [](const std::string& file, std::string_view magic) {
    std::ifstream in(file, std::ios::binary);
    const std::string b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return b.size() > magic.size() && b.starts_with(magic);
  };
  EXPECT_TRUE(starts(bmp, "BM"));
  EXPECT_TRUE(starts(png, "\x89PNG"));
  EXPECT_TRUE(starts(named, "\x89PNG"));
  EXPECT_TRUE(starts(asPicture, std::string(512, '\0')));
  // Every file loads back with the chart's pixels.
  const std::unique_ptr<Graphics::TBitmap> shown = engine(c).GetChartAsBitmap();
  ASSERT_TRUE(shown);
  for (const std::string& file : {pict, bmp, png, named, asPicture}) {
    Graphics::TBitmap loaded(32);
    loaded.LoadFromFile(AnsiString(file));
    EXPECT_EQ(loaded.GetGWorldPtr()->pixmap.pixels, shown->GetGWorldPtr()->pixmap.pixels) << file;
  }
  EXPECT_EQ(set(c, "save", List({text(bmp), I(0), I(1)})), kQwiLength);
  EXPECT_EQ(set(c, "save", text(dir.file("no/folder/c.pict"))), kQwiNoMemory);
  // No name: the dialog asks; cancelled, nothing is written.
  host.ScriptFileDialog(FileDialogReply{false, {}});
  EXPECT_EQ(set(c, "save", raw_text_image(Text())), 0);
  ASSERT_FALSE(host.fileRequests.empty());
  EXPECT_EQ(host.fileRequests.back().name, "Untitled.pict");
  EXPECT_EQ(host.fileRequests.back().filterNames,
            (std::vector<std::string>{"PICT files", "PNG images", "BMP images"}));
  host.ScriptFileDialog(FileDialogReply{true, {dir.file("asked.pict")}});
  EXPECT_EQ(set(c, "save", raw_text_image(Text())), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.file("asked.pict")));
  // Asked for a bitmap file: the dialog offers a PNG name.
  host.ScriptFileDialog(FileDialogReply{false, {}});
  EXPECT_EQ(set(c, "save", List({raw_text_image(Text()), I(1)})), 0);
  EXPECT_EQ(host.fileRequests.back().name, "Untitled.png");
  // A printer in use: 84.
  ASSERT_TRUE(GetChartPrintAccess().LockPrinter());
  EXPECT_EQ(get(c, "print"), kQwiPrinterBusy);
  GetChartPrintAccess().UnlockPrinter();
}

// A print that fails answers 68, the line before the error saying why.
TEST_F(ChartObject, APrintThatFailsSaysWhy) {
  QwiObj* c = chart();
  host.printerAvailable = false;
  sys.error_line.clear();
  EXPECT_EQ(get(c, "print"), kQwiNoMemory);
  EXPECT_EQ(sys.error_line, "the print job could not start: no printer to print to");
  host.printerAvailable = true;
}

TEST_F(ChartObject, ConversionsRoundTripUnderEveryScale) {
  QwiWindow* f = open_form("F", 200, 300);
  QwiObj* c = chart();
  form_pixels(f);
  EXPECT_EQ(set(c, "charttopoint", V({1, 2, 3})), kQwiLength);
  for (int32_t mode = 1; mode <= 6; ++mode) {
    c->scale_mode = mode;
    double xs, ys;
    c->GetObjectScale(&xs, &ys, false);
    for (auto [y, x] : {std::pair{3.0, 1.0}, {4.5, 3.25}, {0.0, 0.0}}) {
      ASSERT_EQ(set(c, "charttopoint", float_image({y, x})), 0);
      const std::vector<double> point = pending_floats();
      EXPECT_EQ(point[0], engine(c).UserYtoPixels(y) / ys);
      ASSERT_EQ(set(c, "pointtochart", float_image({point[0], point[1]})), 0);
      const std::vector<double> back = pending_floats();
      // Within the data extent of a pixel (truncation both ways).
      EXPECT_NEAR(back[0], y, 2 * engine(c).PixelsHeighttoUser(1)) << mode;
      EXPECT_NEAR(back[1], x, 2 * engine(c).PixelsWidthtoUser(1)) << mode;
    }
  }
  c->scale_mode = 5;
  // The alternate axis for the duration of the request only.
  ASSERT_EQ(set(c, "chartalttopoint", V({1, 1})), 0);
  EXPECT_EQ(engine(c).UseAltScale, 0);
  ASSERT_EQ(set(c, "pointtochartalt", V({50, 50})), 0);
  EXPECT_EQ(engine(c).UseAltScale, 0);
}

TEST_F(ChartObject, DrawingsInChartCoordinatesFollowTheAxesInEveryOutput) {
  QwiWindow* f = open_form("F", 200, 300);
  QwiObj* c = chart();
  form_pixels(f);
  // A thick green line at y 4 from x 0 to 4, in data units.
  ASSERT_EQ(draw(c, List({text("scale"), I(7)})), 0);
  ASSERT_EQ(draw(c, List({text("pen"), I(1), I(kGreen), I(5)})), 0);
  ASSERT_EQ(draw(c, List({text("line"), M(2, 2, {4, 0, 4, 4})})), 0);
  EXPECT_EQ(engine(c).Drawing, static_cast<QwiVisbase*>(c)->recorder());
  const int py = engine(c).UserYtoPixels(4), px = engine(c).UserXtoPixels(2);
  const Picture p = form_pixels(f);
  EXPECT_EQ(p.at(py, px), 0x00FF00) << "on the screen";
  ASSERT_EQ(get(c, "bitmap"), 0);
  EXPECT_EQ(ints(buffer.data())[size_t(py) * 300 + size_t(px)], 0x00FF00) << "in the bitmap";
  // 'scale' 7 on anything but a chart is refused.
  EXPECT_EQ(draw(f, List({text("scale"), I(7)})), kQwiDomain);
}

}  // namespace
}  // namespace zolt::test
