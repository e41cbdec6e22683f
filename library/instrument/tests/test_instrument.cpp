// Tests of the current instrument and orientation (reset, built-in instruments,
// orientation setter, listing and definition-file forms), the data and temporary
// folders and the module error state.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "library/instrument/instrument.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/instrument/tests/instrument_test_support.hpp"

namespace orvl {
namespace {

namespace fs = std::filesystem;


// Checks the module-wide Current_Instrument and Current_Orientation after a reset, a built-in load
// or direct changes, both in their fields and in the text that Write_Current_Instrument produces.
// That text comes as a listing or, with true as second argument, as a definition file, and
// Captured returns it as lines. Lines are then found by how they start, and neighbouring lines by
// their offset from a heading. Because the state is shared, the InstrumentTest fixture clears it
// before each of its tests. The folder tests change environment variables and rerun the
// initialisers, with a guard object that puts the variables back.
bool Has_Line_Starting(const std::vector<std::string>& lines, std::string_view start) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(start); });
}

// Gives lines.size() when nothing matches. Tests that read on from a heading therefore first
// assert that index plus offset is inside the listing, as with motors + 5.
std::size_t Index_Of(const std::vector<std::string>& lines, std::string_view start) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].starts_with(start)) return i;
  return lines.size();
}

// Fresh module state for each test.
class InstrumentTest : public ::testing::Test {
 protected:
  // Runs before each TEST_F. It leaves default-constructed objects, so tests that want the reset
  // values call Reset_Current_Instrument themselves. The folder variables and the error state are
  // not touched.
  void SetUp() override {
    Current_Instrument = Diffractometer_Type{};
    Current_Orientation = Orientation_Type{};
    Current_Instrument_Set = false;
  }
};

// Testing one order of the product is enough, since a one-sided inverse of a square matrix is its
// inverse on both sides. The tolerance allows for single-precision rounding.
void Expect_Inverse(const Matrix_3<float>& a, const Matrix_3<float>& b) {
  const Matrix_3<float> p = Multiply(a, b);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(p[i][j], i == j ? 1.0f : 0.0f, 2e-5f) << i << j;
}

TEST_F(InstrumentTest, ResetGivesTheStartingStateAndKeepsTablesAndOrientation) {
  // Values set before the reset show what it touches: the motor count must return to 0, while the
  // 2 by 2 efficiency table and the orientation must survive.
  Current_Instrument.alphas.assign(2, std::vector<float>(2, 3.0f));
  Current_Instrument.num_ang = 7;
  Update_Current_Instrm_UB(1.5f, Identity_3x3_sp);
  Reset_Current_Instrument();
  const Diffractometer_Type& d = Current_Instrument;
  // Texts are held at fixed widths filled with blanks, here 80, 12, 15 and 6 characters, so the
  // comparisons include the padding.
  EXPECT_EQ(d.info, Pad_Text("Current_Instrument", 80));
  EXPECT_EQ(d.name, std::string(12, ' '));
  EXPECT_EQ(d.geom, Pad_Text("Eulerian_4C", 15));
  EXPECT_EQ(d.bl_frame, "z-up  ");
  EXPECT_EQ(d.rot_order, "xyz");
  EXPECT_EQ(d.num_ang, 0);
  EXPECT_FLOAT_EQ(d.wave_min, 0.5f);
  EXPECT_FLOAT_EQ(d.wave_max, 0.5f);
  EXPECT_FLOAT_EQ(d.gamma_plus_limits[1], 140.0f);
  EXPECT_FLOAT_EQ(d.nu_limits[0], -15.0f);
  EXPECT_FLOAT_EQ(d.z_limits[1], 40.0f);
  EXPECT_FLOAT_EQ(d.ang_velocity[14], 1.0f);
  EXPECT_EQ(d.setting, Identity_3x3_sp);
  EXPECT_EQ(d.alphas.size(), 2u);
  EXPECT_TRUE(Current_Orientation.orient_set);
  // Neither the reset nor the orientation setter marks an instrument as loaded; that flag is
  // separate from orient_set.
  EXPECT_FALSE(Current_Instrument_Set);
}

