// Shared set-up of the tests of the map and solution inputs: a small parameter store with
// one pattern and one phase, the job code "abc" in a temporary folder that is the working
// directory of the test, and the messages on a log file of that folder.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks::solution_test {

inline std::vector<std::string> Lines_Of_File(const std::filesystem::path& p) {
  std::vector<std::string> v;
  std::ifstream in(p);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

/// Packed code of reflection h k l of wavelength `code` of `phase` (1 to 8).
inline std::int32_t Pack(int h, int k, int l, int code, int phase) {
  return (l + 128) + 256 * (k + 128) + 65536 * (h + 128) + (code << 24) + (phase << 27);
}

class Solution_Test : public ::testing::Test {
 protected:
  ks::Run_Type& run = ks::test::Test_Run();

  void SetUp() override {
    old_dir_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           ("ks_solution_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    run.Limits.MaxPOINT = 50;
    run.Limits.MaxREFLX = 60;
    run.Limits.MaxPARAM = 20;
    run.Limits.MaxOVERL = 10;
    run.Model.NPATTERNS = 1;
    run.Model.NPHASE = 1;
    ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    run.Model.RUN_ITEMS = Run_Items_Type{};
    run.Model.RUN_ITEMS.Title = "Test structure";
    CODEFIL(run.Model, run.Main, 0) = "abc";
    run.Main.MULTI_PATTERN_NAMING = false;
    for (int p = 1; p <= 2; ++p) {
      run.Model.Pattern_Data_Set(p) = Pattern_Data_Type{};
      run.Model.Pattern_Data_Set(p).Items.PATTERN_REFINED = 1;  // refined patterns, whose files the run writes
      run.Structure_Factors.SPECIES_SLOTS(p) = Species_Slots_Type{};
      for (int s = 1; s <= NGL; ++s) run.Model.GLOBAL_PARAMS(s, p) = Param_Slot_Type{};
    }
    run.Reflections.NREF.Elements.fill(0);
    run.Reflections.NREF_INT.Elements.fill(0);
    for (int g = 1; g <= NPHT; ++g) {
      run.Model.Phase_Data_Set(g).Items = Phase_Items_Type{};
      run.Model.Phase_Data_Set(g).Name.clear();
      run.Model.Phase_Data_Set(g).Cell_Info.clear();
      run.Model.NATM(g) = 0;
      for (int p = 1; p <= 2; ++p) {
        run.Model.Phase_Pattern_Data(g, p) = Phase_Pattern_Type{};
        for (int s = 1; s <= 100; ++s) run.Model.PHASE_PARAMS(g, s, p) = Param_Slot_Type{};
      }
    }
    for (int a = 1; a <= 20; ++a) {
      run.Model.Atom_Data_Set(a) = Atom_Data_Type{};
      for (int s = 1; s <= NAT_P; ++s) run.Model.ATOM_PARAMS(a, s) = Param_Slot_Type{};
      for (int p = 1; p <= 2; ++p) run.Model.Atom_Pattern_Items(a, 1, p).I = 0;
    }
    run.Model.Pattern_Data_Set(1).Items.Thmax = 150.0f;
    Clear_Export_Error(run.Export);
    Clear_Read_State(run.Read);
    ASSERT_EQ(orvl::Open_Unit(34, (dir_ / "run.log").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write),
              orvl::Iostat_OK);
    run.Messages.MESSAGE_UNIT = 34;
  }
  void TearDown() override {
    run.Messages.MESSAGE_UNIT = 6;
    orvl::Close_All_Units();
    DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    std::filesystem::current_path(old_dir_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  /// Phase `ph` with group `symbol` and cell a, b, c, alpha, beta, gamma.
  static void Set_Phase(int ph, const std::string& symbol, std::array<float, 6> c) {
    ks::Run_Type& run = ks::test::Test_Run();
    auto& d = run.Model.Phase_Data_Set(ph);
    d.Space_Group_Symbol = symbol;
    orvl::Set_SpaceGroup(symbol, d.Space_Group);
    d.Cell.Cell_Len = {c[0], c[1], c[2]};
    d.Cell.Cell_Ang = {c[3], c[4], c[5]};
    d.Items.Occ_Ref = 1.0f;
    d.Items.Cen = d.Space_Group.Centric_Code == 2 ? 2 : 1;
    d.Items.Nsym = d.Space_Group.Num_Ops;
  }
  /// Atom `i` of species slot `s` (pattern 1) with occupancy `occ` as the control file holds it.
  static void Set_Atom(int i, const std::string& label, int s, float occ) {
    ks::Run_Type& run = ks::test::Test_Run();
    run.Model.Atom_Data_Set(i).Label = label;
    run.Model.Atom_Pattern_Items(i, 1, 1).I = s;
    run.Model.ATOM_PARAMS(i, Atom_Slot::Occ).Value = occ;
  }
  /// Species slot s of pattern 1: name, and c (X-rays) or the scattering length (neutrons).
  static void Set_Species(int s, const std::string& name, float a_sum, float fp) {
    ks::Run_Type& run = ks::test::Test_Run();
    auto& sl = run.Structure_Factors.SPECIES_SLOTS(1);
    sl.NUM_SPECIES = std::max(sl.NUM_SPECIES, s);
    sl.Symbol(s) = name;
    sl.Coef(s).fill(0.0f);
    sl.Coef(s)[0] = a_sum;
    sl.Fp(s) = fp;
  }
  std::filesystem::path dir_, old_dir_;
};

}  // namespace ks::solution_test
