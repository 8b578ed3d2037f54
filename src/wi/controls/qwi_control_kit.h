// What the window-interface control classes share: the steps of making an
// object's form-layer control, the constructor the class registry keeps,
// captions as APL writes and reads them, the two ways a class applies a
// "colour" value, and small readers and result builders over the host's
// argument helpers. Every routine answers 0 or an APL error number.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "forms/ansi_string.h"
#include "forms/control.h"
#include "wi/core/qwi_classes.h"
#include "wi/core/qwi_obj.h"
#include "wi/core/qwi_values.h"

namespace zolt {

// The registry's constructor of class C (made with task, name and parent).
template <class C>
QwiConstructor qwi_maker() {
  return [](APLTask* task, const Text& name, QwiObj* parent) -> QwiObj* { return new C(task, name, parent); };
}

// The control of a new object: made with the parent's control as its owner
// (none at the top level), placed in the view that shows the parent's
// children, and recorded as the object's control, with its font when the
// class shows text. An allocation that fails throws (creation answers 68);
// a control already recorded goes with the object should a later step of
// its constructor throw.
template <class C>
C* MakeQwiControl(QwiObj* self, QwiObj* parent, bool with_font) {
  TControl* parent_control = parent ? parent->control : nullptr;
  C* c = new C(static_cast<TComponent*>(parent_control));
  self->control = c;
  c->Parent = GetSuitableParent(parent_control);
  // The control's own font (a class may hide the name with a font of its own).
  if (with_font) self->font = static_cast<TControl*>(c)->Font;
  return c;
}

// --- Captions -------------------------------------------------------------------
// The longest caption APL may give a control (a label's has no limit).
inline constexpr int32_t kQwiCaptionMax = 255;
// Captions are the form layer's text, UTF-8 (wi/core/qwi_utf8_text.h).
// The control captioned with the object's name.
void caption_with_name(TComponent* control, const Text& name);
// A caption written by APL: its text with the "&"
// accelerator markers taken out ("&&" leaves one), at most `max`
// characters (more: 20).
int read_caption(const uint8_t* value, AnsiString& caption, int32_t max = kQwiCaptionMax);
// The control's caption set from APL as read_caption reads it.
int set_caption(TComponent* control, const uint8_t* value, int32_t max = kQwiCaptionMax);
// A caption read by APL, back in the internal code.
int return_caption(TComponent* control, uint8_t* result, int32_t space);

// --- Colours ---------------------------------------------------------------------
// The colours given by a value, resolved and recorded by the object
// (DecodeColourProperty), onto a control: the fore colour becomes the text
// colour (black for the default), the back colour the control's Color
// (white for the default).
int set_decoded_colours(QwiObj* object, TControl* control, const uint8_t* value);
// Only the fore colour of a value, nothing recorded: -3 changes nothing, -1
// and -2 make the text black, any other colour becomes the text colour.
int set_text_colour(TControl* control, const uint8_t* value);
// A resolved colour with -2 (the default) replaced.
constexpr uint32_t colour_or(int32_t colour, uint32_t fallback) { return colour < 0 ? fallback : uint32_t(colour); }
inline constexpr uint32_t kQwiBlack = 0x000000, kQwiWhite = 0xFFFFFF;

// --- Arguments ------------------------------------------------------------------
// Exactly `n` numbers (a scalar counts as one): another count 20, and the
// helper's code for a value that is no numbers.
int get_exact_floats(const uint8_t* value, double* out, int32_t n);
// Units to pixels: the number times the scale, truncated toward zero; 12
// when the pixels would not fit 32 bits.
int scale_to_pixels(double units, double scale, int32_t& pixels);

// A "range" of two numbers (minimum, maximum) or none (0 and 100); one
// number n, where `one_allowed`, gives 0 and n when n is positive, else n
// and 0 (otherwise 12).
int read_range(const uint8_t* value, bool one_allowed, int32_t& lo, int32_t& hi);
// A control's Min and Max set so that neither passes the other on the way.
template <class C>
void set_min_max(C* c, int32_t lo, int32_t hi) {
  if (lo > int32_t(c->Max)) {
    c->Max = hi;
    c->Min = lo;
  } else {
    c->Min = lo;
    c->Max = hi;
  }
}

// --- Results ----------------------------------------------------------------------
int put_integer(uint8_t* result, int32_t space, int32_t value);
int put_boolean(uint8_t* result, int32_t space, bool value);
int put_integers(uint8_t* result, int32_t space, std::initializer_list<int32_t> values);
// An empty 0 by 0 integer matrix: the answer of a method without a value.
int put_empty_matrix(uint8_t* result, int32_t space);
int put_integer_vector(uint8_t* result, int32_t space, std::span<const int32_t> values);
// An integer vector of any length, as an image.
Image integer_vector_image(std::span<const int32_t> values);
// A boolean vector of at most 32 elements.
int put_booleans(uint8_t* result, int32_t space, std::initializer_list<bool> values);
int put_float(uint8_t* result, int32_t space, double value);
int put_floats(uint8_t* result, int32_t space, std::initializer_list<double> values);

}  // namespace zolt
