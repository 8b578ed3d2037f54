// The control-keyword table and the label table of their handlers.
#include "interp/kernel/sctab.h"

namespace zolt {

namespace {
// The colon's place in the internal character code, not its ASCII value 58; it heads each name in
// the table below.
constexpr uint8_t kColon = 62;
}

// Row order matters: sc_code and sc_row convert between row and code by arithmetic alone, so a
// moved row changes its keyword's code. EndIf in row 12 gets 101 + 12 = 113.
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

namespace {

struct CodeLabel {
  // Must equal sc_code of the same row in `_sctab`, and stay below kScCodes because it is used as
  // an index.
  uint8_t code;
  ScLabel label;
};

// The keywords' codes with their labels, in the order of `_sctab`.
constexpr CodeLabel kScLabels[kScRows] = {
    {48, SCL_IF},     {49, SCL_FOR},      {50, SCL_WHILE},    {51, SCL_REPEAT},
    {52, SCL_SELECT}, {97, SCL_ELSE},     {98, SCL_ELSEIF},   {99, SCL_ANDIF},
    {100, SCL_ORIF},  {101, SCL_CASE},    {102, SCL_CASELIST}, {112, SCL_END},
    {113, SCL_END},   {114, SCL_END},     {115, SCL_END},     {116, SCL_END},
    {117, SCL_END},   {118, SCL_UNTIL},   {119, SCL_LEAVE},   {120, SCL_CONTINUE},
    {121, SCL_GOTO},  {122, SCL_RETURN},  {123, SCL_IN},
};

// SCL_NONE goes in first, since a zeroed entry would match no ScLabel; the keywords then overwrite
// their own slots.
constexpr std::array<uint32_t, kScCodes> build_sc_primitives() {
  std::array<uint32_t, kScCodes> t{};
  for (auto& l : t) l = SCL_NONE;
  for (const CodeLabel& k : kScLabels) t[k.code] = k.label;
  return t;
}

}  // namespace

// Indexed by token byte >> 1, which cannot exceed 127: EndIf's token 227 gives 113, hence SCL_END.
const std::array<uint32_t, kScCodes> _sc_primitives = build_sc_primitives();

}  // namespace zolt
