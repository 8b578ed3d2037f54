// The program's one print specification.
#include "platform/print_spec.h"

namespace zolt {

LPrintSpec gPrintSpec;

}  // namespace zolt
