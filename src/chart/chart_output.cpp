// The chart's output beyond its own pane: a picture or a bitmap of the
// control's size, the clipboard, picture files and image files (PNG, BMP)
// of the bitmap, and one printed page through the program's printing. Each draws the frame and background,
// the chart and then the attached drawing, on the surface it makes.
#include <cerrno>
#include <cmath>
#include <new>

#include "chart/chart.h"
#include "chart/chart_print_access.h"
#include "forms/graphic.h"
#include "forms/metafile.h"
#include "forms/print_margins.h"
#include "forms/printer.h"
#include "host/host_files.h"
#include "host/preferences.h"
#include "platform/exception.h"
#include "platform/image_export.h"
#include "platform/print_job.h"
#include "platform/print_spec.h"

namespace zolt {

namespace {

// The stand-in access: a lock of this process, no destination of its own.
class LocalPrintAccess : public ChartPrintAccess {
 public:
  bool LockPrinter() override {
    if (busy_) return false;
    busy_ = true;
    return true;
  }
  void UnlockPrinter() override { busy_ = false; }

 private:
  bool busy_ = false;
};

ChartPrintAccess* gAccess = nullptr;

// The printed chart's size: the control's proportions within the room the
// page leaves; false when there is none.
struct PrintedSize {
  int width = 0, height = 0;
};
bool printed_size(int clientWidth, int clientHeight, int roomWidth, int roomHeight, PrintedSize& out) {
  if (clientWidth <= 0 || clientHeight <= 0 || roomWidth <= 0 || roomHeight <= 0) return false;
  const double a = double(clientWidth) / clientHeight;
  if (a <= double(roomWidth) / roomHeight) {
    out.width = int(a * roomHeight);
    out.height = roomHeight;
  } else {
    out.width = roomWidth;
    out.height = int(roomWidth / a);
  }
  return out.width > 0 && out.height > 0;
}

}  // namespace

ChartPrintAccess& GetChartPrintAccess() {
  static LocalPrintAccess standIn;
  return gAccess ? *gAccess : standIn;
}

void SetChartPrintAccess(ChartPrintAccess* access) { gAccess = access; }

void MChart::DrawOutput(TCanvas* canvas, int height, int width) {
  DrawFrameAndBackground(canvas, 0, 0, GetProperty_ClientWidth(), GetProperty_ClientHeight());
  DrawChart(canvas, height, width, MarginTop, MarginBottom, MarginLeft, MarginRight);
  if (Drawing) Drawing->DrawToCanvas(canvas);
}

std::unique_ptr<TMetafile> MChart::GetChartAsMetafile() {
  const int h = GetProperty_Height(), w = GetProperty_Width();
  std::unique_ptr<TMetafile> picture;
  try {
    picture = std::make_unique<TMetafile>();
    picture->SetBoundsRect(MakeRect(0, 0, w, h));
    // The recording ends, and the metafile takes the picture, when the
    // canvas goes.
    TMetafileCanvas canvas(picture.get(), 0);
    DrawOutput(&canvas, h, w);
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const LException&) {
    return nullptr;
  }
  return picture;
}

std::unique_ptr<Graphics::TBitmap> MChart::GetChartAsBitmap() {
  const int h = GetProperty_Height(), w = GetProperty_Width();
  std::unique_ptr<Graphics::TBitmap> bitmap;
  try {
    bitmap = std::make_unique<Graphics::TBitmap>(16);
    bitmap->SetBoundsRect(MakeRect(0, 0, w, h));
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const LException&) {
    return nullptr;
  }
  // A new bitmap shows a placeholder: the chart goes on white, which a
  // transparent chart leaves as it is.
  TCanvas* canvas = bitmap->Canvas.get();
  canvas->Brush->Style = bsSolid;
  canvas->Brush->Color = 0xFFFFFF;
  canvas->FillRect(TRect{0, 0, h, w});
  DrawOutput(canvas, h, w);
  return bitmap;
}

void MChart::Copy() {
  if (std::unique_ptr<TMetafile> picture = GetChartAsMetafile()) picture->CopyToClipboard();
}

int MChart::SaveToFile(const char* path, CHART_FILETYPE kind, std::string* why) {
  const auto failed = [&](int error) {
    if (why) *why = "cannot write " + std::string(path) + ": " + host_error_text(error);
    return kChartNoMemory;
  };
  // A name ending in ".png" or ".bmp" asks for that image file unless a
  // picture was asked for by kind.
  const bool image = kind == kChartFileBitmap || (kind == kChartFileDefault && NamesImageFile(path));
  try {
    if (image) {
      std::unique_ptr<Graphics::TBitmap> bitmap = GetChartAsBitmap();
      if (!bitmap) return failed(ENOMEM);
      bitmap->SaveToFile(AnsiString(path));
    } else {
      std::unique_ptr<TMetafile> picture = GetChartAsMetafile();
      if (!picture || !picture->GetPictureHandle()) return failed(ENOMEM);
      picture->SaveToFile(AnsiString(path));
    }
  } catch (const LException& e) {
    return failed(e.GetSystemError() != 0 ? e.GetSystemError() : EIO);
  } catch (const std::bad_alloc&) {
    return failed(ENOMEM);
  } catch (...) {
    return failed(EIO);
  }
  return kChartOK;
}

int MChart::Print() {
  ChartPrintAccess& access = GetChartPrintAccess();
  if (!access.LockPrinter()) return kChartFileLocked;
  const int saved[4] = {MarginTop, MarginBottom, MarginLeft, MarginRight};
  bool enlarged = false;
  TPrinter* printer = nullptr;
  bool sent = false;
  try {
    const std::shared_ptr<void> destination = access.JobDestination();
    printer = Printer();
    if (printer->IsPrinting()) throw LException(err_NilPointer);
    printer->BeginDoc();
    Rect paper{}, page{};
    if (const PMPageFormat* f = gPrintSpec.GetSessionPageFormat()) {
      paper = PMGetAdjustedPaperRect(*f);
      page = PMGetAdjustedPageRect(*f);
    }
    const PageMargins m = page_margins(prefs.print_margin_left, prefs.print_margin_right, prefs.print_margin_top,
                                       prefs.print_margin_bottom, paper, page);
    // A page or margins that leave no room print nothing: a failed job.
    PrintedSize size;
    if (!printed_size(GetProperty_ClientWidth(), GetProperty_ClientHeight(),
                      printer->GetProperty_PageWidth() - m.left - m.right,
                      printer->GetProperty_PageHeight() - m.top - m.bottom, size))
      throw LException(err_NilPointer);
    const int totalWidth = size.width + m.left + m.right, totalHeight = size.height + m.top + m.bottom;
    TCanvas* canvas = printer->Canvas;
    DrawFrameAndBackground(canvas, m.left, m.top, totalWidth - m.right, totalHeight - m.bottom);
    MarginTop += m.top;
    MarginBottom += m.bottom;
    MarginLeft += m.left;
    MarginRight += m.right;
    enlarged = true;
    DrawChart(canvas, totalHeight, totalWidth, MarginTop, MarginBottom, MarginLeft, MarginRight);
    if (Drawing) Drawing->DrawToCanvas(canvas);
    MarginTop = saved[0];
    MarginBottom = saved[1];
    MarginLeft = saved[2];
    MarginRight = saved[3];
    enlarged = false;
    printer->EndDoc();
    sent = StPrintContext::LastJobSent();
  } catch (...) {
    if (enlarged) {
      MarginTop = saved[0];
      MarginBottom = saved[1];
      MarginLeft = saved[2];
      MarginRight = saved[3];
    }
    if (printer) {
      try {
        printer->Abort();
      } catch (...) {
      }
    }
    access.UnlockPrinter();
    return kChartNoMemory;
  }
  access.UnlockPrinter();
  // A job the printer did not take is a failed one too.
  return sent ? kChartOK : kChartNoMemory;
}

}  // namespace zolt
