// The objects the environment's editor opens and saves by name: a function
// as its lines, a character matrix as its name and rows; and the fixing of
// the text the editor sends back.
#include "interp/sysfn/editor_objects.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "interp/kernel/assign.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/defn.h"
#include "interp/sysfn/fix.h"

namespace zolt {

using namespace wsf;

namespace {

// Editor text passes both ways here as lines separated by carriage returns. Fixing turns the text
// into a temporary character object on the stack, then either runs the function fixer on it or
// assigns it to a variable. Fetching looks the name up and builds the text from a function's
// listing or a matrix's rows. Both report the outcome as a status number, 0 for success.
constexpr uint8_t kCR = 13;
constexpr uint8_t kBlank = 32;

bool is_function_kind(uint8_t k) { return k <= K_DYADIC || (k >= K_MONOP1 && k <= K_DYOP2); }

std::vector<itext> split_lines(itext_view text) {
  std::vector<itext> lines;
  size_t at = 0;
  // The bound includes text.size(), so a text ending in a carriage return gives a final empty
  // line: "A", CR gives "A" and "".
  while (at <= text.size()) {
    size_t end = text.find(kCR, at);
    if (end == itext_view::npos) end = text.size();
    lines.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// A character object of `shape` holding `data`, owned by a new stack entry;
// returns the entry.
wsoff temp_chars(const std::vector<uint32_t>& shape, const itext& data, Ws& ws) {
  // The object starts with its dimensions, four bytes each, and the characters follow directly, so
  // the copy begins at 4 times the rank.
  const wsoff dims = oprslt(int64_t(data.size()), uint32_t(4 * shape.size()), T_CHR, 0, ws);
  for (size_t i = 0; i < shape.size(); i++) ws.w32(dims + wsoff(4 * i), shape[i]);
  std::memcpy(ws.p(dims + wsoff(4 * shape.size())), data.data(), data.size());
  return ws[stktop];
}

// Drops the stack entry on top, freeing the object it owns.
void drop_top(Ws& ws) {
  // The stack grows downwards, so popping adds the entry size; the object is freed first, and only
  // if the entry owns it.
  const wsoff e = ws[stktop];
  if (ws.u8(e + ent::cls) & ent::OWNS) mgarb(ent_value(ws, e), ws);
  ws[stktop] = e + ent::SIZE;
}

}  // namespace

int fix_object(itext_view text, int kind, int32_t& line, Ws& ws) {
  line = 0;
  if (kind != 0 && kind != 1) return 12;
  if (text.empty()) return 8;
  if (kind == 0) {
    const wsoff e = temp_chars({uint32_t(text.size())}, itext(text), ws);
    ws[fxcaller] = 1;
    ws[fxlock] = 0;
    const int32_t failed = sfx_start(FixForm::Vector, e + ent::value, 0, ws);
    // Cleared before the result is looked at, so a failed fix does not leave the flag set for a
    // later one.
    ws[fxcaller] = 0;
    drop_top(ws);
    // A result of 0 or more is the failing line, handed to the caller; a negative one means
    // success.
    if (failed >= 0) {
      line = failed;
      return 12;
    }
    return 0;
  }
  // A character matrix: the name, then its rows.
  const std::vector<itext> lines = split_lines(text);
  if (lines.size() < 2) return 8;
  wsoff entry = 0;
  uint32_t namelen;
  const itext name = lines[0];
  if (sffn(name, entry, namelen, ws) == 0) return 12;
  // The name is taken from fmtbuf, where sffn leaves it, and not from lines[0] as typed.
  const itext trimmed(ws.p(fmtbuf), ws.p(fmtbuf) + namelen);
  // Rows are padded to the longest: "AB" and "C" become a 2 by 2 matrix holding "ABC ".
  size_t width = 0;
  for (size_t i = 1; i < lines.size(); i++) width = std::max(width, lines[i].size());
  itext data;
  for (size_t i = 1; i < lines.size(); i++) {
    data += lines[i];
    data.append(width - lines[i].size(), kBlank);
  }
  const wsoff e = temp_chars({uint32_t(lines.size() - 1), uint32_t(width)}, data, ws);
  const int status = assign_var(uint32_t(trimmed.size()), trimmed.data(), ent_value(ws, e), ws);
  if (status == 0)
    ws[stktop] = e + ent::SIZE;  // the variable owns the object now
  else
    drop_top(ws);
  return status;
}

// Returns 12 for a name or object that cannot be edited, such as a locked function or a variable
// that is not a character matrix, 28 for a name without a value, and 4 when space is short.
// out.text is filled only on success.
int get_object(itext_view name, EditorText& out, Ws& ws) {
  out = EditorText{};
  wsoff entry = 0;
  uint32_t namelen;
  const int found = sffn(name, entry, namelen, ws);
  if (found == 0) return 12;
  if (found == 4) return 28;
  const wsoff e = symabs(entry);
  const uint8_t k = ws.u8(e + se::kind) & 0x7f;
  const wsoff v = ws.u32(e + se::value);
  if (k == K_NOVALUE || v == 0) return 28;
  if (k >= K_LABEL && k <= K_FUNCTION) return 12;
  itext t;
  if (is_function_kind(k)) {
    if (ws.u8(v + obj::flags) & fnobj::F_LOCKED) return 12;
    const std::vector<itext> lines = listing_lines(v, ws);
    for (size_t i = 0; i < lines.size(); i++) {
      // The separator goes between lines and not after the last, since split_lines would read a
      // trailing one as an extra empty line.
      if (i > 0) t.push_back(kCR);
      t += lines[i];
    }
    out.stamped = get_timestamp(v, out.ms, out.date, ws);
  } else {
    if (obj_type(ws, v) != T_CHR || obj_rank(ws, v) != 2) return 12;
    t.assign(ws.p(fmtbuf), ws.p(fmtbuf) + namelen);
    const uint32_t rows = obj_dim(ws, v, 0), cols = obj_dim(ws, v, 1);
    const uint8_t* d = ws.p(obj_data(ws, v));
    for (uint32_t r = 0; r < rows; r++) {
      t.push_back(kCR);
      // Trailing blanks are cut from each row, so a matrix whose last columns are all blank comes
      // back narrower when fix_object pads to the longest row.
      uint32_t len = cols;
      while (len > 0 && d[uint64_t(r) * cols + len - 1] == kBlank) len--;
      t.append(d + uint64_t(r) * cols, len);
    }
  }
  // The gap between heap and stack must hold the text plus 100 bytes; the signed 64-bit difference
  // keeps the comparison from wrapping.
  if (int64_t(ws[stktop]) - int64_t(ws[heaptop]) < int64_t(t.size()) + 100) return 4;
  out.text = std::move(t);
  return 0;
}

}  // namespace zolt
