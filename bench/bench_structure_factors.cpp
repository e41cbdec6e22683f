// Crystal structure factors: 100 atoms and 20000 reflections in P 21/c and in the cubic
// F d -3 m, without derivatives (as the final output and the reflection generation ask
// for them) and with every atom parameter refined (as a cycle does). The peer is cctbx's
// direct summation on the same structure and reflections, with the same form factors,
// single-threaded, when Debian's libcctbx-dev is installed. One cycle's structure factors on
// the parameter store (the phase's atoms gathered once, then every reflection with its
// derivatives) are timed beside the per-reflection store routine, which gathers the atoms
// at every call. The fast structure factor of the optimised calculation modes runs on the
// same structures, without and with derivatives.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/scattering/scattering_tables.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/structure_factors/cycle_structure_factors.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

#if defined(ORVL_HAVE_CCTBX)
#include <cctbx/sgtbx/space_group.h>
#include <cctbx/xray/structure_factors_direct.h>
#endif

namespace {

constexpr int N_Atoms = 100;
constexpr int N_Reflections = 20000;

struct Bench_Case {
  const char* Symbol;  // our symbol of the group
  const char* Hall;    // the same group as a Hall symbol, for cctbx
  std::array<double, 6> Cell;
};
const Bench_Case Cases[] = {
    {"P 21/c", "-P 2ybc", {10.1, 12.3, 15.7, 90.0, 101.3, 90.0}},
    {"F d -3 m", "-F 4vw 2vw 3", {24.3, 24.3, 24.3, 90.0, 90.0, 90.0}},
};

/// (sin(theta)/lambda)^2 of h in the cell: a quarter of h G* h.
double Stol_Squared(const std::array<double, 6>& c, const std::array<int, 3>& h) {
  const double d2r = M_PI / 180.0;
  const double ca = std::cos(c[3] * d2r), cb = std::cos(c[4] * d2r), cg = std::cos(c[5] * d2r);
  const double g[3][3] = {{c[0] * c[0], c[0] * c[1] * cg, c[0] * c[2] * cb},
                          {c[0] * c[1] * cg, c[1] * c[1], c[1] * c[2] * ca},
                          {c[0] * c[2] * cb, c[1] * c[2] * ca, c[2] * c[2]}};
  const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                     g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                     g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
  double gi[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      gi[i][j] = (g[i1][j1] * g[i2][j2] - g[i1][j2] * g[i2][j1]) / det;
    }
  double s = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s += h[i] * gi[i][j] * h[j];
  return s / 4.0;
}

/// The structure and reflections of one case, with our phase record.
struct Bench_Structure {
  orvl::Space_Group_Type Group;
  ks::Species_Slots_Type Slots;
  std::vector<ks::Sf_Atom_Type> Atoms;
  std::vector<std::array<int, 3>> H;
  std::vector<float> S2;
  ks::Crystal_Phase_Type Phase;

  /// The reflection is not extinguished by the centring of the lattice.
  bool Lattice_Allows(int h, int k, int l) const {
    for (const auto& t : Group.Centring_Vectors) {
      const double x = h * t[0] + k * t[1] + l * t[2];
      if (std::abs(x - std::round(x)) > 1e-4) return false;
    }
    return true;
  }

