// Tests of the checker's window, driven headless by scripted events: the start data, the
// instruction file, Browse, Run (its report in the Info Window and in the .spg file), the
// errors of a check in boxes with the window left open, Help and Exit; and the program
// itself on the bundled examples, against the groups cctbx allows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/dialogs.hpp"
#include "kit/headless.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/program_stop.hpp"
#include "library/text/tests/cif_number_forms.hpp"
#include "programs/grivane/checker_window.hpp"
#include "kit/program_messages.hpp"

namespace {

namespace fs = std::filesystem;

// Nothing here reports a failed read; a caller sees it as an empty or short vector. That is why
// tests assert that a report is not empty before they index into it.
std::vector<std::string> Lines_Of(const fs::path& p) {
  std::vector<std::string> lines;
  gv::Read_Text_Lines(p.string(), lines);
  return lines;
}

// Replaces what the file held. Each line gets its own newline, so an empty list leaves a file of
// no bytes, while a list of one empty string leaves a file of one newline byte.
void Write(const fs::path& p, const std::vector<std::string>& lines) {
  std::ofstream out(p);
  for (const std::string& l : lines) out << l << '\n';
}

// Compares whole recorded lines, not parts of them. The expected text has to carry the kind of
// box, its title, its message and the answer after the arrow.
bool Recorded(const std::string& line) {
  const auto& r = kit::Headless_Record();
  return std::find(r.begin(), r.end(), line) != r.end();
}

// Joins the record into one text, streamed into failing expectations so that the log shows what
// the window did instead.
std::string Record_Text() {
  std::string all;
  for (const std::string& l : kit::Headless_Record()) all += l + "\n";
  return all;
}

/// The space-group numbers of the rows of a case pinned by tools/grivane.
std::vector<int32_t> Expected_Numbers(const std::string& name) {
  // The rows looked up in the loop come from this table, so it is set first.
  orvl::Set_Spgr_Info_Table();
  std::vector<int32_t> numbers;
  const std::vector<std::string> lines = Lines_Of(fs::path(ORVL_TEST_DATA) / (name + ".expected"));
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::istringstream row(lines[i]);
    // The number read is a row of the table, not a space-group number. Several rows can stand for
    // settings of one group, and their shared number is then kept once per row.
    int32_t r = 0;
    row >> r;
    numbers.push_back(orvl::Spgr_Info_Row(r).Number);
  }
  // Sorted because the reports rank by merit. The tests sort their own numbers too, so the
  // comparison ignores order but still counts duplicates.
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

/// The group lines of a report: (number, last column) in the order listed.
std::vector<std::pair<int32_t, double>> Listed_Groups(const std::vector<std::string>& lines) {
  std::vector<std::pair<int32_t, double>> groups;
  // Five blanks and 69 dashes, 74 characters. The comparison is exact, so a rule of another length
  // or indent is not counted.
  const std::string rule = "     " + std::string(69, '-');
  std::size_t rules = 0;
  for (const std::string& l : lines) {
    if (l == rule) {
      ++rules;
      continue;
    }
    // Group lines start after the second rule. Shorter lines, such as blank ones, and the closing
    // message are passed over, since the conversions below throw on text that holds no number.
    if (rules < 2 || l.size() < 60 || l.find("Program finished") != std::string::npos) continue;
    // std::stoi skips leading blanks and stops at the first character that is no digit, so the
    // first ten columns may hold more than the number. The last column is read from offset 66 to
    // the end of the line.
    groups.emplace_back(std::stoi(l.substr(0, 10)), std::stod(l.substr(66)));
  }
  return groups;
}

// Gives each test a scratch folder as current directory, so that the bare file names in arguments
// and scripts resolve there. A test writes its input, calls Run with a script of events, then
// inspects the window that is still standing, the record of boxes, the settings in g_ and the
// files left in the folder.
class Checker_Window : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before the change of directory below, as TearDown needs it to get back.
    start_ = fs::current_path();
    // The process number and the test name together keep tests that run at the same time in
    // separate processes out of each other's files.
    scratch_ = fs::temp_directory_path() / ("grivane_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process number can come round again, so a folder left by an earlier run is cleared; an old
    // .spg file there could pass for a new report.
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
    fs::current_path(scratch_);
    ::unsetenv("KESTRANE");
  }
  void TearDown() override {
    // Run leaves the kit open for inspection, so the last one of a test is closed here. Tests that
    // have closed it themselves, or that drove the program as a separate process, have none to
    // close.
    if (kit::Kit_Started()) kit::Close_Kit();
    // Leaves the scratch folder before it is removed; a test may also have ended in a subfolder of
    // it, as the one with the data folder does.
    fs::current_path(start_);
    // The error code keeps remove_all from throwing, so a folder that cannot be deleted does not
    // fail a test.
    std::error_code ec;
    fs::remove_all(scratch_, ec);
  }
  /// Runs the program on `script`; true when it left by Exit or a close, false when the
  /// script ran out first (the window then still stands for inspection).
  bool Run(std::vector<std::string> arguments, std::vector<std::string> script) {
    kit::Start_Kit(kit::Headless_Backend(std::move(script), "grivane.script"), arguments);
    kit::Use_Resources(gv::Grivane_Resources());
    try {
      // g_ belongs to the fixture, so its settings can be read after the program has returned or
      // failed. It is not reset here between two calls in one test. A Program_Stop is not caught
      // below and goes through to the test.
      gv::Grivane_Main(g_);
      return true;
    } catch (const kit::Kit_Failure& e) {
      // Kept so that a test can print why the kit stopped, which may be something other than the
      // end of the script.
      failure_ = e.what();
      // Makes the checker's dialog the one that the Get_ calls of the tests read from.
      kit::Select_Dialog(gv::Dialog_Checker);
      return false;
    }
  }
  // Copies the instruction file and the reflections of one example, so the tests write their
  // reports and changes beside copies. A missing example throws and fails the test.
  void Copy_Example(const std::string& stem) {
    for (const char* ext : {".qkd", ".hkl"})
      fs::copy_file(fs::path(GV_EXAMPLES_DIR) / (stem + ext), scratch_ / (stem + ext),
                    fs::copy_options::overwrite_existing);
  }
  // std::getline gives no extra empty line after a final newline, so back() of the result is the
  // last line of text.
  std::vector<std::string> Info_Lines() {
    std::vector<std::string> lines;
    std::istringstream text(kit::Window_Text(kit::Info_Window()));
    for (std::string l; std::getline(text, l);) lines.push_back(l);
    return lines;
  }
  fs::path start_, scratch_;
  gv::Grivane_Type g_;
  // Stays empty unless Run caught a Kit_Failure.
  std::string failure_;
};

