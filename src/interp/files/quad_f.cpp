// The ⎕F functions: each decodes its arguments, makes one component-file
// system call on a tie of the task (or one call of the host layer), raises a
// failure by the file-error rule and builds its result.
#include "interp/files/quad_f.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "interp/files/cf_calls.h"
#include "interp/files/cf_engine.h"
#include "interp/files/file_services.h"
#include "interp/files/qf_common.h"
#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/intent.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"

namespace zolt {

using namespace wsf;

namespace {

// Handlers read argr and argl into host integers and names, make one sup_ or file_services call,
// hand a failure code to flerr and build the result. In most sup_ calls the status variable works
// both ways: it takes an input in, such as a component number or a name's length, and brings the
// error code out. Handlers that let a call write at the heap top run free_space first, because it
// collects the heap and bounds the room. The run_file_sf functions at the end pick the handler by
// label and pass back its parser state.
constexpr int32_t kRightsRdci = 131074;  // 0x20002
constexpr int32_t kRightsSize = 65538;   // 0x10002

wsoff right_arg(Ws& ws) { return arg_object(argr, ws); }
wsoff left_arg(Ws& ws) { return arg_object(argl, ws); }

void refuse_character(wsoff o, Ws& ws) {
  if (obj_type(ws, o) == T_CHR) domner(ws);
}

// R of a tie-based function: its integers, at most `max`, the tie at
// least 1 and, with `component`, the component at least 1.
FileArgs tie_args(uint32_t max, bool component, Ws& ws) {
  const wsoff r = right_arg(ws);
  refuse_character(r, ws);
  const FileArgs a = getr_raw(r, ws);
  if (a.n > max) lener(ws);
  // An omitted component is still 0 here, so leaving it out is a DOMAIN ERROR where one is
  // required.
  if (a.v[0] < 1 || (component && a.v[1] < 1)) domner(ws);
  return a;
}

// The size of the value object of the argument block.
int32_t value_size(wsoff o, Ws& ws) { return int32_t(obj_size(ws, o)); }

// A name of L, for ⎕FCREATE, ⎕FTIE and ⎕FSTIE; then R's tie (and
// passnumber): 0 asks for the next free tie.
struct TieRequest {
  FText name;
  int32_t tie, passnumber;
  // True when R asked for tie 0; tie_result then returns the number picked, since the caller has
  // no other way to learn it.
  bool chosen;
};
// L is decoded before R, so a bad name is reported ahead of a bad tie. The count is tested before
// the items are read, so surplus items give LENGTH ERROR even when they are not integral.
TieRequest tie_request(uint32_t max, Ws& ws) {
  TieRequest t;
  t.name = get_name(left_arg(ws), ws);
  const wsoff r = right_arg(ws);
  refuse_character(r, ws);
  if (qf_count(r, ws) > max) lener(ws);
  const FileArgs a = getr_raw(r, ws);
  if (a.v[0] < 0) domner(ws);
  t.chosen = a.v[0] == 0;
  t.tie = t.chosen ? file_services().comp_get_next_tie() : a.v[0];
  t.passnumber = a.v[1];
  return t;
}

int tie_result(const TieRequest& t, Ws& ws) { return t.chosen ? int_scalar_result(t.tie, ws) : empty_result(ws); }

// A record of at most 16 words that a call writes, read into host memory.
struct Record {
  // Zeroed, so a word the call leaves unwritten reads as 0. The highest word the handlers use is
  // w[15].
  int32_t w[128] = {};
};

// The bytes a call may fill when the handler builds the header itself.
int32_t record_room(Ws& ws) {
  // Holds back 100 bytes and then 16 more: 1000 free bytes give 884. With fewer than 116 free the
  // result is WS FULL, so the returned room is not negative.
  const int64_t f = free_space(ws) - 100;
  if (f < 16) xwsfll(ws);
  return int32_t(std::min<int64_t>(f - 16, INT32_MAX));
}

// free_space guarantees at least 100 bytes, so the difference cannot be negative; the upper bound
// keeps it inside the 32-bit size the calls take.
int32_t capacity(int64_t free) { return int32_t(std::min<int64_t>(free - 100, INT32_MAX)); }

}  // namespace

// --- Creating and tying ---------------------------------------------------------

int sffcreate(Ws& ws) {
  const TieRequest t = tie_request(1, ws);
  // Goes in as the length of the name and, on failure, comes out as the error code.
  int32_t status = int32_t(t.name.size());
  if (!sup_fcreate(t.tie, status, t.name.data(), FK_TIED, ws)) flerr(status, ws);
  return tie_result(t, ws);
}

namespace {

// Exclusive and shared ties differ only in the flag handed to sup_ftie. R may carry a passnumber
// as its second item, which is 0 when left out.
int tie_common(bool shared, Ws& ws) {
  const TieRequest t = tie_request(2, ws);
  int32_t status = int32_t(t.name.size());
  if (!sup_ftie(t.tie, status, t.name.data(), t.passnumber, shared, FK_TIED, ws)) flerr(status, ws);
  return tie_result(t, ws);
}

}  // namespace

int sfftie(Ws& ws) { return tie_common(false, ws); }
int sffstie(Ws& ws) { return tie_common(true, ws); }

int sffuntie(Ws& ws) {
  const wsoff r = right_arg(ws);
  refuse_character(r, ws);
  if (obj_rank(ws, r) > 1) ranker(ws);
  if (obj_type(ws, r) == T_NEST) domner(ws);
  const uint64_t n = qf_count(r, ws);
  std::vector<int32_t> ties;
  // All items are converted before the first untie, so a bad item raises its error while every tie
  // is still in place. An empty numeric R unties nothing.
  for (uint64_t i = 0; i < n; i++) ties.push_back(int_element(r, uint32_t(i), ws));
  for (int32_t tie : ties) file_services().comp_untie(tie);
  return empty_result(ws);
}

// --- Reading and writing ----------------------------------------------------------

int sffread(Ws& ws) {
  const FileArgs a = tie_args(3, true, ws);
  const int64_t free = free_space(ws);
  int32_t status = a.v[1];
  // Goes in as the tie and comes back as the number of 256-byte blocks read; 3 blocks make an
  // extent of 768 bytes for adopt_component.
  int32_t blocks = a.v[0];
  if (!sup_fread(blocks, status, a.v[2], heap_top_place(ws), capacity(free), FK_TIED, ws)) flerr(status, ws);
  // The extent's data blocks fill the place; the value is checked there.
  adopt_component(uint32_t(blocks) * 256, ws);
  return PS_CALLDONE;
}

namespace {

// Writes L as component `component` (0 appends) of R's tie; the count
// and dropped count before an append.
int32_t write_common(int32_t tie, int32_t component, int32_t passnumber, Ws& ws) {
  const wsoff l = left_arg(ws);
  int32_t status = component;
  // Goes in as the tie and is overwritten by the call; sffappend builds its result from what comes
  // back.
  int32_t out = tie;
  // The object is written whole, starting at its header and with obj_size bytes, so its type and
  // shape are stored along with the data.
  if (!sup_fwrite(out, status, passnumber, ws.p(l), value_size(l, ws), FK_TIED, ws)) flerr(status, ws);
  return out;
}

}  // namespace

int sffwrite(Ws& ws) {
  const wsoff r = right_arg(ws);
  refuse_character(r, ws);
  // The component flag lets a fractional component number through as a negative one, 2.5 as -3,
  // instead of raising an error. An omitted component is 0, which appends.
  const FileArgs a = getr_raw(r, ws, true);
  if (a.n > 3) lener(ws);
  if (a.v[0] < 0) domner(ws);
  write_common(a.v[0], a.v[1], a.v[2], ws);
  return empty_result(ws);
}

int sffappend(Ws& ws) {
  const wsoff r = right_arg(ws);
  refuse_character(r, ws);
  const FileArgs a = getr_raw(r, ws);
  if (a.n > 2) lener(ws);
  if (a.v[0] < 0) domner(ws);
  const int32_t before = write_common(a.v[0], 0, a.v[1], ws);
  // The call reports the position before the append, so 7 coming back means the value was stored
  // as component 8.
  return int_scalar_result(before + 1, ws);
}

int sffreplace(Ws& ws) {
  const wsoff r = right_arg(ws);
  refuse_character(r, ws);
  const FileArgs a = getr_raw(r, ws);
  // Requiring a component of at least 1 keeps a 0 from reaching write_common, where it would
  // append instead of replacing.
  if (a.v[0] < 1 || a.v[1] < 1) domner(ws);
  if (a.n > 3) lener(ws);
  write_common(a.v[0], a.v[1], a.v[2], ws);
  return empty_result(ws);
}

int sffdelete(Ws& ws) {
  const FileArgs a = tie_args(3, true, ws);
  int32_t status = a.v[1];
  if (!sup_fdelete(a.v[0], status, a.v[2], FK_TIED, ws)) flerr(status, ws);
  return empty_result(ws);
}

int sffdrop(Ws& ws) {
  // No component check here: a negative or omitted second item reaches sup_fdrop as it is.
  const FileArgs a = tie_args(3, false, ws);
  int32_t status = a.v[1];
  if (!sup_fdrop(a.v[0], status, a.v[2], FK_TIED, ws)) flerr(status, ws);
  return empty_result(ws);
}

// --- Information ------------------------------------------------------------------

int sffrdci(Ws& ws) {
  const FileArgs a = tie_args(3, true, ws);
  Record rec;
  int32_t status = a.v[1];
  if (!sup_frdci(a.v[0], status, a.v[2], kRightsRdci, reinterpret_cast<uint8_t*>(rec.w),
                 std::min<int32_t>(record_room(ws), sizeof rec.w), FK_TIED, ws))
    flerr(status, ws);
  const int32_t* c = rec.w;
  // Words 3 and 4 are a stored date and time, folded into one count of seconds. A date after 19
  // January 2068 exceeds 32 bits and turns all three items into floats.
  return number_result({c[5], c[2], convert_to_seconds_2000(c[3], c[4])}, 0, ws);
}

int sffcsize(Ws& ws) {
  const FileArgs a = tie_args(3, true, ws);
  Record rec;
  int32_t status = a.v[1];
  if (!sup_fcsize(a.v[0], status, a.v[2], 0, reinterpret_cast<uint8_t*>(rec.w),
                  std::min<int32_t>(record_room(ws), sizeof rec.w), FK_TIED, ws))
    flerr(status, ws);
  return number_result({rec.w[0], rec.w[1]}, 0, ws);
}

namespace {

Record file_information(Ws& ws) {
  const FileArgs a = tie_args(2, false, ws);
  Record rec;
  // The second item of R is handed over twice, once in status and once as the call's own argument.
  int32_t status = a.v[1];
  if (!sup_frdfi(a.v[0], status, a.v[1], kRightsSize, reinterpret_cast<uint8_t*>(rec.w),
                 std::min<int32_t>(record_room(ws) - 4, sizeof rec.w), FK_TIED, ws))
    flerr(status, ws);
  return rec;
}

}  // namespace

int sffsize(Ws& ws) {
  const Record rec = file_information(ws);
  const int32_t* w = rec.w;
  // Widened before the addition, so a w[2] near the 32-bit limit cannot overflow.
  const int64_t used = int64_t(w[2]) + 1536;
  // With w[12] 4 and w[3] 10 the first two items are 5 and 15. A limit of 2147483647 is shown as
  // 0, the reverse of what sffresize does. The last item stops at 0: w[13] 4096 and w[2] 1000
  // leave 4096 - 2536 = 1560, while w[13] 2000 leaves 0.
  return number_result({int64_t(w[12]) + 1, int64_t(w[12]) + 1 + w[3], w[13], w[1] == 2147483647 ? 0 : w[1],
                        used <= w[13] ? w[13] - used : 0},
                       0, ws);
}

int sffrdfi(Ws& ws) {
  const Record rec = file_information(ws);
  const int32_t* w = rec.w;
  // Four rows of two: a number and its time in seconds in the first and last rows, and the fixed
  // value -1 throughout the two between.
  return number_result({w[14], convert_to_seconds_2000(w[4], w[5]), -1, -1, -1, -1, w[15],
                        convert_to_seconds_2000(w[6], w[7])},
                       2, ws);
}

int sffresize(Ws& ws) {
  const FileArgs a = tie_args(2, false, ws);
  const wsoff l = left_arg(ws);
  refuse_character(l, ws);
  const FileArgs limit = getr_raw(l, ws, true);
  // Only a scalar limit passes. A one-item vector gets through getr_raw and is refused here with
  // DOMAIN ERROR, while a matrix has already raised RANK ERROR there.
  if (obj_rank(ws, l) != 0 || limit.v[0] < 0) domner(ws);
  // A limit of 0 stands for no limit and is stored as the largest 32-bit integer.
  int32_t status = limit.v[0] == 0 ? 2147483647 : limit.v[0];
  if (!sup_fresize(a.v[0], status, a.v[1], FK_TIED, ws)) flerr(status, ws);
  return empty_result(ws);
}

// --- Access matrices ----------------------------------------------------------------

int sffrdac(Ws& ws) {
  const FileArgs a = tie_args(2, false, ws);
  const int64_t free = free_space(ws);
  int32_t status = a.v[1];
  // The call leaves a complete object, header included, at the heap top; adopt_result reads its
  // size from there, so no other allocation may come between.
  if (!sup_frdac(a.v[0], status, a.v[1], heap_top_place(ws), capacity(free), FK_TIED, ws)) flerr(status, ws);
  adopt_result(ws);
  return PS_CALLDONE;
}

// The items of an argument, read as integers, as a native integer matrix
// image of `cols` columns.
std::vector<uint8_t> integer_matrix(wsoff o, uint32_t cols, Ws& ws) {
  const uint64_t n = qf_count(o, ws);
  // The caller has checked that the last dimension equals cols, so the division leaves no
  // remainder; a 3-item vector becomes a matrix of one row.
  const uint64_t rows = n / cols;
  if (rows > 64) domner(ws);  // far past one block
  // The header takes 20 bytes: size at 4, type at 8, rank field at 10 and the two dimensions at 12
  // and 16. Five rows of three make 20 + 60 = 80 bytes.
  std::vector<uint8_t> m(20 + 4 * rows * cols, 0);
  const uint32_t size = uint32_t(m.size()), r = uint32_t(rows);
  std::memcpy(m.data() + 4, &size, 4);
  m[8] = T_INT;
  const uint16_t r4 = 8;
  std::memcpy(m.data() + 10, &r4, 2);
  std::memcpy(m.data() + 12, &r, 4);
  std::memcpy(m.data() + 16, &cols, 4);
  for (uint32_t i = 0; i < rows * cols; i++) {
    const int32_t x = int_element(o, i, ws);
    std::memcpy(m.data() + 20 + 4 * i, &x, 4);
  }
  return m;
}

int sffstac(Ws& ws) {
  const FileArgs a = tie_args(2, false, ws);
  const wsoff l = left_arg(ws);
  const uint32_t rank = obj_rank(ws, l);
  // The rank tests come first because a scalar has no last dimension for obj_dim to read.
  if (rank < 1 || rank > 2 || obj_dim(ws, l, rank - 1) != 3) domner(ws);
  if (obj_type(ws, l) == T_CHR || obj_type(ws, l) == T_NEST) domner(ws);
  std::vector<uint8_t> m = integer_matrix(l, 3, ws);
  int32_t status = 0;
  if (!sup_fstac(a.v[0], status, a.v[1], m.data(), FK_TIED, ws)) flerr(status, ws);
  return empty_result(ws);
}

// --- Holds ----------------------------------------------------------------------------

int sffhold(Ws& ws) {
  const wsoff r = right_arg(ws);
  refuse_character(r, ws);
  if (obj_type(ws, r) == T_NEST) domner(ws);
  const uint32_t rank = obj_rank(ws, r);
  const uint64_t n = qf_count(r, ws);
  if (rank > 2) ranker(ws);
  if (rank == 2 && obj_dim(ws, r, 0) != 2) lener(ws);
  std::vector<int32_t> items;
  items.reserve(size_t(n));
  for (uint64_t i = 0; i < n; i++) items.push_back(int_element(r, uint32_t(i), ws));
  // A matrix holds two rows of equal length, passed as two arrays: for shape 2 3, count is 3 and
  // the second array starts at item 3. A scalar or vector passes no second array.
  const uint32_t count = rank == 2 ? obj_dim(ws, r, 1) : uint32_t(n);
  const int code = file_services().comp_hold(items.data(), rank == 2 ? items.data() + count : nullptr, int32_t(count));
  // Code 120 needs its own exit, since flerr would turn a code above 84 into 68.
  if (code == 120) synatn(ws[istate], ws);
  if (code != 0) flerr(code, ws);
  return empty_result(ws);
}

// --- Erasing, renaming, duplicating ----------------------------------------------------

int sfferase_monadic(Ws& ws) {
  const FText name = get_name(right_arg(ws), ws);
  const int r = file_services().comp_erase(name.data(), uint32_t(name.size()), 0);
  if (r != 0) flerr(r, ws);
  return empty_result(ws);
}

int sfferase_dyadic(Ws& ws) {
  const wsoff r = right_arg(ws);
  refuse_character(r, ws);
  if (obj_rank(ws, r) > 1) ranker(ws);
  if (obj_rank(ws, r) == 1 && obj_dim(ws, r, 0) != 1) lener(ws);
  if (obj_type(ws, r) == T_NEST) domner(ws);
  const int32_t tie = int_element(r, 0, ws);
  // Tie 0 is refused because sfferase_monadic passes 0 to the same call to mean that no tie was
  // given.
  if (tie == 0 || obj_type(ws, left_arg(ws)) != T_CHR) domner(ws);
  const FText name = get_name(left_arg(ws), ws);
  const int code = file_services().comp_erase(name.data(), uint32_t(name.size()), tie);
  if (code != 0) flerr(code, ws);
  return empty_result(ws);
}

int sffrename(Ws& ws) {
  const FText to = get_name(left_arg(ws), ws);
  const wsoff r = right_arg(ws);
  FText from;
  // The file is identified by exactly one of the two: a character R fills from and leaves tie 0, a
  // numeric R must give a non-zero tie and leaves from empty.
  int32_t tie = 0;
  if (obj_type(ws, r) == T_CHR) {
    from = get_name(r, ws);
  } else {
    if (obj_rank(ws, r) > 1) ranker(ws);
    if (qf_count(r, ws) != 1) lener(ws);
    if (obj_type(ws, r) == T_NEST) domner(ws);
    tie = int_element(r, 0, ws);
    if (tie == 0) domner(ws);
  }
  const int code = file_services().comp_rename(from.data(), uint32_t(from.size()), to.data(), uint32_t(to.size()), tie);
  if (code != 0) flerr(code, ws);
  return empty_result(ws);
}

int sffdup(Ws& ws) {
  const wsoff r = right_arg(ws);
  refuse_character(r, ws);
  if (qf_count(r, ws) > 3) lener(ws);
  const FileArgs a = getr_raw(r, ws);
  if (a.v[0] < 0) domner(ws);
  const int64_t free = free_space(ws);
  // The call needs a work area of at least 2048 bytes at the heap top. Nothing is adopted from it
  // afterwards, so its contents are simply left in free space.
  if (free - 100 < 2048) xwsfll(ws);
  const FText name = get_name(left_arg(ws), ws);
  int32_t status = int32_t(name.size());
  if (!sup_fdup(a.v[0], status, a.v[1], name.data(), heap_top_place(ws), uint32_t(capacity(free)), FK_TIED, ws))
    flerr(status, ws);
  return empty_result(ws);
}

// --- Listings ---------------------------------------------------------------------------

int sfflib(Ws& ws) {
  const wsoff r = right_arg(ws);
  int32_t library = 0;
  FText name;
  if (obj_type(ws, r) == T_CHR) {
    if (obj_rank(ws, r) > 1) ranker(ws);
    const uint64_t n = qf_count(r, ws);
    name.assign(ws.p(obj_data(ws, r)), size_t(n));
    // An empty character R is accepted, unlike in get_name, and means library 0. With a name, -1
    // marks that no number was given, which cannot clash because negative numbers are refused
    // below.
    library = n == 0 ? 0 : -1;
  } else {
    if (obj_rank(ws, r) > 1) ranker(ws);
    if (qf_count(r, ws) != 1) lener(ws);
    if (obj_type(ws, r) == T_NEST) domner(ws);
    library = int_element(r, 0, ws);
    if (library < 0) domner(ws);
  }
  const int64_t free = free_space(ws);
  int32_t code = 0;
  sup_flib(code, library, name.data(), int32_t(name.size()), heap_top_place(ws), uint32_t(capacity(free)), ws);
  if (code != 0) flerr(code, ws);
  adopt_result(ws);
  return PS_CALLDONE;
}

void sffnums(Ws& ws) {
  const int64_t free = free_space(ws);
  std::vector<int32_t> ties(kCompSlots);
  uint32_t count = 0;
  // Takes off the 16 header bytes of a vector; the test keeps the unsigned subtraction from
  // wrapping when less than that is left.
  const uint64_t room = uint64_t(capacity(free)) < 16 ? 0 : uint64_t(capacity(free)) - 16;
  if (file_services().comp_nums(count, ties.data(), room) != 0) xwsfll(ws);
  const wsoff d = oprslt(count, 4, T_INT, 0, ws);
  ws.w32(d, count);
  std::memcpy(ws.p(d + 4), ties.data(), 4 * size_t(count));
}

void sffnames(Ws& ws) {
  const int64_t free = free_space(ws);
  std::vector<uint8_t> text(size_t(kCompSlots) * 1001);
  uint32_t rows = 0, width = 0;
  // Bounded both by the host buffer and by the workspace, less the 20 header bytes of a matrix, so
  // what fits in text also fits in the result allocated below.
  const uint64_t room = std::min<uint64_t>(text.size(), uint64_t(std::max<int64_t>(capacity(free) - 20, 0)));
  if (file_services().comp_names(rows, width, text.data(), room) != 0) xwsfll(ws);
  const wsoff d = oprslt(int64_t(rows) * width, 8, T_CHR, 0, ws);
  ws.w32(d, rows);
  ws.w32(d + 4, width);
  std::memcpy(ws.p(d + 8), text.data(), size_t(rows) * width);
}

void sfferror(Ws& ws) {
  const FText text = file_services().latest_error_afl();
  const int64_t free = free_space(ws);
  // The 100 bytes held back leave room for the result's header, so the text is refused before
  // anything is allocated.
  if (int64_t(text.size()) > free - 100) xwsfll(ws);
  const wsoff d = oprslt(int64_t(text.size()), 4, T_CHR, 0, ws);
  ws.w32(d, uint32_t(text.size()));
  std::memcpy(ws.p(d + 4), text.data(), text.size());
}

}  // namespace zolt

