// The task header below the workspace base: its fields in their order, each
// in its own bytes within the 11384, at the places the kernel reads.
#include <gtest/gtest.h>

#include "interp/kernel/ws.h"
#include "interp/workspace/task_header.h"

namespace zolt {
namespace {

// Walks a table of the header's fields from the start of the block to its end and checks that they
// neither overlap, stray from their alignment nor run past the block. The th constants are
// distances below the workspace base, so a larger one lies nearer the start. The widths are
// written out here by hand, so a field that changes size has to be changed in the table too.
TEST(TaskHeader, FieldsInOrderWithinTheBlock) {
  ASSERT_EQ(kHostAreaSize, 11384u);
  // The kernel's own copies of ⎕PW and ⎕PR.
  EXPECT_EQ(th::printwidth, 11382u);
  EXPECT_EQ(th::promptrepl, 11380u);
  // Rows must stay in order of rising block offset, because the loop compares a field only with
  // the one before it.
  const struct {
    const char* name;
    uint32_t below, width;
  } fields[] = {
      {"print width", th::printwidth, 2},     {"prompt replacement", th::promptrepl, 2},
      {"time format", th::timefmt, 2},        {"user number", th::usernum, 4},
      {"account number", th::account, 4},     {"workspace size", th::wssize, 4},
      {"terminal type", th::termtype, 4},     {"parser recovery", th::synbuf, 256},
      {"tokeniser recovery", th::lexbuf, 256}, {"command buffer", th::cmdbuf, 512},
      {"task start time", th::starttime, 4},  {"keying time", th::keytime, 4},
      {"wait start", th::waitstart, 4},       {"attention count", th::attncount, 2},
      {"attention switch", th::attnswitch, 2}, {"file descriptor", th::supdsct, 808},
      {"tab table", th::tabs, 36},            {"names", th::names, 16},
      {"file extension", th::fileext, 4},     {"library table", th::libtable, th::kLibRows * th::kLibRowLen},
      {"file-name buffer", th::filename, 1024}, {"shared-file name", th::dspacename, 1 + th::kDspaceMax},
      {"start flags", th::startflags, 1},     {"host request", th::hostreq, 2},
      {"edit column", th::editcol, 4},        {"editor name", th::editorname, 32},
      {"copy library", th::copylib, 4},       {"copy count", th::copycount, 4},
      {"copy flags", th::copyflags, 1},       {"first bytes", th::wsfirst, 30},
      {"channel text", th::channelbuf, 1024}, {"scratch buffers", th::scratch0, 252 + 7 * 256},
  };
  uint32_t end = 0;  // block offset past the previous field
  for (const auto& f : fields) {
    // Print width: 11384 - 11382 is offset 2, and its two bytes end at 4, where the prompt
    // replacement starts.
    const uint32_t at = kHostAreaSize - f.below;
    // A gap between fields is allowed, an overlap is not.
    EXPECT_GE(at, end) << f.name;
    EXPECT_EQ(at % (f.width >= 4 ? 4 : f.width == 2 ? 2 : 1), 0u) << f.name;
    end = at + f.width;
    EXPECT_LE(end, kHostAreaSize) << f.name;
  }
  uint32_t scratch = 0;
  for (uint32_t s : th::kScratchSizes) scratch += s;
  // The same 2044 bytes that the table's last row gives the scratch buffers.
  EXPECT_EQ(scratch, 252u + 7 * 256);
}

}  // namespace
}  // namespace zolt