TEST_F(Checker_Window, StartsWithTheDialogsOwnData) {
  // With no events the script runs out at once, so false is the expected result here: the window
  // stands as it opened.
  EXPECT_FALSE(Run({"grivane"}, {}));
  EXPECT_EQ(kit::Get_Text(gv::Id_Code_Name), "");
  EXPECT_EQ(kit::Get_Text(gv::Id_Cell), "");
  EXPECT_EQ(kit::Get_Text(gv::Id_Reflection_File), "");
  EXPECT_EQ(kit::Get_Text(gv::Id_Wavelength), "0.0000");
  EXPECT_EQ(kit::Get_Option(gv::Id_System), 1);
  EXPECT_TRUE(kit::Get_Check(gv::Id_Centring));
  EXPECT_EQ(kit::Get_Option(gv::Id_Format), gv::Format_Shelx);
  EXPECT_EQ(kit::Get_Text(gv::Id_Sigma), "3.00");
  EXPECT_EQ(kit::Get_Text(gv::Id_Threshold), "3.00");
  // The angle and width fields belong to powder data and are locked while the format is Shelx; the
  // test with mnte.qkd sees them enabled once the format is powder.
  EXPECT_EQ(kit::Get_Field_State(gv::Id_Max_Angle), kit::Field_State::Disabled);
  EXPECT_EQ(kit::Get_Field_State(gv::Id_Fwhm), kit::Field_State::Disabled);
  EXPECT_EQ(kit::Get_Text(gv::Id_Max_Angle), "0.0000");
}

