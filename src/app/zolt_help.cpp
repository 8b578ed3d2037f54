// zolt-help: the help service from the command line, and the tool that
// builds the help index at build time.
//   zolt-help index FOLDER        builds FOLDER/zolt_help.idx from its pages
//   zolt-help tables              every row of the help tables, tab-separated:
//                                 table, key, title, page
//   zolt-help lookup WORD         the title and the page's file a word names; a word
//                                 that begins with a letter may name a
//                                 window-interface name without its quote
//   zolt-help search [-all] [-exclude WORDS] WORDS
//                                 the pages that match, best first: score,
//                                 page file and title
// Words are UTF-8; the help folder is the system's own (<root>/share/zolt/help).
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "host/file_size_signal.h"
#include "host/host_utils.h"
#include "host/replacement_file.h"
#include "host/translate.h"
#include "host/utf8.h"
#include "ide/help/help.h"
#include "ide/help/index_builder.h"
#include "ide/help/index_file.h"
#include "ide/help/search.h"
#include "ide/help/search_error.h"
#include "ide/help/tables.h"
#include "interp/sysfn/unicode_table.h"

namespace {

using namespace zolt;

int usage() {
  std::fputs(
      "usage: zolt-help index FOLDER | tables | lookup WORD | search [-all] [-exclude WORDS] WORDS\n", stderr);
  return 2;
}

// A UTF-8 word in the font code; characters the set lacks become "?".
std::string utf8_to_font(std::string_view text) {
  std::string out;
  for (char32_t c : decode_utf8(text)) out += char(fontout(convert_from_unicode(c)));
  return out;
}

void print_row(std::string_view table, std::string_view key, std::string_view title, std::string_view page) {
  std::printf("%.*s\t%.*s\t%.*s\t%.*s\n", int(table.size()), table.data(), int(key.size()), key.data(),
              int(title.size()), title.data(), int(page.size()), page.data());
}

int tables() {
  for (const HelpPrimitiveRow& r : HelpPrimitives) {
    std::string glyph;
    append_utf8(glyph, convert_to_unicode(uint8_t(r.code)));
    print_row("primitive", glyph, r.title, r.page);
  }
  for (const HelpRow& r : HelpSC) print_row("control", r.key, r.title, r.page);
  for (const HelpRow& r : HelpSysCmds) print_row("command", r.key, r.title, r.page);
  for (const HelpRow& r : HelpQuads) print_row("system", r.key, r.title, r.page);
  auto print_qwi = [](const auto& rows, size_t objects, size_t properties, size_t methods) {
    for (size_t i = 0; i < rows.size(); i++) {
      const char* group = i < objects                            ? "object"
                          : i < objects + properties             ? "property"
                          : i < objects + properties + methods   ? "method"
                                                                 : "callback";
      print_row(group, rows[i].key, rows[i].title, rows[i].page);
    }
  };
  print_qwi(HelpQwi, kHelpQwiObjects, kHelpQwiProperties, kHelpQwiMethods);
  print_qwi(HelpQwiOther, kHelpQwiOtherObjects, kHelpQwiOtherProperties, kHelpQwiOtherMethods);
  return 0;
}

int index(const std::string& folder) {
  const std::vector<uint8_t> bytes = build_help_index(folder).encode();
  const std::string path = folder + "/" + std::string(kHelpIndexName);
  if (!replace_file(path, [&](std::FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); })) {
    std::fprintf(stderr, "zolt-help: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}

// The title and the page's file, which a browser or a pager can open.
int lookup(std::string_view word) {
  const std::optional<HelpEntry> e = LookUpHelpWord(utf8_to_font(word));
  if (!e) {
    std::fprintf(stderr, "zolt-help: no help page for %.*s\n", int(word.size()), word.data());
    return 1;
  }
  const std::string file = help_page_path(e->page, help_folder_path());
  std::printf("%.*s\t%s\n", int(e->title.size()), e->title.data(), file.c_str());
  return 0;
}

int search(int argc, char** argv) {
  bool all = false;
  std::string exclude, words;
  for (int i = 0; i < argc; i++) {
    const std::string_view a = argv[i];
    if (a == "-all") {
      all = true;
    } else if (a == "-exclude" && i + 1 < argc) {
      exclude = argv[++i];
    } else {
      if (!words.empty()) words += ' ';
      words += a;
    }
  }
  try {
    const HelpIndexFile idx = read_help_index(help_folder_path() + "/" + std::string(kHelpIndexName));
    const HelpSearchOutcome outcome = search_help_index(idx, words, all, exclude);
    for (const HelpSearchResult& r : outcome.results) {
      const std::string_view file = idx.page_file(r.page), title = idx.page_title(r.page);
      std::printf("%lld\t%.*s\t%.*s\n", static_cast<long long>(r.score), int(file.size()), file.data(),
                  int(title.size()), title.data());
    }
    return 0;
  } catch (const SearchError& e) {
    std::fprintf(stderr, "%s\n", search_error_message(e).text.c_str());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  zolt::ignore_file_size_signal();
  if (argc < 2) return usage();
  const std::string_view cmd = argv[1];
  try {
    if (cmd == "index" && argc == 3) return index(argv[2]);
    if (cmd == "tables" && argc == 2) return tables();
    if (cmd == "lookup" && argc == 3) return lookup(argv[2]);
    if (cmd == "search" && argc >= 3) return search(argc - 2, argv + 2);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zolt-help: %s\n", e.what());
    return 1;
  }
  return usage();
}
