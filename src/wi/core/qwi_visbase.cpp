// The visible-object bases: geometry, visibility, caption, cursor, align,
// anchors, size limits, tool tip, drag formats and drawing of an object's
// control, its show, hide and paint methods, and the binding of the
// control's events to the object's handlers.
#include "wi/core/qwi_visbase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "forms/canvas.h"
#include "forms/control.h"
#include "forms/form.h"
#include "forms/win_control.h"
#include "host/arg_helpers.h"
#include "host/image_words.h"
#include "host/utf8.h"
#include "platform/geometry.h"
#include "platform/pane.h"
#include "textengine/rich_edit.h"
#include "wi/core/qwi_conversions.h"
#include "wi/core/qwi_draw.h"
#include "wi/core/qwi_system.h"
#include "wi/core/qwi_validity.h"
#include "wi/core/qwi_value_view.h"
#include "wi/core/qwi_utf8_text.h"
#include "wi/core/qwi_values.h"

namespace zolt {

namespace {

// The object of each control, for the drag handlers (a control's Tag holds
// 32 bits, too few for a pointer).
std::unordered_map<const TObject*, QwiVisbase*>& objects_of_controls() {
  // One map shared by all objects, built on first use. HookStandardCallbacks fills it, and the
  // drag handlers look up the other side of a drag in it.
  static std::unordered_map<const TObject*, QwiVisbase*> map;
  return map;
}

QwiVisbase* object_of(TObject* control) {
  auto& m = objects_of_controls();
  auto it = m.find(control);
  return it == m.end() ? nullptr : it->second;
}

// Takes out the entries of the controls an object was bound to, while they
// still name it.
void forget_controls_of(const QwiVisbase* object, std::vector<const TObject*>& bound) {
  // A control's entry may since have been taken over by another object, so an entry is erased only
  // if it still points to this one.
  auto& m = objects_of_controls();
  for (const TObject* c : bound)
    if (auto it = m.find(c); it != m.end() && it->second == object) m.erase(it);
  bound.clear();
}

constexpr size_t kFormatMax = 255;

// The texts of a format list: one character vector or a nested vector of
// them (each read raw, at most 255 characters; one that cannot be read is
// left empty and matches nothing).
std::vector<std::string> format_texts(const std::vector<uint8_t>& value) {
  std::vector<std::string> out;
  if (value.empty()) return out;
  ValueView v(value.data());
  // The buffer is one byte longer than the limit and zeroed, so the text is terminated even at 255
  // characters.
  auto read = [](const uint8_t* t) {
    char buf[kFormatMax + 1] = {};
    return get_raw_text(t, buf, int32_t(kFormatMax)) == 0 ? std::string(buf) : std::string();
  };
  if (v.chars()) {
    out.push_back(read(value.data()));
  } else {
    for (uint64_t i = 0; i < v.count(); ++i)
      if (const uint8_t* it = v.item(i)) out.push_back(read(it));
  }
  return out;
}

}  // namespace

// The name is cut to kQwiNameMax. The object counts as visible from the start, although Show
// raises its event and touches the control only once the object is opened.
QwiVisbase::QwiVisbase(APLTask* t, const Text& n, QwiObj* p) : QwiObj(t, p) {
  name = n.substr(0, kQwiNameMax);
  autodraw = true;
  visible = true;
  show_on_open = true;
}

QwiVisbase::~QwiVisbase() {
  // The recorder keeps a plain pointer to the canvas, so it goes before the canvas. After
  // DeleteYourself these steps find nothing left and do no harm.
  draw_.reset();
  draw_canvas_.reset();
  forget_controls_of(this, bound_controls_);
}

void QwiVisbase::DeleteYourself() {
  // The control is deleted by the base: its entries (a class may have bound
  // a control inside it too, as the Picture its image), and the recorder
  // that draws on its canvas, go first.
  forget_controls_of(this, bound_controls_);
  // Same order as in the destructor: the recorder before the canvas it points to, and both before
  // the base deletes the control.
  draw_.reset();
  draw_canvas_.reset();
  QwiObj::DeleteYourself();
}

void QwiVisbase::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Visbase, props, events); }

