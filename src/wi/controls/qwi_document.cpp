// The Document object: the window's form with its text pane, the pane's
// properties and methods, and its events reported as the window's.
#include "wi/controls/qwi_document.h"

#include "forms/aligner.h"
#include "forms/form.h"
#include "textengine/rich_edit.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/controls/qwi_text_pane.h"
#include "wi/core/qwi_validity.h"

namespace zolt {

// The pane is created with the form as both owner and parent, and its key, mouse and click events
// are bound here for good. The change and double-click events wait for HookCallback.
QwiDocument::QwiDocument(APLTask* t, const Text& n, QwiObj* p) : QwiWindow(t, n, p) {
  TForm* f = form();
  TRichEdit* pane = new TRichEdit(static_cast<TComponent*>(f));
  pane_ = pane;
  pane->Parent = static_cast<LView*>(f);
  pane->Align = alClient;
  // The pane takes the keys whenever the window is in front.
  pane->SetFocus();
  pane->BorderStyle = 0;
  // The object's font is the pane's own, not a copy, so it lives no longer than the pane;
  // DeleteYourself relies on this.
  font = pane->Font;
  pane->WordWrap = true;
  pane->FirstOption = 1;
  pane->ScrollBars = ssVertical;
  pane->BorderStyle = 0;
  pane->Visible = true;
  // Keys and the mouse in the pane are the window's.
  pane->OnKeyDown = KeyEventHandler(this, &QwiDocument::KeyDown);
  pane->OnKeyUp = KeyEventHandler(this, &QwiDocument::KeyUp);
  // The handler is a member of QwiObj, so the object pointer is cast to that type to match it.
  pane->OnKeyPress = KeyPressEventHandler(static_cast<QwiObj*>(this), &QwiObj::OnKeyPressHandler);
  pane->OnMouseDown = MouseEventHandler(this, &QwiDocument::MouseDown);
  pane->OnMouseUp = MouseEventHandler(this, &QwiDocument::MouseUp);
  pane->OnMouseMove = MouseMoveEventHandler(this, &QwiDocument::MouseMove);
  pane->OnClick = NotifyEventHandler(static_cast<QwiObj*>(this), &QwiObj::OnClickHandler);
}

void QwiDocument::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Document, props, events); }

int QwiDocument::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  // Without a pane the request counts as not served, so the window answers it. An error from the
  // pane is returned as it is and does not reach the window.
  const int rc = pane_ ? GetTextPaneProperty(pane_, number, result, space) : kTextPaneNotServed;
  return rc != kTextPaneNotServed ? rc : QwiWindow::GetProperty(number, result, space);
}

int QwiDocument::SetProperty(_QwiProperty number, const uint8_t* value) {
  // Colours are taken out before the general pane properties, since they are recorded on this
  // object as well as passed to the pane.
  if (pane_ && number == 14) return set_decoded_colours(this, pane_, value);
  const int rc = pane_ ? SetTextPaneProperty(this, pane_, number, value) : kTextPaneNotServed;
  return rc != kTextPaneNotServed ? rc : QwiWindow::SetProperty(number, value);
}

void QwiDocument::HookCallback(int32_t event) {
  if (pane_ && event == 23) {
    pane_->OnChange = NotifyEventHandler(this, &QwiDocument::EditChangeHandler);
  } else if (pane_ && event == 25) {
    pane_->OnDblClick = NotifyEventHandler(static_cast<QwiObj*>(this), &QwiObj::OnDblClickHandler);
  } else {
    QwiWindow::HookCallback(event);
  }
}

void QwiDocument::EditChangeHandler(TObject*) { TextPaneChanged(this, pane_); }

void QwiDocument::DeleteYourself() {
  // Cleared before the pane is deleted, because it points at the pane's font and would dangle.
  font = nullptr;
  delete pane_;
  // From here on the property methods and HookCallback find no pane and go straight to the window.
  pane_ = nullptr;
  QwiWindow::DeleteYourself();
}

}  // namespace zolt
