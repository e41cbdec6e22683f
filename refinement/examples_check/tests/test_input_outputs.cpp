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
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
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

// ---------------------------------------------------------------------------
// Every file the refinement program reads, named as each of the files it can write
// ---------------------------------------------------------------------------

/// A change of the pbso4 example's control file.
using Pcr_Edit = std::function<void(std::string& pcr)>;

/// The lines of `text`.
std::vector<std::string> Lines_Of(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

/// Where the value of column `name` is on the line under the heading that starts with
/// `heading`: the line's index and the value's, or nothing.
std::optional<std::pair<std::size_t, std::size_t>> Column_At(const std::vector<std::string>& lines, const std::string& heading,
                                                            const std::string& name) {
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind(heading, 0) != 0) continue;
    std::istringstream names(lines[i].substr(1));
    std::vector<std::string> n;
    for (std::string w; names >> w;) n.push_back(w);
    const auto at = std::find(n.begin(), n.end(), name);
    if (at == n.end()) return std::nullopt;
    return std::pair{i + 1, static_cast<std::size_t>(at - n.begin())};
  }
  return std::nullopt;
}

/// The words of `line`.
std::vector<std::string> Words_Of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

/// The value of column `name` on the line under the heading that starts with `heading`
/// set to `value`.
Pcr_Edit Column(std::string heading, std::string name, std::string value) {
  return [=](std::string& pcr) {
    std::vector<std::string> lines = Lines_Of(pcr);
    const auto at = Column_At(lines, heading, name);
    ASSERT_TRUE(at) << heading << " " << name;
    std::vector<std::string> v = Words_Of(lines[at->first]);
    ASSERT_LT(at->second, v.size()) << heading << " " << name;
    v[at->second] = value;
    lines[at->first].clear();
    for (const std::string& w : v) lines[at->first] += "  " + w;
    pcr.clear();
    for (const std::string& l : lines) pcr += l + "\n";
  };
}

/// `lines` after the line under `heading` (or after the line that starts with `heading`
/// when `own` is set), unless they are there already.
Pcr_Edit Lines_After(std::string heading, std::string lines, bool own = false) {
  return [=](std::string& pcr) {
    if (pcr.find(lines) != std::string::npos) return;
    std::size_t at = pcr.find("\n" + heading);
    ASSERT_NE(at, std::string::npos) << heading;
    at = pcr.find('\n', at + 1);
    if (!own) at = pcr.find('\n', at + 1);
    pcr.insert(at + 1, lines);
  };
}

/// `from` replaced by `to`.
Pcr_Edit Text(std::string from, std::string to) {
  return [=](std::string& pcr) {
    const std::size_t at = pcr.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    pcr.replace(at, from.size(), to);
  };
}

/// A resolution file of constant-wavelength X-rays that the control-file reader takes.
const char* const Resolution_Text =
    "title\n  JOBT xr\nWAVE 1.54056 1.54439 0.5\nTHRG 10 0.02 120\nGEOM psd 12.5\nCTHM 0.8\nRKK 0.5\n"
    "PROF 5 0.4 0.01 0.02\nASYM 0.03 0.02\n1 2 3 4 5 6\n7 8 9 10 11 12\n";

/// The control file names the resolution file `name`, which holds Resolution_Text.
std::vector<Pcr_Edit> Resolution_File(const std::string& name) {
  return {Column("!Job", "Res", "1"), Lines_After("!Job", name + "\n")};
}

/// The run reads the resolution file pbso4.irf, unless the control file names one already.
Pcr_Edit With_Resolution() {
  return [](std::string& pcr) {
    const std::vector<std::string> lines = Lines_Of(pcr);
    const auto at = Column_At(lines, "!Job", "Res");
    ASSERT_TRUE(at);
    if (Words_Of(lines[at->first])[at->second] != "0") return;
    for (const Pcr_Edit& e : Resolution_File("pbso4.irf")) e(pcr);
  };
}

