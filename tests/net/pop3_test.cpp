// Reading a mailbox over POP3 from a loopback server: login, count, the
// summary rows, messages, deletion, the dot rules and the line limit, the
// failures, and the keep-alive beside requests.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "net/get_mail.h"
#include "net/mail_digest.h"
#include "net/mail_text_reader.h"
#include "net/net_error.h"
#include "net/net_testkit.h"
#include "support/tempdir.h"

namespace zolt::net {
namespace {

using test::Pop3TestServer;
using test::Replies;

// A test here usually gives a scripted server some of these mailbox texts, points an engine at it
// with aim, makes calls, and then checks the answers, the getters and the commands the server
// recorded. Calls answer a coarse code (0 is success), while GetLatestErrorNum and GetLatestReply
// hold the detail. DoConnect keeps a session open until DoDisconnect, whereas GetMessage without
// one opens and ends its own. Messages are numbered from 1 in the order given to the server, so
// the texts' fields, sizes and order are part of what the tests expect.
const std::string kPlain =
    "From: Ann <ann@x.invalid>\r\nTo: bob@y.invalid, \"Doe, Carl\" <carl@z.invalid>\r\nCc: dee@w.invalid\r\n"
    "Date: Mon, 1 Jan 2024 10:00:00 +0000\r\nSubject: First\r\n\r\nHello Bob.\r\nSecond line.\r\n";
// "ReplyTo" without a hyphen is the field GetReplyTo reads. The part with a file name is what
// makes has_attachment true and gives data.bin.
const std::string kMixed =
    "From: eve@x.invalid\r\nTo: bob@y.invalid\r\nSubject: With file\r\nReplyTo: back@x.invalid\r\n"
    "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\nContent-Type: text/plain\r\n\r\nSee file.\r\n"
    "--B\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"data.bin\"\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\nAAEC\r\n--B--\r\n";
// A multipart message with no attachment, so being multipart must not by itself set
// has_attachment. Its hyphenated "Reply-To" must leave GetReplyTo empty.
const std::string kAlternative =
    "From: fay@x.invalid\r\nSubject: Alt\r\nReply-To: hyphen@x.invalid\r\n"
    "Content-Type: multipart/alternative; boundary=A\r\n\r\n--A\r\nContent-Type: text/plain\r\n\r\nplain\r\n"
    "--A\r\nContent-Type: text/html\r\n\r\n<b>html</b>\r\n--A--\r\n";

// Fills in the settings without connecting, so a test can still change one, such as the password,
// before its first call.
void aim(MGetMail& m, const Pop3TestServer& server) {
  m.SetMailHost("127.0.0.1");
  m.SetPort(server.port());
  m.SetUser("bob");
  m.SetPassword("secret");
}

TEST(GetMail, ANewEngine) {
  // Library 0 of a thread without a workspace: the documents folder.
  test::TempDir docs;
  const char* old_docs = std::getenv("XDG_DOCUMENTS_DIR");
  // Copied because the setenv below may invalidate the pointer from getenv. From then on old_docs
  // serves just to tell "was set" from "was not set".
  const std::string saved = old_docs ? old_docs : "";
  ::setenv("XDG_DOCUMENTS_DIR", docs.path().c_str(), 1);
  MGetMail m;
  EXPECT_EQ(m.GetAttachPath(), docs.path());
  m.SetAttachPath("/tmp/elsewhere");
  EXPECT_EQ(m.GetAttachPath(), "/tmp/elsewhere");
  // An empty path brings the default folder back instead of being kept as a path.
  m.SetAttachPath("");
  EXPECT_EQ(m.GetAttachPath(), docs.path());
  if (old_docs) ::setenv("XDG_DOCUMENTS_DIR", saved.c_str(), 1);
  else ::unsetenv("XDG_DOCUMENTS_DIR");
  EXPECT_FALSE(m.IsConnected());
  EXPECT_EQ(m.GetLatestErrorNum(), 0);
  EXPECT_EQ(m.GetTimeOut(), 120000);
  EXPECT_FALSE(m.GetDeleteOnRead());
  // Before a message has been read the id is the text "-1" and the size the number -1, so neither
  // looks like an empty message.
  EXPECT_EQ(m.GetID(), "-1");
  EXPECT_EQ(m.GetSize(), -1);
  EXPECT_EQ(m.GetBodyAsText(), "");
  EXPECT_EQ(m.GetSubject(), "");
  EXPECT_EQ(m.GetPort(), 110);
}

TEST(GetMail, SummaryNumbersAndTheStateTheyNeed) {
  Pop3TestServer server({kPlain});
  MGetMail m;
  aim(m, server);
  // Numbers below 1 are refused with 12 before the connection matters. GetMessage would otherwise
  // connect by itself, and the server has seen no connection.
  EXPECT_EQ(m.GetSummary(0), 12);
  EXPECT_EQ(m.GetMessage(-1), 12);
  EXPECT_EQ(m.DeleteMessage(0), 12);
  EXPECT_EQ(server.connections(), 0);
  // Number 1 is in range, so this 68 comes from the missing connection: unlike GetMessage,
  // GetSummary does not open one.
  EXPECT_EQ(m.GetSummary(1), 68);
  EXPECT_FALSE(m.IsConnected());
  EXPECT_EQ(m.GetLatestErrorNum(), kNetAssert);
  // Pins the number behind kNetAssert, so that changing the constant cannot go unnoticed.
  EXPECT_EQ(m.GetLatestErrorNum(), 1634955892);
  EXPECT_EQ(m.GetCount(), -1);
  std::vector<MessageSummary> rows;
  EXPECT_EQ(m.GetMessages(rows), 68);  // no count, no rows of -1
  EXPECT_TRUE(rows.empty());
}

TEST(GetMail, OpenCountAndTheMessageRows) {
  Pop3TestServer server({kPlain, kMixed, kAlternative});
  MGetMail m;
  aim(m, server);
  ASSERT_EQ(m.DoConnect(), 0);
  EXPECT_TRUE(m.IsConnected());
  EXPECT_EQ(m.GetCount(), 3);
  std::vector<MessageSummary> rows;
  ASSERT_EQ(m.GetMessages(rows), 0);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].from, "Ann <ann@x.invalid>");
  EXPECT_EQ(rows[0].to, "bob@y.invalid, \"Doe, Carl\" <carl@z.invalid>");
  EXPECT_EQ(rows[0].date, "Mon, 1 Jan 2024 10:00:00 +0000");
  EXPECT_EQ(rows[0].subject, "First");
  EXPECT_EQ(rows[0].size, int64_t(kPlain.size()));
  EXPECT_FALSE(rows[0].has_attachment);
  EXPECT_EQ(rows[0].id, "uid-1");
  EXPECT_TRUE(rows[1].has_attachment);
  EXPECT_FALSE(rows[2].has_attachment);
  // GetMessages leaves the last row's message current, so the single-message getters now describe
  // the third one.
  EXPECT_EQ(m.GetCurrent(), 3);
  EXPECT_EQ(m.GetSubject(), "Alt");
  EXPECT_EQ(m.GetReplyTo(), "");  // "Reply-To" is another field
  ASSERT_EQ(m.GetSummary(2), 0);
  EXPECT_EQ(m.GetReplyTo(), "back@x.invalid");
  EXPECT_EQ(m.GetBodyAsText(), "");  // a summary reads the header only
  // The latest reply begins with 1 for a positive status or 0 for a negative one, then a space and
  // the server's text, which is empty here.
  EXPECT_EQ(m.GetLatestReply(), "1 ");
  EXPECT_EQ(m.DoDisconnect(), 0);
  EXPECT_FALSE(m.IsConnected());
  const auto commands = server.commands();
  EXPECT_EQ(commands[0], "USER bob");
  EXPECT_EQ(commands[1], "PASS secret");
  EXPECT_EQ(commands[2], "LIST");
  EXPECT_EQ(commands[4], "TOP 1 0");
  EXPECT_EQ(commands.back(), "QUIT");
}

