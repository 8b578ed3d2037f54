// Selective specification through pick and first: a sub-array of the target
// replaced whole in a copy of the target, and the pick shortcut that stores
// `(I⊃name)←V` without a model, in place where the types allow.
#include <cstring>

#include "interp/kernel/argument.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/structural/indexed_assign.h"
#include "interp/structural/nested_result.h"
#include "interp/structural/selspec.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint32_t kRoom = 100;  // free bytes each copied piece leaves below the stack

bool numeric(uint8_t t) { return t == T_BOOL || t == T_INT || t == T_FLT; }

// The copy of pick_copy_array.
class PickCopy {
 public:
  PickCopy(PickChoice mode, int64_t target, Ws& ws) : ws_(ws), mode_(mode), target_(target) {}

  void run() {
    gcol(ws_);
    nest_reset(ws_);
    if (target_ == 0) {
      // The whole array is replaced.
      const uint32_t size = obj_size(ws_, arg_object(argr, ws_));
      const wsoff e = push_entry(0, 0, 0, ws_);
      const wsoff o = getspc(size - 8, ws_);
      std::memmove(ws_.p(o + 8), ws_.p(arg_object(argr, ws_) + 8), size - 8);
      set_entry(ws_, e, ent::OWNS | SC_VALUE, 0, o);
      set_owner(ws_, o, e, OWN_STACK);
      return;
    }
    const uint32_t n = uint32_t(obj_count(ws_, arg_object(argl, ws_)));
    const uint32_t r4 = obj_r4(ws_, arg_object(argl, ws_));
    const wsoff dims = oprslt(n, r4, T_NEST, 0, ws_);
    const wsoff rslot = ws_.u32(argz + ac::aslot);
    const wsoff res = dims - obj::dims;
    top_ = arg_object(argl, ws_);
    std::memmove(ws_.p(dims), ws_.p(top_ + obj::dims), r4);
    counter_ = 0;
    bool examine;
    {
      NestArea area(res, ws_);
      examine = copy_items(top_, res, n, dims + r4);
      area.close();
    }
    if (examine) {
      const uint8_t t = check_simple(n, dims + r4, res, ws_);
      ws_.w32(argz + ac::aslot, rslot);
      if (t != T_NEST) copy_sub_simple(t, rslot, ws_);
    }
  }

 private:
  static constexpr int kReplaced = -1, kScalarPut = -2, kExamined = -3;

  wsoff alloc(uint64_t size) {
    const wsoff o = ws_[nestlo];
    if (uint64_t(o) + size + kRoom > ws_[nesthi]) xwsfll(ws_);
    ws_[nestlo] = uint32_t(o + size);
    return o;
  }

  wsoff whole(wsoff x) {
    const uint32_t size = obj_size(ws_, x);
    const wsoff o = alloc(size);
    std::memmove(ws_.p(o), ws_.p(x), size);
    ws_.w8(o + obj::state, 0);
    return o;
  }

  // pick_copy_hit: the replacement in the sub-array's place.
  wsoff hit() {
    const wsoff v = arg_object(argr, ws_);
    state_ = obj_rank(ws_, v) == 0 ? kScalarPut : kReplaced;
    return whole(v);
  }

  bool chosen(wsoff x) {
    if (mode_ == PickChoice::Sequence) return ++counter_ == target_;
    return int64_t(x - top_) == target_;
  }

  // The items of x copied, their offsets in the slots of the copy o; true
  // when a scalar took the place of one of them.
  bool copy_items(wsoff x, wsoff o, uint32_t n, wsoff slots) {
    bool examine = false;
    for (uint32_t i = 0; i < n; i++) {
      const wsoff item = copy(nested_item(ws_, x, i));
      ws_.w32(slots + 4 * i, item - o);
      if (state_ == kScalarPut) {
        state_ = kExamined;
        examine = true;
      }
    }
    return examine;
  }

  wsoff copy(wsoff x) {
    NestLevel level(ws_);
    if (chosen(x)) return hit();
    const uint32_t n = uint32_t(obj_count(ws_, x));
    // Simple or empty: copied whole (a prototype holds no counted array).
    if (obj_type(ws_, x) != T_NEST || n == 0) return whole(x);
    const uint32_t r4 = obj_r4(ws_, x);
    const wsoff o = alloc(obj::dims + r4 + 4 * uint64_t(n));
    std::memmove(ws_.p(o), ws_.p(x), obj::dims + r4);
    ws_.w8(o + obj::state, 0);
    const wsoff slots = o + obj::dims + r4;
    const bool examine = copy_items(x, o, n, slots);
    ws_.w32(o + obj::size, ws_[nestlo] - o);
    if (examine) {
      const uint8_t t = check_simple(n, slots, o, ws_);
      if (t != T_NEST) {
        ws_.w32(argz + ac::aown, o);
        copy_sub_simple(t, argz + ac::aown, ws_);
      }
    }
    return o;
  }

