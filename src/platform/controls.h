// The basic controls, drawn with the port in one plain look: push button,
// check box, radio button (with the radio group that keeps one on), static
// text, scroll bar, pop-up menu, little arrows, group box and tabs (the edit
// text has a file of its own). A control has a value between a minimum and a
// maximum, broadcasts its value message when the value changes, tracks the
// mouse over its hot spots while the button is down, and draws its title in
// its text traits and font style.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/broadcaster.h"
#include "platform/commander.h"
#include "platform/control_text.h"
#include "platform/edit_text.h"
#include "platform/host.h"
#include "platform/pane.h"
#include "platform/port.h"
#include "platform/stream.h"

namespace zolt {

struct SControlInfo {
  int32_t value = 0, minValue = 0, maxValue = 0;
  MessageT valueMessage = msg_Nothing;
  std::string title;
};

// The look: colours shared by every control.
namespace look {
inline constexpr RGBColor kFace{0xE0E0, 0xE0E0, 0xE0E0};
inline constexpr RGBColor kPressed{0x4040, 0x4040, 0x4040};
inline constexpr RGBColor kDisabled{0x9090, 0x9090, 0x9090};
inline constexpr RGBColor kTrack{0xC8C8, 0xC8C8, 0xC8C8};
inline constexpr RGBColor kSelection{0x3030, 0x6060, 0xC0C0};
inline constexpr int16_t kTextSize = 12;
}  // namespace look

// The font of the controls' titles and texts, made current.
void UseControlFont();

class LControl : public LPane, public LBroadcaster, public LControlText {
 public:
  LControl(const SPaneInfo& pane, const SControlInfo& control, int16_t textTraits = 0);
  explicit LControl(LStream* stream);

  int32_t GetValue() const override { return mValue; }
  // Clamped to the minimum and maximum; a change redraws and broadcasts.
  void SetValue(int32_t value) override;
  int32_t GetMinValue() const { return mMinValue; }
  int32_t GetMaxValue() const { return mMaxValue; }
  virtual void SetMinValue(int32_t v);
  virtual void SetMaxValue(int32_t v);
  MessageT GetValueMessage() const { return mValueMessage; }
  void SetValueMessage(MessageT m) { mValueMessage = m; }
  std::string GetDescriptor() const override { return mTitle; }
  void SetDescriptor(std::string_view title) override;
  // The hot spot being pressed, 0 for none.
  int16_t HilitedPart() const { return mHilited; }

  // Hot spots: parts of the control numbered from 1; 0 for none.
  virtual int16_t FindHotSpot(Point local) const;
  virtual bool PointInHotSpot(Point local, int16_t hotSpot) const { return FindHotSpot(local) == hotSpot; }
  // Follows the mouse until the button goes up; true when it went up inside.
  virtual bool TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers);
  virtual void HotSpotAction(int16_t hotSpot, bool inside, bool wasInside);
  virtual void HotSpotResult(int16_t hotSpot);
  // Flashes the part and acts as if it had been clicked.
  virtual void SimulateHotSpotClick(int16_t hotSpot);
  void ClickSelf(const SMouseDownEvent& e) override;
  // The value message with a pointer to the value, when there is one.
  virtual void BroadcastValueMessage();

 protected:
  // Draws at once (while tracking).
  void DrawNow();
  // The frame in local coordinates.
  Rect LocalFrame() const;
  // The control's text style made the port's.
  void UseControlFont() const;
  void TextStyleChanged() override { Refresh(); }
  // A control looks enabled or dimmed: a change is drawn.
  void EnableSelf() override { Refresh(); }
  void DisableSelf() override { Refresh(); }
  void DrawTitle(const Rect& r, int16_t just, bool dim, const RGBColor* colour = nullptr) const;
  int32_t mValue, mMinValue, mMaxValue;
  MessageT mValueMessage;
  std::string mTitle;
  int16_t mHilited = 0;
};

class LPushButton : public LControl {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("push");
  using LControl::LControl;
  void SetDefaultButton(bool b);
  bool IsDefaultButton() const { return mDefault; }
  void DrawSelf() override;
  void HotSpotResult(int16_t hotSpot) override;

