// The Printer object on the off-screen host, which has no printers: its
// jobs become PDF files in library 0, read back here with pdftotext and
// pdftoppm. Also the pen's moves through text, the lock shared by every
// printer, the settings a job in progress refuses, and the dialogs.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>

#include "forms/canvas.h"
#include "forms/font.h"
#include "forms/printer.h"
#include "host/preferences.h"
#include "ide/printing/printer_lock.h"
#include "platform/page_format.h"
#include "platform/print_spec.h"
#include "support/scoped_env.h"
#include "support/tempdir.h"
#include "wi/controls/controls_kit.h"
#include "wi/controls/qwi_printer.h"

namespace zolt::test {
namespace {

// A page rendered at 72 dots an inch (a pixel a point), in grey.
struct Page {
  int width = 0, height = 0;
  std::vector<uint8_t> px;
  bool dark(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && px[size_t(y * width + x)] < 128; }
};

// A character array of the given shape, its characters in the internal
// code as given.
Image chars_of(std::vector<uint32_t> dims, std::basic_string<uint8_t> data) {
  const size_t total = (12 + 4 * dims.size() + data.size() + 3) / 4 * 4;
  Image im(total, 0);
  img::wr32(im.data() + 4, uint32_t(total));
  im[8] = img::kChar;
  img::wr16(im.data() + 10, uint16_t(4 * dims.size()));
  for (size_t i = 0; i < dims.size(); ++i) img::wr32(im.data() + 12 + 4 * i, dims[i]);
  std::copy(data.begin(), data.end(), im.begin() + long(12 + 4 * dims.size()));
  return im;
}
Image RawText(std::basic_string<uint8_t> s) { return chars_of({uint32_t(s.size())}, s); }
Image CharMatrix(std::vector<std::string> rows) {
  std::basic_string<uint8_t> all;
  for (const std::string& r : rows) all.append(r.begin(), r.end());
  return chars_of({uint32_t(rows.size()), uint32_t(rows.empty() ? 0 : rows[0].size())}, all);
}
Image Rank3Text() { return chars_of({1, 1, 2}, {'a', 'b'}); }

class PrinterObject : public ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    gPrintSpec.ClearFlatPageFormat();
    set_printer_lock_path(locks.file("printer.lock"));
    docs_env.emplace("XDG_DOCUMENTS_DIR", docs.path());
  }
  void TearDown() override {
    ControlFixture::TearDown();
    gPrintSpec.ClearFlatPageFormat();
    unlock_printer();
    set_printer_lock_path("");
    docs_env.reset();
  }
  // A Printer counting in pixels.
  QwiPrinter* printer(const std::string& name = "P") {
    EXPECT_EQ(make(name, "Printer", {text("scale"), I(5)}), 0);
    return dynamic_cast<QwiPrinter*>(find(name));
  }
  int line_height() { return std::abs(int(Printer()->Canvas->Font->Height)); }
  // The text of page n of the last job, and its pages as pictures.
  std::string page_text(int n) {
    write_job();
    const std::string out = docs.file("page.txt");
    const std::string command = "pdftotext -layout -f " + std::to_string(n) + " -l " + std::to_string(n) + " '" +
                                docs.file("job.pdf") + "' '" + out + "'";
    if (std::system(command.c_str()) != 0) return "(pdftotext failed)";
    std::ifstream f(out);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::vector<Page> pages() {
    write_job();
    for (const auto& entry : std::filesystem::directory_iterator(docs.path()))
      if (entry.path().filename().string().rfind("page-", 0) == 0) std::filesystem::remove(entry.path());
    const std::string command = "pdftoppm -r 72 -gray '" + docs.file("job.pdf") + "' '" + docs.file("page") + "'";
    std::vector<Page> out;
    if (std::system(command.c_str()) != 0) return out;
    for (const auto& entry : std::filesystem::directory_iterator(docs.path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("page-", 0) != 0) continue;
      std::ifstream f(entry.path(), std::ios::binary);
      std::string magic;
      int max = 0;
      Page p;
      if (!(f >> magic >> p.width >> p.height >> max) || magic != "P5") continue;
      f.get();
      p.px.resize(size_t(p.width * p.height));
      f.read(reinterpret_cast<char*>(p.px.data()), std::streamsize(p.px.size()));
      const size_t number = size_t(std::stoi(name.substr(5)));
      if (out.size() < number) out.resize(number);
      out[number - 1] = std::move(p);
    }
    return out;
  }
  void write_job() {
    ASSERT_FALSE(host.printedJobs.empty());
    std::ofstream f(docs.file("job.pdf"), std::ios::binary);
    const auto& pdf = host.printedJobs.back().pdf;
    f.write(reinterpret_cast<const char*>(pdf.data()), std::streamsize(pdf.size()));
  }
  std::vector<double> position(QwiObj* p) {
    EXPECT_EQ(get(p, "position"), 0);
    return got_floats();
  }

  TempDir locks, docs;
  std::optional<ScopedEnv> docs_env;
};

TEST_F(PrinterObject, ATwoPageJobReadsBackInOrderWithItsDrawingInPlace) {
  QwiPrinter* p = printer();
  ASSERT_EQ(set(p, "caption", text("Two pages")), 0);
  EXPECT_FALSE(p->opened);
  ASSERT_EQ(set(p, "print", text("FIRST LINE")), 0);
  EXPECT_TRUE(p->opened);
  EXPECT_EQ(is_printer_busy(), 1);
  ASSERT_EQ(set(p, "position", V({40, 0})), 0);
  ASSERT_EQ(set(p, "print", text("SECOND LINE")), 0);
  ASSERT_EQ(get(p, "eject"), 0);
  EXPECT_EQ(read_int(p, "page"), 2);
  EXPECT_EQ(position(p), (std::vector<double>{0, 0}));
  ASSERT_EQ(set(p, "draw", List({Cmd("scale", {I(5)}), Cmd("brush", {I(1), I(0)}), Cmd("rect", {I(100), I(200), I(50), I(100)})})), 0);
  ASSERT_EQ(set(p, "print", text("THIRD LINE")), 0);
  EXPECT_TRUE(host.printedJobs.empty());
  ASSERT_EQ(get(p, "close"), 0);
  EXPECT_FALSE(p->opened);
  EXPECT_EQ(is_printer_busy(), 0);

  ASSERT_EQ(host.printedJobs.size(), 1u);
  EXPECT_EQ(host.printedJobs[0].title, "Two pages");
  EXPECT_EQ(host.printedJobs[0].pages, 2);
  EXPECT_EQ(host.printedJobs[0].destination.outputFile, docs.file("ZOLT Print.pdf"));
  EXPECT_TRUE(std::filesystem::exists(docs.file("ZOLT Print.pdf")));
  const std::string one = page_text(1), two = page_text(2);
  const size_t first = one.find("FIRST LINE"), second = one.find("SECOND LINE");
  EXPECT_NE(first, std::string::npos) << one;
  EXPECT_NE(second, std::string::npos) << one;
  EXPECT_LT(first, second);
  EXPECT_EQ(one.find("THIRD"), std::string::npos) << one;
  EXPECT_NE(two.find("THIRD LINE"), std::string::npos) << two;

  const std::vector<Page> rendered = pages();
  ASSERT_EQ(rendered.size(), 2u);
  // The rectangle (top, left, height, width) fills 200..300 across and
  // 100..150 down on page 2 from
  // the printable page's corner, and nothing of it is on page 1.
  const PMPageFormat f = host.DefaultPageFormat();
  const Rect paper = PMGetAdjustedPaperRect(f), page = PMGetAdjustedPageRect(f);
  const int dx = page.left - paper.left, dy = page.top - paper.top;
  const Page& page2 = rendered[1];
  EXPECT_TRUE(page2.dark(dx + 250, dy + 125));
  EXPECT_TRUE(page2.dark(dx + 202, dy + 102));
  EXPECT_TRUE(page2.dark(dx + 297, dy + 147));
  EXPECT_FALSE(page2.dark(dx + 250, dy + 160));
  EXPECT_FALSE(page2.dark(dx + 310, dy + 125));
  EXPECT_FALSE(rendered[0].dark(dx + 250, dy + 125));

  // "open" counts from the corner of the sheet.
  ASSERT_EQ(get(p, "open"), 0);
  ASSERT_EQ(set(p, "draw", List({Cmd("scale", {I(5)}), Cmd("brush", {I(1), I(0)}),
                                 Cmd("rect", {I(100), I(200), I(50), I(100)})})),
            0);
  ASSERT_EQ(get(p, "close"), 0);
  ASSERT_EQ(host.printedJobs.size(), 2u);
  const std::vector<Page> sheet = pages();
  ASSERT_EQ(sheet.size(), 1u);
  EXPECT_TRUE(sheet[0].dark(202, 102));
  EXPECT_TRUE(sheet[0].dark(297, 147));
  EXPECT_FALSE(sheet[0].dark(197, 125));
  EXPECT_FALSE(sheet[0].dark(250, 153));
}

// After "open" the pen counts from the sheet's corner, and the edge the
// printer cannot print on (18 points on the default page) cuts off what lies
// within it: text at 0 0 is lost, text given a margin beyond the edge shows.
TEST_F(PrinterObject, AfterOpenTheUnprintableEdgeCutsOffTextAtTheCorner) {
  QwiPrinter* p = printer();
  const PMPageFormat f = host.DefaultPageFormat();
  const Rect paper = PMGetAdjustedPaperRect(f), page = PMGetAdjustedPageRect(f);
  EXPECT_EQ(page.left - paper.left, 18);
  EXPECT_EQ(page.top - paper.top, 18);
  ASSERT_EQ(get(p, "open"), 0);
  ASSERT_EQ(set(p, "print", text("CORNER")), 0);
  ASSERT_EQ(get(p, "close"), 0);
  EXPECT_EQ(page_text(1).find("CORNER"), std::string::npos) << page_text(1);
  ASSERT_EQ(get(p, "open"), 0);
  ASSERT_EQ(set(p, "margin", V({36, 36, 36, 36})), 0);
  ASSERT_EQ(set(p, "print", text("INSIDE")), 0);
  ASSERT_EQ(get(p, "close"), 0);
  EXPECT_NE(page_text(1).find("INSIDE"), std::string::npos) << page_text(1);
}

TEST_F(PrinterObject, TextMovesThePenByRowsLineFeedsPitchAndPages) {
  QwiPrinter* p = printer();
  const int lh = line_height();
  ASSERT_GT(lh, 0);
  // A two-row matrix: two lines down, back at the starting x.
  ASSERT_EQ(set(p, "position", V({0, 30})), 0);
  ASSERT_EQ(set(p, "print", CharMatrix({"AB", "CD"})), 0);
  EXPECT_EQ(position(p), (std::vector<double>{2.0 * lh, 30}));
  // A line feed in a vector continues at the x where the text stopped; a
  // return goes back to where the request started.
  // x after a text printed from 0.
  auto width_of = [&](std::basic_string<uint8_t> t) {
    EXPECT_EQ(set(p, "position", V({0, 0})), 0);
    EXPECT_EQ(set(p, "print", RawText(t)), 0);
    return position(p)[1];
  };
  const double ab = width_of({'A', 'B'}), c = width_of({'C'});
  ASSERT_EQ(set(p, "position", V({0, 0})), 0);
  ASSERT_EQ(set(p, "print", RawText(std::basic_string<uint8_t>{'A', 'B', 10, 'C'})), 0);
  EXPECT_EQ(position(p), (std::vector<double>{double(lh), ab + c}));
  ASSERT_EQ(set(p, "position", V({0, 5})), 0);
  ASSERT_EQ(set(p, "print", RawText(std::basic_string<uint8_t>{'A', 'B', 13, 'C'})), 0);
  EXPECT_EQ(position(p), (std::vector<double>{double(lh), 5 + c}));
  // Fixed pitch 1: a pixel a character, blanks included; backspace goes
  // back, never below 0.
  ASSERT_EQ(set(p, "pitch", I(1)), 0);
  ASSERT_EQ(set(p, "position", V({0, 0})), 0);
  ASSERT_EQ(set(p, "print", text("a b c")), 0);
  EXPECT_EQ(position(p), (std::vector<double>{0, 5}));
  ASSERT_EQ(set(p, "print", RawText(std::basic_string<uint8_t>(7, 8))), 0);
  EXPECT_EQ(position(p), (std::vector<double>{0, 0}));
  // A form feed (0x8C in the internal code) starts a page at 0 0.
  ASSERT_EQ(set(p, "print", RawText(std::basic_string<uint8_t>{'x', 0x8C, 'y'})), 0);
  EXPECT_EQ(read_int(p, "page"), 2);
  EXPECT_EQ(position(p), (std::vector<double>{0, 1}));
  // A page that is full breaks before the next line.
  ASSERT_EQ(set(p, "pitch", I(-1)), 0);
  ASSERT_EQ(set(p, "lineheight", I(300)), 0);
  ASSERT_EQ(set(p, "print", CharMatrix({"1", "2", "3", "4"})), 0);
  EXPECT_GT(read_int(p, "page"), 2);
  // Margins so wide that no line fits still print (one line a page).
  ASSERT_EQ(set(p, "margin", V({0, 0, 5000, 5000})), 0);
  const int32_t before = read_int(p, "page");
  ASSERT_EQ(set(p, "print", CharMatrix({"a", "b"})), 0);
  EXPECT_LE(read_int(p, "page"), before + 2);
  ASSERT_EQ(get(p, "close"), 0);
  EXPECT_EQ(position(p), (std::vector<double>{0, 0}));

  struct Case {
    const char* property;
    Image value;
    int rc;
  };
  const Case cases[] = {{"print", I(1), kQwiDomain},         {"print", Rank3Text(), kQwiRank},
                        {"margin", V({1, 2, 3}), kQwiLength},  {"position", V({1}), kQwiLength},
                        {"pitch", V({1, 2}), kQwiLength},      {"lineheight", I(-2), kQwiDomain},
                        {"pitch", F(-0.5), kQwiDomain},        {"printername", text("x"), kQwiDomain},
                        {"setup", I(2), kQwiDomain}};
  for (const Case& c : cases) EXPECT_EQ(set(p, c.property, c.value), c.rc) << c.property;
  for (const char* name : {"printername", "printers", "fonts"}) EXPECT_EQ(get(p, name), kQwiDomain) << name;
}

TEST_F(PrinterObject, PitchAndLineHeightReadInUnitsAndMinusOneIsTheFontsOwn) {
  EXPECT_EQ(make("Q", "Printer"), 0);  // character cells: 8 across, 16 down
  QwiObj* q = find("Q");
  ASSERT_EQ(get(q, "pitch"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{-1}));
  ASSERT_EQ(set(q, "pitch", F(1.5)), 0);
  ASSERT_EQ(get(q, "pitch"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{1.5}));
  ASSERT_EQ(set(q, "lineheight", I(2)), 0);
  ASSERT_EQ(get(q, "lineheight"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{2}));
  ASSERT_EQ(set(q, "lineheight", I(-1)), 0);
  ASSERT_EQ(get(q, "lineheight"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{-1}));
  ASSERT_EQ(set(q, "margin", V({1, 2, 3, 4})), 0);
  ASSERT_EQ(get(q, "margin"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{1, 2, 3, 4}));
  ASSERT_EQ(set(q, "position", F(0.5)), kQwiLength);
}

TEST_F(PrinterObject, OneJobAtATimeAndAJobInProgressKeepsItsSettings) {
  QwiPrinter* a = printer("A");
  QwiPrinter* b = printer("B");
  ASSERT_EQ(set(a, "copies", I(2)), 0);
  EXPECT_EQ(read_int(a, "copies"), 2);
  ASSERT_EQ(get(a, "open"), 0);
  EXPECT_EQ(get(a, "open"), kQwiPrinterBusy);
  sys.error_line.clear();
  EXPECT_EQ(get(b, "open"), kQwiPrinterBusy);
  EXPECT_EQ(sys.error_line, "the printer is busy with another print job");
  EXPECT_EQ(set(b, "print", text("x")), kQwiPrinterBusy);
  EXPECT_EQ(get(b, "eject"), kQwiPrinterBusy);
  EXPECT_FALSE(b->opened);
  EXPECT_EQ(set(a, "orientation", I(1)), kQwiDomain);
  EXPECT_EQ(set(a, "copies", I(3)), kQwiDomain);
  EXPECT_EQ(read_int(a, "copies"), 2);
  // Abandoned: nothing printed, the printer free for the other.
  ASSERT_EQ(set(a, "position", V({10, 10})), 0);
  ASSERT_EQ(get(a, "abort"), 0);
  EXPECT_EQ(position(a), (std::vector<double>{0, 0}));
  EXPECT_TRUE(host.printedJobs.empty());
  ASSERT_EQ(get(b, "open"), 0);
  // Deleting an object with an open job prints it and lets the printer go.
  b->DeleteYourself();
  EXPECT_EQ(host.printedJobs.size(), 1u);
  EXPECT_EQ(is_printer_busy(), 0);
  ASSERT_EQ(set(a, "orientation", I(1)), 0);
  EXPECT_EQ(read_int(a, "orientation"), 1);
  ASSERT_EQ(set(a, "orientation", I(0)), 0);
  // The task's printing ends: an open job is abandoned, the pen at 0 0.
  ASSERT_EQ(set(a, "print", text("lost")), 0);
  sys.AbortObjectPrinting();
  EXPECT_FALSE(a->opened);
  EXPECT_EQ(position(a), (std::vector<double>{0, 0}));
  EXPECT_EQ(host.printedJobs.size(), 1u);
  EXPECT_EQ(is_printer_busy(), 0);
}

// A desktop whose print dialog has no printer to offer (GTK without CUPS):
// a job that names neither a printer nor a file goes where the off-screen
// hosts send it, a fresh PDF file in library 0; the destination is left as
// it was for the next job.
TEST_F(PrinterObject, OnADesktopWithoutAPrinterJobsBecomeFilesInLibraryZero) {
  host.hasPrinters = true;
  host.defaultPrinter = false;
  QwiPrinter* p = printer();
  for (const char* line : {"NO PRINTER HERE", "AND AGAIN"}) {
    ASSERT_EQ(set(p, "print", text(line)), 0) << line;
    ASSERT_EQ(get(p, "close"), 0) << line;
    EXPECT_TRUE(gPrintSpec.Destination().outputFile.empty());
  }
  ASSERT_EQ(host.printedJobs.size(), 2u);
  const std::string files[] = {docs.file("ZOLT Print.pdf"), docs.file("ZOLT Print 2.pdf")};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(host.printedJobs[i].destination.outputFile, files[i]);
    std::ifstream f(files[i], std::ios::binary);
    const std::vector<uint8_t> written{std::istreambuf_iterator<char>(f), {}};
    EXPECT_EQ(written, host.printedJobs[i].pdf) << files[i];
  }
  EXPECT_NE(page_text(1).find("AND AGAIN"), std::string::npos) << page_text(1);
  EXPECT_EQ(is_printer_busy(), 0);
}

