// Workspace-file fixtures: lines run in any test workspace, images taken as
// a file holds them and installed again, a copy of an image in the other
// byte order (made here, apart from the loader's own conversion), and
// images of the older layout built field by field.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "interp/workspace/convert_ws.h"
#include "support/testkit.h"

namespace zolt::test {

// Runs each line in the workspace as typed in the session; returns the
// output as UTF-8.
std::string run_lines(Workspace& w, std::initializer_list<std::string_view> lines);

// A workspace holding values of every storage type and nesting, long and
// short names, functions and an operator with control structures and
// labels, and system variables changed from their clear values.
void fill_workspace(Workspace& w);
extern const std::initializer_list<std::string_view> kFillLines;
// Lines whose output shows every object fill_workspace made.
extern const std::initializer_list<std::string_view> kShowAll;

// Uses a loaded workspace: shows every value kShowAll names and leaves its
// suspended functions (→). Returns empty, or the system error or damaged
// heap met and the line that met it. A function that loops for ever (a
// damaged one may, as a sound one can) is interrupted as a user would, and
// a line that runs on even so is given up.
std::string use_loaded(Workspace& w);

// Sets row n of the task's library table (⎕MOUNT) to a folder.
void set_library(int n, const std::string& folder, Ws& ws);
// A counted name in the internal code (its length, then its characters).
std::basic_string<uint8_t> counted(std::string_view utf8);

// The workspace's image as a file holds it (heap, then the stack region).
std::vector<uint8_t> image_of(Ws& ws);
// Converts the bytes in a block of the workspace's size and installs them.
ConvertError load_bytes(const std::vector<uint8_t>& file, Ws& ws);
// The image converted in a block of `size` bytes, without installing it:
// the block's bytes from 0 to the heap top and the stack region.
ConvertError convert_bytes(const std::vector<uint8_t>& file, uint32_t size, std::vector<uint8_t>* out = nullptr);

// A copy of an image of the host's order in the other byte order, as a
// machine of that order would have written it. The image must hold an
// empty state indicator.
std::vector<uint8_t> to_other_order(std::vector<uint8_t> image);

// The image of a workspace (compacted, with an empty state indicator) in
// the older layout, in either byte order: 10-byte symbol entries with kinds
// and lengths above 24-bit offsets, objects back to back with their owners
// in their first word, symbol references of five times the entry number,
// the header fields at their older places.
std::vector<uint8_t> older_image(Ws& ws, bool big_endian);

}  // namespace zolt::test
