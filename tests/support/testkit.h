// Test harness for the kernel: a workspace of a chosen size, constructors for
// objects of every storage type, and a heap verifier.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "interp/kernel/task_state.h"
#include "interp/kernel/ws.h"

namespace zolt::test {

// Thrown by the fixture's system-error hook so a test can observe sup_syser.
struct SysErrorSeen {};

// A cleared workspace on the test's thread; system errors throw SysErrorSeen.
class Workspace {
 public:
  explicit Workspace(uint32_t size = 256 * 1024);
  ~Workspace();
  Ws& ws() { return block_->ws(); }
  TaskState& task() { return block_->task(); }
  // Output the workspace sent to the session, as bytes of the internal code.
  std::string output;
  int syserrs = 0;

 private:
  std::unique_ptr<WsBlock> block_;
};

class WsTest : public ::testing::Test {
 protected:
  explicit WsTest(uint32_t size = 256 * 1024) : w_(size), ws(w_.ws()) {}
  Workspace w_;
  Ws& ws;
};

// Constructors: each allocates with oprslt and leaves the object owned by a
// new stack entry; they return the object's offset.
wsoff make_bool(Ws& ws, const std::vector<int>& bits, std::vector<uint32_t> shape = {});
wsoff make_int(Ws& ws, const std::vector<int32_t>& v, std::vector<uint32_t> shape = {});
wsoff make_flt(Ws& ws, const std::vector<double>& v, std::vector<uint32_t> shape = {});
wsoff make_chr(Ws& ws, const std::string& s, std::vector<uint32_t> shape = {});
wsoff make_t16(Ws& ws, uint32_t count);
wsoff make_prog(Ws& ws, uint32_t count, int32_t origin);
// A scalar of each type: shape {} with one element is passed as scalar=true.
wsoff make_int_scalar(Ws& ws, int32_t v);

// Reads the elements back.
std::vector<int> read_bools(const Ws& ws, wsoff o);
std::vector<int32_t> read_ints(const Ws& ws, wsoff o);

// Offset of the first heap object of the workspace.
wsoff heap_start(const Ws& ws);

// Checks the heap: walks every object from the heap start to the heap top;
// every live object's owner slot holds its offset; sizes are sane and add up
// to the heap top; free bytes equal `garbage`; `lowfree` is at or below the
// lowest free object. Returns "" when sound, else what is wrong.
std::string verify_heap(const Ws& ws);

// Symbol-table helpers: enter a name given in ASCII (letters map to the
// internal code's letter codes), return its entry offset.
std::basic_string<uint8_t> internal(const std::string& ascii);

}  // namespace zolt::test

#define EXPECT_HEAP_OK(ws) EXPECT_EQ(::zolt::test::verify_heap(ws), "")
