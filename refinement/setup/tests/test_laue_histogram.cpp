// The unique lists of a Laue phase and the assignment of its observations: equivalents and
// Friedel mates within Delta(SinT/Lamb), satellites left out, the marks of multiphase files,
// and the histogram of the observed wavelengths.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/laue_lists.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/setup/laue_histogram.hpp"
#include "setup_test_support.hpp"

namespace {

using namespace ks;

// Places a few hand-made observations in a small orthorhombic phase, runs the Laue assignment on
// them and checks the rows they get, the messages and the histogram file. The fixture fills the
// shared run record before each test and resets it afterwards. In SetUp the limits and counts come
// first, then the work arrays made from them, then the phase and the pattern. Observations stores
// the input from the top entry downwards, and At turns a position in the input list back into its
// entry, so the two must keep the same rule.
constexpr std::int32_t Max_Reflections = 50;
constexpr float A = 5.0f, B = 6.0f, C = 7.0f, Smin = 0.05f, Smax = 0.3f;

// Each index takes one byte, shifted by 128 so that negative values stay positive. An index
// outside -128 to 127 would spill into its neighbour. For (1, 0, 0) the code is 129 * 65536 + 128
// * 256 + 128 = 8487040.
std::int32_t Packed(std::int32_t h, std::int32_t k, std::int32_t l) {
  return (h + 128) * 65536 + (k + 128) * 256 + (l + 128);
}
// In a right-angled cell sin(theta)/lambda is half the length of the reciprocal vector. (1, 0, 0)
// gives 0.5 / 5 = 0.1, inside Smin to Smax, while (9, 9, 9) gives about 1.34, far beyond it.
float Stl(std::int32_t h, std::int32_t k, std::int32_t l) {
  return 0.5f * std::sqrt(h * h / (A * A) + k * k / (B * B) + l * l / (C * C));
}

class Laue_Histogram : public ::testing::Test {
 protected:
  /// The run record the test sets up and passes to the routines it tests.
  ks::Run_Type& run = ks::test::Test_Run();

