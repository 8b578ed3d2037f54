// ⎕CHART: the array, its keywords and the name of the variable that holds it
// handed to the task's quick chart.
#include "interp/sysfn/quad_chart.h"

#include <vector>

#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/workspace/task_calls.h"

namespace zolt {

using namespace wsf;

namespace {

// The name of the variable whose value is the object, NUL-terminated (empty
// when no variable holds it).
std::vector<uint8_t> holder_name(wsoff o, Ws& ws) {
  if ((obj_state(ws, o) & obj::KIND_MASK) != OWN_SYM) return {};
  const wsoff entry = obj_owner(ws, o);
  if (entry < wsf::symtab) return {};
  const wsoff end = fmtnam(uint16_t((entry - wsf::symtab) / 8), ws);
  const wsoff start = wsf::fmtbuf + 2;
  std::vector<uint8_t> name(ws.p(start), ws.p(start) + (end > start ? end - start : 0));
  name.push_back(0);
  return name;
}

int sfchart_common(bool withOptions, Ws& ws) {
  const wsoff r = arg_object(argr, ws);
  const std::vector<uint8_t> title = holder_name(r, ws);
  const uint8_t* options = withOptions ? ws.p(arg_object(argl, ws)) : nullptr;
  const int rc = quadchart(ws.p(arg_object(argr, ws)), options, title.empty() ? nullptr : title.data(), ws);
  if (rc != 0) sv_error(rc, ws);
  return shy_result(ws);
}

}  // namespace

int sfchart_monadic(Ws& ws) { return sfchart_common(false, ws); }
int sfchart_dyadic(Ws& ws) { return sfchart_common(true, ws); }

}  // namespace zolt
