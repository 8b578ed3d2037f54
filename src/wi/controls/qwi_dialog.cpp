// The Dialog object: the window's form given the dialog frame and the
// theme's dialog backgrounds.
#include "wi/controls/qwi_dialog.h"

#include "forms/form.h"
#include "platform/appearance.h"
#include "wi/core/qwi_validity.h"

namespace zolt {

namespace {

// The form's border style of a dialog frame.
constexpr int kDialogFrame = 3;

}  // namespace

QwiDialog::QwiDialog(APLTask* t, const Text& n, QwiObj* p) : QwiWindow(t, n, p) {
  form()->BorderStyle = kDialogFrame;
  form()->SetThemeData(kThemeBrushDialogBackgroundActive, kThemeBrushDialogBackgroundInactive, 0, 0);
}

void QwiDialog::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Dialog, props, events); }

}  // namespace zolt
