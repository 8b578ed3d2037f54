// The host's component-file, native-file and host-file services, installed
// into the interpreter's table.
#include "interp/files/file_services.h"

#include "host/aux_processors.h"
#include "host/comp_files.h"
#include "host/host_files.h"
#include "host/host_services.h"
#include "host/native_files.h"
#include "host/translate.h"

namespace zolt {

namespace {

// Runs comp_erase but leaves the task's record of its latest component-file error as it stood
// before the call: the four fields are saved, the erase runs, and they are put back whether it
// succeeded or failed.
int comp_erase_keeping_error(const uint8_t* name, uint32_t length, int32_t tie) {
  // A reference, so that the restoring below reaches the task's own record and not a copy of it.
  ComponentFiles& t = get_task_component_files();
  const int error = t.host_error;
  const bool own = t.own_message;
  // Copied by value: a reference would follow whatever the erase writes there, leaving nothing to
  // restore.
  const std::string message = t.message;
  const std::string path = t.path;
  const int r = comp_erase(name, length, tie);
  t.host_error = error;
  t.own_message = own;
  t.message = message;
  t.path = path;
  // The caller learns how the erase went from this result alone, since the fields again describe
  // the earlier operation.
  return r;
}

// Gives a copy of the path, so later native-file work by the task does not change what the caller
// holds.
std::string latest_path_native() { return get_task_native_files().path; }

}  // namespace

// Plain assignments into the one shared table: running it again sets the same pointers, and a slot
// not named here keeps what it held.
void install_file_services() {
  FileServices& s = file_services();
  // The current data-space file.
  s.create_afl = &create_afl;
  s.open_afl_read = &open_afl_read;
  s.open_afl_write = &open_afl_write;
  s.read_afl = &read_afl;
  s.write_afl = &write_afl;
  s.close_afl = &close_afl;
  s.physical_size_afl = &physical_size_afl;
  // Tied component files.
  s.comp_create = &comp_create;
  s.comp_tie = &comp_tie;
  s.comp_untie = &comp_untie;
  s.comp_release_all = &comp_release_all;
  s.comp_lock = &comp_lock;
  s.comp_unlock = &comp_unlock;
  s.comp_read = &comp_read;
  s.comp_write = &comp_write;
  s.comp_read_ahead = &comp_read_ahead;
  s.comp_physical_size = &comp_physical_size;
  s.comp_lib = &comp_lib;
  s.comp_names = &comp_names;
  s.comp_nums = &comp_nums;
  s.comp_erase = &comp_erase;
  // The wrapper above; the comp_erase slot beside it leaves the error fields as the erase left
  // them.
  s.comp_erase_keeping_error = &comp_erase_keeping_error;
  s.comp_rename = &comp_rename;
  s.comp_get_next_tie = &comp_get_next_tie;
  s.comp_hold = &comp_hold;
  s.latest_error_afl = &latest_error_afl;
  s.latest_path_afl = &latest_path_afl;
  // Native files.
  s.nget_next_tie = &nget_next_tie;
  s.nuntie_all = &nuntie_all;
  s.ntie = &ntie;
  s.ncreate = &ncreate;
  s.nuntie = &nuntie;
  s.nread = &nread;
  s.nwrite = &nwrite;
  s.nsize = &nsize;
  s.nresize = &nresize;
  s.nerase = &nerase;
  s.nrename = &nrename;
  s.nlock = &nlock;
  s.ntype = &ntype;
  s.nreadtype = &nreadtype;
  s.nnums = &nnums;
  s.nnames = &nnames;
  s.nerror = &nerror;
  s.latest_path_native = &latest_path_native;
  // Block files.
  s.host_create_afl = &host_create_afl;
  // Block files have slots apart from the open_afl_read family, so the slot called decides which
  // kind of file is meant.
  s.host_open_afl_read = &host_open_afl_read;
  s.host_open_afl_write = &host_open_afl_write;
  s.host_read_afl = &host_read_afl;
  s.host_write_afl = &host_write_afl;
  s.host_close_afl = &host_close_afl;
  // The pseudo-file channels.
  s.ttrin = &ttrin;
  s.ttrout = &ttrout;
  s.w1000_ap = &w1000_ap;
  s.r1000_ap = &r1000_ap;
}

}  // namespace zolt
