// ⎕NL, ⎕NC, ⎕EX and ⎕AT, the erasing of a named object and the sorting of
// names.
#include "interp/sysfn/names.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "interp/kernel/argctl.h"
#include "interp/kernel/assign.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/localise.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/sysfn/defn.h"
#include "interp/sysfn/defn_si.h"
#include "interp/sysfn/fix.h"
#include "interp/sysfn/niladic_values.h"
#include "interp/workspace/supervisor.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr int kCallDone = 2;
constexpr uint8_t kBlank = 32;
using Text = std::basic_string<uint8_t>;

// The gaps of the sort.
constexpr std::array<uint32_t, 4> _sort_ints = {9, 5, 3, 1};
// The row widths of ⎕AT for left arguments 1 to 4.
constexpr std::array<uint32_t, 4> _sfat_widths = {3, 7, 4, 2};

bool is_function_kind(uint8_t k) { return k <= K_DYADIC || (k >= K_MONOP1 && k <= K_DYOP2); }

uint32_t elements(wsoff blk, const Ws& ws) { return ws.u32(blk + ac::acount); }

// The names of the character argument in argr: a scalar or vector is one
// name, a matrix one name per row. DOMAIN ERROR for another type, RANK ERROR
// above rank 2.
std::vector<Text> name_list(Ws& ws) {
  const wsoff o = arg_object(argr, ws);
  if (obj_type(ws, o) != T_CHR) domner(ws);
  const uint32_t rank = obj_rank(ws, o);
  if (rank > 2) ranker(ws);
  const uint8_t* d = ws.p(obj_data(ws, o));
  // A scalar has no dimension to read, so its length is given as 1.
  if (rank < 2) return {Text(d, rank == 0 ? 1 : obj_dim(ws, o, 0))};
  const uint32_t rows = obj_dim(ws, o, 0), width = obj_dim(ws, o, 1);
  std::vector<Text> names;
  names.reserve(rows);
  // Rows are copied whole, trailing blanks included, so the names outlive any later move of the
  // heap. A matrix of no columns gives empty names, which the callers test for before find_name.
  for (uint32_t r = 0; r < rows; r++) names.emplace_back(d + uint64_t(r) * width, width);
  return names;
}

// The symbol entry of a name given as text (absolute offset), 0 when the
// name is not in the table; `wellformed` false for text that is no name.
wsoff find_name(const Text& text, bool& wellformed, Ws& ws) {
  wsoff entry;
  uint32_t len;
  const int r = sffn({text.data(), text.size()}, entry, len, ws);
  wellformed = r != 0;
  return r == 8 ? symabs(entry) : 0;
}

// The top bit is a flag beside the kind and is masked off.
uint8_t kind_of(wsoff e, const Ws& ws) { return ws.u8(e + se::kind) & 0x7f; }

// The name of a symbol entry.
Text entry_name(wsoff e, Ws& ws) {
  // fmtnam takes the entry's position in units of 8 bytes and leaves the text in the shared
  // buffer, from its third byte up to the returned end; hence the copy.
  const wsoff end = fmtnam(uint16_t((e - symtab) / 8), ws);
  return Text(ws.p(fmtbuf + 2), ws.p(end));
}

// The index of a name's first character among the initials: A to Z and ∆
// give 0 to 26, a to z and ⍙ 27 to 53; -1 for another character.
int fxcvl(uint8_t c) {
  if (c >= 0x61 && c <= 0x7B) return c - 0x61;
  if (c >= 0xE1 && c <= 0xFB) return 27 + (c - 0xE1);
  return -1;
}

// A character matrix of the names, blank-padded to the longest, sorted.
void names_result(const std::vector<Text>& names, Ws& ws) {
  // With no names both dimensions are 0, and the result is a 0 by 0 matrix.
  size_t width = 0;
  for (const Text& n : names) width = std::max(width, n.size());
  const uint32_t rows = uint32_t(names.size());
  const wsoff dims = oprslt(int64_t(uint64_t(rows) * width), 8, T_CHR, 0, ws);
  ws.w32(dims, rows);
  ws.w32(dims + 4, uint32_t(width));
  const wsoff data = dims + 8;
  // The blanks go in first, so each name then overwrites only the front of its row.
  std::memset(ws.p(data), kBlank, rows * width);
  for (uint32_t r = 0; r < rows; r++) std::memcpy(ws.p(data + r * width), names[r].data(), names[r].size());
  shell_sort(rows, uint32_t(width), data, ws);
}

