// A whole text file loaded into a rich edit: laid out before it replaces
// the old text, it leaves the text, styles, paragraphs, lines, image,
// selection and events that the load laid out as it goes in leaves; an
// interrupt during that layout ends the load with everything as it was.
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/tempdir.h"
#include "support/watched_child.h"
#include "textengine/apl_rich_edit.h"
#include "textengine/font_text.h"
#include "textengine/style_side_file.h"
#include "textengine/textkit.h"

// The address sanitizer's quarantine of freed memory (256 MB unless told)
// would count in the peaks that tests here bound: kept small.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }

namespace zolt::test {
namespace {

class LoadingEdit : public MRichEdit {
 public:
  using MRichEdit::MRichEdit;
  using MTextEdit::mCharStyles;
  using MTextEdit::mLineOffsets;
  using MTextEdit::mLineStarts;
  using MTextEdit::mLineWidths;
  using MTextEdit::mMeasuredCharacters;
  using MTextEdit::mParaIndex;
  using MTextEdit::mPreparedTaken;
  using MTextEdit::sGeneralWrapScan;
  using MTextEdit::sNoLinesAhead;

  // Everything a load may change, in one list.
  std::vector<int64_t> State() {
    std::vector<int64_t> s;
    auto put = [&](auto... v) { (s.push_back(int64_t(v)), ...); };
    put(TextLength(), StyleCount(), CurrentStyle(), UniformStyle(), LastParagraph(), LineCount(), MTextEdit::SelStart(), MTextEdit::SelEnd(),
        InsertionPoint(), IsModified(), GetLineCountWithCR(), MonoSpaced(), ParaFormatCount());
    for (int32_t i = 0; i < TextLength(); ++i) put(uint8_t(MTextEdit::Text()[std::size_t(i)]), CharStyle(i));
    for (int32_t i = 0; i < StyleCount(); ++i) {
      const StyleInfo& st = Style(i);
      put(st.fontNumber, st.pointSize, st.face, st.windowsColour, st.protectedText, st.Height());
    }
    for (int32_t i = 0; i <= LastParagraph(); ++i) put(mParaIndex[i]);
    for (int32_t i = 0; i <= LineCount(); ++i) put(mLineStarts[i], mLineOffsets[i]);
    for (int32_t i = 0; i < LineCount(); ++i) put(mLineWidths[i]);
    SDimension32 image;
    GetImageSize(image);
    SPoint32 scrolled;
    GetScrollPosition(scrolled);
    put(image.width, image.height, scrolled.h, scrolled.v);
    return s;
  }
  int32_t LastParagraph() const { return mLastParagraph; }
};

class LoadEvents : public TObject {
 public:
  void Change(TObject*) { log.push_back("change"); }
  void Selection(TObject*) { log.push_back("selection"); }
  std::vector<std::string> log;
};

// A style-run record ('styl') of runs at the offsets given, each in a
// random font of the two, face, size and colour.
std::vector<uint8_t> LoadStyleRecord(const std::vector<int32_t>& offsets, std::mt19937& rng) {
  int16_t sans = 0;
  GetFNum(kSystemFontName, &sans);
  std::vector<uint8_t> r{uint8_t(offsets.size() >> 8), uint8_t(offsets.size())};
  auto put16 = [&](int32_t v) {
    r.push_back(uint8_t(v >> 8));
    r.push_back(uint8_t(v));
  };
  for (int32_t offset : offsets) {
    put16(offset >> 16);
    put16(offset & 0xFFFF);
    put16(12);
    put16(9);
    put16(rng() % 2 ? sans : MonoFont());
    r.push_back(uint8_t(rng() % 8));
    r.push_back(0);
    put16(9 + int32_t(rng() % 12));
    for (int k = 0; k < 3; ++k) put16(int32_t(rng() % 3) * 0x7FFF);
  }
  return r;
}

class Loads : public ::testing::Test {
 protected:
  void SetUp() override { SetCurrentHost(&host); }
  void TearDown() override {
    delete window;
    LoadingEdit::sNoLinesAhead = false;
    LoadingEdit::sGeneralWrapScan = false;
    SetCurrentHost(nullptr);
  }
  // A pane made and filled as the seed says: its size, font, wrap, hanging
  // indent, tab stop, old text with styles and alignments, and the caret
  // (with the typing style of the text there).
  LoadingEdit* Make(unsigned seed) {
    delete window;
    std::mt19937 rng(seed);
    SWindowInfo info;
    info.bounds = MakeRect(20, 20, 620, 420);
    window = new LWindow(info, nullptr);
    window->Show();
    edit = new LoadingEdit(static_cast<TComponent*>(nullptr));
    edit->PutInside(window, false);
    edit->ResizeFrameTo(int16_t(120 + rng() % 400), int16_t(80 + rng() % 300), false);
    edit->Show();
    window->Activate();
    TextTraitsRecord traits = TestTraits(int16_t(9 + rng() % 8));
    if (rng() % 3 != 0) GetFNum(kSystemFontName, &traits.fontNumber);
    edit->SetAllTextToFont(traits);
    edit->WordWrap = rng() % 4 != 0;
    edit->SetHangingIndent(int(rng() % 3));
    edit->SetTabStop(1 + int(rng() % 8));
    edit->SetTextBuf(Pieces(rng, int(rng() % 40), false).c_str());
    const int n = edit->TextLength() + 1;
    edit->SetTextStyle(int(rng() % n), int(rng() % n), int(rng() % 8));
    edit->SetTextColour(int(rng() % n), int(rng() % n), 0x0000FF);
    edit->SetTextFontPointSize(int(rng() % n), int(rng() % n), 9 + int(rng() % 12));
    edit->SetParagraphAlignment(int(rng() % n), int(rng() % n), std::array{kAlignLeft, kAlignRight, kAlignCentre}[rng() % 3]);
    edit->SetParagraphLeftIndent(int(rng() % n), int(rng() % n), int(rng() % 20));
    edit->SetInsertionPoint(int(rng() % n), true);
    edit->SetProperty_Modified(false);
    edit->OnChange = NotifyEventHandler(&events, &LoadEvents::Change);
    edit->OnSelectionChange = NotifyEventHandler(&events, &LoadEvents::Selection);
    events.log.clear();
    return edit;
  }
  // Random pieces of text: words, blanks, tabs, punctuation, APL symbols,
  // long words, now and then a word longer than most lines (40 to 400
  // letters), and (as UTF-8 for a file) line ends of every kind, else in
  // the font code with CRs.
  static std::string Pieces(std::mt19937& rng, int count, bool utf8) {
    const char* pieces[] = {"a",    "W",  "il",   " ",      "  ",  "\t",     ".",  ",", "word", "AVATAR", "x y",
                            "fi",   "Tj", "$_9",  "\u2373", "\u2374\u2218", "longerwordwithoutanybreaksinit",
                            "\n",   "\r", "\r\n", "\n\n"};
    std::string out;
    for (int k = 0; k < count; ++k) {
      if (rng() % 40 == 0) {
        for (int n = 40 + int(rng() % 361); n > 0; --n) out += char((rng() % 2 ? 'a' : 'A') + rng() % 26);
        continue;
      }
      out += pieces[rng() % std::size(pieces)];
    }
    if (utf8) return out;
    const std::vector<uint8_t> f = UTF8ToFontText(out);
    return std::string(f.begin(), f.end());
  }
  // A file of text made from the seed, with a side file of style runs for
  // some seeds; its length in characters.
  int32_t WriteFile(unsigned seed, int pieces) {
    std::mt19937 rng(seed);
    const std::string utf8 = Pieces(rng, pieces, true);
    std::ofstream(path, std::ios::binary) << utf8;
    const auto length = int32_t(UTF8ToFontText(utf8).size());
    std::remove(StyleSideFilePath(path).c_str());
    if (rng() % 2 && length > 0) {
      std::vector<int32_t> offsets{0};
      for (int k = int(rng() % 12); k > 0; --k) offsets.push_back(offsets.back() + int32_t(rng() % 60));
      EXPECT_TRUE(WriteStyleSideFile(StyleSideFilePath(path), uint32_t(length), LoadStyleRecord(offsets, rng)));
    }
    return length;
  }
  bool Styled() { return std::ifstream(StyleSideFilePath(path)).good(); }

