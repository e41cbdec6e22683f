// The per-point pass: the choice of the profile routines, the counters and reflection ranges
// it leaves, the independence of its normal equations from the number of threads and from
// the size of its blocks, its agreement with the point-by-point store entries, a stop inside
// it on several threads, the reflection pass on several threads, the chunks of a block and
// the threads that take them as they come free, and a refinement of a pattern made by the
// same profile from known parameters.
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/main/point_pass.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "refinement/dims/read_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/background/background.hpp"
#include "refinement/lsq/normal_equations.hpp"
#include "refinement/main/point_blocks.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/messages/tests/stop_test_support.hpp"
#include "refinement/profile/cw_profile.hpp"
#include "refinement/profile/reflection_order.hpp"

namespace ks {
namespace {

constexpr int Pat = 1;
constexpr float Lambda = 1.54f, A = 4.0f;
// h^2 + k^2 + l^2 of the reflections of the cubic phase, in increasing angle.
constexpr int HKL[][3] = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}, {2, 1, 0}, {2, 1, 1}, {2, 2, 0},
                          {2, 2, 1}, {3, 1, 0}, {3, 1, 1}, {2, 2, 2}, {3, 2, 0}, {3, 2, 1}, {4, 0, 0}};
constexpr int NRefl = static_cast<int>(std::size(HKL));
constexpr int NPts = 3000;
constexpr float X0 = 15.0f, Step = 0.03f;

// Refined parameters: 1 scale, 2 W, 3 zero shift, 4 background height, 5 the first
// metric coefficient.
struct Refined {
  int number;
  bool phase;
  int slot;
  const char* name;
};
constexpr Refined Params[] = {{1, true, 1, "Scale_ph1"}, {2, true, 5, "W-Cagl_ph1"}, {3, false, 1, "Zero_pat1"},
                              {4, false, 14, "Bck_0"}, {5, true, 6, "A*_ph1"}};
constexpr int NPar = static_cast<int>(std::size(Params));

float Position(int r) {
  const auto& h = HKL[r - 1];
  const float d = A / std::sqrt(static_cast<float>(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]));
  return 2.0f * std::asin(Lambda / (2.0f * d)) * 57.29578f;
}

class PointPass : public testing::Test {
 protected:
  ks::Run_Type& run = ks::test::Test_Run();
  void SetUp() override {
    run.Limits.MaxPOINT = NPts;
    run.Limits.MaxREFLX = 50;
    run.Limits.MaxPARAM = 8;
    run.Limits.MaxOVERL = 16;
    run.Model.NPATTERNS = 1;
    run.Model.NPHASE = 1;
    run.Model.NPAR_REFINED = NPar;
    run.Model.CODES_SPLIT = false;
    run.Main.POINT_PASS_THREADS = 0;
    ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    auto& it = run.Model.Pattern_Data_Set(Pat).Items;
    it = {};
    it.Job = Data_Job::X_Rays;
    it.Uni = X_Unit::Two_Theta;
    it.Lambda1 = Lambda;
    it.Lambda2 = Lambda;
    it.Wdt = 10.0f;
    it.Bkpos = 60.0f;
    it.W_PAT = 1.0f;
    it.BKG_REFINED = 1;
    auto& pp = run.Model.Phase_Pattern_Data(1, Pat).Items;
    pp = {};
    pp.Contribution = 1;
    pp.Npr = Shape_Of(5);  // pseudo-Voigt
    auto& ph = run.Model.Phase_Data_Set(1).Items;
    ph = {};
    ph.Jbt = Kind_Of(2);  // intensities as stored
    for (int s = 1; s <= 110; ++s) run.Model.PHASE_PARAMS(1, s, Pat) = {};
    for (int s = 1; s <= NGL; ++s) run.Model.GLOBAL_PARAMS(s, Pat) = {};
    Truth();
    for (const auto& p : Params) {
      Slot(p) .Number = p.number;
      Slot(p).Code = 10.0f * static_cast<float>(p.number) + 1.0f;
      run.Lsq.NAMPAR(p.number).Set(p.name);
    }
    for (int r = 1; r <= NRefl; ++r) {
      run.Reflections.IREFS(r, Pat) = Refl_Code(1, HKL[r - 1][0], HKL[r - 1][1], HKL[r - 1][2], 1);
      run.Reflections.FF(r, Pat) = 1000.0f / static_cast<float>(r);
      run.Reflections.REFS(r, Refl_Col::Geometric_Factor, Pat) = 1.0f;
    }
    run.Model.Pattern_Data_Set(Pat).Items.NPTS = NPts;
    for (int i = 1; i <= NPts; ++i) {
      run.Patterns.TXV(i, Pat) = X0 + Step * static_cast<float>(i - 1);
      run.Patterns.Y(i, Pat) = 100.0f + 20.0f * std::sin(0.01f * static_cast<float>(i));
      run.Patterns.VAR(i, Pat) = run.Patterns.Y(i, Pat);
    }
    Set_Ranges(2.5f);
    run.Main.BKG_EACH_CYCLE(Pat) = false;
    run.Profile_Work.CalcMode(Pat) = 0;
    Constant_Background();
    for (auto t : {&run.Profile_Work.NRef1, &run.Profile_Work.NRef2, &run.Profile_Work.N_POINTS_CALC, &run.Profile_Work.N_POINTS_REFL}) (*t)(Pat) = 0;
  }
  void TearDown() override {
    DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    run.Main.POINT_PASS_THREADS = 0;
    Clear_Read_State(run.Read);
  }

