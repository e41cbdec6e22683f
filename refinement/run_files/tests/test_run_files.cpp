// The run-file opener: names, units, fallbacks and failure texts of the option codes.
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/run_files/run_files.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/text/file_units.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/read_state.hpp"
#include "library/text/tests/failing_reads.hpp"
#include "refinement/dims/tests/run_fixture.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;
using C = Run_File_Code;

/// Runs each test in a fresh folder with the job code abc and the suffixes off.
class RunFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    // The process id and the test name go into the folder's name, so that test programs running at
    // the same time, or two tests of one program, do not see each other's files.
    dir_ = fs::temp_directory_path() / ("ks_run_files_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The names that the tests create and expect are relative, so the working folder decides where
    // they land. TearDown goes back to home_.
    fs::current_path(dir_);
    run.Model.JOB_CODE = "abc";
    run.Main.MULTI_PATTERN_NAMING = false;
    run.Main.HKL_OUT_NAMING = false;
    // The run record is held by reference and outlives the test, so names left in the two tables
    // by an earlier test would otherwise be tried here too.
    for (std::int32_t n = 1; n <= 12; ++n) {
      CODEFIL(run.Model, run.Main, n).clear();
      DATA_FILE_EXT(run.Model, run.Main, n).clear();
    }
    for (std::int32_t n = 1; n <= NPATT; ++n) run.Model.INTEGRATED_DATA(n) = false;
    Clear_Read_State(ks::test::Test_Run().Read);
  }
  void TearDown() override {
    // Some tests leave units connected, such as 7 and 8 of the listings; they are closed before
    // their files are deleted.
    orvl::Close_All_Units();
    // The process steps out of the folder before it is removed, since the next SetUp asks for the
    // current path, which fails when that folder is gone.
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  static void Touch(const std::string& name) { std::ofstream(name) << "x\n"; }
  /// Opens by code and returns the file that opened ("" on failure), closing its unit.
  std::string Open(Run_File_Code code, std::int32_t n, std::int32_t k, bool alt = false) {
    // The flag is cleared first, so that the PCR_Error read below belongs to this call and not to
    // an earlier failure that the test expected.
    Clear_Read_State(ks::test::Test_Run().Read);
    OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, code, n, k, alt);
    if (run.Read.PCR_Error) return "";
    EXPECT_TRUE(orvl::Unit_Is_Connected(run.Main.CURRENT_UNIT));
    // Only the connection ends here: CURRENT_UNIT keeps its number, and callers compare it after
    // Open has returned.
    orvl::Close_Unit(run.Main.CURRENT_UNIT);
    return run.Main.CURRENT_FILE_NAME;
  }
  fs::path home_, dir_;
  Run_Type& run = test::Test_Run();
};