TEST_F(InstrumentTest, BuiltInFourCircleInstrument) {
  Reset_Current_Instrument();
  Load_Default_Instrument();
  const Diffractometer_Type& d = Current_Instrument;
  // This text fills the 15 characters exactly, so it needs no padding in the comparison.
  EXPECT_EQ(d.geom, "4C-Diff High-Ch");
  EXPECT_EQ(Trim_Text(d.info), "Default 4-cercles diffractrometer");
  EXPECT_EQ(d.geom_code, 2);
  EXPECT_FALSE(Is_Laue_Instrument(d));
  EXPECT_FLOAT_EQ(d.wave_min, 0.5f);  // left as the reset made it
  EXPECT_EQ(d.num_ang, 4);
  EXPECT_EQ(Trim_Text(d.ang_names[0]), "2Theta");
  EXPECT_EQ(Trim_Text(d.ang_names[2]), "Chi");
  EXPECT_FLOAT_EQ(d.ang_limits[2][1], 202.0f);
  ASSERT_EQ(d.alphas.size(), 32u);
  // The table has a row for each of 32 pixels in one direction and a column for each of 32 in the
  // other, all at efficiency 1.
  EXPECT_EQ(d.alphas[31], std::vector<float>(32, 1.0f));
  EXPECT_TRUE(Current_Instrument_Set);
  // Loading an instrument also installs its orientation: wavelength, UB matrix and inverse arrive
  // together, with the identity as setting matrix.
  EXPECT_TRUE(Current_Orientation.orient_set);
  EXPECT_FLOAT_EQ(Current_Orientation.wave, 0.71f);
  EXPECT_FLOAT_EQ(Current_Orientation.ub[1][1], -0.1487497f);
  EXPECT_EQ(Current_Orientation.setting_matrix, Identity_3x3_sp);
  Expect_Inverse(Current_Orientation.ub, Current_Orientation.ub_inv);
}

TEST_F(InstrumentTest, AnyKindTextInstallsTheLaueInstrument) {
  // Giving the argument is what selects the Laue instrument, not what it says: even a four-circle
  // name does so, and so does the empty text below.
  Load_Default_Instrument("4C-Diff");
  EXPECT_TRUE(Is_Laue_Instrument(Current_Instrument));
  EXPECT_EQ(Trim_Text(Current_Instrument.name), "LaueDiff");
  EXPECT_EQ(Current_Instrument.num_horiz_pixels, 2560);
  EXPECT_FLOAT_EQ(Current_Instrument.wave_min, 0.7f);
  EXPECT_FLOAT_EQ(Current_Instrument.wave_max, 5.5f);
  EXPECT_FLOAT_EQ(Current_Orientation.wave, 2.0f);
  // The optional pair replaces the built-in wavelength limits of 0.7 and 5.5.
  Load_Default_Instrument("", std::array<float, 2>{1.0f, 3.0f});
  EXPECT_FLOAT_EQ(Current_Instrument.wave_min, 1.0f);
  EXPECT_FLOAT_EQ(Current_Instrument.wave_max, 3.0f);
}

TEST_F(InstrumentTest, LaueIsACaseSensitiveSubstring) {
  Diffractometer_Type d;
  // The test looks at the geometry text alone, anywhere within it and with exact case, so xLauex
  // counts and LAUE does not.
  for (const auto& [geom, laue] : std::map<std::string, bool>{{"xLauex", true}, {"LAUE", false}, {"Laue", true}}) {
    d.geom = Pad_Text(geom, 15);
    EXPECT_EQ(Is_Laue_Instrument(d), laue) << geom;
  }
}

