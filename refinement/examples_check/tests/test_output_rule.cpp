// Every program writes its outputs by one rule: each console program of the suite run on
// its example with the names of all its outputs planted beforehand as a link of the user to
// the user's file, a file with another name, a link another user made (to root's file, run
// as root), a link to another user's file, a link another user made to a device, in a
// folder on which writes fail, on a full file system and as a device that takes nothing.
// The same case gives the same answer whichever program writes: written (through the
// user's own link; beside the other name, which keeps the old text), or refused with a
// failure status and every file that was there as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "library/text/tests/output_fault_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace oft = output_fault_test;

/// A program, its example, how it is run there and the files the run writes.
struct Program_Type {
  const char* Name;
  const char* Exe;
  const char* Example;
  std::string Arguments;
  std::string Input;  // the standard input, a file of the example, or ""
  std::vector<std::string> Outputs;
  std::vector<std::string> Appended = {};  // the outputs among them that grow from run to run
};

const std::vector<Program_Type>& Programs() {
  static const std::vector<Program_Type> programs{
      {"ks2k", KS2K_EXE, "pbso4_xray", "pbso4", "", {"pbso4.out", "pbso4.sum", "pbso4.prf", "pbso4.pcr"}},
      {"fourier", FOURIER_EXE, "fourier", "pyrite", "", {"pyrite.fout", "pyrite.bin", "pyrite.pks", "pyrite.pgrid"}},
      {"sorbanel", SORBANEL_EXE, "sorbanel", "nickel calcp", "", {"nickel_pdf.out", "nickel.prf"}},
      {"tavrin", TAVRIN_EXE, "tavrin", "sns", "", {"sns.out", "sns_sol.qkd"}},
      {"denvaro", DENVARO_EXE, "denvaro", "", "p21c.script", {"Denvaro.log", "p21c_unique.hkl"}, {"Denvaro.log"}},
      {"obtaris", OBTARIS_EXE, "obtaris", "-fil run_belsk", "", {"obtaris.log", "belsk.buf", "belsk_001001.xys"}},
      {"stravel", STRAVEL_EXE, "stravel", "fcc_ideal.svl", "", {"fcc_ideal.out", "fcc_ideal.dat"}},
      {"tessivar", TESSIVAR_EXE, "tessivar", "pnma_4c_x", "", {"pnma_4c_x.ks", "pnma_4c_x.qnr"}},
      {"torvane", TORVANE_EXE, "torvane", "pbso4", "", {"pbso4.fch", "pbso4_fch.qkd"}},
      {"brimsel", BRIMSEL_EXE, "brimsel", "so4", "", {"so4.tpcr"}},
      {"sorvane", SORVANE_EXE, "sorvane", "pyrite", "", {"pyrite.out", "pyrite.int"}},
      {"dunvarel", DUNVAREL_EXE, "dunvarel", "incommensurate_i", "", {"incommensurate_i.kup"}},
      {"pellmor", PELLMOR_EXE, "pellmor", "", "pellmor.in", {"pellmor_results.txt"}},
      {"tervaln", TERVALN_EXE, "builder", "nacl.cif", "", {"nacl.pcr"}},
  };
  return programs;
}

/// The folders of one run: the program's ("work") and, apart, where links lead ("there"),
/// and the text each output held before the run (the example's own file, as the control
/// file that ks2k reads and rewrites, or a text of the test).
struct Folders_Type {
  fs::path work, there;
  std::map<std::string, std::string> earlier;
  std::set<std::string> appended;
  const std::string& Earlier(const std::string& n) { return earlier[n]; }
  /// What an output must hold after a run that did not write it: its text as it was, or,
  /// for a file appended to, that text at its start.
  void Expect_Kept(const fs::path& p, const std::string& n) {
    const std::string now = oft::File_Text(p);
    if (appended.count(n))
      EXPECT_EQ(now.substr(0, Earlier(n).size()), Earlier(n)) << n;
    else
      EXPECT_EQ(now, Earlier(n)) << n;
  }
  std::unique_ptr<oft::Small_File_System> small;
  std::unique_ptr<oft::Unwritable_Folder> unwritable;
};

/// A case: how each output name is laid out (false: not possible here), whether the run
/// writes, and what must hold of each output afterwards.
struct Rule_Case_Type {
  const char* What;
  std::function<bool(Folders_Type&, const std::string& name)> Plant;
  std::function<bool(Folders_Type&)> Before_Run;  // after the planting; false: not possible
  bool Written;
  std::function<void(Folders_Type&, const std::string& name)> Check;
};

bool Nothing(Folders_Type&) { return true; }

