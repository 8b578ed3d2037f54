// The system object: the task's event ring and the events channel that the
// kernel reads it through, the callback records named to APL by number,
// and the properties of the system as a whole.
#include "wi/core/qwi_system.h"

#include "wi/core/qwi_apl_task.h"

#include <cstring>

#include "forms/application.h"
#include "forms/control.h"
#include "forms/form.h"
#include "forms/graphic.h"
#include "host/arg_helpers.h"
#include "host/host_text.h"
#include "host/host_utils.h"
#include "host/image_words.h"
#include "host/preferences.h"
#include "ide/shell/font_list.h"
#include "ide/shell/zolt_app.h"
#include "platform/host.h"
#include "platform/scrap.h"
#include "task/apl_task.h"
#include "task/apl_task_remote.h"
#include "task/task_entry.h"
#include "wi/core/qwi_clipboard.h"
#include "wi/core/qwi_conversions.h"
#include "wi/core/qwi_validity.h"
#include "wi/core/qwi_utf8_text.h"
#include "wi/core/qwi_values.h"

namespace zolt {

using namespace img;

namespace {

// The default behind the clock member, through which the events get their time.
int32_t system_clock() { return get_system_time().ms; }

// The identities the taskid property gives, one per system object made.
int32_t next_task_identity = 1;

// Cursor numbers of the pointer property for the form layer's cursors 1 to 19.
constexpr int32_t kPointerNumbers[19] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 30, 31, 32, 33, 34, 35};

// The nine words of an event that go to APL.
std::vector<int32_t> words(const _qwi_event& e) {
  // The order is what APL programs receive, the mouse's vertical place before the horizontal one.
  // Subcodes 3, 5, 7 and 8 of ReadEvents share it.
  return {e.handle, e.event, e.time, e.mouse_v, e.mouse_h, e.args[0], e.args[1], e.args[2], e.args[3]};
}

// Nine words make 16 + 36 = 52 bytes and ten make 56, the sizes ReadEvents tests for before it
// takes an event.
Image vector_of(const std::vector<int32_t>& v) {
  Image image = integer_matrix_image(1, uint32_t(v.size()), v);
  // As a vector: the same data behind a rank-1 header.
  Image out(16 + 4 * v.size(), 0);
  // The header: total size at 4, type at 8, four times the rank at 10, the count at 12. The matrix
  // copied from has one dimension more, so its data starts at 20 instead of 16.
  wr32(out.data() + 4, uint32_t(out.size()));
  out[8] = kInt;
  wr16(out.data() + 10, 4);
  wr32(out.data() + 12, uint32_t(v.size()));
  std::memcpy(out.data() + 16, image.data() + 20, 4 * v.size());
  return out;
}

// A 2 by 32 boolean matrix's two rows.
bool mask_rows(const uint8_t* value, int32_t rows[2]) {
  if (image_type_word(value) != 0x05000008 || rd32(value + 12) != 2 || rd32(value + 16) != 32) return false;
  // Thirty-two columns fill exactly one word, so each row is read whole from behind the two
  // dimensions.
  rows[0] = int32_t(rd32(value + 20));
  rows[1] = int32_t(rd32(value + 24));
  return true;
}

}  // namespace

QwiSystem::QwiSystem(APLTask* t) : QwiObj(t, nullptr) {
  class_number = 19;
  name = Text(1, kQwiRootName);
  class_name = "System";
  event_handle = 0;
  tie_number = 0;
  clock = system_clock;
  // Goes with events 10 and 43 to the task that started this one, so that it can tell its children
  // apart.
  task_identity = next_task_identity++;
  // The base found no system object: this is it.
  SetSystem(this);
}

QwiSystem::~QwiSystem() {
  // The objects go before the queue is emptied, so that events queued while they go are released
  // too.
  DeleteYourself();
  ClearEventQueue();
}

void QwiSystem::AbortObjectPrinting() {
  for (QwiObj* o = first_child; o; o = o->next_sibling) o->AbortPrinting();
}

// Reports the end to the starting task as event 10, then clears parent_apl so that a second call
// cannot report it again. After that it does the same as the destructor, which may still follow.
void QwiSystem::CloseDown() {
  if (parent_apl) {
    parent_apl->CheckUserEvent(10, task_identity, 0, 0, 0);
    if (auto* starter = dynamic_cast<QwiAPLTask*>(parent_apl)) starter->ChildEnded();
    parent_apl = nullptr;
  }
  DeleteYourself();
  ClearEventQueue();
}

