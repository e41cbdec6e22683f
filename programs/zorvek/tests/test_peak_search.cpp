// Tests of the peak, satellite and background search: synthetic patterns of every peak type
// and the bundled PbSO4 pattern against scipy's find_peaks (tools/zorvek/
// make_peak_search_reference.py), the background against the known background, the files
// the search leaves, and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "library/patterns/diffraction_patterns.hpp"
#include "kit/windows.hpp"
#include "programs/zorvek/profiles/detection.hpp"
#include "programs/zorvek/profiles/peak_search.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"
#include "library/text/tests/output_fault_support.hpp"

namespace {

namespace fs = std::filesystem;

std::string Data(const std::string& name) { return std::string(ORVL_TEST_DATA) + "/" + name; }

/// A synthetic pattern of the fixture, with its true background.
struct Synthetic {
  orvl::Diffraction_Pattern_Type pat;
  std::vector<float> background;
};

Synthetic Read_Synthetic(const std::string& name) {
  Synthetic s;
  std::ifstream in(Data(name));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '!') continue;
    std::istringstream w(line);
    float x = 0, y = 0, b = 0;
    w >> x >> y >> b;
    s.pat.x.push_back(x);
    s.pat.y.push_back(y);
    s.background.push_back(b);
  }
  s.pat.npts = static_cast<int32_t>(s.pat.x.size());
  s.pat.xmin = s.pat.x.front();
  s.pat.xmax = s.pat.x.back();
  s.pat.step = s.pat.x[1] - s.pat.x[0];
  s.pat.scat_var = "2theta";
  s.pat.filename = name;
  s.pat.instr = "  0  - Free format";
  s.pat.alloc_x = s.pat.alloc_y = true;
  return s;
}

/// The rows "kind position" of a reference file (comment lines passed over).
std::vector<std::pair<std::string, float>> Read_Reference(const std::string& name) {
  std::vector<std::pair<std::string, float>> rows;
  std::ifstream in(Data(name));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '!') continue;
    std::istringstream w(line);
    std::string kind;
    float x = 0;
    w >> kind >> x;
    rows.emplace_back(kind, x);
  }
  return rows;
}

float Nearest(const std::vector<float>& found, float x) {
  float best = 1.0e30f;
  for (float f : found) best = std::min(best, std::fabs(f - x));
  return best;
}

class Peak_Search : public ::testing::Test {
 protected:
  void SetUp() override { fs::current_path(scratch_.path()); }
  zv_test::Environment_Guard guard_;
  zv_test::Scratch scratch_{"peak_search"};
};

TEST_F(Peak_Search, FindsTheClearPeaksOfEachPeakTypeAndDropsTheKalpha2Companions) {
  for (int32_t type = 1; type <= 4; ++type) {
    SCOPED_TRACE("peak type " + std::to_string(type));
    const Synthetic s = Read_Synthetic("peak_search_type" + std::to_string(type) + ".xy");
    const auto ref = Read_Reference("peak_search_type" + std::to_string(type) + ".ref");
    zv::Peak_Search_Type search;
    search.Peak_Type = type;
    zv::Pattern_Search_Result r;
    zv::Search_Pattern_Peaks(search, s.pat, s.pat.xmin, s.pat.xmax, " ", r);
    ASSERT_FALSE(search.Search_Error) << search.Search_Error_Text;
    ASSERT_EQ(r.n, static_cast<int32_t>(r.positions.size()));
    ASSERT_EQ(r.backgrounds.size(), r.positions.size());
    const float step = s.pat.step;
    std::vector<float> truth;
    for (const auto& [kind, x] : ref) {
      if (kind.rfind("true_", 0) == 0) truth.push_back(x);
      // Every main (K-alpha1) peak that scipy finds is found within a step.
      if (kind == "main") {
        EXPECT_LE(Nearest(r.positions, x), step) << "main peak at " << x;
      }
      // Resolved K-alpha2 companions are not peaks of their own for a doublet type.
      if (kind == "ka2" && type != 1) {
        EXPECT_GT(Nearest(r.positions, x), 2.0f * step) << "K-alpha2 at " << x;
      }
    }
    // No peak in the flat background: each one lies near a peak of the pattern.
    for (float x : r.positions) EXPECT_LT(Nearest(truth, x), 0.5f) << "peak found at " << x;
    // The background under each peak is the known background within its noise.
    for (int32_t i = 0; i < r.n; ++i) {
      const std::size_t k = static_cast<std::size_t>(std::lround((r.positions[static_cast<std::size_t>(i)] - s.pat.xmin) / step));
      const float b = s.background[k];
      EXPECT_NEAR(r.backgrounds[static_cast<std::size_t>(i)], b, 5.0f * std::sqrt(b)) << r.positions[static_cast<std::size_t>(i)];
    }
    // The search leaves its peaks in peak.aps.
    const auto lines = zv_test::Read_Lines("peak.aps");
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(r.n) + 3);
    EXPECT_EQ(lines[0], "! Data file: peak_search_type" + std::to_string(type) + ".xy");
    EXPECT_EQ(lines[1], "! Format:      0  - Free format");
    EXPECT_EQ(lines[2], "! peak_position   peak_intensity   background");
    EXPECT_EQ(lines[3].size(), 45u);
  }
}