/// A more line of the phase with its Jvi and Jdi.
Pcr_Edit Phase_More(const std::string& jvi, const std::string& jdi) {
  return [=](std::string& pcr) {
    Column("!Nat", "More", "1")(pcr);
    Lines_After("!Nat", "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua   RMub   RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains\n   " + jvi +
                            "   " + jdi + "   0   0   0   0  1.0000  0.0000  0.0000  0.0000    0    0    0    0\n")(pcr);
  };
}

/// A kind of file that the refinement program reads: the changes of the example that make
/// the run read it, its name and its text; how the control file or the command line gives
/// it another name, when they can (false when they cannot give it `name`).
struct Read_Kind_Type {
  const char* What;
  std::vector<Pcr_Edit> Edits;
  std::string Name;
  std::string Text;
  std::function<bool(const std::string& name, std::vector<Pcr_Edit>& edits, std::string& arguments)> Named;
  bool Looked_At_Before = false;  // the run compared it with its listings and result files already
  std::vector<std::string> Unwritten = {};  // outputs of the table that a run reading it does not write
};

/// A file that the refinement program writes: the changes that make the run write it, and
/// its name.
struct Written_Kind_Type {
  const char* What;
  std::vector<Pcr_Edit> Edits;
  std::string Name;
  bool Looked_At_Before = false;  // one of the listings or result files compared before
};

const Pcr_Edit Refined_Count_27 = Text("      30    !Number of refined parameters", "      27    !Number of refined parameters");
/// The head of an intensity file that the control-file reader checks the phase against: its
/// symbol and cell on the line after the phase's.
const char* const Hkl_Heading =
    " Pattern#  1 Phase No.:  1 PbSO4\n  SPGr: P n m a; CELL:    8.4871    5.4012    6.9632   90.0000   90.0000   90.0000\n";

/// The outputs of the table that the resolution file brings.
const std::vector<std::string> Needs_Resolution{"pbso41.mic", "pbso4_size_1.siz", "pbso4_strain_1.vts"};

std::vector<Read_Kind_Type> Read_Kinds() {
  const auto none = [](const std::string&, std::vector<Pcr_Edit>&, std::string&) { return false; };
  // A profile-matching phase of variable scale, without atoms, whose intensities come from
  // the file its FILE_HKL command names.
  const auto named_hkl = [](const std::string& name) {
    return std::vector<Pcr_Edit>{
        Column("!Nat", "Nat", "0"), Column("!Nat", "Jbt", "3"), Column("!Nat", "Irf", "2"),
        Text("PbSO4\n!\n!Nat", "PbSO4\nCOMMANDS\nFILE_HKL 1 1 " + name + "\nEND COMMANDS\n!\n!Nat"),
        [](std::string& pcr) {
          const std::size_t from = pcr.find("Pb     PB"), to = pcr.find("!-------> Profile");
          ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
          pcr.erase(from, to - from);
        }};
  };
  const auto added_background = [](const std::string& code) {
    return std::vector<Pcr_Edit>{Column("!  Zero", "MORE", "2"),
                                 Lines_After("!  Zero", "   1  1.0 0 0 0 0 0 0 0 0 0\n   0.0 0 0 0 0 0 0 0 0 0\n! Codes\n" + code + "\n")};
  };
  return {
      // Only the refined model goes back to the control file.
      {"the control file", {}, "pbso4.pcr", "", none},
      {"the data file", {}, "pbso4.dat", "",
       [](const std::string& name, std::vector<Pcr_Edit>&, std::string& arguments) {
         arguments = "pbso4 " + name;
         return true;
       },
       true},
      {"the resolution file", Resolution_File("pbso4.irf"), "pbso4.irf", Resolution_Text,
       [](const std::string& name, std::vector<Pcr_Edit>& edits, std::string&) {
         edits = Resolution_File(name);
         return true;
       },
       true},
      {"the background file", {Column("!Job", "Nba", "1")}, "pbso4.bac", "background\n 384.0 384.0 384.0\n", none},
      {"an added background profile", added_background("mine"), "mine.bac", "background\n",
       [added_background](const std::string& name, std::vector<Pcr_Edit>& edits, std::string&) {
         if (name.size() < 4 || name.substr(name.size() - 4) != ".bac") return false;
         edits = added_background(name.substr(0, name.size() - 4));
         return true;
       }},
      {"the correction file", {Column("!Job", "Cor", "1")}, "pbso4.cor", "corrections\n", none},
      {"the weighting file", {Column("!Job", "Iwg", "3")}, "pbso4.wgt", "weights\n 0 1.0\n", none},
      // The resolution file gives the peak shape, and integrated intensities have no
      // micro-structure: those runs write neither the .mic file nor the size and strain files.
      {"the numerical profile", {Column("!Job", "Npr", "8")}, "pbso4.shp", "profile\n", none, false, Needs_Resolution},
      {"the dimension file", {}, "kestrane.dim", "dimensions\n", none},
      {"the reflections of the phase", {Column("!Nat", "Irf", "2")}, "pbso41.hkl", "reflections\n", none},
      {"the integrated intensities of the phase", {Column("!Nat", "Irf", "4"), Refined_Count_27}, "pbso4.int", "intensities\n",
       none, false, Needs_Resolution},
      {"the intensity file the control file names", named_hkl("mine.hkl"), "mine.hkl", Hkl_Heading,
       [named_hkl](const std::string& name, std::vector<Pcr_Edit>& edits, std::string&) {
         edits = named_hkl(name);
         return true;
       },
       false, {"pbso41.vtl"}},
  };
}

