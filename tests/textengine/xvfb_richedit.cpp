// End to end on a real X server: text with APL characters is typed with
// xdotool into the rich edit of richedit-demo under Xvfb, selected and
// copied with the Edit menu's keys, and read by another program's clipboard
// reader (xclip) as the same Unicode text; "Copy as Unicode" gives it too,
// and text another program puts on the clipboard is pasted in. Skipped only
// when Xvfb cannot start; in CI (CI set) that is a failure instead.
#include "support/xvfbkit.h"

namespace {

using namespace zolt::xvfb;

// The system clipboard's text as xclip reads it, once it is there.
std::string clipboard_text(const std::vector<std::string>& env, const std::string& file) {
  if (run({"sh", "-c", "xclip -o -selection clipboard > '" + file + "'"}, env, kWait) != 0) return "<no text>";
  const std::vector<uint8_t> bytes = read_file(file);
  return std::string(bytes.begin(), bytes.end());
}

TEST(XvfbRichEdit, TypedAPLTextCopiedReachesAnotherProgramAsTheSameUnicodeText) {
  ZOLT_XVFB_SKIP_IF(!have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(have_program("xdotool")) << "xdotool is not installed";
  ASSERT_TRUE(have_program("xclip")) << "xclip is not installed";
  ASSERT_TRUE(have_program("setxkbmap")) << "setxkbmap is not installed";
  TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  std::vector<std::string> env = server.env();
  Child demo({RICHEDIT_DEMO, "--seconds", "90"}, env, true);
  auto ready = demo.wait_line("ready ", kWait);
  ASSERT_TRUE(ready) << "the demo did not show its form; it said:\n" << demo.seen();
  const std::string xid = ready->substr(6);
  ASSERT_EQ(run({"xdotool", "windowfocus", "--sync", xid}, env, kWait), 0);

  const std::string typed = "\u2374\u2373\u2190 \u2206x\u2395IO+1";  // ⍴⍳← ∆x⎕IO+1
  // The desktop's APL layout beside US, as an APL user has it: xdotool
  // types each APL character with its key in that layout's group. Without
  // it xdotool types a character the keyboard map lacks by remapping a
  // spare key for a moment, and the program may read the map before or
  // after that moment (under load, always after), getting another
  // character or none.
  ASSERT_EQ(run({"setxkbmap", "-layout", "us,apl"}, env, kWait), 0);
  // One character at a time, each awaited; a wrong one is taken back and
  // typed again: what is tested is the text that arrives.
  std::string sent;
  auto last_text = [&] {
    const std::string& seen = demo.seen();
    const size_t at = seen.rfind("text ");
    if (at == std::string::npos) return std::string();
    const size_t end = seen.find('\n', at);
    return seen.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5);
  };
  for (size_t i = 0; i < typed.size();) {
    size_t n = 1;
    while (i + n < typed.size() && (uint8_t(typed[i + n]) & 0xC0) == 0x80) ++n;
    const std::string c = typed.substr(i, n);
    i += n;
    bool arrived = false;
    for (int attempt = 0; attempt < 5 && !arrived; ++attempt) {
      ASSERT_EQ(run({"xdotool", "type", c}, env, kWait), 0);
      // (A retry interval, not the bound: a key lost is typed again.)
      arrived = bool(demo.wait_line("text " + sent + c, 5));
      if (!arrived && last_text() != sent) {
        ASSERT_EQ(run({"xdotool", "key", "BackSpace"}, env, kWait), 0);
        ASSERT_TRUE(demo.wait_line("text " + sent, kWait)) << demo.seen();
      }
    }
    sent += c;
    ASSERT_TRUE(arrived) << "the text did not arrive; the demo said:\n" << demo.seen();
  }

  ASSERT_EQ(run({"xdotool", "key", "--delay", "40", "ctrl+a", "ctrl+c"}, env, kWait), 0);
  ASSERT_TRUE(demo.wait_line("copied", kWait)) << demo.seen();
  EXPECT_EQ(clipboard_text(env, tmp.path() + "/text"), typed);

  // Copy as Unicode ('utxt') arrives alike.
  ASSERT_EQ(run({"xdotool", "key", "--delay", "40", "ctrl+u"}, env, kWait), 0);
  ASSERT_TRUE(demo.wait_line("copied", kWait)) << demo.seen();
  EXPECT_EQ(clipboard_text(env, tmp.path() + "/utxt"), typed);

  // Text another program put there is pasted, its line end a paragraph end.
  ASSERT_EQ(run({"sh", "-c", "printf '\\303\\267\\342\\215\\265\\nz' | xclip -i -selection clipboard"}, env, kWait), 0);
  ASSERT_EQ(run({"xdotool", "key", "--delay", "40", "ctrl+v"}, env, kWait), 0);
  EXPECT_TRUE(demo.wait_line("text \u00f7\u2375\\rz", kWait)) << demo.seen();
  demo.stop();
}

}  // namespace
