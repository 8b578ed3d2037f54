// The window-interface object: the base of every object an APL program makes
// through ⎕WI. Each task owns one tree of them under its system object
// (QwiSystem, "#"); children hang below their parent in creation order and
// are addressed by dotted names. The object holds its class, name, event
// handle, callbacks, user-defined properties, data, colours and scale, and
// the flag of every property that has been written.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ide/help/qwi_names.h"

namespace zolt {

class APLTask;
class LView;
class TControl;
class TFont;
class TObject;
class QwiObj;
class QwiSystem;

using Text = std::basic_string<uint8_t>;

// A property or method number (0 to 260 properties, 261 to 352 methods, 10
// a user-defined property, -1 no such name).
using _QwiProperty = int32_t;

// The APL error numbers that the window interface answers.
enum QwiError : int {
  kQwiOk = 0,
  kQwiTooSmall = 4,      // WS FULL: the result does not fit
  kQwiDomain = 12,       // a bad value, name, class or placement
  kQwiRank = 16,
  kQwiLength = 20,
  kQwiNonce = 24,        // not supported (a class not built here)
  kQwiValue = 28,        // no such value stored
  kQwiIndex = 32,        // a number outside the rows, columns or images
  kQwiNoLibrary = 40,
  kQwiNoMemory = 68,     // out of memory, or a construction that failed
  kQwiPrinterBusy = 84,
  kQwiNoObject = 88,
  kQwiInterrupt = 120,
};

// Longest object name (one component of a dotted name).
inline constexpr size_t kQwiNameMax = 35;
// The system object's name: the internal code of "#"; "⎕" names it too.
inline constexpr uint8_t kQwiRootName = 161, kQwiQuadName = 76;
inline constexpr uint8_t kQwiSeparator = 46;  // "." in the internal code
// The validity tables' sizes: property and method numbers, event numbers.
inline constexpr int kQwiProperties = kQwiLastMethod + 1, kQwiEvents = kQwiLastEvent + 1;
// Properties with a has-been-set flag.
inline constexpr int kQwiSetFlags = kQwiFirstMethod;

// A callback record: shared by its object and the queued events that name
// it; `use_count` counts them all. A record whose object gave it up lives on
// detached (no object, window or next) until its last event is gone.
struct _qwi_cb {
  _qwi_cb* next = nullptr;
  int32_t event = 0;
  QwiObj* window = nullptr;  // the object itself for a window, else its parent
  QwiObj* object = nullptr;
  int32_t use_count = 0;
  std::string text;          // raw internal code
  QwiSystem* owner = nullptr;  // the tree it belongs to
  int32_t number = 0;        // how the events channel names it to APL
};
// Gives up one reference to the record (release rule).
void release_callback(_qwi_cb* record);

// A user-defined property: its name (with the leading "{", 7-bit) and value.
struct QwiUserProperty {
  std::string name;
  std::vector<uint8_t> value;
};

// A value kept on the host: a copy of an image (its total size from its
// header), its first word cleared.
std::vector<uint8_t> copy_value(const uint8_t* image);

class QwiObj {
 public:
  QwiObj(APLTask* task, QwiObj* parent);
  QwiObj(const QwiObj&) = delete;
  QwiObj& operator=(const QwiObj&) = delete;
  virtual ~QwiObj();

  // --- Virtual operations --------------------------------------------------
  // Properties and methods (14.104): 0 or an error number.
  virtual int GetProperty(_QwiProperty number, uint8_t* result, int32_t space);
  virtual int SetProperty(_QwiProperty number, const uint8_t* value);
  virtual void ValidForClass(bool* props, bool* events);
  virtual void HookCallback(int32_t) {}
  virtual void HookStandardCallbacks() {}
  virtual void CloseYourself(bool force);
  virtual void DeleteYourself();
  virtual int32_t FindCallBackID(std::string_view name) { return find_callback_id(name); }
  // Objects whose events no control raises (the socket) look here for what
  // has happened, each time the events channel is about to give the next
  // event; only top-level objects are asked.
  virtual void PollEvents() {}
  // A top-level object that prints (the Printer) abandons its open job
  // when the task's printing ends.
  virtual void AbortPrinting() {}
  // Classes that take property names outside the table (the browser) get
  // every request with its name.
  virtual bool TakesAnyName() const { return false; }
  virtual int GetNamedProperty(_QwiProperty number, uint8_t* result, int32_t space, std::string_view) {
    return GetProperty(number, result, space);
  }
  virtual int SetNamedProperty(_QwiProperty number, const uint8_t* value, std::string_view) {
    return SetProperty(number, value);
  }
  // The handlers every class inherits: each queues its event when the
  // object has a callback for it (some for the owning window first).
  virtual void OnActivateHandler(TObject*);
  virtual void OnChangeHandler(TObject*);
  virtual void OnClickHandler(TObject*);
  virtual void OnDblClickHandler(TObject*);
  virtual void OnDeactivateHandler(TObject*);
  virtual void OnKeyDownHandler(TObject*, unsigned short& key, int shift);
  virtual void OnKeyUpHandler(TObject*, unsigned short& key, int shift);
  virtual void OnKeyPressHandler(TObject*, char& key);
  virtual void OnLimitHandler(TObject*);
  virtual void OnMenuHandler(TObject*);
  virtual void OnMouseDownHandler(TObject*, int button, int shift, int x, int y);
  virtual void OnMouseUpHandler(TObject*, int button, int shift, int x, int y);
  virtual void OnMouseMoveHandler(TObject*, int shift, int x, int y);
  virtual void OnPaintHandler(TObject*);
  virtual void OnScrollHandler(TObject*);
  virtual void OnSelChangeHandler(TObject*);

