// The keyboard-map viewer: the characters of every key, their colours under
// the modifiers held, and the drawing of the keyboard.
#include "ide/keyboard/keymap_window.h"

#include <cmath>

#include "forms/canvas.h"
#include "forms/group_box.h"
#include "forms/scroll_box.h"
#include "host/keyboard_table.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "ide/keyboard/script.h"
#include "ide/shell/apl_font.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/zolt_app.h"
#include "platform/events.h"
#include "platform/host.h"
#include "platform/keys.h"
#include "textengine/font_text.h"

namespace zolt {

// Shows the keyboard as a picture that follows the keys held down. SetupKeyChars fills mKeyChars
// through CharsOfKey, CalcDimensions measures the font and sizes the window, and DrawKeyboard
// paints from both; the layout entry, the characters and the key rectangle share one index. While
// the window is active, SpendTime polls the keys and UpdateImage repaints when they changed. A
// change of keyboard mode arrives as message 103, which rebuilds the characters. The two variables
// here are shared by the viewers, so polling is throttled across them together.
std::array<uint32_t, 4> TAPLKeymapWin::sLastKeys{};
uint32_t TAPLKeymapWin::sLastCheck = 0;

namespace {

// The system's own layout where the APL keyboard is off: the characters
// of a US keyboard by virtual key code, plain and with Shift.
constexpr const char* kUsPlain =
    "asdfhgzxcv\0bqweryt123465=97-80]ou[ip\0lj'k;\\,/nm.\0 `";
constexpr const char* kUsShift =
    "ASDFHGZXCV\0BQWERYT!@#$^%+(&_*)}OU{IP\0LJ\"K:|<?NM>\0 ~";
constexpr int kUsKeys = 51;

uint8_t us_character(int keyCode, bool shift) {
  // The tables are indexed by virtual key code; codes outside them, and the \0 entries inside,
  // give 0, which draws nothing. Code 11, for example, gives b or B.
  if (keyCode < 0 || keyCode >= kUsKeys) return 0;
  const char c = (shift ? kUsShift : kUsPlain)[keyCode];
  return c ? FontCharOfUnicode(char32_t(uint8_t(c))) : 0;
}

// The key map is a bit set of four 32-bit words: code 49 is bit 17 of word 1.
bool held(const std::array<uint32_t, 4>& keys, int code) { return (keys[size_t(code / 32)] >> (code % 32)) & 1; }

}  // namespace

TAPLKeymapWin::TAPLKeymapWin(TComponent* owner, int16_t formID) : TAPLShellWindow(owner, formID) {
  // The pane must be bound first, because CalcDimensions uses KeyboardImage. The virtual calls
  // below run this class's versions even when an editor is being built, so a derived class has to
  // repeat them in its own constructor to get its overrides.
  FinishFormLayout();
  mKeyboardLayout = keyboard_UK.data();
  SetupKeyChars();
  CalcDimensions();
}

TAPLKeymapWin::~TAPLKeymapWin() { StopIdling(); }

void TAPLKeymapWin::FinishFormLayout() {
  KeyboardImage = BindPane<TPaintBox>(1003);
  KeyboardImage->OnPaint = NotifyEventHandler(this, &TAPLKeymapWin::KeyboardImagePaint);
  OnClose = CloseEventHandler(this, &TAPLKeymapWin::FormClose);
}

void TAPLKeymapWin::ChooseKeyboardLayout() { mKeyboardLayout = keyboard_UK.data(); }

const char* TAPLKeymapWin::TitleForMode() {
  // The unified setting counts only while the APL keyboard is on, so both are tested before the
  // classic title.
  if (prefs.apl_keyboard && prefs.unified_keyboard) return "Keyboard Layout - Unified APL";
  if (prefs.apl_keyboard) return "Keyboard Layout - Standard (classic) APL";
  return "Keyboard Layout - Default non-APL";
}

TAPLKeymapWin::KeyChars TAPLKeymapWin::CharsOfKey(int keyCode) {
  static constexpr std::array<uint16_t, 4> kModifiers = {0, shiftKey, optionKey, uint16_t(shiftKey | optionKey)};
  KeyChars chars{};
  for (size_t i = 0; i < 4; ++i) {
    if (prefs.apl_keyboard) {
      if (CZOLT* app = CZOLT::Get()) {
        // The application's own translation is preferred, so the picture shows what typing would
        // give; the raw tables serve only when there is no application object.
        chars[i] = uint8_t(app->TranslateKey('A', keyCode, kModifiers[i]));
      } else {
        const uint8_t* table = prefs.unified_keyboard ? uni_key_map : std_key_map;
        static constexpr int kColumn[4] = {kKeyPlain, kKeyShift, kKeyOption, kKeyOptionShift};
        // Records are 6 bytes long, so Option on key 2 is byte 2 * 6 + 3 = 15. The table holds
        // internal codes, which fontout turns into font codes; a missing table or a key past its
        // end gives 0.
        chars[i] = table && keyCode < kKeymapKeys ? fontout(table[keyCode * 6 + kColumn[i]]) : 0;
      }
    } else {
      // The system's layout gives nothing with Option here.
      chars[i] = i < 2 ? us_character(keyCode, i == 1) : 0;
    }
  }
  // A key whose plain character is a space is blanked in all four positions, which leaves the
  // space bar free for the legend DrawKeyboard writes there.
  if (chars[0] == ' ') chars = {};
  return chars;
}

void TAPLKeymapWin::SetupKeyChars() {
  // Cleared first, so that entries which are not keys, or no longer are, keep no old characters.
  mKeyChars = {};
  if (!mKeyboardLayout) return;
  SetWindowTitle(TitleForMode());
  for (size_t i = 0; i < 256 && mKeyboardLayout[i] != kLayoutEnd; ++i) {
    const int32_t e = mKeyboardLayout[i];
    if (IsKeyEntry(e)) mKeyChars[i] = CharsOfKey(KeyCodeOf(e));
  }
}

TSize TAPLKeymapWin::SetKeyboardImageFont() {
  TCanvas* canvas = KeyboardImage->Canvas;
  if (TFont* font = GetAPLDialogFont()) canvas->Font->Assign(font);
  else canvas->Font->Name = AnsiString(std::string(kAPLFontName).c_str());
  // Set after Assign, which would otherwise bring in the dialog font's own size.
  canvas->Font->Size = 12;
  return canvas->TextExtent("M");
}

void TAPLKeymapWin::CalcDimensions() {
  const TSize m = SetKeyboardImageFont();
  mGeometry = CalcKeyGeometry(m.width, m.height);
  FitImage(mGeometry.imageWidth, mGeometry.imageHeight);
}

void TAPLKeymapWin::FitImage(int width, int height) {
  // Both differences are taken before anything is resized. Growing the image from 600 to 640
  // widens the client area by 40 too, so the margins around the image stay as they were.
  const int dw = width - int(KeyboardImage->Width);
  const int dh = height - int(KeyboardImage->Height);
  ClientWidth = int(ClientWidth) + dw;
  ClientHeight = int(ClientHeight) + dh;
  KeyboardImage->Width = width;
  KeyboardImage->Height = height;
}

std::array<uint32_t, 4> TAPLKeymapWin::PositionColours(uint16_t modifiers) {
  constexpr uint32_t kGrey = 0xC0C0C0;
  const bool shift = modifiers & (shiftKey | rightShiftKey);
  const bool option = modifiers & (optionKey | rightOptionKey);
  // In 0x00BBGGRR order these are black, red, green and blue for plain, Shift, Option and both.
  // With Shift alone held, only the red position keeps its colour and the others turn grey.
  std::array<uint32_t, 4> c = {0x000000, 0x0000FF, 0x008000, 0xFF0000};
  if (shift && option) return {kGrey, kGrey, kGrey, c[3]};
  if (shift) return {kGrey, c[1], kGrey, kGrey};
  if (option) return {kGrey, kGrey, c[2], kGrey};
  return c;
}

void TAPLKeymapWin::KeyboardImagePaint(TObject* sender) { DrawKeyboard(sender); }

void TAPLKeymapWin::DrawKeyboard(TObject*) {
  TCanvas* canvas = KeyboardImage->Canvas;
  // Set again at each paint, so the text has the size CalcDimensions measured the keys for.
  SetKeyboardImageFont();
  const uint16_t modifiers = GetCurrentKeyModifiers();
  std::array<uint32_t, 4> keys{};
  // An inactive window leaves the map at zero and shows no key as pressed; the position colours
  // still follow the modifiers.
  if (IsActive()) GetKeys(keys.data());
  const std::array<uint32_t, 4> colours = PositionColours(modifiers);
  canvas->Pen->Style = psSolid;
  canvas->Pen->Width = 1;
  canvas->Pen->Color = 0x808080;
  const KeyGeometry& g = mGeometry;
  for (size_t i = 0; i < 256 && mKeyboardLayout && mKeyboardLayout[i] != kLayoutEnd; ++i) {
    const int32_t e = mKeyboardLayout[i];
    if (!IsKeyEntry(e)) continue;
    const TRect& r = g.keyRects[i];
    canvas->Brush->Style = bsSolid;
    canvas->Brush->Color = held(keys, KeyCodeOf(e)) ? 0xBBBBBB : 0xFFFFFF;
    canvas->RoundRect(r.left, r.top, r.right, r.bottom, 6, 6);
    if (KeyWidthOf(e) == -1) {
      // The ISO Return key: its lower part, then the upper part again
      // without an outline, so that the two show as one key.
      canvas->RoundRect(r.left + int(0.29 * g.keyWidth), r.top, r.right, r.top + 2 * g.keyHeight + 2, 6, 6);
      canvas->Pen->Style = psClear;
      // One pixel smaller on each side, so the fill covers the inner line but not the key's
      // outline.
      canvas->RoundRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, 6, 6);
      // Without this the keys drawn next would have no outline.
      canvas->Pen->Style = psSolid;
    }
    // A clear brush lets the characters stand on the key's fill without a background box of their
    // own.
    canvas->Brush->Style = bsClear;
    static constexpr size_t kPosition[4] = {0, 1, 2, 3};
    for (size_t k : kPosition) {
      const uint8_t c = mKeyChars[i][k];
      if (!c) continue;
      canvas->Font->Color = colours[k];
      canvas->TextOut(r.left + g.quadrantOffsets[k].x, r.top + g.quadrantOffsets[k].y,
                      AnsiString(std::string(FontCharUTF8(c)).c_str()));
    }
    if (KeyCodeOf(e) == kSpaceBarCode) {
      canvas->Font->Color = colours[0];
      canvas->TextOut(r.left + g.quadrantOffsets[0].x, r.top + g.quadrantOffsets[0].y, "Key");
      canvas->Font->Color = colours[1];
      canvas->TextOut(r.left + g.quadrantOffsets[1].x, r.top + g.quadrantOffsets[1].y, "Shift+Key");
      canvas->Font->Color = colours[2];
      // Right-aligned by measured width; the trailing space in the measured text leaves a small
      // margin at the edge.
      canvas->TextOut(r.right - canvas->TextWidth("Alt+Key "), r.top + g.quadrantOffsets[2].y, "Alt+Key");
      canvas->Font->Color = colours[3];
      canvas->TextOut(r.right - canvas->TextWidth("Alt+Shift+Key "), r.top + g.quadrantOffsets[3].y,
                      "Alt+Shift+Key");
    }
  }
}

