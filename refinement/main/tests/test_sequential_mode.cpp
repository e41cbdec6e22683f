// The sequential mode end to end: a series of three synthetic PbSO4 patterns whose cell
// drifts (tools/sequential_series/make_sequential_series.py) refined one after another with
// one control file, its screen report, log, copies and the .seq summary that shows the drift;
// a series with a gap; zero-padded names; the naming failure and command-line errors; and the
// number formats of the names.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "refinement/dims/run_fwd.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/main/sequential_mode.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

TEST(NumberFormat, DigitsOfTheNumber) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {{1, 1},        {9, 1},         {10, 2},       {99, 2},
                                                         {12345, 5},    {99999999, 8},  {100000000, 9}, {0, 9},
                                                         {-5, 9}};
  for (const auto& [n, digits] : cases) {
    const Number_Format_Type f = NUMBER_FORMAT(n);
    EXPECT_EQ(f.Digits, digits) << n;
    EXPECT_EQ(f.Format, "(a,i" + std::to_string(digits) + ")") << n;
  }
}

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Fixture(const std::string& name) { return Read(fs::path(ORVL_TEST_DATA) / "sequential" / name); }

class Sequential : public testing::Test {
 protected:
  ks::Run_Type& run = ks::test::Test_Run();
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ks2k_seq_" + std::to_string(::getpid()) + "_" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
  int Run(const std::string& args, const std::string& input = "") {
    Write("stdin.txt", input);
    const std::string cmd = "cd '" + dir_.string() + "' && '" KS2K_EXE "' " + args + " < stdin.txt > screen.txt 2>&1";
    const int status = std::system(cmd.c_str());
    screen_ = Read(dir_ / "screen.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  /// The control file and the patterns of the series under the names given.
  void Series(const std::vector<std::string>& names) {
    Write("abc.pcr", Fixture("series.pcr"));
    for (std::size_t k = 0; k < names.size(); ++k)
      if (!names[k].empty()) Write(names[k], Fixture("series_" + std::to_string(k + 1) + ".dat"));
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  fs::path dir_;
  std::string screen_;
};

/// The blocks of a .seq file: per block its data-file name and the refined value and
/// deviation of each parameter by name.
struct Seq_Block {
  std::string Data;
  double Volume = 0.0;
  std::vector<std::pair<std::string, std::pair<double, double>>> Parameters;
  double Value(const std::string& name) const {
    for (const auto& [n, v] : Parameters)
      if (n == name) return v.first;
    ADD_FAILURE() << "no parameter " << name;
    return 0.0;
  }
  double Sigma(const std::string& name) const {
    for (const auto& [n, v] : Parameters)
      if (n == name) return v.second;
    return 0.0;
  }
};

std::vector<Seq_Block> Seq_Blocks(const std::string& text) {
  std::vector<Seq_Block> blocks;
  std::istringstream in(text);
  std::string line;
  static const std::regex parameter(R"(^ *(\d+)(.{20})\s*(\S+)\s+(\S+)\s*$)");
  while (std::getline(in, line)) {
    if (line.rfind("NEW_REFINEMENT       ", 0) == 0) {
      blocks.push_back({});
      blocks.back().Data = line.substr(21);
      continue;
    }
    if (blocks.empty()) continue;
    std::smatch m;
    if (line.find("Unit_Cell_Volume:") != std::string::npos) {
      std::istringstream s(line.substr(line.find(':') + 1));
      s >> blocks.back().Volume;
    } else if (line.find(':') == std::string::npos && std::regex_match(line, m, parameter)) {
      std::string name = m[2];
      name = name.substr(name.find_first_not_of(' '));
      name = name.substr(0, name.find_last_not_of(' ') + 1);
      blocks.back().Parameters.push_back({name, {std::stod(m[3]), std::stod(m[4])}});
    }
  }
  return blocks;
}

TEST_F(Sequential, SeriesWithADriftingCellShowsTheDriftInTheSummary) {
  // The plain names run12.dat do not exist: the series is found under four digits.
  Series({"run0012.dat", "run0013.dat", "run0014.dat"});
  ASSERT_EQ(Run("seq abc run.dat 12 14 y n n n n n"), 0) << screen_;
  EXPECT_EQ(Count(screen_, " ## Kestrane processing run00"), 3) << screen_;
  for (const char* name : {"run0012.dat", "run0013.dat", "run0014.dat"})
    EXPECT_TRUE(std::regex_search(screen_, std::regex(std::string("\n      ## Kestrane processing ") + name +
                                                       " +: Chi2 = +[0-9.]+ *\n")))
        << name << "\n" << screen_;
  EXPECT_NE(screen_.find(" => Number of processed files:     3\n"), std::string::npos) << screen_;
  EXPECT_NE(screen_.find(" => Normal end...Details in abc.log file\n"), std::string::npos);
  EXPECT_EQ(screen_.find("Press <Enter>"), std::string::npos);  // the pause letter n
  // The log holds its banner, the series and one dashed line per run; the listings are gone,
  // the profile files survive under the names of the data files.
  const std::string log = Read(dir_ / "abc.log");
  EXPECT_NE(log.find("                       L O G   F I L E"), std::string::npos);
  EXPECT_NE(log.find(" => Analysis of data files of code: run\n    between  numbers   12 and   14\n"), std::string::npos)
      << log.substr(0, 2000);
  EXPECT_EQ(Count(log, "\n" + std::string(80, '-') + "\n"), 3);
  EXPECT_FALSE(fs::exists(dir_ / "abc.out"));
  EXPECT_FALSE(fs::exists(dir_ / "abc.sum"));
  for (const char* prf : {"run0012.prf", "run0013.prf", "run0014.prf"}) EXPECT_TRUE(fs::exists(dir_ / prf)) << prf;

  // The .seq summary: started by the first run (Rpa -3), appended by the next two.
  const std::string seq = Read(dir_ / "abc.seq");
  const std::vector<Seq_Block> blocks = Seq_Blocks(seq);
  ASSERT_EQ(blocks.size(), 3u) << seq;
  EXPECT_EQ(blocks[0].Data, "run0012");
  EXPECT_EQ(blocks[2].Data, "run0014");
  // The file counter: the files processed before each run.
  for (int k = 0; k < 3; ++k)
    EXPECT_NE(seq.find("\nPARVAL " + std::string(4, ' ') + std::to_string(k) + "      0.0000        0\n"), std::string::npos)
        << k;
  // The control file written back asks for appending from now on (Rpa -2).
  EXPECT_NE(Read(dir_ / "abc.pcr").find("!Mat Pcr NLI Rpa Sym Sho\n   0   1   0  -2   0   1\n"), std::string::npos);
  // The refined cell follows the true cells of the patterns.
  std::ifstream truth(fs::path(ORVL_TEST_DATA) / "sequential" / "series_cells.txt");
  std::string line;
  std::getline(truth, line);
  const char* names[3] = {"Cell_A_ph1_pat1", "Cell_B_ph1_pat1", "Cell_C_ph1_pat1"};
  for (int k = 0; k < 3; ++k) {
    std::getline(truth, line);
    std::istringstream s(line);
    for (const char* name : names) {
      double cell = 0.0;
      s >> cell;
      const double got = blocks[static_cast<std::size_t>(k)].Value(name);
      const double sigma = blocks[static_cast<std::size_t>(k)].Sigma(name);
      EXPECT_GT(sigma, 0.0) << name;
      EXPECT_NEAR(got, cell, std::max(4.0 * sigma, 2e-4)) << name << " pattern " << k + 1;
    }
  }
  for (const char* name : names) {
    EXPECT_GT(blocks[1].Value(name), blocks[0].Value(name)) << name;
    EXPECT_GT(blocks[2].Value(name), blocks[1].Value(name)) << name;
  }
  EXPECT_GT(blocks[1].Volume, blocks[0].Volume);
  EXPECT_GT(blocks[2].Volume, blocks[1].Volume);
}

TEST_F(Sequential, MissingNumberIsSkipped) {
  // The file after the gap holds the series' next pattern: the run on it starts near its
  // solution, as a run on the pattern two steps on does not (its refinement from so far then
  // wanders with the rounding of the sums, and with the number of threads).
  Series({"run12.dat", "run14.dat"});
  ASSERT_EQ(Run("seq abc run 12 14 n n n n n n"), 0) << screen_;
  EXPECT_EQ(Count(screen_, " ## Kestrane processing "), 2) << screen_;
  EXPECT_NE(screen_.find(" ## Kestrane processing run12.dat"), std::string::npos);
  EXPECT_NE(screen_.find(" ## Kestrane processing run14.dat"), std::string::npos);
  EXPECT_NE(screen_.find(" => Number of processed files:     2\n"), std::string::npos) << screen_;
  EXPECT_FALSE(fs::exists(dir_ / "run12.prf"));  // PRF not asked for
  EXPECT_EQ(Seq_Blocks(Read(dir_ / "abc.seq")).size(), 2u);
}

TEST_F(Sequential, MultiPatternSeriesTakesTheFilesTheControlFileNames) {
  // The control file written back after each run names the next file of the series s_1, s_2;
  // each block of the summary names the file its run refined.
  Series({"s_1.dat", "s_2.dat"});
  ASSERT_EQ(Run("seq abc s_ 1 2 n n n n n n multi_pattern"), 0) << screen_;
  EXPECT_NE(screen_.find("      ## Kestrane processing sequential multi_pattern file number:   1"), std::string::npos)
      << screen_;
  EXPECT_NE(screen_.find("      ## Kestrane processing sequential multi_pattern file number:   2"), std::string::npos);
  const std::vector<Seq_Block> blocks = Seq_Blocks(Read(dir_ / "abc.seq"));
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].Data, "s_1");
  EXPECT_EQ(blocks[1].Data, "s_2");
  EXPECT_GT(blocks[1].Value("Cell_A_ph1_pat1"), blocks[0].Value("Cell_A_ph1_pat1"));
}

TEST_F(Sequential, CodeTypedAtThePromptAsksForTheSeries) {
  // The data code left empty takes the control-file code: the series abc12.dat.
  Series({"abc12.dat"});
  ASSERT_EQ(Run("", "seq\nabc\n\n12\n12\ny\nn\nn\nn\n"), 0) << screen_;
  for (const char* prompt : {"  ==> Code of the starting *.pcr file (xx for xx.pcr): ",
                             "                               (<cr> =abc              ): ",
                             "  ==> Number of the     last *.dat file: ",
                             "  ==> Do you want to save DIS files of each phase (<cr>=n)?: "})
    EXPECT_NE(screen_.find(prompt), std::string::npos) << prompt << screen_;
  EXPECT_NE(screen_.find(" ## Kestrane processing abc12.dat"), std::string::npos) << screen_;
  EXPECT_NE(screen_.find(" => Number of processed files:     1\n"), std::string::npos);
  EXPECT_NE(screen_.find(" => Press <Enter> to close this session ...."), std::string::npos);
  EXPECT_TRUE(fs::exists(dir_ / "abc12.prf"));
}

TEST_F(Sequential, SeriesWithoutFilesOrWithABadCommandLineFails) {
  Series({});
  EXPECT_NE(Run("seq abc run 1 3 n n n n n n"), 0);
  EXPECT_NE(screen_.find(" => Abnormal end... Illegal format of names of data files! "), std::string::npos) << screen_;
  EXPECT_EQ(screen_.find(" ## Kestrane processing"), std::string::npos);
  for (const char* line : {"seq abc", "seq abc run", "seq abc run 12"}) {
    EXPECT_NE(Run(line), 0) << line;
    EXPECT_NE(screen_.find("  ==> Error in command line! cmd_line="), std::string::npos) << line << screen_;
  }
}

}  // namespace
}  // namespace ks
