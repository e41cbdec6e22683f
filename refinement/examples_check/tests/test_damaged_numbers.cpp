// Every console program reads each number of its example inputs as one whole number or
// refuses the file at its line. Each number of an input is damaged in turn, as a hand or a
// tool damages one: a letter after it ("0.5x"), a second decimal point ("0.9.5") and a word
// of letters ("abc"); in the files of single-crystal intensities also a sign doubled
// ("--1.5") and a sign alone ("-"), which a formatted read takes for 0. A damaged run either fails (status not 0; denvaro, which asks for
// another file, says no file was read) with a message that names the file and the line, or
// gives the results of the undamaged run: then the program does not read that number at
// all, which a run with another valid value in its place must show too.
//
// The numbers are those of library/text/tests/damaged_numbers_support.hpp (of the rows of
// data, the values of a numor among them, a sample). Each number is damaged every way; in a
// file of more than 60 numbers (the control file of the refinement), one way each, the ways
// in turn. The answers typed at a prompt (pellmor's whole input,
// denvaro's scripts) are not damaged here: a prompt asks again for an answer that is none.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "console_programs.hpp"
#include "library/text/tests/damaged_numbers_support.hpp"

namespace {

namespace fs = std::filesystem;
using console_programs::Program_Type;
using damaged_numbers_test::Damaged;
using damaged_numbers_test::Lines_Of;
using damaged_numbers_test::Number_Place_Type;
using damaged_numbers_test::Numbers_Of;

/// An input of an example, how its program is run on it and what the run gives.
struct Damaged_Input_Type {
  std::string Program;    // the name in console_programs::Programs()
  std::string Example;    // the folder of examples/
  std::string Arguments;  // the command line
  std::string Input;      // the standard input, a file of the example, or ""
  std::string File;       // the input whose numbers are damaged
  std::vector<std::string> Results;  // the files a run writes whose texts are compared
  std::string Text_Lines = "";  // the lines (a regular expression) whose words are a text
  std::size_t Data_From = 0;    // the first line (from 1) of the rows of data, 0 for none
  bool Asks = false;            // refuses the file at its prompt and asks for another
  bool Signs = false;           // a file of intensities: a sign doubled or alone is damage too
};

const std::vector<Damaged_Input_Type>& Inputs() {
  static const std::vector<Damaged_Input_Type> inputs{
      {"ks2k", "pbso4_xray", "pbso4", "", "pbso4.pcr", {"pbso4.prf", "pbso4.pcr"},
       "^(PbSO4 \\(anglesite\\)|PbSO4$|P n m a)"},
      {"ks2k", "pbso4_xray", "pbso4", "", "pbso4.dat", {"pbso4.prf", "pbso4.pcr"}, "^(TITLE|COMMENT)", 7},
      {"fourier", "fourier", "pyrite", "", "pyrite.inp", {"pyrite.pks", "pyrite.pgrid", "pyrite.bin"}, "^Titl"},
      {"fourier", "fourier", "pyrite", "", "pyrite.fou", {"pyrite.pks", "pyrite.pgrid", "pyrite.bin"}, "", 1},
      {"sorbanel", "sorbanel", "nickel calcp", "", "nickel.qkd", {"nickel.prf", "nickel_pairs.lst", "nickel_cmp_gr.dat"},
       "^TITLE"},
      {"tavrin", "tavrin", "sns", "", "sns.qkd", {"sns_sol.qkd", "sns.vesta", "sns_gen.cif", "sns.vtl"},
       "^(TITLE|COSTNAM|VTL_CMD)"},
      {"tavrin", "tavrin", "sns", "", "sns.hkl", {"sns_sol.qkd", "sns.vesta", "sns_gen.cif", "sns.vtl"}, "", 1, false,
       true},
      {"denvaro", "denvaro", "", "batio3_geometry.script", "batio3.qkd", {"Denvaro.log"}, "^TITLE", 0, true},
      {"obtaris", "obtaris", "-fil run_belsk", "", "run_belsk",
       {"belsk.buf", "belsk_001001.xys", "belsk_001006.xys", "belsk_sum_0001.xys", "belsk_time_0001.dat"}},
      {"obtaris", "obtaris", "-fil run_belsk", "", "data/001001",
       {"belsk.buf", "belsk_001001.xys", "belsk_001006.xys", "belsk_sum_0001.xys", "belsk_time_0001.dat"},
       "^(K3R |Example )", 13},
      {"stravel", "stravel", "fcc_ideal.svl", "", "fcc_ideal.svl", {"fcc_ideal.dat", "fcc_ideal.out"}, "^ fcc copper"},
      {"tessivar", "tessivar", "pnma_4c_x", "", "pnma_4c_x.smb", {"pnma_4c_x.ks", "pnma_4c_x.qnr"}, "^TITLE"},
      {"torvane", "torvane", "pbso4", "", "pbso4.qkd", {"pbso4.fch", "pbso4_fch.qkd"}, "^TITLE"},
      {"torvane", "torvane", "cif/anglesite.cif", "", "cif/anglesite.cif", {"cif/anglesite.fch", "cif/anglesite_fch.qkd"}},
      {"brimsel", "brimsel", "so4", "", "so4.qkd", {"so4.tpcr"}, "^TITLE"},
      {"sorvane", "sorvane", "pyrite", "", "pyrite.red", {"pyrite.int", "pyrite.rej", "pyrite.out"}, "^TITLE"},
      {"sorvane", "sorvane", "pyrite", "", "pyrite.hkl", {"pyrite.int", "pyrite.rej", "pyrite.out"}, "", 1, false, true},
      {"ks2k", "pyrite_single_crystal_neutron", "pyrite", "", "pyrite.int", {"pyrite.pcr", "pyrite.out"}, "^(FeS2|\\()", 4,
       false, true},
      {"dunvarel", "dunvarel", "incommensurate_i", "", "incommensurate_i.sat", {"incommensurate_i.kup"}, "^TITLE", 12},
      {"tervaln", "builder", "nacl.cif", "", "nacl.cif", {"nacl.pcr"}},
  };
  return inputs;
}

/// The executable of each program, by name.
std::string Executable(const std::string& name) {
  for (const Program_Type& p : console_programs::Programs())
    if (name == p.Name) return p.Exe;
  return {};
}

std::string File_Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// `text` without its lines that tell the date and the time a run took, which differ from
/// run to run.
std::string Without_Clock(const std::string& text) {
  std::string kept;
  bool after_cpu_time = false;
  for (const std::string& line : Lines_Of(text)) {
    // The processor time in minutes follows the line of the seconds, and grows with the load.
    const bool minutes = after_cpu_time && line.find("minutes") != std::string::npos;
    after_cpu_time = line.find("CPU Time:") != std::string::npos;
    if (!minutes && line.find("CPU-") == std::string::npos && line.find("Date:") == std::string::npos &&
        line.find("Time:") == std::string::npos)
      kept += line + "\n";
  }
  return kept;
}

/// What a run gave: its status, its screen and the texts of its results.
struct Run_Type {
  int Status = -1;
  std::string Screen;
  std::map<std::string, std::string> Results;
};

class Damaged_Numbers : public testing::TestWithParam<std::string> {
 protected:
  fs::path root_ = fs::temp_directory_path() / ("ks_damaged_numbers_" + GetParam() + "_" + std::to_string(::getpid()));
  void SetUp() override { ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1); }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(root_);
  }

  /// Runs the program of `in` on its example with `text` as its input file.
  Run_Type Run(const Damaged_Input_Type& in, const std::string& text) {
    Run_Type r;
    const fs::path work = root_ / "work";
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    fs::copy(fs::path(ORVL_SOURCE_DIR) / "examples" / in.Example, work, fs::copy_options::recursive, ec);
    if (ec) {
      ADD_FAILURE() << "the example " << in.Example << " could not be copied: " << ec.message();
      return r;
    }
    std::ofstream(work / in.File, std::ios::binary) << text;
    const std::string exe = Executable(in.Program);
    const Program_Type p{in.Program.c_str(), exe.c_str(), in.Example.c_str(), in.Arguments, in.Input, {}};
    const fs::path screen = root_ / "screen.txt";
    r.Status = console_programs::Run_Program(p, work, screen, [] { ::alarm(120); });
    r.Screen = File_Text(screen);
    for (const std::string& name : in.Results)
      r.Results[name] = fs::exists(work / name) ? Without_Clock(File_Text(work / name)) : "(none)";
    return r;
  }
};