 private:
  bool mDefault = false;
};

// Check boxes and radio buttons: a 12-pixel mark beside the title; the
// maximum value is at least 1.
class LMarkControl : public LControl {
 public:
  LMarkControl(const SPaneInfo& pane, const SControlInfo& control);
  explicit LMarkControl(LStream* stream);
  void DrawSelf() override;

 protected:
  virtual bool RoundMark() const = 0;
  // Draws the value into the mark's box, in the mark's colour.
  virtual void DrawMark(const Rect& box) = 0;
};

class LCheckBox : public LMarkControl {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("cbox");
  using LMarkControl::LMarkControl;
  void HotSpotResult(int16_t hotSpot) override;

 protected:
  bool RoundMark() const override { return false; }
  void DrawMark(const Rect& box) override;
};

class LRadioButton : public LMarkControl {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("rdbt");
  using LMarkControl::LMarkControl;
  void HotSpotResult(int16_t hotSpot) override;
  void SetValue(int32_t value) override;
  // Whether a radio group takes the button in; a button that keeps its own
  // group with its mates answers false and is left alone.
  virtual bool JoinsRadioGroup() const { return true; }

 protected:
  bool RoundMark() const override { return true; }
  void DrawMark(const Rect& box) override;
};

// Keeps one of its radio buttons on: a button turned on broadcasts
// msg_ControlClicked with itself, and the group turns the one before off.
// Buttons that do not join radio groups are not taken in.
// The first button added is turned on; one added later that is on already
// becomes the current one.
class LRadioGroup : public LListener {
 public:
  void AddRadio(LRadioButton* r);
  void RemoveRadio(LRadioButton* r);
  LRadioButton* GetCurrentRadio() const { return mCurrent; }
  void ListenToMessage(MessageT message, void* param) override;

 private:
  std::vector<LRadioButton*> mRadios;
  LRadioButton* mCurrent = nullptr;
};

// Static text: its lines (broken at line ends and wrapped to the width)
// drawn in its text style, dimmed when disabled.
class LStaticText : public LPane, public LControlText {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("stxt");
  LStaticText(const SPaneInfo& pane, std::string text, int16_t justification = 0, int16_t textTraits = 0);
  explicit LStaticText(LStream* stream);
  std::string GetDescriptor() const override { return mText; }
  void SetDescriptor(std::string_view text) override;
  void DrawSelf() override;

 protected:
  void TextStyleChanged() override { Refresh(); }

 private:
  std::string mText;
  int16_t mJust = 0;  // 0 left, 1 centre, -1 right
};

// Messages of a scroll bar that reports what the user does (SetReporting):
// while a part is tracked, msg_ScrollAction with an SScrollMessage (for
// the arrows and the page areas at every step, the bar's value unchanged:
// the listener moves it; for the thumb with live tracking, each new value);
// when tracking ends, msg_ThumbDragged (the thumb) or msg_ControlClicked
// (any other part), each with the bar.
inline constexpr MessageT msg_ThumbDragged = 204;
inline constexpr MessageT msg_ScrollAction = 205;

class LScrollBar;

// The part codes the messages carry.
enum ControlPartCode : int16_t {
  kControlUpButtonPart = 20,
  kControlDownButtonPart = 21,
  kControlPageUpPart = 22,
  kControlPageDownPart = 23,
  kControlIndicatorPart = 129,
};

struct SScrollMessage {
  LScrollBar* scrollBar = nullptr;
  int16_t hotSpot = 0;  // a ControlPartCode
  int32_t value = 0;
};

