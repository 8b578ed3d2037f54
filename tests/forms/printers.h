// How GoogleTest shows the form layer's values in its messages.
#pragma once

#include <ostream>

#include "forms/ansi_string.h"

namespace zolt {

inline void PrintTo(const AnsiString& s, std::ostream* os) {
  if (s.c_str() == nullptr)
    *os << "(no buffer)";
  else
    *os << '"' << s.view() << '"';
}

}  // namespace zolt
