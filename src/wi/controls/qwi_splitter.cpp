// The Splitter object: style flag, bar colour, minimum size and onChange.
#include "wi/controls/qwi_splitter.h"

#include "forms/aligner.h"
#include "forms/splitter.h"
#include "host/arg_helpers.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_validity.h"

namespace zolt {

QwiSplitter::QwiSplitter(APLTask* t, const Text& n, QwiObj* p) : QwiVisbase(t, n, p) {
  class_number = 38;
  // Style 1 is the state that property 13 reads as 0, so a new splitter reports its flag as off.
  MakeQwiControl<TSplitter>(this, p, false)->SplitterStyle = 1;
}

void QwiSplitter::ValidAtThisLevel(bool* props, bool* events) {
  QwiValidAtLevel(QwiLevel::Splitter, props, events);
}

TSplitter* QwiSplitter::splitter() const { return static_cast<TSplitter*>(control); }

void QwiSplitter::HookCallback(int32_t event) {
  if (event == 23)
    splitter()->OnChange = NotifyEventHandler(static_cast<QwiObj*>(this), &QwiObj::OnChangeHandler);
  else
    QwiVisbase::HookCallback(event);
}

// Picks the scale from the current Align at each call, so the answer follows a later change of
// alignment. Property 26 converts with it both when read and when written, which keeps the limit
// in the same units.
double QwiSplitter::DragScale() const {
  double x, y;
  GetObjectScale(&x, &y, false);
  const int align = splitter()->Align;
  return align == alLeft || align == alRight ? x : y;
}

int QwiSplitter::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  switch (number) {
    case 13: return put_integer(result, space, splitter()->SplitterStyle == 0 ? 1 : 0);
    // Undoes the writer's scaling: at a scale of 2, a MinSize of 30 pixels reads as 15.
    case 26: return put_float(result, space, splitter()->MinSize / DragScale());
    default: return QwiVisbase::GetProperty(number, result, space);
  }
}

int QwiSplitter::SetProperty(_QwiProperty number, const uint8_t* value) {
  switch (number) {
    case 13: {
      int32_t b;
      if (int rc = get_one_boolean(value, b)) return rc;
      // Stored inverted, as the reader expects: 1 becomes style 0, and 0 becomes style 1.
      splitter()->SplitterStyle = b == 1 ? 0 : 1;
      return kQwiOk;
    }
    case 14: {
      // The bar takes the back colour only; nothing is recorded.
      int32_t fore, back;
      if (int rc = get_colour_values(value, &fore, &back)) return rc;
      // A back colour of -3 leaves the bar as it is, while -1 and -2 both give white.
      if (back != -3) splitter()->Color = back == -1 || back == -2 ? kQwiWhite : uint32_t(back);
      return kQwiOk;
    }
    case 26: {
      double limit;
      if (int rc = get_exact_floats(value, &limit, 1)) return rc;
      int32_t pixels;
      // The pixels go to a local first, so a refused limit leaves MinSize unchanged.
      if (int rc = scale_to_pixels(limit, DragScale(), pixels)) return rc;
      splitter()->MinSize = pixels;
      return kQwiOk;
    }
    default: return QwiVisbase::SetProperty(number, value);
  }
}

}  // namespace zolt