TEST_F(RunFiles, OutputNamesAndUnits) {
  struct Case {
    Run_File_Code code;
    std::int32_t n, k;
    bool suffix, alt;
    const char* name;
    std::int32_t unit;
  };
  // With the suffix on, the pattern number n follows an underscore: n = 12 and k = 2 give
  // abc2_12.mic, and n = 0 leaves the bare underscore of abc_.hkl. A profile shows k only when it
  // is below -1, without its sign: -3 gives abc3.prf, while -1 and 5 give abc.prf. The Fourier
  // program's input ends in .ins for n = 0 and in .inp for n = 2, and alt turns .fou into .msf.
  const Case cases[] = {
      {C::Reflections, 3, 1, false, false, "abc.hkl", 10},   {C::Reflections, 3, 1, true, false, "abc_3.hkl", 10},
      {C::Reflections, 0, 1, true, false, "abc_.hkl", 10},   {C::Microstructure, 12, 2, true, false, "abc2_12.mic", 29},
      {C::Profile, 1, -3, false, false, "abc3.prf", 17}, {C::Profile, 1, -1, false, false, "abc.prf", 17},
      {C::Profile, 1, 5, false, false, "abc.prf", 17},  {C::Fourier_Program_Input, 0, 1, true, false, "abc.ins", 21},
      {C::Fourier_Program_Input, 2, 1, true, false, "abc_2.inp", 21}, {C::Grouped_Intensities, 1, 1, true, false, "abc1_cltr.int", 26},
      {C::Grouped_Intensities, 2, 3, true, false, "abc3_2_cltr.int", 26}, {C::Fourier, 1, 1, false, false, "abc.fou", 9},
      {C::Fourier, 1, 1, false, true, "abc.msf", 9},     {C::Symmetry, 0, 1, false, false, "abc.sym", 3},
      {C::Simulated_Pattern, 0, 1, false, false, "abc.sim", 14},  {C::Structure_Plot, 0, 4, false, false, "abc4.sch", 18},
      {C::New_Control, 0, 1, false, false, "abc.new", 19},  {C::Atoms, 0, 2, false, false, "abc2.atm", 22},
      {C::Phase_Reflections, 2, 2, true, false, "abc2_2.sub", 23}, {C::Flipping_Reflections, 0, 1, false, false, "abc.spf", 31},
      {C::Flipping_Instructions, 0, 1, false, false, "edma.input", 32}, {C::Phase_Reflections_Out, 1, 2, false, false, "abc2.hkl", 16},
      {C::Background_File, 1, 1, false, false, "abc.bac", 12},
  };
  for (const auto& c : cases) {
    // The flag is set for each row, since it stays in the shared record and would otherwise carry
    // over from the row before.
    run.Main.MULTI_PATTERN_NAMING = c.suffix;
    EXPECT_EQ(Open(c.code, c.n, c.k, c.alt), c.name) << "code " << Code_Number(c.code);
    EXPECT_EQ(run.Main.CURRENT_UNIT, c.unit) << "code " << Code_Number(c.code);
    // For a name that occurs twice, such as abc.prf, the file is already there from the earlier
    // row, so this check tells something new only at the first one.
    EXPECT_TRUE(fs::exists(c.name)) << c.name;
  }
}

TEST_F(RunFiles, CodeThousandSwitchesTheSuffixOnForTheRestOfTheProcess) {
  EXPECT_EQ(Open(C::Reflections, 3, 1), "abc.hkl");
  Clear_Read_State(ks::test::Test_Run().Read);
  // The opener is called directly because Open would expect a connected unit afterwards, and here
  // only the flag is of interest.
  OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, C::Pattern_Suffixes, 1, 1);
  EXPECT_FALSE(run.Read.PCR_Error);
  EXPECT_TRUE(run.Main.MULTI_PATTERN_NAMING);
  EXPECT_EQ(Open(C::Reflections, 3, 1), "abc_3.hkl");
  // Once the suffix is on, pattern 1 is numbered like the others.
  EXPECT_EQ(Open(C::Reflections, 1, 1), "abc_1.hkl");
}

TEST_F(RunFiles, ControlFileAndListings) {
  EXPECT_EQ(Open(C::Control, 1, 1), "");
  EXPECT_EQ(run.Read.PCR_Error_Text, " => Error opening file: abc.pcr Unit: 1");
  // A control file that fails to open must not leave a listing behind.
  EXPECT_FALSE(fs::exists("abc.out"));
  Touch("abc.pcr");
  EXPECT_EQ(Open(C::Control, 1, 1), "abc.pcr");
  // abc.pcr exists by now, but this code asks for abc.new alone and does not fall back on it.
  EXPECT_EQ(Open(C::Control_From_New, 1, 1), "");
  EXPECT_EQ(run.Read.PCR_Error_Text, " => Error opening file: abc.new Unit: 1");
  Clear_Read_State(ks::test::Test_Run().Read);
  // One code connects two units, 7 and 8, and CURRENT_UNIT ends as the second. Open would close
  // unit 8 before it could be checked.
  OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, C::Listings, 1, 1);
  EXPECT_FALSE(run.Read.PCR_Error);
  EXPECT_TRUE(orvl::Unit_Is_Connected(7));
  EXPECT_TRUE(orvl::Unit_Is_Connected(8));
  EXPECT_EQ(run.Main.CURRENT_UNIT, 8);
  // Only the last seven characters, the length of "abc.out", are compared, so the test holds
  // whether the unit keeps a relative name or a full path.
  EXPECT_EQ(orvl::Unit_File_Name(7).substr(orvl::Unit_File_Name(7).size() - 7), "abc.out");
}

