// Sending mail over SMTP to a loopback server: the command sequence, the
// message bytes, attachments, the answers 5, status and replies, and the
// line ends and dots of the text. Attachments are streamed: the text sent is
// byte for byte what reading each file whole made, a file of any size is
// sent in a memory of a few pieces, and a file is read to the size it had
// when the message was made.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "net/attachment_parts.h"
#include "net/base64.h"
#include "net/mime_parse.h"
#include "net/net_error.h"
#include "net/net_testkit.h"
#include "net/send_mail.h"
#include "net/smtp_connection.h"
#include "support/bounded_child.h"
#include "support/tempdir.h"
#include "support/watched_child.h"

namespace zolt::net {
namespace {

// Takes the "Date" line out of a sent message's text, checking that it stands
// after the content type and names a moment from `from` to `to`.
void take_date_line(std::string& text, std::time_t from, std::time_t to) {
  const size_t at = text.find("\r\nDate: ");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_LT(text.find("Content-Type: "), at);
  const size_t end = text.find("\r\n", at + 2);
  const std::string date = text.substr(at + 8, end - at - 8);
  bool named = false;
  for (std::time_t t = from; t <= to && !named; t++) named = date == MailDate(t);
  EXPECT_TRUE(named) << date;
  text.erase(at + 2, end - at);
}

using test::SmtpTestServer;

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// An engine aimed at the server with a sender and one recipient.
template <class Server>
void aim(MSendMail& m, const Server& server) {
  m.SetMailHost("127.0.0.1");
  m.SetPort(server.port());
  m.SetFrom("me@here.invalid");
  m.SetTo("you@there.invalid");
}

TEST(SendMail, ANewEngine) {
  MSendMail m;
  EXPECT_FALSE(m.IsConnected());
  EXPECT_EQ(m.GetLatestErrorNum(), 0);
  EXPECT_EQ(m.GetTimeOut(), 120000);
  EXPECT_EQ(m.GetLatestReply(), "0 ");
  EXPECT_EQ(m.GetPort(), 25);
  const std::pair<int, int> timeouts[] = {{1, 1000}, {1000, 1000}, {1001, 2000}, {0, 0}};
  for (const auto& [set, read] : timeouts) {
    m.SetTimeOut(set);
    EXPECT_EQ(m.GetTimeOut(), read) << set;
  }
}

TEST(SendMail, TheDateIsWrittenInTheMailFormInUtc) {
  const std::pair<std::time_t, const char*> dates[] = {
      {0, "Thu, 1 Jan 1970 00:00:00 +0000"},
      {951782400, "Tue, 29 Feb 2000 00:00:00 +0000"},
      {1797594936, "Fri, 18 Dec 2026 11:55:36 +0000"},
      {4102444799, "Thu, 31 Dec 2099 23:59:59 +0000"},
  };
  for (const auto& [t, text] : dates) EXPECT_EQ(MailDate(t), text) << t;
}

TEST(SendMail, TheCommandsAndTheMessageBytes) {
  SmtpTestServer server;
  MSendMail m;
  aim(m, server);
  m.SetTo("a@x.invalid, b@y.invalid");
  m.SetCC("c@z.invalid");
  m.SetBCC("d@w.invalid");
  m.SetSubject("Hello");
  m.SetReplyTo("r@x.invalid");
  m.SetBody("line 1\rline 2\r.dot line");
  const std::time_t before = std::time(nullptr);
  EXPECT_EQ(m.SendMessage(), 0);
  const std::time_t after = std::time(nullptr);
  EXPECT_FALSE(m.IsConnected());
  EXPECT_EQ(m.GetLatestErrorNum(), 0);
  EXPECT_EQ(m.GetLatestReply(), "221 bye");
  const std::vector<std::string> expected = {
      "HELO " + LocalHostName(),  "RSET",  "MAIL FROM:<me@here.invalid>", "RCPT TO:<a@x.invalid>",
      "RCPT TO:<b@y.invalid>",    "RCPT TO:<c@z.invalid>", "RCPT TO:<d@w.invalid>", "DATA", "QUIT"};
  EXPECT_EQ(server.commands(), expected);
  ASSERT_EQ(server.messages().size(), 1u);
  std::string sent = server.messages()[0];
  take_date_line(sent, before, after);
  EXPECT_EQ(sent,
            "MIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=\"us-ascii\"\r\n"
            "To: a@x.invalid,  b@y.invalid\r\n"
            "CC: c@z.invalid\r\n"
            "From: me@here.invalid\r\n"
            "Subject: Hello\r\n"
            "ReplyTo: r@x.invalid\r\n"
            "\r\n"
            "line 1\r\n"
            "line 2\r\n"
            "..dot line\r\n");
  for (const std::string& line : server.lines()) EXPECT_EQ(line.find("d@w.invalid") == std::string::npos,
                                                            line != "RCPT TO:<d@w.invalid>") << line;
}

TEST(SendMail, AnAttachmentGoesAsAppleDouble) {
  test::TempDir dir;
  const std::string path = dir.file("Notes");
  write_file(path, "abc");
  SmtpTestServer server;
  MSendMail m;
  aim(m, server);
  m.SetBody("see the notes");
  m.SetAttachments({path});
  const std::time_t before = std::time(nullptr);
  ASSERT_EQ(m.SendMessage(), 0);
  const std::time_t after = std::time(nullptr);
  const std::string record = Base64Encode(BuildHeaderRecord("Notes", FinderInfoOf(path), {}, true), true);
  ASSERT_EQ(server.messages().size(), 1u);
  std::string sent = server.messages()[0];
  take_date_line(sent, before, after);
  EXPECT_EQ(sent,
            "MIME-Version: 1.0\r\n"
            "Content-Type: multipart/mixed; boundary=\"==_Boundary-0_==\"\r\n"
            "To: you@there.invalid\r\n"
            "From: me@here.invalid\r\n"
            "\r\n"
            "\r\n--==_Boundary-0_==\r\n"
            "MIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=\"us-ascii\"\r\n"
            "\r\n"
            "see the notes"
            "\r\n--==_Boundary-0_==\r\n"
            "Content-Type: multipart/appledouble;\r\n     boundary=\"==_Boundary-1_==\"\r\n"
            "\r\n"
            "\r\n--==_Boundary-1_==\r\n"
            "Content-Type: application/applefile; name=\"%Notes\"\r\n"
            "Content-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment; filename=\"%Notes\"\r\n"
            "\r\n" +
                record +
                "\r\n--==_Boundary-1_==\r\n"
                "Content-Type: application/octet-stream; name=\"Notes\"\r\n"
                "Content-Transfer-Encoding: base64\r\n"
                "Content-Disposition: attachment; filename=\"Notes\"\r\n"
                "\r\n"
                "YWJj\r\n"
                "\r\n--==_Boundary-1_==--\r\n"
                "\r\n--==_Boundary-0_==--\r\n");
  // The data part decodes back to the file.
  const MimePart back = ParseMimeMessage(server.messages()[0]);
  ASSERT_EQ(back.Parts().size(), 2u);
  ASSERT_EQ(back.Parts()[1].Parts().size(), 2u);
  EXPECT_EQ(Base64Decode(back.Parts()[1].Parts()[1].body), "abc");
}

TEST(SendMail, AFileWithoutDataIsOneAppleSinglePart) {
  test::TempDir dir;
  const std::string path = dir.file("Empty \"one\"");
  write_file(path, "");
  SmtpTestServer server;
  MSendMail m;
  aim(m, server);
  m.SetAttachments({path});
  ASSERT_EQ(m.SendMessage(), 0);
  const MimePart back = ParseMimeMessage(server.messages().at(0));
  ASSERT_EQ(back.Parts().size(), 1u);  // no body: the attachment alone
  const MimePart& single = back.Parts()[0];
  EXPECT_EQ(single.GetContentType(), "application/applefile; name=\"Empty \\\"one\\\"\"");
  const std::string record = Base64Decode(single.body);
  EXPECT_EQ(record.substr(0, 4), std::string("\x00\x05\x16\x00", 4));
  EXPECT_EQ(record.size(), 66u + 11);
}

TEST(SendMail, EachSendCarriesTheCurrentAttachmentsOnly) {
  test::TempDir dir;
  write_file(dir.file("one"), "1");
  SmtpTestServer server;
  MSendMail m;
  aim(m, server);
  m.SetBody("x");
  m.SetAttachments({dir.file("one")});
  ASSERT_EQ(m.DoConnect(), 0);
  EXPECT_TRUE(m.IsConnected());
  ASSERT_EQ(m.SendMessage(), 0);
  ASSERT_EQ(m.SendMessage(), 0);
  EXPECT_TRUE(m.IsConnected());
  ASSERT_EQ(server.messages().size(), 2u);
  for (const std::string& text : server.messages()) EXPECT_EQ(ParseMimeMessage(text).Parts().size(), 2u);
  EXPECT_EQ(server.connections(), 1);
  EXPECT_EQ(m.DoDisconnect(), 0);
  EXPECT_FALSE(m.IsConnected());
  EXPECT_EQ(server.commands().back(), "QUIT");
  EXPECT_EQ(m.DoDisconnect(), 0);  // not connected: nothing to do
}

TEST(SendMail, ABodyWithItsOwnHeader) {
  test::TempDir dir;
  write_file(dir.file("f"), "data");
  SmtpTestServer server;
  MSendMail m;
  aim(m, server);
  const std::string html = "Content-Type: text/html\r\n\r\n\r\n<p>hi</p>";
  m.SetBody(html);
  m.SetAttachments({dir.file("f")});
  ASSERT_EQ(m.SendMessage(), 0);
  const MimePart with = ParseMimeMessage(server.messages().at(0));
  ASSERT_EQ(with.Parts().size(), 2u);
  EXPECT_EQ(with.Parts()[0].header, "Content-Type: text/html");
  EXPECT_EQ(with.Parts()[0].body, "<p>hi</p>");
  // Without an attachment the same text is all body.
  m.SetAttachments({});
  ASSERT_EQ(m.SendMessage(), 0);
  EXPECT_TRUE(server.messages().at(1).ends_with("\r\n\r\nContent-Type: text/html\r\n\r\n\r\n<p>hi</p>\r\n"));
  // A body that begins with a line end has no header of its own.
  EXPECT_EQ(BodyTextPart("\r\nplain").header_form, MimePart::HeaderForm::kReady);
  EXPECT_EQ(BodyTextPart("\r\nplain").header, "");
  EXPECT_EQ(BodyTextPart("\r\nplain").body, "plain");
  EXPECT_EQ(BodyTextPart("a\rb\r\rc").header_form, MimePart::HeaderForm::kFieldsWithVersion);
  EXPECT_EQ(BodyTextPart("H: 1\n\n\nbody").header, "H: 1\n");
}

TEST(SendMail, MessagesThatCannotGoAnswer5AndSendNothing) {
  SmtpTestServer server;
  auto fresh = [&](MSendMail& m) {
    aim(m, server);
    m.SetBody("body");
  };
  std::string hundred_and_one;
  for (int i = 0; i < 101; ++i) hundred_and_one += "r" + std::to_string(i) + "@x.invalid,";
  const std::vector<std::function<void(MSendMail&)>> faults = {
      [](MSendMail& m) { m.SetFrom(""); },
      [](MSendMail& m) { m.SetTo(""); },
      [&](MSendMail& m) { m.SetTo(hundred_and_one); },
      [](MSendMail& m) { m.SetBody(""); },
      [](MSendMail& m) { m.SetBody("APL \xe1 symbol"); },
      [](MSendMail& m) { m.SetBody(std::string(1001, 'x')); },
      [](MSendMail& m) { m.SetFrom("me@x\r\nRCPT TO:<evil@x>"); },
      [](MSendMail& m) { m.SetTo("you@x\nBcc: evil@x"); },
      [](MSendMail& m) { m.SetCC("c@x\r"); },
      [](MSendMail& m) { m.SetBCC("d@x\r\nDATA"); },
      [](MSendMail& m) { m.SetSubject("Hi\r\nBcc: evil@x"); },
      [](MSendMail& m) { m.SetReplyTo("r@x\n"); },
  };
  for (size_t i = 0; i < faults.size(); ++i) {
    MSendMail m;
    fresh(m);
    faults[i](m);
    EXPECT_EQ(m.SendMessage(), 5) << i;
    EXPECT_EQ(m.GetLatestErrorNum(), 0) << i;
  }
  EXPECT_EQ(server.connections(), 0);
  // The limits themselves are accepted.
  MSendMail m;
  fresh(m);
  m.SetBody(std::string(1000, 'x') + "\r" + std::string(1000, 'y'));
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += "r" + std::to_string(i) + "@x.invalid, ";
  m.SetTo(hundred);
  EXPECT_EQ(m.SendMessage(), 0);
}

TEST(SendMail, AFileWithALongPathIsAttachedNotLeftOut) {
  test::TempDir dir;
  std::string folder = dir.path();
  while (folder.size() < 300) {
    folder += "/" + std::string(60, 'd');
    std::filesystem::create_directory(folder);
  }
  write_file(folder + "/far", "deep");
  SmtpTestServer server;
  MSendMail m;
  aim(m, server);
  m.SetBody("x");
  m.SetAttachments({folder + "/far"});
  ASSERT_EQ(m.SendMessage(), 0);
  const MimePart back = ParseMimeMessage(server.messages().at(0));
  ASSERT_EQ(back.Parts().size(), 2u);
  ASSERT_EQ(back.Parts()[1].Parts().size(), 2u);
  EXPECT_EQ(Base64Decode(back.Parts()[1].Parts()[1].body), "deep");
}

TEST(SendMail, AnAttachmentThatCannotBeReadFails) {
  test::TempDir dir;
  SmtpTestServer server;
  MSendMail m;
  aim(m, server);
  m.SetBody("x");
  m.SetAttachments({dir.file("missing")});
  EXPECT_EQ(m.SendMessage(), 3);
  EXPECT_EQ(m.GetLatestErrorNum(), -43);
  m.SetAttachments({dir.path()});
  EXPECT_EQ(m.SendMessage(), 3);
  EXPECT_EQ(server.connections(), 0);
}

TEST(SendMail, AnAttachmentThatIsNotARegularFileFailsWithoutWaiting) {
  // A FIFO would hold the open for ever, /dev/zero the reading (a child
  // tries, so that a wait fails the test instead of holding it).
  test::TempDir dir;
  const std::string fifo = dir.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  SmtpTestServer server;
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    const int result = test::run_bounded([&] {
      MSendMail m;
      aim(m, server);
      m.SetBody("x");
      m.SetAttachments({path});
      return m.SendMessage() == 3 && m.GetLatestErrorNum() != 0 ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << path;
  }
  EXPECT_EQ(server.connections(), 0);
}

TEST(SendMail, ARejectedSender) {
  SmtpTestServer server(test::Replies{{"MAIL", "550 no such sender"}});
  MSendMail m;
  aim(m, server);
  m.SetBody("x");
  ASSERT_EQ(m.DoConnect(), 0);
  EXPECT_EQ(m.SendMessage(), 3);
  EXPECT_TRUE(m.IsConnected());
  EXPECT_EQ(m.GetLatestErrorNum(), -1);
  EXPECT_EQ(m.GetLatestReply(), "550 no such sender");
  EXPECT_EQ(m.DoDisconnect(), 0);
  // Without "open" the engine ends the connection it made.
  EXPECT_EQ(m.SendMessage(), 3);
  EXPECT_FALSE(m.IsConnected());
  EXPECT_EQ(m.GetLatestErrorNum(), -1);
  EXPECT_EQ(m.GetLatestReply(), "221 bye");
  EXPECT_EQ(server.commands().back(), "QUIT");
}

TEST(SendMail, OpenFailures) {
  MSendMail m;
  m.SetMailHost("127.0.0.1");
  m.SetPort(test::unused_port());
  EXPECT_EQ(m.DoConnect(), 3);
  EXPECT_EQ(m.GetLatestErrorNum(), ECONNREFUSED);
  SmtpTestServer busy(test::Replies{{"GREETING", "554 go away"}});
  m.SetPort(busy.port());
  EXPECT_EQ(m.DoConnect(), 3);
  EXPECT_EQ(m.GetLatestErrorNum(), -1);
  EXPECT_EQ(m.GetLatestReply(), "554 go away");
  EXPECT_FALSE(m.IsConnected());
}

TEST(SendMail, DeletingItDoesNotHangOnAServerThatNoLongerAnswers) {
  std::atomic<bool> quit_seen{false};
  test::LoopbackServer server([&](test::Peer& peer) {
    peer.Send("220 ready\r\n");
    std::string line;
    while (peer.ReadLine(line)) {
      if (line == "QUIT") {
        quit_seen = true;
        peer.WaitForClose();  // never answers
        return;
      }
      peer.Send("250 ok\r\n");
    }
  });
  const auto start = std::chrono::steady_clock::now();
  {
    MSendMail m;
    m.SetMailHost("127.0.0.1");
    m.SetPort(server.port());
    m.SetTimeOut(0);  // no limit for requests
    ASSERT_EQ(m.DoConnect(), 0);
  }
  EXPECT_TRUE(quit_seen);
  // Well before the test server's own minute of patience.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(45));
}

TEST(SendMail, ClearKeepsHostAndConnection) {
  SmtpTestServer server;
  MSendMail m;
  aim(m, server);
  m.SetSubject("s");
  m.SetBody("b");
  m.SetAttachments({"x"});
  ASSERT_EQ(m.DoConnect(), 0);
  m.ClearMessage();
  EXPECT_EQ(m.GetMailHost(), "127.0.0.1");
  EXPECT_TRUE(m.IsConnected());
  EXPECT_EQ(m.GetSubject(), "");
  EXPECT_EQ(m.GetBody(), "");
  EXPECT_EQ(m.GetFrom(), "");
  EXPECT_TRUE(m.GetAttachments().empty());
}

TEST(SmtpDataText, LineEndsAndDots) {
  const std::pair<std::string, std::string> rows[] = {
      {"a\rb", "a\r\nb\r\n.\r\n"},
      {"a\nb\r\n", "a\r\nb\r\n.\r\n"},
      {".\r..\r\n.x", "..\r\n...\r\n..x\r\n.\r\n"},
      {"a\r\n.\r\nQUIT", "a\r\n..\r\nQUIT\r\n.\r\n"},
      {"a\r\r\nb", "a\r\n\r\nb\r\n.\r\n"},
      {"", ".\r\n"},
  };
  for (const auto& [text, data] : rows) EXPECT_EQ(SmtpDataText(text), data) << text;
}

TEST(SendMail, ABodyCannotEndTheDataEarly) {
  SmtpTestServer server;
  MSendMail m;
  aim(m, server);
  m.SetBody("first\r.\rMAIL FROM:<evil@x>\n.\nlast");
  ASSERT_EQ(m.SendMessage(), 0);
  ASSERT_EQ(server.messages().size(), 1u);
  EXPECT_TRUE(server.messages()[0].ends_with("\r\n\r\nfirst\r\n..\r\nMAIL FROM:<evil@x>\r\n..\r\nlast\r\n"));
  for (const std::string& c : server.commands()) EXPECT_NE(c, "MAIL FROM:<evil@x>");
}

// --- Streamed attachments ------------------------------------------------------

// SmtpDataText as it was before the text came in pieces: the whole text
// looked at once, a CR followed by an LF seen ahead.
std::string whole_data_text(std::string_view text) {
  std::string out;
  bool line_start = true;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
      line_start = true;
      continue;
    }
    if (line_start && c == '.') out.push_back('.');
    out.push_back(c);
    line_start = false;
  }
  if (!line_start) out += "\r\n";
  out += ".\r\n";
  return out;
}

// The parts of a file as they were made before attachments were streamed:
// the file read whole and its data encoded whole.
MimePart whole_file_parts(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string leaf = path.substr(path.rfind('/') + 1);
  auto part = [](const std::string& type, const std::string& name, const std::string& body) {
    MimePart p;
    p.SetContentType(type + "; " + FileNameParameter("name", name));
    p.disposition = "attachment; " + FileNameParameter("filename", name);
    p.encoding = "base64";
    p.body = Base64Encode(body, true);
    return p;
  };
  const std::string record = BuildHeaderRecord(leaf, FinderInfoOf(path), {}, !data.empty());
  if (data.empty()) return part("application/applefile", leaf, record);
  MimePart container;
  container.SetContentType("multipart/appledouble");
  container.AddPart(part("application/applefile", "%" + leaf, record));
  container.AddPart(part("application/octet-stream", leaf, data));
  return container;
}

// The DATA text of the engine's message as the whole-file road made it.
std::string whole_message_data(const MSendMail& m) {
  MailMessage w;
  w.subject = m.GetSubject();
  w.from = m.GetFrom();
  w.to = SplitAddressList(m.GetTo());
  w.cc = SplitAddressList(m.GetCC());
  w.bcc = SplitAddressList(m.GetBCC());
  w.reply_to = m.GetReplyTo();
  if (m.GetAttachments().empty()) {
    w.content.SetContentType(kDefaultTextType);
    w.content.body = m.GetBody();
  } else {
    if (!m.GetBody().empty()) w.content.AddPart(BodyTextPart(m.GetBody()));
    for (const std::string& file : m.GetAttachments()) w.content.AddPart(whole_file_parts(file));
  }
  return whole_data_text(w.Text());
}

// A message's text without its "Date" line (the reference text has none).
std::string dateless(std::string text) {
  const size_t at = text.find("\r\nDate: ");
  if (at != std::string::npos) text.erase(at + 2, text.find("\r\n", at + 2) - at);
  return text;
}

// The DATA text of the engine's message as it is now sent: written in
// pieces, each file read and encoded in pieces; its date left out.
std::string streamed_message_data(const MSendMail& m) {
  const MailMessage built = m.BuildMessage();
  std::string out;
  StringSink sink(out);
  SmtpDataWriter data(sink);
  built.WriteText(data);
  data.Finish();
  return dateless(out);
}

// Texts of line ends, dots and letters cut into pieces anywhere (a CR LF
// split between two pieces, a dot at the start of a piece) go out as the
// whole text did.
TEST(SmtpDataText, AWriterGivenPiecesWritesTheTextOfTheWhole) {
  std::mt19937 rng(115);
  constexpr char kAlphabet[] = "ab.\r\n";
  for (int i = 0; i < 300; ++i) {
    std::string text(rng() % 400, 'a');
    for (char& c : text) c = kAlphabet[rng() % 5];
    std::string out;
    StringSink sink(out);
    SmtpDataWriter data(sink);
    for (size_t at = 0; at < text.size();) {
      const size_t n = std::min<size_t>(text.size() - at, rng() % 8);
      data.Put(std::string_view(text).substr(at, n));
      at += n;
    }
    data.Finish();
    EXPECT_EQ(out, whole_data_text(text)) << i;
  }
  // A text longer than a block is handed on in blocks, and whole.
  const std::string long_text(3 * kSmtpDataBlock + 5, '.');
  EXPECT_EQ(SmtpDataText(long_text), whole_data_text(long_text));
}

// Random messages with one to three files whose sizes lie around the base64
// line (96 bytes) and around the pieces a file is read in and a text is
// sent in (64 KiB), random bytes, random bodies: the text sent is byte for
// byte what reading each file whole made (headers, boundaries, the lines of
// 128 characters, the AppleDouble records), on the wire too.
TEST(SendMail, AStreamedAttachmentSendsTheBytesTheWholeFileSent) {
  test::TempDir dir;
  SmtpTestServer server;
  std::mt19937 rng(3120);
  const size_t kSizes[] = {0,      1,      2,      3,      95,     96,     97,     191,    192,
                           193,    65535,  65536,  65537,  98303,  98304,  98305,  131071, 131072,
                           131073, 196607, 196608, 196609, 262143, 262144, 262145};
  constexpr char kBodyChars[] = "ab .:\r\n";
  for (int round = 0; round < 40; ++round) {
    MSendMail m;
    aim(m, server);
    m.SetSubject("round " + std::to_string(round));
    if (round % 3 == 0) m.SetCC("c@z.invalid");
    std::string body(rng() % 300, 'a');
    for (char& c : body) c = kBodyChars[rng() % 7];
    if (round % 5 == 0) body = "Content-Type: text/html\r\n\r\n<p>" + body;
    m.SetBody(body);
    std::vector<std::string> files;
    const int count = 1 + int(rng() % 3);
    for (int k = 0; k < count; ++k) {
      const size_t size = rng() % 3 == 0 ? rng() % 300000 : kSizes[rng() % std::size(kSizes)];
      std::string bytes(size, '\0');
      for (char& c : bytes) c = char(rng());
      const std::string path = dir.file("file " + std::to_string(round) + "." + std::to_string(k));
      write_file(path, bytes);
      files.push_back(path);
    }
    m.SetAttachments(files);
    const std::string whole = whole_message_data(m);
    ASSERT_EQ(streamed_message_data(m), whole) << "round " << round;
    if (round % 10 == 0) {
      ASSERT_EQ(m.SendMessage(), 0) << round;
      EXPECT_EQ(dateless(server.messages().back()) + ".\r\n", whole) << round;
    }
  }
}

// A file of 64 MiB (a sparse hole: zeros) sent to a server on 127.0.0.1
// that keeps nothing, in a watched child: its memory stays at a few pieces
// (the whole-file road held the bytes, their base64, the text and the text
// stuffed for DATA: 520 MB for 128 MiB, 4.2 GB for 1 GiB), and every byte
// of the text arrives. The server runs in the child too (its buffer is a
// few pieces as well): a thread of this process could hold a lock of the
// allocator at the fork.
TEST(SendMail, AnAttachmentIsSentInPiecesWhateverItsSize) {
  test::TempDir dir;
  const std::string path = dir.file("large");
  write_file(path, "head");
  std::filesystem::resize_file(path, uint64_t(64) << 20);
  const test::Watched w = test::run_watched(dir.path(), {}, [&] {
    std::atomic<uint64_t> received{0};
    test::LoopbackServer server([&](test::Peer& peer) {
      peer.Send("220 ready\r\n");
      std::string line;
      while (peer.ReadLine(line)) {
        if (line == "QUIT") {
          peer.Send("221 bye\r\n");
          return;
        }
        if (line != "DATA") {
          peer.Send("250 ok\r\n");
          continue;
        }
        peer.Send("354 go ahead\r\n");
        uint64_t n = 0;
        if (!peer.SkipPast("\r\n.\r\n", n)) return;
        received = n;
        peer.Send("250 accepted\r\n");
      }
    });
    MSendMail m;
    aim(m, server);
    m.SetBody("the large file");
    m.SetAttachments({path});
    if (m.SendMessage() != 0) return 1;
    // Every byte: the text the message makes, counted here.
    struct Counter final : TextSink {
      uint64_t n = 0;
      void Put(std::string_view bytes) override { n += bytes.size(); }
    } counter;
    SmtpDataWriter data(counter);
    m.BuildMessage().WriteText(data);
    data.Finish();
    return received == counter.n && counter.n > (uint64_t(64) << 20) ? 0 : 2;
  });
  EXPECT_EQ(w.result, 0) << "-1: killed (a minute passed) or crashed; 1: not sent; 2: bytes missing";
  EXPECT_LT(w.peak_memory, uint64_t(48) << 20) << w.peak_memory;
}

// A file is read to the size it had when the message was made: one that
// grows before its data goes (here while the server takes DATA) is sent as
// it was. One that shrinks can no longer be sent: the message is dropped
// before its closing line, so the server keeps nothing, "sendmessage"
// answers 3 with the end-of-file code (-39), and a connection made by
// "open" goes too (the session is out of step).
TEST(SendMail, AFileIsReadToTheSizeItHadAndOneThatShrinksSendsNothing) {
  test::TempDir dir;
  const std::string path = dir.file("log");
  const std::string first(1000, 'a');
  std::function<void()> change;
  SmtpTestServer server({}, [&](const std::string& word) {
    if (word == "DATA" && change) change();
  });
  MSendMail m;
  aim(m, server);
  m.SetBody("x");
  m.SetAttachments({path});
  write_file(path, first);
  change = [&] { std::ofstream(path, std::ios::binary | std::ios::app) << std::string(500, 'b'); };
  ASSERT_EQ(m.SendMessage(), 0);
  ASSERT_EQ(server.messages().size(), 1u);
  const MimePart back = ParseMimeMessage(server.messages()[0]);
  ASSERT_EQ(back.Parts().size(), 2u);
  ASSERT_EQ(back.Parts()[1].Parts().size(), 2u);
  EXPECT_EQ(Base64Decode(back.Parts()[1].Parts()[1].body), first);

  change = [&] { std::filesystem::resize_file(path, 10); };
  for (const bool opened : {false, true}) {
    write_file(path, first);
    if (opened) {
      ASSERT_EQ(m.DoConnect(), 0);
    }
    EXPECT_EQ(m.SendMessage(), 3) << opened;
    EXPECT_EQ(m.GetLatestErrorNum(), -39) << opened;
    EXPECT_FALSE(m.IsConnected()) << opened;
  }
  EXPECT_EQ(server.messages().size(), 1u);
}

}  // namespace
}  // namespace zolt::net
