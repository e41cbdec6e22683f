// Tests of the front's .red reader and writer: files loaded and saved by the front read in
// sorvane's own reader to the same run settings and twin law; a load, save and load round
// trip keeps every line; the reader's edge cases and refusals name the file and line; the
// writer's layouts; a failed save keeps the former file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/headless.hpp"
#include "library/text/tests/damaged_numbers_support.hpp"
#include "library/text/fixed_text.hpp"
#include "kit/system.hpp"
#include "programs/sorvane/sorvane.hpp"
#include "programs/wsorvane/wsorvane.hpp"

namespace {

namespace fs = std::filesystem;
using wsorvane::Red_Instructions_Type;

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

std::string Read_All(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Red_Instructions_Type Load(const std::vector<std::string>& lines, std::string* message = nullptr) {
  Red_Instructions_Type red;
  std::string m;
  const bool ok = wsorvane::Read_Red_Lines(lines, "t.red", red, m);
  if (message) *message = m;
  else EXPECT_TRUE(ok) << m;
  return red;
}

sorvane::Sorvane_Run_Type Console_Read(const std::vector<std::string>& lines) {
  sorvane::Sorvane_Run_Type run;
  std::ostringstream screen;
  run.Screen = &screen;
  sorvane::Read_Instructions(run, lines, "t.red");
  return run;
}

/// The run settings and twin law of two readings agree, numbers to the 4 decimals of the
/// front's layouts.
void Expect_Same_Run(const sorvane::Sorvane_Run_Type& a, const sorvane::Sorvane_Run_Type& b, const std::string& what) {
  SCOPED_TRACE(what);
  const auto near = [](float x, float y) { return std::abs(x - y) <= 5e-5f * std::max(1.0f, std::abs(x)); };
  const auto& s = a.Settings;
  const auto& t = b.Settings;
  EXPECT_EQ(s.Title, t.Title);
  EXPECT_EQ(s.Reflection_File, t.Reflection_File);
  EXPECT_EQ(s.Output_Code, t.Output_Code);
  EXPECT_EQ(s.Kvec_Given, t.Kvec_Given);
  EXPECT_EQ(s.Trans_Given, t.Trans_Given);
  EXPECT_EQ(s.Scale_Given, t.Scale_Given);
  EXPECT_EQ(s.Stati, t.Stati);
  EXPECT_EQ(s.Spgr_Given, t.Spgr_Given);
  EXPECT_EQ(s.Spgr, t.Spgr);
  EXPECT_EQ(s.Epsil_Given, t.Epsil_Given);
  EXPECT_EQ(s.Friedel_Law, t.Friedel_Law);
  EXPECT_EQ(s.Cell_Given, t.Cell_Given);
  EXPECT_EQ(s.Wave_Given, t.Wave_Given);
  EXPECT_EQ(s.Hkl_T, t.Hkl_T);
  EXPECT_EQ(s.Warn_Given, t.Warn_Given);
  EXPECT_EQ(s.Powde, t.Powde);
  EXPECT_EQ(s.Twin_Given, t.Twin_Given);
  EXPECT_EQ(s.Domai, t.Domai);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(near(s.Kvec[i], t.Kvec[i]));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_TRUE(near(s.Trans[i][j], t.Trans[i][j]));
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(near(s.Cell_Parameters[i], t.Cell_Parameters[i])) << i;
  EXPECT_TRUE(near(s.Scale, t.Scale));
  EXPECT_TRUE(near(s.Epsil, t.Epsil));
  EXPECT_TRUE(near(s.Wave, t.Wave));
  EXPECT_TRUE(near(s.Warn, t.Warn));
  const auto& x = a.Twin_Block;
  const auto& y = b.Twin_Block;
  EXPECT_EQ(x.Name, y.Name);
  EXPECT_EQ(x.Type, y.Type);
  EXPECT_EQ(orvl::Trim_Text(x.Instrument), orvl::Trim_Text(y.Instrument));
  EXPECT_EQ(x.Domain_Group, y.Domain_Group);
  EXPECT_EQ(x.Trf_Given, y.Trf_Given);
  EXPECT_EQ(x.Ub_Given, y.Ub_Given);
  EXPECT_EQ(x.Spg_Given, y.Spg_Given);
  EXPECT_EQ(x.Complete, y.Complete);
  ASSERT_EQ(x.N_Domains, y.N_Domains);
  EXPECT_TRUE(near(x.Lambda, y.Lambda));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_TRUE(near(x.Transformation[i][j], y.Transformation[i][j]));
      EXPECT_TRUE(near(x.UB[i][j], y.UB[i][j]));
    }
  for (int d = 0; d < x.N_Domains; ++d) {
    EXPECT_TRUE(near(x.Angle[d], y.Angle[d])) << d;
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(near(x.Axis[d][i], y.Axis[d][i])) << d;
      for (int j = 0; j < 3; ++j) {
        EXPECT_TRUE(near(x.Domain_Matrix[d][i][j], y.Domain_Matrix[d][i][j])) << d;
        EXPECT_TRUE(near(x.Rotation[d][i][j], y.Rotation[d][i][j])) << d;
      }
    }
  }
}

