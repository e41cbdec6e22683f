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
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/intensities/reflection_intensity_internal.hpp"
#include "refinement/main/main_program.hpp"
#include "refinement/messages/tests/stop_test_support.hpp"
#include "refinement/global_search/global_search.hpp"
#include "refinement/rigid_bodies/tests/rigid_body_test_support.hpp"
#include "refinement/structure_factors/structure_factor_entries.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

// Reflections are stored from the top slot downwards, so reflection n sits in slot 30 - n + 1: the
// ten of the table take slots 30 down to 21. The array limits, the injected intensity routine and
// the fixture's range all use this constant and must stay in step.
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

// The first word of each line selects the branch, and a line with any other key is passed over.
// The index on the "ff" and "icalc" lines is read only to step past it, so those lines must stand
// in ascending order; the vectors are filled by position.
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
      // The range is inclusive at both ends, so reflections 7 to 9 give three weights. The vector
      // is sized first because the loop below reads exactly as many numbers as it has elements.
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
// Slot 30 gives index 0 and slot 21 index 9. A slot above 30 would make the difference negative,
// which the unsigned conversion turns into a huge index, so the bound check answers zero at both
// ends.
void Table_Intensity(const Sf_Records_Type&, const Sf_Reflection_Call_Type& c, float& I) {
  const std::size_t n = static_cast<std::size_t>(Max_Reflections - c.Reflection);
  I = n < Table_Intensities().size() ? Table_Intensities()[n] : 0.0f;
}

// SetUp builds a one-pattern, one-phase annealing run by hand, with no input file; a test then
// changes a few items and calls Cost(). The range runs downwards, so first is the higher slot and
// last the lower one.
class Group_Cost : public ::testing::Test {
 protected:
  Run_Type& run = test::Test_Run();
  Group_Reference ref = Read_Reference();
  std::int32_t first = Max_Reflections, last = 0;

