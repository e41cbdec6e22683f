// Tests of the single-crystal reciprocal volume: a synthetic numor with one bright pixel lands
// in the voxel that numpy's transcription of the geometry gives (tools/obtaris/hkl_spot_oracle.py),
// for the square and the wide detector; the console dialogue, its warnings and its end at the
// end of the input; the file layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/instrument/diffractometer_geometry.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/obtaris/hkl_volume.hpp"
#include "programs/obtaris/tests/output_test_support.hpp"

namespace {

using obtaris_test::Read_Floats;
using obtaris_test::Read_Pinned;

struct Detector {
  std::string name;
  float distance, hs, vs;
  int32_t nh, nv, code;
  float gamma;
  int32_t p0, s0;  // the spot: vertical and horizontal pixel, from 1
};

const Detector Fenlo{"Fenlo", 488.0f, 2.0f, 2.0f, 32, 32, 2, 35.0f, 5, 27};
const Detector Istrel{"Istrel", 760.0f, 2.5f, 1.56f, 640, 256, 3, 60.0f, 200, 90};

class Hkl_Volume_Test : public obtaris_test::Scratch_Folder_Test {
 protected:
  void SetUp() override {
    Scratch_Folder_Test::SetUp();
    pinned_ = Read_Pinned(std::string(ORVL_TEST_DATA) + "/hkl_spot.txt");
  }
  std::vector<double> Pinned(const std::string& key) const { return pinned_.find(key)->second; }

  /// An omega scan of three frames with one count of 1000.7 at the spot of the middle frame.
  orvl::SXTAL_Numor_Type Spot_Numor(const Detector& d, int32_t number) {
    const std::vector<double> ub = Pinned("ub");
    const std::vector<double> spot = Pinned(d.name + "_spot");
    orvl::SXTAL_Numor_Type m;
    m.Numor = number;
    m.Scan_Type = orvl::Pad_Text("omega", 8);
    m.Angles = {30.0f, 40.0f, 10.0f, d.gamma, 0.0f};
    m.Wave = 1.2f;
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) m.UB[i][j] = static_cast<float>(ub[3 * i + j]);
    for (std::size_t i = 0; i < 3; ++i) m.HKL_Min[i] = m.HKL_Max[i] = static_cast<float>(spot[i]);
    m.Num_Frames = 3;
    m.Num_Pixels = d.nh * d.nv;
    for (int f = 0; f < 3; ++f) {
      m.Step_Params.push_back({1.0f, 1000.0f, 0.0f, 10.0f + 0.5f * static_cast<float>(f)});
      m.Counts.emplace_back(static_cast<std::size_t>(m.Num_Pixels), 0.0f);
    }
    m.Counts[1][static_cast<std::size_t>((d.s0 - 1) * d.nv + d.p0 - 1)] = 1000.7f;
    return m;
  }

  void Set_Instrument(const Detector& d, const orvl::SXTAL_Numor_Type& m) {
    orvl::Update_Current_Instrm_UB(m.Wave, m.UB);
    orvl::Set_PSD_Geometry(d.distance, d.hs, d.vs, d.nh, d.nv, d.code);
  }

  /// The console answers that the oracle pinned: the box, then the divisions.
  std::string Answers(const Detector& d) const {
    const std::vector<double> a = Pinned(d.name + "_answer");
    return orvl::Fortran_Write("(3f10.2)", a[0], a[1], a[2]) + "\n" + orvl::Fortran_Write("(3f10.2)", a[3], a[4], a[5]) +
           "\n" + orvl::Fortran_Write("(3i6)", static_cast<int>(a[6]), static_cast<int>(a[7]), static_cast<int>(a[8])) +
           "\n";
  }

  std::multimap<std::string, std::vector<double>> pinned_;
};