/// Instruction files as sorvane's tests and example write them, each in the front's order
/// (title, reflection file and output code first).
std::vector<std::pair<std::string, std::string>> Red_Files() {
  return {
      {"example", Read_All(fs::path(SORVANE_EXAMPLES_DIR) / "pyrite.red")},
      {"every keyword",
       "TITLE every keyword\nINPFIL data/ybco.hkl\nOUTFIL ybco\nCELL 3.82 3.89 11.68 90 90 90\nSPGR P m m m\n"
       "WAVE 0.8\nHKL_T 4\nTRANSF 0 1 0 1 0 0 0 0 -1\nNFRDL\nSCALE 12000\nPOWDER\nEPSIL 0.02\nSTATI\nWARN 0.4\n"
       "KVEC 0 0 0.5\nDOMAIN\n"},
      {"twin of two matrices",
       "TITLE twins\nINPFIL t.hkl\nOUTFIL t\nCELL 5 5 5 90 90 90\nWAVE 0.9\nSPGR F m -3 m\nHKL_T 1\nTWIN\n"
       "TWIN_nam Spinel law\nTWIN_typ 1\nTWIN_trf 1 0 0 0 1 0 0 0 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\n"
       "TWIN_mat -0.3333 0.6667 0.6667 0.6667 -0.3333 0.6667 0.6667 0.6667 -0.3333\n"
       "TWIN_ubm 0.1 0 0 0 0.1 0 0 0 0.1\nTWIN_mac D19\nTWIN_spg F m -3 m\nTWIN_end\nSCALE 2.0\n"},
      {"type 4 with rotations",
       "TITLE rot\nINPFIL r.hkl\nOUTFIL r\nCELL 5 5 5 90 90 90\nWAVE 1.0\nHKL_T 1\nTWIN\nTWIN_nam rotations\n"
       "TWIN_typ 4\nTWIN_rot 0 0 1 90\nTWIN_rot 1 1 1 120\nTWIN_mat 0 1 0 1 0 0 0 0 -1\nTWIN_mac D9\nTWIN_end\n"},
      {"open twin block",
       "TITLE open\nINPFIL o.hkl\nOUTFIL o\nHKL_T 3\nTWIN\nTWIN_typ 2\nTWIN_mat 1 0 0 0 1 0 0 0 1\n"},
  };
}

// Each file, loaded and saved by the front, reads in sorvane to the same settings; loaded
// and saved again, it is the same file line for line.
TEST(Red_File, SavedFilesReadInSorvaneToTheSameSettings) {
  for (const auto& [what, text] : Red_Files()) {
    const std::vector<std::string> original = Split(text);
    std::string code = Load(original).Output_Name;
    const std::vector<std::string> saved = wsorvane::Red_Lines(Load(original), code);
    Expect_Same_Run(Console_Read(original), Console_Read(saved), what);
    EXPECT_EQ(wsorvane::Red_Lines(Load(saved), code), saved) << what;
  }
}

// Every number of each file, damaged ("0.5x", "0.9.5", "abc"), is refused naming the file
// and the line, never read as the default or the value of the line before.
TEST(Red_File, EveryNumberIsReadWholeOrTheFileIsRefusedAtItsLine) {
  int readings = 0;
  for (const auto& [what, text] : Red_Files()) {
    SCOPED_TRACE(what);
    readings += damaged_numbers_test::Expect_Every_Number_Read_Whole("t.red", text, "^(INPFIL|OUTFIL|TWIN_nam|TWIN_mac|TWIN_spg)", 0,
                                                                     [](const std::string& t) {
      Red_Instructions_Type red;
      damaged_numbers_test::Reading_Type r;
      r.Refused = !wsorvane::Read_Red_Lines(Split(t), "t.red", red, r.Message);
      for (const std::string& line : wsorvane::Red_Lines(red, "code")) r.Result += line + "\n";
      return r;
    });
  }
  EXPECT_GT(readings, 100);
}