  void SetUp() override {
    // The tests below use fixed group numbers and a divisor derived from five groups, so a table
    // of another shape must stop here; a fatal failure in SetUp keeps the test body from running.
    ASSERT_EQ(ref.FF.size(), 10u);
    ASSERT_EQ(ref.Groups.size(), 5u);
    Limits_Type& limits = run.Limits;
    Model_Type& model = run.Model;
    Patterns_Type& patterns = run.Patterns;
    Reflections_Type& reflections = run.Reflections;
    Profile_Work_Type& profile_work = run.Profile_Work;
    Lsq_Work_Type& lsq = run.Lsq;
    limits.MaxREFLX = Max_Reflections;
    limits.MaxPOINT = 4 * Max_Reflections;
    limits.MaxPARAM = 40;
    limits.MaxOVERL = 4;
    model.NPATTERNS = 1;
    model.NPHASE = 1;
    // The limits and the pattern and phase counts are set before this call because the arrays are
    // allocated from them, and the values written into the arrays have to come after it.
    ALLOCATE_WORK_ARRAYS(limits, model, patterns, reflections, profile_work, lsq);
    model.RUN_ITEMS.Cry = Run_Job::Annealing;
    model.RUN_ITEMS.Nre = ref.Nre;
    // The whole set of built-in routines goes in first and a single entry is then replaced; the
    // other way round, the assignment would wipe out the table routine.
    intensity_detail::Intensity_Routines(run.Intensities) = intensity_detail::Built_In_Intensity_Routines();
    intensity_detail::Intensity_Routines(run.Intensities).Update_Rbg = Table_Intensity;
    Table_Intensities() = ref.FF;
    model.Pattern_Data_Set(1).Items = Pattern_Items_Type{};
    model.Pattern_Data_Set(1).Items.Ipr = Intensity_Output::Profile_File_Job;
    model.Phase_Data_Set(1) = Phase_Data_Type{};
    model.Phase_Data_Set(1).Items.Jbt = Kind_Of(4);  // the rigid-body routine, replaced by the table
    model.Phase_Pattern_Data(1, 1) = Phase_Pattern_Type{};
    model.Phase_Pattern_Data(1, 1).Items.Irf = Reflection_List::Integrated;
    model.Phase_Pattern_Data(1, 1).Items.INT_DATA_TYPE = Integrated_Data::Twinned;  // no extinction
    reflections.INT_FILE_DATA(1, 1) = Int_File_Data_Type{};
    for (std::int32_t q = 1; q <= 60; ++q) model.PHASE_PARAMS(1, q, 1) = {0.0f, 0.0f, 0};
    model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value = ref.Scale;
    // An arbitrary non-zero value in the slot of a parameter other than the scale, so that the
    // renormalisation test can see it left alone.
    model.PHASE_PARAMS(1, Phase_Slot::Bov, 1).Value = 0.5f;
    patterns.WGHT(1).Coefficients = ref.Weights;
    reflections.NREF_INT(1, 1) = static_cast<std::int32_t>(ref.FF.size());
    last = first - static_cast<std::int32_t>(ref.FF.size()) + 1;
    for (std::int32_t r = first; r >= last; --r) {
      // Packs the three numbers 1, first - r and 0, each raised by 128, into one byte each. Slot
      // 30 gives 129, 128, 128 and slot 29 gives 129, 129, 128, so every reflection has its own
      // code.
      reflections.IREFS(r, 1) = (1 + 128) * 65536 + (first - r + 128) * 256 + 128;
      reflections.REFS(r, Refl_Col::Stl, 1) = 0.1f;
      reflections.CORR(r, 1) = 1.0f;
      reflections.ICOD(r, 1) = 1;
    }
    Profile_Intensities_Type& p = run.Read.PROFILE_INTENSITIES;
    p = Profile_Intensities_Type{};
    p.Points = ref.Groups;
    // The sum and the mean variance are stored beside the groups and have to agree with them. The
    // R-factor divides by the stored sum, as the zero-sum case further down shows, so a test that
    // alters it must put it back.
    double var = 0.0;
    for (const Profile_Point_Type& g : ref.Groups) {
      p.Total_Yobs += g.Yobs;
      var += g.Sigma2;
    }
    p.Mean_Sigma2 = static_cast<float>(var / static_cast<double>(ref.Groups.size()));
  }
  void TearDown() override { DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq); }

  float Cost(bool plot = false) {
    // Neither an R-factor nor a chi-square can be negative, so a cost that was not written would
    // show up as -1.
    float c = -1.0f;
    CALC_COST(run, 1, 1, 0, first, last, 0.0f, c, plot);
    return c;
  }
  std::int32_t Note() const { return run.Rigid_Bodies.Search.Cost_Note; }
  float Scale() { return run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value; }
};

TEST_F(Group_Cost, RFactorAndReducedChiSquareAreThoseOfNumpy) {
  ASSERT_EQ(ref.Costs.size(), 4u);
  for (const auto& c : ref.Costs) {
    run.Model.Pattern_Data_Set(1).Items.Iwg = static_cast<Weight_Scheme>(c[0]);
    // This flag picks the kind of cost: false gives the R-factor, compared with the second column
    // of the row, true the reduced chi-square, compared with the third. The tolerance is relative,
    // so an expected 20 may be off by 0.0002.
    run.Model.RUN_ITEMS.Accept_Negative = false;
    EXPECT_NEAR(Cost(), c[1], 1e-5 * c[1]) << "Iwg " << c[0];
    run.Model.RUN_ITEMS.Accept_Negative = true;
    EXPECT_NEAR(Cost(), c[2], 1e-5 * c[2]) << "Iwg " << c[0];
    EXPECT_EQ(Note(), 0);
  }
  // Each group keeps its calculated intensity; FF holds the table, reflection 1 at the top.
  const auto& groups = run.Read.PROFILE_INTENSITIES.Points;
  // These values were left by the last call of the loop. They can be compared with one set of
  // numbers because neither the weighting scheme nor the kind of cost changes the calculated
  // intensities.
  for (std::size_t g = 0; g < groups.size(); ++g) EXPECT_NEAR(groups[g].Icalc, ref.Icalc[g], 1e-5 * ref.Icalc[g]) << g;
  for (std::size_t n = 0; n < ref.FF.size(); ++n)
    EXPECT_EQ(run.Reflections.FF(first - static_cast<std::int32_t>(n), 1), ref.FF[n]);
  EXPECT_EQ(Scale(), ref.Scale);
}

