// The pseudo-Voigt profile of a block of points against the general point routine: on a small
// pattern of one or two pseudo-Voigt phases (asymmetry on, off and held, reflections of an
// individual set, a Gaussian that underflows within the window, a profile below 0 near its
// peaks, a Lorentzian, points without reflections, blocks shorter than eight rows, ranges that go back)
// every point's intensity and profile derivatives agree with Deriv_CW's, by the generic and
// the AVX2 path, with the column terms formed by the block or once per reflection, and the
// recorded pair values are CW_Reflection_Profile's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/profile/cw_profile.hpp"
#include "refinement/profile/cw_pv_block.hpp"
#include "refinement/profile/cw_pv_block_kernels.hpp"
#include "refinement/profile/reflection_order.hpp"
#include "refinement/messages/tests/stop_test_support.hpp"

namespace {

using ks::Data_Job;

constexpr int Pat = 1;
constexpr int NRefl = 8;
constexpr int NPts = 90;
constexpr int HKL[4][3] = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}};
// The first of the five slots of the individual set of reflections 2 and 7.
constexpr int Set_Slot = 86;

ks::Param_Slot_Type& Ph(int ph, int s) { return ks::test::Test_Run().Model.PHASE_PARAMS(ph, s, Pat); }
ks::Param_Slot_Type& Gl(int s) { return ks::test::Test_Run().Model.GLOBAL_PARAMS(s, Pat); }

// Refined: the profile slots of each phase and the pattern's position terms (no background:
// the block kernel forms the profile part of a point's derivatives only).
constexpr int Phase_Slots[] = {1, 3, 4, 5, 6, 7, 14, 15, 16, 17, 18, 33, 34, 35, 36, 37, 38, 41, 43, 64, 95, 96};
constexpr int Global_Slots[] = {1, 2, 3, 9};

struct Case {
  std::string Name;
  bool Two_Phases = false;
  bool Asymmetry = false;
  bool Held = false;  ///< an asymmetry sum above 1 near the peaks: the factor held at 1e-4
  bool Sets = false;  ///< reflections 2 and 7 with an individual set (two of its slots one parameter)
  bool Gaussian = false;  ///< eta 0, the window past where the Gaussian underflows: omega 0 in reach
  bool Negative = false;  ///< eta 3.5: the profile below 0 near the peaks
  bool Lorentzian = false;  ///< eta exactly 1: no Gaussian part
};

class CwPvBlock : public testing::Test {
 protected:
  ks::Run_Type& run = ks::test::Test_Run();
  /// The reflections of the pattern (at most 20 and, in a block, 16 of them overlapping, but
  /// for a fixture that says more).
  int nrefl = NRefl;
  int max_reflx = 20, max_overl = 16;

  // Reflection r's phase (with Two_Phases), its entry of HKL and whether it has an individual
  // set (with Sets).
  virtual int Phase_Of(int r) const { return r % 2 == 0 ? 2 : 1; }
  virtual int Hkl_Of(int r) const { return (r - 1) / 2; }
  virtual bool Set_Of(int r) const { return r == 2 || r == 7; }

