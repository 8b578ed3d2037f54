// The text-pane properties, style bits and change notice shared by the Edit,
// RichEdit and Document objects.
#include "wi/controls/qwi_text_pane.h"

#include "host/arg_helpers.h"
#include "textengine/rich_edit.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_conversions.h"

namespace zolt {

namespace {

// Alignments by the two low style bits (3 keeps the alignment).
constexpr int kAlignments[3] = {kAlignLeft, kAlignCentre, kAlignRight};

}  // namespace

int GetTextPaneProperty(TRichEdit* pane, _QwiProperty number, uint8_t* result, int32_t space) {
  switch (number) {
    case 0: return qwi_edit_return_text(pane, result, space, false);
    case 7: return qwi_edit_return_selection(pane, result);
    case 63: return qwi_edit_return_text(pane, result, space, true);
    case 77: return put_boolean(result, space, pane->CanUndo);
    // The methods break out of the switch to share the empty matrix below; the reads above return
    // their own result directly.
    case 263: pane->ClearSelection(); break;
    case 266: pane->CopyToClipboard(); break;
    case 267: pane->CutToClipboard(); break;
    case 272: pane->PasteFromClipboard(); break;
    case 297: pane->Undo(); break;
    default: return kTextPaneNotServed;
  }
  return return_empty_matrix(result);
}

int SetTextPaneProperty(const QwiObj* object, TRichEdit* pane, _QwiProperty number, const uint8_t* value) {
  std::string why;
  switch (number) {
    case 0:
    case 63: {
      const int rc = qwi_edit_set_text(pane, value, number == 63, &why);
      // The reason is passed on only with a failure code, and only when the setter filled one in.
      if (rc != kQwiOk && !why.empty()) object->Explain(why);
      return rc;
    }
    case 7: return qwi_edit_set_selection(pane, value);
    default: return kTextPaneNotServed;
  }
}

int32_t TextPaneStyle(TRichEdit* pane, int32_t always) {
  int32_t style = 0;
  const int alignment = pane->Alignment;
  if (alignment == kAlignCentre) style |= 1;
  if (alignment == kAlignRight) style |= 2;
  const bool wrap = pane->WordWrap;
  // Bit 4 has two sources, and the others tell them apart: word wrap alone gives 4 + 32 = 36, the
  // first option alone 4 + 0x2000 = 0x2004. Written back, 0x2004 lacks bit 32, so wrap stays off
  // and the value survives the round trip.
  if (wrap || pane->FirstOption) style |= 4;
  if (wrap) style |= 32;
  const TScrollStyle bars = pane->ScrollBars;
  const bool vertical = bars == ssVertical || bars == ssBoth, horizontal = bars == ssHorizontal || bars == ssBoth;
  if (vertical) style |= 16;
  if (horizontal) style |= 64;
  bool hide_horizontal = false, hide_vertical = false;
  pane->GetHideScrollBars(hide_horizontal, hide_vertical);
  // A hide flag counts only for a bar the pane has. With no scroll bars the `always` bit reads as
  // 0, even just after a style that set it.
  if ((vertical && !hide_vertical) || (horizontal && !hide_horizontal)) style |= always;
  if (!pane->HideSelection) style |= 0x400;
  if (pane->ReadOnly) style |= 0x1000;
  if (pane->FirstOption) style |= 0x2000;
  if (pane->SecondOption) style |= 0x20000;
  return style;
}

void SetTextPaneStyle(TRichEdit* pane, int32_t style, int32_t always) {
  // The table has three entries, so the test also keeps the index 3 from reading past its end.
  if ((style & 3) != 3) pane->Alignment = kAlignments[style & 3];
  const bool vertical = (style & 16) != 0, horizontal = (style & 64) != 0;
  pane->ScrollBars = vertical && horizontal ? ssBoth : vertical ? ssVertical : horizontal ? ssHorizontal : ssNone;
  pane->WordWrap = (style & 4) != 0 && (style & 32) != 0;
  pane->HideSelection = (style & 0x400) == 0;
  pane->ReadOnly = (style & 0x1000) != 0;
  pane->FirstOption = (style & 0x2000) != 0 ? 1 : 0;
  pane->SecondOption = (style & 0x20000) != 0 ? 1 : 0;
  // One bit governs both bars, so a write gives them the same hide setting even where they
  // differed before.
  const bool hide = (style & always) == 0;
  pane->SetHideScrollBars(hide, hide);
}

void TextPaneChanged(QwiObj* object, TRichEdit* pane) {
  // Clearing the mark below makes a second call return here until the pane is modified again, so
  // one run of changes queues one event.
  if (!pane->Modified) return;
  object->CheckUserEvent(23, 0, 0, 0, 0);
  pane->Modified = false;
}

}  // namespace zolt