TEST_F(Checker_Window, ExitBeforeAnyCheckOpensNoInfoWindow) {
  // Button 1029 is Exit, so Run returns true. Button 1028, in the tests below, is Run.
  EXPECT_TRUE(Run({"grivane"}, {"button 1029"}));
  EXPECT_EQ(kit::Info_Window(), -1);
}

TEST_F(Checker_Window, InstructionFileInItsFolderPresetsTheDialog) {
  fs::create_directories(scratch_ / "data");
  Write(scratch_ / "data" / "mnte.qkd", {"POWD", "HKL_ 1", "CELL 5 5 5 90 90 120", "LAMB 0.05", "SYST h",
                                         "CENT n", "ANGM 55", "DFWH 2", "TITLE Manganese telluride"});
  // The argument carries a folder and no extension. The two events switch the format away from
  // powder and back, which would show if the switch cleared the angle and the width.
  EXPECT_FALSE(Run({"grivane", (scratch_ / "data" / "mnte").string()}, {"option 1024 1", "option 1024 4"}));
  // The program has moved into the folder of its instruction file, which is how bare names inside
  // that file are found.
  EXPECT_EQ(fs::current_path(), scratch_ / "data");
  EXPECT_EQ(kit::Get_Text(gv::Id_Code_Name), "mnte");
  EXPECT_EQ(kit::Get_Text(gv::Id_Title), "Manganese telluride");
  EXPECT_EQ(kit::Get_Option(gv::Id_Format), gv::Format_Powder);
  // Each number takes eight characters: the edges with four decimals, the angles with three.
  EXPECT_EQ(kit::Get_Text(gv::Id_Cell), "  5.0000  5.0000  5.0000  90.000  90.000 120.000");
  // LAMB 0.05 is not taken over: the field shows the same 0.0000 as a start without a file.
  EXPECT_EQ(kit::Get_Text(gv::Id_Wavelength), "0.0000");
  // The lower-case h of SYST is accepted and gives option 5, as the hexagonal powder file does in
  // the Browse test.
  EXPECT_EQ(kit::Get_Option(gv::Id_System), 5);
  EXPECT_FALSE(kit::Get_Check(gv::Id_Centring));
  // The format list back to powder keeps what 1010 and 1015 show.
  EXPECT_EQ(kit::Get_Text(gv::Id_Max_Angle), "55.0000");
  EXPECT_EQ(kit::Get_Text(gv::Id_Fwhm), "2.0000");
  EXPECT_EQ(kit::Get_Field_State(gv::Id_Max_Angle), kit::Field_State::Enabled);
  EXPECT_EQ(kit::Get_Field_State(gv::Id_Sigma), kit::Field_State::Disabled);
  EXPECT_TRUE(g_.Settings.Powder_Data);
}

// In the eight-character form of the cell, 100.1234 fills its place completely. Followed by
// 200.5000 and 300.0000 it leaves no blank between the edges, so reading the field by splitting at
// blanks would break.
TEST_F(Checker_Window, WideCellsReadBackAtRun) {
  Write(scratch_ / "big.qkd", {"CELL 100.1234 200.5 300 90 90 90", "FILE none.hkl"});
  EXPECT_FALSE(Run({"grivane", "big.qkd"}, {"button 1028", "answer ok"}));
  // The cell was read back whole: the check went on to look for the file.
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Sorry, not found the reflection file none.hkl -> ok"))
      << Record_Text();
  // The setting is compared in single precision, hence the f suffix and a comparison that allows
  // for rounding.
  EXPECT_FLOAT_EQ(g_.Settings.Cell_Parameters[0], 100.1234f);
}

