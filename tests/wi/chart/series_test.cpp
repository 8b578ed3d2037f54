// The Series object on the off-screen host: a new series' values and looks
// from its place in the chart, value lists and the paired values, markers
// as APL characters, the refused values, marker colours, hiding under
// "update" off, and deleting the object, which leaves the series.
#include <atomic>
#include <cstdlib>
#include <new>

#include "chart/chart.h"
#include "wi/chart/qwi_series.h"
#include "wi/controls/controls_kit.h"

// While gFailAfterSize is not 0, the allocation that follows one of that
// many bytes fails (this program's operator new stands in for the
// library's): what a constructor takes right after a block of its own.
namespace {
std::atomic<std::size_t> gFailAfterSize{0};
std::atomic<bool> gFailNext{false};
}  // namespace

void* operator new(std::size_t n) {
  if (gFailNext.exchange(false)) throw std::bad_alloc();
  if (const std::size_t after = gFailAfterSize.load(); after != 0 && n == after) {
    gFailAfterSize = 0;
    gFailNext = true;
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// The forms that answer null instead take the same road, so that every
// block the deletes below give back came from malloc.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
// What the operator above took from malloc goes back to free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace zolt::test {
namespace {

class SeriesObject : public ControlFixture {
 protected:
  QwiObj* chart() {
    if (!find("F")) open_form("F", 200, 300);
    EXPECT_EQ(make("F.C", "Chart", {text("where"), V({0, 0, 200, 300})}), 0);
    return find("F.C");
  }
  static MChart& engine(QwiObj* o) { return *static_cast<MChart*>(o->control); }
  // The window's pixels as its pending repaints leave them (no full redraw).
  std::vector<uint32_t> port_pixels(QwiWindow* f) {
    Run();
    return f->form()->GetMacPort()->pixmap.pixels;
  }
  // The last result as a matrix of floats.
  std::vector<double> got_matrix() {
    const uint8_t* r = buffer.data();
    const std::vector<uint32_t> s = shape(r);
    size_t n = 1;
    for (uint32_t d : s) n *= d;
    std::vector<double> out(n);
    std::memcpy(out.data(), r + 12 + 4 * s.size(), 8 * n);
    return out;
  }
};

TEST_F(SeriesObject, ANewSeriesTakesItsPlacesLooks) {
  QwiObj* c = chart();
  ASSERT_EQ(make("F.C.A", "Series"), 0);
  ASSERT_EQ(make("F.C.B", "Series"), 0);
  QwiObj* b = find("F.C.B");
  EXPECT_EQ(b->class_number, 52);
  ASSERT_EQ(get(b, "type"), 0);
  EXPECT_EQ(got_text(), "line");
  EXPECT_EQ(read_int(b, "linewidth"), -1);
  EXPECT_EQ(read_int(b, "visible"), 1);
  EXPECT_EQ(read_int(b, "enabled"), 1);
  ASSERT_EQ(get(b, "values"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{2, 0}));
  ASSERT_EQ(engine(c).SeriesList.size(), 2u);
  const MChartSeries& second = *engine(c).SeriesList.back();
  EXPECT_EQ(read_int(b, "colour"), second.Colour);
  EXPECT_NE(read_int(b, "colour"), read_int(find("F.C.A"), "colour"));
  ASSERT_EQ(get(b, "marker"), 0);
  EXPECT_EQ(shape(buffer.data()), second.Marker == kMarkerNone ? std::vector<uint32_t>{0} : std::vector<uint32_t>{});
  // Only a chart holds series; a chart holds nothing else.
  EXPECT_EQ(make("F.S", "Series"), kQwiDomain);
  EXPECT_EQ(make("F.C.B2", "Button"), kQwiDomain);
}

TEST_F(SeriesObject, ValueListsAndValues) {
  chart();
  ASSERT_EQ(make("F.C.S", "Series"), 0);
  QwiObj* s = find("F.C.S");
  ASSERT_EQ(set(s, "yvalues", V({1, 2, 3})), 0);
  ASSERT_EQ(get(s, "closevalues"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{1, 2, 3}));
  ASSERT_EQ(set(s, "yvalues", V({5, 6, 7})), 0);
  ASSERT_EQ(get(s, "values"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(got_matrix(), (std::vector<double>{0, 1, 2, 5, 6, 7}));
  ASSERT_EQ(set(s, "xvalues", V({10, 20})), 0);
  ASSERT_EQ(get(s, "values"), 0);
  EXPECT_EQ(got_matrix(), (std::vector<double>{10, 20, 5, 6}));
  // Both at once from a two-row matrix.
  ASSERT_EQ(set(s, "values", M(2, 2, {1, 2, 30, 40})), 0);
  ASSERT_EQ(get(s, "yvalues"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{30, 40}));
  // Lists: no characters, no matrices of several rows; an empty list.
  EXPECT_EQ(set(s, "highvalues", text("ab")), kQwiDomain);
  EXPECT_EQ(set(s, "lowvalues", M(2, 2, {1, 2, 3, 4})), kQwiRank);
  ASSERT_EQ(set(s, "openvalues", integer_image({})), 0);
  ASSERT_EQ(get(s, "openvalues"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0}));
  // A result area too small for the list: 4.
  EXPECT_EQ(s->GetProperty(216, buffer.data(), 24), kQwiTooSmall);
}

TEST_F(SeriesObject, AnEmptyXListIsAsIfNoneWasGiven) {
  QwiWindow* f = open_form("F", 200, 300);
  QwiObj* c = chart();
  ASSERT_EQ(make("F.C.S", "Series", {text("yvalues"), V({3, 1, 4, 1, 5})}), 0);
  QwiObj* s = find("F.C.S");
  const std::vector<uint32_t> shown = port_pixels(f);
  ASSERT_EQ(set(s, "xvalues", V({10, 20, 30, 40, 50})), 0);
  c->control->Invalidate();
  EXPECT_NE(port_pixels(f), shown);
  // The points go back to their default places, scales and all.
  ASSERT_EQ(set(s, "xvalues", integer_image({})), 0);
  c->control->Invalidate();
  EXPECT_EQ(port_pixels(f), shown);
  ASSERT_EQ(get(s, "xvalues"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0}));
  ASSERT_EQ(get(s, "values"), 0);
  EXPECT_EQ(got_matrix(), (std::vector<double>{0, 1, 2, 3, 4, 3, 1, 4, 1, 5}));
}

TEST_F(SeriesObject, ASeriesTheChartCannotTakeIsNoObject) {
  QwiObj* c = chart();
  MChart& e = engine(c);
  ASSERT_EQ(make("F.C.A", "Series"), 0);
  const size_t count = e.SeriesList.size();
  // The series is made; the chart's list has no room for it.
  gFailAfterSize = sizeof(MChartSeries);
  const int rc = make("F.C.S", "Series");
  const bool failed = gFailAfterSize == 0 && !gFailNext;
  gFailAfterSize = 0;
  gFailNext = false;
  ASSERT_TRUE(failed) << "the list was not asked for room";
  EXPECT_EQ(rc, kQwiNoMemory);
  EXPECT_EQ(find("F.C.S"), nullptr);
  EXPECT_EQ(e.SeriesList.size(), count);
  // With room the same name makes the series.
  ASSERT_EQ(make("F.C.S", "Series"), 0);
  EXPECT_EQ(e.SeriesList.size(), count + 1);
  EXPECT_EQ(static_cast<QwiSeries*>(find("F.C.S"))->series(), e.SeriesList.back().get());
}

TEST_F(SeriesObject, MarkersTypesAndRefusedValues) {
  chart();
  ASSERT_EQ(make("F.C.S", "Series"), 0);
  QwiObj* s = find("F.C.S");
  MChartSeries& series = *engine(find("F.C")).SeriesList.front();
  ASSERT_EQ(set(s, "marker", text("⋄")), 0);
  ASSERT_EQ(get(s, "marker"), 0);
  EXPECT_EQ(Text(buffer.data() + 12, buffer.data() + 13), typed("⋄"));
  EXPECT_EQ(series.Marker, kMarkerDiamond);
  EXPECT_TRUE(series.MarkerSet);
  EXPECT_EQ(set(s, "marker", text("x")), kQwiDomain);
  for (const char* m : {"+", "×", "*", "○", "⌽", "⊖", "∆", "∇", "⋄", "⎕", "↑", "↓", "←", "→"}) {
    ASSERT_EQ(set(s, "marker", text(m)), 0) << m;
    ASSERT_EQ(get(s, "marker"), 0);
    EXPECT_EQ(Text(buffer.data() + 12, buffer.data() + 13), typed(m));
  }
  ASSERT_EQ(set(s, "marker", text("")), 0);
  ASSERT_EQ(get(s, "marker"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0}));
  EXPECT_EQ(series.Marker, kMarkerNone);
  // Types, line types, fill patterns and widths within their ranges.
  ASSERT_EQ(set(s, "type", text("Candle")), 0);
  EXPECT_EQ(series.SeriesType, 6);
  EXPECT_EQ(set(s, "type", text("pie")), kQwiDomain);
  EXPECT_EQ(set(s, "linetype", I(5)), kQwiDomain);
  EXPECT_EQ(set(s, "fillpattern", I(7)), kQwiDomain);
  EXPECT_EQ(set(s, "linewidth", I(0)), kQwiDomain);
  ASSERT_EQ(set(s, "linetype", I(4)), 0);
  EXPECT_TRUE(series.LineTypeSet);
  ASSERT_EQ(set(s, "fillpattern", I(6)), 0);
  EXPECT_TRUE(series.FillPatternSet);
  // Colours: inherit refused, the default kept as it is.
  EXPECT_EQ(set(s, "colour", I(-1)), kQwiDomain);
  ASSERT_EQ(set(s, "colour", I(-2)), 0);
  EXPECT_EQ(read_int(s, "colour"), -2);
  // One marker colour serves both.
  ASSERT_EQ(set(s, "colormarker", I(255)), 0);
  ASSERT_EQ(get(s, "colourmarker"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{255, 255}));
  ASSERT_EQ(set(s, "colormarker", V({255, 65280})), 0);
  EXPECT_EQ(series.MarkerColours[1], 65280);
  EXPECT_EQ(set(s, "colormarker", V({-1, 5})), kQwiDomain);
  // The name.
  ASSERT_EQ(set(s, "caption", text("Sales")), 0);
  EXPECT_EQ(series.Caption, std::optional<std::string>("Sales"));
  ASSERT_EQ(set(s, "caption", integer_image({})), 0);
  EXPECT_FALSE(series.Caption);
}

TEST_F(SeriesObject, HidingWaitsForUpdateAndDeletingLeavesTheSeries) {
  QwiWindow* f = open_form("F", 200, 300);
  QwiObj* c = chart();
  ASSERT_EQ(make("F.C.S", "Series", {text("yvalues"), V({3, 1, 4, 1, 5})}), 0);
  QwiObj* s = find("F.C.S");
  const std::vector<uint32_t> shown = port_pixels(f);
  ASSERT_EQ(set(c, "update", I(0)), 0);
  ASSERT_EQ(get(s, "hide"), 0);
  EXPECT_EQ(read_int(s, "visible"), 0);
  EXPECT_EQ(port_pixels(f), shown) << "nothing repainted while update is 0";
  ASSERT_EQ(set(c, "update", I(1)), 0);
  EXPECT_NE(port_pixels(f), shown);
  ASSERT_EQ(get(s, "show"), 0);
  EXPECT_EQ(port_pixels(f), shown);
  // Deleting the object leaves its series drawn.
  s->DeleteYourself();
  EXPECT_EQ(engine(c).SeriesList.size(), 1u);
  c->control->Invalidate();
  EXPECT_EQ(port_pixels(f), shown);
}

}  // namespace
}  // namespace zolt::test