  void SetUp() override {
    run.Limits.MaxPOINT = NPts;
    run.Limits.MaxREFLX = max_reflx;
    run.Limits.MaxPARAM = 80;
    run.Limits.MaxOVERL = max_overl;
    run.Model.NPATTERNS = 1;
    run.Model.NPHASE = 2;
    run.Model.NPAR_REFINED = 0;
    run.Model.CODES_SPLIT = false;
    ks::ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  }
  void TearDown() override { ks::DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq); }

  int Build(const Case& c) {
    auto& it = run.Model.Pattern_Data_Set(Pat).Items;
    it = {};
    it.Job = Data_Job::Neutrons;
    it.Lambda1 = it.Lambda2 = 1.54f;
    it.Wdt = c.Gaussian ? 8.0f : 6.0f;
    it.AsyLim = c.Asymmetry ? 60.0f : 0.0f;
    it.Bkpos = 30.0f;
    it.W_PAT = 1.0f;
    it.NPTS = NPts;
    it.CONST_STEP = 1;
    it.Thmin = 21.0f, it.Step = 0.13f, it.Thmax = 21.0f + 0.13f * (NPts - 1);
    run.Profile_Work.CalcMode(Pat) = 0;
    for (int s = 1; s <= ks::NGL; ++s) Gl(s) = {};
    Gl(ks::Global_Slot::Zero).Value = 0.02f, Gl(ks::Global_Slot::SyCos).Value = 0.01f,
                          Gl(ks::Global_Slot::SySin).Value = -0.015f;
    const int phases = c.Two_Phases ? 2 : 1;
    for (int ph = 1; ph <= 2; ++ph) {
      auto& pp = run.Model.Phase_Pattern_Data(ph, Pat).Items;
      pp = {};
      pp.Contribution = ph <= phases ? 1 : 0;
      pp.Npr = ks::Shape_Of(5);
      run.Model.Phase_Data_Set(ph).Items = {};
      run.Model.Phase_Data_Set(ph).Items.Jbt = ks::Kind_Of(2);
      for (int s = 1; s <= 110; ++s) Ph(ph, s) = {};
      const float a = ph == 1 ? 4.0f : 4.3f;
      Ph(ph, ks::Phase_Slot::Scale).Value = ph == 1 ? 2.0f : 1.3f;
      Ph(ph, ks::Phase_Slot::U).Value = 0.02f, Ph(ph, ks::Phase_Slot::V).Value = -0.01f,
                                Ph(ph, ks::Phase_Slot::W).Value = 0.012f;
      for (int s = 6; s <= 8; ++s) Ph(ph, s).Value = 1.0f / (a * a);
      Ph(ph, ks::Phase_Slot::X).Value = 0.002f;
      Ph(ph, ks::Phase_Slot::Shape1).Value = 0.3f;
      Ph(ph, ks::Phase_Slot::Strain_Lorentzian).Value = 0.2f;
      Ph(ph, ks::Phase_Slot::GauSiz).Value = 0.001f;
      if (c.Negative) Ph(ph, ks::Phase_Slot::Shape1).Value = 3.5f;
      if (c.Lorentzian)
        Ph(ph, ks::Phase_Slot::X).Value = 0.0f, Ph(ph, ks::Phase_Slot::Shape1).Value = 1.0f,
                                  Ph(ph, ks::Phase_Slot::Strain_Lorentzian).Value = 0.0f;
      if (c.Gaussian)
        Ph(ph, ks::Phase_Slot::X).Value = 0.0f, Ph(ph, ks::Phase_Slot::Shape1).Value = 0.0f,
                                  Ph(ph, ks::Phase_Slot::Strain_Lorentzian).Value = 0.0f;
      if (c.Asymmetry)
        Ph(ph, ks::Phase_Slot::Asy1).Value = c.Held ? 3.0f : 0.05f, Ph(ph, ks::Phase_Slot::Asy2).Value = 0.02f,
                                  Ph(ph, ks::Phase_Slot::Asy3).Value = 0.03f,
                                  Ph(ph, ks::Phase_Slot::Asy4).Value = -0.01f;
    }
    for (int r = 1; r <= nrefl; ++r) {
      const int ph = c.Two_Phases ? Phase_Of(r) : 1;
      const int k = Hkl_Of(r);
      run.Reflections.IREFS(r, Pat) = ks::Refl_Code(ph, HKL[k][0], HKL[k][1], HKL[k][2], 1);
      run.Reflections.FF(r, Pat) = 100.0f + 37.0f * static_cast<float>(r);
      run.Reflections.REFS(r, ks::Refl_Col::Geometric_Factor, Pat) = 1.0f + 0.1f * static_cast<float>(r);
      run.Reflections.SPEC_REF(r, Pat) = c.Sets && Set_Of(r);
      run.Reflections.ICOD(r, Pat) = Set_Slot;
    }
    for (int i = 1; i <= NPts; ++i) {
      run.Patterns.TXV(i, Pat) = it.Thmin + it.Step * static_cast<float>(i - 1);
      run.Patterns.Y(i, Pat) = 80.0f;
      run.Patterns.VAR(i, Pat) = 80.0f;
    }
    int n = 0;
    const auto refine = [&n](ks::Param_Slot_Type& s) {
      s.Number = ++n;
      s.Code = 10.0f * static_cast<float>(n) + 1.0f;
    };
    for (int ph = 1; ph <= phases; ++ph) {
      for (int s : Phase_Slots) refine(Ph(ph, s));
      if (c.Sets) {
        for (int s = Set_Slot; s < Set_Slot + 5; ++s) refine(Ph(ph, s));
        Ph(ph, Set_Slot + 3).Number = Ph(ph, Set_Slot).Number;
      }
    }
    for (int s : Global_Slots) refine(Gl(s));
    run.Model.NPAR_REFINED = n;
    return n;
  }

  // The point jobs of the pattern: every reflection for most points, a moving window of
  // reflections for others, and some points without reflections.
  std::vector<ks::Point_Job_Type> Jobs() const {
    std::vector<ks::Point_Job_Type> jobs;
    for (int i = 1; i <= NPts; ++i) {
      ks::Point_Job_Type j{i, run.Patterns.TXV(i, Pat), 1, nrefl};
      if (i % 11 == 3 || (i >= 40 && i <= 44)) j.First = j.Last = 0;
      if (i >= 60) j.First = std::min(nrefl, 1 + (i - 60) / 6), j.Last = std::min(nrefl, j.First + 3);
      jobs.push_back(j);
    }
    return jobs;
  }

  struct Reference {
    std::vector<float> Yc;                  ///< per point
    std::vector<std::vector<float>> Deriv;  ///< per point, 1..n
  };

  Reference General(ks::CW_Context_Type& ctx, const ks::CW_Pattern_Type& p, const std::vector<ks::Point_Job_Type>& jobs) {
    Reference out;
    for (const ks::Point_Job_Type& j : jobs) {
      out.Yc.push_back(ks::Deriv_CW(p, ctx, j.I, j.X, j.First, j.Last));
      out.Deriv.push_back(ctx.Shape.Deriv);
    }
    return out;
  }

  // The chunk kernel by `path` over the jobs in blocks of the given sizes (cycled), against
  // the general routine.
  void Check(const Case& c, ks::CW_PV_Path path, const std::vector<int>& sizes, std::vector<ks::Point_Job_Type> jobs) {
    const int n = Build(c);
    const ks::CW_Pattern_Type p = ks::Load_CW_Pattern(run, Pat);
    ASSERT_TRUE(ks::CW_PV_Chunk_Applies(p));
    ks::CW_Context_Type ctx;
    ks::Prepare_CW_Context(p, ctx, run.Limits.MaxOVERL);
    for (int r = 1; r <= NRefl; ++r) ks::Ycalc_CW(p, ctx, r);
    ks::CW_PV_Terms_Type formed;
    ks::Size_CW_PV_Terms(p, ctx.Ring, formed);
    for (int r = 1; r <= NRefl; ++r) ks::CW_PV_Reflection_Terms(p, ctx.Ring, r, formed);
    const Reference ref = General(ctx, p, jobs);
    const std::string what = c.Name + (path == ks::CW_PV_Path::Avx2 ? " (AVX2)" : " (generic)");
    // The scale of each parameter's derivatives over the pattern.
    std::vector<float> scale(static_cast<std::size_t>(n) + 1, 0.0f);
    for (const auto& d : ref.Deriv)
      for (int k = 1; k <= n; ++k) scale[k] = std::max(scale[k], std::fabs(d[k]));
    ks::Jacobian_Block_Type block;
    ks::Pair_Values_Type pairs;
    ks::Profile_Context_Type pc;
    std::size_t start = 0;
    int bad = 0;
    for (std::size_t b = 0; start < jobs.size(); ++b) {
      const std::size_t m = std::min<std::size_t>(static_cast<std::size_t>(sizes[b % sizes.size()]), jobs.size() - start);
      const std::span<const ks::Point_Job_Type> chunk(jobs.data() + start, m);
      block.Size(n);
      pairs.Clear();
      std::vector<float> yc(m, 0.0f), yc_values(m, 0.0f);
      ks::CW_PV_Chunk_By(path, p, ctx.Ring, chunk, yc, &block, &pairs);
      ks::CW_PV_Chunk_By(path, p, ctx.Ring, chunk, yc_values, nullptr, nullptr);
      EXPECT_EQ(block.Rows, 0) << what;
      // The column terms formed once per reflection give the same block, bit for bit.
      {
        ks::Jacobian_Block_Type again;
        again.Size(n);
        std::vector<float> yc_again(m, 0.0f);
        ks::CW_PV_Chunk_By(path, p, ctx.Ring, chunk, yc_again, &again, nullptr, &formed);
        EXPECT_EQ(yc_again, yc) << what;
        EXPECT_TRUE(again.J == block.J) << what;
        std::vector<std::int32_t> used_again = again.Used, used = block.Used;
        std::sort(used_again.begin(), used_again.end());
        std::sort(used.begin(), used.end());
        EXPECT_EQ(used_again, used) << what;
      }
      for (std::size_t j = 0; j < m && bad < 10; ++j) {
        const std::size_t i = start + j;
        EXPECT_EQ(yc[j], yc_values[j]) << what << " point " << i + 1;
        if (std::fabs(yc[j] - ref.Yc[i]) > 1e-5f * std::fabs(ref.Yc[i])) {
          ++bad;
          ADD_FAILURE() << what << ": yc of point " << i + 1 << ": " << yc[j] << " against " << ref.Yc[i];
        }
        for (int k = 1; k <= n; ++k) {
          const float got = block.J[static_cast<std::size_t>(k - 1) * ks::Block_Points + j];
          const float want = ref.Deriv[i][static_cast<std::size_t>(k)];
          if (std::fabs(got - want) > 1e-5f * scale[k] || (want != 0.0f) != (got != 0.0f)) {
            ++bad;
            ADD_FAILURE() << what << ": parameter " << k << " at point " << i + 1 << ": " << got << " against " << want;
          }
        }
      }
      // The rows past the block's points are untouched, the marked columns are those used.
      for (int k = 1; k <= n; ++k) {
        const bool used = std::find(block.Used.begin(), block.Used.end(), k) != block.Used.end();
        EXPECT_EQ(block.Marked[k] != 0, used) << what;
        for (std::size_t j = m; j < static_cast<std::size_t>(ks::Block_Points); ++j)
          EXPECT_EQ(block.J[static_cast<std::size_t>(k - 1) * ks::Block_Points + j], 0.0f) << what;
        if (!used) {
          for (std::size_t j = 0; j < m; ++j) EXPECT_EQ(ref.Deriv[start + j][k], 0.0f) << what << " parameter " << k;
        }
      }
      // Every pair the general routine reaches is recorded once, with the reflection's profile.
      std::vector<float> seen(m * (NRefl + 1), 0.0f);
      int last_r = 0;
      for (const auto& s : pairs.Segments) {
        EXPECT_GT(s.R, last_r) << what;
        last_r = s.R;
        ASSERT_LE(static_cast<std::size_t>(s.Offset + s.Count), pairs.Values.size()) << what;
        for (int q = 0; q < s.Count; ++q) seen[static_cast<std::size_t>(s.Row + q) * (NRefl + 1) + s.R] = pairs.Values[s.Offset + q];
      }
      for (std::size_t j = 0; j < m; ++j) {
        const ks::Point_Job_Type& job = chunk[j];
        for (int r = 1; r <= NRefl; ++r) {
          const bool held = job.First > 0 && r >= job.First && r <= job.Last;
          const float want = held ? ks::CW_Reflection_Profile(p, pc, ctx.Ring.Data[ctx.Ring.Slot(r)], job.X) : 0.0f;
          const float got = seen[j * (NRefl + 1) + r];
          if (std::fabs(got - want) > 1e-5f * std::fabs(want) || (want != 0.0f) != (got != 0.0f)) {
            ++bad;
            ADD_FAILURE() << what << ": pair value of reflection " << r << " at point " << job.I << ": " << got
                          << " against " << want;
          }
        }
      }
      start += m;
    }
  }
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"one phase"},
      {"one phase, asymmetry", false, true},
      {"two phases, asymmetry", true, true},
      {"two phases, asymmetry held", true, true, true},
      {"two phases, individual sets", true, false, false, true},
      {"one phase, asymmetry, individual sets", false, true, false, true},
      {"one phase, Gaussian tails past its underflow", false, false, false, false, true},
      {"two phases, the profile below 0 near the peaks", true, false, false, false, false, true},
      {"one phase, asymmetry, the profile below 0 near the peaks", false, true, false, false, false, true},
      {"two phases, Lorentzian", true, false, false, false, false, false, true},
      {"one phase, Lorentzian, individual sets", false, false, false, true, false, false, true},
  };
  return cases;
}

