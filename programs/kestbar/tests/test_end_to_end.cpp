// The toolbar program end to end, headless: in a copy of the pyrite single-crystal example
// with its Fourier flag set, kestbar writes the dimension file, runs the real refinement
// program and its Fourier follow-up (the real Fourier program), writes a buffer file and
// saves its settings. The peaks of the map are checked against the model the data were made
// from (examples/pyrite_single_crystal_neutron/true_values.json, cctbx).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <thread>

#include "programs/kestbar/tests/kestbar_test_support.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

namespace fs = std::filesystem;
using kb_test::Read_Lines;
using Words = std::vector<std::string>;

// x of S in the model of the data (true_values.json).
constexpr double True_X_S = 0.38484;

/// The control file of the example with the Fourier flag (15th number of line 6) set to 3.
void Copy_Example(const fs::path& work) {
  const fs::path from = fs::path(KB_EXAMPLES_DIR) / "pyrite_single_crystal_neutron";
  fs::copy_file(from / "pyrite.int", work / "pyrite.int");
  Words lines = Read_Lines(from / "pyrite.pcr");
  ASSERT_EQ(lines[4].substr(0, 4), "!Ipr");
  std::istringstream in(lines[5]);
  Words numbers;
  for (std::string w; in >> w;) numbers.push_back(w);
  ASSERT_EQ(numbers.size(), 17u);
  numbers[14] = "3";
  lines[5].clear();
  for (const std::string& n : numbers) lines[5] += std::string(4 - n.size(), ' ') + n;
  kb_test::Write_Lines(work / "pyrite.pcr", lines);
}

/// Grid divisions of the map along a, from the listing of the Fourier program.
int Grid_Divisions(const fs::path& fout) {
  const std::regex grid(R"(Grid Dimensions:\s*Nx\s*=\s*([0-9]+))");
  for (const std::string& line : Read_Lines(fout)) {
    std::smatch m;
    if (std::regex_search(line, m, grid)) return std::stoi(m[1]);
  }
  return 0;
}

TEST(Kestbar_End_To_End, RefinementFourierDimensionsBufferAndSettings) {
  kb_test::Sandbox box("end_to_end");
  const fs::path work = box.path() / "work";
  fs::create_directories(work);
  Copy_Example(work);
  // The refinement and Fourier programs of this build, found on PATH by their names.
  fs::create_symlink(KS2K_EXE, box.path() / "bin" / "ks2k");
  fs::create_symlink(FOURIER_EXE, box.path() / "bin" / "fourier");
  const std::string script = (fs::path(KB_EXAMPLES_DIR) / "kestbar" / "pyrite.script").string();
  const std::string command = "cd '" + work.string() + "' && KIT_SCRIPT='" + script + "' '" + KESTBAR_EXE +
                              "' pyrite.pcr > kestbar.out 2> kestbar.err";
  ASSERT_EQ(std::system(command.c_str()), 0) << kb_test::Read_Lines(work / "kestbar.err").size();
  std::string out;
  for (const std::string& l : Read_Lines(work / "kestbar.out")) out += l + "\n";
  EXPECT_NE(out.find("record: status 0 4 pyrite"), std::string::npos) << out;
  EXPECT_EQ(out.find("record: box exclamation"), std::string::npos) << out;

  // The refinement ran with its Fourier output, and the Fourier program on pyrite.inp.
  ASSERT_TRUE(fs::exists(work / "pyrite.inp")) << out;
  ASSERT_TRUE(fs::exists(work / "pyrite.pks")) << out;
  const int n = Grid_Divisions(work / "pyrite.fout");
  ASSERT_GT(n, 0);
  const double step = 1.0 / n;
  const Words pks = Read_Lines(work / "pyrite.pks");
  ASSERT_GE(pks.size(), 6u);
  double peak[2][3] = {};
  for (int p = 0; p < 2; ++p) {
    std::istringstream w(pks[static_cast<std::size_t>(4 + p)]);
    std::string label;
    w >> label >> peak[p][0] >> peak[p][1] >> peak[p][2];
    EXPECT_EQ(label, "Pk_" + std::to_string(p + 1));
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_LE(std::fabs(peak[0][k]), step) << "Fe";
    EXPECT_LE(std::fabs(peak[1][k] - True_X_S), step) << "S";
  }

  // The dimension file (KESTRANE undefined: in the working folder), as the refinement
  // program reads it.
  fs::current_path(work);
  std::unique_ptr<ks::Run_Type> run = ks::New_Run();
  ks::READ_DIM_FILE(run->Limits, run->Messages);
  EXPECT_EQ(run->Limits.MaxPOINT, 90000);
  EXPECT_EQ(run->Limits.MaxREFLX, 20000);
  EXPECT_EQ(run->Limits.MaxPARAM, 800);
  EXPECT_EQ(run->Limits.MaxOVERL, 2500);
  EXPECT_EQ(Read_Lines(work / "kestrane.dim").size(), 5u);

  // The buffer file of the working folder, and the settings saved at the end.
  EXPECT_EQ(Read_Lines(work / "data_buffer_file.buf"), (Words{"pyrite.pks", "pyrite.inp"}));
  const Words settings = Read_Lines(box.path() / "home" / ".kst" / "qtk.set");
  EXPECT_NE(std::find(settings.begin(), settings.end(), "r_fourier     !Run Fourier after Kestrane"), settings.end());
  EXPECT_NE(std::find(settings.begin(), settings.end(), "r_ks2k        !Run ks2k (Kestrane console) instead of wks2k"),
            settings.end());
  EXPECT_NE(std::find(settings.begin(), settings.end(), "  LastDirectory = " + work.string()), settings.end());
}

