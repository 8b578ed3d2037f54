// What chart printing needs of the program's printing, which lives above the
// chart engine: the one printer lock that every printing path shares, and the
// destination of a job. The environment installs its own; without it, chart
// printing takes a lock of this process alone and prints where the print
// specification points.
#pragma once

#include <memory>

namespace zolt {

class ChartPrintAccess {
 public:
  virtual ~ChartPrintAccess() = default;
  // True when the lock was free and is now held; false when the printer is
  // in use. Nothing waits.
  virtual bool LockPrinter() = 0;
  virtual void UnlockPrinter() = 0;
  // Readies where one job goes; the returned object puts it back when it is
  // destroyed (null: nothing to put back).
  virtual std::shared_ptr<void> JobDestination() { return nullptr; }
};

// The access in use: the installed one, else the stand-in.
ChartPrintAccess& GetChartPrintAccess();
// Installs an access (null: the stand-in again); the caller keeps it alive.
void SetChartPrintAccess(ChartPrintAccess* access);

}  // namespace zolt
