// Shared set-up of the results tests: a small parameter store, and the listing units
// (.out on 7, .sum on 8, .rpa on 2, the profile file on 17) connected to files of a
// temporary folder that the tests read back.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/messages/messages.hpp"
#include "library/text/tests/scratch_root.hpp"

namespace ks::results_test {

inline std::string Read_File(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> Lines_Of(const std::string& text) {
  std::vector<std::string> v;
  std::stringstream s(text);
  for (std::string l; std::getline(s, l);) v.push_back(l);
  return v;
}

/// Packed code of reflection h k l of `phase` (phases 9 and more as negative codes).
inline std::int32_t Pack(int h, int k, int l, int code, int phase) {
  const std::int32_t q = phase <= 8 ? phase : phase - 8;
  const std::int32_t a = (l + 128) + 256 * (k + 128) + 65536 * (h + 128) + (code << 24) + (q << 27);
  return phase <= 8 ? a : -a;
}

/// Packed code of reflection 1 1 0 of `phase` (1..16).
inline std::int32_t Pack_Phase(int phase) { return Pack(1, 1, 0, 0, phase); }

/// A corundum phase and an X-ray pattern of constant step (0.1 degrees from 20).
inline void Set_Corundum_Pattern(Run_Type& run) {
  run.Model.RUN_ITEMS.Title = "COMMAlumina test";
  run.Model.NPHASE = 1;
  auto& ph = run.Model.Phase_Data_Set(1);
  ph.Space_Group_Symbol = "R -3 c";
  ph.Cell.Cell_Len = {4.758f, 4.758f, 12.99f};
  ph.Cell.Cell_Ang = {90.0f, 90.0f, 120.0f};
  auto& it = run.Model.Pattern_Data_Set(1).Items;
  it.Lambda1 = 1.5406f;
  it.Lambda2 = 1.5444f;
  it.TSAMP = 295.0f;
  it.CONST_STEP = 1;
  it.Thmin = 20.0f;
  it.Step = 0.1f;
}

class Store_Test : public ::testing::Test {
 protected:
  Run_Type& run = test::Test_Run();  ///< the run record the test sets up and reads back
  void SetUp() override {
    dir_ = scratch_root::Scratch_Root() /
           ("ks_results_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    run.Limits.MaxPOINT = 200;
    run.Limits.MaxREFLX = 100;
    run.Limits.MaxPARAM = 40;
    run.Limits.MaxOVERL = 10;
    run.Model.NPATTERNS = 1;
    run.Model.NPHASE = 1;
    run.Model.NPAR_REFINED = 0;
    ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    run.Model.RUN_ITEMS = Run_Items_Type{};
    run.Cycle.RANGE_HOLDS.clear();
    run.Cycle.HELD_PARAMETERS.clear();
    run.Model.Pattern_Data_Set(1) = Pattern_Data_Type{};
    run.Model.Pattern_Data_Set(1).Items.PATTERN_REFINED = 1;  // a refined pattern, whose files the run writes
    run.Reflections.NREF.Elements.fill(0);
    run.Reflections.NREF_SECOND.Elements.fill(0);
    run.Model.INTEGRATED_DATA.Elements.fill(false);
    for (int s = 1; s <= NGL; ++s) run.Model.GLOBAL_PARAMS(s, 1) = Param_Slot_Type{};
    for (int g = 1; g <= NPHT; ++g) {
      run.Model.Phase_Data_Set(g).Items = Phase_Items_Type{};
      run.Model.NATM(g) = 0;
      run.Model.Phase_Pattern_Data(g, 1).Items = Phase_Pattern_Items_Type{};
      for (int s = 1; s <= MPAR; ++s) run.Model.PHASE_PARAMS(g, s, 1) = Param_Slot_Type{};
    }
    for (int a = 1; a <= 4; ++a)
      for (int s = 1; s <= NAT_P; ++s) run.Model.ATOM_PARAMS(a, s) = Param_Slot_Type{};
    Open(7, "run.out");
    Open(8, "run.sum");
    Open(34, "run.log");
    run.Messages.MESSAGE_UNIT = 34;
  }
  void TearDown() override {
    run.Messages.MESSAGE_UNIT = 6;
    for (int u : {2, 7, 8, 17, 34}) orvl::Close_Unit(u);
    DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void Open(int unit, const std::string& name) {
    ASSERT_EQ(orvl::Open_Unit(unit, (dir_ / name).string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write),
              orvl::Iostat_OK);
  }
  /// Closes `unit` and returns what was written to `name`.
  std::string Text(int unit, const std::string& name) {
    orvl::Close_Unit(unit);
    return Read_File(dir_ / name);
  }
  std::string Out() { return Text(7, "run.out"); }
  std::string Sum() { return Text(8, "run.sum"); }
  std::string Screen() { return Text(34, "run.log"); }
  /// Makes parameter k refined with shift vx and variance var.
  static void Refine(Run_Type& run, int k, float vx, float var) {
    run.Lsq.VX(k) = vx;
    run.Lsq.RJAC(k, k) = var;
    if (run.Model.NPAR_REFINED < k) run.Model.NPAR_REFINED = k;
  }
  std::filesystem::path dir_;
};

}  // namespace ks::results_test
