// Bounded random loops over what the engines take from outside: HTTP
// replies, MIME texts, POP3 message texts, AppleSingle records and received
// messages digested into a folder. Inputs lie in buffers of their exact
// size, so that the sanitizer build sees any read past them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <random>

#include "net/apple_double.h"
#include "net/base64.h"
#include "net/header_fields.h"
#include "net/http_client.h"
#include "net/http_reply.h"
#include "net/mail_digest.h"
#include "net/mail_text_reader.h"
#include "net/mime_parse.h"
#include "net/net_error.h"
#include "net/net_testkit.h"
#include "support/tempdir.h"

namespace zolt::net {
namespace {

namespace fs = std::filesystem;

// A copy of `s` in a heap block of exactly its size.
class Exact {
 public:
  explicit Exact(const std::string& s) : data_(new char[s.size() + (s.empty() ? 1 : 0)]), size_(s.size()) {
    std::copy(s.begin(), s.end(), data_.get());
  }
  std::string_view view() const { return {data_.get(), size_}; }

 private:
  std::unique_ptr<char[]> data_;
  size_t size_;
};

class Mutator {
 public:
  explicit Mutator(uint32_t seed) : rng_(seed) {}
  size_t below(size_t n) { return n == 0 ? 0 : rng_() % n; }
  bool chance(int percent) { return int(below(100)) < percent; }
  std::string pick(const std::vector<std::string>& v) { return v[below(v.size())]; }
  std::string random_bytes(size_t max) {
    std::string s(below(max + 1), '\0');
    for (char& c : s) c = char(rng_());
    return s;
  }
  // Flips, cuts, insertions of the separators parsers look for.
  std::string mutate(std::string s) {
    static const std::vector<std::string> kTokens = {
        "\r\n", "\n", "\r", "\r\n\r\n", "--", "\"", ";", "=", ":", " ", ".", "..", "boundary=", "Content-Length: ",
        "Content-Type: multipart/mixed; boundary=", "base64", "\0", "99999999999999999999", "-1"};
    const size_t rounds = 1 + below(6);
    for (size_t r = 0; r < rounds; ++r) {
      const size_t at = below(s.size() + 1);
      switch (below(5)) {
        case 0:
          if (!s.empty()) s[below(s.size())] = char(rng_());
          break;
        case 1: s.resize(at); break;
        case 2: s.insert(at, pick(kTokens)); break;
        case 3: s.erase(at, below(16)); break;
        default: s.insert(at, random_bytes(8)); break;
      }
    }
    return s;
  }

