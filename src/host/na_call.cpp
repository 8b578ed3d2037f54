// ⎕NA call execution: arguments converted and placed, the library loaded,
// the routine called through libffi, the result and outputs built.
#include "host/na_call.h"

#include <ffi.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/arg_helpers.h"
#include "host/library_loading.h"
#include "host/na_decl.h"
#include "host/na_image.h"
#include "host/na_plan.h"
#include "host/task_vars.h"
#include "host/translate.h"
#include "host/utf8.h"
#include "interp/sysfn/unicode_table.h"

namespace zolt {

using namespace na;

namespace {

constexpr int kWanted = 7, kWantedChar = 11;  // get_nth_arg: a number, a character
constexpr int kMaxArgs = 16;
constexpr int kMaxWords = 16;  // argument words; an F8 by value takes two
static_assert(sizeof(NaPlan::types) / sizeof(ffi_type*) == kMaxWords);

template <class T>
void put(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

uint8_t type_of(const uint8_t* img) { return img[8]; }
uint32_t rank_of(const uint8_t* img) { return uint32_t(img[10] | img[11] << 8) / 4u; }
const uint8_t* data_of(const uint8_t* img) { return img + 12 + 4 * rank_of(img); }

// The number of items of a value: its elements, or a nested value's items.
uint64_t items_of(const uint8_t* value) {
  uint64_t n = 1;
  for (uint32_t k = 0; k < rank_of(value); k++) n *= rd32(value + 12 + 4 * size_t(k));
  return n;
}

bool is_char_type(int t) { return t == PT_C || t == PT_CU || t == PT_W || t == PT_P || t == PT_PU; }
bool is_wide(int t) { return t == PT_U8 || t == PT_I8; }

uint8_t apl_type(int t) {
  if (is_char_type(t)) return kChar;
  return t == PT_F4 || t == PT_F8 ? kFloat : kInt;
}

// Data bytes of the output item of an argument marked > or = with n
// elements: the routine's buffer.
uint64_t output_bytes(int t, uint64_t n) {
  switch (t) {
    case PT_C: case PT_CU: case PT_P: case PT_PU: return (n + 4) & ~uint64_t(3);
    case PT_W: return (2 * n + 5) & ~uint64_t(3);
    case PT_F4: case PT_F8: return 8 * n;
    default: return 4 * n;
  }
}

// Buffer bytes of an input by reference with n elements (count 1 when
// `single`).
uint64_t input_bytes(int t, uint64_t n, bool single) {
  if (single) {
    switch (t) {
      case PT_C: case PT_CU: case PT_P: case PT_PU: return 2;
      case PT_F8: return 8;
      default: return 4;
    }
  }
  switch (t) {
    case PT_C: case PT_CU: case PT_P: case PT_PU: return n + 1;
    case PT_W: return 2 * n + 2;
    case PT_F8: return 8 * n;
    default: return 4 * n;
  }
}

ffi_type* ffi_of(int t) {
  switch (t) {
    case PT_U1: case PT_C: case PT_CU: return &ffi_type_uint8;
    case PT_I1: return &ffi_type_sint8;
    case PT_U2: case PT_W: return &ffi_type_uint16;
    case PT_I2: return &ffi_type_sint16;
    case PT_U4: return &ffi_type_uint32;
    case PT_I4: return &ffi_type_sint32;
    case PT_U8: return &ffi_type_uint64;
    case PT_I8: return &ffi_type_sint64;
    case PT_F4: return &ffi_type_float;
    case PT_F8: return &ffi_type_double;
    default: return &ffi_type_void;
  }
}

// The host's form of a name read from a declaration (font code).
std::string host_name(const std::string& font) {
  std::string out;
  for (char c : font) append_utf8(out, font_to_unicode(uint8_t(c)));
  return out;
}

// An argument's value as the routine receives it.
union Word {
  uint8_t u8;
  int8_t i8;
  uint16_t u16;
  int16_t i16;
  uint32_t u32;
  int32_t i32;
  float f;
  double d;
  void* p;
};

// The host's text of the last failure to load a library or find a routine.
std::string& failure_text() {
  thread_local std::string text;
  return text;
}

// An output to convert after the call.
struct Output {
  int kind;         // its type value, or PT_STRUCT
  uint32_t item;    // its APL item (a structure's nested value) in the area
  int64_t count;    // elements to convert
  uint8_t* buffer;  // what the routine wrote
};

// One call, made from the declaration's plan: the plan's reads stand for
// reading the text, in the same order.
class ExternalCall {
 public:
  ExternalCall(const uint8_t* right, uint8_t* area, int32_t room, NaPlan& plan)
      : right_(right), plan_(plan), head_(plan.head) {
    area_.base = area;
    area_.room = room;
  }
  int run();

 private:
  const NaPlan::Step& next_step();
  int lay_out_result();
  int argument(const NaPlan::Step& s);
  int by_value(const NaArg& a);
  int structure(const NaPlan::Step& s);
  int output_item(int type, int64_t n, uint8_t*& buffer);
  int carve(uint64_t size, uint8_t*& buffer, bool below);
  uint8_t* new_buffer(uint64_t size);
  int array_value(const uint8_t* value, int32_t i, const uint8_t*& item) const;
  int store_single(uint8_t* buf, int type, int32_t i, const uint8_t* value);
  int store_array(uint8_t* buf, int type, const uint8_t* item, uint32_t k, bool all_but_one, bool member);
  void pass(ffi_type* type, Word w, int words);
  int load(void*& routine);
  int take_result(const unsigned char* rv);
  int pointer_result(const void* p);
  void grow_result(uint32_t growth);
  void pack(uint8_t* value);

  const uint8_t* right_;
  NaPlan& plan_;
  const NaHead& head_;
  size_t step_ = 0;  // the plan's next read
  NaArea area_;
  uint8_t error_ = 0;        // an element that could not be read
  bool open_struct_ = false;
  bool taken_whole_ = false;  // an array argument took the right argument whole
  int32_t number_ = 0;       // the next argument's number
  int32_t slot_ = 0;         // the next output's slot
  int words_ = 0;
  uint32_t result_item_ = 0;
  std::vector<Output> outputs_;
  std::vector<std::unique_ptr<uint8_t[]>> buffers_;
  ffi_type* types_[kMaxWords] = {};
  Word values_[kMaxWords] = {};
  int nargs_ = 0;
};

const NaPlan::Step& ExternalCall::next_step() {
  // The plan holds every read up to the end or the first failure, and a
  // call stops there: past it stands only the end.
  static const NaPlan::Step kEnd;
  return step_ < plan_.steps.size() ? plan_.steps[step_++] : kEnd;
}

int ExternalCall::run() {
  // 1.
  if (area_.room < 100) return NA_WSFULL;
  area_.set_used(0);
  if (plan_.head_error != NA_OK) return plan_.head_error;
  // 2.
  if (int rc = lay_out_result()) return rc;
  // 3. to 7.
  for (;;) {
    const NaPlan::Step& s = next_step();
    if (s.more && number_ == kMaxArgs) return NA_LIMIT;
    if (s.rc == kArgEnd) break;
    if (s.rc != kArgRead) return s.rc;
    if (int e = argument(s)) return e;
    ++number_;
  }
  // 8. Each argument takes one item of the right argument (an array one
  // the whole of a simple right argument): more items than there are
  // arguments to take them would be passed to nothing.
  if (open_struct_) return NA_DEFN;
  if (right_ != nullptr && !taken_whole_ && items_of(right_) > uint64_t(number_)) return NA_LENGTH;
  if (error_) return NA_DOMAIN;
  // 9.
  void* routine = nullptr;
  if (int rc = load(routine)) return rc;
  // 10.
  ffi_type* rtype = &ffi_type_void;
  if (head_.pointer_result && head_.result_type != PT_NONE)
    rtype = &ffi_type_pointer;
  else if (head_.result_type != PT_NONE)
    rtype = ffi_of(head_.result_type);
  // The call interface is prepared once for the types a call passes (the
  // declaration decides them).
  if (!plan_.cif_ready || plan_.nargs != nargs_ || plan_.rtype != rtype ||
      !std::equal(types_, types_ + nargs_, plan_.types)) {
    plan_.cif_ready = false;
    std::copy(types_, types_ + nargs_, plan_.types);
    plan_.nargs = nargs_;
    plan_.rtype = rtype;
    if (ffi_prep_cif(&plan_.cif, FFI_DEFAULT_ABI, unsigned(nargs_), rtype, plan_.types) != FFI_OK) return NA_NONCE;
    plan_.cif_ready = true;
  }
  void* avalues[kMaxWords];
  for (int i = 0; i < nargs_; i++) avalues[i] = &values_[i];
  alignas(16) unsigned char rv[32] = {};
  ffi_call(&plan_.cif, FFI_FN(routine), rv, avalues);
  // 11.
  if (head_.result_type != PT_NONE)
    if (int rc = take_result(rv)) return rc;
  // 12.
  for (const Output& o : outputs_) {
    uint8_t* item = area_.base + o.item;
    const int rc = o.kind == PT_STRUCT ? copy_struct_to_nest(item, o.buffer, head_.align)
                                       : copy_and_convert(item, o.buffer, o.count, o.kind);
    if (rc) return rc;
  }
  // 13.
  if (head_.outputs == 0) return return_empty_matrix(area_.base);
  if (area_.nested) pack(area_.base);
  return NA_OK;
}

int ExternalCall::lay_out_result() {
  area_.nested = head_.outputs > 1;
  const int64_t limit = area_.room - 100;
  if (area_.nested) {
    const uint32_t size = 16 + 4 * uint32_t(head_.outputs);
    if (int64_t(size) >= limit) return NA_WSFULL;
    item_header(area_.base, 0, size, kNested, 1, uint32_t(head_.outputs));
    std::memset(area_.base + 16, 0, 4 * size_t(head_.outputs));
  }
  const int t = head_.result_type;
  if (t == PT_NONE) return NA_OK;
  uint64_t size;
  int rank = 0;
  if (!head_.pointer_result) {
    // A 64-bit result becomes an integer or, beyond 32 bits, a float.
    size = t == PT_F4 || t == PT_F8 || is_wide(t) ? 20 : 16;
  } else {
    if (is_wide(t)) return NA_NONCE;
    rank = 1;
    const uint64_t n = head_.result_count < 0 ? 0 : uint64_t(head_.result_count);
    size = 16 + (apl_type(t) == kChar ? round4(n) : apl_type(t) == kFloat ? 8 * n : 4 * n);
  }
  const uint32_t at = area_.nested ? area_.used() : 0;
  if (int64_t(at + size) >= limit) return NA_WSFULL;
  if (area_.nested) wr32(area_.base + 16, at);
  const uint64_t n = head_.result_count < 0 ? 0 : uint64_t(head_.result_count);
  item_header(area_.base + at, 0, uint32_t(size), apl_type(t), rank, uint32_t(n));
  area_.set_used(uint32_t(at + size));
  result_item_ = at;
  slot_ = 1;
  return NA_OK;
}

void ExternalCall::pass(ffi_type* type, Word w, int words) {
  types_[nargs_] = type;
  values_[nargs_] = w;
  ++nargs_;
  words_ += words;
}

uint8_t* ExternalCall::new_buffer(uint64_t size) {
  buffers_.emplace_back(new uint8_t[size]());
  return buffers_.back().get();
}

// A buffer for an input by reference: its size is carved from the end of
// the room (which then rounds down to a multiple of 4). The used part of the
// area must stay below (or, with `below` false, not exceed) the room less
// 100.
int ExternalCall::carve(uint64_t size, uint8_t*& buffer, bool below) {
  area_.room = (area_.room - int64_t(size)) & ~int64_t(3);
  const int64_t limit = area_.room - 100;
  const int64_t used = area_.used();
  if (below ? used >= limit : used > limit) return NA_WSFULL;
  buffer = new_buffer(size);
  return NA_OK;
}

// The output item of an argument marked > or =, with n elements, laid out
// at the end of the result; its buffer holds as many bytes as its data.
int ExternalCall::output_item(int type, int64_t n, uint8_t*& buffer) {
  if (is_wide(type)) return NA_NONCE;
  const uint64_t data = output_bytes(type, uint64_t(n));
  const uint32_t at = area_.nested ? area_.used() : 0;
  if (int64_t(at) + 16 + int64_t(data) > area_.room - 100) return NA_WSFULL;
  if (area_.nested) wr32(area_.base + 16 + 4 * uint32_t(slot_), at);
  ++slot_;
  const uint32_t length = uint32_t(n) + (type == PT_P || type == PT_PU ? 1 : 0);
  item_header(area_.base + at, 0, uint32_t(16 + data), apl_type(type), 1, length);
  area_.set_used(uint32_t(at + 16 + data));
  buffer = new_buffer(data);
  outputs_.push_back({type, at, n, buffer});
  return NA_OK;
}

// Item i of a nested value: of a vector, or (i = 0) of a scalar.
int nested_item(const uint8_t* value, int32_t i, const uint8_t*& item) {
  const uint8_t* slots = data_of(value);
  switch (rank_of(value)) {
    case 1:
      if (uint32_t(i) >= rd32(value + 12)) return NA_LENGTH;
      item = value + rd32(slots + 4 * size_t(i));
      return NA_OK;
    case 0:
      if (i != 0) return NA_RANK;
      item = value + rd32(slots);
      return NA_OK;
    default: return NA_RANK;
  }
}

// The value an array argument (or structure member) number i takes: item i
// of a nested value, or the value whole. It must be a vector.
int ExternalCall::array_value(const uint8_t* value, int32_t i, const uint8_t*& item) const {
  item = value;
  if (type_of(value) == kNested)
    if (int rc = nested_item(value, i, item)) return rc;
  return rank_of(item) == 1 ? NA_OK : NA_RANK;
}

int ExternalCall::store_single(uint8_t* buf, int type, int32_t i, const uint8_t* value) {
  if (type == PT_F4 || type == PT_F8 || is_wide(type)) return NA_NONCE;
  if (value == nullptr) {
    error_ = 1;
    return NA_OK;
  }
  if (is_char_type(type)) {
    const uint8_t c = uint8_t(get_nth_arg(i, value, kWantedChar, error_));
    switch (type) {
      case PT_C: buf[0] = fontout(c); break;
      case PT_CU: buf[0] = c; break;
      case PT_W: put(buf, uint16_t(convert_to_unicode(c))); break;
      default:  // a string of one character
        buf[0] = 1;
        buf[1] = type == PT_P ? fontout(c) : c;
    }
    return NA_OK;
  }
  const int32_t v = get_nth_arg(i, value, kWanted, error_);
  switch (size_of(type)) {
    case 1: buf[0] = uint8_t(v); break;
    case 2: put(buf, uint16_t(v)); break;
    default: put(buf, v); break;
  }
  return NA_OK;
}

// Stores k elements of a vector item. With `all_but_one` (the declared count
// equals k) a string keeps its last place for its terminating zero; a
// structure member's string fills its declared count.
int ExternalCall::store_array(uint8_t* buf, int type, const uint8_t* item, uint32_t k, bool all_but_one,
                              bool member) {
  if (is_wide(type)) return NA_NONCE;
  if (is_char_type(type)) {
    uint32_t m = k;
    if (all_but_one && (!member || type == PT_P || type == PT_PU) && m > 0) --m;
    const bool string = type == PT_P || type == PT_PU;
    if (string) {
      m = std::min<uint32_t>(m, 255);  // what a length byte can count
      *buf++ = uint8_t(m);
    }
    for (uint32_t j = 0; j < m; j++) {
      const uint8_t c = uint8_t(get_nth_arg(int32_t(j), item, kWantedChar, error_));
      switch (type) {
        case PT_C: case PT_P: buf[j] = fontout(c); break;
        case PT_W: put(buf + 2 * size_t(j), uint16_t(convert_to_unicode(c))); break;
        default: buf[j] = c; break;
      }
    }
    if (!string && !(member && all_but_one)) {
      if (type == PT_W)
        put(buf + 2 * size_t(m), uint16_t(0));
      else
        buf[m] = 0;
    }
    return NA_OK;
  }
  const bool ints = type_of(item) == kInt;
  for (uint32_t j = 0; j < k; j++) {
    switch (type) {
      case PT_F4: put(buf + 4 * size_t(j), float(get_nth_float(int32_t(j), item, error_))); break;
      case PT_F8: put(buf + 8 * size_t(j), get_nth_float(int32_t(j), item, error_)); break;
      default: {
        const int32_t v = ints ? int32_t(rd32(data_of(item) + 4 * size_t(j)))
                               : get_nth_arg(int32_t(j), item, kWanted, error_);
        switch (size_of(type)) {
          case 1: buf[j] = uint8_t(v); break;
          case 2: put(buf + 2 * size_t(j), uint16_t(v)); break;
          default: put(buf + 4 * size_t(j), v); break;
        }
      }
    }
  }
  return NA_OK;
}

int ExternalCall::by_value(const NaArg& a) {
  const int t = a.type;
  if (is_wide(t) || t == PT_P || t == PT_PU) return NA_NONCE;
  const int words = t == PT_F8 ? 2 : 1;
  if (words_ + words > kMaxWords) return NA_LIMIT;
  Word w{};
  if (right_ == nullptr) {
    error_ = 1;
  } else if (t == PT_F4 || t == PT_F8) {
    const double d = get_nth_float(number_, right_, error_);
    if (t == PT_F4)
      w.f = float(d);
    else
      w.d = d;
  } else if (is_char_type(t)) {
    const uint8_t c = uint8_t(get_nth_arg(number_, right_, kWantedChar, error_));
    if (t == PT_W)
      w.u16 = uint16_t(convert_to_unicode(c));
    else
      w.u8 = t == PT_C ? fontout(c) : c;
  } else {
    const int32_t v = get_nth_arg(number_, right_, kWanted, error_);
    switch (t) {
      case PT_U1: w.u8 = uint8_t(v); break;
      case PT_I1: w.i8 = int8_t(v); break;
      case PT_U2: w.u16 = uint16_t(v); break;
      case PT_I2: w.i16 = int16_t(v); break;
      case PT_U4: w.u32 = uint32_t(v); break;
      default: w.i32 = v; break;
    }
  }
  pass(ffi_of(t), w, words);
  return NA_OK;
}

int ExternalCall::argument(const NaPlan::Step& s) {
  const NaArg& a = s.arg;
  if (a.type == PT_STRUCT) return structure(s);
  if (a.mark == 0) return by_value(a);
  if (words_ + 1 > kMaxWords) return NA_LIMIT;
  const int t = a.type;
  const bool input = a.mark != '>';
  const bool single = a.count == 1;
  uint8_t* buf = nullptr;

  // The value: element i for a single element, else a vector item.
  const uint8_t* item = nullptr;
  uint32_t k = 0;
  if (input && !single) {
    if (right_ == nullptr) {
      error_ = 1;
    } else {
      if (int rc = array_value(right_, number_, item)) return rc;
      if (item == right_) taken_whole_ = true;
      const uint32_t len = rd32(item + 12);
      k = a.star() ? len : uint32_t(std::min<int64_t>(a.count, len));
    }
  }
  if (a.mark != '<') {
    // An output: its item; an input and output with [*] takes the length
    // of its value.
    const int64_t n = a.star() ? int64_t(k) : a.count;
    if (int rc = output_item(t, n, buf)) return rc;
  } else {
    if (single && (t == PT_F4 || t == PT_F8 || is_wide(t))) return NA_NONCE;
    if (!single && is_wide(t)) return NA_NONCE;
    if (int rc = carve(input_bytes(t, k, single), buf, !single)) return rc;
  }
  if (input) {
    if (single) {
      if (int rc = store_single(buf, t, number_, right_)) return rc;
    } else if (item != nullptr) {
      if (int rc = store_array(buf, t, item, k, !a.star() && a.count == int64_t(k), false)) return rc;
    }
  }
  Word w{};
  w.p = buf;
  pass(&ffi_type_pointer, w, 1);
  return NA_OK;
}

int ExternalCall::structure(const NaPlan::Step& s) {
  const NaArg& a = s.arg;
  if (words_ + 1 > kMaxWords) return NA_LIMIT;
  const bool input = a.mark != '>';
  const uint8_t* value = nullptr;
  if (input) {
    if (right_ == nullptr) {
      error_ = 1;
    } else {
      if (type_of(right_) != kNested) return NA_DOMAIN;
      if (int rc = nested_item(right_, number_, value)) return rc;
    }
  }
  const int mode = head_.align;
  const int32_t members = s.members;
  const int64_t size = s.struct_size;
  if (size < 0 || members == 0) return NA_DEFN;  // a structure has members
  uint8_t* buf;
  if (int rc = carve(uint64_t(size), buf, false)) return rc;
  if (a.mark != '<') {
    uint32_t nest;
    if (int rc = build_returned_nest(area_, slot_++, nest, a.brace, members)) return rc;
    outputs_.push_back({PT_STRUCT, nest, members, buf});
  }
  // The members: an input structure's are stored at their offsets.
  int64_t offset = 0;
  for (int32_t j = 0;; j++) {
    const NaPlan::Step& ms = next_step();
    const NaArg& m = ms.arg;
    const int rc = ms.rc;
    if (rc == kArgClose) break;
    if (rc == kArgEnd) {
      open_struct_ = true;
      break;
    }
    if (rc != kArgRead) return rc;
    offset += align_as_required(offset, m.type, mode);
    const int64_t bytes = m.count * size_of(m.type) + (m.type == PT_P || m.type == PT_PU ? 1 : 0);
    if (offset + bytes > size) return NA_DEFN;
    if (value != nullptr) {
      uint8_t* at = buf + offset;
      if (m.count == 1) {
        if (int e = store_single(at, m.type, j, value)) return e;
      } else {
        const uint8_t* item;
        if (int e = array_value(value, j, item)) return e;
        const uint32_t k = uint32_t(std::min<int64_t>(m.count, rd32(item + 12)));
        if (int e = store_array(at, m.type, item, k, m.count == int64_t(k), true)) return e;
      }
    }
    offset += bytes;
  }
  Word w{};
  w.p = buf;
  pass(&ffi_type_pointer, w, 1);
  return NA_OK;
}

// Loads the library and finds the routine, once for a plan. A library that
// served a call stays loaded while the task lives, and the plan keeps the
// routine.
int ExternalCall::load(void*& routine) {
  if (plan_.routine != nullptr) {
    routine = plan_.routine;
    return NA_OK;
  }
  const std::string lib = host_name(head_.library);
  const std::string name = host_name(head_.routine);
  std::string& why = failure_text();
  last_load_error();  // none left over from before
  // A routine that is missing: the host's text of the lookup.
  const auto no_routine = [&](auto unload, LibHandle h) {
    why = last_load_error();
    unload(h);
    return NA_NO_ROUTINE;
  };
  LibHandle h = nullptr;
  if (lib.find(".bundle") != std::string::npos || lib.find(".framework") != std::string::npos) {
    h = load_bundle(lib.c_str());
    if (h != nullptr) {
      routine = bundle_find_routine(h, name.c_str());
      if (routine == nullptr) return no_routine(unload_bundle, h);
    }
  }
  if (h == nullptr) {
    h = host_load_library(lib.c_str());
    if (h != nullptr) {
      routine = host_find_routine(h, name.c_str());
      if (routine == nullptr) return no_routine(host_unload_library, h);
    } else {
      // The first refusal names the library as it was written.
      why = last_load_error();
    }
  }
  if (h == nullptr) {
    h = cfm_load_library(lib.c_str());
    if (h == nullptr) return NA_NO_LIBRARY;
    why.clear();
    routine = cfm_find_routine(h, name.c_str());
    if (routine == nullptr) return no_routine(cfm_unload_library, h);
  }
  std::vector<void*>& kept = get_server_side_task_vars().libraries.handles;
  if (std::find(kept.begin(), kept.end(), h) != kept.end())
    host_unload_library(h);  // one reference is enough
  else
    kept.push_back(h);
  plan_.routine = routine;
  return NA_OK;
}

int ExternalCall::take_result(const unsigned char* rv) {
  const int t = head_.result_type;
  if (head_.pointer_result) {
    void* p;
    std::memcpy(&p, rv, sizeof p);
    return pointer_result(p);
  }
  uint8_t* item = area_.base + result_item_;
  uint8_t* d = item + 12;
  ffi_arg a;
  std::memcpy(&a, rv, sizeof a);
  switch (t) {
    case PT_F4:
    case PT_F8: {
      float f;
      double x;
      std::memcpy(&f, rv, 4);
      std::memcpy(&x, rv, 8);
      double v;
      if (!apl_float(t == PT_F4 ? double(f) : x, v)) return NA_DOMAIN;
      put(d, v);
      return NA_OK;
    }
    case PT_U8:
    case PT_I8: {
      uint64_t u;
      std::memcpy(&u, rv, 8);
      const bool fits = t == PT_I8 ? int64_t(u) >= INT32_MIN && int64_t(u) <= INT32_MAX : u <= INT32_MAX;
      if (fits) {
        item_header(item, 0, 16, kInt, 0, 0);
        put(d, int32_t(int64_t(u)));
      } else {
        item_header(item, 0, 20, kFloat, 0, 0);
        put(d, t == PT_I8 ? double(int64_t(u)) : double(u));
      }
      return NA_OK;
    }
    case PT_C: put(d, uint32_t(fontin(uint8_t(a)))); return NA_OK;
    case PT_CU: put(d, uint32_t(uint8_t(a))); return NA_OK;
    case PT_W: put(d, uint32_t(convert_from_unicode(uint16_t(a)))); return NA_OK;
    case PT_U1: put(d, int32_t(uint8_t(a))); return NA_OK;
    case PT_I1: put(d, int32_t(int8_t(a))); return NA_OK;
    case PT_U2: put(d, int32_t(uint16_t(a))); return NA_OK;
    case PT_I2: put(d, int32_t(int16_t(a))); return NA_OK;
    default: put(d, int32_t(uint32_t(a))); return NA_OK;
  }
}

// The data at the address a routine returned. A null address gives an
// empty item; a count found after the call grows the item, and the items
// after it move up.
int ExternalCall::pointer_result(const void* p) {
  const int t = head_.result_type;
  const auto* data = static_cast<const uint8_t*>(p);
  int64_t count = head_.result_count;
  if (data == nullptr) {
    count = 0;
  } else if (count < 0) {
    count = 0;
    if (t == PT_C || t == PT_CU) {
      count = int64_t(std::strlen(reinterpret_cast<const char*>(data)));
    } else if (t == PT_W) {
      for (uint16_t u = 1;; count++) {
        std::memcpy(&u, data + 2 * count, 2);
        if (u == 0) break;
      }
    }
    if (count >= 1) {
      const uint64_t growth = round4(uint64_t(count));
      if (int64_t(area_.used()) + int64_t(growth) >= area_.room - 100) return NA_WSFULL;
      grow_result(uint32_t(growth));
    }
  }
  uint8_t* item = area_.base + result_item_;
  if (data == nullptr) {
    wr32(item + 4, 16);
    wr32(item + 12, 0);
    return NA_OK;
  }
  return copy_and_convert(item, data, count, t);
}

void ExternalCall::grow_result(uint32_t growth) {
  uint8_t* item = area_.base + result_item_;
  const uint32_t end = result_item_ + rd32(item + 4);
  const uint32_t used = area_.used();
  std::memmove(area_.base + end + growth, area_.base + end, used - end);
  wr32(item + 4, rd32(item + 4) + growth);
  if (area_.nested) {
    for (int32_t s = 1; s < head_.outputs; s++) {
      uint8_t* slot = area_.base + 16 + 4 * s;
      wr32(slot, rd32(slot) + growth);
    }
    area_.set_used(used + growth);
  }
  for (Output& o : outputs_) o.item += growth;
}

// Closes the gaps that items which shrank (character outputs) leave in a
// nested value: items move down in slot order, which is their order.
void ExternalCall::pack(uint8_t* value) {
  const uint32_t n = rd32(value + 12);
  uint32_t end = 16 + 4 * n;
  for (uint32_t j = 0; j < n; j++) {
    uint8_t* slot = value + 16 + 4 * j;
    uint8_t* item = value + rd32(slot);
    if (type_of(item) == kNested) pack(item);
    const uint32_t size = rd32(item + 4);
    std::memmove(value + end, item, size);
    wr32(slot, end);
    end += size;
  }
  wr32(value + 4, end);
}

}  // namespace

int execute_external(const uint8_t* left, const uint8_t* right, const uint8_t* declaration, uint8_t* area,
                     int32_t room) {
  (void)left;
  failure_text().clear();
  ExternalCall call(right, area, room, na_plan_for(declaration));
  return call.run();
}

const std::string& external_failure_text() { return failure_text(); }

}  // namespace zolt
