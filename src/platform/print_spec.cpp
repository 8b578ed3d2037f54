// The program's one print specification.
#include "platform/print_spec.h"

namespace zolt {

// Keeps the chosen page format as flattened bytes that outlast sessions, and a destination that
// serves one job: SetAnswer fills it and TakeDestination empties it.
LPrintSpec gPrintSpec;

bool LPrintSpec::GetStoredPageFormat(PMPageFormat& out) const {
  return mFlatPageFormat && PMUnflattenPageFormat(*mFlatPageFormat, out);
}

void LPrintSpec::SetStoredPageFormat(const PMPageFormat& format) { mFlatPageFormat = PMFlattenPageFormat(format); }

PMPageFormat LPrintSpec::StartingPageFormat() const {
  PMPageFormat f;
  // Bytes that do not unflatten count as no stored format, so the host's default is tried next.
  if (GetStoredPageFormat(f)) return f;
  if (HostDialogs* d = CurrentHostDialogs()) {
    f = d->DefaultPageFormat();
    if (IsValidPageFormat(f)) return f;
  }
  return PMPageFormat{};
}

PrintDestination LPrintSpec::TakeDestination() {
  PrintDestination taken = std::move(mDestination);
  mDestination = PrintDestination{};
  mAnswerOf = nullptr;
  return taken;
}

void LPrintSpec::SetAnswer(PrintDestination answer, const void* asker) {
  mDestination = std::move(answer);
  mAnswerOf = asker;
}

void LPrintSpec::ForgetAnswerOf(const void* asker) {
  // A null asker marks an answer without an owner, so it must not match here and drop one.
  if (asker && mAnswerOf == asker) TakeDestination();
}

bool LPrintSpec::GetPageRect(Rect& r) const {
  if (!mSessionFormat) return false;
  r = PMGetAdjustedPageRect(*mSessionFormat);
  return true;
}

}  // namespace zolt
