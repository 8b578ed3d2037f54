// Event-handler closures: a member function together with the object it is
// called on, the way forms and window-interface objects receive the events of
// their controls. A form fills a closure with one of its own member functions
// (virtual ones dispatch as usual) and itself; a component calls it with
// itself as the Sender. A closure is unset until filled; the dispatchers call
// only set ones:
//   OKButton->OnClick = NotifyEventHandler(this, &TMyForm::OKClick); Also the small types handlers receive: modifier bits, the
// mouse button and the drag state.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace zolt {

class AnsiString;
class TDragObject;
class TObject;
class TTreeNode;

// Modifier keys held during an event, as bits.
using TShiftState = uint32_t;
inline constexpr TShiftState ssShift = 1;  // either shift key
inline constexpr TShiftState ssAlt = 2;    // either option key
inline constexpr TShiftState ssCtrl = 4;   // either control key
inline constexpr TShiftState ssCommand = 8;

// The form layer knows one mouse button.
enum TMouseButton : int { mbLeft = 0 };

// Where a drag is with respect to the control asked about it.
enum TDragState : int { dsDragEnter = 0, dsDragLeave = 1, dsDragMove = 2 };

template <class... Args>
class EventHandler {
 public:
  // Unset.
  EventHandler() = default;
  // The member function `method` (of the object's class or a base of it)
  // called on `object`; unset when method is null.
  template <class C, class M>
    requires std::is_base_of_v<M, C>
  EventHandler(C* object, void (M::*method)(Args...)) : object_(static_cast<M*>(object)) {
    static_assert(sizeof method <= sizeof method_, "member-function pointers must fit the closure");
    if (method == nullptr) return;
    std::memcpy(method_, &method, sizeof method);
    call_ = [](void* obj, const unsigned char* bytes, Args... args) {
      void (M::*m)(Args...);
      std::memcpy(&m, bytes, sizeof m);
      (static_cast<M*>(obj)->*m)(args...);
    };
  }

  explicit operator bool() const { return call_ != nullptr; }
  void operator()(Args... args) const { call_(object_, method_, args...); }
  // Set to the same member function of the same object (or both unset).
  friend bool operator==(const EventHandler& a, const EventHandler& b) {
    if (a.call_ == nullptr || b.call_ == nullptr) return a.call_ == b.call_;
    return a.object_ == b.object_ && a.call_ == b.call_ && std::memcmp(a.method_, b.method_, sizeof a.method_) == 0;
  }

 private:
  struct Probe {};
  using Call = void (*)(void*, const unsigned char*, Args...);

  void* object_ = nullptr;
  Call call_ = nullptr;
  alignas(void (Probe::*)()) unsigned char method_[sizeof(void (Probe::*)())] = {};
};

// The handler types of the form layer; Sender is always the component that
// raises the event.
using NotifyEventHandler = EventHandler<TObject*>;
using MouseEventHandler = EventHandler<TObject*, TMouseButton, TShiftState, int, int>;
using MouseMoveEventHandler = EventHandler<TObject*, TShiftState, int, int>;
// Key down and up: the handler may change the key code.
using KeyEventHandler = EventHandler<TObject*, unsigned short&, TShiftState>;
// A character typed: setting it to 0 consumes it.
using KeyPressEventHandler = EventHandler<TObject*, char&>;
using StartDragEventHandler = EventHandler<TObject*, TDragObject*&>;
using EndDragEventHandler = EventHandler<TObject*, TObject*, int, int>;  // Target, X, Y
using DragDropEventHandler = EventHandler<TObject*, TObject*, int, int>;  // Source, X, Y
using DragOverEventHandler = EventHandler<TObject*, TObject*, int, int, TDragState, bool&>;
using CloseQueryEventHandler = EventHandler<TObject*, bool&>;
// Action: 0 nothing, 1 hide, 2 close the window, 3 hide.
using CloseEventHandler = EventHandler<TObject*, int&>;
using ZoomEventHandler = EventHandler<TObject*, bool, bool&>;  // ToStandardState, Allow
using MovedEventHandler = EventHandler<TObject*, int, int>;    // FromIndex, ToIndex
using ResizedEventHandler = EventHandler<TObject*, int>;       // Index
using SelectCellEventHandler = EventHandler<TObject*, int, int, bool&>;
using GetEditEventHandler = EventHandler<TObject*, int, int, AnsiString&>;
using SetEditEventHandler = EventHandler<TObject*, int, int, AnsiString>;
using TTVChangedEventHandler = EventHandler<TObject*, TTreeNode*>;
using UDChangingEventHandler = EventHandler<TObject*, bool&>;
using UDClickEventHandler = EventHandler<TObject*, int>;  // Button: 1 up, 0 down
// StartPos, EndPos, AllowChange (false at the start).
using ProtectChangeEventHandler = EventHandler<TObject*, int, int, bool&>;

}  // namespace zolt