// A job that cannot start, or whose printout reaches neither printer nor
// file, answers 68 (FILE I/O ERROR), the line before the error naming the
// cause (and the file); the printer is let go, the pen at 0 0.
TEST_F(PrinterObject, AJobThatFailsAnswers68AndTheLineBeforeSaysWhy) {
  QwiPrinter* p = printer();
  host.printerAvailable = false;
  const std::vector<std::pair<std::string, std::function<int()>>> starts = {
      {"open", [&] { return get(p, "open"); }},
      {"print", [&] { return set(p, "print", text("x")); }},
      {"eject", [&] { return get(p, "eject"); }},
      {"draw", [&] { return set(p, "draw", List({Cmd("rect", {I(1), I(1), I(5), I(5)})})); }},
  };
  for (const auto& [what, request] : starts) {
    sys.error_line.clear();
    EXPECT_EQ(request(), kQwiNoMemory) << what;
    EXPECT_EQ(sys.error_line, "the print job could not start: no printer to print to") << what;
    EXPECT_FALSE(p->opened) << what;
    EXPECT_EQ(is_printer_busy(), 0) << what;
  }
  host.printerAvailable = true;
  // Library 0 lies under a plain file: the printout cannot be written.
  std::ofstream(docs.file("plain")) << "not a folder";
  ::setenv("XDG_DOCUMENTS_DIR", docs.file("plain/docs").c_str(), 1);
  ASSERT_EQ(set(p, "print", text("LOST")), 0);
  sys.error_line.clear();
  EXPECT_EQ(get(p, "close"), kQwiNoMemory);
  EXPECT_EQ(sys.error_line,
            "the printout could not be written: " + docs.file("plain/docs/ZOLT Print.pdf") + " (Not a directory)");
  EXPECT_FALSE(p->opened);
  EXPECT_EQ(is_printer_busy(), 0);
  EXPECT_EQ(position(p), (std::vector<double>{0, 0}));
  // Where it can be written again, the next job is.
  ::setenv("XDG_DOCUMENTS_DIR", docs.path().c_str(), 1);
  ASSERT_EQ(set(p, "print", text("KEPT")), 0);
  EXPECT_EQ(get(p, "close"), 0);
  EXPECT_TRUE(std::filesystem::exists(docs.file("ZOLT Print.pdf")));
}

