// TAPLKeymapWin: the window that shows which character every key gives,
// plain, with Shift, with Option ("Alt") and with both, under the keyboard
// mode in force: the standard or the unified APL table, or the system's own
// layout when the APL keyboard is off. While it is active it follows the
// modifier keys and the keys held down. One per task, opened through the
// task's registry (layout 1023); the keyboard-map editor derives from it.
#pragma once

#include <array>
#include <cstdint>

#include "ide/keyboard/layout.h"
#include "ide/shell/window.h"
#include "platform/periodical.h"

namespace zolt {

class TPaintBox;
class TPanel;

class TAPLKeymapWin : public TAPLShellWindow, public LPeriodical {
 public:
  static constexpr int16_t kLayoutID = 1023;
  // The characters of one key, in the font code: plain, Shift, Option,
  // Option with Shift; 0 shows nothing.
  using KeyChars = std::array<uint8_t, 4>;

  TAPLKeymapWin(TComponent* owner, int16_t formID);
  ~TAPLKeymapWin() override;

  virtual void ChooseKeyboardLayout();
  virtual void SetupKeyChars();
  virtual void CalcDimensions();
  // The size of the image font's "M" (the APL dialog font at size 12).
  virtual TSize SetKeyboardImageFont();
  virtual void KeyboardImagePaint(TObject* sender);

  // Reads the keys held; when they differ from those last seen, redraws.
  void UpdateImage();
  void SpendTime(const EventRecord& e) override;
  bool HandleKeyPress(const EventRecord& e) override;
  void AcceptMsg(int msg, int arg, void* data) override;
  void FormClose(TObject* sender, int& action);
  void ActivateSelf() override;
  void DeactivateSelf() override;

  // The four characters of a key under the keyboard mode in force.
  static KeyChars CharsOfKey(int keyCode);
  // The colours of the four positions (0x00BBGGRR) with these modifiers.
  static std::array<uint32_t, 4> PositionColours(uint16_t modifiers);
  // The window's title for the keyboard mode in force.
  static const char* TitleForMode();

  TPanel* ImagePanel = nullptr;
  TPaintBox* KeyboardImage = nullptr;
  const int32_t* mKeyboardLayout = nullptr;
  std::array<KeyChars, 256> mKeyChars{};
  KeyGeometry mGeometry;
  // How often images follow the keys (ticks), and the keys last seen (one
  // copy for all viewers).
  static constexpr uint32_t kUpdateTicks = 7;
  static std::array<uint32_t, 4> sLastKeys;
  static uint32_t sLastCheck;

 protected:
  // Draws the keys with the characters in mKeyChars.
  void DrawKeyboard(TObject* sender);
  // Resizes the window so the image shows whole.
  void FitImage(int width, int height);

 private:
  void FinishFormLayout();
};

}  // namespace zolt
