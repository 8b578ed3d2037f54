// The window interface on the off-screen host for the benchmarks of ⎕WI
// objects: the application and the system object set up and taken down,
// objects made as ⎕WI makes them, the events they post run, and names typed
// in APL.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "forms/application.h"
#include "forms/form_classes.h"
#include "host/image_words.h"
#include "interp/sysfn/unicode_table.h"
#include "platform/commander.h"
#include "platform/offscreen_host.h"
#include "wi/controls/qwi_controls.h"
#include "wi/core/qwi_classes.h"
#include "wi/core/qwi_system.h"
#include "wi/core/qwi_values.h"
#include "wi/core/qwi_window.h"

namespace zolt::bench {

// Text typed in APL (UTF-8), in the internal code.
inline Text Typed(const std::string& utf8) {
  Text out;
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = uint8_t(utf8[i]);
    const int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
    if (extra) cp &= 0x3Fu >> extra;
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (uint8_t(utf8[i + size_t(k)]) & 0x3F);
    i += size_t(extra) + 1;
    out.push_back(uint8_t(code_from_unicode(cp)));
  }
  return out;
}

class BenchApp : public TApplication {
 public:
  void SpendTime(const EventRecord&) override {}
};

struct WiScene {
  OffscreenHost host;
  std::unique_ptr<BenchApp> app;
  std::unique_ptr<QwiSystem> sys;
  const char* program;  // named in a failure

  explicit WiScene(const char* program_name) : program(program_name) {
    SetCurrentHost(&host);
    RegisterFormClasses();
    AddSystemResourceFolder();
    app = std::make_unique<BenchApp>();
    LCommander::ForceTargetSwitch(app.get());
    sys = std::make_unique<QwiSystem>(nullptr);
    RegisterQwiWindowClasses();
    RegisterQwiControlClasses();
  }
  ~WiScene() {
    while (sys->first_child) sys->first_child->DeleteYourself();
    UnregisterQwiControlClasses();
    for (int32_t c : {0, 1, 2}) RegisterQwiClass(c, nullptr);
    sys.reset();
    app.reset();
    SetCurrentHost(nullptr);
  }
  WiScene(const WiScene&) = delete;
  WiScene& operator=(const WiScene&) = delete;

  // 'top.rest' ⎕WI 'New' with the property pairs.
  void make(const char* top, const char* rest, std::vector<Image> pairs) {
    const Image list = nested_image(pairs, {uint32_t(pairs.size())});
    if (sys->QwiNew(Typed(top), Typed(rest), list.data()) != 0) Fail("new");
  }
  // A form of 400 by 600 pixels holding a RichEdit that fills it, of the
  // style given when not 0, shown; the RichEdit's object.
  QwiObj* MakeRichEditForm(int32_t style = 0) {
    make("F", "", {raw_text_image(Typed("Form")), raw_text_image(Typed("scale")), integer_image({5}),
                   raw_text_image(Typed("size")), integer_image({400, 600})});
    std::vector<Image> pairs{raw_text_image(Typed("RichEdit")), raw_text_image(Typed("where")),
                             integer_image({0, 0, 400, 600})};
    if (style != 0) pairs.insert(pairs.end(), {raw_text_image(Typed("style")), integer_image({style})});
    make("F", "R", std::move(pairs));
    sys->GUIOpenPendingWindow();
    Run();
    return sys->FindChild(Typed("F"))->FindChild(Typed("R"));
  }
  // A new folder for the bench's files.
  std::string MakeFolder() const {
    char name[] = "/tmp/zolt-bench-XXXXXX";
    if (!mkdtemp(name)) Fail("a folder");
    return name;
  }
  // The events posted, run.
  void Run() {
    EventRecord e;
    for (int i = 0; i < 1000 && host.WaitNextEvent(e, 0); ++i) app->DispatchEvent(e);
  }
  void Fail(const char* what) const {
    std::fprintf(stderr, "%s: %s failed\n", program, what);
    std::exit(1);
  }
};

}  // namespace zolt::bench
