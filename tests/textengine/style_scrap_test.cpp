// The style-run record ('styl'): the bytes written for a range, applying a
// record to pasted text, and records from outside that lie about their runs.
#include <random>

#include "textengine/textkit.h"

namespace zolt::test {
namespace {

class StyleScrap : public TextFixture {
 protected:
  // Ten characters in three runs of styles: 3 plain, 2 bold, 5 red at 14
  // points.
  TestTextEdit* TenCharacters() {
    TestTextEdit* te = MakeEdit(300, 80);
    te->Load("0123456789");
    te->SetTextStyle(3, 2, bold);
    te->SetTextFontPointSize(5, 5, 14);
    te->SetTextColour(5, 5, 0x0000FF);
    return te;
  }
  static void Put16(std::vector<uint8_t>& v, int x) {
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
  }
  static void Put32(std::vector<uint8_t>& v, int32_t x) {
    Put16(v, int(uint32_t(x) >> 16));
    Put16(v, x & 0xFFFF);
  }
  static void PutRun(std::vector<uint8_t>& v, int32_t offset, int font, int face, int size, RGBColor c) {
    Put32(v, offset);
    Put16(v, 15);  // line height and ascent: not used when applied
    Put16(v, 12);
    Put16(v, font);
    v.push_back(uint8_t(face));
    v.push_back(0);
    Put16(v, size);
    Put16(v, c.red);
    Put16(v, c.green);
    Put16(v, c.blue);
  }
};

TEST_F(StyleScrap, TheRecordOfARange) {
  TestTextEdit* te = TenCharacters();
  const int font = MonoFont();
  const int h = te->GetLineHeight(0);
  const int a12 = te->Style(0).fontInfo.ascent, a14 = te->Style(te->CharStyle(5)).fontInfo.ascent;
  const std::vector<uint8_t> expected = {
      0x00, 0x03,                                                      // three runs
      0, 0, 0, 0, 0, uint8_t(h), 0, uint8_t(a12), uint8_t(font >> 8), uint8_t(font), 0x00, 0x00,
      0x00, 12, 0, 0, 0, 0, 0, 0,                                      // plain 12, black
      0, 0, 0, 3, 0, uint8_t(h), 0, uint8_t(a12), uint8_t(font >> 8), uint8_t(font), 0x01, 0x00,
      0x00, 12, 0, 0, 0, 0, 0, 0,                                      // bold 12, black
      0, 0, 0, 5, 0, uint8_t(h), 0, uint8_t(a14), uint8_t(font >> 8), uint8_t(font), 0x00, 0x00,
      0x00, 14, 0xFF, 0xFF, 0, 0, 0, 0,                                // plain 14, red
  };
  const std::vector<uint8_t> record = te->MakeScrapHandle(0, 10);
  EXPECT_EQ(record.size(), 62u);
  EXPECT_EQ(record, expected);
  // A range inside: offsets from its start; a range past the end is cut.
  const std::vector<uint8_t> inner = te->MakeScrapHandle(4, 100);
  ASSERT_EQ(inner.size(), 42u);
  EXPECT_EQ(inner[5], 0);
  EXPECT_EQ(inner[25], 1);
  EXPECT_TRUE(te->MakeScrapHandle(10, 5).empty());
  EXPECT_EQ(te->MakeScrapHandle(-3, 1).size(), 22u);
}

TEST_F(StyleScrap, EqualStylesAtTwoIndexesStayTwoRuns) {
  TestTextEdit* te = MakeEdit(200, 60);
  te->Load("abcd");
  const int copy = te->AppendStyleCopy(0);
  te->SetStyles(2, {uint16_t(copy), uint16_t(copy)});
  const std::vector<uint8_t> record = te->MakeScrapHandle(0, 4);
  ASSERT_EQ(record.size(), 42u);
  // The two runs differ only in their offsets.
  EXPECT_EQ(record[25], 2);
  EXPECT_TRUE(std::equal(record.begin() + 6, record.begin() + 22, record.begin() + 26));
}

TEST_F(StyleScrap, ApplyingARecordToPastedText) {
  TestTextEdit* te = MakeEdit(400, 80);
  te->Load("0123456789012345678901234567890123456789");
  std::vector<uint8_t> record;
  Put16(record, 2);
  PutRun(record, 0, MonoFont(), bold, 12, kBlackColor);
  PutRun(record, 4, MonoFont(), italic, 18, RGBColor{0, 0xFFFF, 0});
  te->mInsertionPoint = 30;
  te->ApplyTextStyleFromScrap(record, 20, 10);
  for (int i = 0; i < 40; ++i) {
    const int face = i >= 20 && i < 24 ? bold : i >= 24 && i < 30 ? italic : 0;
    EXPECT_EQ(te->GetTextStyle(i), face) << i;
  }
  EXPECT_EQ(te->GetTextFontPointSize(29), 18);
  EXPECT_EQ(te->GetTextColour(24), 0x00FF00u);
  // The character before the caret was restyled: the typing style follows.
  EXPECT_EQ(te->Style(te->CurrentStyle()).face, italic);
  EXPECT_FALSE(te->UniformStyle() && te->GetLineHeight(0) == te->Style(0).Height());
  // Written back, the same runs.
  const std::vector<uint8_t> again = te->MakeScrapHandle(20, 10);
  ASSERT_EQ(again.size(), record.size());
  EXPECT_EQ(again[1], 2);
  EXPECT_EQ(again[2 + 20 + 3], 4);
  EXPECT_EQ(again[2 + 20 + 10], italic);
}

TEST_F(StyleScrap, RecordsThatLieAboutTheirRuns) {
  TestTextEdit* te = MakeEdit(400, 80);
  te->Load("0123456789012345678901234567890123456789");
  std::vector<uint8_t> record;
  // Claims 1000 runs, holds three: one at a negative offset, one before the
  // run before it.
  Put16(record, 1000);
  PutRun(record, 0, MonoFont(), bold, 12, kBlackColor);
  PutRun(record, -5, MonoFont(), italic, 12, kBlackColor);
  PutRun(record, 6, MonoFont(), underline, 12, kBlackColor);
  record.push_back(0xEE);  // a stray byte
  te->ApplyTextStyleFromScrap(record, 10, 10);
  for (int i = 0; i < 40; ++i) {
    const int face = i >= 10 && i < 16 ? bold : i >= 16 && i < 20 ? underline : 0;
    EXPECT_EQ(te->GetTextStyle(i), face) << i;
  }
  // Out of order.
  record.clear();
  Put16(record, 3);
  PutRun(record, 0, MonoFont(), bold, 12, kBlackColor);
  PutRun(record, 8, MonoFont(), italic, 12, kBlackColor);
  PutRun(record, 3, MonoFont(), underline, 12, kBlackColor);
  te->ApplyTextStyleFromScrap(record, 0, 10);
  EXPECT_EQ(te->GetTextStyle(7), bold);
  EXPECT_EQ(te->GetTextStyle(9), italic);
  // Too short to hold a count, no runs, nothing to style: no change.
  const std::vector<uint8_t> before = te->MakeScrapHandle(0, 40);
  te->ApplyTextStyleFromScrap(std::span<const uint8_t>(record.data(), 1), 0, 10);
  te->ApplyTextStyleFromScrap(std::vector<uint8_t>{0, 0}, 0, 10);
  te->ApplyTextStyleFromScrap(record, 0, 0);
  EXPECT_EQ(te->MakeScrapHandle(0, 40), before);
  // A range past the end of the text is cut at the end.
  te->ApplyTextStyleFromScrap(record, 35, 100);
  EXPECT_EQ(te->TextLength(), 40);
}

// Random records from the clipboard or a file: never a style index beyond
// the table, never a character outside the range touched.
TEST_F(StyleScrap, RandomRecords) {
  TestTextEdit* te = MakeEdit(300, 80);
  te->Load(std::string(64, 'x'));
  std::mt19937 rng(115);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> record(rng() % 120);
    for (auto& b : record) b = uint8_t(rng());
    if (record.size() >= 2 && round % 2) record[0] = 0, record[1] = uint8_t(rng() % 8);
    const int start = int(rng() % 70) - 3, count = int(rng() % 40) - 2;
    const std::vector<uint8_t> outside = te->MakeScrapHandle(0, std::max(start, 0));
    te->ApplyTextStyleFromScrap(record, start, count);
    for (int i = 0; i < te->TextLength(); ++i) ASSERT_LT(te->CharStyle(i), te->StyleCount());
    if (start > 0) {
      ASSERT_EQ(te->MakeScrapHandle(0, start), outside) << round;
    }
  }
}

}  // namespace
}  // namespace zolt::test