TEST_F(RunFiles, ListingThatCannotBeCreatedIsReported) {
  run.Model.JOB_CODE = "no_such_folder/abc";
  EXPECT_EQ(Open(C::Listings, 1, 1), "");
  // The opener's reason follows on a line of its own.
  EXPECT_EQ(run.Read.PCR_Error_Text, " => Error opening file: no_such_folder/abc.out Unit: 7\n"
                                     " => Cannot open file \"no_such_folder/abc.out\": No such file or directory");
}

TEST_F(RunFiles, AppendingFilesGrow) {
  for (const Run_File_Code code : {C::Record, C::Saved_Reflections}) {
    Clear_Read_State(ks::test::Test_Run().Read);
    OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, code, 0, 1);
    ASSERT_FALSE(run.Read.PCR_Error);
    orvl::Write_Record(run.Main.CURRENT_UNIT, "first");
    orvl::Close_Unit(run.Main.CURRENT_UNIT);
    // The second opening must keep what is there: one that emptied the file would leave "second"
    // as the only line.
    OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, code, 0, 1);
    ASSERT_FALSE(run.Read.PCR_Error);
    orvl::Write_Record(run.Main.CURRENT_UNIT, "second");
    orvl::Close_Unit(run.Main.CURRENT_UNIT);
    std::vector<std::string> lines;
    ASSERT_TRUE(orvl::Read_Text_File(code == C::Record ? "abc.rpa" : "abc.sav", lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second"}));
  }
}

TEST_F(RunFiles, DataFileExtensionsAreTriedInOrder) {
  CODEFIL(run.Model, run.Main, 1) = "run7";
  EXPECT_EQ(Open(C::Data, 1, 1), "");
  // After a search without success the extension field keeps the last one tried.
  EXPECT_EQ(DATA_FILE_EXT(run.Model, run.Main, 1), ".xrdml");
  EXPECT_EQ(run.Read.PCR_Error_Text,
            " ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=run7 Unit: 4");
  // Without this the .xrdml left by the failed search would count as a given extension, and the
  // search would no longer start from the full list.
  DATA_FILE_EXT(run.Model, run.Main, 1).clear();
  Touch("run7.csv");
  EXPECT_EQ(Open(C::Data, 1, 1), "run7.csv");
  EXPECT_EQ(DATA_FILE_EXT(run.Model, run.Main, 1), ".csv");
  EXPECT_EQ(run.Main.CURRENT_UNIT, 4);
  Touch("run7.dat");
  // run7.csv and run7.dat both exist now. The field still holds .csv from the last opening and
  // must be emptied for .dat, the first of the list, to win.
  DATA_FILE_EXT(run.Model, run.Main, 1).clear();
  EXPECT_EQ(Open(C::Data, 1, 1), "run7.dat");
  EXPECT_EQ(DATA_FILE_EXT(run.Model, run.Main, 1), ".dat");
  // A given extension that fails goes on with the list, without ".dat".
  DATA_FILE_EXT(run.Model, run.Main, 1) = ".xy";
  EXPECT_EQ(Open(C::Data, 1, 1), "run7.csv");
}

TEST_F(RunFiles, DataFilesFromOtherMachinesAreFound) {
  fs::create_directories("sub");
  Touch("sub/RUN8.DAT");
  // The backslash and the lower case both differ from the file on disk, sub/RUN8.DAT, which must
  // be found all the same.
  CODEFIL(run.Model, run.Main, 1) = "sub\\run8";
  EXPECT_EQ(Open(C::Data, 1, 1), "sub/RUN8.DAT");
  // An empty name shows as one blank in the message, hence the two blanks before "Unit".
  CODEFIL(run.Model, run.Main, 2).clear();
  EXPECT_EQ(Open(C::Data, 2, 1), "");
  EXPECT_EQ(run.Read.PCR_Error_Text,
            " ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=  Unit: 4");
}