  Param_Slot_Type& Slot(const Refined& p) {
    return p.phase ? run.Model.PHASE_PARAMS(1, p.slot, Pat) : run.Model.GLOBAL_PARAMS(p.slot, Pat);
  }
  void Truth() {
    run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, Pat).Value = 2.0f;   // scale
    run.Model.PHASE_PARAMS(1, Phase_Slot::W, Pat).Value = 0.02f;      // W
    run.Model.PHASE_PARAMS(1, Phase_Slot::Shape1, Pat).Value = 0.4f;  // eta
    for (int s = 6; s <= 8; ++s) run.Model.PHASE_PARAMS(1, s, Pat).Value = 1.0f / (A * A);
    run.Model.GLOBAL_PARAMS(Global_Slot::Zero, Pat).Value = 0.05f;                  // zero
    run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 1, Pat).Value = 30.0f;  // background
  }
  // The background of the test is the refined height alone.
  void Constant_Background() {
    for (int i = 1; i <= NPts; ++i) run.Patterns.BK(i, Pat) = run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 1, Pat).Value;
  }
  // Every point takes the reflections whose positions lie within `reach` degrees of it.
  void Set_Ranges(float reach) {
    for (int i = 1; i <= NPts; ++i) {
      const float x = run.Patterns.TXV(i, Pat);
      int first = 0, last = 0;
      for (int r = 1; r <= NRefl; ++r)
        if (std::fabs(Position(r) - x) <= reach) {
          if (first == 0) first = r;
          last = r;
        }
      run.Profile_Work.KR(i, Pat) = static_cast<std::int64_t>(first) + static_cast<std::int64_t>(run.Limits.MaxREFLX) * last;
    }
  }
  void Clear_Sums() {
    for (int k = 1; k <= NPar; ++k) {
      run.Lsq.VX(k) = 0.0f;
      for (int l = 1; l <= NPar; ++l) run.Lsq.RJAC(k, l) = 0.0f;
    }
  }
  struct Sums {
    std::vector<float> Rjac, Vx, Yc;
  };
  Sums Take() {
    Sums s;
    for (int l = 1; l <= NPar; ++l) {
      s.Vx.push_back(run.Lsq.VX(l));
      for (int k = 1; k <= l; ++k) s.Rjac.push_back(run.Lsq.RJAC(k, l));
    }
    for (int i = 1; i <= NPts; ++i) s.Yc.push_back(run.Patterns.YC(i, Pat));
    return s;
  }
  Sums Pass(int threads) {
    // The small problem of the tests on all the threads it is given.
    run.Main.POINT_PASS_THREADS = -threads;
    Clear_Sums();
    bool g = false, l = false;
    const int uni = Code_Number(run.Model.Pattern_Data_Set(Pat).Items.Uni);
    if (uni == 1)
      CALC_POINTS_TOF(run, Pat, g, l);
    else if (uni == 2)
      CALC_POINTS_ENERGY(run, Pat, g, l);
    else
      CALC_POINTS_CW(run, Pat, g, l);
    return Take();
  }
  void Expect_Close(const std::vector<float>& a, const std::vector<float>& b, float rel, const char* what) {
    ASSERT_EQ(a.size(), b.size());
    float big = 0.0f;
    for (float v : b) big = std::max(big, std::fabs(v));
    for (std::size_t k = 0; k < a.size(); ++k)
      EXPECT_NEAR(a[k], b[k], rel * std::max(std::fabs(b[k]), 1.0e-3f * big)) << what << " " << k;
  }
};

TEST(ProfilePairs, ChoiceByUnitAndCalculationMode) {
  struct Case {
    int uni, mode;
    Profile_Pair pair;
  };
  const Case cases[] = {
      {0, 0, Profile_Pair::CW_General}, {0, 1, Profile_Pair::CW_Fast},  {0, 5, Profile_Pair::CW_Fast},
      {0, 2, Profile_Pair::CW_General}, {0, 8, Profile_Pair::CW_General}, {0, 9, Profile_Pair::CW_General},
      {0, 10, Profile_Pair::CW_PV},     {0, 12, Profile_Pair::CW_PV},     {0, 18, Profile_Pair::CW_PV},
      {1, 0, Profile_Pair::TOF},        {1, 12, Profile_Pair::TOF},       {2, 5, Profile_Pair::Energy},
      {3, 0, Profile_Pair::None},       {10, 0, Profile_Pair::None},      {-1, 0, Profile_Pair::None},
  };
  for (const auto& c : cases) EXPECT_EQ(Profile_Pair_Of(static_cast<X_Unit>(c.uni), c.mode), c.pair) << c.uni << " " << c.mode;
}