// The console buttons of the real toolbar, in this build tree: a program of the suite is
// started from the build's programs (not looked for in KESTRANE), in its terminal; one that
// cannot be started leaves the terminal open with the reason. The terminal here runs what
// follows its -e with one Enter on its input.
TEST(Kestbar_End_To_End, ConsoleProgramsRunFromTheBuildInATerminalKeptOpenOnFailure) {
  kb_test::Sandbox box("console");
  const fs::path xterm = box.path() / "bin" / "xterm";
  std::ofstream(xterm) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << (box.path() / "xterm.log").string() << "'\n"
                       << "while [ \"$#\" -gt 0 ] && [ \"$1\" != \"-e\" ]; do shift; done\nshift\n"
                       << "case \"$3\" in */dunvarel) exit 0;; esac\n"
                       << "printf '\\n' | \"$@\" >> '" << (box.path() / "term.log").string() << "' 2>&1\n"
                       << "echo ended >> '" << (box.path() / "term.log").string() << "'\n";
  fs::permissions(xterm, fs::perms::owner_all);
  box.File("abc.sat");
  const fs::path script = box.path() / "console.script";
  kb_test::Write_Lines(script, {"menu 40118", "menu 40067", "menu 40009"});
  const std::string command = "cd '" + box.path().string() + "' && KIT_SCRIPT='" + script.string() + "' '" +
                              KESTBAR_EXE + "' abc.sat > kestbar.out 2> kestbar.err";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The two terminals run on their own after the toolbar ended: wait until both have said
  // what they started and the second has run to its end (a loaded machine may take seconds).
  // (The terminal's last prompt has no line end, so "ended" may close that line.)
  const auto done = [&] {
    std::string log;
    for (const std::string& l : Read_Lines(box.path() / "term.log")) log += l + "\n";
    return Read_Lines(box.path() / "xterm.log").size() >= 2 && log.find("ended") != std::string::npos;
  };
  for (int i = 0; i < 3000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const Words started = Read_Lines(box.path() / "xterm.log");
  ASSERT_EQ(started.size(), 2u);
  // dunvarel: the program of this build, by its path. The two terminals run side by side,
  // so either may have written its line first.
  const std::size_t first = started[0].find("/dunvarel ") != std::string::npos ? 0 : 1;
  const std::string hold = "--kit-console-hold ";
  const std::size_t at = started[first].find(hold);
  ASSERT_NE(at, std::string::npos) << started[first];
  std::istringstream words(started[first].substr(at + hold.size()));
  std::string program, argument;
  words >> program >> argument;
  EXPECT_EQ(fs::path(program).filename(), "dunvarel") << started[first];
  EXPECT_TRUE(fs::path(program).is_absolute()) << started[first];
  EXPECT_TRUE(fs::exists(program)) << program;
  EXPECT_EQ(argument, "abc.sat");
  // ombrevar is no program of the suite: its terminal says so and waits for Enter.
  std::string term;
  for (const std::string& l : Read_Lines(box.path() / "term.log")) term += l + "\n";
  EXPECT_NE(term.find("cannot start ombrevar: the program was not found"), std::string::npos) << term;
  EXPECT_NE(term.find("Press <enter> to close this window"), std::string::npos) << term;
}

}  // namespace