TEST_F(RunFiles, ReflectionFileAndTheNameOfItsOutput) {
  CODEFIL(run.Model, run.Main, 1) = "dat1";
  EXPECT_EQ(Open(C::Reflection_Input, 1, 2), "");
  EXPECT_EQ(run.Read.PCR_Error_Text, " => Error opening a (hkl)-file: abc2.hkl,hkl2.hkl,dat1.int Unit:15");
  Touch("abc2.hkl");
  EXPECT_EQ(Open(C::Reflection_Input, 1, 2), "abc2.hkl");
  EXPECT_FALSE(run.Main.HKL_OUT_NAMING);
  // The input had the job's own name, so the output takes that name too.
  EXPECT_EQ(Open(C::Phase_Reflections_Out, 1, 2), "abc2.hkl");
  Touch("hkl3.hkl");
  // There is no abc3.hkl, so the second name, hkl3.hkl, is opened. This turns HKL_OUT_NAMING on,
  // and the output of phase 3 becomes hkl_out3.hkl.
  EXPECT_EQ(Open(C::Reflection_Input, 1, 3), "hkl3.hkl");
  EXPECT_TRUE(run.Main.HKL_OUT_NAMING);
  EXPECT_EQ(Open(C::Phase_Reflections_Out, 1, 3), "hkl_out3.hkl");
  run.Model.INTEGRATED_DATA(1) = true;
  DATA_FILE_EXT(run.Model, run.Main, 1) = ".int";
  Touch("dat1.int");
  EXPECT_EQ(Open(C::Reflection_Input, 1, 1), "dat1.int");
  // The flag follows the latest reflection input: opening dat1.int turns off what hkl3.hkl had
  // turned on.
  EXPECT_FALSE(run.Main.HKL_OUT_NAMING);
}

TEST_F(RunFiles, FallbackNamesOfReadFiles) {
  EXPECT_EQ(Open(C::Numerical_Profile, 0, 1), "");
  // The message gives only the last name tried, global.shp.
  EXPECT_EQ(run.Read.PCR_Error_Text, " => Error opening file: global.shp Unit:24");
  Touch("global.shp");
  EXPECT_EQ(Open(C::Numerical_Profile, 0, 1), "global.shp");
  // With both files present the job's own name goes before the global one.
  Touch("abc.shp");
  EXPECT_EQ(Open(C::Numerical_Profile, 0, 1), "abc.shp");
  Touch("cor.cor");
  EXPECT_EQ(Open(C::Correction, 0, 1), "cor.cor");
  CODEFIL(run.Model, run.Main, 1) = "bk";
  EXPECT_EQ(Open(C::Background, 1, 1), "");
  EXPECT_EQ(run.Read.PCR_Error_Text, " => Error opening a BAC-file: abc.bac   - or - bk.bac");
  Touch("bk.bac");
  EXPECT_EQ(Open(C::Background, 1, 1), "bk.bac");
  // The resolution file is named in full, extension included.
  RESOLUTION_FILE(run.Model, run.Main, 1) = "inst.irf";
  EXPECT_EQ(Open(C::Resolution, 1, 1), "");
  EXPECT_EQ(run.Read.PCR_Error_Text, "Error opening Instrumental Resolution File: inst.irf");
  Touch("inst.irf");
  EXPECT_EQ(Open(C::Resolution, 1, 1), "inst.irf");
  EXPECT_EQ(run.Main.CURRENT_UNIT, 13);
}