/// Whether a run refused its input: a failure status, or for a program that asks for
/// another file, no file read.
bool Refused(const Damaged_Input_Type& in, const Run_Type& r) {
  if (in.Asks) return r.Screen.find("successfully read") == std::string::npos;
  return r.Status != 0;
}

bool Same(const Run_Type& a, const Run_Type& b) { return a.Status == b.Status && a.Results == b.Results; }

/// The screen, cut in its middle when long.
std::string Shown(const std::string& screen) {
  return screen.size() > 3000 ? screen.substr(0, 1500) + "\n...\n" + screen.substr(screen.size() - 1500) : screen;
}

TEST_P(Damaged_Numbers, EveryNumberOfTheExampleIsReadWholeOrTheFileIsRefusedAtItsLine) {
  ASSERT_FALSE(Executable(GetParam()).empty()) << GetParam();
  int runs = 0;
  for (const Damaged_Input_Type& in : Inputs()) {
    if (in.Program != GetParam()) continue;
    SCOPED_TRACE(in.Program + " on " + in.Example + "/" + in.File);
    const std::string original = File_Text(fs::path(ORVL_SOURCE_DIR) / "examples" / in.Example / in.File);
    ASSERT_FALSE(original.empty());
    const Run_Type undamaged = Run(in, original);
    ASSERT_FALSE(Refused(in, undamaged)) << Shown(undamaged.Screen);
    ASSERT_TRUE(Same(Run(in, original), undamaged)) << "the results of two runs of the example differ";
    const std::vector<Number_Place_Type> numbers = Numbers_Of(original, in.Text_Lines, in.Data_From);
    ASSERT_FALSE(numbers.empty());
    std::vector<std::string> lines = Lines_Of(original);
    const std::vector<std::string>& kinds =
        in.Signs ? damaged_numbers_test::Damage_Kinds_With_Signs() : damaged_numbers_test::Damage_Kinds();
    constexpr std::size_t Every_Way = 60;
    for (std::size_t k = 0; k < numbers.size(); ++k) {
      const Number_Place_Type& n = numbers[k];
      std::string line = lines[n.Line - 1];
      const auto text_with = [&](const std::string& word) {
        std::vector<std::string> copy = lines;
        copy[n.Line - 1] = line.substr(0, n.Column) + word + line.substr(n.Column + n.Word.size());
        std::string text;
        for (const std::string& l : copy) text += l + "\n";
        return text;
      };
      int read = -1;  // whether the program reads the number: -1 not yet known
      for (std::size_t way = 0; way < kinds.size(); ++way) {
        if (numbers.size() > Every_Way && way != k % kinds.size()) continue;
        const std::string& kind = kinds[way];
        const std::string word = Damaged(n.Word, kind);
        SCOPED_TRACE("line " + std::to_string(n.Line) + ": " + n.Word + " written " + word);
        const Run_Type r = Run(in, text_with(word));
        ++runs;
        if (Refused(in, r)) {
          EXPECT_NE(r.Screen.find(fs::path(in.File).filename().string()), std::string::npos)
              << "names the file:\n" << Shown(r.Screen);
          const std::regex line_named("line:?\\s*" + std::to_string(n.Line) + "\\b", std::regex::icase);
          EXPECT_TRUE(std::regex_search(r.Screen, line_named)) << "names the line:\n" << Shown(r.Screen);
          continue;
        }
        if (read < 0) {
          read = Same(Run(in, text_with(Damaged(n.Word, "valid"))), undamaged) ? 0 : 1;
          ++runs;
        }
        EXPECT_TRUE(read == 0 && Same(r, undamaged))
            << (Same(r, undamaged) ? "read as the number it damaged" : "read as another number") << ", status "
            << r.Status << "\n" << Shown(r.Screen);
      }
    }
  }
  EXPECT_GT(runs, 0);
}

std::vector<std::string> Programs_Swept() {
  std::vector<std::string> names;
  for (const Damaged_Input_Type& in : Inputs())
    if (std::find(names.begin(), names.end(), in.Program) == names.end()) names.push_back(in.Program);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Examples, Damaged_Numbers, testing::ValuesIn(Programs_Swept()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