TEST_F(Peak_Search, FindsTheShoulderOfSinglePeaks) {
  const Synthetic s = Read_Synthetic("peak_search_type1.xy");
  zv::Peak_Search_Type search;
  zv::Pattern_Search_Result r;
  zv::Search_Pattern_Peaks(search, s.pat, s.pat.xmin, s.pat.xmax, " ", r);
  ASSERT_FALSE(search.Search_Error);
  for (const auto& [kind, x] : Read_Reference("peak_search_type1.ref"))
    if (kind == "true_shoulder") {
      EXPECT_LE(Nearest(r.positions, x), 3.0f * s.pat.step);
    }
}

TEST_F(Peak_Search, BackgroundPointsLieOnTheKnownBackground) {
  for (int32_t type : {1, 3}) {
    const Synthetic s = Read_Synthetic("peak_search_type" + std::to_string(type) + ".xy");
    zv::Peak_Search_Type search;
    zv::Pattern_Search_Result r;
    zv::Search_Pattern_Peaks(search, s.pat, s.pat.xmin, s.pat.xmax, "background", r);
    ASSERT_FALSE(search.Search_Error) << search.Search_Error_Text;
    ASSERT_GE(r.n, 10);
    EXPECT_TRUE(r.backgrounds.empty());
    for (int32_t i = 0; i < r.n; ++i) {
      const float x = r.positions[static_cast<std::size_t>(i)];
      const std::size_t k = static_cast<std::size_t>(std::lround((x - s.pat.xmin) / s.pat.step));
      // The mean of three points: within four of its standard deviations.
      const float b = s.background[k];
      EXPECT_NEAR(r.values[static_cast<std::size_t>(i)], b, 4.0f * std::sqrt(b / 3.0f)) << x;
      // Never the first or the last point of the zone.
      EXPECT_GT(x, s.pat.xmin);
      EXPECT_LT(x, s.pat.xmax);
    }
    const auto lines = zv_test::Read_Lines("background.xy");
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(r.n) + 3);
    EXPECT_EQ(lines[2], "! position      background_value");
  }
}

