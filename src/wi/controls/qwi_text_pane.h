// What the Edit, RichEdit and Document objects share over their rich-edit
// text pane: the text and selection properties and the clipboard and undo
// methods, the "style" bits of a text pane, and the change notice that
// queues "onChange" once per run of changes.
#pragma once

#include <cstdint>

#include "wi/core/qwi_obj.h"

namespace zolt {

class TRichEdit;

// The answer of the two routines below for a number they do not serve.
inline constexpr int kTextPaneNotServed = -1;

// Reads: "text" (0), "selection" (7), "seltext" (63), "canundo" (77), and
// the methods without an argument "clear" (263), "copy" (266), "cut"
// (267), "paste" (272) and "undo" (297), which answer an empty matrix.
int GetTextPaneProperty(TRichEdit* pane, _QwiProperty number, uint8_t* result, int32_t space);
// Writes: "text" (0), "selection" (7) and "seltext" (63). A text the pane
// cannot hold is refused (LENGTH ERROR, the pane as it was) and `object`
// says why on the line before the error.
int SetTextPaneProperty(const QwiObj* object, TRichEdit* pane, _QwiProperty number, const uint8_t* value);

// The "style" bits of a text pane: alignment in the low two bits (1 centred,
// 2 flush right), 4 word wrap or the first option, 16 vertical and 64
// horizontal scroll bar, 32 word wrap, 0x400 the selection shown while
// inactive, 0x1000 read only, 0x2000 the first and 0x20000 the second
// option; `always` (the class's bit for it) when a scroll bar asked for
// does not hide itself.
int32_t TextPaneStyle(TRichEdit* pane, int32_t always);
// Sets them: low bits 3 keep the alignment; word wrap only with both 4 and
// 32; the bars hide while idle unless `always` is set.
void SetTextPaneStyle(TRichEdit* pane, int32_t style, int32_t always);

// The pane's change notice: when the pane is marked modified, queues
// "onChange" for the object and clears the mark; else nothing.
void TextPaneChanged(QwiObj* object, TRichEdit* pane);

}  // namespace zolt
