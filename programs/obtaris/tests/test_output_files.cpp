// Tests of the grouping and output stage of obtaris: the groups of the four ways of adding,
// the names of the files, the buffer file, the summed and normalised patterns against the
// pinned numpy recomputation (tools/obtaris/sum_oracle.py), the zero shift and the limits, a
// failed summation and a failed writer reported and skipped, the calibration image of the
// high-resolution instrument and the hand-over to the single-crystal stage.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "library/instrument/diffractometer_geometry.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/obtaris/cadro_image.hpp"
#include "programs/obtaris/output_files.hpp"
#include "programs/obtaris/tests/output_test_support.hpp"

namespace {

using obtaris_test::Read_Pinned;

constexpr int Cells = 400;

/// Synthetic position-sensitive numor i (from 0) of the oracle: 400 cells from 5 degrees.
orvl::Powder_Numor_Type Psd_Numor(int i, float temperature = 300.0f) {
  orvl::Powder_Numor_Type m;
  m.Numor = 1000 + i;
  m.Instrm = orvl::Pad_Text("K3R", 12);
  m.Title = orvl::Pad_Text("Synthetic PSD numor", 32);
  m.Wave = 2.52f;
  m.Monitor = static_cast<float>(10000 + 731 * i);
  m.Time = static_cast<float>(60 + 7 * i);
  m.Conditions = {temperature, temperature, temperature, 0.0f, 0.0f};
  m.Scans = {5.0f, 0.1f, 0.0f};
  m.Num_Frames = 1;
  m.Num_Pixels = Cells;
  m.Step_Params.push_back({m.Time, m.Monitor, 0.0f, 5.0f});
  std::vector<float> c(Cells);
  for (int j = 0; j < Cells; ++j) c[static_cast<std::size_t>(j)] = static_cast<float>(((11 * j + 23 * i) % 53) * 3 + 20 + ((i + 1) * j) % 7);
  m.Counts.push_back(c);
  return m;
}

class Output_Files_Test : public obtaris_test::Scratch_Folder_Test {
 protected:
  void SetUp() override {
    Scratch_Folder_Test::SetUp();
    Open_Log();
    obtaris::Run_Settings_Type& s = run_.Run_Settings;
    s.instrm_name = "Belsk";
    s.file_code = "code";
  }
  void Set_Numors(int n) {
    run_.Powder_Numors.clear();
    for (int i = 0; i < n; ++i) run_.Powder_Numors.push_back(Psd_Numor(i));
    run_.N_Numors = n;
  }
  void Set_Temperatures(const std::vector<float>& t) {
    run_.Powder_Numors.clear();
    for (std::size_t i = 0; i < t.size(); ++i) run_.Powder_Numors.push_back(Psd_Numor(static_cast<int>(i), t[i]));
    run_.N_Numors = static_cast<int32_t>(t.size());
  }
  /// The (x, y, sigma) lines of an "XYDATA" file.
  static std::vector<std::array<double, 3>> Xy_Points(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::vector<std::array<double, 3>> p;
    for (int k = 0; std::getline(in, line); ++k) {
      if (k < 6 || line.empty() || line[0] == '!') continue;
      std::istringstream s(line);
      std::array<double, 3> v{};
      if (s >> v[0] >> v[1] >> v[2]) p.push_back(v);
    }
    return p;
  }
  static std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> l;
    for (std::string line; std::getline(in, line);) l.push_back(line);
    return l;
  }
};

