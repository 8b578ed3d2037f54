// The clear workspace image and the system-error path.
#include <cstdio>
#include <filesystem>

#include "interp/kernel/heap.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/symtab.h"
#include "interp/scalar/qnd68k.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_header.h"
#include "support/testkit.h"

namespace zolt {
namespace {

using namespace wsf;

// Holds a clear workspace to fixed numbers: first its fields, then the symbol entries of the
// system variables. After that it runs the clear call on a used workspace and follows its message
// and start flag, and last it raises internal faults with and without a task. Tests that need a
// workspace build their own, so none relies on what another left behind.
TEST(ClearImage, FieldsOfAClearWorkspace) {
  test::Workspace w(1 << 20);
  Ws& ws = w.ws();
  const uint32_t size = 1 << 20;
  EXPECT_EQ(ws[nsyms], 1026);
  EXPECT_EQ(ws[symgrp], 38);
  EXPECT_EQ(ws.u32(17688), 0u);  // owner word of the first heap object
  EXPECT_EQ(ws[heaptop], 17692u);
  EXPECT_EQ(ws[stkbase], size);
  EXPECT_EQ(ws[stktop], size - 4);
  EXPECT_EQ(ws[sitop], size - 4);
  EXPECT_EQ(ws.u32(size - 4), 0u);
  EXPECT_EQ(ws[qrl], 16807u);
  EXPECT_EQ(ws[istate], 0x40);
  EXPECT_EQ(ws[atnset], 1);
  EXPECT_EQ(ws[atncnt], 50);
  EXPECT_EQ(ws[atnint], 50);
  // ⎕CT is 1E-13 as an 80-bit value.
  EXPECT_EQ(ws.u16(qct), 0x3FD3);
  // The exponent word 0x3FD3 is 16339, and less the bias of 16383 that gives 2 to the power -44,
  // about 5.684E-14. The significand's top word over 2 to the power 31 is about 1.7592, and the
  // product is 1E-13.
  EXPECT_EQ(ws.u32(qct + 2), 0xE12E1342u);
  EXPECT_EQ(ws.u32(qct + 6), 0x4BB40E10u);
  // The name "clear ws" at +6 and, length and eight characters, at +680.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ws.p(6)), 12), std::string("\x08" "clear ws   "));
  // The literal is split after \x08 because c is a hex digit and would otherwise join the escape.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ws.p(680)), 9), std::string("\x08" "clear ws"));
  // A hundredth of the room between heap top and stack: (1048572 - 17692) / 100 gives 10308, the
  // fraction dropped.
  EXPECT_EQ(ws.u32(garblim.off), (size - 4 - 17692) / 100);
}

TEST(ClearImage, SystemVariableEntries) {
  test::Workspace w;
  Ws& ws = w.ws();
  struct Row {
    int entry;
    const char* letters;
    uint32_t value;
  };
  // The entries of rl and ct hold 0 although the fields qrl and qct are set, so their values are
  // not to be read from here.
  const Row rows[] = {{0, "lx", 0}, {1, "io", 1},  {2, "pp", 10}, {3, "pw", 80}, {4, "rl", 0},
                      {5, "ct", 0}, {6, "ht", 0}, {7, "fc", 0},   {8, "pr", 32}, {9, "cs", 0}};
  for (const Row& r : rows) {
    wsoff e = symtab + 16 * r.entry;
    // For io the bytes are 3, 76, 0x69 and 0x6F, which make 0x034C696F.
    uint32_t name = 3u << 24 | 76u << 16 | uint32_t(uint8_t(r.letters[0])) << 8 | uint8_t(r.letters[1]);
    EXPECT_EQ(ws.u32(e + se::name), name) << r.letters;
    EXPECT_EQ(ws.u32(e + se::value), r.value) << r.letters;
    EXPECT_EQ(ws.u8(e + se::kind), K_SYSVAR);
    EXPECT_EQ(ws.u8(e + se::namelen), 3);
    EXPECT_EQ(ws.u16(e + se::uses), 0);
  }
  // The name word of ⎕IO tells the byte order of an image.
  EXPECT_EQ(ws.u32(1032), 0x034C696Fu);
  for (int i = 10; i < 16; i++) EXPECT_EQ(ws.u8(symtab + 16 * i + se::namelen), 0);
}

TEST(Clear, ShowsOneMessageUnlessAWorkspaceIsToBeLoaded) {
  test::Workspace w;
  Ws& ws = w.ws();
  // Something is made first, so that the heap top of 17692 below is the work of the clear.
  test::make_int(ws, {1, 2, 3});
  EXPECT_THROW(sup_clear(ws), ParserResume);
  EXPECT_EQ(w.output, "clear ws\r");
  EXPECT_EQ(ws[heaptop], 17692u);
  EXPECT_EQ(ws.host<int16_t>(th::attnswitch), 1);
  // A task started with a workspace to load clears without a message, once.
  w.output.clear();
  ws.host<uint8_t>(th::startflags) = th::START_LOADWS;
  EXPECT_THROW(sup_clear(ws), ParserResume);
  EXPECT_EQ(w.output, "");
  // The clear used the flag up, which is why the next one speaks again.
  EXPECT_EQ(ws.host<uint8_t>(th::startflags), 0);
  EXPECT_EQ(ws.host<int16_t>(th::attnswitch), 1);
  EXPECT_THROW(sup_clear(ws), ParserResume);
  EXPECT_EQ(w.output, "clear ws\r");
}

// The test task answers a system error by throwing, so the process lives on and its error text can
// be read.
TEST(SystemError, InternalFaultInsideATaskTakesTheTaskPath) {
  test::Workspace w;
  testing::internal::CaptureStderr();
  EXPECT_THROW(_qnd_flow_error_trap(), test::SysErrorSeen);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(w.syserrs, 1);
  EXPECT_NE(err.find(":74: failed assertion `\"Quendar exception: Flow error - this code should "
                     "not be executed\" == NULL'"),
            std::string::npos)
      << err;
}

// No Workspace is made here, so there is no task to take the fault. EXPECT_DEATH runs the call in
// a child process and matches the child's error output.
TEST(SystemErrorDeathTest, InternalFaultWithoutATaskEndsTheProcess) {
  EXPECT_DEATH(_qnd_divide_by_zero_trap(),
               ":59: failed assertion `\"Quendar exception: Divide by zero\" == NULL'");
}

}  // namespace
}  // namespace zolt
