// Cost of closing generators into whole groups of exact rational operators: the closure
// alone (Generate_Group_From_Gens, cubic in the order, with the done table) and the whole
// group constructor (closure, reduction and symbols), over the generators of the 230
// standard space groups. With Debian's libcctbx-dev the peer, cctbx's sgtbx::space_group
// built from the same generators, runs in the same program.
#include <benchmark/benchmark.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "refinement/rational_groups/rational_groups.hpp"
#include "refinement/rational_groups/rational_groups_internal.hpp"

#ifdef ORVL_HAVE_CCTBX
#include <cctbx/sgtbx/rt_mx.h>
#include <cctbx/sgtbx/space_group.h>
#endif

namespace {

struct Group_Generators {
  std::string Text;                    // ";"-separated, as the constructors take them
  std::vector<std::string> Symbols;    // one per generator
  int Order = 0;
};

std::vector<std::string> Split(const std::string& s, const std::string& sep) {
  return ks::rational_groups_detail::Split_At(s, sep);
}

/// Generators and orders of the 230 groups, from the reference file of the tests.
const std::vector<Group_Generators>& Generators_230() {
  static const std::vector<Group_Generators> groups = [] {
    std::vector<Group_Generators> g;
    std::ifstream in(ORVL_RATIONAL_GROUP_GENERATORS);
    if (!in) throw std::runtime_error("cannot read " + std::string(ORVL_RATIONAL_GROUP_GENERATORS));
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      const std::vector<std::string> f = Split(line, " | ");
      Group_Generators e;
      e.Text = f[2].empty() ? "x,y,z" : f[2];
      if (!f[2].empty()) e.Symbols = Split(f[2], ";");
      e.Order = std::stoi(f[3]);
      g.push_back(e);
    }
    return g;
  }();
  return groups;
}

// The closure alone, from the identity and the generators in a list of Max_Group_Order
// entries, as the constructors hand it over.
void BM_Generate_Group_From_Gens_230(benchmark::State& state) {
  ks::Init_Rational_Groups(ks::Default_Max_Group_Order);
  std::vector<std::vector<ks::SYMM_OPER_TYPE>> given;
  for (const auto& g : Generators_230()) {
    std::vector<ks::SYMM_OPER_TYPE> ops(1);
    ks::Allocate_Symm_Oper(4, ops[0]);
    for (const auto& s : g.Symbols) ops.push_back(ks::Symm_Oper_From_Symb(s));
    given.push_back(ops);
  }
  std::vector<ks::SYMM_OPER_TYPE> work(static_cast<std::size_t>(ks::Max_Group_Order));
  std::int64_t total = 0;
  for (auto _ : state) {
    for (std::size_t k = 0; k < given.size(); ++k) {
      std::copy(given[k].begin(), given[k].end(), work.begin());
      std::int32_t order = 0;
      ks::Generate_Group_From_Gens(static_cast<std::int32_t>(given[k].size()), work, order);
      if (order != Generators_230()[k].Order) state.SkipWithError("wrong order");
      total += order;
    }
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * 230);
}
BENCHMARK(BM_Generate_Group_From_Gens_230)->Unit(benchmark::kMillisecond);

// The whole constructor: symbols read, closure, reduction and the symbols written.
void BM_Group_Constructor_Str_230(benchmark::State& state) {
  ks::Init_Rational_Groups(ks::Default_Max_Group_Order);
  ks::SPG_TYPE g;
  for (auto _ : state) {
    for (const auto& e : Generators_230()) {
      ks::Group_Constructor_Str(e.Text, g);
      benchmark::DoNotOptimize(g.Multip);
    }
  }
  state.SetItemsProcessed(state.iterations() * 230);
}
BENCHMARK(BM_Group_Constructor_Str_230)->Unit(benchmark::kMillisecond);

#ifdef ORVL_HAVE_CCTBX
// The peer: cctbx's space group expanded from the same generators (parsed beforehand).
void BM_Cctbx_Space_Group_From_Gens_230(benchmark::State& state) {
  std::vector<std::vector<cctbx::sgtbx::rt_mx>> given;
  for (const auto& g : Generators_230()) {
    std::vector<cctbx::sgtbx::rt_mx> ops;
    for (const auto& s : g.Symbols) ops.emplace_back(s);
    given.push_back(ops);
  }
  std::int64_t total = 0;
  for (auto _ : state) {
    for (std::size_t k = 0; k < given.size(); ++k) {
      cctbx::sgtbx::space_group sg;
      for (const auto& op : given[k]) sg.expand_smx(op);
      if (static_cast<int>(sg.order_z()) != Generators_230()[k].Order) state.SkipWithError("wrong order");
      total += sg.order_z();
    }
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * 230);
}
BENCHMARK(BM_Cctbx_Space_Group_From_Gens_230)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
