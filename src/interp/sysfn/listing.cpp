// ⎕CR: a function listed back as text, its lines displayed into the output
// capture and gathered into a character matrix, a vector with carriage
// returns between lines, or a nested vector of lines.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "interp/kernel/argctl.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/linedisp.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/fix.h"

namespace zolt {

using namespace wsf;

namespace {

// These are internal codes, not ASCII: the quote is 75 rather than 39, and since A is 97, the
// codes 102 and 120 are F and X.
constexpr uint8_t kCR = 13;
constexpr uint8_t kBlank = 32;
constexpr uint8_t kDigit2 = 50;
constexpr uint8_t kComma = 44;
constexpr uint8_t kQuote = 75;
constexpr uint8_t kLetterF = 102;
constexpr uint8_t kLetterX = 120;
constexpr int kCallDone = 2;  // the parser's state after a handler

// Accepts two ranges of kinds, functions up to K_DYADIC and the operators; the kinds between them
// are not functions.
bool is_function_kind(uint8_t k) { return k <= K_DYADIC || (k >= K_MONOP1 && k <= K_DYOP2); }

// The empty result of a code: a 0-by-0 matrix, or an empty vector.
void empty_result(int32_t code, Ws& ws) {
  if (code == 0) {
    const wsoff dims = oprslt(0, 8, T_CHR, 0, ws);
    ws.w32(dims, 0);
    ws.w32(dims + 4, 0);
  } else {
    // Code 2 also ends here, so its empty result is a character vector, not a nested one.
    const wsoff dims = oprslt(0, 4, T_CHR, 0, ws);
    ws.w32(dims, 0);
  }
}

}  // namespace

// Follows the chain of lines from fn and has ldis display each one into free space above the heap
// top. The caller should have made that space, as sfcr does by collecting first. Nothing is
// allocated in the workspace, so fn stays valid throughout.
std::vector<itext> listing_lines(wsoff fn, Ws& ws) {
  std::vector<itext> lines;
  ws[istate] |= IS_CAPTURE;
  ws[outcol] = 0;
  for (wsoff l = fn; l != 0; l = ws.u32(l + tl::next)) {
    // The capture pointer is reset for each line, so a line overwrites the one before; that is why
    // each is copied out at once.
    const wsoff start = ws[heaptop] + 16;
    ws[capptr] = start;
    ldis(l, ws);
    const uint8_t* p = ws.p(start);
    lines.emplace_back(p, p + (ws[capptr] - start));
  }
  ws[istate] &= uint16_t(~IS_CAPTURE);
  ws[outcol] = 0;
  return lines;
}

itext transfer_listing(wsoff fn, int32_t code, itext_view prefix, Ws& ws) {
  // A locked function gives an empty text, without even the prefix.
  if (ws.u8(fn + obj::flags) & fnobj::F_LOCKED) return {};
  const std::vector<itext> lines = listing_lines(fn, ws);
  itext t(prefix);
  auto number = [&](uint64_t n) {
    for (char c : std::to_string(n)) t.push_back(uint8_t(c));
  };
  // The matrix form: prefix, the number 2 for the rank, the two dimensions, then the rows padded
  // to equal width. Lines of 3 and 5 characters give 2 2 5 and then 10 characters.
  if (code == -1) {
    size_t width = 0;
    for (const itext& l : lines) width = std::max(width, l.size());
    t += {kBlank, kDigit2, kBlank};
    number(lines.size());
    t.push_back(kBlank);
    number(width);
    t.push_back(kBlank);
    for (const itext& l : lines) {
      t += l;
      t.append(width - l.size(), kBlank);
    }
    return t;
  }
  // Other codes give an expression that fixes the function again, each line a quoted string.
  t += {kQuad, kLetterF, kLetterX, kBlank};
  // A single line of one character would be read as a scalar: ravel it.
  if (lines.size() == 1 && lines[0].size() == 1) t.push_back(kComma);
  for (size_t i = 0; i < lines.size(); i++) {
    if (i > 0) t.push_back(kBlank);
    t.push_back(kQuote);
    for (uint8_t c : lines[i]) {
      t.push_back(c);
      // A quote inside a line is doubled, so A'B is written as 'A''B'.
      if (c == kQuote) t.push_back(kQuote);
    }
    t.push_back(kQuote);
  }
  return t;
}

namespace {

// The code of a single-number left argument.
int32_t code_of(wsoff o, const Ws& ws) {
  const wsoff d = obj_data(ws, o);
  switch (ws.u8(o + obj::type)) {
    // The first boolean is the highest bit of its word.
    case T_BOOL: return int32_t(ws.u32(d) >> 31);
    case T_INT:
    case T_PROG: return ws.i32(d);
    case T_FLT: {
      const double x = ws.at<double>(d);
      // The range is tested first so that the conversion to an integer is defined, and in this
      // negated form a NaN fails too. 2.0 gives 2, while 1.5 gives -1, which sfcrsub refuses.
      if (!(x > -1e9 && x < 1e9) || double(int64_t(x)) != x) return -1;
      return int32_t(x);
    }
    default: return -1;
  }
}

}  // namespace

// The cursor is the caller's own and ends after the last blank. A line already at the width writes
// nothing.
uint32_t pad_line(uint32_t length, uint32_t width, wsoff& cursor, Ws& ws) {
  for (; length < width; length++) ws.w8(cursor++, kBlank);
  return length;
}

int32_t sfcrsub(Ws& ws) {
  const wsoff l = arg_object(argl, ws);
  if (ws.u8(l + obj::type) == T_CHR) domner(ws);
  if (ws.u32(argl + ac::acount) != 1) ranker(ws);
  const int32_t code = code_of(l, ws);
  // Negative codes select the transfer forms in sfcr_common, so they are refused here and ⎕CR
  // cannot reach them.
  if (code < 0 || code > 2) domner(ws);
  return code;
}

// The lines are gathered outside the workspace before the result is allocated, so fn is not used
// after the allocation that might move it.
void sfcr_common(wsoff fn, int32_t code, Ws& ws, itext_view prefix) {
  if (code < 0) {
    const itext t = transfer_listing(fn, code, prefix, ws);
    const wsoff dims = oprslt(int64_t(t.size()), 4, T_CHR, 0, ws);
    ws.w32(dims, uint32_t(t.size()));
    std::memcpy(ws.p(dims + 4), t.data(), t.size());
    return;
  }
  if (ws.u8(fn + obj::flags) & fnobj::F_LOCKED) {
    empty_result(code, ws);
    return;
  }
  const std::vector<itext> lines = listing_lines(fn, ws);
  const uint32_t n = uint32_t(lines.size());
  switch (code) {
    case 0: {
      size_t width = 0;
      for (const auto& l : lines) width = std::max(width, l.size());
      // The product is taken in 64 bits, so a large listing does not wrap before oprslt sees it.
      const wsoff dims = oprslt(int64_t(uint64_t(n) * width), 8, T_CHR, 0, ws);
      ws.w32(dims, n);
      ws.w32(dims + 4, uint32_t(width));
      wsoff cur = dims + 8;
      for (const auto& l : lines) {
        std::memcpy(ws.p(cur), l.data(), l.size());
        cur += uint32_t(l.size());
        // pad_line moves cur on to the start of the next row.
        pad_line(uint32_t(l.size()), uint32_t(width), cur, ws);
      }
      return;
    }
    case 1: {
      // One carriage return between lines and none at the end: lines of 3 and 5 characters give 9.
      // A nonzero fn has at least one line, so n - 1 does not wrap.
      uint64_t total = n - 1;
      for (const auto& l : lines) total += l.size();
      const wsoff dims = oprslt(int64_t(total), 4, T_CHR, 0, ws);
      ws.w32(dims, uint32_t(total));
      wsoff cur = dims + 4;
      for (uint32_t i = 0; i < n; i++) {
        if (i > 0) ws.w8(cur++, kCR);
        std::memcpy(ws.p(cur), lines[i].data(), lines[i].size());
        cur += uint32_t(lines[i].size());
      }
      return;
    }
    default: return text_vectors_result(lines, ws);
  }
}

void text_vectors_result(const std::vector<itext>& lines, Ws& ws) {
  // Each item a character vector: header, shape and data, whole words.
  const uint32_t n = uint32_t(lines.size());
  uint64_t extra = 0;
  // Must be the same size formula as in the loop below, or the items would overrun the space
  // reserved.
  for (const auto& l : lines) extra += objsize_for(8 + l.size());
  const wsoff dims = oprslt(n, 4, T_NEST, extra, ws);
  ws.w32(dims, n);
  const wsoff base = dims - obj::dims;
  // Offsets count from the start of the object: 12 bytes of header, 4 of shape and 4 for each
  // item. With two lines the first item is at 24.
  uint32_t at = 12 + 4 + 4 * n;
  for (uint32_t i = 0; i < n; i++) {
    const uint32_t len = uint32_t(lines[i].size());
    const uint32_t size = uint32_t(objsize_for(8 + uint64_t(len)));
    const wsoff item = base + at;
    ws.w32(dims + 4 + 4 * i, at);
    // Clears the header bytes not set below and the padding after the text.
    std::memset(ws.p(item), 0, size);
    ws.w32(item + obj::size, size);
    ws.w8(item + obj::type, T_CHR);
    ws.w16(item + obj::rank4, 4);
    ws.w32(item + obj::dims, len);
    std::memcpy(ws.p(item + obj::dims + 4), lines[i].data(), len);
    at += size;
  }
}

namespace {

void sfcr(int32_t code, Ws& ws) {
  const wsoff r = arg_object(argr, ws);
  const uint32_t rank = obj_rank(ws, r);
  if (rank > 1) ranker(ws);
  // A numeric or empty R is no error; it falls through to the empty result, as does a name without
  // a function.
  if (ws.u8(r + obj::type) == T_CHR && ws.u32(argr + ac::acount) != 0) {
    const uint32_t n = rank == 0 ? 1 : obj_dim(ws, r, 0);
    const std::vector<uint8_t> text(ws.p(obj_data(ws, r)), ws.p(obj_data(ws, r)) + n);
    wsoff entry;
    uint32_t len;
    // 8 is the answer for a name found in the symbol table; only then is entry used.
    if (sffn({text.data(), text.size()}, entry, len, ws) == 8) {
      const wsoff e = symabs(entry);
      if (is_function_kind(ws.u8(e + se::kind) & 0x7f) && ws.u32(e + se::value) != 0) {
        force_gcol(ws);
        // The value is read from the entry again, because the collection just done may have moved
        // the function.
        sfcr_common(ws.u32(e + se::value), code, ws);
        return;
      }
    }
  }
  empty_result(code, ws);
}

}  // namespace

int sfcr_monadic(Ws& ws) {
  sfcr(0, ws);
  return kCallDone;
}
int sfcr_dyadic(Ws& ws) {
  // L is checked in full before R is looked at.
  sfcr(sfcrsub(ws), ws);
  return kCallDone;
}

}  // namespace zolt