void QwiVisbase::ValidForClass(bool* props, bool* events) { ValidAtThisLevel(props, events); }

void QwiVisctrl::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Visctrl, props, events); }

void QwiVisctrl::ValidForClass(bool* props, bool* events) { ValidAtThisLevel(props, events); }

namespace {

// The size a class gives its control for a height and width: the Aqua
// adjustment widens a button and keeps a check or radio box at 18 pixels.
void adjust_size(bool aqua, int32_t class_number, int64_t& height, int64_t& width) {
  // Shared by FrameFits and SetPixelSize, so the size that is tested is the size that is set. With
  // the adjustment on, a button of width 80 becomes 92.
  if (!aqua) return;
  if (class_number == 3) width += 12;
  if (class_number == 8 || class_number == 9) {
    height = std::max<int64_t>(height, 18);
    width = std::max<int64_t>(width, 18);
  }
}

}  // namespace

bool QwiVisbase::FrameFits(int64_t top, int64_t left, int64_t height, int64_t width, bool given) const {
  // The caller passes given as false when height and width are the control's current size. That
  // size is already adjusted, and a button would otherwise be counted 12 pixels wider than it is.
  if (given) adjust_size(aquaadjust, class_number, height, width);
  if (!FitsCoordinate(height) || !FitsCoordinate(width)) return false;
  if (!IsWindow()) return true;
  // A window's content lies within its outer frame, whose borders the
  // difference of the outer and the content size bounds.
  const int64_t dh = int64_t(control->Height) - int64_t(control->ClientHeight);
  const int64_t dw = int64_t(control->Width) - int64_t(control->ClientWidth);
  // With an outer height of 430 and a content height of 400, dh is 30; a top of 100 and a new
  // height of 300 then test 100, 130 and 430. The sums are made in 64 bits, so they cannot
  // overflow before the test.
  for (int64_t v : {top, top + dh, top + dh + height, left, left + dw, left + dw + width})
    if (!FitsCoordinate(v)) return false;
  return true;
}

void QwiVisbase::SetPixelSize(int height, int width) {
  int64_t h = height, w = width;
  adjust_size(aquaadjust, class_number, h, w);
  height = int(h);
  width = int(w);
  // For a window the size means its content, so the client size is set and the borders come on
  // top; other controls take it as their outer size.
  if (IsWindow()) {
    control->ClientHeight = height;
    control->ClientWidth = width;
  } else {
    control->Height = height;
    control->Width = width;
  }
}

int QwiVisbase::Show() {
  // A window still waiting to be opened is opened first, so that the opened test below sees the
  // result.
  if (System() && System()->pending_window) System()->GUIOpenPendingWindow();
  visible = true;
  if (opened) {
    // The event goes out before the control appears. On an object not yet opened only the visible
    // flag changes, with no event.
    CheckUserEvent(28, 0, 0, 0, 0);
    if (control) {
      control->Visible = true;
      if (auto* form = dynamic_cast<TForm*>(control))
        if (form->Enabled && form->Visible) form->SetFocus();
    }
  }
  return kQwiOk;
}

int QwiVisbase::Hide(bool mark) {
  StopModal();
  visible = false;
  // The Hide method passes mark as true and, before opening, changes only the flags. Setting
  // property 6 passes false and raises event 29 and hides the control even then.
  if (opened || !mark) {
    CheckUserEvent(29, 0, 0, 0, 0);
    if (control) control->Visible = false;
  }
  if (mark) property_set[6] = true;
  return kQwiOk;
}

