// Changes made under the question of an interrupt: told to stop at any of
// the questions its layouts ask, a change is taken back whole (the text,
// its styles, paragraphs and formats, the settings, selection, undo record,
// lines, view, bars, font and pixels as they were), tells nothing, and the
// pane then works as one that never had it (its next edit lays out no more
// lines than there); let run, it leaves what the change leaves without the
// question, and tells what it tells. A print told to stop hands no job
// over.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "forms/printer.h"
#include "platform/scrap.h"
#include "textengine/apl_rich_edit.h"
#include "textengine/editkit.h"

namespace zolt::test {
namespace {

// A rich edit with its fields open, recording what it tells.
class TakenBackPane : public MRichEdit {
 public:
  using MRichEdit::MRichEdit;
  using MTextEdit::mAttributes;
  using MTextEdit::mCharWidth;
  using MTextEdit::mIdealColumn;
  using MTextEdit::mLastParagraph;
  using MTextEdit::mLineReach;
  using MTextEdit::mLineWidths;
  using MTextEdit::mMarginsSet;
  using MTextEdit::mParaIndex;
  using MTextEdit::mUndoDeletedStyles;
  using MTextEdit::mUndoDeletedText;
  using MTextEdit::mUndoStart;
  using MTextEdit::mUndoTextOffset;
  using MTextEdit::mUndoTypedLength;
  using MTextEdit::sMeasurePiece;
  void ContentsChanged() override {
    told.push_back("changed");
    MRichEdit::ContentsChanged();
  }
  void SelectionChanged() override {
    told.push_back("selection");
    MRichEdit::SelectionChanged();
  }
  void CharacterCountLimitReached() override {
    told.push_back("limit");
    MRichEdit::CharacterCountLimitReached();
  }
  std::vector<std::string> told;
};

// Everything a change may alter that the pane keeps, as numbers.
std::vector<int64_t> Everything(TakenBackPane& p) {
  std::vector<int64_t> e;
  auto add = [&](std::initializer_list<int64_t> values) { e.insert(e.end(), values); };
  const std::string_view text = p.MTextEdit::Text();
  e.insert(e.end(), text.begin(), text.end());
  for (int i = 0; i < p.TextLength(); ++i) e.push_back(p.CharStyle(i));
  add({p.StyleCount(), p.CurrentStyle(), p.UniformStyle(), p.MonoSpaced(), p.mCharWidth});
  for (int i = 0; i < p.StyleCount(); ++i) {
    const StyleInfo& s = p.Style(i);
    add({s.fontNumber, s.pointSize, s.face, s.windowsColour, s.protectedText, s.fontInfo.ascent});
  }
  add({p.ParaFormatCount(), p.mLastParagraph});
  for (int i = 0; i < p.ParaFormatCount(); ++i) {
    const ParagraphInfo& f = p.ParaFormat(i);
    add({f.leftIndent, f.firstIndent, f.rightIndent, f.alignment, f.numbering, f.tabCount});
  }
  for (int i = 0; i <= p.mLastParagraph; ++i) e.push_back(p.mParaIndex[i]);
  add({p.LineCount()});
  for (int i = 0; i <= p.LineCount(); ++i) add({p.LineStart(i), p.LineOffset(i)});
  for (int i = 0; i < p.LineCount(); ++i) add({p.mLineWidths[i], p.mLineReach[i]});
  int top = 0, left = 0, bottom = 0, right = 0;
  p.GetMargins(top, left, bottom, right);
  add({p.mAttributes, p.mMarginsSet, top, left, bottom, right, p.GetProperty_HideSelection()});
  add({p.MTextEdit::SelStart(), p.MTextEdit::SelEnd(), p.InsertionPoint(), p.mIdealColumn, p.IsModified()});
  add({p.mUndoStart, p.mUndoTextOffset, p.mUndoTypedLength, p.MTextEdit::CanUndo()});
  e.insert(e.end(), p.mUndoDeletedText.begin(), p.mUndoDeletedText.end());
  e.insert(e.end(), p.mUndoDeletedStyles.begin(), p.mUndoDeletedStyles.end());
  SDimension32 image;
  p.GetImageSize(image);
  SPoint32 scrolled, unit;
  p.GetScrollPosition(scrolled);
  p.GetScrollUnit(unit);
  add({image.width, image.height, scrolled.h, scrolled.v, unit.h, unit.v});
  TFont& font = p.Font;
  add({font.GetFontStyle()->font, font.Size, font.Style, p.GetProperty_ScrollStyle(), p.FirstOption, p.SecondOption,
       p.WantReturns});
  bool hideHorizontal = false, hideVertical = false;
  p.GetHideScrollBars(hideHorizontal, hideVertical);
  add({hideHorizontal, hideVertical});
  for (LScrollBar* bar : {p.GetHorizontalBar(), p.GetVerticalBar()})
    add({bar->GetValue(), bar->GetMaxValue(), bar->GetVisibleState() == triState_Off});
  return e;
}

// The same pixels (the windows are alike).
bool SamePixelsOf(const PixMap& a, const PixMap& b) { return a.pixels == b.pixels; }

class InterruptedChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCurrentHost(&host);
    piece = TakenBackPane::sMeasurePiece;
    // Short pieces: a line a few hundred characters long asks often.
    TakenBackPane::sMeasurePiece = 8;
  }
  void TearDown() override {
    for (LWindow* w : windows) delete w;
    TakenBackPane::sMeasurePiece = piece;
    SetCurrentHost(nullptr);
  }
  // A pane of 300 by 160 pixels in a window of its own, with a text of
  // long and short lines in several styles and formats, a selection and an
  // undo record; word wrap as asked.
  TakenBackPane* Make(bool wrap) {
    SWindowInfo info;
    info.bounds = MakeRect(40, 40, 400, 260);
    auto* window = new LWindow(info, nullptr);
    windows.push_back(window);
    window->Show();
    auto* p = new TakenBackPane(static_cast<TComponent*>(nullptr));
    p->PutInside(window, false);
    p->PlaceInSuperImageAt(10, 10, false);
    p->ResizeFrameTo(320, 180, false);
    p->Show();
    window->Activate();
    p->SetSuperCommander(&sink);
    p->SetAllTextToFont(TestTraits());
    p->SetProperty_WordWrap(wrap);
    // As a RichEdit of the window interface.
    p->SetSupportsStyledCopy(true);
    p->SetSupportsStyledPaste(true);
    std::string text = "A first paragraph of a few words.\r";
    for (int i = 0; i < 30; ++i) text += "word" + std::to_string(i) + " and more ";
    text += "\r";
    for (int i = 0; i < 80; ++i) text += "line " + std::to_string(i) + "\r";
    text += "The last paragraph, bulleted.";
    p->InsertText(text.data(), int(text.size()), -1);
    p->SetTextStyle(2, 20, bold);
    p->SetTextFontPointSize(40, 30, 16);
    p->SetTextColour(50, 10, 0x0000FF);
    p->SetParagraphAlignment(40, 0, kAlignCentre);
    p->SetParagraphNumberingStyle(p->TextLength() - 3, 0, nsBullet);
    p->SetSelectionRange(5, 8);
    p->ClearSelection();
    p->SetSelectionRange(10, 20);
    p->ScrollImageTo(0, 30, false);
    p->AdjustScrollBars();
    p->SetProperty_Modified(false);
    p->told.clear();
    return p;
  }
  const PixMap& Drawn(TakenBackPane* p) {
    LWindow* window = static_cast<LWindow*>(p->GetSuperView());
    window->Refresh();
    window->UpdatePort();
    return window->GetMacPort()->pixmap;
  }

