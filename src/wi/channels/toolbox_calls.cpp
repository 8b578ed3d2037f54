// The toolbox-call interpreter: the trap table, the argument stack, records
// read from and written to variables and host blocks, and each routine
// carried out on the current port.
#include "wi/channels/toolbox_calls.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/translate.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/unicode_table.h"
#include "platform/cursor_resource.h"
#include "platform/host.h"
#include "platform/quickdraw.h"
#include "wi/channels/windows.h"
#include "wi/channels/host_blocks.h"
#include "wi/channels/resource_file.h"
#include "wi/channels/toolbox_text_edit.h"

namespace zolt {

// clang-format off
const std::array<ToolboxTrap, 96> kToolboxTraps = {{
    // trap, name, words, port-free, result
    {0xA851, "SetCursor", 1, true, false},
    {0xA852, "HideCursor", 0, true, false},
    {0xA853, "ShowCursor", 0, true, false},
    {0xA856, "ObscureCursor", 0, true, false},
    {0xA862, "ForeColor", 1, false, false},
    {0xA863, "BackColor", 1, false, false},
    {0xAA14, "RGBForeColor", 1, false, false},
    {0xAA15, "RGBBackColor", 1, false, false},
    {0xAA19, "GetForeColor", 1, false, false},
    {0xAA1A, "GetBackColor", 1, false, false},
    {0xA87B, "ClipRect", 1, false, false},
    {0xA87C, "BackPat", 1, false, false},
    {0xA885, "DrawText", 3, false, false},
    {0xA887, "TextFont", 1, false, false},
    {0xA888, "TextFace", 1, false, false},
    {0xA889, "TextMode", 1, false, false},
    {0xA88A, "TextSize", 1, false, false},
    {0xA88B, "GetFontInfo", 1, false, false},
    {0xA88C, "StringWidth", 1, false, true},
    {0xA891, "LineTo", 2, false, false},
    {0xA892, "Line", 2, false, false},
    {0xA893, "MoveTo", 2, false, false},
    {0xA894, "Move", 2, false, false},
    {0xA898, "GetPenState", 1, false, false},
    {0xA899, "SetPenState", 1, false, false},
    {0xA89A, "GetPen", 1, false, false},
    {0xA89B, "PenSize", 2, false, false},
    {0xA89C, "PenMode", 1, false, false},
    {0xA89D, "PenPat", 1, false, false},
    {0xA89E, "PenNormal", 0, false, false},
    {0xA8A1, "FrameRect", 1, false, false},
    {0xA8A2, "PaintRect", 1, false, false},
    {0xA8A3, "EraseRect", 1, false, false},
    {0xA8A4, "InvertRect", 1, false, false},
    {0xA8A5, "FillRect", 2, false, false},
    {0xA8B0, "FrameRoundRect", 3, false, false},
    {0xA8B1, "PaintRoundRect", 3, false, false},
    {0xA8B2, "EraseRoundRect", 3, false, false},
    {0xA8B3, "InvertRoundRect", 3, false, false},
    {0xA8B4, "FillRoundRect", 4, false, false},
    {0xA8B7, "FrameOval", 1, false, false},
    {0xA8B8, "PaintOval", 1, false, false},
    {0xA8B9, "EraseOval", 1, false, false},
    {0xA8BA, "InvertOval", 1, false, false},
    {0xA8BB, "FillOval", 2, false, false},
    {0xA8BE, "FrameArc", 3, false, false},
    {0xA8BF, "PaintArc", 3, false, false},
    {0xA8C0, "EraseArc", 3, false, false},
    {0xA8C1, "InvertArc", 3, false, false},
    {0xA8C2, "FillArc", 4, false, false},
    {0xA8C6, "FramePoly", 1, false, false},
    {0xA8C7, "PaintPoly", 1, false, false},
    {0xA8C8, "ErasePoly", 1, false, false},
    {0xA8C9, "InvertPoly", 1, false, false},
    {0xA8CA, "FillPoly", 2, false, false},
    {0xA8CB, "OpenPoly", 0, false, true},
    {0xA8CC, "ClosePoly", 0, false, false},
    {0xA8CD, "KillPoly", 1, false, false},
    {0xA8CE, "OffsetPoly", 3, false, false},
    {0xA8F3, "OpenPicture", 1, false, true},
    {0xA8F4, "ClosePicture", 0, false, false},
    {0xA8F5, "KillPicture", 1, false, false},
    {0xA9CB, "TEGetText", 1, false, true},
    {0xA9CD, "TEDispose", 1, false, false},
    {0xA9CE, "TETextBox", 4, false, false},
    {0xA9CF, "TESetText", 3, false, false},
    {0xA9D0, "TECalText", 1, false, false},
    {0xA9D1, "TESetSelect", 3, false, false},
    {0xA9D2, "TENew", 2, false, true},
    {0xA9D3, "TEUpdate", 2, false, false},
    {0xA9D4, "TEClick", 4, false, false},
    {0xA9D5, "TECopy", 1, false, false},
    {0xA9D6, "TECut", 1, false, false},
    {0xA9D7, "TEDelete", 1, false, false},
    {0xA9D8, "TEActivate", 1, false, false},
    {0xA9D9, "TEDeactivate", 1, false, false},
    {0xA9DA, "TEIdle", 1, false, false},
    {0xA9DB, "TEPaste", 1, false, false},
    {0xA9DC, "TEKey", 2, false, false},
    {0xA9DD, "TEScroll", 3, false, false},
    {0xA9DE, "TEInsert", 3, false, false},
    {0xA9DF, "TESetAlignment", 2, false, false},
    {0xA013, "PBFlushVolSync", 1, true, true},
    {0xA9A0, "GetResource", 2, true, true},
    {0xA919, "GetWTitle", 2, true, false},
    {0xA91A, "SetWTitle", 2, true, false},
    {0xA98B, "ParamText", 4, true, false},
    {0xA985, "Alert", 2, true, false},
    {0xA986, "StopAlert", 2, true, false},
    {0xA987, "NoteAlert", 2, true, false},
    {0xA988, "CautionAlert", 2, true, false},
    // Pseudo-traps of this system. The picture pseudo-trap draws, so it
    // needs the port like every drawing call.
    {-1, "window size", 0, true, true},
    {-2, "draw picture", 1, false, false},
    {-3, "picture frame", 1, true, false},
    {-4, "peek", 0, true, false},
    {-5, "peek address", 1, true, false},
}};
// clang-format on

const ToolboxTrap* find_toolbox_trap(int32_t trap) {
  // A plain search through the table; null tells the caller that the trap is unknown.
  for (const ToolboxTrap& t : kToolboxTraps)
    if (t.trap == trap) return &t;
  return nullptr;
}

namespace {

constexpr int kOk = 0, kDomain = 12, kNonce = 24, kValue = 28, kNoWindow = 88;

// Ids of the variable addresses pushed during one run: this base plus the
// index of the reference (never an id of the registry, which stays below).
constexpr uint32_t kVariableIdBase = 0x7E000000;

// Thrown by fail from any depth of a call and turned into a return value by Run::step, so that
// Run::go still gets to restore the port.
struct StepError {
  int code;
};
[[noreturn]] void fail(int code) { throw StepError{code}; }

// A record's bytes: a variable's data in the workspace (each element's most
// significant byte first) or a host block's bytes.
struct Record {
  // For a variable, ws and data locate the bytes; for a host block, block does, and at() goes by
  // whether block is set. A record owns neither. It holds a workspace offset rather than an
  // address, and at() resolves it anew for each byte.
  Ws* ws = nullptr;
  wsoff data = 0;
  uint32_t element = 1;  // bytes per element of the variable
  bool characters = false;
  uint8_t type = 0;  // the variable's type; 0 for a block
  HostBlock* block = nullptr;
  // Counted in bytes, whatever the element size; need() checks against it.
  size_t size = 0;