TEST_F(RunFiles, IllegalCodesOpenNothing) {
  // Numbers outside the table, and the codes of files their writers open themselves.
  for (const Run_File_Code code : {static_cast<Run_File_Code>(0), static_cast<Run_File_Code>(23), static_cast<Run_File_Code>(-2),
                                   static_cast<Run_File_Code>(27), C::Log, C::Series_Copies}) {
    EXPECT_EQ(Open(code, 1, 1), "");
    // The number is written right-justified in four places, so code 23 ends the text with two
    // blanks and 23.
    EXPECT_EQ(run.Read.PCR_Error_Text, " => Illegal option nopf:" + orvl::Fortran_Write("(i4)", Code_Number(code)));
  }
}

// A file there that cannot be opened (it may not be read, the disk failed, no descriptor is
// left) ends the search of names: the opener's own words name it, with the reason, and no
// other name is opened in its place.
TEST_F(RunFiles, AFileThereThatCannotBeOpenedIsSaidWithTheReasonAndEndsTheSearch) {
  CODEFIL(run.Model, run.Main, 1) = "run7";
  Touch("run7.dat");
  // The second data file, like dat1.int below, is there to be found: a search that went on after
  // the failure would try it, and the message would differ.
  Touch("run7.csv");
  Touch("abc2.hkl");
  Touch("dat1.int");
  Touch("abc.irf");
  const auto opened = [&](Run_File_Code code, std::int32_t n, std::int32_t k) {
    return failing_reads::With_Failing_Opens(EACCES, [&] {
      Clear_Read_State(ks::test::Test_Run().Read);
      OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, code, n, k, false);
      // The last character tells whether the unit is connected: "|0" means that the failed opening
      // left it free.
      return run.Read.PCR_Error_Text + "|" + std::to_string(orvl::Unit_Is_Connected(run.Main.CURRENT_UNIT));
    });
  };
  // The text is taken from the system, so the expectations hold whatever its wording.
  const std::string reason = std::strerror(EACCES);
  EXPECT_EQ(opened(C::Data, 1, 1), " ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=run7 "
                                   "Unit: 4: run7.dat (" + reason + ")|0");
  CODEFIL(run.Model, run.Main, 1) = "dat1";
  EXPECT_EQ(opened(C::Reflection_Input, 1, 2),
            " => Error opening a (hkl)-file: abc2.hkl,hkl2.hkl,dat1.int Unit:15: abc2.hkl (" + reason + ")|0");
  Touch("abc.pcr");
  // The control file has a single name, so its reason stands on a second line instead of in
  // parentheses after the list.
  EXPECT_EQ(opened(C::Control, 1, 1),
            " => Error opening file: abc.pcr Unit: 1\n => Cannot open file \"abc.pcr\": " + reason + "|0");
}

// A control file that is a link to nothing is said to be one, where it leads.
TEST_F(RunFiles, AControlFileThatIsALinkToNothingIsSaidToBeOne) {
  // gone.pcr is never created. A plain missing abc.pcr gives only the first line of the message,
  // as in ControlFileAndListings.
  fs::create_symlink("gone.pcr", "abc.pcr");
  EXPECT_EQ(Open(C::Control, 1, 1), "");
  EXPECT_EQ(run.Read.PCR_Error_Text,
            " => Error opening file: abc.pcr Unit: 1\n => abc.pcr is a symbolic link to gone.pcr, where nothing is");
}

TEST_F(RunFiles, LongNamesKeepTheirWholeMessage) {
  // A name of 300 characters is longer than common file systems allow, so the opening fails.
  CODEFIL(run.Model, run.Main, 1) = std::string(300, 'r');
  EXPECT_EQ(Open(C::Data, 1, 1), "");
  EXPECT_EQ(run.Read.PCR_Error_Text, " ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=" +
                                std::string(300, 'r') + " Unit: 4");
  run.Model.JOB_CODE = std::string(600, 'c');
  EXPECT_EQ(Open(C::Control, 1, 1), "");
  // The job code alone has 600 characters, so this message is held at 512.
  EXPECT_EQ(run.Read.PCR_Error_Text.size(), 512u);
}

}  // namespace
}  // namespace ks