TEST_F(Group_Cost, RenormalisationTouchesOnlyTheFirstScale) {
  // Turns the renormalisation on. Slot 12 gets a value of its own on the next line to show that
  // only the scale slot is rewritten.
  run.Model.RUN_ITEMS.Nscalef = 1;
  run.Model.PHASE_PARAMS(1, 12, 1).Value = 3.0f;
  EXPECT_NEAR(Cost(), ref.Rescaled[1], 1e-5 * ref.Rescaled[1]);
  EXPECT_NEAR(Scale(), ref.Rescaled[0], 1e-6 * ref.Rescaled[0]);
  EXPECT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Bov, 1).Value, 0.5f);
  EXPECT_EQ(run.Model.PHASE_PARAMS(1, 12, 1).Value, 3.0f);
  double sum = 0.0;
  for (const auto& g : run.Read.PROFILE_INTENSITIES.Points) sum += g.Icalc;
  // The new scale brings the calculated sum to the observed one: a calculated total of 50 against
  // an observed 100 would double the scale.
  EXPECT_NEAR(sum, run.Read.PROFILE_INTENSITIES.Total_Yobs, 1e-5 * sum);
  // Renormalised again from the scale it left: the same cost, the same scale.
  run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value = ref.Scale;
  // The scale is back at its starting value, so this call renormalises from the same point as the
  // first one, now with the chi-square as the cost.
  run.Model.RUN_ITEMS.Accept_Negative = true;
  EXPECT_NEAR(Cost(), ref.Rescaled[2], 1e-5 * ref.Rescaled[2]);
  EXPECT_EQ(Note(), 0);
}

TEST_F(Group_Cost, PlotCopyHoldsOnePointPerGroup) {
  // Eight points are marked although there are only five groups, so that a write past the last
  // group would be seen at point 6.
  for (std::int32_t n = 1; n <= 8; ++n) run.Patterns.Y(n, 1) = -7.0f;
  Cost(true);
  ASSERT_EQ(run.Model.Pattern_Data_Set(1).Items.NPTS, 5);
  for (std::int32_t g = 1; g <= 5; ++g) {
    const auto& p = ref.Groups[static_cast<std::size_t>(g - 1)];
    EXPECT_EQ(run.Patterns.Y(g, 1), p.Yobs);
    EXPECT_NEAR(run.Patterns.YC(g, 1), ref.Icalc[static_cast<std::size_t>(g - 1)], 1e-5 * ref.Icalc[static_cast<std::size_t>(g - 1)]);
    EXPECT_EQ(run.Patterns.TXV(g, 1), p.X);
  }
  EXPECT_EQ(run.Patterns.Y(6, 1), -7.0f);
}

