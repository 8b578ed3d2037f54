// The web view bridge on the off-screen host: the fake engine behind it
// reports loads in steps as the host pumps, each report to the view that
// made it (two views in one window included), with texts, status, history,
// stop and reload, pages of HTML files, and printing through the print
// dialog or to a PDF file.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/fake_web_view.h"
#include "platform/offscreen_host.h"
#include "support/tempdir.h"

namespace zolt {
namespace {

using E = WebViewEvent;

// Runs web views against an engine that only queues its reports, so a test decides when they
// arrive. A test attaches a view whose handler appends to a vector, starts a load or an action,
// pumps with Settle() and compares the vector with what GetText and GetStatus answer. The host
// must be declared before the window and `web`, since `web` refers into it and the window is made
// by it. The constructor makes the host current before creating the window, and registers pages by
// URL for the loads to find.
struct WebViews : ::testing::Test {
  OffscreenHost host;
  std::unique_ptr<HostWindow> window;
  FakeWebViewSystem& web = host.FakeWebViews();

  WebViews() {
    SetCurrentHost(&host);
    WindowSpec spec;
    spec.bounds = MakeRect(50, 50, 650, 450);
    spec.visible = true;
    window = host.NewWindow(spec);
    // The fields after the URL are the title, the HTML, the text, how many finished reports a load
    // makes, and whether the load fails.
    web.AddPage("http://a.test/", {"Page A", "<html><title>Page A</title>\r\nfirst\n</html>", "first", 1, false});
    web.AddPage("http://b.test/", {"Page B", "<p>second</p>", "second\nline", 1, false});
    web.AddPage("http://frames.test/", {"Frames", "<frameset/>", "", 3, false});
    web.AddPage("http://fails.test/", {"", "", "", 1, true});
  }
  ~WebViews() override { SetCurrentHost(nullptr); }

