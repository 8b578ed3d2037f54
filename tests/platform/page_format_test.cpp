// Page formats: the page and paper rectangles in each orientation, the
// flattened form read back, refused when it is no page format, and a
// bounded random loop over damaged and random bytes (the form comes from the
// page-setup file).
#include <gtest/gtest.h>

#include <random>

#include "platform/page_format.h"

namespace zolt {
namespace {

TEST(PageFormat, RectanglesFollowTheOrientation) {
  PMPageFormat f;
  f.paperWidth = 612;
  f.paperHeight = 792;
  f.marginTop = 10;
  f.marginLeft = 20;
  f.marginBottom = 30;
  f.marginRight = 40;
  // Margins come off the paper on both axes: 612 - 20 - 40 = 552 across and 792 - 10 - 30 = 752
  // down.
  EXPECT_EQ(PMGetAdjustedPageRect(f), MakeRect(0, 0, 552, 752));
  // The page's top left corner is the origin, so the paper starts at minus the left and top
  // margins and ends at 612 - 20 = 592 and 792 - 10 = 782.
  EXPECT_EQ(PMGetAdjustedPaperRect(f), MakeRect(-20, -10, 592, 782));
  for (PMOrientation o : {kPMLandscape, kPMReverseLandscape}) {
    f.orientation = o;
    EXPECT_TRUE(IsLandscape(o));
    // Turning swaps the paper's sides but not the margins: left and right still come off the
    // width, now 792 - 60 = 732, and top and bottom off the height, 612 - 40 = 572.
    EXPECT_EQ(PMGetAdjustedPageRect(f), MakeRect(0, 0, 732, 572));
  }
  f.orientation = kPMReversePortrait;
  EXPECT_FALSE(IsLandscape(f.orientation));
  EXPECT_EQ(OrientedPaperWidth(f), 612);
}

TEST(PageFormat, TheFlattenedFormReadsBackAndBadFormsAreRefused) {
  PMPageFormat f;
  f.paperName = "na_letter";
  f.paperWidth = 612;
  f.paperHeight = 792;
  f.orientation = kPMReverseLandscape;
  f.marginLeft = 12.5;
  std::vector<uint8_t> flat = PMFlattenPageFormat(f);
  // 31 bytes besides the name, then one for each of the nine characters of "na_letter".
  EXPECT_EQ(flat.size(), 31u + 9u);
  EXPECT_EQ(std::string(flat.begin(), flat.begin() + 4), "ZPF1");
  PMPageFormat back;
  ASSERT_TRUE(PMUnflattenPageFormat(flat, back));
  EXPECT_EQ(back, f);

  // True when the bytes are rejected; it also checks that a failed read leaves the name already in
  // the output alone.
  auto refused = [&](std::vector<uint8_t> bytes) {
    PMPageFormat out;
    out.paperName = "kept";
    bool ok = PMUnflattenPageFormat(bytes, out);
    EXPECT_EQ(out.paperName, "kept");
    return !ok;
  };
  EXPECT_TRUE(refused({}));
  EXPECT_TRUE(refused(std::vector<uint8_t>(flat.begin(), flat.end() - 1)));  // short name
  auto extra = flat;
  extra.push_back(0);
  EXPECT_TRUE(refused(extra));
  auto magic = flat;
  magic[3] = '2';
  EXPECT_TRUE(refused(magic));
  auto orientation = flat;
  orientation[5] = 5;
  EXPECT_TRUE(refused(orientation));
  PMPageFormat wide = f;
  // The margins add up to 900, more than the 792 points that lie across in landscape.
  wide.marginLeft = 500;
  wide.marginRight = 400;  // nothing left of 792 points across
  EXPECT_TRUE(refused(PMFlattenPageFormat(wide)));
  PMPageFormat negative = f;
  negative.marginTop = -1;
  EXPECT_TRUE(refused(PMFlattenPageFormat(negative)));
  PMPageFormat huge = f;
  huge.paperHeight = 20000;
  EXPECT_TRUE(refused(PMFlattenPageFormat(huge)));
  PMPageFormat odd = f;
  odd.paperName = "a b";
  EXPECT_TRUE(refused(PMFlattenPageFormat(odd)));
}

TEST(PageFormat, RandomBytesAreReadSafely) {
  // The fixed seed lets a failing round be repeated.
  std::mt19937 rng(1134);
  std::vector<uint8_t> good = PMFlattenPageFormat(PMPageFormat{});
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::vector<uint8_t> bytes = good;
    // Every fourth round is pure noise of 0 to 63 bytes; the others damage one to four bytes of a
    // good form, so that some get past the first checks.
    if (round % 4 == 0) {
      bytes.resize(rng() % 64);
      for (auto& b : bytes) b = uint8_t(rng());
    } else {
      for (int k = 0, n = 1 + int(rng() % 4); k < n; ++k) bytes[rng() % bytes.size()] = uint8_t(rng());
      if (rng() % 8 == 0) bytes.resize(rng() % (bytes.size() + 8), uint8_t(rng()));
    }
    PMPageFormat out;
    if (!PMUnflattenPageFormat(bytes, out)) continue;
    ++accepted;
    ASSERT_TRUE(IsValidPageFormat(out));
    Rect page = PMGetAdjustedPageRect(out);
    ASSERT_GT(RectWidth(page), 0);
    ASSERT_GT(RectHeight(page), 0);
    PMPageFormat again;
    ASSERT_TRUE(PMUnflattenPageFormat(PMFlattenPageFormat(out), again));
    ASSERT_EQ(again, out);
  }
  // Without this the loop would pass even if every input were refused and the checks above never
  // ran.
  EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace zolt
