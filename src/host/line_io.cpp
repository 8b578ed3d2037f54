// Line input and output of the text files people edit (preferences, INI
// files): CR, LF and CR LF read alike, LF written (or the ends asked for).
#include "host/line_io.h"

#include <cstdarg>

namespace zolt {

bool read_line(std::FILE* stream, std::string& line, std::string* end) {
  line.clear();
  if (end) end->clear();
  int c = std::getc(stream);
  if (c == EOF) return false;
  for (; c != EOF; c = std::getc(stream)) {
    if (c == '\n') {
      if (end) *end = "\n";
      break;
    }
    if (c == '\r') {
      const int next = std::getc(stream);
      if (end) *end = next == '\n' ? "\r\n" : "\r";
      if (next != '\n' && next != EOF) std::ungetc(next, stream);
      break;
    }
    line.push_back(char(c));
  }
  return true;
}

bool write_line(std::FILE* stream, std::string_view line, std::string_view end) {
  return std::fwrite(line.data(), 1, line.size(), stream) == line.size() &&
         std::fwrite(end.data(), 1, end.size(), stream) == end.size();
}

int my_fputs(std::string_view text, std::FILE* stream, std::string_view end) {
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // CR LF: one line end
    if (text[i] == '\r' || text[i] == '\n') {
      if (std::fwrite(end.data(), 1, end.size(), stream) != end.size()) return EOF;
    } else if (std::fputc(text[i], stream) == EOF) {
      return EOF;
    }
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
