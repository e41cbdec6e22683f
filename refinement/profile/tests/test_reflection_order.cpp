// The contribution range of every point, the sort of the reflection list, and the stops
// of the ordering.
#include <gtest/gtest.h>

#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "library/text/file_units.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/profile/reflection_order.hpp"
#include "refinement/messages/tests/stop_test_support.hpp"

namespace {

class ReflectionOrder : public testing::Test {
 protected:
  ks::Run_Type& run = ks::test::Test_Run();
  void SetUp() override {
    run.Limits.MaxPOINT = 100;
    run.Limits.MaxREFLX = 40;
    run.Limits.MaxPARAM = 10;
    run.Limits.MaxOVERL = 6;
    run.Model.NPATTERNS = 1;
    run.Model.NPHASE = 1;
    ks::ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    it = {};
    it.Wdt = 2.0f;
    it.Thmin = 10.0f;
    it.Step = 0.1f;
    it.Thmax = 19.9f;
    it.AsyLim = 5.0f;
    run.Patterns.EQUAL_STEP(1) = 1;
    run.Patterns.NPTS(1) = 100;
    for (int i = 1; i <= 100; ++i) run.Patterns.TXV(i, 1) = 10.0f + 0.1f * static_cast<float>(i - 1);
    for (int ph = 1; ph <= 2; ++ph) {
      run.Reflections.NREF(ph, 1) = 0;
      run.Model.Phase_Pattern_Data(ph, 1).Items = {};
      run.Model.Phase_Data_Set(ph).Items = {};
    }
    for (int s = 1; s <= 97; ++s) run.Model.PHASE_PARAMS(1, s, 1) = {}, run.Model.PHASE_PARAMS(2, s, 1) = {};
    for (int s = 1; s <= 3; ++s) run.Model.GLOBAL_PARAMS(s, 1) = {};
  }
  void TearDown() override { ks::DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq); }
  void Ranges_Are_The_Same_On_Any_Number_Of_Threads(int points, int reflections);
  // Reflection i of phase ph at position x with FWHM h.
  void Reflection(int i, int ph, float x, float h, int hh = 1) {
    run.Reflections.IREFS(i, 1) = ks::Refl_Code(ph, hh, 0, 0, 1);
    run.Reflections.REFS(i, ks::Refl_Col::Fwhm, 1) = h;
    run.Reflections.REFS(i, ks::Refl_Col::Position, 1) = x;
    run.Reflections.FF(i, 1) = static_cast<float>(i);
  }
  ks::Point_Contrib_Type At(int p) { return ks::Decode_KR(run.Limits, run.Profile_Work.KR(p, 1)); }
};

TEST_F(ReflectionOrder, PackedCodesDecode) {
  for (int q : {1, 8, 9, 16}) {
    const int c = ks::Refl_Code(q, -3, 127, -128, 2);
    EXPECT_EQ(ks::Refl_Phase(c), q);
    const auto hkl = ks::Refl_Indices(c);
    EXPECT_EQ(hkl.H, -3);
    EXPECT_EQ(hkl.K, 127);
    EXPECT_EQ(hkl.L, -128);
    EXPECT_EQ(hkl.Component, 2);
  }
}

TEST_F(ReflectionOrder, RangesEndingAtTheLastReflectionDecode) {
  const std::int64_t m = run.Limits.MaxREFLX;
  for (auto [r1, r2] : {std::pair{1, 1}, {3, m}, {m, m}, {m - 1, m}, {1, m - 1}}) {
    const auto pc = ks::Decode_KR(run.Limits, r1 + m * r2);
    EXPECT_EQ(pc.NRef1, r1);
    EXPECT_EQ(pc.NRef2, r2);
  }
  EXPECT_EQ(ks::Decode_KR(run.Limits, m).NRef1, 0);  // excluded point
  EXPECT_EQ(ks::Decode_KR(run.Limits, m).NRef2, 1);
  EXPECT_EQ(ks::Decode_KR(run.Limits, 0).NRef2, 0);
}

