// The crystal structure factor inside the reflection terms of the profile: the derivatives
// of the whole calculated profile with respect to the atoms' refined parameters (special
// positions, shared codes and multipliers) against central differences, |F|^2 unchanged by
// the choice of origin of a centrosymmetric group, and a refinement of positions and
// displacements from a pattern made by the profile from known atoms.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/main/job_stages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/profile/cw_profile.hpp"
#include "refinement/profile/reflection_order.hpp"
#include "refinement/structure_factors/cycle_structure_factors.hpp"
#include "refinement/phase_rfactors/tests/synthetic_pattern.hpp"

namespace {

constexpr int Pat = ks_test::Synthetic_Pattern;
constexpr int NPts = ks_test::Synthetic_Points;
namespace A = ks::Atom_Slot;

/// One refined parameter: the atom slots it moves and their multipliers.
struct Tie {
  int Atom, Slot;
  float Mult;
};
struct Parameter {
  const char* Name;
  std::vector<Tie> Ties;
};

// Three atoms of P m -3 m (a = 4): A1 on 1a, A2 on 8g (x, x, x) with betas of that site,
// A3 on 6e (x, 0, 0). The occupancies of A1 and A3 are tied with multipliers 0.5 and -0.5.
const std::vector<Parameter>& Parameters() {
  static const std::vector<Parameter> p = {
      {"x(A2)", {{2, A::X, 1.0f}, {2, A::Y, 1.0f}, {2, A::Z, 1.0f}}},
      {"Biso(A1)", {{1, A::Biso, 1.0f}}},
      {"Occ(A1,A3)", {{1, A::Occ, 0.5f}, {3, A::Occ, -0.5f}}},
      {"beta11(A2)", {{2, A::Beta11, 1.0f}, {2, A::Beta22, 1.0f}, {2, A::Beta33, 1.0f}}},
      {"beta12(A2)", {{2, A::Beta12, 1.0f}, {2, A::Beta13, 1.0f}, {2, A::Beta23, 1.0f}}},
      {"x(A3)", {{3, A::X, 1.0f}}},
      {"Biso(A3)", {{3, A::Biso, 1.0f}}},
  };
  return p;
}

/// The reflections of the cubic cell in 15-45 degrees at 0.7 angstrom (one component).
std::vector<std::array<int, 4>> Cubic_Reflections() {
  std::vector<std::array<int, 4>> list;
  for (int n = 1; n <= 19; ++n)
    for (int h = 0; h <= 4; ++h)
      for (int k = 0; k <= h; ++k)
        for (int l = 0; l <= k; ++l)
          if (h * h + k * k + l * l == n) {
            const float d = 4.0f / std::sqrt(static_cast<float>(n));
            const float tth = 2.0f * std::asin(0.7f / (2.0f * d)) * 57.29578f;
            if (tth > 15.5f && tth < 44.5f) list.push_back({h, k, l, 1});
          }
  return list;
}

void Set_Group(int phase, const std::string& hall) {
  ks::Run_Type& run = ks::test::Test_Run();
  auto& ph = run.Model.Phase_Data_Set(phase);
  orvl::Set_SpaceGroup(hall, ph.Space_Group, std::nullopt, std::nullopt, "HAL");
  ASSERT_FALSE(orvl::Symmetry_Error()) << hall;
  ks::Crystal_Phase_Type cp;
  ks::Set_Phase_Symmetry(cp, ph.Space_Group);
  ph.Items.Multiplicity_1 = cp.Centric;
  ph.Items.Multiplicity_2 = cp.SF_FAC;
  ph.Items.Multiplicity_3 = cp.SF_FAC2;
}

void Set_Atom(int a, int species, std::array<float, 5> xyzbo, int n_t, std::array<float, 6> betas = {}) {
  ks::Run_Type& run = ks::test::Test_Run();
  for (int q = 1; q <= ks::NAT_P; ++q) run.Model.ATOM_PARAMS(a, q) = {};
  for (int q = 1; q <= 5; ++q) run.Model.ATOM_PARAMS(a, q).Value = xyzbo[static_cast<std::size_t>(q - 1)];
  for (int q = 0; q < 6; ++q) run.Model.ATOM_PARAMS(a, A::Beta11 + q).Value = betas[static_cast<std::size_t>(q)];
  auto& d = run.Model.Atom_Data_Set(a);
  d.Items.N_t = n_t;
  d.Items.In = d.Items.Fin = 0;
  d.Typ = species == 1 ? "NI" : "O";
  d.Label = "A" + std::to_string(a);
  run.Model.Atom_Pattern_Items(a, 1, Pat).I = species;
  run.Model.Atom_Pattern_Items(a, 2, Pat).I = 0;
}

/// Neutron scattering lengths of the two species (10^-12 cm).
void Set_Species() {
  ks::Run_Type& run = ks::test::Test_Run();
  ks::Species_Slots_Type& s = run.Structure_Factors.SPECIES_SLOTS(Pat);
  s = {};
  s.NUM_SPECIES = 2;
  s.Symbol(1) = "ni";
  s.Fp(1) = 1.03f;
  s.Symbol(2) = "o";
  s.Fp(2) = 0.5803f;
}

class StructureInProfile : public testing::Test {
 protected:
  ks::Run_Type& run = ks::test::Test_Run();
  void SetUp() override {
    ks_test::Set_Synthetic_Pattern(run, Cubic_Reflections(), 12, 40);
    ks::Clear_Read_State(run.Read);
    run.Model.RUN_ITEMS = {};
    auto& it = run.Model.Pattern_Data_Set(Pat).Items;
    it.Lambda1 = it.Lambda2 = 0.7f;
    run.Model.Phase_Pattern_Data(1, Pat).Items.Jtyp = ks::Data_Job::Neutrons;  // neutrons
    run.Model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(0);
    run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Scale, Pat).Value = 0.05f;  // scale
    run.Model.NATM(1) = 3;
    Set_Group(1, "-P 4 2 3");
    Set_Species();
    Set_Atom(1, 1, {0.0f, 0.0f, 0.0f, 0.6f, 1.0f / 48.0f}, 0);
    Set_Atom(2, 2, {0.21f, 0.21f, 0.21f, 0.0f, 8.0f / 48.0f}, 2,
             {0.004f, 0.004f, 0.004f, 0.0012f, 0.0012f, 0.0012f});
    Set_Atom(3, 1, {0.27f, 0.0f, 0.0f, 0.9f, 6.0f / 48.0f}, 0);
  }
  void TearDown() override {
    ks::DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    ks::Clear_Read_State(run.Read);
    run.Model.NPAR_REFINED = 0;
    run.Model.CODES_SPLIT = false;
    run.Model.NATM(1) = 0;
  }

