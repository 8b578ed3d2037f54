// The colour dialog.
#include "forms/colour_dialog.h"

#include "forms/application.h"
#include "forms/colour.h"
#include "platform/host_dialogs.h"

namespace zolt {

namespace {

// The chooser's size, by which it is centred.
constexpr int kChooserWidth = 383;
constexpr int kChooserHeight = 238;

}  // namespace

TColorDialog::TColorDialog(TComponent*) {}

bool TColorDialog::Execute() {
  HostDialogs* host = CurrentHostDialogs();
  // Without host dialogs the caller gets the same answer as for a cancel.
  if (!host) return false;
  // On a 1024 by 768 screen this gives top (768 - 238) / 2 = 265 and left (1024 - 383) / 2 = 320;
  // without a Screen the chooser is asked for at 0, 0.
  int top = Screen ? (Screen->GetProperty_ScreenHeight() - kChooserHeight) / 2 : 0;
  int left = Screen ? (Screen->GetProperty_ScreenWidth() - kChooserWidth) / 2 : 0;
  RGBColor rgb;
  ConvertToMacColour(Color, rgb);
  if (!host->RunColourDialog(rgb, MakePoint(left, top), "")) return false;
  Color = ConvertToWindowsColour(&rgb);
  return true;
}

}  // namespace zolt
