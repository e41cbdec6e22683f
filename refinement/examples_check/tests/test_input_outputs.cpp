// No input is ever an output: each console program of the suite, run on its example with
// one of its outputs laid out as one of the files it reads (a symbolic link the user made to
// it, or a hard link of it), refuses the run naming both, with a failure status, before it
// writes anything: the input keeps its text, and every other output its earlier one (a log
// that grows from run to run may say why). The
// same holds where the input is named as an output by its own name: `ks2k pbso4 pbso4.out`,
// a reflection file of fourier named as its peak list, sorvane's measured intensities named
// as its merged ones.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "console_programs.hpp"
#include "library/text/tests/output_fault_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace oft = output_fault_test;
using console_programs::Program_Type;

/// The files of each program's example that its run reads and must keep: its data first.
/// (ks2k's control file is rewritten by design: it is an output, not one of these.)
const std::map<std::string, std::vector<std::string>>& Kept_Inputs() {
  static const std::map<std::string, std::vector<std::string>> inputs{
      {"ks2k", {"pbso4.dat"}},
      {"fourier", {"pyrite.fou", "pyrite.inp"}},
      {"sorbanel", {"nickel.qkd"}},
      {"tavrin", {"sns.hkl", "sns.qkd"}},
      {"denvaro", {"p21c.script"}},
      {"obtaris", {"data/001001", "run_belsk"}},
      {"stravel", {"fcc_ideal.svl"}},
      {"tessivar", {"pnma_4c_x.smb"}},
      {"torvane", {"pbso4.qkd"}},
      {"brimsel", {"so4.qkd"}},
      {"sorvane", {"pyrite.hkl", "pyrite.red"}},
      {"dunvarel", {"incommensurate_i.sat"}},
      {"pellmor", {"pellmor.in"}},
      {"tervaln", {"nacl.cif"}},
  };
  return inputs;
}

/// Runs `p` in `work`, its screen in `screen`; the exit status, -1 when it did not exit (a
/// run that waits is ended by SIGALRM after a bound that a working run never reaches).
int Run_Bounded(const Program_Type& p, const fs::path& work, const fs::path& screen) {
  const int status = console_programs::Run_Program(p, work, screen, [] { ::alarm(120); });
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Input_Outputs, AnOutputThatIsAnInputOfTheRunIsRefusedWithNothingWritten) {
  const fs::path root = fs::temp_directory_path() / ("ks_input_outputs_" + std::to_string(::getpid()));
  ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
  int runs = 0;
  for (const Program_Type& p : console_programs::Programs()) {
    const auto found = Kept_Inputs().find(p.Name);
    ASSERT_NE(found, Kept_Inputs().end()) << p.Name << ": which files does it read?";
    const std::vector<std::string>& inputs = found->second;
    for (std::size_t i = 0; i < p.Outputs.size(); ++i) {
      const std::string& output = p.Outputs[i];
      if (output == p.Read) continue;  // the control file that the run rewrites
      // Each output in turn as each input, through the user's symbolic link or a hard link.
      const std::string& input = inputs[i % inputs.size()];
      const bool symbolic = i % 2 == 0;
      SCOPED_TRACE(std::string(p.Name) + ": " + output + (symbolic ? " a link to " : " a hard link of ") + input);
      std::error_code ec;
      const fs::path work = console_programs::Lay_Out_Example(root, p, ec);
      ASSERT_FALSE(ec) << ec.message();
      const std::map<std::string, std::string> earlier = console_programs::Earlier_Outputs(work, p);
      const std::string kept = oft::File_Text(work / input);
      ASSERT_FALSE(kept.empty());
      fs::remove(work / output);
      if (symbolic)
        fs::create_symlink(fs::absolute(work / input), work / output, ec);
      else
        fs::create_hard_link(work / input, work / output, ec);
      ASSERT_FALSE(ec) << ec.message();
      const int status = Run_Bounded(p, work, root / "screen.txt");
      ++runs;
      const std::string said = oft::File_Text(root / "screen.txt");
      EXPECT_NE(status, 0) << said;
      EXPECT_NE(status, -1) << "it did not end by itself\n" << said;
      EXPECT_NE(said.find("Refused to write file: "), std::string::npos) << said;
      EXPECT_NE(said.find(output + " (it is the input "), std::string::npos) << said;
      EXPECT_EQ(oft::File_Text(work / input), kept) << input << " was replaced";
      EXPECT_EQ(fs::is_symlink(work / output), symbolic);
      // Nothing else was written: obtaris's log says why it wrote none of the instruction's
      // files, and the log of a session that grows from run to run may say so too.
      for (const std::string& n : p.Outputs) {
        if (n == output || (std::string(p.Name) == "obtaris" && n == "obtaris.log")) continue;
        const std::string now = oft::File_Text(work / n);
        if (std::find(p.Appended.begin(), p.Appended.end(), n) != p.Appended.end())
          EXPECT_EQ(now.substr(0, earlier.at(n).size()), earlier.at(n)) << n;
        else
          EXPECT_EQ(now, earlier.at(n)) << n << " was written";
      }
      for (const std::string& n : oft::Names_In(work)) EXPECT_FALSE(oft::Is_Temporary_Name(n)) << n;
    }
  }
  EXPECT_GT(runs, 0);
  fs::remove_all(root);
}

