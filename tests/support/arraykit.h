// Harness for the structural primitives: arrays of any depth built in the
// workspace from a description, objects described back as text (nested ones
// included), and primitive calls with any of the three axis forms.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interp/kernel/ws.h"
#include "support/dispatchkit.h"

namespace zolt::test {

// A value: a simple array, or a nested array of items (an empty one with
// its stored prototype, or none).
struct Node {
  bool nested = false;
  Val simple;
  std::vector<uint32_t> shape;
  std::vector<Node> items;
  std::shared_ptr<Node> proto;
};
Node leaf(const Val& v);
Node ints(std::vector<double> v);  // an integer vector
Node str(const std::string& s);    // a character vector
Node nest(std::vector<Node> items, std::vector<uint32_t> shape = {uint32_t(-1)});
Node empty_nest(std::shared_ptr<Node> proto, std::vector<uint32_t> shape = {0});

// The bytes of the node as an item (no owner word, state 0).
std::vector<uint8_t> node_bytes(const Node& n);
// Pushes the node as an owned value entry; returns the object.
wsoff push_node(Ws& ws, const Node& n);

// The object as text. Simple arrays: a type letter (B I F C T), the shape
// in brackets unless the array is a vector, a colon and the elements
// (characters quoted). Nested: N, the shape unless a vector, and the items
// in parentheses; an empty one shows its stored prototype in braces.
std::string describe(const Ws& ws, wsoff o);

// An axis as the bracket gives it: none, a single axis (axis byte, counted
// from 1, and fraction flag), or a list of axes (counted from 1).
struct Axis {
  enum Kind { None, Single, List } kind = None;
  uint8_t byte = 0, fraction = 0;
  std::vector<uint32_t> list;
};
inline Axis axis1(uint8_t byte, uint8_t fraction = 0) { return Axis{Axis::Single, byte, fraction, {}}; }
inline Axis axes(std::vector<uint32_t> l) { return Axis{Axis::List, 0, 0, std::move(l)}; }

// Calls f R or L f R (primitive number k) through the dispatcher above a
// line start and returns the result described, or "ERROR n" with the APL
// error number. The heap is verified after the call ("HEAP: ..." on a
// fault); the stack and heap are then put back as they were.
std::string mon(Ws& ws, uint8_t k, const Node& r, const Axis& a = {});
std::string dya(Ws& ws, const Node& l, uint8_t k, const Node& r, const Axis& a = {});

// Primitive numbers.
enum Prim : uint8_t {
  P_COMMA = 44, P_EPSILON = 69, P_IOTA = 73, P_RHO = 82, P_TILDE = 84, P_ENCLOSE = 90,
  P_MATCH = 103, P_FIND = 105,
};

}  // namespace zolt::test
