// The event ring and the events channel: the oldest dropped when it is
// full, draining, taking events one at a time, callback texts by number,
// the current event and ⎕WSELF, the event masks; callback records counted
// until their last event is gone; the events of a deleted object dropped.
#include "forms/control.h"
#include "platform/offscreen_host.h"
#include "wi/qwi_support.h"

namespace zolt::test {
namespace {

using Events = WiFixture;

TEST_F(Events, AFullRingKeepsTheNewestTwoHundred) {
  ASSERT_EQ(sys.AddCallback(39, text("Q").data()), 0);
  _qwi_cb* record = sys.FindCallback(39);
  for (int i = 0; i < 201; ++i) {
    ASSERT_EQ(sys.CheckUserEvent(39, i, 0, 0, 0), 3);
    if (i == 0) {
      ASSERT_EQ(sys.SetQWARG(copy_value(integer_image({1, 2, 3}).data())), 0);
    }
  }
  EXPECT_EQ(sys.Count(), 200);
  EXPECT_EQ(record->use_count, 201);  // the object's, and the 200 events'
  EXPECT_EQ(sys.Queued(0).args[0], 1);
  EXPECT_EQ(sys.Queued(199).args[0], 200);
  // Drained: every row, oldest first; the references go.
  EXPECT_EQ(sys.ReadEvents(3, 0, buffer.data(), 36 * 200 + 19), kQwiTooSmall);
  EXPECT_EQ(sys.Count(), 200);
  ASSERT_EQ(sys.ReadEvents(3, 0, buffer.data(), 36 * 200 + 20), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{200, 9}));
  EXPECT_EQ(ints(buffer.data())[5], 1);
  EXPECT_EQ(ints(buffer.data())[1], 39);
  EXPECT_EQ(sys.Count(), 0);
  EXPECT_EQ(record->use_count, 1);
  // On an empty ring: 0 rows; one at a time: an empty vector.
  ASSERT_EQ(sys.ReadEvents(3, 0, buffer.data(), 4096), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0, 9}));
  ASSERT_EQ(sys.ReadEvents(4, 0, buffer.data(), 4096), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0}));
  // A new SetQWARG needs an event without one.
  EXPECT_EQ(sys.SetQWARG(copy_value(integer_image({1}).data())), kQwiNoMemory);
}

TEST_F(Events, CallbacksSetTwiceKeepTheQueuedTextReadable) {
  ASSERT_EQ(make("W", "Form"), 0);
  ASSERT_EQ(make("W.B", "Button"), 0);
  QwiObj* b = find("W.B");
  ASSERT_EQ(b->AddCallback(24, text("FIRST").data()), 0);
  _qwi_cb* first = b->FindCallback(24);
  b->OnClickHandler(nullptr);
  ASSERT_EQ(b->AddCallback(24, text("SECOND").data()), 0);
  b->OnClickHandler(nullptr);
  EXPECT_EQ(first->object, nullptr);  // given up by the object, held by its event
  EXPECT_EQ(b->GetCallback(24, buffer.data(), 4096), 0);
  EXPECT_EQ(chars(buffer.data()), "second");
  // One at a time: ten integers, the tenth naming the record; too little
  // room leaves the event where it is.
  EXPECT_EQ(sys.ReadEvents(4, 0, buffer.data(), 55), kQwiTooSmall);
  EXPECT_EQ(sys.Count(), 2);
  ASSERT_EQ(sys.ReadEvents(4, 0, buffer.data(), 4096), 0);
  const std::vector<int32_t> e1 = ints(buffer.data());
  ASSERT_EQ(e1.size(), 10u);
  EXPECT_EQ(e1[0], b->event_handle);
  EXPECT_EQ(e1[1], 24);
  ASSERT_EQ(sys.ReadEvents(6, e1[9], buffer.data(), 4096), 0);
  EXPECT_EQ(chars(buffer.data()), "first");
  ASSERT_EQ(sys.ReadEvents(4, 0, buffer.data(), 4096), 0);
  const std::vector<int32_t> e2 = ints(buffer.data());
  ASSERT_EQ(sys.ReadEvents(6, e2[9], buffer.data(), 4096), 0);
  EXPECT_EQ(chars(buffer.data()), "second");
  // The first record is gone with its last event: its number names nothing.
  EXPECT_EQ(sys.Lookup(e1[9]), nullptr);
  for (int32_t n : {e1[9], 0, -5, 123456}) EXPECT_EQ(sys.ReadEvents(6, n, buffer.data(), 4096), kQwiDomain) << n;
}

