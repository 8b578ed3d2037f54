// The clipboard's flavours: the host's clipboard where it has one, else kept
// in memory; the codec between the font code and Unicode and the text
// conversions a host clipboard uses.
#include "platform/scrap.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>

#include "platform/host.h"
#include "platform/text.h"

namespace zolt {

namespace {

// Stores clipboard data by type and converts text between the font code, UTF-8 and UTF-16BE. Each
// UScrap data call first looks for a clipboard of the current host and hands the call over whole;
// without one it works on an in-process map, under this mutex. The conversions do not touch that
// map. Those to and from the font code go through the shared codec, so SetTextCodec changes their
// later results but not those between UTF-8 and UTF-16BE.
std::mutex gScrapMutex;

// Callers hold gScrapMutex for as long as they use the map or an iterator into it.
std::map<FlavorType, std::vector<uint8_t>>& scrap() {
  static std::map<FlavorType, std::vector<uint8_t>> s;
  return s;
}

HostClipboard* host_clipboard() {
  Host* host = CurrentHost();
  return host ? host->Clipboard() : nullptr;
}

char32_t latin1_to_unicode(uint8_t c) { return c; }
uint8_t latin1_from_unicode(char32_t u) { return u < 256 ? uint8_t(u) : uint8_t('?'); }

ScrapTextCodec& codec() {
  static ScrapTextCodec c{latin1_to_unicode, latin1_from_unicode};
  return c;
}

constexpr char32_t kReplacement = 0xFFFD;

// The code points of UTF-8 text; a malformed sequence reads as U+FFFD.
template <class F>
void each_code_point(std::string_view s, F f) {
  for (std::size_t i = 0; i < s.size();) {
    const uint8_t b = uint8_t(s[i]);
    // Continuation bytes the lead byte asks for; a stray continuation byte or a lead of 0xF8 and
    // up gives -1, which ok tests before extra is cast or used as an index.
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = extra >= 0 && i + std::size_t(extra) < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const uint8_t n = uint8_t(s[i + std::size_t(k)]);
      if ((n & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (n & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, surrogates and values past U+10FFFF: C0 80 decodes to 0, below the
    // 0x80 a two-byte form must reach.
    if (ok && (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    if (!ok) {
      f(kReplacement);
      // Only one byte is skipped, so reading picks up again at the next good one: E2 41 gives
      // U+FFFD, then 'A'.
      ++i;
      continue;
    }
    f(c);
    i += std::size_t(extra) + 1;
  }
}

// Line ends of text coming in: CR LF, CR and LF alike become CR.
template <class F>
void each_line_code_point(std::string_view s, F f) {
  bool afterCR = false;
  each_code_point(s, [&](char32_t c) {
    // The CR has already been passed on, so its LF is dropped; CR LF LF gives two CRs.
    if (c == U'\n' && afterCR) {
      afterCR = false;
      return;
    }
    afterCR = c == U'\r';
    f(c == U'\n' ? U'\r' : c);
  });
}

void append_utf8(std::string& out, char32_t c) { out += UTF8Of(c); }

}  // namespace

void UScrap::SetData(FlavorType type, std::span<const uint8_t> data, bool clear) {
  if (HostClipboard* c = host_clipboard()) return c->SetData(type, data, clear);
  std::lock_guard lock(gScrapMutex);
  if (clear) scrap().clear();
  scrap()[type].assign(data.begin(), data.end());
}

int32_t UScrap::GetData(FlavorType type, std::vector<uint8_t>* out) {
  if (HostClipboard* c = host_clipboard()) return c->GetData(type, out);
  std::lock_guard lock(gScrapMutex);
  auto it = scrap().find(type);
  if (it == scrap().end()) return 0;
  if (out) *out = it->second;
  // A type stored with no bytes also returns 0; HasData tells it from a missing one.
  return int32_t(std::min<std::size_t>(it->second.size(), INT32_MAX));
}

bool UScrap::HasData(FlavorType type) {
  if (HostClipboard* c = host_clipboard()) return c->HasData(type);
  std::lock_guard lock(gScrapMutex);
  return scrap().count(type) != 0;
}

void UScrap::ClearData() {
  if (HostClipboard* c = host_clipboard()) return c->Clear();
  std::lock_guard lock(gScrapMutex);
  scrap().clear();
}

void UScrap::SetTextCodec(const ScrapTextCodec& c) {
  codec() = c;
  // Null members fall back to Latin-1, so the conversions can call both pointers unchecked.
  if (!codec().to_unicode) codec().to_unicode = latin1_to_unicode;
  if (!codec().from_unicode) codec().from_unicode = latin1_from_unicode;
}

const ScrapTextCodec& UScrap::TextCodec() { return codec(); }

std::string FontTextToUTF8(std::span<const uint8_t> fontText) {
  std::string out;
  out.reserve(fontText.size());
  const ScrapTextCodec& c = codec();
  for (std::size_t i = 0; i < fontText.size(); ++i) {
    const uint8_t b = fontText[i];
    if (b == '\r' || b == '\n') {
      if (b == '\r' && i + 1 < fontText.size() && fontText[i + 1] == '\n') ++i;
      out += '\n';
      continue;
    }
    append_utf8(out, c.to_unicode(b));
  }
  return out;
}

std::vector<uint8_t> UTF8ToFontText(std::string_view utf8) {
  std::vector<uint8_t> out;
  out.reserve(utf8.size());
  const ScrapTextCodec& c = codec();
  // Line ends bypass the codec, which need not map CR.
  each_line_code_point(utf8, [&](char32_t u) { out.push_back(u == U'\r' ? uint8_t('\r') : c.from_unicode(u)); });
  return out;
}

std::u32string UTF16BECodePoints(std::span<const uint8_t> utf16) {
  std::u32string out;
  const std::size_t n = utf16.size() / 2;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    char32_t u = char32_t(utf16[2 * i]) << 8 | utf16[2 * i + 1];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
      const char32_t low = char32_t(utf16[2 * i + 2]) << 8 | utf16[2 * i + 3];
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    out.push_back(u);
  }
  return out;
}

std::string UTF16BEToUTF8(std::span<const uint8_t> utf16) {
  std::string out;
  const std::u32string text = UTF16BECodePoints(utf16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t u = text[i];
    // UTF-8 has no form for a surrogate; pairs were already joined, so one left here stands alone.
    if (u >= 0xD800 && u <= 0xDFFF) u = kReplacement;
    if (u == U'\r') {
      if (i + 1 < text.size() && text[i + 1] == U'\n') ++i;
      u = U'\n';
    }
    append_utf8(out, u);
  }
  return out;
}

std::vector<uint8_t> UTF8ToUTF16BE(std::string_view utf8) {
  std::vector<uint8_t> out;
  out.reserve(utf8.size() * 2);
  auto put = [&](char32_t unit) {
    out.push_back(uint8_t(unit >> 8));
    out.push_back(uint8_t(unit));
  };
  each_line_code_point(utf8, [&](char32_t u) {
    if (u >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600: the top bits 0x3D give D83D, the low ten 0x200 give DE00.
      put(0xD800 + ((u - 0x10000) >> 10));
      put(0xDC00 + ((u - 0x10000) & 0x3FF));
    } else {
      put(u);
    }
  });
  return out;
}

}  // namespace zolt