 private:
  std::mt19937 rng_;
};

std::string random_reply(Mutator& m) {
  std::string r = m.pick({"HTTP/1.0 ", "HTTP/1.1 ", "", "HTTP/1.0"}) + std::to_string(m.below(700)) + " Reason\r\n";
  const size_t fields = m.below(6);
  for (size_t i = 0; i < fields; ++i)
    r += m.pick({"Content-Type: text/html", "Content-Length: " + std::to_string(m.below(100)),
                 "Set-Cookie: a=b", "Location: http://127.0.0.1:1/x", "WWW-Authenticate: Basic x", " folded"}) +
         "\r\n";
  r += m.pick({"\r\n", "\n", ""}) + m.random_bytes(64);
  return m.chance(70) ? m.mutate(r) : r;
}

TEST(NetFuzz, HttpRepliesInPieces) {
  Mutator m(102);
  for (int i = 0; i < 4000; ++i) {
    const std::string reply = m.chance(10) ? m.random_bytes(200) : random_reply(m);
    const Exact exact(reply);
    const std::string_view all = exact.view();
    const size_t limit = 1 + m.below(100);
    HttpReplyReader reader(m.chance(10), limit);
    try {
      size_t at = 0;
      while (at < all.size() && !reader.Done()) {
        const size_t n = 1 + m.below(all.size() - at);
        reader.Feed(all.substr(at, n));
        at += n;
      }
      if (!reader.Done()) reader.Close();
      ASSERT_TRUE(reader.Done());
      ASSERT_GE(reader.Status(), 0);
      ASSERT_LE(reader.Body().size(), limit);
    } catch (const NetError& e) {
      ASSERT_NE(e.code, 0);
    }
  }
}

TEST(NetFuzz, HttpRepliesThroughTheEngine) {
  Mutator m(17);
  std::mutex mutex;
  std::string next;
  test::HttpTestServer server([&](const std::string&, int) {
    std::lock_guard<std::mutex> lk(mutex);
    return next;
  });
  MHTTPClient c;
  c.SetTimeOut(5000);
  c.SetAllowRedirects(false);
  for (int i = 0; i < 60; ++i) {
    {
      std::lock_guard<std::mutex> lk(mutex);
      next = random_reply(m);
    }
    std::string type, body;
    const int status = c.DoGet("http://127.0.0.1:" + std::to_string(server.port()) + "/", type, body);
    EXPECT_TRUE(status == -1 ? c.GetLatestErrorNum() != 0 : c.GetLatestErrorNum() == 0);
  }
}

// A random MIME tree written as text.
MimePart random_tree(Mutator& m, int depth) {
  MimePart p;
  if (depth < 4 && m.chance(40)) {
    p.SetContentType(m.pick({"multipart/mixed", "multipart/alternative", "multipart/appledouble"}));
    const size_t n = 1 + m.below(4);
    for (size_t i = 0; i < n; ++i) p.AddPart(random_tree(m, depth + 1));
    return p;
  }
  p.SetContentType(m.pick({"text/plain", "text/html", "application/octet-stream", "image/gif",
                           "application/applefile"}));
  if (m.chance(60)) p.disposition = m.pick({"attachment", "inline", "attachment; filename=\"f.bin\"",
                                            "attachment; filename=../up", "attachment; filename=\"a/b:c\""});
  if (m.chance(50)) p.encoding = m.pick({"base64", "Base64", "base64x", "7bit"});
  std::string body = m.random_bytes(120);
  if (CheckHeaderString(p.GetContentType(), "application/applefile"))
    body = BuildHeaderRecord(m.pick({"name", "../x", "", "a:b"}), FinderInfo{}, m.random_bytes(20), m.chance(50));
  p.body = p.encoding.starts_with("base64") || p.encoding.starts_with("Base64") ? Base64Encode(body, true) : body;
  return p;
}

size_t count_leaves(const MimePart& p) {
  if (p.Parts().empty()) return 1;
  size_t n = 0;
  for (const MimePart& q : p.Parts()) n += count_leaves(q);
  return n;
}

TEST(NetFuzz, MimeTextsParse) {
  Mutator m(121);
  for (int i = 0; i < 1500; ++i) {
    MimePart tree = random_tree(m, 0);
    std::string text;
    tree.Write(text, 0);
    if (!m.chance(30)) text = m.mutate(text);
    const Exact exact(text);
    const MimePart back = ParseMimeMessage(exact.view());
    ASSERT_GE(count_leaves(back), 1u);
    const Exact header(back.header);
    (void)ReadParameter(header.view(), "filename", 1000);
    (void)FindField(header.view(), "Content-Type");
  }
}

TEST(NetFuzz, MailTextsInPieces) {
  Mutator m(122);
  for (int i = 0; i < 3000; ++i) {
    std::string text = m.pick({"a\r\n", "..\r\n", ".\n", "", std::string(999, 'x') + "\r\n"}) + m.random_bytes(40) +
                       m.pick({".\r\n", "\r\n.\r\n", ""});
    text = m.mutate(text);
    const Exact exact(text);
    MailTextReader reader(1 + m.below(2000));
    try {
      size_t at = 0;
      while (at < text.size() && !reader.Done()) {
        const size_t n = 1 + m.below(text.size() - at);
        reader.Feed(exact.view().substr(at, n));
        at += n;
      }
      ASSERT_LE(reader.Text().size(), text.size());
    } catch (const NetError& e) {
      ASSERT_TRUE(e.code == kNetAssert || e.code == kNetTooLarge);
    }
  }
}

TEST(NetFuzz, AppleSingleRecords) {
  Mutator m(123);
  for (int i = 0; i < 5000; ++i) {
    std::string r = BuildHeaderRecord(m.random_bytes(10), FinderInfo{}, m.random_bytes(30), m.chance(50));
    r = m.chance(20) ? m.random_bytes(120) : m.mutate(r);
    const Exact exact(r);
    AppleRecord read;
    if (!ReadHeaderRecord(exact.view(), read)) continue;
    const auto inside = [&](std::string_view v) {
      return v.empty() || (v.data() >= exact.view().data() && v.data() + v.size() <= exact.view().data() + r.size());
    };
    ASSERT_TRUE(inside(read.name) && inside(read.data) && inside(read.resource) && inside(read.finder));
    ASSERT_TRUE(!read.has_finder || read.finder.size() >= 8);
  }
}

TEST(NetFuzz, ReceivedMessagesStayInTheirFolder) {
  Mutator m(124);
  test::TempDir root;
  const std::string inbox = root.file("inbox");
  fs::create_directory(inbox);
  for (int i = 0; i < 400; ++i) {
    MimePart tree = random_tree(m, 0);
    std::string text;
    tree.Write(text, 0);
    if (m.chance(60)) text = m.mutate(text);
    const Exact exact(text);
    MailDigest digest(inbox);
    digest.DigestMessage(ParseMimeMessage(exact.view()));
    for (const std::string& full : digest.Attachments()) {
      ASSERT_TRUE(full.starts_with(inbox + "/")) << full;
      ASSERT_EQ(full.find('/', inbox.size() + 1), std::string::npos) << full;
    }
  }
  size_t outside = 0;
  for (const auto& e : fs::directory_iterator(root.path()))
    if (e.path().filename() != "inbox") ++outside;
  EXPECT_EQ(outside, 0u);
  for (const auto& e : fs::directory_iterator(inbox)) EXPECT_TRUE(e.is_regular_file()) << e.path();
}

}  // namespace
}  // namespace zolt::net
