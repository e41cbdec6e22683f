// Tests of the profile file: its records and layouts, the choice of the combined layout,
// the pattern-file dispatch, and an independent check of the agreement factors recomputed
// from the columns of the file alone.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/results/agreement_factors.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/profile_file.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;
using results_test::Pack;

// Empty fields between tabs are kept, but getline yields nothing after a final tab, so an empty
// last field is not counted.
std::vector<std::string> Split_Tabs(const std::string& line) {
  std::vector<std::string> f;
  std::stringstream s(line);
  for (std::string x; std::getline(s, x, '\t');) f.push_back(x);
  return f;
}

// Fixture for the standard profile file. It has the same name as the enumeration ks::Profile_File,
// so inside these tests the enumerators must be written with the ks:: prefix.
class Profile_File : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    results_test::Set_Corundum_Pattern(run);
    run.Model.Pattern_Data_Set(1).Items.Prf = ks::Profile_File::Standard;
  }
  /// n points at 20 + 0.1 (i - 1): Y, background and Bragg part as given by f(i).
  template <class F>
  void Points(Run_Type& run, int n, F f) {
    run.Model.Pattern_Data_Set(1).Items.NPTS = n;
    for (int i = 1; i <= n; ++i) {
      run.Patterns.TXV(i, 1) = 20.0f + 0.1f * static_cast<float>(i - 1);
      // f receives Y, then the background, then YC. The order matters because all three are float
      // references, and a swapped pair would compile unnoticed.
      f(i, run.Patterns.Y(i, 1), run.Patterns.BK(i, 1), run.Patterns.YC(i, 1));
      run.Patterns.VAR(i, 1) = run.Patterns.Y(i, 1);
      run.Profile_Work.KR(i, 1) = 1 + run.Limits.MaxREFLX * 2;
    }
  }
  // Stores codes and positions from slot 1 on; positions must be at least as long as codes. NREF
  // is not set here, so each test gives the counts per phase itself. The d-spacing is 2 for every
  // reflection, which the position test relies on.
  void Reflections(Run_Type& run, const std::vector<std::int32_t>& codes, const std::vector<float>& positions) {
    for (std::size_t j = 0; j < codes.size(); ++j) {
      const auto i = static_cast<std::int32_t>(j) + 1;
      run.Reflections.IREFS(i, 1) = codes[j];
      run.Reflections.REFS(i, Refl_Col::Position, 1) = positions[j];
      run.Reflections.REFS(i, Refl_Col::D_Spacing, 1) = 2.0f;
      run.Reflections.IHKL(i, 1) = 0;
    }
  }
  // Writes the file on unit 17 and returns its lines. The writer may change Prf in the model, as
  // the test of the combined layout shows.
  std::vector<std::string> Write(Run_Type& run, std::int32_t nref, std::int32_t nkv, float bmin, float ymax) {
    Open(17, "run.prf");
    WRITE_PRF(run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Superspace, 1, nref, nkv, bmin, ymax);
    return Lines_Of(Text(17, "run.prf"));
  }
  /// Index of the column-title line.
  static std::size_t Titles(const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind(" 2Theta\t", 0) == 0 || lines[i].rfind(" T.O.F.\t", 0) == 0 ||
          lines[i].rfind(" Energy\t", 0) == 0)
        return i;
    // The number of lines stands for "no title line", so the result must be checked before it is
    // used as an index.
    return lines.size();
  }
};

