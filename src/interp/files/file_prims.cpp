// The file primitives ⍇ ⍈ ⍐ ⍗: component files named by a library number
// (the axis), a file number, the owner's user number and a passnumber (the
// right argument), reached through the library-based system calls.
#include <algorithm>
#include <cstring>
#include <vector>

#include "interp/files/cf_calls.h"
#include "interp/files/pseudo_files.h"
#include "interp/files/qf_common.h"
#include "interp/files/quad_f.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/workspace/supervisor.h"

namespace zolt {

using namespace wsf;

namespace {

// Library 1000 names the pseudo-file channels.
constexpr int32_t kChannels = 1000;

// The information-code table of dyadic ⍇: the rights each code's query
// asks for; 0 marks a code without a query (NONCE ERROR).
constexpr int32_t _frdtab[8] = {0, 0x8002, 0x10002, 0x20002, 0, 0, 0x4000, 0x4000};

// Callers pass the offset of an object's type field; the obj_ accessors want its start, hence the
// step back.
wsoff object_of(wsoff type_field) { return type_field - obj::type; }

// The library number: the axis (a 16-bit number, or a one-item axis array
// whose item is taken in the origin of ⎕IO); 0 without one.
int32_t getlu(wsoff fn, uint32_t flags, Ws& ws) {
  // An axis array takes precedence over the 16-bit field. Its first word is the item count and the
  // item follows at +4. Under ⎕IO 0 the item is lowered by one, so 8 gives library 7; under ⎕IO 1
  // it stays 8.
  if (const wsoff arr = axis_array(flags, fn, ws); arr != 0) {
    if (ws.u32(arr) != 1) domner(ws);
    return int32_t(ws.u32(arr + 4)) - (get_qio(ws) == 0 ? 1 : 0);
  }
  return ws.u16(fn + fnent::axis);
}

// The right argument: file, component, user, passnumber; the user is the
// task's own when 0 (except for the channels). `ok`: file and component
// both not negative.
struct Target {
  // The order of the fields matters: getr fills them by position. N travels to the supervisor
  // calls in their status argument, which comes back holding the error code when a call fails.
  int32_t L, F, N, U, P;
  bool ok;
};
// Characters are refused before any number is read. The values 12 3 0 0 become file 12, component
// 3, the task's own user number and passnumber 0.
Target getr(wsoff o, int32_t L, Ws& ws) {
  if (obj_type(ws, o) == T_CHR) domner(ws);
  const FileArgs a = getr_raw(o, ws, true);
  Target t{L, a.v[0], a.v[1], a.v[2], a.v[3], false};
  if (L != kChannels && t.U == 0) t.U = sup_i29rd(ws);
  // A negative number is only noted here, not raised, because ⍇ and ⍐ use a negative file number
  // to reach the access matrix. Primitives without that form must test `ok` themselves.
  t.ok = t.F >= 0 && t.N >= 0;
  return t;
}
// The left argument is read by the same rules as the right one, but signs and ranges are left to
// the caller, since each primitive gives the numbers another meaning.
FileArgs getl(wsoff o, int32_t L, Ws& ws) {
  if (obj_type(ws, o) == T_CHR) domner(ws);
  FileArgs a = getr_raw(o, ws, true);
  if (L != kChannels && a.v[2] == 0) a.v[2] = sup_i29rd(ws);
  return a;
}

void require(bool condition, Ws& ws) {
  if (!condition) domner(ws);
}

// Library 1000: a read or write of a channel; a failure that a channel
// reports is raised by the host channels' rule for their sub-files, else by
// the file-error rule.
[[noreturn]] void channel_failed(int32_t subfile, int32_t code, Ws& ws) {
  if (is_host_channel(subfile)) host_channel_error(code, ws);
  flerr(code, ws);
}
void channel_read(const Target& t, Ws& ws) {
  // Free space is 64-bit and the room argument 32-bit, so the room is capped at 2147483647. The
  // value is read directly into free space at the heap top, and adopt_result then makes it the
  // result without a second buffer.
  const int32_t room = int32_t(std::min<int64_t>(free_space(ws) - 100, INT32_MAX));
  int32_t item = t.N;
  if (rd1000(t.F, item, t.U, t.P, heap_top_place(ws), room, ws) == 0) channel_failed(t.F, item, ws);
  adopt_result(ws);
}
void channel_write(const Target& t, wsoff v, Ws& ws) {
  // A copy, because wr1000 returns its error code through this variable, where the item number
  // went in.
  int32_t item = t.N;
  if (wr1000(t.F, item, t.U, t.P, v, int32_t(obj_size(ws, v)), ws) == 0) channel_failed(t.F, item, ws);
}

// Only the lowest bit of the outcome counts: 3 gives 1 and 2 gives 0. The bit goes to the top of
// the word because Boolean storage keeps its first item there.
void boolean_result(int32_t outcome, Ws& ws) {
  const wsoff d = oprslt(1, 0, T_BOOL, 0, ws);
  ws.w32(d, (outcome & 1) ? 0x80000000u : 0);
}

// A record of words that an information call writes.
struct Record {
  // Zeroed, so words that a call does not write are read as 0. The 128 words make 512 bytes, the
  // upper limit that info_room offers.
  int32_t w[128] = {};
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(w); }
};
// The record lies outside the workspace, yet its size still follows the free space: 316 bytes free
// offer 200, 1000 free offer the full 512, and under 116 is WS FULL.
int32_t info_room(Ws& ws) {
  const int64_t f = free_space(ws);
  if (f < 116) xwsfll(ws);
  return int32_t(std::min<int64_t>(f - 116, sizeof(Record::w)));
}

// The indexes choose both the words and their order in the result.
void words_result(const int32_t* w, std::initializer_list<int> which, Ws& ws) {
  std::vector<int64_t> v;
  for (int i : which) v.push_back(w[i]);
  number_result(v, 0, ws);
}

// Runs the query with the given rights mask and raises a failure itself, so callers receive a
// filled record and only pick words from it.
Record file_info(const Target& t, int32_t rights, int32_t hold, Ws& ws) {
  Record rec;
  int32_t status = 0;
  if (!sup_frfi(t.F, status, t.U, t.P, rights, t.L, rec.bytes(), info_room(ws), hold, ws)) flerr(status, ws);
  return rec;
}
Record component_info(const Target& t, int32_t rights, int32_t hold, Ws& ws) {
  Record rec;
  // Unlike file_info, which starts from 0, this status carries the component number into the call.
  int32_t status = t.N;
  if (!sup_frci(t.F, status, t.U, t.P, rights, t.L, rec.bytes(), info_room(ws), hold, ws)) flerr(status, ws);
  return rec;
}

}  // namespace

