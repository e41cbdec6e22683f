// The CIF files the final output writes after the last cycle: which files, under which
// names, for one and for several patterns and for single-crystal jobs, as the output
// switch Rpa asks.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/final_output/final_output.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

class Final_Cif_Files : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    Clear_Read_State(run.Read);
    Clear_Results_Error(run.Results);
    run.Model.RUN_ITEMS.Pcr = 0;
    run.Model.NPHASE = 1;
    run.Model.Phase_Data_Set(1).Name = "Quartz low";
    orvl::Set_SpaceGroup("P 31 2 1", run.Model.Phase_Data_Set(1).Space_Group);
    run.Model.NATM(1) = 1;
    run.Model.Atom_Data_Set(1).Label = "Si";
    run.Model.Atom_Data_Set(1).Typ = "SI";
    run.Model.JOB_CODE = (dir_ / "run").string();
  }
  /// `n` patterns, none refined again (no pattern pass), with data files d1, d2, ...
  void Patterns(int n) {
    run.Model.NPATTERNS = n;
    ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    for (int p = 1; p <= n; ++p) {
      run.Model.Pattern_Data_Set(p) = Pattern_Data_Type{};
      run.Model.Pattern_Data_Set(p).Data_File = (dir_ / ("d" + std::to_string(p))).string();
      run.Model.Phase_Pattern_Data(1, p).Items.Contribution = 1;
    }
  }
  /// The CIF files of the run's folder.
  std::set<std::string> Cif_Files() const {
    std::set<std::string> s;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().extension() == ".cif") s.insert(e.path().filename().string());
    return s;
  }
};

TEST_F(Final_Cif_Files, NamesFollowRpaThePatternsAndTheJob) {
  struct Case {
    int rpa, cry, patterns;
    std::set<std::string> files;
  } cases[] = {
      {-1, 0, 1, {"run.cif", "d1_prof.cif"}},
      {-4, 0, 1, {"d1.cif", "d1_prof.cif"}},
      {-1, 0, 3, {"run_1.cif", "run_2.cif", "run_3.cif", "d1_prof.cif", "d3_prof.cif"}},
      {-5, 0, 3, {"d1_1.cif", "d2_2.cif", "d3_3.cif", "d1_prof.cif", "d3_prof.cif"}},
      {-1, 1, 1, {"run.cif"}},
      {1, 0, 1, {}},
  };
  for (const Case& c : cases) {
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().extension() == ".cif") fs::remove(e.path());
    Patterns(c.patterns);
    run.Model.INTEGRATED_DATA.Elements.fill(false);
    run.Model.INTEGRATED_DATA(2) = true;  // pattern 2 holds integrated intensities: no profile CIF
    run.Model.RUN_ITEMS.Rpa = ks::Output_Of(c.rpa);
    run.Model.RUN_ITEMS.Cry = static_cast<Run_Job>(c.cry);
    Clear_Read_State(ks::test::Test_Run().Read);
    EXPUT(run, 16);
    // Rpa -4 and -5 go on to the summary of a sequential job, which comes after the CIF files
    if (c.rpa >= -1) {
      ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
    }
    orvl::Close_All_Units();
    Open(7, "run.out");
    Open(8, "run.sum");
    Open(34, "run.log");
    EXPECT_EQ(Cif_Files(), c.files) << "Rpa " << c.rpa << " Cry " << c.cry << " patterns " << c.patterns;
  }
}

TEST_F(Final_Cif_Files, MagneticOnlyFirstPhaseWritesNoCif) {
  Patterns(1);
  run.Model.RUN_ITEMS.Rpa = ks::Output_Of(-1);
  run.Model.Phase_Data_Set(1).Items.MAG_ONLY = 1;
  EXPUT(run, 16);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  EXPECT_TRUE(Cif_Files().empty());
}

}  // namespace
}  // namespace ks
