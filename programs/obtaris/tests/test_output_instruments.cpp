// The output stages of obtaris on the synthetic numor files of every instrument, through the
// whole program: the pattern files of the powder instruments with their calibrations, the
// calibration image and the detector image of the high-resolution instrument, and the
// reciprocal volumes of the single-crystal instruments answered on the console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "programs/obtaris/cadro_image.hpp"
#include "programs/obtaris/output_files.hpp"
#include "programs/obtaris/tests/obtaris_test_support.hpp"
#include "programs/obtaris/tests/output_test_support.hpp"

namespace {

using namespace obtaris_test;

/// Runs obtaris in a scratch folder holding the numors of `instrument` in "data", the
/// calibration files and the UB-matrix file.
struct Instrument_Run {
  Scratch_Folder scratch;
  Test_Run t;
  int status = -1;
  Instrument_Run(const std::string& instrument, int first, int last, const std::vector<std::string>& args,
                 const std::string& input = "")
      : t(input) {
    Copy_Numors(instrument, first, last, scratch.path() / "data");
    if (instrument == "istrel") fs::copy_file(Numors("istrel") / "008001.Z", scratch.path() / "data" / "008001.Z");
    for (const auto& f : fs::directory_iterator(Data() / "calibration")) fs::copy_file(f.path(), scratch.path() / f.path().filename());
    fs::copy_file(Data() / "ubfrom.raf", scratch.path() / "ubfrom.raf");
    std::vector<std::string> a{"-ins", instrument, "-dir", "data", "-num", std::to_string(first), std::to_string(last)};
    a.insert(a.end(), args.begin(), args.end());
    status = obtaris::Run_Obtaris(t.run, a);
  }
  std::size_t Points(const std::string& file) const {
    std::size_t n = 0;
    const auto lines = Read_Lines(scratch.path() / file);
    for (std::size_t i = 6; i < lines.size(); ++i)
      if (!lines[i].empty() && lines[i][0] != '!') ++n;
    return n;
  }
};

// Each powder instrument writes its files, with the calibration where one is given.
TEST(Output_Instruments, PowderInstrumentsWriteTheirFiles) {
  const struct Case {
    std::string instrument;
    int first, last;
    std::vector<std::string> args;
    std::vector<std::string> files;
    std::string shown;
  } cases[] = {
      {"belsk", 1001, 1003, {"-add", "-nor", "100000"}, {"belsk_0001.xys"}, " => Writing file: belsk_0001.xys"},
      {"abrel", 2001, 2002, {"-add", "-cal", "abrel.cal", "-nor", "1000"}, {"abrel_0001.xys"}, ""},
      {"eskor", 4001, 4002, {"-add", "-det", "3", "-cal", "eskor.cal"}, {"eskor_0001_Det_003.xys"}, ""},
      {"dovex", 5001, 5003, {"-cal", "dovex.cal", "-ang", "-prm", "-fmt", "2"},
       {"dovex_005001.dat", "dovex_005002.dat", "dovex_005003.dat"}, " => Calibration file: dovex.cal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.instrument);
    Instrument_Run r(c.instrument, c.first, c.last, c.args);
    EXPECT_EQ(r.status, 0) << r.t.screen.str();
    for (const std::string& f : c.files) EXPECT_TRUE(fs::exists(r.scratch.path() / f)) << f;
    if (!c.shown.empty()) {
      EXPECT_TRUE(r.t.Shows(c.shown));
    }
    if (c.files.front().ends_with(".xys")) {
      EXPECT_GT(r.Points(c.files.front()), 10u);
    }
  }
}

// The high-resolution instrument writes the calibration image of the file it read (1000 times
// each active cell's efficiency), the detector image and the integrated pattern of every grid
// point.
TEST(Output_Instruments, CadroWritesBothImagesAndThePattern) {
  Instrument_Run r("cadro", 3001, 3002, {"-add", "-cal", "cadro.cal", "-per", "50"});
  ASSERT_EQ(r.status, 0) << r.t.screen.str();
  orvl::Detector_Calibration_Type cal;
  orvl::Read_Calibration_File((Data() / "calibration" / "cadro.cal").string(), "CADRO", cal);
  ASSERT_FALSE(orvl::Instrument_Error());
  const std::vector<int32_t> w = Read_Words((r.scratch.path() / obtaris::Cadro_Calibration_Image_File).string());
  ASSERT_EQ(w.size(), 2u + 16384u);
  int inactive = 0;
  for (std::size_t t = 0; t < 128; ++t)
    for (std::size_t c = 0; c < 128; ++c) {
      const int32_t expected = cal.active[c][t] ? orvl::Nint(1000.0f * cal.efficiency[c][t]) : 0;
      if (!cal.active[c][t]) ++inactive;
      ASSERT_EQ(w[2 + t * 128 + c], expected) << "detector " << t + 1 << " cell " << c + 1;
    }
  EXPECT_GT(inactive, 0);
  const std::vector<int32_t> image = Read_Words((r.scratch.path() / obtaris::Cadro_Image_File).string());
  ASSERT_GE(image.size(), 2u);
  EXPECT_EQ(image[0], 128);
  EXPECT_EQ(image.size(), 2u + 128u * static_cast<std::size_t>(image[1]));
  EXPECT_EQ(r.Points("cadro_0001.xys"), static_cast<std::size_t>(image[1]));
  EXPECT_TRUE(r.t.Shows(" => Vertical Integration between cells:   33  96"));
}

// The single-crystal instruments ask for the box and the divisions and write the volume; the
// matrix of the -mat file replaces the numors' one. A volume that could not be asked for ends
// the run with a failure status.
TEST(Output_Instruments, SingleCrystalVolumes) {
  {
    Instrument_Run r("fenlo", 6001, 6002, {"-mat"}, "2.0 0.0 0.0\n4.0 0.6 0.7\n20 6 7\n\n");
    EXPECT_EQ(r.status, 0) << r.t.screen.str();
    EXPECT_TRUE(r.t.Shows(" => Cell parameters:     6.5803    6.6421    6.5960"));
    const std::vector<int32_t> w = Read_Words((r.scratch.path() / "Z_hkl_006001_006002.bin").string());
    ASSERT_EQ(w.size(), 28u + 20u * 6u * 7u);
    EXPECT_EQ(w[25], 20);
    EXPECT_EQ(w[27], 7);
  }
  {
    Instrument_Run r("istrel", 8001, 8001, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.t.Shows(" => Now we have to construct I(qh,qk,ql)"));
    EXPECT_TRUE(r.t.Shows(" The console input ended"));
    EXPECT_FALSE(fs::exists(r.scratch.path() / "Z_hkl_008001_008001.bin"));
    EXPECT_FALSE(fs::exists(r.scratch.path() / "008001"));
  }
}

}  // namespace
