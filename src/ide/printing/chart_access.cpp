// Chart printing through the environment's printing: the shared printer lock
// and, on a host without printers, a PDF file in library 0 for the job.
#include "ide/printing/chart_access.h"

#include "chart/chart_print_access.h"
#include "ide/printing/output.h"
#include "ide/printing/printer_lock.h"
#include "platform/print_spec.h"

namespace zolt {

namespace {

class EnvironmentChartPrinting : public ChartPrintAccess {
 public:
  bool LockPrinter() override { return lock_printer() == 1; }
  void UnlockPrinter() override { unlock_printer(); }
  std::shared_ptr<void> JobDestination() override { return std::make_shared<StPrintFileDestination>(gPrintSpec); }
};

}  // namespace

void InstallChartPrinting() {
  static EnvironmentChartPrinting access;
  SetChartPrintAccess(&access);
}

}  // namespace zolt