TEST_F(Events, TakingACallbackMakesItsObjectTheCallbackObject) {
  ASSERT_EQ(make("W", "Form"), 0);
  ASSERT_EQ(make("W.B", "Button"), 0);
  QwiObj* b = find("W.B");
  ASSERT_EQ(b->AddCallback(24, text("RUN").data()), 0);
  sys.AddEventToQueue(3, 42, 1, 2, 3, 4);  // an event without callback
  b->OnClickHandler(nullptr);
  // ⎕WSELF with nothing running.
  EXPECT_EQ(sys.QwSelfRead(buffer.data(), 391), kQwiTooSmall);
  ASSERT_EQ(sys.QwSelfRead(buffer.data(), 392), 0);
  EXPECT_EQ(chars(buffer.data()), "");
  // Without callback: nine integers; too little room leaves it queued.
  EXPECT_EQ(sys.ReadEvents(7, 0, buffer.data(), 51), kQwiTooSmall);
  EXPECT_EQ(sys.Count(), 2);
  ASSERT_EQ(sys.ReadEvents(7, 0, buffer.data(), 4096), 0);
  const std::vector<int32_t> plain = ints(buffer.data());
  ASSERT_EQ(plain.size(), 9u);
  EXPECT_EQ(plain[0], 42);
  EXPECT_EQ(plain[8], 4);
  // With a callback: its text, and the object becomes ⎕WSELF.
  ASSERT_EQ(sys.ReadEvents(7, 0, buffer.data(), 4096), 0);
  EXPECT_EQ(chars(buffer.data()), "run");
  EXPECT_EQ(sys.callback_object, b);
  EXPECT_EQ(sys.callback_window, find("W"));
  ASSERT_EQ(sys.QwSelfRead(buffer.data(), 4096), 0);
  EXPECT_EQ(chars(buffer.data()), "w.b");
  ASSERT_EQ(sys.ReadEvents(8, 0, buffer.data(), 4096), 0);
  EXPECT_EQ(ints(buffer.data())[1], 24);
  EXPECT_EQ(sys.ReadEvents(8, 0, buffer.data(), 51), kQwiTooSmall);
  // No argument came with it: an empty vector.
  ASSERT_EQ(sys.ReadEvents(9, 0, buffer.data(), 4096), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0}));
  // The object going forgets it as the callback object.
  b->DeleteYourself();
  EXPECT_EQ(sys.callback_object, nullptr);
  EXPECT_EQ(sys.ReadEvents(99, 0, buffer.data(), 4096), kQwiNonce);
}

TEST_F(Events, TheArgumentOfAnEvent) {
  ASSERT_EQ(sys.AddCallback(43, text("S").data()), 0);
  sys.CheckUserEvent(43, 0, 0, 0, 0);
  ASSERT_EQ(sys.SetQWARG(copy_value(text("ARG").data())), 0);
  ASSERT_EQ(sys.ReadEvents(7, 0, buffer.data(), 4096), 0);
  EXPECT_EQ(sys.ReadEvents(9, 0, buffer.data(), 20), kQwiTooSmall);
  ASSERT_EQ(sys.ReadEvents(9, 0, buffer.data(), 4096), 0);
  EXPECT_EQ(chars(buffer.data()), "arg");
}

