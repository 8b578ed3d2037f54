// Kernel test harness.
#include "support/testkit.h"

#include <cstring>
#include <sstream>

#include "host/host_services.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/wsobj.h"
#include "interp/workspace/supervisor.h"

namespace zolt::test {

using namespace wsf;

// The hooks capture this object's address, so it must stay in place while they can be called. They
// are set before the image is cleared, so that output or a system error during clearing already
// reaches this harness. A system error leaves the kernel as a SysErrorSeen exception, after being
// counted.
Workspace::Workspace(uint32_t size) : block_(std::make_unique<WsBlock>(size)) {
  install_host_services();
  task().hooks.csend = [this](uint8_t c) { output.push_back(char(c)); };
  task().syser_hook = [this](Ws&) {
    ++syserrs;
    throw SysErrorSeen{};
  };
  set_current_ws(&ws());
  clear_ws_image(ws());
}

// Another workspace may have become current since; it is then left in place.
Workspace::~Workspace() {
  if (current_ws() == &ws()) set_current_ws(nullptr);
}

namespace {

// oprslt returns the offset of the dimensions, so obj::dims is subtracted to give the object's own
// offset, which obj_data and the readers take. The caller must keep count equal to the product of
// the shape.
wsoff make(Ws& ws, uint8_t type, uint64_t count, const std::vector<uint32_t>& shape) {
  wsoff dims = oprslt(int64_t(count), uint32_t(4 * shape.size()), type, 0, ws);
  for (size_t i = 0; i < shape.size(); i++) ws.w32(dims + 4 * i, shape[i]);
  return dims - obj::dims;
}

// An empty shape stands for a vector of n elements, so a scalar cannot be asked for this way;
// make_int_scalar calls make directly.
std::vector<uint32_t> vec_shape(size_t n, std::vector<uint32_t> shape) {
  if (shape.empty()) shape = {uint32_t(n)};
  return shape;
}

}  // namespace

// Elements are packed 32 to a word, the first in the highest bit: 1 0 1 gives 0xA0000000. The
// unused low bits of the last word are zero, and 33 elements take two words.
wsoff make_bool(Ws& ws, const std::vector<int>& bits, std::vector<uint32_t> shape) {
  shape = vec_shape(bits.size(), shape);
  wsoff o = make(ws, T_BOOL, bits.size(), shape);
  wsoff d = obj_data(ws, o);
  for (size_t w = 0; w < (bits.size() + 31) / 32; w++) {
    uint32_t word = 0;
    for (size_t b = 0; b < 32 && 32 * w + b < bits.size(); b++)
      if (bits[32 * w + b]) word |= 0x80000000u >> b;
    ws.w32(d + 4 * w, word);
  }
  return o;
}

wsoff make_int(Ws& ws, const std::vector<int32_t>& v, std::vector<uint32_t> shape) {
  shape = vec_shape(v.size(), shape);
  wsoff o = make(ws, T_INT, v.size(), shape);
  wsoff d = obj_data(ws, o);
  for (size_t i = 0; i < v.size(); i++) ws.at<int32_t>(d + 4 * i) = v[i];
  return o;
}

wsoff make_flt(Ws& ws, const std::vector<double>& v, std::vector<uint32_t> shape) {
  shape = vec_shape(v.size(), shape);
  wsoff o = make(ws, T_FLT, v.size(), shape);
  wsoff d = obj_data(ws, o);
  for (size_t i = 0; i < v.size(); i++) ws.at<double>(d + 8 * i) = v[i];
  return o;
}

wsoff make_chr(Ws& ws, const std::string& s, std::vector<uint32_t> shape) {
  shape = vec_shape(s.size(), shape);
  wsoff o = make(ws, T_CHR, s.size(), shape);
  std::memcpy(ws.p(obj_data(ws, o)), s.data(), s.size());
  return o;
}

wsoff make_t16(Ws& ws, uint32_t count) {
  wsoff o = make(ws, T_16, count, {count});
  std::memset(ws.p(obj_data(ws, o)), 0xab, 16 * uint64_t(count));
  return o;
}

// The object is requested with one dimension word, which holds the count; the origin goes in the
// word right after it.
wsoff make_prog(Ws& ws, uint32_t count, int32_t origin) {
  wsoff dims = oprslt(1, 4, T_PROG, 0, ws);
  ws.w32(dims, count);
  ws.at<int32_t>(dims + 4) = origin;
  return dims - obj::dims;
}

wsoff make_int_scalar(Ws& ws, int32_t v) {
  wsoff o = make(ws, T_INT, 1, {});
  ws.at<int32_t>(obj_data(ws, o)) = v;
  return o;
}

// The element count is the product of the dimensions, starting from 1, so a scalar yields one
// element and a zero dimension none. Element 33 is read from word 1, shifted right by 30.
std::vector<int> read_bools(const Ws& ws, wsoff o) {
  uint32_t n = 1;
  for (uint32_t i = 0; i < obj_rank(ws, o); i++) n *= obj_dim(ws, o, i);
  std::vector<int> r;
  wsoff d = obj_data(ws, o);
  for (uint32_t i = 0; i < n; i++) r.push_back((ws.u32(d + 4 * (i / 32)) >> (31 - i % 32)) & 1);
  return r;
}

std::vector<int32_t> read_ints(const Ws& ws, wsoff o) {
  uint32_t n = 1;
  for (uint32_t i = 0; i < obj_rank(ws, o); i++) n *= obj_dim(ws, o, i);
  std::vector<int32_t> r;
  wsoff d = obj_data(ws, o);
  for (uint32_t i = 0; i < n; i++) r.push_back(ws.i32(d + 4 * i));
  return r;
}

// The heap begins 4 bytes past the symbol table of 16 bytes per symbol: 100 symbols put it at
// usersyms + 1604.
wsoff heap_start(const Ws& ws) { return usersyms + 16u * ws[nsyms] + 4; }

// Walks the objects from the heap's start to its top and returns a description of the first broken
// rule, or an empty string when all hold.
std::string verify_heap(const Ws& ws) {
  std::ostringstream err;
  const wsoff top = ws[heaptop];
  if (top > ws[stktop]) {
    err << "heap top " << top << " above stack top " << ws[stktop];
    return err.str();
  }
  uint64_t freebytes = 0;
  wsoff firstfree = 0;
  wsoff o = heap_start(ws);
  while (o < top) {
    uint32_t size = obj_size(ws, o);
    // The size leads to the next object, so the walk cannot go on past a bad one. The sum is made
    // in 64 bits, so that a huge size cannot wrap round and pass.
    if (size < 8 || (size & 3) || uint64_t(o) + size + 4 > top) {
      err << "object at " << o << " has bad size " << size;
      return err.str();
    }
    uint8_t st = obj_state(ws, o);
    if (st & obj::FREE) {
      freebytes += size + 4;
      if (firstfree == 0) firstfree = o;
    } else {
      uint8_t kind = st & obj::KIND_MASK;
      if (kind != OWN_WORD && kind != OWN_STACK && kind != OWN_SYM && kind != OWN_OBJ) {
        err << "object at " << o << " has owner kind " << int(kind);
        return err.str();
      }
      // Ownership is a two-way link: the slot that the object names as its owner must hold this
      // object's offset.
      wsoff slot = owner_slot(obj_owner(ws, o), kind);
      if (ws.u32(slot) != o) {
        err << "object at " << o << ": slot " << slot << " holds " << ws.u32(slot);
        return err.str();
      }
    }
    o += size + 4;
  }
  // The size check keeps the walk from overshooting, so this is reached only when the heap top
  // lies below the heap's start.
  if (o != top) {
    err << "objects end at " << o << ", heap top is " << top;
    return err.str();
  }
  // The garbage count includes the 4 bytes beyond each free object's size: free sizes 12 and 20
  // make 40.
  if (freebytes != ws[garbage]) {
    err << "free bytes " << freebytes << " but garbage " << ws[garbage];
    return err.str();
  }
  // lowfree may lie below the first free object but not above it; with nothing free, its value is
  // not checked.
  if (freebytes != 0 && (ws[lowfree] == 0 || ws[lowfree] > firstfree)) {
    err << "lowfree " << ws[lowfree] << " above the first free object " << firstfree;
    return err.str();
  }
  return "";
}

// Capitals map to 97 to 122 and small letters to 225 to 250, so "Ab_" becomes 97, 226, 70; other
// bytes pass unchanged.
std::basic_string<uint8_t> internal(const std::string& ascii) {
  std::basic_string<uint8_t> r;
  for (char ch : ascii) {
    uint8_t c = uint8_t(ch);
    if (c >= 'A' && c <= 'Z')
      r.push_back(uint8_t(c - 'A' + 97));
    else if (c >= 'a' && c <= 'z')
      r.push_back(uint8_t(c - 'a' + 225));
    else if (c == '_')
      r.push_back(70);
    else
      r.push_back(c);
  }
  return r;
}

}  // namespace zolt::test