std::vector<ks::CW_PV_Path> Paths() {
  std::vector<ks::CW_PV_Path> paths = {ks::CW_PV_Path::Generic};
  if (ks::CW_PV_Avx2_Available()) paths.push_back(ks::CW_PV_Path::Avx2);
  return paths;
}

TEST_F(CwPvBlock, AgreesWithTheGeneralRoutineInBlocksOfEveryLength) {
  for (const ks::CW_PV_Path path : Paths())
    for (const Case& c : Cases()) {
      Check(c, path, {ks::Block_Points}, Jobs());
      Check(c, path, {5, 13, 1, 7, 9, 3}, Jobs());
    }
}

TEST_F(CwPvBlock, RangesThatGoBackAreTakenRowByRow) {
  // Points whose reflection ranges are not in order: each row gets its own range's pairs.
  std::vector<ks::Point_Job_Type> jobs = Jobs();
  for (std::size_t i = 0; i < jobs.size(); i += 3) {
    jobs[i].First = 1 + static_cast<std::int32_t>(i % 5);
    jobs[i].Last = jobs[i].First + static_cast<std::int32_t>(i % 3);
  }
  for (const ks::CW_PV_Path path : Paths()) Check(Cases()[2], path, {ks::Block_Points, 17}, jobs);
}