// An error in the instruction file shows its box and then throws Program_Stop, which Run lets
// through, so each case is judged by the exception, its status and the recorded box.
TEST_F(Checker_Window, InstructionFileErrorsEndTheProgram) {
  struct Case {
    std::vector<std::string> file;
    std::string answer;
    std::string box;
  };
  // In the binary case the length 7 is given because a string built from the bare literal would
  // end at its first NUL. The literal is split after 7f because the E that follows would be read
  // as another hex digit. Five bytes come before the first NUL, hence column 6.
  const std::vector<Case> cases = {
      {{}, "answer ok", "box exclamation|Error Message|Error opening the file: bad.qkd -> ok"},
      {{"SYST Q"}, "answer yes", "box stop||Illegal crystal system: Q -> yes"},
      {{"SYST O", "CELL 1 2"}, "answer ok",
       "box exclamation|Error Message|Cannot read the value of CELL in line 2 of bad.qkd: CELL 1 2 -> ok"},
      // Files that are no instruction files: an empty one (of no bytes), a CIF, a binary file.
      {{""}, "answer ok", "box exclamation|Error Message|The file bad.qkd is not an instruction file of grivane: it is empty -> ok"},
      {{"data_nacl", "_cell_length_a 5.6402"}, "answer ok",
       "box exclamation|Error Message|The file bad.qkd is not an instruction file of grivane: none of its 2 lines begins "
       "with a keyword (TITL, FILE, SYST, CELL, ...); its line 1 reads \"data_nacl\" -> ok"},
      {{"TITL binary", std::string("\x7f" "ELF\x02\0\0", 7)}, "answer ok",
       "box exclamation|Error Message|Line 2 of bad.qkd cannot be read: it holds a NUL byte at column 6, which no text "
       "holds -> ok"},
      {{"SYST O", "THRE 3,5"}, "answer ok",
       "box exclamation|Error Message|Line 2 of bad.qkd cannot be read: the number 3,5 at column 6 is written with a "
       "decimal comma: numbers take a decimal point -> ok"},
  };
  for (const Case& c : cases) {
    // Each case starts without a file; removing one that does not exist is no error.
    fs::remove(scratch_ / "bad.qkd");
    // No lines: no file; one blank line: a file of no bytes.
    if (c.file == std::vector<std::string>{""}) std::ofstream(scratch_ / "bad.qkd").flush();
    else if (!c.file.empty()) Write(scratch_ / "bad.qkd", c.file);
    try {
      Run({"grivane", "bad"}, {c.answer});
      // Reached when Run returns at all, whether by true or by false.
      ADD_FAILURE() << "the program went on after " << c.box;
    } catch (const orvl::Program_Stop& stop) {
      EXPECT_EQ(stop.Status, 1);
    }
    // The exception has left the kit open, so the record and the dialogs can still be asked; this
    // has to come before Close_Kit.
    EXPECT_TRUE(Recorded(c.box)) << Record_Text();
    EXPECT_FALSE(kit::Dialog_Loaded(gv::Dialog_Checker));
    // The next case starts a kit of its own, while TearDown closes just the last.
    kit::Close_Kit();
  }
}

TEST_F(Checker_Window, RunsTheSingleCrystalExample) {
  Copy_Example("p21c");
  EXPECT_FALSE(Run({"grivane", "p21c.qkd"}, {"button 1028"})) << failure_;
  const std::vector<std::string> file = Lines_Of(scratch_ / "p21c.spg");
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file[0], "   " + std::string(71, '-') + " ");
  EXPECT_EQ(file[8], "   Conditions: ");
  EXPECT_EQ(file[9], "                Input hkl-file      : p21c.hkl");
  EXPECT_EQ(file[10], "                Crystal System      : Monoclinic  ");
  EXPECT_EQ(file[11], "                Check centred cells?: Y");
  EXPECT_EQ(file[12], "                Threshold in %      :     3.00");
  EXPECT_EQ(file[14], " => Title of the hkl file: Monoclinic structure in P 21/c, intensities calculated with cctbx");
  const std::vector<std::pair<int32_t, double>> groups = Listed_Groups(file);
  std::vector<int32_t> numbers;
  // The numbers are copied out and sorted, leaving groups in the order of the report, which the
  // check of the first entry needs.
  for (const auto& [n, count] : groups) numbers.push_back(n);
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, Expected_Numbers("example_p21c"));
  ASSERT_FALSE(groups.empty());
  EXPECT_EQ(groups[0].first, 14);
  // Every reflection is listed (1226) with its good flag.
  EXPECT_EQ(std::count_if(file.begin(), file.end(), [](const std::string& l) { return l.size() == 44; }), 1226);
  // The Info Window: the screen form, then the group lines trimmed.
  const std::vector<std::string> info = Info_Lines();
  ASSERT_GT(info.size(), 30u);
  EXPECT_EQ(info[0], "");
  // The rule in the file has 3 blanks, 71 dashes and a trailing blank, 75 characters; the window
  // shows it without that last blank.
  EXPECT_EQ(info[1], file[0].substr(0, 74));
  EXPECT_NE(std::find(info.begin(), info.end(),
                      " => LIST OF POSSIBLE SPACE GROUPS, a total of   8 groups are possible"),
            info.end());
  EXPECT_EQ(Listed_Groups(info), groups);
  EXPECT_EQ(info.back(), orvl::Trim_Text(file.back()));
}