TEST(GetMail, AnEmptyMailbox) {
  Pop3TestServer server({});
  MGetMail m;
  aim(m, server);
  ASSERT_EQ(m.DoConnect(), 0);
  // An empty mailbox counts 0 and lists successfully with no rows; -1 and 68 are the answers
  // without a connection.
  EXPECT_EQ(m.GetCount(), 0);
  std::vector<MessageSummary> rows;
  EXPECT_EQ(m.GetMessages(rows), 0);
  EXPECT_TRUE(rows.empty());
}

TEST(GetMail, GetMessageConnectsByItselfAndDigests) {
  test::TempDir dir;
  Pop3TestServer server({kMixed, kAlternative});
  MGetMail m;
  aim(m, server);
  m.SetAttachPath(dir.path());
  ASSERT_EQ(m.GetMessage(1), 0);
  EXPECT_FALSE(m.IsConnected());
  // The line end before the boundary belongs to the boundary, so it is not part of the body.
  EXPECT_EQ(m.GetBodyAsText(), "See file.");
  ASSERT_EQ(m.GetAttachments().size(), 1u);
  EXPECT_EQ(m.GetAttachments()[0], dir.path() + "/data.bin");
  EXPECT_EQ(m.GetSubject(), "With file");
  EXPECT_TRUE(m.HasAttachment());
  std::vector<std::string> expected = {"USER bob", "PASS secret", "LIST 1", "RETR 1", "QUIT"};
  EXPECT_EQ(server.commands(), expected);
  m.SetDeleteOnRead(true);
  ASSERT_EQ(m.GetMessage(2), 0);
  EXPECT_EQ(m.GetBodyAsText(), "plain");
  EXPECT_EQ(m.GetBodyAsHTML(), "<b>html</b>");
  EXPECT_TRUE(m.GetAttachments().empty());
  const auto commands = server.commands();
  expected = {"USER bob", "PASS secret", "LIST 2", "RETR 2", "DELE 2", "QUIT"};
  // The server's record runs on across connections: five commands from the first message and six
  // from this one, so the last six are this session. DELE has to come before QUIT and after the
  // message was retrieved.
  EXPECT_EQ(std::vector<std::string>(commands.end() - 6, commands.end()), expected);
}