TEST_F(Profile_File, HeaderRecordsOfTheSeparateLayout) {
  Points(run, 3, [](int i, float& y, float& b, float& c) { y = 50.0f + i, b = 10.0f, c = 40.0f; });
  run.Reflections.NREF(1, 1) = 1;
  Reflections(run, {Pack(1, 0, -2, 0, 1)}, {25.58f});
  run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value = 0.01f;
  const auto lines = Write(run, 1, 0, 10.0f, 53.0f);
  // Four header lines, a row for each of the 3 points, then a row for the reflection.
  ASSERT_EQ(lines.size(), 4u + 3u + 1u);
  EXPECT_EQ(lines[0], "Alumina test    CELL:    4.75800   4.75800  12.99000   90.0000   90.0000  120.0000   SPGR: R -3 c"
                      "                 TEMP:    295.00");
  EXPECT_EQ(lines[1], "  1      3     1.54060     1.54440     0.01000     0.00000     0.00000    0");
  EXPECT_EQ(lines[2], "     1     0     0");
  EXPECT_EQ(lines[3], " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK");
  EXPECT_EQ(lines[3].size(), 46u);
  // D = 4 below 100: the intensities carry four decimals; Diff' and Backg' are shifted.
  EXPECT_EQ(lines[4], "     20.0000\t 51.0000\t 40.0000\t -2.2500\t  7.5000");
  // ymax 53: m/4 = 13.25, bmin/4 = 2.5, u = 3.
  EXPECT_EQ(lines[7], "     25.5900\t        \t        \t        \t        \t       0\t(  1  0 -2)\t  0  0");
}

// The counts of phases and points on the second line keep their columns (I3, I7) below a
// million points, and stay apart at a million and more, where the count of points takes a
// column more.
TEST_F(Profile_File, TheCountsOfPhasesAndPointsStayApart) {
  // The arrays must hold a million points before Points fills them.
  run.Limits.MaxPOINT = 1000001;
  ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  const std::string rest = "     1.54060     1.54440     0.00000     0.00000     0.00000    0";
  // A million has seven digits and would fill I7 completely, printing 1 phase and 1000000 points
  // as 11000000. The extra column keeps the blank between the two counts.
  for (const auto& [n, counts] : {std::pair{999999, "  1 999999"}, std::pair{1000000, "  1 1000000"}}) {
    Points(run, n, [](int, float& y, float& b, float& c) { y = 50.0f, b = 10.0f, c = 40.0f; });
    const auto lines = Write(run, 0, 0, 10.0f, 53.0f);
    ASSERT_GT(lines.size(), 1u);
    EXPECT_EQ(lines[1], counts + rest);
  }
}

TEST_F(Profile_File, DecimalsAndScaleTable) {
  // Below a million the decimals shrink as ymax grows, from four at 99.99 to none at 999999. From
  // there the intensities are scaled down as well: 1.0e6 is written as 100000. (a tenth) and 2.0e7
  // as 200000. (a hundredth), so the numbers stay within eight columns.
  struct Case {
    float ymax;
    const char* yobs;  // field of a point whose Y equals ymax
  } cases[] = {{99.99f, " 99.9900"},    {100.0f, " 100.000"},   {999.0f, " 999.000"},  {9999.0f, " 9999.00"},
               {99999.0f, " 99999.0"}, {999999.0f, " 999999."}, {1.0e6f, " 100000."}, {2.0e7f, " 200000."}};
  for (const auto& c : cases) {
    Points(run, 1, [&](int, float& y, float& b, float& yc) { y = c.ymax, b = 0.0f, yc = 0.0f; });
    const auto lines = Write(run, 0, 0, 0.0f, c.ymax);
    const auto f = Split_Tabs(lines.back());
    // A point row of the separate layout has five fields. Without reflections the last line of the
    // file is such a row.
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[1], c.yobs) << c.ymax;
  }
}

