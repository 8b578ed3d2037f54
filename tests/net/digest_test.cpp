// The digest of received messages: bodies, saved attachments and their
// names, AppleDouble and AppleSingle files, transfer encodings, hostile
// names that must stay inside the attachment folder, files named only once
// complete (a failure or a kill part way leaves none), and the most files
// one message saves.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/host_utils.h"
#include "net/apple_double.h"
#include "net/attachment_files.h"
#include "net/base64.h"
#include "net/mail_digest.h"
#include "net/mime_parse.h"
#include "support/file_limit.h"
#include "support/tempdir.h"

namespace zolt::net {
namespace {

namespace fs = std::filesystem;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A multipart/mixed message of the given parts (each a header and a body).
std::string mixed(const std::vector<std::pair<std::string, std::string>>& parts) {
  std::string m = "Subject: t\r\nContent-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n";
  for (const auto& [header, body] : parts) m += "--XX\r\n" + header + "\r\n" + body + "\r\n";
  return m + "--XX--\r\n";
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A folder for attachments inside a folder of its own, so that anything
// written beside it would show.
struct Folders {
  test::TempDir root;
  std::string inbox = root.file("inbox");
  Folders() { fs::create_directory(inbox); }
};

TEST(Digest, APlainMessageBecomesTheTextBody) {
  Folders f;
  MailDigest d(f.inbox);
  d.DigestMessage(ParseMimeMessage("Subject: hi\r\n\r\nJust text.\r\n"));
  EXPECT_EQ(d.BodyText(), "Just text.\r\n");
  EXPECT_TRUE(d.Attachments().empty());
}

TEST(Digest, AlternativePartsGiveBothBodiesAndNoFile) {
  Folders f;
  MailDigest d(f.inbox);
  d.DigestMessage(ParseMimeMessage(
      "Content-Type: multipart/alternative; boundary=A\r\n\r\n--A\r\nContent-Type: text/plain\r\n\r\nplain\r\n"
      "--A\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>html</p>\r\n--A--\r\n"));
  EXPECT_EQ(d.BodyText(), "plain");
  EXPECT_EQ(d.BodyHTML(), "<p>html</p>");
  EXPECT_TRUE(names_in(f.inbox).empty());
}

TEST(Digest, AttachmentsAreSavedUnderFreeNames) {
  Folders f;
  const std::string pdf = "Content-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"a b.pdf\"\r\n";
  const std::string msg = mixed({{"Content-Type: text/plain\r\n", "body"}, {pdf, "%PDF-1"}});
  MailDigest d(f.inbox);
  d.DigestMessage(ParseMimeMessage(msg));
  d.DigestMessage(ParseMimeMessage(msg));
  MailDigest third(f.inbox);
  third.DigestMessage(ParseMimeMessage(msg));
  EXPECT_EQ(d.BodyText(), "body");
  EXPECT_EQ(d.Attachments(), (std::vector<std::string>{f.inbox + "/a b.pdf", f.inbox + "/a b.pdf.1"}));
  EXPECT_EQ(third.Attachments(), std::vector<std::string>{f.inbox + "/a b.pdf.2"});
  EXPECT_EQ(read_file(f.inbox + "/a b.pdf.1"), "%PDF-1");
  std::string type, creator;
  if (GetFileFinderCode(f.inbox + "/a b.pdf", false, type) == 0 && !type.empty()) {
    EXPECT_EQ(type, "BINA");
    GetFileFinderCode(f.inbox + "/a b.pdf", true, creator);
    EXPECT_EQ(creator, "????");
  }
}

TEST(Digest, DispositionsDecideWhatIsSaved) {
  Folders f;
  MailDigest d(f.inbox);
  d.DigestMessage(ParseMimeMessage(mixed({
      {"Content-Type: image/gif\r\n", "GIF89a-no-disposition"},
      {"Content-Type: image/gif\r\nContent-Disposition: inline\r\n", "GIF89a-inline"},
      {"Content-Type: text/plain\r\nContent-Disposition: attachment; filename=notes.txt\r\n", "saved text"},
      {"Content-Type: text/html\r\nContent-Disposition: attachment; filename=page.html\r\n", "<p>body</p>"},
      {"Content-Type: text/plain\r\n", "the body"},
  })));
  EXPECT_EQ(names_in(f.inbox), (std::vector<std::string>{"Attachment", "notes.txt"}));
  EXPECT_EQ(read_file(f.inbox + "/Attachment"), "GIF89a-inline");
  EXPECT_EQ(read_file(f.inbox + "/notes.txt"), "saved text");
  EXPECT_EQ(d.BodyHTML(), "<p>body</p>");
  EXPECT_EQ(d.BodyText(), "the body");
}

TEST(Digest, TransferEncodings) {
  Folders f;
  MailDigest d(f.inbox);
  const std::string coded = Base64Encode("decoded bytes", true);
  d.DigestMessage(ParseMimeMessage(mixed({
      {"Content-Type: application/x-a\r\nContent-Disposition: attachment; filename=a\r\n"
       "Content-Transfer-Encoding: Base64\r\n",
       coded},
      {"Content-Type: application/x-b\r\nContent-Disposition: attachment; filename=b\r\n"
       "Content-Transfer-Encoding: base64x\r\n",
       coded},
      {"Content-Type: application/x-c\r\nContent-Disposition: attachment; filename=c\r\n"
       "Content-Transfer-Encoding: quoted-printable\r\n",
       "a=3Db"},
  })));
  EXPECT_EQ(read_file(f.inbox + "/a"), "decoded bytes");
  EXPECT_EQ(read_file(f.inbox + "/b"), coded);
  EXPECT_EQ(read_file(f.inbox + "/c"), "a=3Db");
}

std::string apple_part(const std::string& record, bool double_form) {
  return "Content-Type: application/applefile; name=\"" + std::string(double_form ? "%" : "") +
         "x\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Base64Encode(record, true);
}

TEST(Digest, AnAppleDoubleAttachmentIsOneFile) {
  Folders f;
  FinderInfo finder{'P', 'D', 'F', ' ', 'p', 'r', 'v', 'w'};
  const std::string record = BuildHeaderRecord("Report", finder, std::string(10, 'r'), true);
  const std::string msg =
      "Content-Type: multipart/mixed; boundary=M\r\n\r\n--M\r\nContent-Type: text/plain\r\n\r\nsee\r\n"
      "--M\r\nContent-Type: multipart/appledouble; boundary=D\r\n\r\n--D\r\n" +
      apple_part(record, true) +
      "\r\n--D\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=other\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\n" +
      Base64Encode("the data", true) + "\r\n--D--\r\n--M--\r\n";
  MailDigest d(f.inbox);
  d.DigestMessage(ParseMimeMessage(msg));
  EXPECT_EQ(names_in(f.inbox), std::vector<std::string>{"Report"});
  EXPECT_EQ(read_file(f.inbox + "/Report"), "the data");
  EXPECT_EQ(d.BodyText(), "see");
  std::string type;
  if (GetFileFinderCode(f.inbox + "/Report", false, type) == 0 && !type.empty()) {
    EXPECT_EQ(type, "PDF ");
  }
}

// An AppleSingle record of a name, a Finder record and a data-fork entry.
std::string single_with_data(const std::string& name, const std::string& data) {
  auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  const uint32_t at = 26 + 3 * 12;
  std::string r = be32(kAppleSingleMagic) + be32(kAppleVersion) + std::string(16, '\0') + std::string("\0\3", 2);
  r += be32(kEntryRealName) + be32(at) + be32(uint32_t(name.size()));
  r += be32(kEntryFinderInfo) + be32(at + uint32_t(name.size())) + be32(16);
  r += be32(kEntryDataFork) + be32(at + uint32_t(name.size()) + 16) + be32(uint32_t(data.size()));
  return r + name + std::string(16, '\0') + data;
}

TEST(Digest, AppleSingleRecords) {
  Folders f;
  // A lone record with a data-fork entry gives a file with that data.
  MailDigest d(f.inbox);
  d.DigestMessage(ParseMimeMessage(mixed({{apple_part(single_with_data("Single", "HELLO"), false), ""}})));
  ASSERT_EQ(names_in(f.inbox), std::vector<std::string>{"Single"});
  EXPECT_EQ(read_file(f.inbox + "/Single"), "HELLO");
  // The wrong version is not used.
  std::string old = BuildHeaderRecord("Old", FinderInfo{}, {}, true);
  old[5] = 0x01;
  EXPECT_FALSE(d.SaveAppleSingleAttachment(old, std::string("data")));
  // Nor a record without a name.
  std::string nameless = single_with_data("", "x");
  EXPECT_TRUE(d.SaveAppleSingleAttachment(nameless, std::nullopt));  // an empty name is "Attachment"
  EXPECT_EQ(names_in(f.inbox), (std::vector<std::string>{"Attachment", "Single"}));
}

TEST(Digest, HostileNamesStayInTheFolder) {
  Folders f;
  const std::vector<std::string> hostile = {
      "../../escaped", "/etc/passwd-copy", "a:b", "..", ".", "", "x\\\\y", "sub/../../up",
      std::string(600, 'L'), "bell\x07name", "\xff\xfe"};
  std::vector<std::pair<std::string, std::string>> parts;
  for (const std::string& name : hostile)
    parts.push_back({"Content-Type: application/x\r\nContent-Disposition: attachment; filename=\"" + name + "\"\r\n",
                     "payload"});
  MailDigest d(f.inbox);
  d.DigestMessage(ParseMimeMessage(mixed(parts)));
  // AppleSingle names too.
  d.SaveAppleSingleAttachment(BuildHeaderRecord("../apple", FinderInfo{}, {}, false), std::string("x"));
  EXPECT_EQ(names_in(f.root.path()), std::vector<std::string>{"inbox"});
  const auto names = names_in(f.inbox);
  EXPECT_EQ(names.size(), hostile.size() + 1);
  for (const std::string& n : names) {
    EXPECT_EQ(n.find('/'), std::string::npos);
    EXPECT_LE(n.size(), 255u);
  }
  for (const std::string& full : d.Attachments()) EXPECT_TRUE(full.starts_with(f.inbox + "/")) << full;
  EXPECT_TRUE(fs::exists(f.inbox + "/_._.._escaped"));
  EXPECT_TRUE(fs::exists(f.inbox + "/_etc_passwd-copy"));
  EXPECT_TRUE(fs::exists(f.inbox + "/a_b"));
  EXPECT_TRUE(fs::exists(f.inbox + "/x_y"));
  EXPECT_TRUE(fs::exists(f.inbox + "/bellname"));
  EXPECT_TRUE(fs::exists(f.inbox + "/" + std::string(kMaxLegalName, 'L')));
  EXPECT_TRUE(fs::exists(f.inbox + "/_._apple"));
}

TEST(Digest, ALinkInTheFolderIsNotFollowed) {
  Folders f;
  const std::string outside = f.root.file("outside");
  std::ofstream(outside) << "keep";
  fs::create_symlink(outside, f.inbox + "/Attachment");
  MailDigest d(f.inbox);
  d.DigestMessage(ParseMimeMessage(
      mixed({{"Content-Type: application/x\r\nContent-Disposition: attachment\r\n", "overwrite?"}})));
  EXPECT_EQ(read_file(outside), "keep");
  EXPECT_EQ(d.Attachments(), std::vector<std::string>{f.inbox + "/Attachment.1"});
}

TEST(Digest, AFolderThatCannotBeWrittenSavesNothing) {
  Folders f;
  MailDigest d(f.root.file("missing"));
  d.DigestMessage(ParseMimeMessage(
      mixed({{"Content-Type: application/x\r\nContent-Disposition: attachment\r\n", "data"},
             {apple_part(BuildHeaderRecord("n", FinderInfo{}, {}, false), false), ""},
             {"Content-Type: text/plain\r\n", "text"}})));
  EXPECT_TRUE(d.Attachments().empty());
  EXPECT_EQ(d.BodyText(), "text");
}

TEST(Digest, LegalNames) {
  const std::pair<std::string, std::string> rows[] = {
      {"report.txt", "report.txt"}, {"a b", "a b"},       {"", "Attachment"},     {".", "Attachment"},
      {"..", "Attachment"},         {"...", "_.."},       {"\x01\x02", "Attachment"}, {"a/b:c\\d", "a_b_c_d"},
      {"tab\there", "tabhere"},
      // No hidden names, none that looks like a temporary of ours.
      {".profile", "_profile"},     {".zolt-part-AAAAAA", "_zolt-part-AAAAAA"}, {".KS.tmp-abcdef", "_KS.tmp-abcdef"},
  };
  for (const auto& [in, out] : rows) EXPECT_EQ(MakeLegalFileName(in), out) << in;
  EXPECT_EQ(MakeLegalFileName(std::string(999, 'z')).size(), kMaxLegalName);
}

// The roads a file is written by: unnamed files, and hidden names where the
// file system has none.
class DigestRoads : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { AttachmentFolder::UseUnnamedFiles(GetParam()); }
  void TearDown() override { AttachmentFolder::UseUnnamedFiles(true); }
};

// An attachment part of a name and bytes (base64).
std::pair<std::string, std::string> attachment(const std::string& name, const std::string& bytes) {
  return {"Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"" + name +
              "\"\r\nContent-Transfer-Encoding: base64\r\n",
          Base64Encode(bytes, true)};
}

TEST_P(DigestRoads, AFileThatCannotBeFinishedLeavesNothing) {
  // Writes past 64 KB fail (a full disk): a plain attachment and an
  // AppleSingle one that do not fit leave no file, whole or part, and the
  // small one beside them is saved.
  Folders f;
  const std::string big(200000, 'b');
  const std::string msg = mixed({attachment("big.bin", big),
                                 {apple_part(single_with_data("Apple", big), false), ""},
                                 attachment("small.txt", "small")});
  MailDigest d(f.inbox);
  {
    test::FileSizeLimit limit(64 * 1024);
    d.DigestMessage(ParseMimeMessage(msg));
  }
  EXPECT_EQ(names_in(f.inbox), std::vector<std::string>{"small.txt"});
  EXPECT_EQ(d.Attachments(), std::vector<std::string>{f.inbox + "/small.txt"});
  EXPECT_EQ(read_file(f.inbox + "/small.txt"), "small");
  // A name that exists is never replaced.
  d.DigestMessage(ParseMimeMessage(mixed({attachment("small.txt", "again")})));
  EXPECT_EQ(read_file(f.inbox + "/small.txt"), "small");
  EXPECT_EQ(read_file(f.inbox + "/small.txt.1"), "again");
}

TEST_P(DigestRoads, AKillWhileWritingLeavesNoFileThatLooksReceived) {
  // The child is ended by SIGXFSZ half-way through a file of 1 MB.
  Folders f;
  const std::string msg = mixed({attachment("first.txt", "whole"), attachment("big.bin", std::string(1 << 20, 'x'))});
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(60);
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit small{};
    ::getrlimit(RLIMIT_FSIZE, &small);
    small.rlim_cur = 256 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    MailDigest d(f.inbox);
    d.DigestMessage(ParseMimeMessage(msg));
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  std::vector<std::string> left = names_in(f.inbox);
  ASSERT_EQ(std::erase(left, "first.txt"), 1u);
  EXPECT_EQ(read_file(f.inbox + "/first.txt"), "whole");
  // Nothing else, but on the hidden road the hidden part, which the next
  // digest into the folder removes once it is a minute old.
  EXPECT_EQ(left.size(), GetParam() ? 0u : 1u);
  for (const std::string& name : left) {
    EXPECT_TRUE(name.starts_with(kPartialPrefix)) << name;
    const timespec old_times[2] = {{std::time(nullptr) - 120, 0}, {std::time(nullptr) - 120, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (f.inbox + "/" + name).c_str(), old_times, 0), 0);
  }
  MailDigest next(f.inbox);
  next.DigestMessage(ParseMimeMessage(mixed({attachment("first.txt", "later")})));
  EXPECT_EQ(names_in(f.inbox), (std::vector<std::string>{"first.txt", "first.txt.1"}));
}

INSTANTIATE_TEST_SUITE_P(UnnamedAndHidden, DigestRoads, ::testing::Bool());

TEST(Digest, AFileThatOnlyLooksLikeAPartIsNeverSwept) {
  // A received file never takes a hidden name, so none looks like a part
  // being written; and a file of that pattern that is not ours (a user's,
  // or one that carries the mark of another file) stays, however old, when
  // the next message is digested into the folder.
  Folders f;
  MailDigest d(f.inbox);
  d.DigestMessage(ParseMimeMessage(mixed({attachment(".zolt-part-AAAAAA", "received")})));
  EXPECT_EQ(names_in(f.inbox), std::vector<std::string>{"_zolt-part-AAAAAA"});
  const std::string theirs = f.inbox + "/.zolt-part-BBBBBB", copy = f.inbox + "/.zolt-part-CCCCCC";
  std::ofstream(theirs) << "mine";
  std::ofstream(copy) << "copy";
  const std::string mark = "0:1";
  ASSERT_EQ(::setxattr(copy.c_str(), "user.zolt.temporary", mark.data(), mark.size(), 0), 0);
  const timespec old_times[2] = {{std::time(nullptr) - 120, 0}, {std::time(nullptr) - 120, 0}};
  for (const std::string& p : {theirs, copy}) ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), old_times, 0), 0);
  MailDigest next(f.inbox);
  next.DigestMessage(ParseMimeMessage(mixed({attachment("later.txt", "later")})));
  EXPECT_EQ(names_in(f.inbox),
            (std::vector<std::string>{".zolt-part-BBBBBB", ".zolt-part-CCCCCC", "_zolt-part-AAAAAA", "later.txt"}));
  EXPECT_EQ(read_file(theirs), "mine");
}


