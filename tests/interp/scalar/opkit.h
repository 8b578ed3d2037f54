// Harness of the operator tests: values (simple and nested) pushed as
// argument entries, operator applications built by the parser's actions,
// and the calls run through the call states of the parser (0 to 3) until
// the result stands on the stack, with APL errors caught.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interp/kernel/ws.h"
#include "support/dispatchkit.h"
#include "support/testkit.h"

namespace zolt::test {

// A value: simple, or nested with simple items (and, when empty, a
// prototype item).
struct NVal {
  std::vector<uint32_t> shape;
  std::vector<Val> items;
  Val proto;  // used when items is empty
};

class OpTest : public WsTest {
 protected:
  explicit OpTest(uint32_t size = 256 * 1024);

  // Pushes an argument entry owning the value; returns the object.
  wsoff push(const Val& v);
  wsoff push(const NVal& v);
  // Pushes a primitive function entry (token byte 2k+1, axis byte).
  wsoff prim(uint8_t k, uint8_t axis = 0);
  // Builds a derived function over the operand on the stack top, as the
  // parser does: each, reduce family (k: / ⌿ \ ⍀, with the axis byte), outer
  // product with the operand on top, inner product f.g (f on top, g below).
  void each();
  void slash(uint8_t k, uint8_t axis = 0);
  void outer();
  void inner();

  // Runs the call on the stack in parser state `state` (0 dyadic, 1
  // monadic) until its result stands on the stack; returns the state the
  // call ended in (9), or throws ParserResume for an APL error.
  int drive(int state);
  // Runs and reads: the result object (0 on error), the error number.
  struct Result {
    int error = 0;
    int et_major = 0, et_minor = 0;
    wsoff obj = 0;
  };
  Result run(int state);

  // The stack base: a line start pushed by the fixture.
  wsoff base_ = 0;
};

// The items of a nested object, read as simple values.
std::vector<Val> nested_items(const Ws& ws, wsoff o);
// The prototype item of an empty nested object.
Val nested_proto(const Ws& ws, wsoff o);
// The shape of an object.
std::vector<uint32_t> shape_of(const Ws& ws, wsoff o);

}  // namespace zolt::test