// Removes the plain pointers this object holds to one that is going. A new member that points to
// an object needs a line here, or it will be left pointing at nothing.
void QwiSystem::ObjectGone(QwiObj* obj) {
  RemovePoller(obj);
  if (callback_window == obj) callback_window = nullptr;
  if (callback_object == obj) callback_object = nullptr;
  if (pending_window == obj) pending_window = nullptr;
  if (modal_window == obj) modal_window = nullptr;
  if (target == obj) target = nullptr;
  if (parent_apl == obj) parent_apl = nullptr;
}

// --- Callback records by number ----------------------------------------------------

void QwiSystem::Register(_qwi_cb* record) {
  // Counting from 1 leaves 0 free: ReadEvents hands out 0 for an event without a record and
  // refuses it in subcode 6.
  record->owner = this;
  // Numbers count up from 1; after a wrap, one still in use is skipped.
  do {
    record->number = next_record_++;
    if (next_record_ <= 0) next_record_ = 1;
  } while (records_.count(record->number));
  records_[record->number] = record;
}

void QwiSystem::Forget(_qwi_cb* record) { records_.erase(record->number); }

// Null for a number whose record has been forgotten, so a program holding an old number gets an
// error and not a stale record.
_qwi_cb* QwiSystem::Lookup(int32_t number) const {
  const auto it = records_.find(number);
  return it == records_.end() ? nullptr : it->second;
}

// --- The ring --------------------------------------------------------------------------

void QwiSystem::Drop(_qwi_event& e) {
  // Gives up the event's reference to its record and empties the slot, so that dropping the same
  // slot again releases nothing twice.
  release_callback(e.record);
  e = _qwi_event{};
}

// Puts an event behind the newest one. A full ring loses its oldest event rather than the new one.
void QwiSystem::AddEventToQueue(long event, long handle, long a1, long a2, long a3, long a4, _qwi_cb* record) {
  const TPoint mouse = Mouse->CursorPos;
  // One place past the newest: with head_ 2 and count_ 3 it is slot 5, if the ring is that long.
  // When the ring is full this comes round to head_, the oldest, which is dropped below before the
  // slot is written.
  int slot = (head_ + count_) % kRingSize;
  if (++count_ > kRingSize) {
    Drop(ring_[size_t(slot)]);
    head_ = (head_ + 1) % kRingSize;
    count_ = kRingSize;
  }
  _qwi_event& e = ring_[size_t(slot)];
  e.handle = int32_t(handle);
  e.event = int32_t(event);
  e.time = clock ? clock() : 0;
  e.mouse_v = mouse.y;
  e.mouse_h = mouse.x;
  e.args[0] = int32_t(a1);
  e.args[1] = int32_t(a2);
  e.args[2] = int32_t(a3);
  e.args[3] = int32_t(a4);
  // The slot takes over the reference passed in; no count is raised here, and Drop gives it up
  // later.
  e.record = record;
  e.extra.clear();
}

// Attaches a value to the newest event, so it has to follow AddEventToQueue before another event
// comes in. An event that already has a value keeps it, and the call fails.
int QwiSystem::SetQWARG(std::vector<uint8_t> value) {
  if (count_ == 0) return kQwiNoMemory;
  _qwi_event& newest = ring_[size_t((head_ + count_ - 1) % kRingSize)];
  if (!newest.extra.empty()) return kQwiNoMemory;
  newest.extra = std::move(value);
  return kQwiOk;
}

// References to records are held in three places: the ring, current_ and handed_. All three are
// released here, then the window pointers are cleared.
void QwiSystem::ClearEventQueue() {
  while (count_ > 0) {
    Drop(ring_[size_t(head_)]);
    head_ = (head_ + 1) % kRingSize;
    --count_;
  }
  Drop(current_);
  release_callback(handed_);
  handed_ = nullptr;
  head_ = 0;
  callback_window = callback_object = pending_window = modal_window = nullptr;
}

