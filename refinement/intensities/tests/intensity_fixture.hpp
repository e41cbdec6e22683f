// A small single-crystal data set in the store for the tests of the intensity calculations:
// one phase of two atoms in P 21 21 21 (neutron scattering lengths, orthorhombic metric), its
// reflections at the top of the reflection arrays of pattern 1, and the observation and
// scale items that the calculations read.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/intensities/reflection_intensity_internal.hpp"
#include "refinement/intensities/tests/two_atom_crystal.hpp"
#include "refinement/main/job_stages.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace intensity_test {

using namespace ks;

// Reflections fill the slots from 30 downwards and lambda/2 partners take slots below them, so a
// test's reflections and partners together have to fit in 30.
inline constexpr std::int32_t Max_Reflections = 30;

inline std::int32_t Packed(std::int32_t h, std::int32_t k, std::int32_t l) {
  return (h + 128) * 65536 + (k + 128) * 256 + (l + 128);
}

// Each test works on the one run record that Test_Run returns, so SetUp rebuilds what the
// calculations read and TearDown undoes it. A test first calls Store_Reflections, which also sets
// the count that Partner_Slot needs, and then runs a calculation.
class Intensity_Store : public ::testing::Test {
 protected:
  ks::Run_Type& run = ks::test::Test_Run();

  void SetUp() override {
    run.Limits.MaxREFLX = Max_Reflections;
    // Twice MaxREFLX leaves a tail in BK for the magnetic parts: reflection r is kept at 60 - 30 +
    // r, which is 31..60 for slots 1..30.
    run.Limits.MaxPOINT = 2 * Max_Reflections;
    run.Limits.MaxPARAM = 12;
    run.Limits.MaxOVERL = 4;
    run.Model.NPATTERNS = 1;
    run.Model.NPHASE = 1;
    // The allocation is handed the limits and the model, so the sizes and the pattern and phase
    // counts are set before it.
    ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    run.Model.RUN_ITEMS.Cry = Run_Job::Integrated;
    run.Model.NPAR_REFINED = run.Limits.MaxPARAM;
    run.Cycle.CURRENT_CYCLE = 0;
    run.Main.EXTINCTION_WARNING = false;
    run.Main.EXTINCTION_WARNING_TEXT.clear();
    // The accessor returns the run's own table, so this assignment replaces any routine an earlier
    // test put there.
    intensity_detail::Intensity_Routines(run.Intensities) = intensity_detail::Built_In_Intensity_Routines();
    Clear_Intensities_Error(run.Intensities);
    run.Model.Pattern_Data_Set(1).Items = Pattern_Items_Type{};
    run.Model.Pattern_Data_Set(1).Items.W_PAT = 1.0f;
    run.Model.Pattern_Data_Set(1).Items.PATTERN_REFINED = 1;
    auto& ph = run.Model.Phase_Data_Set(1);
    ph = Phase_Data_Type{};
    Set_P212121_Symmetry(ph);
    run.Model.Phase_Pattern_Data(1, 1) = Phase_Pattern_Type{};
    auto& pp = run.Model.Phase_Pattern_Data(1, 1).Items;
    pp.Irf = Reflection_List::Integrated;
    pp.Jtyp = Data_Job::Neutrons;
    pp.Rmua = 1.0f;
    pp.Lambda = 1.2f;
    run.Reflections.INT_FILE_DATA(1, 1) = Int_File_Data_Type{};
    // The clearing comes before the scale and the cell are written; run later, it would wipe both.
    for (std::int32_t s = 1; s <= 60; ++s) run.Model.PHASE_PARAMS(1, s, 1) = {0.0f, 0.0f, 0};
    run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value = 2.0f;
    // The diagonal terms are the inverse squares of 5, 6 and 7 and the cross terms are zero, which
    // keeps the axes orthogonal. They go to six consecutive slots from Phase_Slot::Cell.
    const std::array<float, 6> metric{1.0f / 25.0f, 1.0f / 36.0f, 1.0f / 49.0f, 0.0f, 0.0f, 0.0f};
    for (std::int32_t i = 0; i < 6; ++i)
      run.Model.PHASE_PARAMS(1, Phase_Slot::Cell + i, 1).Value = metric[static_cast<std::size_t>(i)];
    Set_Two_Atoms(run);
  }
  void TearDown() override {
    // A test may have put its own routines in the shared table; restoring the built-in ones keeps
    // them from outliving the test.
    intensity_detail::Intensity_Routines(run.Intensities) = intensity_detail::Built_In_Intensity_Routines();
    DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    run.Model.NPAR_REFINED = 0;
    run.Model.RUN_ITEMS.Cry = Run_Job::Profile;
  }

  /// Slot of the i-th reflection (0-based) in visiting order.
  static std::int32_t Slot(std::size_t i) { return Max_Reflections - static_cast<std::int32_t>(i); }
  /// Slot of the m-th lambda/2 partner (1-based).
  static std::int32_t Partner_Slot(std::int32_t m) {
    ks::Run_Type& run = ks::test::Test_Run();
    // The count comes from NREF_INT, so Store_Reflections has to run first. With three reflections
    // in slots 30 to 28, m = 1 gives 30 - 3 - 1 = 26 and m = 2 gives 25.
    return Max_Reflections - run.Reflections.NREF_INT(1, 1) - m;
  }

  // Only the indices and Fobs need to be given; the defaults are unit sigma, code 1, which selects
  // the first scale factor, and no partner flag.
  struct Reflection {
    std::array<std::int32_t, 3> H;
    float Fobs;
    float Sigma = 1.0f;
    std::int32_t Code = 1;
    std::int32_t Partner = 0;
  };
  /// Stores the reflections in visiting order (the first at MaxREFLX).
  void Store_Reflections(const std::vector<Reflection>& list) {
    run.Reflections.NREF_INT(1, 1) = static_cast<std::int32_t>(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::int32_t r = Slot(i);
      const auto& x = list[i];
      run.Reflections.IREFS(r, 1) = Packed(x.H[0], x.H[1], x.H[2]);
      run.Reflections.FOBS(r, 1) = x.Fobs;
      run.Reflections.SIGM(r, 1) = x.Sigma;
      run.Reflections.ICOD(r, 1) = x.Code;
      run.Patterns.IWW(r, 1) = x.Partner;
      // Every reflection gets the same sin(theta)/lambda, whatever its indices, so this column
      // does not agree with the cell metric.
      run.Reflections.REFS(r, Refl_Col::Stl, 1) = 0.3f;
    }
  }

  // Clears VX and RJAC only; DERIV keeps its contents. Calling it between two passes of one test
  // lets the second start from zero sums.
  static void Clear_Normal_Equations() {
    ks::Run_Type& run = ks::test::Test_Run();
    for (auto& v : run.Lsq.VX.Elements()) v = 0.0f;
    for (auto& v : run.Lsq.RJAC.Elements()) v = 0.0f;
  }
};

}  // namespace intensity_test