TEST_F(PointPass, CountersAndRangesOfThePoints) {
  struct Case {
    bool each_point;
    int calc, refl, calls_without_reflections;
  };
  // Point 1 is left out of the cycle, point 2 has a first reflection 4 but no last one,
  // point 3 has none at all; every other point keeps its range.
  run.Profile_Work.KR(1, Pat) = run.Limits.MaxREFLX;
  run.Profile_Work.KR(2, Pat) = 4;
  run.Profile_Work.KR(3, Pat) = 0;
  int with_reflections = 0;
  for (int i = 4; i <= NPts; ++i) {
    const auto r = Decode_KR(run.Limits, run.Profile_Work.KR(i, Pat));
    if (r.NRef1 != 0 && r.NRef2 != 0) ++with_reflections;
  }
  for (const Case& c : {Case{false, NPts - 1, with_reflections, 0}, Case{true, NPts - 1, with_reflections, 1}}) {
    run.Main.BKG_EACH_CYCLE(Pat) = c.each_point;
    run.Profile_Work.N_POINTS_CALC(Pat) = run.Profile_Work.N_POINTS_REFL(Pat) = 0;
    run.Patterns.YC(2, Pat) = -1.0f;
    run.Patterns.YC(1, Pat) = -1.0f;
    bool g = true, l = true;
    CALC_POINTS_CW(run, Pat, g, l);
    EXPECT_FALSE(g);
    EXPECT_FALSE(l);
    EXPECT_EQ(run.Profile_Work.N_POINTS_CALC(Pat), c.calc);
    EXPECT_EQ(run.Profile_Work.N_POINTS_REFL(Pat), c.refl);
    EXPECT_EQ(run.Patterns.YC(1, Pat), -1.0f);  // never computed
    // The point without a last reflection is computed (background only) only when every
    // point is.
    EXPECT_EQ(run.Patterns.YC(2, Pat) == 0.0f, c.calls_without_reflections == 1) << c.each_point;
    const auto last = Decode_KR(run.Limits, run.Profile_Work.KR(NPts, Pat));
    EXPECT_EQ(run.Profile_Work.NRef1(Pat), last.NRef1);
    EXPECT_EQ(run.Profile_Work.NRef2(Pat), last.NRef2);
  }
}

TEST_F(PointPass, EveryReflectionUpToTheLastRangeIsComputed) {
  // The first point with reflections already starts at reflection 5: 1 .. 4 are computed
  // before it too; reflections beyond the last range are not computed.
  for (int r = 1; r <= NRefl; ++r) run.Reflections.REFS(r, Refl_Col::Position, Pat) = -1.0f;
  const int last = 9;
  for (int i = 1; i <= NPts; ++i) {
    const auto r = Decode_KR(run.Limits, run.Profile_Work.KR(i, Pat));
    if (r.NRef2 > last || r.NRef1 < 5)
      run.Profile_Work.KR(i, Pat) = r.NRef2 > last ? run.Limits.MaxREFLX : 0;
  }
  bool g = false, l = false;
  CALC_POINTS_CW(run, Pat, g, l);
  for (int r = 1; r <= last; ++r) EXPECT_NEAR(run.Reflections.REFS(r, Refl_Col::Position, Pat), Position(r), 1e-3f) << r;
  for (int r = last + 1; r <= NRefl; ++r) EXPECT_EQ(run.Reflections.REFS(r, Refl_Col::Position, Pat), -1.0f) << r;
}

TEST_F(PointPass, NormalEquationsDoNotDependOnTheNumberOfThreads) {
  const Sums one = Pass(1);
  for (int t : {2, 4, 7}) {
    const Sums many = Pass(t);
    EXPECT_EQ(many.Yc, one.Yc) << t;  // every point is computed alone: exactly the same
    Expect_Close(many.Rjac, one.Rjac, 2e-5f, "RJAC");
    Expect_Close(many.Vx, one.Vx, 2e-4f, "VX");
  }
  // The diagonal is positive: every parameter acts somewhere.
  for (int k = 1; k <= NPar; ++k) EXPECT_GT(one.Rjac[static_cast<std::size_t>(k * (k + 1) / 2 - 1)], 0.0f) << k;
}

// The points go in chunks that do not depend on the threads: the sums are the same bit for
// bit, with a ring that holds the whole pattern and with one of a few rows.
TEST_F(PointPass, SumsAreTheSameBitForBitOnAnyNumberOfThreads) {
  for (const int overlap : {16, 1}) {
    run.Limits.MaxOVERL = overlap;
    const Sums one = Pass(1);
    for (int t : {2, 4, 6, 15, 16}) {
      const Sums many = Pass(t);
      EXPECT_EQ(many.Yc, one.Yc) << t << " threads, overlap " << overlap;
      EXPECT_EQ(many.Rjac, one.Rjac) << t << " threads, overlap " << overlap;
      EXPECT_EQ(many.Vx, one.Vx) << t << " threads, overlap " << overlap;
    }
  }
}

