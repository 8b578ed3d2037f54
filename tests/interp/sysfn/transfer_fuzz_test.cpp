// Overlays and transfer texts are outside input: random and mutated ones are
// refused or defined, never a crash, and the heap stays sound. Objects that
// an overlay defines can be listed and transferred again.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "interp/kernel/assign.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/overlay.h"
#include "support/defnkit.h"
#include "support/fuzz_seeds.h"

namespace zolt::test {
namespace {

using namespace wsf;

class TransferFuzz : public DefnTest {
 protected:
  TransferFuzz() : DefnTest(1 << 20) {}

  // Objects of every kind, with names, labels, constants of every type,
  // control structures, system names and variables; none loops.
  void fixture() {
    lines({"V←2 3⍴⍳6", "W←'hello' (1 2.5) (⊂'x' 7) (0⍴⊂'ab')", "B←1 0 1 1", "F←0.1 ¯2E¯7",
           "C←2 2⍴'ab''c'"});
    lines({"∇Z←A PLUS B;T", "⍝ adds, with ''quotes''", "L:Z←A+B×⎕IO", ":If Z>10 ⋄ Z←10 ⋄ :EndIf",
           "T←'text' 1 0 1 2.5 3000000000 ⋄ Z←Z+0×⍴T", "∇"});
    lines({"∇Z←(F OP) X", "Z←F X", "∇"});
    lines({"∇Z←TWICE X", "Z←PLUS PLUS X ⋄ Z←⎕FX ⎕CR 'TWICE'", "∇"});
  }

  // The bytes of a variable's object from its header word.
  std::vector<uint8_t> image_of(std::string_view name) {
    const wsoff o = value(name);
    return std::vector<uint8_t>(ws.p(o), ws.p(o) + obj_size(ws, o));
  }

  // Gives the name a copy of the object image (its header words made whole
  // for the heap: size, type 7, rank 1, length 0).
  void set_image(std::string_view name, std::vector<uint8_t> image) {
    image.resize(std::max<size_t>((image.size() + 3) & ~size_t(3), 16), 0);
    const uint32_t size = uint32_t(image.size());
    std::memcpy(&image[4], &size, 4);
    image[8] = T_INT;
    image[9] = 0;
    const uint16_t r4 = 4;
    std::memcpy(&image[10], &r4, 2);
    std::memset(&image[12], 0, 4);
    const wsoff e = push_entry(0, 0, 0, ws);
    const wsoff o = getspc(size - 8, ws);
    std::memcpy(ws.p(o + 8), image.data() + 8, size - 8);
    set_entry(ws, e, ent::OWNS | SC_VALUE, 0, o);
    set_owner(ws, o, e, OWN_STACK);
    const itext n = apl(name);
    ASSERT_EQ(assign_var(uint32_t(n.size()), n.data(), o, ws), 0);
    ws[stktop] += ent::SIZE;
  }

  void set_text(std::string_view name, const itext& t) {
    make_chr(ws, std::string(t.begin(), t.end()));
    const wsoff o = ent_value(ws, ws[stktop]);
    const itext n = apl(name);
    ASSERT_EQ(assign_var(uint32_t(n.size()), n.data(), o, ws), 0);
    ws[stktop] += ent::SIZE;
  }

  // The output of a line is empty, or one of the errors that input may give.
  void expect_refused_or_done(const std::string& out) {
    if (out.empty()) return;
    for (const char* e : {"DOMAIN ERROR", "WS FULL", "SYMBOL TABLE FULL", "SYSTEM LIMIT"})
      if (out.rfind(e, 0) == 0) return;
    ADD_FAILURE() << out;
  }

