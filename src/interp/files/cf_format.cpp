// The contents of a newly formatted component file: master directory, the
// two blocks of the free-space queue, the user table holding user 1000 and
// that user's empty file table.
#include "interp/files/cf_format.h"

namespace zolt::cf {

namespace {

// The templates: {byte offset, word} pairs over a cleared block.
struct Word {
  uint32_t at, value;
};
constexpr Word _mdir[] = {{0, TAG_MDIR}, {4, 1}, {8, 3}, {12, 1}};
constexpr Word _fque[] = {{0, TAG_FQUE}, {4, 2}, {8, 1}, {16, kFirstFree}};
constexpr Word _udir[] = {{0, TAG_UTAB}, {4, 1}, {8, 1}, {28, uint32_t(kUserTied)}, {32, 4}};
constexpr Word _ftab[] = {{0, TAG_FTAB},          {4, 1}, {8, uint32_t(kUserTied)},
                          {12, uint32_t(kNoLimit)}, {16, 0}, {20, uint32_t(kNoLimit)},
                          {24, 0},                  {28, uint32_t(kNoLimit)}};

template <size_t N>
void fill(Block& b, const Word (&t)[N]) {
  clear(b);
  for (const Word& w : t) put_be32(b.data() + w.at, w.value);
}

}  // namespace

void new_file_blocks(Block blocks[5]) {
  fill(blocks[0], _mdir);
  fill(blocks[1], _fque);
  put_be32(blocks[1].data() + fq::first + 4, kFreeBlocks);  // stored after the template is copied
  clear(blocks[2]);
  fill(blocks[3], _udir);
  fill(blocks[4], _ftab);
}

}  // namespace zolt::cf
