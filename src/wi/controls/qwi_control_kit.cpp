// The control classes' shared captions, colours, readers and result builders.
#include "wi/controls/qwi_control_kit.h"

#include <string>
#include <vector>

#include "forms/component.h"
#include "forms/font.h"
#include "host/arg_helpers.h"
#include "host/image_words.h"
#include "wi/core/qwi_conversions.h"
#include "wi/core/qwi_utf8_text.h"
#include "wi/core/qwi_values.h"

namespace zolt {

// Moves values between APL and the form layer's controls. Going in, a reader decodes the APL value
// into locals and passes back a nonzero error code at once, so a control is changed only after its
// value was read in full. Coming out, the put_ routines build a complete Image and leave it to
// put_image to deliver it into the caller's result within the given space. Nothing is kept between
// calls; the object and the control hold all the state.
void caption_with_name(TComponent* control, const Text& name) {
  control->Caption = AnsiString(utf8_of_internal(name, kQwiCaptionMax));
}

int read_caption(const uint8_t* value, AnsiString& caption, int32_t max) {
  std::string text;
  if (int rc = read_utf8_caption(value, text, max)) return rc;
  caption = AnsiString(std::string_view(text));
  return kQwiOk;
}

int set_caption(TComponent* control, const uint8_t* value, int32_t max) {
  AnsiString caption;
  if (int rc = read_caption(value, caption, max)) return rc;
  control->Caption = caption;
  return kQwiOk;
}

int return_caption(TComponent* control, uint8_t* result, int32_t space) {
  return return_translated_ansistring(result, control->Caption, space);
}

// The object decodes and records the colours first, so a bad value leaves the control as it was.
// Since colour_or replaces any negative colour, a default becomes black text on white.
int set_decoded_colours(QwiObj* object, TControl* control, const uint8_t* value) {
  int32_t fore, back;
  if (int rc = object->DecodeColourProperty(value, &fore, &back)) return rc;
  static_cast<TFont*>(control->Font)->Color = colour_or(fore, kQwiBlack);
  control->Color = colour_or(back, kQwiWhite);
  return kQwiOk;
}

int set_text_colour(TControl* control, const uint8_t* value) {
  int32_t fore, back;
  if (int rc = get_colour_values(value, &fore, &back)) return rc;
  if (fore != -3) static_cast<TFont*>(control->Font)->Color = fore == -1 || fore == -2 ? kQwiBlack : uint32_t(fore);
  return kQwiOk;
}

int get_exact_floats(const uint8_t* value, double* out, int32_t n) {
  int32_t count = 0;
  if (int rc = get_n_floats(value, out, n, count)) return rc;
  return count == n ? kQwiOk : kQwiLength;
}

int scale_to_pixels(double units, double scale, int32_t& pixels) {
  return truncated_int(units * scale, pixels) ? kQwiOk : kQwiDomain;
}

int read_range(const uint8_t* value, bool one_allowed, int32_t& lo, int32_t& hi) {
  // These values stand when no number is given, so an empty range means 0 to 100.
  int32_t n[2] = {0, 100};
  int32_t count = 0;
  if (int rc = get_n_integers(value, n, 2, count)) return rc;
  if (count == 1 && !one_allowed) return kQwiDomain;
  // A single number is stretched to reach 0: 50 gives 0 to 50, and -20 gives -20 to 0. Two numbers
  // are taken in the order given, without comparing them.
  lo = count == 1 ? (n[0] > 0 ? 0 : n[0]) : n[0];
  hi = count == 1 ? (n[0] > 0 ? n[0] : 0) : n[1];
  return kQwiOk;
}

int put_integer(uint8_t* result, int32_t space, int32_t value) {
  return put_image(integer_image({value}, true), result, space);
}

int put_boolean(uint8_t* result, int32_t space, bool value) {
  return put_image(boolean_scalar_image(value), result, space);
}

int put_integers(uint8_t* result, int32_t space, std::initializer_list<int32_t> values) {
  return put_image(integer_image(values), result, space);
}

int put_empty_matrix(uint8_t* result, int32_t space) {
  return put_image(integer_matrix_image(0, 0, {}), result, space);
}

int put_integer_vector(uint8_t* result, int32_t space, std::span<const int32_t> values) {
  return put_image(integer_vector_image(values), result, space);
}

Image integer_vector_image(std::span<const int32_t> values) {
  // Sixteen header bytes, then four for each element: three integers make 28 bytes. The same total
  // is written into the header at offset 4, so the two must change together.
  Image image(16 + 4 * values.size(), 0);
  img::wr32(image.data() + 4, uint32_t(image.size()));
  image[8] = img::kInt;
  img::wr16(image.data() + 10, 4);
  img::wr32(image.data() + 12, uint32_t(values.size()));
  for (size_t i = 0; i < values.size(); ++i) img::wr32(image.data() + 16 + 4 * i, uint32_t(values[i]));
  return image;
}

int put_booleans(uint8_t* result, int32_t space, std::initializer_list<bool> values) {
  // The size is fixed at the header plus one 32-bit word, which is why 32 elements are the limit.
  Image image(20, 0);
  img::wr32(image.data() + 4, 20);
  image[8] = img::kBool;
  img::wr16(image.data() + 10, 4);
  img::wr32(image.data() + 12, uint32_t(values.size()));
  // The first element takes the highest bit: true, false, true gives 0xA0000000.
  uint32_t bits = 0, bit = 0x80000000u;
  for (bool b : values) {
    if (b) bits |= bit;
    bit >>= 1;
  }
  img::wr32(image.data() + 16, bits);
  return put_image(image, result, space);
}

int put_float(uint8_t* result, int32_t space, double value) {
  return put_image(float_scalar_image(value), result, space);
}

int put_floats(uint8_t* result, int32_t space, std::initializer_list<double> values) {
  return put_image(float_image(values), result, space);
}

}  // namespace zolt
