// Fixture for defined functions: runs definitions and calls as typed in the
// session, and reads names, values and state-indicator frames back.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "support/lexkit.h"

namespace zolt::test {

class DefnTest : public LexTest {
 protected:
  explicit DefnTest(uint32_t size = 256 * 1024) : LexTest(size) {}

  // Runs each line in turn as typed; returns the output of all of them.
  std::string lines(std::initializer_list<std::string_view> text);
  // The symbol entry of a name (entering it when new).
  wsoff entry(std::string_view utf8);
  uint8_t kind(std::string_view utf8);
  // The use count of a name, after the last line typed is dropped.
  uint16_t uses(std::string_view utf8);
  wsoff value(std::string_view utf8);
  // Gives a name a global integer value, as assignment does.
  void set_int(std::string_view utf8, int32_t v);
  // The first integer of a name's value.
  int32_t int_of(std::string_view utf8);
  // The number of state-indicator frames.
  int frames();
  // Leaves every level of the state indicator.
  void clear_si();
};

}  // namespace zolt::test
