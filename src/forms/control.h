// TControl: the visible element of the form layer. Every control stands for
// one pane of the platform (normally the control object itself, which joins
// a pane class with TWinControl; for a form, its window) and maps its
// properties (place, size, visibility, enabled state, colour, caption, text,
// tag, parent) onto that pane. A control also owns a font (hearing of its
// changes), a canvas bound to it, and is a drop area of its window for drag
// and drop between controls.
#pragma once

#include <cstdint>

#include "forms/canvas.h"
#include "forms/component.h"
#include "forms/font.h"
#include "forms/rect.h"
#include "platform/drag.h"
#include "platform/exception.h"
#include "platform/pane.h"
#include "platform/port.h"

namespace zolt {

class LStream;
class LView;

// The flavour of a drag between controls: one pointer, valid only inside
// the running program.
inline constexpr FlavorType kControlDragFlavor = FourCharCode("TDG~");

class TControl : public TComponent, public CFontOwner, public LDragAndDrop, public CCanvasControl {
 public:
  // A control built in code: owned by `owner` (added to its components); a
  // drop area of the window of the current port.
  TControl(LPane* pane, TComponent* owner);
  // A control built from a layout: no owner; its Name follows the pane's data
  // in the stream, as a length byte and that many characters.
  TControl(LStream* stream, LPane* pane);
  ~TControl() override;

  // The font's notifications; the three specific ones call FontChanged,
  // which controls override to apply the font to their pane.
  void FontChanged() override {}
  void FontColourChanged() override { FontChanged(); }
  void FontSizeChanged() override { FontChanged(); }
  void FontStyleChanged() override { FontChanged(); }
  LPane* GetPaneObject() override { return mPane; }
  // The pane, without a virtual call (safe while the control is destroyed).
  LPane* Pane() const { return mPane; }
  // The pane's local frame: the area the canvas draws in.
  void GetLocalCanvasRect(Rect& r) override;

  // Drag and drop between controls.
  virtual bool PreparetoBeDragged(Rect& r);
  void EnterDropArea(DragReference drag, bool canAcceptDrag) override;
  void LeaveDropArea(DragReference drag) override;
  void InsideDropArea(DragReference drag) override;
  bool ItemIsAcceptable(DragReference drag, ItemReference item) override;
  void ReceiveDragItem(DragReference drag, DragAttributes attributes, ItemReference item, Rect& r) override;
  // Takes the control's drop area out of the platform's list (its latest
  // entry).
  virtual void RemoveFromDropAreaList();
  // Starts a drag of this control at once; both arguments are ignored.
  virtual void BeginDrag(bool immediate, int threshold);
  // The object a drag carries: null unless it has exactly one item holding a
  // pointer of the control flavour.
  static TObject* GetDragObject(DragReference drag);
  // Drags this control from the event that starts it, with the item's
  // rectangle: OnStartDrag, the drag itself, OnEndDrag (with the mouse in
  // this control's coordinates, or global ones for a drag started by a
  // click), then the clean-up; the screen cursor is put back.
  void RunDrag(const EventRecord& start, const Rect& itemRect, bool byClick);

  virtual int GetProperty_Align() { return mAlign; }
  virtual int SetProperty_Align(int align);
  virtual bool GetProperty_Checked() { return false; }
  virtual bool SetProperty_Checked(bool checked) { return checked; }
  virtual int GetProperty_ClientHeight() { return GetProperty_Height(); }
  virtual int SetProperty_ClientHeight(int h) { return SetProperty_Height(h); }
  virtual int GetProperty_ClientWidth() { return GetProperty_Width(); }
  virtual int SetProperty_ClientWidth(int w) { return SetProperty_Width(w); }
  // {0, 0, ClientHeight, ClientWidth}.
  virtual TRect GetProperty_ClientRect();
  virtual TRect SetProperty_ClientRect(TRect r);
  // 0x00BBGGRR.
  virtual unsigned long GetProperty_Color();
  virtual unsigned long SetProperty_Color(unsigned long colour);
  virtual bool GetProperty_Enabled();
  virtual bool SetProperty_Enabled(bool enabled);
  virtual int GetProperty_Height();
  virtual int SetProperty_Height(int h);
  // The place inside the parent (or the frame location without one).
  virtual int GetProperty_Left();
  virtual int SetProperty_Left(int x);
  virtual LView* GetProperty_Parent();
  virtual LView* SetProperty_Parent(LView* parent);
  // Shown with all its superviews.
  virtual bool GetProperty_Showing();
  virtual const AnsiString& GetProperty_Text() { return mText; }
  virtual void SetProperty_Text(const AnsiString& text);
  virtual const char* GetProperty_Text_cstr();
  virtual int GetProperty_Top();
  virtual int SetProperty_Top(int y);
  // Shown, or latent inside a hidden view.
  virtual bool GetProperty_Visible();
  virtual bool SetProperty_Visible(bool visible);
  virtual int GetProperty_Width();
  virtual int SetProperty_Width(int w);
  virtual int GetProperty_MinHeight() { return mMinHeight; }
  virtual int SetProperty_MinHeight(int v) { return mMinHeight = v; }
  virtual int GetProperty_MinWidth() { return mMinWidth; }
  virtual int SetProperty_MinWidth(int v) { return mMinWidth = v; }
  virtual int GetProperty_MaxHeight() { return mMaxHeight; }
  virtual int SetProperty_MaxHeight(int v) { return mMaxHeight = v; }
  virtual int GetProperty_MaxWidth() { return mMaxWidth; }
  virtual int SetProperty_MaxWidth(int v) { return mMaxWidth = v; }
  virtual int GetTextLen();
  // Copies at most n characters and a NUL (buf holds n + 1); the count.
  virtual int GetTextBuf(char* buf, int n);
  virtual void SetTextBuf(const char* text);
  // Draws at once; at the next update.
  virtual void Repaint();
  virtual void Invalidate();
  virtual TPoint ScreenToClient(const TPoint& p);
  virtual TPoint ClientToScreen(const TPoint& p);
  // Raises OnPaint.
  virtual void EvtPaint();