  // --- Tree and names --------------------------------------------------------
  // The full dotted name (at most the ten innermost levels) within `size`
  // bytes; a name that does not fit ends the text early.
  Text FullName(size_t size) const;
  QwiObj* FindChild(const Text& name) const;
  // Gives the object another name (the "name" property), its parent's
  // index of children kept true.
  void Rename(Text name);
  // Links the object at the end of the parent's child list; unlinks it.
  void AppendTo(QwiObj* parent);
  void Unlink();
  QwiSystem* System() const { return system_; }
  // The validity tables of this level, on top of the base's.
  void ValidAtThisLevel(bool* props, bool* events);

  // --- Callbacks and user-defined properties (14.105) ------------------------
  int AddCallback(int32_t event, const uint8_t* value);
  void DeleteCallback(int32_t event);
  int GetCallback(int32_t event, uint8_t* result, int32_t space);
  // The object's record for the event when its text is not empty.
  _qwi_cb* FindCallback(int32_t event) const;
  // Queues the event with the object's handle when it has a callback with
  // text: 3; else 1.
  int CheckUserEvent(int32_t event, int32_t a1, int32_t a2, int32_t a3, int32_t a4);
  int SetDeltaProperty(std::string_view name, const uint8_t* value);
  int GetDeltaProperty(std::string_view name, uint8_t* result, int32_t space);
  // A point of the control in the owning window's coordinates.
  void ConvertToWindowCoordinates(int* x, int* y) const;
  // The user-defined properties this object reads and writes.
  std::vector<QwiUserProperty>& UserProperties();

  // --- Common properties and methods (14.104) --------------------------------
  int QwiSetMethod(const uint8_t* value);
  // Pixels per unit of the object's scale mode (or its parent's).
  void GetObjectScale(double* xscale, double* yscale, bool from_parent) const;
  // Applies a colour value; gives the colours the control shows.
  int DecodeColourProperty(const uint8_t* value, int32_t* fore, int32_t* back);
  // Opens the object (the open method).
  void Open();
  // Says what was wrong with the request being served, for the line before
  // its error (wi/core/qwi_request_errors.h); the first thing said stands.
  void Explain(std::string line) const;

  // --- Fields -----------------------------------------------------------------
  int32_t class_number = -1;
  TControl* control = nullptr;
  TFont* font = nullptr;
  APLTask* task = nullptr;
  QwiObj* parent = nullptr;
  Text name;
  bool opened = false;
  bool visible = false;
  bool show_on_open = false;
  bool aquaadjust = false;
  QwiObj* owning_window = nullptr;
  int32_t event_handle = 0;
  int32_t tie_number = 0;
  std::vector<uint8_t> data;  // empty when none
  std::vector<QwiUserProperty> user_properties;
  int32_t scale_mode = 1;
  int32_t foreground = -1, background = -1;
  std::string_view class_name;
  QwiObj* next_sibling = nullptr;
  QwiObj* first_child = nullptr;
  _qwi_cb* callbacks = nullptr;
  // The rest of the family links, so that linking, unlinking and finding a
  // child by name cost the same however many siblings there are (a program
  // may have a thousand forms open).
  QwiObj* prev_sibling = nullptr;
  QwiObj* last_child = nullptr;
  struct NameHash {
    std::size_t operator()(const Text& t) const noexcept {
      return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(t.data()), t.size()));
    }
  };
  // The children by name, once there are more than a few; none while two
  // children share a name (never made so, but then the first in order is
  // the one found, as by a walk).
  std::unique_ptr<std::unordered_map<Text, QwiObj*, NameHash>> children_by_name;
  int child_count = 0;
  bool names_shared = false;
  bool linked = false;  // in its parent's list (AppendTo, until Unlink)
  bool autodraw = false;
  std::array<bool, kQwiSetFlags> property_set{};

 protected:
  void SetSystem(QwiSystem* system) { system_ = system; }
  // Queues event `event` for this object with the record (its use count
  // increased).
  void Queue(_qwi_cb* record, int32_t a1 = 0, int32_t a2 = 0, int32_t a3 = 0, int32_t a4 = 0);
  // The handlers' common step: the owning window's callback first when
  // `window_first`, then the object's own.
  void RaiseEvent(int32_t event, bool window_first, int32_t a1 = 0, int32_t a2 = 0, int32_t a3 = 0, int32_t a4 = 0);

 private:
  int GetList(_QwiProperty number, uint8_t* result, int32_t space);
  int GetState(uint8_t* result, int32_t space);
  int GetFont(uint8_t* result, int32_t space);
  int SetFont(const uint8_t* value);
  QwiSystem* system_ = nullptr;
};

// The object named by a request's top-level name and the path below it;
// null when none.
QwiObj* find_qwi_object(QwiSystem* system, const Text& first, const Text& rest);
// The object after `obj` in a depth-first walk in list order.
QwiObj* FindNextObject(QwiObj* obj);
// The view in which the controls of an object's children are placed: the
// control's pane when it is a view, else the nearest view above it; null
// without a control or a view.
LView* GetSuitableParent(TControl* control);
// A whole new request for the calling task, as if the kernel had made it:
// 0 or an error number.
int qwi_new(const Text& first, const Text& rest, const uint8_t* value);
// A colour value's foreground and background (-3 unchanged).
int get_colour_values(const uint8_t* value, int32_t* fore, int32_t* back);

}  // namespace zolt