// --- Dispatch by label --------------------------------------------------------------

namespace zolt {

namespace {

// Erase has a label for each valence: L_FERASE goes to the monadic handler and L_FERASE2 to the
// dyadic one.
enum FileLabel : uint32_t {
  L_FWRITE = 0x0B03,
  L_FAPPEND = 0x0B04,
  L_FREPLACE = 0x0B05,
  L_FRENAME = 0x0B06,
  L_FRESIZE = 0x0B07,
  L_FSTAC = 0x0B08,
  L_FCREATE = 0x0B09,
  L_FTIE = 0x0B0A,
  L_FSTIE = 0x0B0B,
  L_FERASE2 = 0x0B0C,
  L_FDUP = 0x0B0D,
  L_FCSIZE = 0x0B0E,
  L_FDELETE = 0x0B0F,
  L_FDROP = 0x0B10,
  L_FERASE = 0x0B11,
  L_FHOLD = 0x0B12,
  L_FLIB = 0x0B13,
  L_FRDAC = 0x0B14,
  L_FRDCI = 0x0B15,
  L_FRDFI = 0x0B16,
  L_FREAD = 0x0B17,
  L_FSIZE = 0x0B18,
  L_FUNTIE = 0x0B19,
  L_FERROR = 0x0B26,
  L_FNAMES = 0x0D70,
  L_FNUMS = 0x0D71,
};

}  // namespace

// There is no state to set here: these handlers return nothing and leave their value through
// oprslt.
bool run_file_sf_niladic(uint32_t label, Ws& ws) {
  switch (label) {
    case L_FERROR: sfferror(ws); return true;
    case L_FNAMES: sffnames(ws); return true;
    case L_FNUMS: sffnums(ws); return true;
    default: return false;
  }
}

bool run_file_sf_monadic(uint32_t label, int& state, Ws& ws) {
  switch (label) {
    case L_FCSIZE: state = sffcsize(ws); return true;
    case L_FDELETE: state = sffdelete(ws); return true;
    case L_FDROP: state = sffdrop(ws); return true;
    case L_FERASE: state = sfferase_monadic(ws); return true;
    case L_FHOLD: state = sffhold(ws); return true;
    case L_FLIB: state = sfflib(ws); return true;
    case L_FRDAC: state = sffrdac(ws); return true;
    case L_FRDCI: state = sffrdci(ws); return true;
    case L_FRDFI: state = sffrdfi(ws); return true;
    case L_FREAD: state = sffread(ws); return true;
    case L_FSIZE: state = sffsize(ws); return true;
    case L_FUNTIE: state = sffuntie(ws); return true;
    default: return false;
  }
}

// For a label not listed, state is left untouched and no argument is read, so the caller can go on
// looking elsewhere.
bool run_file_sf_dyadic(uint32_t label, int& state, Ws& ws) {
  switch (label) {
    case L_FWRITE: state = sffwrite(ws); return true;
    case L_FAPPEND: state = sffappend(ws); return true;
    case L_FREPLACE: state = sffreplace(ws); return true;
    case L_FRENAME: state = sffrename(ws); return true;
    case L_FRESIZE: state = sffresize(ws); return true;
    case L_FSTAC: state = sffstac(ws); return true;
    case L_FCREATE: state = sffcreate(ws); return true;
    case L_FTIE: state = sfftie(ws); return true;
    case L_FSTIE: state = sffstie(ws); return true;
    case L_FERASE2: state = sfferase_dyadic(ws); return true;
    case L_FDUP: state = sffdup(ws); return true;
    default: return false;
  }
}

}  // namespace zolt
