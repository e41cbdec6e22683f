// The builder input file and the phase-file list: the pattern lines with their comments,
// the pattern count, the splitting of data-file names and the refusals.
#include "programs/tervaln/builder_input.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tv {
namespace {

namespace fs = std::filesystem;

// A folder on disk that lives as long as this object: the constructor makes it and the destructor
// deletes it with all its files, so paths returned by File are good only while the Scratch is in
// scope. A copy would delete the same folder when it goes, so keep one per test.
struct Scratch {
  fs::path dir;
  Scratch() {
    // The test's name keeps the folders of different tests apart. current_test_info() is null
    // outside a running test, so a Scratch has to be made inside a test body.
    dir = fs::temp_directory_path() / ("tv_input_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                       "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  ~Scratch() { fs::remove_all(dir); }
  // The temporary stream is destroyed at the end of its statement, which flushes and closes the
  // file before the path is handed back.
  std::string File(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
};

// Parses lines held in memory; "in.tvpcr" is only the name that the messages quote. The printed
// output is dropped, and `error` is not reset here, so pass a fresh one when an earlier call may
// have set it.
Builder_Input_Type Read(const std::vector<std::string>& lines, Builder_Error_Type& error) {
  Builder_Input_Type input;
  std::ostringstream out;
  Read_Builder_Input_Lines("in.tvpcr", lines, input, out, error);
  return input;
}

TEST(Builder_Input, Two_Patterns_As_The_Toolbar_Writes_Them) {
  Scratch s;
  // The file has to exist, because a resolution line that names a missing IRF file is refused.
  const std::string irf = s.File("inst.irf", "irf\n");
  Builder_Error_Type e;
  const auto in = Read({"nacl.cif", "NPATT  2", "!                        IRF-Type    JobType",
                        "IRF_FILE: " + irf + " 4 0", "", "!                        Instrm     Integ. Int.",
                        "  DAT_FILE: scan.xrdml 13 0", "# comment", "IRF_FILE: 0 1", "DAT_FILE: hkl.int 10 1"},
                       e);
  ASSERT_FALSE(e.Flag) << e.Text;
  EXPECT_EQ(in.Kind, Phase_Source_Kind::Structure_File);
  ASSERT_EQ(in.Phase_Files, std::vector<std::string>{"nacl.cif"});
  // ASSERT rather than EXPECT: with fewer patterns the indexing below would run past the end of
  // the vector.
  ASSERT_EQ(in.Patterns.size(), 2u);
  EXPECT_EQ(in.Patterns[0].Irf_File, irf);
  EXPECT_EQ(in.Patterns[0].Res, 4);
  EXPECT_EQ(in.Patterns[0].Job, 0);
  EXPECT_EQ(in.Patterns[0].Data_File, "scan");
  EXPECT_EQ(in.Patterns[0].Data_File_Ext, ".xrdml");
  EXPECT_EQ(in.Patterns[0].Ins, 13);
  EXPECT_FALSE(in.Patterns[0].Int);
  // "IRF_FILE: 0 1" has no name before its two numbers, so the name stays empty and the numbers
  // still land in Res and Job.
  EXPECT_EQ(in.Patterns[1].Irf_File, "");
  EXPECT_EQ(in.Patterns[1].Res, 0);
  EXPECT_EQ(in.Patterns[1].Job, 1);
  EXPECT_EQ(in.Patterns[1].Data_File, "hkl");
  EXPECT_EQ(in.Patterns[1].Data_File_Ext, ".int");
  EXPECT_EQ(in.Patterns[1].Ins, 10);
  EXPECT_TRUE(in.Patterns[1].Int);
}

TEST(Builder_Input, Pattern_Count_Follows_The_Resolution_Lines) {
  Builder_Error_Type e;
  auto in = Read({"a.qkd", "NPATT 1", "IRF_FILE: 0 0", "DAT_FILE: a.dat 0 0", "IRF_FILE: 0 1", "IRF_FILE: 0 1"}, e);
  ASSERT_FALSE(e.Flag) << e.Text;
  // NPATT is an upper bound: with 1 declared, the second and third resolution lines add no pattern
  // and raise no error.
  EXPECT_EQ(in.Patterns.size(), 1u);
  in = Read({"a.qkd", "NPATT 3", "IRF_FILE: 0 0", "DAT_FILE: a.dat 0 0"}, e);
  // The count also shrinks to what is present: 3 declared, one resolution line, one pattern.
  EXPECT_EQ(in.Patterns.size(), 1u);
  in = Read({"a.qkd", "NPATT 3"}, e);
  ASSERT_FALSE(e.Flag) << e.Text;
  // Even with no resolution line at all, one pattern is left, not zero.
  EXPECT_EQ(in.Patterns.size(), 1u);
  // Two resolution lines in a row: the second is dropped where a data line is expected, and
  // the data line after it is ignored too.
  in = Read({"a.qkd", "NPATT 2", "IRF_FILE: 0 0", "IRF_FILE: 0 1", "DAT_FILE: b.dat 0 0"}, e);
  ASSERT_FALSE(e.Flag) << e.Text;
  ASSERT_EQ(in.Patterns.size(), 1u);
  EXPECT_EQ(in.Patterns[0].Job, 0);
  EXPECT_EQ(in.Patterns[0].Data_File, "");
}

// Splitting of the name in a data line, and what may surround the two numbers: "0,0" is read like
// "0 0", and the extra "9 9" after "1 0" is ignored.
TEST(Builder_Input, Data_File_Names) {
  Builder_Error_Type e;
  const auto in = Read({"a.cif", "NPATT 3", "IRF_FILE: 0 0", "DAT_FILE: runs.d/scan 0 0", "IRF_FILE: 0 0",
                        "DAT_FILE: scan.abcdefgh 0,0", "IRF_FILE: 0 0", "DAT_FILE: x.dat 1 0 9 9"},
                       e);
  ASSERT_FALSE(e.Flag) << e.Text;
  ASSERT_EQ(in.Patterns.size(), 3u);
  // The dot belongs to the folder "runs.d", not to the last part of the path, so nothing is split
  // off.
  EXPECT_EQ(in.Patterns[0].Data_File, "runs.d/scan");
  EXPECT_EQ(in.Patterns[0].Data_File_Ext, "");
  EXPECT_EQ(in.Patterns[1].Data_File, "scan");
  // The extension is cut to the dot and five characters: ".abcdefgh" becomes ".abcde", without an
  // error.
  EXPECT_EQ(in.Patterns[1].Data_File_Ext, ".abcde");
  EXPECT_EQ(in.Patterns[2].Data_File, "x");
  EXPECT_EQ(in.Patterns[2].Ins, 1);
}

TEST(Builder_Input, Refusals) {
  struct Case {
    std::vector<std::string> lines;
    const char* text;
  };
  const Case cases[] = {
      {{}, "The builder input file in.tvpcr is empty"},
      {{"a.cif"}, "The builder input file in.tvpcr ends after line 1: the NPATT line is lacking"},
      {{"a.xyz", "NPATT 1"}, "Unknown kind of phase source: a.xyz (line 1 of in.tvpcr)"},
      {{"phases", "NPATT 1"}, "Unknown kind of phase source: phases (line 1 of in.tvpcr)"},
      {{"a.cif", "npatt 1"}, "Error in the second line, the keyword NPATT is lacking!"},
      {{"a.cif", "NPATT x"}, "Unreadable number of patterns after NPATT (line 2 of in.tvpcr)"},
      {{"a.cif", "NPATT"}, "Unreadable number of patterns after NPATT (line 2 of in.tvpcr)"},
      {{"a.cif", "NPATT 0"}, "Unreadable number of patterns after NPATT (line 2 of in.tvpcr)"},
      {{"a.cif", "NPATT 8"}, "The builder builds at most 7 patterns, NPATT declares 8 (line 2 of in.tvpcr)"},
      {{"a.cif", "NPATT 1", "! c", "DAT_FILE: a.dat 0 0"}, "A data line before any resolution line (line 4 of in.tvpcr)"},
      {{"a.cif", "NPATT 1", "IRF-FILE: 0 1", "DAT_FILE: a.dat 0 0"},
       "A data line before any resolution line (line 4 of in.tvpcr)"},
      {{"a.cif", "NPATT 2", "IRF_FILE: x"}, "Error reading Res and Job for pattern #  1"},
      {{"a.cif", "NPATT 2", "IRF_FILE: 4"}, "Error reading Res and Job for pattern #  1"},
      {{"a.cif", "NPATT 2", "IRF_FILE: 0 0", "DAT_FILE: a.dat 1"}, "Error reading Instrm and Int for pattern #  1"},
      {{"a.cif", "NPATT 2", "IRF_FILE: /no/such.irf 4 0"}, "Error: The IRF-file: /no/such.irf does not exist!"},
      {{"a.cif", "NPATT 2", "IRF_FILE: 0 0", "DAT_FILE: a.dat 0 0", "IRF_FILE: 0 0", "DAT_FILE: 0 0"},
       "Pattern #  2 has no data file: calculated and measured patterns cannot be mixed (line 5 of in.tvpcr)"},
  };
  for (const auto& c : cases) {
    // A new error for each case, so that a flag left by one case cannot make the next one pass.
    Builder_Error_Type e;
    Read(c.lines, e);
    EXPECT_TRUE(e.Flag) << c.text;
    // The whole text is compared, so a change of wording, spacing or line number in a message has
    // to be made in the table too.
    EXPECT_EQ(e.Text, c.text);
  }
  Builder_Error_Type e;
  Builder_Input_Type in;
  std::ostringstream out;
  // This entry point opens the file itself, so it is the one that can report a failed opening; its
  // message starts with a blank.
  READ_BUILDER_INPUT("/no/such/input.tvpcr", in, out, e);
  EXPECT_EQ(e.Text, " Error opening the file: /no/such/input.tvpcr");
}

TEST(Phase_List, Names_Up_To_Sixteen_And_Missing_Files) {
  Scratch s;
  const std::string cif = s.File("a.cif", "data_a\n");
  std::string text;
  // One existing file named 17 times: repeats are kept as separate phases, and the seventeenth is
  // dropped without an error.
  for (int i = 0; i < 17; ++i) text += cif + "\n";
  std::vector<std::string> names;
  std::ostringstream out;
  Builder_Error_Type e;
  READ_PHASE_LIST(s.File("many.buf", text), names, out, e);
  ASSERT_FALSE(e.Flag) << e.Text;
  EXPECT_EQ(names.size(), 16u);
  EXPECT_NE(out.str().find(" => Phase #  1  file: " + cif + "\n"), std::string::npos);
  EXPECT_NE(out.str().find(" => TOTAL number of phases:  16\n"), std::string::npos);

  // Empties the stream, since the exact comparison below would otherwise also see the output of
  // the first list.
  out.str("");
  READ_PHASE_LIST(s.File("empty.buf", ""), names, out, e);
  ASSERT_FALSE(e.Flag) << e.Text;
  // `names` still held 16 entries before this call, so this also shows that the reader clears the
  // list it is given.
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(out.str(), " => TOTAL number of phases:   0\n");

  READ_PHASE_LIST(s.File("blank.buf", cif + "\n\n"), names, out, e);
  EXPECT_TRUE(e.Flag);
  // The blank second line is taken as a phase whose file name is empty, not skipped; hence the gap
  // in the message.
  EXPECT_EQ(e.Text, " The file:   does not exist!");

  // `e` still carries the error of the blank line, so the last check needs its own.
  Builder_Error_Type e2;
  // Lines ending in CR LF have to work: a name that kept its carriage return would be the path of
  // a file that does not exist.
  READ_PHASE_LIST(s.File("crlf.buf", cif + "\r\n"), names, out, e2);
  EXPECT_FALSE(e2.Flag) << e2.Text;
}

}  // namespace
}  // namespace tv