  Ws& ws_;
  PickChoice mode_;
  int64_t target_;
  int64_t counter_ = -1;
  int state_ = 0;
  wsoff top_ = 0;
};

// Element i of simple data of type `from` as a double.
double element(uint8_t from, wsoff data, uint32_t i, const Ws& ws) {
  switch (from) {
    case T_BOOL: return get_bit(i, data, ws);
    case T_INT: return ws.i32(data + 4 * i);
    default: return ws.at<double>(data + 8 * i);
  }
}

// Element i of simple data as a scalar item at z; returns its end.
wsoff scalar_item(uint8_t type, wsoff data, uint32_t i, wsoff z, Ws& ws) {
  const uint32_t size = type == T_FLT ? 20 : 16;
  ws.w32(z + obj::state, 0);
  ws.w32(z + obj::size, size);
  ws.w8(z + obj::type, type);
  ws.w8(z + obj::type + 1, 0);
  ws.w16(z + obj::rank4, 0);
  ws.w32(z + obj::dims, 0);
  if (type == T_BOOL)
    ws.w32(z + obj::dims, get_bit(i, data, ws) << 31);
  else
    std::memmove(ws.p(z + obj::dims), ws.p(data + i * get_inc(type)), get_inc(type));
  return z + size;
}

// A new K (on a new stack entry) holding V at element `at`: of V's wider
// numeric type, of V's type when K has one element, or nested.
void rebuilt_k(wsoff koff, uint32_t at, Ws& ws) {
  auto K = [&ws, koff] { return arg_object(argl, ws) + koff; };
  auto V = [&ws] { return arg_object(argr, ws); };
  const uint8_t kt = obj_type(ws, K()), vt = obj_type(ws, V());
  const uint32_t n = uint32_t(obj_count(ws, K()));
  const uint32_t r4 = obj_r4(ws, K());
  const bool vscalar = obj_rank(ws, V()) == 0 && vt != T_NEST;
  if (vscalar && (n == 1 || (numeric(vt) && numeric(kt)))) {
    const wsoff dims = oprslt(n, r4, vt, 0, ws);
    std::memmove(ws.p(dims), ws.p(K() + obj::dims), r4);
    const wsoff z = dims + r4, kd = obj_data(ws, K()), vd = obj_data(ws, V());
    if (vt == T_BOOL) std::memset(ws.p(z), 0, 4 * ((size_t(n) + 31) / 32));
    for (uint32_t i = 0; i < n; i++) {
      if (i == at) {
        if (vt == T_BOOL) {
          if (get_bit(0, vd, ws)) set_bit(i, z, ws);
        } else {
          std::memmove(ws.p(z + i * get_inc(vt)), ws.p(vd), get_inc(vt));
        }
        continue;
      }
      const double x = element(kt, kd, i, ws);
      if (vt == T_INT) ws.w32(z + 4 * i, uint32_t(int32_t(x)));
      if (vt == T_FLT) ws.at<double>(z + 8 * i) = x;
    }
    return;
  }
  // Nested: the other elements as scalar items, V whole at `at`.
  const uint64_t extra = uint64_t(n) * 20 + obj_size(ws, V());
  const wsoff dims = oprslt(n, r4, T_NEST, extra, ws);
  const wsoff res = dims - obj::dims;
  std::memmove(ws.p(dims), ws.p(K() + obj::dims), r4);
  const wsoff slots = dims + r4, kd = obj_data(ws, K());
  wsoff end = slots + 4 * n;
  for (uint32_t i = 0; i < n; i++) {
    ws.w32(slots + 4 * i, end - res);
    if (i != at) {
      end = scalar_item(kt, kd, i, end, ws);
      continue;
    }
    const uint32_t size = obj_size(ws, V());
    std::memmove(ws.p(end), ws.p(V()), size);
    ws.w8(end + obj::state, 0);
    end += size;
  }
  ws.w32(res + obj::size, end - res);
  ws[heaptop] = end + 4;
}

