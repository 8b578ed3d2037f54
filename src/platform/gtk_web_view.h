// The GTK host's web view system: WebKitGTK through the WebKit bundle
// (webkit_bridge.h), loaded from <root>/lib/zolt/webkit_bridge.so the first
// time a web view is wanted, its views placed over the windows' content as
// native views.
#pragma once

#include <string>

#include "platform/web_view.h"

namespace zolt {

// The process's WebKit web view system.
WebViewSystem* GtkWebViewSystem();
// Where the bundle is looked for: <root>/lib/zolt/webkit_bridge.so, the root
// being the running program's folder less a final "bin/".
std::string WebKitBundlePath();

}  // namespace zolt
