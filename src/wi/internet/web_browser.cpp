// The web view control: attaching the view, placing it, pending loads.
#include "wi/internet/web_browser.h"

#include "host/host_text.h"
#include "platform/host.h"
#include "platform/port.h"
#include "platform/scrap.h"
#include "wi/core/qwi_clipboard.h"
#include "wi/core/qwi_obj.h"
#include "wi/core/qwi_values.h"

namespace zolt {

namespace {

WebViewSystem* web_views() {
  Host* host = CurrentHost();
  return host ? host->WebViews() : nullptr;
}

}  // namespace

// Compares engine pointers rather than keeping a yes/no flag, so if the host later hands out a
// different engine, that one is initialised too. Without a host or an engine the answer is false.
bool MWebBrowser::LoadWebKitBundle() {
  // Readied once per engine; a failure is tried again next time.
  static WebViewSystem* readied = nullptr;
  WebViewSystem* system = web_views();
  if (!system) return false;
  if (system == readied) return true;
  if (!system->Initialise()) return false;
  readied = system;
  return true;
}

MWebBrowser::MWebBrowser(TComponent* owner)
    : TCustomControl(owner), LCommander(static_cast<LCommander*>(nullptr)) {
  // Throwing here means the destructor never runs; no view exists yet, so nothing is left
  // attached.
  if (!LoadWebKitBundle()) throw int(kQwiNonce);
}

MWebBrowser::~MWebBrowser() {
  // No report may reach a control that is going.
  if (view_) view_->onEvent = nullptr;
}

// Attaches on the first call that finds an engine, a port and a window; until then each call
// returns null and the next one tries again. Callers must therefore check the result.
WebView* MWebBrowser::View() {
  if (view_) return view_.get();
  WebViewSystem* system = web_views();
  GrafPtr port = GetMacPort();
  if (!system || !port || !port->window) return nullptr;
  Rect frame{};
  CalcPortFrameRect(frame);
  view_ = system->AttachBrowserToWindow(*port->window, frame);
  if (!view_) return nullptr;
  // The handler holds a bare pointer to this control, which is why the destructor clears it before
  // the members go.
  view_->onEvent = [this](WebViewEvent e) {
    // A click in the page: Copy is served here.
    if (e == WebViewEvent::kMouseDown) SwitchTarget(this);
    if (onEvent) onEvent(e);
  };
  view_->SetVisible(IsVisible());
  // A flag marks the waiting load, so even an empty address counts as one.
  if (has_pending_url_) {
    has_pending_url_ = false;
    view_->LoadURL(pending_url_);
  }
  return view_.get();
}

void MWebBrowser::LoadURL(const std::string& url) {
  if (WebView* v = View()) {
    v->LoadURL(url);
    return;
  }
  // Only the latest address is kept: two loads before attachment leave just the second.
  pending_url_ = url;
  has_pending_url_ = true;
}

std::string MWebBrowser::Selection() {
  std::string text;
  if (WebView* v = View())
    if (v->GetText("Selection", text, 4095) != 0) text.clear();
  return text;
}

void MWebBrowser::CopyToClipboard() {
  const std::string selection = Selection();
  if (selection.empty()) return;
  const IText internal = internal_from_utf8(selection);
  mac_write_clipboard(kScrapFlavorTypeText, raw_text_image(internal).data());
}

bool MWebBrowser::ObeyCommand(CommandT command, void* param) {
  if (command != cmd_Copy) return LCommander::ObeyCommand(command, param);
  CopyToClipboard();
  return true;
}

// For Copy only the enabled flag is set, by asking the page for its selection at each call.
void MWebBrowser::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                    std::string* name) {
  if (command == cmd_Copy)
    enabled = !Selection().empty();
  else
    LCommander::FindCommandStatus(command, enabled, usesMark, mark, name);
}

// Going through View() makes a move, resize, reparenting or show also the moment when a missing
// view is attached and its waiting load starts.
void MWebBrowser::AdjustBrowserBounds() {
  WebView* v = View();
  if (!v) return;
  Rect frame{};
  CalcPortFrameRect(frame);
  v->Resize(frame);
  v->SetVisible(IsVisible());
}

void MWebBrowser::ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) {
  // The base class goes first, so that the frame read afterwards is the new one.
  TCustomControl::ResizeFrameBy(dw, dh, refresh);
  AdjustBrowserBounds();
}

void MWebBrowser::MoveBy(int32_t dh, int32_t dv, bool refresh) {
  TCustomControl::MoveBy(dh, dv, refresh);
  AdjustBrowserBounds();
}

void MWebBrowser::AdaptToSuperScroll(int32_t dh, int32_t dv) {
  TCustomControl::AdaptToSuperScroll(dh, dv);
  AdjustBrowserBounds();
}

LView* MWebBrowser::SetProperty_Parent(LView* parent) {
  LView* result = TCustomControl::SetProperty_Parent(parent);
  AdjustBrowserBounds();
  return result;
}

void MWebBrowser::ShowSelf() {
  TCustomControl::ShowSelf();
  AdjustBrowserBounds();
}

void MWebBrowser::HideSelf() {
  TCustomControl::HideSelf();
  // Uses the member, not View(), so that hiding never attaches a view.
  if (view_) view_->SetVisible(false);
}

}  // namespace zolt
