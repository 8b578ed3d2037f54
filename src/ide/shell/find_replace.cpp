// Find and replace in the text windows: the search over the pane's text
// (by case or not, whole names or not, either way, wrapping or not) and the
// find dialog's Find, Replace and Replace All, with their Edit menu
// commands.
#include <algorithm>

#include "forms/application.h"
#include "forms/message_box.h"
#include "host/translate.h"
#include "ide/shell/find_dialog.h"
#include "ide/shell/text.h"
#include "ide/shell/zolt_app.h"

namespace zolt {

// Not an owner: the start-up form holds the state and sets this back to null when it goes, so the
// handlers below test it first.
FindDialogState* APLFindDialog = nullptr;

std::function<void(FindDialogState&)> FindDialogState::Present;

void FindDialogState::ShowDialog() {
  // An empty std::function throws when called, so without an installed presenter the user gets a
  // message instead.
  if (Present) {
    Present(*this);
    return;
  }
  if (CZOLT* app = CZOLT::Get())
    app->AskUser("The find and replace dialog is not available in this version of ZOLT", "ZOLT Error",
                 mbOK | mbIconStop);
}

namespace {

// A character of a name for whole-word matching (internal code): a letter
// of either set, a digit, ¯ or _.
bool name_character(uint8_t font) {
  // The ranges are in internal code, so the font byte is converted before the tests.
  const uint8_t c = fontin(font);
  return (c >= 0x61 && c <= 0x7B) || (c >= 0xE1 && c <= 0xFB) || (c >= 0x30 && c <= 0x39) || c == 0x40 || c == 0x46;
}

// Folds A to Z only, as the dialog's own comparison does, so the Replace button and the replacing
// agree on what is equal. Bytes from 0x80 up match only themselves.
bool same_ignoring_case(uint8_t a, uint8_t b) {
  if (a == b) return true;
  if (a >= 0x80 || b >= 0x80) return false;
  auto lower = [](uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; };
  return lower(a) == lower(b);
}

constexpr uint8_t kQuadInternal = 0x4C;

}  // namespace

// Returns the offset of the first match met from the given position, or -1. It tries one starting
// position after another and changes neither the selection nor the options.
int TAPLShellText::SearchFor(const std::string& pattern, int from, bool backwards, bool matchCase, bool wholeWord,
                             bool wrap) {
  if (!Contents || pattern.empty()) return -1;
  // The text's own length: the search never reads past it.
  const std::string_view text = Contents->MTextEdit::Text();
  const int length = int(text.size());
  if (length == 0) return -1;
  const size_t n = pattern.size();
  auto matches = [&](int i) {
    // A match has to fit before the end and does not run on from the end to the start. With 10
    // characters and a pattern of 3, position 7 is the last that can match.
    if (size_t(i) + n > size_t(length)) return false;
    for (size_t k = 0; k < n; ++k) {
      const uint8_t t = uint8_t(text[size_t(i) + k]), p = uint8_t(pattern[k]);
      if (matchCase ? t != p : !same_ignoring_case(t, p)) return false;
    }
    if (!wholeWord) return true;
    const size_t after = size_t(i) + n;
    // An end is a word boundary unless name characters stand on both sides of it. "ab" is refused
    // in "abc", but "a+" is accepted in "a+b", since "+" belongs to no name.
    const bool endOk = after >= size_t(length) || !name_character(uint8_t(text[after])) ||
                       !name_character(uint8_t(text[after - 1]));
    const uint8_t first = uint8_t(text[size_t(i)]);
    // The same rule at the front, except that a match starting with kQuadInternal is also refused
    // right after a name character.
    const bool startOk = i == 0 || !name_character(uint8_t(text[size_t(i) - 1])) ||
                         (!name_character(first) && fontin(first) != kQuadInternal);
    return endOk && startOk;
  };
  int start = from;
  // As unsigned, a negative position becomes a very large one, so a single test catches both
  // sides. Such a position ends the search, or with wrap moves it to the far end.
  if (unsigned(from) >= unsigned(length)) {
    if (!wrap) return -1;
    start = backwards ? length - 1 : 0;
  }
  int i = start;
  // The starting position is tried before the loop condition is tested, and with wrap each
  // position is tried once. Five characters searched forwards from 3 give 3, 4, 0, 1, 2.
  do {
    if (matches(i)) return i;
    if (backwards) {
      if (--i < 0) {
        if (!wrap) return -1;
        i = length - 1;
      }
    } else if (++i >= length) {
      if (!wrap) return -1;
      i = 0;
    }
  } while (i != start);
  return -1;
}

// The down flag picks the starting point here while up gives SearchFor its direction, so the two
// have to be opposites.
void TAPLShellText::FindDialogFind(TObject*) {
  FindDialogState* d = APLFindDialog;
  if (!d || !Contents) return;
  const int length = Contents->TextLength();
  // Where the search began before a wrap to the start: a match before it
  // (searching down) was found by wrapping.
  int start, origin;
  if (d->down) {
    // Starting at the selection's end keeps Find from stopping at the match already selected. The
    // origin stays put when start moves to 0, so that the wrap can still be told below.
    start = origin = Contents->SelEnd();
    if (start >= length && d->wrap) start = 0;
  } else {
    start = origin = std::max(Contents->MTextEdit::SelStart() - 1, 0);
  }
  const int at = SearchFor(d->findText, start, d->up, d->matchCase, d->wholeWord, d->wrap);
  if (at < 0) {
    d->status = "Search string not found";
    d->statusEnabled = true;
    return;
  }
  // Reached only after a match; a failed search returns above and leaves the selection and the
  // front window as they were.
  Select();
  LCommander::SwitchTarget(Contents);
  Contents->SetSelectionRange(at, at + int(d->findText.size()));
  Contents->ShowCharPosition(at);
  // Searching down from origin 6, a match at 8 did not wrap and one at 2 did. The status is
  // enabled only for a wrap.
  const bool onSearchedSide = d->down ? at >= origin : at <= origin;
  d->status = onSearchedSide ? "Did not wrap" : "Wrapped";
  d->statusEnabled = !onSearchedSide;
}

// Replaces the selection only if it equals the find text, then looks for the next match in either
// case. With some other selection it therefore acts as a find.
void TAPLShellText::FindDialogReplace(TObject*) {
  FindDialogState* d = APLFindDialog;
  if (!d || !Contents) return;
  bool replaced = false;
  if (!d->findText.empty()) {
    // A view into the pane's own text: it must not be used after InsertText below changes that
    // text.
    const std::string_view selected =
        Contents->MTextEdit::Text().substr(size_t(Contents->MTextEdit::SelStart()), size_t(Contents->SelEnd() - Contents->MTextEdit::SelStart()));
    bool equal = selected.size() == d->findText.size();
    for (size_t k = 0; equal && k < selected.size(); ++k)
      equal = d->matchCase ? selected[k] == d->findText[k]
                           : same_ignoring_case(uint8_t(selected[k]), uint8_t(d->findText[k]));
    if (equal) {
      Contents->InsertText(d->replaceText.data(), int(d->replaceText.size()), -1);
      replaced = true;
    }
  }
  const int length = Contents->TextLength();
  int start, origin;
  if (d->down) {
    // After a replacement the caret stands after the new text: the search
    // goes on from there, so that a match right after it is not skipped.
    start = origin =
        replaced ? Contents->MTextEdit::SelStart() : Contents->MTextEdit::SelStart() + int(d->findText.size());
    if (start >= length && d->wrap) start = 0;
  } else {
    start = origin = std::max(Contents->MTextEdit::SelStart() - 1, 0);
  }
  const int at = SearchFor(d->findText, start, d->up, d->matchCase, d->wholeWord, d->wrap);
  if (at < 0) {
    d->status = "Search string not found";
    d->statusEnabled = true;
    // Only the next match is missing; a replacement made above stays in the text.
    d->replaceEnabled = d->replaceAllEnabled = false;
    return;
  }
  Contents->SetSelectionRange(at, at + int(d->findText.size()));
  Contents->ShowCharPosition(at);
  const bool onSearchedSide = d->down ? at >= origin : at <= origin;
  d->status = onSearchedSide ? "Did not wrap" : "Wrapped";
  d->statusEnabled = !onSearchedSide;
}

void TAPLShellText::FindDialogReplaceAll(TObject*) {
  FindDialogState* d = APLFindDialog;
  if (!d || !Contents) return;
  bool backwards = false;
  int from;
  // With wrap on, one pass forwards from 0 covers the whole text whichever direction is set.
  // Otherwise the pass runs from the selection to the end or the start of the text.
  if (d->wrap) {
    from = 0;
  } else if (d->up) {
    backwards = true;
    // With the caret at 0 this is -1, which SearchFor answers with -1 when not wrapping, so
    // nothing is replaced.
    from = Contents->MTextEdit::SelStart() - 1;
  } else {
    from = Contents->SelEnd();
  }
  if (Screen) Screen->Cursor = 10;
  int count = 0;
  for (;;) {
    // Wrap is off here even if the option is on: a replacement containing the find text would
    // otherwise be found again without end.
    const int at = SearchFor(d->findText, from, backwards, d->matchCase, d->wholeWord, false);
    if (at < 0) {
      LCommander::SwitchTarget(Contents);
      break;
    }
    Contents->SetSelectionRange(at, at + int(d->findText.size()));
    Contents->InsertText(d->replaceText.data(), int(d->replaceText.size()), -1);
    ++count;
    Contents->ShowCharPosition(at);
    if (backwards) {
      from = at - 1;
      if (from < 0) break;
    } else {
      // Goes on behind the new text, so it is not searched itself. Replacing "a" by "aa" in "aa"
      // goes from 0 to 2, then to 4, the new length, and stops with a count of 2. An empty
      // replacement stays at the same offset, where the following text has moved up.
      from = at + int(d->replaceText.size());
      if (from >= Contents->TextLength()) break;
    }
  }
  d->status = count == 1 ? "1 string replaced" : std::to_string(count) + " strings replaced";
  d->statusEnabled = true;
  if (Screen) Screen->Cursor = 0;
  d->replaceEnabled = d->replaceAllEnabled = false;
}

void TAPLShellText::EditFindItemClick(TObject*) {
  if (!APLFindDialog) return;
  // Set before the dialog is shown, because its buttons are enabled by the target.
  APLFindDialog->target = this;
  APLFindDialog->ShowDialog();
}

// Searches with the texts and options last left in the state, without showing the dialog.
void TAPLShellText::EditFindNextItemClick(TObject*) {
  if (!APLFindDialog) return;
  APLFindDialog->target = this;
  FindDialogFind(nullptr);
}

void TAPLShellText::EditFindSelectionItemClick(TObject*) {
  if (!APLFindDialog || !Contents) return;
  APLFindDialog->target = this;
  if (Contents->SelEnd() == Contents->MTextEdit::SelStart()) return;
  // Both flags are set, since FindDialogFind reads the one and SearchFor is given the other. Match
  // case, whole word and wrap stay as they were.
  APLFindDialog->down = true;
  APLFindDialog->up = false;
  APLFindDialog->findText =
      std::string(Contents->MTextEdit::Text().substr(size_t(Contents->MTextEdit::SelStart()), size_t(Contents->SelEnd() - Contents->MTextEdit::SelStart())));
  FindDialogFind(nullptr);
}

// Works without the dialog in front: it replaces the selection if it equals the find text and
// moves on to the next match.
void TAPLShellText::EditReplaceItemClick(TObject*) {
  if (!APLFindDialog) return;
  APLFindDialog->target = this;
  FindDialogReplace(nullptr);
}

}  // namespace zolt