// The sign of the file number chooses the read: positive reads component N, negative reads the
// access matrix of file -F. Zero is refused, but only after the channels have been served.
void fread_monadic(wsoff right, wsoff fn, uint32_t flags, Ws& ws) {
  const int32_t L = getlu(fn, flags, ws);
  const Target t = getr(object_of(right), L, ws);
  if (L == kChannels) return channel_read(t, ws);
  require(t.F != 0, ws);
  const int64_t free = free_space(ws);
  const int32_t room = int32_t(std::min<int64_t>(free - 100, INT32_MAX));
  if (t.F > 0) {
    // `blocks` goes in as the file number and comes back as the number of 256-byte blocks read: 3
    // blocks make adopt_component take 768 bytes.
    int32_t status = t.N, blocks = t.F;
    if (!sup_fread_prim(blocks, status, t.U, t.P, L, heap_top_place(ws), room, ws)) flerr(status, ws);
    adopt_component(uint32_t(blocks) * 256, ws);
    return;
  }
  // The access matrix belongs to the whole file, so a component number makes no sense here.
  require(t.N == 0, ws);
  int32_t status = 0;
  if (!sup_frdac_prim(-t.F, status, t.U, t.P, L, heap_top_place(ws), room, ws)) flerr(status, ws);
  adopt_result(ws);
}

