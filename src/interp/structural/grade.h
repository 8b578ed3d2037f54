// Grade (⍋ and ⍒, monadic and dyadic): the permutation that sorts the
// major cells of an array, equal cells in their order in the argument;
// characters by their internal code or by a collating array.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

inline constexpr uint32_t L_gradeu_monadic = 0x1308;
inline constexpr uint32_t L_graded_monadic = 0x1309;
inline constexpr uint32_t L_graded_dyadic = 0x130e;
inline constexpr uint32_t L_gradeu_dyadic = 0x130f;

void gradeu_monadic(wsoff right, wsoff fn, uint32_t flags, Ws& ws);
void graded_monadic(wsoff right, wsoff fn, uint32_t flags, Ws& ws);
void gradeu_dyadic(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);
void graded_dyadic(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);

// How the permutation is sorted: by merging through the free space above
// the heap when it has room (Auto), or always in place by a heap sort. The
// result is the same; the choice exists for tests and benchmarks.
enum class GradeSort { Auto, Heap };
void set_grade_sort(GradeSort s);

}  // namespace zolt