  explicit Bench_Structure(const Bench_Case& bc) {
    orvl::Set_Xray_Form_Table();
    orvl::Set_Anomalous_Scattering_Table();
    orvl::Set_Chem_Info();
    orvl::Set_Magnetic_Form_Table();
    orvl::Set_SpaceGroup(bc.Symbol, Group);
    const char* species[] = {"Fe", "O", "Mn", "Ni", "O"};
    std::uint32_t seed = 12345;
    const auto next = [&] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int m = 0; m < N_Atoms; ++m) {
      ks::Sf_Atom_Type a;
      a.Typ = species[m % 5];
      a.Label = a.Typ + std::to_string(m + 1);
      a.P(1) = next();
      a.P(2) = next();
      a.P(3) = next();
      a.P(4) = 0.3f + next();
      a.P(5) = 1.0f;
      a.N_t = 2;
      Atoms.push_back(a);
    }
    orvl::Open_Unit(7, "/dev/null", orvl::Unit_Status::Unknown, orvl::Unit_Action::Write);
    // The scattering set-up writes its table to unit 7 through a run's messages.
    const auto run = ks::New_Run();
    ks::Set_Scatt_Factors(run->Messages, Slots, Atoms, ks::Phase_Kind::Crystal, false, 0, 3, 0);
    orvl::Close_Unit(7);
    for (int i = 1; i <= Slots.NUM_SPECIES; ++i) Slots.Fp(i) = Slots.Fpp(i) = 0.0f;
    // h, k, l from -14, 0, 0 on, l fastest: the first 20000 the lattice allows.
    for (int h = -14; static_cast<int>(H.size()) < N_Reflections; ++h)
      for (int k = 0; k <= 14 && static_cast<int>(H.size()) < N_Reflections; ++k)
        for (int l = 0; l <= 45 && static_cast<int>(H.size()) < N_Reflections; ++l)
          if ((h != 0 || k != 0 || l != 0) && Lattice_Allows(h, k, l)) H.push_back({h, k, l});
    for (const auto& h : H) S2.push_back(static_cast<float>(Stol_Squared(bc.Cell, h)));
    ks::Set_Phase_Symmetry(Phase, Group);
    Phase.Slots = &Slots;
    Phase.Atoms = Atoms;
  }

  /// Refines every position, Biso and Occ; returns the number of parameters.
  std::int32_t Refine_All() {
    std::int32_t n = 0;
    for (auto& a : Atoms)
      for (std::int32_t q = 1; q <= 5; ++q) a.Code[static_cast<std::size_t>(q - 1)] = ++n;
    Phase.N_REFINED = n;
    return n;
  }
};

