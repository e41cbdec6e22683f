// A small Laue data set in the store for the tests of the Laue routines: one pattern of
// Uni 10, one phase, reflection arrays of a few entries, the correction list and the
// incident-spectrum items of the pattern set to neutral values.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/laue_lists.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/intensities/tests/two_atom_crystal.hpp"
#include "refinement/main/job_stages.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace laue_test {

using namespace ks;

// Also fixes MaxPOINT at 800, and bounds the slot w that Observation may be given.
inline constexpr std::int32_t Max_Reflections = 400;
// Used both as the array limit MaxPARAM and as the number of refined parameters, so derivative
// arrays sized by the limit have room for each refined parameter.
inline constexpr std::int32_t N_Params = 20;

// Packs the indices as base-256 digits shifted by 128, which holds negative indices down to -128
// and positive ones up to 127. (-1, 2, 0) gives 127 * 65536 + 130 * 256 + 128 = 8356480.
inline std::int32_t Packed(std::int32_t h, std::int32_t k, std::int32_t l) {
  return (h + 128) * 65536 + (k + 128) * 256 + (l + 128);
}

// SetUp leaves a pattern and a phase with no stored reflections, no unique list and no spectrum
// points. A test adds what it needs through Crystal_Phase, Unique_List and Observation, which
// write to the same shared run record as the member run. TearDown releases the lists and zeroes
// their counts, so the next test starts without them.
class Laue_Store : public ::testing::Test {
 protected:
  ks::Run_Type& run = ks::test::Test_Run();

