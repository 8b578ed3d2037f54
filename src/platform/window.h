// Windows: the top view of a window's panes, joined with a commander and a
// window of the host. A window has attributes (close box, zoom box, grow
// box, modal, floating ...), a title, a layer, and is active while it is the
// host's active window.
#pragma once

#include <memory>
#include <string>

#include "platform/commander.h"
#include "platform/host.h"
#include "platform/pane.h"
#include "platform/stream.h"

namespace zolt {

// Window attribute bits.
inline constexpr uint32_t windAttr_Modal = 0x80000000;
inline constexpr uint32_t windAttr_Floating = 0x40000000;
inline constexpr uint32_t windAttr_Regular = 0x20000000;
inline constexpr uint32_t windAttr_CloseBox = 0x10000000;
inline constexpr uint32_t windAttr_TitleBar = 0x08000000;
inline constexpr uint32_t windAttr_Resizable = 0x04000000;
inline constexpr uint32_t windAttr_SizeBox = 0x02000000;
inline constexpr uint32_t windAttr_Zoomable = 0x01000000;
inline constexpr uint32_t windAttr_ShowNew = 0x00800000;
inline constexpr uint32_t windAttr_Enabled = 0x00400000;
inline constexpr uint32_t windAttr_Targetable = 0x00200000;
inline constexpr uint32_t windAttr_GetSelectClick = 0x00100000;
inline constexpr uint32_t windAttr_HideOnSuspend = 0x00080000;
inline constexpr uint32_t windAttr_DelaySelect = 0x00040000;
inline constexpr uint32_t windAttr_EraseOnUpdate = 0x00020000;
inline constexpr uint32_t windAttrs_Document = 0x3F620000;
inline constexpr uint32_t windAttrs_Dialog = windAttr_Modal | windAttr_TitleBar | windAttr_Enabled |
                                             windAttr_Targetable | windAttr_EraseOnUpdate;

// Where in a window a mouse down fell.
enum WindowPart : int16_t {
  inDesk = 0, inMenuBar = 1, inSysWindow = 2, inContent = 3, inDrag = 4, inGrow = 5, inGoAway = 6,
  inZoomIn = 7, inZoomOut = 8,
};

struct SWindowInfo {
  int16_t WINDid = 0;
  int16_t layer = 0;
  uint32_t attributes = windAttrs_Document;
  int16_t minWidth = 32, minHeight = 32, maxWidth = 16000, maxHeight = 16000;
  int16_t standardWidth = 0, standardHeight = 0;
  int32_t userCon = 0;
  std::string title;
  Rect bounds = MakeRect(80, 50, 400, 290);  // content, global
  // Not in layout records: a window built in code goes without a menu bar
  // until it is given one (ShowMenuBar).
  bool menuBar = true;
};

class LWindow : public LView, public LCommander {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("wind");

  LWindow(const SWindowInfo& info, LCommander* super);
  explicit LWindow(LStream* stream);
  ~LWindow() override;

  // The window of a host window, or null.
  static LWindow* FetchWindowObject(HostWindow* w);
  // A window built from layout id (its first object must be a window).
  static LWindow* CreateWindow(int16_t layoutID, LCommander* super);
  // The window record of a layout's window object, read from its data.
  static SWindowInfo ReadWindowInfo(LStream* stream);

  HostWindow* GetMacWindow() const { return mHostWindow.get(); }
  GrafPtr GetMacPort() const { return &mHostWindow->port(); }
  Point GetContentOrigin() const { return mHostWindow->global_origin(); }
  uint32_t GetAttributes() const { return mAttributes; }
  bool HasAttribute(uint32_t a) const { return (mAttributes & a) != 0; }
  void SetAttribute(uint32_t a, bool on);
  int16_t GetLayer() const { return mLayer; }
  bool IsModal() const { return HasAttribute(windAttr_Modal); }
  bool IsFloating() const { return HasAttribute(windAttr_Floating); }

  std::string GetDescriptor() const override { return mHostWindow->title(); }
  void SetDescriptor(std::string_view title) override { mHostWindow->SetTitle(title); }

  void Show() override;
  // Makes the window's own menu bar the application's current one without
  // showing it, as activating the window does (the application then reads
  // that bar for the window's own). The framework's windows share the
  // application's one bar.
  virtual void InstallMenuBar() {}
  // The menus of the window's bar may have changed while it was not the
  // active window: they are read again at the next menu update.
  void MenuBarChanged();
  bool MenuBarStale() const { return mMenuBarStale; }
  void SetMenuBarStale(bool stale) { mMenuBarStale = stale; }
  void Hide() override;
  virtual void Select();
  void Activate() override;
  void Deactivate() override;
  bool IsWindowActive() const { return IsActive(); }

