// What the task and the application need of a task's window-interface
// system object (the root of its object tree): its system event masks, its
// event ring, the offer of a menu or system event to the object that has a
// callback for it, and the serving of the task's window-interface requests
// (the task's halves and their main-thread halves). The window interface
// implements it; the task only holds it.
#pragma once

#include <cstdint>
#include <string>

namespace zolt {

class APLTask;

class SystemObject {
 public:
  virtual ~SystemObject() = default;
  // Appends an event record to the task's event ring (the oldest is dropped
  // when it is full).
  virtual void AddEventToQueue(long event, long handle, long a1, long a2, long a3, long a4) = 0;
  // Offers a menu pick (event 5) to the object that owns the menu: the
  // child whose control is `front_form` (an opaque form pointer), or
  // without a front form the first child that has no control. 3 when a
  // callback was queued, 1 when none was found.
  virtual int CheckMenuEvent(const void* front_form, long menu, long item) = 0;
  // Whether the APL program set a callback with text for a system event of
  // the system object itself (39 quit), without queueing anything.
  virtual bool HasUserCallback(long /*event*/) const { return false; }
  // Offers a system event (26 documents opened, 37 about, 38 preferences,
  // 39 quit) to the system object itself; 3 when a callback was queued.
  virtual int CheckUserEvent(long event, long a1, long a2, long a3, long a4) = 0;
  // Whether the object has children.
  virtual bool HasChildren() const = 0;

  // --- The task's requests (the request is in the task's `qwi` fields and
  // the answer goes to its result_code); by default none is served (24) ---
  // On the task's thread: serves what the task serves itself and hands the
  // rest to the main thread (APLTask::Synchronize).
  virtual void QwiGetProperty(APLTask& task);
  virtual void QwiSetProperty(APLTask& task);
  // The line that names what was wrong with the last request that failed
  // (UTF-8), empty when none: shown before the request's APL error.
  virtual std::string RequestErrorLine() const { return {}; }
  // Their main-thread halves.
  virtual void GUIQwiGetProperty(APLTask&) {}
  virtual void GUIQwiSetProperty(APLTask&) {}
  // A window created and not yet opened; its opening on the main thread,
  // taking the keyboard, or beside the session that waits for a line (a
  // stop, a prompt), which keeps the keyboard.
  enum class Opening { kTakesKeys, kBesideSession };
  virtual bool HasPendingWindow() const { return false; }
  virtual void GUIOpenPendingWindow(Opening = Opening::kTakesKeys) {}
  // ⎕WSELF's name; whether the named top-level object is an open window;
  // the events channel. Task thread; each answers 0 or an error number.
  virtual int QwSelfRead(uint8_t*, int32_t) { return 24; }
  virtual int CheckVisibleWindow(const std::basic_string<uint8_t>&, uint8_t*, int32_t) { return 24; }
  virtual int ReadEvents(int32_t, int32_t, uint8_t*, int32_t) { return 24; }
  virtual int WriteEvents(int32_t, int32_t, const uint8_t*) { return 24; }
  // The end of the task (main thread): the tree emptied, the ring cleared.
  virtual void CloseDown() {}
  // The task's printing ends (main thread): print jobs its objects hold
  // open are abandoned, nothing of them printed.
  virtual void AbortObjectPrinting() {}

  // The system event masks: pass (the framework handles the event) and
  // report (the event is queued for APL); pass all, report none at first.
  int32_t pass_mask = -1;
  int32_t report_mask = 0;
};

}  // namespace zolt
