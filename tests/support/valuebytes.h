// A value as bytes, for comparing two paths' results exactly: storage type,
// shape and each element's bits, items (and the prototype of an empty nested
// array) in turn; the fill bytes after the data are not part of it.
#pragma once

#include <string>

#include "interp/kernel/ws.h"

namespace zolt::test {

std::string value_bytes(const Ws& ws, wsoff o);

}  // namespace zolt::test
