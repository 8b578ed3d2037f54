// Drag and drop on the off-screen host: drop areas told of entering, moving,
// leaving and the drop in that order, acceptability asked with the area
// current only after it was entered, hiliting that leaves the pixels as they
// were, the drag's data calls, and the wait for a press to become a drag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/drag.h"
#include "platform/offscreen_host.h"
#include "platform/pixkit.h"
#include "platform/window.h"

namespace zolt {
namespace {

constexpr FlavorType kFlavor = FourCharCode("TDG~");

// A drop area that writes down what it is told. Areas in one test share a log, so the order of
// calls between them can be checked as well as the calls to each. The log is not owned and must
// outlive the area.
class Area : public LDragAndDrop {
 public:
  Area(HostWindow* w, LPane* pane, std::string name, bool accepts, std::vector<std::string>* log)
      : LDragAndDrop(w, pane), name_(std::move(name)), accepts_(accepts), log_(log) {}
  bool ItemIsAcceptable(DragReference drag, ItemReference item) override {
    int32_t size = 0;
    // An area set to refuse does not look at the data at all; one set to accept still wants the
    // flavour to be there with exactly four bytes.
    bool ok = accepts_ && GetFlavorDataSize(drag, item, kFlavor, &size) == noErr && size == 4;
    // The area becomes the current one only on entering, so this tells the question asked before
    // that from those asked while the mouse moves within it.
    log_->push_back(name_ + (sCurrentDropArea == this ? " ask moving" : " ask entering"));
    return ok;
  }
  void EnterDropArea(DragReference drag, bool canAccept) override {
    // The base class does the hiliting and keeps track of the current area, so it must be called;
    // the override only adds the log line.
    LDragAndDrop::EnterDropArea(drag, canAccept);
    log_->push_back(name_ + " enter " + std::to_string(canAccept));
  }
  void LeaveDropArea(DragReference drag) override {
    LDragAndDrop::LeaveDropArea(drag);
    log_->push_back(name_ + " leave");
  }
  void ReceiveDragItem(DragReference drag, DragAttributes attrs, ItemReference item, Rect&) override {
    uint32_t value = 0;
    int32_t size = 4;
    // A failure here returns from the method, so no "receive" line is written for data that could
    // not be read.
    ASSERT_EQ(GetFlavorData(drag, item, kFlavor, &value, &size, 0), noErr);
    log_->push_back(name_ + " receive " + std::to_string(value) + " attrs " + std::to_string(attrs));
  }
  std::string name_;
  bool accepts_;
  std::vector<std::string>* log_;
};

struct Drag : ::testing::Test {
  OffscreenHost host;
  LApplication app;
  LWindow* win = nullptr;
  LPane* source = nullptr;
  LPane* yes = nullptr;
  LPane* no = nullptr;
  std::vector<std::string> log;
  // The window is placed away from 0,0 so that mixing up window and global points shows. The last
  // step empties the queue, because press_at expects the press to be the first event waiting.
  Drag() {
    SetCurrentHost(&host);
    SWindowInfo info;
    info.bounds = MakeRect(100, 80, 300, 230);
    win = new LWindow(info, &app);
    win->Select();
    source = new LPane(test::PaneAt(0, 10, 10, 30, 30, win));
    yes = new LPane(test::PaneAt(0, 60, 10, 40, 40, win));
    no = new LPane(test::PaneAt(0, 120, 10, 40, 40, win));
    settle();
  }
  ~Drag() override {
    delete win;
    SetCurrentHost(nullptr);
  }
  void settle() {
    while (host.EventAvail()) app.ProcessNextEvent();
  }
  // Adds the window's corner: 15,15 in the window is 115,95 on the screen.
  Point global(int h, int v) const { return MakePoint(100 + h, 80 + v); }
  // The press that starts a drag, taken from the queue as the loop would.
  EventRecord press_at(int h, int v) {
    host.MouseDown(win->GetMacWindow(), MakePoint(h, v));
    EventRecord e;
    // Taken straight from the host and not passed to the application, which would handle the press
    // itself. Events posted afterwards stay queued for the drag to follow.
    EXPECT_TRUE(host.WaitNextEvent(e, 0));
    EXPECT_EQ(e.what, mouseDown);
    return e;
  }
};

TEST_F(Drag, AreasHearEnterMoveDropAndLeaveInOrder) {
  Area src(win->GetMacWindow(), source, "src", false, &log);
  Area a(win->GetMacWindow(), yes, "yes", true, &log);
  Area b(win->GetMacWindow(), no, "no", true, &log);
  // Turned off after construction; the answer is read at each question, so the area refuses from
  // here on.
  b.accepts_ = false;
  EXPECT_EQ(LDropArea::FindDropArea(win->GetMacWindow(), global(70, 20)), &a);
  EXPECT_EQ(LDropArea::FindDropArea(win->GetMacWindow(), global(5, 5)), nullptr);

  uint32_t payload = 1234;
  EventRecord press = press_at(15, 15);
  // The panes are 40 wide, from 60 and from 120. The first two points are thus in "yes", the third
  // is in "no", and the last is back in "yes", where the button goes up.
  host.MouseMoved(win->GetMacWindow(), MakePoint(70, 20));
  host.MouseMoved(win->GetMacWindow(), MakePoint(75, 25));
  host.MouseMoved(win->GetMacWindow(), MakePoint(130, 20));
  host.MouseMoved(win->GetMacWindow(), MakePoint(80, 30));
  host.MouseUp(win->GetMacWindow(), MakePoint(80, 30));
  // The constructor runs the whole drag, from the queued moves to the drop, so the log is complete
  // on the next line.
  LDragTask task(press, MakeRect(0, 0, 0, 0), 1, kFlavor, &payload, 4, flavorSenderOnly);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "src ask entering", "src enter 0", "src leave",             // the drag starts on its source
                     "yes ask entering", "yes enter 1", "yes ask moving",        // then moves over an area
                     "yes leave", "no ask entering", "no enter 0", "no leave",  // passes one that refuses
                     "yes ask entering", "yes enter 1",                         // comes back
                     "yes receive 1234 attrs 6", "yes leave"}));               // and drops
  EXPECT_EQ(task.GetDropArea(), &a);
  // A finished drag leaves no area current, or the next drag would take its first question for one
  // asked while moving.
  EXPECT_EQ(LDropArea::sCurrentDropArea, nullptr);
  EXPECT_FALSE(a.IsHilited());
}