// A relative folder saves where it names from the current folder, and the
// attachments are named by their full paths all the same.
TEST(GetMail, ARelativeFolderGivesTheAttachmentsFullPaths) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.path() + "/got");
  const std::filesystem::path before = std::filesystem::current_path();
  // The current folder belongs to the whole process, so it is put back at the end, before the
  // temporary folder goes away.
  std::filesystem::current_path(dir.path());
  Pop3TestServer server({kMixed});
  MGetMail m;
  aim(m, server);
  for (const char* folder : {"got", "./got", "got/"}) {
    SCOPED_TRACE(folder);
    m.SetAttachPath(folder);
    // The setting reads back exactly as given; the full path appears in the attachment names
    // alone.
    EXPECT_EQ(m.GetAttachPath(), folder);
    ASSERT_EQ(m.GetMessage(1), 0);
    ASSERT_EQ(m.GetAttachments().size(), 1u);
    const std::string& saved = m.GetAttachments()[0];
    EXPECT_EQ(saved.front(), '/');
    // Compares the folders themselves, not their spelling, so "./got" and "got/" pass as well.
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(saved).parent_path(), dir.path() + "/got"));
    EXPECT_TRUE(std::filesystem::exists(saved));
  }
  std::filesystem::current_path(before);
}

TEST(GetMail, AMessageOfTooManyFilesIsRetrievedAndSaysSoInItsStatus) {
  // 1,001 attachments: the message is read, a thousand files are saved, and
  // the latest error number tells that some were left out (EDQUOT); the
  // next message clears it.
  std::string big = "Subject: many\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n\r\n";
  // The names f0 to f1000 all differ, so the count of saved files cannot shrink through a shared
  // name.
  for (int i = 0; i < 1001; ++i)
    big += "--B\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=f" +
           std::to_string(i) + "\r\n\r\nx\r\n";
  big += "--B--\r\n";
  test::TempDir dir;
  Pop3TestServer server({big, kPlain});
  MGetMail m;
  aim(m, server);
  m.SetAttachPath(dir.path());
  ASSERT_EQ(m.GetMessage(1), 0);
  EXPECT_EQ(m.GetAttachments().size(), kMaxAttachments);
  EXPECT_EQ(m.GetLatestErrorNum(), EDQUOT);
  // Counts what is really in the folder, so a file saved but left out of the list would show.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
            ptrdiff_t(kMaxAttachments));
  ASSERT_EQ(m.GetMessage(2), 0);
  EXPECT_EQ(m.GetLatestErrorNum(), 0);
}

TEST(GetMail, DeleteResetSizeAndId) {
  Pop3TestServer server({kPlain, kMixed});
  MGetMail m;
  aim(m, server);
  ASSERT_EQ(m.DoConnect(), 0);
  ASSERT_EQ(m.GetSummary(2), 0);
  EXPECT_EQ(m.GetSize(), int64_t(kMixed.size()));
  EXPECT_EQ(m.GetID(), "uid-2");
  EXPECT_EQ(m.DeleteMessage(1), 0);
  m.Reset();
  EXPECT_EQ(m.GetLatestErrorNum(), 0);
  // Nine is a valid number but the mailbox holds two messages, so the server refuses it: 68 with
  // -1 as the detail, where a number below 1 answers 12. The refusal leaves the session open.
  EXPECT_EQ(m.DeleteMessage(9), 68);
  EXPECT_EQ(m.GetLatestErrorNum(), -1);
  EXPECT_EQ(m.GetLatestReply(), "0 no such message");
  EXPECT_TRUE(m.IsConnected());
}

