// Test support for the component-file tests: a workspace whose task is user
// 1000 and whose sleeps and polls are counted, a temporary folder, names in
// the internal code, and raw access to a file's blocks.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/comp_files.h"
#include "host/host_text.h"
#include "interp/files/cf_format.h"
#include "interp/workspace/task_header.h"
#include "support/filebytes.h"
#include "support/tempdir.h"
#include "support/testkit.h"

namespace zolt::test {

// Block n of a file, and its word i (most significant byte first).
inline cf::Block read_block(const std::string& path, uint32_t n) {
  cf::Block b{};
  const int fd = ::open(path.c_str(), O_RDONLY);
  EXPECT_EQ(::pread(fd, b.data(), 256, off_t(n) * 256), 256);
  ::close(fd);
  return b;
}
inline void write_block(const std::string& path, uint32_t n, const cf::Block& b) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  EXPECT_EQ(::pwrite(fd, b.data(), 256, off_t(n) * 256), 256);
  ::close(fd);
}

class CfTest : public ::testing::Test {
 protected:
  CfTest() : ws(w.ws()) {
    ws.host<int32_t>(th::usernum) = 1000;
    w.task().hooks.sleep_a_while = [this](int ms) {
      slept += ms;
      return ms;
    };
    w.task().hooks.check_event_attention = [this] { return interrupt_after >= 0 && ++polls > interrupt_after; };
  }
  ~CfTest() override { free_component_file(); }
  std::string file(const std::string& name) { return dir.file(name); }
  // A host path as an APL name.
  static IText name(const std::string& path) { return internal_from_utf8(path); }
  void set_user(int32_t user) { ws.host<int32_t>(th::usernum) = user; }

  TempDir dir;
  Workspace w;
  Ws& ws;
  int64_t slept = 0;
  int polls = 0;
  int interrupt_after = -1;  // polls before an interrupt is reported; -1 never
};

}  // namespace zolt::test