TEST_F(Group_Cost, CostsWithoutAValueOfTheirOwnAreDefined) {
  auto& groups = run.Read.PROFILE_INTENSITIES.Points;
  run.Model.RUN_ITEMS.Accept_Negative = true;
  // The ordinary chi-square is the base for the cases below. They run in sequence on the same
  // state, so a changed value is restored wherever a later case depends on it.
  const float full = Cost();
  // A zero variance leaves that group out of the chi-square.
  const double term = std::pow(ref.Groups[0].Yobs - ref.Icalc[0], 2) / ref.Groups[0].Sigma2 / 3.0;
  groups[0].Sigma2 = 0.0f;
  // The group left out still counts in the divisor, which stays at 5 groups - 2 parameters = 3. If
  // the five terms summed to 12 and the first were 3, the cost would go from 4 to 9 / 3 = 3, not
  // to 9 / 2.
  EXPECT_NEAR(Cost(), full - term, 1e-5 * full);
  EXPECT_EQ(Note(), static_cast<std::int32_t>(Cost_Note_Kind::Zero_Variance));
  groups[0].Sigma2 = ref.Groups[0].Sigma2;
  // As many limited parameters as groups: the sum stands undivided.
  run.Model.RUN_ITEMS.Nre = 5;
  // The divisor would be 5 - 5 = 0. The undivided sum is three times the full value, which had
  // been divided by 3.
  EXPECT_NEAR(Cost(), 3.0f * full, 1e-5 * 3.0f * full);
  EXPECT_EQ(Note(), static_cast<std::int32_t>(Cost_Note_Kind::No_Freedom));
  // A zero observed sum: the R-factor's sum stands undivided.
  run.Model.RUN_ITEMS.Accept_Negative = false;
  const double sum_obs = run.Read.PROFILE_INTENSITIES.Total_Yobs;
  run.Read.PROFILE_INTENSITIES.Total_Yobs = 0.0;
  // Only the division is dropped and the factor of 100 remains. With differences summing to 2 and
  // an observed sum of 50, R is 4 and the undivided value 200, which is R times the sum.
  EXPECT_NEAR(Cost(), ref.Costs[0][1] * sum_obs, 1e-5 * ref.Costs[0][1] * sum_obs);
  EXPECT_EQ(Note(), static_cast<std::int32_t>(Cost_Note_Kind::Zero_Observed_Sum));
  run.Read.PROFILE_INTENSITIES.Total_Yobs = sum_obs;
  // A zero scale sum keeps the scale: nothing calculated, R = 100.
  run.Model.RUN_ITEMS.Nscalef = 1;
  run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value = 0.0f;
  // With every calculated intensity zero, each difference equals the observed intensity itself, so
  // the ratio is one. This needs the observed sum restored above.
  EXPECT_FLOAT_EQ(Cost(), 100.0f);
  EXPECT_EQ(Scale(), 0.0f);
  EXPECT_EQ(Note(), static_cast<std::int32_t>(Cost_Note_Kind::Zero_Scale_Sum));
}