TEST_F(Profile_File, TicksExcludedRegionsAndPositions) {
  Points(run, 4, [](int, float& y, float& b, float& c) { y = 100.0f, b = 5.0f, c = 60.0f; });
  auto& pd = run.Model.Pattern_Data_Set(1);
  pd.Items.Nex = 1;
  // The limits coincide with points 2 and 3, so the test covers both edges of the region; points 1
  // and 4 lie outside.
  pd.Excluded_Low[0] = 20.1f;
  pd.Excluded_High[0] = 20.2f;
  run.Model.NPHASE = 3;
  run.Reflections.NREF(1, 1) = 1;
  run.Reflections.NREF(2, 1) = 1;
  run.Reflections.NREF(3, 1) = 1;
  Reflections(run, {Pack(1, 1, 1, 1, 1), Pack(2, 0, 0, 0, 2), Pack(2, 2, 0, 3, 3)}, {20.05f, 20.15f, 20.25f});
  const auto lines = Write(run, 3, 0, 5.0f, 800.0f);
  const std::size_t t = Titles(lines);
  ASSERT_LT(t, lines.size());
  // Reflections of the three phases, then their vector counts, then the number of excluded
  // regions.
  EXPECT_EQ(lines[2], "     1     1     1     0     0     0     1");
  EXPECT_EQ(lines[t - 1], "      20.10000      20.20000");
  // ymax 800: D 3, m/4 = 200, u = 50; the points at both region limits have Diff' = -m/4.
  EXPECT_EQ(Split_Tabs(lines[t + 1])[3], "-160.000");
  EXPECT_EQ(Split_Tabs(lines[t + 2])[3], "-200.000");
  EXPECT_EQ(Split_Tabs(lines[t + 3])[3], "-200.000");
  EXPECT_EQ(Split_Tabs(lines[t + 4])[3], "-160.000");
  // Rows t + 5 to t + 7 follow the four points. Each phase lowers its ticks by 800 / 16 = 50. The
  // reflection at 20.15 keeps its row although it lies inside the excluded region.
  EXPECT_EQ(Split_Tabs(lines[t + 5])[5], "       0");
  EXPECT_EQ(Split_Tabs(lines[t + 6])[5], "     -50");
  EXPECT_EQ(Split_Tabs(lines[t + 7])[5], "    -100");
  EXPECT_EQ(Split_Tabs(lines[t + 7])[6], "(  2  2  0)");
  // The 3 comes from the fourth argument of Pack, not from the phase: the header test, with phase
  // 1 and a fourth argument of 0, expects two zeros here.
  EXPECT_EQ(Split_Tabs(lines[t + 7])[7], "  0  3");
}

TEST_F(Profile_File, PositionsOfTheAbscissaKinds) {
  // With d = 2 and Dtt2 = 3, shape 9 adds both zeros and d squared times Dtt2: 5000 + 0.5 + 0.25 +
  // 12 = 5012.75. Shape 10 leaves the position as it is. For energies the term is divided by d
  // squared: 5000 + 0.5 + 3 / 4 = 5001.25.
  struct Case {
    int uni, npr;
    float expect;
  } cases[] = {{1, 10, 5000.0f}, {1, 9, 5000.0f + 0.5f + 0.25f + 4.0f * 3.0f}, {2, 0, 5000.0f + 0.5f + 3.0f / 4.0f}};
  for (const auto& c : cases) {
    Points(run, 1, [](int, float& y, float& b, float& yc) { y = 1.0f, b = 0.0f, yc = 0.0f; });
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    it.Uni = static_cast<X_Unit>(c.uni);
    it.Npr = Shape_Of(c.npr);
    it.Dtt2_Total = 3.0f;
    run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value = 0.5f;
    run.Profile_Work.RESOLUTION_DATA(1).Zero_i = 0.25f;
    run.Reflections.NREF(1, 1) = 1;
    Reflections(run, {Pack(1, 0, 0, 0, 1)}, {5000.0f});
    const auto lines = Write(run, 1, 0, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(std::stof(Split_Tabs(lines.back())[0]), c.expect) << c.uni << " " << c.npr;
  }
  // Zero_i is put back to 0 so the shift does not stay in the resolution data.
  run.Profile_Work.RESOLUTION_DATA(1).Zero_i = 0.0f;
}

TEST_F(Profile_File, CombinedLayoutAndItsFallback) {
  Points(run, 3, [](int i, float& y, float& b, float& c) { y = 10.0f * i, b = 1.0f, c = 9.0f * i; });
  run.Model.Pattern_Data_Set(1).Items.Prf = ks::Profile_File::Standard_Abscissae;
  run.Reflections.NREF(1, 1) = 2;
  Reflections(run, {Pack(1, 0, 0, 0, 1), Pack(1, 1, 0, 0, 1)}, {20.03f, 20.13f});
  auto lines = Write(run, 2, 0, 1.0f, 30.0f);
  std::size_t t = Titles(lines);
  // The combined layout writes these counts in five columns each, the separate one in six.
  EXPECT_EQ(lines[2], "    2    0    0");
  EXPECT_EQ(lines[t], " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK");
  EXPECT_EQ(lines[t].size(), 52u);
  // No rows are added for reflections: the two of them share the rows of the first two points,
  // which have nine fields, while the third point keeps five. This works only while there are no
  // more reflections than points.
  ASSERT_EQ(lines.size(), t + 4);
  EXPECT_EQ(Split_Tabs(lines[t + 1]).size(), 9u);
  EXPECT_EQ(Split_Tabs(lines[t + 2]).size(), 9u);
  EXPECT_EQ(Split_Tabs(lines[t + 3]).size(), 5u);
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Items.Prf, ks::Profile_File::Standard_Abscissae);
  // More reflections than points: the separate layout, and Prf stays 3.
  run.Reflections.NREF(1, 1) = 4;
  Reflections(run, {Pack(1, 0, 0, 0, 1), Pack(1, 1, 0, 0, 1), Pack(1, 1, 1, 0, 1), Pack(2, 0, 0, 0, 1)},
              {20.03f, 20.13f, 20.16f, 20.18f});
  lines = Write(run, 4, 0, 1.0f, 30.0f);
  t = Titles(lines);
  EXPECT_EQ(lines[t].size(), 46u);
  EXPECT_EQ(lines.size(), t + 1 + 3 + 4);
  // The fallback is stored in the model, not just applied to this file: later writes see the
  // standard layout until Prf is set again.
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Items.Prf, ks::Profile_File::Standard);
}