  /// Makes the parameters of the table refined, numbers 1.. in order, codes split.
  void Refine() {
    run.Model.CODES_SPLIT = true;
    run.Model.NPAR_REFINED = static_cast<int>(Parameters().size());
    for (std::size_t n = 0; n < Parameters().size(); ++n) {
      for (const Tie& t : Parameters()[n].Ties) {
        run.Model.ATOM_PARAMS(t.Atom, t.Slot).Number = static_cast<int>(n) + 1;
        run.Model.ATOM_PARAMS(t.Atom, t.Slot).Code = t.Mult;
      }
      run.Lsq.NAMPAR(static_cast<int>(n) + 1).Set(Parameters()[n].Name);
    }
    ks::BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  }
  /// Moves parameter n (0-based) by t: every slot it ties by its multiplier times t.
  void Move(std::size_t n, float t) {
    for (const Tie& tie : Parameters()[n].Ties) run.Model.ATOM_PARAMS(tie.Atom, tie.Slot).Value += tie.Mult * t;
  }

  /// The calculated profile with the structure factors bound, and with `deriv` the
  /// derivative vectors of the points.
  std::vector<double> Profile(std::vector<std::vector<double>>* deriv = nullptr) {
    const int n = run.Reflections.NREF(1, Pat);
    ks::CW_Pattern_Type p = ks::Load_CW_Pattern(run, Pat);
    ks::CW_Context_Type ctx;
    ks::Prepare_CW_Context(p, ctx, run.Limits.MaxOVERL);
    ks::Cycle_Structure_Factors_Type sf;
    EXPECT_TRUE(ks::Load_Cycle_Structure_Factors(run, Pat, sf));
    ctx.Structure_Factor = [&sf](std::int32_t, std::int32_t r, std::int32_t ph, const std::array<float, 3>& h,
                                 float s2, std::span<float> d) { return ks::Cycle_Structure_Factor(sf, r, ph, h, s2, d); };
    for (int r = 1; r <= n; ++r) ks::Ycalc_CW(p, ctx, r);
    std::vector<double> yc(NPts + 1);
    if (deriv) deriv->assign(NPts + 1, {});
    for (int i = 1; i <= NPts; ++i) {
      yc[i] = ks::Deriv_CW(p, ctx, i, run.Patterns.TXV(i, Pat), 1, n);
      if (deriv) (*deriv)[i].assign(ctx.Shape.Deriv.begin(), ctx.Shape.Deriv.end());
    }
    return yc;
  }
};