std::vector<Rule_Case_Type> Cases() {
  const bool root = ::geteuid() == 0;
  return {
      {"a link the user made to the user's own file",
       [](Folders_Type& f, const std::string& n) {
         std::ofstream(f.there / n) << f.Earlier(n);
         fs::create_symlink(f.there / n, f.work / n);
         return true;
       },
       Nothing, true,
       [](Folders_Type& f, const std::string& n) {
         EXPECT_TRUE(fs::is_symlink(f.work / n)) << n;
         EXPECT_NE(oft::File_Text(f.there / n), f.Earlier(n)) << n << ": written through the link";
       }},
      {"a file with another name",
       [](Folders_Type& f, const std::string& n) {
         std::ofstream(f.work / n) << f.Earlier(n);
         fs::create_hard_link(f.work / n, f.there / n);
         return true;
       },
       Nothing, true,
       [](Folders_Type& f, const std::string& n) {
         // A file appended to is refused: appending would change its other name too.
         if (f.appended.count(n))
           EXPECT_EQ(oft::File_Text(f.work / n), f.Earlier(n)) << n;
         else
           EXPECT_NE(oft::File_Text(f.work / n), f.Earlier(n)) << n;
         EXPECT_EQ(oft::File_Text(f.there / n), f.Earlier(n)) << n << ": the other name keeps the old text";
       }},
      {"a link another user made to a file of root (run as root)",
       [root](Folders_Type& f, const std::string& n) {
         std::ofstream(f.there / n) << f.Earlier(n);
         fs::create_symlink(f.there / n, f.work / n);
         return root && oft::Give_Away(f.work / n);
       },
       Nothing, false,
       [](Folders_Type& f, const std::string& n) { EXPECT_EQ(oft::File_Text(f.there / n), f.Earlier(n)) << n; }},
      {"a link to another user's file",
       [root](Folders_Type& f, const std::string& n) {
         std::ofstream(f.there / n) << f.Earlier(n);
         fs::create_symlink(f.there / n, f.work / n);
         return root && oft::Give_Away(f.there / n);
       },
       Nothing, false,
       [](Folders_Type& f, const std::string& n) { EXPECT_EQ(oft::File_Text(f.there / n), f.Earlier(n)) << n; }},
      {"a link another user made to a private device",
       [](Folders_Type& f, const std::string& n) {
         if (!oft::Make_Memory_Device(f.there / n, 3)) return false;
         fs::create_symlink(f.there / n, f.work / n);
         return oft::Give_Away(f.work / n);
       },
       Nothing, false,
       [](Folders_Type& f, const std::string& n) {
         EXPECT_TRUE(fs::is_symlink(f.work / n)) << n;
         EXPECT_TRUE(fs::is_character_file(f.there / n)) << n;
       }},
      {"a folder on which writes fail",
       [](Folders_Type& f, const std::string& n) {
         std::ofstream(f.work / n) << f.Earlier(n);
         return true;
       },
       [](Folders_Type& f) {
         f.unwritable = std::make_unique<oft::Unwritable_Folder>(f.work);
         return f.unwritable->Made();
       },
       false, [](Folders_Type& f, const std::string& n) { f.Expect_Kept(f.work / n, n); }},
      {"a full disk",
       [](Folders_Type& f, const std::string& n) {
         std::ofstream(f.work / n) << f.Earlier(n);
         return f.small && f.small->Mounted();
       },
       [](Folders_Type& f) {
         f.small->Fill();
         return true;
       },
       false, [](Folders_Type& f, const std::string& n) { f.Expect_Kept(f.work / n, n); }},
      {"a device that takes nothing, at the name",
       [](Folders_Type& f, const std::string& n) { return oft::Make_Memory_Device(f.work / n, 7); }, Nothing, false,
       [](Folders_Type& f, const std::string& n) { EXPECT_TRUE(fs::is_character_file(f.work / n)) << n; }},
  };
}

class Output_Rule : public testing::Test {
 protected:
  fs::path root_ = fs::temp_directory_path() / ("ks_output_rule_" + std::to_string(::getpid()));
  void SetUp() override { ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1); }
  void TearDown() override { fs::remove_all(root_); }
};

TEST_F(Output_Rule, EveryProgramGivesTheSameAnswerForEachKindOfOutputName) {
  int runs = 0;
  for (const Rule_Case_Type& c : Cases()) {
    for (const Program_Type& p : Programs()) {
      SCOPED_TRACE(std::string(p.Name) + ", " + c.What);
      Folders_Type f;
      f.work = root_ / "work";
      f.there = root_ / "there";
      fs::remove_all(root_);
      fs::create_directories(f.there);
      if (std::string(c.What) == "a full disk") f.small = std::make_unique<oft::Small_File_System>(f.work, "16m");
      fs::create_directories(f.work);
      const fs::path example = fs::path(ORVL_SOURCE_DIR) / "examples" / p.Example;
      std::error_code ec;
      fs::copy(example, f.work, fs::copy_options::recursive, ec);
      bool planted = !ec;
      f.appended.insert(p.Appended.begin(), p.Appended.end());
      for (const std::string& n : p.Outputs) {
        f.earlier[n] = fs::exists(f.work / n) ? oft::File_Text(f.work / n) : "earlier text of " + n + "\n";
        fs::remove(f.work / n);
        planted = planted && c.Plant(f, n);
      }
      if (!planted || !c.Before_Run(f)) continue;
      const std::set<std::string> here = oft::Names_In(f.work), elsewhere = oft::Names_In(f.there);
      const fs::path screen = root_ / "screen.txt";
      const int status = oft::Run_In(f.work, p.Exe, p.Arguments, screen, p.Input.empty() ? "/dev/null" : p.Input);
      ASSERT_NE(status, 127) << "the program did not start";
      ++runs;
      f.unwritable.reset();
      // A log refused because it has another name fails the run as every refusal does.
      const bool written = c.Written && !(std::string(c.What) == "a file with another name" && !p.Appended.empty());
      if (written) {
        EXPECT_EQ(status, 0) << oft::File_Text(screen);
      } else {
        EXPECT_NE(status, 0) << "a refused or failed write is never a success\n" << oft::File_Text(screen);
      }
      for (const std::string& n : p.Outputs) c.Check(f, n);
      // Nothing is made where the links lead, no temporary file is left beside an output,
      // and where nothing could be written nothing new is there.
      const std::set<std::string> now = oft::Names_In(f.work);
      EXPECT_EQ(oft::Names_In(f.there), elsewhere);
      for (const std::string& n : now) {
        for (const std::string& o : p.Outputs) {
          EXPECT_FALSE(n.size() == o.size() + 7 && n.rfind(o + ".", 0) == 0) << n;
        }
      }
      if (f.small || std::string(c.What) == "a folder on which writes fail") {
        EXPECT_EQ(now, here);
      }
      f.small.reset();
    }
  }
  EXPECT_GT(runs, 0);
}

}  // namespace