TEST_F(Peak_Search, FindsTheClearPeaksOfTheBundledPbSO4Pattern) {
  orvl::Diffraction_Pattern_Type pat;
  orvl::Read_Pattern_File(std::string(ZV_EXAMPLES_DIR) + "/zorvek/pbso4.dat", pat, "XYSIGMA");
  ASSERT_FALSE(orvl::Patterns_Error());
  zv::Peak_Search_Type search;
  zv::Pattern_Search_Result r;
  zv::Search_Pattern_Peaks(search, pat, pat.xmin, pat.xmax, " ", r);
  ASSERT_FALSE(search.Search_Error) << search.Search_Error_Text;
  const float step = pat.x[1] - pat.x[0];
  std::ifstream in(Data("pbso4_peaks.ref"));
  std::vector<float> scipy, prominence;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '!') continue;
    std::istringstream w(line);
    float x = 0, p = 0;
    w >> x >> p;
    scipy.push_back(x);
    prominence.push_back(p);
  }
  // A clear peak stands well out of the noise and is no K-alpha2 companion of a stronger
  // peak (the pattern is of Cu K-alpha1/2; to a search of single peaks those are shoulders).
  const auto ka2 = [](float x) {
    return static_cast<float>(2.0 * std::asin(std::sin(x * M_PI / 360.0) * 1.54439 / 1.540599) * 180.0 / M_PI);
  };
  int32_t clear = 0;
  for (std::size_t i = 0; i < scipy.size(); ++i) {
    bool flank = false;
    for (std::size_t j = 0; j < scipy.size(); ++j)
      flank = flank || (std::fabs(ka2(scipy[j]) - scipy[i]) < 2.0f * step && prominence[i] < prominence[j]);
    if (prominence[i] < 2000.0f || flank) continue;
    ++clear;
    EXPECT_LE(Nearest(r.positions, scipy[i]), step) << "peak at " << scipy[i] << " of prominence " << prominence[i];
  }
  EXPECT_GE(clear, 40);
  // What the search finds lies at peaks that scipy finds too.
  for (float x : r.positions) EXPECT_LE(Nearest(scipy, x), 3.0f * step) << x;
}

// A time-of-flight pattern measured in steps of 2 us under peaks some 50 us wide, with
// counting noise (tools/zorvek/make_fit_references.py): the search finds the three
// peaks at the maxima of the noiseless profile and no noise bump beside them.
TEST_F(Peak_Search, FindsTheThreePeaksOfTheNoisyTimeOfFlightPattern) {
  orvl::Diffraction_Pattern_Type pat;
  orvl::Read_Pattern_File(std::string(ZV_EXAMPLES_DIR) + "/zorvek/tof/tof_three_peaks.xys", pat, "XYSIGMA");
  ASSERT_FALSE(orvl::Patterns_Error());
  std::vector<float> maxima;
  std::ifstream in(Data("tof_three_peaks_maxima.txt"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '!') continue;
    maxima.push_back(std::stof(line));
  }
  ASSERT_EQ(maxima.size(), 3u);
  zv::Peak_Search_Type search;
  zv::Pattern_Search_Result r;
  zv::Search_Pattern_Peaks(search, pat, pat.xmin, pat.xmax, " ", r);
  ASSERT_FALSE(search.Search_Error) << search.Search_Error_Text;
  ASSERT_EQ(r.n, 3) << ::testing::PrintToString(r.positions);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(r.positions[static_cast<std::size_t>(i)], maxima[static_cast<std::size_t>(i)], 6.0f) << i;
    // The background under each peak lies on the pattern's rising line (200 to 310 counts).
    EXPECT_GT(r.backgrounds[static_cast<std::size_t>(i)], 150.0f) << i;
    EXPECT_LT(r.backgrounds[static_cast<std::size_t>(i)], 350.0f) << i;
  }
}

/// A pattern of `n` points on a line with one Gaussian peak at `x0`.
orvl::Diffraction_Pattern_Type Line_With_Peak(int32_t n, float x0, float height) {
  orvl::Diffraction_Pattern_Type p;
  for (int32_t i = 0; i < n; ++i) {
    const float x = 10.0f + 0.05f * static_cast<float>(i);
    p.x.push_back(x);
    p.y.push_back(100.0f + 0.1f * static_cast<float>(i % 7) + height * std::exp(-std::pow((x - x0) / 0.1f, 2.0f)));
  }
  p.npts = n;
  p.step = 0.05f;
  p.scat_var = "2theta";
  return p;
}

