// Transfer forms keep every bit: random doubles (any bits, subnormals, both
// signs) through forms 1 and 2 and the execution of form 2, written at the
// top level and inside functions, alone and after other numbers; every
// character of ⎕AV, whole and one at a time. Values are compared through
// 1 ⎕DR, bit for bit. ZOLT_EXACT_SEED and ZOLT_EXACT_COUNT (numbers per
// vector) widen the run.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/defnkit.h"
#include "support/random_doubles.h"

namespace zolt::test {
namespace {

class TransferBits : public DefnTest {
 protected:
  TransferBits() : DefnTest(8 << 20) {}

  std::string halves(uint64_t count) { return random_double_halves(g, count); }

  std::mt19937_64 g{env_number("ZOLT_EXACT_SEED", 20260214) + 3};
};

TEST_F(TransferBits, RandomDoublesComeBackBitForBit) {
  const uint64_t n = env_number("ZOLT_EXACT_COUNT", 400);
  ASSERT_EQ(run("⎕FX 'Z←TF F' 'Z←F ⎕TF ''V'''"), "TF\n");
  ASSERT_EQ(run("⎕FX 'Z←DEEP F' 'Z←TF F'"), "DEEP\n");
  ASSERT_EQ(run("⎕FX 'RUN T' '⍎T'"), "RUN\n");
  for (int round = 0; round < 3; round++) {
    SCOPED_TRACE(round);
    // A vector, a 5 8 matrix, a scalar.
    const std::string shape = round == 0 ? "" : round == 1 ? "5 8⍴" : "↑";
    ASSERT_EQ(run("K←" + shape + "3 ⎕DR" + halves(round == 0 ? n : round == 1 ? 40 : 1)), "");
    ASSERT_EQ(run("BITS←1 ⎕DR K"), "");
    for (int form = 1; form <= 2; form++) {
      const std::string f = std::to_string(form);
      ASSERT_EQ(run("V←K ⋄ T←" + f + " ⎕TF 'V'"), "");
      // The same text inside a function and one level deeper.
      EXPECT_EQ(run("(T≡TF " + f + "),T≡DEEP " + f), "1 1\n") << "form " << f;
      ASSERT_EQ(run("V←0 ⋄ R←" + f + " ⎕TF T"), "");
      EXPECT_EQ(run("(,'V')≡R"), "1\n");
      EXPECT_EQ(run("BITS≡1 ⎕DR V"), "1\n") << "form " << f;
    }
    // Form 2 run at the top level and inside a function.
    ASSERT_EQ(run("V←K ⋄ T←2 ⎕TF 'V'"), "");
    ASSERT_EQ(run("V←0 ⋄ ⍎T"), "");
    EXPECT_EQ(run("BITS≡1 ⎕DR V"), "1\n");
    ASSERT_EQ(run("V←0 ⋄ RUN T"), "");
    EXPECT_EQ(run("BITS≡1 ⎕DR V"), "1\n");
  }
}

TEST_F(TransferBits, ANumberIsWrittenAloneAsAmongOthers) {
  // Each item of a vector written alone gives the item's text in the
  // vector's, whatever was written before it.
  const uint64_t n = env_number("ZOLT_EXACT_COUNT", 400) / 4;
  ASSERT_EQ(run("V←3 ⎕DR" + halves(n)), "");
  ASSERT_EQ(run("W←(W≠' ')⊂W←2↓2 ⎕TF 'V'"), "");
  ASSERT_EQ(run("⍴W"), std::to_string(n) + "\n");
  for (uint64_t i = 1; i <= n; i++) {
    ASSERT_EQ(run("X←V[" + std::to_string(i) + "]"), "");
    EXPECT_EQ(run("(2↓2 ⎕TF 'X')≡⊃W[" + std::to_string(i) + "]"), "1\n") << "item " << i;
    if (HasFailure()) return;
  }
}

TEST_F(TransferBits, EveryCharacterComesBack) {
  ASSERT_EQ(run("⎕FX 'Z←BAD F;I;C;T;E' 'Z←⍳0' 'I←0' 'L:C←⎕AV[⎕IO+I]' "
                "'T←F ⎕TF ''C''' 'E←⎕EX ''C''' 'T←F ⎕TF T' '→(C≡⎕AV[⎕IO+I])/N' 'Z←Z,I' "
                "'N:→(256>I←I+1)/L'"),
            "BAD\n");
  for (const char* f : {"1", "2"}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(run(std::string("⍴BAD ") + f), "0\n");
    ASSERT_EQ(run(std::string("A←⎕AV ⋄ T←") + f + " ⎕TF 'A' ⋄ A←0 ⋄ R←" + f + " ⎕TF T"), "");
    EXPECT_EQ(run("A≡⎕AV"), "1\n");
  }
  ASSERT_EQ(run("A←⎕AV ⋄ T←2 ⎕TF 'A' ⋄ A←0 ⋄ ⍎T"), "");
  EXPECT_EQ(run("A≡⎕AV"), "1\n");
}

}  // namespace
}  // namespace zolt::test