TEST_F(CwPvBlock, DispatchAndBlocksWithoutReflectionsOrTooLarge) {
  const Case c = Cases()[1];
  Build(c);
  const ks::CW_Pattern_Type p = ks::Load_CW_Pattern(run, Pat);
  ks::CW_Context_Type ctx;
  ks::Prepare_CW_Context(p, ctx, run.Limits.MaxOVERL);
  for (int r = 1; r <= NRefl; ++r) ks::Ycalc_CW(p, ctx, r);
  // A whole block: the pattern's points, then points without reflections.
  std::vector<ks::Point_Job_Type> jobs = Jobs();
  for (int i = static_cast<int>(jobs.size()) + 1; i <= ks::Block_Points; ++i)
    jobs.push_back({i, 21.0f + 0.13f * static_cast<float>(i - 1), 0, 0});
  const std::span<const ks::Point_Job_Type> chunk(jobs.data(), ks::Block_Points);
  std::vector<float> a(ks::Block_Points, 0.0f), b(ks::Block_Points, 0.0f);
  ks::CW_PV_Chunk(p, ctx.Ring, chunk, a, nullptr, nullptr);
  ks::CW_PV_Chunk_By(ks::CW_PV_Avx2_Available() ? ks::CW_PV_Path::Avx2 : ks::CW_PV_Path::Generic, p, ctx.Ring, chunk,
                     b, nullptr, nullptr);
  EXPECT_EQ(a, b);
  // A block without points or reflections leaves yc as it was.
  std::vector<float> y(3, 1.5f);
  const std::vector<ks::Point_Job_Type> none = {{1, 22.0f, 0, 0}, {2, 22.1f, 0, 0}, {3, 22.2f, 0, 0}};
  ks::CW_PV_Chunk(p, ctx.Ring, none, y, nullptr, nullptr);
  EXPECT_EQ(y, std::vector<float>(3, 1.5f));
  // More points than a block holds, or fewer intensities than points, stop the run.
  std::vector<ks::Point_Job_Type> many = Jobs();
  many.resize(ks::Block_Points + 1);
  std::vector<float> room(many.size(), 0.0f);
  const char* text = " => A block of points does not fit its Jacobian block";
  EXPECT_TRUE(ks::test::Stops([&] { ks::CW_PV_Chunk(p, ctx.Ring, many, room, nullptr, nullptr); }, text));
  EXPECT_TRUE(ks::test::Stops([&] { ks::CW_PV_Chunk(p, ctx.Ring, chunk, y, nullptr, nullptr); }, text));
}

