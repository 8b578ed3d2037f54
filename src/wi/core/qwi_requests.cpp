// A task's window-interface requests: which are served at once on the
// task's thread (callbacks read, user-defined properties, self, and the
// socket, mail and HTTP objects) and which are handed to the main thread,
// and the fetch of the result a method left.
#include <cstring>

#include "host/arg_helpers.h"
#include "task/apl_task.h"
#include "task/task_entry.h"
#include "wi/core/qwi_request_errors.h"
#include "wi/core/qwi_system.h"
#include "wi/core/qwi_values.h"

namespace zolt {

namespace {

constexpr _QwiProperty kSelf = 99, kNew = 261, kSet = 262, kDelete = 268, kCreate = 317;

// Classes that accept property names outside the table; for others a number below 0 is refused
// before it reaches the object.
bool named_freely(int32_t c) { return c == 47 || c == 48 || c == 49 || c == 53; }
// Classes whose properties are read and set on the task's own thread, without a turn on the main
// thread.
bool served_on_task(int32_t c) { return c >= 55 && c <= 59; }

// Runs a class's operation; an exception it throws answers 12.
template <class F>
int guarded(F&& f) {
  // Whatever is thrown ends here as a result code, so that the request still gets an answer.
  try {
    return f();
  } catch (...) {
    return kQwiDomain;
  }
}

}  // namespace

void QwiSystem::QwiGetProperty(APLTask& t) {
  // Emptied first, because Explain keeps a line already there and an old one would hide the new
  // reason.
  error_line.clear();
  ServeGet(t);
  if (t.result_code != 0) ExplainFailure(t, false);
}

void QwiSystem::QwiSetProperty(APLTask& t) {
  error_line.clear();
  ServeSet(t);
  if (t.result_code != 0) ExplainFailure(t, true);
}

void QwiSystem::ExplainFailure(APLTask& t, bool with_value) {
  const APLTask::QwiRequest& q = t.qwi;
  // A line said while serving takes precedence, and a fetch of a method's result has no name to
  // report.
  if (!error_line.empty() || !q.has_property) return;
  const _QwiProperty prop = find_property_id(q.property);
  // Creation and "set" name their own failures.
  if (prop == kNew || prop == kCreate || prop == kSet) return;
  if (t.result_code == kQwiNoObject) {
    error_line = "no such object: " + QwiDottedName(q.top, q.path);
    return;
  }
  // The object as it stands after the request.
  QwiObj* obj = find_qwi_object(this, q.top, q.path);
  // Looked up anew because the request may have deleted or renamed it; without an object there is
  // no class to name.
  if (!obj) return;
  const int32_t event = obj->FindCallBackID(q.property);
  const bool is_event = with_value && event != kQwiNoEvent;
  error_line = PropertyErrorLine(*obj, q.property, is_event ? event : prop, is_event, with_value, t.result_code);
}

// Without a property name this hands over the result a method left. Otherwise event names are
// tried before property names, what can be answered here is answered here, and the rest goes to
// GUIQwiGetProperty.
void QwiSystem::ServeGet(APLTask& t) {
  APLTask::QwiRequest& q = t.qwi;
  q.needed_size = 0;
  q.too_big = false;
  if (!q.has_property) {
    // The result a method left.
    if (pending_result.empty()) {
      t.result_code = return_empty_matrix(q.result);
    } else if (int64_t(pending_result.size()) < int64_t(q.size)) {
      t.result_code = put_image(pending_result, q.result, q.size);
      pending_result.clear();
    } else {
      q.too_big = true;
      q.needed_size = int32_t(pending_result.size());
      t.result_code = kQwiTooSmall;
    }
    return;
  }
  // Any request with a name discards a method's result that was not fetched.
  pending_result.clear();
  QwiObj* obj = find_qwi_object(this, q.top, q.path);
  if (obj) {
    const int32_t event = obj->FindCallBackID(q.property);
    if (event != kQwiNoEvent) {
      t.result_code = obj->GetCallback(event, q.result, q.size);
      return;
    }
  }
  const _QwiProperty prop = find_property_id(q.property);
  if (!obj) {
    // Deleting what does not exist succeeds, and asking such an object for itself gives an empty
    // text, which lets a program test whether it exists.
    if (prop == kDelete)
      t.result_code = return_empty_matrix(q.result);
    else if (prop == kSelf)
      t.result_code = put_image(empty_text_image(), q.result, q.size);
    else
      t.result_code = kQwiNoObject;
    return;
  }
  if (prop == kSelf) {
    t.result_code = guarded([&] { return obj->GetProperty(kSelf, q.result, q.size); });
    return;
  }
  if (prop == kQwiUserProperty) {
    t.result_code = obj->GetDeltaProperty(q.property, q.result, q.size);
    return;
  }
  if (prop < 0 && !named_freely(obj->class_number)) {
    t.result_code = kQwiDomain;
    return;
  }
  // Deletion still goes to the main thread, for these classes too.
  if (served_on_task(obj->class_number) && prop != kDelete) {
    t.result_code = guarded([&] { return obj->GetProperty(prop, q.result, q.size); });
    return;
  }
  q.property_number = prop;
  // The object travels to the main thread in target. ObjectGone clears it if the object goes
  // first, and GUIQwiGetProperty then reports that there is none.
  target = obj;
  t.Synchronize(&APLTask::GUIQwiGetProperty);
  target = nullptr;
}

void QwiSystem::GUIQwiGetProperty(APLTask& t) {
  APLTask::QwiRequest& q = t.qwi;
  t.GUIFlushBuffer();
  QwiObj* obj = target;
  if (!obj) {
    t.result_code = kQwiNoObject;
    return;
  }
  t.result_code = guarded([&] {
    // Classes that take any name need the text as well, since the number may be -1.
    return obj->TakesAnyName() ? obj->GetNamedProperty(q.property_number, q.result, q.size, q.property)
                               : obj->GetProperty(q.property_number, q.result, q.size);
  });
}

// Callbacks go to the main thread, as do new, create and set; user properties and the task-served
// classes are answered here. An event_number other than kQwiNoEvent tells GUIQwiSetProperty which
// kind it has.
void QwiSystem::ServeSet(APLTask& t) {
  APLTask::QwiRequest& q = t.qwi;
  pending_result.clear();
  QwiObj* obj = find_qwi_object(this, q.top, q.path);
  q.event_number = kQwiNoEvent;
  _QwiProperty prop = -1;
  const int32_t event = obj ? obj->FindCallBackID(q.property) : kQwiNoEvent;
  if (event != kQwiNoEvent) {
    q.event_number = event;
  } else {
    prop = find_property_id(q.property);
    if (obj && prop < 0 && !named_freely(obj->class_number)) {
      t.result_code = kQwiDomain;
      return;
    }
    if (prop == kQwiUserProperty) {
      t.result_code = obj ? obj->SetDeltaProperty(q.property, q.value) : kQwiDomain;
      return;
    }
    if (obj && served_on_task(obj->class_number) && prop != kNew && prop != kCreate && prop != kSet) {
      t.result_code = guarded([&] { return obj->SetProperty(prop, q.value); });
      return;
    }
  }
  q.property_number = prop;
  // May be null here: new and create work without an object, and the main thread refuses the rest.
  target = obj;
  t.Synchronize(&APLTask::GUIQwiSetProperty);
  target = nullptr;
}

void QwiSystem::GUIQwiSetProperty(APLTask& t) {
  APLTask::QwiRequest& q = t.qwi;
  QwiObj* obj = target;
  if (q.event_number != kQwiNoEvent) {
    if (!obj) {
      t.result_code = kQwiNoObject;
      return;
    }
    t.result_code = obj->AddCallback(q.event_number, q.value);
    // Hooked only once the callback's text has been accepted.
    if (t.result_code == 0) obj->HookCallback(q.event_number);
    return;
  }
  t.GUIFlushBuffer();
  const _QwiProperty prop = q.property_number;
  // The root cannot be replaced this way and is refused.
  if (prop == kCreate && obj) {
    // An object of that name goes first, with everything below it.
    if (obj == this) {
      t.result_code = kQwiDomain;
      return;
    }
    obj->DeleteYourself();
    obj = nullptr;
  }
  if (prop == kNew || prop == kCreate) {
    t.result_code = guarded([&] { return QwiNew(q.top, q.path, q.value); });
    return;
  }
  if (!obj) {
    t.result_code = kQwiNoObject;
    return;
  }
  if (prop == kSet) {
    // QwiSetMethod marks the properties it sets by itself, so this leaves before the marking
    // below.
    t.result_code = obj->QwiSetMethod(q.value);
    return;
  }
  // The object may go while it serves the request (a method that deletes).
  t.result_code = guarded([&] {
    return obj->TakesAnyName() ? obj->SetNamedProperty(prop, q.value, q.property) : obj->SetProperty(prop, q.value);
  });
  // If the object went while serving, ObjectGone has cleared target and the comparison fails, so
  // the lost object is not touched.
  if (t.result_code == 0 && prop >= 0 && prop < kQwiSetFlags && target == obj) obj->property_set[size_t(prop)] = true;
}

// Goes through the same entry as a program's own request, with "new" as the property name.
int qwi_new(const Text& first, const Text& rest, const uint8_t* value) {
  static const Text kNewName = {'n', 'e', 'w'};
  return entry::qwi_set_property(kNewName, first, rest, value);
}

}  // namespace zolt
