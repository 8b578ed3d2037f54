// ⎕NA declarations read once: a declaration's head and the arguments and
// structure members in the order a call reads them, the routine once it has
// been found, and the prepared call interface. Each task keeps the plans of
// the declarations it defined or called, found again by the declaration's
// text, so that a call of an external function reads nothing and looks
// nothing up again: a library that served a call stays loaded while the task
// lives (LoadedLibraries), and with it the routine the plan keeps.
#pragma once

#include <ffi.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/na_call.h"
#include "host/na_decl.h"

namespace zolt {

struct NaPlan {
  // One read of an argument (or of a structure member) as a call makes it:
  // what read_argument answered and read. `more` (arguments only): the text
  // went on after blanks when the read began.
  struct Step {
    int rc = kArgEnd;
    NaArg arg;
    bool more = false;
    // A structure argument's size and member count (calc_struct_size).
    int64_t struct_size = -1;
    int32_t members = 0;
  };

  std::string text;  // the declaration in the font code; the steps point into it
  NaHead head;
  int head_error = NA_OK;  // what reading the head answered
  // The reads a call makes, up to the first that fails or the end.
  std::vector<Step> steps;

  // Set by the first call that found the routine.
  void* routine = nullptr;
  // The call interface prepared by the first call that reached the routine,
  // for the argument types it had.
  bool cif_ready = false;
  ffi_cif cif{};
  int nargs = 0;
  ffi_type* rtype = nullptr;
  ffi_type* types[16] = {};

  NaPlan() = default;
  NaPlan(const NaPlan&) = delete;
  NaPlan& operator=(const NaPlan&) = delete;
};

// The plan of a declaration (internal code, zero-terminated) for the calling
// task: kept from an earlier definition or call, else read now.
NaPlan& na_plan_for(const uint8_t* declaration);
// Forgets the calling task's plans: the next call reads its declaration and
// finds its routine afresh (a test compares both ways).
void na_forget_plans();

// The plans a task keeps, by declaration text (held in HostTaskVars).
struct NaPlans;

}  // namespace zolt
