// The environment's windows and dialogs as their layouts build them: every
// caption of a label, button, check box and radio button fits its pane in
// its font (none is drawn cut off, as "Argumen" for "Arguments" was), and
// every pane of a window lies inside its content.
#include <gtest/gtest.h>

#include <string>

#include "forms/button.h"
#include "forms/form.h"
#include "forms/label.h"
#include "ide/shell/zolt_app.h"
#include "platform/offscreen_host.h"
#include "platform/text.h"

namespace zolt {
namespace {

// What a control needs beside its caption: a check box's or radio button's
// mark, a button's edges.
int room_for_caption(LPane* p, int width) {
  if (dynamic_cast<TCheckBox*>(p) || dynamic_cast<TRadioButton*>(p)) return width - 18;
  if (dynamic_cast<TButton*>(p)) return width - 8;
  return width;
}

void check_captions(LPane* p, const std::string& where) {
  auto* control = dynamic_cast<TControl*>(p);
  auto* component = dynamic_cast<TComponent*>(p);
  const char* caption = component ? component->GetProperty_Caption_cstr() : nullptr;
  auto* label = dynamic_cast<TLabel*>(p);
  if (control && caption && *caption && !(label && label->WordWrap)) {
    const ControlFontStyleRec* f = control->Font->GetFontStyle();
    const int width = MeasureText(TextStyle{f->font, f->size, f->style}, caption);
    SDimension16 frame;
    p->GetFrameSize(frame);
    EXPECT_LE(width, room_for_caption(p, frame.width)) << where << ": \"" << caption << "\"";
  }
  if (auto* view = dynamic_cast<LView*>(p))
    for (LPane* sub : view->GetSubPanes()) check_captions(sub, where);
}

TEST(Layouts, EveryCaptionFitsItsPaneAndEveryPaneItsWindow) {
  OffscreenHost host;
  SetCurrentHost(&host);
  CZOLT app;
  // The windows and dialogs (the preferences dialog with all its sheets),
  // and the form layer's message box and connection dialog.
  for (int16_t id : {1001, 1002, 1003, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1014, 1022, 1023, 1025, 1026, 1027,
                     1028, 1029, 128, 1034}) {
    const std::string where = "layout " + std::to_string(id);
    TForm form(nullptr, id);
    check_captions(&form, where);
    SDimension16 content;
    form.GetFrameSize(content);
    for (LPane* pane : form.GetSubPanes()) {
      if (pane->GetVisibleState() == triState_Off) continue;  // shown only when needed
      SDimension16 size;
      SPoint32 at;
      pane->GetFrameSize(size);
      pane->GetFrameLocation(at);
      EXPECT_LE(at.h + size.width, content.width) << where << " pane " << pane->GetPaneID();
      EXPECT_LE(at.v + size.height, content.height) << where << " pane " << pane->GetPaneID();
    }
  }
  SetCurrentHost(nullptr);
}

}  // namespace
}  // namespace zolt
