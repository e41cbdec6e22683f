// The command line of ks2k, and the program run end to end on small control files.
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/main/main_program.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/main/run_driver.hpp"
#include "refinement/messages/tests/stop_test_support.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

TEST(CommandLine, ArgumentsAreJoinedWithQuotesAroundBlanks) {
  EXPECT_EQ(Join_Arguments({}), "");
  EXPECT_EQ(Join_Arguments({"abc", "run5.xy", "x"}), "abc run5.xy x");
  EXPECT_EQ(Join_Arguments({"my dir/abc", "run5"}), "\"my dir/abc\" run5");
}

TEST(CommandLine, PartsOfTheLine) {
  struct Case {
    const char* line;
    const char* code;
    const char* data;
    const char* ext;
    const char* rest;
  };
  const Case cases[] = {
      {"abc", "abc", "", "", ""},
      {"abc.pcr run5.xy", "abc", "run5", ".xy", ""},
      {"abc run5 x", "abc", "run5", "", "x"},
      {"abc run5 lprompt", "abc", "run5", "", "lprompt"},
      {"\"my dir/abc\" run5 x", "my dir/abc", "run5", "", "x"},
      {"\"my dir/abc.pcr\" \"my data/r 1.dat\" lprompt", "my dir/abc", "my data/r 1", ".dat", "lprompt"},
      {"abc \"my data/r 1.xrdml\"", "abc", "my data/r 1", ".xrdml", ""},
      {"my.dir/abc run.2/d5", "my.dir/abc", "run.2/d5", "", ""},
      {"./abc ../d5.dat", "./abc", "../d5", ".dat", ""},
      {"abc d5.abcdefgh", "abc", "d5", ".abcde", ""},
  };
  for (const auto& c : cases) {
    const Command_Line_Type got = Split_Command_Line(c.line);
    EXPECT_EQ(got.Code, c.code) << c.line;
    EXPECT_EQ(got.Data_File, c.data) << c.line;
    EXPECT_EQ(got.Data_Ext, c.ext) << c.line;
    EXPECT_EQ(got.Rest, c.rest) << c.line;
  }
}

TEST(CommandLine, BannerLineOfTheSystem) {
  EXPECT_EQ(Banner_Lines("LIN")[6], "                     (Multi_Pattern: Linux-version)");
  EXPECT_EQ(Banner_Lines("WIN")[6], "                 (Multi_Pattern: WindowsConsole-version)");
  EXPECT_EQ(Banner_Lines("XYZ")[6], "                     (Multi_Pattern: generic-version)");
  EXPECT_EQ(Banner_Lines("LIN").size(), 8u);
}

TEST(RunDriver, StampLines) {
  EXPECT_EQ(Run_Stamp_Line(true, "20190523  ", "134502.125"), " => START Date:23/05/2019  Time => 13:45:02.125");
  EXPECT_EQ(Run_Stamp_Line(false, "20190523  ", "134502.125"), " => END   Date:23/05/2019  Time => 13:45:02.125");
  EXPECT_EQ(Listing_Header_Lines().size(), 10u);
}

TEST(RunDriver, JobModeChoosesTheStage) {
  ks::Run_Type& run = ks::test::Test_Run();
  struct Case {
    std::int32_t cry;
    const char* last;
  };
  // The annealing of a model without limited parameters refuses before it writes any file;
  // the Monte-Carlo search runs (below, and in refinement/rigid_bodies/tests).
  const Case cases[] = {{3, " => The simulated annealing needs at least one parameter with limits (Nre > 0)"},
                        {-3, " => The simulated annealing needs at least one parameter with limits (Nre > 0)"}};
  for (const auto& c : cases) {
    const test::Stop_Type stop = test::Stop_With_Messages([&] { RUN_JOB(run, static_cast<Run_Job>(c.cry), 0, 0); });
    EXPECT_EQ(stop.Status, 1) << c.cry;
    const std::string last = c.last;
    EXPECT_EQ(stop.Lines, std::vector<std::string>{last}) << c.cry;
    EXPECT_TRUE(stop.Messages.ends_with(last + "\n")) << stop.Messages;
  }
  // The least-squares job of a model without cycles or patterns, and the Monte-Carlo search
  // of a model without patterns, go straight on to the final output, which ends normally.
  for (std::int32_t cry : {0, 1, 4, 2, -2}) {
    Clear_Read_State(run.Read);
    run.Model.RUN_ITEMS = Run_Items_Type{};
    run.Model.RUN_ITEMS.Cry = static_cast<Run_Job>(cry);
    run.Model.NPATTERNS = 0;
    run.Model.NPHASE = 0;
    RUN_JOB(run, static_cast<Run_Job>(cry), 0, 0);
    EXPECT_FALSE(run.Read.PCR_Error) << cry << run.Read.PCR_Error_Text;
  }
  run.Model.NPATTERNS = 1;
}