int QwiVisbase::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  if (!control) return QwiObj::GetProperty(number, result, space);
  double px, py, ox, oy;
  // Two scales are in use: px and py for properties 1 and 4, ox and oy for 3, 108 and 109. Reading
  // divides pixels by the scale and SetProperty multiplies by it, so both must pick the same one
  // for a number.
  GetObjectScale(&px, &py, true);
  GetObjectScale(&ox, &oy, false);
  const int h = IsWindow() ? int(control->ClientHeight) : int(control->Height);
  const int w = IsWindow() ? int(control->ClientWidth) : int(control->Width);
  switch (number) {
    case 1:
      return put_image(float_image({control->Top / py, control->Left / px, h / py, w / px}), result, space);
    case 3: return put_image(float_image({h / oy, w / ox}), result, space);
    case 4: return put_image(float_image({h / py, w / px}), result, space);
    case 5: return put_image(boolean_scalar_image(control->Enabled), result, space);
    case 6: return put_image(boolean_scalar_image(visible), result, space);
    case 8: {
      const std::string_view text = control->GetProperty_Text_cstr();
      // The text engine's controls keep the font code; the others UTF-8.
      if (dynamic_cast<TRichEdit*>(control)) return put_image(translated_text_image(text.substr(0, 3000)), result, space);
      return put_utf8_text(result, space, utf8_prefix(text, 3000));
    }
    case 51: return put_image(raw_text_image(drag_source_), result, space);
    case 52: return put_image(raw_text_image(drop_target_), result, space);
    case 53:
    case 54: {
      const std::vector<uint8_t>& f = number == 53 ? source_formats_ : target_formats_;
      // A cleared list is an empty byte vector, not an image. put_image would copy nothing of it
      // and still report success, so an empty text is built instead.
      if (f.empty()) return put_image(empty_text_image(), result, space);
      return put_image(f, result, space);
    }
    case 73: {
      SBooleanRect b{};
      if (LPane* pane = control->GetPaneObject()) pane->GetFrameBinding(b);
      // The bits follow the property's order of top, left, bottom, right from the most significant
      // down: top and bottom alone give 0xA0000000. Without a pane all four read as 0.
      Image bits = boolean_rows_image({uint32_t((b.top ? 1u << 31 : 0) | (b.left ? 1u << 30 : 0) |
                                                (b.bottom ? 1u << 29 : 0) | (b.right ? 1u << 28 : 0))});
      // A boolean vector of 4 from the one-row picture.
      Image v = {0, 0, 0, 0, 20, 0, 0, 0, img::kBool, 0, 4, 0, 4, 0, 0, 0, 0, 0, 0, 0};
      // The row's word is the last 4 bytes of the one-row matrix; in the vector it belongs behind
      // the 16 bytes of header and shape.
      std::memcpy(v.data() + 16, bits.data() + bits.size() - 4, 4);
      return put_image(v, result, space);
    }
    case 74: {
      // Indexed by the control's align value: 2 and 3 change places and 5 reads as -1. kForm in
      // SetProperty is the inverse, so change both together.
      static constexpr int32_t kAlign[6] = {0, 1, 3, 2, 4, -1};
      const int a = control->Align;
      return put_image(integer_image({a >= 0 && a <= 5 ? kAlign[a] : 0}, true), result, space);
    }
    case 78: {
      const int c = control->Cursor;
      // Control cursors 4 to 13 read as 5 to 14 and 14 to 19 as 30 to 35, while 1 to 3 stay as
      // they are. Any other cursor reads as 0.
      const int32_t p = c >= 1 && c <= 3 ? c : c >= 4 && c <= 13 ? c + 1 : c >= 14 && c <= 19 ? c + 16 : 0;
      return put_image(integer_image({p}, true), result, space);
    }
    case 108:
    case 109: {
      int mh = number == 108 ? control->GetProperty_MaxHeight() : control->GetProperty_MinHeight();
      int mw = number == 108 ? control->GetProperty_MaxWidth() : control->GetProperty_MinWidth();
      if (IsWindow()) {
        // A window's limits are kept for the outer frame but reported for the content: 430 with 30
        // pixels of border reads as 400. A limit of 0 is left at 0, as taking the border off would
        // make it negative.
        if (mh) mh += int(control->ClientHeight) - int(control->Height);
        if (mw) mw += int(control->ClientWidth) - int(control->Width);
      }
      return put_image(float_image({mh / oy, mw / ox}), result, space);
    }
    case 114: return put_image(boolean_scalar_image(autodraw), result, space);
    case 259: return put_utf8_text(result, space, tooltip_);
    // Hide, repaint and show are methods that arrive as property reads; they act and answer with
    // an empty matrix.
    case 270: Hide(true); return return_empty_matrix(result);
    case 273: control->Repaint(); return return_empty_matrix(result);
    case 278: Show(); return return_empty_matrix(result);
    default: return QwiObj::GetProperty(number, result, space);
  }
}