std::vector<Written_Kind_Type> Written_Kinds() {
  const std::vector<Pcr_Edit> size{With_Resolution(), Phase_More("5", "0")};
  return {
      {"the listing", {}, "pbso4.out", true},
      {"the summary", {}, "pbso4.sum", true},
      {"the profile file", {}, "pbso4.prf", true},
      {"the .new file", {}, "pbso4.new", true},
      {"the symmetry file", {Column("!Ipr", "Sym", "1")}, "pbso4.sym"},
      {"the Fourier file", {Column("!Ipr", "Fou", "1")}, "pbso4.fou"},
      {"the reflection file", {Column("!Ipr", "Hkl", "1")}, "pbso4.hkl"},
      {"the SHELX instructions", {Column("!Ipr", "Fou", "2")}, "pbso4.ins"},
      {"the keyword records", {Column("!Ipr", "Rpa", "1")}, "pbso4.rpa"},
      {"the saved reflections", {Column("!Ipr", "Rpa", "2")}, "pbso4.sav"},
      {"the sequential summary", {Column("!Ipr", "Rpa", "-2")}, "pbso4.seq"},
      {"the structure CIF", {Column("!Ipr", "Rpa", "-1")}, "pbso4.cif", true},
      {"the profile CIF", {Column("!Ipr", "Rpa", "-1")}, "pbso4_prof.cif", true},
      {"the VESTA file", {Column("!Ipr", "Rpa", "-1")}, "pbso4.vesta"},
      {"the phase's contribution", {Column("!Ipr", "Ipr", "2")}, "pbso41.sub"},
      {"the profile decomposition", {Column("!Ipr", "Ipr", "-1")}, "pbso4.spr"},
      {"the structure-viewer file", {}, "pbso41.vtl", true},
      {"the structure-plot file", {Phase_More("1", "0")}, "pbso41.sch"},
      {"the atom-coordinate file", {Phase_More("0", "1")}, "pbso41.atm"},
      {"the distances", {Phase_More("0", "3"), Text("P n m a                  <--", "   3.0  100.0\nP n m a                  <--")},
       "pbso4_1.dis"},
      {"the Grace project", {Column("!Ipr", "Prf", "7")}, "pbso4.agr", true},
      {"the plot file", {Column("!Ipr", "Prf", "4")}, "pbso4.pl1"},
      {"the difference in the background file", {Column("!Ipr", "Ppl", "3")}, "pbso4.bac"},
      {"the micro-structure file", {With_Resolution()}, "pbso41.mic"},
      {"the size file", size, "pbso4_size_1.siz"},
      {"the strain diagram", size, "pbso4_strain_1.vts"},
      {"the corrected variances", {Column("!Job", "Iwg", "3")}, "test_var.xy"},
  };
}

