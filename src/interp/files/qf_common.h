// What the ⎕F functions and the file primitives share: decoding their
// integer arguments and names, the free workspace in which the system calls
// build results, adopting such a result, a component's stored value made a
// value of this workspace, the file-error rule, and the conversion of
// stored dates and times to seconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interp/kernel/ws.h"

namespace zolt {

using FText = std::basic_string<uint8_t>;

// The element count of the object at o (1 for a scalar).
uint64_t qf_count(wsoff o, Ws& ws);

// A name: a character scalar or a non-empty character vector (DOMAIN ERROR
// for another type or an empty vector, RANK ERROR above rank 1).
FText get_name(wsoff o, Ws& ws);

// Up to four integers of an argument: DOMAIN ERROR when nested or not
// integral, RANK ERROR above rank 1, LENGTH ERROR when empty or after the
// fourth of more items. With `component`, the second item is a component
// number (`ftcar2`).
struct FileArgs {
  int32_t v[4] = {0, 0, 0, 0};
  uint64_t n = 0;
};
FileArgs getr_raw(wsoff o, Ws& ws, bool component = false);
// Item i as a component number: negative is DOMAIN ERROR; an integral
// number as it is, any other the ones' complement of its floor.
int32_t ftcar2(wsoff o, uint32_t i, Ws& ws);

// The free space between the heap top and the stack, collected first; WS
// FULL when 99 bytes or less.
int64_t free_space(Ws& ws);
// The place at the heap top where a call builds a result.
inline uint8_t* heap_top_place(Ws& ws) { return ws.p(ws[wsf::heaptop]); }
// Adopts the object written at the heap top as the function's result.
void adopt_result(Ws& ws);
// A component's stored value (`stored` bytes of its extent at v), taken in
// whichever byte order makes its size fit the extent (converted in place)
// and checked like a workspace value: false when it is not sound.
bool component_value(uint8_t* v, uint32_t stored);
// The value a component read left at the heap top (`stored` bytes of its
// extent): taken in whichever byte order makes its size fit the extent,
// checked like a workspace value, and adopted; DATA DAMAGED when it is not
// sound.
void adopt_component(uint32_t stored, Ws& ws);

// Results.
int empty_result(Ws& ws);                    // 0 0 boolean matrix
int int_scalar_result(int32_t v, Ws& ws);
// Integers as a vector (rank 1) or a matrix of `cols` columns; as floats
// when one does not fit 32 bits.
int number_result(const std::vector<int64_t>& v, uint32_t cols, Ws& ws);

// Raises file error c: 4 WS FULL; codes below 36 the kernel's own error;
// else ⎕ET 6 and (c - 36) / 4 + 1, after the host's text for a FILE I/O
// ERROR outside any trap.
[[noreturn]] void flerr(int c, Ws& ws);

// A stored date MMDDYY and time HHMMSS as seconds since 1 January 2000.
int64_t convert_to_seconds_2000(int32_t date, int32_t time);

}  // namespace zolt