TEST_F(InstrumentTest, OrientationWithSettingMatrixAndSingularMatrix) {
  const Matrix_3<float> u{{{0.1f, 0.0f, 0.02f}, {0.0f, 0.2f, 0.0f}, {0.01f, 0.0f, 0.3f}}};
  const Matrix_3<float> m{{{0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
  Update_Current_Instrm_UB(1.2f, u, m);
  // The setting matrix multiplies from the left. Here the first row of the result is the second
  // row of u, 0 0.2 0; the other order would give 0 0.1 0.02.
  EXPECT_EQ(Current_Orientation.ub, Multiply(m, u));
  EXPECT_EQ(Current_Orientation.setting_matrix, m);
  EXPECT_FLOAT_EQ(Current_Orientation.wave, 1.2f);
  Expect_Inverse(Current_Orientation.ub, Current_Orientation.ub_inv);
  // A zero matrix has no inverse, so zeros are stored in its place. orient_set still becomes true,
  // so that flag does not tell whether the inverse can be used.
  Update_Current_Instrm_UB(1.0f, Matrix_3<float>{});
  EXPECT_EQ(Current_Orientation.ub_inv, Matrix_3<float>{});
  EXPECT_TRUE(Current_Orientation.orient_set);
}

TEST_F(InstrumentTest, WritesBeforeAnythingIsSetHoldBlanksNotNuls) {
  // Both forms are written from default-constructed state. Text fields must come out as blanks,
  // because a NUL in the output would spoil a line-based file, and with no motors the motor block
  // is left out.
  for (bool file_form : {false, true}) {
    const auto lines = Captured([&](int unit) { Write_Current_Instrument(unit, file_form); });
    ASSERT_FALSE(lines.empty());
    for (const auto& l : lines) EXPECT_EQ(l.find('\0'), std::string::npos) << l;
    EXPECT_FALSE(Has_Line_Starting(lines, "  NUMBER_ANG:"));
  }
  const auto listing = Captured([](int unit) { Write_Current_Instrument(unit); });
  EXPECT_EQ(listing[5], "        NAME: " + std::string(12, ' '));
}

TEST_F(InstrumentTest, ListingOfTheFourCircleInstrument) {
  Reset_Current_Instrument();
  Load_Default_Instrument();
  const auto lines = Captured([](int unit) { Write_Current_Instrument(unit); });
  EXPECT_EQ(lines[0], " " + std::string(75, '-'));
  EXPECT_EQ(lines[1], " ---   INFORMATION ABOUT THE CURRENT INSTRUMENT AND ORIENTATION MATRIX   ---");
  EXPECT_EQ(lines[6], "        GEOM: 4C-Diff High-Ch");
  EXPECT_EQ(lines[11], "  DIST_SDETR:  488.000 mm  ");
  EXPECT_EQ(lines[12], "  HORIZ_SIZE:   64.000 mm  ");
  // Wavelength limits belong to the Laue listing; this instrument gets a single WAVELENGTH line
  // instead, checked below.
  EXPECT_FALSE(Has_Line_Starting(lines, "  LAMBDA_MIN:"));
  EXPECT_EQ(lines[Index_Of(lines, "  HORIZ_PXEL:")], "  HORIZ_PXEL:    32");
  // The block is the count, a line of headings, then one line per motor with its name, its lower
  // and upper limits and two further values. The four motors take offsets 2 to 5.
  const std::size_t motors = Index_Of(lines, "  NUMBER_ANG:");
  ASSERT_LT(motors + 5, lines.size());
  EXPECT_EQ(lines[motors], "  NUMBER_ANG:     4");
  EXPECT_EQ(lines[motors + 2], "         2Theta          2.000  130.000    0.000    1.000");
  EXPECT_EQ(lines[motors + 5], "         Phi          -180.000  180.000    0.000    1.000");
  EXPECT_EQ(lines[Index_Of(lines, "   e2_COMPNT:")], "   e2_COMPNT:    0.000   1.000   0.000");
  const std::size_t ub = Index_Of(lines, "       ORIENTATION MATRIX  UB");
  ASSERT_LT(ub + 3, lines.size());
  // The first matrix row stands three lines below the title. It is cut at 35 characters, the width
  // of three numbers, so whatever follows on the line is not compared.
  EXPECT_EQ(lines[ub + 3].substr(0, 35), "    -0.098945   0.004508  -0.158891");
  EXPECT_EQ(lines[Index_Of(lines, "  WAVELENGTH:")], "  WAVELENGTH:  0.7100 angstroms");
  EXPECT_EQ(lines.back(), " => No resolution surface has been provided");
}

TEST_F(InstrumentTest, DefinitionFileOfTheFourCircleInstrument) {
  Reset_Current_Instrument();
  Load_Default_Instrument();
  const auto lines = Captured([](int unit) { Write_Current_Instrument(unit, true); });
  // The geometry code stands before the geometry text, so the file holds both.
  EXPECT_EQ(lines[2], "GEOM   2  4C-Diff High-Ch");
  EXPECT_EQ(lines[7], "DET_TYPE Flat_rect ipsd   2");
  EXPECT_EQ(lines[9], "DIM_XZP       64.000  64.000   32   32");
  EXPECT_EQ(lines[11], "WAVE         0.71000");
  EXPECT_FALSE(Has_Line_Starting(lines, "WAVE_LIMITS"));
  const std::size_t ub = Index_Of(lines, "UBMAT");
  ASSERT_LT(ub + 1, lines.size());
  // The file keeps nine decimals where the listing rounds to six: 0.004507500 here is 0.004508
  // there.
  EXPECT_EQ(lines[ub + 1], "  -0.098945498   0.004507500  -0.158891395");
  EXPECT_EQ(lines[Index_Of(lines, "SETTING")], "SETTING     1.0   0.0   0.0   0.0   1.0   0.0   0.0   0.0   1.0");
  EXPECT_EQ(lines[Index_Of(lines, "ANG_LIMITS") + 1], "      2Theta          2.00  130.00    0.0000    1.0000");
  const std::size_t alphas = Index_Of(lines, "DET_ALPHAS");
  // The efficiencies close the file: one heading and 32 rows, with nothing after them.
  ASSERT_EQ(lines.size(), alphas + 33);
  // A row is 32 values of eight characters on one line, 256 in total.
  EXPECT_EQ(lines.back().size(), 32u * 8u);
  EXPECT_EQ(lines.back().substr(0, 16), "  1.0000  1.0000");
}

TEST_F(InstrumentTest, LaueDefinitionFileHasWaveLimitsButNoMatrixOrEfficiencies) {
  Load_Default_Instrument("Laue");
  const auto file = Captured([](int unit) { Write_Current_Instrument(unit, true); });
  EXPECT_TRUE(Has_Line_Starting(file, "WAVE_LIMITS    0.700   5.500"));
  // The file holds a single wavelength besides the limits, whereas the listing below shows the
  // limits without it.
  EXPECT_TRUE(Has_Line_Starting(file, "WAVE         2.00000"));
  EXPECT_FALSE(Has_Line_Starting(file, "UBMAT"));
  EXPECT_FALSE(Has_Line_Starting(file, "DET_ALPHAS"));
  const auto listing = Captured([](int unit) { Write_Current_Instrument(unit); });
  EXPECT_TRUE(Has_Line_Starting(listing, "  LAMBDA_MIN:    0.700 Angstroms"));
  EXPECT_FALSE(Has_Line_Starting(listing, "  WAVELENGTH:"));
}

TEST_F(InstrumentTest, NoMotorsAndTooManyPixels) {
  Load_Default_Instrument();
  // The motor names are still loaded, so this checks that the writer goes by the count and not by
  // the names.
  Current_Instrument.num_ang = 0;
  Current_Instrument.num_vert_pixels = 513;
  // The table is resized to match the 513 vertical pixels, so the missing DET_ALPHAS block comes
  // from the pixel count and not from a table that does not fit.
  Current_Instrument.alphas.assign(32, std::vector<float>(513, 1.0f));
  const auto file = Captured([](int unit) { Write_Current_Instrument(unit, true); });
  EXPECT_TRUE(Has_Line_Starting(file, "NUM_ANG     0"));
  const std::size_t head = Index_Of(file, "ANG_LIMITS");
  ASSERT_LT(head + 1, file.size());
  EXPECT_FALSE(file[head + 1].starts_with("      2Theta"));
  EXPECT_FALSE(Has_Line_Starting(file, "DET_ALPHAS"));
  const auto listing = Captured([](int unit) { Write_Current_Instrument(unit); });
  EXPECT_FALSE(Has_Line_Starting(listing, "  NUMBER_ANG:"));
  EXPECT_FALSE(Has_Line_Starting(listing, "  Names of Angular Motors"));
}

TEST_F(InstrumentTest, TimeIntervalsCountFilledOnesAndWriteTheFirstOnes) {
  Load_Default_Instrument();
  Diffractometer_Type& d = Current_Instrument;
  d.range_time_given = true;
  d.range_time.assign(2, {});  // fewer rows than motors: only the rows that exist are read
  // Intervals 1 and 2 are filled and interval 0 stays empty. The count written is 2, for the
  // filled ones, but the lines that follow are the first two entries, 0 and 1; the pair 20 and 3
  // does not appear.
  d.range_time[0][1] = {10.0f, 2.0f};
  d.range_time[0][2] = {20.0f, 3.0f};
  const auto file = Captured([](int unit) { Write_Current_Instrument(unit, true); });
  const std::size_t rt = Index_Of(file, "RANGE_TIME");
  // Guards the reads up to offset 5: the heading, then the 2Theta line with its two intervals,
  // then Omega and Chi with none.
  ASSERT_LT(rt + 5, file.size());
  EXPECT_EQ(file[rt + 1], "2Theta         2");
  EXPECT_EQ(file[rt + 2], "    0.0000    0.0000");  // the empty first interval
  EXPECT_EQ(file[rt + 3], "   10.0000    2.0000");
  EXPECT_EQ(file[rt + 4], "Omega          0");
  EXPECT_EQ(file[rt + 5], "Chi            0");  // a motor without a row has no interval
}

TEST_F(InstrumentTest, ResolutionSurfaceWritesTwentyValuesALine) {
  Load_Default_Instrument();
  Diffractometer_Type& d = Current_Instrument;
  d.res_surface_given = true;
  d.res_num_rows = 1;
  // One column more than a line holds, so the single row must break into a line of 20 values and a
  // line with the last one.
  d.res_num_cols = 21;
  d.res_surface.assign(1, std::vector<float>(21, 0.25f));
  const auto listing = Captured([](int unit) { Write_Current_Instrument(unit); });
  ASSERT_GE(listing.size(), 3u);
  EXPECT_EQ(listing[listing.size() - 3], "RESOLUTION SURFACE OF THE INSTRUMENT: 4C-Diff");
  // Twelve leading blanks and 20 values of ten characters; the continuation line starts with the
  // same twelve blanks.
  EXPECT_EQ(listing[listing.size() - 2].size(), 12u + 20u * 10u);
  EXPECT_EQ(listing.back(), std::string(12, ' ') + "    0.2500");
}

// Sets or unsets environment variables for one test and restores them afterwards.
class Environment_Guard {
 public:
  // The values are copied into strings, because the pointer from getenv may become invalid once
  // the environment changes. An unset variable is kept as nullopt, which is different from one set
  // to empty text.
  explicit Environment_Guard(std::vector<std::string> names) {
    for (auto& n : names) {
      const char* v = std::getenv(n.c_str());
      saved_.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  // Being a destructor, this also runs when an ASSERT leaves the test early, so later tests see
  // the former environment.
  ~Environment_Guard() {
    for (const auto& [n, v] : saved_) {
      if (v)
        ::setenv(n.c_str(), v->c_str(), 1);
      else
        ::unsetenv(n.c_str());
    }
  }
  // Does not record the old value: a variable is restored only if its name was given to the
  // constructor.
  static void Set(const char* name, std::optional<std::string> value) {
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(InstrumentDirectories, DataFolderFromTheEnvironmentOrTheUserDataFolder) {
  Environment_Guard guard({"VELDUINDATA", "XDG_DATA_HOME", "HOME"});
  const std::string tmp = fs::temp_directory_path().string();
  // A folder without a closing slash gets one, and a folder that already has it does not get a
  // second, so file names can be appended directly.
  Environment_Guard::Set("VELDUINDATA", tmp);
  Init_Data_Directory();
  EXPECT_EQ(Data_Directory, tmp + "/");
  EXPECT_TRUE(Data_Directory_Exists);
  Environment_Guard::Set("VELDUINDATA", tmp + "/");
  Init_Data_Directory();
  EXPECT_EQ(Data_Directory, tmp + "/");
  // A value of blanks counts as not set, and the search moves on to XDG_DATA_HOME with the
  // program's own subfolder added.
  Environment_Guard::Set("VELDUINDATA", "   ");
  Environment_Guard::Set("XDG_DATA_HOME", "/no/such/share");
  Init_Data_Directory();
  EXPECT_EQ(Data_Directory, "/no/such/share/velduindata/");
  // The path is stored even when the folder is not there; this flag tells the two cases apart.
  EXPECT_FALSE(Data_Directory_Exists);
  // With both variables gone, the folder is derived from HOME through .local/share.
  Environment_Guard::Set("VELDUINDATA", std::nullopt);
  Environment_Guard::Set("XDG_DATA_HOME", std::nullopt);
  Environment_Guard::Set("HOME", "/home/someone");
  Init_Data_Directory();
  EXPECT_EQ(Data_Directory, "/home/someone/.local/share/velduindata/");
}

TEST(InstrumentDirectories, TemporaryFolderInOrderOfTheVariables) {
  Environment_Guard guard({"TMPDIR", "TEMP", "TMP"});
  Environment_Guard::Set("TMPDIR", std::nullopt);
  // Empty text is passed over like an unset variable, so TMP decides.
  Environment_Guard::Set("TEMP", "");
  Environment_Guard::Set("TMP", "/tmp-b");
  Init_Temp_Directory();
  EXPECT_EQ(Temp_Directory, "/tmp-b/");
  EXPECT_FALSE(Temp_Directory_Exists);
  // TMP is still set here, which shows that TMPDIR comes before it.
  Environment_Guard::Set("TMPDIR", "/tmp-a/");
  Init_Temp_Directory();
  EXPECT_EQ(Temp_Directory, "/tmp-a/");
  Environment_Guard::Set("TMPDIR", std::nullopt);
  Environment_Guard::Set("TEMP", std::nullopt);
  Environment_Guard::Set("TMP", std::nullopt);
  // With none of the three variables set, the initialiser must still find an existing folder. Its
  // name depends on the system, so the test checks just the closing slash and that it exists.
  Init_Instrm_Data_Directories();
  ASSERT_FALSE(Temp_Directory.empty());
  EXPECT_EQ(Temp_Directory.back(), '/');
  EXPECT_TRUE(Temp_Directory_Exists);
}

TEST(InstrumentErrors, ClearingAfterAFailure) {
  Set_Instrument_Error("Error opening the file: x.dat");
  EXPECT_TRUE(Instrument_Error());
  EXPECT_EQ(Instrument_Error_Text().size(), Instrument_Error_Text_Length);
  EXPECT_EQ(Trim_Text(Instrument_Error_Text()), "Error opening the file: x.dat");
  Clear_Instrument_Error();
  EXPECT_FALSE(Instrument_Error());
  // Clearing fills the text with 150 blanks instead of emptying it, so its length is the same with
  // and without an error.
  EXPECT_EQ(Instrument_Error_Text(), std::string(150, ' '));
}

}  // namespace
}  // namespace orvl