TEST_F(Profile_File, NinePhasesAndVectorLines) {
  Points(run, 1, [](int, float& y, float& b, float& c) { y = 1.0f, b = 0.0f, c = 0.0f; });
  run.Model.NPHASE = 9;
  for (int k = 1; k <= 9; ++k) {
    run.Model.Phase_Data_Set(k).Items.Nvk = 0;
    run.Model.Phase_Data_Set(k).Items.Superspace = 0;
  }
  run.Model.Phase_Data_Set(2).Items.Nvk = 2;
  run.Model.KVEC_PARAMS(2, 1, 3).Value = 0.5f;
  run.Model.KVEC_PARAMS(2, 2, 1).Value = 0.25f;
  auto lines = Write(run, 0, 2, 0.0f, 1.0f);
  // The first line holds the reflection counts of phases 1 to 8 and then their vector counts,
  // where the 2 belongs to phase 2. Phase 9 and the number of excluded regions go on the next
  // line.
  EXPECT_EQ(lines[2], "     0     0     0     0     0     0     0     0     0     2     0     0     0     0     0     0");
  EXPECT_EQ(lines[3], "     0     0     0");
  // One line for each vector, with its three components: (0, 0, 0.5) and (0.25, 0, 0).
  EXPECT_EQ(lines[4], "   0.00000   0.00000   0.50000   ");
  EXPECT_EQ(lines[5], "   0.25000   0.00000   0.00000   ");
  EXPECT_EQ(lines[6].rfind(" 2Theta", 0), 0u);
  // No vectors in the run: no vector lines, the counts still list them as 0.
  lines = Write(run, 0, 0, 0.0f, 1.0f);
  EXPECT_EQ(lines[4].rfind(" 2Theta", 0), 0u);
}

