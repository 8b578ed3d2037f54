// The help object: pages shown through the launcher, the search from the
// index file to the result page, its messages, and file URLs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "ide/help/help.h"
#include "host/host_utils.h"
#include "ide/help/index_file.h"
#include "ide/help/result_page.h"
#include "ide/help/test_support.h"

namespace zolt {
namespace {

using namespace testing_help;

// A URL made from a path has to survive blanks, reserved characters and characters outside ASCII.
// The folder's own path is expected unchanged in the results, so it must hold only characters that
// need no encoding.
TEST(FileUrl, PercentEncodedWithoutLengthLimit) {
  ScratchFolder dir("url");
  const std::string odd = "a b%#?&ä⍳\"<>.htm";
  dir.write(odd, "x");
  const std::string base = dir.path.string();
  // Encoding works on the bytes of the UTF-8 name: ä is the two bytes C3 A4, ⍳ the three bytes E2
  // 8D B3. An unencoded # or ? would start the URL's fragment or query and cut the file name
  // short.
  EXPECT_EQ(get_file_url(base + "/" + odd), "file://" + base + "/a%20b%25%23%3F%26%C3%A4%E2%8D%B3%22%3C%3E.htm");
  // A folder's URL has no closing slash; "." and ".." are resolved.
  EXPECT_EQ(get_file_url(base + "/"), "file://" + base);
  // The test makes no folder x, so "x/.." has to be resolved without finding x on the disk.
  EXPECT_EQ(get_file_url(base + "/./x/../" + odd), get_file_url(base + "/" + odd));
  EXPECT_FALSE(get_file_url(base + "/missing.htm"));
  EXPECT_FALSE(get_file_url(""));
  // A path far longer than 256 bytes still has its URL.
  std::filesystem::path deep = dir.path;
  for (int i = 0; i < 12; i++) deep /= std::string(40, char('a' + i));
  std::filesystem::create_directories(deep);
  const std::optional<std::string> url = get_file_url(deep.string());
  ASSERT_TRUE(url);
  EXPECT_EQ(*url, "file://" + deep.string());
  EXPECT_GT(url->size(), 500u);
}

// The real launcher starts the program with the URL as one argument, no
// shell in between: blanks, quotes and semicolons arrive as they are.
TEST(XdgOpen, StartsTheProgramWithoutAShell) {
  ScratchFolder dir("xdg");
  const std::string out = (dir.path / "argument").string();
  const std::string program = (dir.path / "fake-open").string();
  // The script writes the argument count and the first argument to a side file, then renames it.
  // The loop below takes the first text it finds that is not empty, so it must not meet a
  // half-written file.
  dir.write("fake-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" + out + ".tmp\" && mv \"" + out + ".tmp\" \"" +
                             out + "\"\n");
  ::chmod(program.c_str(), 0700);
  XdgOpenLauncher launcher(program);
  // A shell would split this at the blanks, expand $HOME and run touch. The expected "1|" and the
  // unchanged text show that neither splitting nor expansion took place.
  const std::string url = "file:///x y/'q';touch \"$HOME/z\"";
  ASSERT_TRUE(launcher.LaunchURL(url));
  std::string got;
  // LaunchURL returns without waiting for the program's output, so the file is polled. The 60
  // seconds are only an upper bound for a slow machine; the loop ends as soon as there is text.
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       got.empty() && std::chrono::steady_clock::now() < until;) {
    got = read_file(out);
    if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(got, "1|" + url);
  EXPECT_FALSE(XdgOpenLauncher((dir.path / "no-such-program").string()).LaunchURL(url));
}

// Without the opener the launch fails at once, saying so; an opener that
// finds no browser (xdg-open's status 3) fails later, and the failure is
// taken once.
TEST(XdgOpen, SaysWhyAPageWasNotShown) {
  ScratchFolder dir("xdg_fail");
  XdgOpenLauncher missing((dir.path / "no-such-program").string());
  EXPECT_FALSE(missing.LaunchURL("file:///x"));
  EXPECT_NE(missing.LastFailure().find("is not installed (Debian package xdg-utils)"), std::string::npos)
      << missing.LastFailure();
  const std::string program = (dir.path / "no-browser").string();
  dir.write("no-browser", "#!/bin/sh\nexit 3\n");
  ::chmod(program.c_str(), 0700);
  XdgOpenLauncher launcher(program);
  // The launch itself succeeds, because the script can be started; its status 3 is known only
  // after it exits. That is why the failure has to be fetched by polling.
  ASSERT_TRUE(launcher.LaunchURL("file:///y"));
  std::vector<UrlLauncher::Failure> late;
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       late.empty() && std::chrono::steady_clock::now() < until;) {
    late = launcher.TakeLateFailures();
    if (late.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(late.size(), 1u);
  EXPECT_EQ(late[0].url, "file:///y");
  EXPECT_EQ(late[0].reason, program + " found no web browser or other program to show it");
  EXPECT_TRUE(launcher.TakeLateFailures().empty());
  // Statuses that mean the page was shown, or not.
  EXPECT_EQ(XdgOpenLauncher::ExitReason("o", 0), "");
  // ExitReason takes a raw wait status, not an exit code: the exit code is in the second byte, so
  // 4 << 8 is "exited with 4", while a plain 9 is "ended by signal 9".
  EXPECT_EQ(XdgOpenLauncher::ExitReason("o", 4 << 8), "the program that o chose to show it failed");
  EXPECT_EQ(XdgOpenLauncher::ExitReason("o", 9), "o was stopped by signal 9");
}

// A desktop made in a scratch folder: its environment variables, its PATH
// folder "bin", its XDG folders and mailcap file, all empty at first.
struct ScratchDesktop {
  ScratchFolder dir{"desktop"};
  std::map<std::string, std::string> vars;
  ScratchDesktop() {
    const std::string root = dir.path.string();
    for (const char* sub : {"bin", "home", "config", "etc-xdg", "data", "share/applications"})
      std::filesystem::create_directories(dir.path / sub);
    // Each of these variables points into the scratch folder, so browsers and settings of the
    // machine running the test don't change the answer. BROWSER is left out on purpose of the
    // empty start: a case that wants it adds it.
    vars = {{"HOME", root + "/home"},         {"PATH", root + "/bin"},
            {"XDG_CONFIG_HOME", root + "/config"}, {"XDG_CONFIG_DIRS", root + "/etc-xdg"},
            {"XDG_DATA_HOME", root + "/data"},     {"XDG_DATA_DIRS", root + "/share"},
            {"MAILCAPS", root + "/mailcap"}};
  }
  // The returned function keeps a pointer to this desktop, so it must not outlive or be used after
  // a move of it. It reads vars at each call, and an unset variable gives the same empty text as
  // an empty one.
  EnvironmentLookup env() const {
    return [this](const char* name) {
      auto it = vars.find(name);
      return it == vars.end() ? std::string() : it->second;
    };
  }
  // Writing the file does not make it executable; the chmod does. The case with a plain
  // bin/firefox depends on this difference by calling dir.write directly.
  void program(const std::string& name, const std::string& script = "#!/bin/sh\nexit 0\n") const {
    dir.write("bin/" + name, script);
    ::chmod((dir.path / "bin" / name).c_str(), 0700);
  }
  bool may_show() const { return desktop_may_show_pages(env()); }
};

// Nothing shows pages on a desktop without $BROWSER, browsers, MIME
// database entries for HTML or mailcap viewers; each of them alone may.
TEST(XdgOpen, ADesktopMayShowPagesWhereXdgOpenWouldFindAProgram) {
  EXPECT_FALSE(ScratchDesktop().may_show());
  // A case changes a fresh, empty desktop through make; what names it in a failure message.
  struct Case {
    const char* what;
    std::function<void(ScratchDesktop&)> make;
    bool may;
  };
  const std::vector<Case> cases = {
      {"$BROWSER", [](ScratchDesktop& d) { d.vars["BROWSER"] = "mybrowser"; }, true},
      {"w3m on the PATH", [](ScratchDesktop& d) { d.program("w3m"); }, true},
      {"x-www-browser on the PATH", [](ScratchDesktop& d) { d.program("x-www-browser"); }, true},
      {"a file that is not executable", [](ScratchDesktop& d) { d.dir.write("bin/firefox", "x"); }, false},
      {"the user's default for HTML",
       [](ScratchDesktop& d) { d.dir.write("config/mimeapps.list", "[Default Applications]\ntext/html=b.desktop\n"); },
       true},
      {"a desktop's own list",
       [](ScratchDesktop& d) {
         // No variable here names a gnome desktop, yet its list counts. A handler for the file
         // scheme is enough too, without an entry for text/html.
         d.dir.write("etc-xdg/gnome-mimeapps.list", "[Added Associations]\nx-scheme-handler/file=f.desktop;\n");
       },
       true},
      {"the system's MIME cache",
       [](ScratchDesktop& d) {
         // The HTML entry comes second, so the search has to read past an entry for another type.
         d.dir.write("share/applications/mimeinfo.cache", "[MIME Cache]\ntext/plain=e.desktop;\ntext/html=b.desktop;\n");
       },
       true},
      {"only a removed association",
       [](ScratchDesktop& d) {
         // The section decides: the same text/html line that counts under default applications is
         // ignored under removed ones, and the section after it is empty.
         d.dir.write("config/mimeapps.list", "[Removed Associations]\ntext/html=b.desktop;\n[Default Applications]\n");
       },
       false},
      {"an empty entry and other types",
       [](ScratchDesktop& d) {
         // A text/html key without a value names no program, so the key alone must not count.
         d.dir.write("share/applications/mimeinfo.cache", "[MIME Cache]\ntext/html=\nimage/png=v.desktop;\n");
       },
       false},
      {"mailcap's HTML viewer with run-mailcap",
       [](ScratchDesktop& d) {
         // Mailcap counts only with both halves, run-mailcap on the PATH and an entry for HTML.
         // The two cases after this one each leave out one half.
         d.program("run-mailcap");
         d.dir.write("mailcap", "# viewers\ntext/html; w3m -T text/html '%s'; needsterminal\n");
       },
       true},
      {"a mailcap viewer without run-mailcap",
       [](ScratchDesktop& d) { d.dir.write("mailcap", "text/html; w3m '%s'\n"); }, false},
      {"run-mailcap without an HTML viewer",
       [](ScratchDesktop& d) {
         d.program("run-mailcap");
         d.dir.write("mailcap", "image/png; display '%s'\n");
       },
       false},
  };
  for (const Case& c : cases) {
    // A new desktop for each case keeps the files and variables of one case out of the next.
    ScratchDesktop d;
    c.make(d);
    EXPECT_EQ(d.may_show(), c.may) << c.what;
  }
}

// With no program to show the page the opener is not started (it would
// search for seconds before failing): the launch fails at once, saying why.
TEST(XdgOpen, ADesktopWithoutAnyViewerFailsAtOnce) {
  ScratchDesktop d;
  const std::string opener = (d.dir.path / "bin" / "xdg-open").string();
  d.program("xdg-open", "#!/bin/sh\nexit 3\n");
  // The check is a function asked at each launch, not an answer stored at construction; the second
  // launch below succeeds on the same object for that reason. It refers to d, which is declared
  // first and so outlives the launcher.
  XdgOpenLauncher launcher(opener, [&d] { return d.may_show(); });
  // The opener exists and could be started, so a false here can only come from the check made
  // before starting it.
  EXPECT_FALSE(launcher.LaunchURL("file:///x.htm"));
  EXPECT_EQ(launcher.LastFailure(), "this desktop has no web browser or other program to show it");
  // Once a browser is there the opener runs.
  d.program("w3m");
  EXPECT_TRUE(launcher.LaunchURL("file:///x.htm"));
}

// A small help folder with three pages and a search index, joined to a launcher and a presenter
// that record what they are asked to do. Tests read the recorded URLs, boxes and cursors instead
// of opening a browser or a window.
struct HelpObject : ::testing::Test {
  ScratchFolder dir{"object"};
  RecordingLauncher launcher;
  RecordingPresenter presenter;

  void SetUp() override {
    dir.write("ch.htm", "contents");
    dir.write("help_index.htm", "index");
    dir.write("ch_020_020_150.htm", "iota");
    HelpIndexContent c;
    // The titles carry markup and quotes to test escaping. No file "two words.htm" is written: a
    // result page lists what the index names, without needing the file.
    c.pages = {{"ch_020_020_150.htm", "⍳ Index & <list>"}, {"two words.htm", "Two\" onclick=\"x"}};
    // Each pair is a page's position in the list above and the word's weight there: "index" has
    // weight 1 in page 0 and 3 in page 1.
    c.words = {{"generator", {{0, 2}}}, {"index", {{0, 1}, {1, 3}}}};
    const std::vector<uint8_t> b = c.encode();
    dir.write("zolt_help.idx", std::string(b.begin(), b.end()));
  }
  // The file must exist: get_file_url gives nothing for a missing one, and the result is
  // dereferenced unchecked.
  std::string url(const std::string& file) { return *get_file_url((dir.path / file).string()); }
};

TEST_F(HelpObject, ShowHelpOnTopics) {
  APLHelp help(launcher, presenter, dir.path.string());
  EXPECT_EQ(help.ShowHelpOn(""), 1);
  EXPECT_EQ(help.ShowHelpOn("INDEX"), 1);
  EXPECT_EQ(help.ShowHelpOn("ch_020_020_150"), 1);
  EXPECT_EQ(help.ShowHelpOn("ch_999_999_999"), 1);  // missing: nothing shown, no message
  EXPECT_EQ(launcher.urls, (std::vector<std::string>{url("ch.htm"), url("help_index.htm"), url("ch_020_020_150.htm")}));
  EXPECT_TRUE(presenter.boxes.empty());
  // Four calls so far, four pairs: the cursor is set back to 0 after each, also after the page
  // that was missing.
  EXPECT_EQ(presenter.cursors, (std::vector<int>{10, 0, 10, 0, 10, 0, 10, 0}));
  EXPECT_EQ(help.ShowHelpOn("SEARCH"), 1);
  EXPECT_EQ(presenter.dialogs, 1);
  EXPECT_EQ(launcher.urls.size(), 3u);
  presenter.dialog_ok = false;
  // With the dialog refused, the search returns 0 and the user gets a message instead of silence.
  EXPECT_EQ(help.SearchMacintoshHelp(), 0);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].text, "Out of memory - Cannot search help index");
}

// A page that cannot be shown: the user learns where it is and why, at
// once or, for a failure that comes later, when the environment asks.
TEST_F(HelpObject, APageNotShownIsToldWithItsPlaceAndTheReason) {
  APLHelp help(launcher, presenter, dir.path.string());
  launcher.refuse = "xdg-open, which hands pages to the web browser, is not installed";
  // The result is 1 although the page was refused; the failure reaches the user through the box,
  // not through the return value.
  EXPECT_EQ(help.ShowHelpOn(""), 1);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  const std::string page = (dir.path / "ch.htm").string();
  EXPECT_EQ(presenter.boxes[0].text,
            "The help page was not shown: " + launcher.refuse + ".\r\rIt is the file " + page +
                ", which a web browser can open.");
  EXPECT_EQ(presenter.boxes[0].caption, "ZOLT Warning");
  EXPECT_EQ(presenter.cursors.back(), kHelpNormalCursor);
  launcher.refuse.clear();
  help.ShowHelpOn("ch_020_020_150");
  // A late failure carries the page's URL, yet the box has to name the file by its path.
  launcher.late = {{url("ch_020_020_150.htm"), "xdg-open found no web browser"}};
  help.ReportLateFailures();
  ASSERT_EQ(presenter.boxes.size(), 2u);
  EXPECT_NE(presenter.boxes[1].text.find("It is the file " + (dir.path / "ch_020_020_150.htm").string()),
            std::string::npos)
      << presenter.boxes[1].text;
  help.ReportLateFailures();
  EXPECT_EQ(presenter.boxes.size(), 2u);
}

// The home page is the system's own README, beside the help folder; when it
// is missing the user learns where it should be.
TEST_F(HelpObject, TheHomePageIsTheReadmeBesideTheHelp) {
  std::filesystem::create_directories(dir.path / "help");
  // The folder is given with a closing slash, and the expected place has no "help/.." in it, so
  // the path to the README has to be normalized.
  APLHelp help(launcher, presenter, (dir.path / "help").string() + "/");
  EXPECT_EQ(help.ShowHomePage(), 0);
  EXPECT_TRUE(launcher.urls.empty());
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_NE(presenter.boxes[0].text.find("It is the file " + (dir.path / "doc" / "README.html").string()),
            std::string::npos)
      << presenter.boxes[0].text;
  std::filesystem::create_directories(dir.path / "doc");
  dir.write("doc/README.html", "readme");
  EXPECT_EQ(help.ShowHomePage(), 1);
  EXPECT_EQ(launcher.urls, std::vector<std::string>{url("doc/README.html")});
  EXPECT_EQ(presenter.boxes.size(), 1u);
}

// A message box shows at most 254 characters: a long reason gives way to
// the page's place.
TEST_F(HelpObject, APageNotShownKeepsItsPlaceInTheBox) {
  APLHelp help(launcher, presenter, dir.path.string());
  // The fixed words of the full message take 78 characters; with 200 for the reason that is 278
  // before the path is even added, over the limit of 254. Both the reason and the closing hint
  // about the browser are dropped.
  launcher.refuse = std::string(200, 'r');
  EXPECT_EQ(help.ShowHelpOn(""), 1);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  const std::string page = (dir.path / "ch.htm").string();
  EXPECT_EQ(presenter.boxes[0].text, "The help page was not shown.\r\rIt is the file " + page + ".");
}

// Context help: the word at the caret (font code) gives its page, which is
// handed to the launcher as a URL.
TEST_F(HelpObject, ContextHelpOpensTheWordsPage) {
  APLHelp help(launcher, presenter, dir.path.string());
  const std::optional<HelpEntry> e = APLHelp::GetHelpIndex(font("⍳"));
  ASSERT_TRUE(e);
  help.ShowHelpOn(e->page);
  EXPECT_EQ(launcher.urls, std::vector<std::string>{url("ch_020_020_150.htm")});
}

// One search from the typed words to the HTML file. The help object lives in an inner block so
// that its destructor runs before the last check, and page is declared outside to keep the name
// until then.
TEST_F(HelpObject, SearchWritesAnEscapedPrivateResultPage) {
  std::string page;
  {
    APLHelp help(launcher, presenter, dir.path.string());
    EXPECT_EQ(help.DoSearchMacintoshHelp(font("index <b>&"), false, font("nothing")), 1);
    ASSERT_EQ(launcher.urls.size(), 1u);
    ASSERT_FALSE(help.result_pages().empty());
    page = help.result_pages().front();
    EXPECT_EQ(launcher.urls[0], *get_file_url(page));
    EXPECT_EQ(page.rfind(private_temp_folder() + "/", 0), 0u);
    // lstat looks at the entry itself and does not follow a symbolic link, so the mode checked is
    // that of a file made here. Mode 0600 keeps the user's search words from other users.
    struct stat st{};
    ASSERT_EQ(::lstat(page.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string html = read_file(page);
    const std::string folder = *get_file_url(dir.path.string());
    EXPECT_NE(html.find("<P>Documents matching <I>any</I> of these words: <FONT FACE=\"DejaVu Sans Mono\" "
                        "SIZE=\"-1\">index &lt;b&gt;&amp;</FONT></P>\n"),
              std::string::npos);
    EXPECT_NE(html.find("<P>Excluding documents containing: "), std::string::npos);
    EXPECT_NE(html.find("<P><B><I>2 matches</I></B></P>"), std::string::npos);
    // Ranked: "two words" (3 × 4) before iota (1 × 4); titles escaped, file
    // names percent-encoded.
    const size_t first = html.find("<LI><A HREF=\"" + folder + "/two%20words.htm\">");
    const size_t second = html.find("<LI><A HREF=\"" + folder + "/ch_020_020_150.htm\">");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_NE(html.find("Two&quot; onclick=&quot;x</FONT></A>&nbsp;&nbsp;<SMALL>(12)</SMALL></LI>\n"),
              std::string::npos);
    EXPECT_NE(html.find("⍳ Index &amp; &lt;list&gt;</FONT>"), std::string::npos);
    EXPECT_EQ(html.find("<list>"), std::string::npos);
    EXPECT_NE(html.find("<CENTER>[ <A HREF=\"" + folder + "/ch.htm\">Contents</A> | <A HREF=\"" + folder +
                        "/help_index.htm\">Index</A> ]</CENTER></BODY></HTML>\n"),
              std::string::npos);

    // One word, one match, nothing excluded.
    EXPECT_EQ(help.DoSearchMacintoshHelp(font("generator"), true, font("the")), 1);
    // The newest result page is at the front of the list, so this reads the second search's page.
    const std::string one = read_file(help.result_pages().front());
    EXPECT_NE(one.find("<P>Documents matching search word: <FONT"), std::string::npos);
    EXPECT_NE(one.find("<P><B><I>1 match</I></B></P>"), std::string::npos);
    // The excluded word "the" leaves no line on the page, whereas "nothing" above got one though
    // no page contains it either.
    EXPECT_EQ(one.find("Excluding"), std::string::npos);
    EXPECT_TRUE(presenter.boxes.empty());
  }
  // The help object deletes its result pages.
  EXPECT_FALSE(std::filesystem::exists(page));
}

// Five searches fail in five steps, each returning 0 and adding one box; the checks at the end
// rely on that order. One help object serves them all, so changes to the index file between
// searches have to be noticed.
TEST_F(HelpObject, SearchErrorsAreReportedInMessageBoxes) {
  APLHelp help(launcher, presenter, dir.path.string());
  EXPECT_EQ(help.DoSearchMacintoshHelp(font("the"), false, ""), 0);
  // Exclusion wins over a match: both pages that contain "index" are dropped.
  EXPECT_EQ(help.DoSearchMacintoshHelp(font("index"), false, font("index")), 0);
  // The length is given because a text built from the literal alone would end at its first zero
  // byte. Four zero bytes can be read but make no valid index; the two bytes written next are too
  // few and give a read error instead.
  dir.write("zolt_help.idx", std::string("\0\0\0\0", 4));
  EXPECT_EQ(help.DoSearchMacintoshHelp(font("index"), false, ""), 0);
  dir.write("zolt_help.idx", std::string("\0\0", 2));
  EXPECT_EQ(help.DoSearchMacintoshHelp(font("index"), false, ""), 0);
  std::filesystem::remove(dir.path / "zolt_help.idx");
  EXPECT_EQ(help.DoSearchMacintoshHelp(font("index"), false, ""), 0);
  ASSERT_EQ(presenter.boxes.size(), 5u);
  EXPECT_EQ(presenter.boxes[0].text, "No matches found");
  EXPECT_EQ(presenter.boxes[0].caption, "Searching ZOLT Help");
  EXPECT_EQ(presenter.boxes[0].flags, 257);
  EXPECT_EQ(presenter.boxes[1].text, "No matches found");
  EXPECT_EQ(presenter.boxes[2].text, "Invalid or corrupt help index file");
  EXPECT_EQ(presenter.boxes[2].caption, "ZOLT Error");
  EXPECT_EQ(presenter.boxes[2].flags, 65);
  EXPECT_EQ(presenter.boxes[3].text, "File error reading help index file");
  EXPECT_EQ(presenter.boxes[4].text, "Could not open help search index: " + (dir.path / "zolt_help.idx").string());
  EXPECT_TRUE(launcher.urls.empty());
  EXPECT_TRUE(help.result_pages().empty());
}

TEST(HelpEscape, EveryMarkupCharacter) {
  // The & that escaping itself inserts must not be escaped again, or < would become &amp;lt;. The
  // apostrophe stays as it is, so escaped text fits in attributes with double quotes, not single
  // ones.
  EXPECT_EQ(html_escaped("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c'");
  EXPECT_EQ(html_escaped("plain ⍳"), "plain ⍳");
}

}  // namespace
}  // namespace zolt
