// Tests of the current-instrument definition file: reading every keyword,
// the refusals, the round trip with the writer, the in-place update with its
// backup, and detector images of frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "library/instrument/instrument.hpp"
#include "library/instrument/tests/instrument_test_support.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

std::string Fixture(const std::string& name) { return std::string(ORVL_TEST_DATA) + "/" + name; }
std::string Message() { return Trim_Text(Instrument_Error_Text()); }

// Returns the path and leaves removal to the caller. The name depends on the tag and the process
// id alone, so a repeated tag overwrites the earlier file; the loop over faults numbers its tags
// for this reason.
std::string Scratch(const std::vector<std::string>& lines, const std::string& tag) {
  const std::string path = ::testing::TempDir() + "orvl_definition_" + tag + "_" + std::to_string(::getpid()) + ".dat";
  std::ofstream out(path);
  for (const auto& l : lines) out << l << '\n';
  return path;
}

TEST(DefinitionFile, EveryKeywordOfTheFixture) {
  // The error state is global and outlives a test, so it is lowered before the read under test.
  Clear_Instrument_Error();
  Read_Current_Instrm(Fixture("current_instrument.dat"));
  ASSERT_FALSE(Instrument_Error()) << Message();
  // A reference to the global, not a copy: it shows whatever the latest read left there.
  const Diffractometer_Type& d = Current_Instrument;
  EXPECT_TRUE(Current_Instrument_Set);
  EXPECT_EQ(Trim_Text(d.info), "A test instrument for the reader");
  EXPECT_EQ(Trim_Text(d.name), "K28-test");
  EXPECT_EQ(d.geom_code, 2);
  EXPECT_EQ(Trim_Text(d.geom), "Eulerian_4C");
  EXPECT_EQ(d.ipsd, 3);
  // Values such as 488 and 1.5 are exact in binary and are compared exactly; those like 0.7 use
  // the tolerant comparison.
  EXPECT_EQ(d.dist_det, 488.0f);
  EXPECT_EQ(d.wave_min, 1.5f);
  EXPECT_EQ(d.wave_max, 1.5f);
  EXPECT_EQ(d.num_horiz_pixels, 4);
  EXPECT_EQ(d.num_vert_pixels, 2);
  EXPECT_EQ(d.cathode_gap, 2.0f);
  EXPECT_EQ(d.anode_gap, 1.5f);
  EXPECT_TRUE(d.tilted);
  EXPECT_FLOAT_EQ(d.resol, 0.7f);
  EXPECT_TRUE(d.limits_given);
  EXPECT_EQ(d.nu_limits, (std::array<float, 2>{-10.0f, 20.0f}));
  EXPECT_EQ(d.num_ang, 2);
  EXPECT_EQ(Trim_Text(d.ang_names[1]), "Omega");
  EXPECT_FLOAT_EQ(d.ang_offsets[1], -0.02f);
  EXPECT_EQ(d.ang_velocity[1], 3.0f);  // the record goes on on the next line
  EXPECT_EQ(Trim_Text(d.disp_names[0]), "Dist");
  EXPECT_EQ(d.det_offsets, (std::array<float, 3>{1, 2, 3}));
  ASSERT_TRUE(d.range_time_given);
  // Indexed by motor, then by pair, each pair holding the range and its time: the second pair of
  // the first motor gives 2.5 for a range of 20.
  EXPECT_EQ(d.range_time[0][1], (std::array<float, 2>{20.0f, 2.5f}));
  EXPECT_EQ(d.range_time[1][0], (std::array<float, 2>{5.0f, 0.5f}));
  ASSERT_TRUE(d.alphas_given);
  EXPECT_FLOAT_EQ(d.alphas[3][1], 0.6f);  // horizontal pixel 4 of vertical pixel 2
  ASSERT_TRUE(d.res_surface_given);
  EXPECT_FLOAT_EQ(d.res_surface[1][2], 0.6f);
  // SETTING exchanges the first two rows of the matrix.
  const Orientation_Type& o = Current_Orientation;
  EXPECT_TRUE(o.orient_set);
  EXPECT_EQ(o.wave, 1.5f);
  // This element stood in the second row of the file's matrix and the 0.11 below it in the first;
  // the third row keeps its place.
  EXPECT_FLOAT_EQ(o.ub[0][0], -0.01f);
  EXPECT_FLOAT_EQ(o.ub[1][0], 0.11f);
  EXPECT_FLOAT_EQ(o.ub[2][2], 0.09f);
}

