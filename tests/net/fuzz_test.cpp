// Bounded random loops over what the engines take from outside: HTTP
// replies, MIME texts, POP3 message texts, AppleSingle records and received
// messages digested into a folder, and retrievals killed at random moments,
// which must leave only whole files under received names. Inputs lie in
// buffers of their exact size, so that the sanitizer build sees any read
// past them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "net/apple_double.h"
#include "net/attachment_files.h"
#include "net/base64.h"
#include "net/get_mail.h"
#include "net/header_fields.h"
#include "net/http_client.h"
#include "net/http_reply.h"
#include "net/mail_digest.h"
#include "net/mail_text_reader.h"
#include "net/mime_parse.h"
#include "net/net_error.h"
#include "net/net_testkit.h"
#include "support/fuzz_seeds.h"
#include "support/tempdir.h"

namespace zolt::net {
namespace {

namespace fs = std::filesystem;

// A copy of `s` in a heap block of exactly its size.
class Exact {
 public:
  // An empty string still gets a block of one byte while size_ stays 0, so view() gives a real
  // pointer with length 0. The view points into this block and is good only while the Exact lives.
  explicit Exact(const std::string& s) : data_(new char[s.size() + (s.empty() ? 1 : 0)]), size_(s.size()) {
    std::copy(s.begin(), s.end(), data_.get());
  }
  std::string_view view() const { return {data_.get(), size_}; }

