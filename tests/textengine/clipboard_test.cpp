// The clipboard: 'styl' put before 'TEXT', copy and cut with and without
// styles, paste with its line ends, styles and undo, the limit, errors of
// the clipboard; and the conversions a system clipboard makes between the
// font code, UTF-8 and UTF-16.
#include <algorithm>

#include "platform/scrap.h"
#include "textengine/editkit.h"
#include "textengine/font_text.h"

namespace zolt::test {
namespace {

using Clipboard = EditFixture;
using Put = RecordingClipboard::Put;

TEST_F(Clipboard, StylesArePutBeforeTheTextAndOnlyWithStyledCopy) {
  EditWith("0123456789");
  edit->SetTextStyle(3, 2, bold);
  edit->SetTextColour(5, 5, 0x0000FF);
  edit->SelectAll();
  edit->mStyledCopy = true;
  edit->CopyToClipboard();
  EXPECT_EQ(host.clipboard.puts, (std::vector<Put>{{kScrapFlavorTypeTextStyle, true}, {kScrapFlavorTypeText, false}}));
  EXPECT_EQ(host.clipboard.items[kScrapFlavorTypeTextStyle].size(), 62u);
  EXPECT_EQ(host.clipboard.items[kScrapFlavorTypeText], (std::vector<uint8_t>{'0', '1', '2', '3', '4', '5', '6', '7',
                                                                               '8', '9'}));
  host.clipboard.puts.clear();
  edit->mStyledCopy = false;
  edit->CopyToClipboard();
  EXPECT_EQ(host.clipboard.puts, (std::vector<Put>{{kScrapFlavorTypeText, true}}));
  EXPECT_FALSE(host.clipboard.HasData(kScrapFlavorTypeTextStyle));
  // Nothing selected: nothing put.
  host.clipboard.puts.clear();
  edit->SetInsertionPoint(3, false);
  edit->CopyToClipboard();
  EXPECT_TRUE(host.clipboard.puts.empty());
}

TEST_F(Clipboard, PastedLineEndsAreStoredAsOneCRAndCountedForUndo) {
  EditWith("ab", 1);
  const std::vector<uint8_t> text{'x', '\r', '\n', 'y'};
  UScrap::SetData(kScrapFlavorTypeText, text);
  edit->log.clear();
  edit->PasteFromClipboard();
  EXPECT_EQ(edit->Text(), "ax\ryb");
  EXPECT_EQ(edit->mUndoTypedLength, 3);
  EXPECT_EQ(edit->log.back(), "user");
  edit->Undo();
  EXPECT_EQ(edit->Text(), "ab");
}

TEST_F(Clipboard, PastedStylesStartAtTheSelectionsStart) {
  EditWith("0123456789");
  edit->mStyledCopy = edit->mStyledPaste = true;
  edit->SetTextStyle(0, 2, bold);
  edit->SetSelectionRange(0, 4);
  edit->CopyToClipboard();
  // A selection dragged from right to left: its anchor is its end.
  edit->SetInsertionPoint(9, true);
  edit->SetSelectionRange(6, 9);
  edit->PasteFromClipboard();
  EXPECT_EQ(edit->Text(), "01234501239");
  EXPECT_EQ(edit->GetTextStyle(6), bold);
  EXPECT_EQ(edit->GetTextStyle(7), bold);
  EXPECT_EQ(edit->GetTextStyle(8), normal);
  // Undo removes the four and puts back the three replaced.
  edit->Undo();
  EXPECT_EQ(edit->Text(), "0123456789");
  EXPECT_EQ(edit->GetTextStyle(6), normal);
  // Without 'styl' on the clipboard the text takes the typing style.
  UScrap::SetData(kScrapFlavorTypeText, std::vector<uint8_t>{'z'});
  edit->SetInsertionPoint(10, false);
  edit->SetTextStyle(10, 0, italic);
  edit->PasteFromClipboard();
  EXPECT_EQ(edit->GetTextStyle(10), italic);
}

TEST_F(Clipboard, CutTakesTheSelectionWhereTheTextMayChange) {
  EditWith("keep this");
  edit->SetSelectionRange(4, 9);
  edit->SetAttribute(kTextEditable, false);
  edit->CutToClipboard();
  EXPECT_TRUE(host.clipboard.puts.empty());
  edit->SetAttribute(kTextEditable, true);
  edit->Disable();
  edit->CutToClipboard();
  EXPECT_TRUE(host.clipboard.puts.empty());
  edit->Enable();
  edit->SetInsertionPoint(2, false);
  edit->CutToClipboard();
  EXPECT_TRUE(host.clipboard.puts.empty());
  edit->SetSelectionRange(4, 9);
  edit->CutToClipboard();
  EXPECT_EQ(edit->Text(), "keep");
  EXPECT_EQ(host.clipboard.items[kScrapFlavorTypeText].size(), 5u);
  edit->Undo();
  EXPECT_EQ(edit->Text(), "keep this");
  // Protected text is copied but stays, and there is nothing to undo.
  edit->SetSelectionRange(0, 4);
  edit->refuse = true;
  edit->CutToClipboard();
  EXPECT_EQ(edit->Text(), "keep this");
  EXPECT_FALSE(edit->CanUndo());
}

TEST_F(Clipboard, PastingBeyondTheLimitInsertsNothing) {
  EditWith("12345678");
  edit->mMaxLength = 10;
  edit->SetSelectionRange(2, 5);
  UScrap::SetData(kScrapFlavorTypeText, std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e', 'f'});
  edit->PasteFromClipboard();
  EXPECT_EQ(edit->Text(), "12678");
  EXPECT_EQ(std::count(edit->log.begin(), edit->log.end(), "limit"), 1);
  EXPECT_EQ(edit->mUndoTypedLength, 0);
  edit->Undo();
  EXPECT_EQ(edit->Text(), "12345678");
}

TEST_F(Clipboard, AFailingClipboardBeepsAndKeepsTheText) {
  EditWith("some text");
  edit->SetSelectionRange(0, 4);
  host.clipboard.fail = true;
  const int beeps = host.beeps();
  edit->CopyToClipboard();
  edit->CutToClipboard();
  EXPECT_EQ(host.beeps(), beeps + 2);
  EXPECT_EQ(edit->Text(), "some text");
  EXPECT_FALSE(edit->CanUndo());
}

// The conversions of a system clipboard.

TEST_F(Clipboard, FontCodeTextMeetsUnicodeThroughTheOneTable) {
  EditWith("");  // an engine puts the font code's codec in place
  const std::string apl = "\u2374\u2373\u2190";  // rho, iota, left arrow
  const std::vector<uint8_t> font = UTF8ToFontText(apl + "\r\nx\ny\rz");
  ASSERT_EQ(font.size(), 9u);
  EXPECT_EQ(FontCodeUTF8(std::string_view(reinterpret_cast<const char*>(font.data()), 3)), apl);
  EXPECT_EQ(std::vector<uint8_t>(font.begin() + 3, font.end()), (std::vector<uint8_t>{'\r', 'x', '\r', 'y', '\r', 'z'}));
  EXPECT_EQ(FontTextToUTF8(font), apl + "\nx\ny\nz");
  // A character the set lacks comes in as "?".
  EXPECT_EQ(UTF8ToFontText("\u4e2d"), (std::vector<uint8_t>{FontCharOfUnicode(U'?')}));
}

TEST_F(Clipboard, UTF16IsBigEndianWithSurrogatesAndLineEndsMadeLF) {
  const std::vector<uint8_t> utf16 = UTF8ToUTF16BE("\u2374a\r\n\U0001F600");
  EXPECT_EQ(utf16, (std::vector<uint8_t>{0x23, 0x74, 0x00, 'a', 0x00, '\r', 0xD8, 0x3D, 0xDE, 0x00}));
  EXPECT_EQ(UTF16BEToUTF8(utf16), "\u2374a\n\U0001F600");
  // An odd last byte is not used; a lone surrogate is U+FFFD; malformed
  // UTF-8 reads as U+FFFD too.
  EXPECT_EQ(UTF16BEToUTF8(std::vector<uint8_t>{0x00, 'b', 0x00}), "b");
  EXPECT_EQ(UTF16BEToUTF8(std::vector<uint8_t>{0xDC, 0x00, 0x00, 'c'}), "\uFFFDc");
  EXPECT_EQ(UTF8ToUTF16BE("\xC3"), (std::vector<uint8_t>{0xFF, 0xFD}));
  EXPECT_EQ(UTF8ToUTF16BE("\xE0\x80\x80q"), (std::vector<uint8_t>{0xFF, 0xFD, 0xFF, 0xFD, 0xFF, 0xFD, 0x00, 'q'}));
}

TEST_F(Clipboard, RandomBytesConvertWithoutFault) {
  EditWith("");
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return uint8_t(seed >> 16);
  };
  for (int round = 0; round < 500; ++round) {
    std::string bytes(std::size_t(next() % 40), '\0');
    for (char& c : bytes) c = char(next());
    const std::vector<uint8_t> utf16 = UTF8ToUTF16BE(bytes);
    EXPECT_EQ(utf16.size() % 2, 0u);
    const std::string back = UTF16BEToUTF8(utf16);
    EXPECT_EQ(UTF8ToUTF16BE(back), utf16);
    const std::vector<uint8_t> font = UTF8ToFontText(bytes);
    EXPECT_LE(font.size(), bytes.size());
    // Font-code text survives the way out and back.
    std::vector<uint8_t> raw(bytes.begin(), bytes.end());
    std::replace(raw.begin(), raw.end(), uint8_t('\n'), uint8_t('\r'));
    const std::vector<uint8_t> again = UTF8ToFontText(FontTextToUTF8(raw));
    EXPECT_EQ(again.size(), raw.size());
  }
}

}  // namespace
}  // namespace zolt::test
