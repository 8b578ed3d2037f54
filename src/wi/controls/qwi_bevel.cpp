// The Bevel object: its control and "style".
#include "wi/controls/qwi_bevel.h"

#include "forms/bevel.h"
#include "host/arg_helpers.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_validity.h"

namespace zolt {

namespace {

// Maps the single number of property 13 onto the bevel control's Shape and Style and back; the
// other properties go to the base class.
constexpr int32_t kShapeBits = 7, kRaised = 8;

}  // namespace

QwiBevel::QwiBevel(APLTask* t, const Text& n, QwiObj* p) : QwiVisbase(t, n, p) {
  class_number = 37;
  MakeQwiControl<TBevel>(this, p, false);
}

void QwiBevel::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Bevel, props, events); }

TBevel* QwiBevel::bevel() const { return static_cast<TBevel*>(control); }

int QwiBevel::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  if (number != 13) return QwiVisbase::GetProperty(number, result, space);
  const int shape = bevel()->Shape;
  // A shape outside 1 to 6 reads as 0. Shape 3 with the raised style reads as 11.
  return put_integer(result, space, (shape >= 1 && shape <= 6 ? shape : 0) + (bevel()->Style == 1 ? kRaised : 0));
}

int QwiBevel::SetProperty(_QwiProperty number, const uint8_t* value) {
  if (number != 13) return QwiVisbase::SetProperty(number, value);
  int32_t style;
  if (int rc = get_one_integer(value, style)) return rc;
  // Shape 7 is refused before the control is touched. A style of 11 sets shape 3 and raised; bits
  // above 8 are ignored, so 16 sets shape 0, not raised, and reads back as 0.
  if ((style & kShapeBits) == kShapeBits) return kQwiDomain;
  bevel()->Shape = style & kShapeBits;
  bevel()->Style = style & kRaised ? 1 : 0;
  return kQwiOk;
}

}  // namespace zolt