TEST_F(Drag, DropsWhereNothingAcceptsReachNoArea) {
  Area a(win->GetMacWindow(), yes, "yes", true, &log);
  uint16_t wrong = 7;  // two bytes: not the four the area wants
  EventRecord press = press_at(15, 15);
  host.MouseMoved(win->GetMacWindow(), MakePoint(70, 20));
  host.MouseUp(win->GetMacWindow(), MakePoint(70, 20));
  // The area is entered with a refusal and left again without a "receive" line, so the task has no
  // drop area.
  LDragTask refused(press, MakeRect(0, 0, 0, 0), 1, kFlavor, &wrong, 2, 0);
  EXPECT_EQ(refused.GetDropArea(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"yes ask entering", "yes enter 0", "yes leave"}));
  // Outside every area, and after an area is gone.
  log.clear();
  uint32_t payload = 1;
  press = press_at(15, 15);
  // Within the window but clear of the panes, so no area is even asked.
  host.MouseMoved(win->GetMacWindow(), MakePoint(180, 100));
  host.MouseUp(win->GetMacWindow(), MakePoint(180, 100));
  LDragTask outside(press, MakeRect(0, 0, 0, 0), 1, kFlavor, &payload, 4, 0);
  EXPECT_EQ(outside.GetDropArea(), nullptr);
  EXPECT_TRUE(log.empty());
  // A hidden pane is no drop area.
  yes->Hide();
  // The same point found its area in the test above, while the pane was visible.
  EXPECT_EQ(LDropArea::FindDropArea(win->GetMacWindow(), global(70, 20)), nullptr);
}

TEST_F(Drag, HilitingInvertsTheFrameAndPutsItBack) {
  Area a(win->GetMacWindow(), yes, "yes", true, &log);
  // A copy to compare with, whereas "now" below refers to the live map and sees each change.
  PixMap before = win->GetMacPort()->pixmap;
  DragRecord d;
  // The record is filled by hand so that the area can be entered without any mouse or drag task.
  d.items.push_back({1, MakeRect(0, 0, 0, 0), {{kFlavor, 0, {1, 2, 3, 4}}}});
  a.EnterDropArea(&d, true);
  const PixMap& now = win->GetMacPort()->pixmap;
  // The pane is at 60,10 and 40 wide: two pixels of frame are inverted.
  EXPECT_NE(now.row(10)[60], before.row(10)[60]);
  // The second pixel in along the diagonal is still frame, and the third, at 62,12, is not. At the
  // far corner 99,49 is the pane's last pixel and 100,50 lies outside.
  EXPECT_NE(now.row(11)[61], before.row(11)[61]);
  EXPECT_EQ(now.row(12)[62], before.row(12)[62]);
  EXPECT_NE(now.row(49)[99], before.row(49)[99]);
  EXPECT_EQ(now.row(50)[100], before.row(50)[100]);
  a.LeaveDropArea(&d);
  // The whole map is compared, so a stray pixel left behind anywhere in the window fails the test.
  EXPECT_EQ(win->GetMacPort()->pixmap.pixels, before.pixels);
}