  std::mt19937 g{977};
};

TEST_F(TransferFuzz, MutatedOverlaysAreRefusedWholeOrDefineSoundObjects) {
  fixture();
  ASSERT_EQ(run("O←0 ⎕OV 6 5⍴'V    W    B    F    PLUS OP   '"), "");
  ASSERT_EQ(run("P←0 ⎕OV 2 5⍴'TWICEC    '"), "");
  const std::vector<std::vector<uint8_t>> seeds = {image_of("O"), image_of("P")};
  // The transfer target's seeds: its road of overlays (its first byte odd,
  // 3 locking), the image behind the header words.
  for (size_t k = 0; k < seeds.size(); k++) {
    const std::span<const uint8_t> behind(seeds[k].data() + 16, seeds[k].size() - 16);
    test::write_fuzz_seed("fuzz_transfer", "overlay" + std::to_string(k), behind, 1);
    test::write_fuzz_seed("fuzz_transfer", "overlay-locked" + std::to_string(k), behind, 3);
  }
  int defined = 0, refused = 0;
  for (int k = 0; k < 1500; k++) {
    std::vector<uint8_t> im = seeds[k % 2];
    const int edits = 1 + int(g() % 4);
    for (int e = 0; e < edits && im.size() > 20; e++) {
      const size_t at = 16 + g() % (im.size() - 16);
      switch (g() % 6) {
        case 0: im[at] ^= uint8_t(1u << (g() % 8)); break;
        case 1: im[at] = uint8_t(g()); break;
        case 2: {  // a word at a block boundary: 0, all ones, or a size near the end
          static constexpr uint32_t kWords[] = {0, 0xFFFFFFFF, 0x7FFFFFFF, 8, 16, 0xFFFFF8};
          const size_t w = 16 + 4 * (g() % ((im.size() - 16) / 4));
          const uint32_t v = kWords[g() % 6];
          for (int b = 0; b < 4; b++) im[w + b] = uint8_t(v >> (24 - 8 * b));
          break;
        }
        case 3: im.resize(16 + g() % (im.size() - 16)); break;
        case 4: im.insert(im.begin() + long(at), 4, uint8_t(g())); break;
        default: im[at] = 0; break;
      }
    }
    set_image("M", im);
    const std::string listed = run("R←3 ⎕OV M");
    expect_refused_or_done(listed);
    const std::string out = run("R←" + std::to_string(1 + k % 2) + " ⎕OV M");
    expect_refused_or_done(out);
    if (out.empty()) {
      ++defined;
      // What was defined lists and transfers like any object.
      const wsoff r = value("R");
      const uint32_t rows = obj_dim(ws, r, 0), cols = obj_dim(ws, r, 1);
      std::vector<std::string> names;
      for (uint32_t i = 0; i < rows; i++) {
        const uint8_t* p = ws.p(obj_data(ws, r) + i * cols);
        names.push_back(uni(std::string(p, p + cols)));
      }
      for (const std::string& n : names) {
        expect_refused_or_done(run("Y←⎕CR '" + n + "'"));
        expect_refused_or_done(run("Y←2 ⎕TF '" + n + "'"));
      }
    } else {
      ++refused;
    }
    ASSERT_EQ(verify_heap(ws), "") << "mutation " << k;
  }
  // The loop reached both outcomes.
  EXPECT_GT(defined, 0);
  EXPECT_GT(refused, 0);
}

TEST_F(TransferFuzz, RandomImagesAreRefused) {
  for (int k = 0; k < 300; k++) {
    std::vector<uint8_t> im(16 + 4 * (g() % 64));
    for (size_t i = 16; i < im.size(); i++) im[i] = uint8_t(g());
    set_image("M", im);
    const std::string out = run("R←2 ⎕OV M");
    EXPECT_TRUE(out.rfind("DOMAIN ERROR", 0) == 0) << out;
    EXPECT_EQ(verify_heap(ws), "");
  }
}

TEST_F(TransferFuzz, MutatedTransferTextsNeverDamageTheWorkspace) {
  fixture();
  std::vector<itext> texts;
  for (const char* n : {"V", "W", "B", "F", "C", "PLUS", "OP", "TWICE", "⎕IO"})
    for (int form = 1; form <= 2; form++) {
      run(std::string("T←") + std::to_string(form) + " ⎕TF '" + n + "'");
      const wsoff t = value("T");
      const uint8_t* p = ws.p(obj_data(ws, t));
      texts.emplace_back(p, p + obj_dim(ws, t, 0));
      // The transfer target's seeds: a form-1 record (its first byte 0),
      // and a variable's value expression (2): form 2 after the name's ←.
      const itext& text = texts.back();
      const std::string seed = std::to_string(texts.size());
      if (form == 1) {
        test::write_fuzz_seed("fuzz_transfer", "form1-" + seed, std::span(text.data(), text.size()), 0);
      } else if (const size_t arrow = text.find(apl("←")[0]);
                 arrow != itext::npos && text.find(apl("⎕FX")) == itext::npos) {
        test::write_fuzz_seed("fuzz_transfer", "value-" + seed,
                              std::span(text.data() + arrow + 1, text.size() - arrow - 1), 2);
      }
    }
  // Mutations keep to the characters of the forms, so that the executed
  // texts stay within transfer-form expressions.
  const itext alphabet = apl(" 0123456789¯.E'←⍴⊂()NCFAVXZ⎕");
  for (int k = 0; k < 1500; k++) {
    itext t = texts[k % texts.size()];
    if (t.empty()) continue;
    const int edits = 1 + int(g() % 3);
    for (int e = 0; e < edits; e++) {
      const size_t at = g() % t.size();
      switch (g() % 3) {
        case 0: t[at] = alphabet[g() % alphabet.size()]; break;
        case 1: t.erase(at, 1 + g() % 3); break;
        default: t.insert(at, 1, alphabet[g() % alphabet.size()]); break;
      }
      if (t.empty()) t.push_back(alphabet[0]);
    }
    set_text("T", t);
    run(std::to_string(1 + k % 2) + " ⎕TF T");
    run("⎕IO←1");
    ASSERT_EQ(verify_heap(ws), "") << "text " << k << ": " << uni(t);
  }
}

}  // namespace
}  // namespace zolt::test