TEST_F(ReflectionOrder, EveryPointKnowsItsFirstAndLastReflection) {
  run.Reflections.NREF(1, 1) = 4;
  Reflection(1, 1, 9.0f, 0.1f);    // ends more than half a step below Thmin: no point
  Reflection(2, 1, 12.0f, 0.1f);   // 11.8 .. 12.2: points 19 .. 23
  Reflection(3, 1, 12.3f, 0.1f);   // 12.1 .. 12.5: points 22 .. 26
  Reflection(4, 1, 25.0f, 0.1f);   // above the last abscissa: the last point
  auto& it = run.Model.Pattern_Data_Set(1).Items;
  it.Nex = 1;
  run.Model.Pattern_Data_Set(1).Excluded_Low[0] = 12.47f;
  run.Model.Pattern_Data_Set(1).Excluded_High[0] = 12.6f;
  ks::ORDER_REFLECTIONS(run, 1, 100);
  EXPECT_EQ(run.Profile_Work.KR(18, 1), 0);
  // The first point reached is reset to start at reflection 1.
  EXPECT_EQ(At(19).NRef1, 1);
  EXPECT_EQ(At(19).NRef2, 2);
  EXPECT_EQ(At(22).NRef1, 2);
  EXPECT_EQ(At(22).NRef2, 3);
  EXPECT_EQ(At(25).NRef1, 3);
  EXPECT_EQ(run.Profile_Work.KR(26, 1), run.Limits.MaxREFLX);  // excluded
  EXPECT_EQ(At(100).NRef1, 4);
  EXPECT_EQ(At(99).NRef1, 0);
}

TEST_F(ReflectionOrder, ADebyeScherrerPatternReachesItsPointsByTheCos2ThetaTerm) {
  // A reflection at 114 degrees, FWHM 0.1, reach 0.2, on the points 110 .. 119.9: SyCos = 0.5
  // puts its peak at 114 + 0.5 cos(57) = 114.272 in Bragg-Brentano geometry and at
  // 114 + 0.5 cos(114) = 113.797 in Debye-Scherrer geometry.
  auto& it = run.Model.Pattern_Data_Set(1).Items;
  it.Thmin = 110.0f;
  it.Thmax = 119.9f;
  for (int i = 1; i <= 100; ++i) run.Patterns.TXV(i, 1) = 110.0f + 0.1f * static_cast<float>(i - 1);
  run.Model.GLOBAL_PARAMS(ks::Global_Slot::SyCos, 1).Value = 0.5f;
  run.Reflections.NREF(1, 1) = 1;
  Reflection(1, 1, 114.0f, 0.1f);
  for (const bool neutron_like : {false, true}) {
    run.Model.NEUTRON_LIKE(1) = neutron_like;
    ks::ORDER_REFLECTIONS(run, 1, 100);
    // Points 37 .. 40 are 113.6 .. 113.9, points 42 .. 45 are 114.1 .. 114.4.
    for (int p : {37, 40}) EXPECT_EQ(At(p).NRef2 == 1, neutron_like) << p;
    for (int p : {42, 45}) EXPECT_EQ(At(p).NRef1 == 1 && At(p).NRef2 == 1, !neutron_like) << p;
  }
}

TEST_F(ReflectionOrder, ListsTheReflectionsAndThePoints) {
  const std::string out = (std::filesystem::temp_directory_path() / "ks_order_listing.out").string();
  ASSERT_EQ(orvl::Open_Unit(7, out, orvl::Unit_Status::Replace, orvl::Unit_Action::Write), orvl::Iostat_OK);
  auto& it = run.Model.Pattern_Data_Set(1).Items;
  it.Ls3 = 1;
  it.Ls2 = ks::Cycle_Output::Corrected_Points;
  run.Reflections.NREF(1, 1) = 1;
  Reflection(1, 1, 15.0f, 0.1f, 2);
  ks::ORDER_REFLECTIONS(run, 1, 100);
  orvl::Close_Unit(7);
  std::ifstream in(out);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(out);
  EXPECT_NE(text.find("   No.  Code       H   K   L  Phase      Hw           2THETA/TOF    jLpAbs  d-spacing   tof_alfa  tof_beta\n\n"),
            std::string::npos);
  EXPECT_NE(text.find("      1     1      2   0   0     1       0.100      15.000"), std::string::npos);
  EXPECT_NE(text.find(" Pattern from       10.000000 to      19.900000 in steps of    0.100000   2theta  "), std::string::npos);
  EXPECT_NE(text.find("     2theta         Ytotal         Backg         Ynet      Variance    K11    K21"), std::string::npos);
}

