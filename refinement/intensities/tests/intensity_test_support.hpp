// Shared set-up of the integrated-intensity output tests: the small store of the results
// tests with the integrated-intensity items cleared, the job code in the test's folder, and
// helpers that place reflections of a phase at the top of the reflection arrays.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "library/text/file_units.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/intensities/intensity_output.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks::intensity_test {

using results_test::Lines_Of;
using results_test::Read_File;

class Intensity_Test : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    run.Model.NPHASE = 1;
    run.Model.JOB_CODE = (dir_ / "run").string();
    run.Reflections.NREF_INT.Elements.fill(0);
    run.Reflections.INT_FILE_DATA.Elements.fill(Int_File_Data_Type{});
    run.Reflections.PHASE_ORIENTATION.Elements.fill(Phase_Orientation_Type{});
    run.Intensities.INT_PHASE_CHI2.Elements.fill(0.0f);
    run.Cycle.RBRAGG_CURRENT.Elements.fill(0.0f);
    for (int g = 1; g <= NPHT; ++g) {
      // Each phase takes part in pattern 1 with integrated intensities, whose files it asks for.
      run.Model.Phase_Pattern_Data(g, 1).Items.Contribution = 1;
      run.Model.Phase_Pattern_Data(g, 1).Items.Irf = Reflection_List::Integrated;
      run.Model.Phase_Data_Set(g).Space_Group = orvl::Space_Group_Type{};
      for (int v = 1; v <= 3; ++v)
        for (int c = 1; c <= 3; ++c) run.Model.KVEC_PARAMS(g, v, c) = Param_Slot_Type{};
    }
    Clear_Intensities_Error(run.Intensities);
  }
  void TearDown() override {
    for (int u : {9, 10, Int_File_Unit, Merge_Listing_Unit, Bad_Refl_Unit}) orvl::Close_Unit(u);
    Store_Test::TearDown();
  }

  /// Reflection n (1 = the highest slot of the phase) of phase `ph` in pattern 1, whose
  /// phases before it hold `before` reflections.
  static std::int32_t Slot(std::int32_t n, std::int32_t before = 0) {
    ks::Run_Type& run = ks::test::Test_Run();
    return run.Limits.MaxREFLX - before - n + 1;
  }

  /// Stores a reflection with its observation and calculated values in slot r of pattern 1.
  static void Put(std::int32_t r, int h, int k, int l, float fobs, float sigma, float ff, float stl,
                  std::int32_t code = 1, std::int32_t ivk = 0, float corr = 1.0f) {
    ks::Run_Type& run = ks::test::Test_Run();
    run.Reflections.IREFS(r, 1) = results_test::Pack(h, k, l, 0, 1);
    run.Reflections.FOBS(r, 1) = fobs;
    run.Reflections.SIGM(r, 1) = sigma;
    run.Reflections.FF(r, 1) = ff;
    run.Reflections.CORR(r, 1) = corr;
    run.Reflections.ICOD(r, 1) = code;
    run.Reflections.IHKL(r, 1) = ivk;
    run.Reflections.REFS(r, Refl_Col::Stl, 1) = stl;
  }

  std::string File(const std::string& suffix) { return Read_File(dir_ / ("run" + suffix)); }
};

}  // namespace ks::intensity_test