TEST_F(StructureInProfile, DerivativesOfTheProfileMatchCentralDifferences) {
  Refine();
  std::vector<std::vector<double>> deriv;
  const std::vector<double> y0 = Profile(&deriv);
  double peak = 0.0;
  for (int i = 1; i <= NPts; ++i) peak = std::max(peak, y0[i]);
  ASSERT_GT(peak, 10.0);
  const std::array<float, 7> step = {1e-3f, 1e-2f, 1e-3f, 1e-4f, 1e-4f, 1e-3f, 1e-2f};
  for (std::size_t n = 0; n < Parameters().size(); ++n) {
    Move(n, step[n]);
    const std::vector<double> up = Profile();
    Move(n, -2.0f * step[n]);
    const std::vector<double> dn = Profile();
    Move(n, step[n]);
    double scale = 0.0, worst = 0.0;
    for (int i = 1; i <= NPts; ++i) {
      const double fd = (up[i] - dn[i]) / (2.0 * step[n]);
      scale = std::max(scale, std::fabs(fd));
      worst = std::max(worst, std::fabs(fd - deriv[i][n + 1]));
    }
    EXPECT_GT(scale, 0.0) << Parameters()[n].Name;
    EXPECT_LT(worst, 2e-2 * scale) << Parameters()[n].Name << ": largest derivative " << scale;
  }
}

TEST_F(StructureInProfile, IntensityDoesNotDependOnTheOriginOfTheGroup) {
  // P n -3 m with the origin on -43m (centre away from it) and on -3m: the same structure,
  // coordinates shifted by -1/4, gives the same |F|^2 at every reflection.
  const std::vector<std::array<float, 3>> sites = {{0.0f, 0.0f, 0.0f}, {0.13f, 0.13f, 0.13f}, {0.31f, 0.25f, 0.25f}};
  std::vector<float> f2[2];
  for (int setting = 0; setting < 2; ++setting) {
    Set_Group(1, setting == 0 ? "P 4n 2 3 -1n" : "-P 4bc 2bc 3");
    const float shift = setting == 0 ? 0.0f : -0.25f;
    for (int a = 1; a <= 3; ++a)
      for (int c = 0; c < 3; ++c) run.Model.ATOM_PARAMS(a, c + 1).Value = sites[a - 1][c] + shift;
    ks::Cycle_Structure_Factors_Type sf;
    ASSERT_TRUE(ks::Load_Cycle_Structure_Factors(run, Pat, sf));
    for (int r = 1; r <= run.Reflections.NREF(1, Pat); ++r) {
      const ks::Refl_Indices_Type c = ks::Refl_Indices(run.Reflections.IREFS(r, Pat));
      const std::array<float, 3> h{static_cast<float>(c.H), static_cast<float>(c.K), static_cast<float>(c.L)};
      const float s2 = (h[0] * h[0] + h[1] * h[1] + h[2] * h[2]) / 64.0f;
      f2[setting].push_back(ks::Cycle_Structure_Factor(sf, r, 1, h, s2, {}));
    }
  }
  ASSERT_EQ(f2[0].size(), f2[1].size());
  int nonzero = 0;
  for (std::size_t r = 0; r < f2[0].size(); ++r) {
    EXPECT_NEAR(f2[0][r], f2[1][r], 1e-4f * std::max(1.0f, f2[1][r])) << "reflection " << r + 1;
    nonzero += f2[1][r] > 1e-3f;
  }
  EXPECT_GT(nonzero, 5);
}