  void SetUp() override {
    // The limits and counts have to be in place before ALLOCATE_WORK_ARRAYS, which receives them.
    run.Limits.MaxREFLX = Max_Reflections;
    run.Limits.MaxPOINT = 2 * Max_Reflections;
    run.Limits.MaxPARAM = N_Params;
    run.Limits.MaxOVERL = 4;
    run.Model.NPATTERNS = 1;
    run.Model.NPHASE = 1;
    ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    run.Model.RUN_ITEMS.Cry = Run_Job::Integrated;
    run.Model.NPAR_REFINED = N_Params;
    run.Main.EXTINCTION_WARNING = false;
    run.Main.EXTINCTION_WARNING_TEXT.clear();
    Clear_Intensities_Error(run.Intensities);
    // The whole pattern entry is reset first, so the items set below are the only ones that differ
    // from their defaults.
    run.Model.Pattern_Data_Set(1) = Pattern_Data_Type{};
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    it.Uni = X_Unit::Laue;
    it.W_PAT = 1.0f;
    it.PATTERN_REFINED = 1;
    it.Lambda_min = 0.8f;
    it.Lambda_max = 3.2f;
    // The normalisation wavelength lies inside the accepted band, at its middle: (0.8 + 3.2) / 2 =
    // 2.0.
    it.Lambda_norm = 2.0f;
    for (std::int32_t s = 1; s <= NGL; ++s) run.Model.GLOBAL_PARAMS(s, 1) = {0.0f, 0.0f, 0};
    run.Model.Phase_Data_Set(1) = Phase_Data_Type{};
    run.Model.Phase_Pattern_Data(1, 1) = Phase_Pattern_Type{};
    auto& pp = run.Model.Phase_Pattern_Data(1, 1).Items;
    pp.Irf = Reflection_List::Integrated;
    pp.Contribution = 1;
    pp.Rmua = 1.0f;
    pp.Jtyp = Data_Job::X_Rays;
    for (std::int32_t s = 1; s <= 60; ++s) run.Model.PHASE_PARAMS(1, s, 1) = {0.0f, 0.0f, 0};
    // Written after the loop that zeroes the phase parameters, since a zero scale would remain
    // otherwise. The value 1 leaves a calculated intensity unchanged when it is multiplied by the
    // scale.
    run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value = 1.0f;
    run.Reflections.INT_FILE_DATA(1, 1) = Int_File_Data_Type{};
    // The helpers below do not raise this count, so a test that wants reflections visited has to
    // set it itself.
    run.Reflections.NREF_INT(1, 1) = 0;
    // The correction list holds eight entries, with the indices in one array and the other
    // quantities in five parallel ones.
    run.Laue.LCORR_HKL.Allocate({3, 8});
    // Only these five arrays receive the mark. An element that still reads -7 after a call was not
    // written, while LCORR_HKL gives no such sign.
    for (auto* a : {&run.Laue.LCORR_LAMBDA, &run.Laue.LCORR_FLUX, &run.Laue.LCORR_ABS, &run.Laue.LCORR_EFF,
                    &run.Laue.LCORR_EXT}) {
      a->Allocate({8});
      for (float& v : a->Elements()) v = -7.0f;  // a mark: not written
    }
    run.Patterns.LAUE_SPECTRUM_POINTS(1) = 0;
  }
  void TearDown() override {
    DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    for (auto* a : {&run.Laue.LCORR_LAMBDA, &run.Laue.LCORR_FLUX, &run.Laue.LCORR_ABS, &run.Laue.LCORR_EFF,
                    &run.Laue.LCORR_EXT})
      a->Release();
    run.Laue.LCORR_HKL.Release();
    run.Patterns.LAUE_SPECTRUM_LAMBDA.Release();
    // The unique-list arrays are released here for every test, including those that never called
    // Unique_List.
    for (auto* a : {&run.Laue.UNIQ_HKL}) a->Release();
    run.Laue.UNIQ_STL.Release();
    run.Laue.UNIQ_USED.Release();
    run.Laue.UNIQ_KV.Release();
    run.Laue.UNIQ_F2.Release();
    // The counts and the column number go back to zero together with the arrays, because a count
    // left above zero would describe a list that no longer exists.
    run.Laue.NUNIQ(1) = 0;
    run.Laue.LAUE_COLUMN(1) = 0;
    run.Laue.N_LAUE_PHASES = 0;
    run.Patterns.LAUE_SPECTRUM_POINTS(1) = 0;
    run.Model.NPAR_REFINED = 0;
    run.Model.RUN_ITEMS.Cry = Run_Job::Profile;
  }
  /// Phase 1 as a crystal of two atoms in P 21 21 21 (neutron scattering lengths).
  static void Crystal_Phase() {
    // A static helper has no access to the member run, so it fetches the same record again. It has
    // to be called after SetUp, which would otherwise reset the phase and its symmetry.
    ks::Run_Type& run = ks::test::Test_Run();
    auto& ph = run.Model.Phase_Data_Set(1);
    Set_P212121_Symmetry(ph);
    Set_Two_Atoms(run);
  }
  /// A unique list of one column with the given rows (h, k, l) at sin(theta)/lambda 0.1, 0.2, ...
  static void Unique_List(const std::vector<std::array<std::int32_t, 3>>& rows) {
    ks::Run_Type& run = ks::test::Test_Run();
    const auto n = static_cast<std::int32_t>(rows.size());
    // NEST is the row extent of the arrays allocated below, so it is set before them. It leaves
    // two rows beyond those in use: three rows give NEST = 5 and NUNIQ = 3, while UNIQ_F2 gets
    // exactly 3.
    run.Laue.NEST = n + 2;
    run.Laue.N_LAUE_PHASES = 1;
    run.Laue.LAUE_COLUMN(1) = 1;
    run.Laue.NUNIQ(1) = n;
    run.Laue.UNIQ_HKL.Allocate({3, run.Laue.NEST, 1});
    run.Laue.UNIQ_STL.Allocate({run.Laue.NEST, 1});
    run.Laue.UNIQ_USED.Allocate({run.Laue.NEST, 1});
    run.Laue.UNIQ_KV.Allocate({run.Laue.NEST, 1});
    run.Laue.UNIQ_F2.Allocate({n, 1});
    for (std::int32_t j = 1; j <= n; ++j) {
      // The store counts from 1 and the vector from 0, hence the shift by one in both subscripts.
      for (std::int32_t c = 1; c <= 3; ++c)
        run.Laue.UNIQ_HKL(c, j, 1) = rows[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(c - 1)];
      // The value follows the row's position and not its indices, so the list is in ascending
      // order however the rows are chosen. UNIQ_USED, UNIQ_KV and UNIQ_F2 are allocated but not
      // filled here.
      run.Laue.UNIQ_STL(j, 1) = 0.1f * static_cast<float>(j);
    }
  }
  // DERIV collects added contributions, so it has to be zero before a call whose derivatives are
  // to be read by themselves.
  static void Clear_Deriv() {
    ks::Run_Type& run = ks::test::Test_Run();
    for (float& v : run.Lsq.DERIV.Elements()) v = 0.0f;
  }
  /// Observation w: 1/sin^2(theta) from d and lambda, the obliquity beta and its satellite number.
  static void Observation(std::int32_t w, float d, float lambda, float beta, std::int32_t ivk = 0) {
    ks::Run_Type& run = ks::test::Test_Run();
    // From Bragg's law, sin(theta) = lambda / (2d), so the inverse square is 4(d / lambda)^2. With
    // d = 2 and lambda = 2 this is 4, a theta of 30 degrees; lambda must be above zero and at most
    // 2d for a real angle.
    run.Reflections.REFS(w, Refl_Col::Inv_Sin2_Theta, 1) = 4.0f * (d / lambda) * (d / lambda);
    // The same law gives sin(theta)/lambda = 1 / (2d), independent of the wavelength: 0.25 for d =
    // 2.
    run.Reflections.REFS(w, Refl_Col::Stl, 1) = 0.5f / d;
    run.Reflections.REFS(w, Refl_Col::Wavelength, 1) = lambda;
    // The obliquity is kept in the profile work arrays under the same slot w as the reflection
    // columns. Indices, Fobs and sigma are left to the test.
    run.Profile_Work.BETI(w, 1) = beta;
    run.Reflections.IHKL(w, 1) = ivk;
  }
};

}  // namespace laue_test
