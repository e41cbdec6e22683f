// A flipping-ratio refinement of a simple ferromagnet from its data file: the set-up reads
// the ratios, the integrated-intensity terms of the cycle build the normal equations from
// the calculated ratios and their derivatives, and a few Gauss-Newton cycles from a
// perturbed start bring the moment c0 and the <j2> coefficient c2 back to the values the
// data were made with (tools/form_factors/ferromagnet_flipping_ratios.py), within 3 esd.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/intensities/reflection_intensity_internal.hpp"
#include "refinement/form_factors/flipr.hpp"
#include "refinement/setup/reflection_sources.hpp"
#include "refinement/setup/tests/run_setup_fixture.hpp"
#include "refinement/structure_factors/structure_factor_entries.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks {
namespace {

constexpr float A = 2.87f;

class Ferromagnet_Refinement : public testing_support::Setup_Test {
 protected:
  void SetUp() override {
    Prepare(200, 100, 1);
    run.Limits.MaxPARAM = 2;
    ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    Phase_Data_Type& pd = run.Model.Phase_Data_Set(1);
    pd.Items = Phase_Items_Type{};
    pd.Items.Jbt = Kind_Of(10);
    orvl::Set_SpaceGroup("P m -3 m", pd.Space_Group);
    orvl::Set_Cell_Metrics({A, A, A}, {90.0f, 90.0f, 90.0f}, pd.Cell);
    Phase_Pattern_Items_Type& pp = run.Model.Phase_Pattern_Data(1, 1).Items;
    pp = Phase_Pattern_Items_Type{};
    pp.Irf = Reflection_List::Integrated;
    pp.Jtyp = ks::Data_Job::Neutrons;
    pp.Rmua = 1.0f;
    run.Reflections.NREF(1, 1) = run.Reflections.NREF_INT(1, 1) = 0;
    run.Reflections.INT_FILE_DATA(1, 1) = Int_File_Data_Type{};
    for (std::int32_t s = 1; s <= 60; ++s) run.Model.PHASE_PARAMS(1, s, 1) = {0.0f, 0.0f, 0};
    run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value = 1.0f;
    for (std::int32_t i = 0; i < 3; ++i) run.Model.PHASE_PARAMS(1, Phase_Slot::Cell + i, 1).Value = 1.0f / (A * A);
    run.Model.Pattern_Data_Set(1).Items.W_PAT = 1.0f;
    run.Model.Pattern_Data_Set(1).Items.PATTERN_REFINED = 1;
    run.Model.INTEGRATED_DATA(1) = true;
    // The magnetic atom: scattering length in slot 1, <j0> and <j2> in slot 2.
    run.Model.NATM(1) = 1;
    Atom_Data_Type& d = run.Model.Atom_Data_Set(1);
    d = Atom_Data_Type{};
    d.Label = "Fe1";
    d.Typ = "MPOL";
    d.Items.N_t = 4;
    for (std::int32_t q = 1; q <= NAT_P; ++q) run.Model.ATOM_PARAMS(1, q) = Param_Slot_Type{0.0f, 0.0f, 0};
    run.Model.ATOM_PARAMS(1, Atom_Slot::Biso).Value = 0.3f;
    run.Model.ATOM_PARAMS(1, Atom_Slot::Occ).Value = 1.0f / 48.0f;
    run.Model.ATOM_PARAMS(1, 19) = {1.6f, 1.0f, 1};  // c0, perturbed from 2.2
    run.Model.ATOM_PARAMS(1, 20) = {0.0f, 1.0f, 2};  // c2, perturbed from 0.35
    run.Model.Atom_Pattern_Items(1, 1, 1).I = -1;
    run.Model.Atom_Pattern_Items(1, 2, 1).I = -2;
    Species_Slots_Type& s = run.Structure_Factors.SPECIES_SLOTS(1);
    s = Species_Slots_Type{};
    s.NUM_SPECIES = 2;
    s.Fp(1) = 0.954f;
    const std::array<float, 14> jl{0.4f, 12.f, 0.5f, 4.f, 0.1f, 1.f, 0.0f, 1.5f, 9.f, 0.8f, 3.f, 0.2f, 1.f, 0.01f};
    std::copy(jl.begin(), jl.end(), s.Coef(2).begin());
    run.Model.NPAR_REFINED = 2;
    run.Model.RUN_ITEMS.Cry = Run_Job::Profile;
    intensity_detail::Intensity_Routines(run.Intensities) = intensity_detail::Built_In_Intensity_Routines();
    CODEFIL(run.Model, run.Main, 1) = (dir / "data").string();
    DATA_FILE_EXT(run.Model, run.Main, 1) = ".int";
    std::filesystem::copy_file(std::string(ORVL_TEST_DATA) + "/ferromagnet.int", dir / "data.int");
    Open_Listing();
  }
  void TearDown() override {
    run.Model.NATM(1) = 0;
    run.Model.Atom_Data_Set(1) = Atom_Data_Type{};
    run.Model.Atom_Pattern_Items(1, 1, 1).I = run.Model.Atom_Pattern_Items(1, 2, 1).I = 0;
    run.Structure_Factors.SPECIES_SLOTS(1) = Species_Slots_Type{};
    run.Model.Phase_Data_Set(1).Items = Phase_Items_Type{};
    run.Model.Phase_Pattern_Data(1, 1).Items = Phase_Pattern_Items_Type{};
    run.Reflections.NREF_INT(1, 1) = 0;
    run.Model.INTEGRATED_DATA(1) = false;
    run.Model.NPAR_REFINED = 0;
    run.Model.RUN_ITEMS.Polarp = run.Model.RUN_ITEMS.Polarm = 0.0f;
    Setup_Test::TearDown();
  }
};

TEST_F(Ferromagnet_Refinement, RecoversTheMomentAndTheJ2CoefficientWithinThreeEsd) {
  READ_INTEGRATED_INTENSITIES(run, 1, 1);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  const std::int32_t n_obs = run.Reflections.NREF_INT(1, 1);
  ASSERT_EQ(n_obs, 48);
  std::array<double, 2> esd{};
  double chi2 = 0.0;
  for (int cycle = 0; cycle < 8; ++cycle) {
    for (std::int32_t i = 1; i <= 2; ++i) {
      run.Lsq.VX(i) = 0.0f;
      for (std::int32_t j = 1; j <= 2; ++j) run.Lsq.RJAC(i, j) = 0.0f;
    }
    Clear_Intensities_Error(run.Intensities);
    CALC_INT_INTENS(run, 1, 2);
    ASSERT_FALSE(run.Intensities.Intensities_Error) << run.Intensities.Intensities_Error_Text;
    const double a = run.Lsq.RJAC(1, 1), b = run.Lsq.RJAC(1, 2), c = run.Lsq.RJAC(2, 2);
    const double det = a * c - b * b;
    ASSERT_GT(det, 0.0);
    const double v1 = run.Lsq.VX(1), v2 = run.Lsq.VX(2);
    run.Model.ATOM_PARAMS(1, 19).Value += static_cast<float>((c * v1 - b * v2) / det);
    run.Model.ATOM_PARAMS(1, 20).Value += static_cast<float>((a * v2 - b * v1) / det);
    chi2 = 0.0;
    const std::int32_t top = run.Limits.MaxREFLX;
    for (std::int32_t r = top; r > top - n_obs; --r) {
      const double d = (run.Reflections.FOBS(r, 1) - run.Reflections.FF(r, 1)) / run.Reflections.SIGM(r, 1);
      chi2 += d * d;
    }
    const double gof = chi2 / (n_obs - 2);
    esd = {std::sqrt(c / det * gof), std::sqrt(a / det * gof)};
  }
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/ferromagnet_true.txt");
  std::string line;
  std::getline(in, line);
  double c0 = 0, c2 = 0;
  in >> c0 >> c2;
  const double got0 = run.Model.ATOM_PARAMS(1, 19).Value, got2 = run.Model.ATOM_PARAMS(1, 20).Value;
  EXPECT_LT(std::fabs(got0 - c0), 3.0 * esd[0]) << got0 << " +- " << esd[0];
  EXPECT_LT(std::fabs(got2 - c2), 3.0 * esd[1]) << got2 << " +- " << esd[1];
  // Both are determined: 2.195(8) and 0.355(19) with these data.
  EXPECT_LT(esd[0], 0.05);
  EXPECT_LT(esd[1], 0.1);
  EXPECT_LT(chi2 / (n_obs - 2), 2.0);  // the noise the data were made with, no more
  // The stored factors of the last pass: FN w b and FM in Bohr magnetons of the refined model.
  const std::int32_t r = run.Limits.MaxREFLX;
  EXPECT_GT(run.Profile_Work.GGI(r, 1), 0.0f);
  EXPECT_GT(run.Reflections.ASFA(r, 1), 0.0f);
}

// What the run's flipping ratios refuse: a model atom without its local frame, a species
// beyond the table; and a given nuclear structure factor replaces the sum.
TEST_F(Ferromagnet_Refinement, RunRecordRefusesWhatItCannotComputeAndTakesAGivenNuclearFactor) {
  READ_INTEGRATED_INTENSITIES(run, 1, 1);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  const std::int32_t r = run.Limits.MaxREFLX;
  const auto ratio = [&] {
    Clear_Structure_Factor_Error(run.Structure_Factors);
    using namespace intensity_detail;
    const Reflection_Geometry_Type x = Reflection_Geometry(run.Model, run.Reflections, 1, r, 1, Phase_Metric(run.Model, 1, 1));
    float R = 0.0f;
    FLIPR(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Structure_Factors, Reflection_Call(run.Model, 1, r, 1, x.Hkl, x.H, x.S2), R);
    return R;
  };
  const float R = ratio();
  EXPECT_FALSE(run.Structure_Factors.Structure_Factor_Error);
  EXPECT_GT(R, 1.0f);
  const struct {
    const char* Typ;
    std::int32_t Species;
    const char* Text;
  } cases[] = {{"DIPO", -1, "atom Fe1 in pattern 1 names no local-frame record"},
               {"MPOL", -3, "scattering species 3 of atom Fe1"}};
  for (const auto& c : cases) {
    run.Model.Atom_Data_Set(1).Typ = c.Typ;
    run.Model.Atom_Pattern_Items(1, 1, 1).I = c.Species;
    EXPECT_EQ(ratio(), 0.0f) << c.Typ;
    EXPECT_TRUE(run.Structure_Factors.Structure_Factor_Error) << c.Typ;
    EXPECT_NE(run.Structure_Factors.Structure_Factor_Error_Text.find(c.Text), std::string::npos)
        << run.Structure_Factors.Structure_Factor_Error_Text;
  }
  // With the frame record it names, the orbital atom gives a ratio.
  run.Model.Atom_Data_Set(1).Typ = "DIPO";
  run.Model.Atom_Pattern_Items(1, 1, 1).I = -1;
  run.Model.RUN_ITEMS.N_Frames = 1;
  run.Model.RUN_ITEMS.Frames[0] = Multipole_Frame_Type{};
  run.Model.RUN_ITEMS.Frames[0].Axis = {0.0f, 0.0f, 1.0f};
  run.Model.Atom_Data_Set(1).Items.Spc = 1;
  EXPECT_GT(ratio(), 0.0f);
  EXPECT_FALSE(run.Structure_Factors.Structure_Factor_Error) << run.Structure_Factors.Structure_Factor_Error_Text;
  run.Model.Atom_Data_Set(1).Items.Spc = 0;
  run.Model.Atom_Data_Set(1).Typ = "MPOL";
  run.Model.Atom_Pattern_Items(1, 1, 1).I = -1;
  // FN given with the ratios: twice the summed one halves the magnetic effect on R - 1 nearly.
  const float fn = run.Profile_Work.GGI(r, 1) / 2.0f;  // fO = Cen / norm = 2
  run.Reflections.NUCLEAR_SF = 1;
  run.Reflections.REFS(r, 5, 1) = 2.0f * fn;
  run.Reflections.REFS(r, 6, 1) = 0.0f;
  const float R2 = ratio();
  run.Reflections.NUCLEAR_SF = 0;
  EXPECT_FLOAT_EQ(run.Profile_Work.GGI(r, 1), 4.0f * fn);
  EXPECT_LT(R2, R);
  EXPECT_GT(R2, 1.0f);
}

// A shaped object beside the magnetic atom: its nuclear factor is its shape amplitude, which
// holds its species' scattering length (a sphere of radius R and scale P at the origin:
// f P sin(QR)/(QR) for every operator), with no magnetic part.
TEST_F(Ferromagnet_Refinement, ShapedObjectGivesItsAmplitudeToTheNuclearFactor) {
  READ_INTEGRATED_INTENSITIES(run, 1, 1);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  run.Model.NATM(1) = 2;
  Atom_Data_Type& d = run.Model.Atom_Data_Set(2);
  d = Atom_Data_Type{};
  d.Label = "Sph";
  d.Typ = "SPHS";
  for (std::int32_t q = 1; q <= NAT_P; ++q) run.Model.ATOM_PARAMS(2, q) = run.Model.ATOM_PARAMS(1, q);
  for (std::int32_t q = 1; q <= NAT_P; ++q) run.Model.ATOM_PARAMS(2, q).Number = 0;
  run.Model.Atom_Pattern_Items(2, 1, 1).I = -1;  // an object of species 1 (b = 0.954)
  run.Model.Atom_Pattern_Items(2, 2, 1).I = 0;
  const std::int32_t r = run.Limits.MaxREFLX;  // (1 0 0)
  const auto nuclear = [&](float radius, float scale) {
    run.Model.ATOM_PARAMS(2, Atom_Slot::Object_Shape).Value = radius;
    run.Model.ATOM_PARAMS(2, Atom_Slot::Object_Shape + 1).Value = scale;
    Clear_Structure_Factor_Error(run.Structure_Factors);
    using namespace intensity_detail;
    const Reflection_Geometry_Type x = Reflection_Geometry(run.Model, run.Reflections, 1, r, 1, Phase_Metric(run.Model, 1, 1));
    float R = 0.0f;
    FLIPR(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Structure_Factors, Reflection_Call(run.Model, 1, r, 1, x.Hkl, x.H, x.S2), R);
    EXPECT_FALSE(run.Structure_Factors.Structure_Factor_Error) << run.Structure_Factors.Structure_Factor_Error_Text;
    return std::pair{run.Profile_Work.GGI(r, 1), run.Reflections.ASFA(r, 1)};
  };
  const auto [fn0, fm0] = nuclear(0.0f, 0.0f);
  const double QR = 4.0 * 3.14159265358979 * std::sqrt(1.0 / (4.0 * A * A)) * 1.5;
  for (const auto& [radius, scale, amplitude] :
       {std::tuple{0.0f, 0.5f, 0.5}, std::tuple{1.5f, 0.5f, 0.5 * std::sin(QR) / QR}}) {
    SCOPED_TRACE(radius);
    const auto [fn, fm] = nuclear(radius, scale);
    EXPECT_NEAR(fn / fn0, 1.0 + amplitude, 1e-5);
    EXPECT_FLOAT_EQ(fm, fm0);
  }
  run.Model.NATM(1) = 1;
  run.Model.Atom_Data_Set(2) = Atom_Data_Type{};
  run.Model.Atom_Pattern_Items(2, 1, 1).I = 0;
}

}  // namespace
}  // namespace ks
