// The host's workspace-file, text, processor, preference and other services
// that the interpreter's supervisor calls use, installed into its table.
#include "interp/workspace/workspace_services.h"

#include "host/aux_processors.h"
#include "host/host_services.h"
#include "host/host_text.h"
#include "host/host_utils.h"
#include "host/na_call.h"
#include "host/packaged_app.h"
#include "host/preferences.h"
#include "host/shell.h"
#include "host/sql_glue.h"
#include "host/translate.h"
#include "host/ws_files.h"

namespace zolt {

void install_workspace_services() {
  WorkspaceServices& s = workspace_services();
  // Host text and the font code.
  s.utf8_from_internal = &utf8_from_internal;
  s.internal_from_utf8 = &internal_from_utf8;
  s.session_send = &session_send;
  s.fontin = [](uint8_t c) { return fontin(c); };
  s.fontout = [](uint8_t c) { return fontout(c); };
  s.mac_fontin = [](uint8_t c) { return mac_font_to_internal[c]; };
  s.mac_fontout = [](uint8_t c) { return mac_internal_to_font[c]; };
  s.quadtr = &quadtr;

  // Workspace files and the sequential file.
  s.library_to_path = &library_to_path;
  s.print_lib = &print_lib;
  s.quadlib = &quadlib;
  s.size_ws = &size_ws;
  s.read_ws = &read_ws;
  s.write_ws = &write_ws;
  s.delete_ws = &delete_ws;
  s.keep_ws = &keep_ws;
  s.seq_is_workspace = &seq_is_workspace;
  s.create_seq = &create_seq;
  s.open_seq = &open_seq;
  s.read_seq = &read_seq;
  s.write_seq = &write_seq;
  s.close_seq = &close_seq;
  s.discard_seq = &discard_seq;

  // Clocks, paths and error texts.
  s.get_system_time = &get_system_time;
  s.get_cpu_time = &get_cpu_time;
  s.full_path = &full_path;
  s.error_text = &error_text;
  s.latest_error = &latest_error;

  // Preferences and packages.
  s.get_prefs = &get_prefs;
  s.get_names = &get_names;
  s.wssize_pref = [] { return prefs.wssize; };
  s.make_packaged_app = &make_packaged_app;

  // Shell commands, processors and shared variables, ⎕SQL and ⎕NA.
  s.exec_cmd = &exec_cmd;
  s.unload_all_aps = &unload_all_aps;
  s.svar_offer = &svar_offer;
  s.svar_retract = &svar_retract;
  s.svar_referenced = &svar_referenced;
  s.svar_specified = &svar_specified;
  s.common_svar_has_value = &common_svar_has_value;
  s.common_svar_specified = &common_svar_specified;
  s.quadsql = &quadsql;
  s.execute_external = &execute_external;
  s.na_prepare = &na_prepare;
  s.external_failure_text = &external_failure_text;
}

}  // namespace zolt
