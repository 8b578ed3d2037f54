// The Browser object end to end on a real X server: an APL script run by
// zolt shows a form with a Browser (WebKitGTK's view) and loads pages from
// a loopback HTTP server of the test's own (127.0.0.1 only). onReady runs
// the APL callback, "text" reads the page, "back" returns to the first page;
// an address WebKit refuses to fetch (a port it keeps closed) and one where
// nothing listens raise onError, not onReady. Skipped only when Xvfb cannot
// start; in CI (CI set) that is a failure.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "net/net_testkit.h"
#include "support/xvfbkit.h"

namespace {

namespace xv = zolt::xvfb;

const char* const kOne = "<html><head><title>First</title></head><body><p>first page text</p></body></html>";
const char* const kTwo = "<html><head><title>Second</title></head><body>second page</body></html>";

std::string reply(const std::string& request, int) {
  auto page = [](const char* body) {
    return "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           std::to_string(std::strlen(body)) + "\r\n\r\n" + body;
  };
  if (request.rfind("GET /one ", 0) == 0) return page(kOne);
  if (request.rfind("GET /two ", 0) == 0) return page(kTwo);
  return "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
}

// The script: each onReady takes the next step, the third loads the
// refused address (a fourth would end it); the first onError loads the
// address where nothing listens, the second ends it.
std::string script(const std::string& base, const std::string& refused, const std::string& bad) {
  return "'F' ⎕WI 'New' 'Form' ('caption' 'BrowserWin') ('size' (300 400))\n"
         "N←0 ⋄ E←0\n"
         "Z←⎕FX 'STEP' 'N←N+1' '⎕←''READY '',(⍕N),'' '',''F.B'' ⎕WI ''url''' '→(N≠1)/L2' "
         "'⎕←''TEXT '',''F.B'' ⎕WI ''text''' "
         "'''F.B'' ⎕WI ''load'' ''" + base + "/two''' '→0' "
         "'L2:→(N≠2)/L3' '''F.B'' ⎕WI ''back''' '→0' "
         "'L3:→(N≠3)/L4' '''F.B'' ⎕WI ''load'' ''" + refused + "''' '→0' "
         "'L4:''F'' ⎕WI ''Delete'''\n"
         "Z←⎕FX 'FAILED' 'E←E+1' '⎕←''ERROR '',⍕E' '→(E≠1)/L2' "
         "'''F.B'' ⎕WI ''load'' ''" + bad + "''' '→0' "
         "'L2:''F'' ⎕WI ''Delete'''\n"
         "'F.B' ⎕WI 'New' 'Browser' ('where' (0 0 280 380)) ('onReady' 'STEP') ('onError' 'FAILED')\n"
         "'F.B' ⎕WI 'load' '" + base + "/one'\n"
         "Z←⎕WE 'F'\n"
         "'SCRIPT DONE'\n"
         ")OFF\n";
}

TEST(XvfbBrowser, PagesFromALoopbackServerReachAplThroughTheRealWebView) {
  ZOLT_XVFB_SKIP_IF(!xv::have_program("Xvfb"), "Xvfb is not installed");
  xv::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  zolt::test::HttpTestServer http(reply, false);
  const std::string base = "http://127.0.0.1:" + std::to_string(http.port());
  const std::string bad = "http://127.0.0.1:" + std::to_string(zolt::test::unused_port()) + "/";
  // Port 1 is one that WebKit refuses to fetch from.
  const std::string refused = "http://127.0.0.1:1/";
  const std::string path = tmp.path() + "/browser.apl";
  // On a display the session outlives its input file: the script ends it.
  std::ofstream(path) << script(base, refused, bad) << "\n)OFF\n";

  xv::Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  std::vector<std::string> env = server.env();
  for (const std::string& e : xv::private_home(tmp.path())) env.push_back(e);
  env.push_back("ZOLT_TEST_DUMP=" + tmp.path() + "/dump.txt");
  const std::string errors = tmp.path() + "/stderr.txt";
  xv::Child zolt({"sh", "-c", "exec \"$0\" \"$1\" 2>\"$2\"", ZOLT_APP, path, errors}, env, false);
  ASSERT_TRUE(zolt.started());
  // WebKit's first start can be slow: a generous bound.
  xv::wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "the script did not end\n" << xv::read_text(errors);
  const std::string session = xv::read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(session.find("READY 1 " + base + "/one"), std::string::npos) << session;
  EXPECT_NE(session.find("TEXT first page text"), std::string::npos) << session;
  EXPECT_NE(session.find("READY 2 " + base + "/two"), std::string::npos) << session;
  EXPECT_NE(session.find("READY 3 " + base + "/one"), std::string::npos) << session;
  EXPECT_EQ(session.find("READY 4"), std::string::npos) << "a refused address is not ready\n" << session;
  EXPECT_NE(session.find("\nERROR 1\n"), std::string::npos) << session;
  EXPECT_NE(session.find("\nERROR 2\n"), std::string::npos) << session;
  EXPECT_NE(session.find("\nSCRIPT DONE\n"), std::string::npos) << session;
  const std::vector<std::string> asked = http.requests();
  EXPECT_GE(asked.size(), 2u);
}

}  // namespace
