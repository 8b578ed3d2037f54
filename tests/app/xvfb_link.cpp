// End to end over the link on a real X server: zolt-server on a free port of
// the loopback address, and zolt under Xvfb started with the `host`
// preference as its client. The session runs at the server: a workspace of
// the client's documents folder is loaded there; )EDIT opens the client's
// editor and its fix changes the server's function; a ⎕WI form made at the
// server shows at the client and a click on its button runs the callback
// at the server; ⎕PFKEY at the server sets the client's function key; a
// stop at the server opens the client's debugger, whose Step runs the
// server's next line; ⎕CHART at the server opens the client's chart window;
// '#' names the server; ⎕HC's copies and a Printer's job print at the client
// and the session says where they went; ⎕NTYPE and ⎕NLOCK work at the
// server. Lines are typed with xdotool; marker files made by the server's
// APL show when a step happened. Skipped only when Xvfb cannot start; in CI that is a failure.
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

#include "support/xvfbkit.h"

namespace {

using namespace zolt::xvfb;

// The workspace the client's session loads from its documents folder: the
// functions the steps call, made by a local session first. DIR is where
// MARK's files go.
constexpr const char* kSetup = R"(DIR←'@DIR@/'
∇MARK N;T
T←(DIR,N) ⎕NCREATE 0
⎕NUNTIE T
∇
∇FORM;Z
'RF' ⎕WI 'New' 'Form' ('caption' 'Remote form') ('size' (100 200))
'RF.B' ⎕WI 'New' 'Button' ('where' (0 0 100 200)) ('caption' 'Press') ('onClick' 'MARK ''clicked'' ⋄ ''RF'' ⎕WI ''Delete''')
Z←⎕WE 'RF'
'FORM CLOSED'
∇
∇PF
'PFRAN' ⎕PFKEY 5
∇
∇PFRAN
'FUNCTION KEY RAN AT THE SERVER'
∇
∇ARM
2 ⎕STOP 'H'
∇
∇R←H X;A;B
A←X+1
MARK 'line2'
B←A×2
MARK 'ran'
R←B+A
∇
∇NF
(DIR,'native') ⎕NCREATE 91
(DIR,'native') ⎕NTIE 92
⎕NLOCK 91 2
'SECOND LOCK REFUSED ',⍕0=1⊃⎕EC '⎕NLOCK 92 1'
⎕NLOCK 91 0
⎕NLOCK 92 1
'TEXT' 'ZOLT' ⎕NTYPE 91
'TYPE[',(∊⎕NTYPE DIR,'native'),']'
⎕NUNTIE 91 92
'NATIVE DONE'
∇
)SAVE SETUP
)OFF
)";

class XvfbLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ZOLT_XVFB_SKIP_IF(!have_program("Xvfb"), "Xvfb is not installed");
    ASSERT_TRUE(have_program("xdotool")) << "xdotool is not installed";
    ASSERT_FALSE(tmp.path().empty());
    const std::string home = tmp.path() + "/client", marks = tmp.path() + "/marks";
    for (const std::string& d : {home, home + "/docs", home + "/config", marks, tmp.path() + "/server"})
      std::filesystem::create_directories(d);
    client_home = private_home(home);
    // A desktop without printers: GTK's file printer alone (printouts are
    // PDFs in the client's documents folder).
    std::filesystem::create_directories(home + "/config/gtk-3.0");
    std::ofstream(home + "/config/gtk-3.0/settings.ini") << "[Settings]\ngtk-print-backends=file\n";

    // The workspace, saved by a local session of the client's user.
    std::string setup = kSetup;
    setup.replace(setup.find("@DIR@"), 5, marks);
    {
      std::ofstream f(tmp.path() + "/setup.apl", std::ios::binary);
      f << setup;
    }
    std::vector<std::string> local = client_home;
    local.push_back("ASAN_OPTIONS=detect_leaks=0");
    ASSERT_EQ(run({ZOLT_APP, "-offscreen", tmp.path() + "/setup.apl"}, local, kWait), 0);
    bool saved = false;
    for (const auto& f : std::filesystem::directory_iterator(home + "/docs"))
      saved = saved || f.path().filename().string().rfind("SETUP", 0) == 0;
    ASSERT_TRUE(saved) << "the setup workspace was not saved";

    // The server, with a documents folder of its own.
    server = std::make_unique<Child>(
        std::vector<std::string>{ZOLT_SERVER, "-port", "0"},
        std::vector<std::string>{"HOME=" + tmp.path() + "/server", "XDG_DOCUMENTS_DIR=" + tmp.path() + "/server",
                                 "XDG_CONFIG_HOME=" + tmp.path() + "/server", "ASAN_OPTIONS=detect_leaks=0"},
        true);
    auto line = server->wait_line("listening on", kWait);
    ASSERT_TRUE(line) << "the server did not start";
    std::smatch m;
    ASSERT_TRUE(std::regex_search(*line, m, std::regex("127\\.0\\.0\\.1:([0-9]+)"))) << *line;
    port = m[1];

    xserver = std::make_unique<Server>();
    ZOLT_XVFB_SKIP_IF(xserver->display().empty(), "Xvfb did not start");
    env = xserver->env();
    env.insert(env.end(), client_home.begin(), client_home.end());
    env.push_back("ZOLT_TEST_SNAPSHOT=" + tmp.path() + "/gui");
    env.push_back("ZOLT_TEST_DUMP=" + tmp.path() + "/dump.txt");
    zolt = std::make_unique<Child>(
        std::vector<std::string>{ZOLT_APP, "-xrm", "*host: 127.0.0.1", "-xrm", "*port: " + port}, env, false);
    ASSERT_TRUE(zolt->started());
    xid = wait_window_id(tmp.path() + "/gui.xid", env, &bar);
    ASSERT_FALSE(xid.empty()) << "zolt did not show its session window";
  }
  void TearDown() override {
    zolt.reset();
    xserver.reset();
    server.reset();
  }

  int keys(const std::string& window, std::vector<std::string> args) {
    if (run({"xdotool", "windowfocus", "--sync", window}, env, kWait) != 0) return -1;
    std::vector<std::string> cmd = {"xdotool", "key", "--delay", "40"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    return run(cmd, env, kWait);
  }
  // Text typed as a user types it: the APL symbols with Alt and their key
  // (xdotool's own way of typing a character the layout lacks, a key
  // mapped for it and mapped back at once, loses the character when the
  // client reads the key after the mapping went back, as under load).
  int type(const std::string& window, const std::string& text) {
    static const std::pair<std::string_view, const char*> kAlt[] = {
        {"\u2190", "alt+bracketleft"}, {"\u22c4", "alt+grave"}, {"\u2395", "alt+l"}};
    if (run({"xdotool", "windowfocus", "--sync", window}, env, kWait) != 0) return -1;
    std::string plain;
    auto flush = [&] {
      const int r = plain.empty() ? 0 : run({"xdotool", "type", "--delay", "40", plain}, env, kWait);
      plain.clear();
      return r;
    };
    for (std::size_t i = 0; i < text.size();) {
      const char* key = nullptr;
      std::size_t length = 1;
      for (auto& [symbol, alt] : kAlt)
        if (text.compare(i, symbol.size(), symbol) == 0) key = alt, length = symbol.size();
      if (!key) {
        plain += text[i++];
        continue;
      }
      if (flush() != 0 || run({"xdotool", "key", key}, env, kWait) != 0) return -1;
      i += length;
    }
    return flush();
  }
  // A line typed into the session and entered.
  int enter(const std::string& text) { return type(xid, text) == 0 ? keys(xid, {"Return"}) : -1; }
  // The first window whose name matches, within 30 seconds; "" when none.
  std::string wait_window(const std::string& pattern) {
    for (Deadline by; !by.passed();) {
      Child search({"xdotool", "search", "--name", pattern}, env, true);
      if (auto line = search.wait_line("", kWait); line && !line->empty()) return *line;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
  }
  bool gone(const std::string& pattern) {
    for (Deadline by; !by.passed();) {
      Child search({"xdotool", "search", "--name", pattern}, env, true);
      auto line = search.wait_line("", kWait);
      if (!line || line->empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // Whether the server's APL made the marker file, within 30 seconds.
  bool marked(const std::string& name) {
    for (Deadline by; !by.passed();) {
      if (std::filesystem::exists(tmp.path() + "/marks/" + name)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // The session's text so far, with ZOLT_TEST_DUMP only at the end: the
  // lines the session has shown are read from the dump after )OFF.
  std::string dump() { return read_text(tmp.path() + "/dump.txt"); }

  TempDir tmp;
  std::vector<std::string> client_home, env;
  std::unique_ptr<Child> server, zolt;
  std::unique_ptr<Server> xserver;
  std::string port, xid;
  int bar = 0;
};

TEST_F(XvfbLink, TheEnvironmentIsTheClientOfASessionAtTheServer) {
  Child& zolt = *this->zolt;
  ASSERT_EQ(enter(")LOAD SETUP"), 0);

  // )EDIT at the server: the client's editor; its fix defines G there.
  ASSERT_EQ(enter(")EDIT G"), 0);
  const std::string editor = wait_window("^Edit ");
  ASSERT_FALSE(editor.empty()) << "no editor window at the client";
  ASSERT_EQ(keys(editor, {"ctrl+a"}), 0);
  ASSERT_EQ(type(editor, "R"), 0);
  ASSERT_EQ(keys(editor, {"alt+bracketleft"}), 0);  // ←
  ASSERT_EQ(type(editor, "G X"), 0);
  ASSERT_EQ(keys(editor, {"Return"}), 0);
  ASSERT_EQ(type(editor, "R"), 0);
  ASSERT_EQ(keys(editor, {"alt+bracketleft"}), 0);
  ASSERT_EQ(type(editor, "X+100"), 0);
  ASSERT_EQ(keys(editor, {"ctrl+w"}), 0);
  bool closed = false;
  for (Deadline by; !closed && !by.passed();) {
    Child search({"xdotool", "search", "--name", "^ZOLT Warning"}, env, true);
    if (auto box = search.wait_line("", kWait); box && !box->empty()) keys(*box, {"Return"});
    Child edit({"xdotool", "search", "--name", "^Edit "}, env, true);
    auto line = edit.wait_line("", kWait);
    closed = !line || line->empty();
    if (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(closed) << "the editor did not close";
  ASSERT_EQ(enter("G 3"), 0);

  // A form made at the server shows at the client; its button's callback
  // runs at the server (it makes a file there and deletes the form).
  ASSERT_EQ(enter("FORM"), 0);
  const std::string form = wait_window("^Remote form$");
  ASSERT_FALSE(form.empty()) << "the server's form did not show at the client";
  EXPECT_FALSE(std::filesystem::exists(tmp.path() + "/marks/clicked"));
  // The form given the focus first, as a user's first click on a window
  // that is not the active one only brings it forward. The button fills
  // the form: its middle, below a menu bar if there is one.
  ASSERT_EQ(run({"xdotool", "windowfocus", "--sync", form}, env, kWait), 0);
  ASSERT_EQ(run({"xdotool", "mousemove", "--window", form, "100", "70", "click", "1"}, env, kWait), 0);
  ASSERT_TRUE(marked("clicked")) << "the button's callback did not run at the server";
  EXPECT_TRUE(gone("^Remote form$")) << "the form deleted at the server stayed";

  // ⎕PFKEY at the server: F5 then types the function's name at the client.
  ASSERT_EQ(enter("PF"), 0);
  ASSERT_EQ(enter("MARK 'pf'"), 0);
  ASSERT_TRUE(marked("pf"));
  ASSERT_EQ(keys(xid, {"F5"}), 0);
  ASSERT_EQ(keys(xid, {"Return"}), 0);

  // A stop at the server: the stopped dialog's default opens the client's
  // debugger; Step runs line 2 at the server, Run the rest.
  ASSERT_EQ(enter("ARM"), 0);
  ASSERT_EQ(enter("H 5"), 0);
  const std::string dialog = wait_window("^Function Stopped");
  ASSERT_FALSE(dialog.empty()) << "no stopped dialog at the client";
  ASSERT_EQ(keys(dialog, {"Return"}), 0);
  const std::string debugger = wait_window("^Debug ");
  ASSERT_FALSE(debugger.empty()) << "no debugger window at the client";
  auto click = [&](int x, int y) {
    return run({"xdotool", "mousemove", "--window", debugger, std::to_string(x), std::to_string(bar + y), "click", "1"},
               env, kWait);
  };
  EXPECT_FALSE(std::filesystem::exists(tmp.path() + "/marks/line2")) << "line 2 ran before the step";
  ASSERT_EQ(click(102, 16), 0);  // Step
  ASSERT_TRUE(marked("line2")) << "Step did not run the server's next line";
  ASSERT_EQ(click(38, 16), 0);   // Run
  // A click lost while the window was still busy is given again.
  if (!marked("ran")) {
    ASSERT_EQ(click(38, 16), 0);
  }
  ASSERT_TRUE(marked("ran")) << "Run did not finish the function at the server";

  // A quick chart at the server opens the client's chart window, titled
  // with the server's workspace and the variable's name.
  ASSERT_EQ(enter("SALES←10 20 15 30 ⋄ ⎕CHART SALES"), 0);
  EXPECT_FALSE(wait_window("^Chart SETUP:SALES$").empty()) << "no chart window at the client";
  // The system object names the server.
  ASSERT_EQ(enter("'HOST[',('#' ⎕WI 'host'),']'"), 0);

  // The server's ⎕HC and Printer print at the client, as PDFs in its
  // documents folder (no printer here); the session says where each went:
  // after the request that ended it, and above the prompt for a copy that
  // the prompt ended.
  const std::string docs = tmp.path() + "/client/docs/";
  ASSERT_EQ(enter("⎕HC 1 ⋄ 'REMOTE COPY' ⋄ ⎕HC 0"), 0);
  ASSERT_EQ(enter("'P' ⎕WI 'New' 'Printer' ⋄ 'P' ⎕WI 'Print' 'REMOTE JOB' ⋄ 'P' ⎕WI 'Close' ⋄ 'JOB ENDED'"), 0);
  ASSERT_EQ(enter("⎕HC 1 ⋄ 'COPY AT THE PROMPT'"), 0);
  for (const char* file : {"ZOLT Print.pdf", "ZOLT Print 2.pdf", "ZOLT Print 3.pdf"})
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(docs + file); })) << file << " was not printed";

  // Native files at the server.
  ASSERT_EQ(enter("NF"), 0);
  ASSERT_EQ(enter(")OFF"), 0);
  wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "zolt did not end";
  EXPECT_EQ(zolt.exit_status(), 0);
  const std::string text = dump();
  // The banner names the server; the workspace came from the client.
  EXPECT_NE(text.find("[127.0.0.1] Session 1: "), std::string::npos) << text;
  EXPECT_NE(text.find("\n      )LOAD SETUP\nSAVED "), std::string::npos) << text;
  EXPECT_NE(text.find("\n      G 3\n103\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n      FORM\nFORM CLOSED\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nFUNCTION KEY RAN AT THE SERVER\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n      H 5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n18\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nSECOND LOCK REFUSED 1\n"), std::string::npos) << text;
  const bool typed = text.find("\nTYPE[TEXTZOLT]\n") != std::string::npos || text.find("\nTYPE[]\n") != std::string::npos;
  EXPECT_TRUE(typed) << text;
  EXPECT_NE(text.find("\nHOST[127.0.0.1]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nNATIVE DONE\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nREMOTE COPY\nprinted to " + docs + "ZOLT Print.pdf\n0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nprinted to " + docs + "ZOLT Print 2.pdf\nJOB ENDED\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nCOPY AT THE PROMPT\nprinted to " + docs + "ZOLT Print 3.pdf\n      NF\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
}

}  // namespace
