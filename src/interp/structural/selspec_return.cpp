// Selective specification, its completion: the markers that reached the
// opening parenthesis are checked and V is stored at their positions, in
// the target itself (a flat model) or in the leaf vector of a nested target,
// around which the target is then rebuilt.
#include <cstring>

#include "interp/kernel/argument.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/primdisp.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/opframe.h"
#include "interp/structural/framework.h"
#include "interp/structural/indexed_assign.h"
#include "interp/structural/nested_result.h"
#include "interp/structural/selspec.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t kEnlistToken = 2 * 69 + 1;  // ∊
constexpr uint32_t kRoom = 100;  // free bytes each rebuilt piece leaves below the stack

// The entries under the frame F: the target's name, the arrow, V.
wsoff target_entry(wsoff F) { return F + opf::SIZE; }
wsoff value_entry(wsoff F) { return F + opf::SIZE + 2 * ent::SIZE; }
// The marker array, on the frame's link just above it.
wsoff markers_entry(wsoff F) { return F - ent::SIZE; }

// Step 11: the statement ends with V as its value, not displayed; every
// entry above V (result, frame, target, arrow) goes.
int finish(wsoff F, Ws& ws) {
  const wsoff v = value_entry(F);
  for (wsoff e = ws[stktop]; e < v; e += ent::SIZE)
    if ((ws.u8(e) & ent::OWNS) && ent_value(ws, e) != 0) mgarb(ent_value(ws, e), ws);
  ws[stktop] = v;
  ws.w8(v + ent::flags, 1);
  ws[ssflags] &= uint8_t(~(SS_NESTED | SS_ENCLOSED));
  ws[eflags2] &= uint8_t(~ES_PICKED);
  get_token(ws);
  return PS_BIND;
}

// V as the value to store: a private copy when it names the target (its
// elements would change under the store), enclosed when a picked element
// receives it whole.
void set_up_value(wsoff F, Ws& ws) {
  const wsoff v = value_entry(F);
  const uint8_t c = ws.u8(v);
  const bool named = !(c & ent::OWNS) && ((c & 0x7f) == SC_VALUE || (c & 0x7f) == SC_BOUNDLEFT);
  if (named && ent_symref(ws, v) == ent_symref(ws, target_entry(F))) xfarg(v, ws);
  xopafx(AM_NOTEST, argr, v, ws);
  if ((ws[eflags2] & ES_PICKED) && obj_rank(ws, arg_object(argr, ws)) != 0) {
    // A nested scalar holding a copy of V, owned by its own entry.
    const uint32_t size = obj_size(ws, arg_object(argr, ws));
    const wsoff dims = oprslt(1, 0, T_NEST, size, ws);
    const wsoff item = dims + 4;
    std::memmove(ws.p(item), ws.p(find_ws_entry(v, ws)), size);
    ws.w8(item + obj::state, 0);
    ws.w32(dims, item - (dims - obj::dims));
    ws[ssflags] |= SS_ENCLOSED;
    xopafx(AM_NOTEST, argr, ws[stktop], ws);
  }
}

// Rebuilding the target around the leaf vector: the leaves are taken in
// order, each sub-array keeping its shape and nesting.
class Rebuild {
 public:
  Rebuild(wsoff leaf_entry, Ws& ws) : ws_(ws), leaf_entry_(leaf_entry) {}

  // The rebuilt target, owned by a new stack entry.
  void run(wsoff target_slot) {
    gcol(ws_);
    nest_reset(ws_);
    const wsoff x0 = ws_.u32(target_slot);
    const uint32_t n = uint32_t(obj_count(ws_, x0));
    const uint32_t r4 = obj_r4(ws_, x0);
    const wsoff dims = oprslt(n, r4, T_NEST, 0, ws_);
    const wsoff rslot = ws_.u32(argz + ac::aslot);
    const wsoff res = dims - obj::dims;
    const wsoff x = ws_.u32(target_slot);
    std::memmove(ws_.p(dims), ws_.p(x + obj::dims), r4);
    leaf_ = ent_value(ws_, leaf_entry_);
    const bool deep = has_deep_item(x);
    {
      NestArea area(res, ws_);
      for (uint32_t i = 0; i < n; i++) {
        const wsoff item = deep ? build(nested_item(ws_, x, i)) : leaf_scalar();
        ws_.w32(dims + r4 + 4 * i, item - res);
      }
      area.close();
    }
    if (!deep) {
      // Only simple scalars below the top: simple when they are of one kind.
      const uint8_t t = check_simple(n, dims + r4, res, ws_);
      ws_.w32(argz + ac::aslot, rslot);
      if (t != T_NEST) copy_sub_simple(t, rslot, ws_);
    }
  }

