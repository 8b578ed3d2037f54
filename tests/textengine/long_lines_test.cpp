// Long lines: a position on a line measured from the nearest piece measured
// before, the character under a point found through the widths, a line
// drawn from the last piece left of the view, an edit laid out from the
// first line it reaches to where the old lines take over. Each gives what
// measuring from the line's start, a character more at a time, drawing
// from the start and laying the whole text out give; and each costs, in
// characters measured, the same however long the line (the caret placed,
// a point found, the line drawn, an edit, the end of a load or of an
// inserted file, a click).
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/tempdir.h"
#include "textengine/apl_rich_edit.h"
#include "textengine/font_text.h"
#include "textengine/textkit.h"

namespace zolt::test {
namespace {

// An environment pane (APL names are its words) with its fields open.
class OpenPane : public MRichEdit {
 public:
  using MRichEdit::MRichEdit;
  using MTextEdit::mLineWidths;
  using MTextEdit::mMeasuredCharacters;
  using MTextEdit::mLeftMargin;
};

// The switches of the general ways, and the piece's length, for the while.
struct GeneralWays {
  explicit GeneralWays(bool on) {
    TestTextEdit::sGeneralMeasure = on;
    TestTextEdit::sGeneralLayout = on;
  }
  ~GeneralWays() { TestTextEdit::sGeneralMeasure = TestTextEdit::sGeneralLayout = false; }
};

class LongLines : public ::testing::Test {
 public:
  void SetUp() override {
    SetCurrentHost(&host);
    piece = TestTextEdit::sMeasurePiece;
  }
  void TearDown() override {
    for (LWindow* w : windows) delete w;
    TestTextEdit::sMeasurePiece = piece;
    SetCurrentHost(nullptr);
  }
  // A pane of the class given, alone in a window of its own, its text area
  // width x height.
  template <class Pane>
  Pane* Make(int width, int height, bool wrap) {
    SWindowInfo info;
    info.bounds = MakeRect(30, 30, 30 + width + 60, 30 + height + 60);
    auto* window = new LWindow(info, nullptr);
    windows.push_back(window);
    window->Show();
    auto* pane = new Pane(static_cast<TComponent*>(nullptr));
    pane->PutInside(window, false);
    pane->PlaceInSuperImageAt(10, 10, false);
    pane->ResizeFrameTo(int16_t(width + pane->GetBarWidth()), int16_t(height + pane->GetBarWidth()), false);
    pane->Show();
    window->Activate();
    pane->SetAttribute(kTextWordWrap, wrap);
    return pane;
  }
  static TextTraitsRecord Sans(int16_t size = 12) {
    TextTraitsRecord t = TestTraits(size);
    GetFNum(kSystemFontName, &t.fontNumber);
    return t;
  }
  // A file of one line of n letters (no blank, no line end).
  std::string OneLineFile(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string line(std::size_t(n), ' ');
    for (char& c : line) c = char((rng() % 3 ? 'a' : 'A') + rng() % 26);
    const std::string path = dir.path() + "/line" + std::to_string(seed) + ".txt";
    std::ofstream(path, std::ios::binary) << line;
    return path;
  }
  // A mouse down at a point of the pane's frame, the button up at once.
  void Click(LWindow* window, MTextEdit* pane, int h, int v) { ClickPane(host, window, pane, h, v); }