// The groups of the four ways of adding.
TEST_F(Output_Files_Test, GroupsOfEachWayOfAdding) {
  obtaris::Run_Settings_Type& s = run_.Run_Settings;
  Set_Numors(10);
  obtaris::Group_Numors(run_);
  EXPECT_EQ(run_.N_Groups, 10);
  EXPECT_EQ(run_.numor_group, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

  s.add_numors = true;
  s.add_block_size = 3;
  obtaris::Group_Numors(run_);
  EXPECT_EQ(run_.N_Groups, 3);
  EXPECT_EQ(run_.numor_group, (std::vector<int32_t>{1, 1, 1, 2, 2, 2, 3, 3, 3, 4}));

  s.add_block_size = 0;
  obtaris::Group_Numors(run_);
  EXPECT_EQ(run_.N_Groups, 1);
  EXPECT_EQ(run_.numor_group, std::vector<int32_t>(10, 1));

  s.add_dT = 1.0f;
  Set_Temperatures({10.0f, 10.4f, 11.6f, 12.5f});
  obtaris::Group_Numors(run_);
  EXPECT_EQ(run_.N_Groups, 2);
  EXPECT_EQ(run_.numor_group, (std::vector<int32_t>{1, 1, 2, 2}));
  EXPECT_FLOAT_EQ(run_.group_temperature[2], 11.6f);
  const std::string log = Log_Text();
  EXPECT_NE(log.find(" => Allocated arrays for:     10 numors"), std::string::npos);
  EXPECT_NE(log.find(" => Number of files to be created by adding:      3 numors at a time:     3"), std::string::npos);
  EXPECT_NE(log.find(" => All Numors have been added in a single file"), std::string::npos);
  EXPECT_NE(log.find(" => Adding numors by dT range:   1.0000 K"), std::string::npos);
  EXPECT_NE(log.find("      Numor: 001002  Interval:     2 Temperature(K):   11.600"), std::string::npos);
}

// A temperature exactly dT from a centre is in no interval: the warning, the list and the
// end of the program with a failure status.
TEST_F(Output_Files_Test, NumorOutsideEveryIntervalEndsTheProgram) {
  obtaris::Run_Settings_Type& s = run_.Run_Settings;
  s.add_numors = true;
  s.add_dT = 1.0f;
  Set_Temperatures({10.0f, 11.0f});
  try {
    obtaris::Group_Numors(run_);
    FAIL() << "the program goes on";
  } catch (const obtaris::Obtaris_End& end) {
    EXPECT_EQ(end.Status, 1);
  }
  EXPECT_NE(screen_.str().find("Some Numors weren't selected to be added in a particular range"), std::string::npos);
  EXPECT_NE(screen_.str().find("    Numor: 001001  Interval:     0"), std::string::npos);
  EXPECT_NE(Log_Text().find(" => WARNING! Some Numors weren't selected"), std::string::npos);
}

// A temperature range far beyond what the intervals can step through ends the grouping
// instead of hanging.
TEST_F(Output_Files_Test, HugeTemperatureRangeDoesNotHang) {
  obtaris::Run_Settings_Type& s = run_.Run_Settings;
  s.add_numors = true;
  s.add_dT = 0.01f;
  Set_Temperatures({1.0f, 1.0e12f});
  EXPECT_THROW(obtaris::Group_Numors(run_), obtaris::Obtaris_End);
  EXPECT_EQ(run_.numor_group[0], 1);
  EXPECT_EQ(run_.numor_group[1], 0);
}

// The names of the files.
TEST_F(Output_Files_Test, FileNames) {
  obtaris::Run_Settings_Type& s = run_.Run_Settings;
  s.file_code = "ab";
  run_.Powder_Numors = {Psd_Numor(0, 300.0f), Psd_Numor(1, 1.5f), Psd_Numor(2, 1.5f)};
  run_.Powder_Numors[0].Numor = 12345;
  run_.N_Numors = 3;
  EXPECT_EQ(obtaris::Output_File_Name(run_, 1, 1), "ab_012345.xys");
  s.out_format_given = true;
  s.out_format = 2;
  EXPECT_EQ(obtaris::Output_File_Name(run_, 1, 1), "ab_012345.dat");
  s.out_format = 0;
  EXPECT_EQ(obtaris::Output_File_Name(run_, 1, 1), "ab_012345.dat");
  s.out_format = 7;
  EXPECT_EQ(obtaris::Output_File_Name(run_, 1, 1), "ab_012345");
  s.out_format_given = false;
  s.add_numors = true;
  EXPECT_EQ(obtaris::Output_File_Name(run_, 3, 1), "ab_0003.xys");
  s.detector_scan = 5;
  EXPECT_EQ(obtaris::Output_File_Name(run_, 3, 1), "ab_0003_Det_005.xys");
  s.detector_scan = 0;
  s.label_temperature = true;
  EXPECT_EQ(obtaris::Output_File_Name(run_, 1, 1), "ab_012345_300p0K.xys");
  EXPECT_EQ(obtaris::Output_File_Name(run_, 2, 2), "ab_001001_1p5K.xys");
  run_.Powder_Numors[2].Numor = 1001;
  EXPECT_EQ(obtaris::Output_File_Name(run_, 3, 3), "ab_001001_1p5Kp.xys");
}

// Seven numors make seven files and a buffer file that lists them; five make no buffer file.
TEST_F(Output_Files_Test, BufferFileAboveFiveFiles) {
  for (int n : {7, 5}) {
    Set_Numors(n);
    obtaris::Group_Numors(run_);
    obtaris::Write_Group_Files(run_);
    if (run_.Buffer_File_Open) {
      (void)run_.Buffer_File->Close();
      run_.Buffer_File_Open = false;
    }
    for (int i = 0; i < n; ++i) EXPECT_TRUE(std::filesystem::exists("code_00" + std::to_string(1000 + i) + ".xys"));
    if (n == 7) {
      std::vector<std::string> expected;
      for (int i = 0; i < 7; ++i) expected.push_back("code_00" + std::to_string(1000 + i) + ".xys");
      EXPECT_EQ(Lines("code.buf"), expected);
      EXPECT_NE(Log_Text().find(" => The buffer file: code.buf  has been created"), std::string::npos);
      std::filesystem::remove("code.buf");
    } else {
      EXPECT_FALSE(std::filesystem::exists("code.buf"));
    }
  }
  EXPECT_EQ(run_.Error_Count, 0);
}

// The summed and normalised patterns of the files agree with numpy: blocks of three numors
// normalised to a monitor, and single numors normalised to a counting time.
TEST_F(Output_Files_Test, NormalisedSumsMatchNumpy) {
  const auto pinned = Read_Pinned(std::string(ORVL_TEST_DATA) + "/sums.txt");
  obtaris::Run_Settings_Type& s = run_.Run_Settings;
  struct Case {
    std::string name;
    bool blocks;
    float norm, signed_norm;
    std::vector<std::string> files;
  } cases[] = {{"blocks_monitor", true, 10000.0f, 10000.0f, {"code_0001.xys", "code_0002.xys"}},
               {"single_time", false, 60.0f, -60.0f, {"code_001000.xys", "code_001006.xys"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.add_numors = c.blocks;
    s.add_block_size = c.blocks ? 3 : 0;
    s.norm_value = c.norm;
    s.norm_signed = c.signed_norm;
    Set_Numors(7);
    obtaris::Group_Numors(run_);
    obtaris::Write_Group_Files(run_);
    EXPECT_EQ(run_.Error_Count, 0) << screen_.str();
    if (c.blocks) {
      EXPECT_FALSE(std::filesystem::exists("code_0003.xys"));  // the incomplete block
    }
    std::vector<std::vector<std::array<double, 3>>> points;
    for (const std::string& f : c.files) points.push_back(Xy_Points(f));
    for (const auto& p : points) ASSERT_EQ(p.size(), static_cast<std::size_t>(Cells));
    int checked = 0;
    for (auto [it, end] = pinned.equal_range(c.name); it != end; ++it, ++checked) {
      const std::vector<double>& v = it->second;
      const auto& p = points[static_cast<std::size_t>(v[0]) - 1][static_cast<std::size_t>(v[1]) - 1];
      EXPECT_NEAR(p[0], v[2], 1e-5);
      EXPECT_NEAR(p[1], v[3], 2e-5 + 1e-6 * v[3]);
      EXPECT_NEAR(p[2], v[4], 2e-5 + 1e-6 * v[4]);
    }
    EXPECT_GT(checked, 200);
  }
}

// The zero shift moves every abscissa while the default limits stay those of the unshifted
// pattern: the last point, beyond the old maximum, is not written. Given limits are kept.
TEST_F(Output_Files_Test, ZeroShiftAndLimits) {
  obtaris::Run_Settings_Type& s = run_.Run_Settings;
  s.zero_shift = 0.1f;
  Set_Numors(1);
  obtaris::Group_Numors(run_);
  obtaris::Write_Group_Files(run_);
  auto p = Xy_Points("code_001000.xys");
  ASSERT_EQ(p.size(), static_cast<std::size_t>(Cells - 1));
  EXPECT_NEAR(p.front()[0], 5.1, 1e-5);
  EXPECT_NEAR(p.back()[0], 44.9, 1e-4);
  EXPECT_FLOAT_EQ(s.tth_min, 5.0f);
  s.zero_shift = 0.0f;
  s.tth_min_given = s.tth_max_given = true;
  s.tth_min = 10.0f;
  s.tth_max = 20.0f;
  obtaris::Write_Group_Files(run_);
  p = Xy_Points("code_001000.xys");
  EXPECT_NEAR(p.front()[0], 10.0, 1e-4);
  EXPECT_NEAR(p.back()[0], 20.0, 1e-4);
}

// A failed summation (numors of different wavelengths) is reported and its file not written;
// a writer that cannot create its file is reported, the next file is still written and only
// the files written are in the buffer file.
TEST_F(Output_Files_Test, FailedSummationAndWriterAreReportedAndSkipped) {
  obtaris::Run_Settings_Type& s = run_.Run_Settings;
  Set_Numors(8);
  s.add_numors = true;
  s.add_block_size = 2;
  run_.Powder_Numors[1].Wave = 1.0f;  // group 1 cannot be added
  obtaris::Group_Numors(run_);
  std::filesystem::create_directory("code_0002.xys");  // group 2 cannot be written
  obtaris::Write_Group_Files(run_);
  EXPECT_EQ(run_.Error_Count, 2);
  const std::string screen = screen_.str();
  EXPECT_NE(screen.find(" => Message Error: Impossible to add the numors selected. Not all Numors have the same Wavelength!"),
            std::string::npos) << screen;
  EXPECT_NE(screen.find(" => The file code_0001.xys is not written"), std::string::npos);
  EXPECT_NE(screen.find(" => Message Error:  Error opening the file: code_0002.xys for writing!"), std::string::npos)
      << screen;
  EXPECT_FALSE(std::filesystem::exists("code_0001.xys"));
  EXPECT_TRUE(std::filesystem::exists("code_0003.xys"));
  EXPECT_TRUE(std::filesystem::exists("code_0004.xys"));
  const std::string log = Log_Text();
  EXPECT_NE(log.find("Not all Numors have the same Wavelength!"), std::string::npos);
  EXPECT_NE(log.find("Error opening the file: code_0002.xys"), std::string::npos);
}

// The counts layout and the free layout are written by format 2 and 0.
TEST_F(Output_Files_Test, LayoutsOfTheFormats) {
  obtaris::Run_Settings_Type& s = run_.Run_Settings;
  Set_Numors(1);
  s.out_format_given = true;
  s.out_format = 2;
  obtaris::Group_Numors(run_);
  obtaris::Write_Group_Files(run_);
  const std::vector<std::string> counts = Lines("code_001000.dat");
  ASSERT_GT(counts.size(), 3u);
  EXPECT_EQ(counts[2], "! Npoints TSample  TSetting Variance    Norm-Monitor           Monitor");
  s.out_format = 0;
  obtaris::Write_Group_Files(run_);
  const std::vector<std::string> free = Lines("code_001000.dat");
  EXPECT_NE(free[0].find("5.000000"), std::string::npos);
  EXPECT_EQ(free.size(), 1u + 40u);  // 400 counts ten a line
}

// The calibration image: 128, 128, then 1000 times the efficiency of each active cell (0 for
// an inactive one), the cell fastest.
TEST(Cadro_Calibration_Image, Layout) {
  orvl::Detector_Calibration_Type c;
  c.efficiency.assign(128, std::vector<float>(128, 1.0f));
  c.active.assign(128, std::vector<bool>(128, true));
  c.efficiency[2][0] = 0.9876f;
  c.efficiency[0][1] = 1.2345f;
  c.active[5][127] = false;
  const std::string path = (std::filesystem::temp_directory_path() / ("calib_" + std::to_string(::getpid()))).string();
  ASSERT_EQ(obtaris::Write_Cadro_Calibration_Image(c, path), "");
  const std::vector<int32_t> w = obtaris_test::Read_Words(path);
  std::filesystem::remove(path);
  ASSERT_EQ(w.size(), 2u + 16384u);
  EXPECT_EQ(w[0], 128);
  EXPECT_EQ(w[1], 128);
  EXPECT_EQ(w[2 + 2], 988);          // cell 3 of detector 1
  EXPECT_EQ(w[2 + 128], 1235);       // cell 1 of detector 2 (1234.5 rounds away from zero)
  EXPECT_EQ(w[2 + 127 * 128 + 5], 0);  // inactive cell 6 of detector 128
  EXPECT_EQ(w[2 + 127 * 128 + 6], 1000);
  // An image that cannot be written says why.
  EXPECT_EQ(obtaris::Write_Cadro_Calibration_Image(c, path + "_missing/image"), "No such file or directory");
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_EQ(obtaris::Write_Cadro_Calibration_Image(c, "/dev/full"), "No space left on device");
  }
}

// A Cadro run writes the image file and the integrated pattern under the group's name.
TEST_F(Output_Files_Test, CadroGroupWritesImageAndPattern) {
  obtaris::Run_Settings_Type& s = run_.Run_Settings;
  s.instrm_name = "Cadro";
  s.file_code = "hr";
  orvl::Powder_Numor_Type m;
  m.Numor = 42;
  m.Instrm = orvl::Pad_Text("K5R", 12);
  m.Wave = 1.594f;
  m.Num_Frames = 2;
  for (int k = 0; k < 2; ++k) {
    m.Step_Params.push_back({1.0f, 1000.0f, 0.0f, 150.0f + 0.05f * static_cast<float>(k)});
    m.Counts.emplace_back(16384, 10.0f);
  }
  run_.Powder_Numors = {m};
  run_.N_Numors = 1;
  obtaris::Group_Numors(run_);
  obtaris::Write_Group_Files(run_);
  EXPECT_EQ(run_.Error_Count, 0) << screen_.str();
  EXPECT_TRUE(std::filesystem::exists(obtaris::Cadro_Image_File));
  EXPECT_FALSE(std::filesystem::exists(obtaris::Cadro_Calibration_Image_File));
  const auto p = Xy_Points("hr_000042.xys");
  EXPECT_EQ(p.size(), 256u);  // every grid point, the last one included
  EXPECT_NE(screen_.str().find(" => Writing file: hr_000042.xys"), std::string::npos);
}

// The single-crystal instruments set the orientation (from the numor, or from the -mat file
// with its wavelength) and the detector, and hand all numors to the reciprocal volume; no
// pattern file is written.
TEST_F(Output_Files_Test, SingleCrystalHandOver) {
  obtaris::Run_Settings_Type& s = run_.Run_Settings;
  s.instrm_name = "Istrel";
  s.powder_instrm = false;
  orvl::SXTAL_Numor_Type m;
  m.Numor = 9;
  m.Wave = 1.1f;
  m.UB = {{{0.2f, 0.0f, 0.0f}, {0.0f, 0.2f, 0.0f}, {0.0f, 0.0f, 0.2f}}};
  run_.SXTAL_Numors = {m, m};
  run_.N_Numors = 2;
  obtaris::Group_Numors(run_);
  obtaris::Write_Group_Files(run_);
  EXPECT_NE(screen_.str().find(" => Now we have to construct I(qh,qk,ql)"), std::string::npos);
  EXPECT_FLOAT_EQ(orvl::Current_Orientation.wave, 1.1f);
  EXPECT_FLOAT_EQ(orvl::Current_Orientation.ub[1][1], 0.2f);
  EXPECT_EQ(orvl::PSD_Geometry.num_horiz, 640);
  EXPECT_EQ(orvl::PSD_Geometry.num_vert, 256);
  EXPECT_FALSE(std::filesystem::exists("code_000009.xys"));

  s.instrm_name = "Fenlo";
  s.ub_from_file = true;
  s.wave_from_file = true;
  s.ub_wavelength = 0.8f;
  s.ub_matrix = {{{0.1f, 0.0f, 0.0f}, {0.0f, 0.1f, 0.0f}, {0.0f, 0.0f, 0.1f}}};
  obtaris::Write_Group_Files(run_);
  EXPECT_FLOAT_EQ(orvl::Current_Orientation.wave, 0.8f);
  EXPECT_FLOAT_EQ(orvl::Current_Orientation.ub[2][2], 0.1f);
  EXPECT_EQ(orvl::PSD_Geometry.num_horiz, 32);
  EXPECT_EQ(orvl::PSD_Geometry.detector_code, 2);
}

// An instrument without a summation writes nothing.
TEST_F(Output_Files_Test, UnknownInstrumentWritesNothing) {
  run_.Run_Settings.instrm_name = "Zyx";
  Set_Numors(2);
  obtaris::Group_Numors(run_);
  obtaris::Write_Group_Files(run_);
  EXPECT_NE(screen_.str().find(" => Not yet implemented"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("code_001000.xys"));
}

}  // namespace
