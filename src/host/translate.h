// Character translation between the internal character code and the font
// code of the host's text (the APL font, file names, host messages), for a
// character terminal and a printer; the overstrike pairs that combine two
// characters typed over each other into one APL symbol; ⎕TR.
//
// The font code keeps ASCII in its lower half. Three layouts of the upper
// half exist: "mac" (the font the system ships, with the accented letters
// where Mac Roman has them), "win" (where Windows-1252 has them) and "aix"
// (where ISO 8859-1 has them); the APL symbols and the box-drawing characters
// fill the other places. A font code means the character its internal code
// means, so the font's Unicode is the internal code's Unicode table read
// through font_to_internal.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "interp/kernel/ws.h"

namespace zolt {

extern const std::array<uint8_t, 256> mac_internal_to_font, mac_font_to_internal;
extern const std::array<uint8_t, 256> win_internal_to_font, win_font_to_internal;
extern const std::array<uint8_t, 256> aix_internal_to_font, aix_font_to_internal;

// The pair in use, chosen once at start-up (the "mac" pair until then).
extern const uint8_t* internal_to_font;
extern const uint8_t* font_to_internal;

// Chooses the pair by the first letter of the charset preference (either
// case): "m" mac, "w" win, "a" or "l" aix; an empty text keeps the mac pair.
// False for any other letter, leaving the choice as it was.
bool select_charset(std::string_view charset);

inline uint8_t fontin(uint8_t c) { return font_to_internal[c]; }
inline uint8_t fontout(uint8_t c) { return internal_to_font[c]; }
// The Unicode character a font code shows.
uint32_t font_to_unicode(uint8_t f);

// A character terminal speaks ASCII: input codes become the internal code,
// and internal codes without an ASCII form go out as "?".
uint8_t ttrin(uint8_t c);
uint8_t ttrout(uint8_t c);
// A printer: ASCII of the internal code modulo 128.
uint8_t ptrout(uint8_t c);
// The printer exchange: 125 becomes 127 on the way in (127 to 125 out), and
// 72 and 123 are exchanged both ways.
uint8_t ptrin(uint8_t c);
inline uint8_t sup_trin(uint8_t c) { return ptrin(c); }
uint8_t sup_ptout(uint8_t c);
inline uint8_t sup_trout(uint8_t c) { return c; }

// Overstrike rows: first character, second character, composite (internal
// code). Rows below kOverstrikeSplitRows also split a composite again.
struct Overstrike {
  uint8_t first, second, composite;
};
inline constexpr int kOverstrikeRows = 69;
inline constexpr int kOverstrikeSplitRows = 61;
extern const std::array<Overstrike, kOverstrikeRows> overstrikes;

// The composite of two characters typed over each other, or 0.
uint8_t ovstin(uint8_t a, uint8_t b);
inline uint8_t sup_ovsti(uint8_t a, uint8_t b) { return ovstin(a, b); }
// The two characters a composite is typed with; c and 0 when it is none.
void ovstot(uint8_t c, uint8_t& first, uint8_t& second);
// The supervisor's splitting call is never used: a system error.
[[noreturn]] void sup_ovsto(Ws& ws);

// ⎕TR: direction 1 translates n characters from the font code to the
// internal code, -1 the other way; `dst` may be `src`. 12 (DOMAIN ERROR) for
// another direction, with nothing written; else 0.
int quadtr(const uint8_t* src, uint8_t* dst, int32_t n, int direction);

// A name is a menu item's text as it stands on this host, and back.
inline std::string_view munge_name_for_menu(std::string_view name) { return name; }
inline std::string_view unmunge_name_from_menu(std::string_view name) { return name; }

}  // namespace zolt