  OffscreenHost host;
  std::vector<LWindow*> windows;
  int32_t piece = 0;
  TempDir dir;
};

// Everything a layout leaves that another way could leave otherwise.
template <class Pane>
std::vector<int64_t> Tables(Pane& p) {
  std::vector<int64_t> t{p.TextLength(), p.LineCount(), p.MTextEdit::SelStart(), p.MTextEdit::SelEnd(), p.InsertionPoint()};
  for (int line = 0; line <= p.LineCount(); ++line) t.push_back(p.LineStart(line));
  for (int line = 0; line <= p.LineCount(); ++line) t.push_back(p.LineOffset(line));
  for (int line = 0; line < p.LineCount(); ++line) t.push_back(p.mLineWidths[line]);
  SDimension32 image;
  p.GetImageSize(image);
  SPoint32 scrolled;
  p.GetScrollPosition(scrolled);
  t.insert(t.end(), {image.width, image.height, scrolled.h, scrolled.v});
  return t;
}

// Random pieces of text in the font code: words and blanks, tabs, line
// ends, punctuation, APL characters, and runs of letters longer than most
// lines (a word, or one line of its own without word wrap).
std::string Pieces(std::mt19937& rng, int count) {
  const char* pieces[] = {"a", "W", "il", " ", "  ", "\t", "\r", ".", ",", "word", "AVATAR", "x y", "fi", "Tj",
                          "$_9", "\xA5\xB0", "F.R", "(1 2)", "longerwordwithoutbreaks"};
  std::string out;
  for (int k = 0; k < count; ++k) {
    if (rng() % 12 == 0) {
      for (int n = 20 + int(rng() % 100); n > 0; --n) out += char((rng() % 2 ? 'a' : 'A') + rng() % 26);
      continue;
    }
    out += pieces[rng() % std::size(pieces)];
  }
  return out;
}

// Two panes made alike, one working the quick ways (its marks kept from
// change to change), the other the general ways, take the same random
// edits, style and paragraph changes, tab stops, hanging indents, word
// wrap switched and frames resized, in pieces a few characters long so
// that every line spans many; after each, their tables are the same, every
// character's rectangle and the character under every point asked, and
// the pixels each draws scrolled to the same place (far along the long
// lines too).
template <class Pane>
void CompareWays(LongLines& f, unsigned round) {
  SCOPED_TRACE("round " + std::to_string(round));
  std::mt19937 rng(round * 7919 + 13);
  TestTextEdit::sMeasurePiece = 3 + int32_t(rng() % 40);
  // 0: the monospaced font alone; 1: one measured through the font; 2:
  // styles mixed.
  const int fonts = int(round % 3);
  const bool wrap = rng() % 2;
  const int width = 120 + int(rng() % 300), height = 60 + int(rng() % 120);
  Pane* quick = f.template Make<Pane>(width, height, wrap);
  Pane* general = f.template Make<Pane>(width, height, wrap);
  LWindow* quickWindow = f.windows[f.windows.size() - 2];
  LWindow* generalWindow = f.windows.back();
  // Each step done to both, each in its own ways.
  auto both = [&](const std::function<void(Pane&)>& step) {
    {
      GeneralWays ways(false);
      step(*quick);
    }
    GeneralWays ways(true);
    step(*general);
  };
  both([&](Pane& p) {
    p.SetAllTextToFont(fonts == 0 ? TestTraits(12) : LongLines::Sans(11));
    p.SetTabStop(4);
  });
  const std::string text = Pieces(rng, 40 + int(rng() % 40));
  both([&](Pane& p) { p.InsertText(text.data(), int(text.size()), -1); });

  for (int step = 0; step < 24; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const int n = quick->TextLength();
    const int a = int(rng() % uint32_t(n + 1)), b = int(rng() % uint32_t(n + 1));
    const int from = std::min(a, b), to = std::max(a, b);
    // (The general ways find a point in time that grows as the square of
    // the line: the text is kept short of 500 characters.)
    int what = int(rng() % 12);
    if (what <= 3 && n > 400) what = 5;
    if (what <= 3) {
      // Typed or pasted in place of a selection (often none).
      const std::string in = Pieces(rng, 1 + int(rng() % 6));
      const int end = rng() % 3 ? from : to;
      both([&](Pane& p) {
        p.SetSelectionRange(from, end);
        p.InsertText(in.data(), int(in.size()), -1);
      });
    } else if (what <= 5) {
      const int count = rng() % 2 ? 1 + int(rng() % 3) : to - from;
      both([&](Pane& p) { p.DeleteText(from, count, false); });
    } else if (what == 6 && fonts == 2) {
      const int change = int(rng() % 4), value = int(rng() % 3);
      both([&](Pane& p) {
        if (change == 0) p.SetTextStyle(from, to - from, value == 0 ? 0 : value == 1 ? bold : italic);
        if (change == 1) p.SetTextFontPointSize(from, to - from, 9 + 3 * value);
        if (change == 2) p.SetTextColour(from, to - from, value == 0 ? 0x0000FF : 0x008000);
        if (change == 3) p.SetTextFontNumber(from, to - from, value == 0 ? MonoFont() : LongLines::Sans().fontNumber);
      });
    } else if (what == 6 || what == 7) {
      const uint32_t colour = rng() % 2 ? 0x0000FF : 0x008000;
      both([&](Pane& p) { p.SetTextColour(from, to - from, colour); });
    } else if (what == 8) {
      const int16_t alignment = std::array{kAlignLeft, kAlignRight, kAlignCentre}[rng() % 3];
      both([&](Pane& p) { p.SetParagraphAlignment(from, to - from, alignment); });
    } else if (what == 9) {
      const int hang = int(rng() % 3), tab = 1 + int(rng() % 6);
      both([&](Pane& p) {
        p.SetHangingIndent(hang);
        p.SetTabStop(tab);
      });
    } else if (what == 10) {
      const bool on = rng() % 2;
      both([&](Pane& p) { p.SetAttribute(kTextWordWrap, on); });
    } else {
      const int dw = int(rng() % 41) - 20;
      both([&](Pane& p) { p.ResizeFrameBy(int16_t(dw), 0, false); });
    }
    ASSERT_EQ(Tables(*quick), Tables(*general));
    ASSERT_EQ(quick->MTextEdit::Text(), general->MTextEdit::Text());

    // Rectangles of characters, on long lines mostly far along them.
    for (int k = 0; k < 12; ++k) {
      const int offset = k < 4 ? int(rng() % uint32_t(quick->TextLength() + 2)) - 1
                                : quick->CharToLineEnd(int(rng() % uint32_t(quick->TextLength() + 1))) - int(rng() % 8);
      SRect32 q, g;
      {
        GeneralWays ways(false);
        quick->GetCharRectangle(offset, q);
      }
      GeneralWays ways(true);
      general->GetCharRectangle(offset, g);
      ASSERT_EQ(std::tie(q.left, q.top, q.right, q.bottom), std::tie(g.left, g.top, g.right, g.bottom)) << offset;
    }
    // Points: left of a line, within it, past its end, between lines,
    // above and below the text.
    for (int k = 0; k < 6 && quick->LineCount() > 0; ++k) {
      const int line = int(rng() % uint32_t(quick->LineCount()));
      SRect32 end;
      quick->GetCharRectangle(quick->CharToLineEnd(quick->LineToChar(line)), end);
      const SPoint32 point{int32_t(rng() % uint32_t(std::max(end.right, 1) + 60)) - 20,
                           k == 5 ? int32_t(rng() % 2000) - 10 : end.top + int32_t(rng() % uint32_t(end.bottom - end.top + 1))};
      int q = -1, g = -1;
      {
        GeneralWays ways(false);
        quick->FindCharContainingPoint(point, q);
      }
      GeneralWays ways(true);
      general->FindCharContainingPoint(point, g);
      ASSERT_EQ(q, g) << point.h << "," << point.v;
    }
    // Drawn scrolled to the same place: now and then to a character far
    // along a line (the caret placed there), else to a random place.
    if (step % 4 == 3) {
      const int target = quick->CharToLineEnd(int(rng() % uint32_t(quick->TextLength() + 1))) - int(rng() % 20);
      SDimension32 image;
      quick->GetImageSize(image);
      const int32_t h = int32_t(rng() % uint32_t(std::max(image.width, 1))), v = int32_t(rng() % uint32_t(std::max(image.height, 1)));
      const bool caret = rng() % 2;
      const int selected = int(rng() % 2) * 3;
      both([&](Pane& p) {
        if (caret) {
          p.SetSelectionRange(target, target + selected);
        } else {
          p.ScrollImageTo(h, v, false);
        }
      });
      ASSERT_EQ(Tables(*quick), Tables(*general));
      // Each drawn in the front window (the selection in its active look).
      {
        GeneralWays ways(false);
        quickWindow->Activate();
        quickWindow->Refresh();
        quickWindow->UpdatePort();
      }
      {
        GeneralWays ways(true);
        generalWindow->Activate();
        generalWindow->Refresh();
        generalWindow->UpdatePort();
      }
      ASSERT_TRUE(quickWindow->GetMacPort()->pixmap.pixels == generalWindow->GetMacPort()->pixmap.pixels);
    }
  }
}

TEST_F(LongLines, TheQuickWaysGiveWhatTheGeneralWaysGive) {
  for (unsigned round = 0; round < 18; ++round) {
    if (round % 2) {
      CompareWays<OpenPane>(*this, round);
    } else {
      CompareWays<TestTextEdit>(*this, round);
    }
    if (HasFatalFailure()) return;
    for (LWindow* w : windows) delete w;
    windows.clear();
  }
}

// The pixels of a pane's text area (its frame less its bars) in its window.
std::vector<uint32_t> TextArea(LWindow* window, MTextEdit* pane) {
  Rect frame;
  pane->CalcPortFrameRect(frame);
  const GrafPort& port = *window->GetMacPort();
  std::vector<uint32_t> pixels;
  for (int y = frame.top; y < frame.bottom - pane->GetBarWidth(); ++y)
    for (int x = frame.left; x < frame.right - pane->GetBarWidth(); ++x)
      pixels.push_back(port.pixmap.at(port.pixel_x(x), port.pixel_y(y)));
  return pixels;
}

// A line of thousands to millions of characters without word wrap, in the
// monospaced font and in one measured through the font (its pieces far
// wider than any surface Cairo makes), its view put by the horizontal
// bar's thumb at the line's start, across a piece's end, in its middle and
// at its end: the pane shows what a pane holding only the characters from
// a word's start left of the view shows, scrolled to put them in the same
// place (their widths add up, the premise), and what drawing the line from
// its start shows; and the thumb stands as far along its track as the
// view along the line.
TEST_F(LongLines, ALongLineShowsAtEveryPlaceAsTheCharactersThatShowDrawnAlone) {
  const std::string word = "abc defg hij ";
  for (bool mono : {true, false}) {
    for (int length : {8000, 70000, 2'000'000}) {
      SCOPED_TRACE(std::string(mono ? "monospaced, " : "proportional, ") + std::to_string(length));
      std::string text;
      while (int(text.size()) < length) text += word;
      text.resize(std::size_t(length));
      OpenPane* line = Make<OpenPane>(600, 300, false);
      LWindow* lineWindow = windows.back();
      line->SetAllTextToFont(mono ? TestTraits() : Sans());
      line->InsertText(text.data(), length, -1);
      ASSERT_EQ(line->LineCount(), 1);
      LScrollBar* bar = line->GetHorizontalBar();
      ASSERT_NE(bar, nullptr);
      SPoint32 unit;
      line->GetScrollUnit(unit);
      // The view's middle at the end of the middle piece.
      const int piece = TestTextEdit::sMeasurePiece;
      SRect32 pieceEnd;
      line->GetCharRectangle(std::max(length / piece / 2, 1) * piece, pieceEnd);
      const int32_t most = bar->GetMaxValue();
      for (const int32_t value : {0, std::min(std::max(pieceEnd.left - 300, 0) / unit.h, most), most / 2, most}) {
        SCOPED_TRACE("bar at " + std::to_string(value) + " of " + std::to_string(most));
        line->ThumbScroll(bar, value);
        line->AdjustScrollBars();
        lineWindow->Refresh();
        lineWindow->UpdatePort();
        const std::vector<uint32_t> shown = TextArea(lineWindow, line);

        ExpectThumbWhereTheViewIs(*line);
        SPoint32 at;
        line->GetScrollPosition(at);

        // The characters from a word's start left of the view, alone.
        SRect32 visible;
        line->CalcFrameRect32(visible);
        int first = 0;
        line->FindCharContainingPoint(SPoint32{visible.left, visible.top + 5}, first);
        const int from = std::max(0, first - first % int(word.size()) - int(word.size()));
        const std::string slice = text.substr(std::size_t(from), 400);
        OpenPane* alone = Make<OpenPane>(600, 300, false);
        LWindow* aloneWindow = windows.back();
        alone->SetAllTextToFont(mono ? TestTraits() : Sans());
        alone->InsertText(slice.data(), int(slice.size()), -1);
        SRect32 lineFrom, lineTo, aloneFrom, aloneTo;
        line->GetCharRectangle(from, lineFrom);
        line->GetCharRectangle(from + int(slice.size()) - 1, lineTo);
        alone->GetCharRectangle(0, aloneFrom);
        alone->GetCharRectangle(int(slice.size()) - 1, aloneTo);
        ASSERT_EQ(lineTo.left - lineFrom.left, aloneTo.left - aloneFrom.left);
        ASSERT_TRUE(lineTo.left >= visible.right || from + int(slice.size()) == length);
        alone->ScrollImageTo(at.h - (lineFrom.left - aloneFrom.left), at.v, false);
        aloneWindow->Refresh();
        aloneWindow->UpdatePort();
        EXPECT_TRUE(TextArea(aloneWindow, alone) == shown);
        EXPECT_TRUE(std::count(shown.begin(), shown.end(), 0u) > 100);  // (text, not a blank pane)

        // Drawn from its start (a short cut of length measures alone).
        if (length < 1'000'000) {
          GeneralWays ways(true);
          lineWindow->Refresh();
          lineWindow->UpdatePort();
          EXPECT_TRUE(TextArea(lineWindow, line) == shown);
        }
      }
      for (LWindow* w : windows) delete w;
      windows.clear();
    }
  }
}

// Edits where the old lines could be taken over too soon, each laid out as
// laying the whole text out again lays it out (the monospaced font, 10
// characters a line, word wrap, the last paragraph right-aligned): a line
// ended by what was inserted, so that the next starts just after it where
// an old line started that continued its paragraph (now it is the first of
// one, without the hanging indent); the end of a paragraph deleted from
// within it, so that what follows takes its format; a word shortened so
// that it fits on the line before, which broke before it.
TEST_F(LongLines, EditsNextToLineStartsLayOutAsTheWholeText) {
  struct Case {
    const char* what;
    const char* text;
    int hang, at, deleted;
    const char* inserted;
  } cases[] = {
      {"a line ended by the insertion", "aaaaaaaaaabbb", 2, 10, 0, "xy\r"},
      {"a paragraph's end deleted", "aaaaaaaaaaaaaaaaaaa\rbbbbbbbbbbccc", 0, 10, 10, ""},
      {"a word that now fits the line before", "aaaa bbbbbbb cc", 2, 8, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestTextEdit* te = Make<TestTextEdit>(70, 80, true);
    te->SetAllTextToFont(TestTraits());
    te->SetMargins(0, 0, 0, 0);
    te->SetHangingIndent(c.hang);
    te->InsertText(c.text, int(std::strlen(c.text)), -1);
    te->SetParagraphAlignment(te->TextLength() - 1, 0, kAlignRight);
    const std::vector<int64_t> before = Tables(*te);
    if (c.deleted > 0) te->DeleteText(c.at, c.deleted, false);
    if (*c.inserted) {
      te->SetSelectionRange(c.at, c.at);
      te->InsertText(c.inserted, int(std::strlen(c.inserted)), -1);
    }
    const std::vector<int64_t> edited = Tables(*te);
    te->Relayout();
    EXPECT_EQ(edited, Tables(*te));
    EXPECT_NE(edited, before);
  }
}

// A line of a million characters (no word wrap, in a font measured
// through the font, as a RichEdit of 400 by 600 pixels with both bars):
// loaded, it is measured once; then the caret placed near its end, a
// character's rectangle there, the view drawn at the end, "XY" typed
// there, a click on what shows, and, with word wrap, an insertion near
// the end of the word, each measure a few pieces of it at most, however
// long the line (each measured the whole line once or more).
TEST_F(LongLines, APlaceOnALongLineCostsAFewPiecesWhateverItsLength) {
  constexpr int kLength = 1 << 20;
  const std::string path = OneLineFile(kLength, 1);
  OpenPane* pane = Make<OpenPane>(600, 400, false);
  LWindow* window = windows.back();
  pane->SetAllTextToFont(Sans());
  pane->SetTextBuf("old text");
  ASSERT_FALSE(pane->MonoSpaced());
  const int64_t bound = 8 * int64_t(TestTextEdit::sMeasurePiece);
  auto measures = [&](const std::function<void()>& step) {
    const int64_t before = pane->mMeasuredCharacters;
    step();
    return pane->mMeasuredCharacters - before;
  };

  // The load: the line laid out once while the old text stays, and after
  // the last question asked (the end of the load) a few pieces.
  int64_t whenAsked = 0;
  const int64_t loaded = measures([&] {
    EXPECT_EQ(pane->LoadFromFile(path, [&] {
      whenAsked = pane->mMeasuredCharacters;
      return false;
    }), MRichEdit::kLoaded);
  });
  ASSERT_EQ(pane->TextLength(), kLength);
  EXPECT_LE(loaded, kLength + bound);
  EXPECT_LE(pane->mMeasuredCharacters - whenAsked, bound);
  EXPECT_LE(measures([&] { window->UpdatePort(); }), bound);

  // 'selection' ((N-10) 0): the caret placed and shown.
  EXPECT_LE(measures([&] { pane->SetSelectionRange(kLength - 10, kLength - 10); }), bound);
  SRect32 end;
  EXPECT_LE(measures([&] { pane->GetCharRectangle(kLength, end); }), bound);
  EXPECT_GT(end.left, kLength);  // a few pixels a character
  EXPECT_LE(measures([&] {
    window->Refresh();
    window->UpdatePort();
  }), bound);
  // 'seltext' 'XY'.
  EXPECT_LE(measures([&] { pane->InsertText("XY", 2, -1); }), bound);
  EXPECT_EQ(pane->TextLength(), kLength + 2);
  EXPECT_EQ(pane->MTextEdit::Text().substr(kLength - 10, 2), "XY");
  EXPECT_LE(measures([&] { window->UpdatePort(); }), bound);

  // A click on the text shown: the caret goes before the character under
  // the point (a click counts 3 pixels further right).
  SRect32 frame;
  pane->CalcFrameRect32(frame);
  const int h = 200, v = pane->GetLineHeight(0) / 2 + 2;
  EXPECT_LE(measures([&] { Click(window, pane, h, v); }), bound);
  const int caret = pane->InsertionPoint();
  SRect32 hit;
  pane->GetCharRectangle(caret, hit);
  EXPECT_GT(caret, kLength - 1000);
  EXPECT_LE(hit.left, frame.left + h + 3);
  EXPECT_GT(hit.right, frame.left + h + 3);

  // With word wrap the word is laid out in lines again (measured once or
  // so); then an insertion near its end lays out the lines around it.
  pane->SetAttribute(kTextWordWrap, true);
  ASSERT_GT(pane->LineCount(), kLength / 200);
  EXPECT_LE(measures([&] {
    pane->SetSelectionRange(kLength - 10, kLength - 10);
    pane->InsertText("XY", 2, -1);
    window->UpdatePort();
  }), bound);
}

// The editor's Insert File of a line of a million characters, in place of
// a selection in the middle of a text: the file's line is measured once,
// and the caret placed after it and shown (the end of the insertion)
// costs a few pieces.
TEST_F(LongLines, InsertingAFileOfALongLineMeasuresItOnce) {
  constexpr int kLength = 1 << 20;
  const std::string path = OneLineFile(kLength, 2);
  OpenPane* pane = Make<OpenPane>(600, 400, false);
  pane->SetAllTextToFont(Sans());
  pane->SetTextBuf("first line\rsecond line\rthird line");
  pane->SetSelectionRange(14, 17);
  const int64_t before = pane->mMeasuredCharacters;
  ASSERT_TRUE(pane->InsertTextFromFile(path));
  EXPECT_LE(pane->mMeasuredCharacters - before, kLength + 8 * int64_t(TestTextEdit::sMeasurePiece));
  EXPECT_EQ(pane->TextLength(), 33 - 3 + kLength);
  EXPECT_EQ(pane->InsertionPoint(), 14 + kLength);
  const int64_t shown = pane->mMeasuredCharacters;
  windows.back()->UpdatePort();
  EXPECT_LE(pane->mMeasuredCharacters - shown, 8 * int64_t(TestTextEdit::sMeasurePiece));
}

// A load of a line of a million characters asks its last question when
// it has laid the whole line out, before the old text goes; told to stop
// there, it ends with the old text as it was.
TEST_F(LongLines, ALoadStoppedAtItsEndKeepsTheOldText) {
  constexpr int kLength = 1 << 20;
  const std::string path = OneLineFile(kLength, 3);
  OpenPane* pane = Make<OpenPane>(600, 400, false);
  pane->SetAllTextToFont(Sans());
  int asked = 0;
  const int64_t measuredBefore = pane->mMeasuredCharacters;
  int64_t measuredWhenAsked = 0;
  ASSERT_EQ(pane->LoadFromFile(path, [&] {
    measuredWhenAsked = pane->mMeasuredCharacters - measuredBefore;
    return ++asked < 0;
  }), MRichEdit::kLoaded);
  const int askedInAll = asked;
  EXPECT_GE(measuredWhenAsked, kLength);
  pane->SetTextBuf("old\rtext");
  pane->SetSelectionRange(2, 5);
  const std::vector<int64_t> before = Tables(*pane);
  asked = 0;
  EXPECT_EQ(pane->LoadFromFile(path, [&] { return ++asked >= askedInAll; }), MRichEdit::kLoadInterrupted);
  EXPECT_EQ(asked, askedInAll);
  EXPECT_EQ(pane->MTextEdit::Text(), "old\rtext");
  EXPECT_EQ(Tables(*pane), before);
}

}  // namespace
}  // namespace zolt::test