TEST_F(Checker_Window, RunsThePowderExampleAndKeepsTheThresholdForTheNextRun) {
  Copy_Example("pnma");
  // Runs the check, picks the same reflections again through Browse and runs once more, so that a
  // threshold changed by the first run would show in the second.
  EXPECT_FALSE(Run({"grivane", "pnma"}, {"button 1028", "button 1003", "file " + (scratch_ / "pnma.hkl").string(),
                                         "button 1028"}))
      << failure_;
  const std::vector<std::string> file = Lines_Of(scratch_ / "pnma.spg");
  EXPECT_EQ(file[12], "                Maximum angle       :  80.0000");
  EXPECT_EQ(file[13], "                Number of FWHMs     :   1.5000");
  const std::vector<std::pair<int32_t, double>> groups = Listed_Groups(file);
  std::vector<int32_t> numbers;
  for (const auto& [n, merit] : groups) numbers.push_back(n);
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, Expected_Numbers("example_pnma"));
  // Pnma has the fewest peaks: the largest merit of all.
  const auto pnma = std::find_if(groups.begin(), groups.end(), [](const auto& p) { return p.first == 62; });
  ASSERT_NE(pnma, groups.end());
  // Compares merits and not places, so groups that tie with Pnma may be listed before it.
  EXPECT_EQ(pnma->second, groups.front().second);
  // The threshold shown and used is still the percentage after the first run.
  EXPECT_EQ(kit::Get_Text(gv::Id_Threshold), "3.00");
  const std::vector<std::string> info = Info_Lines();
  const std::string total = " => LIST OF POSSIBLE SPACE GROUPS, a total of  13 groups are possible";
  // The window keeps both reports one after the other, so the same total stands in it twice.
  EXPECT_EQ(std::count(info.begin(), info.end(), total), 2);
}

TEST_F(Checker_Window, CheckErrorsAreBoxesAndTheWindowStaysOpen) {
  Write(scratch_ / "few.hkl", {"   1   0   0  100.00    1.00", "   0   2   0  100.00    1.00",
                               "   0   0   1    1.00    1.00"});
  Write(scratch_ / "few.qkd", {"FILE few", "CELL 5 5 5 90 90 90", "SYST O"});
  Write(scratch_ / "pw.qkd", {"FILE pw.hkl", "CELL 5 5 5 90 90 90", "SYST O", "POWD"});
  Write(scratch_ / "pw.hkl", {"Pattern", "10"});
  // The boxes come in this order: the first run finds too few good reflections, the second looks
  // for a file that is not there, and the third has the file again but system option 7. That Exit
  // still answers at the end, giving true, shows that the window outlived all three.
  EXPECT_TRUE(Run({"grivane", "few"},
                  {"button 1028", "answer yes", "field 1002 missing", "button 1028", "answer ok", "option 1005 7",
                   "field 1002 few", "button 1028", "answer ok", "button 1029"}));
  EXPECT_TRUE(Recorded("box stop||Too few GOOD reflections! \r\nHumm..., re-measure your crystal! -> yes"))
      << Record_Text();
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Sorry, not found the reflection file missing.hkl -> ok"));
  EXPECT_TRUE(Recorded("box exclamation|Warning Message|Please, choose the crystallographic system: no space group "
                       "can be tested without it -> ok"));
  // The report of the stopped check ends with its last reflection.
  const std::vector<std::string> file = Lines_Of(scratch_ / "few.spg");
  ASSERT_FALSE(file.empty());
  // The third reflection has a value equal to its sigma and gets flag 0. The later refused runs
  // have left this report in place.
  EXPECT_EQ(file.back(), "       0   0   1      1.0000      1.0000   0");
  kit::Close_Kit();
  // A powder ranking without a wavelength is refused.
  EXPECT_TRUE(Run({"grivane", "pw"}, {"button 1028", "answer ok", "button 1029"}));
  EXPECT_TRUE(Recorded("box exclamation|Error Message|The powder ranking needs the wavelength: Lambda must be "
                       "greater than 0 -> ok"))
      << Record_Text();
  // The refusal comes before the report file is created.
  EXPECT_FALSE(fs::exists(scratch_ / "pw.spg"));
}

