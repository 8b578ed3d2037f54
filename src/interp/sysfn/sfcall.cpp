// The system-function handlers by label, and the run-time lookup of a
// system name.
#include "interp/sysfn/sfcall.h"

#include <algorithm>
#include <cstring>

#include "interp/files/native_fns.h"
#include "interp/files/quad_f.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/qnd68k.h"
#include "interp/structural/execute.h"
#include "interp/sysfn/blanks.h"
#include "interp/sysfn/box.h"
#include "interp/sysfn/delay.h"
#include "interp/sysfn/error_message.h"
#include "interp/sysfn/external_fn.h"
#include "interp/sysfn/fix.h"
#include "interp/sysfn/host_answers.h"
#include "interp/sysfn/names.h"
#include "interp/sysfn/niladic_values.h"
#include "interp/sysfn/overlay.h"
#include "interp/sysfn/qfmt.h"
#include "interp/sysfn/quad_chart.h"
#include "interp/sysfn/representation.h"
#include "interp/sysfn/sftab.h"
#include "interp/sysfn/shared_fns.h"
#include "interp/sysfn/string_search.h"
#include "interp/sysfn/terminal_fns.h"
#include "interp/sysfn/transfer.h"
#include "interp/sysfn/verify_input.h"
#include "interp/sysfn/stops.h"
#include "interp/sysfn/wi_events.h"
#include "interp/workspace/si_commands.h"

