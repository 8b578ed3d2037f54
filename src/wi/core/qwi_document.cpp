// The document window: a window object whose form holds one text pane
// filling its content.
#include "wi/core/qwi_document.h"

#include "forms/aligner.h"
#include "forms/form.h"
#include "textengine/rich_edit.h"

namespace zolt {

QwiDocument::QwiDocument(APLTask* t, const Text& n, QwiObj* p) : QwiWindow(t, n, p) {
  TForm* f = form();
  try {
    pane_ = new TRichEdit(static_cast<TComponent*>(f));
  } catch (...) {
    throw 68;
  }
  pane_->Parent = static_cast<LView*>(f);
  pane_->Align = alClient;
  pane_->Visible = true;
}

}  // namespace zolt
