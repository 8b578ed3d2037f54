// Window objects and the visible-object bases on the off-screen host: the
// pending window and the keyboard as it opens, wait and nested modal windows, the close box with and
// without onClose, border styles, and the geometry, pointer, align,
// anchors, visible and maxsize properties.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "wi/wikit.h"

namespace zolt::test {
namespace {

using WindowTest = WindowFixture;

TEST_F(WindowTest, NewWindowIsPendingUntilOpened) {
  QwiWindow* w = window("F");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->class_number, 0);
  EXPECT_EQ(sys.pending_window, w);
  EXPECT_FALSE(w->opened);
  EXPECT_FALSE(w->form()->Visible);
  // visible 1 on a pending window sets the flag only.
  EXPECT_EQ(set(w, 6, I(1)), 0);
  EXPECT_FALSE(w->form()->Visible);
  sys.GUIOpenPendingWindow();
  EXPECT_TRUE(w->opened);
  EXPECT_TRUE(w->form()->Visible);
  EXPECT_EQ(get(w, 6), 0);
  EXPECT_EQ(ints(buffer.data())[0], 1);
  // Out of range; -1 hides as 0 does.
  EXPECT_EQ(set(w, 6, I(4)), kQwiDomain);
  EXPECT_EQ(set(w, 6, I(-1)), 0);
  EXPECT_FALSE(w->visible);
  EXPECT_FALSE(w->form()->Visible);
  EXPECT_EQ(set(w, 6, I(1)), 0);
  EXPECT_TRUE(w->form()->Visible);
  // The window's picture as a matrix of colours.
  ASSERT_EQ(get(w, 75), 0);
  EXPECT_EQ(shape(buffer.data()).size(), 2u);
}

// Opened beside the session that waits for a line, a window shows in front
// and leaves the keyboard in the window that had it; opened as the program
// reads events (or shows it), it takes the keyboard.
TEST_F(WindowTest, AWindowOpenedBesideTheSessionLeavesItTheKeyboard) {
  QwiWindow* session = window("S");
  sys.GUIOpenPendingWindow();
  Run();
  ASSERT_TRUE(session->form()->GetMacWindow()->IsActive());
  QwiWindow* w = window("F");
  sys.GUIOpenPendingWindow(SystemObject::Opening::kBesideSession);
  Run();
  EXPECT_TRUE(w->opened);
  EXPECT_TRUE(w->form()->Visible);
  EXPECT_EQ(host.FrontWindow(), w->form()->GetMacWindow());
  EXPECT_TRUE(session->form()->GetMacWindow()->IsActive());
  QwiWindow* next = window("G");
  sys.GUIOpenPendingWindow();
  Run();
  EXPECT_TRUE(next->form()->GetMacWindow()->IsActive());
}

TEST_F(WindowTest, WaitNestsModalWindows) {
  QwiWindow* a = window("A");
  QwiWindow* b = window("B");  // opens A
  EXPECT_TRUE(a->opened);
  EXPECT_EQ(get(a, 281), 0);  // wait on A
  EXPECT_EQ(sys.modal_window, a);
  EXPECT_EQ(get(b, 281), 0);  // wait on B opens it, queues nothing (no callback)
  EXPECT_TRUE(b->opened);
  EXPECT_EQ(sys.modal_window, b);
  EXPECT_EQ(b->previous_modal(), a);
  EXPECT_FALSE(a->form()->Enabled);
  // Closing B gives A back its modality and shows it.
  b->CloseYourself(true);
  EXPECT_EQ(sys.modal_window, a);
  EXPECT_TRUE(a->form()->Enabled);
  EXPECT_TRUE(a->form()->Visible);
  a->CloseYourself(true);
  EXPECT_EQ(sys.modal_window, nullptr);
  EXPECT_TRUE(b->form()->Enabled);
}

TEST_F(WindowTest, CloseBoxWithCallbackQueuesOnClose) {
  QwiWindow* w = window("F");
  ASSERT_EQ(w->AddCallback(10, text("X←1").data()), 0);
  sys.GUIOpenPendingWindow();
  Run();
  w->form()->Close();
  Pump();
  EXPECT_EQ(sys.FindChild(typed("F")), w);
  EXPECT_TRUE(w->opened);
  ASSERT_EQ(sys.Count(), 1);
  EXPECT_EQ(sys.Queued(0).event, 10);
}

TEST_F(WindowTest, CloseBoxWithoutCallbackDeletesAfterClosing) {
  QwiWindow* w = window("F");
  const Image child = text("Form");
  sys.GUIOpenPendingWindow();
  Run();
  w->form()->Close();
  // Still there while the form's close processing ends; gone at the next
  // pass of the loop.
  EXPECT_EQ(sys.FindChild(typed("F")), w);
  EXPECT_TRUE(w->deletion_pending());
  Forget(w->form());
  Pump();
  EXPECT_EQ(sys.FindChild(typed("F")), nullptr);
}

TEST_F(WindowTest, BorderStyles) {
  QwiWindow* w = window("F");
  struct Case { int32_t set, read; };
  for (Case c : {Case{3, 4}, Case{4, 4}, Case{0, 0}, Case{6 + 16, 6 + 16}, Case{2 + 16 + 64, 2 + 16 + 64}}) {
    ASSERT_EQ(set(w, 12, I(c.set)), 0) << c.set;
    ASSERT_EQ(get(w, 12), 0);
    EXPECT_EQ(ints(buffer.data())[0], c.read) << c.set;
  }
  EXPECT_EQ(set(w, 12, I(7)), kQwiDomain);
}

TEST_F(WindowTest, GeometryAndBases) {
  QwiWindow* w = window("F", 120, 300);
  ASSERT_EQ(get(w, 3), 0);
  EXPECT_EQ(buffer[8], img::kFloat);
  double hw[2];
  std::memcpy(hw, buffer.data() + 16, 16);
  EXPECT_EQ(hw[0], 120);
  EXPECT_EQ(hw[1], 300);
  EXPECT_EQ(set(w, 1, V({10, 20})), 0);  // two numbers move only
  EXPECT_EQ(int(w->form()->ClientWidth), 300);
  EXPECT_EQ(set(w, 1, V({1, 2, 3})), kQwiLength);
  // pointer.
  EXPECT_EQ(set(w, 78, I(4)), 0);
  get(w, 78);
  EXPECT_EQ(ints(buffer.data())[0], 0);
  EXPECT_EQ(set(w, 78, I(30)), 0);
  get(w, 78);
  EXPECT_EQ(ints(buffer.data())[0], 30);
  // align.
  EXPECT_EQ(set(w, 74, I(2)), 0);
  get(w, 74);
  EXPECT_EQ(ints(buffer.data())[0], 2);
  EXPECT_EQ(set(w, 74, I(5)), kQwiDomain);
  // anchors.
  EXPECT_EQ(set(w, 73, V({1, 0, 1, 0})), 0);
  get(w, 73);
  EXPECT_EQ(img::rd32(buffer.data() + 16) >> 28, 0b1010u);
  EXPECT_EQ(set(w, 73, V({1, 2, 0, 0})), kQwiDomain);
  EXPECT_EQ(set(w, 73, V({1, 0})), kQwiLength);
  // maxsize 0 0 reads back as 0 0.
  EXPECT_EQ(set(w, 108, V({0, 0})), 0);
  get(w, 108);
  std::memcpy(hw, buffer.data() + 16, 16);
  EXPECT_EQ(hw[0], 0);
  EXPECT_EQ(hw[1], 0);
  EXPECT_EQ(set(w, 108, V({-1, 0})), kQwiDomain);
  // Drag formats: a vector or a nested vector; empty clears.
  const Image scalar{0, 0, 0, 0, 16, 0, 0, 0, img::kChar, 0, 0, 0, 97, 0, 0, 0};
  EXPECT_EQ(set(w, 53, scalar), kQwiDomain);
  EXPECT_EQ(set(w, 53, List({text("txt"), text("pict")})), 0);
  get(w, 53);
  EXPECT_EQ(shape(buffer.data()), std::vector<uint32_t>{2});
  EXPECT_EQ(set(w, 53, text("")), 0);
  get(w, 53);
  EXPECT_EQ(shape(buffer.data()), std::vector<uint32_t>{0});
  // doublebuffered is always 1; caption round trip.
  get(w, 115);
  EXPECT_EQ(img::rd32(buffer.data() + 12) >> 31, 1u);
  EXPECT_EQ(set(w, 8, text("sales")), 0);
  get(w, 8);
  EXPECT_EQ(chars(buffer.data()), "sales");
}

// A float vector of the numbers.
Image Floats(const std::vector<double>& v) {
  Image out(16 + 8 * v.size(), 0);
  out[8] = img::kFloat;
  img::wr16(out.data() + 10, 4);
  img::wr32(out.data() + 4, uint32_t(out.size()));
  img::wr32(out.data() + 12, uint32_t(v.size()));
  if (!v.empty()) std::memcpy(out.data() + 16, v.data(), 8 * v.size());
  return out;
}

// A bounded random loop: numbers, the extremes among them (beyond int's
// range, infinities, NaN), in the properties and drawing commands that take
// numbers. Every request answers (a value or an APL error), and no float
// becomes an int before its range is checked: the sanitizer build traps a
// conversion that is not.
TEST_F(WindowTest, RandomNumbersInGeometryColourFontAndDrawingAreRangeChecked) {
  QwiWindow* w = window("F", 120, 200);
  sys.GUIOpenPendingWindow();
  auto* pane = new TestPane(w->form(), PaneAt(10, 10, 50, 20));
  PaneObject* child = new PaneObject(w, pane);
  const double inf = std::numeric_limits<double>::infinity();
  const double pool[] = {0,       1,       -1,    0.5,   2.9999999, 7,   255,  256,           1e300,
                         -1e300,  1e10,    -1e10, 3e9,   -3e9,      inf, -inf, std::nan(""), 16777217,
                         2147483647.9999995, -2147483648.5};
  std::mt19937 rng(73);
  auto numbers = [&](size_t n) {
    std::vector<double> v(n);
    for (double& d : v) d = pool[rng() % std::size(pool)];
    return Floats(v);
  };
  const int properties[] = {1, 3, 4, 14, 17, 21, 60, 108, 109};
  const char* commands[] = {"circle", "ellipse", "chord", "line", "rect", "text", "font", "scale", "pen"};
  for (int round = 0; round < 2000; ++round) {
    QwiObj* target = rng() % 3 == 0 ? static_cast<QwiObj*>(child) : w;
    if (rng() % 2) {
      const int property = properties[rng() % std::size(properties)];
      Image value = numbers(1 + rng() % 6);
      if (property == 21 && rng() % 2) value = List({text("Courier"), numbers(1)});
      (void)set(target, property, value);
    } else {
      const std::string name = commands[rng() % std::size(commands)];
      std::vector<Image> args;
      if (name == "text") args.push_back(text("ab"));
      if (name == "font") args.push_back(text("Courier"));
      for (size_t k = 1 + rng() % 8; k > 0; --k) args.push_back(numbers(1 + rng() % 2 * (rng() % 8)));
      (void)draw(w, Cmd(name, args));
    }
    if (round % 100 == 0) {
      EXPECT_EQ(draw(w, text("clear")), 0);
      Pump();
    }
  }
  Pump();
  // The window still answers sensibly.
  EXPECT_EQ(set(w, 1, V({10, 20})), 0);
  EXPECT_EQ(set(w, 14, Floats({-1e300})), kQwiDomain);
  EXPECT_EQ(set(w, 1, Floats({1e300, 0})), kQwiDomain);
}

}  // namespace
}  // namespace zolt::test
