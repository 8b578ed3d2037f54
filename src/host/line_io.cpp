// Line input and output of the text files people edit (preferences, INI
// files): CR, LF and CR LF read alike, LF written.
#include "host/line_io.h"

#include <cstdarg>

namespace zolt {

char* my_fgets(char* buf, int n, std::FILE* stream) {
  if (n <= 0) return nullptr;
  int i = 0;
  int c = std::fgetc(stream);
  if (c == EOF) {
    buf[0] = 0;
    return nullptr;
  }
  for (; c != EOF; c = std::fgetc(stream)) {
    if (i == n - 1) {  // a full buffer ends the line without a line end
      std::ungetc(c, stream);
      break;
    }
    if (c == '\r') {
      const int next = std::fgetc(stream);
      if (next != '\n' && next != EOF) std::ungetc(next, stream);
      c = '\n';
    }
    buf[i++] = char(c);
    if (c == '\n') break;
  }
  buf[i] = 0;
  return buf;
}

int my_fputs(const char* text, std::FILE* stream) {
  for (const char* p = text; *p; p++) {
    if (*p == '\r' && p[1] == '\n') continue;  // CR LF: one line end
    if (std::fputc(*p == '\r' ? '\n' : *p, stream) == EOF) return EOF;
  }
  return 0;
}

int my_fprintf(std::FILE* stream, const char* format, ...) {
  char buf[10000];
  va_list ap;
  va_start(ap, format);
  const int n = std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  if (n < 0 || my_fputs(buf, stream) == EOF) return -1;
  return n;
}

}  // namespace zolt