TEST_F(Peak_Search, RefusalsLeaveTheResultUntouched) {
  const orvl::Diffraction_Pattern_Type three = Line_With_Peak(3, 10.05f, 50.0f);
  const orvl::Diffraction_Pattern_Type peaked = Line_With_Peak(400, 20.0f, 500.0f);
  const std::string too_low = " The number of determined background points is too low, peak search impossible!";
  struct Case {
    const orvl::Diffraction_Pattern_Type* pat;
    float xlow, xhigh;
    const char* mode;
    std::string message;
  };
  for (const Case& c : {Case{&three, 0.0f, 100.0f, " ", too_low}, Case{&peaked, 12.0f, 12.1f, " ", too_low},
                        Case{&peaked, 0.0f, 100.0f, "satellites",
                             " The satellite search needs a pattern with calculated and background profiles!"}}) {
    SCOPED_TRACE(c.message);
    zv::Peak_Search_Type search;
    zv::Pattern_Search_Result r;
    r.n = 7;
    zv::Search_Pattern_Peaks(search, *c.pat, c.xlow, c.xhigh, c.mode, r);
    EXPECT_TRUE(search.Search_Error);
    EXPECT_EQ(search.Search_Error_Text, c.message);
    EXPECT_EQ(r.n, 7);
    EXPECT_FALSE(fs::exists("peak.aps"));
  }
}

TEST_F(Peak_Search, SatellitesAreWhatTheCalculatedProfileLeaves) {
  orvl::Diffraction_Pattern_Type p = Line_With_Peak(400, 20.0f, 500.0f);
  // The calculated profile explains the peak at 20; a second peak at 25 is left over.
  p.ycalc = p.y;
  p.bgr.assign(p.y.size(), 100.0f);
  for (std::size_t i = 0; i < p.y.size(); ++i) p.y[i] += 300.0f * std::exp(-std::pow((p.x[i] - 25.0f) / 0.1f, 2.0f));
  zv::Peak_Search_Type search;
  zv::Pattern_Search_Result r;
  zv::Search_Pattern_Peaks(search, p, 0.0f, 100.0f, "satellites", r);
  ASSERT_FALSE(search.Search_Error) << search.Search_Error_Text;
  ASSERT_EQ(r.n, 1);
  EXPECT_NEAR(r.positions[0], 25.0f, 0.05f);
}

// A peak file that cannot be written (its folder may not be written) says why, naming the
// file, and the file that was there stays.
TEST_F(Peak_Search, APeakFileThatCannotBeWrittenSaysWhy) {
  std::ofstream("peak.aps") << "old\n";
  const output_fault_test::Unwritable_Folder folder(fs::current_path());
  if (!folder.Made()) GTEST_SKIP() << "no folder here can be made unwritable";
  zv::Peak_Search_Type search;
  zv::Pattern_Search_Result r;
  zv::Search_Pattern_Peaks(search, Line_With_Peak(400, 20.0f, 500.0f), 0.0f, 100.0f, " ", r);
  EXPECT_TRUE(search.Search_Error);
  EXPECT_NE(search.Search_Error_Text.find(" Problem opening the 'peak.aps' file"), std::string::npos)
      << search.Search_Error_Text;
  EXPECT_NE(search.Search_Error_Text.find("Error opening file: peak.aps ("), std::string::npos)
      << "the reason: " << search.Search_Error_Text;
  EXPECT_EQ(zv_test::Read_Lines("peak.aps"), std::vector<std::string>{"old"});
}

// A pattern read from the file the search writes its peaks to (peak.aps, or through a link)
// keeps that file: the search refuses the write naming both.
TEST_F(Peak_Search, APatternReadFromThePeakFileKeepsIt) {
  std::ofstream("pattern.xy") << "the pattern read\n";
  fs::create_symlink("pattern.xy", "peak.aps");
  orvl::Diffraction_Pattern_Type p = Line_With_Peak(400, 20.0f, 500.0f);
  p.filename = "pattern.xy";
  zv::Peak_Search_Type search;
  zv::Pattern_Search_Result r;
  zv::Search_Pattern_Peaks(search, p, 0.0f, 100.0f, " ", r);
  EXPECT_TRUE(search.Search_Error);
  EXPECT_EQ(search.Search_Error_Text,
            " Refused to write file: peak.aps (it is the input pattern.xy of the run, whose text would be lost)");
  EXPECT_EQ(zv_test::Read_Lines("pattern.xy"), std::vector<std::string>{"the pattern read"});
  EXPECT_EQ(r.n, 0);
}

