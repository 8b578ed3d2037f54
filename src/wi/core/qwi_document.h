// The document window (class "Document", number 2, which keeps class number
// 0 as every window does): a window whose form is filled by one rich-edit
// text pane, so that the window itself is a text editor. The window channel
// writes and reads that pane's text.
#pragma once

#include "wi/core/qwi_window.h"

namespace zolt {

class TRichEdit;

class QwiDocument : public QwiWindow {
 public:
  QwiDocument(APLTask* task, const Text& name, QwiObj* parent);
  TRichEdit* text_pane() const { return pane_; }

 private:
  TRichEdit* pane_ = nullptr;  // owned by the form
};

}  // namespace zolt