// Removes the events that the test picks and closes the gaps, keeping the order and head_. Of five
// events with the second and fourth dropped, those at 0, 2 and 4 end at 0, 1 and 2.
template <class Pick>
void QwiSystem::DropQueued(Pick dropped) {
  int kept = 0;
  for (int i = 0; i < count_; ++i) {
    _qwi_event& e = ring_[size_t((head_ + i) % kRingSize)];
    if (dropped(e)) {
      Drop(e);
      continue;
    }
    if (kept != i) {
      ring_[size_t((head_ + kept) % kRingSize)] = std::move(e);
      // Moving leaves the plain record pointer behind, so the old slot is emptied; otherwise one
      // reference would be released twice.
      e = _qwi_event{};
    }
    ++kept;
  }
  count_ = kept;
}

// Drops the events of the object and of everything below it by walking up from each record's
// object. The parent links must still stand when this is called. Events without a record stay.
void QwiSystem::DropEventsOf(const QwiObj* obj) {
  DropQueued([obj](const _qwi_event& e) {
    if (!e.record) return false;
    for (const QwiObj* o = e.record->object; o; o = o->parent)
      if (o == obj) return true;
    return false;
  });
}

void QwiSystem::DropEventsOf(const _qwi_cb* record) {
  DropQueued([record](const _qwi_event& e) { return e.record == record; });
}

// Looks at the ring alone; a record held by current_ or handed_ does not count as waiting.
bool QwiSystem::Waiting(const _qwi_cb* record) const {
  for (int i = 0; i < count_; ++i)
    if (Queued(i).record == record) return true;
  return false;
}

// Needs count_ above 0, which the callers check. The reference goes to the caller along with the
// event, and the slot is emptied so that it keeps no second claim.
_qwi_event QwiSystem::TakeOldest() {
  _qwi_event e = std::move(ring_[size_t(head_)]);
  ring_[size_t(head_)] = _qwi_event{};
  head_ = (head_ + 1) % kRingSize;
  --count_;
  return e;
}

int QwiSystem::DrainEvents(uint8_t* result, int32_t space) {
  std::vector<int32_t> all;
  for (int i = 0; i < count_; ++i) {
    const std::vector<int32_t> w = words(Queued(i));
    all.insert(all.end(), w.begin(), w.end());
  }
  // Nine words are 36 bytes an event, behind a header of 20: two events need 92. Tested before
  // anything is taken, so too little room loses no event.
  if (int64_t(36) * count_ + 20 > int64_t(space)) return kQwiTooSmall;
  const int rc = put_image(integer_matrix_image(uint32_t(count_), 9, all), result, space);
  while (count_ > 0) {
    _qwi_event e = TakeOldest();
    Drop(e);
  }
  return rc;
}

void QwiSystem::PollObjects() {
  // A poll may make a callback's object go: each is looked for again.
  const std::vector<QwiObj*> pollers = pollers_;
  // The search comes before o->parent is read, since a pointer no longer in the list may belong to
  // an object that is gone. Only direct children are polled.
  for (QwiObj* o : pollers)
    if (std::find(pollers_.begin(), pollers_.end(), o) != pollers_.end() && o->parent == this) o->PollEvents();
}