void TAPLKeymapWin::UpdateImage() {
  std::array<uint32_t, 4> keys{};
  GetKeys(keys.data());
  // An unchanged map ends here, so a key held down does not cause a repaint at every check.
  if (keys == sLastKeys) return;
  sLastKeys = keys;
  KeyboardImage->Refresh();
}

void TAPLKeymapWin::SpendTime(const EventRecord&) {
  const uint32_t now = TickCount();
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFFE to 3 is 5 ticks,
  // still under 7.
  if (now - sLastCheck < kUpdateTicks) return;
  sLastCheck = now;
  UpdateImage();
}

bool TAPLKeymapWin::HandleKeyPress(const EventRecord& e) {
  const char32_t ch = e.character ? e.character : char32_t(e.message & charCodeMask);
  if (e.modifiers & cmdKey) {
    // Of the Command keys only N is handled here; it changes the keyboard layout and broadcasts
    // 103, on which viewers rebuild their characters in AcceptMsg. Keys without Command are
    // consumed, and merely refresh the picture.
    if (ch != U'n' && ch != U'N') return TAPLShellWindow::HandleKeyPress(e);
    SetKeyboardLayout(prefs.apl_keyboard ? 4 : 3);
    if (Shell) Shell->BroadcastMsg(kAllWindows, 103, 0, nullptr);
  }
  UpdateImage();
  return true;
}

void TAPLKeymapWin::AcceptMsg(int msg, int arg, void* data) {
  if (msg == 103) {
    // Being virtual, this runs a derived window's own version; the repaint must come after it to
    // show the new characters.
    SetupKeyChars();
    KeyboardImage->Refresh();
  }
  TAPLShellWindow::AcceptMsg(msg, arg, data);
}

void TAPLKeymapWin::FormClose(TObject* sender, int& action) {
  // Only the registered viewer clears the pointer; closing another window of this class leaves the
  // registration alone.
  if (Shell && Shell->KeymapWin == this) Shell->KeymapWin = nullptr;
  TAPLShellWindow::FormClose(sender, action);
}

void TAPLKeymapWin::ActivateSelf() {
  TAPLShellWindow::ActivateSelf();
  StartIdling();
}

void TAPLKeymapWin::DeactivateSelf() {
  TAPLShellWindow::DeactivateSelf();
  StopIdling();
  // Repaints once more after polling stops, because no later check would remove the pressed look
  // of keys held at that moment.
  Refresh();
}

}  // namespace zolt
