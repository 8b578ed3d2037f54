// The engine's error exit and the release of a call's file: a count made by
// the failed step is taken back, the file is unlocked or closed (and a
// half-made duplicate erased), and the code goes back to the call's frame.
#include "interp/files/cf_engine.h"
#include "interp/files/file_services.h"

namespace zolt {

using namespace cf;

void fercm(int code, Supdsct& d) {
  // A transfer failing here enters the exit again with its own code; the
  // undo state is then clear.
  if (d.undo == UNDO_FILE_COUNTED) {
    d.undo = UNDO_NONE;
    frdftb(d);
    SW(d.ftab, ft::nfiles, W(d.ftab, ft::nfiles) - 1);
    fwtftb(d);
  } else if (d.undo == UNDO_COMPONENT_COUNTED) {
    d.undo = UNDO_NONE;
    frdrcd_block(d);
    SW(d.rdir, rd::ncomp, W(d.rdir, rd::ncomp) - 1);
    fwtrcd(d);
  }
  file_close_or_unlock(d);
  throw CfError{code};
}

int file_close_or_unlock(Supdsct& d) {
  d.owned.clear();
  d.owned.shrink_to_fit();
  if (d.file_kind != FK_TIED) {
    if (!d.file_open) return 0;
    d.file_open = false;
    return file_services().close_afl();
  }
  d.file_open = false;
  if (d.source_tie == 0) return file_services().comp_unlock(d.tie);
  file_services().comp_unlock(d.source_tie);
  d.source_tie = 0;
  if (d.dest_tie != 0) {
    file_services().comp_unlock(d.dest_tie);
    d.dest_tie = 0;
    // The half-made copy goes; the failure's text stays for ⎕FERROR.
    file_services().comp_erase_keeping_error(d.dup_name.data(), uint32_t(d.dup_name.size()), 0);
  }
  return 0;
}

}  // namespace zolt