TEST_F(Group_Cost, GroupWithoutReflectionsCalculatesNothing) {
  auto& groups = run.Read.PROFILE_INTENSITIES.Points;
  // An end one below the start is the empty range. The stale 5 set below proves that the cost
  // writes a zero for such a group instead of skipping it, and the next group must still get its
  // own value.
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

// ---------------------------------------------------------------------------------------
// The annealing of the pyrite example on groups of its reflections
// ---------------------------------------------------------------------------------------

/// The true model of the example's data (tools/examples/make_single_crystal_example.py).
constexpr double True_X_S = 0.38484;

const fs::path Example = fs::path(ORVL_SOURCE_DIR) / "examples" / "pyrite_simulated_annealing";

/// One group of the profile file: reflections n1 .. n2 of the intensity file, their weights,
/// and the observed intensity and variance made from the file's intensities.
struct Spr_Group {
  std::int32_t N1 = 0, N2 = 0;
  std::vector<float> W;
  float Yobs = 0.0f, Sigma2 = 0.0f, X = 0.0f;
};

// SetUp lays out a job directory with the intensity file, a changed control file and a generated
// group file. Run() executes the whole program there, and the test compares its listings with
// groups_, which keeps the values the group file was made from.
class Grouped_Annealing_Run : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests running at the same time apart; a directory left
    // under the same name is removed first.
    dir_ = fs::temp_directory_path() / ("ks_sa_groups_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy_file(Example / "pyrite.int", dir_ / "pyrite.int");
    // Ipr = -1: the observations are the groups of <job>.spr.
    std::string pcr = test::Text_Of(Example / "pyrite.pcr");
    const std::string flags = "\n   0   0   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0\n";
    // Without this check a changed example would make find return npos, and replace would throw
    // instead of giving a readable failure.
    ASSERT_NE(pcr.find(flags), std::string::npos);
    pcr.replace(pcr.find(flags), flags.size(), "\n  -1   0   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0\n");
    std::ofstream(dir_ / "pyrite.pcr") << pcr;
    Write_Spr();
  }
  void TearDown() override {
    // After a failure the directory stays, so that the program's input and listings can be
    // examined.
    if (!HasFailure()) fs::remove_all(dir_);
  }
  /// Groups of three and two consecutive reflections of the intensity file with unequal
  /// weights, in the layout of the profile-decomposition writer.
  void Write_Spr() {
    std::istringstream in(test::Text_Of(dir_ / "pyrite.int"));
    std::string line;
    for (int i = 0; i < 3; ++i) std::getline(in, line);
    std::vector<std::array<float, 2>> refl;
    while (std::getline(in, line)) {
      std::istringstream f(line);
      int h = 0, k = 0, l = 0;
      float f2 = 0.0f, sigma = 0.0f;
      if (f >> h >> k >> l >> f2 >> sigma) refl.push_back({f2, sigma});
    }
    ASSERT_EQ(refl.size(), 79u);
    // The step is at the foot of the body, since groups differ in length: 1-3, 4-5, 6-8 and so on.
    // After thirty groups 75 reflections are used, then come 76-78 and a last group cut by the min
    // to reflection 79 alone, 32 in all.
    for (std::int32_t n = 1; n <= static_cast<std::int32_t>(refl.size());) {
      Spr_Group g;
      g.N1 = n;
      g.N2 = std::min<std::int32_t>(n + (groups_.size() % 2 == 0 ? 2 : 1), static_cast<std::int32_t>(refl.size()));
      for (std::int32_t r = g.N1; r <= g.N2; ++r) {
        const float w = 0.5f + 0.25f * static_cast<float>(r - g.N1);
        const auto& o = refl[static_cast<std::size_t>(r - 1)];
        g.W.push_back(w);
        // Intensities add with the weight and variances with its square. Intensities 100 and 40
        // with sigmas 2 and 4 and weights 0.5 and 0.75 give 50 + 30 = 80 and 1 + 9 = 10.
        g.Yobs += w * o[0];
        g.Sigma2 += w * w * o[1] * o[1];
      }
      g.Yobs = std::max(g.Yobs, 0.0f);
      // Positions 10, 11, 12 and so on are distinct, so each row of the final listing can be tied
      // to its group.
      g.X = 10.0f + static_cast<float>(groups_.size());
      groups_.push_back(g);
      n = g.N2 + 1;
    }
    std::ofstream out(dir_ / "pyrite.spr");
    out << "! Npoi  Neff x-unit\n"
        << orvl::Fortran_Write("(3I6)", static_cast<std::int32_t>(groups_.size()), static_cast<std::int32_t>(refl.size()), 0)
        << "\n!    N   (i)  NRef1  NRef2   yobs(i)   sigma2(i)     ycal(i)    backg(i)      2theta     2theta1     "
           "2theta2\n!            jLPC_x_Omega(i)(Nref1:Nref2)   ->       Blocks of eight contributions\n";
    for (std::size_t i = 0; i < groups_.size(); ++i) {
      const Spr_Group& g = groups_[i];
      const auto n = static_cast<std::int32_t>(i + 1);
      // F12.3 rounds the intensity to three decimals, so the program sees the rounded number and
      // the listing check has to round in the same way.
      out << orvl::Fortran_Write("(4I6,7F12.3)", n, n, g.N1, g.N2, g.Yobs, g.Sigma2, 0.0f, Background, g.X, 0.0f, 0.0f)
          << "\n" << orvl::Fortran_Write("(24X,8F12.4)", g.W) << "\n";
    }
  }
  int Run() {
    const fs::path old = fs::current_path();
    // The job is given by its bare name, so the program has to run inside the directory. The
    // working directory belongs to the whole process and is put back afterwards for the other
    // tests.
    fs::current_path(dir_);
    auto run = New_Run();
    const int status = KS2K_MAIN(*run, {"pyrite"});
    fs::current_path(old);
    return status;
  }
  std::string Read(const std::string& name) { return test::Text_Of(dir_ / name); }

  // Not zero, so that the listing shows whether the background was added to both the observed and
  // the calculated column.
  static constexpr float Background = 1.0f;
  fs::path dir_;
  std::vector<Spr_Group> groups_;
};