TEST(GetMail, ARefusedLogin) {
  Pop3TestServer server({kPlain}, Replies{{"PASS", "-ERR bad password"}});
  MGetMail m;
  aim(m, server);
  EXPECT_EQ(m.DoConnect(), 3);
  EXPECT_EQ(m.GetLatestErrorNum(), -1);
  EXPECT_EQ(m.GetLatestReply(), "0 bad password");
  EXPECT_FALSE(m.IsConnected());
  // GetMessage tries its own login and meets the same refusal, but reports 68 where DoConnect
  // reports 3.
  EXPECT_EQ(m.GetMessage(1), 68);
  // A find result of 0 means the command begins with RETR, so this shows that no message was asked
  // for after the refused login.
  for (const std::string& c : server.commands()) EXPECT_NE(c.find("RETR"), 0u);
}

TEST(GetMail, LineEndsInTheLoginAreRefused) {
  Pop3TestServer server({kPlain});
  MGetMail m;
  aim(m, server);
  // Sent as it stands, this would put a second command line, DELE 1, on the connection. The engine
  // refuses it before connecting.
  m.SetPassword("x\r\nDELE 1");
  EXPECT_EQ(m.DoConnect(), 3);
  EXPECT_EQ(m.GetLatestErrorNum(), kNetBadRequest);
  // The good password is put back so that the line feed in the user name is the only fault left.
  m.SetPassword("secret");
  m.SetUser("bob\nDELE 1");
  EXPECT_EQ(m.GetMessage(1), 68);
  EXPECT_EQ(server.connections(), 0);
}

TEST(GetMail, ANegativeReplyToTopOrRetrFailsAtOnce) {
  // Without a time-out only the negative status line can end these.
  Pop3TestServer server({kPlain}, Replies{{"TOP", "-ERR no such message"}, {"RETR", "-ERR locked"}});
  MGetMail m;
  aim(m, server);
  m.SetTimeOut(0);
  ASSERT_EQ(m.DoConnect(), 0);
  EXPECT_EQ(m.GetSummary(1), 68);
  EXPECT_EQ(m.GetLatestErrorNum(), -1);
  // A summary that fails does not become the current message.
  EXPECT_EQ(m.GetCurrent(), 0);
  EXPECT_EQ(m.GetMessage(1), 68);
  EXPECT_EQ(m.GetLatestReply(), "0 locked");
  EXPECT_TRUE(m.IsConnected());
  EXPECT_EQ(m.GetCount(), 1);  // still in step
}

TEST(GetMail, TheDotRules) {
  // The server sends these bytes as they stand.
  const std::string raw = "Subject: dots\r\n\r\n..\r\n..x\r\n.\nstill\r\nbare\n.\r\n";
  Pop3TestServer server({raw}, {}, true);
  MGetMail m;
  aim(m, server);
  ASSERT_EQ(m.GetMessage(1), 0);
  // A doubled dot loses one, and a dot followed by a bare LF is ordinary text. The dot with CR LF
  // after "bare" ends the message although the line before it ended in a bare LF, so the text
  // stops there, ahead of the closing line the server adds.
  EXPECT_EQ(m.GetBodyAsText(), ".\r\n.x\r\n.\nstill\r\nbare\n");
}

TEST(MailTextReader, DotsLinesAndLimits) {
  struct Row {
    std::string in, text;
    bool done;
  };
  // The second row has bytes after the end, which must not reach the text. The fourth is finished
  // at the CR after the dot, before any LF. The last has no line end, so its bytes are held back
  // from the text.
  const Row rows[] = {
      {"a\r\n.\r\n", "a\r\n", true},
      {"..\r\n..x\r\n.\r\nafter\r\n", ".\r\n.x\r\n", true},
      {".\nnot the end\r\n", ".\nnot the end\r\n", false},
      {"\n\r\n.\r", "\n\r\n", true},
      {"partial", "", false},
  };
  for (const Row& r : rows) {
    // Whole, and a byte at a time.
    MailTextReader whole(1 << 20), bytes(1 << 20);
    EXPECT_EQ(whole.Feed(r.in), r.done) << r.in;
    EXPECT_EQ(whole.Text(), r.text) << r.in;
    // Cuts the input at every possible place, including between CR and LF and between two dots.
    // The second row also goes on feeding after the end.
    for (const char c : r.in) bytes.Feed(std::string_view(&c, 1));
    EXPECT_EQ(bytes.Done(), r.done) << r.in;
    EXPECT_EQ(bytes.Text(), r.text) << r.in;
  }
  MailTextReader small(10);
  // Fourteen bytes against a limit of 10 must throw, not be cut short.
  EXPECT_THROW(small.Feed("0123456789ab\r\n"), NetError);
}

