// Line input and output of the text files people edit (the preference file,
// INI files): a line ends at LF, CR or CR LF and is read with one LF; lines
// are written with LF.
#pragma once

#include <cstdio>

namespace zolt {

// Reads a line of at most n - 1 characters into buf, its end stored as one LF
// (a full buffer ends the line without one; the rest comes next); NULL only
// at the end of the file.
char* my_fgets(char* buf, int n, std::FILE* stream);
// Writes a text, every CR LF, LF and lone CR as one LF; 0, or EOF when a write
// fails.
int my_fputs(const char* text, std::FILE* stream);
// Formats (at most 9999 characters) and writes as my_fputs does; the count
// written, or -1.
int my_fprintf(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace zolt
