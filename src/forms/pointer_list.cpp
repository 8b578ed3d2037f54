// TList: the pointer list over the framework's array.
#include "forms/pointer_list.h"

#include <cstdint>

#include "platform/exception.h"

namespace zolt {

// Stores each pointer as a fixed-size item of the 1-based array and presents it 0-based: indexes
// gain 1 going in, and results lose 1 coming out. Lookups copy an item out, while Items hands out
// the slot itself and grows the list through SetCount.
TList::TList(TComponent*) : LArray(sizeof(void*)) {}

void* TList::item(int i) const {
  void* p = nullptr;
  FetchItemAt(i + 1, &p);
  return p;
}

void TList::SetCount(int n) {
  if (n < 0 || n == GetCount()) return;
  // Cutting 5 items to 3 removes 2, starting at array position 4.
  if (n < GetCount())
    RemoveItemsAt(uint32_t(GetCount() - n), n + 1);
  else
    InsertItemsAt(uint32_t(n - GetCount()), index_Last, nullptr);
}

void TList::CopyList(TList* src) {
  // Copying a list onto itself must stop here, since Clear would empty the source.
  if (src == nullptr || src == this) return;
  Clear();
  for (int i = 0; i < src->GetCount(); ++i) Add(src->item(i));
}

int TList::Add(void* p) { return InsertItemsAt(1, index_Last, &p) - 1; }

void TList::Clear() { RemoveItemsAt(uint32_t(GetCount()), 1); }

void TList::Delete(int i) { RemoveItemsAt(1, i + 1); }

void* TList::First() { return item(0); }

int TList::IndexOf(void* p) { return FetchIndexOf(&p) - 1; }

void TList::Insert(int i, void* p) {
  if (GetCount() < i) SetCount(i);
  InsertItemsAt(1, i + 1, &p);
}

void* TList::Last() { return item(GetCount() - 1); }

void TList::Move(int from, int to) { MoveItem(from + 1, to + 1); }

void TList::Pack() {
  // Going backwards, a removal shifts only items already checked.
  for (ArrayIndexT k = GetCount(); k >= 1; --k)
    if (item(k - 1) == nullptr) RemoveItemsAt(1, k);
}

int TList::RemoveItem(void* p) {
  const int i = IndexOf(p);
  if (i >= 0) Delete(i);
  return i;
}

void*& TList::PropertyListItems::operator[](int i) const {
  // INT32_MAX is refused because i + 1 would overflow.
  if (i < 0 || i == INT32_MAX) throw LException(-1);
  if (list_->GetCount() < i + 1) list_->SetCount(i + 1);
  return *static_cast<void**>(list_->GetItemPtr(i + 1));
}

}  // namespace zolt
