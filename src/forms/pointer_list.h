// TList: a growable list of untyped pointers, 0-based over the framework's
// 1-based array. Count reads and sets the number of items (growing with null
// pointers); Items[i] gives the slot of item i, growing the list to reach it.
#pragma once

#include "forms/property.h"
#include "platform/array.h"

namespace zolt {

class TComponent;

class TList : public LArray {
 public:
  // An empty list; the owner is not kept.
  explicit TList(TComponent* owner = nullptr);

  // Cuts the list to n items or pads it with null pointers; nothing for a
  // negative n.
  virtual void SetCount(int n);
  // Clear, then the source's items in order; nothing when the source is
  // this list.
  virtual void CopyList(TList* src);
  // Appends p; its index.
  virtual int Add(void* p);
  virtual void Clear();
  // Nothing for an index out of range.
  virtual void Delete(int i);
  virtual void Expand() {}
  // Item 0, null for an empty list.
  virtual void* First();
  // The first item equal to p, -1 when none.
  virtual int IndexOf(void* p);
  // Makes p item i, padding the list to i items first when it is shorter.
  virtual void Insert(int i, void* p);
  // The last item, null for an empty list.
  virtual void* Last();
  // Nothing when either index is out of range.
  virtual void Move(int from, int to);
  // Removes every null item.
  virtual void Pack();
  // Deletes the first item equal to p; its index, -1 when none.
  virtual int RemoveItem(void* p);

  int GetProperty_Count() { return GetCount(); }
  int SetProperty_Count(int n) {
    SetCount(n);
    return GetCount();
  }

  using PropertyListCount = Property<TList, int, &TList::GetProperty_Count, &TList::SetProperty_Count>;

  // Items[i]: the slot of item i, which the list grows to reach (a negative
  // index throws LException(-1)); assigning another list's Items copies that
  // list.
  class PropertyListItems {
   public:
    explicit PropertyListItems(TList* list) : list_(list) {}
    PropertyListItems(const PropertyListItems&) = delete;
    void*& operator[](int i) const;
    PropertyListItems& operator=(const PropertyListItems& other) {
      list_->CopyList(other.list_);
      return *this;
    }

   private:
    TList* list_;
  };

  PropertyListCount Count{this};
  PropertyListItems Items{this};

 private:
  void* item(int i) const;
};

using PropertyListCount = TList::PropertyListCount;
using PropertyListItems = TList::PropertyListItems;

}  // namespace zolt