/// The texts of the regular files of `work` and the targets of its links: what a run that
/// writes nothing leaves as it was.
std::map<std::string, std::string> Folder_State(const fs::path& work) {
  std::map<std::string, std::string> state;
  for (const std::string& n : oft::Names_In(work)) {
    std::error_code ec;
    if (fs::is_symlink(work / n, ec))
      state[n] = "-> " + fs::read_symlink(work / n, ec).string();
    else if (fs::is_regular_file(work / n, ec))
      state[n] = oft::File_Text(work / n) + " (" + std::to_string(fs::hard_link_count(work / n, ec)) + " names)";
  }
  return state;
}

/// What changed from `before` to `after`: the names of the files written, removed or
/// changed, "" when nothing did.
std::string Changes(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
  std::string changes;
  for (const auto& [name, text] : after)
    if (const auto was = before.find(name); was == before.end() || was->second != text) changes += " " + name;
  for (const auto& [name, text] : before)
    if (!after.count(name)) changes += " " + name + " (removed)";
  return changes;
}

TEST(Input_Outputs, EveryFileTheRefinementReadsIsRefusedAsEveryFileItWrites) {
  const fs::path root = fs::temp_directory_path() / ("ks_refinement_inputs_" + std::to_string(::getpid()));
  ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
  enum class Laid { Name, Symbolic_Link, Hard_Link };
  int runs = 0;
  for (const Read_Kind_Type& in : Read_Kinds())
    for (const Written_Kind_Type& out : Written_Kinds()) {
      // The listings and result files were compared with the data and resolution files before.
      if (in.Looked_At_Before && out.Looked_At_Before) continue;
      if (std::find(in.Unwritten.begin(), in.Unwritten.end(), out.Name) != in.Unwritten.end()) continue;
      for (const Laid laid : {Laid::Name, Laid::Symbolic_Link, Laid::Hard_Link}) {
        std::vector<Pcr_Edit> named = in.Edits;
        std::string arguments = "pbso4";
        std::string input = in.Name;
        if (laid == Laid::Name) {
          // The input under the output's name: by the switches alone, or as the control file
          // or the command line names it.
          if (in.Name != out.Name && !in.Named(out.Name, named, arguments)) continue;
          input = out.Name;
        } else if (in.Name == out.Name) {
          continue;
        }
        SCOPED_TRACE(std::string(in.What) + " as " + out.What + " (" + out.Name + "), " +
                     (laid == Laid::Name ? "by its name" : laid == Laid::Symbolic_Link ? "a symbolic link" : "a hard link"));
        Program_Type p{};
        fs::path work;
        ASSERT_TRUE(console_programs::Lay_Out_Run(root, "ks2k", arguments, p, work));
        std::string pcr = oft::File_Text(work / "pbso4.pcr");
        for (const Pcr_Edit& e : named) e(pcr);
        for (const Pcr_Edit& e : out.Edits) e(pcr);
        std::ofstream(work / "pbso4.pcr", std::ios::binary) << pcr;
        if (pcr.find("\npbso4.irf\n") != std::string::npos) std::ofstream(work / "pbso4.irf") << Resolution_Text;
        std::error_code ec;
        if (input != in.Name && fs::exists(work / in.Name)) fs::rename(work / in.Name, work / input, ec);
        ASSERT_FALSE(ec) << ec.message();
        if (!in.Text.empty()) std::ofstream(work / input, std::ios::binary) << in.Text;
        if (laid == Laid::Symbolic_Link) fs::create_symlink(input, work / out.Name, ec);
        if (laid == Laid::Hard_Link) fs::create_hard_link(work / input, work / out.Name, ec);
        ASSERT_FALSE(ec) << ec.message();
        const std::map<std::string, std::string> before = Folder_State(work);
        const int status = Run_Bounded(p, work, root / "screen.txt");
        ++runs;
        const std::string said = oft::File_Text(root / "screen.txt");
        EXPECT_NE(status, 0) << said;
        EXPECT_NE(status, -1) << said;
        EXPECT_NE(said.find("Refused to write file: " + out.Name + " (it is the input " + input +
                            " of the run, whose text would be lost)"),
                  std::string::npos)
            << said;
        // Nothing is written: the input keeps its text, the link is as it was, no listing
        // of the run replaces the last one.
        EXPECT_EQ(Changes(before, Folder_State(work)), "");
      }
    }
  EXPECT_GT(runs, 400);
  fs::remove_all(root);
}

