// End to end on a real X server with a window manager (openbox), as on a
// desktop without a printer (Debian without CUPS): the Printer help page's
// example, typed into zolt's session, shows what the page shows, with no
// error, and its printout is the PDF file in library 0 that zolt-term and
// zolt -offscreen write; a chart printed through its own Print dialog, then
// a Printer job and a ⎕HC copy, each a file of its own. GTK is given its
// file printer only (its settings file names no other print back end), so
// that no printer is to be had whether CUPS is installed here or not.
// Skipped only when Xvfb or openbox cannot start; in CI (CI set) that is a
// failure.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "support/xvfbkit.h"
#include "support/x_frame.h"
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

// The environment of a zolt run on a desktop without a printer: its home
// in `dir` with library 0 its Documents folder, GTK's file printer its only
// printer.
std::vector<std::string> PrinterlessEnv(const xv::Server& server, const std::string& dir) {
  std::vector<std::string> env = ScriptEnv(server, dir);
  for (std::string& e : env)
    if (e.starts_with("XDG_DOCUMENTS_DIR=")) e = "XDG_DOCUMENTS_DIR=" + dir + "/Documents";
  std::filesystem::create_directories(dir + "/config/gtk-3.0");
  std::ofstream(dir + "/config/gtk-3.0/settings.ini") << "[Settings]\ngtk-print-backends=file\n";
  return env;
}

// The text of a PDF file (pdftotext).
std::string pdf_text(const std::string& pdf, const std::string& folder) {
  const std::string text = folder + "/pdf.txt";
  if (std::system(("pdftotext '" + pdf + "' '" + text + "'").c_str()) != 0) return "(pdftotext failed)";
  return xv::read_text(text);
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
  std::vector<std::string> env = PrinterlessEnv(server, tmp.path());
  const std::string script = tmp.path() + "/example.apl", errors = tmp.path() + "/stderr.txt";
  {
    std::ofstream out(script);
    for (const std::string& line : example.typed) out << line << '\n';
  }
  xv::Child zolt = StartScript(script, errors, env);
  ASSERT_TRUE(zolt.started());
  xv::wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "the example did not end\n" << xv::read_text(errors);

  // The session shows the example as the page does, from its first line on
  // (the home folder written "~", as the page writes it).
  std::vector<std::string> session;
  {
    std::istringstream dump(xv::read_text(tmp.path() + "/dump.txt"));
    for (std::string line; std::getline(dump, line);) {
      for (size_t at; (at = line.find(tmp.path() + "/")) != std::string::npos;) line.replace(at, tmp.path().size(), "~");
      session.push_back(trimmed(line));
    }
  }
  std::string shown;
  for (const std::string& line : session) shown += line + "\n";
  const auto first = std::find(session.begin(), session.end(), trimmed(example.session.front()));
  ASSERT_NE(first, session.end()) << shown;
  ASSERT_GE(size_t(session.end() - first), example.session.size()) << shown;
  for (size_t i = 0; i < example.session.size(); ++i)
    EXPECT_EQ(first[long(i)], trimmed(example.session[i])) << "line " << i + 1 << " of the example\n" << shown;
  EXPECT_EQ(shown.find("ERROR"), std::string::npos) << shown;

  const std::string pdf = tmp.path() + "/Documents/ZOLT Print.pdf";
  ASSERT_TRUE(std::filesystem::exists(pdf)) << shown << xv::read_text(errors);
  const std::string text = pdf_text(pdf, tmp.path());
  EXPECT_NE(text.find("Half an inch from the corner"), std::string::npos) << text;
}

