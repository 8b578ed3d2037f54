// The text windows' context menu object: the control keywords, the
// tokeniser ClassifyString, the classification of the word under a click
// and the actions on it.
#include "ide/shell/popup.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "host/translate.h"
#include "ide/help/help.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/client_point.h"
#include "ide/shell/environment.h"
#include "ide/shell/text.h"
#include "ide/shell/tool_windows.h"
#include "platform/host.h"
#include "task/apl_task.h"
#include "textengine/apl_names.h"

namespace zolt {

// Splits APL text into tokens and works out what can be done with the word under a click.
// ConsiderValidOptionsAt cuts the word out of the pane and ConsiderName takes one ready made; both
// end in ConsiderWord, which looks it up in the task and sets the Can* flags. The Do* actions then
// work on the Word, Symbol, SymbolKind and Line left by that last classification, so one of the
// Consider* calls has to come first. Text arrives in font code, and fontin turns it into the
// internal code that the character constants and symbol lookups use.
const std::array<ControlKeyword, kControlKeywords> sc_keywords = {{
    {"if", 0, 1},         {"else", -1, 1},   {"elseif", -1, 1},   {"andif", -1, 1},    {"orif", -1, 1},
    {"endif", -1, 0},     {"for", 0, 1},     {"in", 0, 0},        {"endfor", -1, 0},   {"while", 0, 1},
    {"endwhile", -1, 0},  {"select", 0, 1},  {"case", -1, 1},     {"caselist", -1, 1}, {"endselect", -1, 0},
    {"repeat", 0, 1},     {"until", -1, 0},  {"endrepeat", -1, 0}, {"end", -1, 0},     {"continue", 0, 0},
    {"leave", 0, 0},      {"return", 0, 0},  {"goto", 0, 0},
}};

namespace {

// Characters in the internal code.
constexpr uint8_t kHighMinus = 0x40, kUnderbar = 0x46, kQuad = 0x4C, kQuote = 0x4B, kDoubleQuote = 0xA0,
                  kLamp = 0x1C, kBranch = 0x5D, kDiamond = 0x60, kColon = 0x3E, kBlank = 0x20, kTab = 0x89,
                  kRightParen = 0x22;

// Longest name looked up, in characters. ClassifyString also ends the token there, so the rest of
// a longer name is read as a new token.
constexpr size_t kMaxName = 30;

uint8_t in(const char* p) { return fontin(uint8_t(*p)); }

bool letter(uint8_t c) { return (c >= 0x61 && c <= 0x7B) || (c >= 0xE1 && c <= 0xFB); }
bool digit(uint8_t c) { return c >= 0x30 && c <= 0x39; }
// A to Z and a to z (not ∆ or ⍙).
bool plain_letter(uint8_t c) { return (c >= 0x61 && c <= 0x7A) || (c >= 0xE1 && c <= 0xFA); }
// Digits, the high minus and the underbar continue a name but cannot start one, since
// ClassifyString tests letter() on the first character.
bool name_character(uint8_t c) { return letter(c) || digit(c) || c == kHighMinus || c == kUnderbar; }
// The system's classification of the font byte itself.
bool font_alpha(char c) { return uint8_t(c) < 128 && std::isalpha(uint8_t(c)); }
// Bytes from 128 up are kept away from the C library, whose answer for them depends on the locale.
bool font_digit(char c) { return uint8_t(c) < 128 && std::isdigit(uint8_t(c)); }
bool font_space(char c) { return uint8_t(c) < 128 && std::isspace(uint8_t(c)); }

// What stops a run of primitives.
bool stops_primitives(uint8_t c) {
  // Blanks are not listed, so a run of primitives takes in the blanks within and after it.
  return letter(c) || digit(c) || c == kHighMinus || c == kBranch || c == kDiamond || c == kQuad || c == kQuote ||
         c == kDoubleQuote || c == kLamp;
}

bool function_kind(int k) { return k <= 2 || (k >= 11 && k <= 14); }

}  // namespace

APLShellPopUp::APLShellPopUp(TAPLShellText* owner) : Owner(owner) {}

// --- The tokeniser ------------------------------------------------------------------------

const char* APLShellPopUp::ClassifyString(const char* text, int* tokenClass, int* symbolKind, int* indentOwn,
                                          int* indentAfter) {
  return ClassifyString(text, text ? text + std::strlen(text) : nullptr, tokenClass, symbolKind, indentOwn,
                        indentAfter);
}

// The first character picks the branch, and each branch sets the class and returns the start of
// the next token. Any output pointer may be null; the others are reset before the first exit, so
// they hold defaults even when nothing is classified.
const char* APLShellPopUp::ClassifyString(const char* text, const char* end, int* tokenClass, int* symbolKind,
                                          int* indentOwn, int* indentAfter) {
  int dummy[4];
  if (!tokenClass) tokenClass = &dummy[0];
  if (!symbolKind) symbolKind = &dummy[1];
  if (!indentOwn) indentOwn = &dummy[2];
  if (!indentAfter) indentAfter = &dummy[3];
  *tokenClass = kTokenNone;
  *symbolKind = 15;
  *indentOwn = *indentAfter = 0;
  if (!text || text >= end || is_packaged_ws) return nullptr;
  APLTask* task = Owner && Owner->Shell ? Owner->Shell->task : nullptr;
  // Null tells a caller looping over the tokens that the text is used up.
  auto finish = [end](const char* at) -> const char* { return at >= end ? nullptr : at; };

  // The character rule for the character at x; `where` is where the token
  // ends for an arrow, a diamond or a colon.
  auto character_rule = [&](const char* x, const char* where) -> const char* {
    // x decides the class, while where only sets the end for the three single-character cases. For
    // a name followed by a colon they differ from the token's start: x is the colon and where is
    // the end of the name, so the name becomes the label.
    const uint8_t c = in(x);
    if (c == kBranch || c == kDiamond || c == kColon) {
      *tokenClass = c == kBranch ? kTokenFlow : c == kDiamond ? kTokenDiamond : kTokenLabel;
      return finish(where);
    }
    const char* q = x + 1;
    if (c == kBlank || c == kTab) {
      *tokenClass = kTokenBlank;
      while (q < end && font_space(*q)) ++q;
    } else {
      *tokenClass = kTokenPrimitive;
      while (q < end && !stops_primitives(in(q))) ++q;
    }
    return finish(q);
  };

  const char* p = text;
  const uint8_t c = in(p);
  if (letter(c)) {
    const char* q = p;
    std::string name;
    while (q < end && name.size() < kMaxName && name_character(in(q))) name.push_back(char(in(q++)));
    // Without a task no symbol is found, and the name is classed as undefined.
    const uint32_t symbol = task ? task->FindSymbol(name.c_str()) : 0;
    if (!symbol) {
      *tokenClass = kTokenUndefined;
      return finish(q);
    }
    const int kind = task->GetSymbolType(symbol);
    *symbolKind = kind;
    // The low seven bits give the kind and 0x80 tells local from global: 3 is a global variable
    // and 0x83 a local one. symbolKind passes on the whole value, flag included.
    const int k = kind & 0x7F;
    const bool high = (kind & 0x80) != 0;
    if (function_kind(k)) {
      *tokenClass = kTokenFunction;
    } else if (k == 3 || k == 7) {
      *tokenClass = high ? kTokenLocalVar : kTokenGlobalVar;
    } else if (k == 10 && high) {
      *tokenClass = kTokenLocalVar;
    } else if (k == 10) {
      // Classed by the character that ended the name (its last one when the
      // name ends the text), the token still starting at the name.
      return character_rule(q < end ? q : q - 1, q);
    } else {
      *tokenClass = kTokenUndefined;
    }
    return finish(q);
  }
  if (c == kQuad) {
    if (p + 1 < end && plain_letter(in(p + 1))) {
      const char* q = p + 1;
      // The quad counts towards the limit, leaving room for 29 letters. Digits end the name.
      std::string name(1, char(kQuad));
      while (q < end && name.size() < kMaxName && plain_letter(in(q))) name.push_back(char(in(q++)));
      *tokenClass = kTokenQuadName;
      if (task)
        if (const uint32_t symbol = task->FindSymbol(name.c_str())) *symbolKind = task->GetSymbolType(symbol);
      return finish(q);
    }
    // A quad that starts no name takes its class from the character after it; at the end of the
    // text it is a primitive.
    if (p + 1 < end) return character_rule(p + 1, p + 1);
    return character_rule(p, p + 1);
  }
  if (c == kColon) {
    const char* q = p + 1;
    std::string word;
    while (q < end && word.size() < kMaxName && font_alpha(*q)) word.push_back(char(std::tolower(uint8_t(*q++))));
    // The whole run of letters must match, whatever its case, so ":CaseList" is not taken for
    // ":Case". ":Else" gives -1 and 1: its own line moves back a level and the lines after it go
    // in one. With no match the colon alone is the token.
    for (const ControlKeyword& k : sc_keywords) {
      if (k.word != word) continue;
      *tokenClass = kTokenFlow;
      *indentOwn = k.own;
      *indentAfter = k.after;
      return finish(q);
    }
    *tokenClass = kTokenLabel;
    return finish(p + 1);
  }
  if (c == kLamp) {
    *tokenClass = kTokenComment;
    // A comment runs to the end of the text, so nothing follows it.
    return nullptr;
  }
  if (c == kQuote || c == kDoubleQuote) {
    *tokenClass = kTokenString;
    const char* q = p + 1;
    while (q < end) {
      // Compared with the opening quote itself, so the other kind of quote is ordinary text. In
      // 'a''b'+ the pair at 2 and 3 is skipped, the quote at 5 closes the string and 6 is
      // returned. An unclosed string takes the rest of the text.
      if (*q != *p) {
        ++q;
      } else if (q + 1 < end && q[1] == *p) {
        q += 2;  // a doubled quote stays inside
      } else {
        return finish(q + 1);
      }
    }
    return nullptr;
  }
  if (digit(c) || c == kHighMinus) {
    *tokenClass = kTokenNumeric;
    const char* q = p + 1;
    while (q < end) {
      if (font_digit(*q)) {
        ++q;
      } else if (*q == 'E') {
        // A high minus is accepted at the start and right after an E, so 1E¯5 is one token.
        ++q;
        if (q < end && in(q) == kHighMinus) ++q;
      } else {
        break;
      }
    }
    return finish(q);
  }
  return character_rule(p, p + 1);
}

// --- The word under a click ----------------------------------------------------------------

void APLShellPopUp::ConsiderValidOptions(MRichEdit* pane, int windowType) {
  Host* host = CurrentHost();
  // The screen position is kept beside the local one because DoProperties passes it on.
  const Point mouse = host ? host->GetMouse() : Point{};
  TPoint local{mouse.h, mouse.v};
  if (pane) local = pane->ScreenToClient(local);
  ConsiderValidOptionsAt(pane, windowType, local.x, local.y, mouse.h, mouse.v);
}

void APLShellPopUp::ConsiderValidOptionsAt(MRichEdit* pane, int windowType, int clientX, int clientY, int mouseX,
                                           int mouseY) {
  CanEdit = CanWatch = CanDisplay = CanChart = CanProperties = CanBreakpoint = CanHelp = CanLocalise = 0;
  SymbolKind = 15;
  Symbol = 0;
  Word.clear();
  Line = -1;
  MouseX = mouseX;
  MouseY = mouseY;
  if (!pane) return;
  const int clicked = CharAtClientPoint(*pane, clientX, clientY);
  if (clicked < 0) return;
  // Only these two window types offer breakpoints, localising and the check against the function
  // header.
  const bool editor = windowType == 2 || windowType == 16;
  const std::string_view text = pane->MTextEdit::Text();
  const int length = int(text.size());
  Line = pane->CharToLineNum(clicked);

  if (length > 0) {
    const char* t = text.data();
    int p = std::min(clicked, length - 1);
    // A click just behind a word still means that word. In "A FOO B", with breaks at 1 and 5, a
    // click at 5 steps back to 4, the scan left stops at 1, and the word is 2 to 4.
    if (p > 0 && IsWordBreak(t, p, length)) --p;
    int s = p;
    while (s >= 0 && !IsWordBreak(t, s, length)) --s;
    const int start = s + 1;
    // The scan leaves s at -1 when the word starts the text, and then there is no character before
    // it.
    const uint8_t before = s >= 0 ? fontin(uint8_t(t[s])) : 0;
    bool quoted = s >= 0 && before == kQuote;
    const bool command = s >= 0 && before == kRightParen;
    int e = start;
    while (e < length && !IsWordBreak(t, e, length) && size_t(e - start) < kMaxWord) ++e;
    Word.assign(t + start, size_t(e - start));
    Use = SymbolUse{};
    if (Word.size() == 1) {
      // A symbol's help page follows its use in its line.
      int ls = start, le = start;
      while (ls > 0 && t[ls - 1] != '\r' && t[ls - 1] != '\n') --ls;
      while (le < length && t[le] != '\r' && t[le] != '\n') ++le;
      Use = SymbolUseAt(std::string_view(t + ls, size_t(le - ls)), size_t(start - ls));
    }
    // The word must fill the quotes: a closing quote or the end of the text has to follow it
    // directly.
    if (quoted && !(e >= length || fontin(uint8_t(t[e])) == kQuote)) quoted = false;
    if (!Word.empty() && quoted && font_alpha(Word[0]) && t[clicked < length ? clicked : length - 1] != '\r' &&
        t[clicked < length ? clicked : length - 1] != '\n') {
      // A quoted name after ⎕WI on its line: a window-interface name.
      int lineStart = std::min(clicked, length - 1);
      while (lineStart > 0 && t[lineStart - 1] != '\r' && t[lineStart - 1] != '\n') --lineStart;
      for (int i = std::min(clicked, length - 1); i >= lineStart; --i) {
        if (fontin(uint8_t(t[i])) == kQuad && i + 2 < length && (t[i + 1] == 'W' || t[i + 1] == 'w') &&
            (t[i + 2] == 'I' || t[i + 2] == 'i')) {
          // The prefix marks the word for the help lookup. As it is neither a letter nor a quad,
          // ConsiderWord then offers no workspace action for the word.
          Word.insert(Word.begin(), char(fontout(kQuote)));
          break;
        }
      }
    } else if (!Word.empty() && command) {
      // A system command: the parenthesis first on its line.
      int i = s - 1;
      while (i >= 0 && (t[i] == ' ' || t[i] == '\t')) --i;
      if (i < 0 || t[i] == '\r' || t[i] == '\n') Word.insert(Word.begin(), char(fontout(kRightParen)));
    }
  }

  // Called even for an empty word, because a breakpoint depends only on the line.
  ConsiderWord(editor);
}

void APLShellPopUp::ConsiderName(const std::string& name, int mouseX, int mouseY) {
  CanEdit = CanWatch = CanDisplay = CanChart = CanProperties = CanBreakpoint = CanHelp = CanLocalise = 0;
  BreakpointSet = 0;
  SymbolKind = 15;
  Symbol = 0;
  Word = name.substr(0, kMaxWord);
  Use = SymbolUse{};
  // A name outside a text has no line, and with editor false no breakpoint or localising is
  // offered.
  Line = -1;
  MouseX = mouseX;
  MouseY = mouseY;
  ConsiderWord(false);
}

void APLShellPopUp::ConsiderWord(bool editor) {
  if (!Word.empty()) {
    // Help needs no task; the workspace actions below need one that is awaiting input.
    CanHelp = GetHelpIndex(Word, Use) ? 1 : 0;
    APLTask* task = Owner && Owner->Shell ? Owner->Shell->task : nullptr;
    if (task && task->IsAwaitingInput()) {
      const uint8_t first = fontin(uint8_t(Word[0]));
      if (letter(first) || first == kQuad) {
        std::string name;
        for (size_t i = 0; i < Word.size() && name.size() < kMaxName; ++i) name.push_back(char(fontin(uint8_t(Word[i]))));
        auto variable_options = [&](uint32_t symbol) {
          CanWatch = CanDisplay = 1;
          if (task->GetSymbolTypeRank(symbol) == 0x0B000008) CanEdit = 1;
          if (task->CanChartSymbol(symbol)) CanChart = 1;
        };
        bool lookUp = true;
        if (editor) {
          const int cls = Tools().ReClassifyFromHeader(*Owner, Word, 15);
          // The classes 6 to 9 are local variable, label, argument and result. The header then
          // outranks the workspace, where a symbol of the same name may be something else, so the
          // variable options are added only if that symbol is a variable too.
          if (cls >= 6 && cls <= 9) {
            lookUp = false;
            CanProperties = 1;
            SymbolKind = cls == 7 ? 4 : 3;
            Symbol = task->FindSymbol(name.c_str());
            if (Symbol && (task->GetSymbolType(Symbol) & 0x7F) == 3) variable_options(Symbol);
          } else if (cls != 4 && cls != 15) {
            lookUp = false;
          }
        }
        // Reached outside an editor, or when the header gives function (4) or undefined (15).
        // Names settled by the header skip this block and so are not offered for localising.
        if (lookUp) {
          Symbol = task->FindSymbol(name.c_str());
          if (Symbol) {
            const int kind = task->GetSymbolType(Symbol);
            SymbolKind = kind & 0x7F;
            if (function_kind(SymbolKind)) {
              CanEdit = CanProperties = 1;
              // This flag withdraws editing but leaves the properties.
              if (task->GetFunctionFlags(Symbol) & 0x80) CanEdit = 0;
            } else if (SymbolKind == 3) {
              CanProperties = 1;
              variable_options(Symbol);
            } else if (SymbolKind >= 4 && SymbolKind <= 10) {
              CanProperties = 1;
            } else if (SymbolKind == 15) {
              CanProperties = 1;
              if (!(kind & 0x80)) CanEdit = 1;
            }
          } else if (first == kQuad) {
            SymbolKind = 9;
            CanProperties = 1;
          } else {
            // An unknown name can still be edited, while an unknown quad name above gets its
            // properties only.
            SymbolKind = 15;
            CanEdit = CanProperties = 1;
          }
          if ((SymbolKind == 3 || SymbolKind == 5 || SymbolKind == 15) && editor) CanLocalise = 1;
        }
      }
      // These workspace states withdraw the five workspace actions; help, localising and
      // breakpoints are unaffected.
      if (task->GetWSState() & 0x6004) CanEdit = CanWatch = CanDisplay = CanChart = CanProperties = 0;
    }
  }
  if (editor && Line > 0) CanBreakpoint = 1;
  BreakpointSet = CanBreakpoint && Tools().IsBreakpointSet(*Owner, Line) ? 1 : 0;
}

// --- The actions ------------------------------------------------------------------------------

void APLShellPopUp::DoEdit() {
  if (Word.empty() || !Owner || !Owner->Shell) return;
  APLShellRegistry& shell = *Owner->Shell;
  // A name already open in an edit window has that window activated instead of getting a second
  // one.
  const int open = shell.FindNamedEditWindow(Word);
  if (open >= 0) {
    shell.ActivateWindow(open, nullptr);
    return;
  }
  // The last argument is 1 for a variable and 0 for everything else, names not yet in the
  // workspace included.
  Tools().OpenEditor(*Owner, shell, Word, SymbolKind == 3 ? 1 : 0);
}

void APLShellPopUp::DoWatch() {
  if (is_packaged_ws || !Owner || !Owner->Shell) return;
  APLShellRegistry& shell = *Owner->Shell;
  std::string expression;
  // Converted to the internal code first, as the comparison with the expressions already being
  // watched uses that form.
  for (char c : Word) expression.push_back(char(fontin(uint8_t(c))));
  for (WatchWindow* w = shell.first_watch; w; w = w->next) {
    Text held;
    if (!w->GetWatchExpression(held) || held != Text(expression.begin(), expression.end())) continue;
    if (auto* window = dynamic_cast<TAPLShellWindow*>(w)) BringWindowForward(window);
    return;
  }
  Tools().OpenWatch(*Owner, shell, expression);
}

void APLShellPopUp::DoDisplay() {
  if (is_packaged_ws || !Owner || !Owner->Shell) return;
  Tools().OpenDisplay(*Owner, *Owner->Shell, Word, Symbol);
}

void APLShellPopUp::DoChart() {
  if (is_packaged_ws || !Owner || !Owner->Shell) return;
  Tools().OpenChart(*Owner, *Owner->Shell, Word, Symbol);
}

void APLShellPopUp::DoProperties() {
  if (is_packaged_ws || !Owner) return;
  Tools().ShowProperties(*Owner, Word, Symbol, SymbolKind, MouseX, MouseY);
}

void APLShellPopUp::DoLocalise() {
  if (Owner) Tools().Localise(*Owner, Word);
}

void APLShellPopUp::DoBreak() {
  if (Owner) Tools().ToggleBreakpoint(*Owner, Line);
}

void APLShellPopUp::DoHelp() {
  if (is_packaged_ws || !HelpObj) return;
  // Looks the page up again with the same Word and Use that set CanHelp, and does nothing if there
  // is no entry.
  if (const auto entry = GetHelpIndex(Word, Use)) HelpObj->ShowHelpOn(entry->page);
}

}  // namespace zolt