TEST(GetMail, LinesOf1000BytesButNot1001) {
  for (const size_t length : {size_t(1000), size_t(1001)}) {
    // The CR before the line feed counts among the bytes.
    const std::string raw = "Subject: long\r\n\r\n" + std::string(length - 1, 'x') + "\r\n";
    Pop3TestServer server({raw}, {}, true);
    MGetMail m;
    aim(m, server);
    if (length == 1000) {
      EXPECT_EQ(m.GetMessage(1), 0);
      // 999 letters and the CR make the 1000 bytes that count; the LF, which does not count,
      // brings the body to 1001.
      EXPECT_EQ(m.GetBodyAsText().size(), 1001u);
    } else {
      EXPECT_EQ(m.GetMessage(1), 68);
      EXPECT_EQ(m.GetLatestErrorNum(), kNetAssert);
    }
  }
}

TEST(GetMail, KeepAlivesNeverFallBetweenACommandAndItsReply) {
  std::vector<std::string> box;
  for (int i = 1; i <= 5; ++i) box.push_back("Subject: m" + std::to_string(i) + "\r\n\r\nbody\r\n");
  Pop3TestServer server(box);
  MGetMail m;
  aim(m, server);
  m.SetKeepAlive(std::chrono::milliseconds(1));
  ASSERT_EQ(m.DoConnect(), 0);
  // Makes sure keep-alives are really running before the rounds start; otherwise the test could
  // pass without one.
  ASSERT_TRUE(server.WaitForCommand("NOOP"));
  for (int round = 0; round < 60; ++round) {
    // Goes through messages 1 to 5 again and again: round 4 gives 5 and round 5 gives 1. Subject
    // and id differ from message to message, so a reply taken by the wrong request shows up.
    const int n = round % 5 + 1;
    ASSERT_EQ(m.GetSummary(n), 0);
    ASSERT_EQ(m.GetSubject(), "m" + std::to_string(n));
    ASSERT_EQ(m.GetID(), "uid-" + std::to_string(n));
    ASSERT_EQ(m.GetSize(), int64_t(box[size_t(n - 1)].size()));
  }
  EXPECT_EQ(m.DoDisconnect(), 0);
  EXPECT_EQ(server.commands().back(), "QUIT");
}

TEST(GetMail, DeletingItDoesNotHangOnAServerThatNoLongerAnswers) {
  // Atomic because the server's thread sets it and the test reads it, and declared before the
  // server so that it outlives the handler that refers to it.
  std::atomic<bool> quit_seen{false};
  test::LoopbackServer server([&](test::Peer& peer) {
    peer.Send("+OK ready\r\n");
    std::string line;
    while (peer.ReadLine(line)) {
      if (line == "QUIT") {
        quit_seen = true;
        peer.WaitForClose();  // never answers
        return;
      }
      peer.Send("+OK\r\n");
    }
  });
  const auto start = std::chrono::steady_clock::now();
  {
    // The inner block makes the engine's destructor run within the measured time; it is the
    // destructor that sends QUIT here.
    MGetMail m;
    m.SetMailHost("127.0.0.1");
    m.SetPort(server.port());
    // With requests unlimited, the destructor needs a bound of its own when QUIT gets no answer.
    m.SetTimeOut(0);  // no limit for requests
    ASSERT_EQ(m.DoConnect(), 0);
  }
  EXPECT_TRUE(quit_seen);
  // Well before the test server's own minute of patience.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(45));
}

TEST(AddressListText, SplitsOutsideQuotesAndBrackets) {
  EXPECT_EQ(AddressListText("a@x,b@y ,  c@z"), "a@x, b@y, c@z");
  // Commas inside quotes or angle brackets do not split, so this is two addresses and comes back
  // unchanged.
  EXPECT_EQ(AddressListText("\"Doe, J\" <j@x>, <k,l@y>"), "\"Doe, J\" <j@x>, <k,l@y>");
  // Entries that are empty once their spaces are trimmed are dropped, leaving no stray separators.
  EXPECT_EQ(AddressListText(" , ,"), "");
}

}  // namespace
}  // namespace zolt::net
