// A tree view's row lookup (GetWideOpenIndex), which trusts the row a node
// was last found at while that row still holds it, against the plain search
// of the rows (FindRowData): random additions, insertions, deletions,
// sorts, clears and expansions, and after each one every node's row by
// both ways. The seeds are fixed; trees stay below a few hundred nodes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "forms/formkit.h"
#include "forms/tree_view.h"

namespace zolt::test {
namespace {

using TreeRowLookup = FormFixture;

TEST_F(TreeRowLookup, TheRememberedRowAlwaysAgreesWithTheSearch) {
  TForm* form = NewForm();
  auto* tv = new TTreeView(form);
  tv->Parent = form;
  ShowAndRun(form);
  std::mt19937 rng;
  auto below = [&](int n) { return int(rng() % uint32_t(n)); };
  auto any = [&]() -> TTreeNode* {
    const int n = tv->Count();
    return n == 0 || below(8) == 0 ? nullptr : tv->GetNodeFromIndex(1 + below(n));
  };
  for (uint32_t seed : {1u, 2u, 3u}) {
    rng.seed(seed);
    tv->Items->Clear();
    for (int step = 0; step < 3000; ++step) {
      const AnsiString text(std::string(1, char('a' + below(26))));
      switch (below(tv->Count() > 250 ? 12 : 10)) {
        case 0:
        case 1: tv->Items->AddChild(any(), text); break;
        case 2: tv->Items->AddChildFirst(any(), text); break;
        case 3:
        case 4:
          if (TTreeNode* n = any()) tv->Items->Insert(n, text);
          break;
        case 5: tv->Items->Add(any(), text); break;
        case 6:
          if (TTreeNode* n = any()) n->Expanded = !n->Expanded;
          break;
        case 7:
          if (below(20) == 0) tv->SortByText();
          break;
        case 8:
          if (below(50) == 0) tv->Items->Clear();
          break;
        default:
          if (TTreeNode* n = any()) n->Delete();
      }
      // Each node by a lookup that may trust its remembered row, and by the
      // search; asked in random order, so that the lookups of some nodes
      // come after others have moved.
      const int n = tv->Count();
      for (int k = 0; k < n; ++k) {
        const int r = 1 + below(n);
        TTreeNode* node = tv->GetNodeFromIndex(r);
        ASSERT_EQ(tv->GetWideOpenIndex(node), r) << "seed " << seed << " step " << step;
        ASSERT_EQ(int(tv->FindRowData(&node, sizeof node)), r) << "seed " << seed << " step " << step;
      }
    }
  }
}

}  // namespace
}  // namespace zolt::test
