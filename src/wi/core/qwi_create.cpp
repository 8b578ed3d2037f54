// Object creation: the placement of each class, the constructors registered
// for the classes that are built, and the new and create methods (QwiNew),
// which find the parent, construct the object, link and number it, apply
// the name/value pairs given with the request and open it.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "forms/control.h"
#include "forms/form.h"
#include "host/arg_helpers.h"
#include "host/image_words.h"
#include "host/host_text.h"
#include "platform/host.h"
#include "wi/core/qwi_classes.h"
#include "wi/core/qwi_request_errors.h"
#include "wi/core/qwi_system.h"
#include "wi/core/qwi_utf8_text.h"

namespace zolt {

using namespace img;

namespace {

constexpr int32_t kMenuClass = 21;

// clang-format off
// Where each class number may be created (numbers without a class: nowhere).
constexpr std::array<QwiPlacement, kQwiClassNumbers> kPlacement = {
    kTopOrChild, kTopOrChild, kTopOrChild, kChild, kChild,   // 0 windows, 1 Dialog, 2 Document, 3 Button, 4 Label
    kChild, kChild, kChild, kChild, kChild,                  // 5 Icon, 6 List, 7 Edit, 8 Radio, 9 Check
    kChild, kChild, kChild, kChild, kChild,                  // 10 Movie, 11 Line, 12 Rectangle, 13 RoundRect, 14 Arc
    kTopOrChild, kChild, kChild, kChild, kNowhere,           // 15 Timer, 16 Scroll, 17 Combo, 18 Picture, 19 System
    kTop, kTopOrChild, kChild, kNowhere, kNowhere,           // 20 Printer, 21 Menu, 22 Frame, 23, 24
    kNowhere, kChild, kChild, kChild, kChild,                // 25, 26 Page, 27 Selector, 28 Progress, 29 RichEdit
    kChild, kNowhere, kNowhere, kChild, kChild,              // 30 Spinner, 31, 32, 33 Trackbar, 34 Tree
    kNowhere, kChild, kChild, kChild, kTop,                  // 35, 36 Grid, 37 Bevel, 38 Splitter, 39 MsgBox
    kTop, kTop, kNowhere, kNowhere, kTop,                    // 40 OpenFile, 41 SaveFile, 42, 43, 44 ChooseDir
    kNowhere, kTop, kNowhere, kNowhere, kNowhere,            // 45 ChooseFont, 46 ChooseColour, 47, 48 OLEContainer, 49
    kTop, kChild, kChild, kChild, kTopOrChild,               // 50 APL, 51 Chart, 52 Series, 53 Browser, 54 Image
    kTop, kTop, kTop, kTop, kNowhere,                        // 55 Socket, 56 Getmail, 57 Sendmail, 58 HTTPClient, 59
    kChild,                                                  // 60 ToolButton
};
// clang-format on

std::array<QwiConstructor, kQwiClassNumbers>& constructors() {
  static std::array<QwiConstructor, kQwiClassNumbers> table;
  return table;
}

bool is_window_class(int32_t c) { return c == 0 || c == 1 || c == 2; }

const uint8_t* item_of(const uint8_t* image, uint32_t n) {
  return image + rd32(image + 12 + rd16(image + 10) + 4 * n);
}
uint32_t count_of(const uint8_t* image) {
  const uint32_t rank = rd16(image + 10) / 4;
  uint32_t n = 1;
  for (uint32_t i = 0; i < rank; ++i) n *= rd32(image + 12 + 4 * i);
  return n;
}

}  // namespace

QwiPlacement qwi_placement(int32_t c) {
  return c >= 0 && c < kQwiClassNumbers ? kPlacement[size_t(c)] : kNowhere;
}

bool qwi_placement_allowed(int32_t c, int32_t p, bool parent_has_control) {
  if (!(qwi_placement(c) & kChild)) return false;
  if (is_window_class(c) && p == 0) return true;
  if (c != 26 && c != 52 && p == 0) return true;
  if (c == 15 && parent_has_control) return true;
  if (p == 22 || p == 26) return true;
  if (c == 26 && p == 27) return true;
  if (c == 21 && p == 21) return true;
  if (c == 52 && p == 51) return true;
  if (c == 54 && p == 18) return true;
  if (c == 4) {
    for (int32_t ok : {3, 6, 8, 9, 17, 27, 28, 30, 33, 34, 51})
      if (p == ok) return true;
  }
  return false;
}

void RegisterQwiClass(int32_t c, QwiConstructor constructor) {
  if (c >= 0 && c < kQwiClassNumbers) constructors()[size_t(c)] = std::move(constructor);
}

const QwiConstructor* FindQwiConstructor(int32_t c) {
  if (c < 0 || c >= kQwiClassNumbers || !constructors()[size_t(c)]) return nullptr;
  return &constructors()[size_t(c)];
}

int32_t LowestFreeNumber(std::vector<int32_t> used, int32_t from) {
  // The answer is at most from + used.size(): only the numbers below that
  // are marked, with no sort.
  std::vector<bool> taken(used.size() + 1);
  for (int32_t u : used)
    if (u >= from && int64_t(u) - from < int64_t(taken.size())) taken[size_t(int64_t(u) - from)] = true;
  size_t i = 0;
  while (taken[i]) ++i;
  return int32_t(int64_t(from) + int64_t(i));
}

int QwiSystem::QwiNew(const Text& first, const Text& rest, const uint8_t* value) {
  // 1, 2. The class.
  const uint8_t* class_value = value;
  const bool nested = value[8] == kNested;
  if (nested) {
    if (count_of(value) < 1) return kQwiDomain;
    class_value = item_of(value, 0);
  }
  char text[512] = {};
  if (get_translated_text(class_value, text, 511) != 0) {
    Explain("new: the class is a text, as 'Form'");
    return kQwiDomain;
  }
  std::string lowered = text;
  for (char& ch : lowered)
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  std::string_view spelled;
  const int32_t cls = find_class_id(lowered, &spelled);
  if (cls < 0) {
    std::string given;
    read_utf8_text(class_value, given, 511);
    Explain("unknown class: " + given);
    return kQwiDomain;
  }
  const std::string class_text(spelled);
  const std::string whole = QwiDottedName(first, rest);

  // 3 to 5. The parent and the object's own name.
  QwiObj* top = FindChild(first);
  QwiObj* the_parent = this;
  Text own = first;
  if (rest.empty()) {
    if (top) {
      Explain(whole + " exists");
      return kQwiDomain;
    }
    if (!(qwi_placement(cls) & kTop)) {
      Explain(qwi_placement(cls) == kNowhere ? class_text + ": no object of this class can be made"
                                             : class_text + ": not a top-level object; it goes in a window");
      return kQwiDomain;
    }
  } else {
    if (!top) {
      Explain("no such object: " + QwiDottedName(first, {}));
      return kQwiNoObject;
    }
    QwiObj* current = top;
    size_t at = 0;
    for (size_t dot; (dot = rest.find(kQwiSeparator, at)) != Text::npos; at = dot + 1) {
      current = current->FindChild(rest.substr(at, dot - at));
      if (!current) {
        Explain("no such object: " + QwiDottedName(first, rest.substr(0, dot)));
        return kQwiNoObject;
      }
    }
    the_parent = current;
    own = rest.substr(at);
    if (the_parent->FindChild(own)) {
      Explain(whole + " exists");
      return kQwiDomain;
    }
    if (!qwi_placement_allowed(cls, the_parent->class_number, the_parent->control != nullptr)) {
      Explain("a " + QwiClassText(the_parent) + " cannot hold a " + class_text + " (" +
              utf8_from_internal(the_parent->FullName(360)) + ")");
      return kQwiDomain;
    }
  }
  // A name longer than the name field holds is refused, never cut.
  if (own.size() > kQwiNameMax) {
    Explain(whole + ": a name has at most 35 characters");
    return kQwiLength;
  }
  // An empty name, or the system object's own, can name no new object.
  if (own.empty() || (own.size() == 1 && (own[0] == kQwiRootName || own[0] == kQwiQuadName))) {
    Explain("new: not a name for an object: '" + whole + "'");
    return kQwiDomain;
  }
  // Without the environment there is no menu bar and no pop-up menu.
  if (cls == kMenuClass && WithoutEnvironment()) {
    Explain(NeedsEnvironmentLine(the_parent == this ? "Pop-up menus need" : "The menu bar needs"));
    return kQwiNonce;
  }

  // 6. Construction.
  if (is_window_class(cls) && pending_window) GUIOpenPendingWindow();
  const QwiConstructor* make = FindQwiConstructor(cls);
  if (!make) {
    Explain(class_text + ": not served here");
    return kQwiNonce;
  }
  QwiObj* obj = nullptr;
  try {
    obj = (*make)(task, own, the_parent);
  } catch (int code) {
    // A class that cannot be had (its library missing) names its error.
    if (code > 0) return code;
    obj = nullptr;
  } catch (...) {
    obj = nullptr;
  }
  if (!obj) {
    Explain(class_text + ": could not be made");
    return kQwiNoMemory;
  }
  obj->name = own;
  if (obj->class_number < 0) obj->class_number = cls;

  // 7, 8. Linked and numbered.
  obj->AppendTo(the_parent);
  obj->class_name = spelled;
  if (obj->class_number == 0) {
    // The lowest number from 10 up that no other object uses as its event
    // handle or tie number: the numbers in use gathered in one walk (not a
    // walk for each number tried).
    std::vector<int32_t> used;
    for (QwiObj* o = this; o; o = FindNextObject(o))
      if (o != obj) {
        used.push_back(o->event_handle);
        used.push_back(o->tie_number);
      }
    const int32_t n = LowestFreeNumber(std::move(used), 10);
    obj->event_handle = obj->tie_number = n;
    if (auto* form = dynamic_cast<TForm*>(obj->control)) form->TieNumber = n;
  } else {
    obj->event_handle = next_handle++;
    obj->tie_number = -1;
  }
  if (is_window_class(cls)) pending_window = obj;

  // 9.
  obj->HookStandardCallbacks();

  // 10. The pairs given with the request.
  if (nested) {
    const uint32_t n = count_of(value);
    for (uint32_t i = 1; i < n; i += 2) {
      char raw[512] = {};
      int rc = get_raw_text(item_of(value, i), raw, 511);
      const bool named = rc == 0;
      std::string pname = raw;
      for (char& ch : pname) ch = char(ch & 0x7f);
      const int32_t event = rc ? kQwiNoEvent : obj->FindCallBackID(pname);
      _QwiProperty number = -1;
      if (rc == 0 && event != kQwiNoEvent) {
        if (i + 1 >= n) {
          rc = kQwiDomain;
        } else {
          rc = obj->AddCallback(event, item_of(value, i + 1));
          if (rc == 0) obj->HookCallback(event);
        }
      } else if (rc == 0) {
        number = find_property_id(pname);
        if (number < 0 && !obj->TakesAnyName())
          rc = kQwiDomain;
        else if (i + 1 >= n)
          rc = kQwiDomain;
        if (rc == 0) {
          const uint8_t* v = item_of(value, i + 1);
          try {
            if (number == kQwiUserProperty)
              rc = obj->SetDeltaProperty(pname, v);
            else if (obj->TakesAnyName())
              rc = obj->SetNamedProperty(number, v, pname);
            else
              rc = obj->SetProperty(number, v);
          } catch (...) {
            rc = kQwiDomain;
          }
        }
        if (rc == 0 && number >= 0 && number < kQwiSetFlags) obj->property_set[size_t(number)] = true;
      }
      if (rc != 0) {
        if (!named)
          obj->Explain("new: each property's name is a text, as 'caption'");
        else if (rc == kQwiDomain && i + 1 >= n)
          obj->Explain(pname + ": no value after it");
        else
          obj->Explain(PropertyErrorLine(*obj, pname, event != kQwiNoEvent ? event : number, event != kQwiNoEvent,
                                         true, rc));
        obj->DeleteYourself();
        return rc;
      }
    }
  }

  // 11. Opening.
  if (obj == pending_window) return kQwiOk;
  if (obj->class_number == 20) return kQwiOk;
  obj->opened = true;
  if (_qwi_cb* r = obj->FindCallback(26)) {
    ++r->use_count;
    AddEventToQueue(26, obj->event_handle, 0, 0, 0, 0, r);
  }
  return kQwiOk;
}

void QwiSystem::GUIOpenPendingWindow(Opening how) {
  QwiObj* w = pending_window;
  if (!w) return;
  pending_window = nullptr;
  w->opened = true;
  w->CheckUserEvent(26, 0, 0, 0, 0);
  // Beside the session that waits for a line, the window shows without
  // the keyboard: the next line typed goes to the session, not to it.
  std::optional<Host::KeysStay> keys_stay;
  if (how == Opening::kBesideSession) keys_stay.emplace(CurrentHost());
  if (w->visible && w->control) w->control->Visible = true;
}

}  // namespace zolt
