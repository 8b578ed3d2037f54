// Panes and views: rectangles of a window that draw themselves and take
// clicks. A pane's frame is kept in port coordinates (the window's content
// pixels); a view holds sub-panes placed in its image, which it can scroll.
//
// Coordinates: a view's image coordinates are 32-bit, so an image may be
// millions of pixels tall. Drawing happens in local coordinates, the port's
// 16-bit ones shifted by the port origin a view sets when it is focused.
// While the image lies near the port, local coordinates are image
// coordinates; once it is scrolled further than 16 bits allow, the origin
// stops following it, so that what is visible always lies well inside 16-bit
// local coordinates. Convert with ImageToLocalPoint and LocalToImagePoint.
// Visible, enabled and active states are three-valued: a pane shown inside a
// hidden view is latent and comes on when the view does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/events.h"
#include "platform/port.h"

namespace zolt {

class LView;
class LWindow;
class LStream;

using PaneIDT = int32_t;
using MessageT = int32_t;
using ClassIDT = uint32_t;

inline constexpr PaneIDT PaneIDT_Undefined = -1;
inline constexpr PaneIDT PaneIDT_Unspecified = -2;

// Messages of attachments and broadcasters.
inline constexpr MessageT msg_Nothing = 0;
inline constexpr MessageT msg_BroadcasterDied = 202;
inline constexpr MessageT msg_ControlClicked = 203;
inline constexpr MessageT msg_Click = 812;
inline constexpr MessageT msg_DrawOrPrint = 813;
inline constexpr MessageT msg_AdjustCursor = 815;

enum ETriState : uint8_t { triState_Off, triState_Latent, triState_On };

struct SBooleanRect {
  bool left = false, top = false, right = false, bottom = false;
};
struct SPoint32 {
  int32_t h = 0, v = 0;
};
// A rectangle of 32-bit image coordinates, left, top, right, bottom.
struct SRect32 {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const SRect32&, const SRect32&) = default;
};
struct SDimension16 {
  int16_t width = 0, height = 0;
};
struct SDimension32 {
  int32_t width = 0, height = 0;
};

// What a pane is made from, in code or from a layout.
struct SPaneInfo {
  PaneIDT paneID = 0;
  int16_t width = 0, height = 0;
  bool visible = true, enabled = true;
  SBooleanRect bindings;
  int32_t left = 0, top = 0;  // in the superview's image
  int32_t userCon = 0;
  LView* superView = nullptr;  // null: none; see LPane::sDefaultView for layouts
};

struct SMouseDownEvent {
  Point wherePort;
  Point whereLocal;
  EventRecord macEvent;
  bool delaySelect = false;
};

// Something attached to a pane that sees its messages first and may veto the
// pane's own handling.
class LAttachment {
 public:
  explicit LAttachment(MessageT message = msg_Nothing, bool executeHost = true)
      : message_(message), execute_host_(executeHost) {}
  virtual ~LAttachment() = default;
  // Runs for the message (or every message when msg_Nothing was given);
  // returns whether the host should go on with its own handling.
  bool Execute(MessageT message, void* param);

 protected:
  virtual void ExecuteSelf(MessageT message, void* param) = 0;
  MessageT message_;
  bool execute_host_;
};

class LAttachable {
 public:
  virtual ~LAttachable();
  void AddAttachment(LAttachment* a);  // owned from now on
  void RemoveAttachment(LAttachment* a);
  bool ExecuteAttachments(MessageT message, void* param);

 private:
  std::vector<LAttachment*> attachments_;
};

class LPane : public LAttachable {
 public:
  LPane();
  explicit LPane(const SPaneInfo& info);
  explicit LPane(LStream* stream);
  ~LPane() override;

  PaneIDT GetPaneID() const { return mPaneID; }
  void SetPaneID(PaneIDT id) { mPaneID = id; }
  virtual LPane* FindPaneByID(PaneIDT id);

