// The Browser object's control: a pane of the form that holds a web view of
// the host's web engine (web_view.h) over the window's content at the
// pane's frame. The view is attached once the pane is in a window, follows
// the pane as it moves, resizes, shows and hides, and leaves the window
// with the control. Its load reports go to whoever set onEvent: each view
// reports to its own control. A click in the view makes the control the
// command target, where it serves Copy with the page's selection.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "forms/win_control.h"
#include "platform/commander.h"
#include "platform/web_view.h"

namespace zolt {

class MWebBrowser : public TCustomControl, public LCommander {
 public:
  // Throws the APL error 24 when the host has no web engine.
  explicit MWebBrowser(TComponent* owner);
  ~MWebBrowser() override;

  // Whether the host offers web views (its engine readied once).
  static bool LoadWebKitBundle();

  // The view, attached now when the pane has come into a window; null
  // before.
  WebView* View();
  // Loads at once, or as soon as the view is attached.
  void LoadURL(const std::string& url);

  // Puts the page's selection (at most 4095 bytes) on the clipboard as
  // text; nothing when there is none.
  void CopyToClipboard();

  bool ObeyCommand(CommandT command, void* param) override;
  void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                         std::string* name) override;

  bool offline = false;
  std::function<void(WebViewEvent)> onEvent;

  void ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) override;
  void MoveBy(int32_t dh, int32_t dv, bool refresh) override;
  void AdaptToSuperScroll(int32_t dh, int32_t dv) override;
  LView* SetProperty_Parent(LView* parent) override;
  void ShowSelf() override;
  void HideSelf() override;

 private:
  // Puts the view at the pane's frame, shown as the pane is.
  void AdjustBrowserBounds();
  // The page's selection; empty when there is none or it is too long.
  std::string Selection();

  std::unique_ptr<WebView> view_;
  std::string pending_url_;
  bool has_pending_url_ = false;
};

}  // namespace zolt
