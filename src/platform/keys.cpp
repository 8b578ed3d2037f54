// Key positions: the Linux input key numbering to virtual key codes.
#include "platform/keys.h"

#include <array>

namespace zolt {

namespace {

// Translates Linux key numbers into virtual key codes, and virtual key codes into function-key
// numbers and special character codes. The lookups are independent searches over constant tables
// and a switch, with no shared state that changes. A key event would typically pass through the
// first lookup, and its result can then be given to the other two.
struct KeyPair {
  uint16_t linux_key;
  uint8_t vk;
};

// Several numbers may share one virtual key: 42 and 54 are both Shift, 29 and 97 both Control. The
// table therefore cannot be reversed, and left and right keys are not told apart afterwards. Each
// Linux number appears once, so the order of entries does not affect the result.
constexpr KeyPair kLinuxKeys[] = {
    {1, kVK_Escape}, {2, kVK_ANSI_1}, {3, kVK_ANSI_2}, {4, kVK_ANSI_3}, {5, kVK_ANSI_4}, {6, kVK_ANSI_5},
    {7, kVK_ANSI_6}, {8, kVK_ANSI_7}, {9, kVK_ANSI_8}, {10, kVK_ANSI_9}, {11, kVK_ANSI_0}, {12, kVK_ANSI_Minus},
    {13, kVK_ANSI_Equal}, {14, kVK_Delete}, {15, kVK_Tab}, {16, kVK_ANSI_Q}, {17, kVK_ANSI_W}, {18, kVK_ANSI_E},
    {19, kVK_ANSI_R}, {20, kVK_ANSI_T}, {21, kVK_ANSI_Y}, {22, kVK_ANSI_U}, {23, kVK_ANSI_I}, {24, kVK_ANSI_O},
    {25, kVK_ANSI_P}, {26, kVK_ANSI_LeftBracket}, {27, kVK_ANSI_RightBracket}, {28, kVK_Return},
    {29, kVK_Control}, {30, kVK_ANSI_A}, {31, kVK_ANSI_S}, {32, kVK_ANSI_D}, {33, kVK_ANSI_F}, {34, kVK_ANSI_G},
    {35, kVK_ANSI_H}, {36, kVK_ANSI_J}, {37, kVK_ANSI_K}, {38, kVK_ANSI_L}, {39, kVK_ANSI_Semicolon},
    {40, kVK_ANSI_Quote}, {41, kVK_ANSI_Grave}, {42, kVK_Shift}, {43, kVK_ANSI_Backslash}, {44, kVK_ANSI_Z},
    {45, kVK_ANSI_X}, {46, kVK_ANSI_C}, {47, kVK_ANSI_V}, {48, kVK_ANSI_B}, {49, kVK_ANSI_N}, {50, kVK_ANSI_M},
    {51, kVK_ANSI_Comma}, {52, kVK_ANSI_Period}, {53, kVK_ANSI_Slash}, {54, kVK_Shift},
    {55, kVK_ANSI_KeypadMultiply}, {56, kVK_Option}, {57, kVK_Space}, {58, kVK_CapsLock}, {59, kVK_F1},
    {60, kVK_F2}, {61, kVK_F3}, {62, kVK_F4}, {63, kVK_F5}, {64, kVK_F6}, {65, kVK_F7}, {66, kVK_F8},
    {67, kVK_F9}, {68, kVK_F10}, {71, kVK_ANSI_Keypad7}, {72, kVK_ANSI_Keypad8}, {73, kVK_ANSI_Keypad9},
    {74, kVK_ANSI_KeypadMinus}, {75, kVK_ANSI_Keypad4}, {76, kVK_ANSI_Keypad5}, {77, kVK_ANSI_Keypad6},
    {78, kVK_ANSI_KeypadPlus}, {79, kVK_ANSI_Keypad1}, {80, kVK_ANSI_Keypad2}, {81, kVK_ANSI_Keypad3},
    {82, kVK_ANSI_Keypad0}, {83, kVK_ANSI_KeypadDecimal}, {86, kVK_ISO_Section}, {87, kVK_F11}, {88, kVK_F12},
    {96, kVK_ANSI_KeypadEnter}, {97, kVK_Control}, {98, kVK_ANSI_KeypadDivide}, {100, kVK_Option},
    {102, kVK_Home}, {103, kVK_UpArrow}, {104, kVK_PageUp}, {105, kVK_LeftArrow}, {106, kVK_RightArrow},
    {107, kVK_End}, {108, kVK_DownArrow}, {109, kVK_PageDown}, {110, kVK_Help}, {111, kVK_ForwardDelete},
    {117, kVK_ANSI_KeypadEquals}, {125, kVK_Command}, {126, kVK_Command}, {138, kVK_Help}, {183, kVK_F13},
    {184, kVK_F14}, {185, kVK_F15},
};

// The position in this table is the key's number, so the order matters. The codes themselves are
// not consecutive: F1 is 0x7A and F2 is 0x78.
constexpr uint8_t kFunctionKeys[15] = {kVK_F1, kVK_F2,  kVK_F3,  kVK_F4,  kVK_F5,  kVK_F6,  kVK_F7, kVK_F8,
                                       kVK_F9, kVK_F10, kVK_F11, kVK_F12, kVK_F13, kVK_F14, kVK_F15};

}  // namespace

// Key 30 gives kVK_ANSI_A, whose code is 0, so a missing key must be recognised by kVK_None (0xFF)
// and not by zero. The comparison is made in full width: a number above 65535 matches nothing.
uint8_t VirtualKeyFromLinuxKey(uint32_t linuxKey) {
  for (auto& p : kLinuxKeys)
    if (p.linux_key == linuxKey) return p.vk;
  return kVK_None;
}

// Counts from zero, so kVK_F5 gives 4. F1 gives 0, which is why callers must test for a negative
// result.
int FunctionKeyNumber(uint8_t vk) {
  for (int i = 0; i < 15; ++i)
    if (kFunctionKeys[i] == vk) return i;
  return -1;
}

uint8_t SpecialCharCode(uint8_t vk) {
  // All fifteen function keys share one character code; FunctionKeyNumber tells them apart.
  if (FunctionKeyNumber(vk) >= 0) return kFunctionKeyCharCode;
  switch (vk) {
    case kVK_Return: return kReturnCharCode;
    case kVK_ANSI_KeypadEnter: return kEnterCharCode;
    case kVK_Tab: return kTabCharCode;
    // kVK_Delete sends backspace (8), while kVK_ForwardDelete sends delete (127).
    case kVK_Delete: return kBackspaceCharCode;
    case kVK_ForwardDelete: return kDeleteCharCode;
    case kVK_Escape: return kEscapeCharCode;
    case kVK_LeftArrow: return kLeftArrowCharCode;
    case kVK_RightArrow: return kRightArrowCharCode;
    case kVK_UpArrow: return kUpArrowCharCode;
    case kVK_DownArrow: return kDownArrowCharCode;
    case kVK_Home: return kHomeCharCode;
    case kVK_End: return kEndCharCode;
    case kVK_PageUp: return kPageUpCharCode;
    case kVK_PageDown: return kPageDownCharCode;
    case kVK_Help: return kHelpCharCode;
    default: return 0;
  }
}

}  // namespace zolt