// What sorvane's console reading of the type-4 block gives: the kept rotation domains too.
TEST(Red_File, TypeFourAndRotationsSurviveASave) {
  const Red_Instructions_Type red = Load(Split(Red_Files()[3].second));
  EXPECT_TRUE(red.Twin_Given);
  EXPECT_EQ(red.Twin_Type, 4);
  ASSERT_EQ(red.N_Domains, 3);
  EXPECT_TRUE(red.Domains[0].Rotation);
  EXPECT_FLOAT_EQ(red.Domains[1].Angle, 120.0f);
  EXPECT_FALSE(red.Domains[2].Rotation);
  const auto run = Console_Read(wsorvane::Red_Lines(red, "r"));
  EXPECT_EQ(run.Twin_Block.N_Domains, 4);  // type 4 counts its own domain first
  EXPECT_FLOAT_EQ(run.Twin_Block.Angle[1], 90.0f);
  EXPECT_FLOAT_EQ(run.Twin_Block.Rotation[1][0][1], -1.0f);  // 90 degrees about z
}

TEST(Red_File, StatiAndWarnAreKept) {
  const std::vector<std::string> saved = wsorvane::Red_Lines(Load(Split(Red_Files()[1].second)), "ybco");
  EXPECT_EQ(saved, (std::vector<std::string>{
                       "TITLE every keyword", "INPFIL data/ybco.hkl", "OUTFIL ybco",
                       "CELL     3.820000    3.890000   11.680000     90.0000     90.0000     90.0000", "SPGR P m m m",
                       "WAVE      0.80000", "HKL_T    4",
                       "TRANSF       0.0000      1.0000      0.0000      1.0000      0.0000      0.0000      0.0000   "
                       "   0.0000     -1.0000",
                       "NFRDL ", "SCALE   0.1200E+05", "POWDER ", "EPSIL       0.0200", "STATI ",
                       "WARN       0.4000", "KVEC       0.0000      0.0000      0.5000", "DOMAIN "}));
}

