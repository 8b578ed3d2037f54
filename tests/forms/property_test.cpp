// Property proxies: forwarding to virtual accessors, copying values between
// owners, read-only and indexed properties, and the value-holding ones.
#include "forms/property.h"

#include <gtest/gtest.h>

#include <vector>

#include "forms/printers.h"

namespace zolt {
namespace {

// An owner with the shape of a control: a width, a read-only flag and a text.
class Box {
 public:
  virtual ~Box() = default;
  virtual int GetProperty_Width() { return width_; }
  virtual int SetProperty_Width(int w) { return width_ = w; }
  virtual bool GetProperty_Showing() { return true; }
  virtual const AnsiString& GetProperty_Text() { return text_; }
  virtual void SetProperty_Text(const AnsiString& t) { text_ = t; }
  virtual const char* GetProperty_Text_cstr() { return text_.c_str(); }
  virtual int GetProperty_Cell(int i) { return cells_.at(std::size_t(i)); }
  virtual int SetProperty_Cell(int i, int v) { return cells_.at(std::size_t(i)) = v; }

  Property<Box, int, &Box::GetProperty_Width, &Box::SetProperty_Width> Width{this};
  Property<Box, bool, &Box::GetProperty_Showing> Showing{this};
  Property<Box, AnsiString, &Box::GetProperty_Text, &Box::SetProperty_Text, &Box::GetProperty_Text_cstr> Text{this};
  IndexedProperty<Box, int, int, &Box::GetProperty_Cell, &Box::SetProperty_Cell> Cells{this};

  int width_ = 0;
  AnsiString text_;
  std::vector<int> cells_ = std::vector<int>(4);
};

// A subclass that overrides an accessor sees every assignment.
class LoggingBox : public Box {
 public:
  int SetProperty_Width(int w) override {
    log.push_back(w);
    return Box::SetProperty_Width(w * 2);
  }
  std::vector<int> log;
};

TEST(Property, ReadsAndAssignsThroughTheAccessors) {
  Box b;
  b.Width = 30;
  EXPECT_EQ(b.width_, 30);
  const int w = b.Width;
  EXPECT_EQ(w, 30);
  EXPECT_EQ(b.Width = 12, 12);  // what the setter returns
  EXPECT_TRUE(b.Showing);
  static_assert(!decltype(b.Showing)::kWritable);
  static_assert(sizeof(b.Width) == sizeof(void*), "a proxy is its owner pointer alone");
}

TEST(Property, AssigningAPropertyCopiesTheValueNotTheOwner) {
  Box a, b;
  a.Width = 5;
  b.Width = 9;
  a.Width = b.Width;
  EXPECT_EQ(a.width_, 9);
  a.Width = 1;
  EXPECT_EQ(a.width_, 1);
  EXPECT_EQ(b.width_, 9);
}

TEST(Property, OverriddenAccessorsAreReached) {
  LoggingBox b;
  Box& base = b;
  base.Width = 7;
  EXPECT_EQ(b.log, std::vector<int>{7});
  EXPECT_EQ(base.Width, 14);
}

TEST(Property, Strings) {
  Box b, c;
  b.Text = AnsiString("hello");
  EXPECT_EQ(b.text_, AnsiString("hello"));
  EXPECT_EQ(b.Text.c_str(), b.text_.c_str());  // the owner's own text
  c.Text = b.Text;
  EXPECT_EQ(c.text_, AnsiString("hello"));
  const AnsiString copy(b.Text);
  EXPECT_EQ(copy, "hello");
  EXPECT_TRUE(b.Text == "hello");
}

TEST(Property, Indexed) {
  Box a, b;
  a.Cells[1] = 5;
  b.Cells[2] = 8;
  EXPECT_EQ(a.cells_[1], 5);
  const int v = a.Cells[1];
  EXPECT_EQ(v, 5);
  // Each [] is its own element: copying between two indexes of one owner
  // reads the right one.
  a.Cells[0] = a.Cells[1];
  EXPECT_EQ(a.cells_[0], 5);
  a.Cells[3] = b.Cells[2];
  EXPECT_EQ(a.cells_[3], 8);
}

TEST(Property, ValueHolding) {
  PropertyString s;
  EXPECT_STREQ(s.c_str(), "");
  s = AnsiString("tip");
  EXPECT_STREQ(s.c_str(), "tip");
  const AnsiString& held = s;
  EXPECT_EQ(held, "tip");
  PropertyBool flag;
  EXPECT_FALSE(flag);
  flag = true;
  EXPECT_TRUE(flag);
  PropertyInteger n;
  n = 17;
  EXPECT_EQ(int(n), 17);
}

class Bordered : public BorderStyleOwner {
 public:
  int GetProperty_BorderStyle() override { return style_; }
  int SetProperty_BorderStyle(int s) override { return style_ = s; }
  PropertyBorderStyle BorderStyle{this};
  int style_ = 0;
};

TEST(Property, BorderStyleOwner) {
  Bordered b;
  b.BorderStyle = 2;
  EXPECT_EQ(b.style_, 2);
  EXPECT_EQ(b.BorderStyle, 2);
}

}  // namespace
}  // namespace zolt
