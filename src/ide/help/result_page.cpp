// Writing the search result page.
#include "ide/help/result_page.h"

#include <cinttypes>

#include "ide/help/url_launcher.h"

namespace zolt {

namespace {

// The display font of the system, as the page asks the browser for it.
constexpr const char* kFontFace = "DejaVu Sans Mono";

}  // namespace

// Each input byte is looked at once and the entities go straight to the output, so an ampersand
// written here is never escaped a second time. Bytes of multi-byte UTF-8 characters take the
// default case and pass unchanged.
std::string html_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The length is passed explicitly and no format string is involved, so a percent sign or a zero
// byte in the text is written as it stands.
void fprintf_escaped(std::FILE* stream, std::string_view text) {
  const std::string escaped = html_escaped(text);
  std::fwrite(escaped.data(), 1, escaped.size(), stream);
}

void write_result_page(std::FILE* f, const HelpIndexFile& index, const HelpSearchOutcome& outcome,
                       std::string_view words, bool all, std::string_view exclude, std::string_view folder_url) {
  // Escaped once here because it goes into quoted HREF attributes below. It is not
  // percent-encoded, so it must arrive as a URL already.
  const std::string folder = html_escaped(folder_url);
  std::fputs("<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\n", f);
  std::fputs("<HTML>\n", f);
  std::fputs("<HEAD>\n", f);
  std::fputs("<TITLE>ZOLT Help: Search Results</TITLE>\n", f);
  std::fputs("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\n", f);
  std::fputs("</HEAD>\n", f);
  std::fputs("<BODY>\n\n", f);
  std::fputs("<H2>ZOLT Help - Search results:</H2><HR>\n", f);
  // The count is of tokens left after stop words are dropped, while the text shown is the whole of
  // what was typed: "the array" takes this branch with one token.
  if (outcome.word_tokens == 1)
    std::fputs("<P>Documents matching search word: ", f);
  else
    std::fprintf(f, "<P>Documents matching <I>%s</I> of these words: ", all ? "all" : "any");
  std::fprintf(f, "<FONT FACE=\"%s\" SIZE=\"-1\">", kFontFace);
  fprintf_escaped(f, words);
  std::fputs("</FONT></P>\n", f);
  // Exclude text made up only of blanks or stop words gives no tokens, and the line is left out.
  if (outcome.exclude_tokens > 0) {
    std::fputs("<P>Excluding documents containing: ", f);
    std::fprintf(f, "<FONT FACE=\"%s\" SIZE=\"-1\">", kFontFace);
    fprintf_escaped(f, exclude);
    std::fputs("</FONT></P>\n", f);
  }
  if (outcome.results.size() == 1)
    std::fputs("<P><B><I>1 match</I></B></P>", f);
  else
    std::fprintf(f, "<P><B><I>%zu matches</I></B></P>", outcome.results.size());
  std::fputs("<UL>\n", f);
  for (const HelpSearchResult& r : outcome.results) {
    std::fprintf(f, "<LI><A HREF=\"%s/", folder.c_str());
    // Percent-encoding comes first, since it forms the URL, and HTML escaping then fits that URL
    // into the attribute. Reversed, the entities would become part of the file name.
    fprintf_escaped(f, percent_encoded(index.page_file(r.page)));
    std::fprintf(f, "\"><FONT FACE=\"%s\" SIZE=\"-1\">", kFontFace);
    fprintf_escaped(f, index.page_title(r.page));
    std::fprintf(f, "</FONT></A>&nbsp;&nbsp;<SMALL>(%" PRId64 ")</SMALL></LI>\n", r.score);
  }
  std::fputs("</UL>\n", f);
  std::fputs(
      "<P></P><CENTER><SMALL><I>(The figure in brackets after each result is an arbitrary relevance rating "
      "showing how well the page matches the search criteria)</I></SMALL></CENTER>\n",
      f);
  std::fputs("<HR>\n", f);
  std::fprintf(f, "<CENTER>[ <A HREF=\"%s/ch.htm\">Contents</A> | <A HREF=\"%s/help_index.htm\">Index</A> ]</CENTER>",
               folder.c_str(), folder.c_str());
  std::fputs("</BODY></HTML>\n", f);
}

}  // namespace zolt