TEST(DefinitionFile, AReadClearsAnEarlierFailure) {
  // The dialog that reads a definition file tests the state after it, and lowers it nowhere.
  Set_Instrument_Error("an earlier failure");
  Read_Current_Instrm(Fixture("current_instrument.dat"));
  EXPECT_FALSE(Instrument_Error()) << Message();
  EXPECT_TRUE(Current_Instrument_Set);
}

TEST(DefinitionFile, WrittenDefinitionReadsBack) {
  Load_Default_Instrument();
  // Copies are needed here, because the read further down overwrites both globals and the
  // comparison would otherwise test them against themselves.
  const Diffractometer_Type before = Current_Instrument;
  const Orientation_Type orient = Current_Orientation;
  const auto lines = Captured([](int unit) { Write_Current_Instrument(unit, true); });
  const std::string path = Scratch(lines, "round_trip");
  // Emptied so that the instrument fields compared below must come from the written file and not
  // from the default loaded before.
  Current_Instrument = Diffractometer_Type{};
  Clear_Instrument_Error();
  Read_Current_Instrm(path);
  // Removed ahead of the ASSERT, which returns from the test on failure and would leave the file
  // behind.
  std::remove(path.c_str());
  ASSERT_FALSE(Instrument_Error()) << Message();
  const Diffractometer_Type& d = Current_Instrument;
  EXPECT_EQ(d.name, before.name);
  EXPECT_EQ(d.geom_code, before.geom_code);
  EXPECT_EQ(d.geom, before.geom);
  EXPECT_EQ(d.dist_det, before.dist_det);
  EXPECT_EQ(d.num_horiz_pixels, before.num_horiz_pixels);
  EXPECT_EQ(d.ipsd, before.ipsd);
  EXPECT_EQ(d.num_ang, before.num_ang);
  EXPECT_EQ(d.ang_names, before.ang_names);
  EXPECT_EQ(d.ang_limits, before.ang_limits);
  EXPECT_EQ(d.setting, before.setting);
  // The matrix has passed through decimal text, so it is compared within 1e-8 and not bit for bit.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(Current_Orientation.ub[i][j], orient.ub[i][j], 1e-8f);
}

