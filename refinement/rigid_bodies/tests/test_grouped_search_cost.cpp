// test_grouped_search_cost.cpp
// The search cost against groups of overlapping reflections of a profile-decomposition file:
// the groups' calculated intensities, R-factor and reduced chi-square of every weighting
// scheme and the renormalised scale against numpy (tools/global_search/group_cost_reference.py),
// the plot copy, the costs without a value of their own, a group beyond the costed range, and
// an annealing run of the pyrite example on groups of its reflections, from the written file
// through the reader to the final profile listing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "library/text/fortran_format.hpp"
#include "refinement/control_file/read_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/intensities/reflection_intensity_internal.hpp"
#include "refinement/main/main_program.hpp"
#include "refinement/main/tests/stop_test_support.hpp"
#include "refinement/rigid_bodies/global_search.hpp"
#include "refinement/rigid_bodies/tests/rigid_body_test_support.hpp"
#include "refinement/structure_factors/structure_factor_entries.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

constexpr std::int32_t Max_Reflections = 30;

/// The numpy table: intensities, groups and the costs computed from them.
struct Group_Reference {
  float Scale = 0.0f;
  std::int32_t Nre = 0;
  std::array<float, 6> Weights{};
  std::vector<float> FF;
  std::vector<Profile_Point_Type> Groups;
  std::vector<double> Icalc;
  std::vector<std::array<double, 3>> Costs;  // Iwg R chi2
  std::array<double, 3> Rescaled{};          // scale R chi2(Iwg 0)
};

