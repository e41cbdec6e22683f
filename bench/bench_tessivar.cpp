// The irreps of the little group by Zak's method: the engine alone on a chain of m-3m at
// Gamma (48 elements, irreps of dimension 2 and 3 through intertwining matrices) against the
// same engine on mmm (8 elements, dimension 1 only), and the whole little-group step of Pnma
// at X (space group, cosets, k test, chain and table) as the peer of a complete call.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "programs/tessivar/little_group/little_group_driver.hpp"

namespace {

using tessivar::Seitz_Matrix;

Seitz_Matrix Op(std::array<std::array<int32_t, 3>, 3> r) { return tessivar::Seitz_From(r, {0, 0, 0}); }

struct Chain {
  tessivar::Operator_List Gk = tessivar::Make_Operator_List("Gk", 1, 50);
  tessivar::Numbered_Table<int32_t, 1> L{"Gen_Start", {0}, {8}};
  int32_t Ngen = 0, N = 1;
};

Chain Build(const std::vector<Seitz_Matrix>& gens) {
  Chain c;
  c.Gk(1) = tessivar::Seitz_Identity();
  c.L(0) = 1;
  int32_t count = 2;
  for (const auto& g : gens) {
    const int32_t start = count;
    tessivar::Add_Generator_Cosets(c.Gk, g, count, start);
    c.L(++c.Ngen) = start;
  }
  c.N = count - 1;
  return c;
}

const Seitz_Matrix Two_Z = Op({{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}});
const Seitz_Matrix Two_Y = Op({{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}});
const Seitz_Matrix Three = Op({{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}});
const Seitz_Matrix Two_XY = Op({{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}});
const Seitz_Matrix Minus_One = Op({{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}});

void Engine(benchmark::State& state, const std::vector<Seitz_Matrix>& gens) {
  const Chain c = Build(gens);
  for (auto _ : state) {
    tessivar::Little_Group_Work_Type w;
    int32_t reached = 0, set = 0;
    tessivar::Little_Group_Irreps(w, {0, 0, 0}, c.L, c.Ngen, c.N, c.Ngen, c.Gk, reached, set);
    benchmark::DoNotOptimize(w.Num_Irreps(set));
  }
}

void BM_Irreps_Oh_Gamma(benchmark::State& state) { Engine(state, {Two_Z, Two_Y, Three, Two_XY, Minus_One}); }
void BM_Irreps_D2h_Gamma(benchmark::State& state) { Engine(state, {Two_Z, Two_Y, Minus_One}); }

void BM_Little_Group_Driver_Pnma_X(benchmark::State& state) {
  const int unit = orvl::Find_Free_Unit_Number();
  orvl::Open_Unit(unit, "bench_tessivar.qnr", orvl::Unit_Status::Scratch, orvl::Unit_Action::Write);
  for (auto _ : state) {
    orvl::Space_Group_Type spg;
    tessivar::Irreps_Table_Type table;
    tessivar::Little_Group_Driver(unit, {0.5f, 0, 0}, " X", "P n m a", false, std::string("P n m a"), spg, table);
    benchmark::DoNotOptimize(table.Nirreps);
  }
  orvl::Close_Unit(unit);
}

}  // namespace

BENCHMARK(BM_Irreps_D2h_Gamma);
BENCHMARK(BM_Irreps_Oh_Gamma);
BENCHMARK(BM_Little_Group_Driver_Pnma_X)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