TEST_F(Drag, DataCallsCheckTheirArguments) {
  DragRecord d;
  // The item's reference, 5, differs from its position, 1, so a call that confuses the two is
  // caught.
  d.items.push_back({5, MakeRect(0, 0, 0, 0), {{kFlavor, flavorSenderOnly, {1, 2, 3, 4, 5, 6}}}});
  uint16_t count = 0;
  EXPECT_EQ(CountDragItems(&d, &count), noErr);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(CountDragItems(nullptr, &count), badDragRefErr);
  ItemReference ref = 0;
  // Positions count from 1: with one item, both 0 and 2 are refused.
  EXPECT_EQ(GetDragItemReferenceNumber(&d, 1, &ref), noErr);
  EXPECT_EQ(ref, 5u);
  EXPECT_EQ(GetDragItemReferenceNumber(&d, 2, &ref), badDragItemErr);
  EXPECT_EQ(GetDragItemReferenceNumber(&d, 0, &ref), badDragItemErr);
  FlavorFlags flags = 0;
  EXPECT_EQ(GetFlavorFlags(&d, 5, kFlavor, &flags), noErr);
  EXPECT_EQ(flags, flavorSenderOnly);
  int32_t size = 0;
  EXPECT_EQ(GetFlavorDataSize(&d, 5, FourCharCode("TEXT"), &size), badDragFlavorErr);
  // The item is looked for before the flavour, so an unknown reference gives the item error even
  // with a flavour that exists.
  EXPECT_EQ(GetFlavorDataSize(&d, 4, kFlavor, &size), badDragItemErr);
  // Data from an offset, cut at the end; an offset past the end is refused.
  uint8_t buf[8] = {};
  // Goes in as the room in the buffer and comes out as the bytes copied: from offset 4 of six
  // bytes only 2 are left. It is set to 8 again before the next call for that reason.
  size = 8;
  EXPECT_EQ(GetFlavorData(&d, 5, kFlavor, buf, &size, 4), noErr);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(buf[0], 5);
  EXPECT_EQ(buf[1], 6);
  size = 8;
  EXPECT_EQ(GetFlavorData(&d, 5, kFlavor, buf, &size, 7), cantGetFlavorErr);
}

TEST_F(Drag, APressBecomesADragOnlyWhenTheMouseMovesFarEnough) {
  // Called only to take the press off the queue; the record it returns is not needed.
  press_at(15, 15);
  host.MouseMoved(win->GetMacWindow(), MakePoint(16, 15));
  host.MouseMoved(win->GetMacWindow(), MakePoint(18, 17));
  host.MouseUp(win->GetMacWindow(), MakePoint(18, 17));
  // The mouse got 3 across and 2 down from the press before the button went up, which is still a
  // click. In the second round it gets 5 across, which is a drag.
  EXPECT_FALSE(WaitMouseMoved(global(15, 15)));
  // Clears what the wait left queued, or the next press_at could find an old event in place of its
  // press.
  settle();
  press_at(15, 15);
  host.MouseMoved(win->GetMacWindow(), MakePoint(16, 15));
  host.MouseMoved(win->GetMacWindow(), MakePoint(20, 15));
  host.MouseUp(win->GetMacWindow(), MakePoint(20, 15));
  EXPECT_TRUE(WaitMouseMoved(global(15, 15)));
  settle();
  // The modifiers held come from the latest event.
  host.MouseDown(win->GetMacWindow(), MakePoint(5, 5), shiftKey);
  settle();
  EXPECT_EQ(GetCurrentKeyModifiers(), shiftKey);
}

TEST_F(Drag, TheDesktopDeactivatesAndActivatesTheFrontWindow) {
  // The fixture selected the window, so it starts active; without that the check after Deactivate
  // would prove nothing.
  ASSERT_TRUE(win->IsActive());
  UDesktop::Deactivate();
  EXPECT_FALSE(win->IsActive());
  UDesktop::Activate();
  EXPECT_TRUE(win->IsActive());
}

}  // namespace
}  // namespace zolt
