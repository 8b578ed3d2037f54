// TStrings: the name/value split and its setters, insertion positions,
// searching, assignment, removal and the change notifications.
#include "forms/string_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/printers.h"
#include "platform/exception.h"

namespace zolt {
namespace {

// Counts the notifications a list box would redraw on.
class CountingStrings : public TStrings {
 public:
  void ListChanged() override { ++changes; }
  // Adding rows during set-up counts too, so tests set this back to 0 just before the calls they
  // measure.
  int changes = 0;
};

// Copies each row into its own std::string, so a result compares by value and does not depend on
// the list staying unchanged.
std::vector<std::string> texts(const TStrings& l) {
  std::vector<std::string> v;
  for (int i = 0; i < l.GetProperty_Count(); ++i) v.emplace_back(l.GetProperty_StringByIndex(i).view());
  return v;
}

TEST(TStrings, NameValueSplit) {
  struct Case {
    const char* text;
    const char* name;
    const char* value;
  };
  // The split is at the first '=', so "a=b=c" gives "a" and "b=c". Without an '=' both parts are
  // empty, and spaces stay part of the name.
  const Case cases[] = {
      {"a=b=c", "a", "b=c"}, {"abc", "", ""}, {"", "", ""}, {"=x", "", "x"}, {"a=", "a", ""}, {"a =1", "a ", "1"},
  };
  TStrings l;
  for (const Case& c : cases) l.Add(AnsiString(c.text));
  for (int i = 0; i < l.Count; ++i) {
    SCOPED_TRACE(cases[i].text);
    EXPECT_EQ(AnsiString(l.Names[i]), cases[i].name);
    // Checks only that a name passed as text and one read from the list find the same value. The
    // expected value is checked by index below, because names repeat: looking up "a" for the row
    // "a=" would find "b=c" in row 0.
    EXPECT_EQ(AnsiString(l.Values[AnsiString(cases[i].name)]), AnsiString(l.Values[l.Names[i]]));
    EXPECT_EQ(l.GetProperty_ValueByIndex(i), cases[i].value);
  }
}

TEST(TStrings, SettingNamesAndValues) {
  struct Case {
    const char* text;
    bool setName;  // else the value
    const char* to;
    const char* result;
  };
  // Each setter keeps the other half as the split reads it. "abc" has neither name nor value, so
  // setting one leaves the other empty.
  const Case cases[] = {
      {"abc", false, "v", "=v"},  // the old text is lost
      {"abc", true, "n", "n="},
      {"a=1", false, "", "a="},
      {"a=1", true, "", "=1"},
      {"a=1", false, "x=y", "a=x=y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TStrings l;
    l.Add(AnsiString(c.text));
    if (c.setName)
      l.Names[0] = AnsiString(c.to);
    else
      l.SetProperty_ValueByIndex(0, AnsiString(c.to));
    EXPECT_EQ(AnsiString(l.Strings[0]), c.result);
  }
}

TEST(TStrings, ValuesByName) {
  TStrings l;
  l.Add(AnsiString("a"));
  l.Add(AnsiString("a =1"));
  l.Add(AnsiString("a=2"));
  l.Add(AnsiString("a=3"));
  EXPECT_EQ(l.IndexOfName(AnsiString("a")), 2);  // not "a", not "a =1"
  EXPECT_STREQ(l.Values[AnsiString("a")].c_str(), "2");
  // Writing by name changes the first match only, so "a=3" stays.
  l.Values[AnsiString("a")] = AnsiString("9");
  EXPECT_EQ(texts(l), (std::vector<std::string>{"a", "a =1", "a=9", "a=3"}));
  // An absent name reads empty and is appended when written.
  EXPECT_EQ(AnsiString(l.Values[AnsiString("b")]), "");
  l.Values[AnsiString("b")] = AnsiString("4");
  EXPECT_EQ(l.GetProperty_StringByIndex(4), "b=4");
}

TEST(TStrings, InsertPositions) {
  CountingStrings l;
  l.Add(AnsiString("one"));
  l.Add(AnsiString("two"));
  // Positions past the end are clamped: with two rows, 7 becomes 2, and the call returns where the
  // row landed.
  EXPECT_EQ(l.InsertItem(l.Count + 5, AnsiString("end"), nullptr), 2);
  EXPECT_EQ(l.InsertItem(-1, AnsiString("front"), nullptr), 0);
  // Of the negative positions, -1 means the front, but -7 appends, here at 4 after four rows.
  EXPECT_EQ(l.InsertItem(-7, AnsiString("end2"), nullptr), 4);
  l.Insert(1, AnsiString("mid"));
  EXPECT_EQ(texts(l), (std::vector<std::string>{"front", "mid", "one", "two", "end", "end2"}));
  EXPECT_EQ(l.changes, 6);
}

TEST(TStrings, Search) {
  TStrings l;
  // These live on the stack, so the list may point to them but must not delete them.
  TObject obj1, obj2;
  l.AddObject(AnsiString("abc"), &obj1);
  l.AddObject(AnsiString("abc"), &obj2);
  EXPECT_EQ(l.IndexOf(AnsiString("abc")), 0);
  EXPECT_EQ(l.IndexOf(AnsiString("ABC")), -1);
  EXPECT_EQ(l.IndexOf(AnsiString("abc ")), -1);
  EXPECT_EQ(l.IndexOfObject(&obj2), 1);
  EXPECT_EQ(l.IndexOfObject(nullptr), -1);
}

TEST(TStrings, AssignCopiesTextsAndObjects) {
  TStrings src;
  TObject o;
  TObject* obj = &o;
  src.AddObject(AnsiString("x=1"), obj);
  src.Add(AnsiString("y"));
  CountingStrings dst;
  dst.Add(AnsiString("old"));
  dst.changes = 0;
  dst.Assign(src);
  EXPECT_EQ(texts(dst), (std::vector<std::string>{"x=1", "y"}));
  EXPECT_EQ(dst.Objects[0], obj);
  EXPECT_EQ(dst.Objects[1], nullptr);
  EXPECT_EQ(dst.changes, 1 + 2 + 1);  // the clear, each add, the end
  dst.Assign(dst);  // onto itself: nothing lost
  EXPECT_EQ(texts(dst), (std::vector<std::string>{"x=1", "y"}));
}

TEST(TStrings, RemovalAndNotifications) {
  CountingStrings l;
  l.Clear();
  EXPECT_EQ(l.changes, 0);
  for (const char* t : {"a", "b", "c", "d"}) l.Add(AnsiString(t));
  l.changes = 0;
  // Deleting at a bad index is ignored without a notification, whereas the indexed getters and
  // setters throw.
  l.Delete(7);
  l.Delete(-1);
  EXPECT_EQ(l.changes, 0);
  l.Delete(1);
  EXPECT_EQ(texts(l), (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_EQ(l.changes, 1);
  // A range that starts before the list removes nothing.
  l.RemoveItemsAt(3, 0);
  EXPECT_EQ(l.Count, 3);
  // A locked list ignores Clear and keeps its three rows. The counter is reset after unlocking, so
  // only the Clear that works is measured.
  l.Lock();
  l.Clear();
  EXPECT_EQ(l.Count, 3);
  l.Unlock();
  l.changes = 0;
  l.Clear();
  EXPECT_EQ(l.Count, 0);
  EXPECT_EQ(l.changes, 1);
}

TEST(TStrings, ExchangeAndMove) {
  CountingStrings l;
  for (const char* t : {"a", "b", "c"}) l.Add(AnsiString(t));
  l.changes = 0;
  l.Exchange(0, 2);
  EXPECT_EQ(texts(l), (std::vector<std::string>{"c", "b", "a"}));
  // Move takes the row out and puts it back so that it ends at the target index: c, b, a becomes
  // b, a, c.
  l.Move(0, 2);
  EXPECT_EQ(texts(l), (std::vector<std::string>{"b", "a", "c"}));
  // Index 3 is one past the last row, so the order stays as it was.
  l.Exchange(0, 3);
  l.Move(1, 1);
  EXPECT_EQ(texts(l), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(l.changes, 4);  // also when nothing moved
}

TEST(TStrings, ObjectsDoNotNotifyAndIndexesAreChecked) {
  CountingStrings l;
  l.Add(AnsiString("a"));
  l.changes = 0;
  TObject o;
  l.Objects[0] = &o;
  EXPECT_EQ(l.changes, 0);
  EXPECT_THROW(l.GetProperty_StringByIndex(1), LException);
  EXPECT_THROW(l.SetProperty_ObjectByIndex(-1, nullptr), LException);
  // Adding a list to itself is refused before any row is appended, hence the count of 1 below;
  // Assign onto itself is accepted.
  EXPECT_THROW(l.AddStrings(&l), LException);
  EXPECT_EQ(l.Count, 1);
}

TEST(TStrings, CopyBetweenIndexes) {
  TStrings l;
  l.Add(AnsiString("first"));
  l.Add(AnsiString("second"));
  // Both sides have the same type, so its own copy assignment runs; that must write row 1's text
  // into row 0 and leave row 1 alone.
  l.Strings[0] = l.Strings[1];
  EXPECT_EQ(texts(l), (std::vector<std::string>{"second", "second"}));
  EXPECT_STREQ(l.Strings[1].c_str(), "second");
}

}  // namespace
}  // namespace zolt
