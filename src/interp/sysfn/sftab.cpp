// The system-function name table, its flag words and its label tables.
#include "interp/sysfn/sftab.h"

#include <cstring>

#include "interp/kernel/symtab.h"

namespace zolt {

namespace {

// Holds one master list of rows, each joining a name, a flag word and three labels, and splits it
// into parallel arrays indexed by row number. As the arrays are built from the same list, row i
// means the same function in each. A typed name goes through sftab_find to its row, and the row
// then selects the flags and the label for a niladic, monadic or dyadic use. System variables are
// not in the list: find_dvar looks for them among the 16 fixed symbol entries handed to it.
constexpr uint8_t kQuadCode = 76;
constexpr uint32_t N = SFL_NONCE;     // never reached: the parser makes no such use
// Fills the column of a use that a function with arguments lacks: ⎕EX has a monadic label and V as
// its dyadic one.
constexpr uint32_t V = SFL_VALENCE;

// A row's position is its identity, stored times 4 in symbol entries and saved workspaces: ⎕EX is
// row 34, stored as 136. Inserting, removing or reordering rows would make stored numbers select
// other functions and put SfRowNumber out of step, so a new name belongs after the last row, with
// kSfRows raised to match.
struct SfRow {
  const char* name;  // after the ⎕
  // Bit 0 must agree with the labels: a row with it clear has a handler only under niladic, a row
  // with it set has N there.
  uint16_t flags;
  // A label need not be unique to one row: OV and 1421 share the dyadic 0x0D66.
  uint32_t niladic, monadic, dyadic;
};

// clang-format off
constexpr SfRow kRows[kSfRows] = {
    {"LC", 0, 0x0D08, N, N},
    {"TS", 0, 0x0D09, N, N},
    {"AI", 0, 0x0D0A, N, N},
    {"UL", 0, 0x0D0B, N, N},
    {"ID", 0, 0x0D0C, N, N},
    {"WA", 0, 0x0D0D, N, N},
    {"AV", 0, 0x0D0E, N, N},
    {"TT", 0, 0x0D0F, N, N},
    {"A", 0, 0x0D10, N, N},
    {"a", 0, 0x0D11, N, N},
    {"B", 0, 0x0D12, N, N},
    {"b", 0, 0x0D13, N, N},
    {"C", 0, 0x0D14, N, N},
    {"D", 0, 0x0D15, N, N},
    {"I", 0, 0x0D16, N, N},
    {"i", 0, 0x0D17, N, N},
    {"L", 0, 0x0D18, N, N},
    {"R", 0, 0x0D19, N, N},
    {"T", 0, 0x0D1A, N, N},
    {"LER", 0, 0x0D1B, N, N},
    {"CL", 0, 0x0D1C, N, N},
    {"N", 0, 0x0D1D, N, N},
    {"y", 0, 0x0D1E, N, N},
    {"W", 0, 0x0D1F, N, N},
    {"M", 0, 0x0D20, N, N},
    {"SI", 0, 0x0500, N, N},
    {"ERM", 0, 0x0D21, N, N},
    {"ET", 0, 0x0D22, N, N},
    {"TC", 0, 0x0D23, N, N},
    {"EM", 0, 0x0D24, N, N},
    {"HC", 1, N, 0x0D34, V},
    {"DL", 1, N, 0x0D35, V},
    {"CR", 1, N, 0x0D36, 0x0D58},
    {"OV", 1, N, V, 0x0D66},
    {"EX", 1, N, 0x0D37, V},
    {"FX", 3, N, 0x0D38, 0x0D59},
    {"NC", 1, N, 0x0D39, V},
    {"NL", 1, N, 0x0D3A, 0x0D65},
    {"STOP", 1, N, 0x0D3B, 0x0D5B},
    {"TRACE", 1, N, 0x0D3C, 0x0D5C},
    {"SVO", 1, N, 0x0D3D, 0x0D5E},
    {"SVR", 1, N, 0x0D3E, V},
    {"SVC", 1, N, 0x0D3F, 0x0D5F},
    {"SVQ", 1, N, 0x0D40, V},
    {"SS", 3, N, 0x0D41, V},
    {"DR", 3, N, 0x0D42, 0x0D5D},
    {"ERS", 1, N, 0x121B, 0x121C},
    {"BOX", 1, N, 0x0D43, 0x0D57},
    {"ERX", 1, N, 0x0D44, V},
    {"DBR", 1, N, 0x0D45, 0x0D64},
    {"MOUNT", 1, N, 0x0D46, V},
    {"1421", 3, N, 0x0D47, 0x0D66},
    {"FMT", 1, N, V, 0x0C03},
    {"CONF", 1, N, V, 0x0D60},
    {"CC", 1, N, 0x0D48, V},
    {"EDIT", 1, N, 0x0D49, 0x0D61},
    {"EA", 1, N, V, 0x100F},
    {"EC", 1, N, 0x1010, V},
    {"ES", 1, N, 0x121D, 0x121E},
    {"AF", 1, N, 0x0D4A, V},
    {"AT", 1, N, V, 0x0D5A},
    {"TF", 1, N, V, 0x0D02},
    {"TIME", 0, 0x0D25, N, N},
    {"HOST", 1, N, 0x0D4B, 0x0D62},
    {"NAPPEND", 1, N, V, 0x0700},
    {"NCREATE", 1, N, V, 0x0701},
    {"NERASE", 1, N, 0x0709, 0x0702},
    {"NERROR", 0, 0x0711, N, N},
    {"NLOCK", 1, N, 0x070C, V},
    {"NNAMES", 0, 0x070F, N, N},
    {"NNUMS", 0, 0x0710, N, N},
    {"NREAD", 1, N, 0x070B, V},
    {"NRENAME", 1, N, V, 0x0703},
    {"NREPLACE", 1, N, V, 0x0704},
    {"NRESIZE", 1, N, V, 0x0705},
    {"NSIZE", 1, N, 0x070D, V},
    {"NTIE", 1, N, V, 0x0706},
    {"NUNTIE", 1, N, 0x070E, V},
    {"NWRITE", 1, N, V, 0x0708},
    {"WI", 3, N, 0x0D4C, 0x0D67},
    {"WE", 1, N, 0x0D4D, 0x0D63},
    {"EV", 0, 0x0D26, N, N},
    {"WSELF", 0, 0x0D27, N, N},
    {"NA", 1, N, 0x0D4E, 0x0D6D},
    {"NTYPE", 5, N, 0x070A, 0x0707},
    {"WARG", 0, 0x0D28, N, N},
    {"DISPLAY", 3, N, 0x0D4F, V},
    {"VI", 1, N, 0x0D50, V},
    {"FI", 1, N, 0x0D51, V},
    {"TCBEL", 0, 0x0D29, N, N},
    {"TCBS", 0, 0x0D2A, N, N},
    {"TCDEL", 0, 0x0D2B, N, N},
    {"TCESC", 0, 0x0D2C, N, N},
    {"TCFF", 0, 0x0D2D, N, N},
    {"TCLF", 0, 0x0D2E, N, N},
    {"TCNL", 0, 0x0D2F, N, N},
    {"TCNUL", 0, 0x0D30, N, N},
    {"UCS", 1, N, 0x0D52, V},
    {"FAPPEND", 5, N, V, 0x0B04},
    {"FCREATE", 1, N, V, 0x0B09},
    {"FCSIZE", 1, N, 0x0B0E, V},
    {"FDELETE", 1, N, 0x0B0F, V},
    {"FDROP", 1, N, 0x0B10, V},
    {"FDUP", 1, N, V, 0x0B0D},
    {"FERASE", 1, N, 0x0B11, 0x0B0C},
    {"FERROR", 0, 0x0B26, N, N},
    {"FHOLD", 1, N, 0x0B12, V},
    {"FLIB", 1, N, 0x0B13, V},
    {"FNAMES", 0, 0x0D70, N, N},
    {"FNUMS", 0, 0x0D71, N, N},
    {"FRDAC", 1, N, 0x0B14, V},
    {"FRDCI", 1, N, 0x0B15, V},
    {"FRDFI", 1, N, 0x0B16, V},
    {"FREAD", 1, N, 0x0B17, V},
    {"FRENAME", 1, N, V, 0x0B06},
    {"FREPLACE", 5, N, V, 0x0B05},
    {"FRESIZE", 1, N, V, 0x0B07},
    {"FSIZE", 1, N, 0x0B18, V},
    {"FSTAC", 1, N, V, 0x0B08},
    {"FSTIE", 1, N, V, 0x0B0B},
    {"FTIE", 1, N, V, 0x0B0A},
    {"FUNTIE", 1, N, 0x0B19, V},
    {"FWRITE", 5, N, V, 0x0B03},
    {"PFKEY", 1, N, 0x0D53, 0x0D68},
    {"TCHT", 0, 0x0D31, N, N},
    {"SQL", 3, N, 0x0D54, 0x0D69},
    {"CHART", 7, N, 0x0D55, 0x0D6A},
    {"LIB", 1, N, 0x0D56, 0x0D6B},
    {"TR", 1, N, V, 0x0D6C},
    {"WSSIZE", 0, 0x0D32, N, N},
    {"SYMB", 0, 0x0D33, N, N},
};
// clang-format on

constexpr std::array<NameRow, kSfRows> make_names() {
  std::array<NameRow, kSfRows> t{};
  // The zero padding lets sftab_find compare whole rows, so ⎕TC cannot match the start of ⎕TCNL.
  for (int i = 0; i < kSfRows; i++) t[i] = name_row(kQuadCode, kRows[i].name);
  return t;
}

constexpr std::array<uint16_t, kSfRows> make_flags() {
  std::array<uint16_t, kSfRows> t{};
  for (int i = 0; i < kSfRows; i++) t[i] = kRows[i].flags;
  return t;
}

// The member pointer picks the column, so one loop builds all three tables in the same row order.
constexpr std::array<uint32_t, kSfLabelRows> make_labels(uint32_t SfRow::*column) {
  std::array<uint32_t, kSfLabelRows> t{};
  // Rows 131 to 157 have no entry in kRows, so the index is tested before the row is read.
  for (int i = 0; i < kSfLabelRows; i++) t[i] = i < kSfRows ? kRows[i].*column : N;
  return t;
}

}  // namespace

const std::array<NameRow, kSfRows> _sftab = make_names();
const std::array<uint16_t, kSfRows> _sfflags = make_flags();
const std::array<uint32_t, kSfLabelRows> _sftab_niladic = make_labels(&SfRow::niladic);
const std::array<uint32_t, kSfLabelRows> _sftab_monadic = make_labels(&SfRow::monadic);
const std::array<uint32_t, kSfLabelRows> _sftab_dyadic = make_labels(&SfRow::dyadic);

int sftab_find(const NameRow& typed) {
  NameRow key = typed;
  // Rows 8 and 9 differ only in case, so a lone small a must skip the folding or it would be found
  // as ⎕A. The zero test limits this to the one-letter name: ⎕ai is still folded and finds ⎕AI.
  const bool small_a = typed[0] == kQuadCode && typed[1] == icode('a') && typed[2] == 0;
  if (!small_a)
    for (uint8_t& c : key) c &= 0x7f;
  for (int i = 0; i < kSfRows; i++)
    if (_sftab[i] == key) return i;
  // Row 0 is a valid answer (⎕LC), so callers must test for a negative number, not for zero.
  return -1;
}

int find_dvar(uint32_t len, const uint8_t* name, const uint8_t* symtab16) {
  // The length counts the ⎕, and the upper bound also keeps the loop inside the three bytes of
  // `folded`.
  if (len == 0 || len > 3) return -1;
  uint8_t folded[3] = {0, 0, 0};
  // The first character is kept exactly as given; those after it lose the top bit, so ⎕io and ⎕IO
  // pack to the same number.
  for (uint32_t i = 0; i < len; i++) folded[i] = i == 0 ? name[0] : uint8_t(name[i] & 0x7f);
  const uint32_t packed = get_sname_as_integer(len, folded);
  for (int i = 0; i < 16; i++) {
    uint32_t w;
    // Copied bytewise because a byte pointer promises no alignment for a 32-bit read.
    std::memcpy(&w, symtab16 + 16 * i + se::name, 4);
    // The answer is a byte offset, not an index: a match at entry 3 gives 48.
    if (w == packed) return 16 * i;
  }
  return -1;
}

}  // namespace zolt