TEST_F(Grouped_Annealing_Run, FindsTheStructureAndListsTheGroupProfile) {
  ASSERT_EQ(Run(), 0) << Read("pyrite.out");
  const std::string out = Read("pyrite.out");
  EXPECT_NE(out.find("<Rp-Factor(y)>"), std::string::npos);
  EXPECT_EQ(out.find("not available in this build"), std::string::npos);

  // The best configuration: the true S position, and a small R-factor on the groups.
  const std::string best = Read("pyrite.so1");
  std::smatch m;
  // Takes the third field of the first line that starts with the atom S, which is its x
  // coordinate. The match refers into best, so that string has to outlive m.
  ASSERT_TRUE(std::regex_search(best, m, std::regex(R"(\nS +\S+ +(\S+))"))) << best;
  EXPECT_NEAR(std::stod(m[1]), True_X_S, 0.005) << best;
  ASSERT_TRUE(std::regex_search(best, m, std::regex(R"(Current R_Bragg: +(\S+))"))) << best;
  EXPECT_LT(std::stod(m[1]), 5.0);

  // The final listing: one line per group, observed and calculated with the background.
  const std::string head = "--- OBSERVED AND CALCULATED PROFILE FOR THE BEST CONFIGURATION USING SIMULATED ANNEALING ---";
  const auto at = out.find(head);
  ASSERT_NE(at, std::string::npos) << out;
  std::istringstream rest(out.substr(at));
  std::string line;
  std::getline(rest, line);
  std::getline(rest, line);
  EXPECT_EQ(line, std::string(92, '-'));
  std::vector<std::array<double, 4>> rows;
  // One row more than there are groups is allowed, so that a surplus line fails the count below
  // instead of going unnoticed. Title lines before the first row are passed over, and the first
  // line that is not four numbers ends the table.
  while (std::getline(rest, line) && rows.size() < groups_.size() + 1) {
    std::istringstream f(line);
    std::array<double, 4> v{};
    if (f >> v[0] >> v[1] >> v[2] >> v[3]) rows.push_back(v);
    else if (!rows.empty()) break;
  }
  ASSERT_EQ(rows.size(), groups_.size());
  double diff = 0.0, sum = 0.0;
  for (std::size_t g = 0; g < rows.size(); ++g) {
    EXPECT_NEAR(rows[g][0], groups_[g].X, 1e-4);
    // An intensity of 80.1236 is written to the group file as 80.124 and must be listed as 81.124.
    EXPECT_NEAR(rows[g][1], std::round(groups_[g].Yobs * 1000.0) / 1000.0 + Background, 2e-3) << g;
    EXPECT_EQ(rows[g][3], Background);
    diff += std::fabs(rows[g][1] - rows[g][2]);
    // The background cancels in the difference above but not here, so it is taken off to leave the
    // observed sum that the R-factor divides by.
    sum += rows[g][1] - Background;
  }
  // The listed values give the R-factor of the best configuration on the groups.
  EXPECT_LT(100.0 * diff / sum, 5.0);
  ASSERT_TRUE(std::regex_search(best, m, std::regex(R"(Current R_Bragg: +(\S+))")));
  // Ties the two outputs together: the R-factor recomputed from the listed rows must be the one
  // reported with the best configuration, within an allowance for the rounding of the printed
  // values.
  EXPECT_NEAR(100.0 * diff / sum, std::stod(m[1]), 0.02);
}

}  // namespace
}  // namespace ks
