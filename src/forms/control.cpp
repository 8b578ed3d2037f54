// TControl: its properties mapped onto its pane, point conversions, and the
// move to another parent.
#include "forms/control.h"

#include <algorithm>
#include <cstring>

#include "forms/aligner.h"
#include "forms/colour.h"
#include "host/utf8.h"
#include "platform/commander.h"
#include "platform/stream.h"
#include "platform/window.h"

namespace zolt {

namespace {

HostWindow* window_of_current_port() {
  GrafPtr port = CurrentPort();
  return port ? port->window : nullptr;
}

// Null for no parent and for a parent that does no aligning, so callers simply skip the new layout
// in both cases.
CAligner* aligner_of(LView* view) { return view ? dynamic_cast<CAligner*>(view) : nullptr; }

}  // namespace

TControl::TControl(LPane* pane, TComponent* owner)
    : TComponent(owner), LDragAndDrop(window_of_current_port(), pane), mPane(pane) {
  mDropWindow = window_of_current_port();
  Canvas->SetControl(this);
}

TControl::TControl(LStream* stream, LPane* pane)
    : TComponent(nullptr), LDragAndDrop(window_of_current_port(), pane), mPane(pane) {
  mDropWindow = window_of_current_port();
  Canvas->SetControl(this);
  // The Name follows the pane's own data in the stream, so a derived class must list its pane base
  // before the control base, as TComboBox does, for the reads to happen in that order.
  Name = AnsiString(std::string_view(stream->ReadPString()));
}

TControl::~TControl() {
  // The drop area list holds pointers to its areas, so this one has to leave before the object
  // goes.
  RemoveFromDropAreaList();
  // Leaves its parent; the pane's own part is not asked anything more, as
  // what derives from it is gone already.
  if (mPane && mPane->GetSuperView()) mPane->PutInside(nullptr, false);
  if (sDropTarget == this) sDropTarget = nullptr;
}

void TControl::GetLocalCanvasRect(Rect& r) { mPane->CalcLocalFrameRect(r); }

int TControl::SetProperty_Align(int align) {
  // Only a change triggers a new layout; a change to 0 does so too, so that the parent can arrange
  // its controls without this one.
  if (align == mAlign) return align;
  mAlign = align;
  if (CAligner* a = aligner_of(GetProperty_Parent())) a->AlignControls();
  return align;
}

TRect TControl::GetProperty_ClientRect() { return TRect{0, 0, GetProperty_ClientHeight(), GetProperty_ClientWidth()}; }

// Only the size is taken: top 10, bottom 60, left 5, right 105 make the control 50 high and 100
// wide and do not move it.
TRect TControl::SetProperty_ClientRect(TRect r) {
  SetProperty_ClientHeight(r.bottom - r.top);
  SetProperty_ClientWidth(r.right - r.left);
  return r;
}

unsigned long TControl::GetProperty_Color() { return ConvertToWindowsColour(&mColour); }

unsigned long TControl::SetProperty_Color(unsigned long colour) {
  RGBColor rgb;
  ConvertToMacColour(uint32_t(colour), rgb);
  // Compared after conversion, so a word that differs only in its ignored top byte causes no
  // redraw.
  if (rgb.red != mColour.red || rgb.green != mColour.green || rgb.blue != mColour.blue) {
    mColour = rgb;
    mPane->Refresh();
  }
  return colour;
}

bool TControl::GetProperty_Enabled() { return mPane->IsEnabled(); }

bool TControl::SetProperty_Enabled(bool enabled) {
  if (enabled) {
    mPane->Enable();
  } else {
    mPane->Disable();
  }
  return enabled;
}

int TControl::GetProperty_Height() {
  SDimension16 size;
  mPane->GetFrameSize(size);
  return size.height;
}

int TControl::SetProperty_Height(int h) {
  // The platform call takes both dimensions, so the current width is passed along unchanged. The
  // aligner runs afterwards and may settle on another size; the return value is the height asked
  // for.
  mPane->ResizeFrameTo(int16_t(GetProperty_Width()), int16_t(h), true);
  if (CAligner* a = aligner_of(GetProperty_Parent())) a->AlignControls();
  return h;
}

int TControl::GetProperty_Width() {
  SDimension16 size;
  mPane->GetFrameSize(size);
  return size.width;
}

int TControl::SetProperty_Width(int w) {
  mPane->ResizeFrameTo(int16_t(w), int16_t(GetProperty_Height()), true);
  if (CAligner* a = aligner_of(GetProperty_Parent())) a->AlignControls();
  return w;
}

int TControl::GetProperty_Left() {
  SPoint32 at;
  mPane->GetFrameLocation(at);
  // Both frame locations are in the same coordinates, so the difference is the offset within the
  // parent: 130 in a parent at 100 reads as 30. Without a parent the raw location is given.
  if (LView* super = mPane->GetSuperView()) {
    SPoint32 s;
    super->GetFrameLocation(s);
    return at.h - s.h;
  }
  return at.h;
}

int TControl::GetProperty_Top() {
  SPoint32 at;
  mPane->GetFrameLocation(at);
  if (LView* super = mPane->GetSuperView()) {
    SPoint32 s;
    super->GetFrameLocation(s);
    return at.v - s.v;
  }
  return at.v;
}

int TControl::SetProperty_Left(int x) {
  // An aligned control is placed by its aligner, so the request is dropped, though x is still
  // returned. Otherwise the pane moves by the difference: from 30 to 50 is MoveBy(20, 0).
  if (mAlign != 0) return x;
  int now = GetProperty_Left();
  if (x != now) mPane->MoveBy(x - now, 0, true);
  return x;
}

int TControl::SetProperty_Top(int y) {
  if (mAlign != 0) return y;
  int now = GetProperty_Top();
  if (y != now) mPane->MoveBy(0, y - now, true);
  return y;
}

LView* TControl::GetProperty_Parent() { return mPane->GetSuperView(); }

LView* TControl::SetProperty_Parent(LView* parent) {
  // Read before the move, while they are still relative to the old parent; PlaceInSuperImageAt
  // then uses the same offsets in the new one.
  int left = GetProperty_Left(), top = GetProperty_Top();
  mPane->PutInside(parent, true);
  mPane->PlaceInSuperImageAt(left, top, true);
  if (auto* commander = dynamic_cast<LCommander*>(mPane)) {
    // The nearest enclosing view that is also a commander becomes the super commander; when there
    // is none, the present one stays.
    for (LView* v = parent; v; v = v->GetSuperView()) {
      auto* super = dynamic_cast<LCommander*>(v);
      if (super && super != commander) {
        commander->SetSuperCommander(super);
        break;
      }
    }
  }
  if (mAlign != 0)
    if (CAligner* a = aligner_of(parent)) a->AlignControls();
  // A drop area is listed under a window, and the new parent may be in another. The old entry goes
  // first so that the control is not listed twice.
  RemoveFromDropAreaList();
  register_drop_area(parent);
  return parent;
}

void TControl::register_drop_area(LView* in) {
  // With no parent, or a parent not yet in a window, mDropWindow becomes null and the control is
  // left unregistered.
  LWindow* w = in ? in->GetWindow() : nullptr;
  mDropWindow = w ? w->GetMacWindow() : nullptr;
  if (mDropWindow) LDropArea::AddDropArea(this, mDropWindow);
}

void TControl::RemoveFromDropAreaList() {
  auto& list = LDropArea::sDropAreaList;
  // Searches from the newest entry back and removes one at most. It returns at once because the
  // removal may invalidate the iterator, and it passes the entry's own window, which need not
  // equal mDropWindow.
  for (auto it = list.end(); it != list.begin();) {
    --it;
    if (it->area == this) {
      LDropArea::RemoveDropArea(this, it->window);
      return;
    }
  }
}

bool TControl::GetProperty_Showing() { return mPane->GetVisibleState() == triState_On; }

// Differs from Showing for a pane whose state is neither on nor off: that one counts as visible
// but not as showing.
bool TControl::GetProperty_Visible() { return mPane->GetVisibleState() != triState_Off; }

bool TControl::SetProperty_Visible(bool visible) {
  if (visible) {
    mPane->Show();
  } else {
    mPane->Hide();
  }
  if (mAlign != 0)
    if (CAligner* a = aligner_of(GetProperty_Parent())) a->AlignControls();
  return visible;
}

void TControl::SetProperty_Text(const AnsiString& text) {
  // mText keeps the whole text, while the assignment to Caption goes through the virtual
  // SetProperty_Caption, which shortens what the pane gets.
  mText = text;
  Caption = text;
}

const char* TControl::GetProperty_Text_cstr() {
  // Called for its effect: an override such as TComboBox's refreshes mText. The pointer returned
  // belongs to mText and lasts only until that changes; a null one becomes "" so that GetTextLen
  // can measure it.
  GetProperty_Text();
  return mText.c_str() ? mText.c_str() : "";
}

int TControl::GetTextLen() { return int(std::strlen(GetProperty_Text_cstr())); }

// The buffer must hold n + 1 bytes: with n = 3, "hello" is stored as "hel" and a NUL at buf[3],
// and 3 is returned. A negative n counts as 0 and still writes the NUL.
int TControl::GetTextBuf(char* buf, int n) {
  const char* text = GetProperty_Text_cstr();
  int count = std::min(int(std::strlen(text)), std::max(n, 0));
  std::memcpy(buf, text, std::size_t(count));
  buf[count] = 0;
  return count;
}

void TControl::SetTextBuf(const char* text) { SetProperty_Text(AnsiString(text)); }

void TControl::Repaint() { mPane->Draw(nullptr); }

void TControl::Invalidate() { mPane->Refresh(); }

void TControl::EvtPaint() {
  if (OnPaint) OnPaint(this);
}

void TControl::SetProperty_Caption(const AnsiString& caption) {
  TComponent::SetProperty_Caption(caption);
  // At most 255 characters, never cut inside one.
  mPane->SetDescriptor(utf8_prefix(caption.view(), 255));
}

// The pane's user constant is what counts; mTag is only a copy, renewed on each read.
int TControl::GetProperty_Tag() { return mTag = mPane->GetUserCon(); }

int TControl::SetProperty_Tag(int tag) {
  mTag = tag;
  mPane->SetUserCon(tag);
  return tag;
}

void TControl::GetEventMousePosition(const EventRecord& e, SPoint32& where) {
  TPoint p = ScreenToClient(TPoint{e.where.h, e.where.v});
  where.h = p.x;
  where.v = p.y;
}

// Goes from global to port to local coordinates, then makes the point relative to the control:
// local 15, 8 in a frame at left 10, top 5 gives 5, 3.
TPoint TControl::ScreenToClient(const TPoint& global) {
  Point p = MakePoint(global.x, global.y);
  mPane->GlobalToPortPoint(p);
  mPane->PortToLocalPoint(p);
  // A view's client coordinates are those of its image.
  if (auto* view = dynamic_cast<LView*>(mPane)) {
    SPoint32 image;
    view->LocalToImagePoint(p, image);
    return TPoint{image.h, image.v};
  }
  Rect frame;
  mPane->CalcLocalFrameRect(frame);
  return TPoint{p.h - frame.left, p.v - frame.top};
}

TPoint TControl::ClientToScreen(const TPoint& client) {
  // Undoes ScreenToClient in reverse order. A view overwrites this starting value from the image
  // point; other panes add their frame's corner to it.
  Point p = MakePoint(client.x, client.y);
  if (auto* view = dynamic_cast<LView*>(mPane)) {
    view->ImageToLocalPoint(SPoint32{client.x, client.y}, p);
  } else {
    Rect frame;
    mPane->CalcLocalFrameRect(frame);
    p = MakePoint(p.h + frame.left, p.v + frame.top);
  }
  mPane->LocalToPortPoint(p);
  mPane->PortToGlobalPoint(p);
  return TPoint{p.h, p.v};
}

}  // namespace zolt