  ClipboardHost host;
  std::vector<LWindow*> windows;
  KeySink sink;
  int32_t piece = 0;
};

TEST_F(InterruptedChanges, AChangeToldToStopIsTakenBackWhole) {
  struct Case {
    const char* what;
    std::function<void(TakenBackPane&)> change;
  };
  const std::vector<Case> cases = {
      {"word wrap switched", [](TakenBackPane& p) { p.SetProperty_WordWrap(!p.GetProperty_WordWrap()); }},
      {"every paragraph right-aligned", [](TakenBackPane& p) { p.SetProperty_Alignment(kAlignRight); }},
      {"a paragraph's indents", [](TakenBackPane& p) { p.SetParagraphLeftIndent(40, 300, 12); }},
      {"the font's family", [](TakenBackPane& p) { static_cast<TFont&>(p.Font).Name = AnsiString(std::string(kMonoFontName).c_str()); }},
      {"the font's size", [](TakenBackPane& p) { static_cast<TFont&>(p.Font).Size = 15; }},
      {"a range's size", [](TakenBackPane& p) { p.SetTextFontPointSize(30, 200, 18); }},
      {"every character bold", [](TakenBackPane& p) { p.SetTextStyle(0, -1, bold); }},
      {"typed near the start",
       [](TakenBackPane& p) {
         p.SetSelectionRange(3, 3);
         p.InsertText("XY", 2, -1);
       }},
      {"the selection replaced by lines", [](TakenBackPane& p) { p.InsertText("new\rlines\r", 10, -1); }},
      {"a deletion across paragraphs", [](TakenBackPane& p) { p.DeleteText(30, 400, false); }},
      {"the whole text replaced", [](TakenBackPane& p) { p.SetTextBuf("short"); }},
      {"cut", [](TakenBackPane& p) { p.CutToClipboard(); }},
      {"lines pasted over the selection",
       [](TakenBackPane& p) {
         const std::string lines = "pasted\rlines\r";
         UScrap::SetData(kScrapFlavorTypeText,
                         std::span(reinterpret_cast<const uint8_t*>(lines.data()), lines.size()), true);
         p.PasteFromClipboard();
       }},
      {"text pasted with its styles",
       [](TakenBackPane& p) {
         const std::vector<uint8_t> record = p.MakeScrapHandle(30, 60);
         const std::string_view text = p.MTextEdit::Text().substr(30, 60);
         UScrap::SetData(kScrapFlavorTypeTextStyle, record, true);
         UScrap::SetData(kScrapFlavorTypeText, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                         false);
         p.SetSelectionRange(4, 4);
         p.PasteFromClipboard();
       }},
      {"faces set run by run, the layout held until the last (as \"selstyle\")",
       [](TakenBackPane& p) {
         const bool drawing = p.SetRedraw(false);
         const bool layingOut = p.SetRecalculate(false);
         p.SetTextStyle(0, 30, bold);
         p.SetTextStyle(30, 300, italic);
         p.SetRecalculate(layingOut);
         p.SetRedraw(drawing);
         if (drawing) p.Refresh();
       }},
      {"printed", [](TakenBackPane& p) { p.Print(AnsiString("")); }},
      {"undone", [](TakenBackPane& p) { p.Undo(); }},
      {"the hanging indent and tab stop",
       [](TakenBackPane& p) {
         p.SetHangingIndent(3);
         p.SetTabStop(2);
       }},
      {"the margins", [](TakenBackPane& p) { p.SetMargins(5, 20, 5, 5); }},
      {"style runs applied",
       [](TakenBackPane& p) {
         const std::vector<uint8_t> record = p.MakeScrapHandle(30, 60);
         p.ApplyTextStyleFromScrap(record, 0, 60);
       }},
      {"the bars and options with word wrap",
       [](TakenBackPane& p) {
         p.ScrollBars = ssHorizontal;
         p.SetHideScrollBars(true, true);
         p.FirstOption = 0;
         p.SetProperty_WordWrap(!p.GetProperty_WordWrap());
       }},
  };
  for (bool wrap : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (wrap ? ", word wrap" : ""));
      // Let run: as without the question, and the same told.
      TakenBackPane* plain = Make(wrap);
      c.change(*plain);
      TakenBackPane* asked = Make(wrap);
      int questions = 0;
      ASSERT_TRUE(asked->ChangeUnlessInterrupted([&] { c.change(*asked); }, [&] { return ++questions < 0; }));
      EXPECT_EQ(Everything(*asked), Everything(*plain));
      EXPECT_EQ(asked->told, plain->told);
      EXPECT_TRUE(SamePixelsOf(Drawn(asked), Drawn(plain)));
      // Each lays out enough to be asked.
      EXPECT_GE(questions, 1);

      // Told to stop at the first, a middle and the last question.
      std::vector<int> stops{1, (questions + 1) / 2, questions};
      stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
      for (const int stop : stops) {
        if (stop < 1) continue;
        SCOPED_TRACE("stopped at question " + std::to_string(stop) + " of " + std::to_string(questions));
        TakenBackPane* p = Make(wrap);
        const std::vector<int64_t> before = Everything(*p);
        const PixMap pixels = Drawn(p);
        int asked = 0;
        EXPECT_FALSE(p->ChangeUnlessInterrupted([&] { c.change(*p); }, [&] { return ++asked >= stop; }));
        EXPECT_EQ(asked, stop);
        EXPECT_EQ(Everything(*p), before);
        EXPECT_TRUE(p->told.empty());
        EXPECT_TRUE(SamePixelsOf(Drawn(p), pixels));
        // Then as one that never had the change: an edit near the start
        // lays out the lines it touches, as many there as here.
        TakenBackPane* fresh = Make(wrap);
        std::vector<int64_t> laidOut;
        for (TakenBackPane* q : {p, fresh}) {
          q->SetSelectionRange(200, 200);
          const int64_t before = q->LinesLaidOut();
          q->InsertText("after\r", 6, -1);
          laidOut.push_back(q->LinesLaidOut() - before);
          q->SetProperty_WordWrap(!wrap);
        }
        EXPECT_EQ(laidOut[0], laidOut[1]);
        EXPECT_LT(laidOut[1], p->LineCount() / 4);
        EXPECT_EQ(Everything(*p), Everything(*fresh));
        EXPECT_TRUE(SamePixelsOf(Drawn(p), Drawn(fresh)));
      }
      for (LWindow* w : windows) delete w;
      windows.clear();
    }
  }
}