/// A run that rewrites one of its inputs by design, as it rewrites its control file.
struct Own_Rewrite_Type {
  const char* What;
  std::vector<Pcr_Edit> Edits;
  std::string File;
};

TEST(Input_Outputs, AFileTheRefinementRewritesByDesignIsRefusedOnlyAsAnotherInput) {
  const fs::path root = fs::temp_directory_path() / ("ks_own_rewrites_" + std::to_string(::getpid()));
  ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
  const Own_Rewrite_Type cases[] = {
      // Fourier filtering adjusts the background of the .bac file and writes it back there.
      {"the background that Fourier filtering adjusts",
       {Column("!Job", "Nba", "-2"), Text("    384.0000      0.0000      0.0000      0.0000      0.0000      0.0000\n"
                                          "       21.00       31.00       41.00       51.00        0.00        0.00\n",
                                          "  200.0\n")},
       "pbso4.bac"},
      // A profile-matching phase writes its intensities back to the reflection file they came from.
      {"the intensities of a profile-matching phase", {Column("!Nat", "Jbt", "2"), Column("!Nat", "Irf", "2")}, "pbso41.hkl"},
  };
  enum class Laid { Own_File, Link_To_Data, Hard_Link_Of_Data };
  for (const Own_Rewrite_Type& c : cases)
    for (const Laid laid : {Laid::Own_File, Laid::Link_To_Data, Laid::Hard_Link_Of_Data}) {
      SCOPED_TRACE(std::string(c.What) + (laid == Laid::Own_File       ? ", its own file"
                                          : laid == Laid::Link_To_Data ? ", a link to the data file"
                                                                       : ", a hard link of the data file"));
      Program_Type p{};
      fs::path work;
      ASSERT_TRUE(console_programs::Lay_Out_Run(root, "ks2k", "pbso4", p, work));
      std::string pcr = oft::File_Text(work / "pbso4.pcr");
      for (const Pcr_Edit& e : c.Edits) e(pcr);
      std::ofstream(work / "pbso4.pcr", std::ios::binary) << pcr;
      std::error_code ec;
      if (laid == Laid::Own_File) std::ofstream(work / c.File) << "the run's own file\n";
      if (laid == Laid::Link_To_Data) fs::create_symlink("pbso4.dat", work / c.File, ec);
      if (laid == Laid::Hard_Link_Of_Data) fs::create_hard_link(work / "pbso4.dat", work / c.File, ec);
      ASSERT_FALSE(ec) << ec.message();
      const std::map<std::string, std::string> before = Folder_State(work);
      const int status = Run_Bounded(p, work, root / "screen.txt");
      const std::string said = oft::File_Text(root / "screen.txt");
      if (laid == Laid::Own_File) {
        EXPECT_EQ(said.find("it is the input"), std::string::npos) << said;
        // The run went on past the look at its files, to its data.
        EXPECT_NE(said.find(" => Reading intensity file of pattern"), std::string::npos) << said;
        continue;
      }
      // The file it rewrites is the data file: the data would be lost.
      EXPECT_NE(status, 0) << said;
      EXPECT_NE(status, -1) << said;
      EXPECT_NE(said.find("Refused to write file: " + c.File + " (it is the input pbso4.dat of the run"), std::string::npos)
          << said;
      EXPECT_EQ(Changes(before, Folder_State(work)), "");
    }
  fs::remove_all(root);
}

/// The log that the command line asks for (`ks2k pbso4 pbso4 log`) laid out as a file the
/// run reads.
struct Log_Case_Type {
  const char* What;
  std::string Input;
  bool Symbolic;
};

