// Timings of the neighbour searches of the structure-geometry module on large
// cells: a rock-salt supercell described in P 1 with every atom in the list
// (n = 8 k^3 atoms for a k x k x k supercell), and the expansion of a cubic
// structure to its cell. The searches compare every atom with every other
// one, so their cost grows as n^2; the complexity fit shows it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "library/atoms/atom_records.hpp"
#include "library/atoms/structure_geometry.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"

namespace {

constexpr float Salt_A = 5.6402f;  // NaCl, angstrom

struct Supercell {
  orvl::Cell_Type cell;
  orvl::Space_Group_Type group;
  orvl::Atom_Site_List_Type atoms;
};

/// The k x k x k rock-salt supercell in P 1: 4 Na and 4 Cl per cubic cell.
Supercell Salt_Supercell(int32_t k) {
  Supercell s;
  const float a = Salt_A * static_cast<float>(k);
  orvl::Set_Cell_Metrics({a, a, a}, {90, 90, 90}, s.cell, "A");
  orvl::Set_SpaceGroup("P 1", s.group);
  const float f[4][3] = {{0, 0, 0}, {0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}};
  for (int32_t i = 0; i < k; ++i)
    for (int32_t j = 0; j < k; ++j)
      for (int32_t l = 0; l < k; ++l)
        for (int m = 0; m < 4; ++m)
          for (int ion = 0; ion < 2; ++ion) {
            orvl::Atom_Site_Type at;
            at.Label = (ion == 0 ? "Na" : "Cl") + std::to_string(s.atoms.Atoms.size() + 1);
            const float shift = ion == 0 ? 0.0f : 0.5f;
            at.Pos = {(static_cast<float>(i) + f[m][0] + shift) / static_cast<float>(k),
                      (static_cast<float>(j) + f[m][1]) / static_cast<float>(k),
                      (static_cast<float>(l) + f[m][2]) / static_cast<float>(k)};
            at.Pos_Sigma = {0.0001f, 0.0001f, 0.0001f};
            s.atoms.Atoms.push_back(at);
          }
  s.atoms.Atom_Count = static_cast<int32_t>(s.atoms.Atoms.size());
  return s;
}

constexpr float Dmax = 3.0f;  // the six Na-Cl bonds of 2.82 A

void Coordination_Tables(benchmark::State& state) {
  const Supercell s = Salt_Supercell(static_cast<int32_t>(state.range(0)));
  int32_t max_neighbours = 0;
  orvl::Allocate_Coordination_Info(s.atoms.Atom_Count, 1, Dmax, max_neighbours);
  for (auto _ : state) {
    orvl::Set_Coordination_Info(max_neighbours, Dmax, s.cell, s.group, s.atoms);
    benchmark::DoNotOptimize(orvl::Coordination_Info.Neighbour_Count.data());
  }
  state.SetComplexityN(s.atoms.Atom_Count);
  state.counters["atoms"] = s.atoms.Atom_Count;
}
BENCHMARK(Coordination_Tables)->DenseRange(2, 8, 2)->Complexity(benchmark::oNSquared)->Unit(benchmark::kMillisecond);

void Coordination_One_Atom_Moved(benchmark::State& state) {
  Supercell s = Salt_Supercell(static_cast<int32_t>(state.range(0)));
  int32_t max_neighbours = 0;
  orvl::Allocate_Coordination_Info(s.atoms.Atom_Count, 1, Dmax, max_neighbours);
  orvl::Set_Coordination_Info(max_neighbours, Dmax, s.cell, s.group, s.atoms);
  for (auto _ : state) {
    s.atoms.Atoms[0].Pos[0] += 0.0001f;
    orvl::Set_Coordination_Info_Atom(1, max_neighbours, Dmax, s.cell, s.group, s.atoms);
    benchmark::DoNotOptimize(orvl::Coordination_Info.Neighbour_Count.data());
  }
  state.SetComplexityN(s.atoms.Atom_Count);
}
BENCHMARK(Coordination_One_Atom_Moved)->DenseRange(2, 8, 2)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void Distances_With_Sigmas(benchmark::State& state) {
  const Supercell s = Salt_Supercell(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    orvl::Write_Distance_Angle_Restraints(Dmax, Dmax, s.cell, s.group, s.atoms);
    benchmark::DoNotOptimize(orvl::Coordination_Info.Neighbour_Count.data());
  }
  state.SetComplexityN(s.atoms.Atom_Count);
}
BENCHMARK(Distances_With_Sigmas)->DenseRange(2, 6, 2)->Complexity(benchmark::oNSquared)->Unit(benchmark::kMillisecond);

void Listing_Search(benchmark::State& state) {
  // The same structure in its own group: two atoms, 192 operators and the centring loop.
  orvl::Cell_Type cell;
  const float a = Salt_A;
  orvl::Set_Cell_Metrics({a, a, a}, {90, 90, 90}, cell, "A");
  orvl::Space_Group_Type g;
  orvl::Set_SpaceGroup("F m -3 m", g);
  orvl::Atom_Site_List_Type atoms;
  atoms.Atom_Count = 2;
  atoms.Atoms.resize(2);
  atoms.Atoms[0].Label = "Na";
  atoms.Atoms[1].Label = "Cl";
  atoms.Atoms[1].Pos = {0.5f, 0.5f, 0.5f};
  const float dmax = static_cast<float>(state.range(0));
  for (auto _ : state) {
    orvl::Calc_Distances_And_Angles(dmax, 0.0f, cell, g, atoms);
    benchmark::DoNotOptimize(orvl::Coordination_Info.Neighbour_Count.data());
  }
}
BENCHMARK(Listing_Search)->Arg(3)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

void Expand_To_Cell(benchmark::State& state) {
  orvl::Space_Group_Type g;
  orvl::Set_SpaceGroup("F m -3 m", g);
  orvl::Atom_Site_List_Type atoms;
  const auto n = static_cast<int32_t>(state.range(0));
  orvl::Allocate_Atom_List(n, atoms);
  for (int32_t i = 0; i < n; ++i) {
    atoms.Atoms[static_cast<std::size_t>(i)].Label = "A" + std::to_string(i + 1);
    atoms.Atoms[static_cast<std::size_t>(i)].Pos = {0.01f * static_cast<float>(i % 37), 0.13f, 0.29f};
  }
  orvl::Atom_Site_List_Type result;
  for (auto _ : state) {
    orvl::Expand_Atom_List_To_Cell(g, atoms, result, true);
    benchmark::DoNotOptimize(result.Atoms.data());
  }
  state.SetComplexityN(n);
  state.counters["positions"] = result.Atom_Count;
}
BENCHMARK(Expand_To_Cell)->RangeMultiplier(4)->Range(4, 256)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