int QwiVisbase::SetProperty(_QwiProperty number, const uint8_t* value) {
  if (!control) return QwiObj::SetProperty(number, value);
  double px, py, ox, oy;
  GetObjectScale(&px, &py, true);
  GetObjectScale(&ox, &oy, false);
  switch (number) {
    case 1: {
      double v[4];
      int32_t n = 0;
      if (int rc = get_n_floats(value, v, 4, n)) return rc;
      if (n != 2 && n != 4) return kQwiLength;
      int32_t p[4] = {};
      // Even places (top, height) use the vertical scale and odd ones (left, width) the
      // horizontal. The control is first changed after the last test, so a refused value leaves it
      // as it was.
      for (int i = 0; i < n; ++i)
        if (!pixel_count(v[i] * (i % 2 == 0 ? py : px), p[i])) return kQwiDomain;
      // With two values only the position moves. The current size is filled in for the fit test
      // alone and is not set again.
      if (n == 2) {
        p[2] = IsWindow() ? int(control->ClientHeight) : int(control->Height);
        p[3] = IsWindow() ? int(control->ClientWidth) : int(control->Width);
      }
      if (!FrameFits(p[0], p[1], p[2], p[3], n == 4)) return kQwiDomain;
      control->Top = p[0];
      control->Left = p[1];
      if (n == 4) SetPixelSize(p[2], p[3]);
      return kQwiOk;
    }
    case 3:
    case 4: {
      double v[2];
      int32_t n = 0;
      if (int rc = get_n_floats(value, v, 2, n)) return rc;
      if (n != 2) return kQwiLength;
      // The two numbers differ only in the scale, the same pair GetProperty divides by.
      const double sy = number == 3 ? oy : py, sx = number == 3 ? ox : px;
      int32_t h, w;
      if (!pixel_count(v[0] * sy, h) || !pixel_count(v[1] * sx, w)) return kQwiDomain;
      if (!FrameFits(control->Top, control->Left, h, w, true)) return kQwiDomain;
      SetPixelSize(h, w);
      return kQwiOk;
    }
    case 5: {
      int32_t b;
      if (int rc = get_one_boolean(value, b)) return rc;
      control->Enabled = b != 0;
      return kQwiOk;
    }
    case 6: {
      int32_t v;
      if (int rc = get_one_integer(value, v)) return rc;
      // Both 0 and -1 hide. Hide gets false here, so property 6 is not marked as set by it.
      if (v == 0 || v == -1) return Hide(false);
      if (v != 1) return kQwiDomain;
      // Before opening only the flag is kept. Unlike Show, this neither opens a pending window nor
      // moves the focus.
      visible = true;
      if (opened) {
        CheckUserEvent(28, 0, 0, 0, 0);
        control->Visible = true;
      }
      return kQwiOk;
    }
    case 8:
    case 259: {
      // The limit follows the total size in the value's header, with 3001 as the floor: an image
      // of 10000 bytes gives 10000, one of 40 gives 3001.
      const int32_t max = int32_t(std::max<uint32_t>(img::rd32(value + 4), 3001));
      std::string text;
      int rc = number == 8 ? get_translated_caption(value, text, max) : read_utf8_text(value, text, max);
      if (rc) return rc;
      // A caption that becomes the text of a text engine's control: its font code.
      if (number == 8 && dynamic_cast<TRichEdit*>(control)) text = font_text_of_utf8(text);
      if (number == 8)
        control->SetTextBuf(text.c_str());
      else
        tooltip_ = std::move(text);
      return kQwiOk;
    }
    case 53:
    case 54: {
      ValueView v(value);
      // Only a vector is accepted, of characters for one format or nested for several; scalars and
      // matrices are refused before the old list is touched.
      if (!(v.rank() == 1 && (v.chars() || v.nested()))) return kQwiDomain;
      std::vector<uint8_t>& f = number == 53 ? source_formats_ : target_formats_;
      // An empty vector ends here with the list removed. Handlers hooked earlier stay, but
      // OnDragOverHandler accepts nothing while either side's list is empty. A failed copy also
      // leaves the list empty.
      f.clear();
      if (v.count() == 0) return kQwiOk;
      try {
        f = copy_value(value);
      } catch (const std::bad_alloc&) {
        return kQwiNoMemory;
      }
      // A source needs dragging switched on and the start handler; a target needs only the
      // drag-over handler, which compares the two lists.
      if (number == 53) {
        control->DragMode = 1;
        control->OnStartDrag = StartDragEventHandler(this, &QwiVisbase::OnStartDragHandler);
      } else {
        control->OnDragOver = DragOverEventHandler(this, &QwiVisbase::OnDragOverHandler);
      }
      return kQwiOk;
    }
    case 73: {
      int32_t v[4];
      int32_t n = 0;
      if (int rc = get_n_integers(value, v, 4, n)) return rc;
      if (n != 4) return kQwiLength;
      for (int32_t b : v)
        if (b != 0 && b != 1) return kQwiDomain;
      // The value comes as top, left, bottom, right, while the rectangle is filled as left, top,
      // right, bottom, hence the swapped pairs. A control without a pane accepts the value with no
      // effect.
      if (LPane* pane = control->GetPaneObject()) pane->SetFrameBinding(SBooleanRect{v[1] != 0, v[0] != 0, v[3] != 0, v[2] != 0});
      return kQwiOk;
    }
    case 74: {
      int32_t v;
      if (int rc = get_one_integer(value, v)) return rc;
      static constexpr int32_t kForm[5] = {0, 1, 3, 2, 4};
      if (v == -1)
        control->Align = 5;
      else if (v >= 0 && v <= 4)
        control->Align = kForm[v];
      else
        return kQwiDomain;
      return kQwiOk;
    }
    case 78: {
      int32_t v;
      if (int rc = get_one_integer(value, v)) return rc;
      // The inverse of the mapping in GetProperty: 5 sets 4 and 30 sets 14. A number outside the
      // three ranges sets cursor 0 and is not refused, unlike an unknown align value.
      control->Cursor = v >= 1 && v <= 3 ? v : v >= 5 && v <= 14 ? v - 1 : v >= 30 && v <= 35 ? v - 16 : 0;
      return kQwiOk;
    }
    case 108:
    case 109: {
      double v[2];
      int32_t n = 0;
      if (int rc = get_n_floats(value, v, 2, n)) return rc;
      if (n != 2) return kQwiLength;
      if (v[0] < 0 || v[1] < 0) return kQwiDomain;
      int32_t mh, mw;
      if (!pixel_count(v[0] * oy, mh) || !pixel_count(v[1] * ox, mw)) return kQwiDomain;
      // A limit bounds a frame's size, which 16 bits hold (a window keeps
      // its limits so too).
      if (!FitsCoordinate(mh) || !FitsCoordinate(mw)) return kQwiDomain;
      if (IsWindow()) {
        // The caller's limit is for the content, so the border is added: 400 with 30 pixels of
        // border is kept as 430. A 0 stays 0 and does not turn into a limit of 30.
        if (mh) mh += int(control->Height) - int(control->ClientHeight);
        if (mw) mw += int(control->Width) - int(control->ClientWidth);
      }
      if (number == 108) {
        control->SetProperty_MaxHeight(mh);
        control->SetProperty_MaxWidth(mw);
      } else {
        control->SetProperty_MinHeight(mh);
        control->SetProperty_MinWidth(mw);
      }
      return kQwiOk;
    }
    case 114: {
      int32_t b;
      if (int rc = get_one_boolean(value, b)) return rc;
      autodraw = b != 0;
      // The repaint lets OnPaintHandler replay the commands recorded while autodraw was off.
      if (autodraw && dynamic_cast<TWinControl*>(control)) control->Invalidate();
      return kQwiOk;
    }
    case 318:
      // The recorder must exist by now. QwiVisctrl makes it on the first use of 318 before passing
      // the call down to here.
      if (!draw_) return kQwiNonce;
      return draw_->Draw(value, true, false);
    case 327:
    case 328: {
      int32_t v[2];
      int32_t n = 0;
      if (int rc = get_n_integers(value, v, 2, n)) return rc;
      if (n != 2) return kQwiLength;
      // Points come and go as row, column while TPoint takes x, y, so the pair is swapped on the
      // way in and again in the result. The answer travels through SetQwiResult, as the return
      // value carries only the status.
      const TPoint p = number == 327 ? control->ScreenToClient(TPoint{v[1], v[0]})
                                     : control->ClientToScreen(TPoint{v[1], v[0]});
      if (System()) System()->SetQwiResult(integer_image({p.y, p.x}));
      return kQwiOk;
    }
    default: return QwiObj::SetProperty(number, value);
  }
}

