// The built-in standard APL keyboard table.
#include "host/keyboard_table.h"

#include "interp/sysfn/unicode_table.h"

namespace zolt {

namespace {

// One key as written here: its virtual key code and the characters of the
// plain, Shift, Option and Option-with-Shift positions (0: none). Caps Lock
// gives the Shift character of a letter and the plain character of any
// other key; Option with Shift and Caps Lock gives the Option-with-Shift
// character.
struct KeyRow {
  uint8_t key;
  char32_t plain, shift, option, option_shift;
};

// The character keys in the positions of the US keyboard; the Option
// characters in the APL2 arrangement (letters as on the APL typewriter,
// their relatives with Shift), the file functions' quad arrows beside the
// arrows they carry. Key 10 (the ISO keyboard's key beside 1) gives nothing.
constexpr KeyRow kRows[] = {
    {0, U'a', U'A', U'⍺', 0},      {1, U's', U'S', U'⌈', 0},      {2, U'd', U'D', U'⌊', 0},
    {3, U'f', U'F', U'_', 0},      {4, U'h', U'H', U'∆', U'⍙'},   {5, U'g', U'G', U'∇', 0},
    {6, U'z', U'Z', U'⊂', 0},      {7, U'x', U'X', U'⊃', 0},      {8, U'c', U'C', U'∩', 0},
    {9, U'v', U'V', U'∪', 0},      {11, U'b', U'B', U'⊥', 0},     {12, U'q', U'Q', U'?', 0},
    {13, U'w', U'W', U'⍵', 0},     {14, U'e', U'E', U'∊', U'⍷'},  {15, U'r', U'R', U'⍴', 0},
    {16, U'y', U'Y', U'↑', U'⍐'},  {17, U't', U'T', U'~', 0},     {18, U'1', U'!', U'¨', U'⌶'},
    {19, U'2', U'@', U'¯', U'⍫'},  {20, U'3', U'#', U'<', U'⍒'},  {21, U'4', U'$', U'≤', U'⍋'},
    {22, U'6', U'^', U'≥', U'⍉'},  {23, U'5', U'%', U'=', U'⌽'},  {24, U'=', U'+', U'÷', U'⌹'},
    {25, U'9', U'(', U'∨', U'⍱'},  {26, U'7', U'&', U'>', U'⊖'},  {27, U'-', U'_', U'×', U'!'},
    {28, U'8', U'*', U'≠', U'⍟'},  {29, U'0', U')', U'∧', U'⍲'},  {30, U']', U'}', U'→', U'⍈'},
    {31, U'o', U'O', U'○', U'⍥'},  {32, U'u', U'U', U'↓', U'⍗'},  {33, U'[', U'{', U'←', U'⍇'},
    {34, U'i', U'I', U'⍳', U'⍸'},  {35, U'p', U'P', U'*', 0},     {37, U'l', U'L', U'⎕', U'⌷'},
    {38, U'j', U'J', U'∘', U'⍤'},  {39, U'\'', U'"', U'⍕', U'≢'}, {40, U'k', U'K', U'\'', U'⍞'},
    {41, U';', U':', U'⍎', U'≡'},  {42, U'\\', U'|', U'⊢', U'⊣'}, {43, U',', U'<', U'⍝', U'⍪'},
    {44, U'/', U'?', U'⌿', U'⍂'},  {45, U'n', U'N', U'⊤', 0},     {46, U'm', U'M', U'|', 0},
    {47, U'.', U'>', U'⍀', 0},     {50, U'`', U'~', U'⋄', U'⌻'},
    // Return, Tab, space, Delete (backspace), Escape, and the keypad's
    // ".", "*", "+", "/", Enter and "-": the same in every position.
    {36, 13, 13, 13, 13},          {48, 9, 9, 9, 9},              {49, U' ', U' ', U' ', U' '},
    {51, 8, 8, 8, 8},              {53, 27, 27, 27, 27},          {65, U'.', U'.', U'.', U'.'},
    {67, U'*', U'*', U'*', U'*'},  {69, U'+', U'+', U'+', U'+'},  {75, U'/', U'/', U'/', U'/'},
    {76, 13, 13, 13, 13},          {78, U'-', U'-', U'-', U'-'},
};

uint8_t code_of(char32_t c) {
  if (c == 0) return 0;
  const int code = code_from_unicode(c);
  return code < 0 ? 0 : uint8_t(code);
}

KeyboardTable make_table() {
  KeyboardTable t{};
  for (const KeyRow& r : kRows) {
    KeyRecord& k = t[r.key];
    k[kKeyPlain] = code_of(r.plain);
    k[kKeyShift] = code_of(r.shift);
    const bool letter = r.plain >= U'a' && r.plain <= U'z';
    k[kKeyCapsLock] = letter ? k[kKeyShift] : k[kKeyPlain];
    k[kKeyOption] = code_of(r.option);
    k[kKeyOptionShift] = code_of(r.option_shift);
    k[kKeyOptionShiftCapsLock] = k[kKeyOptionShift];
  }
  return t;
}

}  // namespace

const KeyboardTable& default_apl_kb_table() {
  static const KeyboardTable table = make_table();
  return table;
}

uint8_t option_character(const KeyboardTable& table, uint8_t code) {
  if (code == 0) return 0;
  for (const KeyRecord& k : table) {
    if (k[kKeyPlain] == code) return k[kKeyOption];
    if (k[kKeyShift] == code) return k[kKeyOptionShift];
  }
  return 0;
}

}  // namespace zolt