 private:
  bool has_deep_item(wsoff x) const {
    if (obj_type(ws_, x) != T_NEST) return false;
    const uint64_t n = obj_count(ws_, x);
    for (uint64_t i = 0; i < n; i++)
      if (!is_simple_scalar(ws_, nested_item(ws_, x, i))) return true;
    return false;
  }

  wsoff alloc(uint64_t size) {
    const wsoff o = ws_[nestlo];
    if (uint64_t(o) + size + kRoom > ws_[nesthi]) xwsfll(ws_);
    ws_[nestlo] = uint32_t(o + size);
    return o;
  }

  void header(wsoff o, uint32_t size, uint8_t type, uint32_t r4) {
    ws_.w32(o + obj::state, 0);
    ws_.w32(o + obj::size, size);
    ws_.w8(o + obj::type, type);
    ws_.w8(o + obj::type + 1, 0);
    ws_.w16(o + obj::rank4, uint16_t(r4));
  }

  // The next leaf as an item: a copy of the leaf vector's item, or a scalar
  // of the leaf vector's simple type.
  wsoff leaf_scalar() {
    const uint8_t lt = obj_type(ws_, leaf_);
    const uint32_t i = next_++;
    if (lt == T_NEST) {
      const wsoff item = nested_item(ws_, leaf_, i);
      const uint32_t size = obj_size(ws_, item);
      const wsoff o = alloc(size);
      std::memmove(ws_.p(o), ws_.p(item), size);
      ws_.w8(o + obj::state, 0);
      return o;
    }
    const uint32_t inc = get_inc(lt);
    const uint32_t size = (obj::dims + inc + 3) & ~3u;
    const wsoff o = alloc(size);
    header(o, size, lt, 0);
    ws_.w32(o + obj::dims, 0);
    const wsoff d = obj_data(ws_, leaf_);
    if (lt == T_BOOL)
      ws_.w32(o + obj::dims, get_bit(i, d, ws_) << 31);
    else
      std::memmove(ws_.p(o + obj::dims), ws_.p(d + i * inc), inc);
    return o;
  }

  // The sub-array x rebuilt at the area's end (rebuild_array).
  wsoff build(wsoff x) {
    NestLevel level(ws_);
    const uint32_t n = uint32_t(obj_count(ws_, x));
    const uint32_t r4 = obj_r4(ws_, x);
    // 1. An empty array holds no leaves: copied whole.
    if (n == 0) {
      const uint32_t size = obj_size(ws_, x);
      const wsoff o = alloc(size);
      std::memmove(ws_.p(o), ws_.p(x), size);
      ws_.w8(o + obj::state, 0);
      return o;
    }
    // 2. Items that are arrays: each rebuilt in turn.
    const uint8_t lt = obj_type(ws_, leaf_);
    const bool deep = has_deep_item(x);
    if (deep || lt == T_NEST) {
      const wsoff o = alloc(obj::dims + r4 + 4 * uint64_t(n));
      header(o, 0, T_NEST, r4);
      std::memmove(ws_.p(o + obj::dims), ws_.p(x + obj::dims), r4);
      const wsoff slots = o + obj::dims + r4;
      for (uint32_t i = 0; i < n; i++) {
        const wsoff item = deep ? build(nested_item(ws_, x, i)) : leaf_scalar();
        ws_.w32(slots + 4 * i, item - o);
      }
      ws_.w32(o + obj::size, ws_[nestlo] - o);
      if (!deep) {
        // 3. Leaves that mix characters and numbers: simple when these are of one kind.
        const uint8_t t = check_simple(n, slots, o, ws_);
        if (t != T_NEST) {
          ws_.w32(argz + ac::aown, o);
          copy_sub_simple(t, argz + ac::aown, ws_);
        }
      }
      return o;
    }
    // 3. The next n leaves as an array of the leaf vector's type.
    const uint64_t data = lt == T_BOOL ? 4 * ((uint64_t(n) + 31) / 32) : uint64_t(n) * get_inc(lt);
    const uint32_t size = uint32_t((obj::dims + r4 + data + 3) & ~uint64_t(3));
    const wsoff o = alloc(size);
    header(o, size, lt, r4);
    std::memmove(ws_.p(o + obj::dims), ws_.p(x + obj::dims), r4);
    const wsoff z = o + obj::dims + r4;
    std::memset(ws_.p(z), 0, size - obj::dims - r4);
    const wsoff d = obj_data(ws_, leaf_);
    if (lt == T_BOOL)
      copy_bits(d, next_, z, 0, n, ws_);
    else
      std::memmove(ws_.p(z), ws_.p(d + uint64_t(next_) * get_inc(lt)), data);
    next_ += n;
    return o;
  }

