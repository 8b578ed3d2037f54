// The Label object: caption, border, style bits and colours.
#include "wi/controls/qwi_label.h"

#include <algorithm>
#include <new>

#include "forms/label.h"
#include "host/arg_helpers.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_validity.h"

namespace zolt {

namespace {

// "style" bits.
constexpr int32_t kNoWordWrap = 8, kNoAutoSize = 32, kTransparent = 128;

}  // namespace

// Word wrap is turned off and automatic sizing on before the caption, so the label is already in
// these modes when its first text, the object's name, arrives.
QwiLabel::QwiLabel(APLTask* t, const Text& n, QwiObj* p) : QwiVisbase(t, n, p) {
  class_number = 4;
  TLabel* l = MakeQwiControl<TLabel>(this, p, true);
  l->WordWrap = false;
  l->AutoSize = true;
  caption_with_name(l, name);
}

void QwiLabel::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Label, props, events); }

TLabel* QwiLabel::label() const { return static_cast<TLabel*>(control); }

int QwiLabel::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  TLabel* l = label();
  switch (number) {
    case 8: return return_caption(l, result, space);
    case 12: return put_integer(result, space, l->BorderStyle == 1 ? 1 : 0);
    case 13:
      // Bits 8 and 32 stand for a mode that is off, 128 for one that is on: without wrapping,
      // sized to its text and opaque answers 8; wrapping, of fixed size and transparent answers 32
      // + 128 = 160.
      return put_integer(result, space,
                         (l->WordWrap ? 0 : kNoWordWrap) | (l->AutoSize ? 0 : kNoAutoSize) |
                             (l->Transparent ? kTransparent : 0));
    default: return QwiVisbase::GetProperty(number, result, space);
  }
}

int QwiLabel::SetProperty(_QwiProperty number, const uint8_t* value) {
  TLabel* l = label();
  switch (number) {
    case 8:
      // As long as the value: a label's caption is kept whole.
      try {
        return set_caption(l, value, std::max<int32_t>(kQwiCaptionMax, image_size(value)));
      } catch (const std::bad_alloc&) {
        // Running out of memory for a long caption becomes a return code here, so the exception
        // does not leave this method.
        return kQwiNoMemory;
      }
    case 12: {
      int32_t on;
      if (int rc = get_one_boolean(value, on)) return rc;
      l->BorderStyle = on;
      return kQwiOk;
    }
    // Each write replaces all three modes, so a bit left out changes its mode as well: 0 turns
    // word wrap and automatic sizing on and transparency off. Other bits are ignored.
    case 13: {
      int32_t bits;
      if (int rc = get_one_integer(value, bits)) return rc;
      l->WordWrap = !(bits & kNoWordWrap);
      l->AutoSize = !(bits & kNoAutoSize);
      l->Transparent = (bits & kTransparent) != 0;
      // The resizing waits until all three modes are set, so that it works with the new ones.
      l->ResizeControl();
      l->Invalidate();
      return kQwiOk;
    }
    case 14: return set_decoded_colours(this, l, value);
    default: return QwiVisbase::SetProperty(number, value);
  }
}

}  // namespace zolt
