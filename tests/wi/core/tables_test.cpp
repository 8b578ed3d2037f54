// The class, property and event tables: sizes, known rows and the lookups
// over them.
#include <gtest/gtest.h>

#include <string>

#include "ide/help/qwi_names.h"

namespace zolt::test {
namespace {

// A row's position is not its number: class row 8 has number 0 and row 55 has number 60. Adding or
// dropping a row fails the sizes here.
TEST(QwiTables, SizesAndKnownRows) {
  EXPECT_EQ(_class_table.size(), 56u);
  EXPECT_EQ(_property_table.size(), 367u);
  EXPECT_EQ(_callback_table.size(), 58u);
  EXPECT_EQ(_class_table[0].name, "Edit");
  EXPECT_EQ(_class_table[8].name, "Window");
  EXPECT_EQ(_class_table[8].number, 0);
  EXPECT_EQ(_class_table[55].name, "ToolButton");
  EXPECT_EQ(_class_table[55].number, 60);
  EXPECT_EQ(_property_table[0].name, "text");
  EXPECT_EQ(_property_table[366].name, "transform");
  EXPECT_EQ(_property_table[366].number, 352);
  EXPECT_EQ(_callback_table[3].name, "onClick");
  EXPECT_EQ(_callback_table[57].name, "onDisconnect");
  EXPECT_EQ(_callback_table[57].number, 52);
  // Every number from 0 to 352 but 10 has a row, and synonyms are adjacent.
  for (int32_t n = 0; n <= kQwiLastMethod; ++n) EXPECT_EQ(qwi_first_name(_property_table, n).empty(), n == 10) << n;
  // Looks back only at rows at least two above. If one shares row i's number, row i - 1 must share
  // it too, so a run of three synonyms passes and a split pair fails.
  for (size_t i = 1; i < _property_table.size(); ++i)
    for (size_t j = 0; j + 1 < i; ++j)
      if (_property_table[j].number == _property_table[i].number) {
        EXPECT_EQ(_property_table[i - 1].number, _property_table[i].number) << _property_table[i].name;
      }
}

// A miss is -1 for properties and classes but 999 for events; 0 is a real class. Names must arrive
// in lower case and match whole, so "onClick", "for" and "forms" all miss. A leading "{" answers
// 10, the number without a row, whatever follows: "{colour" is not 14.
TEST(QwiTables, Lookups) {
  struct Case {
    std::string_view name;
    int32_t property, event, cls;
  } cases[] = {
      {"onclick", -1, 24, -1},     {"onselection", -1, 24, -1}, {"onClick", -1, 999, -1},
      {"click", 264, 999, -1},     {"colour", 14, 999, -1},     {"color", 14, 999, -1},
      {"Colour", -1, 999, -1},     {"form", -1, 999, 0},        {"forms", -1, 999, -1},
      {"for", -1, 999, -1},        {"{", 10, 999, -1},          {"{colour", 10, 999, -1},
      {"linelen", 303, 999, -1},   {"onquitmenu", -1, 39, -1},  {"chooseColour", -1, 999, -1},
      {"choosecolour", -1, 999, 46}, {"system", -1, 999, 19},   {"", -1, 999, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_property_id(c.name), c.property) << c.name;
    EXPECT_EQ(find_callback_id(c.name), c.event) << c.name;
    EXPECT_EQ(find_class_id(c.name), c.cls) << c.name;
  }
  // Class 0 has several names, so the number alone cannot tell which one matched; the second
  // argument receives that row's own capitals.
  std::string_view spelled;
  EXPECT_EQ(find_class_id("window", &spelled), 0);
  EXPECT_EQ(spelled, "Window");
  EXPECT_EQ(qwi_first_name(_property_table, 8), "caption");
  EXPECT_EQ(qwi_first_name(_callback_table, 7), "onFocus");
}

}  // namespace
}  // namespace zolt::test
