// Flipping ratios with their derivatives over 2000 reflections of a multipole phase in
// P 21/c: four magnetic atoms with the multipole form factor (32 refined coefficients each,
// in their local frames) among ten, with isotropic extinction. The peer, in the same run, is
// the crystal structure factor with the derivatives of the positions, Biso and occupancies
// of the same ten atoms on the same reflections.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "library/reflections/hkl_utilities.hpp"
#include "library/scattering/scattering_tables.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/form_factors/flipr.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace {

constexpr int N_Atoms = 10;
constexpr int N_Magnetic = 4;
constexpr int N_Reflections = 2000;
constexpr float A = 8.1f, B = 9.3f, C = 10.2f, Beta = 101.0f;

// The square of sin(theta)/lambda for integer indices, which both timed passes take ready-made
// from S2.
float Stol_Squared(const orvl::Cell_Type& cell, const std::array<int, 3>& h) {
  const float s = orvl::HklR_Sinth_Lambda({float(h[0]), float(h[1]), float(h[2])}, cell);
  return s * s;
}

// One set of atoms in two forms, Crystal for the peer and Flipr for the flipping ratios, with the
// reflections they share. Crystal points at the Slots member of the same object, so a copied or
// moved Bench_Phase would still refer to the slots of the old one; Phase() builds it in place.
struct Bench_Phase {
  orvl::Space_Group_Type Group;
  orvl::Cell_Type Cell;
  ks::Messages_Type Messages;
  ks::Species_Slots_Type Slots;
  ks::Flipr_Phase_Type Flipr;
  ks::Crystal_Phase_Type Crystal;
  std::vector<ks::Sf_Atom_Type> Atoms;
  std::vector<std::array<int, 3>> H;
  std::vector<float> S2;
  std::int32_t N_Refined_Crystal = 0;

  Bench_Phase() {
    orvl::Set_Xray_Form_Table();
    orvl::Set_Anomalous_Scattering_Table();
    orvl::Set_Chem_Info();
    orvl::Set_Magnetic_Form_Table();
    orvl::Set_SpaceGroup("P 21/c", Group);
    orvl::Set_Cell_Metrics({A, B, C}, {90.0f, Beta, 90.0f}, Cell);
    // A fixed seed gives the same phase on every run. The unsigned product wraps modulo 2^32, and
    // the upper 24 bits divided by 2^24 give a float from 0 up to but not including 1, without
    // rounding.
    std::uint32_t seed = 4321;
    const auto next = [&] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int m = 0; m < N_Atoms; ++m) {
      ks::Sf_Atom_Type a;
      a.Typ = m < N_Magnetic ? "Fe" : "O";
      a.Label = a.Typ + std::to_string(m + 1);
      for (std::int32_t q = 1; q <= 3; ++q) a.P(q) = next();
      a.P(4) = 0.3f + next();
      a.P(5) = 1.0f;
      a.N_t = 2;
      Atoms.push_back(a);
    }
    // Unit 7 stays open on the null device just for the species set-up, so anything written to it
    // there is discarded.
    orvl::Open_Unit(7, "/dev/null", orvl::Unit_Status::Unknown, orvl::Unit_Action::Write);
    const auto run = ks::New_Run();
    ks::Set_Scatt_Factors(run->Messages, Slots, Atoms, ks::Phase_Kind::Crystal, false, 0, 3, 0);
    orvl::Close_Unit(7);
    for (int i = 1; i <= Slots.NUM_SPECIES; ++i) Slots.Fp(i) = Slots.Fpp(i) = 0.0f;
    // Codes run on from atom to atom: atom m, from 0, gets 5m+1 to 5m+5, so ten atoms end at 50.
    // That total becomes N_REFINED and the length of the peer's derivative vector.
    for (auto& a : Atoms)
      for (std::int32_t q = 1; q <= 5; ++q) a.Code[static_cast<std::size_t>(q - 1)] = ++N_Refined_Crystal;
    ks::Set_Phase_Symmetry(Crystal, Group);
    Crystal.Slots = &Slots;
    Crystal.Atoms = Atoms;
    Crystal.N_REFINED = N_Refined_Crystal;
    // The same atoms as a flipping-ratio phase: the first four carry a multipole density.
    std::int32_t code = 0;
    // This phase numbers its codes afresh from 1: 32 for each of four atoms makes 128, then the
    // scale takes 129 and the extinction parameter 130.
    for (int m = 0; m < N_Atoms; ++m) {
      ks::Flipr_Atom_Type f;
      for (std::int32_t q = 1; q <= 5; ++q) f.Model.P(q) = Atoms[static_cast<std::size_t>(m)].P(q);
      f.Sign.fill(1.0f);
      f.B = {m < N_Magnetic ? 0.954f : 0.5803f, 0.0f};
      if (m < N_Magnetic) {
        f.Model.Label = "MULT";
        f.Scatt_Index = -1;
        f.N_t = 4;
        f.Model.Frame = {4, 4, 4, 4, 4, 4};
        for (std::int32_t q = 19; q <= 50; ++q) {
          f.Model.P(q) = 0.1f + 0.4f * next();
          f.Model.Code[static_cast<std::size_t>(q - 1)] = ++code;
        }
        // Has to follow the loop above, which would otherwise overwrite these six values; they
        // keep the codes given there.
        for (std::int32_t q : {20, 22, 26, 32, 40, 50}) f.Model.P(q) = 2.5f + next();
        const float t = next();
        // A rotation by t radians about the third axis, so the local axes stay orthonormal
        // whatever t is drawn.
        f.Local_Axes = {{{std::cos(t), -std::sin(t), 0}, {std::sin(t), std::cos(t), 0}, {0, 0, 1}}};
      } else {
        f.Model.Label = "O";
        f.Scatt_Index = 2;
      }
      Flipr.Atoms.push_back(f);
    }
    // NSYM and Centric are read from Crystal, so Set_Phase_Symmetry must have run before this.
    Flipr.Ops.assign(Group.Sym_Ops.begin(), Group.Sym_Ops.begin() + Crystal.NSYM);
    Flipr.Cen = Crystal.Centric;
    Flipr.Cell = Cell;
    Flipr.Scale[0] = {1.0f, ++code, 1.0f};
    Flipr.Extinction.Model = 1;
    Flipr.Extinction.Par[0] = 0.5f;
    Flipr.Extinction.Lambda = 0.84f;
    Flipr.Ext_Par[0] = {0.5f, ++code, 1.0f};
    Flipr.Polarp = 0.95f;
    Flipr.Polarm = 0.9f;
    Flipr.Derivatives = true;
    // The loop over h has no bound of its own and stops on the count. The layer h = 0 gives 13 *
    // 25 - 1 = 324 reflections and each later one 325, so the 2000th is (6, 2, -12). Absent
    // reflections such as (0, 1, 0) are kept.
    for (int h = 0; static_cast<int>(H.size()) < N_Reflections; ++h)
      for (int k = 0; k <= 12 && static_cast<int>(H.size()) < N_Reflections; ++k)
        for (int l = -12; l <= 12 && static_cast<int>(H.size()) < N_Reflections; ++l)
          if (h != 0 || k != 0 || l != 0) H.push_back({h, k, l});
    for (const auto& h : H) S2.push_back(Stol_Squared(Cell, h));
  }
};