/// Every reflection of the case through `compute` (h, s2, reflection record, derivatives).
template <class Work, class Compute>
void Run_Reflections(benchmark::State& state, bool derivatives, Compute compute) {
  Bench_Structure b(Cases[state.range(0)]);
  std::vector<float> deriv(derivatives ? static_cast<std::size_t>(b.Refine_All()) : 0u, 0.0f);
  Work work;
  for (auto _ : state) {
    double sum = 0.0;
    for (std::size_t r = 0; r < b.H.size(); ++r) {
      ks::Sf_Reflection_Type refl;
      const std::array<float, 3> h{static_cast<float>(b.H[r][0]), static_cast<float>(b.H[r][1]),
                                   static_cast<float>(b.H[r][2])};
      sum += compute(b.Phase, h, b.S2[r], refl, deriv, work);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["reflections"] = static_cast<double>(b.H.size());
  state.SetLabel(Cases[state.range(0)].Symbol);
}

float General(const ks::Crystal_Phase_Type& ph, const std::array<float, 3>& h, float s2, ks::Sf_Reflection_Type& refl,
              std::span<float> deriv, ks::Crystal_Sf_Work_Type& work) {
  return ks::Crystal_Structure_Factor(ph, h, s2, false, refl, deriv, work);
}
void Run_Ours(benchmark::State& state, bool derivatives) {
  Run_Reflections<ks::Crystal_Sf_Work_Type>(state, derivatives, General);
}
/// The fast structure factor of the optimised calculation modes on the same structures.
void Run_Fast(benchmark::State& state, bool derivatives) {
  Run_Reflections<ks::Fast_Sf_Work_Type>(state, derivatives, ks::Fast_Crystal_Structure_Factor);
}

void BM_Crystal_Structure_Factor(benchmark::State& state) { Run_Ours(state, false); }
void BM_Crystal_Structure_Factor_Derivatives(benchmark::State& state) { Run_Ours(state, true); }
BENCHMARK(BM_Crystal_Structure_Factor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crystal_Structure_Factor_Derivatives)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
void BM_Fast_Crystal_Structure_Factor(benchmark::State& state) { Run_Fast(state, false); }
void BM_Fast_Crystal_Structure_Factor_Derivatives(benchmark::State& state) { Run_Fast(state, true); }
BENCHMARK(BM_Fast_Crystal_Structure_Factor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fast_Crystal_Structure_Factor_Derivatives)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

/// The case's structure as phase 1 of pattern 1 of the store, every position, Biso and Occ
/// refined; the reflections' tables sized for the case.
std::int32_t Store_Structure(ks::Limits_Type& limits, ks::Model_Type& model, ks::Patterns_Type& patterns, ks::Reflections_Type& reflections, ks::Profile_Work_Type& profile_work, ks::Lsq_Work_Type& lsq, ks::Structure_Factors_State_Type& structure_factors, Bench_Structure& b) {
  const std::int32_t n = b.Refine_All();
  limits.MaxREFLX = static_cast<std::int32_t>(b.H.size());
  limits.MaxPOINT = 10;
  limits.MaxPARAM = n;
  limits.MaxOVERL = 10;
  model.NPATTERNS = 1;
  model.NPHASE = 1;
  ks::ALLOCATE_WORK_ARRAYS(limits, model, patterns, reflections, profile_work, lsq);
  model.NPAR_REFINED = n;
  model.CODES_SPLIT = true;
  model.NATM(1) = static_cast<std::int32_t>(b.Atoms.size());
  auto& ph = model.Phase_Data_Set(1);
  ph.Space_Group = b.Group;
  ph.Items.Jbt = ks::Kind_Of(0);
  ph.Items.Multiplicity_1 = b.Phase.Centric;
  ph.Items.Multiplicity_2 = b.Phase.SF_FAC;
  ph.Items.Multiplicity_3 = b.Phase.SF_FAC2;
  structure_factors.SPECIES_SLOTS(1) = b.Slots;
  for (std::size_t m = 0; m < b.Atoms.size(); ++m) {
    const std::int32_t a = static_cast<std::int32_t>(m) + 1;
    for (std::int32_t q = 1; q <= ks::NAT_P; ++q) {
      model.ATOM_PARAMS(a, q).Value = b.Atoms[m].P(q);
      model.ATOM_PARAMS(a, q).Number = b.Atoms[m].Code[static_cast<std::size_t>(q - 1)];
      model.ATOM_PARAMS(a, q).Code = 1.0f;
    }
    model.Atom_Data_Set(a).Items.N_t = 2;
    model.Atom_Data_Set(a).Typ = b.Atoms[m].Typ;
    model.Atom_Pattern_Items(a, 1, 1).I = b.Atoms[m].Species[0];
  }
  return n;
}

/// One cycle of the reflection terms' structure factors: the atoms gathered once.
void BM_Cycle_Structure_Factors(benchmark::State& state) {
  Bench_Structure b(Cases[state.range(0)]);
  const auto record = ks::New_Run();
  ks::Run_Type& run = *record;
  const std::int32_t n = Store_Structure(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Structure_Factors, b);
  std::vector<float> deriv(static_cast<std::size_t>(n) + 1, 0.0f);
  ks::Cycle_Structure_Factors_Type sf;
  for (auto _ : state) {
    ks::Load_Cycle_Structure_Factors(run, 1, sf);
    double sum = 0.0;
    for (std::size_t r = 0; r < b.H.size(); ++r) {
      const std::array<float, 3> h{static_cast<float>(b.H[r][0]), static_cast<float>(b.H[r][1]),
                                   static_cast<float>(b.H[r][2])};
      sum += ks::Cycle_Structure_Factor(sf, static_cast<std::int32_t>(r) + 1, 1, h, b.S2[r], deriv);
    }
    benchmark::DoNotOptimize(sum);
  }
  ks::DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  state.counters["reflections"] = static_cast<double>(b.H.size());
  state.SetLabel(Cases[state.range(0)].Symbol);
}
BENCHMARK(BM_Cycle_Structure_Factors)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

/// The same cycle by the per-reflection store routine, which gathers the atoms at each call.
void BM_Store_Routine_Per_Reflection(benchmark::State& state) {
  Bench_Structure b(Cases[state.range(0)]);
  const auto record = ks::New_Run();
  ks::Run_Type& run = *record;
  Store_Structure(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Structure_Factors, b);
  const std::int32_t nat = static_cast<std::int32_t>(b.Atoms.size());
  for (auto _ : state) {
    double sum = 0.0;
    for (std::size_t r = 0; r < b.H.size(); ++r) {
      const std::array<float, 3> h{static_cast<float>(b.H[r][0]), static_cast<float>(b.H[r][1]),
                                   static_cast<float>(b.H[r][2])};
      float f2 = 0.0f;
      ks::STFAC_CRYST(run.Limits, run.Model, run.Reflections, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Structure_Factors, 1, static_cast<std::int32_t>(r) + 1, 1, b.Phase.NSYM, nat, 0, b.Phase.Centric, h, b.S2[r], f2);
      sum += f2;
    }
    benchmark::DoNotOptimize(sum);
  }
  ks::DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  state.counters["reflections"] = static_cast<double>(b.H.size());
  state.SetLabel(Cases[state.range(0)].Symbol);
}
BENCHMARK(BM_Store_Routine_Per_Reflection)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#if defined(ORVL_HAVE_CCTBX)
void BM_Cctbx_Direct_Summation(benchmark::State& state) {
  const Bench_Case& bc = Cases[state.range(0)];
  Bench_Structure b(bc);
  using namespace cctbx;
  const auto& c = bc.Cell;
  const uctbx::unit_cell uc(scitbx::af::double6(c[0], c[1], c[2], c[3], c[4], c[5]));
  const sgtbx::space_group sg(bc.Hall);
  scitbx::af::shared<xray::scatterer<>> sc;
  for (const auto& a : b.Atoms) {
    xray::scatterer<> s(a.Label, fractional<>(a.P(1), a.P(2), a.P(3)), a.P(4) / (8.0 * M_PI * M_PI), 1.0,
                        a.Typ, 0.0, 0.0);
    s.apply_symmetry(uc, sg, 1e-3, 0.0);  // no random atom is moved onto a special position
    sc.push_back(s);
  }
  xray::scattering_type_registry reg;
  reg.process(sc.const_ref());
  // The same four-Gaussian coefficients as our species slots.
  for (int k = 1; k <= b.Slots.NUM_SPECIES; ++k) {
    const auto& f = b.Slots.Coef(k);
    std::string label = b.Slots.Symbol(k).substr(0, 2);
    while (!label.empty() && label.back() == ' ') label.pop_back();
    label[0] = static_cast<char>(std::toupper(label[0]));
    scitbx::af::small<double, 10> aa, bb;
    for (int i = 0; i < 4; ++i) {
      aa.push_back(f[static_cast<std::size_t>(2 * i)]);
      bb.push_back(f[static_cast<std::size_t>(2 * i + 1)]);
    }
    reg.assign(label, eltbx::xray_scattering::gaussian(aa, bb, f[8], true));
  }
  scitbx::af::shared<miller::index<>> hkl;
  for (const auto& h : b.H) hkl.push_back(miller::index<>(h[0], h[1], h[2]));
  // Agreement on the first reflections before timing.
  {
    xray::structure_factors::direct<> d(uc, sg, hkl.const_ref(), sc.const_ref(), reg);
    ks::Crystal_Sf_Work_Type work;
    double fmax = 0.0;
    for (std::size_t r = 0; r < 200; ++r) fmax = std::max(fmax, std::abs(d.f_calc()[r]));
    for (std::size_t r = 0; r < 200; ++r) {
      ks::Sf_Reflection_Type refl;
      const std::array<float, 3> h{static_cast<float>(b.H[r][0]), static_cast<float>(b.H[r][1]),
                                   static_cast<float>(b.H[r][2])};
      ks::Crystal_Structure_Factor(b.Phase, h, b.S2[r], false, refl, {}, work);
      const std::complex<double> ours(refl.ASFA, refl.BSFA);
      if (std::abs(ours - d.f_calc()[r]) > 1e-4 * std::max(std::abs(d.f_calc()[r]), 1e-2 * fmax)) {
        std::fprintf(stderr, "h %d %d %d: ours (%g, %g) cctbx (%g, %g)\n", b.H[r][0], b.H[r][1], b.H[r][2],
                     ours.real(), ours.imag(), d.f_calc()[r].real(), d.f_calc()[r].imag());
        state.SkipWithError("structure factors differ from cctbx");
        return;
      }
    }
  }
  for (auto _ : state) {
    xray::structure_factors::direct<> d(uc, sg, hkl.const_ref(), sc.const_ref(), reg);
    benchmark::DoNotOptimize(d.f_calc().begin());
  }
  state.counters["reflections"] = static_cast<double>(b.H.size());
  state.SetLabel(bc.Symbol);
}
BENCHMARK(BM_Cctbx_Direct_Summation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
