// The command line of obtaris: the switches and their values, the splitting at "-" outside
// double quotes, the settings kept from one instruction to the next, and the instruction file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "programs/obtaris/obtaris.hpp"
#include "programs/obtaris/tests/obtaris_test_support.hpp"

namespace {

using namespace obtaris_test;
using obtaris::Process_Command_Line;

/// Parses `line` in a fresh run; returns the error code.
int32_t Parse(Test_Run& t, const std::string& line) {
  // Starts at -1, so a call that leaves the argument unset shows up as neither 0 (accepted) nor 1
  // (refused).
  int32_t error = -1;
  Process_Command_Line(t.run, line, error);
  return error;
}

class Command_Line : public ::testing::Test {
 protected:
  // Must stay declared before `dir`, whose initializer calls scratch.path(); members are
  // initialized in declaration order.
  Scratch_Folder scratch;
  std::string dir = scratch.path().string();
  // A line with the three switches a parse needs, to which the tests append others. The folder
  // goes in without quotes, so a scratch path holding a "-" would be cut there and every test
  // built on this would fail.
  std::string Base() const { return "-ins belsk -num 10 12 -dir " + dir; }
};

TEST_F(Command_Line, A_Line_Without_Switches_Is_Refused) {
  Test_Run t;
  EXPECT_EQ(Parse(t, "belsk 10 12"), 1);
  EXPECT_TRUE(t.Shows(" => Message Error: Not valid arguments on the command line\n"));
}

TEST_F(Command_Line, Quoted_Folders_Keep_Their_Dashes_And_A_Negative_Number_After_The_Range_Skips) {
  fs::create_directories(scratch.path() / "my-data");
  // Exists so that the cut path of the second parse names a real folder; the refusal can then come
  // only from the piece "-data".
  fs::create_directories(scratch.path() / "my");
  Test_Run t;
  // Traced: "100 200" is the range, and the "-3" after it is not a bound but the skip step, kept
  // without its sign as 3. The quotes hold "my-data" together.
  ASSERT_EQ(Parse(t, "-ins belsk -num 100 200 -3 -dir \"" + dir + "/my-data\""), 0) << t.screen.str();
  const auto& s = t.run.Run_Settings;
  EXPECT_EQ(s.n_blocks, 1);
  EXPECT_EQ(s.numor_first[0], 100);
  EXPECT_EQ(s.numor_last[0], 200);
  EXPECT_TRUE(s.skip_multiples);
  EXPECT_EQ(s.skip_step, 3);
  EXPECT_EQ(s.data_dir, dir + "/my-data/");

  Test_Run u;
  // Without quotes the path is cut at its dash: -dir receives ".../my" and "data" is taken as an
  // unknown switch. The folder is already stored when the refusal comes, so settings after an
  // error are partly filled.
  EXPECT_EQ(Parse(u, "-ins belsk -num 100 200 -dir " + dir + "/my-data"), 1);
  EXPECT_TRUE(u.Shows(" => Message Error:  Command line: -data\n")) << u.screen.str();
  EXPECT_EQ(u.run.Run_Settings.data_dir, dir + "/my/");
}

TEST_F(Command_Line, Numor_Blocks) {
  // One -num value and the state expected after it, also for refused lines, since the parser may
  // have stored the blocks before it refuses them.
  struct Case {
    std::string value;
    int32_t error;
    int32_t blocks;
    std::vector<int32_t> bounds;  // first, last of each block
    int32_t step;
    std::string message;
  };
  // The count of numbers picks the meaning: one is a single numor, two a range, three a range and
  // its step, an even count up to ten gives pairs. Reversed bounds are put in order, so "100 105
  // 202 200" gives 100 to 105 and 200 to 202. Five numbers fit no form and leave no block, while
  // "0 5" is stored as one block and then refused for its values.
  const std::vector<Case> cases{
      {"200 100", 0, 1, {100, 200}, 1, ""},
      {"7", 0, 1, {7, 7}, 1, ""},
      {"100 110 3", 0, 1, {100, 110}, 3, ""},
      {"100 105 202 200", 0, 2, {100, 105, 200, 202}, 1, ""},
      {"1 2 3 4 5 6 7 8 9 10", 0, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1, ""},
      {"1 2 3 4 5", 1, 0, {}, 1, "The number of blocks for Numors are wrong!"},
      {"0 5", 1, 1, {0, 5}, 1, "Numors numbers are not valid!"},
      {"5 1000000", 1, 1, {5, 1000000}, 1, "Numors numbers are not valid!"},
      {"100 110 0", 1, 1, {100, 110}, 0, "The step between Numors should be a positive number!"},
      {"1 2 3 4 5 6 7 8 9 10 11", 1, 0, {}, 1, "No numors were written!"},
      {"", 1, 0, {}, 1, ""},
      // A word that is not a number ends nothing silently.
      {"1001 nan", 1, 0, {}, 1, "Numors numbers are not valid: 1001 nan"},
      {"1001 10x6", 1, 0, {}, 1, "Numors numbers are not valid: 1001 10x6"},
  };
  for (const Case& c : cases) {
    Test_Run t;
    EXPECT_EQ(Parse(t, "-ins belsk -num " + c.value + " -dir " + dir), c.error) << c.value << t.screen.str();
    const auto& s = t.run.Run_Settings;
    EXPECT_EQ(s.n_blocks, c.blocks) << c.value;
    // `bounds` is flat, so block k sits at 2k and 2k + 1; an empty list skips the loop, and then
    // only the block count is checked.
    for (std::size_t k = 0; k < c.bounds.size() / 2; ++k) {
      EXPECT_EQ(s.numor_first[k], c.bounds[2 * k]) << c.value;
      EXPECT_EQ(s.numor_last[k], c.bounds[2 * k + 1]) << c.value;
    }
    EXPECT_EQ(s.numor_step, c.step) << c.value;
    if (!c.message.empty()) {
      EXPECT_TRUE(t.Shows(" => Message Error: " + c.message + "\n")) << c.value;
    }
    // A bare -num is refused through the error code alone; the screen must stay free of an error
    // text.
    if (c.error == 1 && c.message.empty()) {
      EXPECT_FALSE(t.Shows("Message Error")) << c.value;
    }
  }
}

TEST_F(Command_Line, Negative_Values_Belong_To_Their_Switch) {
  Test_Run t;
  // A "-" followed by a number does not open a new switch here: "-zer -0.5" is one switch with the
  // value -0.5. The sign also survives in norm_value, which is -1000 after "-nor -1000".
  ASSERT_EQ(Parse(t, Base() + " -zer -0.5 -xmin -2.5 -xmax 40 -nor -1000"), 0) << t.screen.str();
  const auto& s = t.run.Run_Settings;
  EXPECT_FLOAT_EQ(s.zero_shift, -0.5f);
  EXPECT_FLOAT_EQ(s.tth_min, -2.5f);
  EXPECT_TRUE(s.tth_min_given);
  EXPECT_FLOAT_EQ(s.norm_value, -1000.0f);
  EXPECT_TRUE(t.Shows(" => Minimum Twotheta output:   -2.500 degrees\n"));
  EXPECT_TRUE(t.Shows(" => Maximum Twotheta output:   40.000 degrees\n"));
  // -num keeps the negative number apart: it is the step of the numors to skip.
  Test_Run u;
  // Both rules on one line: the -4 after -num becomes the skip step 4, while the -1 after -zer
  // stays a signed value.
  ASSERT_EQ(Parse(u, "-ins belsk -num 10 20 -4 -zer -1 -dir " + dir), 0);
  EXPECT_EQ(u.run.Run_Settings.skip_step, 4);
  EXPECT_FLOAT_EQ(u.run.Run_Settings.zero_shift, -1.0f);
}

TEST_F(Command_Line, Switches_And_Their_Refusals) {
  // The accepted -cal case needs a file that exists; none.cal is left absent for the refused one.
  std::ofstream(scratch.path() / "calib.cal") << "x\n";
  struct Case {
    std::string extra;
    int32_t error;
    std::string message;  // shown after " => Message Error: " (blank: none)
  };
  // Each entry is appended to an accepted line, so a refusal comes from the entry itself. Limits
  // are tried just past their end: detector 129 of 128, cell 6401 of 6400. The values 1e39 and
  // 1e308 fit a double but exceed the largest float, about 3.4e38, so they count as not finite. A
  // blank message with error 1 is a silent refusal.
  const std::vector<Case> cases{
      {"-inf -ver -ang -prm", 0, ""},
      {"-add", 0, ""},
      {"-add t 0.001", 0, ""},
      {"-add n 0", 0, ""},
      {"-add x", 1, "The correct format for 'add' is: -add T dT  or -add N n"},
      {"-add T", 1, "The correct format for 'add' is: -add T dT"},
      {"-add N 2 3", 1, "The correct format for 'add' is: -add N n"},
      {"-fmt 7", 0, ""},
      {"-fmt x", 1, "Code not valid for Output Format!"},
      {"-zer", 1, ""},
      {"-zer 1 2", 1, ""},
      {"-yc 2014", 1, ""},
      {"-dex 5", 1, ""},
      {"-dex 5 6", 0, ""},
      {"-dex 5 129", 1, "The detector numbers to be excluded must be 1 to 128: 129"},
      {"-cex 5", 0, ""},
      {"-cex 6401", 1, "The cell numbers to be excluded must be 1 to 6400: 6401"},
      {"-cex", 1, ""},
      {"-cod", 1, "The Codefile is empty!"},
      {"-nor", 1, "A value for Monitor normalization should be given!"},
      {"-tor", 1, "A value for Time normalization should be given!"},
      {"-nor 1e308", 1, "The value 1e308 is not a finite number!"},
      {"-tor 1e39", 1, "The value 1e39 is not a finite number!"},
      {"-zer -1e39", 1, "The value -1e39 is not a finite number!"},
      {"-xmin", 1, "A value for minimum two-theta should be given!"},
      {"-xmax", 1, "A value for maximum two-theta should be given!"},
      {"-per", 1, "The instruction -per needs a value for percentage of contributing vertical cells for Cadro!"},
      {"-lab T", 0, ""},
      {"-lab x", 1, "At the moment the only option is -label T"},
      {"-det", 1, "Need the number of detector!"},
      {"-det 5", 0, ""},
      {"-cal \"" + dir + "/calib.cal\"", 0, ""},
      {"-cal " + dir + "/none.cal", 1, "  The calibration file is not found in " + dir + "/none.cal"},
      {"-inff", 1, " Command line: -inff"},
      {"-fil run.txt", 1, " Command line: -fil run.txt"},
      {"-ins", 1, ""},
  };
  for (const Case& c : cases) {
    Test_Run t;
    EXPECT_EQ(Parse(t, Base() + " " + c.extra), c.error) << c.extra << "\n" << t.screen.str();
    if (!c.message.empty()) {
      EXPECT_TRUE(t.Shows(" => Message Error: " + c.message + "\n")) << c.extra << t.screen.str();
    }
    // Covers accepted lines and silent refusals alike: neither may print an error text.
    if (c.message.empty()) {
      EXPECT_FALSE(t.Shows("Message Error")) << c.extra << t.screen.str();
    }
  }
}

TEST_F(Command_Line, Values_Stored_By_The_Switches) {
  std::ofstream(scratch.path() / "calib.cal") << "x\n";
  Test_Run t;
  // Switch names and the T of -add and -lab are accepted in either case, while the instrument name
  // keeps the case it was typed in.
  ASSERT_EQ(Parse(t, "-INS Belsk -num 10 12 -DIR " + dir + " -add t 0.001 -fmt 2 -yc 2014 3 -dex 5 6 -cex 7 -cod \"ab\" "
                     "-tor 60.0 -per 31.25 -lab t -det 3 -cal \"" + dir + "/calib.cal\""),
            0)
      << t.screen.str();
  const auto& s = t.run.Run_Settings;
  EXPECT_EQ(s.instrm_name, "Belsk");
  EXPECT_TRUE(s.powder_instrm);
  EXPECT_TRUE(s.add_numors);
  // The 0.001 typed on the line is not stored as it stands: the setting comes back as 0.01.
  EXPECT_FLOAT_EQ(s.add_dT, 0.01f);
  EXPECT_TRUE(s.out_format_given);
  EXPECT_EQ(s.out_format, 2);
  EXPECT_EQ(s.year, 2014);
  EXPECT_EQ(s.cycle, 3);
  EXPECT_TRUE(s.year_cycle_ok);
  EXPECT_TRUE(s.excluded_detector[obtaris::Detector_Index(5)]);
  EXPECT_TRUE(s.excluded_detector[obtaris::Detector_Index(6)]);
  EXPECT_FALSE(s.excluded_detector[obtaris::Detector_Index(7)]);
  EXPECT_TRUE(s.excluded_cell[obtaris::Cell_Index(7)]);
  EXPECT_EQ(s.file_code, "ab");
  EXPECT_FLOAT_EQ(s.norm_value, 60.0f);
  // The sign of norm_signed tells the two normalizations apart: -tor 60 gives -60, whereas -nor
  // 1000 gives +1000. norm_value holds 60 without that mark.
  EXPECT_FLOAT_EQ(s.norm_signed, -60.0f);
  EXPECT_FLOAT_EQ(s.cell_percent, 31.25f);
  EXPECT_TRUE(s.label_temperature);
  EXPECT_EQ(s.detector_scan, 3);
  EXPECT_EQ(s.calib_file, dir + "/calib.cal");
}

TEST_F(Command_Line, Instrument_Kinds_Cycles_And_The_Default_Code) {
  struct Case {
    std::string name;
    bool powder;
  };
  // The names are matched without regard to case, and a name that is not recognized, such as
  // "other", counts as a powder instrument.
  for (const Case& c : std::vector<Case>{{"gavro", false}, {"Fenlo", false}, {"ISTREL", false}, {"cadro", true},
                                         {"other", true}}) {
    Test_Run t;
    ASSERT_EQ(Parse(t, "-ins " + c.name + " -num 1 -dir " + dir), 0);
    EXPECT_EQ(t.run.Run_Settings.powder_instrm, c.powder) << c.name;
    // With no -cod on the line, the file code falls back to the instrument name, in the case it
    // was typed.
    EXPECT_EQ(t.run.Run_Settings.file_code, c.name);
  }
  // A year or cycle out of range does not refuse the line; the parse returns 0 and only the flag
  // is left false. "2014 3" is a pair that passes.
  for (const char* yc : {"2014 7", "1972 3", "2014 0"}) {
    Test_Run t;
    ASSERT_EQ(Parse(t, Base() + " -yc " + std::string(yc)), 0);
    EXPECT_FALSE(t.run.Run_Settings.year_cycle_ok) << yc;
  }
  Test_Run t;
  ASSERT_EQ(Parse(t, "-ins averyveryverylongname -num 1 -dir " + dir), 0);
  // The name is cut to its first 12 characters without an error.
  EXPECT_EQ(t.run.Run_Settings.instrm_name, "averyveryver");
}

TEST_F(Command_Line, The_Final_Checks_In_Their_Order) {
  struct Case {
    std::string line;
    std::string message;
  };
  // Each line leaves out or spoils a single requirement, so its message can be tied to one check.
  // In the last, the folder is shown with the separator already added, which means the path is
  // completed before it is looked up.
  const std::vector<Case> cases{
      {"-num 1 2 -dir " + dir, "Instrument name was not provided!"},
      {"-ins belsk -dir " + dir, "No numors were written!"},
      {"-ins belsk -num 1 2", "Directory Data for Numors for Windows System have to be written!"},
      {"-ins belsk -num 1 2 -dir " + dir + "/none", "  The Directory " + dir + "/none/  doesn't exist!"},
  };
  for (const Case& c : cases) {
    Test_Run t;
    EXPECT_EQ(Parse(t, c.line), 1) << c.line;
    EXPECT_TRUE(t.Shows(" => Message Error: " + c.message + "\n")) << c.line << t.screen.str();
  }
}

TEST_F(Command_Line, Folders_Typed_With_Backslashes_Take_The_Platform_Separator) {
  fs::create_directories(scratch.path() / "sub");
  Test_Run t;
  ASSERT_EQ(Parse(t, "-ins belsk -num 1 -dir " + dir + "\\sub\\"), 0) << t.screen.str();
  EXPECT_EQ(t.run.Run_Settings.data_dir, dir + "/sub/");
}

TEST_F(Command_Line, Kept_Settings_Carry_Over_And_The_Others_Are_Reset) {
  Test_Run t;
  // Both lines go through the same run, so what the second finds from the first is what is kept
  // between instructions.
  ASSERT_EQ(Parse(t, Base() + " -inf -xmin 12 -zer 0.3 -add n 4 -per 50 -ang -prm -dex 1 2 -cex 3 -nor 1000"), 0);
  ASSERT_EQ(Parse(t, "-ins cadro -num 5 -dir " + dir + " -cex 4"), 0);
  const auto& s = t.run.Run_Settings;
  EXPECT_FALSE(s.info_only);
  EXPECT_FALSE(s.add_numors);
  // Only norm_value returns to its unset -1; norm_signed still holds the 1000 of the first line.
  // Code that reads norm_signed must not take it as a sign that the current line gave -nor.
  EXPECT_FLOAT_EQ(s.norm_value, -1.0f);
  EXPECT_FLOAT_EQ(s.norm_signed, 1000.0f);
  EXPECT_FLOAT_EQ(s.tth_min, 12.0f);
  EXPECT_TRUE(s.tth_min_given);
  EXPECT_FLOAT_EQ(s.zero_shift, 0.3f);
  EXPECT_EQ(s.add_block_size, 4);
  EXPECT_FLOAT_EQ(s.cell_percent, 50.0f);
  EXPECT_TRUE(s.calib_angles);
  EXPECT_TRUE(s.permute_alphas);
  EXPECT_TRUE(s.excluded_detector[obtaris::Detector_Index(2)]);
  // Exclusions add up over instructions: cell 3 from the first line stays excluded beside cell 4
  // from the second.
  EXPECT_TRUE(s.excluded_cell[obtaris::Cell_Index(3)]);
  EXPECT_TRUE(s.excluded_cell[obtaris::Cell_Index(4)]);
  // The fallback code is worked out anew for each line, so it follows the change from belsk to
  // cadro.
  EXPECT_EQ(s.file_code, "cadro");
}

TEST_F(Command_Line, The_Ub_Matrix_File) {
  // Copied under this very name because a bare -mat looks for "ubfrom.raf".
  fs::copy_file(Data() / "ubfrom.raf", scratch.path() / "ubfrom.raf");
  Test_Run t;
  ASSERT_EQ(Parse(t, Base() + " -mat"), 0) << t.screen.str();
  const auto& s = t.run.Run_Settings;
  EXPECT_EQ(s.ub_file, "ubfrom.raf");
  EXPECT_TRUE(s.ub_from_file);
  EXPECT_TRUE(s.wave_from_file);
  EXPECT_FLOAT_EQ(s.ub_wavelength, 1.18f);
  EXPECT_FLOAT_EQ(s.ub_matrix[0][0], 0.1512f);
  EXPECT_FLOAT_EQ(s.ub_matrix[1][2], 0.0121f);
  EXPECT_FLOAT_EQ(s.ub_matrix[2][1], -0.0109f);

  // Three rows only: the wavelength flag keeps its value.
  std::ofstream(scratch.path() / "three.raf") << "1 0 0\n0 2 0\n0 0 3\n";
  Test_Run u;
  ASSERT_EQ(Parse(u, Base() + " -mat three.raf"), 0);
  EXPECT_TRUE(u.run.Run_Settings.ub_from_file);
  EXPECT_FALSE(u.run.Run_Settings.wave_from_file);
  EXPECT_FLOAT_EQ(u.run.Run_Settings.ub_matrix[2][2], 3.0f);

  // A bad row and a missing file are warnings: the parse goes on, the numors' matrix is used.
  std::ofstream(scratch.path() / "bad.raf") << "1 0 0\n0 x 0\n0 0 3\n";
  Test_Run v;
  // The "x" in the second row makes the read fail, and the reported line number counts from 1. The
  // parse still returns 0 and Error_Count stays 0, so a caller learns of it only from
  // ub_from_file.
  ASSERT_EQ(Parse(v, Base() + " -mat bad.raf"), 0);
  EXPECT_FALSE(v.run.Run_Settings.ub_from_file);
  EXPECT_TRUE(v.Shows("  Error reading the UB-matrix!, Numor UB-matrix will be used ...\n"));
  EXPECT_TRUE(v.Shows("  in file bad.raf, line 2\n"));
  EXPECT_EQ(v.run.Error_Count, 0);
  Test_Run w;
  ASSERT_EQ(Parse(w, Base() + " -mat none.raf"), 0);
  EXPECT_TRUE(w.Shows("  The UB-matrix file does not exist!, Numor UB-matrix will be used ...\n"));
}

TEST_F(Command_Line, Joined_Arguments_Split_Into_The_Same_Pieces) {
  fs::create_directories(scratch.path() / "with blank-dir");
  fs::create_directories(scratch.path() / "my-data");
  fs::copy_file(Data() / "ubfrom.raf", scratch.path() / "ub-file.raf");
  // Covers each kind of argument: switches and negative numbers start with "-" and stay bare,
  // while "my code" has a blank and "ub-file.raf" a dash inside, so both need quotes to survive
  // the splitting.
  const std::vector<std::string> args{"-ins", "belsk", "-num", "10", "12", "-3", "-dir", dir + "/with blank-dir", "-cod",
                                      "my code", "-zer", "-0.5", "-mat", "ub-file.raf"};
  const std::string line = obtaris::Join_Arguments(args);
  EXPECT_EQ(line, "-ins belsk -num 10 12 -3 -dir \"" + dir + "/with blank-dir\" -cod \"my code\" -zer -0.5 -mat "
                  "\"ub-file.raf\"");
  Test_Run t;
  ASSERT_EQ(Parse(t, line), 0) << t.screen.str();
  EXPECT_EQ(t.run.Run_Settings.data_dir, dir + "/with blank-dir/");
  EXPECT_EQ(t.run.Run_Settings.file_code, "my code");
  EXPECT_EQ(t.run.Run_Settings.skip_step, 3);
  EXPECT_FLOAT_EQ(t.run.Run_Settings.zero_shift, -0.5f);
  EXPECT_TRUE(t.run.Run_Settings.ub_from_file);
  // A folder with a dash, as a shell hands it over without the quotes it was typed with.
  Test_Run u;
  // Joined without added quotes, this folder would be cut at its dash and the line refused.
  ASSERT_EQ(Parse(u, obtaris::Join_Arguments({"-ins", "belsk", "-num", "1", "-dir", dir + "/my-data"})), 0)
      << u.screen.str();
  EXPECT_EQ(u.run.Run_Settings.data_dir, dir + "/my-data/");
}

TEST_F(Command_Line, More_Than_Fifty_Switches_Are_Refused) {
  std::string line = Base();
  // Base() already holds three switches, so 48 more make 51, one above the limit. Repeats of the
  // same switch count too.
  for (int i = 0; i < 48; ++i) line += " -ang";
  Test_Run t;
  EXPECT_EQ(Parse(t, line), 1);
  EXPECT_TRUE(t.Shows("Too many arguments on the command line"));
}

// ---------------------------------------------------------------------------------------------
// The instruction file
// ---------------------------------------------------------------------------------------------

class Instruction_File : public ::testing::Test {
 protected:
  Scratch_Folder scratch;
  // Declared after `scratch` and so destroyed before it, which lets go of the open instruction
  // file first.
  Test_Run t;
  void Open(const std::string& text) { Open(t, text); }
  void Open(Test_Run& r, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is opened for reading. The bare name below finds it only while the scratch folder is the
    // current one.
    std::ofstream(scratch.path() / "run.txt") << text;
    r.run.instruction_file = "run.txt";
    r.run.Instruction_File_Mode = true;
    r.run.Instructions.open("run.txt");
  }
  // Reads one instruction and then does the caller's part between two reads: it drops the
  // first-instruction flag, under which leading comments and blank lines are skipped, and clears
  // Command_Line after copying it, so no text is left for the next read. An empty result means the
  // list has ended.
  std::string Next() {
    obtaris::Read_Instruction(t.run);
    t.run.First_Instruction = false;
    const std::string line = t.run.Command_Line;
    t.run.Command_Line.clear();
    return line;
  }
};

TEST_F(Instruction_File, Continuation_Lines_Join_And_A_Comment_Ends_The_List) {
  // Text after "&" is ignored, as are the carriage return and the leading blanks, and the pieces
  // join with one blank. The comment ends the list, so "-ins never" is not reached.
  // processed_lines gives 2, one for each instruction and not for each line of the file.
  Open("  -ins belsk -num 1 2 &  ignored\r\n -dir x &\n-add\n-ins cadro -num 3\n# end\n-ins never\n");
  EXPECT_EQ(Next(), "-ins belsk -num 1 2 -dir x -add");
  EXPECT_EQ(Next(), "-ins cadro -num 3");
  EXPECT_EQ(Next(), "");
  EXPECT_EQ(t.run.processed_lines, 2);
}

TEST_F(Instruction_File, A_Blank_Line_Ends_The_List_And_Is_Counted) {
  // The blank line brings the count to 2 although only one instruction was returned; the cadro
  // line behind it is not read.
  Open("-ins belsk -num 1\n\n-ins cadro -num 3\n");
  EXPECT_EQ(Next(), "-ins belsk -num 1");
  EXPECT_EQ(Next(), "");
  EXPECT_EQ(t.run.processed_lines, 2);
}

TEST_F(Instruction_File, A_Comment_Drops_The_Continued_Text) {
  // The comment comes while a continuation is pending, so it ends the list and does not count as a
  // heading. The half-built instruction is thrown away and nothing is counted.
  Open("-ins belsk &\n! stop\n");
  EXPECT_EQ(Next(), "");
  EXPECT_EQ(t.run.processed_lines, 0);
}

TEST_F(Instruction_File, Comments_And_Blank_Lines_Before_The_First_Instruction_Head_The_File) {
  Open("# sums of the belsk runs\n\n! two of them\n-ins belsk -num 1 &\n -dir x\n-ins cadro -num 3\n# end\n-ins never\n");
  EXPECT_EQ(Next(), "-ins belsk -num 1 -dir x");
  EXPECT_EQ(t.run.Instruction_First_Line, 4);
  EXPECT_EQ(Next(), "-ins cadro -num 3");
  EXPECT_EQ(Next(), "");
  EXPECT_EQ(t.run.processed_lines, 2);
}

// A file with no instruction, empty or of comments alone, ends the program with an error.
TEST_F(Instruction_File, A_File_Without_Instructions_Ends_The_Program_With_An_Error) {
  for (const char* text : {"", "# nothing to run\n\n"}) {
    Test_Run r;
    // A fresh run for each text keeps First_Instruction as it starts out, and the screen of one
    // case cannot satisfy the checks of the other.
    Open(r, text);
    try {
      obtaris::Read_Instruction(r.run);
      // Reached only if the read returns normally; without it a missing exception would go
      // unnoticed.
      ADD_FAILURE() << "the program should end: \"" << text << "\"";
    } catch (const obtaris::Obtaris_End& end) {
      EXPECT_EQ(end.Status, 1);
    }
    EXPECT_TRUE(r.Shows(" => Message Error:  Problems reading the instructions to run the program!\n")) << text;
    EXPECT_TRUE(r.Shows(" => Press <enter> to finish ")) << text;
  }
}

TEST_F(Instruction_File, The_End_Of_The_File_After_An_Instruction_Ends_The_List) {
  // The last line has no newline and must still be read whole. The end of the file is an error
  // only when no instruction came before it; here it just ends the list.
  Open("-ins belsk -num 1");
  EXPECT_EQ(Next(), "-ins belsk -num 1");
  EXPECT_EQ(Next(), "");
  EXPECT_EQ(t.run.processed_lines, 1);
}

TEST(Usage, Seventy_One_Lines_As_Users_Know_Them) {
  const auto& lines = obtaris::Usage_Lines();
  // Stops the test on a wrong size, since the fixed indices below, up to 70, would otherwise read
  // past the end.
  ASSERT_EQ(lines.size(), 71u);
  EXPECT_EQ(lines[1], "  OBTARIS PROGRAM");
  EXPECT_EQ(lines[19], "  -num   num1  [num2 [step]] : Numors from num1 to num2 every step numors. ");
  EXPECT_EQ(lines[34],
            "  -prm                       : Permutation of alphas according to angular positions is used for a banana "
            "detector");
  EXPECT_EQ(lines[54], "                             : that of the NUMOR. If file_name is not given, 'ubfrom.raf' is assumed");
  EXPECT_EQ(lines[63], "  obtaris  -fil run_dovex");
  EXPECT_EQ(lines[70], "  ");
  // The example instruction file: three lines continued with "&", a dash inside quotes.
  for (int i = 66; i <= 68; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(i)].back(), '&');
  EXPECT_NE(lines[66].find("\"/home/user/dovex-data/\""), std::string::npos);
}

}  // namespace