// The reading side of the events channel. Subcodes 1 and 2 read masks, 3 empties the ring, 4 and 5
// take one event as numbers, 6 gives a record's text, 7 takes the next event as its callback text,
// and 8 and 9 tell more about that event.
int QwiSystem::ReadEvents(int32_t subcode, int32_t argument, uint8_t* result, int32_t space) {
  if ((subcode >= 3 && subcode <= 5) || subcode == 7) PollObjects();
  switch (subcode) {
    case 1: case 2: {
      int32_t rows[2] = {pass_mask, report_mask};
      if (subcode == 1) {
        TForm* form = nullptr;
        // Walks the whole tree for the form with this tie number. The root is passed over, as its
        // own tie number is 0.
        for (QwiObj* o = this; o && !form; o = FindNextObject(o))
          if (o->tie_number == argument && o != this) form = dynamic_cast<TForm*>(o->control);
        if (!form) return kQwiNoObject;
        rows[0] = form->EventMask[0];
        rows[1] = form->EventMask[1];
      }
      // A header of 20 bytes and one word for each of the two rows.
      if (space < 28) return kQwiTooSmall;
      return put_image(boolean_rows_image({uint32_t(rows[0]), uint32_t(rows[1])}), result, space);
    }
    case 3: return DrainEvents(result, space);
    case 4: case 5: {
      // With nothing queued, 4 answers an empty vector at once while 5 goes on waiting. It polls
      // after each pause, because the awaited event may come from a polled object, and leaves on
      // an interrupt.
      while (count_ == 0) {
        if (subcode == 4) return put_image(vector_of({}), result, space);
        entry::sleep_a_while(200);
        if (entry::check_event_attention()) return kQwiInterrupt;
        PollObjects();
      }
      // Too little room leaves the event where it is.
      if (space < 56) return kQwiTooSmall;
      _qwi_event e = TakeOldest();
      std::vector<int32_t> w = words(e);
      w.push_back(e.record ? e.record->number : 0);
      // The program names the record by its number: the reference of the
      // event last handed out stays until the next one is (so that its text
      // can be asked for), and no record is kept beyond that.
      release_callback(handed_);
      handed_ = e.record;
      // handed_ now owns the reference.
      e.record = nullptr;
      return put_image(vector_of(w), result, space);
    }
    case 6: {
      _qwi_cb* r = argument != 0 ? Lookup(argument) : nullptr;
      if (!r) return kQwiDomain;
      return put_image(raw_text_image(r->text), result, space);
    }
    case 7: {
      entry::flush_buffer();
      // A pending attention gives the same empty answer as an empty ring, and waiting events stay
      // queued. A nonzero argument adds a pause first, which keeps a program that asks in a loop
      // from running flat out.
      if (count_ == 0 || (entry::is_attn_pending() && entry::is_attn_on())) {
        if (argument != 0) entry::sleep_a_while(200);
        return put_image(vector_of({}), result, space);
      }
      const _qwi_event& oldest = ring_[size_t(head_)];
      // An event without a callback has no text to run, so its nine words are the answer; a caller
      // tells the two cases apart by the type of the result.
      if (!oldest.record) {
        if (space < 52) return kQwiTooSmall;
        _qwi_event e = TakeOldest();
        const int rc = put_image(vector_of(words(e)), result, space);
        Drop(e);
        return rc;
      }
      // Built before the event is taken, because TakeOldest empties the slot that oldest refers
      // to.
      const Image text = raw_text_image(oldest.record->text);
      if (int64_t(text.size()) > int64_t(space)) return kQwiTooSmall;
      // The callback now being run stays in current_ until the next one replaces it, so subcodes 8
      // and 9 can be asked meanwhile.
      Drop(current_);
      current_ = TakeOldest();
      callback_window = current_.record->window;
      callback_object = current_.record->object;
      return put_image(text, result, space);
    }
    case 8:
      if (space < 52) return kQwiTooSmall;
      return put_image(vector_of(words(current_)), result, space);
    case 9:
      if (current_.extra.empty()) return put_image(empty_text_image(), result, space);
      // The room must be larger than the value, not just equal to it.
      if (int64_t(current_.extra.size()) >= int64_t(space)) return kQwiTooSmall;
      return put_image(current_.extra, result, space);
    default: return kQwiNonce;
  }
}

// Sets the masks that ReadEvents gives under the same subcodes: 1 for the form with the tie
// number, 2 for the task as a whole. The value is checked before the subcode.
int QwiSystem::WriteEvents(int32_t subcode, int32_t argument, const uint8_t* value) {
  int32_t rows[2];
  if (!mask_rows(value, rows)) return kQwiDomain;
  switch (subcode) {
    case 1:
      for (QwiObj* o = FindNextObject(this); o; o = FindNextObject(o))
        if (o->tie_number == argument)
          if (auto* form = dynamic_cast<TForm*>(o->control)) {
            form->EventMask[0] = rows[0];
            form->EventMask[1] = rows[1];
            return kQwiOk;
          }
      return kQwiNoObject;
    case 2:
      pass_mask = rows[0];
      report_mask = rows[1];
      return kQwiOk;
    default: return kQwiNonce;
  }
}

int QwiSystem::CheckVisibleWindow(const Text& window, uint8_t* result, int32_t space) {
  // A name that no child has answers 0, as a closed or hidden window does.
  const QwiObj* o = FindChild(window);
  return put_image(integer_image({o && o->opened && o->visible ? 1 : 0}, true), result, space);
}

