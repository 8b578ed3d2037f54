// CScrollerWithLinenums: the gutter down the left side of the function
// editor and the debugger: line numbers, breakpoints, the line where a
// stopped function resumes (the execution mark, which can be dragged) and
// one highlighted number. It is a scroller ('LNUM' in layouts) whose
// scrolling view is the window's text pane; it draws in the band left of
// the pane and keeps that band as wide as the numbers need by moving the
// pane's left edge.
//
// What it needs of the text pane, the editor and the debugger it reaches
// through the interfaces below, which those windows (in higher layers)
// implement. Lines count from 0 as the text engine counts them; line 0 of a
// function is its header.
#pragma once

#include <cstdint>

#include "forms/font.h"
#include "forms/scroll_bars.h"
#include "platform/color_icon.h"
#include "platform/text.h"

namespace zolt {

// The text pane beside the gutter (the text engine's rich edit). Offsets
// count characters from 0; points are in the pane's local coordinates.
class CGutterText {
 public:
  // The pane itself: the gutter's scrolling view.
  virtual LView* GetTextView() = 0;
  virtual int GetLineCount() = 0;
  // With the empty line after a final return.
  virtual int GetLineCountWithCR() = 0;
  virtual int GetFirstVisibleLine() = 0;
  virtual int GetLastVisibleLine() = 0;
  virtual int CharFromPoint(int h, int v) = 0;
  virtual int CharToLineNum(int offset) = 0;
  virtual int LineToChar(int line) = 0;
  virtual int GetTextLen() = 0;
  // The character's rectangle in image coordinates.
  virtual void GetCharRectangle(int offset, SRect32& r) = 0;
  virtual void ShowCharPosition(int offset) = 0;
  virtual TFont& GetTextFont() = 0;
  // The first of the four margins.
  virtual int GetTopMargin() = 0;
  // Ascent, descent and leading of the current style: every line's height.
  virtual FontInfo GetLineMetrics() = 0;
  virtual int32_t GetVerticalScrollPosition() = 0;

 protected:
  ~CGutterText() = default;
};

// The function editor: its breakpoints and how its lines are numbered.
class CGutterEditWindow {
 public:
  // For a line from 1 to the line count - 1.
  virtual void ToggleBreakpoint(int line) = 0;
  virtual bool IsBreakpointSet(int line) = 0;
  // 0 while it edits a function (labels "[n]" from 0, breakpoint clicks);
  // non-zero when its lines are numbered from 1 ("n:").
  virtual int GetNumberingFlag() = 0;

 protected:
  ~CGutterEditWindow() = default;
};

// The debugger: where a stopped function resumes.
class CGutterDebugWindow {
 public:
  // Sets both of its line fields (the line shown and the resume line).
  virtual void SetResumeLine(int line) = 0;

 protected:
  ~CGutterDebugWindow() = default;
};

// The debugger's line box (a spin edit): the line it shows.
class CGutterLineBox {
 public:
  virtual int SetProperty_Value(int value) = 0;

 protected:
  ~CGutterLineBox() = default;
};

class CScrollerWithLinenums : public CScrollerView {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("LNUM");
  // The pane id the windows find it by.
  static constexpr PaneIDT kGutterID = 5050;
  // The execution mark's size.
  static constexpr int kMarkSize = 16;

  CScrollerWithLinenums(const SPaneInfo& pane, const SViewInfo& view, const SScrollerViewInfo& scroller);
  // The scroller's data; nothing more.
  explicit CScrollerWithLinenums(LStream* stream);
  ~CScrollerWithLinenums() override;

  void SetTextPane(CGutterText* text) { mTextPane = text; }
  void SetEditWindow(CGutterEditWindow* w) { mEditWindow = w; }
  void SetDebugWindow(CGutterDebugWindow* w) { mDebugWindow = w; }
  void SetLineBox(CGutterLineBox* box) { mLineBox = box; }
  CGutterText* GetTextPane() const { return mTextPane; }

  // Refreshes when the value changes.
  void ShowLineNumbers(bool on);
  // Follows the text pane's own suspension of drawing.
  void SetRedraw(bool on);
  // The line with the execution mark; -1 none. A change redraws.
  void SetDebugLine(int line);
  int GetDebugLine() const { return mDebugLine; }
  // The line whose number shows in red; -1 none. A change redraws.
  void SetHighlightLine(int line);
  int GetHighlightLine() const { return mHighlightLine; }
  // Draws the numbers, marks and breakpoints (only what changed unless
  // forced); first makes the band the width the numbers need.
  void DrawLineNumbers(bool force);
  // Follows the mouse with the execution mark while the button is down.
  void DragProgramCounter();
  // Where the execution mark was last drawn (-1s when not).
  Rect GetMarkRect() const { return mMarkRect; }
  bool IsSuspended() const { return mSuspended != 0; }
  bool IsRedrawPending() const { return mRedrawPending != 0; }

  void ClickSelf(const SMouseDownEvent& e) override;
  void AdjustMouseSelf(Point portMouse, const EventRecord& e, RgnHandle mouseRgn) override;
  void DrawSelf() override;
  void SubImageChanged(LView* view) override;

 protected:
  void ActivateSelf() override;
  void DeactivateSelf() override;
  void EnableSelf() override;
  void DisableSelf() override;

 private:
  // The band's frame G and the pane's frame P, in local coordinates.
  Rect gutter_frame() const;
  Rect pane_frame() const;
  int numbering_flag() const;
  bool dimmed() const;
  void plot_mark(const Rect& r);
  // The pane local point of a point of the gutter.
  Point to_pane(Point local) const;

  CGutterText* mTextPane = nullptr;
  CGutterEditWindow* mEditWindow = nullptr;
  CGutterDebugWindow* mDebugWindow = nullptr;
  CGutterLineBox* mLineBox = nullptr;
  int mLastFirstLine = 0;
  int mLastLastLine = 0;
  int mLastBaseline = 0;
  int mHighlightLine = -1;
  int mDebugLine = -1;
  int mLastFontSize = 0;
  CIconHandle mMarkIcon = nullptr;
  int32_t mSuspended = 0;
  int32_t mRedrawPending = 0;
  Rect mMarkRect{-1, -1, -1, -1};
  int32_t mMarkSuppressed = 0;
  int32_t mShowNumbers = 1;
};

}  // namespace zolt
