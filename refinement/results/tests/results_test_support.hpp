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
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/messages/messages.hpp"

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
  run.Store.RUN_ITEMS.Title = "COMMAlumina test";
  run.Store.NPHASE = 1;
  auto& ph = run.Store.Phase_Data_Set(1);
  ph.Space_Group_Symbol = "R -3 c";
  ph.Cell.Cell_Len = {4.758f, 4.758f, 12.99f};
  ph.Cell.Cell_Ang = {90.0f, 90.0f, 120.0f};
  auto& it = run.Store.Pattern_Data_Set(1).Items;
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
    dir_ = std::filesystem::temp_directory_path() /
           ("ks_results_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    run.Store.MaxPOINT = 200;
    run.Store.MaxREFLX = 100;
    run.Store.MaxPARAM = 40;
    run.Store.MaxOVERL = 10;
    run.Store.NPATTERNS = 1;
    run.Store.NPHASE = 1;
    run.Store.NPAR_REFINED = 0;
    ALLOCATE_WORK_ARRAYS(run.Store);
    run.Store.RUN_ITEMS = Run_Items_Type{};
    run.Cycle.RANGE_HOLDS.clear();
    run.Cycle.HELD_PARAMETERS.clear();
    run.Store.Pattern_Data_Set(1) = Pattern_Data_Type{};
    run.Store.NREF.Elements.fill(0);
    run.Store.NREF_SECOND.Elements.fill(0);
    run.Store.INTEGRATED_DATA.Elements.fill(false);
    for (int s = 1; s <= NGL; ++s) run.Store.GLOBAL_PARAMS(s, 1) = Param_Slot_Type{};
    for (int g = 1; g <= NPHT; ++g) {
      run.Store.Phase_Data_Set(g).Items = Phase_Items_Type{};
      run.Store.NATM(g) = 0;
      run.Store.Phase_Pattern_Data(g, 1).Items = Phase_Pattern_Items_Type{};
      for (int s = 1; s <= MPAR; ++s) run.Store.PHASE_PARAMS(g, s, 1) = Param_Slot_Type{};
    }
    for (int a = 1; a <= 4; ++a)
      for (int s = 1; s <= NAT_P; ++s) run.Store.ATOM_PARAMS(a, s) = Param_Slot_Type{};
    Open(7, "run.out");
    Open(8, "run.sum");
    Open(34, "run.log");
    run.Messages.MESSAGE_UNIT = 34;
  }
  void TearDown() override {
    run.Messages.MESSAGE_UNIT = 6;
    for (int u : {2, 7, 8, 17, 34}) orvl::Close_Unit(u);
    DEALLOCATE_WORK_ARRAYS(run.Store);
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
    run.Store.VX(k) = vx;
    run.Store.RJAC(k, k) = var;
    if (run.Store.NPAR_REFINED < k) run.Store.NPAR_REFINED = k;
  }
  std::filesystem::path dir_;
};

}  // namespace ks::results_test