TEST(Digest, OneMessageSavesAtMostAThousandFilesOfOneNameInTurn) {
  // 1,200 parts of one name: the first thousand take the name and its
  // suffixes in turn (one that exists is passed over), the rest are counted.
  Folders f;
  std::ofstream(f.inbox + "/same.txt.500") << "there before";
  std::vector<std::pair<std::string, std::string>> parts;
  for (int i = 0; i < 1200; ++i) parts.push_back(attachment("same.txt", std::to_string(i)));
  MailDigest d(f.inbox);
  d.DigestMessage(ParseMimeMessage(mixed(parts)));
  ASSERT_EQ(d.Attachments().size(), kMaxAttachments);
  EXPECT_EQ(d.Skipped(), 200u);
  EXPECT_EQ(d.Attachments()[0], f.inbox + "/same.txt");
  EXPECT_EQ(d.Attachments()[499], f.inbox + "/same.txt.499");
  EXPECT_EQ(d.Attachments()[500], f.inbox + "/same.txt.501");
  EXPECT_EQ(d.Attachments()[999], f.inbox + "/same.txt.1000");
  EXPECT_EQ(read_file(f.inbox + "/same.txt.1000"), "999");
  EXPECT_EQ(read_file(f.inbox + "/same.txt.500"), "there before");
  EXPECT_EQ(names_in(f.inbox).size(), kMaxAttachments + 1);
}

}  // namespace
}  // namespace zolt::net