// A print told to stop at any question (the layout to the page's width,
// each page, the layout back) is abandoned: no job is handed over and the
// printer is free; let run, it hands one job over with every page.
TEST_F(InterruptedChanges, APrintToldToStopHandsNoJobOver) {
  for (bool wrap : {false, true}) {
    SCOPED_TRACE(wrap ? "word wrap" : "no word wrap");
    TakenBackPane* p = Make(wrap);
    const std::size_t jobs = host.printedJobs.size();
    int questions = 0;
    ASSERT_TRUE(p->ChangeUnlessInterrupted([&] { p->Print(AnsiString("")); }, [&] { return ++questions < 0; }));
    ASSERT_EQ(host.printedJobs.size(), jobs + 1);
    const int pages = host.printedJobs.back().pages;
    // A page asks once, and so do the layouts.
    EXPECT_GE(questions, pages + (wrap ? 2 : 0));
    for (const int stop : {1, (questions + 1) / 2, questions}) {
      SCOPED_TRACE("stopped at question " + std::to_string(stop) + " of " + std::to_string(questions));
      int asked = 0;
      EXPECT_FALSE(p->ChangeUnlessInterrupted([&] { p->Print(AnsiString("")); }, [&] { return ++asked >= stop; }));
      EXPECT_EQ(host.printedJobs.size(), jobs + 1);
      EXPECT_FALSE(Printer()->IsPrinting());
    }
    // And the next print prints.
    p->Print(AnsiString(""));
    ASSERT_EQ(host.printedJobs.size(), jobs + 2);
    EXPECT_EQ(host.printedJobs.back().pages, pages);
    for (LWindow* w : windows) delete w;
    windows.clear();
  }
}

}  // namespace
}  // namespace zolt::test