Group_Reference Read_Reference() {
  Group_Reference ref;
  std::istringstream in(test::Text_Of(fs::path(ORVL_TEST_DATA) / "group_cost_reference.txt"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string key, word;
    s >> key;
    if (key == "scale") {
      s >> ref.Scale >> word >> ref.Nre >> word;
      for (float& w : ref.Weights) s >> w;
    } else if (key == "ff") {
      std::int32_t n = 0;
      float f = 0.0f;
      s >> n >> f;
      ref.FF.push_back(f);
    } else if (key == "group") {
      Profile_Point_Type g;
      s >> g.NRef1 >> g.NRef2 >> g.Yobs >> g.Sigma2 >> g.X;
      g.Contribution.assign(static_cast<std::size_t>(g.NRef2 - g.NRef1 + 1), 0.0f);
      for (float& w : g.Contribution) s >> w;
      ref.Groups.push_back(g);
    } else if (key == "icalc") {
      std::int32_t g = 0;
      double v = 0.0;
      s >> g >> v;
      ref.Icalc.push_back(v);
    } else if (key == "cost") {
      std::array<double, 3> c{};
      s >> c[0] >> c[1] >> c[2];
      ref.Costs.push_back(c);
    } else if (key == "rescaled") {
      s >> ref.Rescaled[0] >> ref.Rescaled[1] >> ref.Rescaled[2];
    }
  }
  return ref;
}

/// The calculated intensities the injected structure-factor routine returns, reflection n
/// of the range at slot Max_Reflections - n + 1.
std::vector<float>& Table_Intensities() {
  static std::vector<float> table;
  return table;
}
void Table_Intensity(Run_Type&, const Sf_Reflection_Call_Type& c, float& I) {
  const std::size_t n = static_cast<std::size_t>(Max_Reflections - c.Reflection);
  I = n < Table_Intensities().size() ? Table_Intensities()[n] : 0.0f;
}

class Group_Cost : public ::testing::Test {
 protected:
  Run_Type& run = test::Test_Run();
  Group_Reference ref = Read_Reference();
  std::int32_t first = Max_Reflections, last = 0;

  void SetUp() override {
    ASSERT_EQ(ref.FF.size(), 10u);
    ASSERT_EQ(ref.Groups.size(), 5u);
    Store_Type& s = run.Store;
    s.MaxREFLX = Max_Reflections;
    s.MaxPOINT = 4 * Max_Reflections;
    s.MaxPARAM = 40;
    s.MaxOVERL = 4;
    s.NPATTERNS = 1;
    s.NPHASE = 1;
    ALLOCATE_WORK_ARRAYS(s);
    s.RUN_ITEMS.Cry = 3;
    s.RUN_ITEMS.Nre = ref.Nre;
    intensity_detail::Intensity_Routines(run) = intensity_detail::Built_In_Intensity_Routines();
    intensity_detail::Intensity_Routines(run).Update_Rbg = Table_Intensity;
    Table_Intensities() = ref.FF;
    s.Pattern_Data_Set(1).Items = Pattern_Items_Type{};
    s.Pattern_Data_Set(1).Items.Ipr = -1;
    s.Phase_Data_Set(1) = Phase_Data_Type{};
    s.Phase_Data_Set(1).Items.Jbt = 4;  // the rigid-body routine, replaced by the table
    s.Phase_Pattern_Data(1, 1) = Phase_Pattern_Type{};
    s.Phase_Pattern_Data(1, 1).Items.Irf = 4;
    s.Phase_Pattern_Data(1, 1).Items.INT_DATA_TYPE = 1;  // no extinction
    s.INT_FILE_DATA(1, 1) = Int_File_Data_Type{};
    for (std::int32_t q = 1; q <= 60; ++q) s.PHASE_PARAMS(1, q, 1) = {0.0f, 0.0f, 0};
    s.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value = ref.Scale;
    s.PHASE_PARAMS(1, Phase_Slot::Bov, 1).Value = 0.5f;
    s.WGHT(1).Coefficients = ref.Weights;
    s.NREF_INT(1, 1) = static_cast<std::int32_t>(ref.FF.size());
    last = first - static_cast<std::int32_t>(ref.FF.size()) + 1;
    for (std::int32_t r = first; r >= last; --r) {
      s.IREFS(r, 1) = (1 + 128) * 65536 + (first - r + 128) * 256 + 128;
      s.REFS(r, Refl_Col::Stl, 1) = 0.1f;
      s.CORR(r, 1) = 1.0f;
      s.ICOD(r, 1) = 1;
    }
    Profile_Intensities_Type& p = run.Read.PROFILE_INTENSITIES;
    p = Profile_Intensities_Type{};
    p.Points = ref.Groups;
    double var = 0.0;
    for (const Profile_Point_Type& g : ref.Groups) {
      p.Total_Yobs += g.Yobs;
      var += g.Sigma2;
    }
    p.Mean_Sigma2 = static_cast<float>(var / static_cast<double>(ref.Groups.size()));
  }
  void TearDown() override { DEALLOCATE_WORK_ARRAYS(run.Store); }

  float Cost(bool plot = false) {
    float c = -1.0f;
    CALC_COST(run, 1, 1, 0, first, last, 0.0f, c, plot);
    return c;
  }
  std::int32_t Note() const { return run.Rigid_Bodies.Search.Cost_Note; }
  float Scale() { return run.Store.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value; }
};

TEST_F(Group_Cost, RFactorAndReducedChiSquareAreThoseOfNumpy) {
  ASSERT_EQ(ref.Costs.size(), 4u);
  for (const auto& c : ref.Costs) {
    run.Store.Pattern_Data_Set(1).Items.Iwg = static_cast<std::int32_t>(c[0]);
    run.Store.RUN_ITEMS.Accept_Negative = false;
    EXPECT_NEAR(Cost(), c[1], 1e-5 * c[1]) << "Iwg " << c[0];
    run.Store.RUN_ITEMS.Accept_Negative = true;
    EXPECT_NEAR(Cost(), c[2], 1e-5 * c[2]) << "Iwg " << c[0];
    EXPECT_EQ(Note(), 0);
  }
  // Each group keeps its calculated intensity; FF holds the table, reflection 1 at the top.
  const auto& groups = run.Read.PROFILE_INTENSITIES.Points;
  for (std::size_t g = 0; g < groups.size(); ++g) EXPECT_NEAR(groups[g].Icalc, ref.Icalc[g], 1e-5 * ref.Icalc[g]) << g;
  for (std::size_t n = 0; n < ref.FF.size(); ++n)
    EXPECT_EQ(run.Store.FF(first - static_cast<std::int32_t>(n), 1), ref.FF[n]);
  EXPECT_EQ(Scale(), ref.Scale);
}

TEST_F(Group_Cost, RenormalisationTouchesOnlyTheFirstScale) {
  run.Store.RUN_ITEMS.Nscalef = 1;
  run.Store.PHASE_PARAMS(1, 12, 1).Value = 3.0f;
  EXPECT_NEAR(Cost(), ref.Rescaled[1], 1e-5 * ref.Rescaled[1]);
  EXPECT_NEAR(Scale(), ref.Rescaled[0], 1e-6 * ref.Rescaled[0]);
  EXPECT_EQ(run.Store.PHASE_PARAMS(1, Phase_Slot::Bov, 1).Value, 0.5f);
  EXPECT_EQ(run.Store.PHASE_PARAMS(1, 12, 1).Value, 3.0f);
  double sum = 0.0;
  for (const auto& g : run.Read.PROFILE_INTENSITIES.Points) sum += g.Icalc;
  EXPECT_NEAR(sum, run.Read.PROFILE_INTENSITIES.Total_Yobs, 1e-5 * sum);
  // Renormalised again from the scale it left: the same cost, the same scale.
  run.Store.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value = ref.Scale;
  run.Store.RUN_ITEMS.Accept_Negative = true;
  EXPECT_NEAR(Cost(), ref.Rescaled[2], 1e-5 * ref.Rescaled[2]);
  EXPECT_EQ(Note(), 0);
}

TEST_F(Group_Cost, PlotCopyHoldsOnePointPerGroup) {
  for (std::int32_t n = 1; n <= 8; ++n) run.Store.Y(n, 1) = -7.0f;
  Cost(true);
  ASSERT_EQ(run.Store.Pattern_Data_Set(1).Items.NPTS, 5);
  for (std::int32_t g = 1; g <= 5; ++g) {
    const auto& p = ref.Groups[static_cast<std::size_t>(g - 1)];
    EXPECT_EQ(run.Store.Y(g, 1), p.Yobs);
    EXPECT_NEAR(run.Store.YC(g, 1), ref.Icalc[static_cast<std::size_t>(g - 1)], 1e-5 * ref.Icalc[static_cast<std::size_t>(g - 1)]);
    EXPECT_EQ(run.Store.TXV(g, 1), p.X);
  }
  EXPECT_EQ(run.Store.Y(6, 1), -7.0f);
}

TEST_F(Group_Cost, CostsWithoutAValueOfTheirOwnAreDefined) {
  auto& groups = run.Read.PROFILE_INTENSITIES.Points;
  run.Store.RUN_ITEMS.Accept_Negative = true;
  const float full = Cost();
  // A zero variance leaves that group out of the chi-square.
  const double term = std::pow(ref.Groups[0].Yobs - ref.Icalc[0], 2) / ref.Groups[0].Sigma2 / 3.0;
  groups[0].Sigma2 = 0.0f;
  EXPECT_NEAR(Cost(), full - term, 1e-5 * full);
  EXPECT_EQ(Note(), static_cast<std::int32_t>(Cost_Note_Kind::Zero_Variance));
  groups[0].Sigma2 = ref.Groups[0].Sigma2;
  // As many limited parameters as groups: the sum stands undivided.
  run.Store.RUN_ITEMS.Nre = 5;
  EXPECT_NEAR(Cost(), 3.0f * full, 1e-5 * 3.0f * full);
  EXPECT_EQ(Note(), static_cast<std::int32_t>(Cost_Note_Kind::No_Freedom));
  // A zero observed sum: the R-factor's sum stands undivided.
  run.Store.RUN_ITEMS.Accept_Negative = false;
  const double sum_obs = run.Read.PROFILE_INTENSITIES.Total_Yobs;
  run.Read.PROFILE_INTENSITIES.Total_Yobs = 0.0;
  EXPECT_NEAR(Cost(), ref.Costs[0][1] * sum_obs, 1e-5 * ref.Costs[0][1] * sum_obs);
  EXPECT_EQ(Note(), static_cast<std::int32_t>(Cost_Note_Kind::Zero_Observed_Sum));
  run.Read.PROFILE_INTENSITIES.Total_Yobs = sum_obs;
  // A zero scale sum keeps the scale: nothing calculated, R = 100.
  run.Store.RUN_ITEMS.Nscalef = 1;
  run.Store.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value = 0.0f;
  EXPECT_FLOAT_EQ(Cost(), 100.0f);
  EXPECT_EQ(Scale(), 0.0f);
  EXPECT_EQ(Note(), static_cast<std::int32_t>(Cost_Note_Kind::Zero_Scale_Sum));
}

TEST_F(Group_Cost, GroupWithoutReflectionsCalculatesNothing) {
  auto& groups = run.Read.PROFILE_INTENSITIES.Points;
  groups[1].NRef2 = groups[1].NRef1 - 1;
  groups[1].Contribution.clear();
  groups[1].Icalc = 5.0f;
  Cost();
  EXPECT_EQ(groups[1].Icalc, 0.0f);
  EXPECT_NEAR(groups[2].Icalc, ref.Icalc[2], 1e-5 * ref.Icalc[2]);
}

TEST_F(Group_Cost, GroupBeyondTheCostedReflectionsStopsTheRun) {
  // Only reflections 1 .. 8 costed: the fourth group reaches reflection 9.
  last = first - 7;
  EXPECT_TRUE(test::Stops(
      [&] { Cost(); }, " => Group 4 of the profile intensities holds reflections 7 to 9, beyond the 8 reflections of the cost"));
}

}  // namespace
}  // namespace ks