TEST(Input_Outputs, ALogThatIsAnInputOfTheRunIsDroppedWithTheInputKept) {
  const fs::path root = fs::temp_directory_path() / ("ks_log_inputs_" + std::to_string(::getpid()));
  ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
  const Log_Case_Type cases[] = {
      {"a link to the data file", "pbso4.dat", true},
      {"a hard link of the data file", "pbso4.dat", false},
      {"a link to the control file", "pbso4.pcr", true},
      {"a hard link of the background file", "pbso4.bac", false},
  };
  for (const Log_Case_Type& c : cases) {
    SCOPED_TRACE(c.What);
    Program_Type p{};
    fs::path work;
    ASSERT_TRUE(console_programs::Lay_Out_Run(root, "ks2k", "pbso4 pbso4 log", p, work));
    if (c.Input == "pbso4.bac") {
      std::string pcr = oft::File_Text(work / "pbso4.pcr");
      Column("!Job", "Nba", "1")(pcr);
      std::ofstream(work / "pbso4.pcr", std::ios::binary) << pcr;
      std::ofstream(work / "pbso4.bac") << "background\n 384.0 384.0 384.0\n";
    }
    std::error_code ec;
    if (c.Symbolic)
      fs::create_symlink(c.Input, work / "pbso4.log", ec);
    else
      fs::create_hard_link(work / c.Input, work / "pbso4.log", ec);
    ASSERT_FALSE(ec) << ec.message();
    const std::map<std::string, std::string> before = Folder_State(work);
    const int status = Run_Bounded(p, work, root / "screen.txt");
    const std::string said = oft::File_Text(root / "screen.txt");
    EXPECT_NE(status, 0) << said;
    EXPECT_NE(status, -1) << said;
    EXPECT_NE(said.find("Refused to write file: "), std::string::npos) << said;
    EXPECT_NE(said.find(" (it is the input " + c.Input + " of the run, whose text would be lost)"), std::string::npos) << said;
    EXPECT_EQ(Changes(before, Folder_State(work)), "");
  }
  fs::remove_all(root);
}

/// A file of a sequential series laid out as one of the files the series writes: the log of
/// the series, or a copy it keeps of a run's results under the name of its data file.
struct Series_Case_Type {
  const char* What;
  std::string Output, Input;
};

TEST(Input_Outputs, AFileOfASequentialSeriesThatIsOneOfItsInputsIsRefused) {
  const fs::path root = fs::temp_directory_path() / ("ks_series_files_" + std::to_string(::getpid()));
  const fs::path series = fs::path(ORVL_SOURCE_DIR) / "refinement" / "main" / "tests" / "data" / "sequential";
  ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
  const Series_Case_Type cases[] = {
      {"the profile file of the first run kept under the name of its data file", "run0012.prf", "run0012.dat"},
      {"the log of the series, the data file of a later run", "abc.log", "run0013.dat"},
      {"the log of the series, its control file", "abc.log", "abc.pcr"},
  };
  for (const Series_Case_Type& c : cases)
    for (const bool symbolic : {true, false}) {
      SCOPED_TRACE(std::string(c.What) + (symbolic ? ", a symbolic link" : ", a hard link"));
      std::error_code ec;
      fs::remove_all(root, ec);
      const fs::path work = root / "work";
      fs::create_directories(work);
      fs::copy_file(series / "series.pcr", work / "abc.pcr");
      for (int k = 1; k <= 3; ++k)
        fs::copy_file(series / ("series_" + std::to_string(k) + ".dat"), work / ("run001" + std::to_string(k + 1) + ".dat"));
      if (symbolic)
        fs::create_symlink(c.Input, work / c.Output, ec);
      else
        fs::create_hard_link(work / c.Input, work / c.Output, ec);
      ASSERT_FALSE(ec) << ec.message();
      const std::map<std::string, std::string> before = Folder_State(work);
      Program_Type p{};
      fs::path unused;
      ASSERT_TRUE(console_programs::Lay_Out_Run(root / "example", "ks2k", "seq abc run.dat 12 14 y n n n n n", p, unused));
      const int status = Run_Bounded(p, work, root / "screen.txt");
      const bool log = c.Output == "abc.log";
      // A run of the series says why it stops in the log, the series before its log on the screen.
      const std::string said = oft::File_Text(root / "screen.txt") + (log ? std::string() : oft::File_Text(work / "abc.log"));
      EXPECT_NE(status, 0) << said;
      EXPECT_NE(status, -1) << said;
      EXPECT_NE(said.find("Refused to write file: " + c.Output + " (it is the input " + c.Input + " of the run"), std::string::npos)
          << said;
      // The series stops before it writes anything but its log.
      std::map<std::string, std::string> after = Folder_State(work);
      if (!log) after.erase("abc.log");
      EXPECT_EQ(Changes(before, after), "");
    }
  fs::remove_all(root);
}