TEST_F(Profile_File, DispatchOpensAndLeavesFiles) {
  run.Model.JOB_CODE = (dir_ / "job").string();
  Points(run, 2, [](int, float& y, float& b, float& c) { y = 1.0f, b = 0.0f, c = 0.0f; });
  // Prf 8 and -1 select no layout in the dispatch, but job.prf is still created and stays empty.
  struct Case {
    int prf;
    bool empty;
  } cases[] = {{3, false}, {8, true}, {-1, true}};
  for (const auto& c : cases) {
    run.Model.Pattern_Data_Set(1).Items.Prf = static_cast<ks::Profile_File>(c.prf);
    Clear_Results_Error(run.Results);
    WRITE_PATTERN_FILES(run, 1, 0, 0, 0.0f, 1.0f);
    ASSERT_TRUE(std::filesystem::exists(dir_ / "job.prf")) << c.prf;
    EXPECT_EQ(results_test::Read_File(dir_ / "job.prf").empty(), c.empty) << c.prf;
    // Removing the file after each case means that the next existence check can only be met by the
    // call it follows. The later checks for an absent job.prf depend on this too.
    std::filesystem::remove(dir_ / "job.prf");
  }
  // Prf 7 writes the Grace project file in place of a profile file.
  run.Model.Pattern_Data_Set(1).Items.Prf = ks::Profile_File::Grace;
  Clear_Results_Error(run.Results);
  WRITE_PATTERN_FILES(run, 1, 0, 0, 0.0f, 1.0f);
  EXPECT_FALSE(run.Results.Results_Error);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "job.agr"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "job.prf"));
  // Prf goes back to the layout that wrote a filled file in the first case, so the absence of
  // job.prf is due to the integrated-intensity job alone.
  run.Model.RUN_ITEMS.Cry = Run_Job::Integrated;
  run.Model.Pattern_Data_Set(1).Items.Prf = ks::Profile_File::Standard;
  WRITE_PATTERN_FILES(run, 1, 0, 0, 0.0f, 1.0f);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "job.prf"));
  run.Model.JOB_CODE.clear();
}