// The steps of a user who prints a chart through its Print dialog to a
// file, then prints with a Printer and with ⎕HC. The dialog belongs to the
// chart's window and opens centred over it; its file printer offers the
// file in library 0, as the session's Print dialog does, not output.pdf in
// the folder zolt started in (here a folder of that name). A printout that
// cannot be written there (a folder took the name meanwhile) is named in a
// message box. The dialog's answer serves that one job: the Printer's job
// and the copy after it are files of their own in library 0, none written
// over another, and so is the session's Window Contents printed through
// its dialog; the session says where each went, the chart's and the
// contents' above the prompt it waited at.
TEST(XvfbPrinter, AChartsPrintDialogServesItsOwnJobAndEachLaterPrintoutSaysWhereItWent) {
  ZOLT_XVFB_SKIP_IF(!xv::have_program("Xvfb"), "Xvfb is not installed");
  ZOLT_XVFB_SKIP_IF(!xv::have_program("openbox"), "openbox is not installed");
  ASSERT_TRUE(xv::have_program("xdotool")) << "xdotool is not installed";
  ASSERT_TRUE(xv::have_program("pdftotext")) << "pdftotext (poppler-utils) is not installed";
  xv::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  xv::Server server("1600x1000x24");
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  xv::WindowManager wm(server, tmp.path());
  ASSERT_TRUE(wm.running()) << "the window manager did not start";
  const std::vector<std::string> env = PrinterlessEnv(server, tmp.path());
  const std::string docs = tmp.path() + "/Documents", start = tmp.path() + "/start";
  std::filesystem::create_directories(start + "/output.pdf");
  std::filesystem::create_directories(docs);
  const std::string script = tmp.path() + "/chart.apl", errors = tmp.path() + "/stderr.txt";
  std::ofstream(script) << "M←3 4⍴⍳12\n"
                        << "⎕FX 'PRINTJOB' '''P'' ⎕WI ''New'' ''Printer''' '''P'' ⎕WI ''Print'' ''SECOND PRINTOUT''' "
                           "'''P'' ⎕WI ''Close'''\n"
                        << "⎕FX 'COPY' 'X←⎕HC 1' '''THIRD PRINTOUT''' 'X←⎕HC 0'\n"
                        << "⎕CHART M\n";
  // The session stays open once the script has run.
  xv::Child zolt({"sh", "-c", "cd \"$0\" && exec \"$1\" \"$2\" 2>\"$3\"", start, ZOLT_APP, script, errors}, env,
                 false);
  ASSERT_TRUE(zolt.started());
  const std::string chart = WaitScriptWindow("^Chart ", zolt, env);
  ASSERT_FALSE(chart.empty()) << "no chart window\n" << xv::read_text(errors);
  const std::string& display = server.display();
  // The session at the screen's top left corner, the chart's window in the
  // middle of the screen, where a dialog centred over it has room and
  // covers no session's title and menu bar (it would open below them).
  const std::string session_window = xv::window_named("^ZOLT Session ", env, true);
  ASSERT_FALSE(session_window.empty()) << "no session window";
  ASSERT_EQ(xv::run({"xdotool", "windowmove", "--sync", session_window, "0", "0"}, env, xv::kWait), 0);
  ASSERT_EQ(xv::run({"xdotool", "windowmove", chart, "600", "300"}, env, xv::kWait), 0);
  ASSERT_TRUE(xv::wait_until([&] {
    const auto f = frame_rect(display, std::stoul(chart));
    return f && f->left >= 550 && f->top >= 250;
  })) << "the chart's window did not move";

  // File › Print… of the chart's window (its third item): the dialog.
  const auto print_dialog = [&]() -> std::string {
    for (xv::Deadline by; zolt.running() && !by.passed();) {
      if (xv::run({"xdotool", "windowactivate", "--sync", chart}, env, xv::kWait) == 0 &&
          xv::open_menu(chart, 15, 10, env) &&
          xv::run({"xdotool", "key", "--delay", "150", "Down", "Down", "Down", "Return"}, env, xv::kWait) == 0) {
        // (A retry interval, not the bound.)
        const std::string d = xv::wait_window_named("^Print$", env, true, 10);
        if (!d.empty()) return d;
      }
    }
    return {};
  };
  // The window, shown, that belongs to `owner`, other than those named.
  const auto window_of = [&](const std::string& owner) -> std::string {
    xv::Child search({"xdotool", "search", "--onlyvisible", "--class", "zolt"}, env, true);
    for (auto line = search.wait_line("", xv::kWait); line; line = search.wait_line("", xv::kWait))
      if (!line->empty() && transient_for(display, std::stoul(*line)) == std::stoul(owner)) return *line;
    return {};
  };
  // The file printer (the list's one printer) chosen and Print pressed,
  // until `done` holds: keys sent before the list is filled are lost.
  const auto print_to_file = [&](const std::string& dialog, const std::function<bool()>& done) {
    for (xv::Deadline by; !done() && zolt.running() && !by.passed();) {
      xv::keys_to(dialog, {"Down", "Return"}, env);
      // (A retry interval, not the bound.)
      xv::wait_until(done, 5);
    }
    return done();
  };

  std::string dialog = print_dialog();
  ASSERT_FALSE(dialog.empty()) << "no print dialog";
  // It belongs to the chart's window and is centred over it.
  EXPECT_EQ(transient_for(display, std::stoul(dialog)), std::stoul(chart));
  {
    std::optional<FrameRect> d, c;
    const bool centred = xv::wait_until([&] {
      d = frame_rect(display, std::stoul(dialog));
      c = frame_rect(display, std::stoul(chart));
      return d && c && centred_on(*d, *c);
    });
    ASSERT_TRUE(d && c);
    EXPECT_TRUE(centred) << "dialog " << d->left << "," << d->top << " to " << d->right << "," << d->bottom
                         << " over the chart's " << c->left << "," << c->top << " to " << c->right << "," << c->bottom;
  }
  // A folder takes the name the dialog offers (library 0's): the print
  // fails, and a message box says so (after GTK's question whether to
  // replace what is there, answered Replace).
  const std::string first = docs + "/ZOLT Print.pdf";
  std::filesystem::create_directories(first);
  std::string box;
  ASSERT_TRUE(print_to_file(dialog, [&] {
    if (const std::string ask = window_of(dialog); !ask.empty()) xv::keys_to(ask, {"alt+r"}, env);
    return !(box = xv::window_named("^ZOLT Error$", env, true)).empty();
  })) << "no message box said the print failed";
  ASSERT_EQ(xv::keys_to(box, {"Return"}, env), 0);
  ASSERT_TRUE(xv::wait_until([&] { return xv::window_named("^ZOLT Error$", env, true).empty(); }));
  std::filesystem::remove(first);
  // Printed again: the chart's printout is the file in library 0.
  dialog = print_dialog();
  ASSERT_FALSE(dialog.empty()) << "no print dialog the second time";
  ASSERT_TRUE(print_to_file(dialog, [&] { return std::filesystem::is_regular_file(first); }))
      << "the chart's printout is not in library 0";

  // The Printer's job and the copy, typed into the session.
  const std::string session = xv::window_named("^ZOLT Session ", env, true);
  ASSERT_FALSE(session.empty());
  const std::string second = docs + "/ZOLT Print 2.pdf", third = docs + "/ZOLT Print 3.pdf";
  for (const auto& [line, file] : {std::pair{"PRINTJOB", second}, std::pair{"COPY", third}}) {
    ASSERT_EQ(xv::type_to(session, line, env), 0);
    ASSERT_EQ(xv::keys_to(session, {"Return"}, env), 0);
    ASSERT_TRUE(xv::wait_until([&] { return std::filesystem::exists(file); })) << line << " printed nothing";
  }
  // The session's File › Print › Window Contents (its key, Ctrl+P) through
  // the dialog's file printer: a fourth file.
  const std::string fourth = docs + "/ZOLT Print 4.pdf";
  std::string contents;
  for (xv::Deadline by; contents.empty() && zolt.running() && !by.passed();) {
    xv::keys_to(session, {"ctrl+p"}, env);
    // (A retry interval, not the bound.)
    contents = xv::wait_window_named("^Print$", env, true, 10);
  }
  ASSERT_FALSE(contents.empty()) << "no print dialog for the session's contents";
  ASSERT_TRUE(print_to_file(contents, [&] { return std::filesystem::is_regular_file(fourth); }))
      << "the session's contents were not printed to library 0";
  ASSERT_TRUE(xv::wait_until([&] { return xv::window_named("^Print$", env, true).empty(); }));
  ASSERT_EQ(xv::type_to(session, ")OFF", env), 0);
  ASSERT_EQ(xv::keys_to(session, {"Return"}, env), 0);
  xv::wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "zolt did not end";

  const std::string text = xv::read_text(tmp.path() + "/dump.txt");
  // Each printout's line: the chart's and the contents' (made from menus)
  // above the prompt the session waited at.
  EXPECT_NE(text.find("\nprinted to " + first + "\n      PRINTJOB\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nprinted to " + second + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nprinted to " + third + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nprinted to " + fourth + "\n      )OFF"), std::string::npos) << text;
  EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
  // Three printouts, each whole in its own file; nothing in the start
  // folder's output.pdf.
  EXPECT_EQ(pdf_text(first, tmp.path()).find("PRINTOUT"), std::string::npos);
  EXPECT_NE(pdf_text(second, tmp.path()).find("SECOND PRINTOUT"), std::string::npos);
  EXPECT_NE(pdf_text(third, tmp.path()).find("THIRD PRINTOUT"), std::string::npos);
  EXPECT_NE(pdf_text(fourth, tmp.path()).find("PRINTJOB"), std::string::npos);
  size_t pdfs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(docs)) pdfs += entry.path().extension() == ".pdf";
  EXPECT_EQ(pdfs, 4u);
  EXPECT_TRUE(std::filesystem::is_empty(start + "/output.pdf"));
}

}  // namespace
}  // namespace zolt::test