TEST_F(CwPvBlock, AppliesToTheGeneralModeWithPseudoVoigtPhasesOnly) {
  Build(Cases()[2]);
  EXPECT_TRUE(ks::CW_PV_Chunk_Applies(ks::Load_CW_Pattern(run, Pat)));
  for (int mode : {1, 5, 10}) {
    run.Profile_Work.CalcMode(Pat) = mode;
    EXPECT_FALSE(ks::CW_PV_Chunk_Applies(ks::Load_CW_Pattern(run, Pat))) << mode;
  }
  run.Profile_Work.CalcMode(Pat) = 3;
  EXPECT_TRUE(ks::CW_PV_Chunk_Applies(ks::Load_CW_Pattern(run, Pat)));
  run.Profile_Work.CalcMode(Pat) = 0;
  for (int npr : {0, 7, 8, 12}) {
    run.Model.Phase_Pattern_Data(2, Pat).Items.Npr = ks::Shape_Of(npr);
    EXPECT_FALSE(ks::CW_PV_Chunk_Applies(ks::Load_CW_Pattern(run, Pat))) << npr;
  }
  // A phase that does not contribute to the pattern does not count.
  run.Model.Phase_Pattern_Data(2, Pat).Items.Contribution = 0;
  EXPECT_TRUE(ks::CW_PV_Chunk_Applies(ks::Load_CW_Pattern(run, Pat)));
}

}  // namespace

namespace {

// The block of a chunk, bit for bit, with and without the reflections' rows handed to the
// columns as they are: a set number that no refined parameter has sends every reflection
// through the terms formed one by one (only the entries that are not 0), with the same terms.
TEST_F(CwPvBlock, RowsTakenWholeGiveTheBlockOfTheTermsOneByOne) {
  struct Shape {
    std::string Name;
    float Shape1, X, Mix;
  };
  // A Gaussian profile (eta 0) underflows to 0 within the window, where the slopes would
  // divide by it.
  const std::vector<Shape> shapes = {{"pseudo-Voigt", 0.3f, 0.002f, 0.2f}, {"Gaussian", 0.0f, 0.0f, 0.0f}};
  for (const ks::CW_PV_Path path : Paths())
    for (const Case& c : {Cases()[0], Cases()[2]})
      for (const Shape& sh : shapes) {
        const int n = Build(c);
        for (int ph = 1; ph <= 2; ++ph) {
          Ph(ph, ks::Phase_Slot::Shape1).Value = sh.Shape1;
          Ph(ph, ks::Phase_Slot::X).Value = sh.X;
          Ph(ph, ks::Phase_Slot::Strain_Lorentzian).Value = sh.Mix;
        }
        run.Model.Pattern_Data_Set(Pat).Items.Wdt = 9.0f;
        const ks::CW_Pattern_Type p = ks::Load_CW_Pattern(run, Pat);
        ks::CW_Context_Type ctx;
        ks::Prepare_CW_Context(p, ctx, run.Limits.MaxOVERL);
        for (int r = 1; r <= NRefl; ++r) ks::Ycalc_CW(p, ctx, r);
        ks::Slot_Ring_Type one_by_one = ctx.Ring;
        for (ks::Slot_Data_Type& sd : one_by_one.Data) sd.Set_Numbers = {n + 7, 0, 0, 0, 0};
        const std::string what = c.Name + ", " + sh.Name + (path == ks::CW_PV_Path::Avx2 ? " (AVX2)" : " (generic)");
        const std::vector<ks::Point_Job_Type> jobs = Jobs();
        bool zero_entry = false;
        for (std::size_t start = 0; start < jobs.size(); start += ks::Block_Points) {
          const std::span<const ks::Point_Job_Type> chunk(
              jobs.data() + start, std::min<std::size_t>(ks::Block_Points, jobs.size() - start));
          ks::Jacobian_Block_Type whole, single;
          whole.Size(n), single.Size(n);
          std::vector<float> yc_whole(chunk.size(), 0.0f), yc_single(chunk.size(), 0.0f);
          ks::CW_PV_Chunk_By(path, p, ctx.Ring, chunk, yc_whole, &whole, nullptr);
          ks::CW_PV_Chunk_By(path, p, one_by_one, chunk, yc_single, &single, nullptr);
          EXPECT_EQ(yc_whole, yc_single) << what;
          EXPECT_TRUE(whole.J == single.J) << what;
          for (const float v : whole.J) EXPECT_TRUE(std::isfinite(v)) << what;
          std::vector<std::int32_t> a = whole.Used, b = single.Used;
          std::sort(a.begin(), a.end());
          std::sort(b.begin(), b.end());
          EXPECT_EQ(a, b) << what;
        }
        // The rows hold entries that are 0 (the cell terms of h00 and 0k0), which the
        // terms one by one leave out.
        for (int r = 1; r <= NRefl; ++r) {
          const auto row = ctx.Ring.Row(ctx.Ring.Slot(r));
          zero_entry = zero_entry || std::count(row.begin() + 1, row.end(), 0.0f) > 0;
        }
        EXPECT_TRUE(zero_entry) << what;
      }
}

}  // namespace