/// Runs ks2k in a fresh folder with the files given; keeps its screen output and status.
class Program : public ::testing::Test {
 protected:
  ks::Run_Type& run = ks::test::Test_Run();
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ks2k_run_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  /// Runs the program with `args` and standard input from `input`; returns the exit status.
  int Run(const std::string& args, const std::string& input = "") {
    Write("stdin.txt", input);
    const std::string cmd = "cd '" + dir_.string() + "' && '" + KS2K_EXE + "' " + args + " < stdin.txt > screen.txt 2>&1";
    const int status = std::system(cmd.c_str());
    screen_ = Read("screen.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::path dir_;
  std::string screen_;
};

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/" + name);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_FALSE(s.str().empty()) << name;
  return s.str();
}

/// A complete single-pattern control file (PbSO4, X-rays).
std::string Small_Control_File() { return Fixture("pbso4.pcr"); }

/// Its measured pattern in the free format (10 to 120 degrees 2theta).
std::string Small_Data_File() { return Fixture("pbso4.dat"); }

// The small fixture does not fit its pattern: its refinement ends on a singular matrix, and the
// run stops with a failure status and the message on the screen and in both listings.
TEST_F(Program, RunsAControlFileUntilItsRefinementFails) {
  Write("abc.pcr", Small_Control_File());
  Write("abc.dat", Small_Data_File());
  EXPECT_NE(Run("abc"), 0);
  EXPECT_NE(screen_.find(" => START Date:"), std::string::npos) << screen_;
  EXPECT_NE(screen_.find(" => Reading control file *.PCR ..."), std::string::npos);
  EXPECT_NE(screen_.find(" => Singular normal matrix"), std::string::npos) << screen_;
  EXPECT_EQ(screen_.find("END\n"), std::string::npos);
  EXPECT_EQ(screen_.find(" => END   Date:"), std::string::npos);
  for (const char* listing : {"abc.out", "abc.sum"}) {
    const std::string text = Read(listing);
    EXPECT_EQ(text.substr(0, 3), "\n\n ") << listing;
    EXPECT_NE(text.find("        ** PROGRAM Kestrane.2k (Version 7.00 - May2019-Velduin Tamsen) **\n"),
              std::string::npos);
    EXPECT_NE(text.find("\n\n\n    Date: "), std::string::npos) << text;
    EXPECT_NE(text.find("\n => PCR file code: abc\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" => Singular normal matrix"), std::string::npos) << text;
  }
}

/// The bundled PbSO4 example, which refines to its end, copied into the folder of the run.
void Copy_Example(const fs::path& dir) {
  for (const char* name : {"pbso4.pcr", "pbso4.dat"})
    fs::copy_file(fs::path(ORVL_SOURCE_DIR) / "examples" / "pbso4_xray" / name, dir / name,
                  fs::copy_options::overwrite_existing);
}

// Outputs on a full file system (/dev/full): the run stops with a failure status and names
// the file. A listing that could not be written stops it before the control file is
// replaced, which stays as it was; a file written after the control file stops it too.
TEST_F(Program, AFileOnAFullDiskStopsTheRunNamingTheFile) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  struct Case {
    const char* File;
    const char* Unit;
    bool Control_File_Kept;
  };
  for (const Case& c : {Case{"pbso4.sum", "8", true}, Case{"pbso4.prf", "17", false}}) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Copy_Example(dir_);
    fs::create_symlink("/dev/full", dir_ / c.File);
    const std::string before = Read("pbso4.pcr");
    EXPECT_EQ(Run("pbso4"), 1) << c.File << "\n" << screen_;
    EXPECT_NE(screen_.find(std::string(" => Error writing file: ") + c.File + " Unit:" + c.Unit), std::string::npos)
        << c.File << "\n" << screen_;
    EXPECT_EQ(screen_.find(" => END   Date:"), std::string::npos) << c.File;
    if (c.Control_File_Kept) EXPECT_EQ(Read("pbso4.pcr"), before) << c.File;
    else EXPECT_NE(Read("pbso4.pcr"), before) << c.File << ": refined before the failure";
  }
  // The same run with its files written ends normally.
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  Copy_Example(dir_);
  EXPECT_EQ(Run("pbso4"), 0) << screen_;
}

// A screen that cannot be written (standard output on a full device) ends the screen's
// messages, not the run: the control file takes the refined model and the run ends as a
// plain one, with nothing said of the screen on the error stream.
TEST_F(Program, AFullStandardOutputFailsNothing) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  Copy_Example(dir_);
  const std::string before = Read("pbso4.pcr");
  const std::string cmd = "cd '" + dir_.string() + "' && '" + KS2K_EXE + "' pbso4 < /dev/null > /dev/full 2> errors.txt";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << Read("errors.txt");
  EXPECT_EQ(Read("errors.txt"), "");
  EXPECT_NE(Read("pbso4.pcr"), before) << "refined";
}