class LScrollBar : public LControl {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("sbar");
  enum Part : int16_t { kUpArrow = 1, kDownArrow, kPageUp, kPageDown, kThumb };
  LScrollBar(const SPaneInfo& pane, const SControlInfo& control, int32_t pageSize = 10);
  explicit LScrollBar(LStream* stream);
  bool IsVertical() const { return mFrameSize.height >= mFrameSize.width; }
  Rect PartRect(int16_t part) const;  // local coordinates
  int16_t FindHotSpot(Point local) const override;
  bool TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) override;
  void HotSpotAction(int16_t hotSpot, bool inside, bool wasInside) override;
  void HotSpotResult(int16_t) override {}
  void DrawSelf() override;
  int32_t GetPageSize() const { return mPageSize; }
  void SetPageSize(int32_t page);
  // The number of units the frame shows: the page, which sizes the thumb.
  void SetScrollViewSize(int32_t units) { SetPageSize(units); }
  void IncrementValue(int32_t delta) { SetValue(int32_t(std::clamp<int64_t>(int64_t(mValue) + delta, INT32_MIN, INT32_MAX))); }

  // A reporting bar broadcasts the messages above instead of stepping its
  // own value; with live tracking its thumb reports each value as it moves.
  void SetReporting(bool reporting, bool liveTracking);
  bool IsReporting() const { return mReporting; }
  // A bar that stays put in its superview's frame when that view scrolls
  // its image (the bars a view carries for itself).
  void SetFixedInSuperFrame(bool fixed) { mFixedInSuperFrame = fixed; }
  void AdaptToSuperImageScroll(int32_t dh, int32_t dv) override;
  // The message code of one of the bar's parts.
  static int16_t PartCode(int16_t part);

  // Held inside an arrow or a page area, the part steps at once, then again
  // after kRepeatDelay ticks and every kRepeatTicks ticks, as the little
  // arrows do.
  static constexpr uint32_t kRepeatDelay = 20, kRepeatTicks = 3;
  // One step of tracking an arrow or a page area (part code 20 to 23, the
  // value before the step):
  // a reporting bar broadcasts msg_ScrollAction; any other bar moves its
  // value by 1 or by the page.
  virtual void DoTrackAction(int16_t part, int32_t value);
  // When tracking ends: the part code (129 the thumb) and whether the
  // button went up inside the bar.
  virtual void DoneTracking(int16_t, bool) {}
  // While a thumb is dragged without live tracking: where it is drawn (its
  // value is set only when it is released inside the bar).
  bool IsDraggingThumb() const { return mDragging; }

 private:
  void report(int16_t part);
  // Draws what waits to be drawn in the bar's window: while the bar is
  // tracked the event loop, which would draw what a step scrolled into
  // view, waits for the button to go up.
  void draw_scrolled();
  int32_t mPageSize;
  bool mDragging = false;
  int32_t mDragValue = 0;
  uint32_t mNextRepeat = 0;
  bool mReporting = false;
  bool mLiveTracking = false;
  bool mFixedInSuperFrame = false;
};

class LPopupButton : public LControl {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("popb");
  LPopupButton(const SPaneInfo& pane, const SControlInfo& control, std::vector<std::string> items);
  explicit LPopupButton(LStream* stream);
  const std::vector<std::string>& Items() const { return mItems; }
  // Replaces the items; the value is kept inside the new range without a
  // broadcast.
  void SetItems(std::vector<std::string> items);
  // Adds an item at the end (its first 255 bytes, never a character cut in
  // two); deletes them all. Either resets the value's range, 0..0 without
  // items and 1..count with them, through SetMinValue and SetMaxValue, so
  // that a value that changes is broadcast: the first item becomes current,
  // and an emptied list has none.
  void AppendItem(std::string_view text);
  void DeleteAllItems();
  // No item current (value 0) while the items stay; broadcast when an item
  // was current. The range stays, so the next value set or item added is
  // clamped into it again.
  void SetNoCurrentItem();
  std::string CurrentItemText() const;
  // The item list shown while the button is pressed, in local coordinates.
  Rect ListRect() const;
  // Pressed, dragged to an item and released there: that item. Clicked (the
  // button released over itself): the items open as the host's pop-up menu,
  // which stays until an item or nothing is chosen.
  bool TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) override;
  // The items as the host's pop-up menu under the button, the current one
  // marked: the item chosen (1 up), 0 for none.
  int16_t ChooseFromMenu();
  void HotSpotResult(int16_t) override {}
  void DrawSelf() override;

 private:
  void DrawList(int16_t highlighted);
  std::vector<std::string> mItems;
};

