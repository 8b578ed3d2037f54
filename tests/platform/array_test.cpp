// The framework's array: 1-based items, the insertion rule for indexes out of
// range, removal ranges, swapping and moving.
#include "platform/array.h"

#include <gtest/gtest.h>

#include <vector>

namespace zolt {
namespace {

std::vector<int> items(const LArray& a) {
  std::vector<int> v;
  for (ArrayIndexT i = 1; i <= a.GetCount(); ++i) {
    int x = 0;
    a.FetchItemAt(i, &x);
    v.push_back(x);
  }
  return v;
}

void add(LArray& a, std::initializer_list<int> xs) {
  for (int x : xs) a.AddItem(&x);
}

TEST(LArray, InsertionIndexes) {
  LArray a(sizeof(int));
  add(a, {1, 2});
  int x = 9;
  EXPECT_EQ(a.InsertItemsAt(1, 0, &x), 1);    // 0: the front
  EXPECT_EQ(a.InsertItemsAt(1, 99, &x), 4);   // beyond the end: appended
  EXPECT_EQ(a.InsertItemsAt(1, -3, &x), 5);   // negative: appended
  EXPECT_EQ(a.InsertItemsAt(2, 2, nullptr), 2);  // zero bytes
  EXPECT_EQ(items(a), (std::vector<int>{9, 0, 0, 1, 2, 9, 9}));
  EXPECT_EQ(a.FetchIndexOf(&x), 1);
  int absent = 5;
  EXPECT_EQ(a.FetchIndexOf(&absent), index_Bad);
  EXPECT_EQ(a.GetItemPtr(0), nullptr);
  EXPECT_EQ(a.GetItemPtr(8), nullptr);
}

TEST(LArray, RemovalRanges) {
  LArray a(sizeof(int));
  add(a, {1, 2, 3, 4, 5});
  a.RemoveItemsAt(2, 0);  // a start outside: nothing
  a.RemoveItemsAt(1, 6);
  EXPECT_EQ(a.GetCount(), 5);
  a.RemoveItemsAt(10, 4);  // cut at the end
  EXPECT_EQ(items(a), (std::vector<int>{1, 2, 3}));
  a.RemoveAllItemsAfter(1);
  EXPECT_EQ(items(a), (std::vector<int>{1}));
}

TEST(LArray, SwapMoveAndLock) {
  LArray a(sizeof(int));
  add(a, {1, 2, 3, 4});
  a.SwapItems(1, 4);
  EXPECT_EQ(items(a), (std::vector<int>{4, 2, 3, 1}));
  a.MoveItem(1, 3);
  EXPECT_EQ(items(a), (std::vector<int>{2, 3, 4, 1}));
  a.MoveItem(4, 1);
  EXPECT_EQ(items(a), (std::vector<int>{1, 2, 3, 4}));
  a.MoveItem(0, 2);
  a.SwapItems(2, 5);
  EXPECT_EQ(items(a), (std::vector<int>{1, 2, 3, 4}));
  a.Lock();
  a.Lock();
  a.Unlock();
  EXPECT_TRUE(a.IsLocked());
  a.Unlock();
  EXPECT_FALSE(a.IsLocked());
}

}  // namespace
}  // namespace zolt
