// Magnetic structure factor by Fourier components per reflection: 16 magnetic atoms and the
// 48 operators of P m -3 m (each with its magnetic matrix), on 2000 satellites of an
// incommensurate propagation vector, without and with every atom parameter refined. The
// peer, in the same run, is the crystal structure factor of the same atoms over the same 48
// operators (acentric sums), without and with derivatives.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/scattering/scattering_tables.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/structure_factors/magnetic_structure_factors.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace {

constexpr int N_Atoms = 16;
constexpr int N_Reflections = 2000;

// One set of atoms in two forms, for the magnetic routine and for its crystal peer, with a common
// reflection list. Mag and Crystal both point at the Slots member of the same object, so a plain
// copy or move would leave them pointing into the old one.
struct Bench_Magnetic {
  orvl::Space_Group_Type Group;
  orvl::Cell_Type Cell;
  ks::Species_Slots_Type Slots;
  ks::Magnetic_Phase_Type Mag;
  std::vector<ks::Sf_Atom_Type> Atoms;
  ks::Crystal_Phase_Type Crystal;
  std::vector<ks::Magnetic_Reflection_Type> Refl;
  std::int32_t N_Params = 0;

  explicit Bench_Magnetic(bool derivatives) {
    // The table is set up before the MFE3 entry is looked up in it below.
    orvl::Set_Magnetic_Form_Table();
    orvl::Set_SpaceGroup("P m -3 m", Group);
    orvl::Set_Cell_Metrics({8.3f, 8.3f, 8.3f}, {90, 90, 90}, Cell);
    Slots.NUM_SPECIES = 1;
    const auto& e = orvl::Magnetic_Form_Entry(orvl::Magnetic_Form, orvl::Magnetic_Form_Position("MFE3"));
    // Only the first seven coefficients of the entry are copied, into slot 1, which the atoms of
    // both forms name as their species.
    for (int i = 0; i < 7; ++i) Slots.Coef(1)[static_cast<std::size_t>(i)] = e.Coeff[static_cast<std::size_t>(i)];
    // The crystal peer reads slot 1 as an X-ray species: a1 b1 ... c.
    ks::Magnetic_Phase_Type& mp = Mag;
    mp.Model = ks::Magnetic_Model::Fourier;
    mp.Jbt = ks::Kind_Of(1);
    mp.Slots = &Slots;
    mp.L = {8.3f, 8.3f, 8.3f};
    mp.Derivatives = derivatives;
    const auto nops = static_cast<std::int32_t>(Group.Sym_Ops.size());
    mp.Nsym = nops;
    mp.MagMat = 1;
    for (const auto& op : Group.Sym_Ops) {
      std::array<std::array<float, 3>, 3> r{};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = static_cast<float>(op.Rotation[i][j]);
      mp.Rot.push_back(r);
      mp.Trans.push_back(op.Translation);
      // The magnetic matrix of each operator is its own rotation with zero phase. The four lists
      // grow together, so one index serves an operator in all of them.
      mp.M.push_back(r);
      mp.M_Phase.push_back(0.0f);
    }
    mp.NVK = 1;
    mp.K_Equiv = {1, 0};
    mp.Kvec = {{0, 0, 0}, {0.113f, 0.0f, 0.0f}};
    // A fixed seed gives the same atoms in every instance, with and without derivatives, so the
    // timings differ only by the work asked for.
    std::uint32_t seed = 12345;
    const auto next = [&] {
      // Unsigned arithmetic wraps modulo 2^32. The top 24 bits over 2^24 give a value in [0, 1)
      // that a float holds exactly; the first one is 342300 / 16777216, about 0.0204.
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int m = 0; m < N_Atoms; ++m) {
      ks::Magnetic_Atom_Type a;
      a.N_t = 1;
      a.Species = 1;
      // Parameters are numbered from 1 and stored from 0. Numbers 1 to 3 fall in [0, 1), number 4
      // in about [0.3, 1.3), number 5 is 1, and 6 to 11 fall in [-1, 1).
      for (int q = 1; q <= 3; ++q) a.Par[static_cast<std::size_t>(q - 1)] = next();
      a.Par[3] = 0.3f + next();
      a.Par[4] = 1.0f;
      for (int q = 6; q <= 11; ++q) a.Par[static_cast<std::size_t>(q - 1)] = 2.0f * next() - 1.0f;
      ks::Sf_Atom_Type c;
      // The peer's atom takes the first five parameters, so both sums run over the same atoms.
      for (int q = 1; q <= 5; ++q) c.P(q) = a.Par[static_cast<std::size_t>(q - 1)];
      c.Species = {1, 0};
      c.N_t = 0;
      if (derivatives) {
        for (int q = 1; q <= 12; ++q) {
          // Every atom takes twelve consecutive numbers, 192 in all: the second has 13 to 24. Its
          // crystal twin reuses the first five, 13 to 17, so both routines can use a derivative
          // vector of N_Params elements. Without derivatives N_Params stays 0 and that vector is
          // empty.
          a.Code[static_cast<std::size_t>(q - 1)] = ++N_Params;
          a.Mult[static_cast<std::size_t>(q - 1)] = 1.0f;
        }
        for (int q = 1; q <= 5; ++q) c.Code[static_cast<std::size_t>(q - 1)] = a.Code[static_cast<std::size_t>(q - 1)];
        for (int q = 1; q <= 5; ++q) c.Mult[static_cast<std::size_t>(q - 1)] = 1.0f;
      }
      mp.Atoms.push_back(a);
      Atoms.push_back(c);
    }
    // This comes after the loop because it works on the phase with its atoms already in place.
    ks::Set_Magnetic_Moments(mp, Cell.Orth_Cr_cel);
    Crystal.Ops = Group.Sym_Ops;
    Crystal.NSYM = nops;
    Crystal.Centric = 1;
    Crystal.Slots = &Slots;
    Crystal.Atoms = Atoms;
    Crystal.N_REFINED = N_Params;
    // Each h gives 100 reflections, so h runs from -9 to 10. The test in the inner loops keeps the
    // total at N_Reflections.
    for (int h = -9; static_cast<int>(Refl.size()) < N_Reflections; ++h)
      for (int k = 0; k <= 9 && static_cast<int>(Refl.size()) < N_Reflections; ++k)
        for (int l = 0; l <= 9 && static_cast<int>(Refl.size()) < N_Reflections; ++l) {
          ks::Magnetic_Reflection_Type x;
          x.Hkl = {h, k, l};
          x.N = 1;
          // The satellite position is the integer index plus entry 1 of Kvec, so 0.113 here must
          // agree with the vector set above.
          x.H = {h + 0.113f, static_cast<float>(k), static_cast<float>(l)};
          double s2 = 0.0;
          for (int i = 0; i < 3; ++i) s2 += x.H[static_cast<std::size_t>(i)] * x.H[static_cast<std::size_t>(i)];
          // For a cubic cell of edge 8.3 this is (sin(theta)/lambda)^2 = |H|^2 / (4 a^2): index
          // (1, 0, 0) gives 1.113^2 / 275.56, about 0.0045.
          x.S2 = static_cast<float>(s2 / (4.0 * 8.3 * 8.3));
          Refl.push_back(x);
        }
  }
};

