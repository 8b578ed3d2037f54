// The fake web engine: pages, loads reported in steps, history, printing.
#include "platform/fake_web_view.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "platform/drawing.h"
#include "platform/exception.h"
#include "platform/print_job.h"
#include "platform/text.h"

namespace zolt {

namespace {

// Stands in for a web engine: pages come from a table, about:blank or local files, and their text
// is scanned out of the HTML rather than laid out. Navigate looks the page up at once but queues
// the outcome as steps with the system; Deliver runs them later, in the order queued, and they
// update the view and report its events. Until the commit step runs, the view still shows the old
// page, address and history. Dropping a view's queued steps is how a new load, a stop or the
// view's destruction cancels what was under way.
constexpr size_t kLargestHtmlFile = 1 << 20;

// Only s is lowered, so the prefix must be given in lower case; a capital in it would never match.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// The position of `what` (lower case) in s from `from` on, case ignored.
size_t find_nocase(std::string_view s, std::string_view what, size_t from = 0) {
  for (size_t i = from; i + what.size() <= s.size(); ++i)
    if (starts_with_nocase(s.substr(i), what)) return i;
  return std::string_view::npos;
}

// Whether a text has the form of a URL: a scheme (a letter, then letters,
// digits, "+", "-" or ".") and a colon.
bool is_url(std::string_view url) {
  // "about:blank" passes; "12:30" fails because it starts with a digit, and ":x" because the
  // scheme is empty.
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
    return false;
  for (char c : url.substr(0, colon))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  return true;
}

// Appends one code point as UTF-8: 0xE9 becomes the bytes C3 A9. Zero, surrogates and values past
// 0x10FFFF become U+FFFD.
void append_utf8(std::string& out, uint32_t c) {
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  // Other control characters become blanks. text_of relies on this: a reference such as "&#1;"
  // can't produce one of its line-end marks.
  if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') c = ' ';
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Text with its character references decoded.
std::string decode_entities(std::string_view s) {
  static constexpr std::pair<std::string_view, uint32_t> kNamed[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const size_t semi = s[i] == '&' ? s.find(';', i) : std::string_view::npos;
    // A semicolon more than 10 bytes on is taken to belong to later text, so the "&" stays as it
    // is. The longest plain form, "&#x10FFFF;", has its semicolon 9 bytes on and still fits.
    if (semi == std::string_view::npos || semi - i > 10) {
      out += s[i++];
      continue;
    }
    const std::string_view name = s.substr(i + 1, semi - i - 1);
    bool done = false;
    if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      uint32_t c = 0;
      bool digits = name.size() > (hex ? 2u : 1u);
      for (char d : name.substr(hex ? 2 : 1)) {
        const int v = std::isdigit(static_cast<unsigned char>(d)) ? d - '0'
                      : hex && std::isxdigit(static_cast<unsigned char>(d))
                          ? std::tolower(static_cast<unsigned char>(d)) - 'a' + 10
                          : -1;
        if (v < 0) digits = false;
        // Capping at 0x110000 keeps a long number from overflowing 32 bits, and append_utf8 turns
        // the capped value into U+FFFD. "&#x41;" gives 4, then 4 * 16 + 1 = 65, "A".
        if (digits) c = std::min<uint32_t>(c * (hex ? 16 : 10) + uint32_t(v), 0x110000);
      }
      if (digits) {
        append_utf8(out, c);
        done = true;
      }
    } else {
      for (auto [n, c] : kNamed)
        if (name == n) {
          append_utf8(out, c);
          done = true;
        }
    }
    if (done) {
      i = semi + 1;
    } else {
      // Only the "&" is copied, and the scan goes on right after it, so in "&x&lt;" the inner
      // reference is still decoded, giving "&x<".
      out += s[i++];
    }
  }
  return out;
}

// The text between tags, as the page shows it: elements that show nothing
// left out, blanks run together; a block starts a new line, and a
// paragraph or heading stands apart by an empty line.
std::string text_of(std::string_view html) {
  // The text, with '\x01' and '\x02' marking one or two line ends wanted.
  std::string raw;
  for (size_t i = 0; i < html.size();) {
    if (html[i] != '<') {
      // Mark bytes already in the page become blanks, so that only the tags below can ask for line
      // ends.
      raw += html[i] == '\x01' || html[i] == '\x02' ? ' ' : html[i];
      ++i;
      continue;
    }
    // Comments are taken before tags because a ">" inside one would otherwise end it early. An
    // unclosed comment swallows the rest of the page.
    if (html.substr(i, 4) == "<!--") {
      const size_t end = html.find("-->", i + 4);
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    const size_t close = html.find('>', i);
    if (close == std::string_view::npos) break;
    std::string_view tag = html.substr(i + 1, close - i - 1);
    const bool ending = !tag.empty() && tag[0] == '/';
    if (ending) tag.remove_prefix(1);
    size_t name_end = 0;
    while (name_end < tag.size() && std::isalnum(static_cast<unsigned char>(tag[name_end]))) ++name_end;
    std::string name(tag.substr(0, name_end));
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    i = close + 1;
    if (!ending && (name == "script" || name == "style" || name == "head" || name == "title")) {
      // The scan resumes at the closing tag itself, which the next round reads as an ordinary
      // ending tag. Whatever lies between is never read as tags, so a "<" in a script does no
      // harm; with no closing tag, the rest is left out.
      const size_t end = find_nocase(html, "</" + name, i);
      i = end == std::string_view::npos ? html.size() : end;
      continue;
    }
    static constexpr std::string_view kApart[] = {"p", "h1", "h2", "h3", "h4", "h5", "h6"};
    static constexpr std::string_view kBlocks[] = {"br", "div", "li", "tr", "ul", "ol", "table", "pre", "body"};
    // Opening and closing tags both leave a mark; the pass below merges neighbouring marks.
    if (std::find(std::begin(kApart), std::end(kApart), name) != std::end(kApart)) {
      raw += '\x02';
    } else if (std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks)) {
      raw += '\x01';
    }
  }
  // References are decoded only once the tags are gone, so "&lt;b&gt;" comes out as the text "<b>"
  // and isn't taken for a tag.
  const std::string decoded = decode_entities(raw);
  std::string out;
  int breaks = 0;  // line ends wanted before the next text
  bool blank = false;
  for (char c : decoded) {
    if (c == '\x01' || c == '\x02') {
      // The larger wish wins and wishes don't add up: "<p>a</p><div>b</div>" gives "a", two line
      // ends, "b".
      breaks = std::max(breaks, c == '\x01' ? 1 : 2);
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      blank = true;
    } else {
      // Breaks and blanks are written only before a following character, so the result neither
      // starts nor ends with them. A wanted line end replaces a blank.
      if (!out.empty()) {
        if (breaks > 0) {
          out.append(size_t(breaks), '\n');
        } else if (blank) {
          out += ' ';
        }
      }
      breaks = 0;
      blank = false;
      out += c;
    }
  }
  return out;
}

// The file a file: URL names ("file:///path", "file://localhost/path",
// "file:/path"), percent escapes decoded; empty for another URL.
std::string path_of_file_url(std::string_view url) {
  if (!starts_with_nocase(url, "file:")) return {};
  std::string_view rest = url.substr(5);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    if (starts_with_nocase(rest, "localhost")) rest.remove_prefix(9);
  }
  if (!rest.starts_with('/')) return {};
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
      path += char(std::stoi(std::string(rest.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  // An escaped zero byte would cut the name short when the file is opened, so such a path counts
  // as none.
  return path.find('\0') == std::string::npos ? path : std::string();
}

}  // namespace

// --- The system --------------------------------------------------------------------

FakeWebViewSystem::~FakeWebViewSystem() = default;

bool FakeWebViewSystem::Initialise() {
  ++initialisations;
  return available;
}

// Null when the engine is unavailable, so callers must check the result.
std::unique_ptr<WebView> FakeWebViewSystem::AttachBrowserToWindow(HostWindow& window, const Rect& frame) {
  if (!available) return nullptr;
  return std::make_unique<FakeWebView>(*this, window, frame);
}

int FakeWebViewSystem::Deliver() {
  // Only what is waiting now: what the reports cause waits for the next pump.
  const uint64_t cut = next_serial_;
  int n = 0;
  while (!reports_.empty() && reports_.front().serial < cut) {
    // The step leaves the queue before it runs, since running it may queue more steps or drop
    // others. Serials rise along the queue, so looking at the front one is enough to stop at the
    // cut.
    Step s = std::move(reports_.front());
    reports_.pop_front();
    s.run();
    ++n;
  }
  return n;
}

void FakeWebViewSystem::Queue(FakeWebView* view, std::function<void()> step) {
  reports_.push_back({view, next_serial_++, std::move(step)});
}

// Removes every waiting step of the view, including those Script queued; a step already running
// isn't affected.
void FakeWebViewSystem::Drop(FakeWebView* view) {
  std::erase_if(reports_, [view](const Step& s) { return s.view == view; });
}

// Resets the page, then fills in its source, title and text. The title has its references decoded,
// line ends and tabs turned into blanks, and its ends trimmed; without a complete title element it
// stays empty.
bool FakeWebViewSystem::PageOfHtml(const std::string& html, Page& page) {
  page = Page{};
  page.html = html;
  const size_t open = find_nocase(html, "<title");
  if (open != std::string::npos) {
    const size_t start = html.find('>', open);
    const size_t end = start == std::string::npos ? start : find_nocase(html, "</title", start);
    if (end != std::string::npos) {
      std::string title = decode_entities(std::string_view(html).substr(start + 1, end - start - 1));
      std::replace_if(title.begin(), title.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
      const size_t first = title.find_first_not_of(' '), last = title.find_last_not_of(' ');
      page.title = first == std::string::npos ? std::string() : title.substr(first, last - first + 1);
    }
  }
  page.text = text_of(html);
  return true;
}

bool FakeWebViewSystem::Find(const std::string& url, Page& page) const {
  // The table comes first, so a page registered under "about:blank" or a file: URL replaces the
  // built-in answer.
  if (auto it = pages_.find(url); it != pages_.end()) {
    page = it->second;
    return true;
  }
  if (url == "about:blank") {
    page = Page{};
    return true;
  }
  const std::string path = path_of_file_url(url);
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string html;
  // One byte over the limit is asked for, so that a file of exactly the limit can be told from a
  // larger one, which is refused. A short read is normal here, so only bad() counts as an error.
  html.resize(kLargestHtmlFile + 1);
  in.read(html.data(), std::streamsize(html.size()));
  if (in.bad() || size_t(in.gcount()) > kLargestHtmlFile) return false;
  html.resize(size_t(in.gcount()));
  return PageOfHtml(html, page);
}

// --- A view ----------------------------------------------------------------------------

FakeWebView::FakeWebView(FakeWebViewSystem& system, HostWindow& window, const Rect& frame)
    : system_(system), window_(window), frame_(frame) {
  system_.views_.push_back(this);
}

FakeWebView::~FakeWebView() {
  // Queued steps hold a pointer to this view and would run on a destroyed object if they stayed.
  system_.Drop(this);
  std::erase(system_.views_, this);
}

void FakeWebView::Script(WebViewEvent e) {
  // Takes its turn behind the steps already waiting; a load started before it is delivered drops
  // it.
  system_.Queue(this, [this, e] { Report(e); });
}

void FakeWebView::LoadURL(const std::string& url) { Navigate(url, -1); }

// A negative history adds an entry; otherwise it is the index of the entry being revisited.
// Reports come as started, committed, title if there is one, then finished once per frame. A text
// that is no URL gets only the failure, without a start.
void FakeWebView::Navigate(const std::string& url, int history) {
  // A new load replaces the one on its way.
  system_.Drop(this);
  loading_ = true;
  FakeWebViewSystem::Page page;
  const bool reachable = is_url(url) && system_.Find(url, page);
  if (is_url(url)) system_.Queue(this, [this] { Report(WebViewEvent::kStarted); });
  if (!reachable || page.fails) {
    // A failure leaves the address, page and history as they were.
    system_.Queue(this, [this] {
      loading_ = false;
      Report(WebViewEvent::kFailed);
    });
    return;
  }
  // The page is captured by value, so the commit shows it as it was when the load began.
  system_.Queue(this, [this, url, page, history] {
    url_ = url;
    page_ = page;
    selection_.clear();
    if (history < 0) {
      // A new load cuts off the entries ahead: with a, b, c and at_ 0, loading d leaves a, d and
      // at_ 1.
      history_.resize(size_t(at_ + 1));
      history_.push_back(url);
      at_ = int(history_.size()) - 1;
    } else {
      at_ = history;
    }
    Report(WebViewEvent::kCommitted);
  });
  if (!page.title.empty()) system_.Queue(this, [this] { Report(WebViewEvent::kTitle); });
  const int frames = std::max(1, page.frames);
  for (int f = 1; f <= frames; ++f) {
    system_.Queue(this, [this, last = f == frames] {
      // With several frames, loading_ stays set until the last finish, so a caller can tell the
      // earlier ones apart through GetStatus.
      if (last) loading_ = false;
      Report(WebViewEvent::kFinished);
    });
  }
}

int FakeWebView::GetStatus(std::string_view key) {
  switch (WebKeyLetter(key)) {
    case 'B': return at_ > 0 ? 1 : 0;
    case 'F': return at_ + 1 < int(history_.size()) ? 1 : 0;
    case 'L': return loading_ ? 1 : 0;
    default: return 0;
  }
}

std::string FakeWebView::Text(char key) {
  switch (key) {
    case 'C': return page_.title;
    case 'H': return page_.html;
    case 'S': return selection_;
    case 'T':
      // Taken by selecting everything, then nothing.
      selection_.clear();
      return page_.text;
    case 'U': return url_;
    default: return {};
  }
}

void FakeWebView::DoAction(std::string_view key) {
  switch (WebKeyLetter(key)) {
    case 'A':
      if (loading_) {
        // The load's remaining steps give way to one failure report. loading_ holds until that is
        // delivered, and stopping again before then still yields a single report.
        system_.Drop(this);
        system_.Queue(this, [this] {
          loading_ = false;
          Report(WebViewEvent::kFailed);
        });
      }
      break;
    case 'R':
      // Passing at_ reloads in place, without a new history entry.
      if (!url_.empty()) Navigate(url_, at_);
      break;
    case 'B':
      // at_ moves only at the commit, so going back twice from entry 2 before a delivery asks for
      // entry 1 both times.
      if (at_ > 0) Navigate(history_[size_t(at_ - 1)], at_ - 1);
      break;
    case 'F':
      if (at_ + 1 < int(history_.size())) Navigate(history_[size_t(at_ + 1)], at_ + 1);
      break;
    case 'P':
      try {
        LPrintSpec spec;
        StPrintSession session(spec);
        if (UPrinting::AskPrintJob(spec)) PrintPages(spec);
      } catch (const LException&) {
        // No host or printer: nothing is printed.
      }
      break;
    default: break;
  }
}

bool FakeWebView::PrintToFile(const std::string& path) {
  try {
    LPrintSpec spec;
    spec.Destination().outputFile = path;
    StPrintSession session(spec);
    PrintPages(spec);
  } catch (const LException&) {
    return false;
  }
  // Asked only after PrintPages has returned, when its print context has been destroyed and the
  // job is over.
  return StPrintContext::LastJobSent();
}

void FakeWebView::PrintPages(LPrintSpec& spec) {
  {
    StPrintContext job(spec, page_.title.empty() ? url_ : page_.title);
    job.BeginPage();
    {
      GrafPtr page = job.GetGrafPtr();
      StGWorldSaver keep(page);
      const int bottom = page->portRect.bottom - 36;
      int v = 48;
      size_t from = 0;
      // Prints a single page, one text line every 14 units, and leaves out what doesn't fit: with
      // a page bottom of 792 the limit is 756, enough for 51 lines. Long lines aren't wrapped.
      while (from <= page_.text.size() && v < bottom) {
        const size_t end = std::min(page_.text.find('\n', from), page_.text.size());
        MoveTo(36, v);
        DrawText(std::string_view(page_.text).substr(from, end - from));
        v += 14;
        from = end + 1;
      }
    }
    job.EndPage();
  }
  // Counted after the job's block has closed; an exception on the way skips it.
  ++printed_;
}

}  // namespace zolt
