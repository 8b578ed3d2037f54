// The system-function name table and its flag words.
#include "interp/sysfn/sftab.h"

namespace zolt {

namespace {

constexpr uint8_t kQuadCode = 76;

struct SfRow {
  const char* name;  // after the ⎕
  uint16_t flags;
};

constexpr SfRow kRows[kSfRows] = {
    {"LC", 0},      {"TS", 0},       {"AI", 0},       {"UL", 0},        {"ID", 0},
    {"WA", 0},      {"AV", 0},       {"TT", 0},       {"A", 0},         {"a", 0},
    {"B", 0},       {"b", 0},        {"C", 0},        {"D", 0},         {"I", 0},
    {"i", 0},       {"L", 0},        {"R", 0},        {"T", 0},         {"LER", 0},
    {"CL", 0},      {"N", 0},        {"y", 0},        {"W", 0},         {"M", 0},
    {"SI", 0},      {"ERM", 0},      {"ET", 0},       {"TC", 0},        {"EM", 0},
    {"HC", 1},      {"DL", 1},       {"CR", 1},       {"OV", 1},        {"EX", 1},
    {"FX", 3},      {"NC", 1},       {"NL", 1},       {"STOP", 1},      {"TRACE", 1},
    {"SVO", 1},     {"SVR", 1},      {"SVC", 1},      {"SVQ", 1},       {"SS", 3},
    {"DR", 3},      {"ERS", 1},      {"BOX", 1},      {"ERX", 1},       {"DBR", 1},
    {"MOUNT", 1},   {"1421", 3},     {"FMT", 1},      {"CONF", 1},      {"CC", 1},
    {"EDIT", 1},    {"EA", 1},       {"EC", 1},       {"ES", 1},        {"AF", 1},
    {"AT", 1},      {"TF", 1},       {"TIME", 0},     {"HOST", 1},      {"NAPPEND", 1},
    {"NCREATE", 1}, {"NERASE", 1},   {"NERROR", 0},   {"NLOCK", 1},     {"NNAMES", 0},
    {"NNUMS", 0},   {"NREAD", 1},    {"NRENAME", 1},  {"NREPLACE", 1},  {"NRESIZE", 1},
    {"NSIZE", 1},   {"NTIE", 1},     {"NUNTIE", 1},   {"NWRITE", 1},    {"WI", 3},
    {"WE", 1},      {"EV", 0},       {"WSELF", 0},    {"NA", 1},        {"NTYPE", 5},
    {"WARG", 0},    {"DISPLAY", 3},  {"VI", 1},       {"FI", 1},        {"TCBEL", 0},
    {"TCBS", 0},    {"TCDEL", 0},    {"TCESC", 0},    {"TCFF", 0},      {"TCLF", 0},
    {"TCNL", 0},    {"TCNUL", 0},    {"UCS", 1},      {"FAPPEND", 5},   {"FCREATE", 1},
    {"FCSIZE", 1},  {"FDELETE", 1},  {"FDROP", 1},    {"FDUP", 1},      {"FERASE", 1},
    {"FERROR", 0},  {"FHOLD", 1},    {"FLIB", 1},     {"FNAMES", 0},    {"FNUMS", 0},
    {"FRDAC", 1},   {"FRDCI", 1},    {"FRDFI", 1},    {"FREAD", 1},     {"FRENAME", 1},
    {"FREPLACE", 5}, {"FRESIZE", 1}, {"FSIZE", 1},    {"FSTAC", 1},     {"FSTIE", 1},
    {"FTIE", 1},    {"FUNTIE", 1},   {"FWRITE", 5},   {"PFKEY", 1},     {"TCHT", 0},
    {"SQL", 3},     {"CHART", 7},    {"LIB", 1},      {"TR", 1},        {"WSSIZE", 0},
    {"SYMB", 0},
};

constexpr std::array<NameRow, kSfRows> make_names() {
  std::array<NameRow, kSfRows> t{};
  for (int i = 0; i < kSfRows; i++) t[i] = name_row(kQuadCode, kRows[i].name);
  return t;
}

constexpr std::array<uint16_t, kSfRows> make_flags() {
  std::array<uint16_t, kSfRows> t{};
  for (int i = 0; i < kSfRows; i++) t[i] = kRows[i].flags;
  return t;
}

}  // namespace

const std::array<NameRow, kSfRows> _sftab = make_names();
const std::array<uint16_t, kSfRows> _sfflags = make_flags();

int sftab_find(const NameRow& typed) {
  NameRow key = typed;
  const bool small_a = typed[0] == kQuadCode && typed[1] == icode('a') && typed[2] == 0;
  if (!small_a)
    for (uint8_t& c : key) c &= 0x7f;
  for (int i = 0; i < kSfRows; i++)
    if (_sftab[i] == key) return i;
  return -1;
}

}  // namespace zolt
