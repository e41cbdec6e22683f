// An output name that is a FIFO that no program reads (`mkfifo nacl.pcr; tervaln nacl.cif`)
// never makes a program wait: each console program of the suite, run on its example with one
// of its outputs planted as such a FIFO, refuses it naming it and saying what it is, with a
// failure status, leaves the FIFO as it was and no temporary file; its last output is so
// refused before it writes its first, every other output keeping its earlier text.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "console_programs.hpp"
#include "library/text/tests/output_fault_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace oft = output_fault_test;
using console_programs::Program_Type;

/// Runs `p` in `work`, its screen and error stream in `screen`; the status as waitpid gives
/// it. A run that waits is ended by SIGALRM after a bound that a working run never reaches.
int Run_Bounded(const Program_Type& p, const fs::path& work, const fs::path& screen) {
  return console_programs::Run_Program(p, work, screen, [] { ::alarm(120); });
}

TEST(Fifo_Outputs, AnOutputThatIsAFifoNobodyReadsIsRefusedNamingIt) {
  const fs::path root = fs::temp_directory_path() / ("ks_fifo_outputs_" + std::to_string(::getpid()));
  ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
  int runs = 0;
  for (const Program_Type& p : console_programs::Programs()) {
    for (const std::string& fifo : p.Outputs) {
      if (fifo == p.Read) continue;  // read first: refused as an input
      SCOPED_TRACE(std::string(p.Name) + ", " + fifo);
      std::error_code ec;
      const fs::path work = console_programs::Lay_Out_Example(root, p, ec);
      ASSERT_FALSE(ec) << ec.message();
      std::map<std::string, std::string> earlier = console_programs::Earlier_Outputs(work, p);
      fs::remove(work / fifo);
      ASSERT_EQ(::mkfifo((work / fifo).c_str(), 0644), 0);
      const int status = Run_Bounded(p, work, root / "screen.txt");
      ++runs;
      const std::string said = oft::File_Text(root / "screen.txt");
      if (!WIFEXITED(status)) {
        ADD_FAILURE() << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
                      << (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM ? ": it waited on the FIFO" : "") << "\n"
                      << said;
        continue;
      }
      EXPECT_NE(WEXITSTATUS(status), 0) << said;
      EXPECT_NE(said.find(fifo + " (a FIFO that no program reads"), std::string::npos) << said;
      EXPECT_TRUE(fs::is_fifo(work / fifo));
      if (std::string(p.Name) == "ks2k") {
        EXPECT_EQ(oft::File_Text(work / p.Read), earlier[p.Read]) << "not replaced";
      }
      for (const std::string& n : oft::Names_In(work)) EXPECT_FALSE(oft::Is_Temporary_Name(n)) << n;
      // The last output refused before the first is written: every other keeps its earlier text
      // (the log that grows from run to run may say why).
      // Obtaris reports a file it cannot write and goes on with the others, its buffer file
      // listing those written.
      if (fifo != p.Outputs.back() || std::string(p.Name) == "obtaris") continue;
      // The listings that say why the run stopped, begun before the names of the results are known.
      const std::vector<std::string> saying_why{"pyrite.fout", "nickel_pdf.out", "sns.out"};
      for (const std::string& n : p.Outputs) {
        if (n != fifo && std::find(p.Appended.begin(), p.Appended.end(), n) == p.Appended.end() &&
            std::find(saying_why.begin(), saying_why.end(), n) == saying_why.end()) {
          EXPECT_EQ(oft::File_Text(work / n), earlier[n]) << n << " was replaced";
        }
      }
    }
  }
  EXPECT_GT(runs, 0);
  fs::remove_all(root);
}

/// A result file laid out so that it cannot take an output, and the run it stops.
struct Stopped_Run_Type {
  const char* Program;
  const char* Job;          // the job the program is given, a file of its example
  const char* Result;       // the result file laid out as a FIFO that no program reads, or a folder
  bool Folder;
  std::vector<std::string> Listings;  // the listings of the last run, which the run must leave
  const char* Example = nullptr;      // another example of the program than its own
  const char* Said = nullptr;         // what the screen says of the result, where it is not the writer's words
};

// A result file that cannot take an output stops the run before its listings replace those
// of the last run, and before its work: ks2k's profile file, summary, magnetic CIF and list of
// magnetic intensities, stravel's profile file and refined model of a fit, each as a FIFO
// that no program reads or as a folder.
TEST(Fifo_Outputs, AResultThatCannotTakeAnOutputStopsTheRunBeforeItsListingsReplaceTheLast) {
  const fs::path root = fs::temp_directory_path() / ("ks_stopped_runs_" + std::to_string(::getpid()));
  ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
  const Stopped_Run_Type cases[] = {
      {"ks2k", "pbso4", "pbso4.prf", false, {"pbso4.out", "pbso4.sum"}},
      {"ks2k", "pbso4", "pbso4.prf", true, {"pbso4.out", "pbso4.sum"}},
      {"ks2k", "pbso4", "pbso4.sum", false, {"pbso4.out"}},
      {"ks2k", "pbso4", "pbso4.sum", true, {"pbso4.out"}, nullptr, "pbso4.sum\": it is a directory"},
      {"ks2k", "mno", "mno2.mcif", false, {"mno.out", "mno.sum"}, "antiferromagnet_mno_neutron"},
      {"ks2k", "mno", "mno2.hkl", true, {"mno.out", "mno.sum"}, "antiferromagnet_mno_neutron"},
      {"stravel", "fcc_faults_fit.svl", "fcc_faults_fit.prf", false, {"fcc_faults_fit.out"}},
      {"stravel", "fcc_faults_fit.svl", "fcc_faults_fit_new.svl", true, {"fcc_faults_fit.out"}},
  };
  for (const Stopped_Run_Type& c : cases) {
    SCOPED_TRACE(std::string(c.Program) + ", " + c.Result + (c.Folder ? " a folder" : " a FIFO"));
    Program_Type p{};
    fs::path work;
    ASSERT_TRUE(console_programs::Lay_Out_Run(root, c.Program, c.Job, p, work));
    if (c.Example) {
      std::error_code ec;
      p.Example = c.Example;
      work = console_programs::Lay_Out_Example(root, p, ec);
      ASSERT_FALSE(ec) << ec.message();
    }
    for (const std::string& n : c.Listings) std::ofstream(work / n) << "the listing of the last run\n";
    const std::string control = std::string(c.Program) == "ks2k" ? std::string(c.Job) + ".pcr" : c.Job;
    const std::string job = oft::File_Text(work / control);
    if (c.Folder)
      fs::create_directory(work / c.Result);
    else
      ASSERT_EQ(::mkfifo((work / c.Result).c_str(), 0644), 0);
    const int status = Run_Bounded(p, work, root / "screen.txt");
    const std::string said = oft::File_Text(root / "screen.txt");
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), 1) << said;
    const std::string why = c.Said ? c.Said : std::string(c.Result) + (c.Folder ? " (Is a directory)" : " (a FIFO that no program reads");
    EXPECT_NE(said.find(why), std::string::npos) << said;
    for (const std::string& n : c.Listings) EXPECT_EQ(oft::File_Text(work / n), "the listing of the last run\n") << n;
    EXPECT_EQ(oft::File_Text(work / control), job);
    // Stopped before the work: no cycle of the fit was made.
    for (const char* cycle : {"Iteration", "CYCLE:"}) EXPECT_EQ(said.find(cycle), std::string::npos) << said;
    for (const std::string& n : oft::Names_In(work)) EXPECT_FALSE(oft::Is_Temporary_Name(n)) << n;
  }
  fs::remove_all(root);
}

}  // namespace