  // The caption also titles the pane (its first 255 characters).
  void SetProperty_Caption(const AnsiString& caption) override;
  // The tag is the pane's user constant.
  int GetProperty_Tag() override;
  int SetProperty_Tag(int tag) override;
  // Relative to the control's top-left corner (a view: its local point).
  void GetEventMousePosition(const EventRecord& e, SPoint32& where) override;

  using PropertyAlign = Property<TControl, int, &TControl::GetProperty_Align, &TControl::SetProperty_Align>;
  using PropertyChecked = Property<TControl, bool, &TControl::GetProperty_Checked, &TControl::SetProperty_Checked>;
  using PropertyClientHeight =
      Property<TControl, int, &TControl::GetProperty_ClientHeight, &TControl::SetProperty_ClientHeight>;
  using PropertyClientWidth =
      Property<TControl, int, &TControl::GetProperty_ClientWidth, &TControl::SetProperty_ClientWidth>;
  using PropertyClientRect =
      Property<TControl, TRect, &TControl::GetProperty_ClientRect, &TControl::SetProperty_ClientRect>;
  using PropertyColor =
      Property<TControl, unsigned long, &TControl::GetProperty_Color, &TControl::SetProperty_Color>;
  using PropertyEnabled = Property<TControl, bool, &TControl::GetProperty_Enabled, &TControl::SetProperty_Enabled>;
  using PropertyHeight = Property<TControl, int, &TControl::GetProperty_Height, &TControl::SetProperty_Height>;
  using PropertyLeft = Property<TControl, int, &TControl::GetProperty_Left, &TControl::SetProperty_Left>;
  using PropertyParent = Property<TControl, LView*, &TControl::GetProperty_Parent, &TControl::SetProperty_Parent>;
  using PropertyShowing = Property<TControl, bool, &TControl::GetProperty_Showing>;
  using PropertyText = Property<TControl, AnsiString, &TControl::GetProperty_Text, &TControl::SetProperty_Text,
                                &TControl::GetProperty_Text_cstr>;
  using PropertyTop = Property<TControl, int, &TControl::GetProperty_Top, &TControl::SetProperty_Top>;
  using PropertyVisible = Property<TControl, bool, &TControl::GetProperty_Visible, &TControl::SetProperty_Visible>;
  using PropertyWidth = Property<TControl, int, &TControl::GetProperty_Width, &TControl::SetProperty_Width>;

  PropertyAlign Align{this};
  // The control's canvas, bound to it, deleted with it.
  PropertyCanvas Canvas{new TCanvas};
  PropertyClientHeight ClientHeight{this};
  PropertyClientWidth ClientWidth{this};
  PropertyClientRect ClientRect{this};
  PropertyColor Color{this};
  PropertyEnabled Enabled{this};
  PropertyFont Font{this};
  PropertyHeight Height{this};
  PropertyLeft Left{this};
  PropertyParent Parent{this};
  PropertyShowing Showing{this};
  PropertyText Text{this};
  PropertyTop Top{this};
  PropertyVisible Visible{this};
  PropertyWidth Width{this};
  // 0 manual; 1 automatic: a mouse down that moves starts a drag.
  int32_t DragMode = 0;
  NotifyEventHandler OnPaint;
  StartDragEventHandler OnStartDrag;
  EndDragEventHandler OnEndDrag;
  DragDropEventHandler OnDragDrop;
  DragOverEventHandler OnDragOver;

  // The control that received the drop of the latest drag; null when a drag
  // starts.
  static TControl* sDropTarget;

 protected:
  // Registers the drop area for the window that holds `in` (none: not
  // registered).
  void register_drop_area(LView* in);

  LPane* const mPane;
  AnsiString mText;
  RGBColor mColour = kWhiteColor;
  int32_t mAlign = 0;
  int32_t mMinHeight = 0, mMinWidth = 0, mMaxHeight = 0, mMaxWidth = 0;

 private:
  HostWindow* mDropWindow = nullptr;
};

using PropertyAlign = TControl::PropertyAlign;
using PropertyChecked = TControl::PropertyChecked;
using PropertyClientHeight = TControl::PropertyClientHeight;
using PropertyClientWidth = TControl::PropertyClientWidth;
using PropertyClientRect = TControl::PropertyClientRect;
using PropertyColor = TControl::PropertyColor;
using PropertyEnabled = TControl::PropertyEnabled;
using PropertyHeight = TControl::PropertyHeight;
using PropertyLeft = TControl::PropertyLeft;
using PropertyParent = TControl::PropertyParent;
using PropertyShowing = TControl::PropertyShowing;
using PropertyText = TControl::PropertyText;
using PropertyTop = TControl::PropertyTop;
using PropertyVisible = TControl::PropertyVisible;
using PropertyWidth = TControl::PropertyWidth;

}  // namespace zolt
