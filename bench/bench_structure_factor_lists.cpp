// Structure factors of a fixed reflection list with the library's structure-factor module:
// 5000 reflections and 100 atoms in the cubic P m -3 m (48 operators; the sums run over the
// 24 without the inversion at the origin) and in P n -3 n with its inversion off the origin
// (origin choice 1; the sums run over all 48). Timed: a full Structure_Factors call, and the
// quick update after one atom moved (Modify_SF, kind "CO"), each on one thread. The peer is
// gemmi's direct summation (StructureFactorCalculator over a SmallStructure with the same
// four-Gaussian coefficients) on the same input, when Debian's gemmi-dev is installed.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "library/structure_factors/structure_factors.hpp"

#if defined(ORVL_HAVE_GEMMI)
#include <gemmi/it92.hpp>
#include <gemmi/sfcalc.hpp>
#include <gemmi/small.hpp>
#include <gemmi/symmetry.hpp>
#endif

namespace {

constexpr int N_Atoms = 100;
constexpr int N_Reflections = 5000;
constexpr double Cell_Edge = 14.2;

struct Bench_Case {
  const char* Symbol;  // our symbol of the group
  const char* Mode;    // its kind for Set_SpaceGroup
  const char* Gemmi;   // the same group for gemmi
};
const Bench_Case Cases[] = {
    {"P m -3 m", "HMS", "P m -3 m"},
    {"P 4 2 3 -1n", "HAL", "P n -3 n:1"},
};

const char* const Species[] = {"O", "Si", "Zn", "Ni", "Mn"};

/// The structure and reflections of one case.
struct Bench_Structure {
  orvl::Space_Group_Type Group;
  orvl::Atom_Site_List_Type Atoms;
  orvl::Hkl_List_Type Reflections;

  explicit Bench_Structure(const Bench_Case& bc) {
    orvl::Set_SpaceGroup(bc.Symbol, Group, std::nullopt, std::nullopt, bc.Mode);
    orvl::Allocate_Atom_List(N_Atoms, Atoms);
    std::uint32_t seed = 4242;
    const auto next = [&] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int j = 0; j < N_Atoms; ++j) {
      orvl::Atom_Site_Type& a = Atoms.Atoms[j];
      a.Label = "A" + std::to_string(j + 1);
      a.Chem_Symbol = a.Scat_Symbol = Species[j % 5];
      a.Pos = {next(), next(), next()};
      a.Occ = 0.5f + 0.5f * next();
      if (j % 5 == 4) {
        // Anisotropic: betas of U about 0.01 A^2 in the cubic cell, beta = 2 pi^2 U / a^2.
        const float b = static_cast<float>(2.0 * M_PI * M_PI * 0.01 / (Cell_Edge * Cell_Edge));
        a.Thermal_Kind = "aniso";
        a.Aniso = {b * (1.0f + 0.3f * next()), b * (1.0f + 0.3f * next()), b * (1.0f + 0.3f * next()),
                   0.1f * b * next(), -0.1f * b * next(), 0.1f * b * next()};
      } else {
        a.Biso = 0.3f + next();
      }
    }
    orvl::Init_Hkl_List(Reflections, 0);
    for (int h = 1; static_cast<int32_t>(Reflections.Ref.size()) < N_Reflections; ++h)
      for (int k = 0; k <= h && static_cast<int32_t>(Reflections.Ref.size()) < N_Reflections; ++k)
        for (int l = 0; l <= k && static_cast<int32_t>(Reflections.Ref.size()) < N_Reflections; ++l) {
          orvl::Hkl_Refl_Type r;
          r.H = {h, k, l};
          r.S = static_cast<float>(0.5 * std::sqrt(double(h * h + k * k + l * l)) / Cell_Edge);
          r.Mult = 1;
          Reflections.Ref.push_back(r);
        }
    Reflections.NRef = static_cast<int32_t>(Reflections.Ref.size());
  }
};

const Bench_Structure& Structure(int i) {
  static const Bench_Structure structures[] = {Bench_Structure(Cases[0]), Bench_Structure(Cases[1])};
  return structures[i];
}

