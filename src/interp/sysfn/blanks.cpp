// ⎕DBR: delimited blank removal.
#include "interp/sysfn/blanks.h"

#include <array>
#include <cstring>
#include <vector>

#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/wsobj.h"

namespace zolt {

using namespace wsf;

namespace {

// Both handlers run qdbr_common, which copies the text and delimiters out of the workspace, marks
// the delimiters in a 256-entry table, and makes one pass over the text into a separate buffer.
// The result is allocated only once its length is known, and by then the arguments are no longer
// needed.
constexpr uint8_t kBlank = 32;
constexpr int kCallDone = 2;
// The free space the delimiter table needs.
constexpr int64_t kTableRoom = 299;

// The characters of a character argument of rank 0 or 1.
std::vector<uint8_t> text_of(wsoff blk, Ws& ws) {
  const wsoff o = arg_object(blk, ws);
  if (obj_type(ws, o) != T_CHR) domner(ws);
  if (obj_rank(ws, o) > 1) ranker(ws);
  const uint8_t* d = ws.p(obj_data(ws, o));
  return std::vector<uint8_t>(d, d + ws.u32(blk + ac::acount));
}

void qdbr_common(bool dyadic, Ws& ws) {
  gcol(ws);
  // 1.
  const std::vector<uint8_t> text = text_of(argr, ws);
  const std::vector<uint8_t> delims = dyadic ? text_of(argl, ws) : std::vector<uint8_t>{};
  // 2. and 3. The delimiter marks, one per character code.
  if (int64_t(ws[stktop]) - int64_t(ws[heaptop]) <= kTableRoom) xwsfll(ws);
  std::array<bool, 256> delim{};
  for (uint8_t c : delims) {
    // A repeated delimiter is a domain error.
    if (delim[c]) domner(ws);
    delim[c] = true;
  }
  // Also applies when a left argument is given but empty.
  if (delims.empty()) delim[kBlank] = true;
  // 4. and 5.
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < text.size() && text[i] == kBlank) i++;
  uint32_t pending = 0;
  while (i < text.size()) {
    const uint8_t c = text[i++];
    if (!delim[c]) {
      if (c == kBlank) {
        pending++;
        continue;
      }
      // Held blanks are written only when an ordinary character follows, so trailing ones vanish.
      // With a comma as delimiter, "A  B , C" becomes "A  B,C".
      out.insert(out.end(), pending, kBlank);
      pending = 0;
      out.push_back(c);
      continue;
    }
    // Discards the blanks held before a delimiter. A blank delimiter then swallows its run and
    // holds one blank, so "A   B" gives "A B".
    pending = 0;
    while (i < text.size() && text[i] == kBlank) i++;
    if (c == kBlank)
      pending = 1;
    else
      out.push_back(c);
  }
  // 6.
  const uint32_t n = uint32_t(out.size());
  const wsoff dims = oprslt(n, 4, T_CHR, 0, ws);
  ws.w32(dims, n);
  if (n) std::memcpy(ws.p(dims + 4), out.data(), n);
}

}  // namespace

int qdbr_monadic(Ws& ws) {
  qdbr_common(false, ws);
  return kCallDone;
}

int qdbr_dyadic(Ws& ws) {
  qdbr_common(true, ws);
  return kCallDone;
}

}  // namespace zolt