 private:
  std::unique_ptr<char[]> data_;
  size_t size_;
};

// Draws each random choice of a test from one generator with a fixed seed, so a failing round
// comes back when the same build runs again. An added or removed draw shifts all later ones and so
// changes the inputs that follow.
class Mutator {
 public:
  explicit Mutator(uint32_t seed) : rng_(seed) {}
  // Gives 0 to n - 1. With n of 0 it answers 0 without a draw, which avoids a division by zero and
  // lets callers pass the size of an empty string.
  size_t below(size_t n) { return n == 0 ? 0 : rng_() % n; }
  bool chance(int percent) { return int(below(100)) < percent; }
  // The list must not be empty: below(0) is 0, and v[0] would then be read past the end.
  std::string pick(const std::vector<std::string>& v) { return v[below(v.size())]; }
  // The length runs from 0 to max inclusive, and the bytes take any value, NUL and those above 127
  // included.
  std::string random_bytes(size_t max) {
    std::string s(below(max + 1), '\0');
    for (char& c : s) c = char(rng_());
    return s;
  }
  // Flips, cuts, insertions of the separators parsers look for.
  std::string mutate(std::string s) {
    // Besides separators there are numbers made to upset a length field: twenty nines exceed what
    // 64 bits hold, and -1 is negative.
    static const std::vector<std::string> kTokens = {
        "\r\n", "\n", "\r", "\r\n\r\n", "--", "\"", ";", "=", ":", " ", ".", "..", "boundary=", "Content-Length: ",
        "Content-Type: multipart/mixed; boundary=", "base64", "\0", "99999999999999999999", "-1"};
    const size_t rounds = 1 + below(6);
    for (size_t r = 0; r < rounds; ++r) {
      // Drawn anew in each round because the string changes length. It may equal s.size(), which
      // insert and erase accept as the end, and since it is never larger, the resize below can
      // only cut.
      const size_t at = below(s.size() + 1);
      switch (below(5)) {
        case 0:
          if (!s.empty()) s[below(s.size())] = char(rng_());
          break;
        case 1: s.resize(at); break;
        case 2: s.insert(at, pick(kTokens)); break;
        // Takes out up to 15 characters; erase stops by itself at the end of the string.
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
  // Content-Length (0 to 99) is drawn apart from the body (0 to 64 bytes), so it may promise more
  // or less than follows. The entry with a leading space continues the field before it, or stands
  // right after the status line when it comes first.
  for (size_t i = 0; i < fields; ++i)
    r += m.pick({"Content-Type: text/html", "Content-Length: " + std::to_string(m.below(100)),
                 "Set-Cookie: a=b", "Location: http://127.0.0.1:1/x", "WWW-Authenticate: Basic x", " folded"}) +
         "\r\n";
  r += m.pick({"\r\n", "\n", ""}) + m.random_bytes(64);
  // Three in ten replies stay as built, so that the paths for well-formed input are reached as
  // well as the error paths.
  return m.chance(70) ? m.mutate(r) : r;
}

TEST(NetFuzz, HttpRepliesInPieces) {
  Mutator m(102);
  for (int i = 0; i < 4000; ++i) {
    const std::string reply = m.chance(10) ? m.random_bytes(200) : random_reply(m);
    // The HTTP target's seeds: replies fed to GET (its first byte even) in
    // pieces of 1 to 128 bytes.
    if (i < 24) test::write_fuzz_seed("fuzz_http_reply", "reply" + std::to_string(i), reply, (i * 11 % 128) << 1);
    const Exact exact(reply);
    const std::string_view all = exact.view();
    // Limits of 1 to 100 against bodies of mostly up to 64 bytes make both outcomes happen: bodies
    // that fit and bodies that are too large.
    const size_t limit = 1 + m.below(100);
    HttpReplyReader reader(m.chance(10), limit);
    try {
      size_t at = 0;
      while (at < all.size() && !reader.Done()) {
        // The loop runs only while at is short of the end, so a piece has at least one byte and
        // the loop always advances.
        const size_t n = 1 + m.below(all.size() - at);
        reader.Feed(all.substr(at, n));
        at += n;
      }
      // The input ran out before the reply was complete, as when a peer hangs up. After Close()
      // the reader must either be done or have thrown.
      if (!reader.Done()) reader.Close();
      ASSERT_TRUE(reader.Done());
      ASSERT_GE(reader.Status(), 0);
      ASSERT_LE(reader.Body().size(), limit);
    } catch (const NetError& e) {
      // A NetError is a fair answer to a broken reply as long as it carries a code. An exception
      // of another type is not caught here and fails the test.
      ASSERT_NE(e.code, 0);
    }
  }
}

TEST(NetFuzz, HttpRepliesThroughTheEngine) {
  Mutator m(17);
  std::mutex mutex;
  // Shared by the server's handler and the loop, both under the mutex. It is declared before the
  // server so that it outlives the handler that refers to it.
  std::string next;
  test::HttpTestServer server([&](const std::string&, int) {
    std::lock_guard<std::mutex> lk(mutex);
    return next;
  });
  MHTTPClient c;
  c.SetTimeOut(5000);
  // Generated replies can carry a Location field, and following it would lead away from the test
  // server.
  c.SetAllowRedirects(false);
  for (int i = 0; i < 60; ++i) {
    {
      std::lock_guard<std::mutex> lk(mutex);
      next = random_reply(m);
    }
    std::string type, body;
    const int status = c.DoGet("http://127.0.0.1:" + std::to_string(server.port()) + "/", type, body);
    // The status and the error number must agree: -1 comes with a nonzero error, any other status
    // with error 0.
    EXPECT_TRUE(status == -1 ? c.GetLatestErrorNum() != 0 : c.GetLatestErrorNum() == 0);
  }
}

// A random MIME tree written as text.
MimePart random_tree(Mutator& m, int depth) {
  MimePart p;
  // At depth 4 a part is always a leaf, which ends the recursion. With at most four children a
  // level, a tree has no more than 4 * 4 * 4 * 4 = 256 leaves.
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
  // Random bytes would hardly ever pass as a record, so these leaves get a real one, with names
  // that climb out of a folder, are empty or hold a colon.
  if (CheckHeaderString(p.GetContentType(), "application/applefile"))
    body = BuildHeaderRecord(m.pick({"name", "../x", "", "a:b"}), FinderInfo{}, m.random_bytes(20), m.chance(50));
  // The test is on the prefix, so "base64x" bodies are encoded too: valid base64 under an encoding
  // name that is not base64.
  p.body = p.encoding.starts_with("base64") || p.encoding.starts_with("Base64") ? Base64Encode(body, true) : body;
  return p;
}

// A part without children counts as one leaf, so a message that is a bare body gives 1. The
// recursion visits each part of the tree.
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
    // The MIME and digest targets' seeds: texts of trees, as written.
    if (i < 24) {
      test::write_fuzz_seed("fuzz_mime", "tree" + std::to_string(i), text);
      test::write_fuzz_seed("fuzz_digest", "tree" + std::to_string(i), text);
    }
    if (!m.chance(30)) text = m.mutate(text);
    const Exact exact(text);
    const MimePart back = ParseMimeMessage(exact.view());
    ASSERT_GE(count_leaves(back), 1u);
    // The header gets a block of its own, so that a read past its end shows at once. The lookups'
    // results are dropped; what counts is that they return.
    const Exact header(back.header);
    (void)ReadParameter(header.view(), "filename", 1000);
    (void)FindField(header.view(), "Content-Type");
  }
}

TEST(NetFuzz, MailTextsInPieces) {
  Mutator m(122);
  for (int i = 0; i < 3000; ++i) {
    // The pieces are built around lone and doubled dots at the start of a line, which POP3 uses
    // for the end of a message and for escaping, and around one line of 999 characters.
    std::string text = m.pick({"a\r\n", "..\r\n", ".\n", "", std::string(999, 'x') + "\r\n"}) + m.random_bytes(40) +
                       m.pick({".\r\n", "\r\n.\r\n", ""});
    if (i < 8) test::write_fuzz_seed("fuzz_mime", "mail-text" + std::to_string(i), text);
    text = m.mutate(text);
    const Exact exact(text);
    // The limit of 1 to 2000 lies on both sides of the text sizes, so some texts are refused as
    // too large.
    MailTextReader reader(1 + m.below(2000));
    try {
      size_t at = 0;
      while (at < text.size() && !reader.Done()) {
        const size_t n = 1 + m.below(text.size() - at);
        reader.Feed(exact.view().substr(at, n));
        at += n;
      }
      // Reading may drop bytes but never add any. A text that never reaches its end mark is no
      // error here, so Done() is not asserted.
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
    // A refused record is a valid outcome; the checks below concern only records that were
    // accepted.
    if (!ReadHeaderRecord(exact.view(), read)) continue;
    // The fields read are views, not copies, so each must lie wholly within the block that was
    // passed in. An empty view is let through because its pointer may point anywhere.
    const auto inside = [&](std::string_view v) {
      return v.empty() || (v.data() >= exact.view().data() && v.data() + v.size() <= exact.view().data() + r.size());
    };
    ASSERT_TRUE(inside(read.name) && inside(read.data) && inside(read.resource) && inside(read.finder));
    // Type and creator take four bytes each, so a Finder record shorter than 8 would be too short
    // to hold them.
    ASSERT_TRUE(!read.has_finder || read.finder.size() >= 8);
  }
}

TEST(NetFuzz, ReceivedMessagesStayInTheirFolder) {
  Mutator m(124);
  test::TempDir root;
  // The inbox lies one level below the temporary root, so a name such as "../up" that got through
  // would leave a file beside it. All 400 messages share it, so names also collide.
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
      // The prefix alone would accept inbox/a/b; no slash may follow the one after the folder.
      ASSERT_EQ(full.find('/', inbox.size() + 1), std::string::npos) << full;
    }
  }
  size_t outside = 0;
  for (const auto& e : fs::directory_iterator(root.path()))
    if (e.path().filename() != "inbox") ++outside;
  EXPECT_EQ(outside, 0u);
  for (const auto& e : fs::directory_iterator(inbox)) EXPECT_TRUE(e.is_regular_file()) << e.path();
}

TEST(NetFuzz, RetrievalsKilledAtRandomLeaveOnlyWholeFiles) {
  // Messages of a few attachments up to 600 KB (some of one name, some
  // AppleSingle), each retrieved by a child that is killed at a random
  // moment: every file under a received name holds a whole attachment, and
  // nothing else is left but, where files cannot be unnamed, hidden parts.
  Mutator m(131);
  std::vector<std::string> mailbox;
  // Holds a set for each name because "same.bin" is used by several messages, and any one of their
  // contents is right for it.
  std::map<std::string, std::set<std::string>> contents;  // by legal name
  for (int k = 0; k < 24; ++k) {
    std::string text = "Subject: k\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n\r\n";
    const size_t files = 1 + m.below(4);
    for (size_t i = 0; i < files; ++i) {
      const std::string name = m.chance(30) ? "same.bin" : "m" + std::to_string(k) + "-" + std::to_string(i);
      // The leading "k/i:" makes each content unique, even when the random part is empty.
      std::string bytes = std::to_string(k) + "/" + std::to_string(i) + ":" + m.random_bytes(600000);
      contents[name].insert(bytes);
      if (m.chance(25)) {
        // Here the name stands only in the record, and the data part beside it has none, so the
        // file's name must come from the record.
        const std::string record = BuildHeaderRecord(name, FinderInfo{}, {}, false);
        text += "--B\r\nContent-Type: multipart/appledouble; boundary=\"D\"\r\n\r\n--D\r\n"
                "Content-Type: application/applefile\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                Base64Encode(record, true) +
                "\r\n--D\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                Base64Encode(bytes, true) + "\r\n--D--\r\n";
      } else {
        text += "--B\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"" + name +
                "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Base64Encode(bytes, true) + "\r\n";
      }
    }
    mailbox.push_back(text + "--B--\r\n");
  }
  test::Pop3TestServer server(mailbox);
  test::TempDir root;
  const std::string inbox = root.file("inbox"), whole = root.file("whole");
  fs::create_directory(inbox);
  fs::create_directory(whole);
  // A child retrieving message k into a folder; answers its process.
  const auto retrieve = [&](int k, const std::string& folder, bool unnamed) {
    const pid_t pid = ::fork();
    // The child is a copy of the test process, so its choice of road does not reach the parent,
    // and _exit leaves without running the parent's cleanup. The alarm ends a child that hangs,
    // which would otherwise block waitpid. Messages are numbered from 1, hence k + 1.
    if (pid == 0) {
      ::alarm(60);
      AttachmentFolder::UseUnnamedFiles(unnamed);
      MGetMail g;
      g.SetMailHost("127.0.0.1");
      g.SetPort(server.port());
      g.SetUser("u");
      g.SetPassword("p");
      g.SetAttachPath(folder);
      ::_exit(g.GetMessage(k + 1) == 0 ? 0 : 1);
    }
    return pid;
  };
  // A generator of its own, so that the delays drawn do not depend on how many draws built the
  // mailbox.
  std::mt19937 when(7);
  for (int k = 0; k < int(mailbox.size()); ++k) {
    const bool unnamed = k % 2 == 0;
    // Once whole, to learn how long a retrieval takes; then killed at a
    // moment taken at random, mostly in its last third, where the files
    // are written.
    const auto start = std::chrono::steady_clock::now();
    // This run uses another folder, so the inbox holds only what the killed children left.
    const pid_t first = retrieve(k, whole, unnamed);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    const pid_t pid = retrieve(k, inbox, unnamed);
    const uint64_t span = uint64_t(took.count()) + 1;
    // Waits between 60% and 110% of the measured time: for 100,000 microseconds, 60,000 to
    // 110,000. A child that finishes earlier stays unreaped until waitpid, so its process number
    // still belongs to it when the kill is sent.
    std::this_thread::sleep_for(std::chrono::microseconds(span * 6 / 10 + when() % (span / 2 + 1)));
    ::kill(pid, SIGKILL);
    // The status is not checked, since the child may have been killed or have finished. The wait
    // must come before the folder is read, so that nothing is still being written.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    for (const auto& e : fs::directory_iterator(inbox)) {
      const std::string name = e.path().filename().string();
      if (name.starts_with(".")) {
        EXPECT_FALSE(unnamed) << name;
        EXPECT_TRUE(name.starts_with(kPartialPrefix)) << name;
        // Removed so that a hidden part from an odd round is not found in the next, even round,
        // where none is allowed.
        fs::remove(e.path());
        continue;
      }
      // NAME or NAME.N.
      std::string base = name;
      // The full name is tried first, since "same.bin" itself has a dot. Only an unknown name
      // loses its last suffix: "same.bin.2" becomes "same.bin", and "m3-0.1" becomes "m3-0".
      const size_t dot = name.rfind('.');
      if (!contents.count(base) && dot != std::string::npos) base = name.substr(0, dot);
      ASSERT_TRUE(contents.count(base)) << name;
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      // The whole content is compared, so a file cut short matches no entry. Files from earlier
      // rounds stay in the inbox and are checked again.
      EXPECT_TRUE(contents[base].count(bytes.str())) << name << " is not a whole attachment";
    }
  }
}

}  // namespace
}  // namespace zolt::net
