// Bracket indexing.
#include "interp/structural/indexing.h"

#include <array>
#include <cstring>
#include <vector>

#include "interp/kernel/argument.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/fast_paths.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/flt80.h"
#include "interp/structural/bracket.h"
#include "interp/structural/nested_result.h"

namespace zolt {

using namespace wsf;

namespace {

// Selects or replaces elements of an array by bracket indexing, and holds the walk that turns the
// index sections into ravel offsets. xindex_setup must run first: it checks the sections, writes
// the result shape at ndxshape and fills the IndexWalk. xindex_common then hands an assignment to
// xindex_assign, or gathers the chosen elements and leaves the result in the index list's stack
// entry. ftind yields the offsets with the last section fastest, either from the table built by
// find_offsets or by working out each index through ftinds.
bool index_type_refused(uint8_t t) { return t == T_CHR || t == T_NEST || t == T_16; }

// A[I;J;...] of a simple array of rank 2 or more whose sections are elided,
// integer or boolean: each section's offsets are found and checked once
// (ftinds, which can only give INDEX ERROR for these, and the walk meets
// every index of every section when the result is not empty), then the
// elements are gathered row by row. False when another path must run.
bool index_typed(IndexWalk& w, wsoff z, wsoff ad, uint8_t type, Ws& ws) {
  if (w.rank < 2) return false;
  if (type != T_BOOL && type != T_INT && type != T_FLT && type != T_CHR) return false;
  if (!w.find_offsets(ws)) return false;
  uint8_t* out = ws.p(z);
  const uint8_t* in = ws.p(ad);
  uint64_t i = 0;
  switch (type) {
    case T_BOOL: {
      uint32_t word = 0;
      w.each_offset([&](uint32_t b) {
        uint32_t src;
        std::memcpy(&src, in + 4 * (b / 32), 4);
        word = word << 1 | ((src >> (31 - b % 32)) & 1);
        if (i % 32 == 31) std::memcpy(out + 4 * (i / 32), &word, 4);
        ++i;
      });
      // With 35 elements the last word holds 3 bits, shifted up by 29 to start at the top. The
      // test also avoids a shift by 32, which C++ leaves undefined.
      if (w.total % 32) {
        word <<= 32 - w.total % 32;
        std::memcpy(out + 4 * (w.total / 32), &word, 4);
      }
      break;
    }
    case T_CHR: w.each_offset([&](uint32_t b) { out[i++] = in[b]; }); break;
    case T_FLT: w.each_offset([&](uint32_t b) { std::memcpy(out + 8 * i++, in + 8 * uint64_t(b), 8); }); break;
    default: w.each_offset([&](uint32_t b) { std::memcpy(out + 4 * i++, in + 4 * uint64_t(b), 4); }); break;
  }
  return true;
}

}  // namespace

bool IndexWalk::find_offsets(Ws& ws) {
  if (!fast_paths.index || total == 0 || position_list()) return false;
  // The table holds the sum of the section lengths, not their product: sections of 100 and 200
  // indices take 300 entries for 20000 elements.
  uint64_t n = 0;
  for (uint32_t k = 0; k < rank; k++) {
    if (rec[k].type != 0 && rec[k].type != T_INT && rec[k].type != T_BOOL) return false;
    n += rec[k].count;
  }
  // ftinds over each section in turn.
  const wsoff list = ent_value(ws, list_entry);
  const uint32_t io = uint32_t(get_qio(ws));
  offs.resize(n);
  uint32_t* out = offs.data();
  for (uint32_t k = 0; k < rank; k++) {
    const IndexRecord& r = rec[k];
    start[k] = uint32_t(out - offs.data());
    const uint32_t m = k + 1 < rank ? multiplier(k, ws) : 1, len = dims[k];
    const wsoff data = list + r.dataoff;
    for (uint32_t i = 0; i < r.count; i++) {
      uint32_t v;
      if (r.type == 0) {
        // An elided section counts from 0 already, so the origin is not subtracted.
        v = i;
      } else if (r.type == T_BOOL) {
        v = get_bit(i, data, ws) - io;
      } else {
        const int32_t value = ws.i32(data + 4 * i);
        if (value < 0) indxer(ws);
        v = uint32_t(value) - io;
      }
      // One unsigned test covers both ends: with origin 1, index 0 wraps to 4294967295 and is
      // refused like one past the end.
      if (v >= len) indxer(ws);
      *out++ = v * m;
    }
  }
  // The mode is switched on only after every index has passed, and rewind leaves it on, so a later
  // rewind goes through the same table again.
  rewind();
  offset_mode = true;
  return true;
}

uint32_t IndexWalk::ftinds(uint32_t k, wsoff list, Ws& ws) {
  const IndexRecord& r = rec[k];
  uint32_t v;
  if (r.type == 0) {
    v = r.pos;
  } else {
    const wsoff data = list + r.dataoff;
    int32_t value;
    switch (r.type) {
      case T_BOOL: value = int32_t(get_bit(r.pos, data, ws)); break;
      case T_FLT: value = getin3(ws.at<double>(data + 8 * r.pos), ws); break;
      default:
        value = ws.i32(data + 4 * r.pos);
        if (value < 0) indxer(ws);
        break;
    }
    v = uint32_t(value) - uint32_t(get_qio(ws));
  }
  if (v >= dims[k]) indxer(ws);
  return v;
}

void IndexWalk::rewind() {
  for (uint32_t k = 0; k < rank; k++) rec[k].pos = 0;
  carry = true;
  partial = 0;
  next_marker = 0;
}

uint32_t IndexWalk::ftind(Ws& ws) {
  if (position_list()) {
    const wsoff markers = obj_data(ws, ent_value(ws, marker_entry));
    // A position list holds the ravel offsets ready made in the low 31 bits of each word; the top
    // bit is masked off and no section is consulted.
    return ws.u32(markers + 4 * next_marker++) & 0x7fffffffu;
  }
  const uint32_t last = rank - 1;
  if (offset_mode) {
    // partial is the sum over all sections but the last and is redone only after the last one
    // wraps. Elided sections of a 2 by 3 array give partial 0 for offsets 0 1 2, then 3 for
    // offsets 3 4 5.
    if (carry) {
      partial = 0;
      for (uint32_t k = 0; k < last; k++) partial += offs[start[k] + rec[k].pos];
      carry = false;
    }
    const uint32_t off = partial + offs[start[last] + rec[last].pos];
    // Steps the positions like an odometer; after the last offset they are all 0 again with carry
    // set. Call ftind at most total times, since an empty section has no index to read.
    for (uint32_t k = last + 1; k-- > 0;) {
      if (++rec[k].pos < rec[k].count) break;
      rec[k].pos = 0;
      carry = true;
    }
    return off;
  }
  const wsoff list = ent_value(ws, list_entry);
  if (carry) {
    partial = 0;
    // Indices are checked here as the walk meets them, so a bad one may be found after earlier
    // offsets were already used.
    for (uint32_t k = 0; k < last; k++) partial += ftinds(k, list, ws) * multiplier(k, ws);
    carry = false;
  }
  const uint32_t off = partial + ftinds(last, list, ws);
  for (uint32_t k = last + 1; k-- > 0;) {
    if (++rec[k].pos < rec[k].count) break;
    rec[k].pos = 0;
    carry = true;
  }
  return off;
}

void xindex_setup(IndexWalk& w, Ws& ws) {
  // 1. An empty result entry; argl over A.
  push_entry(0, 0, 0, ws);
  // The stack grows downward: A's entry lies just above the one pushed, and the index list above
  // A.
  const wsoff a_entry = ws[stktop] + ent::SIZE;
  w.list_entry = a_entry + ent::SIZE;
  xopafx(AM_NOTEST, argl, a_entry, ws);
  const wsoff a = arg_object(argl, ws);
  // 2, 3.
  w.rank = obj_rank(ws, a);
  if (w.rank == 0) ranker(ws);
  build_multiplier(a, ws);
  for (uint32_t k = 0; k < w.rank; k++) w.dims[k] = obj_dim(ws, a, k);
  // 4.
  const wsoff list = find_ws_entry(w.list_entry, ws);
  const uint32_t lrank = obj_rank(ws, list);
  if (lrank > 1) ranker(ws);
  if ((lrank == 0 ? 1 : obj_dim(ws, list, 0)) != w.rank) ranker(ws);
  // 5. The sections, and the result shape.
  const wsoff shape = ws[ndxshape];
  std::array<uint32_t, kMaxRank + 1> counts{};
  w.result_rank = 0;
  if (obj_type(ws, list) != T_NEST) syserr(ws);  // index lists are nested vectors
  for (uint32_t k = 0; k < w.rank; k++) {
    IndexRecord& r = w.rec[k];
    r = IndexRecord{};
    // A zero slot marks an elided section, which takes the whole axis and adds its length to the
    // result shape; an item adds its own shape. For a 4 by 5 array, a 2 by 3 item and an elided
    // section give 2 3 5.
    const uint32_t slot = ws.u32(obj_data(ws, list) + 4 * k);
    if (slot == 0) {
      if (++w.result_rank > kMaxRank) limit_error(ws);
      ws.w32(shape + 4 * (w.result_rank - 1), w.dims[k]);
      r.count = w.dims[k];
    } else {
      const wsoff item = list + slot;
      const uint32_t irank = obj_rank(ws, item);
      if (w.result_rank + irank > kMaxRank) limit_error(ws);
      for (uint32_t i = 0; i < irank; i++) ws.w32(shape + 4 * (w.result_rank + i), obj_dim(ws, item, i));
      w.result_rank += irank;
      r.type = obj_type(ws, item);
      // Kept relative to the list, so it still holds if an allocation moves the list.
      r.dataoff = obj_data(ws, item) - list;
      r.count = uint32_t(obj_count(ws, item));
      // An empty section passes whatever its type, as it holds no index to convert.
      if (r.count != 0 && index_type_refused(r.type)) indxer(ws);
    }
    counts[k] = r.count;
  }
  // 6.
  w.total = shape_count(counts.data(), w.rank, ws);
  w.carry = true;
  w.partial = 0;
}

void xindex_common(Ws& ws) {
  IndexWalk w;
  xindex_setup(w, ws);
  // 7.
  if ((ws.u8(w.list_entry + ent::SIZE) & 0x7f) == SC_ASSIGN) {
    xindex_assign(w, ws);
    return;
  }

  // Reference. 1.
  ws[stktop] += ent::SIZE;
  const uint8_t type = ws.u8(argl + ac::atype);
  if (type == T_NEST) gcol(ws);
  const wsoff zd = oprslt(w.total, 4 * w.result_rank, type, 0, ws);
  std::memmove(ws.p(zd), ws.p(ws[ndxshape]), 4 * w.result_rank);
  const wsoff z = zd + 4 * w.result_rank;  // the result's data
  // Taken after oprslt, which may have moved A.
  const wsoff a = arg_object(argl, ws);
  const wsoff ad = obj_data(ws, a);

  if (w.total != 0) {
    if (obj_count(ws, a) == 0) {
      // 3. Nothing to select from: the first index is out of range.
      for (uint32_t i = 0; i < w.total; i++) w.ftind(ws);
    } else if (w.rank == 1 && w.rec[0].type == T_INT) {
      // 4. A vector indexed by integers.
      const wsoff idx = ent_value(ws, w.list_entry) + w.rec[0].dataoff;
      const uint32_t io = uint32_t(get_qio(ws)), len = w.dims[0];
      const int32_t* ip = reinterpret_cast<const int32_t*>(ws.p(idx));
      auto index = [&](uint32_t i) {
        int32_t raw;
        std::memcpy(&raw, ip + i, 4);
        const uint32_t v = uint32_t(raw) - io;
        if (v >= len) indxer(ws);
        return v;
      };
      switch (type) {
        case T_BOOL: {
          uint32_t word = 0;
          for (uint32_t i = 0; i < w.total; i++) {
            word = word << 1 | get_bit(index(i), ad, ws);
            if (i % 32 == 31) ws.w32(z + 4 * (i / 32), word);
          }
          if (w.total % 32) ws.w32(z + 4 * (w.total / 32), word << (32 - w.total % 32));
          break;
        }
        case T_CHR: {
          uint8_t* out = ws.p(z);
          const uint8_t* in = ws.p(ad);
          for (uint32_t i = 0; i < w.total; i++) out[i] = in[index(i)];
          break;
        }
        case T_FLT: {
          uint8_t* out = ws.p(z);
          const uint8_t* in = ws.p(ad);
          for (uint32_t i = 0; i < w.total; i++) std::memcpy(out + 8 * size_t(i), in + 8 * size_t(index(i)), 8);
          break;
        }
        case T_16: {
          for (uint32_t i = 0; i < w.total; i++) std::memmove(ws.p(z + 16 * i), ws.p(ad + 16 * index(i)), 16);
          break;
        }
        default: {
          uint8_t* out = ws.p(z);
          const uint8_t* in = ws.p(ad);
          for (uint32_t i = 0; i < w.total; i++) std::memcpy(out + 4 * size_t(i), in + 4 * size_t(index(i)), 4);
          break;
        }
      }
    } else if (index_typed(w, z, ad, type, ws)) {
    } else if (type == T_BOOL) {
      // 5. Element by element.
      uint32_t word = 0;
      for (uint32_t i = 0; i < w.total; i++) {
        word = word << 1 | get_bit(w.ftind(ws), ad, ws);
        if (i % 32 == 31) ws.w32(z + 4 * (i / 32), word);
      }
      if (w.total % 32) ws.w32(z + 4 * (w.total / 32), word << (32 - w.total % 32));
    } else {
      // For a nested array this copies only the slot words; copy_left_arrays must follow to deal
      // with the items.
      const uint32_t size = get_inc(type);
      for (uint32_t i = 0; i < w.total; i++)
        std::memmove(ws.p(z + size * i), ws.p(ad + size * w.ftind(ws)), size);
    }
  }
  // 6.
  if (type == T_NEST) copy_left_arrays(ws);
  // 7. The result takes the index list's place.
  const wsoff result = ws[stktop];
  const wsoff a_entry = result + ent::SIZE;
  const uint8_t model = ent_flags(ws, a_entry) & 0x02;
  if (ws.u8(a_entry) & ent::OWNS) mgarb(ent_value(ws, a_entry), ws);
  // The list is released before the result entry is copied over its entry, which would lose the
  // reference to it.
  if (ws.u8(w.list_entry) & ent::OWNS) mgarb(ent_value(ws, w.list_entry), ws);
  std::memmove(ws.p(w.list_entry), ws.p(result), ent::SIZE);
  ws.w8(w.list_entry + ent::flags, uint8_t(ent_flags(ws, w.list_entry) | model));
  // The object must name the entry that now holds it, since the result entry was moved.
  set_owner(ws, ent_value(ws, w.list_entry), w.list_entry, OWN_STACK);
  ws[stktop] = w.list_entry;
}

int do_xindex(Ws& ws) {
  xindex_common(ws);
  return PS_BIND;
}

void ftvale(uint32_t i, wsoff data, uint8_t type, Ws& ws) {
  switch (type) {
    case T_BOOL: store80(ws, regZ, get_bit(i, data, ws) ? _one : flt80{}); break;
    case T_INT: store80(ws, regZ, intflt(ws.i32(data + 4 * i))); break;
    case T_FLT: store80(ws, regZ, fltdbl(ws.at<double>(data + 8 * i))); break;
    case T_CHR:
      // The whole register is cleared first, so that nothing of an earlier value remains beside
      // the one byte written; the nested case does the same for its slot word.
      store80(ws, regZ, flt80{});
      ws.w8(regZ, ws.u8(data + i));
      break;
    case T_NEST:
      store80(ws, regZ, flt80{});
      ws.w32(regZ, ws.u32(data + 4 * i));
      break;
    default: syserr(ws);
  }
}

void ftval(uint32_t i, Ws& ws) {
  const wsoff a = arg_object(argl, ws);
  const uint8_t type = ws.u8(argl + ac::atype);
  ws.w8(argz + ac::atype, type);
  ftvale(i, obj_data(ws, a), type, ws);
}

wsoff ptval(uint32_t i, uint32_t& byteoff, Ws& ws) {
  const uint8_t type = ws.u8(argl + ac::atype);
  // A boolean gives the offset of the word that holds its bit: element 37 lies in the word at byte
  // 4.
  byteoff = type == T_BOOL ? 4 * (i / 32) : i * get_inc(type);
  return obj_data(ws, arg_object(argl, ws));
}

uint32_t clrste(uint32_t count, Ws& ws) {
  uint32_t last = 0;
  for (uint32_t i = 0; i < count; i++) {
    const wsoff e = ws[stktop];
    // The value returned is that of the last entry popped and, if the entry owned it, has already
    // been released by then.
    last = ent_value(ws, e);
    if ((ws.u8(e) & ent::OWNS) && last != 0) mgarb(last, ws);
    ws[stktop] = e + ent::SIZE;
  }
  return last;
}

wsoff create_index_nest(uint64_t extra, Ws& ws) {
  ws[stktop] += ent::SIZE;
  const wsoff l = arg_object(argl, ws);
  const uint32_t r4 = obj_r4(ws, l);
  const uint32_t n = uint32_t(obj_count(ws, l));
  const wsoff dims = oprslt(n, r4, T_NEST, extra, ws);
  const wsoff src = arg_object(argl, ws);
  std::memmove(ws.p(dims), ws.p(src + obj::dims), r4);
  // Zero marks a slot as still empty, the test by which xinda_simp_left and xinda_nest_left find
  // the places left to fill.
  std::memset(ws.p(dims + r4), 0, 4 * size_t(n));
  return dims - obj::dims;
}

}  // namespace zolt
