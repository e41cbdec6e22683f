// The intensity of one integrated-intensity reflection: the routine chosen by the phase's
// kind, the sums over magnetic domains and chiralities with their derivatives, the magnetic
// part kept in BK, and the refusal of routines that are not built.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/intensities/laue_intensities.hpp"
#include "refinement/intensities/reflection_intensity.hpp"
#include "refinement/intensities/reflection_intensity_internal.hpp"
#include "refinement/intensities/tests/intensity_fixture.hpp"

namespace {

using namespace ks;
using ks::intensity_detail::Intensity_Routines;

// Fake routines: the magnetic intensity tells which domain, chirality and translation it was
// asked for; the nuclear one is a constant. They count their calls and keep the mode.
int Crystal_Calls = 0;
char Last_Mode = ' ';
std::int32_t Last_Kvec = -1;
float Fake_Magnetic(const Magnetic_Domain_Call_Type& d) {
  Last_Mode = d.Mode;
  Last_Kvec = d.Kvec;
  float v = d.Rotation ? 10.0f * static_cast<float>((*d.Rotation)[0][0]) : 3.0f;
  if (d.Opposite_Chirality) v += 5.0f;
  if (d.Translation) v += 100.0f;
  return v;
}
void Fake_Mag(const Sf_Records_Type&, const Sf_Reflection_Call_Type&, const Magnetic_Domain_Call_Type& d, float& r) { r = Fake_Magnetic(d); }
void Fake_Basis(const Sf_Records_Type&, const Sf_Reflection_Call_Type&, const Magnetic_Domain_Call_Type& d, float& r) {
  r = 1000.0f + Fake_Magnetic(d);
}
void Fake_Cryst(const Sf_Records_Type&, const Sf_Reflection_Call_Type& c, float& r) {
  ++Crystal_Calls;
  r = 7.0f + static_cast<float>(c.Hkl[0]);
}
void Fake_Two(const Sf_Records_Type&, const Sf_Reflection_Call_Type&, const Magnetic_Domain_Call_Type& d, float& n, float& m) {
  n = 2.0f;
  m = Fake_Magnetic(d);
}
void Fake_Superspace(const Sf_Records_Type&, const Sf_Reflection_Call_Type&, float& n, float& m) {
  n = 4.0f;
  m = 1.5f;
}

void Fake_Modes(const Sf_Records_Type&, const Sf_Reflection_Call_Type&, float& r) { r = 40.0f; }
void Fake_Flipr(const Sf_Records_Type&, const Sf_Reflection_Call_Type&, float& r) { r = 0.5f; }

class ReflectionIntensity : public intensity_test::Intensity_Store {
 protected:
  void SetUp() override {
    Intensity_Store::SetUp();
    run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(0);
    for (auto& m : run.Model.MAGDOM_PARAMS.Elements) m = Magdom_Record_Type{};
    auto& rt = Intensity_Routines(run.Intensities);
    rt.Cryst = Fake_Cryst;
    rt.Mag = Fake_Mag;
    rt.Mag_Basis = Fake_Basis;
    rt.Cryst_Mag = Fake_Two;
    rt.Mag_Modes = Fake_Two;
    rt.Superspace = Fake_Superspace;
    rt.Modes = Fake_Modes;
    rt.Flipr = Fake_Flipr;
    Crystal_Calls = 0;
  }
  Phase_Items_Type& Phase() { return run.Model.Phase_Data_Set(1).Items; }
  /// A domain set of n domains with rotations diag(i, 1, 1) and the given populations.
  Magdom_Record_Type& Domains(int n) {
    Phase().Magdom_Set = 1;
    Magdom_Record_Type& d = run.Model.MAGDOM_PARAMS(1);
    d.N_Domains = n;
    for (int i = 0; i < n; ++i) d.Rotation[static_cast<std::size_t>(i)] = {{{i + 1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    return d;
  }
  float Intensity(std::int32_t r = 5, std::array<std::int32_t, 3> hkl = {1, 0, 0}) {
    for (auto& v : run.Lsq.DERIV.Elements()) v = 0.0f;
    float I = -99.0f;
    const std::array<float, 3> H{static_cast<float>(hkl[0]), static_cast<float>(hkl[1]), static_cast<float>(hkl[2])};
    CALC_REFL_INTENS(run, 1, r, 1, 1, 0, 0, 1, hkl, H, 0.1f, I);
    return I;
  }
  float Magnetic_Part(std::int32_t r = 5) { return run.Patterns.BK(run.Limits.MaxPOINT - run.Limits.MaxREFLX + r, 1); }
  /// The Laue dispatch of reflection 5 (indices 1 0 0) with propagation-vector number kv.
  float Laue(std::int32_t kv) {
    for (auto& v : run.Lsq.DERIV.Elements()) v = 0.0f;
    float I = -99.0f;
    LAUE_REFLECTION_F2(run, 1, 5, 1, 1, 0, 0, 1, {1, 0, 0}, {1.0f, 0.0f, 0.0f}, 0.1f, I, kv);
    return I;
  }
};

TEST_F(ReflectionIntensity, LaueReflectionsAreSatellitesByTheirVectorAndAlwaysHaveANuclearPart) {
  Phase().Jbt = Kind_Of(10);
  Phase().Ireps = 1;
  run.Reflections.INT_FILE_DATA(1, 1).Itypdata = 2;  // no flipping ratios in Laue patterns
  Phase().Isy = Symmetry_Input::Magnetic_Group;                   // nor the combined nuclear and magnetic list
  run.Reflections.ICOD(5, 1) = 0;
  run.Patterns.IWW(5, 1) = 0;
  run.Reflections.IHKL(5, 1) = 1;  // the entry's own vector number is not what decides
  EXPECT_FLOAT_EQ(Laue(0), 8.0f + 3.0f);
  EXPECT_EQ(Crystal_Calls, 1);
  EXPECT_FLOAT_EQ(Magnetic_Part(), 3.0f);
  EXPECT_EQ(Last_Kvec, 0);
  run.Reflections.IHKL(5, 1) = 0;
  Crystal_Calls = 0;
  run.Patterns.BK(run.Limits.MaxPOINT - run.Limits.MaxREFLX + 5, 1) = 0.0f;
  Domains(2).Population[0] = {0.5f, 0.5f};
  EXPECT_FLOAT_EQ(Laue(2), 0.5f * 10 + 0.5f * 20);
  EXPECT_EQ(Crystal_Calls, 0);
  EXPECT_EQ(Last_Kvec, 2);
  EXPECT_FLOAT_EQ(Magnetic_Part(), 15.0f);
  // Magnetic modes: the symmetry-mode routine alone, nothing kept in BK.
  Phase().Jbt = Kind_Of(-6);
  run.Patterns.BK(run.Limits.MaxPOINT - run.Limits.MaxREFLX + 5, 1) = -1.0f;
  EXPECT_FLOAT_EQ(Laue(0), 40.0f);
  EXPECT_EQ(Magnetic_Part(), -1.0f);
  // The monochromatic dispatch keeps its flipping-ratio branch.
  Phase().Jbt = Kind_Of(10);
  EXPECT_FLOAT_EQ(Intensity(), 0.5f);
}

TEST_F(ReflectionIntensity, DomainsAreWeightedByPopulationsAgainstTheLastDomain) {
  Phase().Jbt = Kind_Of(1);
  Magdom_Record_Type& d = Domains(3);
  d.Population[0] = {0.5f, 0.3f, 0.2f};
  d.Number[0] = {1.0f, 2.0f, 0.0f};
  // I1 = 10, I2 = 20, I3 = 30.
  const float I = Intensity();
  EXPECT_FLOAT_EQ(I, 0.5f * 10 + 0.3f * 20 + 0.2f * 30);
  EXPECT_FLOAT_EQ(Magnetic_Part(), I);
  EXPECT_FLOAT_EQ(run.Lsq.DERIV(1), 10.0f - 30.0f);
  EXPECT_FLOAT_EQ(run.Lsq.DERIV(2), 20.0f - 30.0f);
  EXPECT_EQ(Last_Mode, 'N');
  // The mode switch passes T; domains with translations pass them.
  d.Twin = true;
  d.Crystallographic = true;
  EXPECT_FLOAT_EQ(Intensity(), 0.5f * 110 + 0.3f * 120 + 0.2f * 130);
  EXPECT_EQ(Last_Mode, 'T');
}

TEST_F(ReflectionIntensity, ChiralDomainsTakeTheSecondChiralityOfTheLastDomainAsReference) {
  Phase().Jbt = Kind_Of(-1);
  Magdom_Record_Type& d = Domains(2);
  d.Chiral = true;
  d.Population[0] = {0.4f, 0.1f};
  d.Population[1] = {0.3f, 0.2f};
  d.Number[0] = {1.0f, 2.0f};
  d.Number[1] = {3.0f, 4.0f};
  // I = 10, 20; I' = 15, 25.
  EXPECT_FLOAT_EQ(Intensity(), 0.4f * 10 + 0.1f * 20 + 0.3f * 15 + 0.2f * 25);
  EXPECT_FLOAT_EQ(run.Lsq.DERIV(1), 10.0f - 25.0f);
  EXPECT_FLOAT_EQ(run.Lsq.DERIV(2), 20.0f - 25.0f);
  EXPECT_FLOAT_EQ(run.Lsq.DERIV(3), 15.0f - 25.0f);
  EXPECT_FLOAT_EQ(run.Lsq.DERIV(4), 0.0f);
  // One domain without chirality: its population is the dependent one.
  Magdom_Record_Type& one = Domains(1);
  one.Chiral = false;
  one.Number[0][0] = 1.0f;
  Intensity();
  EXPECT_FLOAT_EQ(run.Lsq.DERIV(1), 0.0f);
}

TEST_F(ReflectionIntensity, ChiralFractionMixesTheTwoChiralities) {
  Phase().Jbt = Kind_Of(1);
  // The reader marks a phase whose chiral fractions it read (test_chiral_helix.cpp reads them
  // from a control file).
  run.Model.Phase_Data_Set(1).Chiral = true;
  run.Model.PHASE_PARAMS(1, Phase_Slot::Shift2, 1) = {0.25f, 1.0f, 6};
  // Ia = 3, Ib = 8.
  EXPECT_FLOAT_EQ(Intensity(), 0.25f * 8 + 0.75f * 3);
  EXPECT_FLOAT_EQ(run.Lsq.DERIV(6), 8.0f - 3.0f);
  // The same in a calculation run and in the cost of a search.
  char mode = 'N';
  std::vector<float> domains;
  const Sf_Reflection_Call_Type c{1, 5, 1, 1, 0, 0, 1, {1, 0, 0}, {1.0f, 0.0f, 0.0f}, 0.1f};
  Intensity_Routines(run.Intensities).Mag_ND = Fake_Mag;
  for (const intensity_detail::Intensity_Use use : {intensity_detail::Intensity_Use::Simulation, intensity_detail::Intensity_Use::Search}) {
    intensity_detail::Intensity_Request_Type q;
    q.Use = use;
    EXPECT_FLOAT_EQ(intensity_detail::Kind_Intensity(Sf_Records_Of(run), run.Intensities, c, q, mode, domains).I, 0.25f * 8 + 0.75f * 3);
  }
  // Without chiral fractions, one call; basis functions (Isy = -2) choose the other routine.
  run.Model.Phase_Data_Set(1).Chiral = false;
  EXPECT_FLOAT_EQ(Intensity(), 3.0f);
  Phase().Isy = Symmetry_Input::Basis_Functions;
  EXPECT_FLOAT_EQ(Intensity(), 1003.0f);
}

// A routine that also leaves a structural derivative, 2 I at parameter 7, to follow the
// derivatives through the sums: each call's derivatives must be weighted as its intensity.
void Fake_Mag_Derivative(const Sf_Records_Type& r, const Sf_Reflection_Call_Type&, const Magnetic_Domain_Call_Type& d,
                         float& x) {
  x = Fake_Magnetic(d);
  r.Lsq.DERIV(7) += 2.0f * x;
}

TEST_F(ReflectionIntensity, StructuralDerivativesAreWeightedAsTheIntensitiesOfDomainsAndChiralities) {
  run.Model.NPAR_REFINED = 8;
  Phase().Jbt = Kind_Of(1);
  Intensity_Routines(run.Intensities).Mag = Fake_Mag_Derivative;
  // Three domains: I = 10, 20, 30.
  Magdom_Record_Type& d = Domains(3);
  d.Population[0] = {0.5f, 0.3f, 0.2f};
  EXPECT_FLOAT_EQ(Intensity(), 0.5f * 10 + 0.3f * 20 + 0.2f * 30);
  EXPECT_FLOAT_EQ(run.Lsq.DERIV(7), 2.0f * (0.5f * 10 + 0.3f * 20 + 0.2f * 30));
  // With chiralities: I = 10, 20; I' = 15, 25.
  Magdom_Record_Type& two = Domains(2);
  two.Chiral = true;
  two.Population[0] = {0.4f, 0.1f};
  two.Population[1] = {0.3f, 0.2f};
  const float I = Intensity();
  EXPECT_FLOAT_EQ(I, 0.4f * 10 + 0.1f * 20 + 0.3f * 15 + 0.2f * 25);
  EXPECT_FLOAT_EQ(run.Lsq.DERIV(7), 2.0f * I);
  // No domain set, the chiral fraction f = 0.25 of the opposite chirality: Ia = 3, Ib = 8.
  Phase().Magdom_Set = 0;
  run.Model.Phase_Data_Set(1).Chiral = true;
  run.Model.PHASE_PARAMS(1, Phase_Slot::Shift2, 1) = {0.25f, 0.0f, 0};
  EXPECT_FLOAT_EQ(Intensity(), 0.25f * 8 + 0.75f * 3);
  EXPECT_FLOAT_EQ(run.Lsq.DERIV(7), 2.0f * (0.25f * 8 + 0.75f * 3));
  // A nuclear-and-magnetic phase at a fundamental reflection of a k = 0 structure: the
  // magnetic part by the populations.
  run.Model.Phase_Data_Set(1).Chiral = false;
  Phase().Jbt = Kind_Of(10);
  Phase().Ireps = 1;
  run.Reflections.ICOD(5, 1) = 0;
  run.Patterns.IWW(5, 1) = 0;
  Domains(2).Population[0] = {0.6f, 0.4f};
  EXPECT_FLOAT_EQ(Intensity(), 0.6f * 10 + 0.4f * 20);
  EXPECT_FLOAT_EQ(run.Lsq.DERIV(7), 2.0f * (0.6f * 10 + 0.4f * 20));
}

TEST_F(ReflectionIntensity, CrystalAndMagneticPhaseByReflectionKind) {
  Phase().Jbt = Kind_Of(10);
  Phase().Ireps = 1;
  // A fundamental reflection with neither a code nor a partner has no nuclear part.
  run.Reflections.ICOD(5, 1) = 0;
  run.Patterns.IWW(5, 1) = 0;
  EXPECT_FLOAT_EQ(Intensity(), 3.0f);
  EXPECT_EQ(Crystal_Calls, 0);
  run.Reflections.ICOD(5, 1) = 1;
  EXPECT_FLOAT_EQ(Intensity(), 8.0f + 3.0f);
  EXPECT_FLOAT_EQ(Magnetic_Part(), 3.0f);
  // With propagation vectors, no magnetic part at fundamentals.
  Phase().Nvk = 1;
  EXPECT_FLOAT_EQ(Intensity(), 8.0f);
  // A satellite has the magnetic part only.
  run.Reflections.IHKL(5, 1) = 1;
  Crystal_Calls = 0;
  EXPECT_FLOAT_EQ(Intensity(), 3.0f);
  EXPECT_EQ(Crystal_Calls, 0);
  // Nuclear and magnetic atoms in one list (Isy = 2), per domain without derivatives.
  Phase().Isy = Symmetry_Input::Magnetic_Group;
  Magdom_Record_Type& d = Domains(2);
  d.Population[0] = {0.6f, 0.4f};
  d.Number[0] = {1.0f, 0.0f};
  EXPECT_FLOAT_EQ(Intensity(), 2.0f + 0.6f * 10 + 0.4f * 20);
  EXPECT_FLOAT_EQ(run.Lsq.DERIV(1), 0.0f);
}

TEST_F(ReflectionIntensity, SuperspaceAndMagneticModesKeepTheirMagneticPart) {
  Phase().Jbt = Kind_Of(-7);
  EXPECT_FLOAT_EQ(Intensity(), 5.5f);
  EXPECT_FLOAT_EQ(Magnetic_Part(), 1.5f);
  Phase().Jbt = Kind_Of(-6);
  Magdom_Record_Type& d = Domains(2);
  d.Chiral = true;  // -6 uses one population per domain
  d.Population[0] = {0.7f, 0.3f};
  d.Number[0] = {2.0f, 0.0f};
  EXPECT_FLOAT_EQ(Intensity(), 2.0f + 0.7f * 10 + 0.3f * 20);
  EXPECT_FLOAT_EQ(run.Lsq.DERIV(2), 10.0f - 20.0f);
  EXPECT_FLOAT_EQ(Magnetic_Part(), 0.7f * 10 + 0.3f * 20);
}

TEST_F(ReflectionIntensity, KindsWithoutARoutineGiveNothingNotThePreviousValue) {
  Phase().Jbt = Kind_Of(0);
  EXPECT_FLOAT_EQ(Intensity(5, {2, 0, 0}), 9.0f);
  for (std::int32_t jbt : {2, -2, 3, -4, 8, 9}) {
    Phase().Jbt = Kind_Of(jbt);
    EXPECT_EQ(Intensity(6), 0.0f) << jbt;
  }
  EXPECT_FALSE(run.Intensities.Intensities_Error);
}

TEST_F(ReflectionIntensity, RoutinesNotInThisBuildRefuse) {
  // Every kind has its structure factor today: a routine that refuses stands in for one that
  // is not built, and its refusal becomes the error of the intensities.
  Intensity_Routines(run.Intensities) = intensity_detail::Built_In_Intensity_Routines();
  Intensity_Routines(run.Intensities).Mag_Modes = [](const Sf_Records_Type& r, const Sf_Reflection_Call_Type&, const Magnetic_Domain_Call_Type&,
                                         float& n, float& m) {
    n = m = 0.0f;
    r.Structure_Factors.Structure_Factor_Error = true;
    r.Structure_Factors.Structure_Factor_Error_Text = " Magnetic symmetry-mode structure factors are not available in this build";
  };
  for (std::int32_t jbt : {-6}) {
    Phase().Jbt = Kind_Of(jbt);
    Clear_Intensities_Error(run.Intensities);
    EXPECT_EQ(Intensity(), 0.0f) << jbt;
    EXPECT_TRUE(run.Intensities.Intensities_Error) << jbt;
    EXPECT_NE(run.Intensities.Intensities_Error_Text.find("not available in this build"), std::string::npos) << jbt;
    EXPECT_FALSE(run.Structure_Factors.Structure_Factor_Error);
  }
  Intensity_Routines(run.Intensities) = intensity_detail::Built_In_Intensity_Routines();
  // Magnetic, symmetry-mode (nuclear and magnetic), rigid-body and superspace structure factors are built: a phase
  // without atoms has no intensity.
  for (std::int32_t jbt : {1, -1, 5, 6, -6, 4, 7}) {
    Phase().Jbt = Kind_Of(jbt);
    Clear_Intensities_Error(run.Intensities);
    EXPECT_EQ(Intensity(), 0.0f) << jbt;
    EXPECT_FALSE(run.Intensities.Intensities_Error) << jbt << run.Intensities.Intensities_Error_Text;
  }
  // Flipping ratios are built: a phase without atoms has the ratio 1.
  Phase().Jbt = Kind_Of(10);
  run.Reflections.INT_FILE_DATA(1, 1).Itypdata = 2;
  Clear_Intensities_Error(run.Intensities);
  EXPECT_EQ(Intensity(), 1.0f);
  EXPECT_FALSE(run.Structure_Factors.Structure_Factor_Error) << run.Structure_Factors.Structure_Factor_Error_Text;
}

TEST_F(ReflectionIntensity, DomainLineIsWrittenInTheFirstCycle) {
  const auto path = std::filesystem::temp_directory_path() / "ks_test_mdom.hkl";
  ASSERT_EQ(orvl::Open_Unit(Magnetic_Domain_Unit, path.string(), orvl::Unit_Status::Replace,
                            orvl::Unit_Action::Write), 0);
  Phase().Jbt = Kind_Of(1);
  Magdom_Record_Type& d = Domains(2);
  d.Population[0] = {0.5f, 0.5f};
  run.Model.Pattern_Data_Set(1).Items.Hkl = Reflection_File::Domain_Contributions;
  run.Cycle.CURRENT_CYCLE = 1;
  Intensity(5, {1, 2, 3});
  run.Cycle.CURRENT_CYCLE = 2;
  Intensity(5, {1, 2, 3});
  run.Cycle.CURRENT_CYCLE = 0;
  ASSERT_EQ(orvl::Close_Unit(Magnetic_Domain_Unit), 0);
  std::ifstream in(path);
  std::string line, extra;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "   1.00   2.00   3.00   15.0000   10.0000   20.0000");
  EXPECT_FALSE(std::getline(in, extra));
  std::filesystem::remove(path);
}

}  // namespace
