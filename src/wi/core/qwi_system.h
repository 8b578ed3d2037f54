// The system object: the root of a task's window-interface tree ("#", class
// 19). It holds the task's event ring of 200 records, the current event
// whose callback runs (⎕WSELF, ⎕EV, ⎕WARG), the pending and modal windows,
// the result a method left, and serves the properties of the system as a
// whole. It is also the task's SystemObject: the task's window-interface
// requests and the events channel are served through it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "net/socket_endpoint.h"
#include "task/system_object.h"
#include "wi/core/qwi_obj.h"

namespace zolt {

// One record of the event ring: the first nine words go to APL.
struct _qwi_event {
  int32_t handle = 0;
  int32_t event = kQwiNoEvent;
  int32_t time = 0;        // milliseconds since midnight
  int32_t mouse_v = 0, mouse_h = 0;
  int32_t args[4] = {};
  _qwi_cb* record = nullptr;       // a counted reference; null without callback
  std::vector<uint8_t> extra;      // ⎕WARG's value; empty when none
};

class QwiSystem : public QwiObj, public SystemObject {
 public:
  static constexpr int kRingSize = 200;

  explicit QwiSystem(APLTask* task);
  ~QwiSystem() override;

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override;
  void ValidAtThisLevel(bool* props, bool* events);

  // --- The ring -------------------------------------------------------------
  // Appends an event (the caller has counted its reference to the record);
  // a full ring drops its oldest.
  void AddEventToQueue(long event, long handle, long a1, long a2, long a3, long a4, _qwi_cb* record);
  // The newest event's argument: 68 when the ring is empty or it has one.
  int SetQWARG(std::vector<uint8_t> value);
  void ClearEventQueue();
  // Drops the queued events of an object that goes and of the objects
  // under it (their callbacks would run against nothing, or against a new
  // object of the same name); events queued after this stay.
  void DropEventsOf(const QwiObj* obj);
  // Drops the queued events of one callback record.
  void DropEventsOf(const _qwi_cb* record);
  // Whether an event of the record waits in the ring.
  bool Waiting(const _qwi_cb* record) const;
  int Count() const { return count_; }
  const _qwi_event& Queued(int i) const { return ring_[(head_ + i) % kRingSize]; }
  const _qwi_event& CurrentEvent() const { return current_; }
  // The clock and the mouse of queued events (a test may set them).
  int32_t (*clock)() = nullptr;

  // --- Callback records as numbers --------------------------------------------
  void Register(_qwi_cb* record);
  void Forget(_qwi_cb* record);
  _qwi_cb* Lookup(int32_t number) const;

  // --- SystemObject -------------------------------------------------------------
  void AddEventToQueue(long event, long handle, long a1, long a2, long a3, long a4) override {
    AddEventToQueue(event, handle, a1, a2, a3, a4, nullptr);
  }
  int CheckMenuEvent(const void* front_form, long menu, long item) override;
  int CheckUserEvent(long event, long a1, long a2, long a3, long a4) override {
    return QwiObj::CheckUserEvent(int32_t(event), int32_t(a1), int32_t(a2), int32_t(a3), int32_t(a4));
  }
  bool HasChildren() const override { return first_child != nullptr; }
  void QwiGetProperty(APLTask& task) override;
  void QwiSetProperty(APLTask& task) override;
  std::string RequestErrorLine() const override { return error_line; }
  void GUIQwiGetProperty(APLTask& task) override;
  void GUIQwiSetProperty(APLTask& task) override;
  bool HasPendingWindow() const override { return pending_window != nullptr; }
  void GUIOpenPendingWindow(Opening how = Opening::kTakesKeys) override;
  int QwSelfRead(uint8_t* result, int32_t space) override;
  int CheckVisibleWindow(const Text& name, uint8_t* result, int32_t space) override;
  int ReadEvents(int32_t subcode, int32_t argument, uint8_t* result, int32_t space) override;
  int WriteEvents(int32_t subcode, int32_t argument, const uint8_t* value) override;
  void CloseDown() override;
  void AbortObjectPrinting() override;

  // --- Creation (qwi_create.cpp) -----------------------------------------------
  int QwiNew(const Text& first, const Text& rest, const uint8_t* value);

  // --- State ----------------------------------------------------------------------
  QwiObj* callback_window = nullptr;
  QwiObj* callback_object = nullptr;
  QwiObj* pending_window = nullptr;
  QwiObj* modal_window = nullptr;
  std::vector<uint8_t> pending_result;  // empty when none
  QwiObj* parent_apl = nullptr;
  // The task's identity as the taskid property and events give it.
  int32_t task_identity = 0;
  int32_t next_handle = 10000;
  // The object of the request being served on the main thread.
  QwiObj* target = nullptr;
  // What was wrong with the request being served (UTF-8), empty while
  // nothing was said (QwiObj::Explain).
  std::string error_line;
  // Forgets every reference to an object that is going.
  void ObjectGone(QwiObj* obj);
  // The connections this task's sockets accepted that no socket has taken
  // over yet; those left are closed with the task.
  net::AcceptedSockets accepted_sockets;
  // Lets each top-level object that looks for events of its own (a socket)
  // find them (PollEvents): those objects are listed as they are made, so
  // that a look costs nothing for the windows open.
  void PollObjects();
  void AddPoller(QwiObj* obj) { pollers_.push_back(obj); }
  void RemovePoller(QwiObj* obj) { pollers_.erase(std::remove(pollers_.begin(), pollers_.end(), obj), pollers_.end()); }
  // Makes the value the pending result of a method (replacing any).
  void SetQwiResult(std::vector<uint8_t> value) { pending_result = std::move(value); }

 private:
  std::vector<QwiObj*> pollers_;  // in the order made
  void Drop(_qwi_event& e);
  // The task's requests served; a failure is named by the request's
  // wrapper when the class said nothing.
  void ServeGet(APLTask& t);
  void ServeSet(APLTask& t);
  void ExplainFailure(APLTask& t, bool with_value);
  // Drops the queued events that `dropped` picks, keeping the others in
  // their order.
  template <class Pick>
  void DropQueued(Pick dropped);
  // Takes the oldest event off the ring.
  _qwi_event TakeOldest();
  int DrainEvents(uint8_t* result, int32_t space);
  // The documents the desktop asked to open or print, read once.
  int DesktopDocuments(uint8_t* result, int32_t space);

  std::array<_qwi_event, kRingSize> ring_{};
  int head_ = 0;
  int count_ = 0;
  _qwi_event current_;
  // The record of the event last taken off one at a time, kept so that its
  // text can still be asked for by number until the next is taken.
  _qwi_cb* handed_ = nullptr;
  std::unordered_map<int32_t, _qwi_cb*> records_;
  int32_t next_record_ = 1;
};

}  // namespace zolt
