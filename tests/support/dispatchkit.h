// Harness for primitive calls made by hand: values of any storage type and
// rank pushed as argument entries, function entries for a primitive number,
// the dyadic and monadic dispatchers called as the parser calls them, and
// the result read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interp/kernel/ws.h"
#include "support/testkit.h"

namespace zolt::test {

// A simple array: storage type, shape (empty for a scalar), elements as
// doubles (character codes for type 11).
struct Val {
  uint8_t type = 7;
  std::vector<uint32_t> shape;
  std::vector<double> v;
  bool operator==(const Val&) const = default;
};
std::string show(const Val& a);
inline void PrintTo(const Val& a, std::ostream* os) { *os << show(a); }

// Constructors: a vector of the given type, a scalar, a reshaped array.
Val vec(uint8_t type, std::vector<double> v);
Val scal(uint8_t type, double x);
Val shaped(uint8_t type, std::vector<uint32_t> shape, std::vector<double> v);
Val chars(const std::string& s);

// Pushes the value as an argument entry (class 1, owning its object).
wsoff push_value(Ws& ws, const Val& a);
// Pushes the function entry of primitive k (token byte 2k+1), with entry
// flags and the axis byte.
wsoff push_fn(Ws& ws, uint8_t k, uint8_t flags = 0, uint8_t axis = 0);
// The object's contents.
Val read_value(const Ws& ws, wsoff o);

// Sets ⎕CT.
void set_ct(Ws& ws, double ct);

// The outcome of a call: the result, or the APL error number signalled (0
// when none), with ⎕ET.
struct Outcome {
  int error = 0;
  int et_major = 0, et_minor = 0;
  Val z;
  int depth = 0;  // stack entries above the stack top at the start, after the call
};
std::string show(const Outcome& o);

// Calls l f r (or f r) through the dispatcher on a cleared stack; with
// `element_path` the typed loops are bypassed (eflags 0x02 for a dyadic
// call, the element path of the monadic driver for a monadic one).
Outcome call_dyadic(Ws& ws, const Val& l, uint8_t k, const Val& r, bool element_path = false);
Outcome call_monadic(Ws& ws, uint8_t k, const Val& r, bool element_path = false);

}  // namespace zolt::test