namespace {

namespace d = ks::cw_pv_detail;

// The AVX2 column kernel of a dense batch, bit for bit against each element's terms taken one
// reflection after the other with fused multiply-adds (the factor rows a reflection did not
// write counting as 0), for batches of every kind of length, reflections that write
// different rows, and factor rows with 1 to 17 columns each (half the position factor on
// the position row, its weight the row's entry as for the others: the entries carry the
// rows' scales). The rows a reflection did not write hold NaN: the
// kernel must zero them, not read them. The same batch taken eight reflections at a time
// gives the same block. The tiles in 512-bit registers, where the processor runs them, give
// the same sums.
void Check_Dense_Columns(const std::string& name, const d::Kernels_Type& kernels) {
  constexpr std::int32_t params = 40;
  // Parameter k's factor: 17 on the intensity, the zero and 3 cell terms on the position row,
  // 3 on the width, 2 on eta, one on Fa/A, 7 on Fb/A.
  std::vector<std::int32_t> factor(params + 1, -1);
  const auto set = [&factor](std::int32_t from, std::int32_t to, std::int32_t f) {
    for (std::int32_t k = from; k <= to; ++k) factor[static_cast<std::size_t>(k)] = f;
  };
  set(1, 17, d::One), set(18, 18, d::Position), set(19, 21, d::Half_Position), set(22, 24, d::Width);
  set(25, 26, d::Eta), set(27, 27, d::Asym_A), set(28, 34, d::Asym_B);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const std::int32_t count : {1, 3, 8, 9, d::Dense_Batch_Size - 5, d::Dense_Batch_Size})
    for (const bool narrow : {false, true}) {
      const std::string what =
          name + ", " + std::to_string(count) + (narrow ? " reflections, narrow rows" : " reflections");
      auto records = std::make_unique<d::Pair_Rows_Type[]>(static_cast<std::size_t>(count));
      std::vector<std::vector<float>> deriv(static_cast<std::size_t>(count), std::vector<float>(params + 1));
      std::vector<const float*> row(static_cast<std::size_t>(count));
      d::Batch_Type b;
      b.Count = count;
      for (std::int32_t q = 0; q < count; ++q) {
        // Written rows: all of the block, or a window that moves with the reflection (some
        // reflections of a batch then write rows that others do not; those of a batch of
        // few start at row 8, inside a register of sixteen).
        const std::int32_t lo = narrow ? (13 + 3 * q) % 90 : 0, hi = narrow ? lo + 9 + q % 29 : ks::Block_Points - 1;
        b.Lo[q] = lo, b.Hi[q] = hi;
        d::Pair_Rows_Type& r = records[static_cast<std::size_t>(q)];
        for (std::int32_t f = 0; f < d::Factor_Count; ++f)
          for (std::int32_t j = 0; j < ks::Block_Points; ++j)
            r.F[f][j] = j >= (lo & ~7) && j <= (hi | 7) ? std::cos(0.37f * static_cast<float>(j + 11 * q + 97 * f)) : nan;
        for (std::int32_t k = 1; k <= params; ++k)
          deriv[static_cast<std::size_t>(q)][static_cast<std::size_t>(k)] =
              (k + q) % 13 == 0 ? 0.0f : std::sin(1.3f * static_cast<float>(k) + 0.7f * static_cast<float>(q));
        row[static_cast<std::size_t>(q)] = deriv[static_cast<std::size_t>(q)].data();
        b.Rows[q] = &r;
      }
      // Columns that start from values of their own, in an order that mixes the factors.
      ks::Jacobian_Block_Type block;
      block.Size(params);
      std::vector<d::Dense_Column_Type> cols;
      for (std::int32_t k = params; k >= 1; --k) {
        if (factor[static_cast<std::size_t>(k)] < 0) continue;
        float* c = block.Column(k);
        for (std::int32_t j = 0; j < ks::Block_Points; ++j) c[j] = 0.01f * static_cast<float>(j % 7 - k % 5);
        cols.push_back({c, k, factor[static_cast<std::size_t>(k)]});
      }
      const auto start = block.J;
      // The reference: the rows of the batch (those some reflection wrote, by groups of eight).
      std::int32_t j_lo = ks::Block_Points, j_hi = 0;
      for (std::int32_t q = 0; q < count; ++q) j_lo = std::min(j_lo, b.Lo[q] & ~7), j_hi = std::max(j_hi, (b.Hi[q] | 7) + 1);
      std::vector<float> want(start.begin(), start.end());
      for (const d::Dense_Column_Type& c : cols) {
        const std::int32_t f = c.F == d::Half_Position ? d::Position : c.F;
        for (std::int32_t j = j_lo; j < j_hi; ++j) {
          float& v = want[static_cast<std::size_t>(c.K - 1) * ks::Block_Points + static_cast<std::size_t>(j)];
          for (std::int32_t q = 0; q < count; ++q) {
            const float w = row[static_cast<std::size_t>(q)][c.K];
            const bool written = j >= (b.Lo[q] & ~7) && j <= (b.Hi[q] | 7);
            v = std::fma(w, written ? b.Rows[q]->F[f][j] : 0.0f, v);
          }
        }
      }
      d::Batch_Type whole = b;
      kernels.Dense_Columns(cols.data(), static_cast<std::int32_t>(cols.size()), row.data(), whole);
      std::int32_t bad = 0;
      for (std::size_t i = 0; i < want.size() && bad < 10; ++i)
        if (!(block.J[i] == want[i])) {
          ++bad;
          ADD_FAILURE() << what << ": parameter " << i / ks::Block_Points + 1 << " at row " << i % ks::Block_Points
                        << ": " << block.J[i] << " against " << want[i];
        }
      // Eight reflections at a time (the rows written afresh: the kernel zeroed some).
      const auto by_whole = block.J;
      block.J = start;
      for (std::int32_t q0 = 0; q0 < count; q0 += 8) {
        d::Batch_Type part;
        part.Count = std::min<std::int32_t>(8, count - q0);
        for (std::int32_t q = 0; q < part.Count; ++q) {
          part.Rows[q] = b.Rows[q0 + q], part.Lo[q] = b.Lo[q0 + q], part.Hi[q] = b.Hi[q0 + q];
          d::Pair_Rows_Type& r = *part.Rows[q];
          for (std::int32_t f = 0; f < d::Factor_Count; ++f)
            for (std::int32_t j = 0; j < ks::Block_Points; ++j)
              if (j < (part.Lo[q] & ~7) || j > (part.Hi[q] | 7)) r.F[f][j] = nan;
        }
        kernels.Dense_Columns(cols.data(), static_cast<std::int32_t>(cols.size()), row.data() + q0, part);
      }
      EXPECT_TRUE(block.J == by_whole) << what;
    }
}