  // A view whose reports are kept in `seen`.
  std::unique_ptr<WebView> Attach(std::vector<E>& seen, Rect frame = MakeRect(10, 10, 210, 110)) {
    EXPECT_TRUE(host.WebViews()->Initialise());
    auto v = host.WebViews()->AttachBrowserToWindow(*window, frame);
    // The handler holds `seen` by reference, so the vector must outlive the view; tests declare it
    // first. A null view is passed back for the caller to check.
    if (v) v->onEvent = [&seen](E e) { seen.push_back(e); };
    return v;
  }
  // Lets the host pump until nothing is on its way (a generous bound).
  void Settle() {
    EventRecord e;
    // Events taken here are dropped, since only the pumping matters. The limit turns a queue that
    // never drains into a failed check below instead of a hang.
    for (int i = 0; i < 100 && web.Pending(); ++i) host.WaitNextEvent(e, 0);
    EXPECT_FALSE(web.Pending());
  }
  // A refused text fails the test under its key, but the string still comes back, so the caller's
  // own comparison runs too. The default room is larger than the texts read through it.
  static std::string TextOf(WebView& v, const char* key, size_t size = 1000) {
    std::string t;
    EXPECT_EQ(v.GetText(key, t, size), 0) << key;
    return t;
  }
};

TEST_F(WebViews, ALoadIsReportedInStepsAsTheHostPumps) {
  std::vector<E> seen;
  auto v = Attach(seen);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->GetStatus("Loading"), 0);
  EXPECT_EQ(TextOf(*v, "URL"), "");
  v->LoadURL("http://a.test/");
  // Nothing before the host pumps.
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(v->GetStatus("Loading"), 1);
  EXPECT_EQ(v->GetStatus("L"), 1);
  Settle();
  // An ordinary load makes exactly these four reports; other tests count on that number.
  EXPECT_EQ(seen, (std::vector<E>{E::kStarted, E::kCommitted, E::kTitle, E::kFinished}));
  EXPECT_EQ(v->GetStatus("Loading"), 0);
  EXPECT_EQ(TextOf(*v, "Caption"), "Page A");
  EXPECT_EQ(TextOf(*v, "HTML"), "<html><title>Page A</title>\r\nfirst\n</html>");
  EXPECT_EQ(TextOf(*v, "Text"), "first");
  EXPECT_EQ(TextOf(*v, "URL"), "http://a.test/");
  EXPECT_EQ(TextOf(*v, "url"), "http://a.test/");  // the first letter counts, in any case
  // An unknown key is no error: the result is still 0, which TextOf checks, and the text is empty.
  EXPECT_EQ(TextOf(*v, "Nothing"), "");
  EXPECT_EQ(v->GetStatus("Zebra"), 0);
}

TEST_F(WebViews, ATextAsLongAsTheRoomOrLongerIsRefused) {
  std::vector<E> seen;
  auto v = Attach(seen);
  v->LoadURL("http://a.test/");
  Settle();
  // Starts filled, to show that a refusal empties the caller's string instead of leaving the old
  // text in it.
  std::string t = "left over";
  EXPECT_EQ(v->GetText("Caption", t, 6), kWebTextTooLong);  // "Page A" is 6 characters
  EXPECT_EQ(t, "");
  EXPECT_EQ(v->GetText("Caption", t, 7), 0);
  EXPECT_EQ(t, "Page A");
  // Characters, not bytes.
  web.AddPage("http://u.test/", {"\xE2\x8D\xB3\xE2\x8D\xB4", "", "", 1, false});
  v->LoadURL("http://u.test/");
  Settle();
  // The title is two characters of three bytes each. Room for 3 is enough although it takes six
  // bytes, while room for 2 only equals the length and is refused.
  EXPECT_EQ(v->GetText("C", t, 3), 0);
  EXPECT_EQ(v->GetText("C", t, 2), kWebTextTooLong);
}

TEST_F(WebViews, TwoViewsInOneWindowEachHearTheirOwnReports) {
  std::vector<E> first, second;
  auto a = Attach(first, MakeRect(0, 0, 300, 200));
  auto b = Attach(second, MakeRect(300, 0, 600, 200));
  ASSERT_TRUE(a && b);
  a->LoadURL("http://a.test/");
  Settle();
  EXPECT_EQ(first.size(), 4u);
  EXPECT_TRUE(second.empty());
  b->LoadURL("http://fails.test/");
  Settle();
  EXPECT_EQ(first.size(), 4u);
  EXPECT_EQ(second, (std::vector<E>{E::kStarted, E::kFailed}));
  // Interleaved.
  first.clear();
  second.clear();
  // Both loads are queued before any pump. Only each view's last report is checked, so the order
  // between the two views is left open.
  a->LoadURL("http://b.test/");
  b->LoadURL("http://a.test/");
  Settle();
  EXPECT_EQ(first.back(), E::kFinished);
  EXPECT_EQ(second.back(), E::kFinished);
  EXPECT_EQ(TextOf(*a, "Caption"), "Page B");
  EXPECT_EQ(TextOf(*b, "Caption"), "Page A");
}

TEST_F(WebViews, FailuresAreReportedAndChangeNothing) {
  std::vector<E> seen;
  auto v = Attach(seen);
  v->LoadURL("http://a.test/");
  Settle();
  struct Case {
    const char* url;
    std::vector<E> reports;
  };
  // The first three addresses are turned down before a load begins, so no kStarted comes; the
  // other three begin and then fail. The page loaded beforehand must remain the current one with
  // nothing behind it.
  const Case cases[] = {
      {"not a url", {E::kFailed}},
      {"127.0.0.1:80/", {E::kFailed}},
      {"", {E::kFailed}},
      {"http://nowhere.invalid/", {E::kStarted, E::kFailed}},
      {"http://fails.test/", {E::kStarted, E::kFailed}},
      {"file:///no/such/file.html", {E::kStarted, E::kFailed}},
  };
  for (const Case& c : cases) {
    seen.clear();
    v->LoadURL(c.url);
    Settle();
    EXPECT_EQ(seen, c.reports) << c.url;
    EXPECT_EQ(v->GetStatus("Loading"), 0) << c.url;
    EXPECT_EQ(TextOf(*v, "URL"), "http://a.test/") << c.url;
    EXPECT_EQ(v->GetStatus("Back"), 0) << c.url;
  }
}

TEST_F(WebViews, HistoryGoesBackAndForward) {
  std::vector<E> seen;
  auto v = Attach(seen);
  // Going back with nowhere to go does nothing.
  v->DoAction("Back");
  EXPECT_FALSE(web.Pending());
  v->LoadURL("http://a.test/");
  Settle();
  v->LoadURL("http://b.test/");
  Settle();
  EXPECT_EQ(v->GetStatus("Back"), 1);
  EXPECT_EQ(v->GetStatus("Forward"), 0);
  seen.clear();
  v->DoAction("Back");
  Settle();
  EXPECT_EQ(seen.back(), E::kFinished);
  EXPECT_EQ(TextOf(*v, "URL"), "http://a.test/");
  EXPECT_EQ(v->GetStatus("Back"), 0);
  EXPECT_EQ(v->GetStatus("Forward"), 1);
  v->DoAction("Forward");
  Settle();
  EXPECT_EQ(TextOf(*v, "URL"), "http://b.test/");
  // A new load after going back drops what was ahead.
  v->DoAction("Back");
  Settle();
  // The history was a, b with a current. This load makes it a, frames: nothing lies ahead, and
  // Back still leads to a.
  v->LoadURL("http://frames.test/");
  Settle();
  EXPECT_EQ(v->GetStatus("Forward"), 0);
  EXPECT_EQ(v->GetStatus("Back"), 1);
}

TEST_F(WebViews, FramesStopAndReload) {
  std::vector<E> seen;
  auto v = Attach(seen);
  v->LoadURL("http://frames.test/");
  Settle();
  // One load can finish several times, once for each of the three this page was registered with,
  // so a single kFinished need not be the last.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), E::kFinished), 3);
  // Stopping a load on its way reports it failed.
  seen.clear();
  v->LoadURL("http://a.test/");
  // Nothing has been pumped yet, so the stop also discards the load's queued kStarted and kFailed
  // is the only report.
  v->DoAction("Abort");
  Settle();
  EXPECT_EQ(seen, (std::vector<E>{E::kFailed}));
  EXPECT_EQ(TextOf(*v, "URL"), "http://frames.test/");
  // Stopping nothing reports nothing.
  v->DoAction("Abort");
  EXPECT_FALSE(web.Pending());
  seen.clear();
  v->DoAction("Reload");
  Settle();
  EXPECT_EQ(seen.front(), E::kStarted);
  EXPECT_EQ(seen.back(), E::kFinished);
  EXPECT_EQ(v->GetStatus("Back"), 0);  // a reload is no new history entry
}

TEST_F(WebViews, ReadingTheTextDropsTheSelection) {
  std::vector<E> seen;
  auto v = Attach(seen);
  v->LoadURL("http://b.test/");
  Settle();
  auto* fake = web.views().front();
  fake->SetSelection("sec");
  EXPECT_EQ(TextOf(*v, "Selection"), "sec");
  EXPECT_EQ(TextOf(*v, "Text"), "second\nline");
  EXPECT_EQ(TextOf(*v, "Selection"), "");
  // The user's click and any report the test plays come on the next pump.
  fake->Click();
  fake->Script(E::kIcon);
  // Both calls above only queue, so the load's last report is still the newest one.
  EXPECT_TRUE(seen.back() == E::kFinished);
  Settle();
  EXPECT_EQ(seen[seen.size() - 2], E::kMouseDown);
  EXPECT_EQ(seen.back(), E::kIcon);
}

TEST_F(WebViews, AReportThatLoadsAgainWaitsForTheNextPump) {
  std::vector<E> seen;
  auto v = Attach(seen);
  bool again = true;
  // Replaces the handler Attach set, so it has to record the reports itself. Without `again`, each
  // finished load would start another and the queue would never drain.
  v->onEvent = [&](E e) {
    seen.push_back(e);
    if (e == E::kFinished && again) {
      again = false;
      v->LoadURL("http://b.test/");
    }
  };
  v->LoadURL("http://a.test/");
  // Calls Deliver directly because Settle would run both loads through and hide the boundary. The
  // first call returns 4 and leaves the nested load's reports for the second, which returns 4
  // more.
  EXPECT_EQ(web.Deliver(), 4);
  EXPECT_TRUE(web.Pending());
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(web.Deliver(), 4);
  EXPECT_EQ(TextOf(*v, "URL"), "http://b.test/");
}

TEST_F(WebViews, TheViewKeepsItsFrameAndVisibilityAndLeavesWithItsControl) {
  std::vector<E> seen;
  auto v = Attach(seen, MakeRect(5, 6, 105, 56));
  auto* fake = web.views().front();
  EXPECT_EQ(&fake->window(), window.get());
  EXPECT_TRUE(EqualRect(fake->frame(), MakeRect(5, 6, 105, 56)));
  EXPECT_TRUE(fake->visible());
  v->Resize(MakeRect(0, 0, 50, 50));
  v->SetVisible(false);
  EXPECT_TRUE(EqualRect(fake->frame(), MakeRect(0, 0, 50, 50)));
  EXPECT_FALSE(fake->visible());
  v->LoadURL("http://a.test/");
  // Destroyed with a load still queued: its reports must go with it, or a later pump would call a
  // handler of a view that is gone. `fake` must not be used after this.
  v.reset();
  EXPECT_TRUE(web.views().empty());
  EXPECT_FALSE(web.Pending());
  // Without an engine no view is made.
  web.available = false;
  EXPECT_FALSE(host.WebViews()->Initialise());
  // Called on the host itself, since the fixture's Attach expects Initialise to succeed.
  EXPECT_EQ(host.WebViews()->AttachBrowserToWindow(*window, MakeRect(0, 0, 10, 10)), nullptr);
}

TEST_F(WebViews, FileUrlsShowTheirHtmlFiles) {
  test::TempDir tmp;
  const std::string path = tmp.file("my page.html");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // load reads it.
  std::ofstream(path) << "<html><head><title> Fish &amp; Chips </title><style>p{}</style>"
                         "<script>var x = '<b>';</script></head>\n<body><h1>Menu</h1>"
                         "<p>Cod &lt;fried&gt;   &#x2374; &#9035;</p><!-- <p>hidden</p> --><ul><li>one<li>two</ul>"
                         "</body></html>";
  std::vector<E> seen;
  auto v = Attach(seen);
  // The %20 has to be decoded to a space to find "my page.html".
  v->LoadURL("file://" + tmp.path() + "/my%20page.html");
  Settle();
  EXPECT_EQ(seen.back(), E::kFinished);
  EXPECT_EQ(TextOf(*v, "Caption"), "Fish & Chips");
  // Headings and paragraphs are set apart by a blank line, list items by one line break, and runs
  // of spaces shrink to one. Style, script and comment leave nothing. References work in hex and
  // decimal: 9035 is U+234B, the bytes E2 8D 8B.
  EXPECT_EQ(TextOf(*v, "Text"), "Menu\n\nCod <fried> \xE2\x8D\xB4 \xE2\x8D\x8B\n\none\ntwo");
  v->LoadURL("about:blank");
  Settle();
  EXPECT_EQ(TextOf(*v, "Text"), "");
  EXPECT_EQ(TextOf(*v, "URL"), "about:blank");
}

TEST_F(WebViews, PagesPrintThroughTheDialogOrToAFile) {
  test::TempDir tmp;
  std::vector<E> seen;
  auto v = Attach(seen);
  v->LoadURL("http://b.test/");
  Settle();
  // Cancelled: nothing.
  host.hasPrinters = true;
  // No answer has been scripted, so the dialog counts as shown but yields no job.
  v->DoAction("Print");
  EXPECT_EQ(host.printDialogs, 1);
  EXPECT_TRUE(host.printedJobs.empty());
  // Confirmed, to a PDF file the dialog named.
  host.ScriptPrintDialog(OffscreenHost::PrintAnswer{std::nullopt, tmp.file("dialog.pdf")});
  v->DoAction("Print");
  // Stops the test here if there is no job, as the lines below index the first one.
  ASSERT_EQ(host.printedJobs.size(), 1u);
  EXPECT_EQ(host.printedJobs[0].title, "Page B");
  EXPECT_EQ(host.printedJobs[0].pages, 1);
  // Without a dialog, straight to a file.
  const std::string pdf = tmp.file("page.pdf");
  EXPECT_TRUE(v->PrintToFile(pdf));
  std::ifstream in(pdf, std::ios::binary);
  std::string head(4, '\0');
  in.read(head.data(), 4);
  EXPECT_EQ(head, "%PDF");
  // The missing folder is not created; the call reports failure.
  EXPECT_FALSE(v->PrintToFile(tmp.file("no/such/folder.pdf")));
}

TEST(WebViewPages, AnyHtmlGivesAPageWithoutHarm) {
  // The fixed seed and plain remainders give the same pages on every run, so a failing round can
  // be repeated.
  std::mt19937 random(83);
  // Includes tags and references cut short, numbers that are no character (99999999 is past the
  // last code point, D800 is a surrogate) and bytes that are not valid UTF-8.
  const std::string pieces[] = {"<", ">", "</", "<title>", "</title>", "<script>", "</script", "<!--", "-->",
                                "&", ";", "&#", "&#x", "&amp;", "&#99999999;", "&#xD800;", "<p>", "<br>",
                                "x", " ", "\n", "\xE2\x8D", "\xFF", "<body", "<head>", "9", "&nbsp"};
  for (int round = 0; round < 2000; ++round) {
    std::string html;
    // From 0 to 39 pieces, so an empty page comes up too.
    const int n = int(random() % 40);
    for (int i = 0; i < n; ++i) html += pieces[random() % std::size(pieces)];
    FakeWebViewSystem::Page page;
    ASSERT_TRUE(FakeWebViewSystem::PageOfHtml(html, page));
    // Text may outgrow its source only within this bound: 3 bytes of HTML allow at most 16 bytes
    // of text.
    EXPECT_LE(page.text.size(), 4 * html.size() + 4);
    EXPECT_EQ(page.html, html);
  }
}

}  // namespace
}  // namespace zolt