TEST_F(Checker_Window, AReadingErrorKeepsTheLastReport) {
  // The wavelength is given so that the check gets past the refusal seen in the test before and on
  // to reading the file.
  Write(scratch_ / "pw.qkd", {"FILE pw.hkl", "CELL 5 5 5 90 90 90", "SYST O", "POWD", "LAMB 1.54"});
  Write(scratch_ / "pw.hkl", {"Pattern", "3"});
  Write(scratch_ / "pw.spg", {"last report"});
  EXPECT_TRUE(Run({"grivane", "pw"}, {"button 1028", "answer ok", "button 1029"}));
  EXPECT_TRUE(Recorded("box exclamation|Error Message|The number of reflections read  3 is too low! -> ok"));
  // The old text survives because the report is not opened for writing until the reflections have
  // been read.
  EXPECT_EQ(Lines_Of(scratch_ / "pw.spg"), std::vector<std::string>{"last report"});
}

// A report named as the reflection file it checks (p21c.spg read, p21c.spg the report) is
// refused, naming both, with the reflections kept.
TEST_F(Checker_Window, AReportThatIsTheReflectionFileIsRefusedAndTheReflectionsKept) {
  Copy_Example("p21c");
  // The report takes its name from the code name p21c, so the renamed input and the output are now
  // one file.
  fs::rename(scratch_ / "p21c.hkl", scratch_ / "p21c.spg");
  std::vector<std::string> job = Lines_Of(scratch_ / "p21c.qkd");
  // Makes sure that the line replaced next is the FILE line, should the example ever change.
  ASSERT_EQ(job[1], "FILE p21c.hkl");
  job[1] = "FILE p21c.spg";
  Write(scratch_ / "p21c.qkd", job);
  // Read before the run, to be compared with what is left after it.
  const std::vector<std::string> reflections = Lines_Of(scratch_ / "p21c.spg");
  EXPECT_TRUE(Run({"grivane", "p21c"}, {"button 1028", "answer ok", "button 1029"})) << failure_;
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Refused to write file: p21c.spg (it is the input p21c.spg of the "
                       "run, whose text would be lost) -> ok"))
      << Record_Text();
  EXPECT_EQ(Lines_Of(scratch_ / "p21c.spg"), reflections);
}

