// The double-precision fast path of matrix divide: X = A⁻¹B for a right
// argument A and a left argument B that are square matrices of one order,
// by Gauss-Jordan elimination on [A | B] in a scratch area the caller lends.
#pragma once

#include <cstdint>

namespace zolt {

// What hardware_mat_div answers; every code but 0 and 120 sends the caller
// to the 80-bit path, which decides singularity by its own rules.
enum MatDivCode : int {
  MD_SOLVED = 0,
  MD_ROOM = 4,        // the scratch area is smaller than 16 × n*2 + 256 bytes
  MD_SINGULAR = 12,   // a column has no nonzero pivot, or a result is not finite
  MD_RANK = 16,       // an argument is not a matrix, or not boolean, integer or float
  MD_LENGTH = 20,     // not square, or the orders differ
  MD_INTERRUPT = 120, // the user asked for an interrupt
};

// left and right: the argument objects (headers); result: the caller's n × n
// doubles, written row by row; scratch: a byte area of `room` bytes. The
// columns are pivoted on the largest magnitude. Nothing is allocated; the
// attention poll runs once per column.
int hardware_mat_div(const uint8_t* left, const uint8_t* right, uint8_t* result,
                     uint8_t* scratch, uint32_t room);

}  // namespace zolt