void sfnl_common(bool dyadic, Ws& ws) {
  // 1. The initials.
  std::array<bool, 54> initial{};
  // Both arguments become tables of flags, so repeated letters or classes do no harm. An empty L
  // sets no initial and selects no names.
  if (dyadic) {
    const wsoff l = arg_object(argl, ws);
    if (obj_type(ws, l) != T_CHR) domner(ws);
    if (obj_rank(ws, l) > 1) ranker(ws);
    const uint32_t n = elements(argl, ws);
    for (uint32_t i = 0; i < n; i++) {
      const int k = fxcvl(ws.u8(obj_data(ws, l) + i));
      // A blank in L also ends here, since it is not an initial.
      if (k < 0) domner(ws);
      initial[size_t(k)] = true;
    }
  } else {
    initial.fill(true);
  }
  // 2. The classes.
  std::array<bool, 6> cls{};
  const wsoff r = arg_object(argr, ws);
  if (obj_type(ws, r) == T_CHR) domner(ws);
  if (obj_rank(ws, r) > 1) ranker(ws);
  const uint32_t n = elements(argr, ws);
  for (uint32_t i = 0; i < n; i++) {
    const int32_t c = int_element(r, i, ws);
    // Only slots 1 to 5 can be set. Slot 0 stays false, so symbols whose kind has class 0 are
    // never listed.
    if (c < 1 || c > 5) domner(ws);
    cls[size_t(c)] = true;
  }
  // 3. The user symbols.
  std::vector<Text> names;
  const uint32_t nsym = ws[nsyms];
  for (uint32_t s = 0; s < nsym; s++) {
    const wsoff e = usersyms + se::SIZE * s;
    // An entry with no name length is passed over before its kind is looked up.
    if (ws.u8(e + se::namelen) == 0 || !cls[_fttb[kind_of(e, ws)]]) continue;
    Text name = entry_name(e, ws);
    if (name.empty() || name[0] == kQuad) continue;
    const int k = fxcvl(name[0]);
    // The test for -1 must come first, as k is then used as an index.
    if (k < 0 || !initial[size_t(k)]) continue;
    names.push_back(std::move(name));
  }
  // 4.
  names_result(names, ws);
}

// The booleans as a vector.
void bool_result(const std::vector<uint8_t>& bits, Ws& ws) {
  const uint32_t n = uint32_t(bits.size());
  const wsoff dims = oprslt(n, 4, T_BOOL, 0, ws);
  ws.w32(dims, n);
  const wsoff d = dims + 4;
  // set_bit is called only for ones, so the words must start at zero. 33 booleans take two words.
  std::memset(ws.p(d), 0, 4 * ((size_t(n) + 31) / 32));
  for (uint32_t i = 0; i < n; i++)
    if (bits[i]) set_bit(i, d, ws);
}