TEST_F(Checker_Window, BrowseFillsTheDialogFromACifAndFromAPowderFile) {
  Write(scratch_ / "Sample.cif",
        {"data_sample", "_cell_length_a 7.1", "_cell_length_b 9.3", "_cell_length_c 10.2", "_cell_angle_alpha 90",
         "_cell_angle_beta 90", "_cell_angle_gamma 90", "_symmetry_space_group_name_H-M 'P n m a'",
         "_diffrn_radiation_wavelength_id 1", "_diffrn_radiation_wavelength 0.71073", "loop_", "_refln_index_h",
         "_refln_index_k", "_refln_index_l", "_refln_F_squared_meas", "_refln_F_squared_sigma",
         "   1    0    0   123.45     1.20"});
  Write(scratch_ / "powder.hkl", {"Title Pattern Lambda: 1.5406 CELL: 5.1 5.2 5.3 90 90 120",
                                  "  10  SPGr: P 63/m m c <- model"});
  Write(scratch_ / "bad.cif", {"data_bad", "_diffrn_radiation_wavelength abc"});
  Write(scratch_ / "damaged.hkl", {"Title Pattern Lambda: 1.54.06 CELL: 5.1 5.2 5.3 90 90 120",
                                   "  10  SPGr: P 63/m m c <- model"});
  Write(scratch_ / "empty.hkl", {});
  EXPECT_FALSE(Run({"grivane"}, {"button 1003", "file " + (scratch_ / "Sample.cif").string()}));
  EXPECT_EQ(kit::Get_Option(gv::Id_Format), gv::Format_Cif);
  EXPECT_EQ(kit::Get_Text(gv::Id_Cell), "7.10000          9.30000         10.20000   90.0000   90.0000   90.0000");
  EXPECT_EQ(kit::Get_Text(gv::Id_Wavelength), "0.71073");
  EXPECT_EQ(kit::Get_Option(gv::Id_System), 2);
  // The code name is the stem of the chosen file in lower case, while the field of the reflection
  // file keeps the path as picked.
  EXPECT_EQ(kit::Get_Text(gv::Id_Code_Name), "sample");
  EXPECT_EQ(kit::Get_Text(gv::Id_Reflection_File), (scratch_ / "Sample.cif").string());
  EXPECT_TRUE(g_.Cif_Chosen);
  kit::Close_Kit();
  // Each of the first three files is refused with a box that needs its own answer; the fourth is
  // accepted, and the script ends with the window standing.
  EXPECT_FALSE(Run({"grivane"}, {"button 1003", "file " + (scratch_ / "bad.cif").string(), "answer ok",
                                 "button 1003", "file " + (scratch_ / "empty.hkl").string(), "answer ok",
                                 "button 1003", "file " + (scratch_ / "damaged.hkl").string(), "answer ok",
                                 "button 1003", "file " + (scratch_ / "powder.hkl").string()}));
  EXPECT_EQ(kit::Get_Option(gv::Id_Format), gv::Format_Powder);
  EXPECT_EQ(kit::Get_Text(gv::Id_Wavelength), "1.5406");
  // The cell of a powder head is shown as it was written, unlike the one of a CIF, which is set in
  // columns.
  EXPECT_EQ(kit::Get_Text(gv::Id_Cell), "5.1 5.2 5.3 90 90 120");
  EXPECT_EQ(kit::Get_Option(gv::Id_System), 5);
  // The name came from bad.cif although that file was refused, and the picks after it did not
  // replace it.
  EXPECT_EQ(kit::Get_Text(gv::Id_Code_Name), "bad");
  EXPECT_TRUE(Recorded("box exclamation|Error Message|The wavelength abc is not a number in " +
                       (scratch_ / "bad.cif").string() + " -> ok"))
      << Record_Text();
  EXPECT_TRUE(Recorded("box exclamation|Error Message|The file " + (scratch_ / "empty.hkl").string() +
                       " is empty -> ok"));
  // A wavelength of the head that is no number is refused at its line, not left at the default.
  EXPECT_TRUE(Recorded("box exclamation|Error Message|The wavelength 1.54.06 is not a number at line 1 of " +
                       (scratch_ / "damaged.hkl").string() + " -> ok"))
      << Record_Text();
  // g_ still held true from the first run of this test, so choosing a powder file has to clear it.
  EXPECT_FALSE(g_.Cif_Chosen);
}