  uint8_t* at(size_t i) const {
    // A block's bytes are already in record order.
    if (block) return block->bytes.data() + i;
    const size_t e = element;
    // Numbers lie in the workspace with their least significant byte first, so the index is
    // mirrored within its element. With four-byte elements, record byte 5 is at 4 + (3 - 1) = 6.
    // With one-byte elements the index is unchanged.
    return ws->p(data + wsoff((i / e) * e + (e - 1 - i % e)));
  }
  void need(size_t offset, size_t n) const {
    // Written as two tests because offset + n could wrap around; size - offset cannot once the
    // first test has passed.
    if (offset > size || n > size - offset) fail(kDomain);
  }
  uint8_t u8(size_t i) const {
    need(i, 1);
    return *at(i);
  }
  int16_t i16(size_t i) const {
    need(i, 2);
    // High byte first, then taken as signed: 0xFF 0xFE reads as -2.
    return int16_t(uint16_t(*at(i) << 8 | *at(i + 1)));
  }
  uint32_t u32(size_t i) const {
    need(i, 4);
    return uint32_t(*at(i)) << 24 | uint32_t(*at(i + 1)) << 16 | uint32_t(*at(i + 2)) << 8 | *at(i + 3);
  }
  void put8(size_t i, uint8_t v) const {
    need(i, 1);
    *at(i) = v;
  }
  void put16(size_t i, int32_t v) const {
    // The whole range is checked before the first byte is stored, so a write that does not fit
    // changes nothing.
    need(i, 2);
    *at(i) = uint8_t(uint32_t(v) >> 8);
    *at(i + 1) = uint8_t(v);
  }
  void put32(size_t i, uint32_t v) const {
    need(i, 4);
    for (int k = 0; k < 4; ++k) *at(i + size_t(k)) = uint8_t(v >> (24 - 8 * k));
  }
  // Bytes as text in the font code: a character variable's bytes are in the
  // internal code.
  std::string font_text(size_t offset, size_t n) const {
    need(offset, n);
    std::string out;
    for (size_t i = 0; i < n; ++i) {
      const uint8_t b = *at(offset + i);
      out.push_back(char(characters ? fontout(b) : b));
    }
    return out;
  }
  // A length-prefixed string.
  std::string pascal(size_t offset = 0) const { return font_text(offset + 1, u8(offset)); }
  // Stores the characters alone; a caller that wants a length-prefixed string writes the length
  // byte itself.
  void put_font_text(size_t offset, std::string_view text) const {
    need(offset, text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      const uint8_t b = uint8_t(text[i]);
      *at(offset + i) = characters ? fontin(b) : b;
    }
  }
};

// The drawing and measuring calls are given UTF-8, so each font byte goes through its Unicode
// character. The result can be longer than the input, so counts must be applied before this step.
std::string utf8_of_font(std::string_view font_text) {
  std::string out;
  for (char c : font_text) out += UTF8Of(char32_t(font_to_unicode(uint8_t(c))));
  return out;
}

// Four signed halfwords in eight bytes; a shorter record fails with 12, as with the other readers
// here.
Rect rect_in(const Record& r, size_t at = 0) {
  return Rect{r.i16(at), r.i16(at + 2), r.i16(at + 4), r.i16(at + 6)};
}
Pattern pattern_in(const Record& r) {
  Pattern p;
  for (size_t i = 0; i < 8; ++i) p.pat[i] = r.u8(i);
  return p;
}
RGBColor colour_in(const Record& r) {
  // The cast undoes the sign: a full component 0xFFFF is read as -1 and becomes 65535 again.
  return RGBColor{uint16_t(r.i16(0)), uint16_t(r.i16(2)), uint16_t(r.i16(4))};
}
void put_colour(const Record& r, const RGBColor& c) {
  // Checks all six bytes at once, so that a short record is not left with a part of the colour.
  r.need(0, 6);
  r.put16(0, c.red);
  r.put16(2, c.green);
  r.put16(4, c.blue);
}

// One run of a program.
class Run {
 public:
  Run(Ws& ws, ClientTaskVars& vars) : ws_(ws), vars_(vars) {}
  // Closes what is still recording if an exception that step does not catch cuts the run short.
  // After a normal go nothing is recording and this does nothing.
  ~Run() { end_recording(); }