TEST_F(Events, MasksRoundTrip) {
  const Image rows = boolean_rows_image({0xF0F0F0F0u, 0x0000000Fu});
  ASSERT_EQ(sys.WriteEvents(2, 0, rows.data()), 0);
  EXPECT_EQ(uint32_t(sys.pass_mask), 0xF0F0F0F0u);
  EXPECT_EQ(sys.ReadEvents(2, 0, buffer.data(), 27), kQwiTooSmall);
  ASSERT_EQ(sys.ReadEvents(2, 0, buffer.data(), 28), 0);
  EXPECT_TRUE(std::equal(rows.begin() + 4, rows.end(), buffer.begin() + 4));
  EXPECT_EQ(sys.WriteEvents(2, 0, boolean_rows_image({1}).data()), kQwiDomain);
  EXPECT_EQ(sys.WriteEvents(2, 0, integer_image({1, 2}).data()), kQwiDomain);
  EXPECT_EQ(sys.WriteEvents(1, 10, rows.data()), kQwiNoObject);
  EXPECT_EQ(sys.ReadEvents(1, 10, buffer.data(), 4096), kQwiNoObject);
  EXPECT_EQ(sys.WriteEvents(3, 0, rows.data()), kQwiNonce);
}

TEST_F(Events, DeletingAnObjectDropsTheEventsWaitingForItAndItsChildren) {
  // Three clicks on a form's button and one on a label inside a frame of
  // it wait, with a click of another form between them; the form is
  // deleted: its events and those of the objects under it go (their
  // callbacks would run against nothing, or against a new form of the same
  // name), the other form's stay, and the form's own onDestroy, queued by
  // the deletion, comes.
  ASSERT_EQ(make("W", "Form"), 0);
  ASSERT_EQ(make("W.B", "Button"), 0);
  ASSERT_EQ(make("W.F", "Frame"), 0);
  ASSERT_EQ(make("W.F.L", "Label"), 0);
  ASSERT_EQ(make("X", "Form"), 0);
  QwiObj* w = find("W");
  QwiObj* b = find("W.B");
  QwiObj* item = find("W.F.L");
  QwiObj* x = find("X");
  ASSERT_EQ(b->AddCallback(24, text("CLICKED").data()), 0);
  ASSERT_EQ(item->AddCallback(24, text("CHOSEN").data()), 0);
  ASSERT_EQ(x->AddCallback(24, text("OTHER").data()), 0);
  ASSERT_EQ(w->AddCallback(27, text("GONE").data()), 0);
  _qwi_cb* clicked = b->FindCallback(24);
  b->OnClickHandler(nullptr);
  item->OnClickHandler(nullptr);
  x->OnClickHandler(nullptr);
  b->OnClickHandler(nullptr);
  b->OnClickHandler(nullptr);
  ASSERT_EQ(sys.Count(), 5);
  EXPECT_EQ(clicked->use_count, 4);
  const int32_t other = x->event_handle, form = w->event_handle;
  w->DeleteYourself();
  ASSERT_EQ(sys.Count(), 2);
  EXPECT_EQ(sys.Queued(0).handle, other);
  EXPECT_EQ(sys.Queued(1).handle, form);
  EXPECT_EQ(sys.Queued(1).event, 27);
  // Rebuilt under the same names, nothing of the old one's runs.
  ASSERT_EQ(make("W", "Form"), 0);
  ASSERT_EQ(make("W.B", "Button"), 0);
  ASSERT_EQ(sys.ReadEvents(7, 0, buffer.data(), 4096), 0);
  EXPECT_EQ(chars(buffer.data()), "other");
  ASSERT_EQ(sys.ReadEvents(7, 0, buffer.data(), 4096), 0);
  EXPECT_EQ(chars(buffer.data()), "gone");
  ASSERT_EQ(sys.ReadEvents(7, 0, buffer.data(), 4096), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0}));
}

