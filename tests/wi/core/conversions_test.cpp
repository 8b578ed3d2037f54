// The conversions the window-interface classes share (bitmaps as packed
// colours, edit-control texts and selections, string lists, captions) and
// the system object's clipboard and desktop-document properties.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <random>

#include "forms/ansi_string.h"
#include "forms/graphic.h"
#include "forms/string_list.h"
#include "host/arg_helpers.h"
#include "platform/offscreen_host.h"
#include "platform/scrap.h"
#include "textengine/rich_edit.h"
#include "wi/core/qwi_conversions.h"
#include "wi/qwi_support.h"

namespace zolt::test {
namespace {

class Conversions : public WiFixture {
 protected:
  void SetUp() override {
    WiFixture::SetUp();
    SetCurrentHost(&host);
    UScrap::ClearData();
  }
  void TearDown() override {
    UScrap::ClearData();
    SetCurrentHost(nullptr);
    WiFixture::TearDown();
  }
  OffscreenHost host;
};

Image boolean_matrix(uint32_t rows, uint32_t cols, uint32_t bits) {
  Image m = boolean_rows_image({bits});
  img::wr32(m.data() + 12, rows);
  img::wr32(m.data() + 16, cols);
  return m;
}

// Floats become ints only inside their range: checked ones refuse what lies
// outside, pixels to draw at are held at the limit.
TEST(FloatConversions, TheRangeIsCheckedBeforeTheFloatIsConverted) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  struct Case {
    double v;
    bool whole;
    int32_t whole_value;
    bool pixel;
    int32_t pixel_value, drawn;
  } cases[] = {
      {2.9, true, 2, true, 2, 2},
      {-2.9, true, -2, true, -2, -2},
      {2147483647.5, true, 2147483647, false, 0, kPixelLimit},
      {2147483648.0, false, 0, false, 0, kPixelLimit},
      {-2147483648.9, true, INT32_MIN, false, 0, -kPixelLimit},
      {-2147483649.0, false, 0, false, 0, -kPixelLimit},
      {double(kPixelLimit) + 0.5, true, kPixelLimit, true, kPixelLimit, kPixelLimit},
      {double(kPixelLimit) + 1, true, kPixelLimit + 1, false, 0, kPixelLimit},
      {-1e300, false, 0, false, 0, -kPixelLimit},
      {inf, false, 0, false, 0, kPixelLimit},
      {nan, false, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t out = 12345;
    EXPECT_EQ(truncated_int(c.v, out), c.whole) << c.v;
    if (c.whole) {
      EXPECT_EQ(out, c.whole_value) << c.v;
    }
    out = 12345;
    EXPECT_EQ(pixel_count(c.v, out), c.pixel) << c.v;
    if (c.pixel) {
      EXPECT_EQ(out, c.pixel_value) << c.v;
    }
    EXPECT_EQ(pixels(c.v), c.drawn) << c.v;
  }
}

TEST_F(Conversions, BitmapsTakeAndGiveMatricesOfPackedColours) {
  Graphics::TBitmap bitmap(32);
  // Colours: each pixel its packed colour, back unchanged.
  const std::vector<int32_t> colours = {0x0000FF, 0x00FF00, 0xFF0000, 0x123456, 0xFFFFFF, 2};
  ASSERT_EQ(get_bitmap_from_apl_data(&bitmap, integer_matrix_image(2, 3, colours).data()), 0);
  EXPECT_EQ(int(bitmap.Height), 2);
  EXPECT_EQ(int(bitmap.Width), 3);
  PixMapHandle pm = GetGWorldPixMap(bitmap.GetGWorldPtr());
  EXPECT_EQ(pm->at(0, 0), 0xFF0000u);  // red in the low byte is the pixel's red
  ASSERT_EQ(return_apl_data_from_bitmap(buffer.data(), &bitmap, 4096), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(ints(buffer.data()), colours);
  // The result must be smaller than the space.
  EXPECT_EQ(return_apl_data_from_bitmap(buffer.data(), &bitmap, 2 * 3 * 4 + 20), kQwiTooSmall);
  EXPECT_EQ(return_apl_data_from_bitmap(buffer.data(), &bitmap, 2 * 3 * 4 + 21), 0);
  // Only 0 and 1, as integers or booleans: white for 1, black for 0.
  const std::vector<int32_t> white_black = {0xFFFFFF, 0, 0, 0xFFFFFF};
  ASSERT_EQ(get_bitmap_from_apl_data(&bitmap, integer_matrix_image(2, 2, {1, 0, 0, 1}).data()), 0);
  ASSERT_EQ(return_apl_data_from_bitmap(buffer.data(), &bitmap, 4096), 0);
  EXPECT_EQ(ints(buffer.data()), white_black);
  ASSERT_EQ(get_bitmap_from_apl_data(&bitmap, boolean_matrix(2, 2, 0x90000000u).data()), 0);
  ASSERT_EQ(return_apl_data_from_bitmap(buffer.data(), &bitmap, 4096), 0);
  EXPECT_EQ(ints(buffer.data()), white_black);
  // Refusals.
  EXPECT_EQ(get_bitmap_from_apl_data(&bitmap, integer_image({1, 2}).data()), kQwiRank);
  EXPECT_EQ(get_bitmap_from_apl_data(&bitmap, float_matrix_image(1, 1, {0.5}).data()), kQwiDomain);
  EXPECT_EQ(get_bitmap_from_apl_data(nullptr, integer_matrix_image(1, 1, {0}).data()), kQwiNoMemory);
  EXPECT_EQ(return_apl_data_from_bitmap(buffer.data(), nullptr, 4096), kQwiNoMemory);
}

TEST_F(Conversions, EditTextsAndSelections) {
  TRichEdit edit(static_cast<TComponent*>(nullptr));
  edit.SetTextBuf("ab\rcd");
  // The whole text, its line ends as carriage returns.
  ASSERT_EQ(qwi_edit_return_text(&edit, buffer.data(), 4096, false), 0);
  EXPECT_EQ(chars(buffer.data()), "ab\rcd");
  EXPECT_EQ(qwi_edit_return_text(&edit, buffer.data(), 16 + 4, false), kQwiTooSmall);
  // The selection: start and length, the length's sign bit cleared.
  ASSERT_EQ(qwi_edit_set_selection(&edit, integer_image({1, 1}).data()), 0);
  ASSERT_EQ(qwi_edit_return_selection(&edit, buffer.data()), 0);
  EXPECT_EQ(ints(buffer.data()), (std::vector<int32_t>{1, 1}));
  ASSERT_EQ(qwi_edit_return_text(&edit, buffer.data(), 4096, true), 0);
  EXPECT_EQ(chars(buffer.data()), "b");
  ASSERT_EQ(qwi_edit_set_selection(&edit, integer_image({3}, true).data()), 0);
  ASSERT_EQ(qwi_edit_return_selection(&edit, buffer.data()), 0);
  EXPECT_EQ(ints(buffer.data()), (std::vector<int32_t>{3, 0}));
  EXPECT_EQ(qwi_edit_set_selection(&edit, integer_image({1, 2, 3}).data()), kQwiLength);
  // Texts in: characters only, a matrix of one row.
  ASSERT_EQ(qwi_edit_set_text(&edit, text("xyz").data(), false), 0);
  EXPECT_STREQ(edit.Text.c_str(), "xyz");
  ASSERT_EQ(qwi_edit_set_selection(&edit, integer_image({1, 1}).data()), 0);
  ASSERT_EQ(qwi_edit_set_text(&edit, text("Q").data(), true), 0);
  EXPECT_STREQ(edit.Text.c_str(), "xQz");
  EXPECT_EQ(qwi_edit_set_text(&edit, integer_image({1}).data(), false), kQwiDomain);
  Image two_rows = raw_text_image(typed("abcd"));
  two_rows.resize(20 + 4, 0);
  img::wr32(two_rows.data() + 4, uint32_t(two_rows.size()));
  img::wr16(two_rows.data() + 10, 8);
  img::wr32(two_rows.data() + 12, 2);
  img::wr32(two_rows.data() + 16, 2);
  std::memcpy(two_rows.data() + 20, typed("abcd").data(), 4);
  EXPECT_EQ(qwi_edit_set_text(&edit, two_rows.data(), false), kQwiRank);
}

// Texts written straight into the result area are byte for byte the image
// the general road builds (the text without its line feeds, translated, then
// copied), and refused alike when the area is short.
TEST(TranslatedTexts, WrittenInPlaceEqualTheImageOfTheGeneralRoad) {
  std::mt19937 random(20261214);
  std::vector<uint8_t> fast(4096), general(4096);
  for (int round = 0; round < 2000; ++round) {
    std::string font_text(random() % 300, '\0');
    for (char& c : font_text) c = random() % 4 == 0 ? '\n' : char(random() % 256);
    std::string without_feeds;
    std::copy_if(font_text.begin(), font_text.end(), std::back_inserter(without_feeds), [](char c) { return c != '\n'; });
    const int32_t space = int32_t(random() % 400);
    std::fill(fast.begin(), fast.end(), 0xEE);
    std::fill(general.begin(), general.end(), 0xEE);
    const int got = put_translated_text(font_text, fast.data(), space);
    ASSERT_EQ(got, put_image(translated_text_image(without_feeds), general.data(), space)) << round;
    ASSERT_EQ(fast, general) << round;
  }
}

TEST_F(Conversions, ListsAndCaptions) {
  TStrings list;
  ASSERT_EQ(return_nest_of_tstrings(&list, buffer.data(), 4096), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0}));
  EXPECT_EQ(return_nest_of_tstrings(nullptr, buffer.data(), 4096), 0);
  list.Add(AnsiString("one"));
  list.Add(AnsiString("two"));
  ASSERT_EQ(return_nest_of_tstrings(&list, buffer.data(), 4096), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{2}));
  EXPECT_EQ(chars(item(buffer.data(), 1)), "two");
  EXPECT_EQ(return_nest_of_tstrings(&list, buffer.data(), 30), kQwiTooSmall);
  std::string caption;
  struct Case {
    const char* given;
    const char* shown;
  };
  for (const Case& c : {Case{"&File", "File"}, Case{"A&&B", "A&B"}, Case{"&&&x&", "&x"}, Case{"", ""}}) {
    ASSERT_EQ(get_translated_caption(text(c.given).data(), caption, 63), 0) << c.given;
    EXPECT_EQ(caption, c.shown) << c.given;
  }
  EXPECT_EQ(get_translated_caption(text(std::string(70, 'x')).data(), caption, 63), kQwiLength);
}