TEST_F(Checker_Window, BrowseReadsTheCellAndWavelengthOfACifInEveryLegalForm) {
  // The cell and the wavelength a CIF gives, with all its numbers in one form of CIF at a
  // time, fill the dialog as the plain numbers do.
  const std::string plain =
      "data_sample\n_cell_length_a 7.1(1)\n_cell_length_b 9.3\n_cell_length_c 10.2\n_cell_angle_alpha 90\n"
      "_cell_angle_beta 91.5(2)\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P 1 21/c 1'\n"
      "_diffrn_radiation_wavelength 0.71073(2)\n";
  const auto browse = [&](const std::string& text) {
    // Binary mode writes the text byte for byte, so the line ends are those of the form under
    // test.
    std::ofstream(scratch_ / "Sample.cif", std::ios::binary) << text;
    EXPECT_FALSE(Run({"grivane"}, {"button 1003", "file " + (scratch_ / "Sample.cif").string()}));
    const std::string shown = kit::Get_Text(gv::Id_Cell) + " | " + kit::Get_Text(gv::Id_Wavelength);
    EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
    // Needed because browse is called again for each form and starts a new kit each time.
    kit::Close_Kit();
    return shown;
  };
  const std::string expected = browse(plain);
  // Pins the plain result before the loop compares with it; otherwise forms that all failed alike
  // would agree. The uncertainties in brackets are dropped: 91.5(2) shows as 91.5000.
  EXPECT_EQ(expected, "7.10000          9.30000         10.20000   90.0000   91.5000   90.0000 | 0.71073");
  for (const auto& form : cif_number_forms_test::Number_Forms())
    EXPECT_EQ(browse(cif_number_forms_test::Every_Number_In(plain, form)), expected) << form.Name;
}

TEST_F(Checker_Window, HelpShowsTheHtmlPageOrSaysItIsMissing) {
  ::setenv("KESTRANE", scratch_.c_str(), 1);
  EXPECT_FALSE(Run({"grivane"}, {"button 9", "answer ok"}));
  // The page is looked for in the Html folder under the directory that KESTRANE names.
  const std::string page = (scratch_ / "Html" / "grivane.html").string();
  EXPECT_TRUE(Recorded("box information|Information Message|The help file " + page + " is missing -> ok"))
      << Record_Text();
  kit::Close_Kit();
  fs::create_directories(scratch_ / "Html");
  Write(page, {"<html></html>"});
  EXPECT_FALSE(Run({"grivane"}, {"button 9"}));
  // The headless kit records the document it was asked to show.
  EXPECT_TRUE(Recorded("document " + page)) << Record_Text();
}

// ---------------------------------------------------------------------------------------
// The program itself, headless, on the bundled examples.
// ---------------------------------------------------------------------------------------

int Run_Program(const fs::path& folder, const std::string& argument, const std::vector<std::string>& script) {
  // The script is written into the folder that the command changes to, so its bare name is enough
  // there.
  Write(folder / "script.txt", script);
  // The folder and the program are quoted for the shell, but the argument is not, so it has to be
  // a plain word. Both output streams go to run.log.
  const std::string command = "cd '" + folder.string() + "' && KIT_BACKEND=headless KIT_SCRIPT=script.txt '" +
                              GRIVANE_EXE + "' " + argument + " > run.log 2>&1";
  const int status = std::system(command.c_str());
  // An exit status lies between 0 and 255, so -1 marks a process that did not end by exiting and
  // never passes for success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Checker_Window, TheProgramRunsBothExamplesFromTheirInstructionFiles) {
  for (const std::string& example : {std::string("p21c"), std::string("pnma")}) {
    Copy_Example(example);
    // Exit code 0 needs both events to succeed. On failure the first line of run.log is shown,
    // with a guard for a log that is empty.
    ASSERT_EQ(Run_Program(scratch_, example + ".qkd", {"button 1028", "button 1029"}), 0)
        << orvl::Trim_Text(Lines_Of(scratch_ / "run.log").empty() ? "" : Lines_Of(scratch_ / "run.log")[0]);
    const std::vector<std::pair<int32_t, double>> groups = Listed_Groups(Lines_Of(scratch_ / (example + ".spg")));
    std::vector<int32_t> numbers;
    for (const auto& [n, v] : groups) numbers.push_back(n);
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, Expected_Numbers("example_" + example)) << example;
    const int32_t known = example == "p21c" ? 14 : 62;
    const auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& p) { return p.first == known; });
    ASSERT_NE(it, groups.end());
    // The known group must share the merit of the first one listed; a tie is enough.
    EXPECT_EQ(it->second, groups.front().second) << example << ": the known group is not top-ranked";
  }
  // There is no nothere.qkd, so the program shows its error box, takes the scripted answer and
  // ends with a status other than 0.
  EXPECT_NE(Run_Program(scratch_, "nothere", {"answer ok"}), 0);
}

}  // namespace