  // Geometry.
  void GetFrameSize(SDimension16& out) const;
  void GetFrameLocation(SPoint32& out) const;  // port coordinates
  bool CalcPortFrameRect(Rect& out) const;
  // The frame in local coordinates (those a pane draws in).
  virtual bool CalcLocalFrameRect(Rect& out) const;
  // The part of the frame not hidden by superviews, in port coordinates.
  bool CalcRevealedRect(Rect& out) const;
  virtual void ResizeFrameTo(int16_t width, int16_t height, bool refresh);
  virtual void ResizeFrameBy(int16_t dw, int16_t dh, bool refresh);
  virtual void MoveBy(int32_t dh, int32_t dv, bool refresh);
  virtual void PlaceInSuperImageAt(int32_t h, int32_t v, bool refresh);
  void PlaceInSuperFrameAt(int32_t h, int32_t v, bool refresh);
  virtual void PutInside(LView* superView, bool orient = true);
  LView* GetSuperView() const { return mSuperView; }
  LWindow* GetWindow() const;
  GrafPtr GetMacPort() const;
  // The port of a pane at the root of a tree without a window (a printout
  // being drawn); null for others.
  virtual GrafPtr RootPort() const { return nullptr; }
  void GetFrameBinding(SBooleanRect& out) const { out = mFrameBinding; }
  void SetFrameBinding(const SBooleanRect& b) { mFrameBinding = b; }
  // The superview changed size by dw, dh: follow the bindings.
  virtual void AdaptToSuperFrameSize(int32_t dw, int32_t dh, bool refresh);
  // The superview's image moved (a scroll) or the superview itself moved:
  // the port frame moves along.
  virtual void AdaptToSuperScroll(int32_t dh, int32_t dv);
  // The superview scrolled its own image: panes move with the image, except
  // those that stay put in the superview's frame (a view's own scroll bars).
  virtual void AdaptToSuperImageScroll(int32_t dh, int32_t dv) { AdaptToSuperScroll(dh, dv); }

  // States.
  virtual void Show();
  virtual void Hide();
  bool IsVisible() const { return mVisible == triState_On; }
  ETriState GetVisibleState() const { return mVisible; }
  virtual void SuperShow();
  virtual void SuperHide();
  virtual void Enable();
  virtual void Disable();
  bool IsEnabled() const { return mEnabled == triState_On; }
  ETriState GetEnabledState() const { return mEnabled; }
  virtual void SuperEnable();
  virtual void SuperDisable();
  virtual void Activate();
  virtual void Deactivate();
  bool IsActive() const { return mActive == triState_On; }
  ETriState GetActiveState() const { return mActive; }
  virtual void SuperActivate();
  virtual void SuperDeactivate();

  // Drawing.
  virtual void Refresh();
  void RefreshRect(const Rect& portRect);
  void DontRefresh();
  // Draws the pane (and a view its sub-panes) where it meets the region
  // (port coordinates; null: everywhere).
  virtual void Draw(RgnHandle superDrawRgn);
  virtual void DrawSelf() {}
  // Makes the window's port current with this pane's local coordinates and
  // its revealed rectangle as the clip.
  virtual bool FocusDraw(LPane* subPane = nullptr);

  // Points.
  virtual bool Contains(int32_t h, int32_t v) const;  // port coordinates
  virtual bool IsHitBy(int32_t h, int32_t v);
  virtual void PortToLocalPoint(Point& p) const;
  virtual void LocalToPortPoint(Point& p) const;
  void GlobalToPortPoint(Point& p) const;
  void PortToGlobalPoint(Point& p) const;

  // Clicks.
  virtual void Click(SMouseDownEvent& e);
  virtual void ClickSelf(const SMouseDownEvent&) {}
  void UpdateClickCount(const SMouseDownEvent& e);
  virtual void EventMouseUp(const EventRecord&) {}
  virtual void AdjustMouse(Point portMouse, const EventRecord& e, RgnHandle mouseRgn);
  virtual void AdjustMouseSelf(Point portMouse, const EventRecord& e, RgnHandle mouseRgn);
  // The wheel over the pane (hundredths of a step, positive to the right and
  // down): true when the pane scrolls on an axis asked for (it takes the
  // event even at its end); false passes it to the pane's superview.
  virtual bool WheelScroll(int32_t /*h*/, int32_t /*v*/) { return false; }
  // The cursor shape this pane wants (a host cursor number).
  virtual int CursorShape() const { return 0; }

  // Title, value, user constant.
  virtual std::string GetDescriptor() const { return {}; }
  virtual void SetDescriptor(std::string_view) {}
  virtual int32_t GetValue() const { return 0; }
  virtual void SetValue(int32_t) {}
  int32_t GetUserCon() const { return mUserCon; }
  void SetUserCon(int32_t c) { mUserCon = c; }

  // Once a layout has built every pane.
  virtual void FinishCreate();
  virtual void FinishCreateSelf() {}

  // The view that panes made from a layout go into; the last clicked pane
  // and the click count of the last mouse down.
  static LView* sDefaultView;
  static LPane* sLastPaneClicked;
  static int16_t sClickCount;

 protected:
  virtual void ShowSelf() {}
  virtual void HideSelf() {}
  virtual void EnableSelf() {}
  virtual void DisableSelf() {}
  virtual void ActivateSelf() {}
  virtual void DeactivateSelf() {}
  void init_from(const SPaneInfo& info);

  PaneIDT mPaneID = 0;
  SDimension16 mFrameSize;
  SPoint32 mFrameLocation;
  int32_t mUserCon = 0;
  LView* mSuperView = nullptr;
  ETriState mVisible = triState_Off;
  ETriState mEnabled = triState_On;
  ETriState mActive = triState_Latent;
  SBooleanRect mFrameBinding;