TEST_F(Conversions, TheSystemObjectReadsAndWritesTheClipboard) {
  // Text, in the font code on the clipboard.
  ASSERT_EQ(sys.SetProperty(0, text("Hi there").data()), 0);
  ASSERT_EQ(sys.GetProperty(0, buffer.data(), 4096), 0);
  EXPECT_EQ(chars(buffer.data()), "hi there");
  // Unicode text: one integer per 16-bit unit.
  ASSERT_EQ(sys.SetProperty(170, text("A⍴").data()), 0);
  ASSERT_EQ(sys.GetProperty(170, buffer.data(), 4096), 0);
  EXPECT_EQ(ints(buffer.data()), (std::vector<int32_t>{0x41, 0x2374}));
  ASSERT_EQ(sys.SetProperty(170, integer_image({0x10041, 66}).data()), 0);
  ASSERT_EQ(sys.GetProperty(170, buffer.data(), 4096), 0);
  EXPECT_EQ(ints(buffer.data()), (std::vector<int32_t>{0x41, 66}));
  EXPECT_EQ(sys.SetProperty(170, float_image({1.5}).data()), kQwiDomain);
  // A picture's bytes travel as integers, unchanged.
  ASSERT_EQ(sys.SetProperty(35, integer_image({1, -2, 0x7FFFFFFF}).data()), 0);
  ASSERT_EQ(sys.GetProperty(35, buffer.data(), 4096), 0);
  EXPECT_EQ(ints(buffer.data()), (std::vector<int32_t>{1, -2, 0x7FFFFFFF}));
  EXPECT_EQ(sys.GetProperty(35, buffer.data(), 16 + 11), kQwiTooSmall);
  // A bitmap goes to the clipboard as a picture and comes back as colours.
  const std::vector<int32_t> colours = {0x0000FF, 0x00FF00, 0xFF0000, 0x808080};
  ASSERT_EQ(sys.SetProperty(75, integer_matrix_image(2, 2, colours).data()), 0);
  ASSERT_EQ(sys.GetProperty(75, buffer.data(), 4096), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{2, 2}));
  EXPECT_EQ(ints(buffer.data()), colours);
  EXPECT_EQ(sys.SetProperty(75, boolean_matrix(1, 1, 0).data()), kQwiDomain);
  // No picture: the empty matrix.
  UScrap::ClearData();
  ASSERT_EQ(sys.GetProperty(75, buffer.data(), 4096), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0, 0}));
  // Without documents from the desktop, file and action are empty.
  ASSERT_EQ(sys.GetProperty(18, buffer.data(), 4096), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0}));
  ASSERT_EQ(sys.GetProperty(20, buffer.data(), 4096), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0}));
}

}  // namespace
}  // namespace zolt::test