// One row of ⎕AT for the entry e (0: no object).
void attributes(int32_t what, wsoff e, int32_t* row, Ws& ws) {
  // The caller's row arrives filled with zeros, and the cases below write only what differs. A
  // missing name is treated as a kind without value and leaves the row zero.
  const uint8_t k = e != 0 ? kind_of(e, ws) : uint8_t(K_NOVALUE);
  const wsoff v = e != 0 ? ws.u32(e + se::value) : 0;
  const bool fn = is_function_kind(k) && v != 0;
  switch (what) {
    case 1:  // valences
      if (fn) {
        row[0] = (ws.u16(v + fnobj::hdrword) & HDR_RESULT) ? 1 : 0;
        // For a function the kind number is itself the valence; for an operator the third column
        // gives the number of operands instead.
        row[1] = k <= K_DYADIC ? k : 0;
        row[2] = k <= K_DYADIC ? 0 : (k <= K_MONOP2 ? 1 : 2);
      } else if (k == K_VAR || k == K_LABEL || k == K_SYSVAR || k == K_SYSNILADIC || k == K_SHARED) {
        row[0] = 1;
      } else if (k == K_SYSFN) {
        row[0] = 1;
        row[1] = 2;
      }
      return;
    case 2: {  // time stamp
      uint32_t ms, date;
      // Fills all seven columns; without a stored time stamp they stay zero.
      if (fn && get_timestamp(v, ms, date, ws)) sfts_common(ms, date, date_year(date, ws), row);
      return;
    }
    case 3:  // execution properties
      // A locked function gets 1 1 1 1 and a system function 1 1 1 0; an unlocked one keeps zeros.
      if (fn && (ws.u8(v + fnobj::flags) & fnobj::F_LOCKED)) {
        std::fill(row, row + 4, 1);
      } else if (k == K_SYSFN) {
        std::fill(row, row + 3, 1);
      }
      return;
    default:  // sizes
      if (fn) {
        uint32_t total = 0;
        // A function is a chain of lines, so its size is the sum over them, reported in both
        // columns.
        for (wsoff l = v; l != 0; l = ws.u32(l + tl::next)) total += obj_size(ws, l);
        row[0] = row[1] = int32_t(total);
      } else if ((k == K_VAR || k == K_LABEL) && v != 0) {
        row[0] = int32_t(obj_size(ws, v));
        // The second column leaves out the header and 4 bytes for each axis: a matrix object of 44
        // bytes has 44 - 12 - 8 = 24 bytes of data.
        row[1] = int32_t(obj_size(ws, v) - obj::dims - 4 * obj_rank(ws, v));
      }
      return;
  }
}

}  // namespace

int compare_strings(uint32_t count, const uint8_t* a, const uint8_t* b, bool& greater) {
  const int c = std::memcmp(a, b, count);
  // Equal strings return 1 but leave greater false, and the sort relies on that difference.
  greater = c > 0;
  return c >= 0 ? 1 : 0;
}

void shell_sort(uint32_t rows, uint32_t width, wsoff data, Ws& ws) {
  shell_sort_rows(rows, width, ws.p(data));
}

void shell_sort_rows(uint32_t rows, uint32_t width, uint8_t* data) {
  // Width 100 is still sorted and 101 is not. Fewer than two rows need no work.
  if (rows < 2 || width > 100) return;
  auto row = [data, width](uint32_t i) { return data + size_t(i) * width; };
  std::vector<uint8_t> held(width);
  // The wider gaps only bring rows nearer their places; the last pass, with gap 1, is a plain
  // insertion sort and completes the order. Gaps not below the row count do nothing.
  for (uint32_t gap : _sort_ints) {
    for (uint32_t i = gap; i < rows; i++) {
      std::memcpy(held.data(), row(i), width);
      uint32_t j = i;
      bool greater = false;
      // j >= gap is tested first because j - gap is unsigned and would wrap. The returned value is
      // dropped and only greater decides, so equal rows stay put. With rows C, A, B and gap 1, A
      // is held while C moves down, then B is held while C moves down again.
      while (j >= gap && (compare_strings(width, row(j - gap), held.data(), greater), greater)) {
        std::memcpy(row(j), row(j - gap), width);
        j -= gap;
      }
      std::memcpy(row(j), held.data(), width);
    }
  }
}

int erase_object(wsoff entryoff, Ws& ws) {
  const wsoff e = symabs(entryoff);
  const uint8_t kbyte = ws.u8(e + se::kind);
  const uint8_t k = kbyte & 0x7f;
  const bool local = kbyte & KIND_LOCAL;
  const wsoff v = ws.u32(e + se::value);
  const uint16_t ref = uint16_t((e - symtab) / 8);
  if (k == K_VAR) {
    // An expression in progress that refers to the variable keeps its value.
    release_old_value(e, ref, ws[stktop], 0, ws);
  } else if (k == K_SHARED || (is_function_kind(k) && v != 0)) {
    // A function in use is refused before anything has been changed.
    if (k != K_SHARED && function_on_si(v, ws)) return 0;
    if (k == K_SHARED) {
      // The shared record is retracted while it is still intact, and only then given up as
      // garbage.
      retract_record(v, ws);
      mgarb(v, ws);
    }
    else
      free_chain(v, ws);
    ws.w32(e + se::value, 0);
    // The local flag is kept, so the entry remains a local name, now without value.
    ws.w8(e + se::kind, uint8_t((kbyte & KIND_LOCAL) | K_NOVALUE));
    // Only a global symbol counts its value as a use.
    if (!local) ws.w16(e + se::uses, uint16_t(ws.u16(e + se::uses) - 1));
  } else {
    return 0;
  }
  // The last use gone, the name leaves the table.
  if (!local && ws.u16(e + se::uses) == 0) {
    // clnus2 is entered with a count of 1, not 0, and takes the offset from the table's start
    // rather than the absolute one.
    ws.w16(e + se::uses, 1);
    clnus2(entryoff, ws);
  }
  return 1;
}

