// The obtaris program end to end: the bundled example against the pinned numpy sums, the usage
// text, the instruction-file errors, the end after -inf, the exit status and the closing
// prompt.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/text/tests/output_fault_support.hpp"
#include "programs/obtaris/tests/obtaris_test_support.hpp"

namespace {

using namespace obtaris_test;

class Obtaris_Program : public ::testing::Test {
 protected:
  Scratch_Folder scratch;
  std::string screen;

  /// Runs obtaris in the scratch folder with `args` and `input` on its console.
  int Run(const std::string& args, const std::string& input = "") {
    std::ofstream(scratch.path() / "stdin.txt") << input;
    const std::string cmd = "cd '" + scratch.path().string() + "' && '" OBTARIS_EXE "' " + args +
                            " < stdin.txt > screen.txt 2>&1";
    const int status = std::system(cmd.c_str());
    screen = Read_Text(scratch.path() / "screen.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool Shows(const std::string& text) const { return screen.find(text) != std::string::npos; }
  void Copy_Example() {
    fs::copy(fs::path(OBTARIS_EXAMPLES_DIR), scratch.path(), fs::copy_options::recursive);
  }
};

/// The pinned numpy points of every output file of the example: x, intensity, deviation.
std::map<std::string, std::vector<std::array<double, 3>>> Pinned_Sums() {
  std::map<std::string, std::vector<std::array<double, 3>>> sums;
  std::ifstream in(Data() / "example_sums.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream head(line);
    std::string name;
    std::size_t n = 0;
    head >> name >> n;
    auto& points = sums[name];
    for (std::size_t i = 0; i < n && std::getline(in, line); ++i) {
      std::istringstream p(line);
      std::array<double, 3> v{};
      p >> v[0] >> v[1] >> v[2];
      points.push_back(v);
    }
  }
  return sums;
}

/// The point lines of an XYDATA file (after its "!" heads).
std::vector<std::array<double, 3>> Xydata_Points(const fs::path& file) {
  std::vector<std::array<double, 3>> points;
  const auto lines = Read_Lines(file);
  for (std::size_t i = 6; i < lines.size(); ++i) {
    if (lines[i].empty() || lines[i][0] == '!') continue;
    std::istringstream p(lines[i]);
    std::array<double, 3> v{};
    if (p >> v[0] >> v[1] >> v[2]) points.push_back(v);
  }
  return points;
}

TEST_F(Obtaris_Program, The_Example_Matches_The_Numpy_Sums_And_Leaves_Nothing_Extracted) {
  Copy_Example();
  ASSERT_EQ(Run("-fil run_belsk"), 0) << screen;
  const auto pinned = Pinned_Sums();
  ASSERT_EQ(pinned.size(), 8u);
  for (const auto& [name, expected] : pinned) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(scratch.path() / name)) << screen;
    if (name.ends_with(".xys")) {
      const auto got = Xydata_Points(scratch.path() / name);
      ASSERT_EQ(got.size(), expected.size());
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i][0], expected[i][0], 1e-4) << i;
        EXPECT_NEAR(got[i][1], expected[i][1], 2e-5 * std::fabs(expected[i][1]) + 1e-5) << i;
        EXPECT_NEAR(got[i][2], expected[i][2], 2e-5 * std::fabs(expected[i][2]) + 1e-5) << i;
      }
    } else {
      // Free columns: start, step and end, then the intensities rounded to integers.
      std::istringstream in(Read_Text(scratch.path() / name));
      double start = 0, step = 0, end = 0;
      in >> start >> step >> end;
      EXPECT_NEAR(start, expected.front()[0], 1e-5);
      EXPECT_NEAR(step, 0.2, 1e-5);
      EXPECT_NEAR(end, expected.back()[0], 1e-4);
      std::string rest;
      std::getline(in, rest);
      std::vector<double> counts;
      for (double c = 0; in >> c;) counts.push_back(c);
      ASSERT_EQ(counts.size(), expected.size());
      for (std::size_t i = 0; i < counts.size(); ++i) EXPECT_NEAR(counts[i], expected[i][1], 0.5 + 1e-4) << i;
    }
  }
  // Six files of single numors: the buffer file lists them.
  EXPECT_EQ(Read_Lines(scratch.path() / "belsk.buf"),
            (std::vector<std::string>{"belsk_001001.xys", "belsk_001002.xys", "belsk_001003.xys", "belsk_001004.xys",
                                      "belsk_001005.xys", "belsk_001006.xys"}));
  // The compressed numors stay compressed; their extracted copies are gone.
  EXPECT_TRUE(fs::exists(scratch.path() / "data" / "001002.Z"));
  EXPECT_FALSE(fs::exists(scratch.path() / "data" / "001002"));
  EXPECT_FALSE(fs::exists(scratch.path() / "001002"));
  EXPECT_FALSE(fs::exists(scratch.path() / "001005"));
  EXPECT_TRUE(Shows(" => Number of processed lines:  3\n => No more lines in run_belsk to process\n"));
  const std::string log = Read_Text(scratch.path() / "obtaris.log");
  EXPECT_NE(log.find(" => Final command line: \n   -ins belsk -dir data -num 1001 1006 -add -nor 100000 -cod belsk_sum\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" => Program Obtaris finished normally\n => Total CPU-time: "), std::string::npos);
}

// A numor of a NaN or infinite temperature is refused naming its file and line, and no
// pattern of it is written (rather than one of "TEMP NaN" or 0).
TEST_F(Obtaris_Program, A_Numor_Of_A_Temperature_That_Is_No_Number_Is_Refused_At_Its_Line) {
  Copy_Example();
  const fs::path numor = scratch.path() / "data" / "001001";
  const std::string original = Read_Text(numor);
  for (const char* value : {"             NaN", "        Infinity"}) {
    SCOPED_TRACE(value);
    std::string text = original;
    const std::string temperatures = "     10.50000000     10.20000000     10.00000000";
    ASSERT_NE(text.find(temperatures), std::string::npos);
    text.replace(text.find(temperatures), temperatures.size(), std::string("     10.50000000     10.20000000") + value);
    std::ofstream(numor) << text;
    Run("-ins belsk -dir data -num 1001 1001 -cod one");
    EXPECT_TRUE(Shows("A temperature of the numor is not a finite number (line 22)")) << screen;
    EXPECT_TRUE(Shows("in the numor file data/001001")) << screen;
    EXPECT_FALSE(fs::exists(scratch.path() / "one_001001.xys"));
  }
}

// A temperature written shorter than its field of 16 columns shifts the fields after it: it
// is read neither as 0 (a short "NaN") nor joined to the next value (a short "-1" as
// -110.2); the numor is refused naming its file and line, and the exit status says so.
TEST_F(Obtaris_Program, A_Temperature_Shorter_Than_Its_Field_Is_Refused_At_Its_Line) {
  Copy_Example();
  const fs::path numor = scratch.path() / "data" / "001001";
  const std::string original = Read_Text(numor);
  const std::string temperatures = "     10.50000000     10.20000000     10.00000000";
  ASSERT_NE(original.find(temperatures), std::string::npos);
  struct Case {
    const char* Written;
    const char* Message;
  };
  const Case cases[] = {
      {"     10.50000000     NaN     10.00000000", "A bad value in the Block F-Type at line 22"},
      {"     10.50000000     -1     10.20000000",
       "A bad value in the Block F-Type at line 22: field 2 holds no number of its 16 columns"},
      {"     10.50000000 10.2 10.0", "A bad value in the Block F-Type at line 22"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Written);
    std::string text = original;
    text.replace(text.find(temperatures), temperatures.size(), c.Written);
    std::ofstream(numor) << text;
    EXPECT_EQ(Run("-ins belsk -dir data -num 1001 1001 -cod one"), 1);
    EXPECT_TRUE(Shows(c.Message)) << screen;
    EXPECT_TRUE(Shows("in the numor file data/001001")) << screen;
    EXPECT_FALSE(fs::exists(scratch.path() / "one_001001.xys"));
  }
}

TEST_F(Obtaris_Program, Without_Arguments_The_Usage_Text_Then_The_Prompt_And_No_Log) {
  EXPECT_EQ(Run(""), 1);
  const std::vector<std::string>& usage = obtaris::Usage_Lines();
  std::string expected;
  for (const auto& l : usage) expected += l + "\n";
  EXPECT_EQ(screen.substr(0, expected.size()), expected);
  EXPECT_EQ(screen.substr(expected.size()), "\n => Press <enter> to finish \n");
  EXPECT_FALSE(fs::exists(scratch.path() / "obtaris.log"));
}

TEST_F(Obtaris_Program, A_Rejected_Line_Shows_The_Usage_And_The_Line) {
  EXPECT_EQ(Run("-ins belsk -num 1 2 3 4 5 -dir ."), 1);
  EXPECT_TRUE(Shows(" => Message Error: The number of blocks for Numors are wrong!\n  \n  OBTARIS PROGRAM\n"));
  EXPECT_TRUE(Shows(" => The input cmdline was: -ins belsk -num 1 2 3 4 5 -dir .\n\n => Press <enter> to finish "));
}

TEST_F(Obtaris_Program, A_Rejected_Instruction_Names_Its_File_And_Line) {
  std::ofstream(scratch.path() / "run.txt") << "-ins belsk &\n  -num 0 &\n -dir .\n";
  EXPECT_EQ(Run("-fil run.txt"), 1);
  // The instruction is continued over three lines, and the fault may be on any: all are named.
  EXPECT_TRUE(Shows(" => The input cmdline was: -ins belsk -num 0 -dir .\n"
                    " => The instruction runs from line 1 to line 3 of run.txt\n"))
      << screen;
  // An instruction of one line is named by that line, and the word that is no number.
  std::ofstream(scratch.path() / "run.txt") << "-ins belsk -num 1001x -dir .\n";
  EXPECT_EQ(Run("-fil run.txt"), 1);
  EXPECT_TRUE(Shows(" => Message Error: Numors numbers are not valid: 1001x\n")) << screen;
  EXPECT_TRUE(Shows(" => The instruction ends at line 1 of run.txt\n")) << screen;
}

TEST_F(Obtaris_Program, Instruction_File_Errors) {
  struct Case {
    std::string args;
    std::string message;
  };
  std::ofstream(scratch.path() / "empty.txt") << "";
  const std::vector<Case> cases{
      {"-fil", " => Message Error:  Need the name of the file for Instructions!!\n"},
      {"-fil none.txt", " => Message Error:  File with instructions to run the program not found!\n"},
      {"-fil empty.txt", " => Message Error:  Problems reading the instructions to run the program!\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), 1) << c.args;
    EXPECT_TRUE(Shows(c.message)) << c.args << screen;
    EXPECT_TRUE(Shows(" => Press <enter> to finish ")) << c.args;
  }
}

TEST_F(Obtaris_Program, An_Instruction_File_That_Begins_With_A_Comment_Runs_The_Instructions_After_It) {
  Copy_Numors("belsk", 1001, 1002, scratch.path() / "data");
  std::ofstream(scratch.path() / "run.txt") << "# the two first belsk numors\n"
                                               "-ins belsk -dir data -num 1001 1002 -add -cod first\n";
  EXPECT_EQ(Run("-fil run.txt"), 0) << screen;
  EXPECT_TRUE(fs::exists(scratch.path() / "first_0001.xys")) << screen;
  EXPECT_TRUE(Shows(" => Number of processed lines:  1\n")) << screen;
}

TEST_F(Obtaris_Program, The_Instruction_File_Is_The_Word_After_Fil_And_Inf_Ends_The_Program) {
  Copy_Numors("belsk", 1001, 1003, scratch.path() / "data");
  std::ofstream(scratch.path() / "run.txt") << "-ins belsk -dir data -num 1001 1002 -add -cod first\n"
                                               "-ins belsk -dir data -num 1001 1003 -inf\n"
                                               "-ins belsk -dir data -num 1003 -cod third\n";
  EXPECT_EQ(Run("-quiet -fil run.txt"), 0) << screen;
  EXPECT_TRUE(fs::exists(scratch.path() / "first_0001.xys"));
  EXPECT_EQ(Read_Lines(scratch.path() / "info_data_belsk.inf").size(), 7u);
  EXPECT_FALSE(fs::exists(scratch.path() / "third_001003.xys"));
  EXPECT_TRUE(Shows(" => The information about read Numors are in file: info_data_belsk.inf\n\n => Press <enter>"));
}

TEST_F(Obtaris_Program, One_Command_Line_Run_And_The_Exit_Status_After_Errors) {
  Copy_Numors("belsk", 1001, 1002, scratch.path() / "data");
  EXPECT_EQ(Run("-ins belsk -dir data -num 1001 1002 -cod one", "\n"), 0) << screen;
  EXPECT_TRUE(Shows("\n => Program Obtaris finished normally, look at the file: obtaris.log for details\n"
                    " => Total CPU-time: "));
  EXPECT_FALSE(Shows("Number of processed lines"));
  EXPECT_TRUE(fs::exists(scratch.path() / "one_001001.xys"));
  // A missing numor is reported and skipped; the run goes on but ends with a failure status.
  EXPECT_EQ(Run("-ins belsk -dir data -num 1001 1003 -cod two"), 1) << screen;
  EXPECT_TRUE(Shows("The Numor data/001003 doesn't exist"));
  EXPECT_TRUE(fs::exists(scratch.path() / "two_001002.xys"));
  // Its end says that it failed, not that it finished normally, and where the reasons are.
  EXPECT_FALSE(Shows("finished normally")) << screen;
  EXPECT_TRUE(Shows("\n => Program Obtaris failed with 1 error: the reasons are in the file obtaris.log\n"
                    " => Total CPU-time: "))
      << screen;
  std::string log;
  for (const std::string& l : Read_Lines(scratch.path() / "obtaris.log")) log += l + "\n";
  EXPECT_NE(log.find(" => Message Error: The Numor data/001003 doesn't exist\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" => Program Obtaris failed with 1 error\n"), std::string::npos) << log;
}

// The output code is taken whole, however long: the files are named after all of it.
TEST_F(Obtaris_Program, Long_Output_Codes_Name_The_Files_Whole) {
  Copy_Numors("belsk", 1001, 1001, scratch.path() / "data");
  const std::string code(200, 'c');
  EXPECT_EQ(Run("-ins belsk -dir data -num 1001 -cod " + code), 0) << screen;
  EXPECT_TRUE(fs::exists(scratch.path() / (code + "_001001.xys"))) << screen;
  EXPECT_FALSE(fs::exists(scratch.path() / (std::string(40, 'c') + "_001001.xys")));
}

TEST_F(Obtaris_Program, Arguments_With_Blanks_Are_Quoted_For_The_Parse) {
  Copy_Numors("belsk", 1001, 1001, scratch.path() / "my data-folder");
  EXPECT_EQ(Run("-ins belsk -dir 'my data-folder' -num 1001 -cod blank"), 0) << screen;
  EXPECT_TRUE(fs::exists(scratch.path() / "blank_001001.xys"));
}


// A pattern or log file that cannot be written (a full device, a full file system) ends the
// run with status 1 naming it.
TEST_F(Obtaris_Program, Files_That_Cannot_Be_Written_End_The_Run_With_Status_One) {
  namespace of = output_fault_test;
  const std::pair<const char*, const char*> cases[] = {
      {"belsk_001001.xys", " => Message Error:  Error writing the file: belsk_001001.xys!"},
      {"obtaris.log", " => Message Error:  Error writing the log file obtaris.log"},
  };
  for (const auto& [file, message] : cases) {
    SCOPED_TRACE(file);
    fs::remove_all(scratch.path());
    fs::create_directories(scratch.path());
    Copy_Example();
    if (!of::Link_To_Full_Device(scratch.path() / file)) GTEST_SKIP() << "no device node can be made here";
    EXPECT_EQ(Run("-ins belsk -dir data -num 1001 1006 -nor 100000 -cod belsk"), 1);
    EXPECT_TRUE(Shows(message)) << screen;
  }
  fs::remove_all(scratch.path());
  fs::create_directories(scratch.path());
  of::Small_File_System disk(scratch.path() / "small");
  if (!disk.Mounted()) return;
  fs::copy(fs::path(OBTARIS_EXAMPLES_DIR) / "data", scratch.path() / "data", fs::copy_options::recursive);
  disk.Fill();
  EXPECT_EQ(of::Run_In(scratch.path() / "small", OBTARIS_EXE, "-ins belsk -dir ../data -num 1001 1006 -nor 100000 -cod belsk",
                       scratch.path() / "small.txt"),
            1);
  EXPECT_NE(Read_Text(scratch.path() / "small.txt").find("Error writing"), std::string::npos)
      << Read_Text(scratch.path() / "small.txt");
}

// A pattern file that cannot be written keeps its earlier text, and so does the buffer file
// of the instruction, which would name it: the run fails saying both.
TEST_F(Obtaris_Program, A_Pattern_File_That_Cannot_Be_Written_Keeps_The_Buffer_File_That_Names_It) {
  namespace of = output_fault_test;
  Copy_Example();
  std::ofstream(scratch.path() / "belsk.buf") << "earlier\n";
  if (!of::Link_To_Full_Device(scratch.path() / "belsk_001004.xys")) GTEST_SKIP() << "no device node can be made here";
  EXPECT_EQ(Run("-fil run_belsk"), 1);
  EXPECT_TRUE(Shows(" => Message Error:  Error writing the file: belsk_001004.xys!")) << screen;
  EXPECT_TRUE(Shows(" => The buffer file belsk.buf is not written: the file belsk_001004.xys it lists could not be "
                    "written"))
      << screen;
  EXPECT_EQ(Read_Text(scratch.path() / "belsk.buf"), "earlier\n");
  EXPECT_TRUE(fs::exists(scratch.path() / "belsk_001005.xys")) << "the next files are written";
}
}  // namespace
