// TAPLKeymapEditWin: the keyboard-map editor (layout 1028), a modal window
// in which symbols are dragged from a palette of APL symbols onto the four
// positions of the keys, moved between positions (swapped while Control is
// held) and erased, and the map is read from and written to its keymap
// file. Editing a shipped map, or the built-in table, first makes the
// user's own copy (in the preference folder); cancelling the editor deletes
// that copy again. TAPLKeymapClearDialog (layout 1027) chooses the
// positions the Clear button empties on every key.
#pragma once

#include <array>
#include <string>

#include "ide/keyboard/keymap_file.h"
#include "ide/keyboard/keymap_window.h"
#include "ide/shell/std_dialog.h"

namespace zolt {

class TButton;
class TCheckBox;
class TSaveDialog;

// Quadrants of a key: bit 0 the right half, bit 1 the lower half.
enum KeyQuadrant : int { kQuadShift = 0, kQuadOptionShift = 1, kQuadPlain = 2, kQuadOption = 3 };

class TAPLKeymapEditWin : public TAPLKeymapWin {
 public:
  static constexpr int16_t kLayoutID = 1028;
  static constexpr int kPaletteColumns = 25;

  TAPLKeymapEditWin(TComponent* owner, int16_t formID);
  ~TAPLKeymapEditWin() override;

  void ChooseKeyboardLayout() override;
  void SetupKeyChars() override;
  void CalcDimensions() override;
  TSize SetKeyboardImageFont() override;
  void KeyboardImagePaint(TObject* sender) override;

  void SetFileName(const std::string& name, bool standard);
  const std::string& GetFileName() const { return mFileName; }
  // Makes the user's copy where needed and runs the editor: true when it
  // ended with OK.
  bool Execute();
  bool ReadFromFile();
  bool WriteToFile();
  // The table the editor's characters make: the file as it was read (or
  // last written), with the positions the user changed set
  // (WithPositions); keys the layout does not show, and those left alone,
  // keep their bytes.
  KeymapBytes TableFromKeys() const;

  // Hit tests in the images' coordinates: a key of standard width (-1 for
  // none), its quadrant, a palette cell's symbol (-1 for none).
  int FindKey(int x, int y) const;
  int FindQuadrant(int key, int x, int y) const;
  int FindSymbol(int x, int y) const;
  void GetSymbolKeys();
  // The font-code character of a key's quadrant, and setting it.
  uint8_t& QuadrantChar(int key, int quadrant);

  // The drag steps: from the palette or a key, over the keyboard, the drop
  // (with Control held the two positions swap) and the end of a drag.
  void SymbolPaletteMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void KeyboardImageMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void KeyboardImageDragOver(TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept);
  void ImagePanelDragOver(TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept);
  void KeyboardImageDragDrop(TObject* sender, TObject* source, int x, int y);
  void DropAt(int x, int y, bool control);
  void SymbolPaletteEndDrag(TObject* sender, TObject* target, int x, int y);
  void KeyboardImageEndDrag(TObject* sender, TObject* target, int x, int y);
  void SymbolPalettePaint(TObject* sender);

  void ClearButtonClick(TObject* sender);
  // Empties the positions (plain, Shift, Option, Option with Shift) of
  // every key that carries symbols (those a symbol can be dropped on):
  // Return, Tab, Delete, the space bar and the modifiers keep theirs.
  void ClearPositions(const std::array<bool, 4>& positions);
  void OKButtonClick(TObject* sender);
  void CancelButtonClick(TObject* sender);
  void FormCloseQuery(TObject* sender, bool& canClose);
  void EditorClose(TObject* sender, int& action);
  void RedrawKeyboardImage();
  void RedrawSymbolPalette();

  TPanel* SymbolPanel = nullptr;
  TPaintBox* SymbolPalette = nullptr;
  TButton* OKButton = nullptr;
  TButton* CancelButtonCtl = nullptr;
  TButton* ClearButton = nullptr;
  TPaintBox* mUpperPicture = nullptr;
  TPaintBox* mLowerPicture = nullptr;
  static TSaveDialog* mSaveDialog;
  std::string mFileName;
  bool mIsStdKeymap = false;
  bool mModified = false;
  std::array<std::array<int32_t, 4>, 256> mSymbolKeys{};
  // The file's table as read or last written (zero where it could not be
  // read).
  KeymapBytes mTable{};
  int32_t mCellHeight = 0, mCellWidth = 0, mPaletteRows = 9;
  int32_t mDragSymbol = -1;
  int32_t mDragKey = -1, mDragQuadrant = -1;
  int32_t mDropKey = -1, mDropQuadrant = -1;

 private:
  void FinishFormLayout();
  // Writes the file, offering another name while it fails; false when the
  // user gave up.
  bool SaveWithRetry();
  // The file a cancelled editor must delete (the copy Execute made).
  std::string mMadeFile;
};

class TAPLKeymapClearDialog : public TAPLStdDialog {
 public:
  static constexpr int16_t kLayoutID = 1027;
  explicit TAPLKeymapClearDialog(TComponent* owner);

  // Clear-all checked: the position boxes remember their states, are
  // checked and disabled; unchecked: enabled with their states back.
  void SetDependentControls();
  // OK only with at least one position checked.
  void DoOKEnable(TObject* sender = nullptr);
  void CheckBoxClearAllClick(TObject* sender);
  // The checked positions: plain, Shift, Option, Option with Shift.
  std::array<bool, 4> Positions() const;

  TCheckBox* CheckBoxClearAll = nullptr;
  TCheckBox* CheckBoxShift = nullptr;
  TCheckBox* CheckBoxPlain = nullptr;
  TCheckBox* CheckBoxOptionShift = nullptr;
  TCheckBox* CheckBoxOption = nullptr;
  // Remembered: plain, Shift, Option, Option with Shift.
  std::array<bool, 4> mRemembered{};
};

}  // namespace zolt