/// A file that obtaris reads laid out as one of the files an instruction writes.
struct Obtaris_Case_Type {
  const char* What;
  std::string Arguments;
  std::string Input, Input_Text;  // the text of a file the case adds; "" for a file of the example
  std::string Output;
  bool Symbolic;
};

TEST(Input_Outputs, EveryFileObtarisReadsIsRefusedAsTheFilesItWrites) {
  const fs::path root = fs::temp_directory_path() / ("ks_obtaris_inputs_" + std::to_string(::getpid()));
  const std::string one = "-ins belsk -dir data -num 1001 1001 ";
  const std::string ub = "1 0 0\n0 1 0\n0 0 1\n", calibration = "a calibration\n";
  const Obtaris_Case_Type cases[] = {
      {"the information file, a hard link of a numor", one + "-inf", "data/001001", "", "info_data_belsk.inf", false},
      {"the information file, a link to a numor", one + "-inf", "data/001001", "", "info_data_belsk.inf", true},
      {"the information file, a link to the UB matrix", one + "-inf -mat ub.raf", "ub.raf", ub, "info_data_belsk.inf", true},
      {"a pattern, a link to the UB matrix", one + "-mat ub.raf -cod belsk", "ub.raf", ub, "belsk_001001.xys", true},
      {"a pattern, a hard link of the calibration", one + "-cal cal.dat -cod belsk", "cal.dat", calibration, "belsk_001001.xys",
       false},
      {"the buffer file, a link to the calibration", one + "-cal cal.dat -cod belsk", "cal.dat", calibration, "belsk.buf", true},
      {"the log, a hard link of the calibration", one + "-cal cal.dat -cod belsk", "cal.dat", calibration, "obtaris.log", false},
  };
  for (const Obtaris_Case_Type& c : cases) {
    SCOPED_TRACE(c.What);
    Program_Type p{};
    fs::path work;
    ASSERT_TRUE(console_programs::Lay_Out_Run(root, "obtaris", c.Arguments, p, work));
    if (!c.Input_Text.empty()) std::ofstream(work / c.Input, std::ios::binary) << c.Input_Text;
    std::error_code ec;
    fs::remove(work / c.Output, ec);
    if (c.Symbolic)
      fs::create_symlink(fs::absolute(work / c.Input), work / c.Output, ec);
    else
      fs::create_hard_link(work / c.Input, work / c.Output, ec);
    ASSERT_FALSE(ec) << ec.message();
    const std::string kept = oft::File_Text(work / c.Input);
    ASSERT_FALSE(kept.empty());
    const int status = Run_Bounded(p, work, root / "screen.txt");
    const std::string said = oft::File_Text(root / "screen.txt");
    EXPECT_NE(status, 0) << said;
    EXPECT_NE(status, -1) << said;
    EXPECT_NE(said.find("Refused to write file: " + c.Output + " (it is the input "), std::string::npos) << said;
    EXPECT_NE(said.find(c.Input + " of the run, whose text would be lost)"), std::string::npos) << said;
    EXPECT_EQ(oft::File_Text(work / c.Input), kept) << c.Input << " was replaced";
    EXPECT_EQ(fs::is_symlink(work / c.Output), c.Symbolic);
    EXPECT_FALSE(fs::exists(work / "belsk_001001.xys") && !fs::equivalent(work / "belsk_001001.xys", work / c.Input, ec))
        << "a pattern was written";
  }
  fs::remove_all(root);
}

}  // namespace