void BM_Structure_Factors_Full(benchmark::State& state) {
  const Bench_Structure& bs = Structure(static_cast<int>(state.range(0)));
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  orvl::StrFactor_Work_Type work;
  orvl::Hkl_List_Type list = bs.Reflections;
  orvl::Init_Calc_StrFactors(work, list, bs.Atoms, bs.Group, "XRA");
  for (auto _ : state) {
    orvl::Structure_Factors(work, bs.Atoms, bs.Group, list, "XRA");
    benchmark::DoNotOptimize(list.Ref[7].Fc);
  }
  omp_set_num_threads(saved);
  state.SetLabel(Cases[state.range(0)].Gemmi);
}
BENCHMARK(BM_Structure_Factors_Full)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Modify_SF_One_Atom(benchmark::State& state) {
  const Bench_Structure& bs = Structure(static_cast<int>(state.range(0)));
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  orvl::StrFactor_Work_Type work;
  orvl::Hkl_List_Type list = bs.Reflections;
  orvl::Atom_Site_List_Type atoms = bs.Atoms;
  orvl::Structure_Factors(work, atoms, bs.Group, list, "XRA");
  int32_t moved = 0;
  for (auto _ : state) {
    // One annealing move: one atom shifted, its sums recomputed, every reflection recombined.
    moved = moved % N_Atoms + 1;
    atoms.Atoms[orvl::Slot(moved)].Pos[0] += 0.001f;
    const int32_t list_of_one[1] = {moved};
    orvl::Modify_SF(work, list, atoms, bs.Group, list_of_one, 1, "CO", "XRA");
    benchmark::DoNotOptimize(list.Ref[7].Fc);
  }
  omp_set_num_threads(saved);
  state.SetLabel(Cases[state.range(0)].Gemmi);
}
BENCHMARK(BM_Modify_SF_One_Atom)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

#if defined(ORVL_HAVE_GEMMI)
/// The same structure as gemmi's small structure: occupancies, Biso as U, betas as U_ij.
gemmi::SmallStructure Gemmi_Structure(const Bench_Structure& bs, const Bench_Case& bc) {
  gemmi::SmallStructure small;
  small.cell.set(Cell_Edge, Cell_Edge, Cell_Edge, 90, 90, 90);
  small.cell.set_cell_images_from_spacegroup(gemmi::find_spacegroup_by_name(bc.Gemmi));
  const double astar = 1.0 / Cell_Edge;
  for (const orvl::Atom_Site_Type& a : bs.Atoms.Atoms) {
    gemmi::SmallStructure::Site site;
    site.label = a.Label;
    site.element = gemmi::Element(a.Chem_Symbol);
    site.fract = gemmi::Fractional(a.Pos[0], a.Pos[1], a.Pos[2]);
    site.occ = a.Occ;
    if (a.Thermal_Kind == "aniso") {
      const double f = 1.0 / (2.0 * M_PI * M_PI * astar * astar);
      site.aniso = {a.Aniso[0] * f, a.Aniso[1] * f, a.Aniso[2] * f, a.Aniso[3] * f, a.Aniso[4] * f, a.Aniso[5] * f};
    } else {
      site.u_iso = a.Biso / (8.0 * M_PI * M_PI);
    }
    small.sites.push_back(site);
  }
  return small;
}

void BM_Gemmi_Direct_Summation(benchmark::State& state) {
  const int i = static_cast<int>(state.range(0));
  const Bench_Structure& bs = Structure(i);
  const gemmi::SmallStructure small = Gemmi_Structure(bs, Cases[i]);
  gemmi::StructureFactorCalculator<gemmi::IT92<double>> calc(small.cell);
  std::vector<std::complex<double>> f(bs.Reflections.Ref.size());
  for (auto _ : state) {
    for (std::size_t r = 0; r < f.size(); ++r) {
      const orvl::Hkl_Vector& h = bs.Reflections.Ref[r].H;
      f[r] = calc.calculate_sf_from_small_structure(small, {{h[0], h[1], h[2]}});
    }
    benchmark::DoNotOptimize(f[7]);
  }
  // Both calculators on the same input: the largest difference relative to the strongest F.
  orvl::StrFactor_Work_Type work;
  orvl::Hkl_List_Type list = bs.Reflections;
  orvl::Structure_Factors(work, bs.Atoms, bs.Group, list, "XRA");
  double fmax = 0, dmax = 0;
  for (std::size_t r = 0; r < f.size(); ++r) fmax = std::max(fmax, std::abs(f[r]));
  for (std::size_t r = 0; r < f.size(); ++r)
    dmax = std::max(dmax, std::abs(std::complex<double>(list.Ref[r].A, list.Ref[r].B) - f[r]) / fmax);
  state.counters["max_diff_rel_to_strongest"] = dmax;
  state.SetLabel(Cases[i].Gemmi);
}
BENCHMARK(BM_Gemmi_Direct_Summation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
