// The object tree: creation and its placement rules, names and lookups,
// full names, numbering, pending windows, and deletion with its onDestroy
// events.
#include <random>

#include "forms/font.h"
#include "wi/controls/qwi_controls.h"
#include "wi/qwi_support.h"

namespace zolt::test {
namespace {

using Objects = WiFixture;

TEST_F(Objects, PlacementRules) {
  // Every class installed, whichever tests ran before; then the Grid's
  // constructor out of the registry for this test: a class whose
  // constructor is not registered answers NONCE ERROR.
  RegisterQwiControlClasses();
  const QwiConstructor* grid = FindQwiConstructor(36);
  const QwiConstructor saved = grid ? *grid : QwiConstructor();
  RegisterQwiClass(36, nullptr);
  struct Case {
    std::string name, cls;
    int answer;
  } cases[] = {
      {"B", "Button", kQwiDomain},   // a button needs a window
      {"W", "window", kQwiOk},       // classes match without regard to case
      {"W", "Form", kQwiDomain},     // new twice
      {"W.B", "Button", kQwiOk},
      {"W.P", "Page", kQwiDomain},   // a page needs a selector
      {"W.S", "Selector", kQwiOk},
      {"W.S.P", "Page", kQwiOk},
      {"W.S.P.B", "Button", kQwiOk},  // anything goes on a page
      {"W.B.L", "Label", kQwiOk},     // labels go on buttons
      {"W.B.B", "Button", kQwiDomain},
      {"W.E", "Grid", kQwiNonce},     // no constructor registered
      {"W.B.E", "Edit", kQwiDomain},  // refused before it is looked for
      {"X.B", "Button", kQwiNoObject},
      {"W.X.B", "Button", kQwiNoObject},
      {"T", "Timer", kQwiOk},
      {"M", "MsgBox", kQwiOk},
      {"Y", "System", kQwiDomain},
      {"Y", "ChooseFont", kQwiDomain},
      {"Y", "Forms", kQwiDomain},
      {"#", "Form", kQwiDomain},
      {std::string(35, 'N'), "Form", kQwiOk},
      {std::string(36, 'N'), "Form", kQwiLength},  // never cut to another's name
      {"W." + std::string(36, 'N'), "Button", kQwiLength},
  };
  for (const Case& c : cases) EXPECT_EQ(make(c.name, c.cls), c.answer) << c.name << " " << c.cls;
  RegisterQwiClass(36, saved);
  EXPECT_EQ(find("W")->class_name, "Window");
  EXPECT_EQ(find("W.S.P")->class_name, "Page");
  EXPECT_EQ(find("#"), &sys);
  EXPECT_EQ(find("⎕"), &sys);
  EXPECT_EQ(find("#.W.B"), find("W.B"));
  EXPECT_EQ(find("w"), nullptr);  // names differ in case
  EXPECT_EQ(find("W.S.Q"), nullptr);
}

TEST_F(Objects, NumbersWindowsFromTenAndOthersFromTenThousand) {
  ASSERT_EQ(make("A", "Form"), 0);
  ASSERT_EQ(make("B", "Form"), 0);
  ASSERT_EQ(make("A.X", "Button"), 0);
  EXPECT_EQ(find("A")->event_handle, 10);
  EXPECT_EQ(find("B")->tie_number, 11);
  EXPECT_EQ(find("A.X")->event_handle, 10000);
  EXPECT_EQ(find("A.X")->tie_number, -1);
  find("A")->DeleteYourself();
  ASSERT_EQ(make("C", "Form"), 0);
  ASSERT_EQ(make("C.Y", "Button"), 0);
  EXPECT_EQ(find("C")->event_handle, 10);
  EXPECT_EQ(find("C.Y")->event_handle, 10001);
}

// A window's number comes from one sort of the numbers in use: random sets
// of numbers (with repeats, negatives and gaps) give what the walk that
// starts again at every clash gives.
TEST(WindowNumbers, LowestFreeNumberIsTheWalksAnswer) {
  std::mt19937 g(86);
  for (int round = 0; round < 3000; round++) {
    std::vector<int32_t> used(g() % 40);
    for (int32_t& u : used) u = int32_t(g() % 4 == 0 ? g() % 100 : 8 + g() % 30) - (g() % 9 == 0 ? 50 : 0);
    int32_t walk = 10;
    for (bool clash = true; clash;) {
      clash = false;
      for (int32_t u : used)
        if (u == walk) {
          clash = true;
          ++walk;
          break;
        }
    }
    ASSERT_EQ(LowestFreeNumber(used, 10), walk) << "round " << round;
  }
}

TEST_F(Objects, ASecondWindowOpensThePendingFirst) {
  const Image open_cb[] = {text("onOpen"), text("X")};
  ASSERT_EQ(make("A", "Form", {open_cb[0], open_cb[1]}), 0);
  EXPECT_EQ(sys.pending_window, find("A"));
  EXPECT_FALSE(find("A")->opened);
  EXPECT_EQ(sys.Count(), 0);
  ASSERT_EQ(make("B", "Form"), 0);
  EXPECT_TRUE(find("A")->opened);
  EXPECT_EQ(sys.Count(), 1);
  EXPECT_EQ(sys.Queued(0).event, 26);
  EXPECT_EQ(sys.pending_window, find("B"));
  // Non-windows open at once.
  ASSERT_EQ(make("B.K", "Button", {text("onOpen"), text("Y")}), 0);
  EXPECT_TRUE(find("B.K")->opened);
  EXPECT_EQ(sys.Count(), 2);
}

TEST_F(Objects, PairsAndTheirFailures) {
  ASSERT_EQ(make("W", "Form"), 0);
  const int before = StandIn::alive;
  EXPECT_EQ(make("W.B", "Button", {text("onClick"), text("X"), text("tie"), integer_image({7}, true)}), 0);
  EXPECT_EQ(find("W.B")->event_handle, 7);
  EXPECT_TRUE(find("W.B")->property_set[24]);
  EXPECT_NE(find("W.B")->FindCallback(24), nullptr);
  // A name without its value, and a name in no table: nothing is left.
  EXPECT_EQ(make("W.C", "Button", {text("tie")}), kQwiDomain);
  EXPECT_EQ(make("W.C", "Button", {text("nosuch"), text("1")}), kQwiDomain);
  EXPECT_EQ(make("W.C", "Button", {text("onDestroy"), text("Z"), text("scale"), integer_image({9}, true)}),
            kQwiDomain);
  EXPECT_EQ(find("W.C"), nullptr);
  EXPECT_EQ(StandIn::alive, before + 1);
  // The object made by the failed request queued its onDestroy as it went.
  ASSERT_EQ(sys.Count(), 1);
  EXPECT_EQ(sys.Queued(0).event, 27);
  // User-defined properties ride along.
  EXPECT_EQ(make("W.D", "Button", {text("∆x"), integer_image({1, 2})}), 0);
  EXPECT_EQ(find("W.D")->GetDeltaProperty("{x", buffer.data(), 4096), 0);
  EXPECT_EQ(ints(buffer.data()), (std::vector<int32_t>{1, 2}));
}

TEST_F(Objects, FullNamesKeepTheTenInnermostLevels) {
  ASSERT_EQ(make("W", "Form"), 0);
  std::string path = "W";
  for (int i = 1; i <= 10; ++i) {
    path += ".F" + std::to_string(i);
    ASSERT_EQ(make(path, "Frame"), 0) << path;
  }
  EXPECT_EQ(name_of(find(path)), "f1.f2.f3.f4.f5.f6.f7.f8.f9.f10");
  EXPECT_EQ(name_of(find("W.F1.F2")), "w.f1.f2");
  // Each name is written only while it and two more bytes fit.
  EXPECT_EQ(name_of(find("W.F1.F2"), 5), "w.");
  EXPECT_EQ(name_of(find("W.F1.F2"), 6), "w.f1.");
  EXPECT_EQ(name_of(&sys), "!");  // the system object's own name, "#"
}

TEST_F(Objects, DeletingQueuesOnDestroyWindowFirstThenChildrenInOrder) {
  const Image destroy = text("onDestroy");
  ASSERT_EQ(make("W", "Form", {destroy, text("W")}), 0);
  ASSERT_EQ(make("W.B1", "Button", {destroy, text("B1")}), 0);
  ASSERT_EQ(make("W.B1.L", "Label", {destroy, text("L")}), 0);
  ASSERT_EQ(make("W.B2", "Button", {destroy, text("B2")}), 0);
  const int32_t handles[] = {find("W")->event_handle, find("W.B1")->event_handle, find("W.B1.L")->event_handle,
                             find("W.B2")->event_handle};
  const int before = StandIn::alive;
  find("W")->DeleteYourself();
  EXPECT_EQ(StandIn::alive, before - 4);
  EXPECT_EQ(sys.first_child, nullptr);
  EXPECT_EQ(sys.pending_window, nullptr);
  ASSERT_EQ(sys.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(sys.Queued(i).event, 27);
    EXPECT_EQ(sys.Queued(i).handle, handles[i]);
  }
  // The records outlive their objects: the events still run their texts.
  EXPECT_EQ(sys.ReadEvents(7, 0, buffer.data(), 4096), 0);
  EXPECT_EQ(chars(buffer.data()), "w");
  EXPECT_EQ(sys.callback_object, nullptr);
}

TEST_F(Objects, CommonProperties) {
  ASSERT_EQ(make("W", "Form"), 0);
  ASSERT_EQ(make("W.B", "Button"), 0);
  QwiObj* w = find("W");
  QwiObj* b = find("W.B");
  // Colours: -1 inherits below a parent, is the default at the top.
  EXPECT_EQ(w->SetProperty(14, integer_image({-1, 5}).data()), 0);
  EXPECT_EQ(w->foreground, -1);  // W's parent is the system object
  EXPECT_EQ(sys.SetProperty(14, integer_image({-1}).data()), 0);
  EXPECT_EQ(sys.foreground, -2);
  EXPECT_EQ(b->SetProperty(14, integer_image({1, 2, 255}).data()), 0);
  EXPECT_EQ(b->foreground, 1 + 2 * 256 + 255 * 65536);
  EXPECT_EQ(b->SetProperty(14, integer_image({1, 2, 256}).data()), kQwiDomain);
  EXPECT_EQ(b->SetProperty(14, integer_image({1, 2, 3, 4}).data()), kQwiLength);
  EXPECT_EQ(b->SetProperty(14, integer_image({-7, 99999999}).data()), 0);
  EXPECT_EQ(b->SetProperty(14, text("red").data()), kQwiDomain);
  int32_t fore, back;
  b->foreground = -1;
  w->foreground = 77;
  EXPECT_EQ(b->DecodeColourProperty(nullptr, &fore, &back), 0);
  EXPECT_EQ(fore, 77);
  EXPECT_EQ(b->foreground, -1);
  // Names: at most 35 characters.
  EXPECT_EQ(b->SetProperty(16, text(std::string(36, 'Q')).data()), kQwiLength);
  EXPECT_EQ(b->SetProperty(16, text("C").data()), 0);
  EXPECT_EQ(find("W.C"), b);
  EXPECT_EQ(sys.SetProperty(16, text("Z").data()), kQwiDomain);
  // Methods are listed with capitals, sorted without regard to case.
  ASSERT_EQ(b->GetProperty(97, buffer.data(), 4096), 0);
  std::vector<std::string> methods;
  for (uint32_t i = 0; i < shape(buffer.data())[0]; ++i) methods.push_back(chars(item(buffer.data(), i)));
  EXPECT_EQ(methods, (std::vector<std::string>{"close", "create", "delete", "new", "open", "send", "set", "trigger"}));
  EXPECT_EQ(item(buffer.data(), 0)[16], fontin('C'));  // "Close"
  // The units do not depend on the object's own mode.
  ASSERT_EQ(b->GetProperty(58, buffer.data(), 4096), 0);
  const std::vector<uint8_t> units(buffer.begin(), buffer.begin() + 116);
  b->scale_mode = 4;
  ASSERT_EQ(b->GetProperty(58, buffer.data(), 4096), 0);
  EXPECT_TRUE(std::equal(units.begin(), units.end(), buffer.begin()));
  EXPECT_EQ(b->GetProperty(58, buffer.data(), 115), kQwiTooSmall);
  // Data: kept whole, and too little room says how much is needed.
  EXPECT_EQ(b->GetProperty(9, buffer.data(), 4096), kQwiValue);
  EXPECT_EQ(b->SetProperty(9, integer_image({1, 2, 3}).data()), 0);
  EXPECT_EQ(b->GetProperty(9, buffer.data(), 27), kQwiTooSmall);
  EXPECT_EQ(b->GetProperty(9, buffer.data(), 28), 0);
  EXPECT_EQ(ints(buffer.data()), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(Objects, CloseOpenAndState) {
  ASSERT_EQ(make("W", "Form"), 0);
  ASSERT_EQ(make("W.B", "Button"), 0);
  QwiObj* b = find("W.B");
  // A close that is not open does nothing; with an onClose it only queues.
  QwiObj* w = find("W");
  EXPECT_EQ(w->GetProperty(265, buffer.data(), 4096), 0);
  EXPECT_EQ(b->AddCallback(10, text("C").data()), 0);
  EXPECT_EQ(b->SetProperty(265, integer_image({0}, true).data()), 0);
  EXPECT_TRUE(b->opened);
  EXPECT_EQ(sys.Count(), 1);
  EXPECT_EQ(b->SetProperty(265, integer_image({1}, true).data()), 0);
  EXPECT_FALSE(b->opened);
  EXPECT_EQ(b->SetProperty(100, integer_image({1}, true).data()), 0);
  EXPECT_TRUE(b->opened);
  // The state lists what was written and the callbacks; a user property adds no row.
  EXPECT_EQ(b->SetProperty(24, integer_image({5}, true).data()), 0);
  b->property_set[24] = true;
  EXPECT_EQ(b->SetDeltaProperty("{u", integer_image({1}).data()), 0);
  ASSERT_EQ(b->GetProperty(101, buffer.data(), 4096), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{3, 2}));
  EXPECT_EQ(chars(item(buffer.data(), 0)), "tie");
  EXPECT_EQ(ints(item(buffer.data(), 1)), (std::vector<int32_t>{5}));
  EXPECT_EQ(chars(item(buffer.data(), 2)), "opened");
  EXPECT_EQ(chars(item(buffer.data(), 4)), "onclose");
  // Trigger: an event name is needed; without a callback nothing is queued.
  EXPECT_EQ(b->SetProperty(280, text("nosuch").data()), kQwiDomain);
  EXPECT_EQ(b->SetProperty(280, text("onClick").data()), 0);
  EXPECT_EQ(sys.Count(), 1);
}

}  // namespace
}  // namespace zolt::test

namespace zolt::test {
namespace {

TEST_F(Objects, FontsInTheObjectsScale) {
  ASSERT_EQ(make("W", "Form"), 0);
  QwiObj* w = find("W");
  EXPECT_EQ(w->GetProperty(21, buffer.data(), 4096), kQwiDomain);  // no font
  TFont font;
  w->font = &font;
  w->scale_mode = 3;
  const Image spec = nested_image({text("DejaVu Sans Mono"), integer_image({12}, true), integer_image({5}, true)}, {3});
  ASSERT_EQ(w->SetProperty(21, spec.data()), 0);
  ASSERT_EQ(w->GetProperty(21, buffer.data(), 4096), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{4}));
  EXPECT_EQ(chars(item(buffer.data(), 0)), "dejavu sans mono");
  EXPECT_EQ(ints(item(buffer.data(), 1)), (std::vector<int32_t>{12}));
  EXPECT_EQ(ints(item(buffer.data(), 2)), (std::vector<int32_t>{5}));
  EXPECT_EQ(chars(item(buffer.data(), 3)), "mac");
  EXPECT_EQ(w->GetProperty(21, buffer.data(), 95), kQwiTooSmall);
  // In character cells the size is the height over 16; a size sets it back.
  w->scale_mode = 1;
  ASSERT_EQ(w->GetProperty(21, buffer.data(), 4096), 0);
  double size;
  std::memcpy(&size, item(buffer.data(), 1) + 12, 8);
  EXPECT_DOUBLE_EQ(size, 12.0 / 16);
  ASSERT_EQ(w->SetProperty(21, nested_image({text(""), float_scalar_image(2)}, {2}).data()), 0);
  EXPECT_EQ(int(font.Height), 32);
  const Image five = nested_image({text("a"), text("b"), text("c"), text("d"), text("e")}, {5});
  EXPECT_EQ(w->SetProperty(21, five.data()), kQwiLength);
  w->font = nullptr;
}

// Children found by name through the parent's index answer as a walk of the
// list does, whatever was linked, renamed (two siblings may share a name
// after a rename) and unlinked in between; the list stays whole both ways.
TEST(ObjectFamily, RandomLinksRenamesAndUnlinksFindWhatAWalkFinds) {
  std::mt19937 rng(7);
  auto below = [&](int n) { return int(rng() % unsigned(n)); };
  auto named = [](int i) { return Text{uint8_t('A' + i % 26), uint8_t('0' + i / 26)}; };
  for (int round = 0; round < 20; ++round) {
    QwiObj root(nullptr, nullptr);
    std::vector<QwiObj*> kids;
    const int names = 4 + below(60);
    for (int step = 0; step < 600; ++step) {
      const int what = below(10);
      if (what < 5 || kids.empty()) {
        auto* c = new QwiObj(nullptr, &root);
        c->name = named(below(names));
        // Linked as the tree links: a name already under the parent is
        // refused, so only a rename makes two alike.
        if (root.FindChild(c->name)) {
          delete c;
          continue;
        }
        c->AppendTo(&root);
        kids.push_back(c);
      } else if (what < 7) {
        kids[size_t(below(int(kids.size())))]->Rename(named(below(names)));
      } else {
        const size_t at = size_t(below(int(kids.size())));
        kids[at]->Unlink();
        delete kids[at];
        kids.erase(kids.begin() + std::ptrdiff_t(at));
      }
      std::vector<QwiObj*> walked, back;
      for (QwiObj* c = root.first_child; c; c = c->next_sibling) walked.push_back(c);
      for (QwiObj* c = root.last_child; c; c = c->prev_sibling) back.insert(back.begin(), c);
      ASSERT_EQ(walked, kids) << "round " << round << " step " << step;
      ASSERT_EQ(back, kids) << "round " << round << " step " << step;
      for (int i = 0; i < names; ++i) {
        QwiObj* first = nullptr;
        for (QwiObj* c : kids)
          if (c->name == named(i)) {
            first = c;
            break;
          }
        ASSERT_EQ(root.FindChild(named(i)), first) << "round " << round << " step " << step;
      }
    }
    for (QwiObj* c : kids) {
      c->Unlink();
      delete c;
    }
    EXPECT_EQ(root.first_child, nullptr);
    EXPECT_EQ(root.last_child, nullptr);
  }
}

}  // namespace
}  // namespace zolt::test