namespace zolt {

namespace {

// Labels of the handlers built so far (module x 256 + entry).
enum BuiltLabel : uint32_t {
  // The high byte is the module and the low byte the entry: 0x0D08 is entry 8 of module 13. A new
  // handler needs its label here and a case in the switch for its number of arguments; without the
  // case, a label found in the tables ends in NONCE ERROR.
  L_LC = 0x0D08,
  L_TS = 0x0D09,
  L_AI = 0x0D0A,
  L_UL = 0x0D0B,
  L_ID = 0x0D0C,
  L_WA = 0x0D0D,
  L_TT = 0x0D0F,
  L_LER = 0x0D1B,
  L_CL = 0x0D1C,
  L_W = 0x0D1F,
  L_M = 0x0D20,
  L_ERM = 0x0D21,
  L_ET = 0x0D22,
  L_WSSIZE = 0x0D32,
  L_SYMB = 0x0D33,
  L_DL = 0x0D35,
  L_CR = 0x0D36,
  L_FX = 0x0D38,
  L_DR = 0x0D42,
  // The suffix 2 marks a label that run_sftab_dyadic handles. Functions with no one-argument case,
  // such as L_FMT and L_TF, go there without the suffix.
  L_CR2 = 0x0D58,
  L_FX2 = 0x0D59,
  // Entry numbers repeat between modules: 0x121B here and 0x0D1B of L_LER share entry 0x1B. The
  // switches therefore compare the whole label, never the low byte alone.
  L_ERS = 0x121B,
  L_ERS2 = 0x121C,
  L_ES = 0x121D,
  L_ES2 = 0x121E,
  L_FMT = 0x0C03,
  // L_EA has only a two-argument case and L_EC only a one-argument case, although their labels are
  // neighbours.
  L_EA = 0x100F,
  L_EC = 0x1010,
  L_SS = 0x0D41,
  L_BOX = 0x0D43,
  L_AF = 0x0D4A,
  L_VI = 0x0D50,
  L_FI = 0x0D51,
  L_UCS = 0x0D52,
  L_BOX2 = 0x0D57,
  L_DR2 = 0x0D5D,
  L_TF = 0x0D02,
  L_1421 = 0x0D47,
  L_OV = 0x0D66,
  // names, stops and traces, error values
  L_EM = 0x0D24,
  L_TIME = 0x0D25,
  L_EX = 0x0D37,
  L_NC = 0x0D39,
  L_NL = 0x0D3A,
  L_STOP = 0x0D3B,
  L_TRACE = 0x0D3C,
  L_ERX = 0x0D44,
  L_DBR = 0x0D45,
  L_AT2 = 0x0D5A,
  L_STOP2 = 0x0D5B,
  L_TRACE2 = 0x0D5C,
  L_DBR2 = 0x0D64,
  L_NL2 = 0x0D65,
  L_SQL = 0x0D54,
  L_SQL2 = 0x0D69,
  L_CHART = 0x0D55,
  L_CHART2 = 0x0D6A,
  L_SI = 0x0500,
  // shared variables
  L_SVO = 0x0D3D,
  L_SVR = 0x0D3E,
  L_SVC = 0x0D3F,
  L_SVQ = 0x0D40,
  L_SVO2 = 0x0D5E,
  L_SVC2 = 0x0D5F,
  // terminal, settings and host
  L_HC = 0x0D34,
  L_MOUNT = 0x0D46,
  L_CC = 0x0D48,
  L_EDIT = 0x0D49,
  L_HOST = 0x0D4B,
  L_DISPLAY = 0x0D4F,
  L_PFKEY = 0x0D53,
  L_LIB = 0x0D56,
  L_CONF = 0x0D60,
  L_EDIT2 = 0x0D61,
  L_HOST2 = 0x0D62,
  L_PFKEY2 = 0x0D68,
  L_LIB2 = 0x0D6B,
  L_TR = 0x0D6C,
  // external functions
  L_NA = 0x0D4E,
  L_NA2 = 0x0D6D,
  // the window interface
  L_WI = 0x0D4C,
  L_WI2 = 0x0D67,
  L_WE = 0x0D4D,
  L_WE2 = 0x0D63,
  // This label and the next two are niladic, unlike L_WI and L_WE above, which come in pairs for
  // one and two arguments.
  L_WSELF = 0x0D27,
  L_EV = 0x0D26,
  L_WARG = 0x0D28,
  // native files
  L_NAPPEND = 0x0700,
  L_NCREATE = 0x0701,
  L_NERASE2 = 0x0702,
  L_NRENAME = 0x0703,
  L_NREPLACE = 0x0704,
  L_NRESIZE = 0x0705,
  L_NTIE = 0x0706,
  L_NTYPE2 = 0x0707,
  L_NWRITE = 0x0708,
  // The module 7 labels are grouped by arguments: 0x0700 to 0x0708 take two, 0x0709 to 0x070E take
  // one, and 0x070F to 0x0711 take none. L_NERASE and L_NTYPE thus stand apart from their
  // two-argument forms.
  L_NERASE = 0x0709,
  L_NTYPE = 0x070A,
  L_NREAD = 0x070B,
  L_NLOCK = 0x070C,
  L_NSIZE = 0x070D,
  L_NUNTIE = 0x070E,
  L_NNAMES = 0x070F,
  L_NNUMS = 0x0710,
  L_NERROR = 0x0711,
};

// A linear search is enough, since it runs only after every handler has declined the label.
bool listed(const std::array<uint32_t, kSfLabelRows>& t, uint32_t label) {
  return std::find(t.begin(), t.end(), label) != t.end();
}

// The errors of the two error labels, NONCE ERROR for a handler that comes
// with its own system function later, and the internal fault of a label that
// no table holds.
[[noreturn]] void other_label(uint32_t label, Ws& ws) {
  // The two error labels are values a table can hold in place of a handler, so they are tested by
  // value before the tables are searched.
  if (label == SFL_VALENCE) valence_error(ws);
  // All three tables are searched, whichever dispatcher called: a label known in any of them is a
  // function without a handler, not an internal fault.
  if (label == SFL_NONCE || listed(_sftab_niladic, label) || listed(_sftab_monadic, label) ||
      listed(_sftab_dyadic, label))
    noncer_1(ws);
  // Control must not come back from here. The function is noreturn, and the dispatchers that
  // return a state end with this call and have no return after it.
  _qnd_flow_error_trap();
}

}  // namespace

// Handlers return nothing through C++; the value is left on top of the workspace stack, where
// evaluate_quad picks it up.
void run_sftab_niladic(uint32_t label, Ws& ws) {
  switch (label) {
    case L_LC: return quad_lc(ws);
    case L_TS: return quad_ts(ws);
    case L_AI: return quad_ai(ws);
    case L_UL: return quad_ul(ws);
    case L_ID: return quad_id(ws);
    case L_WA: return quad_wa(ws);
    case L_TT: return quad_tt(ws);
    case L_LER: return quad_ler(ws);
    case L_CL: return quad_cl(ws);
    case L_W: return quad_w(ws);
    case L_M: return quad_m(ws);
    case L_ERM: return quad_erm(ws);
    case L_ET: return quad_et(ws);
    case L_WSSIZE: return quad_wssize(ws);
    case L_SYMB: return quad_symb(ws);
    case L_EM: return sfem(ws);
    case L_TIME: return quad_time(ws);
    case L_SI: return sfsi(ws);
    case L_NNAMES: return sfnnames_niladic(ws);
    case L_NNUMS: return sfnnums_niladic(ws);
    case L_NERROR: return sfnerror_niladic(ws);
    case L_WSELF: return sfwself(ws);
    case L_EV: return sfev(ws);
    case L_WARG: return sfwarg(ws);
    default:
      // The default tries the constants first, then the file functions. Each answers true when it
      // has dealt with the label, and only a label both decline goes on to the errors.
      if (quad_constant(label, ws)) return;
      if (run_file_sf_niladic(label, ws)) return;
      other_label(label, ws);
  }
}

// The handler finds its argument through the slot argr and returns the parser state, which is
// passed on unchanged; sfdr_monadic, for one, returns PS_CALLDONE.
int run_sftab_monadic(uint32_t label, Ws& ws) {
  switch (label) {
    case L_DL: return sfdl_monadic(ws);
    case L_CR: return sfcr_monadic(ws);
    case L_FX: return sffx_monadic(ws);
    case L_DR: return sfdr_monadic(ws);
    case L_ERS: return qers_monadic(ws);
    case L_ES: return quades_monadic(ws);
    case L_EC: return quadec_monadic(ws);
    case L_SS: return qss_monadic(ws);
    case L_BOX: return sfbox_monadic(ws);
    case L_AF: return sfaf_monadic(ws);
    case L_VI: return sfvi_monadic(ws);
    case L_FI: return sffi_monadic(ws);
    case L_UCS: return sfucs_monadic(ws);
    case L_1421: return q1421_monadic(ws);
    case L_EX: return sfex_monadic(ws);
    case L_NC: return sfnc_monadic(ws);
    case L_NL: return sfnl_monadic(ws);
    case L_STOP: return sfst_monadic(ws);
    case L_TRACE: return sftrace_monadic(ws);
    case L_ERX: return sferx_monadic(ws);
    case L_DBR: return qdbr_monadic(ws);
    case L_SQL: return sfsql_monadic(ws);
    case L_CHART: return sfchart_monadic(ws);
    case L_NA: return sfna_monadic(ws);
    case L_SVO: return qsvo_monadic(ws);
    case L_SVR: return qsvr_monadic(ws);
    case L_SVC: return qsvc_monadic(ws);
    case L_SVQ: return qsvq_monadic(ws);
    case L_HC: return sfhc_monadic(ws);
    case L_MOUNT: return qmt_monadic(ws);
    case L_CC: return qcc_monadic(ws);
    case L_EDIT: return sfedit_monadic(ws);
    case L_HOST: return sfhost_monadic(ws);
    case L_DISPLAY: return sfdisplay_monadic(ws);
    case L_PFKEY: return sfpfkeys_monadic(ws);
    case L_LIB: return sflib_monadic(ws);
    case L_NERASE: return sfnerase_monadic(ws);
    case L_NTYPE: return sfntype_monadic(ws);
    case L_NREAD: return sfnread_monadic(ws);
    case L_NLOCK: return sfnlock_monadic(ws);
    case L_NSIZE: return sfnsize_monadic(ws);
    case L_NUNTIE: return sfnuntie_monadic(ws);
    case L_WI: return sfwi_monadic(ws);
    case L_WE: return sfwe_monadic(ws);
    default:
      // state has no initial value and is read only when the call answers true, so
      // run_file_sf_monadic must set it whenever it accepts a label.
      if (int state; run_file_sf_monadic(label, state, ws)) return state;
      other_label(label, ws);
  }
}

// Works as run_sftab_monadic does, with the left argument in the slot argl as well. The labels
// differ from the one-argument ones, so a function with both forms has a case in each switch.
int run_sftab_dyadic(uint32_t label, Ws& ws) {
  switch (label) {
    case L_CR2: return sfcr_dyadic(ws);
    case L_FX2: return sffx_dyadic(ws);
    case L_ERS2: return qers_dyadic(ws);
    case L_ES2: return quades_dyadic(ws);
    case L_FMT: return qfmt_dyadic(ws);
    case L_EA: return quadea_dyadic(ws);
    case L_BOX2: return sfbox_dyadic(ws);
    case L_DR2: return sfdr_dyadic(ws);
    case L_TF: return sftf_dyadic(ws);
    case L_OV: return sfov_dyadic(ws);
    case L_AT2: return sfat_dyadic(ws);
    case L_STOP2: return sfst_dyadic(ws);
    case L_TRACE2: return sftrace_dyadic(ws);
    case L_DBR2: return qdbr_dyadic(ws);
    case L_NL2: return sfnl_dyadic(ws);
    case L_SQL2: return sfsql_dyadic(ws);
    case L_CHART2: return sfchart_dyadic(ws);
    case L_NA2: return sfna_dyadic(ws);
    case L_SVO2: return qsvo_dyadic(ws);
    case L_SVC2: return qsvc_dyadic(ws);
    case L_CONF: return qconf_dyadic(ws);
    case L_EDIT2: return sfedit_dyadic(ws);
    case L_HOST2: return sfhost_dyadic(ws);
    case L_PFKEY2: return sfpfkeys_dyadic(ws);
    case L_LIB2: return sflib_dyadic(ws);
    case L_TR: return sftr_dyadic(ws);
    case L_NAPPEND: return sfnappend_dyadic(ws);
    case L_NCREATE: return sfncreate_dyadic(ws);
    case L_NERASE2: return sfnerase_dyadic(ws);
    case L_NRENAME: return sfnrename_dyadic(ws);
    case L_NREPLACE: return sfnreplace_dyadic(ws);
    case L_NRESIZE: return sfnresize_dyadic(ws);
    case L_NTIE: return sfntie_dyadic(ws);
    case L_NTYPE2: return sfntype_dyadic(ws);
    case L_NWRITE: return sfnwrite_dyadic(ws);
    case L_WI2: return sfwi_dyadic(ws);
    case L_WE2: return sfwe_dyadic(ws);
    default:
      // The same contract as in the monadic dispatcher: state counts only after a true answer.
      if (int state; run_file_sf_dyadic(label, state, ws)) return state;
      other_label(label, ws);
  }
}

// Gives the offset of the value of a system name, or 0 when the name is unknown or its function
// needs arguments. Each return of 0 comes before anything is pushed or run. On success the entry
// stays on the stack, as nothing here pops it. Errors of a handler are raised, not turned into 0.
wsoff evaluate_quad(const uint8_t* name, uint32_t len, Ws& ws) {
  using namespace wsf;
  // 1. A system variable: its value on a new stack entry.
  const int dvar = find_dvar(len, name, ws.p(symtab));
  // find_dvar answers in steps of 16 per variable, so 32 means SysVar 2. The answer 0 is a valid
  // first variable; only a negative one means not found.
  if (dvar >= 0) {
    // The table can hold names beyond the system variables; these have no SysVar to read.
    if (dvar / 16 >= kSysVars) return 0;
    // The entry must exist before the read, because sysvar_read puts the value into it.
    const wsoff e = push_entry(0, 0, 0, ws);
    sysvar_read(SysVar(dvar / 16), e, ws);
  } else {
    // 2. and 3. A niladic system name, evaluated as the parser does.
    NameRow typed{};
    // The length is checked before the copy, which would otherwise run past the fixed-size row.
    // Shorter names keep the zero bytes of the initializer behind them, so the whole row can be
    // compared.
    if (len == 0 || len > typed.size()) return 0;
    std::memcpy(typed.data(), name, len);
    const int row = sftab_find(typed);
    // The row found indexes the flags and the label table alike. A function marked SF_ARGS is
    // turned away here, before its niladic label could raise an error.
    if (row < 0 || (_sfflags[row] & SF_ARGS)) return 0;
    run_sftab_niladic(_sftab_niladic[row], ws);
  }
  // 4.
  gcol(ws);
  // The offset is read from the top entry only after gcol has run, and is not held across that
  // call. Both branches meet here because each leaves its value in the top entry.
  return ent_value(ws, ws[stktop]);
}

}  // namespace zolt