// Built at the first call, which both benchmarks make before their timed loop.
Bench_Phase& Phase() {
  static Bench_Phase p;
  return p;
}

void BM_Flipping_Ratios_Multipole_Derivatives(benchmark::State& state) {
  Bench_Phase& b = Phase();
  const ks::Model_Context_Type context{b.Messages, b.Slots};
  for (auto _ : state) {
    double sum = 0.0;
    for (std::size_t r = 0; r < b.H.size(); ++r) {
      ks::Flipr_Reflection_Type refl;
      refl.H = {float(b.H[r][0]), float(b.H[r][1]), float(b.H[r][2])};
      refl.S2 = b.S2[r];
      refl.Q = 0.8f;
      const ks::Flipr_Output_Type o = ks::FLIPR_PHASE(context, b.Flipr, refl);
      // Adding the last derivative to the ratio makes the sum depend on both; an empty list adds
      // zero.
      sum += o.R + (o.Deriv.empty() ? 0.0f : o.Deriv.back().second);
    }
    benchmark::DoNotOptimize(sum);
  }
  // One iteration covers the whole list, so the reported time is for 2000 reflections: 10 ms would
  // mean 5 microseconds each.
  state.counters["reflections"] = static_cast<double>(b.H.size());
}
BENCHMARK(BM_Flipping_Ratios_Multipole_Derivatives)->Unit(benchmark::kMillisecond);

void BM_Crystal_Structure_Factor_Derivatives_Peer(benchmark::State& state) {
  Bench_Phase& b = Phase();
  // The derivative vector and the work storage are made once and reused for every reflection,
  // which keeps their construction out of the timing.
  std::vector<float> deriv(static_cast<std::size_t>(b.N_Refined_Crystal), 0.0f);
  ks::Crystal_Sf_Work_Type work;
  for (auto _ : state) {
    double sum = 0.0;
    for (std::size_t r = 0; r < b.H.size(); ++r) {
      ks::Sf_Reflection_Type refl;
      const std::array<float, 3> h{float(b.H[r][0]), float(b.H[r][1]), float(b.H[r][2])};
      sum += ks::Crystal_Structure_Factor(b.Crystal, h, b.S2[r], false, refl, deriv, work);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["reflections"] = static_cast<double>(b.H.size());
}
BENCHMARK(BM_Crystal_Structure_Factor_Derivatives_Peer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
