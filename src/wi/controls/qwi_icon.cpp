// The Icon object: its image control and "icon".
#include "wi/controls/qwi_icon.h"

#include "forms/image.h"
#include "host/arg_helpers.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_validity.h"

namespace zolt {

QwiIcon::QwiIcon(APLTask* t, const Text& n, QwiObj* p) : QwiVisbase(t, n, p) {
  class_number = 5;
  MakeQwiControl<TImage>(this, p, false);
}

void QwiIcon::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Icon, props, events); }

TImage* QwiIcon::image() const { return static_cast<TImage*>(control); }

// The answer is the number last set, or -1 before the first set, and not what the image holds, so
// the exchange of 1 and 2 made when setting does not show.
int QwiIcon::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  if (number != 34) return QwiVisbase::GetProperty(number, result, space);
  return put_integer(result, space, icon_);
}

// The number is stored and shown only after it has been read as one integer, so a value that fails
// leaves both as they were. Setting 1 passes 2 to the image and still reads back as 1.
int QwiIcon::SetProperty(_QwiProperty number, const uint8_t* value) {
  if (number != 34) return QwiVisbase::SetProperty(number, value);
  int32_t n;
  if (int rc = get_one_integer(value, n)) return rc;
  icon_ = n;
  // Numbers 1 and 2 name each other's resources.
  image()->SetIconID(int16_t(n == 1 ? 2 : n == 2 ? 1 : n));
  return kQwiOk;
}

}  // namespace zolt
