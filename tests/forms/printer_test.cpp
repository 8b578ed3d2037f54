// The printer and its dialogs on the off-screen host: jobs and page numbers,
// calls without a job, page sizes and orientation from the stored page
// format or, without one, the host's default, and a two-page job written as
// PDF and read back with pdfinfo and pdftoppm.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "forms/formkit.h"
#include "forms/printer.h"
#include "platform/exception.h"
#include "platform/print_job.h"
#include "support/tempdir.h"
#include "support/xvfbkit.h"

namespace zolt {
namespace {

using test::FormFixture;
using test::TempDir;

// The standard output of a command line (empty when it did not run).
std::string output_of(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buf[512];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// The line of pdfinfo's report that starts with the key, without the key.
std::string info_line(const std::string& info, const std::string& key) {
  std::size_t at = info.find(key);
  if (at == std::string::npos) return {};
  std::size_t end = info.find('\n', at);
  std::string v = info.substr(at + key.size(), end - at - key.size());
  return v.substr(v.find_first_not_of(' '));
}

PMPageFormat A4(PMOrientation o) {
  PMPageFormat f;
  f.orientation = o;
  return f;
}

class Printing : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    gPrintSpec.ClearFlatPageFormat();
    gPrintSpec.Destination() = PrintDestination{};
  }
  void TearDown() override {
    Printer()->Abort();
    gPrintSpec.ClearFlatPageFormat();
    gPrintSpec.Destination() = PrintDestination{};
    FormFixture::TearDown();
  }
};

TEST_F(Printing, ThereIsOnePrinterAndCallsWithoutAJobDoNothing) {
  TPrinter* p = Printer();
  EXPECT_EQ(Printer(), p);
  p->EndDoc();
  p->NewPage();
  p->EndPage();
  p->Abort();
  EXPECT_EQ(p->GetPageNumber(), 1);
  EXPECT_FALSE(p->IsPrinting());
  EXPECT_FALSE(p->IsPageOpen());
  EXPECT_TRUE(host.printedJobs.empty());
  // Drawing without a page draws nothing and fails nothing.
  p->Canvas->Rectangle(0, 0, 10, 10);
  // No stored page format: the host's default page (A4 portrait, 18-point
  // margins) gives the size; turning it stores it turned.
  EXPECT_EQ(p->PageHeight, 842 - 36);
  EXPECT_EQ(p->PageWidth, 595 - 36);
  EXPECT_EQ(p->Orientation, poPortrait);
  EXPECT_EQ(gPrintSpec.GetFlatPageFormat(), nullptr);
  p->Orientation = poLandscape;
  PMPageFormat stored;
  ASSERT_TRUE(gPrintSpec.GetStoredPageFormat(stored));
  EXPECT_EQ(stored.orientation, kPMLandscape);
  EXPECT_EQ(stored.paperName, "iso_a4");
  EXPECT_EQ(p->Orientation, poLandscape);
  EXPECT_EQ(p->PageHeight, 595 - 36);
  EXPECT_EQ(p->PageWidth, 842 - 36);
}

TEST_F(Printing, TheStoredPageFormatGivesSizeAndOrientation) {
  TPrinter* p = Printer();
  PMPageFormat f = A4(kPMReverseLandscape);
  f.marginTop = 10;
  f.marginBottom = 20;
  f.marginLeft = 30;
  f.marginRight = 40;
  gPrintSpec.SetStoredPageFormat(f);
  EXPECT_EQ(p->Orientation, poLandscape);
  EXPECT_EQ(p->PageWidth, 842 - 70);
  EXPECT_EQ(p->PageHeight, 595 - 30);
  p->Orientation = poPortrait;
  PMPageFormat stored;
  ASSERT_TRUE(gPrintSpec.GetStoredPageFormat(stored));
  EXPECT_EQ(stored.orientation, kPMPortrait);
  EXPECT_EQ(p->PageWidth, 595 - 70);
  // A format that is no page format reads as none: the default page.
  gPrintSpec.SetFlatPageFormat({'Z', 'P', 'F', '1', 0, 9});
  EXPECT_EQ(p->PageHeight, 842 - 36);
  EXPECT_EQ(p->Orientation, poPortrait);
}

TEST_F(Printing, NewPageEndsTheOpenPageAndCounts) {
  TPrinter* p = Printer();
  p->BeginDoc();
  EXPECT_TRUE(p->IsPrinting());
  EXPECT_TRUE(p->IsPageOpen());
  EXPECT_EQ(p->GetPageNumber(), 1);
  // Inside the job the session's format (the host's default) gives the size.
  EXPECT_EQ(p->PageWidth, 595 - 36);
  p->NewPage();
  EXPECT_EQ(p->GetPageNumber(), 2);
  EXPECT_TRUE(p->IsPageOpen());
  p->EndPage();
  EXPECT_EQ(p->GetPageNumber(), 3);
  EXPECT_FALSE(p->IsPageOpen());
  p->BeginDoc();  // a job runs: nothing
  EXPECT_EQ(p->GetPageNumber(), 3);
  p->EndDoc();
  EXPECT_EQ(p->GetPageNumber(), 1);
  EXPECT_FALSE(p->IsPrinting());
  ASSERT_EQ(host.printedJobs.size(), 1u);
  EXPECT_EQ(host.printedJobs[0].pages, 2);
  EXPECT_TRUE(StPrintContext::LastJobSent());
  // An aborted job prints nothing.
  p->BeginDoc();
  p->Canvas->Rectangle(0, 0, 10, 10);
  p->Abort();
  EXPECT_FALSE(p->IsPrinting());
  EXPECT_EQ(host.printedJobs.size(), 1u);
  // Without a printer no job starts.
  host.printerAvailable = false;
  try {
    p->BeginDoc();
    ADD_FAILURE() << "a job started without a printer";
  } catch (const LException& e) {
    EXPECT_EQ(e.GetErrorCode(), err_NilPointer);
  }
  EXPECT_FALSE(p->IsPrinting());
  EXPECT_EQ(gPrintSpec.GetSessionPageFormat(), nullptr);
}

TEST_F(Printing, TheDialogsKeepTheirChoices) {
  TPrinterSetupDialog setup(nullptr);
  EXPECT_FALSE(setup.Execute());  // cancelled
  EXPECT_EQ(gPrintSpec.GetFlatPageFormat(), nullptr);
  host.ScriptPageSetupDialog(A4(kPMLandscape));
  EXPECT_TRUE(setup.Execute());
  EXPECT_EQ(Printer()->Orientation, poLandscape);
  TPrintDialog print(nullptr);
  EXPECT_TRUE(print.Title.IsEmpty());
  host.ScriptPrintDialog(std::nullopt);
  EXPECT_FALSE(print.Execute());
  host.ScriptPrintDialog(OffscreenHost::PrintAnswer{A4(kPMPortrait), "/some/file.pdf"});
  EXPECT_TRUE(print.Execute());
  EXPECT_EQ(Printer()->Orientation, poPortrait);
  EXPECT_EQ(gPrintSpec.Destination().outputFile, "/some/file.pdf");
  EXPECT_EQ(host.pageSetupDialogs, 2);
  EXPECT_EQ(host.printDialogs, 2);
  EXPECT_EQ(gPrintSpec.GetSessionPageFormat(), nullptr);
}

// A print dialog's answer serves the job that follows it alone: the next
// job, which names no printer or file, goes where no dialog was asked. An
// answer no job took is gone with its dialog. Each dialog's file printer
// offers the spec's offered file, asked for afresh.
TEST_F(Printing, ADialogsAnswerServesTheNextJobAlone) {
  TempDir dir;
  int offers = 0;
  gPrintSpec.SetOfferedFile([&] { return dir.path() + "/offer " + std::to_string(++offers) + ".pdf"; });
  const auto job = [] {
    TPrinter* p = Printer();
    p->BeginDoc();
    p->Canvas->Rectangle(0, 0, 10, 10);
    p->EndDoc();
  };
  const std::string chosen = dir.path() + "/chosen.pdf";
  {
    TPrintDialog dialog(nullptr);
    host.ScriptPrintDialog(OffscreenHost::PrintAnswer{std::nullopt, chosen});
    ASSERT_TRUE(dialog.Execute());
    job();
    EXPECT_EQ(StPrintContext::LastFile(), chosen);
    job();
    EXPECT_EQ(StPrintContext::LastFile(), "");
  }
  ASSERT_EQ(host.printedJobs.size(), 2u);
  EXPECT_EQ(host.printedJobs[0].destination.outputFile, chosen);
  EXPECT_EQ(host.printedJobs[1].destination.outputFile, "");
  // Answered, then gone with its dialog before any job.
  {
    TPrintDialog dialog(nullptr);
    host.ScriptPrintDialog(OffscreenHost::PrintAnswer{std::nullopt, chosen});
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(gPrintSpec.Destination().outputFile, chosen);
  }
  EXPECT_EQ(gPrintSpec.Destination().outputFile, "");
  job();
  EXPECT_EQ(host.printedJobs.back().destination.outputFile, "");
  EXPECT_EQ(host.printDialogSuggestions,
            (std::vector<std::string>{dir.path() + "/offer 1.pdf", dir.path() + "/offer 2.pdf"}));
  EXPECT_TRUE(std::filesystem::exists(chosen));
  gPrintSpec.SetOfferedFile(nullptr);
}

TEST_F(Printing, ATwoPageJobIsAPdfOfTwoPagesInTheChosenOrientation) {
  using xvfb::have_program;
  if (!have_program("pdfinfo") || !have_program("pdftoppm")) {
    if (xvfb::in_ci()) FAIL() << "poppler-utils is not installed";
    GTEST_SKIP() << "poppler-utils is not installed";
  }
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  std::string pdf = dir.path() + "/job.pdf";
  host.ScriptPageSetupDialog(A4(kPMLandscape));
  ASSERT_TRUE(TPrinterSetupDialog(nullptr).Execute());
  host.ScriptPrintDialog(OffscreenHost::PrintAnswer{std::nullopt, pdf});
  TPrintDialog dialog(nullptr);
  ASSERT_TRUE(dialog.Execute());

  TPrinter* p = Printer();
  p->BeginDoc();
  EXPECT_EQ(p->PageWidth, 842 - 36);
  EXPECT_EQ(p->PageHeight, 595 - 36);
  TCanvas* c = p->Canvas;
  c->Brush->Color = 0;  // black
  c->Rectangle(0, 0, 200, 100);
  p->NewPage();
  EXPECT_EQ(p->GetPageNumber(), 2);
  p->SetPageOrigin(400, 300);
  c->Rectangle(0, 0, 100, 100);
  p->EndDoc();
  ASSERT_EQ(host.printedJobs.size(), 1u);
  EXPECT_EQ(host.printedJobs[0].pages, 2);

  std::string info = output_of("pdfinfo '" + pdf + "' 2>&1");
  EXPECT_EQ(info_line(info, "Pages:"), "2") << info;
  double w = 0, h = 0;
  ASSERT_EQ(std::sscanf(info_line(info, "Page size:").c_str(), "%lf x %lf", &w, &h), 2) << info;
  EXPECT_NEAR(w, 841.89, 0.5);
  EXPECT_NEAR(h, 595.28, 0.5);

  // Each page at 36 dots an inch (half a point a dot): the black box of
  // page 1 at the margins' corner, that of page 2 moved by the origin.
  ASSERT_EQ(xvfb::run({"pdftoppm", "-r", "36", pdf, dir.path() + "/page"}, {}, 30), 0);
  auto one = xvfb::read_ppm(dir.path() + "/page-1.ppm");
  auto two = xvfb::read_ppm(dir.path() + "/page-2.ppm");
  ASSERT_TRUE(one && two);
  EXPECT_NEAR(one->width, 421, 1);
  EXPECT_NEAR(one->height, 298, 1);
  auto dark = [](const xvfb::Image& im, int x, int y) { return (im.px[std::size_t(y * im.width + x)] & 0xFF) < 64; };
  // Page 1: the box covers (18, 18) to (218, 118) in points.
  EXPECT_TRUE(dark(*one, 50, 30));
  EXPECT_FALSE(dark(*one, 5, 5));
  EXPECT_FALSE(dark(*one, 120, 30));
  EXPECT_FALSE(dark(*two, 50, 30));
  // Page 2: (418, 318) to (518, 418).
  EXPECT_TRUE(dark(*two, 234, 184));
  EXPECT_FALSE(dark(*one, 234, 184));
}

TEST_F(Printing, TurningThePageInsideAJobTurnsTheNextPages) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  host.ScriptPrintDialog(OffscreenHost::PrintAnswer{std::nullopt, dir.path() + "/turned.pdf"});
  TPrintDialog dialog(nullptr);
  ASSERT_TRUE(dialog.Execute());
  TPrinter* p = Printer();
  p->BeginDoc();
  EXPECT_EQ(p->Orientation, poPortrait);
  p->Orientation = poLandscape;
  EXPECT_EQ(p->Orientation, poLandscape);
  EXPECT_EQ(p->PageWidth, 842 - 36);
  p->NewPage();
  p->EndDoc();
  ASSERT_EQ(host.printedJobs.size(), 1u);
  // The turn is kept for the next jobs.
  EXPECT_EQ(p->Orientation, poLandscape);
  if (!xvfb::have_program("pdfinfo")) {
    if (xvfb::in_ci()) FAIL() << "poppler-utils is not installed";
    GTEST_SKIP() << "poppler-utils is not installed";
  }
  std::string info = output_of("pdfinfo -f 1 -l 2 '" + dir.path() + "/turned.pdf' 2>&1");
  double w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  ASSERT_EQ(std::sscanf(info_line(info, "Page    1 size:").c_str(), "%lf x %lf", &w1, &h1), 2) << info;
  ASSERT_EQ(std::sscanf(info_line(info, "Page    2 size:").c_str(), "%lf x %lf", &w2, &h2), 2) << info;
  EXPECT_LT(w1, h1);
  EXPECT_GT(w2, h2);
}

}  // namespace
}  // namespace zolt