void fwrit(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws) {
  const wsoff v = object_of(left);
  const int32_t L = getlu(fn, flags, ws);
  const Target t = getr(object_of(right), L, ws);
  int32_t status = t.N;
  // Tested before the file number, so that file 0 with library 1000 goes to the channel code and
  // not to the DOMAIN ERROR below.
  if (L == kChannels) {
    channel_write(t, v, ws);
  } else if (t.F == 0) {
    domner(ws);
  } else if (t.F > 0) {
    if (!sup_fwrite_prim(t.F, status, t.U, t.P, L, ws.p(v), int32_t(obj_size(ws, v)), ws)) flerr(status, ws);
  } else {
    // Pairs of user and access mask, as a matrix of two columns.
    const uint32_t rank = obj_rank(ws, v);
    require(obj_type(ws, v) != T_CHR && obj_type(ws, v) != T_NEST, ws);
    // A two-item vector passes as a matrix of one row.
    require((rank == 1 && obj_dim(ws, v, 0) == 2) || (rank == 2 && obj_dim(ws, v, 1) == 2), ws);
    const uint64_t n = qf_count(v, ws);
    require(n / 2 <= 64, ws);
    // The matrix is rebuilt as an integer object outside the workspace, whatever numeric type came
    // in: five header words, then the items. Three pairs give 11 words, 44 bytes.
    std::vector<int32_t> m(5 + n, 0);
    const uint32_t size = uint32_t(4 * m.size());
    uint8_t* b = reinterpret_cast<uint8_t*>(m.data());
    // Header by byte offset: size at 4, type at 8, length of the dimensions at 10 (8 for two of
    // them), then rows and columns as words 3 and 4. It must match the layout of workspace
    // objects.
    std::memcpy(b + 4, &size, 4);
    b[8] = T_INT;
    const uint16_t r4 = 8;
    std::memcpy(b + 10, &r4, 2);
    m[3] = int32_t(n / 2);
    m[4] = 2;
    for (uint32_t i = 0; i < n; i++) m[5 + i] = int_element(v, i, ws);
    if (!sup_fwtac(-t.F, status, t.U, t.P, L, b, int32_t(size), ws)) flerr(status, ws);
  }
  // All forms of the write share this result, an empty vector of length 0.
  const wsoff d = oprslt(0, 4, T_BOOL, 0, ws);
  ws.w32(d, 0);
  ws.w8(ws[stktop] + ent::flags, 1);
}

void fdrop_monadic(wsoff right, wsoff fn, uint32_t flags, Ws& ws) {
  const int32_t L = getlu(fn, flags, ws);
  const Target t = getr(object_of(right), L, ws);
  require(t.ok && t.F != 0, ws);
  // `file` carries the file number in and the outcome out; boolean_result uses its lowest bit.
  int32_t file = t.F, status = t.N;
  if (!sup_fcdel(file, status, t.U, t.P, L, ws)) flerr(status, ws);
  boolean_result(file, ws);
}

void fdrd(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws) {
  const wsoff k = object_of(left);
  if (obj_rank(ws, k) != 0) lener(ws);
  const int32_t L = getlu(fn, flags, ws);
  const Target t = getr(object_of(right), L, ws);
  require(t.ok && t.F != 0 && t.N == 0, ws);
  const FileArgs K = getl(k, L, ws);
  // The left scalar must repeat the owner's user number as a confirmation before the whole file is
  // deleted. If the right argument gave user 0, that is the task's own number, already filled in
  // by getr.
  require(K.v[0] == t.U, ws);
  int32_t file = t.F, status = 0;
  if (!sup_ffdel(file, status, t.U, t.P, L, ws)) flerr(status, ws);
  boolean_result(file, ws);
}

void fhold_monadic(wsoff right, wsoff fn, uint32_t flags, Ws& ws) {
  const int32_t L = getlu(fn, flags, ws);
  const Target t = getr(object_of(right), L, ws);
  // File 0 is let through here, unlike in the other file primitives, and the integer that comes
  // back in `file` is the result itself.
  require(t.ok, ws);
  int32_t file = t.F, status = t.N;
  if (!sup_fsqta(file, status, t.U, t.P, L, ws)) flerr(status, ws);
  int_scalar_result(file, ws);
}

void fhld(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws) {
  const wsoff ko = object_of(left);
  const int32_t L = getlu(fn, flags, ws);
  const Target t = getr(object_of(right), L, ws);
  require(t.ok && t.F != 0, ws);
  const FileArgs K = getl(ko, L, ws);
  if (obj_rank(ws, ko) == 0) {
    // The unsigned comparison also refuses negative codes: -1 becomes 4294967295. Component 0
    // holds the file as a whole, another number holds that component.
    require(uint32_t(K.v[0]) <= 2, ws);
    int32_t file = t.F, status = t.N;
    const int ok = t.N != 0 ? sup_fchld(file, status, t.U, t.P, L, K.v[0], ws)
                            : sup_ffhld(file, status, t.U, t.P, L, K.v[0], ws);
    if (!ok) flerr(status, ws);
    boolean_result(file, ws);
    return;
  }
  // The hold information as it was, then the hold.
  require(K.v[1] == 0 && uint32_t(K.v[0]) <= 2, ws);
  if (t.N == 0) {
    // The information is read and made the result before the hold is placed; the other order would
    // report the new hold instead of the earlier state.
    const Record rec = file_info(t, 0x4000, 0, ws);
    words_result(rec.w, {9, 10, 11}, ws);
    // This form passes the file number negated, where the scalar form passes it as it is. F is
    // above zero here, so the sign alone tells the two forms apart.
    int32_t file = -t.F, status = 0;
    if (!sup_ffhld(file, status, t.U, t.P, L, K.v[0], ws)) flerr(status, ws);
  } else {
    const Record rec = component_info(t, 0x4000, 0, ws);
    words_result(rec.w, {6, 7, 8}, ws);
    int32_t file = -t.F, status = t.N;
    if (!sup_fchld(file, status, t.U, t.P, L, K.v[0], ws)) flerr(status, ws);
  }
}