TEST_F(Events, ResetEmptiesTheTreeAndTheRing) {
  ASSERT_EQ(make("W", "Form"), 0);
  ASSERT_EQ(sys.AddCallback(39, text("Q").data()), 0);
  ASSERT_EQ(sys.SetDeltaProperty("{p", integer_image({1}).data()), 0);
  sys.CheckUserEvent(39, 0, 0, 0, 0);
  const int before = StandIn::alive;
  ASSERT_EQ(sys.GetProperty(295, buffer.data(), 4096), 0);
  EXPECT_EQ(StandIn::alive, before - 1);
  EXPECT_EQ(sys.Count(), 0);
  EXPECT_EQ(sys.FindCallback(39), nullptr);
  EXPECT_EQ(sys.GetDeltaProperty("{p", buffer.data(), 4096), kQwiValue);
  EXPECT_EQ(sys.first_child, nullptr);
}

}  // namespace
}  // namespace zolt::test

namespace zolt::test {
namespace {

// A control placed at an offset from the screen's origin.
struct Placed : TControl {
  Placed(int x, int y) : TControl(static_cast<LPane*>(nullptr), static_cast<TComponent*>(nullptr)), dx(x), dy(y) {}
  TPoint ClientToScreen(const TPoint& p) override { return TPoint{p.x + dx, p.y + dy}; }
  TPoint ScreenToClient(const TPoint& p) override { return TPoint{p.x - dx, p.y - dy}; }
  int dx, dy;
};

class ControlEvents : public WiFixture {
 protected:
  void SetUp() override {
    WiFixture::SetUp();
    SetCurrentHost(&host);
    RegisterQwiClass(0, [](APLTask* t, const Text&, QwiObj* p) -> QwiObj* {
      auto* o = new StandIn(t, p, 0);
      o->control = new Placed(100, 50);
      return o;
    });
    RegisterQwiClass(3, [](APLTask* t, const Text&, QwiObj* p) -> QwiObj* {
      auto* o = new StandIn(t, p, 3);
      o->control = new Placed(130, 70);
      return o;
    });
  }
  void TearDown() override {
    sys.DeleteYourself();
    WiFixture::TearDown();
    SetCurrentHost(nullptr);
  }
  OffscreenHost host;
};

TEST_F(ControlEvents, TheOwningWindowHearsFirstInItsOwnCoordinates) {
  ASSERT_EQ(make("W", "Form"), 0);
  ASSERT_EQ(make("W.B", "Button"), 0);
  QwiObj* w = find("W");
  QwiObj* b = find("W.B");
  EXPECT_EQ(b->owning_window, w);
  EXPECT_EQ(w->owning_window, nullptr);
  for (QwiObj* o : {w, b}) {
    ASSERT_EQ(o->AddCallback(24, text("C").data()), 0);
    ASSERT_EQ(o->AddCallback(3, text("D").data()), 0);
  }
  // A click: the window's event, then the button's, each with its handle.
  b->OnClickHandler(nullptr);
  ASSERT_EQ(sys.Count(), 2);
  EXPECT_EQ(sys.Queued(0).handle, w->event_handle);
  EXPECT_EQ(sys.Queued(1).handle, b->event_handle);
  // A mouse-down at (5, 6) in the button: (35, 26) in the window, for both,
  // the vertical position first.
  b->OnMouseDownHandler(nullptr, 1, 4, 5, 6);
  ASSERT_EQ(sys.Count(), 4);
  for (int i : {2, 3}) {
    EXPECT_EQ(sys.Queued(i).event, 3);
    EXPECT_EQ(sys.Queued(i).args[0], 26);
    EXPECT_EQ(sys.Queued(i).args[1], 35);
    EXPECT_EQ(sys.Queued(i).args[2], 1);
    EXPECT_EQ(sys.Queued(i).args[3], 4);
  }
  EXPECT_EQ(sys.Queued(2).handle, w->event_handle);
  // An empty text stops the window's share; the button's goes on.
  ASSERT_EQ(w->AddCallback(24, text("").data()), 0);
  b->OnClickHandler(nullptr);
  ASSERT_EQ(sys.Count(), 5);
  EXPECT_EQ(sys.Queued(4).handle, b->event_handle);
}

}  // namespace
}  // namespace zolt::test