  // Runs the rows in order up to the first that fails and returns that row's error. A row is six
  // characters: the operation, a byte that step does not look at, and a four-byte operand.
  int go(wsoff program);

 private:
  // Carries out one row; last tells it that no further row follows, which relaxes the rule on a
  // full stack.
  int step(const uint8_t* row, bool last);
  void call(int32_t trap);
  void trap_body(int32_t trap, const uint32_t* a);

  // A variable named by four characters: its data as a record.
  Record variable(const uint8_t* name);
  // The record a pointer word addresses: a pushed variable address or a
  // fixed block (a locked relocatable block too).
  Record record(uint32_t word) const;
  // A zero word means that the argument was left out, which is different from a word that
  // addresses nothing: that still fails.
  std::optional<Record> optional_record(uint32_t word) const {
    if (word == 0) return std::nullopt;
    return record(word);
  }
  template <class T>
  T* object(uint32_t word, HostKind kind) const {
    // The word must name a live object of exactly this kind. The pointer is borrowed from
    // HostBlocks and must not be kept past a Dispose of the same id.
    T* t = HostBlocks::Get<T>(word, kind);
    if (t == nullptr) fail(kDomain);
    return t;
  }
  // Stores a word at the next place in the result variable, or nothing when the program has named
  // none.
  void result(uint32_t word);
  void result_high_half(uint16_t half);
  // Ends a polygon or picture left recording on the port.
  void end_recording();
  void need_port() const {
    if (port_ == nullptr) fail(kNoWindow);
  }