TEST_F(ReflectionOrder, ListsTheSatelliteIndicesOfSuperspaceReflections) {
  // Phase 2 is a superspace phase: its row (first after the sort by position) carries the
  // 3 + d indices and the code of the record the reflection points to (its second record
  // here), under a header of d index letters; the ordinary phase 1 keeps its own row.
  struct Case {
    std::vector<std::int32_t> Indices;
    const char* Header;
    const char* Row;
  };
  const Case cases[] = {
      {{1, 0, 2, -1}, "   No.  Code       H   K   L   M    Phase      Hw", "      1     2      1   0   2  -1       2       0.200      14.000"},
      {{1, 0, 2, -1, 3}, "   No.  Code       H   K   L   M   N    Phase      Hw",
       "      1     2      1   0   2  -1   3       2       0.200      14.000"},
      {{1, 0, 2, -1, 3, -2}, "   No.  Code       H   K   L   M   N   P    Phase      Hw",
       "      1     2      1   0   2  -1   3  -2       2       0.200      14.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Row);
    const std::string out =
        (std::filesystem::temp_directory_path() / ("ks_order_ss_listing_" + std::to_string(::getpid()) + ".out")).string();
    ASSERT_EQ(orvl::Open_Unit(7, out, orvl::Unit_Status::Replace, orvl::Unit_Action::Write), orvl::Iostat_OK);
    run.Model.NPHASE = 2;
    run.Model.Pattern_Data_Set(1).Items.Ls3 = 1;
    run.Model.Phase_Data_Set(2).Items.Superspace = 1;
    auto& list = run.Superspace.List(2, 1);
    list.assign(2, ks::SREFLECT_TYPE{});
    list[1].Indices = c.Indices;
    list[1].Scatter_Kind = 2;
    run.Reflections.NREF(1, 1) = 1;
    run.Reflections.NREF(2, 1) = 1;
    Reflection(1, 1, 15.0f, 0.1f, 2);
    Reflection(2, 2, 14.0f, 0.2f, 5);
    run.Reflections.IHKL(2, 1) = 2;
    ks::ORDER_REFLECTIONS(run, 1, 100);
    orvl::Close_Unit(7);
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(out);
    run.Superspace.Lists.clear();
    EXPECT_NE(text.find(std::string(c.Header) + "           2THETA/TOF    jLpAbs  d-spacing   tof_alfa  tof_beta\n\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(std::string("\n") + c.Row), std::string::npos) << text;
    EXPECT_NE(text.find("\n      2     1      2   0   0     1       0.100      15.000"), std::string::npos) << text;
  }
}

TEST_F(ReflectionOrder, BisectionLookUpOfUnequalSteps) {
  run.Patterns.EQUAL_STEP(1) = 0;
  run.Reflections.NREF(1, 1) = 2;
  Reflection(1, 1, 5.0f, 0.1f);   // wholly below the first abscissa: point 1
  Reflection(2, 1, 15.0f, 0.1f);  // 14.8 .. 15.2
  ks::ORDER_REFLECTIONS(run, 1, 100);
  EXPECT_EQ(At(1).NRef1, 1);
  EXPECT_EQ(At(2).NRef1, 0);
  // TXV(j) < value <= TXV(j + 1) gives j: the range starts one point below 14.8.
  EXPECT_EQ(At(49).NRef1, 2);
  EXPECT_EQ(At(52).NRef2, 2);
  EXPECT_EQ(run.Profile_Work.KR(53, 1), 0);
}

// Long patterns whose reflections are placed and shared out on several threads: every
// point's first and last reflection come out the same on any number of threads, with
// peaks of every width overlapping unevenly, on equal and unequal steps.
TEST_F(ReflectionOrder, RangesOfALongPatternAreTheSameOnAnyNumberOfThreads) {
  // Enough of both that the placing and the covering go on several threads; a pattern of
  // the size of the cycle benchmark's; one whose points go on a few threads and whose
  // reflections on one.
  for (const auto& [points, reflections] : {std::pair{400000, 50000}, std::pair{70000, 8500}, std::pair{20000, 2440}}) {
    SCOPED_TRACE(points);
    Ranges_Are_The_Same_On_Any_Number_Of_Threads(points, reflections);
  }
  const ks::Order_Teams_Type few = ks::Order_Teams(2440, 20000, 15);
  EXPECT_EQ(few.Reach, 1);
  EXPECT_GT(few.Cover, 2);
  EXPECT_LT(few.Cover, 15);
}

// The ordering of a pattern of the bundled examples' size stays on the calling thread; that
// of a long pattern (the cycle benchmark's: 70,000 points, 19,244 reflections) goes on all
// the threads of a workstation, its points on several.
TEST(ReflectionOrderTeams, LongPatternsTakeThreadsThatTheExamplesDoNot) {
  for (const auto& [nref, npts] : {std::pair{400, 4000}, std::pair{1500, 12000}, std::pair{0, 0}, std::pair{19244, 1}}) {
    const ks::Order_Teams_Type t = ks::Order_Teams(nref, npts, 15);
    EXPECT_EQ(t.Reach, nref > 10000 ? 15 : 1) << nref;
    EXPECT_EQ(t.Cover, 1) << npts;
  }
  const ks::Order_Teams_Type all = ks::Order_Teams(19244, 69995, 15);
  EXPECT_EQ(all.Reach, 15);
  EXPECT_GE(all.Cover, 8);
  const ks::Order_Teams_Type one = ks::Order_Teams(19244, 69995, 1);
  EXPECT_EQ(one.Reach, 1);
  EXPECT_EQ(one.Cover, 1);
}

void ReflectionOrder::Ranges_Are_The_Same_On_Any_Number_Of_Threads(int points, int reflections) {
  ks::DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  run.Limits.MaxPOINT = points;
  run.Limits.MaxREFLX = reflections + 10;
  run.Limits.MaxOVERL = reflections;
  ks::ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  auto& it = run.Model.Pattern_Data_Set(1).Items;
  it.Thmin = 10.0f;
  it.Step = 0.00025f;
  it.Thmax = 10.0f + 0.00025f * (points - 1);
  run.Patterns.NPTS(1) = points;
  run.Reflections.NREF(1, 1) = reflections;
  for (int i = 1; i <= points; ++i) run.Patterns.TXV(i, 1) = 10.0f + 0.00025f * static_cast<float>(i - 1);
  std::uint32_t seed = 17;
  const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  float x = 9.9f;
  for (int i = 1; i <= reflections; ++i) {
    // Groups of 200 reflections apart, so that points between them have none.
    x += 0.0016f * static_cast<float>(next() % 100) / 100.0f + (i % 200 == 0 ? 0.25f : 0.0f);
    Reflection(i, 1, x, 0.002f + 0.05f * static_cast<float>(next() % 1000) / 1000.0f);
  }
  for (const int equal : {1, 0}) {
    run.Patterns.EQUAL_STEP(1) = equal;
    std::vector<std::vector<std::int64_t>> kr;
    for (const int threads : {1, 2, 7, 15}) {
      const int saved = omp_get_max_threads();
      omp_set_num_threads(threads);
      ks::ORDER_REFLECTIONS(run, 1, points);
      omp_set_num_threads(saved);
      kr.emplace_back();
      for (int p = 1; p <= points; ++p) kr.back().push_back(run.Profile_Work.KR(p, 1));
    }
    // Points both with and without reflections, and ranges of many reflections.
    int reached = 0, widest = 0;
    for (int p = 1; p <= points; ++p) {
      const ks::Point_Contrib_Type r = At(p);
      if (r.NRef1 > 0) ++reached, widest = std::max(widest, r.NRef2 - r.NRef1 + 1);
    }
    EXPECT_GT(reached, points / 2) << equal;
    EXPECT_LT(reached, points) << equal;
    EXPECT_GT(widest, 4) << equal;
    for (std::size_t t = 1; t < kr.size(); ++t) EXPECT_TRUE(kr[t] == kr[0]) << "equal step " << equal << ", run " << t;
  }
}

TEST_F(ReflectionOrder, TimeOfFlightRangesHoldTheDecayTails) {
  auto& it = run.Model.Pattern_Data_Set(1).Items;
  it.Uni = ks::X_Unit::Time_Of_Flight;
  it.Wdt = 1.0f;
  it.Thmin = 1000.0f;
  it.Step = 1.0f;
  run.Reflections.NREF(1, 1) = 1;
  Reflection(1, 1, 1050.0f, 2.0f);
  run.Reflections.REFS(1, ks::Refl_Col::Tof_Alpha, 1) = 1.3862944f / 3.0f;  // rise: 3 more on the left
  run.Reflections.REFS(1, ks::Refl_Col::Tof_Beta, 1) = 1.3862944f / 10.0f;  // decay: 10 more on the right
  run.Model.Phase_Pattern_Data(1, 1).Items.Npr = ks::Shape_Of(9);
  ks::ORDER_REFLECTIONS(run, 1, 100);
  // 1050 - 5 .. 1050 + 12: points 46 .. 63.
  EXPECT_EQ(run.Profile_Work.KR(45, 1), 0);
  EXPECT_EQ(At(46).NRef1, 1);
  EXPECT_EQ(At(63).NRef1, 1);
  EXPECT_EQ(run.Profile_Work.KR(64, 1), 0);
  // With the TCH shape the range is Wdt H on both sides.
  run.Model.Phase_Pattern_Data(1, 1).Items.Npr = ks::Shape_Of(7);
  ks::ORDER_REFLECTIONS(run, 1, 100);
  EXPECT_EQ(run.Profile_Work.KR(48, 1), 0);
  EXPECT_EQ(At(49).NRef1, 1);
  EXPECT_EQ(At(53).NRef1, 1);
  EXPECT_EQ(run.Profile_Work.KR(54, 1), 0);
}

TEST_F(ReflectionOrder, TwoPhasesInterleaveAndCarryTheirData) {
  run.Model.NPHASE = 2;
  run.Reflections.NREF(1, 1) = 3;
  run.Reflections.NREF(2, 1) = 2;
  Reflection(1, 1, 11.0f, 0.1f, 1);
  Reflection(2, 1, 13.0f, 0.1f, 2);
  Reflection(3, 1, 15.0f, 0.1f, 3);
  Reflection(4, 2, 13.0f, 0.1f, 4);  // equal to reflection 2: stays behind it
  Reflection(5, 2, 12.0f, 0.1f, 5);
  run.Reflections.SPEC_REF(4, 1) = true;
  run.Profile_Work.GGI(4, 1) = 4.5f;
  ks::ORDER_REFLECTIONS(run, 1, 100);
  const int order[] = {1, 5, 2, 4, 3};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(run.Reflections.FF(k + 1, 1), static_cast<float>(order[k])) << k;
  EXPECT_EQ(ks::Refl_Phase(run.Reflections.IREFS(2, 1)), 2);
  EXPECT_EQ(ks::Refl_Indices(run.Reflections.IREFS(4, 1)).H, 4);
  EXPECT_TRUE(run.Reflections.SPEC_REF(4, 1));
  EXPECT_FLOAT_EQ(run.Profile_Work.GGI(4, 1), 4.5f);
}

TEST_F(ReflectionOrder, OverlapAtTheLimitPassesAndOneMoreStops) {
  run.Reflections.NREF(1, 1) = 6;
  for (int i = 1; i <= 6; ++i) Reflection(i, 1, 15.0f + 0.001f * i, 0.1f);
  ks::ORDER_REFLECTIONS(run, 1, 100);
  EXPECT_EQ(At(50).NRef2 - At(50).NRef1 + 1, 6);
  run.Reflections.NREF(1, 1) = 7;
  Reflection(7, 1, 15.01f, 0.1f);
  EXPECT_TRUE(ks::test::Stops([this] { ks::ORDER_REFLECTIONS(run, 1, 100); }, " =>  Excessive peak overlap"));
}

TEST_F(ReflectionOrder, StopsWithoutReflectionsAndOnMisusedParameters) {
  run.Reflections.NREF(1, 1) = 1;
  Reflection(1, 1, 40.0f, 0.1f);
  run.Model.Pattern_Data_Set(1).Items.Thmax = 19.9f;
  run.Patterns.TXV(100, 1) = 19.9f;
  // Every point excluded: nothing reached.
  run.Model.Pattern_Data_Set(1).Items.Nex = 1;
  run.Model.Pattern_Data_Set(1).Excluded_Low[0] = 0.0f;
  run.Model.Pattern_Data_Set(1).Excluded_High[0] = 30.0f;
  const auto order = [this] { ks::ORDER_REFLECTIONS(run, 1, 100); };
  EXPECT_TRUE(ks::test::Stops(order, " =>  NO REFLECTIONS FOUND -> Check your input data"));
  run.Model.Pattern_Data_Set(1).Items.Nex = 0;
  // Asy1 of phase 1 refined while the first reflection lies above the asymmetry limit.
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Asy1, 1).Number = 3;
  EXPECT_TRUE(ks::test::Stops(order, " =>  Asymmetry parameters usage invalid !!"));
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Asy1, 1).Number = 0;
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Pref2, 1).Number = 4;  // Pref2 refined with both Pref values 0
  EXPECT_TRUE(ks::test::Stops(order, " =>  Preferred orientation usage invalid !!"));
}

}  // namespace