int sfnl_monadic(Ws& ws) {
  sfnl_common(false, ws);
  return kCallDone;
}

int sfnl_dyadic(Ws& ws) {
  sfnl_common(true, ws);
  return kCallDone;
}

int sfnc_monadic(Ws& ws) {
  const std::vector<Text> names = name_list(ws);
  std::vector<int32_t> classes;
  for (const Text& t : names) {
    bool wellformed;
    // For an empty name wellformed is left unset, so the chain below must test for emptiness
    // before reading it.
    const wsoff e = t.empty() ? 0 : find_name(t, wellformed, ws);
    if (t.empty())
      classes.push_back(0);
    else if (!wellformed)
      classes.push_back((get_qcs(ws) & 2) ? 4 : -1);
    else
      classes.push_back(e != 0 ? _fttb[kind_of(e, ws)] : 0);
  }
  const uint32_t n = uint32_t(classes.size());
  // The result is a vector even for a scalar R, with one class for each name.
  const wsoff dims = oprslt(n, 4, T_INT, 0, ws);
  ws.w32(dims, n);
  for (uint32_t i = 0; i < n; i++) ws.at<int32_t>(dims + 4 + 4 * i) = classes[i];
  return kCallDone;
}

int sfex_monadic(Ws& ws) {
  const std::vector<Text> names = name_list(ws);
  std::vector<uint8_t> erased;
  for (const Text& t : names) {
    bool wellformed = false;
    const wsoff e = t.empty() ? 0 : find_name(t, wellformed, ws);
    // find_name gives an absolute offset and erase_object wants one from the table's start. Names
    // are erased in order, so a name given twice yields 1 and then 0.
    erased.push_back(e != 0 ? uint8_t(erase_object(e - symtab, ws)) : 0);
  }
  bool_result(erased, ws);
  return kCallDone;
}

int sfat_dyadic(Ws& ws) {
  const std::vector<Text> names = name_list(ws);
  // Noted before the result is allocated, because it decides the rank: a matrix R gives one row
  // for each name, any other R a plain vector.
  const bool matrix = obj_rank(ws, arg_object(argr, ws)) == 2;
  const wsoff l = arg_object(argl, ws);
  if (obj_type(ws, l) == T_CHR) domner(ws);
  if (elements(argl, ws) != 1) ranker(ws);
  const int32_t what = int_element(l, 0, ws);
  if (what < 1 || what > 4) domner(ws);
  const uint32_t width = _sfat_widths[size_t(what - 1)];
  const uint32_t rows = uint32_t(names.size());
  // The zeros are the answer for every attribute that does not apply.
  std::vector<int32_t> values(size_t(rows) * width, 0);
  for (uint32_t r = 0; r < rows; r++) {
    bool wellformed;
    const wsoff e = names[r].empty() ? 0 : find_name(names[r], wellformed, ws);
    attributes(what, e, values.data() + size_t(r) * width, ws);
  }
  const uint32_t rank = matrix ? 2 : 1;
  const wsoff dims = oprslt(int64_t(values.size()), 4 * rank, T_INT, 0, ws);
  if (matrix) ws.w32(dims, rows);
  // The width is the last axis: the second shape word for a matrix, the only one for a vector.
  // Three names in a matrix with L 2 give a 3 by 7 result of 21 values.
  ws.w32(dims + 4 * (rank - 1), width);
  std::memcpy(ws.p(dims + 4 * rank), values.data(), 4 * values.size());
  return kCallDone;
}

}  // namespace zolt