  Ws& ws_;
  ClientTaskVars& vars_;
  // An entry's index is the low part of its id. Entries are not removed when a call takes its
  // words, so ids stay good until the run ends.
  std::vector<Record> pushed_;
  // The first depth_ words are in use, the newest last.
  uint32_t stack_[kToolboxStackWords] = {};
  int depth_ = 0;
  std::optional<Record> result_var_;
  // The byte offset in the result variable where the next result goes.
  size_t result_at_ = 0;
  // Stays null when no row needs a port; end_recording and the restoring in go depend on that.
  GrafPtr port_ = nullptr;
};

Record Run::variable(const uint8_t* name) {
  // Leading (and trailing) blanks are no part of the name.
  size_t from = 0, to = 4;
  while (from < to && name[from] == ' ') ++from;
  while (to > from && name[to - 1] == ' ') --to;
  // Four blanks name nothing.
  if (from == to) fail(kValue);
  // symfnd is given just the length of the name, so the characters have to be in the workspace's
  // fmtbuf before the call.
  std::memcpy(ws_.p(wsf::fmtbuf), name + from, to - from);
  wsoff freeslot = 0, entry = 0;
  if (symfnd(freeslot, entry, uint32_t(to - from), ws_) != 0) fail(kValue);
  const wsoff e = symabs(entry);
  // The top bit of the kind byte is not part of the kind and is masked off.
  if ((ws_.u8(e + se::kind) & 0x7F) != K_VAR) fail(kValue);
  const wsoff v = ws_.u32(e + se::value);
  // A variable without a value and one that is not a vector are refused alike.
  if (v == 0 || obj_rank(ws_, v) != 1) fail(kValue);
  Record r;
  r.ws = &ws_;
  r.data = obj_data(ws_, v);
  r.type = obj_type(ws_, v);
  const uint32_t n = obj_dim(ws_, v, 0);
  // Sets the size in bytes and the unit within which at() mirrors the bytes.
  switch (obj_type(ws_, v)) {
    case T_CHR:
      r.characters = true;
      r.size = n;
      break;
    case T_INT:
      r.element = 4;
      r.size = size_t(n) * 4;
      break;
    case T_BOOL:
      r.element = 4;
      // Booleans are packed in 32-bit words and the size covers whole words: 33 elements take two
      // words, so eight bytes.
      r.size = size_t((n + 31) / 32) * 4;
      break;
    case T_FLT:
      r.element = 8;
      r.size = size_t(n) * 8;
      break;
    default:
      fail(kValue);  // nested and other values hold no records
  }
  return r;
}

Record Run::record(uint32_t word) const {
  // The first variable pushed has the id 0x7E000000, the next 0x7E000001. A word past those pushed
  // so far falls through to the registry lookup.
  if (word >= kVariableIdBase && word - kVariableIdBase < pushed_.size()) return pushed_[word - kVariableIdBase];
  HostBlock* block = HostBlocks::Block(word, HostKind::kPointer);
  if (block == nullptr) {
    block = HostBlocks::Block(word, HostKind::kHandle);
    // A relocatable block can be addressed only while it is locked.
    if (block != nullptr && !block->locked) block = nullptr;
  }
  if (block == nullptr) fail(kDomain);
  Record r;
  r.block = block;
  r.size = block->bytes.size();
  return r;
}

void Run::result(uint32_t word) {
  if (!result_var_) return;
  // Successive results lie four bytes apart: a call that gives two fills bytes 0 to 3 and 4 to 7.
  // A variable too short for the next one fails with 12.
  result_var_->put32(result_at_, word);
  result_at_ += 4;
}

void Run::result_high_half(uint16_t half) {
  if (!result_var_) return;
  // A 16-bit result takes the first two bytes of its four and leaves the other two alone. In an
  // integer variable that held 0, a result of 5 therefore reads as 5 * 65536 = 327680.
  result_var_->put16(result_at_, half);
  result_at_ += 4;
}

void Run::end_recording() {
  if (port_ == nullptr) return;
  // ClosePoly and ClosePicture take no port and act on the current one, so this port is made
  // current for them.
  StGWorldSaver keep(port_);
  if (port_->polySave) ClosePoly();
  if (port_->picSave) ClosePicture();
}

int Run::go(wsoff program) {
  // A program is a character matrix of six columns, one row per step.
  if (obj_type(ws_, program) != T_CHR || obj_rank(ws_, program) != 2 || obj_dim(ws_, program, 1) != 6) return kNonce;
  const uint32_t rows = obj_dim(ws_, program, 0);
  if (rows == 0) return kOk;
  // The rows are copied first: the program may itself be a variable that a
  // call writes into.
  std::vector<uint8_t> steps(size_t(rows) * 6);
  std::memcpy(steps.data(), ws_.p(obj_data(ws_, program)), steps.size());

  // The port is set up when any call needs it.
  bool port_needed = false;
  // Looks through the program before running it, so that the port is prepared once and its state
  // is saved before any row can change it.
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* row = steps.data() + size_t(r) * 6;
    // Other operations push words or name a variable; their operand must not be taken for a trap.
    if (row[0] != 0) continue;
    const int32_t trap = int32_t(uint32_t(row[2]) << 24 | uint32_t(row[3]) << 16 | uint32_t(row[4]) << 8 | row[5]);
    // Unknown traps need the port too, except negative ones (they fail
    // without it).
    const ToolboxTrap* t = find_toolbox_trap(trap);
    if (t != nullptr ? !t->port_free : trap >= 0) port_needed = true;
  }
  std::optional<StGWorldSaver> saver;
  struct SavedState {
    PenState pen;
    int16_t pnVis;
    Pattern bkPat, fillPat;
    RGBColor fg, bk;
    int16_t txFont, txFace, txMode, txSize;
    Region clip;
  } saved{};
  if (port_needed) {
    GrafPtr port = nullptr;
    // A missing window ends the run here, before any row has had an effect.
    if (int rc = channel_windows().PortOf(vars_.current_window, port)) return rc;
    if (port == nullptr) return kNoWindow;
    port_ = port;
    // Held in an optional so that a program that needs no port leaves the current one alone. It
    // goes when this function returns, after the fields below are put back.
    saver.emplace(port_);
    // The pen, patterns, colours, font and clip are saved so that one program's settings do not
    // carry over into later drawing in the window.
    saved = SavedState{port_->pen, port_->pnVis, port_->bkPat, port_->fillPat, port_->rgbFgColor, port_->rgbBkColor,
                       port_->txFont, port_->txFace, port_->txMode, port_->txSize, port_->clipRgn};
  }
  int rc = kOk;
  // A failing row ends the loop but not the function: the port still has to be restored below.
  for (uint32_t r = 0; r < rows && rc == kOk; ++r) rc = step(steps.data() + size_t(r) * 6, r + 1 == rows);
  if (port_ != nullptr) {
    // Must come before the fields are put back, so that whatever closing does to the port is
    // overwritten by the saved values.
    end_recording();
    port_->pen = saved.pen;
    port_->pnVis = saved.pnVis;
    port_->bkPat = saved.bkPat;
    port_->fillPat = saved.fillPat;
    port_->rgbFgColor = saved.fg;
    port_->rgbBkColor = saved.bk;
    port_->txFont = saved.txFont;
    port_->txFace = saved.txFace;
    port_->txMode = saved.txMode;
    port_->txSize = saved.txSize;
    port_->clipRgn = saved.clip;
    // Done after a failure too, for the rows before it may have drawn.
    channel_windows().Flush(vars_.current_window);
  }
  return rc;
}

int Run::step(const uint8_t* row, bool last) {
  // The same four bytes serve as a trap, a number or a name. A trap of 0xA8A1 is written 0, 0,
  // 168, 161, and pseudo-trap -1 is 255 four times.
  const uint32_t operand = uint32_t(row[2]) << 24 | uint32_t(row[3]) << 16 | uint32_t(row[4]) << 8 | row[5];
  try {
    switch (row[0]) {
      case 0:
        call(int32_t(operand));
        break;
      case 1:
      case 4: {
        // The name is looked up before the stack is checked, so an unknown variable gives 28 even
        // when the stack is full.
        Record r = variable(row + 2);
        if (depth_ >= kToolboxStackWords) return kNonce;
        pushed_.push_back(r);
        // What goes on the stack is an id that record() resolves, not an address.
        stack_[depth_++] = kVariableIdBase + uint32_t(pushed_.size() - 1);
        break;
      }
      case 2:
      case 3:
        if (depth_ >= kToolboxStackWords) return kNonce;
        // Operation 2 pushes the low 16 bits, operation 3 the whole word. An operand of -1 is
        // pushed by 2 as 65535, which low16 later turns back into -1.
        stack_[depth_++] = row[0] == 2 ? (operand & 0xFFFF) : operand;
        break;
      case 5:
        // Naming a result variable, even the same one again, starts storing at its beginning.
        result_var_ = variable(row + 2);
        result_at_ = 0;
        break;
      // A row with any other operation is passed over without an error.
      default:
        break;
    }
  } catch (const StepError& e) {
    return e.code;
  }
  // A stack that is full after a row is an error unless that row is the last, so a program cannot
  // fill it and then make a call that empties it.
  if (!last && depth_ >= kToolboxStackWords) return kNonce;
  return kOk;
}

void Run::call(int32_t trap) {
  const ToolboxTrap* t = find_toolbox_trap(trap);
  // Too few words for the call gives the same error as an unknown trap.
  if (t == nullptr || depth_ < t->words) fail(kNonce);
  // Four is the largest word count in the trap table; a trap that takes more needs a larger array
  // here.
  uint32_t args[4] = {};
  // Takes the newest words in the order they were pushed: with five on the stack and three wanted,
  // these are stack_[2] to stack_[4]. Older words stay for later calls.
  for (int i = 0; i < t->words; ++i) args[i] = stack_[depth_ - t->words + i];
  if (trap == -2 || trap == 0xA8F3 || trap == 0xA8F4 || trap == 0xA8F5) channel_windows().Flush(vars_.current_window);
  trap_body(trap, args);
  // The words are dropped after the call has succeeded. A call that fails leaves them, which does
  // not matter because the run ends.
  depth_ -= t->words;
}

// Takes the low half as a signed number: 65535 becomes -1, and the upper half is ignored.
int16_t low16(uint32_t w) { return int16_t(w & 0xFFFF); }

void Run::trap_body(int32_t trap, const uint32_t* a) {
  switch (trap) {
    // --- Cursor ---
    case 0xA851: {
      // A cursor record (bits, mask, hot spot: 68 bytes); the host shows
      // named shapes, so a record shows the arrow.
      record(a[0]).need(0, 68);
      // The record is checked for its size but its contents are not used.
      SetCursor(nullptr);
      return;
    }
    case 0xA852:
    case 0xA853:
      return;  // the host's pointer stays shown: hiding it has no stand-in
    case 0xA856:
      if (Host* h = CurrentHost()) h->ObscureCursor();
      return;
    // --- Colour ---
    case 0xA862: return ForeColor(int32_t(a[0]));
    case 0xA863: return BackColor(int32_t(a[0]));
    case 0xAA14: return RGBForeColor(colour_in(record(a[0])));
    case 0xAA15: return RGBBackColor(colour_in(record(a[0])));
    case 0xAA19:
    case 0xAA1A: {
      RGBColor c;
      if (trap == 0xAA19) GetForeColor(&c);
      else GetBackColor(&c);
      return put_colour(record(a[0]), c);
    }
    case 0xA87B: return ClipRect(rect_in(record(a[0])));
    case 0xA87C: return BackPat(pattern_in(record(a[0])));
    // --- Text ---
    case 0xA885: {
      const Record r = record(a[0]);
      const int32_t first = low16(a[1]), count = low16(a[2]);
      // A negative start or count is refused before the conversion to size_t would make it huge;
      // font_text then checks the range against the record.
      if (first < 0 || count < 0) fail(kDomain);
      return DrawText(utf8_of_font(r.font_text(size_t(first), size_t(count))));
    }
    case 0xA887: return TextFont(low16(a[0]));
    case 0xA888: return TextFace(low16(a[0]));
    case 0xA889: return TextMode(low16(a[0]));
    case 0xA88A: return TextSize(low16(a[0]));
    case 0xA88B: {
      FontInfo info;
      GetFontInfo(&info);
      const Record r = record(a[0]);
      // Checked as a whole first, so that a short record is not partly filled. The pen calls below
      // do the same.
      r.need(0, 8);
      r.put16(0, info.ascent);
      r.put16(2, info.descent);
      r.put16(4, info.widMax);
      r.put16(6, info.leading);
      return;
    }
    case 0xA88C:
      return result_high_half(uint16_t(TextWidth(utf8_of_font(record(a[0]).pascal()))));
    // --- Pen and lines ---
    case 0xA891: return LineTo(low16(a[0]), low16(a[1]));
    case 0xA892: return Line(low16(a[0]), low16(a[1]));
    case 0xA893: return MoveTo(low16(a[0]), low16(a[1]));
    case 0xA894: return Move(low16(a[0]), low16(a[1]));
    case 0xA898: {
      PenState ps;
      GetPenState(&ps);
      const Record r = record(a[0]);
      // Eighteen bytes: position (4), size (4), mode (2) and pattern (8), with the vertical value
      // before the horizontal. SetPenState reads the same layout.
      r.need(0, 18);
      r.put16(0, ps.pnLoc.v);
      r.put16(2, ps.pnLoc.h);
      r.put16(4, ps.pnSize.v);
      r.put16(6, ps.pnSize.h);
      r.put16(8, ps.pnMode);
      for (size_t i = 0; i < 8; ++i) r.put8(10 + i, ps.pnPat.pat[i]);
      return;
    }
    case 0xA899: {
      const Record r = record(a[0]);
      r.need(0, 18);
      PenState ps;
      ps.pnLoc = Point{r.i16(0), r.i16(2)};
      ps.pnSize = Point{r.i16(4), r.i16(6)};
      ps.pnMode = r.i16(8);
      for (size_t i = 0; i < 8; ++i) ps.pnPat.pat[i] = r.u8(10 + i);
      return SetPenState(ps);
    }
    case 0xA89A: {
      Point p;
      GetPen(&p);
      const Record r = record(a[0]);
      r.need(0, 4);
      r.put16(0, p.v);
      r.put16(2, p.h);
      return;
    }
    case 0xA89B: return PenSize(low16(a[0]), low16(a[1]));
    case 0xA89C: return PenMode(low16(a[0]));
    case 0xA89D: return PenPat(pattern_in(record(a[0])));
    case 0xA89E: return PenNormal();
    // --- Rectangles, rounded rectangles, ovals, arcs ---
    case 0xA8A1: return FrameRect(rect_in(record(a[0])));
    case 0xA8A2: return PaintRect(rect_in(record(a[0])));
    case 0xA8A3: return EraseRect(rect_in(record(a[0])));
    case 0xA8A4: return InvertRect(rect_in(record(a[0])));
    case 0xA8A5: return FillRect(rect_in(record(a[0])), pattern_in(record(a[1])));
    case 0xA8B0: return FrameRoundRect(rect_in(record(a[0])), low16(a[1]), low16(a[2]));
    case 0xA8B1: return PaintRoundRect(rect_in(record(a[0])), low16(a[1]), low16(a[2]));
    case 0xA8B2: return EraseRoundRect(rect_in(record(a[0])), low16(a[1]), low16(a[2]));
    case 0xA8B3: return InvertRoundRect(rect_in(record(a[0])), low16(a[1]), low16(a[2]));
    case 0xA8B4: return FillRoundRect(rect_in(record(a[0])), low16(a[1]), low16(a[2]), pattern_in(record(a[3])));
    case 0xA8B7: return FrameOval(rect_in(record(a[0])));
    case 0xA8B8: return PaintOval(rect_in(record(a[0])));
    case 0xA8B9: return EraseOval(rect_in(record(a[0])));
    case 0xA8BA: return InvertOval(rect_in(record(a[0])));
    case 0xA8BB: return FillOval(rect_in(record(a[0])), pattern_in(record(a[1])));
    case 0xA8BE: return FrameArc(rect_in(record(a[0])), low16(a[1]), low16(a[2]));
    case 0xA8BF: return PaintArc(rect_in(record(a[0])), low16(a[1]), low16(a[2]));
    case 0xA8C0: return EraseArc(rect_in(record(a[0])), low16(a[1]), low16(a[2]));
    case 0xA8C1: return InvertArc(rect_in(record(a[0])), low16(a[1]), low16(a[2]));
    case 0xA8C2: return FillArc(rect_in(record(a[0])), low16(a[1]), low16(a[2]), pattern_in(record(a[3])));
    // --- Polygons ---
    case 0xA8C6: return FramePoly(object<Polygon>(a[0], HostKind::kPolygon));
    case 0xA8C7: return PaintPoly(object<Polygon>(a[0], HostKind::kPolygon));
    case 0xA8C8: return ErasePoly(object<Polygon>(a[0], HostKind::kPolygon));
    case 0xA8C9: return InvertPoly(object<Polygon>(a[0], HostKind::kPolygon));
    case 0xA8CA: return FillPoly(object<Polygon>(a[0], HostKind::kPolygon), pattern_in(record(a[1])));
    case 0xA8CB: {
      need_port();
      // Closes a polygon that is still recording. It keeps its id, as its entry in HostBlocks is
      // not touched.
      if (port_->polySave) ClosePoly();
      PolyHandle poly = OpenPoly();
      // The registry takes over the polygon, and the deleter passes it to KillPoly when the last
      // reference goes. The program gets just the id.
      const uint32_t id = HostBlocks::Add(HostKind::kPolygon,
                                          std::shared_ptr<void>(poly, [](void* p) { KillPoly(static_cast<Polygon*>(p)); }));
      return result(id);
    }
    case 0xA8CC: return ClosePoly();
    case 0xA8CD:
      // Called for its check: a word that is not a polygon fails with 12 before Dispose is
      // reached.
      object<Polygon>(a[0], HostKind::kPolygon);
      HostBlocks::Dispose(a[0], HostKind::kPolygon);
      return;
    case 0xA8CE: return OffsetPoly(object<Polygon>(a[0], HostKind::kPolygon), low16(a[1]), low16(a[2]));
    // --- Pictures ---
    case 0xA8F3: {
      need_port();
      OpenCPicParams params;
      // The rectangle is read before an open picture is closed, so a bad record leaves that
      // recording as it was.
      params.srcRect = rect_in(record(a[0]));
      if (port_->picSave) ClosePicture();
      PicHandle pic = OpenCPicture(params);
      // Owned by the registry like a polygon, with KillPicture as its end.
      const uint32_t id = HostBlocks::Add(
          HostKind::kPicture, std::shared_ptr<void>(pic, [](void* p) { KillPicture(static_cast<Picture*>(p)); }));
      return result(id);
    }
    case 0xA8F4: return ClosePicture();
    case 0xA8F5:
      object<Picture>(a[0], HostKind::kPicture);
      HostBlocks::Dispose(a[0], HostKind::kPicture);
      return;
    // --- Text-edit records ---
    case 0xA9D2: {
      auto te = std::make_shared<TERecord>();
      TENewRecord(*te, rect_in(record(a[0])), rect_in(record(a[1])));
      return result(HostBlocks::Add(HostKind::kTextEdit, te));
    }
    case 0xA9CB: {
      const TERecord* te = object<TERecord>(a[0], HostKind::kTextEdit);
      // The program gets a copy in a block of its own, so later edits of the record do not show in
      // it. As a handle, the block can be addressed by record() only once it is locked.
      return result(HostBlocks::NewBlock(HostKind::kHandle, std::vector<uint8_t>(te->text.begin(), te->text.end())));
    }
    case 0xA9CD:
      object<TERecord>(a[0], HostKind::kTextEdit);
      HostBlocks::Dispose(a[0], HostKind::kTextEdit);
      return;
    case 0xA9CE: {
      const Record text = record(a[0]);
      const int32_t length = int32_t(a[1]);
      // The length is a full 32-bit word here, unlike the halfwords of DrawText.
      if (length < 0) fail(kDomain);
      return TETextBox(text.font_text(0, size_t(length)), rect_in(record(a[2])), low16(a[3]));
    }
    case 0xA9CF:
    case 0xA9DE: {
      const Record text = record(a[0]);
      const int32_t length = int32_t(a[1]);
      if (length < 0) fail(kDomain);
      TERecord* te = object<TERecord>(a[2], HostKind::kTextEdit);
      // TESetText and TEInsert take the same three words, the text, its length and the edit
      // record, and differ in this last step alone.
      if (trap == 0xA9CF) return TESetText(text.font_text(0, size_t(length)), *te);
      return TEInsert(text.font_text(0, size_t(length)), *te);
    }
    case 0xA9D0: return TECalText(*object<TERecord>(a[0], HostKind::kTextEdit));
    case 0xA9D1: return TESetSelect(int32_t(a[0]), int32_t(a[1]), *object<TERecord>(a[2], HostKind::kTextEdit));
    case 0xA9D3: return TEUpdate(rect_in(record(a[0])), *object<TERecord>(a[1], HostKind::kTextEdit));
    case 0xA9D4:
      // The vertical coordinate comes first. The flag is judged by its low byte, so 256 counts as
      // false.
      return TEClick(Point{low16(a[0]), low16(a[1])}, (a[2] & 0xFF) != 0, *object<TERecord>(a[3], HostKind::kTextEdit));
    case 0xA9D5: return TECopy(*object<TERecord>(a[0], HostKind::kTextEdit));
    case 0xA9D6: return TECut(*object<TERecord>(a[0], HostKind::kTextEdit));
    case 0xA9D7: return TEDelete(*object<TERecord>(a[0], HostKind::kTextEdit));
    case 0xA9D8: return TEActivate(*object<TERecord>(a[0], HostKind::kTextEdit));
    case 0xA9D9: return TEDeactivate(*object<TERecord>(a[0], HostKind::kTextEdit));
    case 0xA9DA:
      // Checks the id, so that a wrong one fails as it does in the other text-edit calls.
      object<TERecord>(a[0], HostKind::kTextEdit);
      return;  // the caret does not blink in a record drawn on demand
    case 0xA9DB: return TEPaste(*object<TERecord>(a[0], HostKind::kTextEdit));
    case 0xA9DC: return TEKey(uint8_t(a[0]), *object<TERecord>(a[1], HostKind::kTextEdit));
    case 0xA9DD: return TEScroll(low16(a[0]), low16(a[1]), *object<TERecord>(a[2], HostKind::kTextEdit));
    case 0xA9DF: return TESetAlignment(low16(a[0]), *object<TERecord>(a[1], HostKind::kTextEdit));
    // --- Other ---
    case 0xA013:
      ::sync();
      return result(0);
    case 0xA9A0: {
      bool missing = false;
      auto bytes = ResourceFile::Get(a[0], low16(a[1]), missing);
      // A resource that does not exist and one that cannot be read both give id 0; the program is
      // not told which it was.
      return result(bytes ? HostBlocks::NewBlock(HostKind::kHandle, std::move(*bytes)) : 0);
    }
    // --- Window titles and alerts ---
    case 0xA919: {
      // Window 0 is accepted and does nothing; the record is not even looked at.
      if (a[0] == 0) return;
      std::string title;
      if (!channel_windows().GetTitle(int32_t(a[0]), title)) fail(kDomain);
      const Record r = record(a[1]);
      // With an empty record, r.size - 1 below would wrap round to a huge number.
      if (r.size == 0) fail(kDomain);
      // Cuts the title to what fits after the length byte, and to the 255 that the byte can count:
      // a record of ten bytes takes nine characters.
      title.resize(std::min({title.size(), r.size - 1, size_t(255)}));
      r.put8(0, uint8_t(title.size()));
      r.put_font_text(1, title);
      return;
    }
    case 0xA91A:
      if (a[0] == 0) return;
      if (!channel_windows().SetTitle(int32_t(a[0]), record(a[1]).pascal())) fail(kDomain);
      return;
    case 0xA98B: {
      std::basic_string<uint8_t> text;
      bool first = true;
      for (int i = 0; i < 4; ++i) {
        const std::optional<Record> r = optional_record(a[i]);
        // A string left out adds neither text nor a gap.
        if (!r) continue;
        // Strings are parted by two carriage returns, and a carriage return within a string is
        // doubled as well.
        if (!first) text += {13, 13};
        first = false;
        for (char c : r->pascal()) {
          text.push_back(uint8_t(c));
          if (c == 13) text.push_back(13);
        }
      }
      // The alert text keeps what fits, zero-terminated.
      vars_.alert_text.fill(0);
      // Copies at most one byte less than the field holds, so the last zero from the fill stays as
      // the end mark.
      std::copy_n(text.begin(), std::min(text.size(), vars_.alert_text.size() - 1), vars_.alert_text.begin());
      return;
    }
    case 0xA985:
    case 0xA986:
    case 0xA987:
    case 0xA988: {
      // Indexed by the distance from the first alert trap: 0xA987 is index 2 and gets 0x101. The
      // order must follow the trap numbers.
      static constexpr int kFlags[] = {0x01, 0x41, 0x101, 0x81};
      // The view is made from a pointer, so it ends at the first zero byte of the field.
      channel_windows().Alert(std::string_view(vars_.alert_text.data()), kFlags[trap - 0xA985]);
      return;
    }
    // --- Pseudo-traps ---
    case -1: {
      int32_t w = 0, h = 0;
      if (int rc = channel_windows().ContentSize(vars_.current_window, w, h)) fail(rc);
      // The width goes first and the height into the next four bytes.
      result(uint32_t(w));
      return result(uint32_t(h));
    }
    case -2: {
      const Record r = record(a[0]);
      if (r.type != T_INT) fail(kDomain);
      std::vector<uint8_t> bytes(r.size);
      // at() gives each integer's most significant byte first, which restores the picture's byte
      // stream: the integer 0x001102FF yields 00, 11, 02, FF.
      for (size_t i = 0; i < r.size; ++i) bytes[i] = *r.at(i);
      Picture pic;
      pic.data = std::move(bytes);
      Rect frame;
      const auto& f = vars_.picture_frame;
      // A stored frame with -1 in its first and third places stands for the picture's own bounds;
      // otherwise the frame from pseudo-trap -3 is used.
      if (f[0] == -1 && f[2] == -1) QDGetPictureBounds(&pic, &frame);
      else frame = Rect{f[0], f[1], f[2], f[3]};
      if (!ValidatePicture(pic.data)) fail(kDomain);
      return DrawPicture(&pic, frame);
    }
    case -3: {
      const Record r = record(a[0]);
      if (r.type != T_INT) fail(kDomain);
      r.need(0, 16);
      // Takes the low 16 bits of four integers. The frame is kept in the task's variables, so it
      // also holds for pictures drawn by later programs.
      for (size_t i = 0; i < 4; ++i) vars_.picture_frame[i] = int16_t(r.u32(4 * i) & 0xFFFF);
      return;
    }
    case -4: {
      if (!result_var_ || !result_var_->characters || vars_.peek_address == 0) fail(kDomain);
      HostBlock* block = HostBlocks::AnyBlock(uint32_t(vars_.peek_address));
      // The whole result variable is filled, so its length says how many bytes are wanted, and a
      // block shorter than that is refused.
      if (block == nullptr || block->bytes.size() < result_var_->size) fail(kDomain);
      // Copies from the start of the variable, whatever result() has stored so far, and without
      // translating the bytes.
      for (size_t i = 0; i < result_var_->size; ++i) *result_var_->at(i) = block->bytes[i];
      return;
    }
    case -5:
      // Stored unchecked: a wrong address shows up when pseudo-trap -4 uses it, which may be in a
      // later program.
      vars_.peek_address = int32_t(a[0]);
      return;
    default:
      fail(kNonce);
  }
}

}  // namespace

// Variable ids end with the Run. Objects and blocks that the program put into HostBlocks are not
// disposed of at its end, so a later program can use an id that this one stored through its result
// variable.
int quickdraw_op(wsoff program, Ws& ws, ClientTaskVars& vars) {
  Run run(ws, vars);
  try {
    return run.go(program);
  } catch (const StepError& e) {
    return e.code;
  }
}

}  // namespace zolt
