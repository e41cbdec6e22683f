// The program end to end: the bundled example against cctbx's merge of the same data, the
// .int file read back, and the refusals of the command line and of missing files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "library/reflections/hkl_utilities.hpp"
#include "library/text/tests/output_fault_support.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a missing output shows up as text not
// found.
std::string Read_File(const fs::path& p) {
  std::ifstream f(p);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// A newline at the end of the text adds no empty line, so the number of lines is the number of
// records.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Runs the built program in a directory of its own that holds a copy of the bundled example, and
// removes it afterwards. Tests write their input files into dir, call Run, and then read the
// outputs and screen.txt from there.
class Sorvane_Program : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    // Process number and test name together keep tests that run at the same time out of each
    // other's files.
    dir = fs::temp_directory_path() / ("sorvane_program_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* f : {"pyrite.red", "pyrite.hkl"}) fs::copy_file(fs::path(SORVANE_EXAMPLES_DIR) / f, dir / f);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Returns the exit status of the program, or -1 when the command did not end by an exit. A
  // program that hangs is stopped after 60 seconds, and its status is then that of timeout.
  // Standard output and error both go to screen.txt, which the next call overwrites.
  int Run(const std::string& args, const std::string& input = "") {
    // Written even when there is no input, so a program that asks a question meets the end of the
    // file instead of waiting. The temporary stream is closed at the end of this statement, before
    // the shell opens the file.
    std::ofstream(dir / "stdin.txt") << input;
    const std::string cmd = "cd '" + dir.string() + "' && timeout 60 '" SORVANE_EXE "' " + args +
                            " < stdin.txt > screen.txt 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// The merge results of the reference file: agreement factors in percent, the number of
// observations, the absent indices and the merged reflections.
struct Reference {
  double r_int = 0, r_weighted = 0;
  int observations = 0;
  std::vector<orvl::Hkl_Vector> absent;
  struct Merged {
    orvl::Hkl_Vector h;
    double mean, sigma;
  };
  std::vector<Merged> merged;
};

// Reads lines that start with a key word; lines with other keys are passed over. A missing file
// leaves the lists empty, which the caller has to check.
Reference Read_Reference() {
  Reference r;
  std::ifstream f(std::string(ORVL_TEST_DATA) + "/pyrite_reference.txt");
  for (std::string line; std::getline(f, line);) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "r_int") in >> r.r_int;
    if (key == "r_weighted") in >> r.r_weighted;
    if (key == "observations") in >> r.observations;
    if (key == "absent") {
      orvl::Hkl_Vector h;
      in >> h[0] >> h[1] >> h[2];
      r.absent.push_back(h);
    }
    if (key == "merged") {
      Reference::Merged m;
      in >> m.h[0] >> m.h[1] >> m.h[2] >> m.mean >> m.sigma;
      r.merged.push_back(m);
    }
  }
  return r;
}

// Reads the number in the 12 characters behind a label on the screen. The label must reach up to
// the number's field, blanks and colon included. A missing label gives -1, which no count or
// percentage expected here can equal.
double Figure(const std::string& screen, const std::string& label) {
  const auto at = screen.find(label);
  if (at == std::string::npos) return -1.0;
  return std::stod(screen.substr(at + label.size(), 12));
}

TEST_F(Sorvane_Program, Example_Reproduces_The_Cctbx_Merge) {
  // Given without its extension. The program ends by waiting for a key, and the empty input
  // answers that.
  ASSERT_EQ(Run("pyrite"), 0) << Read_File(dir / "screen.txt");
  const Reference ref = Read_Reference();
  // Without this, an unreadable reference would be compared as a list of zero reflections.
  ASSERT_FALSE(ref.merged.empty());
  const std::string screen = Read_File(dir / "screen.txt");
  EXPECT_NE(screen.find("  => Press <cr> to finish ...."), std::string::npos);
  // The margin of 0.006 covers a percentage printed with two decimals, which can be off by 0.005.
  EXPECT_NEAR(Figure(screen, " => R-internal for equivalent reflections (%): "), ref.r_int, 0.006);
  EXPECT_NEAR(Figure(screen, " => R-weighted for equivalent reflections (%): "), ref.r_weighted, 0.006);
  EXPECT_EQ(Figure(screen, " => Number of reflections read               : "), ref.observations);
  EXPECT_EQ(Figure(screen, " => Number of valid independent   reflections: "), double(ref.merged.size()));

  // The .int file: title, format, wavelength line, then one record per independent reflection.
  const auto records = Lines(Read_File(dir / "pyrite.int"));
  // Three header lines stand before the records, so the loop below starts at index 3.
  ASSERT_EQ(records.size(), ref.merged.size() + 3);
  EXPECT_EQ(records[1], "(3i4,2F14.4,i5,4f8.2)");
  orvl::Space_Group_Type g;
  orvl::Set_SpaceGroup("P a -3", g);
  for (std::size_t i = 3; i < records.size(); ++i) {
    std::istringstream in(records[i]);
    orvl::Hkl_Vector h;
    double mean, sigma;
    in >> h[0] >> h[1] >> h[2] >> mean >> sigma;
    bool matched = false;
    for (const auto& m : ref.merged) {
      // The program and the reference may pick different representatives of a class, so records
      // are matched by symmetry with the Friedel law, not by equal indices.
      if (!orvl::Hkl_Equiv(h, m.h, g, true)) continue;
      matched = true;
      // A relative part plus a small absolute one, so weak reflections are not held to less than
      // the written digits: a mean of 100 may differ by 0.011.
      EXPECT_NEAR(mean, m.mean, 1e-4 * m.mean + 1e-3) << records[i];
      EXPECT_NEAR(sigma, m.sigma, 1e-4 * m.sigma + 1e-3) << records[i];
    }
    EXPECT_TRUE(matched) << records[i];
  }

  // Exactly the absences of cctbx are rejected.
  const auto rejected = Lines(Read_File(dir / "pyrite.rej"));
  // Equal counts together with each line being found in the reference make the comparison work in
  // both directions, as long as no index is listed twice.
  ASSERT_EQ(rejected.size(), ref.absent.size());
  for (const auto& line : rejected) {
    std::istringstream in(line);
    orvl::Hkl_Vector h;
    in >> h[0] >> h[1] >> h[2];
    EXPECT_NE(std::find(ref.absent.begin(), ref.absent.end(), h), ref.absent.end()) << line;
  }
  // Checked before the refinement below, which writes its own listing to the same name,
  // pyrite.out.
  EXPECT_NE(Read_File(dir / "pyrite.out").find("DETAILED TREATMENT OF REFLECTIONS"), std::string::npos);

  // The refinement program reads the .int file: the pyrite control file of its examples
  // (single-crystal intensities, code pyrite) takes the 30 reflections. One cycle: the
  // example's model is not that of these intensities, and a refinement that diverges ends
  // with a failure status.
  std::string pcr = Read_File(fs::path(ORVL_SOURCE_DIR) / "examples/pyrite_single_crystal_neutron/pyrite.pcr");
  const std::size_t cycles = pcr.find("\n 20  0.05  1.00");
  ASSERT_NE(cycles, std::string::npos);
  // Four characters are replaced by four, so the columns behind the cycle number keep their
  // places.
  pcr.replace(cycles, 4, "\n  1");
  std::ofstream(dir / "pyrite.pcr") << pcr;
  // The empty standard input keeps the refinement program from waiting at a prompt, and the time
  // limit ends a run that hangs.
  const std::string cmd = "cd '" + dir.string() + "' && timeout 120 '" KS2K_EXE "' pyrite < /dev/null > ks2k.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << Read_File(dir / "ks2k.txt");
  EXPECT_NE(Read_File(dir / "pyrite.out").find("-> Total Number of reflections:         30"), std::string::npos);
}

TEST_F(Sorvane_Program, Output_Forms) {
  // keys are appended to a common control file, data is the reflection file, and the expected
  // pieces must all occur in the named output. Under the type-1 law 2 2 2 becomes 1 2 2, 2 1 2 and
  // 2 2 1 and is written from domain 3 down to 1: the first two records carry -1 and the last the
  // measured 20. 1 1 1 gives a half index in each domain and is rejected. In the powder form 1e7
  // is written as its root, 3162.2776.
  const struct {
    std::string keys;
    std::string data;
    std::string file;
    std::vector<std::string> expected;
  } cases[] = {
      // Unmerged HKLF5 records: a negative domain code gives -1 and 1 with code 2; a forbidden one is marked.
      {"HKL_T 10\nSPGR P 21 21 21\n",
       "   1   1   0  100.00    5.00   1\n   2   1   0   50.00    5.00  -2\n   1   0   0   10.00    1.00   1\n",
       "case.int",
       {"   2   1   0       -1.0000        1.0000    2", "   1   0   0       10.0000        1.0000    1",
        "  <-  Forbidden refl"}},
      {"HKL_T 10\nSPGR P 21 21 21\n",
       "   1   1   0  100.00    5.00   1\n   2   1   0   50.00    5.00  -2\n   1   0   0   10.00    1.00   1\n",
       "case.rej", {"   1   0   0      10.000       1.000    1"}},
      {"HKL_T 1\nSPGR P m m m\nPOWDE\n", "1 0 0 1e7 5\n0 1 0 50 5\n1 1 0 20 2\n", "case.int",
       {"Intensities to be read from Kestrane JBT=-3, IRF=2", "   1   0   0     2     3162.2776"}},
      // Flipping ratios: gamma = nu = 0 gives a zero scattering vector, written with q = 0.
      {"HKL_T 8\nSPGR P 1\n",
       "       1   1.000   0.000   0.000  10.000   0.000   0.000      1.20      0.01\n"
       "       2   0.000   1.000   0.000  10.000  30.000   0.000      1.10      0.01\n"
       "       3   0.000   0.000   1.000  10.000  40.000   5.000      0.90      0.01\n",
       "case.int", {"   1   0   0  1.200000  0.010000    1 0.00000"}},
      // The star of k: the number of arms and the satellites with their arm.
      {"HKL_T 1\nSPGR P m m m\nKVEC 0.5 0 0\n", "1.5 0 0 100 5\n0.5 1 0 50 5\n0.5 1 1 20 2\n", "case.int",
       {"     1  ! Number of Propagation vectors (star_k)", "   1    0.5000    0.0000    0.0000",
        "   1   0   0    1      100.0000"}},
      // Domain-averaged satellites of an extended group of k: one vector line, then deviation and count.
      {"HKL_T 1\nSPGR P m m m\nKVEC 0.5 0 0\nDOMAI\n", "1.5 0 0 100 5\n0.5 1 0 50 5\n0.5 1 1 20 2\n", "case.int",
       {"     1  ! Number of Propagation vectors (Domain averaged for all k in the star)",
        "   1   0   0    1      100.0000        5.0000    1"}},
      // A type-1 twin law: a reflection only domain 3 explains, one explained by all three, one by none.
      {"HKL_T 1\nSPGR P 1\nTWIN\nTWIN_typ 1\nTWIN_mat 0.5 0 0 0 1 0 0 0 1\nTWIN_mat 1 0 0 0 0.5 0 0 0 1\n"
       "TWIN_mat 1 0 0 0 1 0 0 0 0.5\nTWIN_end\n",
       "1 1 0 100 5\n1 1 1 50 5\n2 2 2 20 2\n", "case.int",
       {"   1   1   0      100.0000        5.0000    3", "   2   2   1       -1.0000        0.0000    3\n"
        "   2   1   2       -1.0000        0.0000    2\n   1   2   2       20.0000        2.0000    1"}},
      {"HKL_T 1\nSPGR P 1\nTWIN\nTWIN_typ 1\nTWIN_mat 0.5 0 0 0 1 0 0 0 1\nTWIN_mat 1 0 0 0 0.5 0 0 0 1\n"
       "TWIN_mat 1 0 0 0 1 0 0 0 0.5\nTWIN_end\n",
       "1 1 0 100 5\n1 1 1 50 5\n2 2 2 20 2\n", "case.rej",
       {" => LIST OF REJECTED REFLECTIONS FOR DOMAIN CONTRIBUTION:",
        " => Reflection:  1.00  1.00  1.00     50.00      5.00 has been rejected for the present TWIN LAW",
        "                Domain:  3    ->   1.00  1.00  0.50"}},
  };
  for (const auto& c : cases) {
    std::ofstream(dir / "case.red") << "TITLE case\nINPFIL case.dat\nOUTFIL case\nCELL 5 6 7 90 90 90\nWAVE 1.0\n"
                                    << c.keys;
    std::ofstream(dir / "case.dat") << c.data;
    // Each case writes to the same output names, so the file is read directly after its own run.
    ASSERT_EQ(Run("case"), 0) << c.keys << Read_File(dir / "screen.txt");
    const std::string text = Read_File(dir / c.file);
    for (const auto& e : c.expected) EXPECT_NE(text.find(e), std::string::npos) << c.keys << "\n" << e << "\n" << text;
  }
}

// The extension must not be added a second time. The result is named by the OUTFIL line, so it is
// the same file as for the bare code.
TEST_F(Sorvane_Program, A_Code_With_Its_Extension_Reads_The_Same_File) {
  ASSERT_EQ(Run("pyrite.red"), 0) << Read_File(dir / "screen.txt");
  EXPECT_TRUE(fs::exists(dir / "pyrite.int"));
}

// The refusals come at different stages: no control file, no reflection file, a blank symbol, and
// a symbol that cannot be read.
TEST_F(Sorvane_Program, Refusals_Stop_Before_Writing) {
  EXPECT_NE(Run("nothing"), 0);
  EXPECT_NE(Read_File(dir / "screen.txt").find(" => (1)File: nothing.red not found! (Err:"), std::string::npos);

  std::ofstream(dir / "lost.red") << "TITLE lost\nINPFIL missing.hkl\nOUTFIL lost\nCELL 5 5 5 90 90 90\nWAVE 1\n";
  EXPECT_NE(Run("lost"), 0);
  EXPECT_NE(Read_File(dir / "screen.txt").find(" => (2)File: missing.hkl not found! (err:"), std::string::npos);
  // A missing reflection file stops the run before the listing is created.
  EXPECT_FALSE(fs::exists(dir / "lost.out"));

  std::ofstream(dir / "blank.red") << "TITLE blank\nINPFIL pyrite.hkl\nOUTFIL blank\nCELL 5.417 5.417 5.417 90 90 90\n"
                                      "WAVE 0.7\nSPGR  \n";
  EXPECT_NE(Run("blank"), 0);
  EXPECT_NE(Read_File(dir / "screen.txt").find("no space group symbol given"), std::string::npos);
  // Here the listing is already open when the symbol is found to be blank, so the reason must
  // stand in it as well as on the screen.
  EXPECT_NE(Read_File(dir / "blank.out").find("no space group symbol given"), std::string::npos);

  std::ofstream(dir / "odd.red") << "TITLE odd\nINPFIL pyrite.hkl\nOUTFIL odd\nCELL 5.417 5.417 5.417 90 90 90\n"
                                    "WAVE 0.7\nSPGR Q 99 zz\n";
  EXPECT_NE(Run("odd"), 0);
  EXPECT_NE(Read_File(dir / "screen.txt").find("\"Q 99 zz\" of odd.red cannot be interpreted"), std::string::npos);
}

// A refused run and results that cannot be written (a full device, a full file system) end
// with a non-zero status naming the reason, and leave the .int and .rej files of an earlier
// run as they were.
TEST_F(Sorvane_Program, Failed_Runs_Keep_The_Earlier_Results) {
  namespace of = output_fault_test;
  struct Case {
    const char* What;
    const char* Red;   // pyrite.red replaced by this text, nullptr to keep the example
    const char* Full;  // the output linked to a full device, "" for none
    const char* Screen;
  };
  // Two refusals of the input and two failures of writing. The control files use the output code
  // pyrite, so a run that wrote too early would overwrite the earlier results placed below.
  const Case cases[] = {
      {"a space group that cannot be read",
       "TITLE odd\nINPFIL pyrite.hkl\nOUTFIL pyrite\nCELL 5.417 5.417 5.417 90 90 90\nWAVE 0.7\nSPGR Q 99 zz\n", "",
       "cannot be interpreted"},
      {"no space group", "TITLE blank\nINPFIL pyrite.hkl\nOUTFIL pyrite\nCELL 5.417 5.417 5.417 90 90 90\nWAVE 0.7\nSPGR  \n", "",
       "no space group symbol given"},
      {"a full device for the reflections", nullptr, "pyrite.int", " => Error writing file: pyrite.int (No space left on device)"},
      {"a full device for the listing", nullptr, "pyrite.out", " => Error writing file: pyrite.out (No space left on device)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Clears what the previous case left. An output still linked to the full device would make the
    // next case fail for the wrong reason.
    for (const char* f : {"pyrite.int", "pyrite.rej", "pyrite.out"}) {
      fs::remove(dir / f);
      fs::remove(dir / (std::string(f) + ".full-device"));
    }
    if (c.Red) {
      std::ofstream(dir / "pyrite.red") << c.Red;
    } else {
      // Brings back the example after a case that replaced it.
      fs::copy_file(fs::path(SORVANE_EXAMPLES_DIR) / "pyrite.red", dir / "pyrite.red", fs::copy_options::overwrite_existing);
    }
    // The case is passed over where the link cannot be made. An empty name ends the test of the
    // condition before the call.
    if (*c.Full && !of::Link_To_Full_Device(dir / c.Full)) continue;
    for (const char* f : {"pyrite.int", "pyrite.rej"})
      if (std::string(c.Full) != f) std::ofstream(dir / f) << "earlier " << f << "\n";
    EXPECT_NE(Run("pyrite"), 0);
    const std::string screen = Read_File(dir / "screen.txt");
    EXPECT_NE(screen.find(c.Screen), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Program finished O.K."), std::string::npos) << screen;
    for (const char* f : {"pyrite.int", "pyrite.rej"}) {
      if (std::string(c.Full) != f) {
        EXPECT_EQ(Read_File(dir / f), "earlier " + std::string(f) + "\n") << f;
      }
    }
    // The whole directory is compared, so a temporary file left behind by a failed run fails the
    // test. stdin.txt and screen.txt come from Run itself.
    std::set<std::string> expected{"pyrite.red", "pyrite.hkl", "pyrite.int", "pyrite.rej", "pyrite.out", "screen.txt", "stdin.txt"};
    if (*c.Full) expected.insert(std::string(c.Full) + ".full-device");
    EXPECT_EQ(of::Names_In(dir), expected);
  }
}

// Values that the result files or the listing cannot write in their fields stop the run at
// their line, with status 1, and the results of an earlier run stay as they were.
TEST_F(Sorvane_Program, Values_Beyond_Their_Fields_Stop_At_Their_Line) {
  // The values are readable numbers that need more columns than their field has: 1200.000000 takes
  // 11 of 10, and 200000000.000 takes 13 of 12. The rejected twin reflection of 2e7 would just fit
  // the 12 columns with 3 decimals, 20000000.000, but not the 10 columns with 2 decimals of the
  // rejection list.
  const struct {
    const char* keys;
    const char* data;
    const char* screen;
  } cases[] = {
      {"HKL_T 1\nSPGR P m m m\n", "1 0 0 10 1\n0 1 0 2e9 5\n1 1 0 5 1\n",
       " => Error: the intensity 2e+09 cannot be written in its field of 12 columns with 3 decimals, in case.dat, line 2"},
      {"HKL_T 1\nSPGR P m m m\n", "1 0 0 10 1\n0 1 0 20 2000000000\n1 1 0 5 1\n", "the sigma 2e+09 cannot be written"},
      // The scale applies before the check: 1e6 x 200 is beyond the field.
      {"HKL_T 1\nSPGR P m m m\nSCALE 1000000\n", "1 0 0 10 1\n0 1 0 200 5\n1 1 0 5 1\n",
       "the intensity 2e+08 cannot be written in its field of 12 columns with 3 decimals, in case.dat, line 2"},
      // Flipping ratios are written in f10.6.
      {"HKL_T 8\nSPGR P 1\n",
       "       1   1.000   0.000   0.000  10.000   0.000   0.000      1.20      0.01\n"
       "       2   0.000   1.000   0.000  10.000  30.000   0.000   1200.00      0.01\n"
       "       3   0.000   0.000   1.000  10.000  40.000   5.000      0.90      0.01\n",
       "the intensity 1200 cannot be written in its field of 10 columns with 6 decimals, in case.dat, line 2"},
      // A reflection the twin law rejects is listed in f10.2 in the .rej file.
      {"HKL_T 1\nSPGR P 1\nTWIN\nTWIN_typ 1\nTWIN_mat 0.5 0 0 0 1 0 0 0 1\nTWIN_mat 1 0 0 0 0.5 0 0 0 1\n"
       "TWIN_mat 1 0 0 0 1 0 0 0 0.5\nTWIN_end\n",
       "1 1 0 100 5\n1 1 1 2e7 5\n2 2 2 20 2\n",
       "the intensity 2e+07 cannot be written in its field of 10 columns with 2 decimals, in case.dat, line 2"},
      {"HKL_T 1\nSPGR P m m m\nKVEC 2e9 0 0\n", "1 0 0 10 1\n0 1 0 20 1\n1 1 0 5 1\n",
       "the propagation vector component 2e+09 cannot be written in its field of 8 columns with 4 decimals, in case.red, "
       "line 8"},
      {"HKL_T 1\nSPGR P m m m\nTRANS 100000 0 0 0 1 0 0 0 1\n", "1 0 0 10 1\n0 1 0 20 1\n1 1 0 5 1\n",
       "the transformation matrix element 100000 cannot be written in its field of 7 columns with 2 decimals"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    std::ofstream(dir / "case.red") << "TITLE case\nINPFIL case.dat\nOUTFIL case\nCELL 5 6 7 90 90 90\nWAVE 1.0\n"
                                    << c.keys;
    std::ofstream(dir / "case.dat") << c.data;
    for (const char* f : {"case.int", "case.rej"}) std::ofstream(dir / f) << "earlier " << f << "\n";
    // Exactly 1 is asked for, which tells a refusal from a run stopped by the time limit or by a
    // signal.
    EXPECT_EQ(Run("case"), 1);
    const std::string screen = Read_File(dir / "screen.txt");
    EXPECT_NE(screen.find(c.screen), std::string::npos) << screen;
    for (const char* f : {"case.int", "case.rej"}) EXPECT_EQ(Read_File(dir / f), "earlier " + std::string(f) + "\n") << f;
  }
}

// Unlike the linked outputs above, here the directory itself has no room, so creating a new file
// next to the old one must also fail cleanly.
TEST_F(Sorvane_Program, A_Full_File_System_Ends_The_Run_Naming_The_File) {
  namespace of = output_fault_test;
  const fs::path small = dir / "small";
  // Destroyed at the end of the test body, before TearDown removes the directory that contains it.
  of::Small_File_System disk(small);
  if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
  // The inputs and the earlier result have to be in place before Fill uses up the space.
  for (const char* f : {"pyrite.red", "pyrite.hkl"}) fs::copy_file(dir / f, small / f);
  std::ofstream(small / "pyrite.int") << "earlier reflections\n";
  disk.Fill();
  // The screen text goes outside the small file system, otherwise the message could not be stored
  // either.
  EXPECT_NE(of::Run_In(small, SORVANE_EXE, "pyrite", dir / "screen.txt"), 0);
  EXPECT_NE(Read_File(dir / "screen.txt").find("(No space left on device)"), std::string::npos) << Read_File(dir / "screen.txt");
  EXPECT_EQ(Read_File(small / "pyrite.int"), "earlier reflections\n");
  // No listing, rejection list or temporary file may be left beside the inputs, the earlier result
  // and the filler.
  EXPECT_EQ(of::Names_In(small), (std::set<std::string>{"filler", "pyrite.hkl", "pyrite.int", "pyrite.red"}));
}

TEST_F(Sorvane_Program, The_Console_Asks_The_Space_Group_And_The_Friedel_Law) {
  // Layout 4 records that hold 1 0 0 and its opposite, so the answer about the Friedel law changes
  // the number of independent reflections from 3 to 2.
  std::ofstream(dir / "raw.tkl") << "     1   1   0   0     10.00      1.00   10.00    5.00    0.00    0.00\n"
                                    "     2  -1   0   0     12.00      1.00   10.00    5.00    0.00    0.00\n"
                                    "     3   0   1   0     20.00      1.00   12.00    6.00    0.00    0.00\n";
  // The answers go one to a line in the order of the questions: reflection file, output code, two
  // times no, layout 4, space group, and no to the Friedel law. A question added or moved in the
  // dialogue shifts the answers behind it.
  ASSERT_EQ(Run("", "raw.tkl\nraw\nn\nn\n4\nP 1\nn\n"), 0) << Read_File(dir / "screen.txt");
  const std::string screen = Read_File(dir / "screen.txt");
  EXPECT_NE(screen.find(" => Give the symbol (H-M,Hall,number) of the space group: "), std::string::npos);
  EXPECT_NE(screen.find(" => Non-centrosymmetric group, is the Friedel law obeyed? (y/n): "), std::string::npos);
  // Without the Friedel law 1 0 0 and -1 0 0 stay two reflections.
  EXPECT_NE(screen.find(" => Number of valid independent   reflections:          3"), std::string::npos);
  // With no control file to name, the listing says that the run was interactive.
  EXPECT_NE(Read_File(dir / "raw.out").find(" Control file: interactive"), std::string::npos);
}

TEST_F(Sorvane_Program, The_Console_Dialogue_Ends_At_End_Of_Input) {
  // The dialogue gives no cell: the run stops at the layout's need, without waiting.
  EXPECT_NE(Run("", "pyrite.hkl\nconsole\nn\nn\n1\n"), 0);
  EXPECT_NE(Read_File(dir / "screen.txt").find(" => UNIT CELL not GIVEN! Modify your input file."), std::string::npos);
  EXPECT_NE(Run(""), 0);  // nothing at all on the input
}

}  // namespace