// The Job dialog's answer is for the next job alone: a file that cannot be
// written (a folder of that name) fails that job with 68, the line before
// naming the file; the job after it, asked no dialog, goes to library 0,
// and the folder is left as it was.
TEST_F(PrinterObject, TheJobDialogsFileServesOneJobAndOneThatCannotBeWrittenFails) {
  host.hasPrinters = true;
  host.defaultPrinter = false;
  QwiPrinter* p = printer();
  const std::string folder = docs.file("output.pdf");
  std::filesystem::create_directories(folder);
  host.ScriptPrintDialog(OffscreenHost::PrintAnswer{std::nullopt, folder});
  ASSERT_EQ(read_int(p, "job"), 1);
  ASSERT_EQ(set(p, "print", text("FIRST")), 0);
  sys.error_line.clear();
  EXPECT_EQ(get(p, "close"), kQwiNoMemory);
  EXPECT_EQ(sys.error_line, "the printout could not be written: " + folder + " (Is a directory)");
  EXPECT_EQ(is_printer_busy(), 0);
  ASSERT_EQ(set(p, "print", text("SECOND")), 0);
  ASSERT_EQ(get(p, "close"), 0);
  ASSERT_EQ(host.printedJobs.size(), 2u);
  EXPECT_EQ(host.printedJobs[1].destination.outputFile, docs.file("ZOLT Print.pdf"));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_EQ(host.printDialogs, 1);
}

