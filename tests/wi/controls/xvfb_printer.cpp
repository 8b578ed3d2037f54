// End to end on a real X server with a window manager (openbox), as on a
// desktop without a printer (Debian without CUPS): the Printer help page's
// example, typed into zolt's session, shows what the page shows, with no
// error, and its printout is the PDF file in library 0 that zolt-term and
// zolt -offscreen write. GTK is given its file printer only (its settings
// file names no other print back end), so that no printer is to be had
// whether CUPS is installed here or not. Skipped only when Xvfb or openbox
// cannot start; in CI (CI set) that is a failure.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/xvfbkit.h"
#include "wi/xvfb_wikit.h"

namespace zolt::test {
namespace {

namespace xv = zolt::xvfb;

std::string unescape(std::string s) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, text] : kEntities)
    for (size_t at = 0; (at = s.find(entity, at)) != std::string::npos; at += std::strlen(text))
      s.replace(at, std::strlen(entity), text);
  return s;
}

// A help page's example: the lines typed (inside <kbd>) and the whole
// session as the page shows it, line by line.
struct Example {
  std::vector<std::string> typed, session;
};
Example example_of(const std::string& page) {
  Example e;
  const std::string text = xv::read_text(page);
  std::smatch block;
  if (!std::regex_search(text, block, std::regex(R"(<pre class="example">\n?([\s\S]*?)</pre>)"))) return e;
  const std::string body = block[1];
  const std::regex kbd(R"(<kbd>([\s\S]*?)</kbd>)");
  for (std::sregex_iterator k(body.begin(), body.end(), kbd), end; k != end; ++k) e.typed.push_back(unescape((*k)[1]));
  std::istringstream lines(unescape(std::regex_replace(body, std::regex("<[^>]*>"), "")));
  for (std::string line; std::getline(lines, line);) e.session.push_back(line);
  return e;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(XvfbPrinter, ThePrinterPagesExampleWritesItsPdfOnADesktopWithoutAPrinter) {
  ZOLT_XVFB_SKIP_IF(!xv::have_program("Xvfb"), "Xvfb is not installed");
  ZOLT_XVFB_SKIP_IF(!xv::have_program("openbox"), "openbox is not installed");
  const Example example = example_of(PRINTER_PAGE);
  ASSERT_FALSE(example.typed.empty()) << "no example on " << PRINTER_PAGE;
  xv::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  xv::Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  xv::WindowManager wm(server, tmp.path());
  ASSERT_TRUE(wm.running()) << "the window manager did not start";
  std::vector<std::string> env = ScriptEnv(server, tmp.path());
  // GTK's print back ends: the file printer only.
  std::filesystem::create_directories(tmp.path() + "/config/gtk-3.0");
  std::ofstream(tmp.path() + "/config/gtk-3.0/settings.ini") << "[Settings]\ngtk-print-backends=file\n";
  const std::string script = tmp.path() + "/example.apl", errors = tmp.path() + "/stderr.txt";
  {
    std::ofstream out(script);
    for (const std::string& line : example.typed) out << line << '\n';
  }
  xv::Child zolt = StartScript(script, errors, env);
  ASSERT_TRUE(zolt.started());
  xv::wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "the example did not end\n" << xv::read_text(errors);

  // The session shows the example as the page does, from its first line on.
  std::vector<std::string> session;
  {
    std::istringstream dump(xv::read_text(tmp.path() + "/dump.txt"));
    for (std::string line; std::getline(dump, line);) session.push_back(trimmed(line));
  }
  std::string shown;
  for (const std::string& line : session) shown += line + "\n";
  const auto first = std::find(session.begin(), session.end(), trimmed(example.session.front()));
  ASSERT_NE(first, session.end()) << shown;
  ASSERT_GE(size_t(session.end() - first), example.session.size()) << shown;
  for (size_t i = 0; i < example.session.size(); ++i)
    EXPECT_EQ(first[long(i)], trimmed(example.session[i])) << "line " << i + 1 << " of the example\n" << shown;
  EXPECT_EQ(shown.find("ERROR"), std::string::npos) << shown;

  const std::string pdf = tmp.path() + "/docs/ZOLT Print.pdf";
  ASSERT_TRUE(std::filesystem::exists(pdf)) << shown << xv::read_text(errors);
  const std::string text = tmp.path() + "/print.txt";
  ASSERT_EQ(std::system(("pdftotext '" + pdf + "' '" + text + "'").c_str()), 0);
  EXPECT_NE(xv::read_text(text).find("Half an inch from the corner"), std::string::npos) << xv::read_text(text);
}

}  // namespace
}  // namespace zolt::test
