// Every operation of the system calls on a component file of unknown
// content tied as tie 1: each must give a result or a file error, and a
// value read must be sound. Shared by the suite's loop over damaged files
// and the libFuzzer target.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "interp/files/cf_calls.h"
#include "interp/files/cf_engine.h"
#include "interp/files/qf_common.h"
#include "interp/kernel/wsobj.h"

namespace zolt::test {

// A code a call may fail with: WS FULL or a file error.
inline bool file_error_code(int code) { return code == 4 || (code >= 36 && code <= 84 && code % 4 == 0); }

// Component c of tie 1 read and made a value of this host: 0 and the
// value's bytes, 80 when it is not sound, or the call's code.
inline int read_component(int32_t c, std::vector<uint8_t>& value, Ws& ws) {
  std::vector<uint8_t> buf(64 * 1024);
  int32_t blocks = 1, status = c;
  if (!sup_fread(blocks, status, 0, buf.data(), int32_t(buf.size()), FK_TIED, ws)) return status;
  if (!component_value(buf.data(), uint32_t(blocks) * 256)) return 80;
  uint32_t size;
  std::memcpy(&size, buf.data() + 4, 4);
  value.assign(buf.begin(), buf.begin() + size);
  return 0;
}

// Reads of components 0 to `last`, their information and sizes, the file's
// information and access matrix, then an append, a replace, an insert, a
// drop and a removal. "" when every call kept to the rule, else the first
// that did not.
inline std::string exercise_tied_file(int32_t last, int32_t mark, Ws& ws) {
  std::vector<uint8_t> out(8 * 1024), got;
  std::string fault;
  auto check = [&](bool done, int32_t code, const char* what, int32_t c) {
    if (!done && !file_error_code(code) && fault.empty())
      fault = std::string(what) + " " + std::to_string(c) + ": " + std::to_string(code);
  };
  for (int32_t c = 0; c <= last; c++) {
    const int code = read_component(c, got, ws);
    check(code == 0, code, "read", c);
    int32_t st = c;
    const bool info = sup_frdci(1, st, 0, 0, out.data(), int32_t(out.size()), FK_TIED, ws);
    check(info, st, "information", c);
    st = c;
    const bool size = sup_fcsize(1, st, 0, 0, out.data(), int32_t(out.size()), FK_TIED, ws);
    check(size, st, "size", c);
  }
  int32_t st = 0;
  bool done = sup_frdfi(1, st, 0, 0, out.data(), int32_t(out.size()), FK_TIED, ws);
  check(done, st, "file information", 0);
  st = 0;
  done = sup_frdac(1, st, 0, out.data(), int32_t(out.size()), FK_TIED, ws);
  check(done, st, "access matrix", 0);
  for (const int32_t c : {0, 5, -7}) {
    // An integer vector of three items: its header, then mark, 1, 2.
    std::vector<uint8_t> v(28, 0);
    const uint32_t words[] = {28, 3, uint32_t(mark), 1, 2};
    std::memcpy(v.data() + 4, &words[0], 4);
    v[8] = T_INT;
    v[10] = 4;
    std::memcpy(v.data() + 12, &words[1], 16);
    int32_t tie = 1;
    st = c;
    done = sup_fwrite(tie, st, 0, v.data(), int32_t(v.size()), FK_TIED, ws);
    check(done, st, "write", c);
  }
  st = 1;
  done = sup_fdrop(1, st, 0, FK_TIED, ws);
  check(done, st, "drop", 1);
  st = 9;
  done = sup_fdelete(1, st, 0, FK_TIED, ws);
  check(done, st, "removal", 9);
  return fault;
}

}  // namespace zolt::test