TEST(CwPvDenseColumns, EachElementTakesTheReflectionsInOrder) {
  if (!ks::CW_PV_Avx2_Available()) GTEST_SKIP() << "no AVX2 kernels on this processor";
  Check_Dense_Columns("AVX2", d::Avx2_Kernels(false));
  if (ks::CW_PV_Avx512_Tiles_Available()) Check_Dense_Columns("AVX-512", d::Avx2_Kernels(true));
}

}  // namespace

namespace {

// A pattern of 48 reflections, one hkl after another (20 of 100, 20 of 110, then 111 and 200,
// which reach no point though the points' ranges hold them), so that one block holds more
// reflections than a batch takes. With Sets, reflections 3, 43 and 46 have an individual set
// (the last two reach nothing); with Two_Phases, 38 and 39 are of the second phase.
class CwPvBlockMany : public CwPvBlock {
 protected:
  CwPvBlockMany() { nrefl = 48, max_reflx = 64, max_overl = 64; }
  int Phase_Of(int r) const override { return r == 38 || r == 39 ? 2 : 1; }
  int Hkl_Of(int r) const override { return r <= 20 ? 0 : r <= 40 ? 1 : r <= 44 ? 2 : 3; }
  bool Set_Of(int r) const override { return r == 3 || r == 43 || r == 46; }
};

// Each row takes the reflections in increasing number, whatever batches the block forms: the
// block, its intensities and its pair values, bit for bit, are those of every reflection
// taken one after the other (each through the terms formed one by one, its pairs run before
// the next reflection's), and its intensities those of the values alone. The batches of rows
// taken whole run to more than a batch holds, are cut by reflections of an individual set, by
// the phase and by the asymmetry, and skip reflections that reach nothing.
TEST_F(CwPvBlockMany, EveryRowTakesTheReflectionsInOrder) {
  struct Variant {
    std::string Name;
    Case C;
    float AsyLim = -1.0f;  ///< if not negative: the asymmetry on up to this angle only
    bool Back = false;     ///< ranges that go back
  };
  const std::vector<Variant> variants = {
      {"one phase", {"one phase"}},
      {"one phase, individual sets", {"sets", false, false, false, true}},
      {"two phases, asymmetry, individual sets", {"two", true, true, false, true}},
      {"asymmetry of 100 only, individual sets", {"asym", false, true, false, true}, 27.0f},
      {"ranges that go back, asymmetry", {"back", false, true}, -1.0f, true},
  };
  for (const ks::CW_PV_Path path : Paths())
    for (const Variant& v : variants)
      for (const std::vector<int>& sizes : {std::vector<int>{ks::Block_Points}, std::vector<int>{37, 53}}) {
        const std::string what = v.Name + ", blocks of " + std::to_string(sizes[0]) +
                                 (path == ks::CW_PV_Path::Avx2 ? " (AVX2)" : " (generic)");
        const int n = Build(v.C);
        if (v.AsyLim >= 0.0f) run.Model.Pattern_Data_Set(Pat).Items.AsyLim = v.AsyLim;
        const ks::CW_Pattern_Type p = ks::Load_CW_Pattern(run, Pat);
        ks::CW_Context_Type ctx;
        ks::Prepare_CW_Context(p, ctx, run.Limits.MaxOVERL);
        for (int r = 1; r <= nrefl; ++r) ks::Ycalc_CW(p, ctx, r);
        // One by one: a set number that no refined parameter has, for every reflection without
        // a set of its own.
        ks::Slot_Ring_Type one_by_one = ctx.Ring;
        for (ks::Slot_Data_Type& sd : one_by_one.Data)
          if (std::count(sd.Set_Numbers.begin(), sd.Set_Numbers.end(), 0) == 5) sd.Set_Numbers = {n + 7, 0, 0, 0, 0};
        ks::CW_PV_Terms_Type formed;
        ks::Size_CW_PV_Terms(p, ctx.Ring, formed);
        for (int r = 1; r <= nrefl; ++r) ks::CW_PV_Reflection_Terms(p, ctx.Ring, r, formed);
        // Terms formed for some reflections only: batches that mix rows whose candidates the
        // reflection pass found with rows looked at by the block.
        ks::CW_PV_Terms_Type partly;
        ks::Size_CW_PV_Terms(p, ctx.Ring, partly);
        for (int r = 1; r <= nrefl; ++r)
          if (r % 3 != 0) ks::CW_PV_Reflection_Terms(p, ctx.Ring, r, partly);
        // The points near 110 hold it: ranges from 1 .. 16 up to the last reflection.
        std::vector<ks::Point_Job_Type> jobs = Jobs();
        for (ks::Point_Job_Type& j : jobs)
          if (j.I >= 60) j.First = 1 + (j.I - 60) / 2, j.Last = nrefl;
        if (v.Back)
          for (std::size_t i = 0; i < jobs.size(); i += 3) {
            jobs[i].First = 1 + static_cast<std::int32_t>(i % 29);
            jobs[i].Last = jobs[i].First + 12 + static_cast<std::int32_t>(i % 7);
          }
        int reached = 0;
        for (std::size_t start = 0, b = 0; start < jobs.size(); ++b) {
          const std::size_t m = std::min<std::size_t>(static_cast<std::size_t>(sizes[b % sizes.size()]), jobs.size() - start);
          const std::span<const ks::Point_Job_Type> chunk(jobs.data() + start, m);
          ks::Jacobian_Block_Type whole, by_terms, by_some, single;
          whole.Size(n), by_terms.Size(n), by_some.Size(n), single.Size(n);
          ks::Pair_Values_Type pairs_whole, pairs_single;
          std::vector<float> yc_whole(m, 0.0f), yc_terms(m, 0.0f), yc_some(m, 0.0f), yc_single(m, 0.0f),
              yc_values(m, 0.0f);
          ks::CW_PV_Chunk_By(path, p, ctx.Ring, chunk, yc_whole, &whole, &pairs_whole);
          ks::CW_PV_Chunk_By(path, p, ctx.Ring, chunk, yc_terms, &by_terms, nullptr, &formed);
          ks::CW_PV_Chunk_By(path, p, ctx.Ring, chunk, yc_some, &by_some, nullptr, &partly);
          ks::CW_PV_Chunk_By(path, p, one_by_one, chunk, yc_single, &single, &pairs_single);
          ks::CW_PV_Chunk_By(path, p, ctx.Ring, chunk, yc_values, nullptr, nullptr);
          EXPECT_EQ(yc_whole, yc_single) << what;
          EXPECT_EQ(yc_terms, yc_single) << what;
          EXPECT_EQ(yc_some, yc_single) << what;
          EXPECT_EQ(yc_values, yc_single) << what;
          EXPECT_TRUE(whole.J == single.J) << what;
          EXPECT_TRUE(by_terms.J == single.J) << what;
          EXPECT_TRUE(by_some.J == single.J) << what;
          for (ks::Jacobian_Block_Type* blk : {&whole, &by_terms, &by_some, &single})
            std::sort(blk->Used.begin(), blk->Used.end());
          EXPECT_EQ(whole.Used, single.Used) << what;
          EXPECT_EQ(by_terms.Used, single.Used) << what;
          EXPECT_EQ(by_some.Used, single.Used) << what;
          // The same segments, in reflection order, with the same values.
          ASSERT_EQ(pairs_whole.Segments.size(), pairs_single.Segments.size()) << what;
          for (std::size_t s = 0; s < pairs_whole.Segments.size(); ++s) {
            const auto& a = pairs_whole.Segments[s];
            const auto& e = pairs_single.Segments[s];
            EXPECT_EQ(a.R, e.R) << what;
            EXPECT_EQ(a.Row, e.Row) << what;
            ASSERT_EQ(a.Count, e.Count) << what;
            EXPECT_TRUE(std::equal(pairs_whole.Values.begin() + a.Offset, pairs_whole.Values.begin() + a.Offset + a.Count,
                                   pairs_single.Values.begin() + e.Offset))
                << what << " reflection " << a.R;
            if (s > 0) {
              EXPECT_GT(a.R, pairs_whole.Segments[s - 1].R) << what;
            }
          }
          reached = std::max(reached, static_cast<int>(pairs_whole.Segments.size()));
          start += m;
        }
        // A block reaches more reflections than a batch holds.
        if (sizes[0] == ks::Block_Points && !v.Back) {
          EXPECT_GT(reached, ks::cw_pv_detail::Dense_Batch_Size) << what;
        }
      }
}

}  // namespace