TEST_F(Peak_Search, CandidatesAllFilteredAwayLeaveTheOldPeakFile) {
  std::ofstream("peak.aps") << "old\n";
  // A peak at the very start of the zone lies left of the first background point: its
  // background is -1 and it is dropped.
  const orvl::Diffraction_Pattern_Type p = Line_With_Peak(400, 10.1f, 500.0f);
  zv::Peak_Search_Type search;
  zv::Pattern_Search_Result r;
  zv::Search_Pattern_Peaks(search, p, 0.0f, 100.0f, " ", r);
  EXPECT_FALSE(search.Search_Error) << search.Search_Error_Text;
  EXPECT_EQ(r.n, 0);
  EXPECT_TRUE(r.positions.empty());
  EXPECT_EQ(zv_test::Read_Lines("peak.aps"), std::vector<std::string>{"old"});
}

TEST_F(Peak_Search, FindsTheReflectionsOfCalciteThatPymatgenLists) {
  // Calcite from the avogadro2 data, its pattern by pymatgen's XRDCalculator broadened
  // into pseudo-Voigt peaks with noise (tools/zorvek/make_peak_search_reference.py).
  const Synthetic s = Read_Synthetic("calcite_pymatgen.xy");
  zv::Peak_Search_Type search;
  zv::Pattern_Search_Result r;
  zv::Search_Pattern_Peaks(search, s.pat, s.pat.xmin, s.pat.xmax, " ", r);
  ASSERT_FALSE(search.Search_Error) << search.Search_Error_Text;
  std::vector<float> reflections;
  int32_t clear = 0;
  std::ifstream in(Data("calcite_pymatgen.ref"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '!') continue;
    std::istringstream w(line);
    float x = 0, intensity = 0;
    w >> x >> intensity;
    reflections.push_back(x);
    // A reflection of 2 % of the strongest stands seven standard deviations over the background.
    if (intensity < 2.0f) continue;
    ++clear;
    EXPECT_LE(Nearest(r.positions, x), s.pat.step) << "reflection at " << x;
  }
  EXPECT_EQ(clear, 20);
  for (float x : r.positions) EXPECT_LE(Nearest(reflections, x), 2.0f * s.pat.step) << "peak at " << x;
}

TEST_F(Peak_Search, DetectionKeepsNoTwoPeaksWithinThreeStepsAndTakesTheDialogsValues) {
  zv::Zorvek_Type z;
  // Dialog 148 with a Cu doublet type: its wavelengths go to the fit.
  zv_test::Start(z, {"radio 1021", "button 1", "button 1"});
  z.Store.N_Profiles = 1;
  zv::Slot_Pattern(z.Store, 1) = Read_Synthetic("peak_search_type1.xy").pat;
  // A step of 2.2 makes the spacing 6.6: of the peaks at 24, 28.5, 33, 38, 43, 47, 47.25,
  // 53, 58, 64, 70 and 76, those at 24, 33, 43, 53, 64 and 76 stay.
  zv::Slot_Pattern(z.Store, 1).step = 2.2f;
  z.Limits.XminPlot = 20.0f;
  z.Limits.XmaxPlot = 80.0f;
  bool failed = true;
  std::string message;
  zv::Auto_Peak_Detection(z, failed, message);
  ASSERT_FALSE(failed) << message;
  EXPECT_EQ(z.Search.Peak_Type, 2);
  EXPECT_FLOAT_EQ(z.Fit.CW_Lambda2, 1.54439f);
  EXPECT_FLOAT_EQ(z.Fit.CW_Ka_Ratio, 0.5f);
  const std::vector<float> want{24, 33, 43, 53, 64, 76};
  ASSERT_EQ(z.Tables.N_Peaks, 6);
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(z.Tables.Peaks[3 * i], want[i], 0.05f);
  // The satellite detection copies every peak found, without the spacing.
  zv::Slot_Pattern(z.Store, 1).ycalc.assign(zv::Slot_Pattern(z.Store, 1).y.size(), 0.0f);
  zv::Slot_Pattern(z.Store, 1).bgr.assign(zv::Slot_Pattern(z.Store, 1).y.size(), 0.0f);
  zv::Auto_Satellite_Detection(z, failed, message);
  ASSERT_FALSE(failed) << message;
  EXPECT_GE(z.Tables.N_Peaks, 11);
  kit::Close_Kit();
}

}  // namespace
