// Drag and drop within the application. A drag carries items, each with
// flavours of data (a type, flags and bytes). Drop areas register for a
// window; while a drag task follows the mouse, the area under it is told when
// the drag enters, moves inside and leaves it, is asked whether it accepts
// the drag (on entering and at every move), and receives the items when the
// button is released over it while it accepts.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/events.h"
#include "platform/pane.h"

namespace zolt {

class HostWindow;

using ItemReference = uint32_t;
using FlavorType = uint32_t;
using FlavorFlags = uint32_t;
using DragAttributes = uint32_t;

inline constexpr OSErr badDragRefErr = -1850;
inline constexpr OSErr badDragItemErr = -1851;
inline constexpr OSErr badDragFlavorErr = -1852;
inline constexpr OSErr cantGetFlavorErr = -1854;

// Flavour flags.
inline constexpr FlavorFlags flavorSenderOnly = 0x00000001;
inline constexpr FlavorFlags flavorSenderTranslated = 0x00000002;
inline constexpr FlavorFlags flavorNotSaved = 0x00000004;

// Drag attributes given to ReceiveDragItem.
inline constexpr DragAttributes kDragHasLeftSenderWindow = 0x00000001;
inline constexpr DragAttributes kDragInsideSenderApplication = 0x00000002;
inline constexpr DragAttributes kDragInsideSenderWindow = 0x00000004;

struct DragRecord {
  struct Flavor {
    FlavorType type = 0;
    FlavorFlags flags = 0;
    std::vector<uint8_t> data;
  };
  struct Item {
    ItemReference ref = 0;
    Rect bounds;  // global
    std::vector<Flavor> flavors;
  };
  std::vector<Item> items;
  Point origin;  // global mouse where the drag began
  Point mouse;   // global mouse now
  uint16_t modifiers = 0;
  HostWindow* senderWindow = nullptr;
  bool leftSenderWindow = false;
};
using DragReference = DragRecord*;

// The calls that read a drag.
OSErr CountDragItems(DragReference drag, uint16_t* count);
// Items count from 1.
OSErr GetDragItemReferenceNumber(DragReference drag, uint16_t index, ItemReference* item);
OSErr GetFlavorFlags(DragReference drag, ItemReference item, FlavorType type, FlavorFlags* flags);
OSErr GetFlavorDataSize(DragReference drag, ItemReference item, FlavorType type, int32_t* size);
// Copies at most *size bytes from offset; *size becomes the count copied.
OSErr GetFlavorData(DragReference drag, ItemReference item, FlavorType type, void* data, int32_t* size,
                    uint32_t offset);
OSErr GetDragMouse(DragReference drag, Point* mouse, Point* globalPinnedMouse);
OSErr GetDragOrigin(DragReference drag, Point* origin);
OSErr GetDragModifiers(DragReference drag, int16_t* modifiers, int16_t* mouseDownModifiers,
                       int16_t* mouseUpModifiers);

// Waits until the mouse moves a few pixels from a point (global) or the
// button goes up: true when it moved.
bool WaitMouseMoved(Point initialGlobal);

class LDropArea {
 public:
  struct Entry {
    LDropArea* area;
    HostWindow* window;
  };

  // Registered for the window when one is given.
  explicit LDropArea(HostWindow* window = nullptr);
  LDropArea(const LDropArea&) = delete;
  LDropArea& operator=(const LDropArea&) = delete;
  virtual ~LDropArea();

  static void AddDropArea(LDropArea* area, HostWindow* window);
  static void RemoveDropArea(LDropArea* area, HostWindow* window);
  static bool DragAndDropIsPresent() { return true; }
  // The registered areas, oldest first; the area the drag is over.
  static std::vector<Entry> sDropAreaList;
  static LDropArea* sCurrentDropArea;
  // The area of a window under a global point (the latest registered wins).
  static LDropArea* FindDropArea(HostWindow* window, Point global);

  virtual bool PointInDropArea(Point global) = 0;
  // Every item acceptable (and at least one).
  virtual bool DragIsAcceptable(DragReference drag);
  virtual bool ItemIsAcceptable(DragReference, ItemReference) { return false; }
  bool CanAcceptCurrentDrag() const { return mCanAcceptCurrentDrag; }
  bool IsHilited() const { return mIsHilited; }

  virtual void EnterDropArea(DragReference drag, bool canAcceptDrag);
  virtual void LeaveDropArea(DragReference drag);
  virtual void InsideDropArea(DragReference) {}
  // ReceiveDragItem for each item in turn.
  virtual void DoDragReceive(DragReference drag);
  virtual void ReceiveDragItem(DragReference, DragAttributes, ItemReference, Rect&) {}
  virtual void HiliteDropArea(DragReference) {}
  virtual void UnhiliteDropArea(DragReference) {}

 private:
  friend class LDragTask;
  bool mCanAcceptCurrentDrag = false;
  bool mIsHilited = false;
};

// A drop area that is a pane: the pane's revealed frame, hilited with a
// two-pixel inverted frame.
class LDragAndDrop : public LDropArea {
 public:
  LDragAndDrop(HostWindow* window, LPane* pane);
  bool PointInDropArea(Point global) override;
  void HiliteDropArea(DragReference drag) override;
  void UnhiliteDropArea(DragReference drag) override;
  LPane* GetDropPane() const { return mPane; }

 protected:
  LPane* mPane;

 private:
  void invert_frame();
};

// One drag: made from the mouse down that starts it and its first item, it
// follows the mouse until the button goes up, telling the drop areas, and
// returns then.
class LDragTask {
 public:
  LDragTask(const EventRecord& e, const Rect& itemRect, ItemReference item, FlavorType flavor, const void* data,
            int32_t size, FlavorFlags flags);
  LDragTask(const LDragTask&) = delete;
  LDragTask& operator=(const LDragTask&) = delete;
  virtual ~LDragTask() = default;

  DragReference GetDragReference() { return &mDrag; }
  // Where the button went up (global), and the area that took the drop.
  Point GetDropLocation() const { return mDrag.mouse; }
  LDropArea* GetDropArea() const { return mDropArea; }
  bool DropLocationIsFinderTrash() const { return false; }

 protected:
  void DoDrag();

 private:
  void move_to(Point global);
  DragRecord mDrag;
  LDropArea* mOver = nullptr;
  LDropArea* mDropArea = nullptr;
};

}  // namespace zolt