// Before any page-setup or print dialog the page is the host's default one
// (A4 portrait here), in the object's and its parent's scale; landscape
// turns it wider than tall, and its job prints on paper lying on its side.
TEST_F(PrinterObject, ThePageIsTheDefaultOneBeforeAnyDialogAndLandscapeTurnsIt) {
  QwiPrinter* p = printer();
  ASSERT_EQ(set(&sys, "scale", I(5)), 0);
  for (const char* property : {"size", "extent"}) {
    ASSERT_EQ(get(p, property), 0);
    EXPECT_EQ(got_floats(), (std::vector<double>{842 - 36, 595 - 36})) << property;
  }
  ASSERT_EQ(set(p, "orientation", I(1)), 0);
  for (const char* property : {"size", "extent"}) {
    ASSERT_EQ(get(p, property), 0);
    EXPECT_EQ(got_floats(), (std::vector<double>{595 - 36, 842 - 36})) << property;
  }
  ASSERT_EQ(set(p, "print", text("ON ITS SIDE")), 0);
  ASSERT_EQ(get(p, "close"), 0);
  ASSERT_EQ(host.printedJobs.size(), 1u);
  write_job();
  const std::string info = docs.file("info.txt");
  ASSERT_EQ(std::system(("pdfinfo '" + docs.file("job.pdf") + "' > '" + info + "'").c_str()), 0);
  std::ifstream f(info);
  std::string line, size;
  while (std::getline(f, line))
    if (line.rfind("Page size:", 0) == 0) size = line;
  double w = 0, h = 0;
  ASSERT_EQ(std::sscanf(size.c_str(), "Page size: %lf x %lf", &w, &h), 2) << size;
  EXPECT_NEAR(w, 841.89, 0.01) << size;
  EXPECT_NEAR(h, 595.28, 0.01) << size;
  EXPECT_NE(page_text(1).find("ON ITS SIDE"), std::string::npos);
  // Portrait again: the next job stands upright.
  ASSERT_EQ(set(p, "orientation", I(0)), 0);
  ASSERT_EQ(get(p, "size"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{842 - 36, 595 - 36}));
}

