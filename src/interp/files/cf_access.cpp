// Users, access, holds and quotas: opening the file of a call and finding
// its user and file, the caller's access mask from the owner and general
// masks and the access matrix, reading and writing the matrix, file and
// component holds, the size limit, the passnumber and the file information.
#include <cstring>

#include "interp/files/cf_engine.h"
#include "interp/files/file_services.h"
#include "interp/kernel/task_state.h"
#include "interp/workspace/task_header.h"
#include "interp/workspace/workspace_services.h"

namespace zolt {

using namespace cf;

namespace {

// The host path of a data-space file: the help file, or the shared-file
// name in a library's folder, without an extension.
std::string dataspace_path(const Supdsct& d) {
  if (d.file_kind == FK_HELP) return d.ws.task != nullptr ? d.ws.task->names[2] : std::string();
  const uint8_t* name = d.ws.host_p(th::dspacename);
  const uint32_t len = std::min<uint32_t>(name[0], th::kDspaceMax);
  return workspace_services().library_to_path(d.file_kind) + workspace_services().utf8_from_internal(itext_view(name + 1, len));
}

uint32_t user_entry_user(const Supdsct& d, uint32_t k) { return W(d.utab.data() + ut::first + ut::kEntry * k, 0); }

// Access-matrix rows: the block's rows and columns, checked to fit.
struct Matrix {
  uint32_t rows, cols;
  // Rows lie one after another, so with three columns the element at row 1, column 2 is word
  // am::data + 5.
  int32_t at(const Block& b, uint32_t r, uint32_t c) const { return Wi(b, am::data + r * cols + c); }
};

// Loads the matrix block into d.zce, replacing what was there. The result holds just the shape, so
// elements can be read as long as d.zce stays unchanged.
Matrix read_matrix(Supdsct& d) {
  frdrrc(d, W(d.rdir, rd::amat), d.zce.data());
  const Matrix m{W(d.zce, am::rows), W(d.zce, am::cols)};
  if (W(d.zce, 0) != TAG_AMAT || (m.cols != 2 && m.cols != 3) || m.rows > 64 ||
      20 + 4 * uint64_t(m.rows) * m.cols > kBlock)
    fercm(CF_DAMAGED, d);
  return m;
}

void put_native(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace

// A holder of 0 means no hold, and the caller's own hold does not count. For a reader, a hold
// whose kind has 1 in its low 16 bits does not count either: kind 0x10001 lets another user read
// but not write.
bool held_by_other(const Supdsct& d, bool reading) {
  const int32_t holder = Wi(d.rdir, rd::holder);
  if (holder == 0 || holder == d.user_number) return false;
  return !reading || (W(d.rdir, rd::holdkind) & 0xFFFF) != 1;
}

// Clears the undo state and the owned list, so a call starts with nothing to undo. The file kind
// is replaced too, so a request's kind has to agree with the frame set up before it: ffndsb and
// ffndus branch on it.
void fregsv(Supdsct& d, const CfRequest& r) {
  d.file_number = r.file;
  d.component = r.component;
  d.user = r.user;
  d.passnumber = r.passnumber;
  d.req5 = r.req5;
  d.req6 = r.req6;
  d.req7 = r.req7;
  d.file_kind = r.kind;
  d.value = r.value;
  d.undo = UNDO_NONE;
  d.owned.clear();
}

void ffndsb(Supdsct& d) {
  if (d.file_kind == FK_TIED) {
    switch (file_services().comp_lock(d.tie, d.passnumber)) {
      case 0: break;
      case 1: fercm(CF_NOT_IN_SYSTEM, d);
      case 4: fercm(CF_HELD, d);
      case 6: fercm(CF_UNAUTHORIZED, d);
      default: fercm(CF_IO, d);
    }
    d.file_open = true;
  } else {
    d.path = dataspace_path(d);
    const int r = d.open_for_writing ? file_services().open_afl_write(d.path) : file_services().open_afl_read(d.path);
    if (r == 1) {
      // A missing file is made when the frame allows it and the caller's number is kUserTied;
      // otherwise the call ends with CF_NOT_IN_SYSTEM.
      if (!d.create_if_missing || d.user_number != kUserTied) fercm(CF_NOT_IN_SYSTEM, d);
      newsfile(d);
    } else if (r != 0) {
      fercm(CF_IO, d);
    }
    d.file_open = true;
  }
  fread_blocks(d, 0, 1, d.mdir.data());
  if (W(d.mdir, 0) != TAG_MDIR) fercm(CF_DAMAGED, d);
}

// Needs the user table in d.utab. In a tied file the entry sought is that of kUserTied, whoever
// calls. The bound ut::kMax keeps a damaged count from running past the table.
bool ffndus(Supdsct& d) {
  const int32_t want = d.file_kind == FK_TIED ? kUserTied : d.user;
  const uint32_t n = W(d.utab, ut::count);
  for (uint32_t k = 0; k < n && k < ut::kMax; k++)
    if (int32_t(user_entry_user(d, k)) == want) {
      d.user_entry = ut::first + ut::kEntry * k;
      return true;
    }
  return false;
}

// Searches from the first table block, which must be in d.ftab. On success d.ftab holds the block
// with the entry, d.file_entry is its byte offset there, and remaining counts the entry and those
// after it: the third of five files gives 3. On failure d.ftab may hold a later block, so another
// search needs frdftb again.
bool ffinfl(Supdsct& d, int64_t* remaining) {
  uint32_t left = W(d.ftab, ft::nfiles);
  const uint32_t run = W(d.ftab, ft::length);
  // The first block has a 48-byte header before its 16-byte entries; later blocks hold entries
  // from byte 0.
  uint32_t byte = 48, per_block = ft::kFirstEntries, block = d.ftab_block;
  if (remaining) *remaining = 0;
  for (uint32_t b = 0; left > 0; b++) {
    if (b > 0) {
      if (b >= run) fercm(CF_DAMAGED, d);
      frdrrc(d, ++block, d.ftab.data());
      d.ftab_block = block;
      byte = 0;
      per_block = ft::kMoreEntries;
    }
    for (uint32_t i = 0; i < per_block && left > 0; i++, left--, byte += 16)
      if (Wi(d.ftab.data() + byte, 0) == d.file_number) {
        d.file_entry = byte;
        d.rdir_first = W(d.ftab.data() + byte, 1);
        if (remaining) *remaining = left;
        return true;
      }
  }
  return false;
}

namespace {

bool find_common(Supdsct& d, const CfRequest& r, bool queue, int64_t* remaining) {
  fregsv(d, r);
  ffndsb(d);
  if (queue) frdfqe(d);
  frdusr(d);
  if (!ffndus(d)) fercm(CF_UNAUTHORIZED, d);
  frdftb(d);
  if (W(d.ftab, 0) != TAG_FTAB || ft::run_length(W(d.ftab, ft::nfiles)) > W(d.ftab, ft::length))
    fercm(CF_DAMAGED, d);
  return ffinfl(d, remaining);
}

}  // namespace

// ffind also loads the free queue, for calls that take or give back space; ffindx leaves it out,
// for calls that read or rewrite blocks in place.
bool ffind(Supdsct& d, const CfRequest& r, int64_t* remaining) { return find_common(d, r, true, remaining); }
bool ffindx(Supdsct& d, const CfRequest& r, int64_t* remaining) { return find_common(d, r, false, remaining); }

// Works out d.access_mask along with loading the directory. With an owner mask of 1 and a general
// mask of 2, the owner gets 3 and others start from 2. The owner reaches the matrix when that sum
// is 0.
void frdrcd(Supdsct& d) {
  frdrcd_block(d);
  const bool owner = Wi(d.rdir, rd::owner) == d.user_number;
  const int32_t general = Wi(d.rdir, rd::general_mask);
  if (owner) {
    d.access_mask = Wi(d.rdir, rd::owner_mask) | general;
    if (d.access_mask != 0) return;
  } else {
    d.access_mask = general;
  }
  if (W(d.rdir, rd::amat) == 0) return;
  const Matrix m = read_matrix(d);
  if (m.cols == 2) {
    for (uint32_t r = 0; r < m.rows; r++)
      if (m.at(d.zce, r, 0) == d.user_number) {
        d.access_mask = m.at(d.zce, r, 1) | general;
        break;
      }
    return;
  }
  // Rows here are user, mask, passnumber. A matching row for user 0 ends the search, while one for
  // the caller sets the mask and lets later rows replace it. fwra stores both directory masks as 0
  // with three columns, so the owner gets this far.
  for (uint32_t r = 0; r < m.rows; r++) {
    const int32_t u = m.at(d.zce, r, 0);
    if ((u == 0 || u == d.user_number) && m.at(d.zce, r, 2) == d.passnumber) {
      d.access_mask = m.at(d.zce, r, 1);
      if (u == 0) return;
    }
  }
  if (d.passnumber == 0 && owner) d.access_mask = -1;
}

uint32_t frda(Supdsct& d) {
  if (Wi(d.rdir, rd::owner) != d.user_number && !(d.access_mask & ER_READ_MATRIX)) fercm(CF_UNAUTHORIZED, d);
  if (d.req6 < 512) fercm(CF_WSFULL, d);
  if (held_by_other(d, true)) fercm(CF_HELD, d);
  uint8_t* v = d.value;
  // An integer matrix image of `rows` rows and `cols` columns, native order.
  auto header = [&](uint32_t rows, uint32_t cols) {
    const uint32_t size = 20 + 4 * rows * cols;
    std::memset(v, 0, size);
    put_native(v + 4, size);
    v[8] = 7;
    const uint16_t r4 = 8;
    std::memcpy(v + 10, &r4, 2);
    put_native(v + 12, rows);
    put_native(v + 16, cols);
  };
  if (W(d.rdir, rd::amat) != 0) {
    const Matrix m = read_matrix(d);
    header(m.rows, m.cols);
    for (uint32_t i = 0; i < m.rows * m.cols; i++) put_native(v + 20 + 4 * i, W(d.zce, am::data + i));
    return W(d.rdir, rd::amat);
  }
  const uint32_t general = W(d.rdir, rd::general_mask);
  header(general != 0 ? 2 : 1, 2);
  put_native(v + 20, W(d.rdir, rd::owner));
  put_native(v + 24, W(d.rdir, rd::owner_mask));
  // The user number of this second row, at byte 28, stays 0 from the memset: the row for everyone.
  if (general != 0) put_native(v + 32, general);
  return 0;
}

// With owner 7, the rows (7, 3) and (0, 1) fit in the directory as owner mask 3 and general mask
// 1. A row for another user, a repeated row or a three-column matrix with rows needs a block.
// Space may be freed and taken, so find the file with ffind.
void fwra(Supdsct& d) {
  const uint8_t* v = d.value;
  uint32_t size, rows, cols;
  std::memcpy(&size, v + 4, 4);
  std::memcpy(&rows, v + 12, 4);
  std::memcpy(&cols, v + 16, 4);
  if (size > kBlock || (cols != 2 && cols != 3) || 20 + 4 * uint64_t(rows) * cols > size) fercm(CF_DOMAIN, d);
  const int32_t owner = Wi(d.rdir, rd::owner);
  if (owner != d.user_number && !(d.access_mask & ER_WRITE_MATRIX)) fercm(CF_UNAUTHORIZED, d);
  if (held_by_other(d, false) || W(d.rdir, rd::nheld) != 0) fercm(CF_HELD, d);
  auto elem = [&](uint32_t r, uint32_t c) {
    int32_t x;
    std::memcpy(&x, v + 20 + 4 * (r * cols + c), 4);
    return x;
  };
  int32_t owner_mask = 0, general = 0;
  if (W(d.rdir, rd::amat) != 0) {
    ffrspc(W(d.rdir, rd::amat), 1, d);
    SW(d.rdir, rd::amat, 0);
  }
  bool needed = cols == 3 && rows > 0;
  if (cols == 2) {
    bool seen_general = false, seen_owner = false;
    for (uint32_t r = 0; r < rows; r++) {
      const int32_t u = elem(r, 0);
      if (u == 0) {
        needed |= seen_general;
        seen_general = true;
        general |= elem(r, 1);
      } else if (u == owner) {
        needed |= seen_owner;
        seen_owner = true;
        owner_mask |= elem(r, 1);
      } else {
        needed = true;
      }
    }
  }
  if (needed) {
    const uint32_t block = fgtspc(1, d);
    SW(d.rdir, rd::amat, block);
    fclrbf(d.zce);
    SW(d.zce, 0, TAG_AMAT);
    SW(d.zce, am::size, 20 + 4 * rows * cols);
    d.zce[8] = 7;
    d.zce[11] = 8;
    SW(d.zce, am::rows, rows);
    SW(d.zce, am::cols, cols);
    for (uint32_t i = 0; i < rows * cols; i++) SW(d.zce, am::data + i, uint32_t(elem(i / cols, i % cols)));
    fwrite_blocks(d, block, 1, d.zce.data());
  }
  SW(d.rdir, rd::owner_mask, uint32_t(owner_mask));
  SW(d.rdir, rd::general_mask, uint32_t(general));
  fwtfqe(d);
  fwtrcd(d);
}

// A req7 of 0 releases the hold; another value is the kind of the new one. The result is 0 when
// another user holds the file or some component is held, even by the caller.
int fhf(Supdsct& d) {
  if (!(d.access_mask & ER_HOLD_FILE)) fercm(CF_UNAUTHORIZED, d);
  if (held_by_other(d, false) || W(d.rdir, rd::nheld) != 0) return 0;
  SW(d.rdir, rd::holder, 0);
  SW(d.rdir, rd::holdkind, uint32_t(d.req7));
  if (d.req7 != 0) SW(d.rdir, rd::holder, uint32_t(d.user_number));
  fwtrcd(d);
  return 1;
}

int fhc(Supdsct& d) {
  if (!(d.access_mask & ER_HOLD_COMPONENT)) fercm(CF_UNAUTHORIZED, d);
  if (held_by_other(d, false)) return 0;
  const uint32_t number = uint32_t(d.component);
  // A negative component turns into a large unsigned number and fails the upper bound.
  if (number == 0 || number > W(d.rdir, rd::ncomp)) fercm(CF_NO_COMPONENT, d);
  const bool some_held = W(d.rdir, rd::nheld) != 0;
  const uint32_t entry = fcompc(d, number);
  if (W(d.rdir.data() + entry, 1) & rd::kDamaged) fercm(CF_DAMAGED, d);
  const uint32_t first = W(d.rdir.data() + entry, 0);
  frdrrc(d, first, d.zce.data());
  const int32_t holder = Wi(d.zce, ch::holder);
  if (some_held && holder != 0 && holder != d.user_number) return 0;
  const uint32_t former = W(d.zce, ch::holdkind);
  // The directory's count changes when a component goes from free to held or back. Changing the
  // kind of an existing hold leaves it alone, so taking a hold twice counts once.
  int delta = 0;
  if (d.req7 != 0) {
    SW(d.zce, ch::holder, uint32_t(d.user_number));
    SW(d.zce, ch::holdkind, uint32_t(d.req7));
    delta = former == 0 ? 1 : 0;
  } else {
    if (former == 0) return 1;
    SW(d.zce, ch::holder, 0);
    SW(d.zce, ch::holdkind, 0);
    delta = -1;
  }
  fwrite_blocks(d, first, 1, d.zce.data());
  if (delta != 0) {
    // The directory is loaded again before its count is changed, so the count does not depend on
    // what fcompc left in d.rdir.
    frdrcd_block(d);
    SW(d.rdir, rd::nheld, W(d.rdir, rd::nheld) + uint32_t(delta));
    fwtrcd(d);
  }
  return 1;
}

bool fckhlf(const Supdsct& d) { return !held_by_other(d, false); }

// While no component is held, the component's own block is not read. kind is set just when the
// result is false; frdchl can then decide whether a reader may still pass.
bool fckhlc(Supdsct& d, uint32_t entry, int32_t& kind) {
  if (W(d.rdir, rd::nheld) == 0) return true;
  frdrrc(d, W(d.rdir.data() + entry, 0), d.zce.data());
  const int32_t holder = Wi(d.zce, ch::holder);
  if (holder == 0 || holder == d.user_number) return true;
  kind = Wi(d.zce, ch::holdkind);
  return false;
}

void frdchl(Supdsct& d, int32_t kind) {
  if ((kind & 0xFFFF) != 1) fercm(CF_HELD, d);
}

int32_t fsaf(Supdsct& d) {
  if (!(d.access_mask & ER_SIZE_LIMIT)) fercm(CF_UNAUTHORIZED, d);
  if (held_by_other(d, false) || W(d.rdir, rd::nheld) != 0) fercm(CF_HELD, d);
  const int32_t old = Wi(d.rdir, rd::size_limit);
  SW(d.rdir, rd::size_limit, uint32_t(d.component));
  fwtrcd(d);
  return old;
}

// Turns n blocks into bytes and returns them if both the file and the user have room; an exact fit
// passes.
int64_t fcksz(Supdsct& d, uint64_t n) {
  const int64_t bytes = int64_t(n) * kBlock;
  if (bytes > d.file_space_left || bytes > d.user_space_left) fercm(CF_FILE_ALLOCATION, d);
  return bytes;
}

void fcklk(Supdsct& d) {
  if (d.passnumber != Wi(d.rdir, rd::passno)) fercm(CF_LOCKED, d);
}

// Writes bare words without a value header: twelve for a library file, sixteen (64 bytes) for a
// tied one. All bits of req5 must be in the mask, and holds matter when req7 is not 0.
void frdfi(Supdsct& d) {
  if ((d.req5 & d.access_mask) != d.req5) fercm(CF_UNAUTHORIZED, d);
  if (d.req7 != 0 && held_by_other(d, true)) fercm(CF_HELD, d);
  if (d.req6 < 500) fercm(CF_WSFULL, d);
  int32_t w[16];
  for (uint32_t i = 0; i < 12; i++) w[i] = Wi(d.rdir, rd::fileno + i);
  uint32_t n = 12;
  if (d.file_kind == FK_TIED) {
    w[2] = int32_t(W(d.rdir, rd::bytes_used) + kBlock * W(d.rdir, rd::length));
    w[12] = Wi(d.rdir, rd::dropped);
    w[13] = int32_t(file_services().comp_physical_size(d.tie));
    w[14] = Wi(d.rdir, rd::owner);
    w[15] = Wi(d.rdir, rd::last_writer);
    n = 16;
  }
  std::memcpy(d.value, w, 4 * n);
}

}  // namespace zolt
