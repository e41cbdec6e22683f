// Timings of the connectivity of a molecule: a 500-atom block of a simple cubic
// grid (1.5 angstrom spacing, six bonds per inner atom) with a capping atom in
// second place, bonded only to the third: the atoms are renumbered along the
// bonds and the bond search over all pairs is made twice, each time filling two
// n x n tables. The floor is one plain pass over all pair distances, with
// nothing stored.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "library/atoms/structure_geometry.hpp"
#include "library/molecules/molecules.hpp"

namespace {

constexpr int32_t Grid = 8;
constexpr float Spacing = 1.5f;

orvl::Molecule_Type Grid_Molecule(int32_t n_atoms) {
  orvl::Molecule_Type m;
  orvl::Init_Molecule(m, n_atoms);
  m.Coordinates_Type = "C";
  std::vector<orvl::Mol_Vector> grid;
  for (int32_t z = 0; z < Grid; ++z)
    for (int32_t y = 0; y < Grid; ++y)
      for (int32_t x = 0; x < Grid; ++x)
        grid.push_back({Spacing * static_cast<float>(x), Spacing * static_cast<float>(y),
                        Spacing * static_cast<float>(z)});
  // The cap, 1.0 from the grid's second atom and 1.8 from its first.
  grid.insert(grid.begin() + 1, orvl::Mol_Vector{Spacing, -1.0f, 0.0f});
  for (std::size_t i = 0; i < static_cast<std::size_t>(n_atoms); ++i) {
    m.Atom_Name[i] = "C" + std::to_string(i + 1);
    m.Atom_Species[i] = "C";
    m.Atom_Coords[i] = grid[i];
  }
  return m;
}

void BM_Connectivity(benchmark::State& state) {
  const orvl::Molecule_Type input = Grid_Molecule(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    orvl::Molecule_Type m = input;
    orvl::Clear_Molecules_Error();
    orvl::Connectivity(m, 0.6f, 1.7f);
    if (orvl::Molecules_Error()) state.SkipWithError("Connectivity failed");
    benchmark::DoNotOptimize(m.Atom_Connect.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Connectivity)->Arg(500)->Arg(250)->Complexity(benchmark::oNSquared)->Unit(benchmark::kMicrosecond);

/// One pass over the n(n-1)/2 pair distances, their sum kept.
void BM_Pair_Distances_Floor(benchmark::State& state) {
  const orvl::Molecule_Type m = Grid_Molecule(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    float sum = 0.0f;
    for (std::size_t i = 0; i + 1 < m.Atom_Coords.size(); ++i)
      for (std::size_t j = i + 1; j < m.Atom_Coords.size(); ++j)
        sum += orvl::Distance_Cartesian_Spherical(m.Atom_Coords[i], m.Atom_Coords[j]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Pair_Distances_Floor)->Arg(500)->Arg(250)->Complexity(benchmark::oNSquared)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
