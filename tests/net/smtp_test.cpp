// Sending mail over SMTP to a loopback server: the command sequence, the
// message bytes, attachments, the answers 5, status and replies, and the
// line ends and dots of the text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "net/attachment_parts.h"
#include "net/base64.h"
#include "net/mime_parse.h"
#include "net/net_error.h"
#include "net/net_testkit.h"
#include "net/send_mail.h"
#include "net/smtp_connection.h"
#include "support/bounded_child.h"
#include "support/tempdir.h"

namespace zolt::net {
namespace {

using test::SmtpTestServer;

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// An engine aimed at the server with a sender and one recipient.
void aim(MSendMail& m, const SmtpTestServer& server) {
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
  EXPECT_EQ(m.SendMessage(), 0);
  EXPECT_FALSE(m.IsConnected());
  EXPECT_EQ(m.GetLatestErrorNum(), 0);
  EXPECT_EQ(m.GetLatestReply(), "221 bye");
  const std::vector<std::string> expected = {
      "HELO " + LocalHostName(),  "RSET",  "MAIL FROM:<me@here.invalid>", "RCPT TO:<a@x.invalid>",
      "RCPT TO:<b@y.invalid>",    "RCPT TO:<c@z.invalid>", "RCPT TO:<d@w.invalid>", "DATA", "QUIT"};
  EXPECT_EQ(server.commands(), expected);
  ASSERT_EQ(server.messages().size(), 1u);
  EXPECT_EQ(server.messages()[0],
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
  ASSERT_EQ(m.SendMessage(), 0);
  const std::string record = Base64Encode(BuildHeaderRecord("Notes", FinderInfoOf(path), {}, true), true);
  ASSERT_EQ(server.messages().size(), 1u);
  EXPECT_EQ(server.messages()[0],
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

}  // namespace
}  // namespace zolt::net