// The reflections of a run long enough go on all threads; what they write to the listing
// comes out in reflection order, and a stop ends the pass with the error of the lowest
// stopping reflection, after the lines of the reflections below it: as on one thread.
TEST_F(PointPass, ReflectionsOnSeveralThreadsWriteAndStopAsOnOne) {
  // Runs of N and of N / 3 reflections, both long enough for several threads.
  constexpr std::int32_t N = 1536;
  constexpr double Reflection_Ns = 1.0e5;
  struct Case {
    std::int32_t slots;
    std::vector<std::int32_t> stops;
  };
  const Case cases[] = {{N, {}}, {N, {N / 2 + 3, N - 2}}, {N / 3, {}}, {N / 3, {N - 5}}};
  for (const Case& c : cases) {
    for (const int threads : {1, 4, 15}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(c.slots) + " slots");
      // Named after the process: suites of other build trees may run this test at the same time.
      const std::string listing = testing::TempDir() + "ks_reflection_notes_" + std::to_string(::getpid()) + ".out";
      ASSERT_EQ(orvl::Open_Unit(7, listing, orvl::Unit_Status::Replace, orvl::Unit_Action::Write), orvl::Iostat_OK);
      std::vector<CW_Context_Type> contexts(static_cast<std::size_t>(threads));
      std::vector<int> done(N + 1, 0);
      const auto reflection = [&](int t, std::int32_t j) {
        ++done[static_cast<std::size_t>(j)];
        Reflection_Note(run.Messages, contexts[static_cast<std::size_t>(t)], j, "reflection " + std::to_string(j));
        if (std::find(c.stops.begin(), c.stops.end(), j) != c.stops.end())
          Fatal_Stop(run.Messages, "stop at " + std::to_string(j));
        Reflection_Note(run.Messages, contexts[static_cast<std::size_t>(t)], j, "after " + std::to_string(j));
      };
      const test::Stop_Type stop = test::Stop_With_Messages([&] {
        point_blocks::Compute_Reflections(run.Messages, run.Main, 1, N, c.slots, threads, Reflection_Ns, reflection,
                                          [&](int t) -> CW_Context_Type& { return contexts[static_cast<std::size_t>(t)]; });
      });
      if (orvl::Unit_Is_Connected(7)) orvl::Close_Unit(7);
      std::ifstream in(listing);
      const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      const std::int32_t last = c.stops.empty() ? N : c.stops.front();
      // Every reflection below the stop writes both its lines; the stopping one its first.
      std::string expected;
      for (std::int32_t j = 1; j <= last; ++j) {
        expected += "reflection " + std::to_string(j) + "\n";
        if (j < last || c.stops.empty()) expected += "after " + std::to_string(j) + "\n";
      }
      EXPECT_EQ(text, expected);
      EXPECT_EQ(stop.Stopped, !c.stops.empty());
      if (!c.stops.empty()) {
        EXPECT_EQ(stop.Lines, std::vector<std::string>{" => stop at " + std::to_string(last)});
        EXPECT_EQ(stop.Messages, " => stop at " + std::to_string(last) + "\n");
      } else {
        for (std::int32_t j = 1; j <= N; ++j) EXPECT_EQ(done[static_cast<std::size_t>(j)], 1) << j;
      }
      std::remove(listing.c_str());
    }
  }
}

TEST_F(PointPass, SmallRingSplitsThePatternIntoBlocksWithTheSameResult) {
  const Sums big = Pass(4);
  run.Limits.MaxOVERL = 1;  // a ring of two rows: blocks of a few points
  const Sums small = Pass(4);
  EXPECT_EQ(small.Yc, big.Yc);
  Expect_Close(small.Rjac, big.Rjac, 2e-5f, "RJAC");
  Expect_Close(small.Vx, big.Vx, 2e-4f, "VX");
}

TEST_F(PointPass, AgreesWithThePointByPointEntries) {
  const Sums pass = Pass(4);
  // The same pass written plainly on the store entries, one point after the other.
  Clear_Sums();
  Start_CW_Cycle(run, Pat);
  int next = 1;
  std::int32_t g = 0, l = 0;
  for (int i = 1; i <= NPts; ++i) {
    const auto r = Decode_KR(run.Limits, run.Profile_Work.KR(i, Pat));
    if (r.NRef1 == 0 || r.NRef2 == 0) continue;
    for (int j = next; j <= r.NRef2; ++j) YCALC_CW(run, j, Pat, g, l);
    next = std::max(next, r.NRef2 + 1);
    DERIV_CW(run, i, Pat, run.Patterns.TXV(i, Pat), r.NRef1, r.NRef2);
  }
  const Sums plain = Take();
  // The pass forms pseudo-Voigt points by the block kernel, the entries point by point:
  // the same sums but for rounding.
  Expect_Close(pass.Yc, plain.Yc, 1e-5f, "YC");
  Expect_Close(pass.Rjac, plain.Rjac, 2e-5f, "RJAC");
  Expect_Close(pass.Vx, plain.Vx, 2e-4f, "VX");
}

TEST_F(PointPass, OptimisedModesGiveTheSumsOfTheGeneralMode) {
  // Pseudo-Voigt phases in the X-ray mode, then Thompson-Cox-Hastings phases in the
  // pseudo-Voigt X-ray mode: the pass takes the mode's point routine, with the same result.
  struct Case {
    int npr, mode;
  } cases[] = {{5, 5}, {5, 1}, {7, 15}, {7, 10}};
  for (const Case& c : cases) {
    run.Model.Phase_Pattern_Data(1, Pat).Items.Npr = Shape_Of(c.npr);
    run.Model.PHASE_PARAMS(1, Phase_Slot::Y, Pat).Value = 0.01f;  // Y of the Lorentzian width
    run.Profile_Work.CalcMode(Pat) = 0;
    const Sums general = Pass(2);
    run.Profile_Work.CalcMode(Pat) = c.mode;
    const Sums fast = Pass(2);
    Expect_Close(fast.Yc, general.Yc, 1e-6f, "YC");
    Expect_Close(fast.Rjac, general.Rjac, 1e-5f, "RJAC");
    Expect_Close(fast.Vx, general.Vx, 1e-4f, "VX");
  }
}