TEST(DefinitionFile, RefusalsNameFileAndItem) {
  // Each definition breaks one rule: too few numbers, an unreadable one, a section that needs a
  // motor count not yet given, or a count above 15. "Gamma 1" announces one pair, so "10.0 x" is
  // read as that pair, and the message repeats the motor's line.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"DIM_XZ 400 200 4"}, ", reading the dimensions of the detector"},
      {{"WAVE x"}, ", reading the wavelength"},
      {{"ANG_LIMITS", "Gamma 0 1 0 1"}, ", Number of angular motors missing!"},
      {{"NUM_DISP 1", "DISP_LIMITS", "Dist 1 2"}, ", reading the displacement limits"},
      {{"RANGE_TIME"}, ", the number of angular motors is needed before giving range_time values"},
      {{"NUM_ANG 1", "RANGE_TIME", "Gamma 1", "10.0 x"}, ", reading pairs range - time for motor: Gamma 1"},
      {{"NUM_ANG 1", "RANGE_TIME", "! only comments"}, ", reading section of pairs range - time"},
      {{"NUM_ANG 16"}, ", more angular motors than 15"},
      {{"UBMAT", "1 0 0", "0 1"}, ", reading the UB-matrix"},
      {{"DET_ALPHAS", "1 2 3"}, ", reading the efficiency of 2D-detector"},
      {{"GEOM Eulerian"}, ", reading the geometry code"}};
  int k = 0;
  for (const auto& [lines, item] : cases) {
    const std::string path = Scratch(lines, "fault" + std::to_string(++k));
    // Reset because an earlier successful read may have left orient_set true; the check after the
    // read then shows that a refused file does not set it, even when it fails inside UBMAT.
    Current_Orientation = Orientation_Type{};
    Clear_Instrument_Error();
    Read_Current_Instrm(path);
    std::remove(path.c_str());
    // The whole message is compared, so the path must appear exactly as it was passed in.
    EXPECT_EQ(Message(), "Error in file: " + path + item);
    EXPECT_FALSE(Current_Orientation.orient_set);
  }
  Read_Current_Instrm("/no/such/instrument.dat");
  EXPECT_EQ(Message(), "Error opening the file: /no/such/instrument.dat");
  // With a count of -1 the ANG_LIMITS section takes no lines, so WAVE is still seen as a keyword.
  // The missing alpha file on the last line then raises the error.
  const std::string path = Scratch({"NUM_ANG -1", "ANG_LIMITS", "WAVE 2.0", "ALPHA_FILE /no/such/alphas"}, "alpha");
  Read_Current_Instrm(path);
  std::remove(path.c_str());
  EXPECT_EQ(Message(), "Error the alpha file: /no/such/alphas, does not exist!");
  // A failed read does not roll back: fields set before the fault stay in the global instrument.
  EXPECT_EQ(Current_Instrument.wave, 2.0f);  // the negative count read nothing and went on
  // Both "!" and "#" start a comment. A file without any keyword is accepted and leaves the fields
  // at their defaults.
  const std::string only = Scratch({"! nothing but comments", "", "# here"}, "comments");
  Clear_Instrument_Error();
  Read_Current_Instrm(only);
  std::remove(only.c_str());
  EXPECT_FALSE(Instrument_Error());
  EXPECT_EQ(Current_Instrument.ipsd, 0);
  EXPECT_FALSE(Current_Instrument.limits_given);
}

TEST(DefinitionFile, UpdateKeepsABackupAndRewritesWaveAndMatrix) {
  // Has neither WAVE nor UBMAT, so the first update must add them and the second must find them.
  const std::string path = Scratch({"NAME test", "GEOM 2 Eulerian_4C"}, "update");
  Clear_Instrument_Error();
  Read_Current_Instrm(path);
  ASSERT_FALSE(Instrument_Error()) << Message();
  const Matrix_3<float> ub{{{0.1f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.3f}}};
  Update_Current_Instrm_File(path, ub, 1.5406f);
  ASSERT_FALSE(Instrument_Error()) << Message();
  std::vector<std::string> now, backup;
  ASSERT_TRUE(Read_Text_File(path, now));
  ASSERT_TRUE(Read_Text_File(path + ".bak", backup));
  // The backup holds the two lines from before the update.
  ASSERT_EQ(backup.size(), 2u);
  EXPECT_EQ(Trim_Text(backup[0]), "NAME test");
  // The two old lines, one for WAVE, one for UBMAT and three matrix rows.
  ASSERT_EQ(now.size(), 7u);  // five lines added
  EXPECT_EQ(Trim_Text(now[2]), "WAVE    1.54060");
  EXPECT_EQ(Trim_Text(now[3]), "UBMAT");
  // Nine decimals show the nearest float to 0.2, which is 0.200000003. The leading blanks count,
  // since trimming keeps them.
  EXPECT_EQ(Trim_Text(now[5]), "     0.000000000     0.200000003     0.000000000");
  // The update also changes the orientation in memory; no read has taken place since.
  EXPECT_FLOAT_EQ(Current_Orientation.ub[1][1], 0.2f);
  const Matrix_3<float> ub2{{{0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}}};
  Update_Current_Instrm_File(path, ub2, 2.0f);  // the lines are found and rewritten
  ASSERT_TRUE(Read_Text_File(path, now));
  // Still seven: a second update that appended instead of replacing would give twelve.
  EXPECT_EQ(now.size(), 7u);
  EXPECT_EQ(Trim_Text(now[2]), "WAVE    2.00000");
  // Reading the file again shows that the new values reached the disk and not just the globals.
  Read_Current_Instrm(path);
  EXPECT_FLOAT_EQ(Current_Orientation.ub[2][2], 0.5f);
  EXPECT_EQ(Current_Orientation.wave, 2.0f);
  // A backup that cannot be written (a link to the full device) leaves the file as it was,
  // with the reason.
  if (std::filesystem::exists("/dev/full")) {
    std::vector<std::string> before;
    ASSERT_TRUE(Read_Text_File(path, before));
    // The backup of the earlier updates must go first, as create_symlink throws when the name
    // already exists.
    std::remove((path + ".bak").c_str());
    std::filesystem::create_symlink("/dev/full", path + ".bak");
    Update_Current_Instrm_File(path, ub, 1.5406f);
    EXPECT_TRUE(Instrument_Error());
    EXPECT_EQ(Message(), "Error writing the backup file: " + path + ".bak (No space left on device)");
    ASSERT_TRUE(Read_Text_File(path, now));
    // The definition file is unchanged, so a failed backup has to stop the update before the file
    // itself is rewritten.
    EXPECT_EQ(now, before);
  }
  std::remove(path.c_str());
  // Removes the link and not the device it points to.
  std::remove((path + ".bak").c_str());
}