// The agreement factors of a small refined pattern, recomputed in a second, plain way from
// the columns of its profile file alone: the excluded regions from their records, the
// background from the Backg column, the weights from the counts (variance = Yobs).
TEST_F(Profile_File, AgreementFactorsAgreeWithTheProfileColumns) {
  const int n = 40;
  // The cases go from a flat background and no regions to a falling background and two regions.
  // The points left are 40, 36 and 26, as the first region removes 4 and the second 10.
  struct Case {
    float bslope;
    int nex;
    int npar;
  } cases[] = {{0.0f, 0, 3}, {0.05f, 1, 5}, {-0.02f, 2, 8}};
  int checked = 0;
  for (const auto& c : cases) {
    Points(run, n, [&](int i, float& y, float& b, float& yc) {
      const float x = 20.0f + 0.1f * (i - 1);
      b = 12.0f + c.bslope * (i - 1);
      const float peak = 60.0f * std::exp(-std::pow((x - 21.6f) / 0.25f, 2.0f));
      // The calculated peak is 3 percent low and has no background yet, so the residuals are not
      // zero and SCOR_FACTOR gets YC in the form it has during a cycle.
      yc = peak * 0.97f;
      y = std::round(b + peak + 1.5f * std::sin(3.1f * i));  // counts
    });
    auto& pd = run.Model.Pattern_Data_Set(1);
    pd.Items.Nex = c.nex;
    if (c.nex >= 1) pd.Excluded_Low[0] = 20.0f, pd.Excluded_High[0] = 20.3f;
    if (c.nex >= 2) pd.Excluded_Low[1] = 23.0f, pd.Excluded_High[1] = 23.9f;
    run.Model.NPAR_REFINED = c.npar;
    // The cycle: sums without the background in YC, the counts of the used points.
    SCOR_FACTOR(run.Limits, run.Model, run.Patterns, run.Profile_Work, 1, 1, 0);
    auto& ag = pd.Agreement;
    int used = 0;
    // The tolerance of 1e-4 keeps a point on a region's limit inside it despite float rounding,
    // and is far below the step of 0.1.
    for (int i = 1; i <= n; ++i) {
      bool out = false;
      for (int r = 0; r < c.nex; ++r)
        out = out ||
              (pd.Excluded_Low[r] <= run.Patterns.TXV(i, 1) + 1e-4f && run.Patterns.TXV(i, 1) - 1e-4f <= pd.Excluded_High[r]);
      used += out ? 0 : 1;
    }
    ag.NPoints_All = used;
    ag.NPoints_Bragg = used;
    // The point counts must be in place before this call, because the expected R factor depends on
    // the points used less the refined parameters.
    GOF_STATS(run.Model, 1);
    // The final output: background into YC, then the file.
    float ymax = 0.0f, bmin = 1e20f;
    for (int i = 1; i <= n; ++i) {
      // YC is changed in place, which is why the agreement sums are taken first. The next case
      // starts clean because Points fills YC again.
      run.Patterns.YC(i, 1) += run.Patterns.BK(i, 1);
      ymax = std::max({ymax, run.Patterns.Y(i, 1), run.Patterns.YC(i, 1)});
      bmin = std::min(bmin, run.Patterns.BK(i, 1));
    }
    const auto lines = Write(run, 0, 0, bmin, ymax);

    // Read back: excluded regions, then the point rows.
    std::vector<std::pair<double, double>> regions;
    for (int r = 0; r < c.nex; ++r) {
      // The regions start right after the count line because this run has one phase and no
      // vectors.
      std::istringstream s(lines[3 + r]);
      double lo, hi;
      s >> lo >> hi;
      regions.emplace_back(lo, hi);
    }
    const std::size_t t = Titles(lines);
    ASSERT_EQ(lines.size(), t + 1 + n);
    struct Row { double x, yobs, ycal, backg; };
    std::vector<Row> rows;
    double min_backg = 1e30;
    for (int i = 0; i < n; ++i) {
      const auto f = Split_Tabs(lines[t + 1 + i]);
      rows.push_back({std::stod(f[0]), std::stod(f[1]), std::stod(f[2]), std::stod(f[4])});
      // The minimum is taken over all rows, excluded ones too, as bmin was. In the second case the
      // lowest background is at the first point, inside the excluded region; skipping it would
      // give a wrong bmin.
      min_backg = std::min(min_backg, rows.back().backg);
    }
    // At the lowest point the column holds bmin s - bmin s / 4, or 0.75 bmin s. A flat background
    // of 12 is written as 9, and 9 / 0.75 = 12; each row then gets 12 / 4 = 3 added back.
    const double bmin_s = min_backg / 0.75;  // Backg' = bk s - bmin s / 4
    double ydif = 0, yobs = 0, res = 0, wobs = 0, ynet = 0, wnet = 0;
    int m = 0;
    for (const auto& r : rows) {
      bool out = false;
      for (const auto& [lo, hi] : regions) out = out || (lo - 1e-4 <= r.x && r.x <= hi + 1e-4);
      if (out) continue;
      ++m;
      // The difference comes from the Yobs and Ycal columns, since the written difference column
      // is shifted by a quarter of the maximum. Yobs stays well above zero here, as the background
      // is above 11 and the ripple at most 1.5.
      const double bk = r.backg + bmin_s / 4, d = r.yobs - r.ycal, w = 1.0 / r.yobs;
      ydif += std::fabs(d);
      yobs += r.yobs;
      res += w * d * d;
      wobs += w * r.yobs * r.yobs;
      ynet += r.yobs - bk;
      wnet += w * (r.yobs - bk) * (r.yobs - bk);
    }
    // In the third case this is 26 - 8 = 18.
    const double dof = std::abs(m - c.npar);
    const double rp = 100 * ydif / yobs, rwp = 100 * std::sqrt(res / wobs), rexp = 100 * std::sqrt(dof / wobs);
    const double chi2 = (rwp / rexp) * (rwp / rexp);
    EXPECT_EQ(m, used);
    // The columns carry rounded values, so agreement is asked to 0.2 percent. Chi2 is the square
    // of a ratio, which doubles the relative error, and gets 0.4 percent.
    EXPECT_NEAR(ag.All.Rp, rp, 2e-3 * rp);
    EXPECT_NEAR(ag.All.Rwp, rwp, 2e-3 * rwp);
    EXPECT_NEAR(ag.Rexp_All, rexp, 2e-3 * rexp);
    EXPECT_NEAR(ag.Chi2_All, chi2, 4e-3 * chi2);
    // The Conv factors use the same residuals but divide by sums with the background taken off, so
    // they also test the background recovered from the file.
    EXPECT_NEAR(ag.All.RpConv, 100 * ydif / ynet, 2e-3 * 100 * ydif / ynet);
    EXPECT_NEAR(ag.All.RwpConv, 100 * std::sqrt(res / wnet), 2e-3 * 100 * std::sqrt(res / wnet));
    ++checked;
  }
  EXPECT_EQ(checked, 3);
}

}  // namespace
}  // namespace ks