 private:
  static uint32_t sWhenLastClicked;
  static Point sWhereLastClicked;
};

class LView : public LPane {
 public:
  struct SViewInfo {
    SDimension32 imageSize;
    SPoint32 scrollPos;
    SPoint32 scrollUnit{1, 1};
    int16_t reconcileOverhang = 0;
  };

  LView();
  LView(const SPaneInfo& pane, const SViewInfo& view);
  explicit LView(LStream* stream);
  ~LView() override;

  const std::vector<LPane*>& GetSubPanes() const { return mSubPanes; }
  virtual void AddSubPane(LPane* sub);
  virtual void RemoveSubPane(LPane* sub);
  void DeleteAllSubPanes();
  LPane* FindPaneByID(PaneIDT id) override;
  // The visible sub-pane (topmost first) whose frame holds a port point.
  LPane* FindSubPaneHitBy(int32_t h, int32_t v) const;
  // The deepest visible pane below this view at a port point, or null.
  virtual LPane* FindDeepSubPaneContaining(int32_t h, int32_t v) const;

  bool CalcLocalFrameRect(Rect& out) const override;
  void PortToLocalPoint(Point& p) const override;
  void LocalToPortPoint(Point& p) const override;
  // Between image and local coordinates; a local point outside 16 bits is
  // cut to the nearest one.
  void ImageToLocalPoint(const SPoint32& image, Point& local) const;
  void LocalToImagePoint(const Point& local, SPoint32& image) const;
  // The port's origin while this view is focused: local = port + origin.
  SPoint32 GetPortOrigin() const { return mPortOrigin; }
  void GetImageSize(SDimension32& out) const { out = mImageSize; }
  void GetScrollPosition(SPoint32& out) const;
  void GetScrollUnit(SPoint32& out) const { out = mScrollUnit; }
  // A sub-view's image changed size or scrolled.
  virtual void SubImageChanged(LView*) {}
  virtual void ResizeImageTo(int32_t width, int32_t height, bool refresh);
  virtual void ScrollImageBy(int32_t dh, int32_t dv, bool refresh);
  // Scrolls as far as the image goes; false when it cannot move at all.
  virtual bool ScrollPinnedImageBy(int32_t dh, int32_t dv, bool refresh);
  // By the wheel's steps, on each axis whose image is larger than the frame
  // (the pixels shown on it, `ViewedExtent`).
  bool WheelScroll(int32_t h, int32_t v) override;
  virtual SDimension32 ViewedExtent() const;
  void ScrollImageTo(int32_t left, int32_t top, bool refresh);
  // Scrolls to a position kept within the image.
  void ScrollPinnedImageTo(int32_t left, int32_t top, bool refresh);
  // What a scroll with refresh does to the pixels: here the whole view is
  // drawn again; views whose sub-panes all move with the image move the
  // pixels instead (ScrollFrameBits).
  virtual void ScrollBits(int32_t dh, int32_t dv);
  // Moves the pixels of an area of the frame (local coordinates, cut to
  // the revealed frame) as a scroll of the image by dh, dv moves them,
  // pending updates inside it along with them, and invalidates what the move
  // uncovers. The port's background colour fills the uncovered part until
  // it is drawn.
  void ScrollFrameBits(const Rect& localArea, int32_t dh, int32_t dv);
  // The port position of the image's top-left.
  SPoint32 ImageLocation() const { return mImageLocation; }

  void ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) override;
  void MoveBy(int32_t dh, int32_t dv, bool refresh) override;
  void AdaptToSuperScroll(int32_t dh, int32_t dv) override;
  void Draw(RgnHandle superDrawRgn) override;
  bool FocusDraw(LPane* subPane = nullptr) override;
  void Click(SMouseDownEvent& e) override;
  void AdjustMouse(Point portMouse, const EventRecord& e, RgnHandle mouseRgn) override;
  void FinishCreate() override;

  // Forgets which view is focused (the port's origin and clip were changed
  // by someone else).
  static void OutOfFocus(LView* view);
  static LView* sInFocusView;

 protected:
  // A view's sub-panes follow its states.
  void ShowSelf() override;
  void HideSelf() override;
  void EnableSelf() override;
  void DisableSelf() override;
  void ActivateSelf() override;
  void DeactivateSelf() override;

  std::vector<LPane*> mSubPanes;
  SDimension32 mImageSize;
  SPoint32 mImageLocation;  // port coordinates of the image's top-left
  SPoint32 mPortOrigin;     // follows the image location (CalcPortOrigin)
  SPoint32 mScrollUnit{1, 1};

  // The port origin from the image location: the image's own coordinates
  // while they fit, else the nearest origin that keeps local coordinates
  // small. Called whenever the image location changes.
  void CalcPortOrigin();

 private:
  void init_view(const SViewInfo& v);
};

}  // namespace zolt