void QwiVisbase::HookCallback(int32_t event) {
  if (!control) return;
  switch (event) {
    case 9: control->OnPaint = NotifyEventHandler(this, &QwiVisbase::Paint); break;
    case 25: control->OnDblClick = NotifyEventHandler(static_cast<QwiObj*>(this), &QwiObj::OnDblClickHandler); break;
    case 31: control->OnStartDrag = StartDragEventHandler(this, &QwiVisbase::OnStartDragHandler); break;
    case 32: control->OnEndDrag = EndDragEventHandler(this, &QwiVisbase::OnEndDragHandler); break;
    case 34: control->OnDragDrop = DragDropEventHandler(this, &QwiVisbase::OnDragDropHandler); break;
    // These drag events hook nothing here and are kept from the base's default handling.
    case 33: case 35: case 36: break;
    default: QwiObj::HookCallback(event); break;
  }
}

void QwiVisbase::HookStandardCallbacks() {
  if (control) {
    // A later binding of the same control replaces the earlier object. bound_controls_ lists each
    // control once, so that every entry made here can be found and removed when the object goes.
    objects_of_controls()[control] = this;
    if (std::find(bound_controls_.begin(), bound_controls_.end(), control) == bound_controls_.end())
      bound_controls_.push_back(control);
  }
  // Mouse and click handlers are set only for an object with an owning window; the map entry above
  // is made without one as well.
  if (owning_window && control) {
    control->OnMouseUp = MouseEventHandler(this, &QwiVisbase::MouseUp);
    control->OnMouseDown = MouseEventHandler(this, &QwiVisbase::MouseDown);
    control->OnMouseMove = MouseMoveEventHandler(this, &QwiVisbase::MouseMove);
    control->OnClick = NotifyEventHandler(static_cast<QwiObj*>(this), &QwiObj::OnClickHandler);
  }
  QwiObj::HookStandardCallbacks();
}

