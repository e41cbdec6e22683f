// Tests of the high-resolution powder image and its vertical integration: the image file and
// the pattern of synthetic numors against the pinned numpy recomputation
// (tools/obtaris/cadro_image_oracle.py), and the rules of the grid, the scan check, the band
// and the calibration tables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "library/text/fortran_format.hpp"
#include "programs/obtaris/cadro_image.hpp"
#include "programs/obtaris/tests/output_test_support.hpp"

namespace {

using obtaris::Cadro_Cells;
using obtaris::Cadro_Tubes;
using obtaris_test::Read_Pinned;
using obtaris_test::Read_Words;

/// A synthetic numor: count(t, i, k) = ((13 t + 7 i + 29 k + 17 seed) mod 97) + 3, frame k at
/// 2theta tth0 + k dtth with monitor mon0 + k dmon (0 for the frames listed).
orvl::Powder_Numor_Type Synthetic_Numor(int32_t number, int seed, int frames, float tth0, float dtth, float mon0,
                                        float dmon, std::vector<int> zero_frames = {}) {
  orvl::Powder_Numor_Type m;
  m.Numor = number;
  m.Instrm = orvl::Pad_Text("K5R", 12);
  m.Title = orvl::Pad_Text("Synthetic Cadro numor " + std::to_string(number), 32);
  m.Wave = 1.594f;
  m.Conditions = {300.0f + number, 299.0f, 301.5f + number, 0.0f, 0.0f};
  m.Num_Frames = frames;
  m.Num_Pixels = obtaris::Cadro_Cells_Per_Frame;
  m.Num_Angles = 1;
  for (int k = 0; k < frames; ++k) {
    float mon = mon0 + dmon * static_cast<float>(k);
    for (int z : zero_frames)
      if (z == k) mon = 0.0f;
    m.Step_Params.push_back({1.0f, mon, 0.0f, tth0 + dtth * static_cast<float>(k)});
    std::vector<float> c(static_cast<std::size_t>(obtaris::Cadro_Cells_Per_Frame));
    for (int t = 0; t < Cadro_Tubes; ++t)
      for (int i = 0; i < Cadro_Cells; ++i)
        c[static_cast<std::size_t>(t * Cadro_Cells + i)] =
            static_cast<float>((13 * t + 7 * i + 29 * k + 17 * seed) % 97 + 3);
    m.Counts.push_back(c);
  }
  return m;
}

/// The calibration of the oracle: shifted tube angles, varied efficiencies, some cells of
/// zero efficiency and some inactive ones.
orvl::Detector_Calibration_Type Synthetic_Calibration() {
  orvl::Detector_Calibration_Type c;
  c.cal_instrument = orvl::Pad_Text("CADRO", 12);
  c.num_detectors = Cadro_Tubes;
  c.num_points = Cadro_Cells;
  for (int t = 0; t < Cadro_Tubes; ++t)
    c.det_position.push_back(-1.25f * static_cast<float>(t) + 0.01f * static_cast<float>((7 * t) % 5));
  c.efficiency.assign(Cadro_Cells, std::vector<float>(Cadro_Tubes));
  c.active.assign(Cadro_Cells, std::vector<bool>(Cadro_Tubes));
  for (int p = 0; p < Cadro_Cells; ++p)
    for (int d = 0; d < Cadro_Tubes; ++d) {
      c.efficiency[p][d] = (3 * p + d) % 41 == 0 ? 0.0f : 0.8f + 0.04f * static_cast<float>((5 * p + 3 * d) % 11);
      c.active[p][d] = (p + 2 * d) % 23 != 0;
    }
  return c;
}

struct Oracle_Case {
  std::string name;
  std::vector<orvl::Powder_Numor_Type> numors;
  std::vector<bool> excluded;
  std::optional<float> norm;
  bool calibrated;
  float percent;
};

Oracle_Case Case_Of(const std::string& name) {
  if (name == "interpolated") {
    std::vector<bool> excluded(Cadro_Tubes, false);
    excluded[4] = true;
    return {name,
            {Synthetic_Numor(501, 0, 10, 151.40f, 0.125f, 1000.0f, 37.0f),
             Synthetic_Numor(502, 1, 8, 151.45f, 0.125f, 950.0f, 11.0f, {3})},
            excluded, std::nullopt, false, 100.0f};
  }
  return {name, {Synthetic_Numor(601, 2, 12, 120.0f, 0.05f, 2000.0f, 5.0f, {6})}, std::vector<bool>(Cadro_Tubes, false),
          5000.0f, true, 31.25f};
}

class Cadro_Image_Test : public obtaris_test::Scratch_Folder_Test, public ::testing::WithParamInterface<std::string> {};

// The image file and the integrated pattern agree with numpy's recomputation: every pinned
// image value exactly (nearest integers), every point of the pattern to single precision.
TEST_P(Cadro_Image_Test, ImageAndPatternMatchNumpy) {
  Oracle_Case c = Case_Of(GetParam());
  const auto pinned = Read_Pinned(std::string(ORVL_TEST_DATA) + "/cadro_" + c.name + ".txt");
  const auto one = [&](const std::string& key) { return pinned.find(key)->second; };
  Open_Log();
  const orvl::Detector_Calibration_Type cal = Synthetic_Calibration();
  const std::vector<bool> active(c.numors.size(), true);
  orvl::Diffraction_Pattern_Type pat;
  obtaris::Cadro_Vertical_Integration(run_, c.numors, static_cast<int32_t>(c.numors.size()), active, c.excluded, pat,
                                      c.norm, c.percent, c.calibrated ? &cal : nullptr);
  ASSERT_FALSE(orvl::Instrument_Error()) << orvl::Instrument_Error_Text();

  const auto npts = static_cast<int32_t>(one("npts")[0]);
  const std::vector<int32_t> words = Read_Words(obtaris::Cadro_Image_File);
  ASSERT_EQ(words.size(), 2u + 128u * static_cast<std::size_t>(npts));
  EXPECT_EQ(words[0], 128);
  EXPECT_EQ(words[1], npts);
  int64_t sum = 0, weighted = 0;
  for (std::size_t k = 2; k < words.size(); ++k) {
    sum += words[k];
    weighted += static_cast<int64_t>(words[k]) * static_cast<int64_t>((k - 2) % 101 + 1);
  }
  // Sums of many single-precision values: a value on a half may round either way.
  EXPECT_NEAR(static_cast<double>(sum), one("image_sum")[0], 8.0);
  EXPECT_NEAR(static_cast<double>(weighted), one("image_weighted")[0], 800.0);
  int rows = 0;
  for (auto [it, end] = pinned.equal_range("image"); it != end; ++it, ++rows) {
    const auto k = static_cast<std::size_t>(it->second[0]);
    for (std::size_t j = 1; j < it->second.size(); ++j)
      EXPECT_NEAR(words[2 + (k - 1) * 128 + (j - 1) * 9], it->second[j], 1.0) << "point " << k << " cell " << (j - 1) * 9 + 1;
  }
  EXPECT_GT(rows, 100);

  // Every grid point is in the pattern, the last one included.
  ASSERT_EQ(pat.npts, npts);
  EXPECT_EQ(pat.instr, "Cadro");
  EXPECT_EQ(pat.scat_var, "2theta");
  EXPECT_FLOAT_EQ(pat.xmin, 0.05f);
  EXPECT_FLOAT_EQ(pat.xmax, pat.x.back());
  EXPECT_FLOAT_EQ(pat.step, static_cast<float>(one("istep")[0]) * 0.001f);
  int points = 0;
  for (auto [it, end] = pinned.equal_range("point"); it != end; ++it, ++points) {
    const auto k = static_cast<std::size_t>(it->second[0]) - 1;
    const std::vector<double>& v = it->second;
    EXPECT_FLOAT_EQ(pat.x[k], static_cast<float>(v[1]));
    EXPECT_NEAR(pat.y[k], v[2], 2e-5 * std::fabs(v[2]) + 1e-3) << "point " << k + 1;
    EXPECT_NEAR(pat.sigma[k], v[3], 2e-5 * std::fabs(v[3]) + 1e-3) << "point " << k + 1;
    EXPECT_EQ(pat.n_contrib[k], static_cast<int32_t>(v[4])) << "point " << k + 1;
  }
  EXPECT_EQ(points, npts);

  const std::vector<double> band = one("band");
  EXPECT_NE(screen_.str().find(" => Vertical Integration between cells: " +
                               orvl::Fortran_Write("(2i4)", static_cast<int>(band[0]), static_cast<int>(band[1]))),
            std::string::npos);
  // Left-out frames and cells are counted in the log.
  const std::string log = Log_Text();
  EXPECT_NE(log.find("zero monitor: " + orvl::Fortran_Write("(i8)", static_cast<int>(one("zero_frames")[0]))),
            std::string::npos) << log;
  if (one("zero_eff")[0] > 0) {
    EXPECT_NE(log.find("zero efficiency: " + orvl::Fortran_Write("(i8)", static_cast<int>(one("zero_eff")[0]))),
              std::string::npos) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(Oracle, Cadro_Image_Test, ::testing::Values("interpolated", "calibrated"));

class Cadro_Rules_Test : public obtaris_test::Scratch_Folder_Test {};

// The scan of a numor may cover one tube spacing: 1.25 degrees pass, more is refused with no
// image and an empty pattern.
TEST_F(Cadro_Rules_Test, ScanSpanUpToOneTubeSpacing) {
  struct Case {
    float step;
    bool accepted;
  } cases[] = {{0.25f, true}, {0.2501f, false}};
  for (const Case& c : cases) {
    std::filesystem::remove(obtaris::Cadro_Image_File);
    const std::vector<orvl::Powder_Numor_Type> numors{Synthetic_Numor(7, 0, 6, 100.0f, c.step, 500.0f, 0.0f)};
    orvl::Diffraction_Pattern_Type pat;
    obtaris::Cadro_Vertical_Integration(run_, numors, 1, {true}, std::vector<bool>(128, false), pat);
    EXPECT_EQ(!orvl::Instrument_Error(), c.accepted) << c.step;
    EXPECT_EQ(std::filesystem::exists(obtaris::Cadro_Image_File), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(orvl::Trim_Text(orvl::Instrument_Error_Text()),
                " The number of frames and step for each frame are incompatible with this routine!");
      EXPECT_EQ(pat.npts, 0);
    }
  }
}

// No numor, no active numor and a numor without a full detector are refused.
TEST_F(Cadro_Rules_Test, RefusesListsThatMakeNoImage) {
  std::vector<orvl::Powder_Numor_Type> numors{Synthetic_Numor(7, 0, 2, 100.0f, 0.05f, 500.0f, 0.0f)};
  orvl::Diffraction_Pattern_Type pat;
  obtaris::Cadro_Vertical_Integration(run_, numors, 0, {true}, std::vector<bool>(128, false), pat);
  EXPECT_EQ(orvl::Trim_Text(orvl::Instrument_Error_Text()), " Number of Numors in the List is zero!");
  obtaris::Cadro_Vertical_Integration(run_, numors, 1, {false}, std::vector<bool>(128, false), pat);
  EXPECT_EQ(orvl::Trim_Text(orvl::Instrument_Error_Text()), " Number of active Numors in the List was zero!");
  numors[0].Counts[1].resize(100);
  obtaris::Cadro_Vertical_Integration(run_, numors, 1, {true}, std::vector<bool>(128, false), pat);
  EXPECT_TRUE(orvl::Instrument_Error());
  EXPECT_NE(orvl::Instrument_Error_Text().find("000007"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(obtaris::Cadro_Image_File));
}

// 25 frames and a largest angle of 160 degrees: 3200 points 0.05 degree apart from 0.05.
TEST_F(Cadro_Rules_Test, GridOfTwentyFiveFrames) {
  const std::vector<orvl::Powder_Numor_Type> numors{Synthetic_Numor(9, 0, 25, 158.8f, 0.05f, 1000.0f, 0.0f)};
  obtaris::Cadro_Image_Type image;
  ASSERT_TRUE(obtaris::Build_Cadro_Image(run_, numors, 1, {true}, std::vector<bool>(128, false), std::nullopt, nullptr,
                                         image));
  EXPECT_FLOAT_EQ(image.theta_max, 160.0f);
  EXPECT_EQ(image.npts, 3200);
  EXPECT_FLOAT_EQ(image.step, 0.05f);
  EXPECT_FLOAT_EQ(image.x.front(), 0.05f);
  EXPECT_FLOAT_EQ(image.x.back(), 0.05f + 3199 * 0.05f);
}

// An excluded tube adds nothing to the image but its cells still count among the active ones;
// a point that receives nothing stays 0.
TEST_F(Cadro_Rules_Test, ExcludedTubeStillCountsItsCells) {
  const std::vector<orvl::Powder_Numor_Type> numors{Synthetic_Numor(9, 0, 1, 100.0f, 0.0f, 1000.0f, 0.0f)};
  std::vector<bool> all_but_one(128, true);
  all_but_one[0] = false;
  obtaris::Cadro_Image_Type image;
  ASSERT_TRUE(obtaris::Build_Cadro_Image(run_, numors, 1, {true}, all_but_one, std::nullopt, nullptr, image));
  EXPECT_EQ(image.active_cells, 16384);
  // Only tube 1 at 100 degrees: one grid point holds 128 contributions, scaled by 16384/128.
  int32_t hit = 0;
  for (int32_t k = 0; k < image.npts; ++k) {
    if (image.C[static_cast<std::size_t>(k)] == 0) {
      EXPECT_EQ(image.G[static_cast<std::size_t>(k) * 128], 0.0f);
      continue;
    }
    ++hit;
    EXPECT_EQ(image.C[static_cast<std::size_t>(k)], 128);
    EXPECT_FLOAT_EQ(image.G[static_cast<std::size_t>(k) * 128], 3.0f * 128.0f);  // cell 1 of tube 1 counts 3
    EXPECT_LE(image.x[static_cast<std::size_t>(k)], 100.0f);
    if (k + 1 < image.npts) {
      EXPECT_GT(image.x[static_cast<std::size_t>(k) + 1], 100.0f - 1e-4f);
    }
  }
  EXPECT_EQ(hit, 1);
}

// The efficiencies and the cell mask are reset for each call: a call without a calibration
// after one with a calibration uses efficiencies of 1 and every cell.
TEST_F(Cadro_Rules_Test, CalibrationTablesResetForEachCall) {
  const std::vector<orvl::Powder_Numor_Type> numors{Synthetic_Numor(9, 0, 2, 100.0f, 0.05f, 1000.0f, 0.0f)};
  const orvl::Detector_Calibration_Type cal = Synthetic_Calibration();
  obtaris::Cadro_Image_Type with, without, fresh;
  ASSERT_TRUE(obtaris::Build_Cadro_Image(run_, numors, 1, {true}, std::vector<bool>(128, false), std::nullopt, &cal, with));
  EXPECT_LT(with.active_cells, 16384);
  EXPECT_GT(with.zero_efficiency_cells, 0);
  ASSERT_TRUE(obtaris::Build_Cadro_Image(run_, numors, 1, {true}, std::vector<bool>(128, false), std::nullopt, nullptr,
                                         without));
  obtaris::Obtaris_Run_Type other;
  ASSERT_TRUE(obtaris::Build_Cadro_Image(other, numors, 1, {true}, std::vector<bool>(128, false), std::nullopt, nullptr,
                                         fresh));
  EXPECT_EQ(without.active_cells, 16384);
  EXPECT_EQ(without.G, fresh.G);
  EXPECT_EQ(without.zero_efficiency_cells, 0);
}

// Frames of zero monitor are left out (no division by zero) and counted; the reference
// monitor is then the first frame that has one.
TEST_F(Cadro_Rules_Test, ZeroMonitorFramesLeftOut) {
  const std::vector<orvl::Powder_Numor_Type> numors{Synthetic_Numor(9, 0, 3, 100.0f, 0.05f, 1000.0f, 0.0f, {0, 2})};
  obtaris::Cadro_Image_Type image;
  ASSERT_TRUE(obtaris::Build_Cadro_Image(run_, numors, 1, {true}, std::vector<bool>(128, false), std::nullopt, nullptr,
                                         image));
  EXPECT_EQ(image.zero_monitor_frames, 2);
  int64_t contributions = 0;
  for (int32_t c : image.C) contributions += c;
  EXPECT_EQ(contributions, 16384);  // one frame of every cell
  for (float g : image.G) EXPECT_TRUE(std::isfinite(g));
}

// The band of central cells: percent 100 all, 31.25 cells 45-84, 50 cells 33-96, 1 and 0
// cells 64-65, above 100 all.
TEST(Cadro_Band, HalfWidthOfPercentages) {
  const struct {
    std::optional<float> percent;
    int32_t h;
  } cases[] = {{std::nullopt, 64}, {100.0f, 64}, {31.25f, 20}, {50.0f, 32}, {1.0f, 1}, {0.0f, 1}, {150.0f, 64}};
  for (const auto& c : cases) EXPECT_EQ(obtaris::Cadro_Band_Half_Width(c.percent), c.h);
}

// At 90 degrees every cell lies on the cone of its own point; a point that receives no cell
// keeps 0.
TEST_F(Cadro_Rules_Test, NinetyDegreesStaysInPlace) {
  obtaris::Cadro_Image_Type image;
  image.npts = 2000;
  image.step = 0.05f;
  image.theta_max = 100.0f;
  for (int32_t k = 0; k < image.npts; ++k) image.x.push_back(static_cast<float>(50 + k * 50) * 0.001f);
  image.G.assign(static_cast<std::size_t>(image.npts) * 128, 0.0f);
  image.W = image.G;
  const std::size_t at90 = 1799;  // x = 90.0
  ASSERT_FLOAT_EQ(image.x[at90], 90.0f);
  for (std::size_t c = 0; c < 128; ++c) image.G[at90 * 128 + c] = 10.0f + static_cast<float>(c);
  orvl::Powder_Numor_Type first = Synthetic_Numor(1, 0, 1, 90.0f, 0.0f, 1000.0f, 0.0f);
  orvl::Diffraction_Pattern_Type pat;
  obtaris::Integrate_Cadro_Image(run_, image, first, 100.0f, pat);
  EXPECT_EQ(pat.n_contrib[at90], 128);
  EXPECT_FLOAT_EQ(pat.y[at90], 10.0f + 127.0f / 2.0f);
  EXPECT_EQ(pat.y[at90 - 1], 0.0f);
  EXPECT_EQ(pat.sigma[at90 + 1], 0.0f);
  EXPECT_EQ(pat.title, "Synthetic Cadro numor 1");
  EXPECT_FLOAT_EQ(pat.tsamp, 302.5f);
  EXPECT_FLOAT_EQ(pat.monitor, 1000.0f);
}

}  // namespace
