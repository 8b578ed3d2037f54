// Line input and output of the text files people edit (the preference file,
// INI files): a line ends at LF, CR or CR LF and is read with one LF; lines
// are written with LF, or with the line ends of the file they rewrite.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace zolt {

// Reads the next line whole, whatever its length, into `line` without its
// end: every byte as it is (a NUL byte too); false only at the end of the
// file. `end`, when given, receives the bytes that ended it: "\n", "\r\n"
// or "\r", none for a last line without one.
bool read_line(std::FILE* stream, std::string& line, std::string* end = nullptr);
// Writes the line's bytes as they are, then `end`; false when a write
// failed.
bool write_line(std::FILE* stream, std::string_view line, std::string_view end = "\n");
// Writes a text (every byte of it, a NUL too), every CR LF, LF and lone CR
// as one `end`; 0, or EOF when a write fails.
int my_fputs(std::string_view text, std::FILE* stream, std::string_view end = "\n");
// Formats (at most 9999 characters) and writes as my_fputs does; the count
// written, or -1.
int my_fprintf(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace zolt