// The voxel of the one bright pixel is numpy's; the pixel indices reach the geometry as it
// takes them (horizontal first): the swapped pixel lies in another voxel. The data box is the
// box of the frames' corners.
TEST_F(Hkl_Volume_Test, SpotLandsAtTheVoxelOfTheGeometry) {
  for (const Detector& d : {Fenlo, Istrel}) {
    SCOPED_TRACE(d.name);
    std::vector<orvl::SXTAL_Numor_Type> numors{Spot_Numor(d, 4321)};
    Set_Instrument(d, numors[0]);
    console_.clear();
    console_.str(Answers(d));
    screen_.str("");
    const int32_t errors = run_.Error_Count;
    obtaris::Construct_HKL_Volume(run_, numors, 1);
    ASSERT_EQ(run_.Error_Count, errors) << screen_.str();

    const std::vector<double> box = Pinned(d.name + "_box");
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(run_.Hkl_Volume.hkl_low[i], box[i], 2e-4);
      EXPECT_NEAR(run_.Hkl_Volume.hkl_high[i], box[3 + i], 2e-4);
    }
    const std::string file = "Z_hkl_004321_004321.bin";
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::vector<double> answer = Pinned(d.name + "_answer");
    const std::array<int32_t, 3> n{static_cast<int32_t>(answer[6]), static_cast<int32_t>(answer[7]),
                                   static_cast<int32_t>(answer[8])};
    const std::vector<float> v = Read_Floats(file, 112);
    ASSERT_EQ(v.size(), static_cast<std::size_t>(n[0] * n[1] * n[2]));
    const auto at = [&](int32_t i, int32_t j, int32_t k) {
      return v[static_cast<std::size_t>((i - 1) + n[0] * ((j - 1) + n[1] * (k - 1)))];
    };
    const auto top = static_cast<int32_t>(std::max_element(v.begin(), v.end()) - v.begin());
    const std::array<int32_t, 3> found{top % n[0] + 1, (top / n[0]) % n[1] + 1, top / (n[0] * n[1]) + 1};
    const std::vector<double> voxel = Pinned(d.name + "_voxel");
    EXPECT_EQ(found[0], voxel[0]);
    EXPECT_EQ(found[1], voxel[1]);
    EXPECT_EQ(found[2], voxel[2]);
    // The mean count of the voxel's pixels (the count truncated to 1000); empty interior
    // neighbours take a sixth of it from the grid before filling, the diagonal ones nothing.
    const float peak = v[static_cast<std::size_t>(top)];
    EXPECT_GT(peak, 0.0f);
    EXPECT_FLOAT_EQ(1000.0f / peak, std::round(1000.0f / peak));
    const auto [i, j, k] = found;
    EXPECT_FLOAT_EQ(at(i + 1, j, k), peak / 6.0f);
    EXPECT_FLOAT_EQ(at(i, j - 1, k), peak / 6.0f);
    EXPECT_FLOAT_EQ(at(i, j, k + 1), peak / 6.0f);
    EXPECT_EQ(at(i + 1, j + 1, k), 0.0f);
    // The voxel of the swapped pixel indices is another one.
    const std::vector<double> swapped = Pinned(d.name + "_swapped");
    bool differs = false;
    for (std::size_t c = 0; c < 3; ++c) {
      const double step = (answer[3 + c] - answer[c]) / n[c];
      differs = differs || std::lround((swapped[c] - answer[c]) / step) != static_cast<long>(voxel[c]);
    }
    EXPECT_TRUE(differs);
  }
}