  Ws& ws_;
  wsoff leaf_entry_;
  wsoff leaf_ = 0;
  uint32_t next_ = 0;
};

}  // namespace

int sel_asgn_return(Ws& ws) {
  // 1.
  ws[eflags2] &= uint8_t(~ES_SELSPEC);
  const wsoff F = stack_op_result(ws);
  const wsoff r_entry = ws[stktop];
  // 2. Pick or first took a sub-array of a nested model: V replaces it whole.
  if ((ws[eflags2] & ES_PICKED) && ws[pickitem] >= 0) {
    xopafx(AM_NOTEST, argr, value_entry(F), ws);
    xopafx(AM_NOTEST, argl, target_entry(F), ws);
    pick_copy_array(PickChoice::Sequence, ws[pickitem], ws);
    replace_target(ws);
    return finish(F, ws);
  }
  // 3. The value must be built from the model.
  const uint8_t rf = ent_flags(ws, r_entry);
  if (!(rf & kModelMark)) domner(ws);
  ws.w8(r_entry + ent::flags, uint8_t(rf & ~kModelMark));
  // 4. No element: nothing is assigned.
  const wsoff r = ent_value(ws, r_entry);
  const uint32_t count = uint32_t(obj_count(ws, r));
  if (count == 0) return finish(F, ws);
  // 5. Markers only, each naming a position of the target.
  if (obj_type(ws, r) != T_INT) domner(ws);
  const uint32_t n = ws.u32(F + opf::done) & ~kMarker;
  const wsoff d = obj_data(ws, r);
  for (uint32_t i = 0; i < count; i++) {
    const uint32_t m = ws.u32(d + 4 * i);
    if (!(m & kMarker) || (m & ~kMarker) >= n) domner(ws);
  }
  // 6. and 7.
  set_up_value(F, ws);
  if (!(ws.u8(argr + ac::aflags) & AF_SINGLE)) {
    const wsoff rr = ent_value(ws, markers_entry(F));
    uint32_t s[kMaxRank + 1];
    const uint32_t rank = obj_rank(ws, rr);
    for (uint32_t k = 0; k < rank; k++) s[k] = obj_dim(ws, rr, k);
    check_assign_shape(s, rank, ws);
  }
  // 8. A nested model names leaves: the store goes into the target's enlist.
  if (ws[ssflags] & SS_NESTED) {
    ws.w32(F + opf::code, OC_ENLIST);
    stack_table_ptr(F, ws);
    const wsoff t = target_entry(F);
    push_entry(ws.u8(t), 0, ent_value(ws, t), ws);
    const wsoff fn = push_entry(SC_PRIM, 0, 0, ws);
    ws.w8(fn + ent::value + 1, kEnlistToken);
    return xmnop_common(0, fn, ws);
  }
  // 9. and 10. A flat model names elements (or items) of the target.
  xopafx(AM_NOTEST, argl, target_entry(F), ws);
  IndexWalk w;
  w.total = count;
  w.marker_entry = markers_entry(F);
  store_elements(w, ws);
  // 11.
  return finish(F, ws);
}

int make_enlist_return(Ws& ws) {
  // 1. and 2. The leaf vector is the store's target.
  const wsoff F = stack_op_result(ws);
  const wsoff leaf = ws[stktop];
  const wsoff v = (ws[ssflags] & SS_ENCLOSED) ? leaf + ent::SIZE : value_entry(F);
  xopafx(AM_NOTEST, argr, v, ws);
  xopafx(AM_NOTEST, argl, leaf, ws);
  // 3.
  IndexWalk w;
  w.total = uint32_t(obj_count(ws, ent_value(ws, markers_entry(F))));
  w.marker_entry = markers_entry(F);
  store_elements(w, ws);
  // 4. The target rebuilt around the leaves becomes the variable's value.
  xopafx(AM_NOTEST, argl, target_entry(F), ws);
  Rebuild(leaf, ws).run(ws.u32(argl + ac::aslot));
  replace_target(ws);
  return finish(F, ws);
}

}  // namespace zolt