// Two arrows that step a value: hot spot 1 the upper one, 2 the lower.
// While an arrow is pressed DoTrackAction runs at once, then, held inside,
// again after kRepeatDelay ticks and every kRepeatTicks ticks.
class LLittleArrows : public LControl {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("larr");
  static constexpr uint32_t kRepeatDelay = 20, kRepeatTicks = 3;
  using LControl::LControl;
  int16_t FindHotSpot(Point local) const override;  // 1 up, 2 down
  void HotSpotAction(int16_t hotSpot, bool inside, bool wasInside) override;
  void HotSpotResult(int16_t) override {}
  // One step for the arrow's part code (kControlUpButtonPart or
  // kControlDownButtonPart): the value plus 1 (up) or minus 1 (down),
  // clamped.
  virtual void DoTrackAction(int16_t part, int32_t value);
  void DrawSelf() override;

 private:
  uint32_t mNextRepeat = 0;
};

class LGroupBox : public LView, public LControlText {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("gbox");
  LGroupBox(const SPaneInfo& pane, const SViewInfo& view, std::string title, int16_t textTraits = 0);
  explicit LGroupBox(LStream* stream);
  std::string GetDescriptor() const override { return mTitle; }
  void SetDescriptor(std::string_view title) override;
  void DrawSelf() override;

 protected:
  void TextStyleChanged() override { Refresh(); }

 private:
  std::string mTitle;
};

// The tab information record of a tab: the data tag 'tabi' sets a tab's
// title through it.
inline constexpr uint32_t kControlTabInfoTag = FourCharCode("tabi");
struct ControlTabInfoRec {
  int16_t version = 0;
  int16_t iconSuiteID = 0;
  uint8_t name[256] = {};  // length byte, then the characters
};
static_assert(sizeof(ControlTabInfoRec) == 260, "the tab information record is 260 bytes");

// Tabs: a row of tabs over a body. A view (what the tabs choose between is
// put inside it) with a control's value (the tab chosen, from 1), range and
// value message.
class LTabsControl : public LView, public LBroadcaster {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("tabs");
  static constexpr int16_t kTabHeight = 22;
  LTabsControl(const SPaneInfo& pane, const SControlInfo& control, std::vector<std::string> tabs);
  explicit LTabsControl(LStream* stream);

  int32_t GetValue() const override { return mValue; }
  // Clamped to the range; a change redraws and broadcasts the value message
  // with the new value.
  void SetValue(int32_t value) override;
  int32_t GetMinValue() const { return mMinValue; }
  int32_t GetMaxValue() const { return mMaxValue; }
  // The maximum is the number of tabs (new ones are untitled).
  virtual void SetMaxValue(int32_t v);
  MessageT GetValueMessage() const { return mValueMessage; }
  void SetValueMessage(MessageT m) { mValueMessage = m; }
  const std::vector<std::string>& Tabs() const { return mTabs; }
  // Tabs count from 1.
  void SetTabTitle(int16_t tab, std::string title);
  // 'tabi' with a ControlTabInfoRec for part (a tab) sets its title; other
  // tags are ignored.
  virtual void SetDataTag(int16_t part, uint32_t tag, std::size_t size, const void* data);
  Rect TabRect(int16_t tab) const;  // local coordinates
  // The tab under a local point, 0 for none.
  int16_t FindHotSpot(Point local) const;
  // Follows the mouse over the tab until the button goes up; true when it
  // went up inside.
  virtual bool TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers);
  virtual void HotSpotResult(int16_t hotSpot) { SetValue(hotSpot); }
  int16_t HilitedPart() const { return mHilited; }
  void ClickSelf(const SMouseDownEvent& e) override;
  void DrawSelf() override;

 private:
  void set_tabs(std::vector<std::string> tabs);
  void draw_now();
  int32_t mValue = 0, mMinValue = 0, mMaxValue = 0;
  MessageT mValueMessage = msg_Nothing;
  std::vector<std::string> mTabs;
  int16_t mHilited = 0;
};

// Registers the framework's pane classes (window, views, controls).
void RegisterFrameworkClasses();

}  // namespace zolt