/// A case of an input named as an output by its name: how the example is changed, and the
/// input that must keep its text.
struct Named_Case_Type {
  const char* Program;
  const char* What;
  std::function<void(const fs::path& work)> Change;
  std::string Arguments;  // as the program is run then
  std::string Input;
};

/// Replaces `from` by `to` in the file `path`.
void Replace_In(const fs::path& path, const std::string& from, const std::string& to) {
  std::string text = oft::File_Text(path);
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << path;
  text.replace(at, from.size(), to);
  std::ofstream(path, std::ios::binary) << text;
}

TEST(Input_Outputs, AnInputNamedAsAnOutputIsRefusedWithNothingWritten) {
  const fs::path root = fs::temp_directory_path() / ("ks_named_inputs_" + std::to_string(::getpid()));
  ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
  const Named_Case_Type cases[] = {
      {"ks2k", "the data file named as the listing",
       [](const fs::path& w) { fs::rename(w / "pbso4.dat", w / "pbso4.out"); }, "pbso4 pbso4.out", "pbso4.out"},
      {"ks2k", "the data file named as the summary",
       [](const fs::path& w) { fs::rename(w / "pbso4.dat", w / "pbso4.sum"); }, "pbso4 pbso4.sum", "pbso4.sum"},
      {"ks2k", "the data file named as the profile file",
       [](const fs::path& w) { fs::rename(w / "pbso4.dat", w / "pbso4.prf"); }, "pbso4 pbso4.prf", "pbso4.prf"},
      {"fourier", "the reflection file named as the peak list",
       [](const fs::path& w) {
         fs::rename(w / "pyrite.fou", w / "pyrite.pks");
         Replace_In(w / "pyrite.inp", "File  fou pyrite.fou", "File  fou pyrite.pks");
       },
       "pyrite", "pyrite.pks"},
      {"fourier", "the listing named as the reflection file", [](const fs::path&) {}, "pyrite pyrite.fou", "pyrite.fou"},
      {"sorvane", "the measured intensities named as the merged ones",
       [](const fs::path& w) {
         fs::rename(w / "pyrite.hkl", w / "pyrite.int");
         Replace_In(w / "pyrite.red", "INPFIL pyrite.hkl", "INPFIL pyrite.int");
       },
       "pyrite", "pyrite.int"},
      {"tessivar", "the job named by its listing", [](const fs::path& w) { fs::rename(w / "pnma_4c_x.smb", w / "pnma_4c_x.qnr"); },
       "pnma_4c_x.qnr", "pnma_4c_x.qnr"},
      {"brimsel", "the molecules named as the blocks", [](const fs::path& w) { fs::rename(w / "so4.qkd", w / "so4.tpcr"); },
       "so4.tpcr", "so4.tpcr"},
  };
  for (const Named_Case_Type& c : cases) {
    SCOPED_TRACE(std::string(c.Program) + ": " + c.What);
    Program_Type p{};
    fs::path work;
    ASSERT_TRUE(console_programs::Lay_Out_Run(root, c.Program, c.Arguments, p, work));
    c.Change(work);
    const std::string kept = oft::File_Text(work / c.Input);
    ASSERT_FALSE(kept.empty());
    const std::map<std::string, std::string> before = [&] {
      std::map<std::string, std::string> texts;
      for (const std::string& n : oft::Names_In(work))
        if (fs::is_regular_file(work / n)) texts[n] = oft::File_Text(work / n);
      return texts;
    }();
    const int status = Run_Bounded(p, work, root / "screen.txt");
    const std::string said = oft::File_Text(root / "screen.txt");
    EXPECT_NE(status, 0) << said;
    EXPECT_NE(status, -1) << said;
    EXPECT_NE(said.find("(it is the input " + c.Input + " of the run, whose text would be lost)"), std::string::npos) << said;
    EXPECT_EQ(oft::File_Text(work / c.Input), kept);
    // Nothing is written: the folder holds what it held, each file with its text.
    std::map<std::string, std::string> after;
    for (const std::string& n : oft::Names_In(work))
      if (fs::is_regular_file(work / n)) after[n] = oft::File_Text(work / n);
    EXPECT_EQ(after, before);
  }
  fs::remove_all(root);
}

}  // namespace
