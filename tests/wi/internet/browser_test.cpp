// The Browser object on the off-screen host, its view the fake engine's: a
// new object's readings, loads reported as onReady and onError on the
// Browser whose view made them (two in one form, one in a frame), the
// page's texts as APL reads them, history, the view following its pane,
// and names outside the table.
#include "host/host_text.h"
#include "platform/fake_web_view.h"
#include "support/tempdir.h"
#include "wi/controls/controls_kit.h"
#include "wi/internet/qwi_browser.h"
#include "wi/internet/web_browser.h"

namespace zolt::test {
namespace {

// A page text as APL sees it.
std::string apl(const std::string& utf8) {
  const IText t = internal_from_utf8(utf8);
  return chars(raw_text_image(Text(t.begin(), t.end())).data());
}

class Browser : public ControlFixture {
 protected:
  FakeWebViewSystem& web = host.FakeWebViews();

  void SetUp() override {
    ControlFixture::SetUp();
    web.AddPage("http://a.test/", {"Page A", "<html><title>Page A</title>\r\nfirst\n</html>", "first\nsecond", 1, false});
    web.AddPage("http://b.test/", {"Page B", "<p>b</p>", "bee", 1, false});
    web.AddPage("http://frames.test/", {"Frames", "<frameset/>", "", 3, false});
    open_form("F", 300, 400);
  }
  QwiBrowser* browser(const std::string& name) {
    EXPECT_EQ(make(name, "Browser"), 0);
    auto* b = static_cast<QwiBrowser*>(find(name));
    if (b) {
      EXPECT_EQ(b->AddCallback(41, text("ERR").data()), 0);
      EXPECT_EQ(b->AddCallback(42, text("READY").data()), 0);
    }
    return b;
  }
  // Pumps until the engine has nothing on its way (a generous bound).
  void settle() {
    EventRecord e;
    for (int i = 0; i < 100 && web.Pending(); ++i) host.WaitNextEvent(e, 0);
    EXPECT_FALSE(web.Pending());
    Run();
  }
  int load(QwiObj* b, const std::string& url) {
    const int rc = set(b, "load", text(url));
    settle();
    return rc;
  }
  std::string read(QwiObj* b, const std::string& property) {
    EXPECT_EQ(get(b, property), 0) << property;
    return got_text();
  }
  std::vector<int32_t> status(QwiObj* b) {
    EXPECT_EQ(get(b, "status"), 0);
    EXPECT_EQ(buffer[8], img::kBool);
    const uint32_t w = img::rd32(buffer.data() + 16);
    return {int32_t(w >> 31 & 1), int32_t(w >> 30 & 1), int32_t(w >> 29 & 1)};
  }
  using Events = std::vector<std::pair<int32_t, int32_t>>;
};

TEST_F(Browser, StartsBlankAndReadsThePageItLoaded) {
  QwiBrowser* b = browser("F.B");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(status(b), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(read_int(b, "offline"), 0);
  for (const char* p : {"text", "caption", "contents", "url"}) EXPECT_EQ(read(b, p), "") << p;

  EXPECT_EQ(set(b, "load", text("http://a.test/")), 0);
  EXPECT_EQ(status(b)[0], 1);  // loading
  settle();
  EXPECT_EQ(queued(), (Events{{42, b->event_handle}}));
  drain();
  EXPECT_EQ(read(b, "url"), apl("http://a.test/"));
  EXPECT_EQ(read(b, "caption"), apl("Page A"));
  // CR LF pairs become one CR, a lone LF stays; in the text every line end
  // is one CR.
  EXPECT_EQ(read(b, "contents"), apl("<html><title>Page A</title>\rfirst\n</html>"));
  EXPECT_EQ(read(b, "text"), apl("first\rsecond"));
  // A text longer than the result's room.
  EXPECT_EQ(b->GetProperty(number("contents"), buffer.data(), 30), 4);

  // One onReady for each frame that finishes.
  EXPECT_EQ(load(b, "http://frames.test/"), 0);
  EXPECT_EQ(queued(), (Events{{42, b->event_handle}, {42, b->event_handle}, {42, b->event_handle}}));
  drain();
}

TEST_F(Browser, GoesBackAndForwardAndReportsABadAddress) {
  QwiBrowser* b = browser("F.B");
  EXPECT_EQ(get(b, "back"), 0);  // nowhere to go: nothing
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(load(b, "http://a.test/"), 0);
  EXPECT_EQ(load(b, "http://b.test/"), 0);
  EXPECT_EQ(status(b), (std::vector<int32_t>{0, 1, 0}));
  drain();
  EXPECT_EQ(get(b, "back"), 0);
  settle();
  EXPECT_EQ(read(b, "url"), apl("http://a.test/"));
  EXPECT_EQ(status(b), (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(get(b, "forward"), 0);
  settle();
  EXPECT_EQ(read(b, "text"), apl("bee"));
  EXPECT_EQ(get(b, "refresh"), 0);
  settle();
  EXPECT_EQ(queued().size(), 3u);
  drain();

  EXPECT_EQ(load(b, "http://nowhere.invalid/"), 0);
  ASSERT_FALSE(queued().empty());
  EXPECT_EQ(queued().back(), std::make_pair(41, b->event_handle));
  drain();
  // Not text: the reader's error.
  EXPECT_EQ(set(b, "load", V({1, 2})), 12);
  EXPECT_EQ(set(b, "load", text(std::string(1000, 'a'))), 20);
}

TEST_F(Browser, EachViewReportsToItsOwnBrowserInAFormOrAFrame) {
  QwiBrowser* first = browser("F.B1");
  QwiBrowser* second = browser("F.B2");
  ASSERT_EQ(make("F.R", "Frame"), 0);
  QwiBrowser* framed = browser("F.R.B");
  ASSERT_EQ(web.views().size(), 3u);
  EXPECT_EQ(load(second, "http://a.test/"), 0);
  EXPECT_EQ(queued(), (Events{{42, second->event_handle}}));
  drain();
  EXPECT_EQ(load(framed, "http://nowhere.invalid/"), 0);
  ASSERT_FALSE(queued().empty());
  for (const auto& [event, handle] : queued()) EXPECT_EQ(handle, framed->event_handle);
  drain();
  EXPECT_EQ(load(first, "http://b.test/"), 0);
  EXPECT_EQ(queued(), (Events{{42, first->event_handle}}));
  EXPECT_EQ(read(second, "url"), apl("http://a.test/"));
  EXPECT_EQ(read(first, "url"), apl("http://b.test/"));
}

TEST_F(Browser, TheViewFollowsItsPaneAndGoesWithIt) {
  QwiBrowser* b = browser("F.B");
  ASSERT_EQ(web.views().size(), 1u);
  FakeWebView* v = web.views().front();
  Rect pane{};
  b->browser()->CalcPortFrameRect(pane);
  EXPECT_TRUE(EqualRect(v->frame(), pane));
  EXPECT_TRUE(v->visible());
  EXPECT_EQ(set(b, "where", V({10, 20})), 0);
  EXPECT_EQ(set(b, "size", V({50, 60})), 0);
  b->browser()->CalcPortFrameRect(pane);
  EXPECT_TRUE(EqualRect(v->frame(), pane));
  EXPECT_NE(pane.left, 0);
  EXPECT_EQ(set(b, "visible", I(0)), 0);
  EXPECT_FALSE(v->visible());
  EXPECT_EQ(set(b, "visible", I(1)), 0);
  EXPECT_TRUE(v->visible());

  EXPECT_EQ(set(b, "offline", I(1)), 0);
  EXPECT_EQ(read_int(b, "offline"), 1);
  EXPECT_NE(set(b, "offline", I(2)), 0);
  EXPECT_EQ(read_int(b, "offline"), 1);
  // A name outside the property table, set or read.
  EXPECT_EQ(b->SetNamedProperty(-1, I(1).data(), "nosuchname"), 12);
  EXPECT_EQ(b->GetNamedProperty(-1, buffer.data(), int32_t(buffer.size()), "nosuchname"), 12);
  // Only inside a form.
  EXPECT_EQ(make("B", "Browser"), 12);

  b->DeleteYourself();
  EXPECT_TRUE(web.views().empty());
}

TEST_F(Browser, PrintsThroughThePrintDialog) {
  TempDir tmp;
  QwiBrowser* b = browser("F.B");
  EXPECT_EQ(load(b, "http://b.test/"), 0);
  host.hasPrinters = true;
  // Cancelled: nothing printed, and no error.
  EXPECT_EQ(get(b, "print"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(host.printDialogs, 1);
  EXPECT_TRUE(host.printedJobs.empty());
  host.ScriptPrintDialog(OffscreenHost::PrintAnswer{std::nullopt, tmp.file("page.pdf")});
  EXPECT_EQ(get(b, "print"), 0);
  ASSERT_EQ(host.printedJobs.size(), 1u);
  EXPECT_EQ(host.printedJobs[0].title, "Page B");
}

TEST_F(Browser, CopiesTheSelectionByItsMethodAndByTheCopyCommandOnceClicked) {
  QwiBrowser* b = browser("F.B");
  QwiBrowser* other = browser("F.C");
  EXPECT_EQ(load(b, "http://a.test/"), 0);
  FakeWebView* v = web.views().front();
  v->SetSelection("sec");
  EXPECT_EQ(get(b, "copy"), 0);
  EXPECT_EQ(get(&sys, "text"), 0);
  EXPECT_EQ(got_text(), apl("sec"));

  // A click in the page makes its Browser the target of the commands; Copy
  // is enabled while the page has a selection.
  MWebBrowser* control = b->browser();
  EXPECT_FALSE(control->IsTarget());
  v->Click();
  settle();
  EXPECT_TRUE(control->IsTarget());
  EXPECT_FALSE(other->browser()->IsTarget());
  bool enabled = false, marks = false;
  uint16_t mark = 0;
  control->ProcessCommandStatus(cmd_Copy, enabled, marks, mark, nullptr);
  EXPECT_TRUE(enabled);
  v->SetSelection("first");
  EXPECT_TRUE(control->ProcessCommand(cmd_Copy));
  EXPECT_EQ(get(&sys, "text"), 0);
  EXPECT_EQ(got_text(), apl("first"));
  v->SetSelection("");
  control->ProcessCommandStatus(cmd_Copy, enabled, marks, mark, nullptr);
  EXPECT_FALSE(enabled);
}

}  // namespace
}  // namespace zolt::test