TEST(DefinitionFile, FrameImagesInTheirOrientations) {
  // Clears what earlier tests left in the global instrument; the image takes its dimensions and
  // efficiencies from there.
  Reset_Current_Instrument();
  Current_Instrument.num_horiz_pixels = 3;
  Current_Instrument.num_vert_pixels = 2;
  SXTAL_Numor_Type n;
  n.Counts = {{1, 2, 3, 4, 5, 6}};
  // The caller sizes the image, horizontal index first. The fill of -1 cannot be mistaken for a
  // count, so an element left unwritten would show.
  std::vector<std::vector<float>> img(3, std::vector<float>(2, -1.0f));
  // Code 1 runs along the horizontal pixels first: count 4 starts the second vertical row and
  // lands in img[0][1].
  Get_Frame_Image(1, 1, n, img);
  EXPECT_EQ(img, (std::vector<std::vector<float>>{{1, 4}, {2, 5}, {3, 6}}));
  // Counts 1 and 2 fill the last horizontal index, 3 and 4 the middle one, 5 and 6 the first.
  Get_Frame_Image(1, 3, n, img);  // by columns, horizontally reversed
  EXPECT_EQ(img, (std::vector<std::vector<float>>{{5, 6}, {3, 4}, {1, 2}}));
  // Both indices are reversed against code 1, so count 6 comes to img[0][0] and count 1 to
  // img[2][1].
  Get_Frame_Image(1, 4, n, img);  // turned by 180 degrees
  EXPECT_EQ(img, (std::vector<std::vector<float>>{{6, 3}, {5, 2}, {4, 1}}));
  // One factor for each horizontal index (2, 1 and 0.5), so the correction can be told apart from
  // a change of orientation.
  Current_Instrument.alphas = {{2, 2}, {1, 1}, {0.5f, 0.5f}};
  // Works on the image left by the call before, so the order of these calls matters: {6, 3} times
  // 2 gives {12, 6}, and {4, 1} times 0.5 gives {2, 0.5}.
  Get_Frame_Image(1, 5, n, img, true);  // unknown code: unchanged, but corrected
  EXPECT_EQ(img, (std::vector<std::vector<float>>{{12, 6}, {5, 2}, {2, 0.5f}}));
  Get_Frame_Image(9, 1, n, img);  // no such frame: untouched
  EXPECT_EQ(img[0][0], 12.0f);
  // The efficiencies are global; left in place they would reach the tests that run after this one.
  Current_Instrument.alphas.clear();
}

}  // namespace
}  // namespace orvl