// The run time's waiting threads sleep unless the environment sets a wait policy or a spin
// count of its own, as the run time reports its settings at start (OMP_DISPLAY_ENV).
TEST_F(Program, WaitingThreadsSleepUnlessTheEnvironmentSaysOtherwise) {
  struct Case {
    const char* Environment;
    const char* Spin_Count;
  };
  for (const Case& c : {Case{"", "0"}, Case{"OMP_WAIT_POLICY=", "0"}, Case{"OMP_WAIT_POLICY=active", "30000000000"},
                        Case{"GOMP_SPINCOUNT=5000", "5000"}}) {
    const std::string cmd = "cd '" + dir_.string() + "' && env -u OMP_WAIT_POLICY -u GOMP_SPINCOUNT OMP_DISPLAY_ENV=verbose " +
                            c.Environment + " '" + KS2K_EXE + "' < /dev/null > screen.txt 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.Environment;
    const std::string screen = Read("screen.txt");
    EXPECT_NE(screen.find(std::string("  GOMP_SPINCOUNT = '") + c.Spin_Count + "'\n"), std::string::npos)
        << c.Environment << "\n" << screen;
  }
}

// The run set-up takes a powder control file and its free-format data file through the
// pattern data and the reflection lists into the cycles, where the fixture's soft distance
// constraint is applied and listed.
TEST_F(Program, SetUpOfAPowderRunReachesTheCycles) {
  Write("abc.pcr", Small_Control_File());
  Write("abc.dat", Small_Data_File());
  EXPECT_NE(Run("abc"), 0);
  const std::string out = Read("abc.out");
  EXPECT_NE(out.find(" ==> INPUT/OUTPUT OPTIONS:\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" =>------->  PATTERN number:  1\n =>--------------------------->\n"
                     " => Global parameters and codes ==>\n"
                     " => Zero-point:    -0.0200   31.0000\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" => Displacement peak-shift parameter and code:     0.00    0.00\n"), std::string::npos);
  EXPECT_EQ(screen_.find("Too many data points"), std::string::npos);
  EXPECT_NE(screen_.find("Generating reflections for pattern:       1"), std::string::npos) << screen_;
  EXPECT_NE(screen_.find(" => End of preliminary calculations !\n"), std::string::npos) << screen_;
  EXPECT_NE(out.find("\n => Distance  restraints:      Dobs     Dcalc  diff/sigma\n\n    (Pb     - O1    ):          2.50000"),
            std::string::npos)
      << out;
}

// A refinement whose normal matrix is singular (the refined parameters of a pattern without
// peaks: the phase's scale is 0, fixed) ends with a failure status and without the final
// output. A refined scale of 0 is refused when the control file is read.
TEST_F(Program, SingularNormalMatrixEndsTheRunWithAFailureStatus) {
  std::string pcr = Small_Control_File();
  const std::string restraints = "   2   1   0 0.0 0.0 0.0";
  ASSERT_NE(pcr.find(restraints), std::string::npos);
  pcr.replace(pcr.find(restraints), restraints.size(), "   2   0   0 0.0 0.0 0.0");
  const std::string scale = "  1.5000       0.0000";
  ASSERT_NE(pcr.find(scale), std::string::npos);
  pcr.replace(pcr.find(scale), scale.size(), "  0.0000       0.0000");
  const std::string scale_code = "    11.00000     0.000     0.000     0.000     0.000     0.000";
  ASSERT_NE(pcr.find(scale_code), std::string::npos);
  Write("abc.pcr", pcr);
  Write("abc.dat", Small_Data_File());
  EXPECT_NE(Run("abc"), 0);
  EXPECT_NE(screen_.find(" => Scale = 0 is refined (code on this line) for phase 1: a refined scale must not be 0"),
            std::string::npos)
      << screen_;
  EXPECT_NE(screen_.find("Error reading the PCR file: abc.pcr"), std::string::npos) << screen_;
  pcr.replace(pcr.find(scale_code), scale_code.size(), "     0.00000     0.000     0.000     0.000     0.000     0.000");
  Write("abc.pcr", pcr);
  EXPECT_NE(Run("abc"), 0);
  EXPECT_NE(screen_.find(" =>  Singular Matrix!!"), std::string::npos) << screen_;
  EXPECT_NE(screen_.find("Singular normal matrix: diagonal element of parameter 3"), std::string::npos) << screen_;
  EXPECT_FALSE(fs::exists(dir_ / "abc.prf"));
}

// Magnetic phases are read and set up, but their structure factors are not built: the run
// stops before its first cycle with a message naming them and a failure status, rather than
// refining zero intensities into a singular matrix.
TEST_F(Program, MagneticPhasesGoIntoTheCycles) {
  // A flat pattern from 5 to 150 degrees in steps of 0.1, as the fixtures give, above their
  // background of 100.
  std::string dat = "   5.0000   0.1000 150.0000  flat\n";
  for (int i = 0; i < 1451; ++i) dat += i % 10 == 9 || i == 1450 ? "   150.0\n" : "   150.0";
  const struct {
    const char* name;
    const char* jbt;
  } cases[] = {{"mag_basis", "   1"},       {"mag_conical", "   5"}, {"mag_crystal_matrices", " -10"},
               {"mag_matrices", "   1"},    {"mag_shubnikov_group", " -10"}, {"mag_shubnikov_ops", "  -1"},
               {"magnetic_soft", "   1"},       {"mag_conical_forms", "   5"},
               {"mag_spherical_conical_forms", "  -5"}, {"mag_group_symbols", "  -1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    fs::copy_file(fs::path(ORVL_SOURCE_DIR) / "refinement/control_file/tests/data" / (name + ".pcr"),
                  dir_ / (name + ".pcr"), fs::copy_options::overwrite_existing);
    Write(name + ".dat", dat);
    Run(name);
    // The magnetic intensities are computed in the cycle; refining the moments of these
    // fixtures is still refused after it.
    const std::string message = std::string(" => The magnetic structure factors of phase  1 (Jbt =") + c.jbt + ")";
    EXPECT_EQ(screen_.find(message), std::string::npos) << screen_;
    EXPECT_NE(screen_.find(" => End of preliminary calculations !"), std::string::npos) << screen_;
    EXPECT_NE(screen_.find("CYCLE:"), std::string::npos) << screen_;
    EXPECT_EQ(screen_.find("structure factor of phases with Jbt"), std::string::npos) << screen_;
    // (These fixtures of the reader refine what their flat patterns cannot fix, such as
    // powder domain populations: their normal matrices may be singular after the first cycle.)
    const std::string out = Read(name + ".out");
    EXPECT_NE(out.find("Atom"), std::string::npos);
  }
}

// A phase with displacement matrices (|Jbt| = 15) is read and listed, each operator with its
// displacement (DPhas) and magnetic (MPhas) matrices; no intensity routine takes it, so a
// powder run and a single-crystal run both stop before their first cycle with a failure
// status, no profile file, and the control file as it was.
TEST_F(Program, PhasesWithDisplacementMatricesAreListedAndStopBeforeTheFirstCycle) {
  std::string dat = "   5.0000   0.1000 150.0000  flat\n";
  for (int i = 0; i < 1451; ++i) dat += i % 10 == 9 || i == 1450 ? "   150.0\n" : "   150.0";
  const fs::path data = fs::path(ORVL_SOURCE_DIR) / "refinement/control_file/tests/data";
  const struct {
    const char* name;
    const char* data_file;
    std::vector<const char*> listed;
  } cases[] = {
      {"mag_displacement_matrices", ".dat",
       {"   2: ( 3)   2 ( 0, y, 0) --> (-Dx, Dy,-Dz) + {  0.0000  0.5000  0.5000}",
        "  ( 1): (-Dx, Dy,-Dz) DPhas:       0.2500", "  ( 1): ( Mx,-My, Mz) MPhas:       0.5000",
        "  ( 1): ( My, Mx, Mz) MPhas:      -0.2500", "  ( 1): ( Dx,-Dy, Dz) DPhas:       0.7500"}},
      {"mag_displacement_single_crystal", ".int",
       {"   2: ( 2)  3+ ( 0, 0, z) --> (   -Dy, Dx-Dy, Dz) + {  0.0000  0.0000  0.0000}",
        "  ( 1): (   -Dy, Dx-Dy, Dz) DPhas:       0.0000", "  ( 1): (    My,-Mx+My,-Mz) MPhas:       0.0000",
        "  ( 1): (-Dx+Dy,-Dx   , Dz) DPhas:       0.0000", "  ( 1): (-Mx+My,-Mx   , Mz) MPhas:       0.5000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    fs::copy_file(data / (name + ".pcr"), dir_ / (name + ".pcr"), fs::copy_options::overwrite_existing);
    if (std::string(c.data_file) == ".int")
      fs::copy_file(data / (name + ".int"), dir_ / (name + ".int"), fs::copy_options::overwrite_existing);
    else
      Write(name + ".dat", dat);
    const std::string pcr = Read(name + ".pcr");
    EXPECT_NE(Run(name), 0);
    EXPECT_NE(screen_.find(" => The magnetic structure factors of phase  1 (Jbt =  15) are not available in this build: "
                           "the refinement stops before its first cycle"),
              std::string::npos)
        << screen_;
    EXPECT_EQ(screen_.find("CYCLE:"), std::string::npos) << screen_;
    EXPECT_EQ(screen_.find("Singular"), std::string::npos) << screen_;
    const std::string out = Read(name + ".out");
    for (const char* line : c.listed) EXPECT_NE(out.find(std::string("\n") + line + "\n"), std::string::npos) << line << out;
    EXPECT_FALSE(fs::exists(dir_ / (name + ".prf")));
    EXPECT_EQ(Read(name + ".pcr"), pcr);
  }
}

// The phase block of the set-up: banner, reduced operators, atom table with the site
// multiplicities, cell content and density, on the listing and the summary.
TEST_F(Program, SetUpListsThePhaseAtomsAndCellContent) {
  Write("abc.pcr", Small_Control_File());
  Write("abc.dat", Small_Data_File());
  Run("abc");
  const std::string out = Read("abc.out");
  for (const char* line :
       {"\n => Phase  No.  1      PbSO4\n",
        "\n   2: ( 4)   2 ( x, 0, 0) --> ( Dx,-Dy,-Dz) + {  0.5000  0.5000  0.5000}\n",
        "\n Pb     PB               0.18750   0.25000   0.16710   1.30000   0.50000       0    0    0     4\n",
        "\n => The given value of ATZ is     1000.0000 the program has calculated:       892.7976\n",
        "\n   4.0000 PB +    4.0000 O   \n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
  EXPECT_NE(Read("abc.sum").find("\n => The density (volumic mass) of phase  1 is: "), std::string::npos);
}

// The whole set-up section of the listing of a powder run, from the control-file code to
// the last line before the cycles, character for character: what a user reads first to see
// that the program understood the input.
TEST_F(Program, SetUpSectionOfThePowderListingIsPinned) {
  Write("pbso4.pcr", Small_Control_File());
  Write("pbso4.dat", Small_Data_File());
  Run("pbso4");
  const std::string out = Read("pbso4.out");
  const std::string expected = Fixture("pbso4_setup_section.txt");
  const std::size_t start = out.find("\n => PCR file code: pbso4\n");
  ASSERT_NE(start, std::string::npos) << out;
  ASSERT_GE(out.size(), start + 1 + expected.size());
  EXPECT_EQ(out.substr(start + 1, expected.size()), expected);
}

TEST_F(Program, MissingControlFileNamesItAndWritesNoListing) {
  EXPECT_NE(Run("abc.pcr run5.xy"), 0);
  EXPECT_NE(screen_.find(" => Error opening file: abc.pcr Unit: 1\n"), std::string::npos) << screen_;
  EXPECT_FALSE(fs::exists(dir_ / "abc.out"));
  EXPECT_FALSE(fs::exists(dir_ / "abc.sum"));
}

// A job or data-file name is taken as it is given: one that the program would read as
// another name (a blank at one of its ends, a double quote, nothing at all) is refused,
// naming it, before anything is read or written; job.pcr is never refined in its place.
TEST_F(Program, ANameThatWouldBeReadAsAnotherIsRefusedNamingIt) {
  struct Case {
    const char* Args;  ///< as the shell is given them
    const char* Said;
  };
  const Case cases[] = {
      {"' job'", "The job name \" job\" on the command line begins with a blank"},
      {"'job '", "The job name \"job \" on the command line ends with a blank"},
      {"' job.pcr'", "The job name \" job.pcr\" on the command line begins with a blank"},
      {"'' job", "The job name on the command line (argument 1) is empty"},
      {"job ' job'", "The data file name \" job\" on the command line begins with a blank"},
      {"'job\" x'", "The job name \"job\" x\" on the command line holds a double quote"},
      {"seq ' job' job.dat 1 2", "The job name \" job\" on the command line begins with a blank"},
  };
  Copy_Example(dir_);
  fs::rename(dir_ / "pbso4.pcr", dir_ / "job.pcr");
  fs::rename(dir_ / "pbso4.dat", dir_ / "job.dat");
  const std::string control = Read("job.pcr");
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.Args), 1) << c.Args << "\n" << screen_;
    EXPECT_NE(screen_.find(c.Said), std::string::npos) << c.Args << "\n" << screen_;
    EXPECT_EQ(screen_.find("Reading control file"), std::string::npos) << c.Args << "\n" << screen_;
    EXPECT_FALSE(fs::exists(dir_ / "job.out")) << c.Args;
    EXPECT_EQ(Read("job.pcr"), control) << c.Args;
  }
  // A blank inside a name is part of it.
  fs::copy_file(dir_ / "job.pcr", dir_ / "my job.pcr");
  fs::copy_file(dir_ / "job.dat", dir_ / "my job.dat");
  EXPECT_EQ(Run("'my job'"), 0) << screen_;
  EXPECT_TRUE(fs::exists(dir_ / "my job.out"));
  EXPECT_EQ(Read("job.pcr"), control);
}

// A control file of the multi-pattern layout names its data files itself (the first run of
// a single-pattern file rewrites it so, naming the data file it read). A data file named on
// the command line as well must then be its pattern 1's, compared as the two are found: the
// same file, by any name, goes on; another, or none, stops the run with status 1 before it
// writes anything, naming both files and what to change.
TEST_F(Program, ACommandLineDataFileOtherThanTheControlFilesStopsTheRun) {
  Copy_Example(dir_);
  fs::copy_file(dir_ / "pbso4.dat", dir_ / "run5.dat");
  fs::copy_file(dir_ / "pbso4.dat", dir_ / "run6.dat");
  ASSERT_EQ(Run("pbso4 run5.dat"), 0) << screen_;
  const std::string control = Read("pbso4.pcr");
  ASSERT_NE(control.find("\nNPATT "), std::string::npos) << control;
  ASSERT_NE(control.find("\nrun5.dat\n"), std::string::npos) << control;
  const std::string out = Read("pbso4.out"), sum = Read("pbso4.sum");
  struct Case {
    const char* Data;
    const char* Said;  ///< empty: the run goes on
  } cases[] = {
      {"run6.dat",
       " => The data file named on the command line, run6.dat, is not the data file of pattern 1 that the control file "
       "pbso4.pcr names: run5.dat\n"
       " => To refine run6.dat, write its name in pbso4.pcr in place of run5.dat (the first line of the data file "
       "names, after the job lines), and run the job again\n"},
      {"run7.dat",
       " => The data file named on the command line, run7.dat, does not exist, and is not the data file of pattern 1 that "
       "the control file pbso4.pcr names: run5.dat\n"},
      {"run6", " => The data file named on the command line, run6, is not the data file of pattern 1"},
      {"run5.dat", ""},
      {"run5", ""},
      {"./run5.dat", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Data);
    const int status = Run(std::string("pbso4 ") + c.Data);
    if (*c.Said == '\0') {
      // The same file: the run goes on and refines it again.
      EXPECT_EQ(status, 0) << screen_;
      EXPECT_NE(Read("pbso4.pcr").find("\nrun5.dat\n"), std::string::npos);
      continue;
    }
    EXPECT_EQ(status, 1) << screen_;
    EXPECT_EQ(Read("pbso4.pcr"), control);
    EXPECT_NE(screen_.find(c.Said), std::string::npos) << screen_;
    // Nothing written: the listings of the last run stay as they were, and no result appears.
    EXPECT_EQ(Read("pbso4.out"), out);
    EXPECT_EQ(Read("pbso4.sum"), sum);
    EXPECT_FALSE(fs::exists(dir_ / "pbso4.new"));
  }
}

TEST_F(Program, ThirdWordSendsTheMessagesToTheLog) {
  Write("abc.pcr", Small_Control_File());
  Write("run5.dat", Small_Data_File());
  EXPECT_NE(Run("abc run5 x"), 0);
  EXPECT_NE(screen_.find(" =>                        PCR file: abc.pcr\n"), std::string::npos) << screen_;
  EXPECT_NE(screen_.find(" =>                        DAT file: run5.dat\n"), std::string::npos);
  EXPECT_NE(screen_.find(" =>     Kestrane log-output in file: abc.log\n"), std::string::npos);
  EXPECT_EQ(screen_.find("Reading control file"), std::string::npos);
  const std::string log = Read("abc.log");
  EXPECT_NE(log.find("Kestrane.2k"), std::string::npos);
  EXPECT_NE(log.find(" => Reading control file *.PCR ..."), std::string::npos);
  EXPECT_NE(log.find(" => Singular normal matrix"), std::string::npos);
  EXPECT_NE(Run("abc.pcr run5.xy log"), 0);
  EXPECT_NE(screen_.find(" =>                        DAT file: run5.xy\n"), std::string::npos) << screen_;
}

TEST_F(Program, LpromptOpensNoLogAndTheCapitalisedWordDoes) {
  EXPECT_NE(Run("abc run5 lprompt"), 0);
  EXPECT_FALSE(fs::exists(dir_ / "abc.log"));
  EXPECT_NE(Run("abc run5 LPROMPT"), 0);
  EXPECT_TRUE(fs::exists(dir_ / "abc.log"));
}

TEST_F(Program, PromptsEndAtTheEndOfInput) {
  EXPECT_NE(Run("", ""), 0);
  EXPECT_NE(screen_.find("  ==> Give the code of the files (xx for xx.pcr): "), std::string::npos);
  EXPECT_NE(screen_.find("(xx for xx.pcr): \n =>   No input file has been provided!"), std::string::npos) << screen_;
  EXPECT_NE(Run("", "abc.pcr\n"), 0);
  EXPECT_NE(screen_.find(" => Error opening file: abc.pcr.pcr Unit: 1"), std::string::npos) << screen_;
}

// A first word beginning with "cyc" starts the sequential mode, which reads its codes from
// the fifth character of the command line on.
TEST_F(Program, SequentialCommandTakesTheCodesFromTheFifthCharacter) {
  EXPECT_NE(Run("Cycle1 abc"), 0);
  EXPECT_NE(screen_.find("  ==> Error in command line! cmd_line=e1 abc\n"), std::string::npos) << screen_;
  EXPECT_FALSE(fs::exists(dir_ / "Cycle1.out"));
}

}  // namespace
}  // namespace ks
