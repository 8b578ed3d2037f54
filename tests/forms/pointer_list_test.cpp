// TList: counts, growing by index, insertion, packing and copying.
#include "forms/pointer_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/exception.h"

namespace zolt {
namespace {

// Only the addresses of these are stored in the lists, so their values never matter.
int a, b, c;

std::vector<void*> items(TList& l) {
  // The loop stops at Count because indexing past the end through Items would itself grow the list
  // being inspected.
  std::vector<void*> v;
  for (int i = 0; i < l.Count; ++i) v.push_back(l.Items[i]);
  return v;
}

TEST(TList, NewListIsEmpty) {
  TList l;
  EXPECT_EQ(l.Count, 0);
  EXPECT_EQ(l.First(), nullptr);
  EXPECT_EQ(l.Last(), nullptr);
  EXPECT_EQ(l.IndexOf(&a), -1);
}

TEST(TList, ItemsGrowTheList) {
  TList l;
  // A read is enough to grow the list: index 5 on an empty list leaves six null slots.
  EXPECT_EQ(l.Items[5], nullptr);
  EXPECT_EQ(l.Count, 6);
  l.Items[2] = &a;
  EXPECT_EQ(l.IndexOf(&a), 2);
  EXPECT_EQ(items(l), (std::vector<void*>{nullptr, nullptr, &a, nullptr, nullptr, nullptr}));
  EXPECT_THROW(l.Items[-1], LException);
}

TEST(TList, CountSetsTheSize) {
  TList l;
  for (int* p : {&a, &b, &c, &a, &b}) l.Add(p);
  // Shrinking from five to three drops the items at the end, and the assignment itself yields the
  // new count.
  EXPECT_EQ(l.Count = 3, 3);
  EXPECT_EQ(items(l), (std::vector<void*>{&a, &b, &c}));
  // A negative count is ignored rather than thrown, unlike a negative index.
  l.Count = -1;
  EXPECT_EQ(l.Count, 3);
  TList other;
  other.Count = 1;
  // Assigning one list's Count to another's carries the number over and resizes l from 3 to 1.
  l.Count = other.Count;
  EXPECT_EQ(l.Count, 1);
}

TEST(TList, InsertPadsFirst) {
  TList l;
  l.Add(&a);
  l.Add(&b);
  // With two items present, index 4 first fills slots 2 and 3 with null.
  l.Insert(4, &c);
  EXPECT_EQ(items(l), (std::vector<void*>{&a, &b, nullptr, nullptr, &c}));
  l.Insert(0, &c);
  EXPECT_EQ(l.First(), &c);
  EXPECT_EQ(l.Last(), &c);
}

TEST(TList, DeleteMovePackRemove) {
  TList l;
  for (int* p : {static_cast<int*>(nullptr), &a, static_cast<int*>(nullptr), &b}) l.Add(p);
  l.Pack();
  EXPECT_EQ(items(l), (std::vector<void*>{&a, &b}));
  l.Add(&c);
  // The second argument is the item's final index, counted after it has been taken out.
  l.Move(0, 2);
  EXPECT_EQ(items(l), (std::vector<void*>{&b, &c, &a}));
  l.Move(2, 0);
  EXPECT_EQ(items(l), (std::vector<void*>{&a, &b, &c}));
  l.Move(0, 7);  // out of range: nothing
  l.Delete(9);
  EXPECT_EQ(items(l), (std::vector<void*>{&a, &b, &c}));
  // The result is the index the item had, or -1 once it is absent.
  EXPECT_EQ(l.RemoveItem(&b), 1);
  EXPECT_EQ(l.RemoveItem(&b), -1);
  EXPECT_EQ(items(l), (std::vector<void*>{&a, &c}));
  l.Clear();
  EXPECT_EQ(l.Count, 0);
}

TEST(TList, AssigningItemsCopiesTheList) {
  TList l, m;
  l.Add(&a);
  m.Add(&b);
  m.Add(&c);
  l.Items = m.Items;
  EXPECT_EQ(items(l), (std::vector<void*>{&b, &c}));
  l.CopyList(&l);  // a list copied onto itself stays
  EXPECT_EQ(items(l), (std::vector<void*>{&b, &c}));
}

}  // namespace
}  // namespace zolt