// Offers a menu choice to the first child that matches the front form, or that has no control when
// there is no form. The answer is 3 only if that child answered 3; otherwise, also without a
// match, it is 1.
int QwiSystem::CheckMenuEvent(const void* front_form, long menu, long item) {
  for (QwiObj* c = first_child; c; c = c->next_sibling) {
    // Compared in both ways because the address of an object can differ between its TControl and
    // its TForm view.
    const bool owner = front_form ? static_cast<const void*>(c->control) == front_form ||
                                        static_cast<const void*>(dynamic_cast<TForm*>(c->control)) == front_form
                                  : c->control == nullptr;
    if (owner) return c->CheckUserEvent(5, int32_t(menu), int32_t(item), 0, 0) == 3 ? 3 : 1;
  }
  return 1;
}

int QwiSystem::DesktopDocuments(uint8_t* result, int32_t space) {
  CZOLT* app = CZOLT::Get();
  Text list;
  if (app)
    for (const std::string& path : app->gFSSpecList) {
      list += internal_from_utf8(path);
      list.push_back(13);
    }
  // The list stays for another read when it does not fit.
  if (int64_t(space) - 10 <= int64_t(list.size()) + 16) return kQwiTooSmall;
  // The paths are given out once; after this property 20 answers an empty text until new ones
  // arrive.
  if (app) app->gFSSpecList.clear();
  return put_image(raw_text_image(list), result, space);
}

// --- Validity and properties -----------------------------------------------------------

void QwiSystem::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::System, props, events); }

void QwiSystem::ValidForClass(bool* props, bool* events) { ValidAtThisLevel(props, events); }

namespace {
// One setting for the whole program, shared by the system objects of all tasks.
bool tooltips_enabled = true;
}

int QwiSystem::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  double xs, ys;
  // The screen's measures below come in pixels and are divided by these into the system object's
  // units.
  GetObjectScale(&xs, &ys, false);
  switch (number) {
    case 0: return mac_read_clipboard(kScrapFlavorTypeText, result, space);
    case 3: {
      // Without a host the rectangle is empty and the size reads as 0 0.
      Host* host = CurrentHost();
      const Rect r = host ? host->ScreenBounds() : Rect{};
      return put_image(float_image({RectHeight(r) / ys, RectWidth(r) / xs}), result, space);
    }
    case 18: return DesktopDocuments(result, space);
    case 19: return put_image(raw_text_image(internal_from_utf8(get_executable_directory())), result, space);
    case 20: {
      const CZOLT* app = CZOLT::Get();
      const char* action = !app || app->gFSSpecList.empty() ? "" : app->gPrintAction ? "print" : "open";
      return put_image(translated_text_image(action), result, space);
    }
    case 35: return mac_read_clipboard(kScrapFlavorTypePicture, result, space);
    case 75: {
      // The clipboard's picture drawn into a bitmap, as packed colours.
      std::unique_ptr<Graphics::TBitmap> bitmap;
      try {
        bitmap = std::make_unique<Graphics::TBitmap>(32);
      } catch (...) {
        return kQwiNoMemory;
      }
      const int err = bitmap->PasteFromClipboard();
      if (err == -43) return return_empty_matrix(result);
      if (err != 0) return kQwiNoMemory;
      return return_apl_data_from_bitmap(result, bitmap.get(), space);
    }
    case 170: return mac_read_clipboard(kScrapFlavorTypeUnicode, result, space);
    case 50: {
      const VersionRecord& v = version();
      // Major 2, minor 3 and fix 4 give 234 as the first number.
      return put_image(integer_image({v.major * 100 + v.minor * 10 + v.fix, 0, 1, 10, 0}), result, space);
    }
    case 78: {
      int32_t n = 0;
      const int cursor = Screen ? int(Screen->Cursor) : 0;
      // Cursor 4 reads as 5 and cursor 14 as 30. A cursor outside 1 to 19 reads as 0.
      if (cursor >= 1 && cursor <= 19) n = kPointerNumbers[cursor - 1];
      return put_image(integer_image({n}, true), result, space);
    }
    case 106: {
      Host* host = CurrentHost();
      const Rect r = host ? host->ScreenWorkArea() : Rect{};
      return put_image(float_image({r.top / ys, r.left / xs, RectHeight(r) / ys, RectWidth(r) / xs}), result, space);
    }
    case 110: case 117: case 118: return put_image(empty_text_matrix_image(4), result, space);
    case 113: return put_image(integer_image({prefs.apl_keyboard ? 1 : 0}, true), result, space);
    case 127: return kQwiDomain;
    case 164: {
      // A nested vector of the families' names, as character vectors.
      std::vector<Image> names;
      for (const std::string& n : font_family_names()) names.push_back(utf8_text_image(n));
      return put_image(nested_image(names, {uint32_t(names.size())}), result, space);
    }
    case 168: return put_image(integer_image({task_identity}, true), result, space);
    case 229: {
      // The server that a remote task's interpreter runs on; empty here.
      const auto* remote = dynamic_cast<const APLTaskRemote*>(task);
      return put_image(remote ? translated_text_image(remote->Host()) : empty_text_image(), result, space);
    }
    case 260: return put_image(boolean_scalar_image(tooltips_enabled), result, space);
    // The root cannot be closed, deleted or opened by a program, so the base class's handling is
    // kept from it.
    case 265: case 268: case 271: return kQwiDomain;
    case 295:
      // Starts afresh: the objects go, then the queued events, then the system object's own values
      // return to their defaults. The object itself stays in use, and its identity and masks are
      // not touched.
      DeleteYourself();
      ClearEventQueue();
      data.clear();
      user_properties.clear();
      scale_mode = 1;
      foreground = background = -1;
      aquaadjust = false;
      event_handle = 0;
      property_set.fill(false);
      return return_empty_matrix(result);
    case 335:
      // Sends event 43 to the starting task without a value; setting the same property sends one
      // along.
      if (parent_apl) parent_apl->CheckUserEvent(43, task_identity, 0, 0, 0);
      return return_empty_matrix(result);
    default: return QwiObj::GetProperty(number, result, space);
  }
}