  void InvalPortRect(const Rect& r);
  void InvalPortRgn(const Region& portRgn);
  void ValidPortRect(const Rect& r);
  // Answers an update event: draws what is invalid.
  virtual void UpdatePort();
  // The window's background, drawn before its panes.
  // An explicit background ends the theme's.
  void SetBackColor(const RGBColor& c) {
    mBackColor = c;
    mThemeBrushes[0] = mThemeBrushes[1] = 0;
  }
  RGBColor GetBackColor() const { return mBackColor; }
  void DrawSelf() override;
  // The look's theme: the brushes of the background while the window is
  // active and while it is inactive (appearance.h), and the text colours
  // its controls may follow (kept, not used by the look). A brush the look
  // does not define leaves the background as it is.
  void SetThemeData(int16_t activeBrush, int16_t inactiveBrush, int16_t activeText, int16_t inactiveText);

  // Mouse downs: the part decides (content, close box, zoom box ...).
  virtual void HandleClick(const EventRecord& e, int16_t part);
  virtual void ClickInContent(const EventRecord& e);
  // The wheel over the content: the pane under the mouse scrolls, or the
  // nearest of its superviews that can.
  virtual void HandleWheel(const EventRecord& e);
  virtual void ClickInGoAway(const EventRecord& e);
  virtual void ClickInZoom(const EventRecord& e, int16_t part);
  virtual void ClickInGrow(const EventRecord& e);
  virtual void ClickInDrag(const EventRecord& e);
  virtual void EventMouseUp(const EventRecord& e) override;

  // Closing: AttemptClose asks, DoClose deletes the window.
  virtual void AttemptClose();
  virtual void DoClose();

  // Bounds of the content, global; of the whole window with its frame.
  void GetGlobalBounds(Rect& out) const { out = mHostWindow->ContentBounds(); }
  void GetStructureBounds(Rect& out) const { out = mHostWindow->StructureBounds(); }
  // Collapsed: minimised, still visible.
  void Collapse(bool collapse) { mHostWindow->Collapse(collapse); }
  bool IsCollapsed() const { return mHostWindow->IsCollapsed(); }
  virtual void DoSetBounds(const Rect& global);
  void ResizeWindowTo(int16_t width, int16_t height);
  void ResizeWindowBy(int16_t dw, int16_t dh);
  void MoveWindowTo(int16_t left, int16_t top);
  // Makes the window a dialog of `owner` (null: of none): the host keeps it
  // above that window, and it is placed centred over it, within the
  // screen's work area.
  void PlaceOver(LWindow* owner);
  // The window a dialog opening now belongs to: the active window, else the
  // one in front, of those the user works in (targetable, not floating: no
  // splash or palette), `dialog` aside; null when none shows.
  static LWindow* WindowForDialog(const LWindow* dialog);
  // The host's decorations moved or resized the window.
  virtual void BoundsChanged(const Rect& global);
  void GetMinMaxSize(Rect& out) const;  // min width, min height, max width, max height
  void SetMinMaxSize(const Rect& r);

  virtual void DoSetZoom(bool toStandard);
  virtual bool CalcStandardBounds(Rect& out) const;
  bool IsZoomed() const { return mZoomed; }

  bool ObeyCommand(CommandT command, void* param) override;
  void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                         std::string* name) override;

  void ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) override;

 protected:
  void init_window(const SWindowInfo& info);
  std::unique_ptr<HostWindow> mHostWindow;
  uint32_t mAttributes = windAttrs_Document;
  int16_t mLayer = 0;
  Rect mMinMax = MakeRect(32, 32, 16000, 16000);
  Rect mUserBounds;
  bool mZoomed = false;
  RGBColor mBackColor = kWhiteColor;
  // The theme's brushes and text colours (0: none).
  int16_t mThemeBrushes[2] = {0, 0};
  int16_t mThemeText[2] = {0, 0};

 private:
  // The background of the theme's brush for the window's state.
  void apply_theme();
  bool mMenuBarStale = true;
};

// The desktop's windows as a whole: a modal loop deactivates the window in
// front before it shows its own, and activates the front window again after.
class UDesktop {
 public:
  static void Deactivate();
  static void Activate();
};

}  // namespace zolt
