// The component-file system calls: each sets up its frame, finds the file,
// checks the caller (a right of the access mask for tie-based calls, the
// file passnumber for library-based ones) and runs one engine step.
#include "interp/files/cf_calls.h"

#include <cstring>
#include <cstdlib>

#include "interp/files/cf_engine.h"
#include "interp/files/file_services.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_header.h"
#include "interp/workspace/workspace_services.h"

namespace zolt {

using namespace cf;

namespace {

// The frame of a call on a tied file.
void tie_frame(Supdsct& d, int32_t tie, bool writing) {
  d.tie = tie;
  d.file_kind = FK_TIED;
  d.source_tie = d.dest_tie = 0;
  d.open_for_writing = writing;
  d.create_if_missing = false;
}

// The frame of a call on a library's data-space file.
void library_frame(Supdsct& d, int32_t kind, bool writing, bool create) {
  d.tie = 0;
  d.file_kind = kind;
  d.source_tie = d.dest_tie = 0;
  // This flag lets ffndsb make a missing host file; making a missing numbered file inside it is a
  // separate choice, given to library_lookup.
  d.open_for_writing = writing;
  d.create_if_missing = create;
}

// Finds file 1 of a tied file, reads its directory and checks the call's
// right; the engine then runs with every right.
void tie_lookup(Supdsct& d, const CfRequest& r, int32_t right, bool queue) {
  // frdrcd has to run before the test because it works out the mask. All bits of right must be
  // present, so a right of 0 passes with whatever mask. The mask is left as found; callers widen
  // it with grant_all before an engine step.
  const bool found = queue ? ffind(d, r) : ffindx(d, r);
  if (!found) fercm(CF_NOT_IN_SYSTEM, d);
  frdrcd(d);
  if ((d.access_mask & right) != right) fercm(CF_UNAUTHORIZED, d);
}

// Engine steps such as fwra test ER_ bits in the mask, while the tied calls have tested a CR_ bit
// by then. This must follow frdrcd, which would work the mask out afresh.
void grant_all(Supdsct& d) { d.access_mask = -1; }

// Finds a numbered file of a library file and checks its passnumber; with
// `create`, a missing file is made (its passnumber is then not checked).
void library_lookup(Supdsct& d, const CfRequest& r, bool queue, bool create) {
  // For a new file this returns before frdrcd and fcklk, and the caller goes on with its engine
  // step as if the file had been found. The mask is not widened here, so engine steps test the
  // rights frdrcd worked out.
  const bool found = queue ? ffind(d, r) : ffindx(d, r);
  if (!found) {
    if (!create) fercm(CF_NOT_IN_SYSTEM, d);
    d.new_rdir_len = 1;
    fcrt_dup(d);
    return;
  }
  frdrcd(d);
  fcklk(d);
}

// Loads the request and the user's file table without searching it.
void fldftb(Supdsct& d, const CfRequest& r) {
  // Runs the steps of ffindx up to loading the table and stops there, so d.file_entry is not set.
  fregsv(d, r);
  ffndsb(d);
  frdusr(d);
  if (!ffndus(d)) fercm(CF_UNAUTHORIZED, d);
  frdftb(d);
}

void put_words(uint8_t* to, const int32_t* words, size_t n) { std::memcpy(to, words, 4 * n); }

}  // namespace

// --- Tie-based calls --------------------------------------------------------------

int sup_fcreate(int32_t tie, int32_t& status, const uint8_t* name, int32_t kind, Ws& ws) {
  (void)kind;
  Supdsct d(ws);
  tie_frame(d, tie, true);
  // status brings in the length of the name and takes the result out, so the length is saved
  // before cf_call; the erase below needs it again.
  const uint32_t length = uint32_t(status);
  bool created = false;
  const int r = cf_call(d, status, [&] {
    if (file_services().comp_create(name, length, tie) != 0) fercm(CF_IO, d);
    created = true;
    newqfile(d);
    // The search runs for the tables it loads into the frame. File 1 is made right after by
    // fcrt_dup, so the result is not tested.
    ffind(d, {.file = 1, .user = d.user_number, .passnumber = 0});
    d.new_rdir_len = 1;
    fcrt_dup(d);
  });
  // A file that could not be made whole is not left behind, nor its tie.
  if (r == 0 && created) file_services().comp_erase(name, length, tie);
  return r;
}

int sup_ftie(int32_t tie, int32_t& status, const uint8_t* name, int32_t passnumber, bool shared, int32_t kind,
             Ws& ws) {
  (void)kind;
  Supdsct d(ws);
  tie_frame(d, tie, false);
  // Tying happens outside cf_call: if it fails, its code becomes the status and there is nothing
  // to untie. From here on a failure has to untie, which is done once cf_call returns 0.
  const int t = file_services().comp_tie(name, uint32_t(status), tie, shared, passnumber);
  if (t != 0) {
    status = t;
    return 0;
  }
  const int r = cf_call(d, status, [&] {
    if (!ffindx(d, {.file = 1, .user = d.user_number, .passnumber = passnumber})) fercm(CF_DAMAGED, d);
    frdrcd(d);
    // A shared tie needs some right, whichever it is; an exclusive one needs CR_TIE_EXCLUSIVE as
    // well.
    if (d.access_mask == 0 || (!shared && !(d.access_mask & CR_TIE_EXCLUSIVE))) fercm(CF_UNAUTHORIZED, d);
  });
  if (r == 0) file_services().comp_untie(tie);
  return r;
}

int sup_fread(int32_t& tie, int32_t& status, int32_t passnumber, uint8_t* result, int32_t bytes_free,
              int32_t kind, Ws& ws) {
  (void)kind;
  Supdsct d(ws);
  tie_frame(d, tie, false);
  // status carries the component number in and the result out, so it is copied before cf_call gets
  // it.
  const int32_t component = status;
  uint32_t blocks = 0;
  const int r = cf_call(d, status, [&] {
    tie_lookup(d,
               {.component = component, .user = d.user_number, .passnumber = passnumber, .req6 = bytes_free,
                .value = result},
               CR_READ, false);
    adjust_nominal_component(d);
    grant_all(d);
    blocks = frdc(d);
  });
  // tie takes the block count on success alone, so after a failure the caller still has the tie
  // number.
  if (r != 0) tie = int32_t(blocks);
  return r;
}

int sup_fwrite(int32_t& tie, int32_t& status, int32_t passnumber, uint8_t* value, int32_t size, int32_t kind,
               Ws& ws) {
  (void)kind;
  Supdsct d(ws);
  tie_frame(d, tie, true);
  const int32_t component = status;
  int32_t before = 0;
  const int r = cf_call(d, status, [&] {
    // Component 0 means append and needs CR_APPEND; other numbers replace and need CR_REPLACE. The
    // free queue is loaded, as writing may take space.
    tie_lookup(d,
               {.component = component, .user = d.user_number, .passnumber = passnumber, .req6 = size,
                .value = value},
               component == 0 ? CR_APPEND : CR_REPLACE, true);
    adjust_nominal_component(d);
    grant_all(d);
    // Taken before fwrc, which may change the count. With 10 components present and 3 dropped, an
    // append hands back 13 in tie; a replacement leaves tie alone.
    before = int32_t(W(d.rdir, rd::ncomp) + W(d.rdir, rd::dropped));
    fwrc(d);
  });
  if (r != 0 && component == 0) tie = before;
  return r;
}

int sup_fdelete(int32_t tie, int32_t& status, int32_t passnumber, int32_t kind, Ws& ws) {
  (void)kind;
  Supdsct d(ws);
  tie_frame(d, tie, true);
  const int32_t component = status;
  return cf_call(d, status, [&] {
    tie_lookup(d, {.component = component, .user = d.user_number, .passnumber = passnumber}, CR_DROP, true);
    adjust_nominal_component(d);
    grant_all(d);
    d.drop_front = 0;
    // Here a 0 from fcdl becomes the error CF_HELD, whereas sup_fcdel hands the 0 back to its
    // caller.
    if (fcdl(d) == 0) fercm(CF_HELD, d);
  });
}

int sup_fdrop(int32_t tie, int32_t& status, int32_t passnumber, int32_t kind, Ws& ws) {
  (void)kind;
  Supdsct d(ws);
  tie_frame(d, tie, true);
  const int32_t n = status;
  return cf_call(d, status, [&] {
    if (!ffind(d, {.user = d.user_number, .passnumber = passnumber})) fercm(CF_NOT_IN_SYSTEM, d);
    if (n == 0) return;
    // Negating as unsigned keeps the lowest int32_t value defined: it gives 2147483648.
    const uint32_t count = n > 0 ? uint32_t(n) : 0u - uint32_t(n);
    for (uint32_t k = count; k >= 1; k--) {
      // Read afresh in each pass, since fcdl changes the directory and grant_all has widened the
      // mask that is tested next.
      frdrcd(d);
      if (!(d.access_mask & CR_DROP)) fercm(CF_UNAUTHORIZED, d);
      if (held_by_other(d, false) || W(d.rdir, rd::nheld) != 0) fercm(CF_HELD, d);
      // k is the number of drops still to do, so too large a count fails in the first pass, before
      // anything is dropped: 5 from a file of 3 stops at k = 5.
      if (W(d.rdir, rd::ncomp) < k) fercm(CF_NO_COMPONENT, d);
      grant_all(d);
      // A positive count removes component 1 again and again, as the next one moves up; a negative
      // count passes component 0 with drop_front clear.
      d.drop_front = n > 0 ? 1 : 0;
      d.component = n > 0 ? 1 : 0;
      if (fcdl(d) == 0) fercm(CF_HELD, d);
    }
  });
}

int sup_fresize(int32_t tie, int32_t& status, int32_t passnumber, int32_t kind, Ws& ws) {
  (void)kind;
  Supdsct d(ws);
  tie_frame(d, tie, true);
  const int32_t limit = status;
  return cf_call(d, status, [&] {
    tie_lookup(d, {.user = d.user_number, .passnumber = passnumber}, CR_RESIZE, true);
    if (held_by_other(d, false) || W(d.rdir, rd::nheld) != 0) fercm(CF_HELD, d);
    SW(d.rdir, rd::size_limit, uint32_t(limit));
    fwtrcd(d);
  });
}

int sup_fstac(int32_t tie, int32_t& status, int32_t passnumber, uint8_t* matrix, int32_t kind, Ws& ws) {
  (void)kind;
  Supdsct d(ws);
  tie_frame(d, tie, true);
  return cf_call(d, status, [&] {
    // The free queue is loaded because fwra may free the old matrix block and take a new one.
    tie_lookup(d, {.user = d.user_number, .passnumber = passnumber, .value = matrix}, CR_SET_MATRIX, true);
    grant_all(d);
    fwra(d);
  });
}

int sup_frdac(int32_t tie, int32_t& status, int32_t passnumber, uint8_t* result, int32_t bytes_free,
              int32_t kind, Ws& ws) {
  (void)kind;
  Supdsct d(ws);
  tie_frame(d, tie, false);
  return cf_call(d, status, [&] {
    tie_lookup(d, {.user = d.user_number, .passnumber = passnumber, .req6 = bytes_free, .value = result},
               CR_READ_MATRIX, false);
    grant_all(d);
    if (W(d.rdir, rd::amat) == 0) {
      // No matrix block: an empty matrix of three columns.
      const int32_t words[5] = {0, 20, 0, 0, 3};
      put_words(result, words, 5);
      result[8] = 7;
      const uint16_t r4 = 8;
      std::memcpy(result + 10, &r4, 2);
      return;
    }
    frda(d);
  });
}

int sup_frdfi(int32_t tie, int32_t& status, int32_t passnumber, int32_t rights, uint8_t* result,
              int32_t bytes_free, int32_t kind, Ws& ws) {
  (void)kind;
  Supdsct d(ws);
  tie_frame(d, tie, false);
  return cf_call(d, status, [&] {
    tie_lookup(d,
               {.user = d.user_number, .passnumber = passnumber, .req5 = rights, .req6 = bytes_free,
                .value = result},
               0, false);
    grant_all(d);
    frdfi(d);
  });
}

namespace {

int component_query(int32_t tie, int32_t& status, int32_t passnumber, int32_t rights, uint8_t* result,
                    int32_t bytes_free, Ws& ws, bool size) {
  Supdsct d(ws);
  tie_frame(d, tie, false);
  const int32_t component = status;
  return cf_call(d, status, [&] {
    tie_lookup(d,
               {.component = component, .user = d.user_number, .passnumber = passnumber, .req5 = rights,
                .req6 = bytes_free, .value = result},
               CR_INFO, false);
    adjust_nominal_component(d);
    grant_all(d);
    if (size)
      frdcsize(d);
    else
      frdci(d);
  });
}

}  // namespace

int sup_fcsize(int32_t tie, int32_t& status, int32_t passnumber, int32_t rights, uint8_t* result,
               int32_t bytes_free, int32_t kind, Ws& ws) {
  (void)kind;
  return component_query(tie, status, passnumber, rights, result, bytes_free, ws, true);
}

int sup_frdci(int32_t tie, int32_t& status, int32_t passnumber, int32_t rights, uint8_t* result,
              int32_t bytes_free, int32_t kind, Ws& ws) {
  (void)kind;
  return component_query(tie, status, passnumber, rights, result, bytes_free, ws, false);
}

// --- Library-based calls ---------------------------------------------------------

int sup_fread_prim(int32_t& file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind,
                   uint8_t* result, int32_t bytes_free, Ws& ws) {
  Supdsct d(ws);
  library_frame(d, kind, false, false);
  const int32_t component = status;
  uint32_t blocks = 0;
  const int r = cf_call(d, status, [&] {
    library_lookup(d,
                   {.file = file, .component = component, .user = user, .passnumber = passnumber,
                    .req6 = bytes_free, .kind = kind, .value = result},
                   false, false);
    blocks = frdc(d);
  });
  if (r != 0) file = int32_t(blocks);
  return r;
}

int sup_fwrite_prim(int32_t file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind,
                    uint8_t* value, int32_t size, Ws& ws) {
  Supdsct d(ws);
  // Writing may create at both levels: the frame's flag covers the host file, and the one given to
  // library_lookup covers the numbered file.
  library_frame(d, kind, true, true);
  const int32_t component = status;
  return cf_call(d, status, [&] {
    library_lookup(d,
                   {.file = file, .component = component, .user = user, .passnumber = passnumber, .req6 = size,
                    .kind = kind, .value = value},
                   true, true);
    fwrc(d);
  });
}

int sup_frdac_prim(int32_t file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind,
                   uint8_t* result, int32_t bytes_free, Ws& ws) {
  Supdsct d(ws);
  library_frame(d, kind, false, false);
  return cf_call(d, status, [&] {
    library_lookup(d,
                   {.file = file, .user = user, .passnumber = passnumber, .req6 = bytes_free, .kind = kind,
                    .value = result},
                   false, false);
    frda(d);
  });
}

int sup_fwtac(int32_t file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind, uint8_t* matrix,
              int32_t size, Ws& ws) {
  Supdsct d(ws);
  library_frame(d, kind, true, true);
  return cf_call(d, status, [&] {
    library_lookup(d,
                   {.file = file, .user = user, .passnumber = passnumber, .req6 = size, .kind = kind,
                    .value = matrix},
                   true, true);
    fwra(d);
  });
}

int sup_frfi(int32_t file, int32_t& status, int32_t user, int32_t passnumber, int32_t rights, int32_t kind,
             uint8_t* result, int32_t bytes_free, int32_t hold_flag, Ws& ws) {
  Supdsct d(ws);
  library_frame(d, kind, false, false);
  return cf_call(d, status, [&] {
    // A nonzero hold_flag makes frdfi refuse a file another user holds, unless the hold lets
    // readers in.
    library_lookup(d,
                   {.file = file, .user = user, .passnumber = passnumber, .req5 = rights, .req6 = bytes_free,
                    .req7 = hold_flag, .kind = kind, .value = result},
                   false, false);
    frdfi(d);
  });
}

int sup_frci(int32_t file, int32_t& status, int32_t user, int32_t passnumber, int32_t rights, int32_t kind,
             uint8_t* result, int32_t bytes_free, int32_t hold_flag, Ws& ws) {
  Supdsct d(ws);
  library_frame(d, kind, false, false);
  const int32_t component = status;
  return cf_call(d, status, [&] {
    library_lookup(d,
                   {.file = file, .component = component, .user = user, .passnumber = passnumber, .req5 = rights,
                    .req6 = bytes_free, .req7 = hold_flag, .kind = kind, .value = result},
                   false, false);
    frdci(d);
  });
}

int sup_fchld(int32_t& file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind, int32_t hold_kind,
              Ws& ws) {
  Supdsct d(ws);
  // The host file is opened for writing because the hold is stored in it, but the lookup skips the
  // free queue, as a hold takes no space.
  library_frame(d, kind, true, false);
  const int32_t component = status;
  // A negative number names the same file as its positive one: -5 and 5 both find file 5.
  const int32_t f = file < 0 ? -file : file;
  int outcome = 0;
  const int r = cf_call(d, status, [&] {
    library_lookup(d,
                   {.file = f, .component = component, .user = user, .passnumber = passnumber, .req7 = hold_kind,
                    .kind = kind},
                   false, false);
    outcome = fhc(d);
  });
  // A refused hold is not an error: the call succeeds and file gets 0, against 1 when the request
  // was carried out.
  if (r != 0) file = outcome;
  return r;
}

int sup_ffhld(int32_t& file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind, int32_t hold_kind,
              Ws& ws) {
  Supdsct d(ws);
  library_frame(d, kind, true, false);
  const int32_t f = file < 0 ? -file : file;
  int outcome = 0;
  const int r = cf_call(d, status, [&] {
    library_lookup(d, {.file = f, .user = user, .passnumber = passnumber, .req7 = hold_kind, .kind = kind}, false,
                   false);
    outcome = fhf(d);
  });
  if (r != 0) file = outcome;
  return r;
}

int sup_fcdel(int32_t& file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind, Ws& ws) {
  Supdsct d(ws);
  library_frame(d, kind, true, false);
  const int32_t component = status;
  int outcome = 0;
  const int r = cf_call(d, status, [&] {
    library_lookup(d, {.file = file, .component = component, .user = user, .passnumber = passnumber, .kind = kind},
                   true, false);
    d.drop_front = 0;
    outcome = fcdl(d);
  });
  if (r != 0) file = outcome;
  return r;
}

int sup_ffdel(int32_t& file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind, Ws& ws) {
  Supdsct d(ws);
  library_frame(d, kind, true, false);
  int outcome = 0;
  const int r = cf_call(d, status, [&] {
    library_lookup(d, {.file = file, .user = user, .passnumber = passnumber, .kind = kind}, true, false);
    outcome = fdelf(d);
  });
  if (r != 0) file = outcome;
  return r;
}

int sup_fsqta(int32_t& file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind, Ws& ws) {
  Supdsct d(ws);
  library_frame(d, kind, true, file != 0);
  const int32_t value = status;
  int32_t previous = 0;
  const int r = cf_call(d, status, [&] {
    if (file == 0) {
      // The limit of a user's new files: only the user's own.
      fldftb(d, {.file = 0, .user = user, .passnumber = passnumber, .kind = kind});
      if (user != d.user_number) fercm(CF_UNAUTHORIZED, d);
      previous = Wi(d.ftab, ft::new_file_limit);
      // The limit lives in the header of the user's file table, so this needs the first block,
      // which is the one fldftb left in d.ftab.
      SW(d.ftab, ft::new_file_limit, uint32_t(value));
      fwtftb(d);
      return;
    }
    library_lookup(d, {.file = file, .component = value, .user = user, .passnumber = passnumber, .kind = kind},
                   true, true);
    // fsaf takes the new limit from d.component, so it is set again after a lookup that may have
    // made the file.
    d.component = value;
    previous = fsaf(d);
  });
  if (r != 0) file = previous;
  return r;
}

int sup_fren(int32_t& file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind, int32_t new_file,
             int32_t new_user, int32_t new_passnumber, Ws& ws) {
  Supdsct d(ws);
  library_frame(d, kind, true, false);
  int outcome = 0;
  const int r = cf_call(d, status, [&] {
    if (new_user != user) fercm(CF_UNAUTHORIZED, d);
    // The new number must be free, except when it is the file's own, which leaves just a change of
    // passnumber.
    if (ffind(d, {.file = new_file, .user = user, .passnumber = passnumber, .kind = kind}) && new_file != file)
      fercm(CF_EXISTS, d);
    // The search above may have stopped in a later block, so the table is loaded from its start
    // before looking for the old number.
    frdftb(d);
    d.file_number = file;
    if (!ffinfl(d)) fercm(CF_NOT_IN_SYSTEM, d);
    frdrcd(d);
    fcklk(d);
    if (!(d.access_mask & CR_RESIZE)) fercm(CF_UNAUTHORIZED, d);
    // A held file or component is not an error: nothing is written and file gets 0.
    if (held_by_other(d, false) || W(d.rdir, rd::nheld) != 0) return;
    // d.file_entry is the byte offset ffinfl left, valid for the block now in d.ftab. The number
    // is changed in place, so the entry keeps its position and still leads to the same directory.
    SW(d.ftab.data() + d.file_entry, 0, uint32_t(new_file));
    SW(d.rdir, rd::passno, uint32_t(new_passnumber));
    fwtftb(d);
    fwtrcd(d);
    outcome = 1;
  });
  if (r != 0) file = outcome;
  return r;
}

int sup_frep(int32_t& file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind, int32_t new_file,
             int32_t new_user, int32_t new_passnumber, Ws& ws) {
  // Without this, the target found below would be the file itself, and fdelf would be run on it.
  if (new_file == file) return sup_fren(file, status, user, passnumber, kind, new_file, new_user, new_passnumber, ws);
  Supdsct d(ws);
  library_frame(d, kind, true, false);
  int outcome = 0;
  const int r = cf_call(d, status, [&] {
    if (new_user != user) fercm(CF_UNAUTHORIZED, d);
    // The new passnumber comes first because it must match that of the file being replaced; the
    // source is checked with the old one further down.
    if (ffind(d, {.file = new_file, .user = user, .passnumber = new_passnumber, .kind = kind})) {
      frdrcd(d);
      fcklk(d);
      if (fdelf(d) == 0) return;
    }
    // From here the frame is about the source. The passnumber goes back first, as both frdrcd and
    // fcklk use it, and the table is read again because the search and the deletion may have left
    // another state in d.ftab.
    d.passnumber = passnumber;
    frdftb(d);
    d.file_number = file;
    if (!ffinfl(d)) fercm(CF_NOT_IN_SYSTEM, d);
    frdrcd(d);
    fcklk(d);
    if (!(d.access_mask & CR_RESIZE)) fercm(CF_UNAUTHORIZED, d);
    if (held_by_other(d, false) || W(d.rdir, rd::nheld) != 0) return;
    SW(d.ftab.data() + d.file_entry, 0, uint32_t(new_file));
    fwtftb(d);
    fwtrcd(d);
    outcome = 1;
  });
  if (r != 0) file = outcome;
  return r;
}

int sup_flist(int32_t& file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind, uint8_t* result,
              int32_t bytes_free, Ws& ws) {
  Supdsct d(ws);
  library_frame(d, kind, false, false);
  uint32_t count = 0;
  const int r = cf_call(d, status, [&] {
    fldftb(d, {.file = file, .user = user, .passnumber = passnumber, .kind = kind});
    if (user != d.user_number) fercm(CF_UNAUTHORIZED, d);
    const uint32_t n = W(d.ftab, ft::nfiles);
    // A negative bytes_free counts as 0, and the 64-bit product cannot wrap: in 32 bits,
    // 0x40000000 files would come out as 0 bytes.
    if (uint64_t(n) * 4 > uint64_t(int64_t(bytes_free) < 0 ? 0 : bytes_free)) fercm(CF_WSFULL, d);
    if (ft::run_length(n) > W(d.ftab, ft::length)) fercm(CF_DAMAGED, d);
    // The walk follows the layout ffinfl uses: entries start at byte 48 in the first block and at
    // byte 0 later. The run length test above keeps it inside the table.
    uint32_t byte = 48, block = d.ftab_block;
    for (uint32_t i = 0; i < n; i++, byte += 16) {
      if (byte >= kBlock) {
        frdrrc(d, ++block, d.ftab.data());
        byte = 0;
      }
      const int32_t number = Wi(d.ftab.data() + byte, 0);
      std::memcpy(result + 4 * i, &number, 4);
    }
    count = n;
  });
  if (r != 0) file = int32_t(count);
  return r;
}

int sup_frui(int32_t file, int32_t& status, int32_t user, int32_t passnumber, int32_t kind, uint8_t* result,
             int32_t bytes_free, Ws& ws) {
  Supdsct d(ws);
  library_frame(d, kind, false, false);
  return cf_call(d, status, [&] {
    fregsv(d, {.file = file, .user = user, .passnumber = passnumber, .kind = kind});
    if (bytes_free <= 255) fercm(CF_WSFULL, d);
    ffndsb(d);
    frdusr(d);
    if (!ffndus(d)) fercm(CF_UNAUTHORIZED, d);
    frdftb(d);
    // No file is searched for, so the lookup steps are spelled out here; the sums below need the
    // free queue.
    frdfqe(d);
    int32_t w[8];
    for (uint32_t i = 0; i < 6; i++) w[i] = Wi(d.ftab, ft::user + i);
    uint32_t total = 0, largest = 0;
    for (uint32_t k = 0; k < fq_count(d); k++) {
      // A queue entry is eight bytes, with the length in blocks in its second word. Lengths 3, 5
      // and 2 give a total of 10 and a largest of 5, turned into bytes below.
      const uint32_t len = be32(d.fque.data() + fq::first + 8 * k + 4);
      total += len;
      largest = std::max(largest, len);
    }
    w[6] = int32_t(total * kBlock);
    w[7] = int32_t(largest * kBlock);
    put_words(result, w, 8);
  });
}

// --- Others -------------------------------------------------------------------------

int sup_flib(int32_t& code, int32_t library, const uint8_t* name, int32_t length, uint8_t* result,
             uint32_t size, Ws& ws) {
  (void)ws;
  // The outcome travels in code; the function itself returns 0 on each path.
  std::string folder;
  if (library < 0) {
    if (length > 255) {
      code = 20;
      return 0;
    }
    folder = workspace_services().utf8_from_internal(itext_view(name, uint32_t(length)));
    // A given folder gets its closing slash here; an empty name stays empty rather than becoming
    // the root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
  } else {
    folder = workspace_services().library_to_path(library);
  }
  code = file_services().comp_lib(folder, result, size);
  return 0;
}

void err_msg_afl(Ws& ws) {
  const std::basic_string<uint8_t> text = file_services().latest_error_afl();
  path_lead(file_services().latest_path_afl(), ws);
  // The flag is up while the text is sent and atntrp runs, and is cleared at the end without
  // touching the other bits of istate.
  ws[wsf::istate] |= IS_REPORTED;
  for (uint8_t c : text) sup_csend(c, ws);
  atntrp(ws);
  // Tested after atntrp: the closing CR is sent when no host request is pending by then.
  if (ws.host<int16_t>(th::hostreq) == th::REQ_NONE) sup_csend(13, ws);
  ws[wsf::istate] &= uint16_t(~IS_REPORTED);
}

}  // namespace zolt
