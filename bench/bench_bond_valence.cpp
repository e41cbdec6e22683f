// Timings of the bond-valence module on rock-salt supercells in P 1: the Ewald energy
// of 200 charged sites (a 5 x 5 x 1 supercell, real-space cutoff 12 angstrom) against
// the plain real-space sum with one erfc per pair within the cutoff, and the
// bond-valence sums of 800 atoms (5 x 5 x 4) against the neighbour search of the
// geometry module on the same atoms that they read.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "library/atoms/atom_records.hpp"
#include "library/atoms/structure_geometry.hpp"
#include "library/bondvalence/bvs_energy_calc.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"

namespace {

// Salt_Supercell builds the atoms, and two paths lead on from there. Sites_Of reduces them to
// positions and charges for the Ewald energy, while BVS_Setup runs the neighbour search and
// prepares the atom list for the bond-valence sums. The search returns no tables to its caller:
// they stay in the geometry module, where Calc_BVS finds them, so the setup has to come before the
// sums. Setup is done ahead of each timed loop.
constexpr float Salt_A = 5.6402f;  // NaCl, angstrom

struct Supercell {
  orvl::Cell_Type cell;
  orvl::Space_Group_Type group;
  orvl::Atom_Site_List_Type atoms;
};

/// The k1 x k2 x k3 rock-salt supercell in P 1 with charges +1 and -1.
Supercell Salt_Supercell(int32_t k1, int32_t k2, int32_t k3) {
  Supercell s;
  orvl::Set_Cell_Metrics({Salt_A * static_cast<float>(k1), Salt_A * static_cast<float>(k2), Salt_A * static_cast<float>(k3)},
                         {90, 90, 90}, s.cell, "A");
  orvl::Set_SpaceGroup("P 1", s.group);
  const float f[4][3] = {{0, 0, 0}, {0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}};
  for (int32_t i = 0; i < k1; ++i)
    for (int32_t j = 0; j < k2; ++j)
      for (int32_t l = 0; l < k3; ++l)
        for (int m = 0; m < 4; ++m)
          for (int ion = 0; ion < 2; ++ion) {
            orvl::Atom_Site_Type at;
            at.Label = (ion == 0 ? "Na" : "Cl") + std::to_string(s.atoms.Atoms.size() + 1);
            at.Chem_Symbol = ion == 0 ? "Na" : "Cl";
            at.Charge = ion == 0 ? 1.0f : -1.0f;
            at.Occ = 1.0f;
            at.Mult = 1;
            const float shift = ion == 0 ? 0.0f : 0.5f;
            // Coordinates are fractions of the whole supercell and are not wrapped: with k1 = 5, i
            // = 4, f = 0.5 and the Cl shift, x is 5 / 5 = 1, equivalent to 0 by a lattice
            // translation.
            at.Pos = {(static_cast<float>(i) + f[m][0] + shift) / static_cast<float>(k1),
                      (static_cast<float>(j) + f[m][1]) / static_cast<float>(k2),
                      (static_cast<float>(l) + f[m][2]) / static_cast<float>(k3)};
            s.atoms.Atoms.push_back(at);
          }
  s.atoms.Atom_Count = static_cast<int32_t>(s.atoms.Atoms.size());
  return s;
}

// Pos and Q run in parallel, entry i of both belonging to atom i. Na and Cl come in equal numbers,
// so the charges add up to 0.
orvl::Site_Charge_List Sites_Of(const Supercell& s) {
  orvl::Site_Charge_List sites;
  sites.Nsites = s.atoms.Atom_Count;
  for (const auto& a : s.atoms.Atoms) {
    sites.Pos.push_back(a.Pos);
    sites.Q.push_back(a.Charge);
  }
  return sites;
}

void BM_Ewald_Energy(benchmark::State& state) {
  const Supercell s = Salt_Supercell(5, 5, 1);
  const auto sites = Sites_Of(s);
  double e = 0;
  for (auto _ : state) {
    orvl::Ewald_Energy(s.cell.Cr_Orth_cel, s.cell.Dir_Vol, sites, e);
    benchmark::DoNotOptimize(e);
  }
  state.counters["sites"] = sites.Nsites;
}
BENCHMARK(BM_Ewald_Energy)->Unit(benchmark::kMillisecond);

/// The floor of the Ewald energy: one erfc per pair within 12 angstrom over the same
/// lattice translations, nothing else.
void BM_Real_Space_Sum_Floor(benchmark::State& state) {
  const Supercell s = Salt_Supercell(5, 5, 1);
  const auto& m = s.cell.Cr_Orth_cel;
  std::vector<std::array<double, 3>> r;
  for (const auto& a : s.atoms.Atoms)
    r.push_back({m[0][0] * a.Pos[0] + m[0][1] * a.Pos[1] + m[0][2] * a.Pos[2],
                 m[1][0] * a.Pos[0] + m[1][1] * a.Pos[1] + m[1][2] * a.Pos[2],
                 m[2][0] * a.Pos[0] + m[2][1] * a.Pos[1] + m[2][2] * a.Pos[2]});
  std::array<int32_t, 3> n{};
  // One cell more than the cutoff spans, because two atoms can already be almost a cell apart. For
  // 5 x 5 x 1 this gives 1, 1 and 12 / 5.64 = 2, plus 1 = 3, so 3 * 3 * 7 = 63 translations.
  for (int k = 0; k < 3; ++k) n[static_cast<std::size_t>(k)] = static_cast<int32_t>(12.0f / s.cell.Cell_Len[static_cast<std::size_t>(k)]) + 1;
  for (auto _ : state) {
    double sum = 0;
    for (int32_t m1 = -n[0]; m1 <= n[0]; ++m1)
      for (int32_t m2 = -n[1]; m2 <= n[1]; ++m2)
        for (int32_t m3 = -n[2]; m3 <= n[2]; ++m3) {
          // Multiplying each index by its own cell length works only because the angles are 90
          // degrees; an oblique cell would need the full matrix.
          const double t[3] = {m1 * static_cast<double>(s.cell.Cell_Len[0]), m2 * static_cast<double>(s.cell.Cell_Len[1]),
                               m3 * static_cast<double>(s.cell.Cell_Len[2])};
          for (std::size_t i = 0; i < r.size(); ++i)
            for (std::size_t j = 0; j < r.size(); ++j) {
              const double dx = r[j][0] - r[i][0] + t[0], dy = r[j][1] - r[i][1] + t[1], dz = r[j][2] - r[i][2] + t[2];
              const double rho2 = dx * dx + dy * dy + dz * dz;
              // 144 is the cutoff squared, tested before the square root is taken. Zero distance
              // is an atom paired with itself in the same cell, which would divide by zero; its
              // images in other cells still count.
              if (rho2 > 144.0 || rho2 == 0.0) continue;
              const double rho = std::sqrt(rho2);
              sum += std::erfc(0.4 * rho) / rho;
            }
        }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_Real_Space_Sum_Floor)->Unit(benchmark::kMillisecond);

struct BVS_Setup {
  Supercell s = Salt_Supercell(5, 5, 4);
  orvl::BVS_Atom_List_Type a;
  int32_t max_neighbours = 0;
  BVS_Setup() {
    // Returns the max_neighbours that the search needs, so it must run first. The 3.2 angstrom
    // limit takes in the six neighbours at 2.82 and stops short of the next shell at 3.99.
    orvl::Allocate_Coordination_Info(s.atoms.Atom_Count, 1, 3.2f, max_neighbours);
    orvl::Set_Coordination_Info(max_neighbours, 3.2f, s.cell, s.group, s.atoms);
    orvl::Allocate_BVS_Atom_List(s.atoms.Atom_Count, a);
    // std::copy does not grow its target, so a.Atom must already have been sized by the allocation
    // above.
    std::copy(s.atoms.Atoms.begin(), s.atoms.Atoms.end(), a.Atom.begin());
    orvl::Species_List_From_Atoms(a);
    orvl::Set_Table_d0_b(a);
  }
};

void BM_Calc_BVS(benchmark::State& state) {
  BVS_Setup b;
  const auto dir = std::filesystem::temp_directory_path();
  const std::string listing = (dir / "bench_bvs.lst").string(), code = (dir / "bench_bvs").string();
  const int unit = orvl::Find_Free_Unit_Number();
  orvl::Open_Unit(unit, listing, orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
  for (auto _ : state) {
    // Each pass writes over the listing of the one before, so the file does not grow with the
    // iteration count.
    orvl::Rewind_Unit(unit);
    orvl::Calc_BVS(b.a, unit, false, std::nullopt, code);
  }
  orvl::Close_Unit(unit, true);
  // This file name is built from the code passed to Calc_BVS; remove does not fail if the file is
  // absent.
  std::filesystem::remove(code + "_sum.bvs");
  state.counters["atoms"] = b.a.Natoms;
}
BENCHMARK(BM_Calc_BVS)->Unit(benchmark::kMillisecond);

/// The floor of the sums: the neighbour search that fills the tables they read.
void BM_Neighbour_Search_Floor(benchmark::State& state) {
  BVS_Setup b;
  // BVS_Setup has already allocated the tables and searched once, so the loop times repeated
  // searches alone.
  for (auto _ : state) orvl::Set_Coordination_Info(b.max_neighbours, 3.2f, b.s.cell, b.s.group, b.s.atoms);
}
BENCHMARK(BM_Neighbour_Search_Floor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
