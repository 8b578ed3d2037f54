// The keyboard-map editor: its characters from and to the keymap file, the
// user's own copy, the palette, dragging and dropping symbols, clearing
// positions, and saving on OK or when the window is closed.
#include "ide/keyboard/keymap_editor.h"

#include <unistd.h>

#include <algorithm>

#include "forms/application.h"
#include "forms/button.h"
#include "forms/canvas.h"
#include "forms/file_dialogs.h"
#include "forms/group_box.h"
#include "forms/message_box.h"
#include "forms/scroll_box.h"
#include "host/host_utils.h"
#include "host/translate.h"
#include "ide/keyboard/apl_symbols.h"
#include "ide/shell/apl_font.h"
#include "ide/shell/environment.h"
#include "platform/events.h"
#include "platform/host.h"
#include "task/apl_task.h"
#include "textengine/font_text.h"

namespace zolt {

// Lets the user drag symbols onto keys and writes the result into a table of six bytes a key.
// ReadFromFile fills mTable with the file's bytes and mKeyChars with the characters they show;
// drops and clearing change mKeyChars alone, and TableFromKeys merges the differences into a copy
// of mTable for saving. GetSymbolKeys must follow a change of mKeyChars, because painting takes
// its highlights from mSymbolKeys. While mModified is set, neither the layout nor the characters
// are loaded again. Keys are identified by their index in mKeyboardLayout, not by key code; the
// code only finds a key's record in the table.
TSaveDialog* TAPLKeymapEditWin::mSaveDialog = nullptr;

namespace {

// The index in a key's characters (plain, Shift, Option, Option with
// Shift) of each quadrant.
constexpr int kQuadrantChar[4] = {1, 3, 0, 2};
// The outline colour of the quadrant under a dragged symbol.
constexpr uint32_t kQuadrantColour[4] = {0x0000FF, 0xFF0000, 0x000000, 0x008000};

// Without an Application nothing can be asked and the answer is idCancel, so clearing stops and
// closing with unsaved changes is refused.
int ask(const char* text, const char* caption, int flags) {
  return Application ? Application->MessageBox(text, caption, flags) : idCancel;
}

// All four edges belong to the rectangle, which is why the outlines drawn later add 1 to right and
// bottom.
bool inside(const TRect& r, int x, int y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

}  // namespace

// The panes are bound first because CalcDimensions measures and moves them. mModified must be
// false before the layout and the characters are set up, as both steps do nothing while it is
// true. With no file name yet, SetupKeyChars only blanks the characters.
TAPLKeymapEditWin::TAPLKeymapEditWin(TComponent* owner, int16_t formID) : TAPLKeymapWin(owner, formID) {
  FinishFormLayout();
  mFileName.clear();
  mModified = false;
  mIsStdKeymap = false;
  Menu = nullptr;
  ChooseKeyboardLayout();
  SetupKeyChars();
  CalcDimensions();
}

TAPLKeymapEditWin::~TAPLKeymapEditWin() = default;

void TAPLKeymapEditWin::FinishFormLayout() {
  OnCloseQuery = CloseQueryEventHandler(this, &TAPLKeymapEditWin::FormCloseQuery);
  // One save dialog serves every editor: the first one makes it, and having no owner it outlives
  // that window.
  if (!mSaveDialog) mSaveDialog = new TSaveDialog(nullptr);
  ImagePanel = BindPane<TPanel>(1000);
  ImagePanel->OnDragOver = DragOverEventHandler(this, &TAPLKeymapEditWin::ImagePanelDragOver);
  SymbolPanel = BindPane<TPanel>(1001);
  SymbolPalette = BindPane<TPaintBox>(1002);
  SymbolPalette->OnMouseDown = MouseEventHandler(this, &TAPLKeymapEditWin::SymbolPaletteMouseDown);
  SymbolPalette->OnPaint = NotifyEventHandler(this, &TAPLKeymapEditWin::SymbolPalettePaint);
  SymbolPalette->OnEndDrag = EndDragEventHandler(this, &TAPLKeymapEditWin::SymbolPaletteEndDrag);
  KeyboardImage->OnMouseDown = MouseEventHandler(this, &TAPLKeymapEditWin::KeyboardImageMouseDown);
  KeyboardImage->OnPaint = NotifyEventHandler(this, &TAPLKeymapEditWin::KeyboardImagePaint);
  KeyboardImage->OnDragDrop = DragDropEventHandler(this, &TAPLKeymapEditWin::KeyboardImageDragDrop);
  KeyboardImage->OnDragOver = DragOverEventHandler(this, &TAPLKeymapEditWin::KeyboardImageDragOver);
  KeyboardImage->OnEndDrag = EndDragEventHandler(this, &TAPLKeymapEditWin::KeyboardImageEndDrag);
  // The pictures of the two panes: none are shipped.
  mUpperPicture = BindPane<TPaintBox>(1004);
  mLowerPicture = BindPane<TPaintBox>(1005);
  ClearButton = BindPane<TButton>(1006);
  ClearButton->OnClick = NotifyEventHandler(this, &TAPLKeymapEditWin::ClearButtonClick);
  OKButton = BindPane<TButton>(5001);
  OKButton->OnClick = NotifyEventHandler(this, &TAPLKeymapEditWin::OKButtonClick);
  CancelButtonCtl = BindPane<TButton>(5002);
  CancelButtonCtl->OnClick = NotifyEventHandler(this, &TAPLKeymapEditWin::CancelButtonClick);
  DefaultButton = OKButton;
  CancelButton = CancelButtonCtl;
  // The close box is Cancel. The editor is not one of its shell's windows:
  // closing it hides it for its creator to destroy, and leaves the shell's
  // keyboard-layout viewer alone.
  CloseBoxCancels = 1;
  OnClose = CloseEventHandler(this, &TAPLKeymapEditWin::EditorClose);
}

void TAPLKeymapEditWin::EditorClose(TObject*, int& action) { action = caHide; }

// mKeyChars is indexed by position in the layout, so another layout under unsaved edits would pair
// the characters with the wrong keys.
void TAPLKeymapEditWin::ChooseKeyboardLayout() {
  if (!mModified) TAPLKeymapWin::ChooseKeyboardLayout();
}

// --- The file -------------------------------------------------------------------------

void TAPLKeymapEditWin::SetFileName(const std::string& name, bool standard) {
  // mModified is cleared before SetupKeyChars, which would otherwise return at once and keep the
  // former file's characters. Edits not yet saved are dropped here.
  mFileName = name;
  mIsStdKeymap = standard;
  mModified = false;
  SetupKeyChars();
  SetWindowTitle(name.c_str());
  Caption = AnsiString(name.c_str());
}

namespace {

// The record of key code 10, for example, is bytes 60 to 65. The code must be below kKeymapKeys;
// callers check this first.
KeyRecord record_of(const KeymapBytes& table, int code) {
  KeyRecord r;
  std::copy_n(table.begin() + code * 6, 6, r.begin());
  return r;
}

// A key's characters as the editor shows them (font code) from its record.
TAPLKeymapWin::KeyChars chars_of(const KeyRecord& record) {
  const KeyPositions p = PositionsOfRecord(record);
  return {fontout(p[0]), fontout(p[1]), fontout(p[2]), fontout(p[3])};
}

}  // namespace

// The characters and the table are emptied first, so a failed read leaves a blank keyboard and not
// a mix of two files.
bool TAPLKeymapEditWin::ReadFromFile() {
  mKeyChars = {};
  mTable = {};
  const std::optional<KeymapBytes> table = ReadKeymapFile(mFileName);
  if (!table) return false;
  mTable = *table;
  // The layout ends at kLayoutEnd or after 256 entries, whichever comes first; a null layout has
  // no keys.
  for (size_t i = 0; i < 256 && mKeyboardLayout && mKeyboardLayout[i] != kLayoutEnd; ++i) {
    const int32_t e = mKeyboardLayout[i];
    // Entries that are not keys, or whose code lies past the table, have no record to read and
    // stay blank.
    if (!IsKeyEntry(e) || KeyCodeOf(e) >= kKeymapKeys) continue;
    mKeyChars[i] = chars_of(record_of(mTable, KeyCodeOf(e)));
  }
  return true;
}

// Builds the table to be saved without changing any member, so a failed write loses nothing.
KeymapBytes TAPLKeymapEditWin::TableFromKeys() const {
  // Starting from the bytes last read or written keeps the records of keys that this layout does
  // not have.
  KeymapBytes table = mTable;
  for (size_t i = 0; i < 256 && mKeyboardLayout && mKeyboardLayout[i] != kLayoutEnd; ++i) {
    const int32_t e = mKeyboardLayout[i];
    if (!IsKeyEntry(e) || KeyCodeOf(e) >= kKeymapKeys) continue;
    const int code = KeyCodeOf(e);
    // Changes are judged against mTable but applied to the record in the new table. If two layout
    // entries share a key code, the second thus keeps what the first one changed.
    const KeyRecord was = record_of(mTable, code);
    const KeyChars shown = chars_of(was);
    // Only the positions whose character the user changed take the
    // editor's; the others keep their bytes as the file has them.
    KeyPositions chars = PositionsOfRecord(record_of(table, code));
    bool changed = false;
    for (size_t k = 0; k < 4; ++k)
      if (mKeyChars[i][k] != shown[k]) {
        // mKeyChars holds font codes while the file holds internal ones, so the character is
        // converted back.
        chars[k] = fontin(mKeyChars[i][k]);
        changed = true;
      }
    // An untouched key is left out altogether, so its record is not rebuilt from its positions.
    if (!changed) continue;
    const KeyRecord now = WithPositions(record_of(table, code), chars);
    std::copy(now.begin(), now.end(), table.begin() + code * 6);
  }
  return table;
}

// On failure mTable and mKeyChars stay as they were, so the save can be tried again under another
// name. mModified is left to the caller.
bool TAPLKeymapEditWin::WriteToFile() {
  const KeymapBytes table = TableFromKeys();
  if (!WriteKeymapFile(mFileName, table)) return false;
  // What was written is what the next save starts from.
  mTable = table;
  // The characters are derived again from the written bytes, so that the next comparison in
  // TableFromKeys finds no difference until the user makes one.
  for (size_t i = 0; i < 256 && mKeyboardLayout && mKeyboardLayout[i] != kLayoutEnd; ++i) {
    const int32_t e = mKeyboardLayout[i];
    if (IsKeyEntry(e) && KeyCodeOf(e) < kKeymapKeys) mKeyChars[i] = chars_of(record_of(mTable, KeyCodeOf(e)));
  }
  GetSymbolKeys();
  return true;
}

// Does nothing while there are unsaved edits, which a reload would overwrite. An empty file name
// gives a blank keyboard without a read or a message.
void TAPLKeymapEditWin::SetupKeyChars() {
  if (mModified) return;
  mKeyChars = {};
  if (!mFileName.empty() && !ReadFromFile())
    ask("Error reading keymap file", "ZOLT Error", mbOK | mbIconStop);
  GetSymbolKeys();
}

// Rebuilds, for each font code, the list of layout indexes of the keys that carry it; -1 marks a
// free slot. Blank positions are not listed.
void TAPLKeymapEditWin::GetSymbolKeys() {
  for (auto& slots : mSymbolKeys) slots = {-1, -1, -1, -1};
  for (size_t i = 0; i < 256 && mKeyboardLayout && mKeyboardLayout[i] != kLayoutEnd; ++i) {
    if (!IsKeyEntry(mKeyboardLayout[i])) continue;
    for (uint8_t c : mKeyChars[i]) {
      if (c == 0 || c == ' ') continue;
      // The first free slot is taken, so slot 0 alone tells whether a symbol is on any key. A key
      // with the same character in two positions takes two slots, and once the slots are full
      // further keys are left out.
      for (int32_t& slot : mSymbolKeys[c])
        if (slot == -1) {
          slot = int32_t(i);
          break;
        }
    }
  }
}

// --- Geometry -------------------------------------------------------------------------

TSize TAPLKeymapEditWin::SetKeyboardImageFont() {
  TCanvas* canvas = KeyboardImage->Canvas;
  if (TFont* font = GetAPLDialogFont()) canvas->Font->Assign(font);
  else canvas->Font->Name = AnsiString(std::string(kAPLFontName).c_str());
  // The size is set after Assign, which copies the dialog font's size too, and before the
  // measuring that the key geometry is based on.
  canvas->Font->Size = 14;
  return canvas->TextExtent("M");
}

// Sizes the window from the font: first the cells and keys are measured, then the window is
// resized by the difference, then the panes are placed inside it.
void TAPLKeymapEditWin::CalcDimensions() {
  if (!SymbolPalette) return;  // the base's construction: the editor's panes are not bound yet
  const TSize m = SetKeyboardImageFont();
  mGeometry = CalcKeyGeometry(m.width, m.height);
  TCanvas* palette = SymbolPalette->Canvas;
  palette->Font->Assign(KeyboardImage->Canvas->Font);
  const TSize p = palette->TextExtent("M");
  // The cell is the letter plus a margin. An M of 11 by 20 gives cells of 21 by 28, and 25 columns
  // by 9 rows then make a palette of 526 by 253, the extra 1 being the closing grid line.
  mCellWidth = p.width + 10;
  mCellHeight = p.height + 8;
  mPaletteRows = 9;
  const int paletteWidth = kPaletteColumns * mCellWidth + 1;
  const int paletteHeight = mPaletteRows * mCellHeight + 1;
  const int imageWidth = std::max(mGeometry.imageWidth, paletteWidth);
  // Both differences compare the new sizes with the panes' present ones, so they must be worked
  // out before any pane is resized.
  const int dh = paletteHeight - int(SymbolPalette->Height) + (mGeometry.imageHeight - int(KeyboardImage->Height));
  const int dw = imageWidth + 30 - int(ImagePanel->Width);
  ClientWidth = int(ClientWidth) + dw;
  ClientHeight = int(ClientHeight) + dh;
  SymbolPanel->Width = paletteWidth + 10;
  SymbolPanel->Height = paletteHeight + 10;
  // The panel's width is read again here, after the window has been resized, to centre the palette
  // in the new width.
  SymbolPanel->Left = (int(ImagePanel->Width) - int(SymbolPanel->Width)) / 2;
  SymbolPalette->Width = paletteWidth;
  SymbolPalette->Height = paletteHeight;
  KeyboardImage->Width = mGeometry.imageWidth;
  KeyboardImage->Height = mGeometry.imageHeight;
  // The keyboard hangs below the palette, so its top depends on the palette panel's new height.
  KeyboardImage->Top = int(SymbolPanel->Top) + int(SymbolPanel->Height) + 10;
  KeyboardImage->Left = (int(ImagePanel->Width) - mGeometry.imageWidth) / 2;
}

// Gives the index in mKeyboardLayout of the standard key under the point, or -1 between the keys.
int TAPLKeymapEditWin::FindKey(int x, int y) const {
  for (size_t i = 0; i < 256 && mKeyboardLayout && mKeyboardLayout[i] != kLayoutEnd; ++i)
    if (IsStandardKey(mKeyboardLayout[i]) && inside(mGeometry.keyRects[i], x, y)) return int(i);
  return -1;
}

// Bit 0 is the right half and bit 1 the lower half: 0 upper left, 1 upper right, 2 lower left, 3
// lower right. On a key at left 100, top 50 with halves of 20, the point (125, 55) gives 1, which
// kQuadrantChar turns into Option with Shift. A key of -1 gives -1.
int TAPLKeymapEditWin::FindQuadrant(int key, int x, int y) const {
  if (key < 0) return -1;
  const TRect& r = mGeometry.keyRects[size_t(key)];
  const int right = x >= r.left + mGeometry.halfKeyWidth ? 1 : 0;
  const int lower = y >= r.top + mGeometry.halfKeyHeight ? 2 : 0;
  return right | lower;
}

int TAPLKeymapEditWin::FindSymbol(int x, int y) const {
  // Negative positions are refused before dividing, since -5 / 21 is 0 in C++ and would hit the
  // first column.
  if (x < 0 || y < 0 || mCellWidth <= 0 || mCellHeight <= 0) return -1;
  const int column = x / mCellWidth, row = y / mCellHeight;
  if (column >= kPaletteColumns || row >= mPaletteRows) return -1;
  // With cells of 21 by 28 the point (50, 30) is in column 2 of row 1, so it is symbol 27. The
  // grid has more cells than symbols; those after the last one give -1.
  const int cell = row * kPaletteColumns + column;
  return cell < kAplSymbolCount ? cell : -1;
}

// Returns a reference so that a drop can write through it. The key must be a valid index: only the
// quadrant is masked into range.
uint8_t& TAPLKeymapEditWin::QuadrantChar(int key, int quadrant) {
  return mKeyChars[size_t(key)][size_t(kQuadrantChar[quadrant & 3])];
}

// --- Dragging -------------------------------------------------------------------------

void TAPLKeymapEditWin::SymbolPaletteMouseDown(TObject*, TMouseButton, TShiftState, int x, int y) {
  const int symbol = FindSymbol(x, y);
  if (symbol < 0) return;
  // The drag state is set before the drag begins because painting and dropping read it. A source
  // key of -1 marks a drag from the palette, which has no position to empty afterwards.
  mDragSymbol = symbol;
  mDragKey = mDragQuadrant = -1;
  RedrawKeyboardImage();
  RedrawSymbolPalette();
  SymbolPalette->BeginDrag(false, 3);
}

void TAPLKeymapEditWin::KeyboardImageMouseDown(TObject*, TMouseButton, TShiftState, int x, int y) {
  const int key = FindKey(x, y);
  if (key < 0) return;
  const int quadrant = FindQuadrant(key, x, y);
  const uint8_t c = QuadrantChar(key, quadrant);
  // A blank position has nothing to drag.
  if (c == 0 || c == ' ') return;
  // The palette is searched by internal code, while the key holds a font code. A character that is
  // not in the palette cannot be dragged, since a drop places a palette symbol.
  const int symbol = SymbolIndexOfCode(fontin(c));
  if (symbol < 0) return;
  mDragKey = key;
  mDragQuadrant = quadrant;
  mDragSymbol = symbol;
  RedrawKeyboardImage();
  RedrawSymbolPalette();
  KeyboardImage->BeginDrag(false, 3);
}

void TAPLKeymapEditWin::KeyboardImageDragOver(TObject*, TObject*, int x, int y, TDragState, bool& accept) {
  const int key = FindKey(x, y);
  const int quadrant = FindQuadrant(key, x, y);
  accept = key >= 0;
  // This runs again and again as the mouse moves, so the keyboard is redrawn only when the
  // quadrant under the mouse changes. Off the keys both values become -1, which removes the
  // outline.
  if (key != mDropKey || quadrant != mDropQuadrant) {
    mDropKey = key;
    mDropQuadrant = quadrant;
    RedrawKeyboardImage();
  }
}

// A drop beside the keys is refused, so a symbol dragged off its key and released there stays
// where it was.
void TAPLKeymapEditWin::ImagePanelDragOver(TObject*, TObject*, int, int, TDragState, bool& accept) { accept = false; }

void TAPLKeymapEditWin::KeyboardImageDragDrop(TObject*, TObject*, int x, int y) {
  // Control is read at the moment of the drop, so it may be pressed or released during the drag.
  DropAt(x, y, (GetCurrentKeyModifiers() & (controlKey | rightControlKey)) != 0);
}

// Puts the dragged symbol on the quadrant under the point. When it came from another position,
// that one is emptied, or with Control receives the character replaced here, so that the two
// change places.
void TAPLKeymapEditWin::DropAt(int x, int y, bool control) {
  const int key = FindKey(x, y);
  if (key >= 0 && mDragSymbol >= 0) {
    const int quadrant = FindQuadrant(key, x, y);
    mModified = true;
    uint8_t& target = QuadrantChar(key, quadrant);
    // Saved before the target is overwritten, as a swap still needs it. If A is dragged onto B,
    // A's old position becomes 0, or B with Control.
    const uint8_t former = target;
    target = fontout(SymbolCode(apl_symbols[size_t(mDragSymbol)]));
    // Dropping a symbol back on its own quadrant must not reach the next line, which would erase
    // what was just put there.
    if (mDragKey >= 0 && (mDragKey != key || mDragQuadrant != quadrant))
      QuadrantChar(mDragKey, mDragQuadrant) = control ? former : 0;
    GetSymbolKeys();
  }
  mDropKey = -1;
  RedrawKeyboardImage();
  RedrawSymbolPalette();
}

void TAPLKeymapEditWin::SymbolPaletteEndDrag(TObject*, TObject*, int, int) {
  // The source is forgotten only when the drag ends, because DropAt still needs mDragSymbol to
  // know what to place.
  mDragSymbol = -1;
  RedrawKeyboardImage();
  RedrawSymbolPalette();
}

void TAPLKeymapEditWin::KeyboardImageEndDrag(TObject*, TObject*, int, int) {
  mDragSymbol = -1;
  mDragKey = -1;
  RedrawKeyboardImage();
  RedrawSymbolPalette();
}

void TAPLKeymapEditWin::RedrawKeyboardImage() { KeyboardImage->Refresh(); }
void TAPLKeymapEditWin::RedrawSymbolPalette() { SymbolPalette->Refresh(); }

// --- Drawing ---------------------------------------------------------------------------

void TAPLKeymapEditWin::KeyboardImagePaint(TObject* sender) {
  DrawKeyboard(sender);
  TCanvas* canvas = KeyboardImage->Canvas;
  // A clear brush keeps Rectangle from filling the key and hiding its characters.
  canvas->Brush->Style = bsClear;
  canvas->Pen->Width = 3;
  auto outline = [&](const TRect& r, uint32_t colour) {
    canvas->Pen->Color = colour;
    // Rectangle leaves out its right and bottom edges, while key rectangles include theirs, hence
    // the 1 added to both.
    canvas->Rectangle(r.left, r.top, r.right + 1, r.bottom + 1);
  };
  auto quadrant_rect = [&](int key, int q) {
    const TRect& k = mGeometry.keyRects[size_t(key)];
    // The split matches FindQuadrant: on a key from 100 to 139 with a half width of 20, the left
    // quadrants end at 119 and the right ones start at 120.
    const int midX = k.left + mGeometry.halfKeyWidth, midY = k.top + mGeometry.halfKeyHeight;
    return TRect{.top = (q & 2) ? midY : k.top, .left = (q & 1) ? midX : k.left,
                 .bottom = (q & 2) ? k.bottom : midY - 1, .right = (q & 1) ? k.right : midX - 1};
  };
  // For a drag from the palette, the keys that already carry the symbol are outlined, as far as
  // mSymbolKeys lists them.
  if (mDragSymbol >= 0 && mDragKey < 0) {
    const uint8_t c = fontout(SymbolCode(apl_symbols[size_t(mDragSymbol)]));
    for (int32_t key : mSymbolKeys[c])
      if (key >= 0) outline(mGeometry.keyRects[size_t(key)], 0x808080);
  }
  // For a drag from a key, only the quadrant it came from is outlined.
  if (mDragSymbol >= 0 && mDragKey >= 0) outline(quadrant_rect(mDragKey, mDragQuadrant), 0x808080);
  if (mDropKey >= 0 && mDropQuadrant >= 0) outline(quadrant_rect(mDropKey, mDropQuadrant), kQuadrantColour[mDropQuadrant]);
  // The canvas keeps its pen between paints, so the width is put back for the next drawing.
  canvas->Pen->Width = 1;
}

void TAPLKeymapEditWin::SymbolPalettePaint(TObject*) {
  TCanvas* canvas = SymbolPalette->Canvas;
  canvas->Pen->Width = 1;
  canvas->Pen->Color = 0x808080;
  canvas->Brush->Style = bsSolid;
  canvas->Brush->Color = 0xFFFFFF;
  const int width = kPaletteColumns * mCellWidth, height = mPaletteRows * mCellHeight;
  // The outer frame is drawn first because its solid brush also clears the whole palette; grid and
  // symbols go on top.
  canvas->Rectangle(0, 0, width + 1, height + 1);
  for (int c = 1; c < kPaletteColumns; ++c) {
    canvas->MoveTo(c * mCellWidth, 0);
    canvas->LineTo(c * mCellWidth, height);
  }
  for (int r = 1; r < mPaletteRows; ++r) {
    canvas->MoveTo(0, r * mCellHeight);
    canvas->LineTo(width, r * mCellHeight);
  }
  for (int i = 0; i < kAplSymbolCount; ++i) {
    const int x = (i % kPaletteColumns) * mCellWidth, y = (i / kPaletteColumns) * mCellHeight;
    const uint8_t c = fontout(SymbolCode(apl_symbols[size_t(i)]));
    if (i == mDragSymbol) {
      canvas->Brush->Color = 0x808080;
      // The fill starts one pixel inside the cell, so the grid lines around the dragged symbol
      // stay visible.
      canvas->FillRect(TRect{.top = y + 1, .left = x + 1, .bottom = y + mCellHeight, .right = x + mCellWidth});
    }
    // With a clear brush the text does not paint a background over the dragged symbol's fill.
    canvas->Brush->Style = bsClear;
    if (i == kAplSymbolCount - 1) {
      // The erase symbol: a small crossed box.
      canvas->Pen->Color = 0x0000FF;
      canvas->Rectangle(x + 5, y + 4, x + mCellWidth - 4, y + mCellHeight - 3);
      canvas->MoveTo(x + 5, y + 4);
      canvas->LineTo(x + mCellWidth - 5, y + mCellHeight - 4);
      canvas->Pen->Color = 0x808080;
    } else {
      // One colour marks the symbol being dragged, a second those on at least one key, a third
      // those on none. Testing slot 0 is enough, as GetSymbolKeys fills the slots in order.
      canvas->Font->Color = i == mDragSymbol ? 0x00FFFF : mSymbolKeys[c][0] >= 0 ? 0xFF0000 : 0x808080;
      canvas->TextOut(x + 5, y + 4, AnsiString(std::string(FontCharUTF8(c)).c_str()));
    }
    // The brush is made solid again so that the fill of a later cell takes effect.
    canvas->Brush->Style = bsSolid;
  }
}

// --- Clearing ----------------------------------------------------------------------------

void TAPLKeymapEditWin::ClearPositions(const std::array<bool, 4>& positions) {
  // Empties the chosen positions of the standard keys in mKeyChars only; the file changes with the
  // next save. The flags are in the order of a key's characters: plain, Shift, Option, Option with
  // Shift.
  for (size_t i = 0; i < 256 && mKeyboardLayout && mKeyboardLayout[i] != kLayoutEnd; ++i) {
    if (!IsStandardKey(mKeyboardLayout[i])) continue;
    for (size_t k = 0; k < 4; ++k)
      if (positions[k]) mKeyChars[i][k] = 0;
  }
  mModified = true;
  GetSymbolKeys();
  RedrawKeyboardImage();
  RedrawSymbolPalette();
}

void TAPLKeymapEditWin::ClearButtonClick(TObject*) {
  TAPLKeymapClearDialog* dialog = nullptr;
  try {
    dialog = new TAPLKeymapClearDialog(this);
  } catch (...) {
    out_of_memory("Cannot create dialog", 2);
    return;
  }
  const int result = dialog->ShowModal();
  const std::array<bool, 4> positions = dialog->Positions();
  if (TForm::sDeletedForm != dialog) delete dialog;
  // Cancelling, or choosing no position, ends here without the warning.
  if (result != idOK || std::none_of(positions.begin(), positions.end(), [](bool b) { return b; })) return;
  if (ask("Symbols will be cleared from the selected positions\r\nof ALL keys.\r\n\r\nContinue?", "ZOLT Warning",
          mbOKCancel | mbIconCaution) != idOK)
    return;
  ClearPositions(positions);
}

// --- Execute, OK, Cancel, closing --------------------------------------------------------

bool TAPLKeymapEditWin::Execute() {
  // A value here means that the user has no file of their own yet: the shipped keymap, or the
  // built-in table when there is no file name, must first be copied to one. Otherwise the named
  // file is edited in place.
  std::optional<KeymapBytes> source;
  if (IsShippedKeymap(mFileName)) {
    source = ReadKeymapFile(mFileName);
    if (!source) {
      ask("Error reading keymap file", "ZOLT Error", mbOK | mbIconStop);
      return false;
    }
  } else if (mFileName.empty()) {
    // The built-in table of the wanted kind is used, then the default one, and if that is null
    // too, a table of zeros.
    const uint8_t* table = mIsStdKeymap ? std_key_map : uni_key_map;
    if (!table) table = default_apl_kb_table_ptr;
    KeymapBytes bytes{};
    if (table) std::copy(table, table + kKeymapFileBytes, bytes.begin());
    source = bytes;
  }
  // Cleared on each run, so that a file made by an earlier one is not taken for this run's.
  mMadeFile.clear();
  if (source) {
    mSaveDialog->InitialDir = AnsiString(preferences_folder().c_str());
    mSaveDialog->FileName = AnsiString((preferences_folder() + "/" + UserKeymapName(mIsStdKeymap)).c_str());
    if (!mSaveDialog->Execute()) return false;
    const std::string path = mSaveDialog->FileName.c_str();
    if (!WriteKeymapFile(path, *source)) {
      ask("Error creating keymap file", "ZOLT Error", mbOK | mbIconStop);
      return false;
    }
    mMadeFile = path;
    // Makes the copy the edited file and loads the editor's characters from it.
    SetFileName(path, mIsStdKeymap);
  }
  Show();
  Select();
  const bool ok = ShowModal() == idOK;
  if (!ok && !mMadeFile.empty()) ::unlink(mMadeFile.c_str());
  return ok;
}

// Repeats the write under newly chosen names until it succeeds. When the user cancels the file
// dialog it returns false with mModified still set, and the callers then keep the editor open.
bool TAPLKeymapEditWin::SaveWithRetry() {
  while (!WriteToFile()) {
    ask("Error writing keymap file. Please choose a valid name and location.", "ZOLT Error", mbOK | mbIconStop);
    mSaveDialog->InitialDir = "";
    mSaveDialog->FileName = AnsiString(mFileName.c_str());
    if (!mSaveDialog->Execute()) return false;
    // Only the name is replaced: SetFileName would load the characters again and lose the edits
    // being saved.
    mFileName = mSaveDialog->FileName.c_str();
  }
  mModified = false;
  return true;
}

void TAPLKeymapEditWin::OKButtonClick(TObject*) {
  // When the save is given up, ModalResult stays unset and the user goes on editing. Without
  // changes nothing is written.
  if (mModified && !SaveWithRetry()) return;
  ModalResult = idOK;
}

// Asks nothing itself; the question about unsaved changes comes from FormCloseQuery when the
// window is about to close.
void TAPLKeymapEditWin::CancelButtonClick(TObject*) { ModalResult = idCancel; }

void TAPLKeymapEditWin::FormCloseQuery(TObject*, bool& canClose) {
  // After OK the changes are already saved, and without changes there is nothing to ask.
  if (!mModified || ModalResult == idOK) return;
  const int answer = ask(
      "Keymap file is not saved\r\n\r\nChanges have been made to the keymap\r\nand will be discarded unless it is "
      "saved to file.\r\nSave before closing?",
      "ZOLT Warning", mbYesNoCancel | mbIconCaution);
  if (answer == idCancel) {
    canClose = false;
  } else if (answer == idYes) {
    // Giving up the save keeps the window open, so the edits are not lost by closing. Answering No
    // leaves canClose alone and the changes are dropped.
    if (!SaveWithRetry()) canClose = false;
  }
}

// --- The clearing dialog ------------------------------------------------------------------

TAPLKeymapClearDialog::TAPLKeymapClearDialog(TComponent* owner) : TAPLStdDialog(owner, kLayoutID) {
  CheckBoxClearAll = BindPane<TCheckBox>(5004);
  CheckBoxShift = BindPane<TCheckBox>(5005);
  CheckBoxPlain = BindPane<TCheckBox>(5006);
  CheckBoxOptionShift = BindPane<TCheckBox>(5007);
  CheckBoxOption = BindPane<TCheckBox>(5008);
  BindPane<LPane>(5009);
  CheckBoxClearAll->OnClick = NotifyEventHandler(this, &TAPLKeymapClearDialog::CheckBoxClearAllClick);
  for (TCheckBox* box : {CheckBoxShift, CheckBoxPlain, CheckBoxOptionShift, CheckBoxOption})
    box->OnClick = NotifyEventHandler(this, &TAPLKeymapClearDialog::DoOKEnable);
  // Must come before SetDependentControls, which copies these values into the boxes when "clear
  // all" is off.
  mRemembered = {};
  SetDependentControls();
  DoOKEnable();
}

// The order is that of a key's characters, which ClearPositions relies on; the boxes are bound in
// a different order.
std::array<bool, 4> TAPLKeymapClearDialog::Positions() const {
  return {CheckBoxPlain->Checked, CheckBoxShift->Checked, CheckBoxOption->Checked, CheckBoxOptionShift->Checked};
}

// Turning "clear all" on remembers the four boxes, then ticks and locks them; turning it off
// brings the remembered ticks back. With only Shift ticked, on and off again leaves only Shift
// ticked. Call it only when "clear all" has changed: a second call while it is on would remember
// four ticks.
void TAPLKeymapClearDialog::SetDependentControls() {
  const std::array<TCheckBox*, 4> boxes = {CheckBoxPlain, CheckBoxShift, CheckBoxOption, CheckBoxOptionShift};
  const bool all = CheckBoxClearAll->Checked;
  for (size_t i = 0; i < 4; ++i) {
    if (all) {
      mRemembered[i] = boxes[i]->Checked;
      boxes[i]->Checked = true;
      boxes[i]->Enabled = false;
    } else {
      boxes[i]->Enabled = true;
      boxes[i]->Checked = mRemembered[i];
    }
  }
}

void TAPLKeymapClearDialog::DoOKEnable(TObject*) {
  const std::array<bool, 4> p = Positions();
  // OK needs at least one position, so the dialog cannot be confirmed with nothing to clear.
  OKBtn->Enabled = p[0] || p[1] || p[2] || p[3];
}

void TAPLKeymapClearDialog::CheckBoxClearAllClick(TObject*) {
  // The boxes are updated first, because the OK button's state is worked out from them.
  SetDependentControls();
  DoOKEnable();
}

}  // namespace zolt
