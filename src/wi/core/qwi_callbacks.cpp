// Callbacks and user-defined properties: the counted callback records an
// object shares with its queued events, setting and reading callbacks, the
// handlers every class inherits, the properties whose names begin with "{",
// and ⎕WSELF's name.
#include <cstring>

#include "forms/control.h"
#include "host/arg_helpers.h"
#include "host/image_words.h"
#include "host/translate.h"
#include "task/apl_task.h"
#include "wi/core/qwi_obj.h"
#include "wi/core/qwi_system.h"
#include "wi/core/qwi_values.h"

namespace zolt {

// Gives up one share in a record. The object's list holds one and each queued event another, so a
// record with two events waiting stands at 3 and outlives its replacement until both are released.
// The owner forgets it before it is deleted, so no stale pointer stays there.
void release_callback(_qwi_cb* record) {
  if (!record) return;
  if (--record->use_count > 0) return;
  if (record->owner) record->owner->Forget(record);
  delete record;
}

// A record with empty text counts as no callback. The search can stop at the first match because
// AddCallback keeps one record for each event.
_qwi_cb* QwiObj::FindCallback(int32_t event) const {
  for (_qwi_cb* r = callbacks; r; r = r->next)
    if (r->event == event) return r->text.empty() ? nullptr : r;
  return nullptr;
}

// Accepts a character scalar or vector and refuses other values. The new record is allocated
// before the old one is unlinked, so a failed allocation leaves the old callback working.
int QwiObj::AddCallback(int32_t event, const uint8_t* value) {
  const uint32_t type = image_type_word(value);
  if (type != 0x0B000004 && type != 0x0B000000) return kQwiDomain;
  // A scalar has its one character at byte 12; a vector has its length there and its characters
  // from byte 16.
  const uint32_t n = type == 0x0B000000 ? 1 : img::rd32(value + 12);
  const uint8_t* chars = value + (type == 0x0B000000 ? 12 : 16);
  auto* record = new (std::nothrow) _qwi_cb;
  if (!record) return kQwiNoMemory;
  record->text.assign(reinterpret_cast<const char*>(chars), n);
  // The record this one replaces is given up.
  for (_qwi_cb** link = &callbacks; *link; link = &(*link)->next)
    if ((*link)->event == event) {
      // Queued events may still hold the old record, so it is detached rather than deleted: its
      // text stays, but it no longer leads to this object or its window.
      _qwi_cb* old = *link;
      *link = old->next;
      old->next = nullptr;
      old->object = nullptr;
      old->window = nullptr;
      release_callback(old);
      break;
    }
  record->event = event;
  // An object of class 0 stands as its own window; others give their parent.
  record->window = class_number == 0 ? this : parent;
  record->object = this;
  // The share held by this object's list.
  record->use_count = 1;
  record->next = callbacks;
  callbacks = record;
  if (System()) System()->Register(record);
  return kQwiOk;
}

// Works even while events with this callback are waiting, as they hold shares of their own. An
// event without a callback is ignored.
void QwiObj::DeleteCallback(int32_t event) {
  for (_qwi_cb** link = &callbacks; *link; link = &(*link)->next)
    if ((*link)->event == event) {
      _qwi_cb* old = *link;
      *link = old->next;
      old->next = nullptr;
      old->object = nullptr;
      old->window = nullptr;
      release_callback(old);
      return;
    }
}

int QwiObj::GetCallback(int32_t event, uint8_t* result, int32_t space) {
  for (_qwi_cb* r = callbacks; r; r = r->next)
    if (r->event == event) return put_image(raw_text_image(r->text), result, space);
  return put_image(empty_text_image(), result, space);
}

void QwiObj::Queue(_qwi_cb* record, int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
  if (!System() || !record) return;
  // The queued event's share is taken before the record is handed over, so that replacing the
  // callback meanwhile cannot free it.
  ++record->use_count;
  System()->AddEventToQueue(record->event, event_handle, a1, a2, a3, a4, record);
}

// Answers 3 when the event was queued and 1 when there is no handler text or no system object.
// Callers compare with 3, as the child task's signal does before it stores its value.
int QwiObj::CheckUserEvent(int32_t event, int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
  _qwi_cb* r = nullptr;
  for (_qwi_cb* c = callbacks; c; c = c->next)
    if (c->event == event) {
      r = c;
      break;
    }
  if (!r || r->text.empty() || !System()) return 1;
  Queue(r, a1, a2, a3, a4);
  return 3;
}

// With window_first, the owning window's handler is queued ahead of the object's own; both run if
// both exist.
void QwiObj::RaiseEvent(int32_t event, bool window_first, int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
  if (window_first && owning_window)
    if (_qwi_cb* w = owning_window->FindCallback(event)) owning_window->Queue(w, a1, a2, a3, a4);
  if (_qwi_cb* r = FindCallback(event)) Queue(r, a1, a2, a3, a4);
}

// Goes by way of screen coordinates, which holds however deeply the control is nested. Without
// both controls the point is left as it was.
void QwiObj::ConvertToWindowCoordinates(int* x, int* y) const {
  if (!control || !owning_window || !owning_window->control) return;
  const TPoint screen = control->ClientToScreen(TPoint{*x, *y});
  const TPoint local = owning_window->control->ScreenToClient(screen);
  *x = local.x;
  *y = local.y;
}

void QwiObj::OnActivateHandler(TObject*) { RaiseEvent(7, false); }
void QwiObj::OnChangeHandler(TObject*) { RaiseEvent(23, false); }
// The one handler in this group that also offers its event to the owning window.
void QwiObj::OnClickHandler(TObject*) { RaiseEvent(24, true); }
void QwiObj::OnDblClickHandler(TObject*) { RaiseEvent(25, false); }
void QwiObj::OnDeactivateHandler(TObject*) { RaiseEvent(8, false); }
void QwiObj::OnLimitHandler(TObject*) { RaiseEvent(22, false); }
void QwiObj::OnMenuHandler(TObject*) { RaiseEvent(5, false); }
void QwiObj::OnPaintHandler(TObject*) { RaiseEvent(9, false); }
void QwiObj::OnScrollHandler(TObject*) { RaiseEvent(14, false); }
void QwiObj::OnSelChangeHandler(TObject*) { RaiseEvent(40, false); }

namespace {
// The key events' arguments: the last key the application dispatched to
// the task's windows.
void key_arguments(const APLTask* task, int32_t a[4]) {
  // Without a task the callers' zeros stand.
  if (!task) return;
  a[0] = task->key_record.char_code;
  a[1] = task->key_record.internal;
  a[2] = task->key_record.key_code;
  a[3] = task->key_record.shift_state;
}
}  // namespace

// The parameters are ignored: the arguments come from the task's key record, which also has the
// character codes.
void QwiObj::OnKeyDownHandler(TObject*, unsigned short&, int) {
  int32_t a[4] = {};
  key_arguments(task, a);
  RaiseEvent(1, true, a[0], a[1], a[2], a[3]);
}

void QwiObj::OnKeyUpHandler(TObject*, unsigned short&, int) {
  int32_t a[4] = {};
  key_arguments(task, a);
  RaiseEvent(2, true, a[0], a[1], a[2], a[3]);
}

void QwiObj::OnKeyPressHandler(TObject*, char& key) {
  // Made unsigned first, so that a character such as 0xE9 is passed as 233 and not as a negative
  // number.
  const uint8_t c = uint8_t(key);
  RaiseEvent(30, true, c, fontin(c), 0, 0);
}

void QwiObj::OnMouseDownHandler(TObject*, int button, int shift, int x, int y) {
  ConvertToWindowCoordinates(&x, &y);
  // Row before column: a press at x 30, y 12 arrives as 12 30.
  RaiseEvent(3, true, y, x, button, shift);
}

void QwiObj::OnMouseUpHandler(TObject*, int button, int shift, int x, int y) {
  ConvertToWindowCoordinates(&x, &y);
  RaiseEvent(4, true, y, x, button, shift);
}

void QwiObj::OnMouseMoveHandler(TObject*, int shift, int x, int y) {
  ConvertToWindowCoordinates(&x, &y);
  // A move has no button; the 0 keeps the shift state in the same place as for the other mouse
  // events.
  RaiseEvent(15, true, y, x, 0, shift);
}

// --- User-defined properties --------------------------------------------------------

std::vector<QwiUserProperty>& QwiObj::UserProperties() {
  // A task started by an APL object shares that object's list.
  if (System() == this && System()->parent_apl) return System()->parent_apl->user_properties;
  // Also used by a started task's system object once its starter has let it go, since that clears
  // parent_apl.
  return user_properties;
}

int QwiObj::SetDeltaProperty(std::string_view n, const uint8_t* value) {
  std::vector<uint8_t> copy;
  try {
    // Copied before the list is touched, so running out of memory leaves the former value intact.
    copy = copy_value(value);
  } catch (const std::bad_alloc&) {
    return kQwiNoMemory;
  }
  std::vector<QwiUserProperty>& list = UserProperties();
  for (QwiUserProperty& p : list)
    if (p.name == n) {
      p.value = std::move(copy);
      return kQwiOk;
    }
  try {
    list.insert(list.begin(), QwiUserProperty{std::string(n), std::move(copy)});
  } catch (const std::bad_alloc&) {
    return kQwiNoMemory;
  }
  return kQwiOk;
}

int QwiObj::GetDeltaProperty(std::string_view n, uint8_t* result, int32_t space) {
  for (const QwiUserProperty& p : UserProperties())
    if (p.name == n) {
      // The size needed is left in the task, so that the caller can come back with enough room.
      if (int64_t(p.value.size()) > int64_t(space)) {
        if (task) {
          task->qwi.too_big = true;
          task->qwi.needed_size = int32_t(p.value.size());
        }
        return kQwiTooSmall;
      }
      return put_image(p.value, result, space);
    }
  return kQwiValue;
}

// --- ⎕WSELF ----------------------------------------------------------------------------

int QwiSystem::QwSelfRead(uint8_t* result, int32_t space) {
  // 32 bytes are set aside from the space and at least 360 must remain for the name, so 392 is the
  // smallest space accepted. This also keeps the subtraction below from going negative.
  if (int64_t(space) - 32 < 360) return kQwiTooSmall;
  if (!callback_object) return put_image(empty_text_image(), result, space);
  return put_image(raw_text_image(callback_object->FullName(size_t(space - 32))), result, space);
}

}  // namespace zolt