TEST_F(StructureInProfile, LaterPhaseTakesItsOwnAtomsAndParameterNumbers) {
  // Phase 2 repeats phase 1 with its atoms after phase 1's; its x(A2) is parameter 2,
  // phase 1's is parameter 1.
  run.Model.NPHASE = 2;
  run.Model.NATM(2) = 3;
  run.Model.Phase_Data_Set(2) = run.Model.Phase_Data_Set(1);
  for (int a = 1; a <= 3; ++a) {
    for (int q = 1; q <= ks::NAT_P; ++q) run.Model.ATOM_PARAMS(a + 3, q) = run.Model.ATOM_PARAMS(a, q);
    run.Model.Atom_Data_Set(a + 3) = run.Model.Atom_Data_Set(a);
    run.Model.Atom_Pattern_Items(a + 3, 1, Pat).I = run.Model.Atom_Pattern_Items(a, 1, Pat).I;
  }
  run.Model.CODES_SPLIT = true;
  run.Model.NPAR_REFINED = 2;
  for (int q : {A::X, A::Y, A::Z}) {
    run.Model.ATOM_PARAMS(2, q).Number = 1;
    run.Model.ATOM_PARAMS(5, q).Number = 2;
    run.Model.ATOM_PARAMS(2, q).Code = run.Model.ATOM_PARAMS(5, q).Code = 1.0f;
  }
  ks::Cycle_Structure_Factors_Type sf;
  ASSERT_TRUE(ks::Load_Cycle_Structure_Factors(run, Pat, sf));
  ASSERT_EQ(sf.Phases.size(), 3u);
  int moved = 0;
  for (int r = 1; r <= ks::test::Test_Run().Reflections.NREF(1, Pat); ++r) {
    const ks::Refl_Indices_Type c = ks::Refl_Indices(run.Reflections.IREFS(r, Pat));
    const std::array<float, 3> h{static_cast<float>(c.H), static_cast<float>(c.K), static_cast<float>(c.L)};
    const float s2 = (h[0] * h[0] + h[1] * h[1] + h[2] * h[2]) / 64.0f;
    std::vector<float> d1(3, 0.0f), d2(3, 0.0f);
    const float f1 = ks::Cycle_Structure_Factor(sf, r, 1, h, s2, d1);
    const float f2 = ks::Cycle_Structure_Factor(sf, r, 2, h, s2, d2);
    EXPECT_FLOAT_EQ(f2, f1) << r;
    EXPECT_EQ(d1[2], 0.0f);
    EXPECT_EQ(d2[1], 0.0f);
    EXPECT_FLOAT_EQ(d2[2], d1[1]) << r;
    moved += std::fabs(d1[1]) > 1e-3f * f1;
  }
  EXPECT_GT(moved, 5);
  // A phase outside the cycle's phases gives 0 and touches no derivative.
  std::vector<float> d(3, 0.0f);
  EXPECT_EQ(ks::Cycle_Structure_Factor(sf, 1, 3, {1, 1, 1}, 3.0f / 64.0f, d), 0.0f);
  EXPECT_EQ(d, std::vector<float>(3, 0.0f));
  run.Model.NATM(2) = 0;
}

