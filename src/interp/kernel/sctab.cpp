// The control-keyword table.
#include "interp/kernel/sctab.h"

namespace zolt {

namespace {
constexpr uint8_t kColon = 62;
}

const std::array<NameRow, kScRows> _sctab = {
    name_row(kColon, "If"),       name_row(kColon, "For"),       name_row(kColon, "While"),
    name_row(kColon, "Repeat"),   name_row(kColon, "Select"),    name_row(kColon, "Else"),
    name_row(kColon, "ElseIf"),   name_row(kColon, "AndIf"),     name_row(kColon, "OrIf"),
    name_row(kColon, "Case"),     name_row(kColon, "CaseList"),  name_row(kColon, "End"),
    name_row(kColon, "EndIf"),    name_row(kColon, "EndFor"),    name_row(kColon, "EndWhile"),
    name_row(kColon, "EndRepeat"), name_row(kColon, "EndSelect"), name_row(kColon, "Until"),
    name_row(kColon, "Leave"),    name_row(kColon, "Continue"),  name_row(kColon, "GoTo"),
    name_row(kColon, "Return"),   name_row(kColon, "In"),
};

}  // namespace zolt