int QwiSystem::SetProperty(_QwiProperty number, const uint8_t* value) {
  switch (number) {
    case 0: return mac_write_clipboard(kScrapFlavorTypeText, value);
    case 35: return mac_write_clipboard(kScrapFlavorTypePicture, value);
    case 170: return mac_write_clipboard(kScrapFlavorTypeUnicode, value);
    case 75: {
      if (value[8] != kInt) return kQwiDomain;
      std::unique_ptr<Graphics::TBitmap> bitmap;
      try {
        bitmap = std::make_unique<Graphics::TBitmap>(32);
      } catch (...) {
        return kQwiNoMemory;
      }
      // The clipboard is changed only after the whole value has been read into the bitmap.
      if (int rc = get_bitmap_from_apl_data(bitmap.get(), value)) return rc;
      bitmap->CopyToClipboard();
      return kQwiOk;
    }
    case 78: {
      int32_t n;
      if (int rc = get_one_integer(value, n)) return rc;
      int cursor = 0;
      // The reverse of the reading: the place in the table plus 1 is the cursor. A number not in
      // the table leaves 0.
      for (int i = 0; i < 19; ++i)
        if (kPointerNumbers[i] == n) cursor = i + 1;
      if (Screen) Screen->Cursor = cursor;
      return kQwiOk;
    }
    case 113: {
      int32_t n;
      if (get_one_integer(value, n) || n < 0 || n > 3) return kQwiDomain;
      constexpr int kLayouts[4] = {4, 3, 1, 2};
      SetKeyboardLayout(kLayouts[n]);
      // The layout counts for the whole program, so the shells of all tasks are told; a task
      // without a shell is passed over.
      for (APLTask* t = APLTask::sFirstTask; t; t = t->next_task)
        if (t->shell) t->shell->BroadcastMsg(103);
      return kQwiOk;
    }
    case 260: {
      int32_t flag;
      if (int rc = get_one_boolean(value, flag)) return rc;
      tooltips_enabled = flag != 0;
      return kQwiOk;
    }
    case 100: case 265: return kQwiDomain;
    case 335: {
      // A task that nobody started has no one to signal; the value is ignored and the request
      // succeeds.
      if (!parent_apl) return kQwiOk;
      // The value is attached only when the answer has bit 2 set. It must follow at once, since
      // SetQWARG gives it to the newest event in the other task's ring. The value is copied
      // because that event may outlive this request.
      if (parent_apl->CheckUserEvent(43, task_identity, 0, 0, 0) & 2) {
        if (QwiSystem* other = parent_apl->System()) {
          try {
            other->SetQWARG(copy_value(value));
          } catch (const std::bad_alloc&) {
            return kQwiNoMemory;
          }
        }
      }
      return kQwiOk;
    }
    default: return QwiObj::SetProperty(number, value);
  }
}

}  // namespace zolt