TEST_F(PrinterObject, TheJobAndSetupDialogsTakeAndGiveTheSettings) {
  QwiPrinter* p = printer();
  ASSERT_EQ(set(p, "copies", I(2)), 0);
  // Cancelled, then accepted.
  EXPECT_EQ(read_int(p, "job"), 0);
  EXPECT_EQ(host.printDialogs, 1);
  EXPECT_EQ(gPrintSpec.Destination().copies, 2);
  host.ScriptPrintDialog(OffscreenHost::PrintAnswer{});
  EXPECT_EQ(read_int(p, "job"), 1);
  EXPECT_EQ(read_int(p, "copies"), 2);
  EXPECT_EQ(read_int(p, "setup"), 0);
  EXPECT_EQ(host.pageSetupDialogs, 1);
  // On the write road the answer is the request's result.
  ASSERT_EQ(set(p, "setup", I(1)), 0);
  ASSERT_EQ(sys.pending_result.size() > 0, true);
  EXPECT_EQ(host.pageSetupDialogs, 2);
  // The page of the host's default format: A4 in points, less margins of
  // 18 points.
  ASSERT_EQ(get(p, "size"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{842 - 36, 595 - 36}));
  ASSERT_EQ(get(p, "hdc"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{2}));
  EXPECT_NE(std::find(list(p, "methods").begin(), list(p, "methods").end(), "eject"), list(p, "methods").end());
}

}  // namespace
}  // namespace zolt::test