void QwiVisbase::OnPaintHandler(TObject*) {
  // The recorded commands are replayed before the event, so whatever the user's handler draws lies
  // on top of them.
  if (draw_ && autodraw) draw_->ReplayCommands();
  CheckUserEvent(9, 0, 0, 0, 0);
}

void QwiVisbase::OnEndDragHandler(TObject*, TObject* target, int, int) {
  // Cleared first, so a drag that ends over no known object leaves property 52 empty, and the
  // event then carries 0 in place of the target's handle.
  drop_target_.clear();
  QwiVisbase* t = target ? object_of(target) : nullptr;
  if (t) drop_target_ = t->FullName(360);
  CheckUserEvent(32, t ? t->event_handle : 0, 0, 0, 0);
}

void QwiVisbase::OnDragDropHandler(TObject*, TObject* source, int, int) {
  // The counterpart on the receiving side: property 51 names the source, or is empty if its
  // control belongs to no known object.
  drag_source_.clear();
  QwiVisbase* s = source ? object_of(source) : nullptr;
  if (s) drag_source_ = s->FullName(360);
  CheckUserEvent(34, s ? s->event_handle : 0, 0, 0, 0);
}

void QwiVisbase::OnDragOverHandler(TObject*, TObject* source, int, int, TDragState, bool& accept) {
  accept = false;
  QwiVisbase* s = source ? object_of(source) : nullptr;
  // This object is the target. The drag stays refused unless the source is known and both sides
  // have formats.
  if (!s || s->source_formats_.empty() || target_formats_.empty()) return;
  const std::vector<std::string> offered = format_texts(s->source_formats_);
  const std::vector<std::string> wanted = format_texts(target_formats_);
  for (const std::string& o : offered)
    for (const std::string& w : wanted)
      if (!o.empty() && o == w) {
        drag_source_ = s->FullName(360);
        accept = true;
        return;
      }
}

