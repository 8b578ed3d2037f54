// Case-insensitive comparison of NUL-terminated texts, as the host layer, the
// window interface, the help index and the tree view's sort compare names.
// Case is ASCII case, whatever the program's locale.
#pragma once

#include <string_view>

namespace zolt {

inline unsigned char AsciiLower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Walks both texts: at the first pair that differs ignoring case, the
// difference of the lowered bytes; when either text ends, the difference of
// the two bytes there as they stand (0 only when both end together).
int stricmp(const char* a, const char* b);
// The same over at most n characters: 0 once n characters compared equal
// (any n below 1 gives 0 unless a text is empty).
int strincmp(const char* a, const char* b, int n);
// Whether the two texts are equal ignoring ASCII case (NULs compared too).
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

}  // namespace zolt
