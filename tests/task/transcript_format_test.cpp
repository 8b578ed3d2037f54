// The transcript format and the runner's report of a difference.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/transcript.h"

namespace zolt::test {
namespace {

TEST(TranscriptFormat, InputOutputAndMarkedOutput) {
  std::string err;
  // Six leading blanks mark input and are taken off, so nine blanks before X leave three. One
  // leading bar marks output and is dropped once: "||x" gives "|x". The empty line counts as empty
  // output, and the carriage return is not part of the text.
  const auto lines = parse_transcript("      1 2\n1 2\n|      ^\n||x\n\n         X\r\n", err);
  ASSERT_EQ(err, "");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_TRUE(lines[0].input);
  EXPECT_EQ(lines[0].text, "1 2");
  EXPECT_FALSE(lines[1].input);
  EXPECT_EQ(lines[1].text, "1 2");
  EXPECT_FALSE(lines[2].input);
  EXPECT_EQ(lines[2].text, "      ^");
  EXPECT_EQ(lines[3].text, "|x");
  EXPECT_EQ(lines[4].text, "");
  EXPECT_TRUE(lines[5].input);
  EXPECT_EQ(lines[5].text, "   X");
  // Line numbers start at 1 and count the empty line too.
  EXPECT_EQ(lines[5].lineno, 6);
}

TEST(TranscriptFormat, InputAfterADefinitionPromptAndAMarkedListingLine) {
  std::string err;
  const auto lines = parse_transcript("[1]   A+B\n[3.25] X\n[2]\n|[1]    A+B\n", err);
  ASSERT_EQ(err, "");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[0].input);
  EXPECT_EQ(lines[0].prompt, "[1]   ");
  EXPECT_EQ(lines[0].text, "A+B");
  EXPECT_EQ(lines[1].prompt, "[3.25] ");
  EXPECT_EQ(lines[1].text, "X");
  EXPECT_TRUE(lines[2].input);
  // The bare "[2]" in the transcript comes back with its prompt filled out to six characters,
  // while "[3.25] " keeps its seven.
  EXPECT_EQ(lines[2].prompt, "[2]   ");
  EXPECT_EQ(lines[2].text, "");
  EXPECT_FALSE(lines[3].input);
  EXPECT_EQ(lines[3].text, "[1]    A+B");
}

TEST(TranscriptFormat, CharacterInputIsTheWholeSessionLine) {
  std::string err;
  const auto lines = parse_transcript("⍞NAME: JOHN\n⍞\n|⍞x\n", err);
  ASSERT_EQ(err, "");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].input);
  EXPECT_TRUE(lines[0].char_input);
  // The text after ⍞ keeps the prompt NAME: along with the answer, since the two share one session
  // line.
  EXPECT_EQ(lines[0].text, "NAME: JOHN");
  EXPECT_TRUE(lines[1].char_input);
  EXPECT_EQ(lines[1].text, "");
  EXPECT_FALSE(lines[2].input);
  EXPECT_EQ(lines[2].text, "⍞x");
}

TEST(TranscriptFormat, ALineThatIsNeitherIsRefused) {
  std::string err;
  // Three blanks are too few for input, and one bad line empties the whole result, the good first
  // line included.
  EXPECT_TRUE(parse_transcript("      1\n   1\n", err).empty());
  EXPECT_EQ(err.substr(0, 2), "2:");
}

TEST(TranscriptFormat, TheFirstDifferenceIsReportedWithItsLine) {
  // The process id keeps test processes running at the same time off each other's file.
  const std::filesystem::path f = std::filesystem::temp_directory_path() /
                                    ("zolt_format_test_" + std::to_string(getpid()) + ".session");
  // The unnamed stream closes at the end of the statement, so the text is on disk before the run
  // reads it.
  std::ofstream(f) << "      1 2\n1 2\n      'ab'\nAB\n";
  const TranscriptResult r = run_transcript(f.string());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, f.string() + ":4: first difference\n  expected: \"AB\"\n  actual:   \"ab\"");
  std::ofstream(f) << "      1 2\n1 2\n";
  EXPECT_TRUE(run_transcript(f.string()).ok);
  std::ofstream(f) << "      1 2\n";
  // Output beyond the transcript's end is reported one past its last line, here 2.
  EXPECT_EQ(run_transcript(f.string()).message,
            f.string() + ":2: first difference\n  expected: (end of transcript)\n  actual:   \"1 2\"");
  std::filesystem::remove(f);
}

}  // namespace
}  // namespace zolt::test