void frdd(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws) {
  const wsoff ko = object_of(left);
  const int32_t L = getlu(fn, flags, ws);
  const wsoff ro = object_of(right);
  const Target t = getr(ro, L, ws);
  // The rank of the left argument selects the operation: an array renumbers the file, a scalar is
  // an information code.
  if (obj_rank(ws, ko) != 0) {
    // Renumbering: K is new file, kind (0 or 64), new user, new passnumber.
    if (qf_count(ko, ws) != qf_count(ro, ws)) lener(ws);
    const FileArgs K = getl(ko, L, ws);
    require(K.v[0] != 0 && t.N == 0, ws);
    int32_t file = t.F, status = 0;
    int ok;
    if (K.v[1] == 0)
      ok = sup_fren(file, status, t.U, t.P, L, K.v[0], K.v[2], K.v[3], ws);
    else if (K.v[1] == 64)
      ok = sup_frep(file, status, t.U, t.P, L, K.v[0], K.v[2], K.v[3], ws);
    else
      domner(ws);
    // `ok` is set on both paths that arrive here, as domner does not return.
    if (!ok) flerr(status, ws);
    boolean_result(file, ws);
    return;
  }
  const FileArgs K = getl(ko, L, ws);
  require(t.ok && K.v[0] >= 0, ws);
  const int32_t code = K.v[0];
  // Codes 1, 2, 3, 5, 6 and 7 go on. Code 5 has a 0 in the table as well, but the list branch
  // below serves it without using the table.
  if (code > 7 || code == 0 || code == 4) noncer_1(ws);
  if (code == 5) {
    const int64_t free = free_space(ws);
    // At most 2^20 bytes are planned for, plus one word: 1116 bytes free give 251 words, of which
    // the call is offered 1000 bytes.
    std::vector<int32_t> list(size_t(std::min<int64_t>(free - 116, 1 << 20) / 4 + 1));
    int32_t file = t.F, status = t.N;
    if (!sup_flist(file, status, t.U, t.P, L, reinterpret_cast<uint8_t*>(list.data()),
                   int32_t(std::min<int64_t>(free - 116, int64_t(list.size()) * 4)), ws))
      flerr(status, ws);
    // `file` now holds the number of entries returned, so the unused tail is cut off before
    // sorting.
    list.resize(size_t(file));
    // Adjacent exchanges until a pass exchanges nothing.
    for (bool swapped = true; swapped;) {
      swapped = false;
      // The strict comparison leaves equal neighbours alone, so duplicates cannot keep the passes
      // going. 3 1 2 becomes 1 2 3 in one pass, and a second pass ends the loop.
      for (size_t i = 1; i < list.size(); i++)
        if (list[i - 1] > list[i]) {
          std::swap(list[i - 1], list[i]);
          swapped = true;
        }
    }
    number_result(std::vector<int64_t>(list.begin(), list.end()), 0, ws);
    return;
  }
  // Must precede the test for file 0 below: code 2 without a file asks about the user instead.
  if (code == 2 && t.F == 0) {
    Record rec;
    int32_t status = t.N;
    if (!sup_frui(0, status, t.U, t.P, L, rec.bytes(), info_room(ws), ws)) flerr(status, ws);
    words_result(rec.w, {0, 1, 2, 3, 4, 5, 6, 7}, ws);
    return;
  }
  require(t.F != 0, ws);
  // Codes 1 to 3 pass hold 1 and codes 6 and 7 pass 0. Codes 6 and 7 pick the same words that fhld
  // returns for a file and for a component.
  switch (code) {
    case 1: int_scalar_result(file_info(t, _frdtab[1], 1, ws).w[3], ws); break;
    case 2: words_result(file_info(t, _frdtab[2], 1, ws).w, {0, 1, 2, 3, 4, 5, 6, 7, 8}, ws); break;
    case 3: words_result(component_info(t, _frdtab[3], 1, ws).w, {0, 1, 2, 3, 4, 5}, ws); break;
    case 6: words_result(file_info(t, _frdtab[6], 0, ws).w, {9, 10, 11}, ws); break;
    case 7: words_result(component_info(t, _frdtab[7], 0, ws).w, {6, 7, 8}, ws); break;
  }
}

}  // namespace zolt