// The chunks of a block of points are runs of whole sub-blocks of about equal numbers of
// pairs: points of equal work, work growing along the block, one point heavier than all
// others, fewer points than a sub-block, points without reflections, and a block of one
// sub-block more than a chunk count.
TEST(PointChunks, CutABlockIntoWholeSubBlocksOfAboutEqualPairs) {
  using namespace point_blocks;
  const auto jobs_of = [](const std::vector<std::int32_t>& widths) {
    std::vector<Point_Job_Type> jobs;
    for (std::size_t i = 0; i < widths.size(); ++i)
      jobs.push_back({static_cast<std::int32_t>(i + 1), 0.0f, widths[i] > 0 ? 1 : 0, std::max(widths[i], 1)});
    return jobs;
  };
  std::vector<std::int32_t> equal(20000, 10), growing, heavy(3000, 2), few(4, 7), empty(40, 0), over(65 * Block_Points, 3);
  for (int i = 0; i < 30000; ++i) growing.push_back(1 + i / 100);
  heavy[1500] = 1000000;
  struct Case {
    const char* name;
    const std::vector<std::int32_t>& widths;
    int count, with_points;
  };
  const Case cases[] = {{"equal", equal, Point_Chunks, Point_Chunks},   {"growing", growing, Point_Chunks, Point_Chunks},
                        {"heavy", heavy, Point_Chunks, 2},            {"few", few, Point_Chunks, 1},
                        {"empty", empty, 16, 1},                      {"one sub-block more", over, Point_Chunks, Point_Chunks},
                        {"equal in 16", equal, 16, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Point_Job_Type> jobs = jobs_of(c.widths);
    const std::int64_t m = static_cast<std::int64_t>(jobs.size());
    const Chunks_Type ch = Chunk_Points(jobs, c.count);
    ASSERT_EQ(ch.Count, c.count);
    EXPECT_EQ(ch.Bounds.front(), 0);
    EXPECT_EQ(ch.Bounds[static_cast<std::size_t>(ch.Count)], m);
    EXPECT_TRUE(std::is_sorted(ch.Bounds.begin(), ch.Bounds.begin() + ch.Count + 1));
    EXPECT_EQ(ch.Pairs, Job_Pairs(jobs));
    EXPECT_EQ(ch.With_Points, c.with_points);
    // Whole sub-blocks: every bound is a multiple of a sub-block from the block's start, or
    // its end.
    std::int64_t widest = 0;
    for (std::int64_t b = 0; b < m; b += Block_Points)
      widest = std::max(widest, Job_Pairs(std::span<const Point_Job_Type>(jobs).subspan(
                                    static_cast<std::size_t>(b), static_cast<std::size_t>(std::min<std::int64_t>(Block_Points, m - b)))));
    std::int64_t largest = 0;
    for (int k = 0; k < ch.Count; ++k) {
      const auto b = ch.Bounds[static_cast<std::size_t>(k)], e = ch.Bounds[static_cast<std::size_t>(k) + 1];
      EXPECT_TRUE(b % Block_Points == 0 || b == m) << k;
      largest = std::max(largest, Job_Pairs(std::span<const Point_Job_Type>(jobs).subspan(
                                      static_cast<std::size_t>(b), static_cast<std::size_t>(e - b))));
    }
    // No chunk holds much more than its part, but for a sub-block heavier than a part.
    EXPECT_LE(largest, ch.Pairs / ch.Count + widest);
    // One thread per share of work, never more than the chunks with points.
    EXPECT_LE(Point_Team(ch, 64, 1.0e9), ch.With_Points);
    EXPECT_EQ(Point_Team(ch, 1, 1.0e9), 1);
    // The same chunks again: they depend on the block and the count alone.
    EXPECT_EQ(Chunk_Points(jobs, c.count).Bounds, ch.Bounds);
  }
  // 800,000 pairs: 3.2 ms of pattern at 4 ns a pair, on the calling thread; with the
  // derivatives of 30 parameters (13 ns a pair) two shares of work, which wake the threads
  // of the pass: then all of them, one per half millisecond of the work. Every thread the
  // work pays for is taken: the threads take the chunks as they come free.
  std::vector<std::int32_t> big(20000, 40);
  const Chunks_Type ch = Chunk_Points(jobs_of(big), Point_Chunks);
  EXPECT_EQ(Point_Team(ch, 15, Pair_Ns(false, 30)), 1);
  EXPECT_EQ(Point_Team(ch, 15, Pair_Ns(true, 30)), 15);
  EXPECT_EQ(Point_Team(ch, 4, Pair_Ns(true, 30)), 4);
  EXPECT_EQ(Point_Team(ch, 64, 1.0e6), Point_Chunks);
  EXPECT_EQ(Point_Team(ch, 100, 1.0, 1.0), Point_Chunks);
  for (int paid = 1; paid <= 15; ++paid) EXPECT_EQ(Point_Team(ch, paid, 1.0e6), paid) << paid;
}

// The chunks of a pass: many more than the threads of a large machine, fewer where the
// normal equations of many parameters would take too much room, and never fewer than a
// least number; the room the chunks' equations take stays within its bound.
TEST(PointChunks, CountDependsOnTheParametersAlone) {
  using namespace point_blocks;
  const std::array<std::array<int, 2>, 7> counts{{{0, 64}, {1, 64}, {30, 64}, {180, 64}, {181, 63}, {300, 23}, {600, 16}}};
  for (const auto& [n, count] : counts) {
    EXPECT_EQ(Chunk_Count(n), count) << n;
    const double bytes = 8.0 * n * (n + 1.0) * count;
    EXPECT_LE(bytes, std::max(Chunk_Equations_Bytes, 8.0 * n * (n + 1.0) * Fewest_Point_Chunks)) << n;
  }
}

// The walk hands each chunk its points in sub-blocks of at most a block, in point order: the
// same chunks and sub-blocks on any number of threads, every point once. The sums of each
// chunk are taken once, in chunk order, after every sub-block of it and of the chunks before
// it. When points of two chunks stop, the lower one's error ends the walk.
TEST_F(PointPass, PointsGoInTheSameChunksOfAtMostABlockOnAnyNumberOfThreads) {
  using namespace point_blocks;
  // A ring block of several sub-blocks (smaller rings split the pattern:
  // SmallRingSplitsThePatternIntoBlocksWithTheSameResult).
  run.Limits.MaxOVERL = 40;
  Point_Ranges_Type ranges;
  Read_Point_Ranges(run.Limits, run.Profile_Work, Pat, NPts, ranges);
  const std::int32_t slots = Ring_Slots(run.Limits, ranges);
  struct Sub_Block {
    int Chunk;
    std::vector<std::int32_t> Points;
    bool operator<(const Sub_Block& o) const { return Points < o.Points; }
    bool operator==(const Sub_Block& o) const { return Chunk == o.Chunk && Points == o.Points; }
  };
  const auto walk = [&](int threads, std::int32_t stop_a, std::int32_t stop_b, std::string* stopped) {
    run.Main.POINT_PASS_THREADS = -threads;
    std::vector<Thread_Work_Type<CW_Context_Type>> work(static_cast<std::size_t>(Region_Threads(run.Main, Point_Chunks)));
    std::vector<Sub_Block> subs;
    // The chunks taken, and for each the sub-blocks done of it and of the chunks before it.
    std::vector<int> taken;
    std::vector<std::size_t> done_before;
    std::mutex mutex;
    try {
      Walk_Point_Blocks(
          run.Patterns, run.Profile_Work, run.Messages, run.Main, Pat, ranges, slots, 1.0e6, Point_Chunks, work,
          [](std::int32_t, std::int32_t) {},
          [&](Thread_Work_Type<CW_Context_Type>& tw, int chunk, std::span<const Point_Job_Type> jobs) {
            EXPECT_LT(&tw - work.data(), threads);
            Sub_Block c{chunk, {}};
            for (const Point_Job_Type& job : jobs) {
              if (job.I == stop_a || job.I == stop_b) throw std::runtime_error("point " + std::to_string(job.I));
              c.Points.push_back(job.I);
            }
            const std::lock_guard<std::mutex> lock(mutex);
            subs.push_back(std::move(c));
          },
          [&](int chunk) {
            const std::lock_guard<std::mutex> lock(mutex);
            taken.push_back(chunk);
            done_before.push_back(static_cast<std::size_t>(
                std::count_if(subs.begin(), subs.end(), [&](const Sub_Block& b) { return b.Chunk <= chunk; })));
          });
    } catch (const std::runtime_error& e) {
      *stopped = e.what();
    }
    if (stopped->empty()) {
      // One block: every chunk taken once, in order, each after all its sub-blocks and those
      // of the chunks before it.
      EXPECT_EQ(taken.size(), static_cast<std::size_t>(Point_Chunks));
      for (std::size_t k = 0; k < taken.size(); ++k) {
        EXPECT_EQ(taken[k], static_cast<int>(k));
        EXPECT_EQ(done_before[k], static_cast<std::size_t>(std::count_if(
                                      subs.begin(), subs.end(), [&](const Sub_Block& b) { return b.Chunk <= taken[k]; })))
            << k;
      }
    }
    std::sort(subs.begin(), subs.end());
    return subs;
  };
  std::string none;
  const std::vector<Sub_Block> one = walk(1, -1, -1, &none);
  std::vector<std::int32_t> seen;
  std::vector<int> chunks;
  for (const Sub_Block& c : one) {
    ASSERT_FALSE(c.Points.empty());
    EXPECT_LE(c.Points.size(), static_cast<std::size_t>(Block_Points));
    for (std::size_t j = 1; j < c.Points.size(); ++j) EXPECT_LT(c.Points[j - 1], c.Points[j]);
    seen.insert(seen.end(), c.Points.begin(), c.Points.end());
    chunks.push_back(c.Chunk);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
  EXPECT_EQ(static_cast<std::int32_t>(seen.size()), run.Profile_Work.N_POINTS_REFL(Pat));
  EXPECT_TRUE(std::any_of(one.begin(), one.end(), [](const Sub_Block& c) { return c.Points.size() == Block_Points; }));
  // In point order the chunks follow each other, several of them.
  EXPECT_TRUE(std::is_sorted(chunks.begin(), chunks.end()));
  EXPECT_GT(chunks.back(), 4);
  for (const int threads : {2, 4, 6, 15}) {
    for (auto t : {&run.Profile_Work.N_POINTS_CALC, &run.Profile_Work.N_POINTS_REFL}) (*t)(Pat) = 0;
    EXPECT_EQ(walk(threads, -1, -1, &none), one) << threads;
  }
  // Two stopping points in sub-blocks of different chunks of one ring block: the lower wins.
  const Sub_Block& late = one[one.size() / 2];
  const Sub_Block& early =
      *std::find_if(one.begin(), one.end(), [&](const Sub_Block& c) { return c.Chunk < late.Chunk && c.Chunk > 0; });
  const std::int32_t low = early.Points.back(), high = late.Points.front();
  for (const int threads : {1, 4, 15}) {
    std::string stopped;
    (void)walk(threads, high, low, &stopped);
    EXPECT_EQ(stopped, "point " + std::to_string(std::min(low, high))) << threads;
  }
}

// A thread held up in a chunk does not hold up the chunks after it: the other threads take
// them as they come free. The first chunk waits until every sub-block of the other chunks of
// its block is done (a thread that owned a fixed share of the chunks would wait for its own
// forever), and the first reflection of a run until nearly all the others are. A wait that
// times out fails the test instead of hanging it.
TEST_F(PointPass, ChunksAndReflectionsGoToTheThreadsThatComeFree) {
  using namespace point_blocks;
  using Clock = std::chrono::steady_clock;
  const auto wait_for = [](const std::atomic<int>& done, int target) {
    const Clock::time_point until = Clock::now() + std::chrono::seconds(30);
    while (done.load() < target && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done.load() >= target;
  };
  constexpr int Threads = 4;
  Point_Ranges_Type ranges;
  Read_Point_Ranges(run.Limits, run.Profile_Work, Pat, NPts, ranges);
  const std::int32_t slots = Ring_Slots(run.Limits, ranges);
  std::vector<Thread_Work_Type<CW_Context_Type>> work;
  const auto walk = [&](int threads, auto&& points) {
    run.Main.POINT_PASS_THREADS = -threads;
    for (auto t : {&run.Profile_Work.N_POINTS_CALC, &run.Profile_Work.N_POINTS_REFL}) (*t)(Pat) = 0;
    work.assign(static_cast<std::size_t>(Region_Threads(run.Main, Point_Chunks)), {});
    int taken = 0;
    Walk_Point_Blocks(run.Patterns, run.Profile_Work, run.Messages, run.Main, Pat, ranges, slots, 1.0e6,
                      Point_Chunks, work, [](std::int32_t, std::int32_t) {}, points, [&](int) { ++taken; });
    return taken;
  };
  // The sub-blocks of the chunks after the first, on one thread: one block of chunks.
  int later = 0;
  ASSERT_EQ(walk(1, [&](Thread_Work_Type<CW_Context_Type>&, int chunk, std::span<const Point_Job_Type>) { later += chunk > 0; }),
            Point_Chunks);
  ASSERT_GT(later, 2 * Threads);
  std::atomic<int> done{0};
  std::atomic<bool> first{true}, waited{false};
  walk(Threads, [&](Thread_Work_Type<CW_Context_Type>&, int chunk, std::span<const Point_Job_Type>) {
    if (chunk > 0) ++done;
    else if (first.exchange(false)) waited = wait_for(done, later);
  });
  EXPECT_TRUE(waited.load());
  EXPECT_EQ(done.load(), later);

  // The reflections of one run, long enough for all the threads.
  constexpr std::int32_t N = 1536;
  std::vector<CW_Context_Type> contexts(Threads);
  std::atomic<int> computed{0};
  std::atomic<bool> held{true};
  point_blocks::Compute_Reflections(
      run.Messages, run.Main, 1, N, N, Threads, 1.0e5,
      [&](int, std::int32_t j) {
        // The lot of the first reflection holds N / 32 of them; a thread with a fixed quarter
        // of the run would leave a quarter of it undone.
        if (j == 1 && !wait_for(computed, N - N / 16)) held = false;
        ++computed;
      },
      [&](int t) -> CW_Context_Type& { return contexts[static_cast<std::size_t>(t)]; });
  EXPECT_TRUE(held.load());
  EXPECT_EQ(computed.load(), N);
}

// A profile function that no shape has stops the run at the first point of the pass, inside
// its parallel loop: on any number of threads the run stops once, with the message written
// once and every unit closed, as on one thread.
TEST_F(PointPass, AStopInsideThePassEndsTheRunOnceOnAnyNumberOfThreads) {
  run.Model.Phase_Pattern_Data(1, Pat).Items.Npr = Shape_Of(Code_Number(Last_Peak_Shape) + 1);  // no row names it
  for (const int threads : {1, 2, 4, 7}) {
    const std::string listing = testing::TempDir() + "ks_point_pass_stop_" + std::to_string(threads) + ".out";
    ASSERT_EQ(orvl::Open_Unit(7, listing, orvl::Unit_Status::Replace, orvl::Unit_Action::Write), orvl::Iostat_OK);
    const test::Stop_Type stop = test::Stop_With_Messages([&] { (void)Pass(threads); });
    EXPECT_TRUE(stop.Stopped) << threads;
    EXPECT_EQ(stop.Status, 1) << threads;
    EXPECT_EQ(stop.Lines, std::vector<std::string>{" =>  Illegal profile function request"}) << threads;
    EXPECT_EQ(stop.Messages, " =>  Illegal profile function request\n") << threads;
    EXPECT_FALSE(orvl::Unit_Is_Connected(7)) << threads;
    std::remove(listing.c_str());
  }
}

TEST_F(PointPass, PatternCalculationLeavesTheNormalEquationsAlone) {
  run.Model.Pattern_Data_Set(Pat).Items.Job = Data_Job::X_Ray_Calculation;
  Clear_Sums();
  run.Lsq.RJAC(1, 1) = 7.0f;
  bool g = false, l = false;
  CALC_POINTS_CW(run, Pat, g, l);
  EXPECT_EQ(run.Lsq.RJAC(1, 1), 7.0f);
  EXPECT_EQ(run.Lsq.VX(1), 0.0f);
  EXPECT_GT(*std::max_element(&run.Patterns.YC(1, Pat), &run.Patterns.YC(1, Pat) + NPts), 10.0f);
}

TEST_F(PointPass, NegativeWidthsAreReportedForThePattern) {
  run.Model.PHASE_PARAMS(1, Phase_Slot::W, Pat).Value = -0.5f;  // W < 0: negative Gaussian width squared
  testing::internal::CaptureStdout();
  bool negative = false;
  Calc_Pattern_Points(run, Pat, negative);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(negative);
  EXPECT_NE(out.find("Calculation for pattern:"), std::string::npos) << out;
  EXPECT_NE(out.find("W A R N I N G: negative GAUSSIAN FWHM somewhere in pattern:"), std::string::npos) << out;
  EXPECT_NE(out.find("The program continue ... but check FWHM parameters next run!"), std::string::npos);
  EXPECT_EQ(out.find("LORENTZIAN"), std::string::npos);
}

TEST_F(PointPass, TimeOfFlightAndEnergyPatternsTakeTheirOwnPassOnAnyNumberOfThreads) {
  struct Case {
    int uni, job, npr;
    float dtt1, x0, step;
  };
  // Time of flight: d = 4 .. 1 angstrom at 5000 microseconds per angstrom; energy: 40 keV
  // angstrom, so 10 .. 40 keV.
  for (const Case& c : {Case{1, -1, 9, 5000.0f, 4000.0f, 6.0f}, Case{2, 0, 0, 40.0f, 8.0f, 0.012f}}) {
    SetUp();
    auto& it = run.Model.Pattern_Data_Set(Pat).Items;
    it.Uni = static_cast<X_Unit>(c.uni);
    it.Job = static_cast<Data_Job>(c.job);
    it.Dtt1_Total = c.dtt1;
    run.Model.GLOBAL_PARAMS(Global_Slot::SyCos, Pat).Value = c.dtt1;
    run.Model.GLOBAL_PARAMS(Global_Slot::Zero, Pat).Value = 0.0f;
    it.Thmin = c.x0, it.Step = c.step, it.Thmax = c.x0 + c.step * (NPts - 1);
    it.CONST_STEP = 1;
    run.Model.Phase_Pattern_Data(1, Pat).Items.Npr = Shape_Of(c.npr);
    if (c.uni == 1) {
      run.Model.PHASE_PARAMS(1, Phase_Slot::V, Pat).Value = 6.25f;     // Sig-1
      run.Model.PHASE_PARAMS(1, Phase_Slot::Asy3, Pat).Value = 0.1f;   // alph1
      run.Model.PHASE_PARAMS(1, Phase_Slot::Asy2, Pat).Value = 0.02f;  // beta0
    }
    for (int i = 1; i <= NPts; ++i) run.Patterns.TXV(i, Pat) = c.x0 + c.step * static_cast<float>(i - 1);
    run.Reflections.NREF(1, Pat) = NRefl;
    testing::internal::CaptureStdout();
    ORDER_REFLECTIONS(run, Pat, NPts);
    const Sums one = Pass(1);
    const Sums four = Pass(4);
    bool negative = true;
    Clear_Read_State(ks::test::Test_Run().Read);
    Calc_Pattern_Points(run, Pat, negative);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
    EXPECT_FALSE(negative);
    Expect_Close(four.Yc, one.Yc, 1e-6f, "yc");
    Expect_Close(four.Vx, one.Vx, 2e-5f, "vx");
    Expect_Close(four.Rjac, one.Rjac, 2e-5f, "rjac");
    EXPECT_GT(*std::max_element(one.Yc.begin(), one.Yc.end()), 1.0f) << c.uni;
    EXPECT_GT(one.Rjac[0], 0.0f) << c.uni;  // the scale acts at the points
  }
  SetUp();
  // Another unit: nothing is computed, and nothing is refused.
  Clear_Read_State(ks::test::Test_Run().Read);
  run.Model.Pattern_Data_Set(Pat).Items.Uni = X_Unit::Q_Value;
  run.Patterns.YC(10, Pat) = -1.0f;
  testing::internal::CaptureStdout();
  bool negative = true;
  Calc_Pattern_Points(run, Pat, negative);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(negative);
  EXPECT_FALSE(run.Read.PCR_Error);
  EXPECT_EQ(run.Patterns.YC(10, Pat), -1.0f);
}

// A pattern made by the profile from known parameters, refined from a perturbed start by
// the pass and the solution alone: the parameters come back.
TEST_F(PointPass, RefinementRecoversTheParametersOfASyntheticPattern) {
  run.Model.NPAR_REFINED = 0;
  run.Model.Pattern_Data_Set(Pat).Items.Job = Data_Job::X_Ray_Calculation;
  bool g = false, l = false;
  CALC_POINTS_CW(run, Pat, g, l);
  std::vector<float> truth(NPar + 1);
  for (const auto& p : Params) truth[p.number] = Slot(p).Value;
  for (int i = 1; i <= NPts; ++i) {
    run.Patterns.Y(i, Pat) = run.Patterns.YC(i, Pat) + run.Patterns.BK(i, Pat);
    run.Patterns.VAR(i, Pat) = std::max(run.Patterns.Y(i, Pat), 1.0f);
  }
  run.Model.Pattern_Data_Set(Pat).Items.Job = Data_Job::X_Rays;
  run.Model.NPAR_REFINED = NPar;
  const float start[] = {0.0f, 1.7f, 0.026f, 0.09f, 27.0f, 1.002f / (A * A)};
  for (const auto& p : Params) Slot(p).Value = start[p.number];
  std::vector<float> prev(NPar, 0.0f);
  for (int cycle = 1; cycle <= 12; ++cycle) {
    Constant_Background();
    Clear_Sums();
    CALC_POINTS_CW(run, Pat, g, l);
    ASSERT_EQ(Solve_Cycle_Equations(test::Test_Run().Lsq, test::Test_Run().Cycle, test::Test_Run().Messages, test::Test_Run().Codes, test::Test_Run().Main, NPar, 1.0f, prev), Solution_Status::Solved) << cycle << " " << run.Main.LSQ_Error_Text;
    for (const auto& p : Params) Slot(p).Value += run.Lsq.VX(p.number);
  }
  for (const auto& p : Params)
    EXPECT_NEAR(Slot(p).Value, truth[p.number], 1e-4f * std::fabs(truth[p.number]) + 2e-5f) << p.name;
}

}  // namespace
}  // namespace ks