TEST_F(StructureInProfile, CyclesRecoverPositionsAndDisplacements) {
  // The observed pattern: the profile of the known atoms on a flat background.
  run.Model.RUN_ITEMS.R_at = run.Model.RUN_ITEMS.R_an = run.Model.RUN_ITEMS.R_pr = run.Model.RUN_ITEMS.R_gl = 1.0f;
  run.Model.RUN_ITEMS.Eps = 0.05f;
  run.Model.RUN_ITEMS.LSQ_Switch = 1;
  run.Model.RUN_ITEMS.Sho = 1;
  ks::CODEFIL(run.Model, run.Main, 0) = "structure";
  ks::CODEFIL(run.Model, run.Main, 1) = "structure.dat";
  auto& it = run.Model.Pattern_Data_Set(Pat).Items;
  it.Bkpos = 30.0f;
  run.Model.GLOBAL_PARAMS(ks::Global_Slot::Background_First, Pat).Value = 10.0f;
  const std::vector<double> y = Profile();
  it.YMAX = 0.0f;
  for (int i = 1; i <= NPts; ++i) {
    run.Patterns.BK(i, Pat) = 10.0f;
    run.Patterns.Y(i, Pat) = static_cast<float>(y[i]) + 10.0f;
    run.Patterns.VAR(i, Pat) = std::max(run.Patterns.Y(i, Pat), 1.0f);
    it.YMAX = std::max(it.YMAX, run.Patterns.Y(i, Pat));
  }
  // Refined: x(A2), Biso(A1), x(A3), Biso(A3); perturbed start.
  run.Model.CODES_SPLIT = true;
  const std::array<Tie, 6> ties = {Tie{2, A::X, 1.0f}, Tie{2, A::Y, 1.0f}, Tie{2, A::Z, 1.0f},
                                   Tie{1, A::Biso, 1.0f}, Tie{3, A::X, 1.0f}, Tie{3, A::Biso, 1.0f}};
  const std::array<int, 6> number = {1, 1, 1, 2, 3, 4};
  const std::array<float, 4> known = {0.21f, 0.6f, 0.27f, 0.9f};
  const std::array<float, 4> start = {0.215f, 0.9f, 0.265f, 0.6f};
  const char* names[4] = {"X_A2", "Biso_A1", "X_A3", "Biso_A3"};
  run.Model.NPAR_REFINED = 4;
  for (std::size_t t = 0; t < ties.size(); ++t) {
    auto& s = run.Model.ATOM_PARAMS(ties[t].Atom, ties[t].Slot);
    s.Number = number[t];
    s.Code = 1.0f;
    s.Value = start[static_cast<std::size_t>(number[t] - 1)];
  }
  for (int k = 1; k <= 4; ++k) run.Lsq.NAMPAR(k).Set(names[k - 1]);
  ks::BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  run.Model.RUN_ITEMS.NCY = 30;
  std::int32_t result = -1;
  testing::internal::CaptureStdout();
  ks::ITER(run, result, run.Model.NPAR_REFINED);
  const std::string out = testing::internal::GetCapturedStdout();
  if (run.Read.PCR_Error && run.Read.PCR_Error_Text.find("not available in this build") != std::string::npos)
    GTEST_SKIP() << orvl::Trim_Text(run.Read.PCR_Error_Text);
  ASSERT_EQ(result, 0) << run.Read.PCR_Error_Text << out;
  const auto value = [&](int k) {
    for (std::size_t t = 0; t < ties.size(); ++t)
      if (number[t] == k) return run.Model.ATOM_PARAMS(ties[t].Atom, ties[t].Slot).Value;
    return 0.0f;
  };
  for (int k = 1; k <= 4; ++k) {
    // Noise-free data: the positions come back closely; the displacement of the atom of
    // weight 1/48 is the least determined, and the cycles stop on shifts below 0.05 esd.
    EXPECT_NEAR(value(k), known[k - 1], k == 1 || k == 3 ? 1e-3f : 0.05f) << names[k - 1];
    EXPECT_LT(std::fabs(value(k) - known[k - 1]), std::max(3.0f * run.Lsq.SVALX(k), 1e-4f)) << names[k - 1];
  }
  // The constrained site stays on its special position.
  EXPECT_EQ(run.Model.ATOM_PARAMS(2, A::X).Value, run.Model.ATOM_PARAMS(2, A::Z).Value);
}

}  // namespace
