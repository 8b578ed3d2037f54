// platform-demo: opens a window, draws shapes and text, and echoes the
// events it gets on standard output, one line each.
//   platform-demo [--seconds N] [--menus]
//                                    on the display (GTK); ends on the close
//                                    box, Escape or after N seconds; with a
//                                    menu bar whose choices it echoes
//   platform-demo --offscreen FILE [--click H,V]... [--key C]...
//                                    the same window on the off-screen host,
//                                    given those events, written as a PPM
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/demo/demo_scene.h"
#include "platform/gtk_host.h"
#include "platform/keys.h"
#include "platform/offscreen_host.h"
#include "platform/port.h"

using namespace zolt;

namespace {

// Virtual keys of the letters and digits, for injected keys.
uint8_t key_of(char c) {
  static const char* const letters = "asdfhgzxcvbqweryt";
  const char* at = std::strchr(letters, c);
  if (c && at) {
    static const uint8_t codes[] = {kVK_ANSI_A, kVK_ANSI_S, kVK_ANSI_D, kVK_ANSI_F, kVK_ANSI_H, kVK_ANSI_G,
                                    kVK_ANSI_Z, kVK_ANSI_X, kVK_ANSI_C, kVK_ANSI_V, kVK_ANSI_B, kVK_ANSI_Q,
                                    kVK_ANSI_W, kVK_ANSI_E, kVK_ANSI_R, kVK_ANSI_Y, kVK_ANSI_T};
    return codes[at - letters];
  }
  return kVK_None;
}

bool write_ppm(const PixMap& pm, const char* path) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", pm.width, pm.height);
  for (uint32_t p : pm.pixels) {
    unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                            static_cast<unsigned char>(p)};
    std::fwrite(rgb, 1, 3, f);
  }
  return std::fclose(f) == 0;
}

WindowSpec demo_spec() {
  WindowSpec spec;
  spec.title = demo::kTitle;
  spec.bounds = MakeRect(40, 40, 40 + demo::kWidth, 40 + demo::kHeight);
  spec.resizable = false;
  spec.visible = true;
  return spec;
}

int run_offscreen(int argc, char** argv) {
  const char* out = nullptr;
  OffscreenHost host;
  SetCurrentHost(&host);
  auto window = host.NewWindow(demo_spec());
  window->Select();
  // The window is drawn before anything is clicked or typed, as on the screen.
  EventRecord e;
  while (host.WaitNextEvent(e, 0)) demo::HandleEvent(*window, e, stdout);
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--offscreen") && i + 1 < argc) {
      out = argv[++i];
    } else if (!std::strcmp(argv[i], "--click") && i + 1 < argc) {
      int h = 0, v = 0;
      std::sscanf(argv[++i], "%d,%d", &h, &v);
      host.Click(window.get(), MakePoint(h, v));
    } else if (!std::strcmp(argv[i], "--key") && i + 1 < argc) {
      char c = argv[++i][0];
      host.Key(key_of(c), char32_t(static_cast<unsigned char>(c)));
    }
  }
  while (host.WaitNextEvent(e, 0)) demo::HandleEvent(*window, e, stdout);
  if (!out || !write_ppm(window->port().pixmap, out)) {
    std::fprintf(stderr, "platform-demo: cannot write the picture\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 0;
  bool menus = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--offscreen")) return run_offscreen(argc, argv);
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
    if (!std::strcmp(argv[i], "--menus")) menus = true;
  }
  auto host = MakeGtkHost();
  if (!host) {
    std::fprintf(stderr, "platform-demo: cannot open the display\n");
    return 2;
  }
  SetCurrentHost(host.get());
  if (menus) {
    HostMenu demo{129, "Demo", true, true, {}};
    demo.items = {{"First", true, false, 0x12, U'F', 0}, {"Second", false, false, 0, 0, 0}, {"-", false, true, 0, 0, 0},
                  {"More", true, false, 0, 0, 130}};
    HostMenu more{130, "More", true, false, {{"Deep", true, false, 0, 0, 0}}};
    host->SetMenuBar({demo, more});
  }
  auto window = host->NewWindow(demo_spec());
  if (menus) window->SetMenuBar(host->menu_bar());
  window->Select();
  bool ready = false;
  uint32_t limit = seconds > 0 ? uint32_t(seconds * 60) : 0;
  EventRecord e;
  for (;;) {
    if (limit && TickCount() > limit) break;
    if (!host->WaitNextEvent(e, 6)) {
      if (!ready && window->native_id() && !window->NeedsUpdate()) {
        ready = true;
        std::printf("ready %llu\n", static_cast<unsigned long long>(window->native_id()));
        std::fflush(stdout);
      }
      continue;
    }
    if (!demo::HandleEvent(*window, e, stdout)) break;
  }
  window.reset();
  SetCurrentHost(nullptr);
  return 0;
}