// The reader's cases: a table of lines and what the record holds after them.
TEST(Red_File, ReaderCases) {
  struct Case {
    std::vector<std::string> lines;
    std::function<void(const Red_Instructions_Type&)> check;
  };
  const Case cases[] = {
      {{"   kvec 0 0 0.5"}, [](const auto& r) { EXPECT_TRUE(r.Kvec_Given); EXPECT_FLOAT_EQ(r.Kvec[2], 0.5f); }},
      {{"INPFIL   data\\ybco.hkl"}, [](const auto& r) { EXPECT_EQ(r.Reflection_File, "data\\ybco.hkl"); }},
      {{"INPFIL my data file.hkl"}, [](const auto& r) { EXPECT_EQ(r.Reflection_File, "my data file.hkl"); }},
      {{"INPFIL"}, [](const auto& r) { EXPECT_EQ(r.Reflection_File, ""); }},
      {{"CELLS 1 2 3 90 90 90", "TWINS"}, [](const auto& r) { EXPECT_FALSE(r.Cell_Given); EXPECT_FALSE(r.Twin_Given); }},
      {{"# CELL 1 2 3 90 90 90", "! WAVE 2"}, [](const auto& r) { EXPECT_FALSE(r.Wave_Given); }},
      {{"WAVE 0.8", "WAVE 1.2"}, [](const auto& r) { EXPECT_FLOAT_EQ(r.Wave, 1.2f); }},
      {{"SPGR   P 21/c"}, [](const auto& r) { EXPECT_EQ(r.Space_Group, "P 21/c"); }},
      {{"NFRDL", "POWDER", "DOMAIN", "STATI", "WARN 0.3"},
       [](const auto& r) {
         EXPECT_FALSE(r.Friedel_Law);
         EXPECT_TRUE(r.Powder_Output && r.Average_K_Domains && r.Stati && r.Warn_Given);
         EXPECT_FLOAT_EQ(r.Warn, 0.3f);
       }},
      {{"TWIN", "twin_nam lower", "TWIN_nam X", "TWIN_nam  X", "# skipped", "TWIN_mac D19 ! comment", "TWIN_spg    P -1", "TWIN_end",
        "WAVE 2"},
       [](const auto& r) {
         EXPECT_TRUE(r.Twin_Given);
         EXPECT_EQ(r.Twin_Name, " X");  // the blank after the item name is the writer's
         EXPECT_EQ(r.Diffractometer, "D19");
         EXPECT_EQ(r.Twin_Space_Group, "P -1");
         EXPECT_FLOAT_EQ(r.Wave, 2.0f);
       }},
      {{"TWIN", "TWIN_typ 3", "WAVE 2"}, [](const auto& r) { EXPECT_TRUE(r.Twin_Given); EXPECT_FALSE(r.Wave_Given); }},
      {{"TITLE   Pyrite ", "OUTFIL x.y"}, [](const auto& r) { EXPECT_EQ(r.Title, "Pyrite"); EXPECT_EQ(r.Output_Name, "x.y"); }},
      {{"CELL 5,5,5,90,90,120\r"}, [](const auto& r) { EXPECT_FLOAT_EQ(r.Cell[5], 120.0f); }},
      // Free form as sorvane reads it: repeat counts, signed exponents, a "/" that ends the values.
      {{"TRANSF 1 3*0 1 3*0 1"},
       [](const auto& r) { EXPECT_FLOAT_EQ(r.Trans[4], 1.0f); EXPECT_FLOAT_EQ(r.Trans[7], 0.0f); EXPECT_FLOAT_EQ(r.Trans[8], 1.0f); }},
      {{"SCALE 1.2e+4", "WAVE 0.8", "WAVE 1.5D0"}, [](const auto& r) { EXPECT_FLOAT_EQ(r.Scale, 12000.0f); EXPECT_FLOAT_EQ(r.Wave, 1.5f); }},
      {{"CELL 5 6 7 90 / x"}, [](const auto& r) { EXPECT_FLOAT_EQ(r.Cell[3], 90.0f); EXPECT_FLOAT_EQ(r.Cell[4], 0.0f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.front());
    c.check(Load(c.lines));
  }
}

// Lines the reader refuses: the message names the file and line, and what came before stays.
TEST(Red_File, RefusalsNameTheFileAndLine) {
  std::vector<std::string> many = {"WAVE 1.5", "TWIN", "TWIN_typ 1"};
  for (int i = 0; i < 25; ++i) many.push_back("TWIN_mat 1 0 0 0 1 0 0 0 1");
  std::vector<std::string> many4 = {"WAVE 1.5", "TWIN", "TWIN_typ 4"};
  for (int i = 0; i < 24; ++i) many4.push_back("TWIN_rot 0 0 1 90");
  const struct {
    std::vector<std::string> lines;
    std::string message;
  } cases[] = {
      {{"WAVE 1.5", "KVEC 0 a 0.5", "CELL 1 1 1 90 90 90"}, "Error reading the propagation vector! (t.red, line 2)"},
      {{"WAVE 1.5", "TWIN", "TWIN_typ 0"}, "Illegal TWIN_typ: It should be 1,2,3 or 4! (t.red, line 3)"},
      {{"WAVE 1.5", "TWIN", "TWIN_typ x"}, "Error reading the TWIN law file, item: TWIN_typ (t.red, line 3)"},
      {{"WAVE 1.5", "TWIN", "TWIN_mat 1 0 0"}, "Error reading the TWIN law file, item: TWIN_mat (t.red, line 3)"},
      {{"WAVE 1.5", "TWIN", "TWIN_rot 0 0 z 1"}, "Error reading the TWIN law file, item: TWIN_rot (t.red, line 3)"},
      {{"WAVE 1.5", "TWIN", "TWIN_ubm 1"}, "Error reading the TWIN law file, item: TWIN_ubm (t.red, line 3)"},
      {{"WAVE 1.5", "TWIN", "TWIN_trf"}, "Error reading the TWIN law file, item: TWIN_trf (t.red, line 3)"},
      {many, "More than 24 twin domains: the line TWIN_mat is refused! (t.red, line 28)"},
      {many4, "More than 24 twin domains: the line TWIN_rot is refused! (t.red, line 27)"},
      {{"WAVE 1.5", "HKL_T 11"}, "Illegal HKL_T: It should be 0 to 10! (t.red, line 2)"},
      {{"WAVE 1.5", "CELL 5 5 nan 90 90 90"}, "Error reading the item CELL: nan is not a finite number (t.red, line 2)"},
      {{"WAVE 1.5", "CELL 5 5 1e39 90 90 90"}, "Error reading the item CELL: 1e39 is not a finite number (t.red, line 2)"},
      {{"WAVE 1.5", "CELL 5 5 5.x 90 90 90"}, "CELL 5.x is not a number at line 2 of t.red"},
      // Fewer numbers than the item takes (a line cut short), refused as sorvane refuses them.
      {{"WAVE 1.5", "CELL 5.417 5.417"}, "Error reading the values of keyword CELL (t.red, line 2)"},
      {{"WAVE 1.5", "TRANSF 1 2 3 4 5 6"}, "Error reading the values of keyword TRANS (t.red, line 2)"},
      {{"WAVE 1.5", "TWIN", "TWIN_typ 322222222222215"}, "Error reading the TWIN law file, item: TWIN_typ (t.red, line 3)"},
  };
  for (const auto& c : cases) {
    std::string message;
    const Red_Instructions_Type red = Load(c.lines, &message);
    EXPECT_EQ(message, c.message);
    EXPECT_FLOAT_EQ(red.Wave, 1.5f) << c.message;  // what was read before stays
    EXPECT_FALSE(red.Cell_Given);
    EXPECT_FALSE(red.Twin_Given);
    EXPECT_LE(red.N_Domains, wsorvane::Max_Twin_Domains);
  }
}

TEST(Red_File, WriterLayouts) {
  Red_Instructions_Type red;
  EXPECT_EQ(wsorvane::Red_Lines(red, "ybco"), (std::vector<std::string>{"TITLE ", "INPFIL ", "OUTFIL ybco", "HKL_T    0"}));
  red.Scale_Given = true;
  red.Scale = 1.0f;
  red.Twin_Given = true;
  red.Twin_Type = 2;
  EXPECT_EQ(wsorvane::Red_Lines(red, "y"), (std::vector<std::string>{"TITLE ", "INPFIL ", "OUTFIL y", "HKL_T    0",
                                                                     "SCALE    1.000    ", "TWIN ", "TWIN_nam ",
                                                                     "TWIN_typ    2", "TWIN_mac ", "TWIN_end "}));
  red.Cell_Given = true;
  red.Cell = {123456.0f, 1, 1, 90, 90, 90};
  EXPECT_EQ(wsorvane::Red_Lines(red, "y")[3], "CELL ************    1.000000    1.000000     90.0000     90.0000     90.0000");
}

class Red_Disk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("wsorvane_red_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    kit::Start_Kit(kit::Headless_Backend({"answer ok", "answer ok", "answer ok"}, "red.script"), {"wsorvane"});
  }
  void TearDown() override {
    if (kit::Kit_Started()) kit::Close_Kit();
    ::chmod(dir_.c_str(), 0700);
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

// A save that cannot be written says so, keeps the former file and lets the program go on;
// missing files are named.
TEST_F(Red_Disk, FailuresKeepTheFormerFileAndTheProgram) {
  wsorvane::Front_State_Type s;
  s.Work_Directory = dir_.string() + "/";
  s.Instruction_File = "keep.red";
  s.Code = "keep";
  // A folder in place of the file: nothing can replace it, and it stays as it was.
  fs::create_directories(dir_ / "keep.red" / "inside");
  wsorvane::Write_Red_File(s);
  EXPECT_EQ(s.Front_Status, wsorvane::Status_Input_Error);
  EXPECT_TRUE(fs::is_directory(dir_ / "keep.red" / "inside"));
  s.Front_Status = 0;
  s.Instruction_File = "none.red";
  wsorvane::Read_Red_File(s);
  EXPECT_EQ(s.Front_Status, wsorvane::Status_End);
  const auto& rec = kit::Headless_Record();
  std::string all;
  for (const auto& l : rec) all += l + "\n";
  // The box of the failed save names the file and the writer's reason.
  EXPECT_NE(all.find("Error Message|The instruction file " + (dir_ / "keep.red").string() + " cannot be saved:\n"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("keep.red (Is a directory)"), std::string::npos) << all;
  // Named with its folder, which is not the working one.
  EXPECT_NE(all.find("Cannot Found the Input Sorvane File! (" + (dir_ / "none.red").string() + ")"), std::string::npos)
      << all;
}

}  // namespace