// Whether the nested array k would hold only simple scalars of one kind
// (all characters or all numbers) with the scalar v as its item `at`.
bool simple_after(wsoff k, uint32_t at, wsoff v, const Ws& ws) {
  const bool chr = obj_type(ws, v) == T_CHR;
  const uint64_t n = obj_count(ws, k);
  for (uint64_t i = 0; i < n; i++) {
    if (i == at) continue;
    const wsoff item = nested_item(ws, k, i);
    const uint8_t t = obj_type(ws, item);
    if (!is_simple_scalar(ws, item) || (t == T_CHR) != chr || !(t == T_CHR || numeric(t))) return false;
  }
  return true;
}

}  // namespace

void pick_copy_array(PickChoice mode, int64_t target, Ws& ws) { PickCopy(mode, target, ws).run(); }

int pick_selasgn_optim(wsoff k, uint32_t byteoff, uint32_t bit, uint32_t koff, uint32_t before, Ws& ws) {
  // 1.
  ws[eflags2] &= uint8_t(~(ES_SELSPEC | ES_PICKSHORT));
  const wsoff t_entry = ws[stktop] + 2 * ent::SIZE;
  const wsoff v_entry = ws[stktop] + 4 * ent::SIZE;
  const uint8_t vc = ws.u8(v_entry);
  const bool named = !(vc & ent::OWNS) && ((vc & 0x7f) == SC_VALUE || (vc & 0x7f) == SC_BOUNDLEFT);
  if (named && ent_symref(ws, v_entry) == ent_symref(ws, t_entry)) xfarg(v_entry, ws);
  xopafx(AM_NOTEST, argr, v_entry, ws);
  xopafx(AM_NOTEST, argl, t_entry, ws);
  const wsoff v = arg_object(argr, ws);
  const uint8_t vt = obj_type(ws, v);
  const bool vscalar = obj_rank(ws, v) == 0 && vt != T_NEST;
  bool replaced = false;
  if (k == 0) {
    // An empty path: the whole value.
    pick_copy_array(PickChoice::Address, 0, ws);
    replaced = true;
  } else if (const wsoff kk = arg_object(argl, ws) + koff; obj_type(ws, kk) != T_NEST) {
    // 2. K simple.
    const uint8_t kt = obj_type(ws, kk);
    const wsoff at = obj_data(ws, kk) + byteoff;
    const wsoff vd = obj_data(ws, v);
    if (vscalar && vt == kt) {
      if (kt == T_BOOL) {
        const uint32_t mask = 0x80000000u >> bit;
        ws.w32(at, get_bit(0, vd, ws) ? ws.u32(at) | mask : ws.u32(at) & ~mask);
      } else {
        std::memmove(ws.p(at), ws.p(vd), get_inc(kt));
      }
    } else if (vscalar && numeric(vt) && numeric(kt) && vt < kt) {
      const double x = element(vt, vd, 0, ws);
      if (kt == T_INT)
        ws.w32(at, uint32_t(ftcint(argr, ws)));
      else
        ws.at<double>(at) = x;
    } else {
      rebuilt_k(koff, before, ws);
      if (koff != 0) {
        // 4. The new K takes its place in a copy of the whole value.
        const wsoff fresh = ws[stktop];
        xopafx(AM_NOTEST, argr, fresh, ws);
        pick_copy_array(PickChoice::Address, koff, ws);
        replace_target(ws);
        mgarb(ent_value(ws, fresh), ws);
        ws[stktop] = fresh + ent::SIZE;
      } else {
        replace_target(ws);
      }
    }
  } else {
    // 3. K nested: V over the item when it is about as large, unless K would
    // then hold only simple scalars of one kind: the copy makes it simple.
    const uint32_t slot = ws.u32(obj_data(ws, kk) + byteoff);
    const wsoff item = kk + slot;
    const uint32_t isize = obj_size(ws, item), vsize = obj_size(ws, v);
    if (vsize <= isize && vsize + 16 >= isize && !(vscalar && simple_after(kk, before, v, ws))) {
      std::memmove(ws.p(item), ws.p(v), vsize);
      ws.w8(item + obj::state, 0);
    } else {
      pick_copy_array(PickChoice::Address, koff + slot, ws);
      replaced = true;
    }
  }
  if (replaced) replace_target(ws);
  // 5. The statement ends with V, not displayed.
  for (wsoff e = ws[stktop]; e < v_entry; e += ent::SIZE)
    if ((ws.u8(e) & ent::OWNS) && ent_value(ws, e) != 0) mgarb(ent_value(ws, e), ws);
  ws[stktop] = v_entry;
  ws.w8(v_entry + ent::flags, 1);
  get_token(ws);
  return PS_BIND;
}

}  // namespace zolt