  void SetUp() override {
    run.Limits.MaxREFLX = Max_Reflections;
    run.Limits.MaxPOINT = 2 * Max_Reflections;
    run.Limits.MaxPARAM = 4;
    run.Limits.MaxOVERL = 4;
    run.Model.NPATTERNS = 1;
    run.Model.NPHASE = 1;
    ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    run.Model.RUN_ITEMS.Cry = Run_Job::Integrated;
    auto& ph = run.Model.Phase_Data_Set(1);
    // A fresh object clears what an earlier test left in the shared record, so it has to be
    // assigned before the space group and the cell are set.
    ph = Phase_Data_Type{};
    orvl::Set_SpaceGroup("P 2 2 2", ph.Space_Group);
    orvl::Set_Cell_Metrics({A, B, C}, {90.0f, 90.0f, 90.0f}, ph.Cell);
    run.Model.Pattern_Data_Set(1) = Pattern_Data_Type{};
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    it.Uni = X_Unit::Laue;
    it.Thmin = Smin;
    it.Thmax = Smax;
    it.Delta_SinTL = 0.01f;
    it.Lambda_min = 1.0f;
    it.Lambda_max = 2.0f;
    run.Model.Phase_Pattern_Data(1, 1) = Phase_Pattern_Type{};
    run.Model.Phase_Pattern_Data(1, 1).Items.Irf = Reflection_List::Integrated;
    run.Model.Phase_Pattern_Data(1, 1).Items.Contribution = 1;
    dir_ = std::filesystem::path(test::Temp_Path("laue_histogram"));
    std::filesystem::create_directories(dir_);
    old_ = std::filesystem::current_path();
    // The histogram is written under a bare file name, so the current directory decides where it
    // lands.
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // Leave the directory before removing it: some platforms refuse to delete the current one, and
    // later tests would start from a path that is gone.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
    DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    run.Model.RUN_ITEMS.Cry = Run_Job::Profile;
    run.Laue.NUNIQ(1) = 0;
    run.Laue.LAUE_COLUMN(1) = 0;
  }
  struct Obs {
    std::array<std::int32_t, 3> H;
    float Lambda;
    std::int32_t Ivk = 0;
  };
  void Observations(const std::vector<Obs>& list, std::int8_t mark = 1) {
    run.Reflections.NREF_INT(1, 1) = static_cast<std::int32_t>(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      // The first observation goes to entry 50, the second to 49, and so on down.
      const std::int32_t r = Max_Reflections - static_cast<std::int32_t>(i);
      const auto& o = list[i];
      run.Reflections.IREFS(r, 1) = Packed(o.H[0], o.H[1], o.H[2]);
      run.Reflections.IHKL(r, 1) = o.Ivk;
      run.Reflections.REFS(r, Refl_Col::Stl, 1) = Stl(o.H[0], o.H[1], o.H[2]);
      run.Reflections.REFS(r, Refl_Col::Wavelength, 1) = o.Lambda;
      run.Reflections.Code_ph(r, 1) = mark;
      // 99 is a marker. It survives where the routine skips an entry, while 0 means that the entry
      // was looked up and no row was found.
      run.Profile_Work.KR(r, 1) = 99;
    }
  }
  static std::int32_t At(std::size_t i) { return Max_Reflections - static_cast<std::int32_t>(i); }
  static std::vector<std::string> Lines(const std::string& name) {
    std::ifstream in(name);
    std::vector<std::string> v;
    for (std::string s; std::getline(in, s);) v.push_back(s);
    return v;
  }
  std::filesystem::path dir_, old_;
};

TEST_F(Laue_Histogram, UniqueListHoldsEveryReflectionOfTheLaueClassAndAssignsEquivalents) {
  Observations({{{1, 0, 0}, 1.0f},        // bin 1
                {{-1, 0, 0}, 2.0f},       // Friedel mate of the same row, bin 100
                {{1, 2, -3}, 0.5f},       // an equivalent under 222 and Friedel, below the range: bin 1
                {{2, 0, 0}, 1.5f, 1},     // satellite: neither binned nor assigned
                {{9, 9, 9}, 1.2f}});      // beyond the generated range: unassigned
  test::Caught_Output out("laue_histogram");
  LAUE_WAVELENGTH_HISTOGRAM(run.Limits, run.Model, run.Reflections, run.Laue, run.Profile_Work, run.Messages, run.Main);
  const auto messages = test::Messages_Of(out);
  // Independent count of the unique reflections of mmm: h, k, l >= 0 within the limits.
  std::int32_t expected = 0;
  // Twelve is ample: along the longest edge an index reaches at most 2 * Smax * C = 4.2. P 2 2 2
  // has no systematic absences, so the range is the only filter.
  for (int h = 0; h <= 12; ++h)
    for (int k = 0; k <= 12; ++k)
      for (int l = 0; l <= 12; ++l) {
        const float s = Stl(h, k, l);
        if ((h || k || l) && s >= Smin && s <= Smax) ++expected;
      }
  ASSERT_EQ(run.Laue.NUNIQ(1), expected);
  EXPECT_GE(run.Laue.NEST, run.Laue.NUNIQ(1));
  for (std::int32_t j = 2; j <= run.Laue.NUNIQ(1); ++j)
    EXPECT_LE(run.Laue.UNIQ_STL(j - 1, 1), run.Laue.UNIQ_STL(j, 1));
  const std::int64_t row = run.Profile_Work.KR(At(0), 1);
  // Stops the test here, because the row is used as an array index below.
  ASSERT_GE(row, 1);
  // Either Friedel mate may stand for the pair in the list, so the sign of h is left open.
  EXPECT_EQ(std::abs(run.Laue.UNIQ_HKL(1, static_cast<std::int32_t>(row), 1)), 1);
  EXPECT_EQ(run.Profile_Work.KR(At(1), 1), row);
  EXPECT_EQ(run.Laue.UNIQ_USED(static_cast<std::int32_t>(row), 1), -1);
  EXPECT_GE(run.Profile_Work.KR(At(2), 1), 1);
  EXPECT_EQ(run.Profile_Work.KR(At(3), 1), 99);  // the satellite is not touched
  EXPECT_EQ(run.Profile_Work.KR(At(4), 1), 0);
  const auto text = [&](const std::string& s) { return std::find(messages.begin(), messages.end(), s) != messages.end(); };
  EXPECT_TRUE(text(" => Unasigned    reflections:     1")) << messages.size();
  EXPECT_TRUE(text(" => Asigned      reflections:     3"));
  EXPECT_TRUE(text(orvl::Fortran_Write("(A,I5)", " => Non measured reflections: ", expected - 3)));
  // One header line, then ten rows of ten counts, each eight characters wide. Bin b stands in row
  // (b - 1) / 10 + 1 at offset 8 * ((b - 1) % 10), so bin 20 is in row 2 at offset 72.
  const auto hist = Lines("exp_wavelength_histogram.dat");
  ASSERT_EQ(hist.size(), 11u);
  // The step is (2 - 1) / 99 = 0.0101, which puts 2.0 in bin 100 itself. 1.2 lies 19.8 steps above
  // the start, cut to 19, hence bin 20.
  EXPECT_EQ(hist[0], "     1.00000     0.01010     2.00000  !  Histogram of observed wavelengths");
  EXPECT_EQ(hist[1].substr(0, 8), "       2");   // 1.0 and 0.5, below the range
  EXPECT_EQ(hist[2].substr(72, 8), "       1");  // 1.2 in bin 20
  EXPECT_EQ(hist[10].substr(72, 8), "       1"); // 2.0 in bin 100
}

// With mark 2 the single observation does not belong to phase 1: it keeps its marker 99 and is not
// counted, yet the file is still written with every bin at zero.
TEST_F(Laue_Histogram, BlockMarkedWithAnotherPhaseIsLeftOut) {
  Observations({{{1, 0, 0}, 1.0f}}, 2);
  test::Caught_Output out("laue_histogram_mark");
  LAUE_WAVELENGTH_HISTOGRAM(run.Limits, run.Model, run.Reflections, run.Laue, run.Profile_Work, run.Messages, run.Main);
  EXPECT_EQ(run.Profile_Work.KR(At(0), 1), 99);
  const auto hist = Lines("exp_wavelength_histogram.dat");
  ASSERT_EQ(hist.size(), 11u);
  std::string zeros;
  for (int i = 0; i < 10; ++i) zeros += "       0";
  for (std::size_t i = 1; i < hist.size(); ++i) EXPECT_EQ(hist[i], zeros) << i;
}

// A pattern that is no Laue pattern keeps no histogram: the row of the histogram does not ask
// for one, and nothing is written over the file of a Laue pattern.
TEST_F(Laue_Histogram, APatternThatIsNoLauePatternWritesNoHistogram) {
  Observations({{{1, 0, 0}, 1.0f}});
  run.Model.Pattern_Data_Set(1).Items.Uni = X_Unit::Two_Theta;
  test::Caught_Output out("laue_histogram_powder");
  ASSIGN_LAUE_REFLECTIONS(run.Limits, run.Model, run.Reflections, run.Laue, run.Profile_Work, run.Messages, run.Main, 1);
  // TearDown deletes the directory after each test, so a file found here would come from this call
  // and not from an earlier histogram.
  EXPECT_FALSE(std::filesystem::exists("exp_wavelength_histogram.dat"));
}

}  // namespace