// The argument, 0 or 1, selects derivatives. Atoms, reflections, derivative vector and work record
// are all made before the timed loop and reused by every call in it.
void BM_Magnetic_Fourier(benchmark::State& state) {
  const bool derivatives = state.range(0) != 0;
  Bench_Magnetic b(derivatives);
  std::vector<float> deriv(static_cast<std::size_t>(b.N_Params), 0.0f);
  ks::Crystal_Sf_Work_Type work;
  for (auto _ : state) {
    double sum = 0.0;
    for (const auto& x : b.Refl) sum += ks::Magnetic_Structure_Factor(b.Mag, x, {}, deriv, work).Intensity;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(b.Refl.size()));
  state.SetLabel(derivatives ? "STFAC_MAG, derivatives" : "STFAC_MAG");
}

// Same loop as BM_Magnetic_Fourier over the same satellite positions, non-integer h included, so
// the two times per reflection can be set side by side.
void BM_Crystal_Peer(benchmark::State& state) {
  const bool derivatives = state.range(0) != 0;
  Bench_Magnetic b(derivatives);
  std::vector<float> deriv(static_cast<std::size_t>(b.N_Params), 0.0f);
  ks::Crystal_Sf_Work_Type work;
  for (auto _ : state) {
    double sum = 0.0;
    for (const auto& x : b.Refl) {
      ks::Sf_Reflection_Type refl;
      sum += ks::Crystal_Structure_Factor(b.Crystal, x.H, x.S2, false, refl, deriv, work);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(b.Refl.size()));
  state.SetLabel(derivatives ? "STFAC_CRYST peer, derivatives" : "STFAC_CRYST peer");
}

BENCHMARK(BM_Magnetic_Fourier)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Crystal_Peer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