  OffscreenHost host;
  LWindow* window = nullptr;
  LoadingEdit* edit = nullptr;
  LoadEvents events;
  TempDir dir;
  std::string path = dir.path() + "/text.txt";
};

// The same load into three panes made alike: one lays the text out ahead,
// the others as it goes in, one of them finding each line's end by the
// character-by-character scan; all they hold and every event they gave are
// the same, and the first took its lines from the layout ahead.
TEST_F(Loads, ALoadLaidOutAheadLeavesWhatALoadLaidOutAsItGoesInLeaves) {
  for (unsigned round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int32_t length = WriteFile(round * 7 + 1, 20 + int(round % 6) * 150);
    const bool styled = Styled();

    Make(round);
    ASSERT_EQ(edit->LoadFromFile(path), MRichEdit::kLoaded);
    const std::vector<int64_t> ahead = edit->State();
    const std::vector<std::string> aheadEvents = events.log;
    if (length > 0) {
      EXPECT_EQ(edit->mPreparedTaken, styled ? 2 : 1);
    }

    Make(round);
    LoadingEdit::sNoLinesAhead = true;
    ASSERT_EQ(edit->LoadFromFile(path), MRichEdit::kLoaded);
    LoadingEdit::sNoLinesAhead = false;
    EXPECT_EQ(edit->mPreparedTaken, 0);
    ASSERT_EQ(edit->TextLength(), length);
    EXPECT_EQ(edit->State(), ahead);
    EXPECT_EQ(events.log, aheadEvents);

    Make(round);
    LoadingEdit::sNoLinesAhead = LoadingEdit::sGeneralWrapScan = true;
    ASSERT_EQ(edit->LoadFromFile(path), MRichEdit::kLoaded);
    LoadingEdit::sNoLinesAhead = LoadingEdit::sGeneralWrapScan = false;
    EXPECT_EQ(edit->State(), ahead);
    EXPECT_EQ(events.log, aheadEvents);
  }
}

// Told to stop at any of the times it asks, in the layout of the text or
// of its styles, the load ends with the text, styles, lines and view as
// they were and no event; not told, it loads.
TEST_F(Loads, AnInterruptDuringTheLayoutEndsTheLoadWithEverythingAsItWas) {
  for (unsigned round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::mt19937 rng(round);
    std::string utf8;
    for (int line = 0; line < 2000; ++line) utf8 += Pieces(rng, 12, true) + "\n";
    std::ofstream(path, std::ios::binary) << utf8;
    const auto length = int32_t(UTF8ToFontText(utf8).size());
    std::remove(StyleSideFilePath(path).c_str());
    if (round % 2) {
      ASSERT_TRUE(WriteStyleSideFile(StyleSideFilePath(path), uint32_t(length), LoadStyleRecord({0, 10, 5000}, rng)));
    }

    Make(round + 100);
    int asked = 0;
    ASSERT_EQ(edit->LoadFromFile(path, [&] { return ++asked < 0; }), MRichEdit::kLoaded);
    const int askedInAll = asked;
    ASSERT_GT(askedInAll, 10);
    for (int stop : {1, 2, askedInAll / 2, askedInAll - 1, askedInAll}) {
      Make(round + 100);
      const std::vector<int64_t> before = edit->State();
      asked = 0;
      EXPECT_EQ(edit->LoadFromFile(path, [&] { return ++asked >= stop; }), MRichEdit::kLoadInterrupted) << stop;
      EXPECT_EQ(asked, stop);
      EXPECT_EQ(edit->State(), before) << stop;
      EXPECT_TRUE(events.log.empty()) << stop;
    }
    Make(round + 100);
    EXPECT_EQ(edit->LoadFromFile(path, [] { return false; }), MRichEdit::kLoaded);
    EXPECT_EQ(edit->TextLength(), length);
  }
}

// One word of 150,000 letters, with word wrap (a line at a time) and
// without (one line, measured piece by piece): the layout asks within it,
// and told to stop at any of those times leaves everything as it was.
TEST_F(Loads, AnInterruptReachesTheLayoutWithinOneLongWord) {
  std::mt19937 rng(5);
  std::string word;
  for (int k = 0; k < 150'000; ++k) word += char('a' + rng() % 26);
  std::ofstream(path, std::ios::binary) << word;
  TextTraitsRecord sans = TestTraits(12);
  GetFNum(kSystemFontName, &sans.fontNumber);
  for (bool wrap : {true, false}) {
    SCOPED_TRACE(wrap ? "word wrap" : "no word wrap");
    auto make = [&] {
      Make(7);
      edit->SetAllTextToFont(sans);
      edit->WordWrap = wrap;
      ASSERT_FALSE(edit->MonoSpaced());
      events.log.clear();
    };
    make();
    int asked = 0;
    ASSERT_EQ(edit->LoadFromFile(path, [&] { return ++asked < 0; }), MRichEdit::kLoaded);
    ASSERT_EQ(edit->TextLength(), int32_t(word.size()));
    const int askedInAll = asked;
    ASSERT_GT(askedInAll, 4);
    for (int stop : {2, askedInAll / 2, askedInAll}) {
      make();
      const std::vector<int64_t> before = edit->State();
      asked = 0;
      EXPECT_EQ(edit->LoadFromFile(path, [&] { return ++asked >= stop; }), MRichEdit::kLoadInterrupted) << stop;
      EXPECT_EQ(edit->State(), before) << stop;
      EXPECT_TRUE(events.log.empty()) << stop;
    }
  }
}

// A file of one word of 3 MB loads and shows (the view at its end) in
// memory that does not grow with the word, with word wrap and without: it
// is never measured nor drawn whole (it took 270 MB and more).
TEST_F(Loads, OneLongWordLoadsInBoundedMemory) {
  constexpr int kLength = 3 << 20;
  {
    std::ofstream out(path, std::ios::binary);
    std::mt19937 rng(9);
    std::string piece;
    for (int k = 0; k < 4096; ++k) piece += char('a' + rng() % 26);
    for (int k = 0; k < kLength / 4096; ++k) out << piece;
  }
  TextTraitsRecord sans = TestTraits(12);
  GetFNum(kSystemFontName, &sans.fontNumber);
  for (bool wrap : {true, false}) {
    const Watched w = run_watched(dir.path(), {}, [&] {
      Make(3);
      edit->SetAllTextToFont(sans);
      edit->WordWrap = wrap;
      if (edit->LoadFromFile(path) != MRichEdit::kLoaded || edit->TextLength() != kLength) return 1;
      window->UpdatePort();
      return wrap && edit->LineCount() < kLength / 100 ? 2 : 0;
    });
    EXPECT_EQ(w.result, 0) << wrap;
    EXPECT_LT(w.peak_memory, uint64_t(160) << 20) << wrap;
  }
}

}  // namespace
}  // namespace zolt::test