// --- QwiVisctrl -------------------------------------------------------------------

QwiVisctrl::~QwiVisctrl() {
  // The recorder was given this object as a QwiVisctrl, so it goes while that part still exists;
  // the base destructor then finds both pointers empty.
  draw_.reset();
  draw_canvas_.reset();
}

int QwiVisctrl::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  // Null both for a missing control and for one that is not a TWinControl. The tab properties then
  // fall through to the base.
  auto* win = dynamic_cast<TWinControl*>(control);
  switch (number) {
    case 29: return put_image(integer_image({event_handle}, true), result, space);
    case 60:
      if (!win) break;
      // The control counts tab positions from 0 and the property from 1, so position 0 reads as 1.
      return put_image(integer_image({int32_t(win->TabOrder) + 1}, true), result, space);
    case 89:
      if (!win) break;
      return put_image(boolean_scalar_image(win->TabStop != 0), result, space);
    case 115: return put_image(boolean_scalar_image(true), result, space);
    case 269:
      if (win && control->Enabled && control->Visible) win->SetFocus();
      return return_empty_matrix(result);
    default: break;
  }
  return QwiVisbase::GetProperty(number, result, space);
}

int QwiVisctrl::SetProperty(_QwiProperty number, const uint8_t* value) {
  auto* win = dynamic_cast<TWinControl*>(control);
  switch (number) {
    case 60: {
      double v[2];
      int32_t n = 0;
      if (int rc = get_n_floats(value, v, 2, n)) return rc;
      int32_t order;
      // Fractions round up: 1.2 gives order 2, which sets TabOrder 1. INT32_MIN is refused because
      // subtracting 1 from it would overflow.
      if (n == 1 && (!truncated_int(std::ceil(v[0]), order) || order == INT32_MIN)) return kQwiDomain;
      if (n == 1 && win) win->TabOrder = order - 1;
      return kQwiOk;
    }
    case 89: {
      int32_t b;
      if (int rc = get_one_boolean(value, b)) return rc;
      if (win) win->TabStop = b;
      return kQwiOk;
    }
    case 115: {
      int32_t b;
      return get_one_boolean(value, b);
    }
    case 318:
      // The recorder is made on the first draw. Its canvas is tied to the control before the
      // recorder gets it, and event 9 is hooked at once so that a repaint replays the drawing even
      // if the user has no paint handler.
      if (!draw_ && control) {
        draw_canvas_ = std::make_unique<TCanvas>();
        draw_canvas_->SetControl(control);
        draw_ = std::make_unique<QwiDraw>(this, draw_canvas_.get());
        HookCallback(9);
      }
      break;
    default: break;
  }
  return QwiVisbase::SetProperty(number, value);
}

void QwiVisctrl::HookCallback(int32_t event) {
  // Entering and leaving the control serve as activate and deactivate. Other events, and calls
  // without a control, go to the base, which ignores the latter.
  if (control && event == 7) {
    control->OnEnter = NotifyEventHandler(static_cast<QwiObj*>(this), &QwiObj::OnActivateHandler);
  } else if (control && event == 8) {
    control->OnExit = NotifyEventHandler(static_cast<QwiObj*>(this), &QwiObj::OnDeactivateHandler);
  } else {
    QwiVisbase::HookCallback(event);
  }
}

void QwiVisctrl::HookStandardCallbacks() {
  // Keyboard handlers need an owning window, as the mouse handlers do; the base then adds those
  // and the map entry.
  if (owning_window && control) {
    control->OnKeyDown = KeyEventHandler(this, &QwiVisctrl::KeyDown);
    control->OnKeyUp = KeyEventHandler(this, &QwiVisctrl::KeyUp);
    control->OnKeyPress = KeyPressEventHandler(static_cast<QwiObj*>(this), &QwiObj::OnKeyPressHandler);
  }
  QwiVisbase::HookStandardCallbacks();
}

}  // namespace zolt
