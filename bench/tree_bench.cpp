// A tree view's nodes walked in row order, each looked up by its row and
// asked for its item state and first child, as the window interface's Tree
// does when it reads its node list (TreeStates), beside a plain loop over a
// vector of the same nodes reading the same flags (PlainStates). Trees of
// 1,000 and 10,000 nodes in four levels; compare the two, and the growth
// from one size to the other (linear, not quadratic).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "forms/tree_view.h"
#include "platform/offscreen_host.h"

namespace zolt {
namespace {

// A tree of n nodes whose levels run 1 2 3 4 3 2 1 ...
struct Scene {
  OffscreenHost host;
  std::unique_ptr<TTreeView> view;
  explicit Scene(int n) {
    SetCurrentHost(&host);
    view = std::make_unique<TTreeView>(static_cast<TComponent*>(nullptr));
    TTreeNode* last = nullptr;
    int level = 0;
    for (int i = 0; i < n; ++i) {
      const int next = 1 + (i % 6 < 4 ? i % 6 : 6 - i % 6);
      TTreeNode* parent = last;
      for (int l = level; l >= next && parent; --l) parent = parent->Parent;
      last = view->Items->AddChild(next == 1 ? nullptr : parent, AnsiString("node"));
      level = next;
    }
  }
};

void TreeStates(benchmark::State& state) {
  Scene scene(int(state.range(0)));
  TTreeView* v = scene.view.get();
  for (auto _ : state) {
    int64_t sum = 0;
    for (TableIndexT r = 1; r <= v->GetWideOpenTableSize(); ++r) {
      TTreeNode* node = v->NodeAt(r);
      TV_ITEM item;
      item.item = node;
      if (v->GetItem(&item)) sum += item.state;
      sum += node->getFirstChild() != nullptr;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(TreeStates)->Arg(1000)->Arg(10000)->ArgNames({"nodes"})->Unit(benchmark::kMillisecond);

void PlainStates(benchmark::State& state) {
  struct Plain {
    int32_t bold, cut, drop;
    bool expanded;
    Plain* first_child;
  };
  std::vector<Plain> nodes(size_t(state.range(0)), Plain{0, 1, 0, true, nullptr});
  for (size_t i = 0; i + 1 < nodes.size(); i += 2) nodes[i].first_child = &nodes[i + 1];
  for (auto _ : state) {
    int64_t sum = 0;
    for (const Plain& p : nodes) {
      sum += p.bold | p.cut << 1 | p.drop << 2 | int(p.expanded) << 3;
      sum += p.first_child != nullptr;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(PlainStates)->Arg(1000)->Arg(10000)->ArgNames({"nodes"})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zolt

BENCHMARK_MAIN();