// The header of the file: the title, 100 times a*, b*, c*, alpha*, beta* and the divisions.
TEST_F(Hkl_Volume_Test, FileHeader) {
  std::vector<orvl::SXTAL_Numor_Type> numors{Spot_Numor(Fenlo, 12), Spot_Numor(Fenlo, 345)};
  Set_Instrument(Fenlo, numors[0]);
  console_.str(Answers(Fenlo));
  obtaris::Construct_HKL_Volume(run_, numors, 2);
  const std::string file = obtaris::Hkl_Volume_File_Name(12, 345);
  EXPECT_EQ(file, "Z_hkl_000012_000345.bin");
  std::ifstream in(file, std::ios::binary);
  std::string title(80, ' ');
  in.read(title.data(), 80);
  EXPECT_EQ(title, orvl::Pad_Text("Z_HKL Binary File", 80));
  const std::vector<float> f = Read_Floats(file, 80);
  EXPECT_NEAR(f[0], 20.0f, 1e-4);  // a* = 1/5
  EXPECT_NEAR(f[1], 100.0f / 6.0f, 1e-4);
  EXPECT_NEAR(f[2], 100.0f / 7.0f, 1e-4);
  EXPECT_NEAR(f[3], 90.0f, 1e-3);
  EXPECT_NEAR(f[4], 90.0f, 1e-3);
  const std::vector<int32_t> w = obtaris_test::Read_Words(file);
  EXPECT_EQ(w[25], 37);
  EXPECT_EQ(w[26], 23);
  EXPECT_EQ(w[27], 29);
  EXPECT_NE(screen_.str().find(" => Cell parameters: "), std::string::npos);
  EXPECT_NE(screen_.str().find("    Number of divisions :       37      23      29"), std::string::npos);
}

// Limits outside the data box, badly ordered limits, unreadable answers, division counts
// below 1 and a grid above 0.5 GB are asked again; the end of the input ends the dialogue with
// an error and no file.
TEST_F(Hkl_Volume_Test, DialogueAsksAgainAndEndsAtTheEndOfInput) {
  std::vector<orvl::SXTAL_Numor_Type> numors{Spot_Numor(Fenlo, 77)};
  Set_Instrument(Fenlo, numors[0]);
  const std::vector<double> a = Pinned("Fenlo_answer");
  const std::string lo = orvl::Fortran_Write("(3f10.2)", a[0], a[1], a[2]);
  const std::string hi = orvl::Fortran_Write("(3f10.2)", a[3], a[4], a[5]);
  console_.str(lo + "\n" + orvl::Fortran_Write("(3f10.2)", a[3] + 5.0, a[4], a[5]) + "\n"  // out of the box
               + hi + "\n" + lo + "\n"                                                       // disordered
               + "one two three\n"                                                           // unreadable
               + lo + "\n" + hi + "\n"                                                       // accepted box
               + "0 10 10\n"                                                                 // below 1
               + "500 500 501\n");                                                           // above 0.5 GB
  obtaris::Construct_HKL_Volume(run_, numors, 1);
  const std::string s = screen_.str();
  EXPECT_NE(s.find(" => Warning! given hmin,hmax out of range!"), std::string::npos);
  EXPECT_NE(s.find(" => Warning! All hmin components have to be lower than hmax components!"), std::string::npos);
  EXPECT_NE(s.find(" => Warning! The number of divisions has to be at least 1"), std::string::npos);
  EXPECT_NE(s.find(" => Warning! More than 0.5 GigaBytes!, reduce the number of divisions ..."), std::string::npos);
  EXPECT_NE(s.find(" => Message Error:  The console input ended"), std::string::npos) << s;
  EXPECT_EQ(run_.Error_Count, 1);
  EXPECT_FALSE(std::filesystem::exists(obtaris::Hkl_Volume_File_Name(77, 77)));
  // The dialogue ran to the end of the input, asking each question again.
  std::size_t asked = 0;
  for (std::size_t p = s.find("Enter (h,k,l)min"); p != std::string::npos; p = s.find("Enter (h,k,l)min", p + 1)) ++asked;
  EXPECT_EQ(asked, 4u);
}

// A numor whose frames lack counts of the whole detector gives an error and no file.
TEST_F(Hkl_Volume_Test, RefusesFramesWithoutTheWholeDetector) {
  std::vector<orvl::SXTAL_Numor_Type> numors{Spot_Numor(Fenlo, 78)};
  numors[0].Counts[2].resize(100);
  Set_Instrument(Fenlo, numors[0]);
  console_.str(Answers(Fenlo));
  obtaris::Construct_HKL_Volume(run_, numors, 1);
  EXPECT_EQ(run_.Error_Count, 1);
  EXPECT_NE(screen_.str().find("000078"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(obtaris::Hkl_Volume_File_Name(78, 78)));
}

}  // namespace
