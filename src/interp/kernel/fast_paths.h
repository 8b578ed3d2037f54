// Switches of the fast paths that stand beside a general path and give the
// same results (values, types, errors). All are on; the tests turn them off
// to compare the two paths.
#pragma once

namespace zolt {

struct FastPaths {
  bool scan = true;       // +\ and -\ on locals, linear -\ on integers
  bool reduce = true;     // ,/ and ⍪/ as one catenation; float +/ in one loop
  bool format = true;     // numbers formatted through doubles
  bool output = true;     // session output in runs, one attention poll a run
  bool index = true;      // typed loops of A[I;J], squad and +.×
  bool arith = true;      // + - × on doubles with the operation inline
  bool each = true;       // each of a primitive on simple items
  bool execute = true;    // the token lines of executed texts kept
  bool statement = true;  // one-element arguments and the line's garbage
  bool call = true;       // a defined function's call set up once, its operand under each
  bool files = true;      // a tied file's blocks kept while its lock is held, a component read with its header
  bool load = true;       // a loaded image runs in the block it was read into
  bool one = true;        // scalar functions on one-element numbers computed directly
  bool nested = true;     // a scalar function of a number and the simple items of a nested array
  bool parse = true;      // the parser's token pushed and the next read in one step, the next line found from the last
};
inline FastPaths fast_paths;

}  // namespace zolt
