// The program pellmor as a user runs it, its answers piped in: each scripted dialogue gives
// the screen lines it must show, in order, and the results file it must leave, whose
// reports are those of the data base for the groups and settings chosen. Every dialogue
// ends cleanly, also when the input ends at any prompt.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "library/math/message_fit.hpp"
#include "library/metrics/magnetic_group_data.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/tests/output_fault_support.hpp"
#include "library/text/text_utilities.hpp"

namespace {

namespace fs = std::filesystem;
using namespace orvl;

std::string File_Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// One report the results file must hold: a group, optionally in a setting.
struct Expected_Report {
  int32_t group;
  std::string setting = "";  // none when empty
  bool direct = true;
  std::string desc = "BNS";
};

struct Dialogue {
  const char* name;
  std::string input;
  std::vector<std::string> screen;   // lines (or parts of lines) in this order
  std::vector<std::string> absent;   // texts the screen must not hold
  std::vector<Expected_Report> reports;
  bool mxmymz = false;
};

void PrintTo(const Dialogue& d, std::ostream* os) { *os << d.name; }

class Pellmor_Program : public ::testing::TestWithParam<Dialogue> {
 protected:
  fs::path dir;
  static void SetUpTestSuite() {
    ::setenv("KESTRANE", PM_SOURCE_DIR, 1);
    Read_Magnetic_Database();
  }
  void SetUp() override {
    ASSERT_FALSE(Magnetic_Data_Error());
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir = fs::temp_directory_path() / ("pm_program_" + std::to_string(::getpid()) + "_" + name);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  /// Runs pellmor in the scratch folder on `input` with KESTRANE set to `kestrane` (unset
  /// when empty); the exit status, -1 when it did not end by itself within the time limit.
  int Run(const std::string& input, const std::string& kestrane, std::string& screen) {
    std::ofstream(dir / "input.txt", std::ios::binary) << input;
    const std::string env = kestrane.empty() ? "env -u KESTRANE" : "env KESTRANE='" + kestrane + "'";
    const std::string cmd = "cd '" + dir.string() + "' && " + env + " timeout 60 '" + PELLMOR_EXE +
                            "' < input.txt > screen.txt 2>&1";
    const int status = std::system(cmd.c_str());
    screen = File_Text(dir / "screen.txt");
    if (!WIFEXITED(status)) return -1;
    return WEXITSTATUS(status) == 124 ? -1 : WEXITSTATUS(status);
  }

  /// The reports as the data base writes them on a file.
  std::string Reports_Text(const std::vector<Expected_Report>& reports, bool mxmymz) {
    const fs::path file = dir / "expected.txt";
    const int unit = Find_Free_Unit_Number();
    EXPECT_EQ(Open_Unit(unit, file.string(), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
    Use_Mxmymz_Operators = mxmymz;
    for (const auto& r : reports) {
      const int32_t family = OG_Number_Parts[Slot(r.group)][0];
      Current_Hexagonal = family >= 143 && family <= 194;
      if (r.setting.empty()) {
        write_magnetic_data(r.group, unit);
        continue;
      }
      std::array<std::array<float, 3>, 3> m{};
      std::array<float, 3> o{};
      Get_Transformation_From_Text(r.setting, m, o);
      EXPECT_FALSE(Text_Error());
      write_magnetic_data(r.group, unit, m, o, r.direct, r.desc);
    }
    Use_Mxmymz_Operators = false;
    Current_Hexagonal = false;
    EXPECT_EQ(Close_Unit(unit), Iostat_OK);
    return File_Text(file);
  }
};

TEST_P(Pellmor_Program, Shows_Its_Answers_And_Writes_The_Reports) {
  const Dialogue& d = GetParam();
  std::string screen;
  ASSERT_EQ(Run(d.input, PM_SOURCE_DIR, screen), 0) << screen;
  std::size_t at = 0;
  for (const std::string& line : d.screen) {
    const std::size_t found = screen.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing in order: \"" << line << "\"\n" << screen.substr(at, 4000);
    at = found + line.size();
  }
  for (const std::string& text : d.absent) EXPECT_EQ(screen.find(text), std::string::npos) << text;
  // A session without reports writes no results file.
  EXPECT_EQ(fs::exists(dir / "pellmor_results.txt"), !d.reports.empty());
  EXPECT_EQ(File_Text(dir / "pellmor_results.txt"), Reports_Text(d.reports, d.mxmymz));
}

// Positions of the groups used: Pnma 539, Pn'ma' 546, Pbam' 454 (OG label 55.4.444),
// Ia'-3'd' 1651, P6_3/mm'c' 1500, P4/mmm 999.
const std::string Error_Line = " => Error in the previous command ...";
const std::string Pause_Prompt = " Press <enter> to continue . . . ";
const std::string Family_Prompt =
    " => Enter the symbol (or the number) of the crystallographic space group (eg: P2_12_12_1,P6_3/mmc,...): ";

const Dialogue Dialogues[] = {
    {"BnsSymbolThenSettingThenFamily",
     "1\n4\nPn'ma'\nb,c,a;0,0,0\nd\n\n7\n62\n\n0\n",
     {" ... Reading database ....", " ... done ....", " ----  MAGNETIC SPACE GROUPS INFORMATION ----",
      " => Please entre the option: (1) use uvw-like operators (2) use mxmymz operators: ", " OPTION: ",
      " => Enter the symbol of the Shubnikov group (BNS setting): ",
      "      Magnetic Group Symbols: BNS:62.448       Pn'ma'", " . . . ",
      " => Enter a new BNS setting (e.g.: -b,c,a;0,0,1/2) (<cr>=none): ",
      " => Is this a direct transform (d) or the inverse (i)?: ",
      "   The operators are transformed from the standard setting to: (b,c,a; 0,0,0)", Pause_Prompt, " OPTION: ",
      Family_Prompt,
      "  #   1 -> Group Number:  539 BNS: 62.441       Pnma            OG: 62.1.502     Pnma               "
      "Magnetic Group type:1",
      "  #   8 -> Group Number:  546 BNS: 62.448       Pn'ma'", "           OG-BNS transformation: ", Family_Prompt,
      " OPTION: "},
     {Error_Line, "Press <cr>"},
     {{546}, {546, "b,c,a;0,0,0", true, "BNS"}}},
    {"MxmymzOperatorsAndOgSymbolWithInverseSetting",
     "2\n2\nPnma\n-b,a,c;0,0,1/2\ni\n\n0\n",
     {" => Enter the symbol of the Shubnikov group (OG setting): ", "x,y,z mx,my,mz +1",
      " => Enter a new OG setting (e.g.: -b,c,a;0,0,1/2) (<cr>=none): ",
      " => Is this a direct transform (d) or the inverse (i)?: ", "mx,my,mz"},
     {Error_Line},
     {{539}, {539, "-b,a,c;0,0,1/2", false, "OG"}},
     true},
    {"LeadingBlankOperatorAnswerKeepsUvw",
     " 2\n2\nPnma\n\n\n0\n",
     {" => Enter a new OG setting (e.g.: -b,c,a;0,0,1/2) (<cr>=none): ", Pause_Prompt},
     {Error_Line, "mx,my,mz"},
     {{539}}},
    {"LeftJustifiedMenuAnswerAndUnknownOptions",
     "1\n 3\n 55.4.444\n55.4.444\n\n\n10\n\nx\n\n0\n",
     {" => Enter the full label number of the group (OG setting, eg: 55.4.444): ",
      " => The OG number:  55.4.444 is not correct! ", " OG:55.4.444", " => Enter a new OG setting", Pause_Prompt,
      " OPTION: ", Error_Line, Pause_Prompt, " OPTION: ", Error_Line, Pause_Prompt},
     {},
     {{454}}},
    {"OgSerialNumberRangeAndNonNumericAnswer",
     "1\n1\n0\n1651\n\n\n1\nabc\n\n0\n",
     {" => The number of the Shubnikov group should be between 1 and 1651!", " OG:230.5.1651",
      " => Enter a new BNS setting", Pause_Prompt, " OPTION: ", Error_Line, Pause_Prompt},
     {"is outside the range"},
     {{1651}}},
    {"BadSymbolsAndLabelsAskAgain",
     "1\n2\nXyz\n\n\n4\npnma\n\n\n5\n999.1\n62.441\n\n\n0\n",
     {" => The OG symbol: Xyz is illegal! ", Error_Line, Pause_Prompt, " => The BNS symbol: pnma is illegal! ",
      Error_Line, Pause_Prompt, " => The BNS number: 999.1 is not correct! ", "BNS:62.441", Pause_Prompt},
     {},
     {{539}}},
    {"SettingsThatCannotBeUsedGiveNoSecondReport",
     "1\n4\nPnma\na,b,c;1/2,x,y\n\n4\nPnma\na,b,c,d,e,f\n\n4\nPnma\n2a,b,c;0,0,0\n\n4\nPnma\na,b,c\n\n0\n",
     {" => Enter a new BNS setting", " => Bad orig", Pause_Prompt, " => Enter a new BNS setting",
      " => No appropriate separator (;) is present in the input string:a,b,c,d,e,f", Pause_Prompt, " => Enter a new BNS setting",
      " => The transformation matrix should have a determinant equal to ONE!", Pause_Prompt,
      " => Enter a new BNS setting", Pause_Prompt},
     {" => Is this a direct transform", "The operators are transformed"},
     {{539}, {539}, {539}, {539}}},
    {"HexagonalGroupUsesTheHexagonalTable",
     "1\n4\nP6_3/mm'c'\n\n\n4\nP4/mmm\n\n\n0\n",
     {"BNS:194.270", Pause_Prompt, "BNS:123.339", Pause_Prompt},
     {Error_Line},
     {{1500}, {999}}},
    {"FamilyListingsByOgAndBns",
     "1\n6\nP2_12_12_1\n19\n231\n0\nXyz\n\n7\nP2_12_12_1\n\n8\n\n0\n",
     {Family_Prompt, "  #   1 -> Group Number:  ", "BNS: 19.25        P2_12_12_1", Family_Prompt,
      "  #   1 -> Group Number:  ", Family_Prompt, Family_Prompt, Family_Prompt,
      " => The answer: Xyz is neither a space-group number nor the BNS symbol of a group: nothing to list! ",
      Family_Prompt, " OPTION: ", Family_Prompt, "  #   1 -> Group Number:  ", Family_Prompt, " OPTION: ",
      "    3  BNS:1.3          P_S1            OG:1.3.3        P_2s1              (0,0,0; a,b,2c)",
      "\n    7  BNS:2.7 ", Pause_Prompt},
     {Error_Line},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Dialogues, Pellmor_Program, ::testing::ValuesIn(Dialogues),
                         [](const ::testing::TestParamInfo<Dialogue>& info) { return std::string(info.param.name); });

// The end of the input at every prompt, pause and re-ask ends the run with status 0 and a
// closed results file holding the reports written so far (none when there are none).
struct Ending {
  const char* name;
  std::string input;
  std::vector<Expected_Report> reports;
};

class Pellmor_Input_End : public Pellmor_Program {};

const Ending Endings[] = {
    {"OperatorQuestion", "", {}},
    {"Menu", "1\n", {}},
    {"OgSerialNumber", "1\n1\n", {}},
    {"RangeReAsk", "1\n1\n0\n", {}},
    {"SymbolReAsk", "1\n2\nXyz\n", {}},
    {"LabelReAsk", "1\n5\n1.9\n", {}},
    {"SettingPrompt", "1\n4\nPnma\n", {{539}}},
    {"DirectQuestion", "1\n4\nPnma\nb,c,a;0,0,0\n", {{539}}},
    {"PauseAfterReport", "1\n4\nPnma\nb,c,a;0,0,0\nd\n", {{539}, {539, "b,c,a;0,0,0"}}},
    {"PauseAfterError", "1\n9\n", {}},
    {"FamilyPrompt", "1\n6\n62\n", {}},
    {"PauseAfterTransformations", "1\n8\n", {}},
};

TEST_F(Pellmor_Input_End, Every_Prompt_Ends_The_Run_Cleanly) {
  for (const Ending& e : Endings) {
    SCOPED_TRACE(e.name);
    fs::remove(dir / "pellmor_results.txt");
    std::string screen;
    ASSERT_EQ(Run(e.input, PM_SOURCE_DIR, screen), 0) << screen;
    EXPECT_EQ(File_Text(dir / "pellmor_results.txt"), Reports_Text(e.reports, false));
    // The prompt the input ended at is closed with a line end.
    EXPECT_EQ(screen.back(), '\n');
  }
}

// A session that ends before any search leaves the results file of an earlier session as
// it was; one whose results cannot be written (a full device, a full file system) ends with
// status 1 naming the file, the earlier file unchanged.
TEST_F(Pellmor_Input_End, Sessions_Without_Results_Or_That_Cannot_Write_Them_Keep_The_Earlier_File) {
  namespace of = output_fault_test;
  const std::string earlier = "earlier results\n";
  struct Case {
    const char* What;
    std::string Input;
    bool Full_Device;
    int Status;
    const char* Screen;
  };
  const Case cases[] = {
      {"no answer at all", "", false, 0, ""},
      {"the answers end at the menu", "1\n", false, 0, ""},
      {"a range asked again", "1\n1\n0\n", false, 0, ""},
      {"a report to a full device", "1\n4\nPnma\n", true, 1,
       " => Error writing file: pellmor_results.txt (No space left on device)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove(dir / "pellmor_results.txt");
    fs::remove(dir / "pellmor_results.txt.full-device");
    if (c.Full_Device) {
      if (!of::Link_To_Full_Device(dir / "pellmor_results.txt")) continue;
    } else {
      std::ofstream(dir / "pellmor_results.txt") << earlier;
    }
    std::string screen;
    EXPECT_EQ(Run(c.Input, PM_SOURCE_DIR, screen), c.Status) << screen;
    EXPECT_NE(screen.find(c.Screen), std::string::npos) << screen;
    if (!c.Full_Device) {
      EXPECT_EQ(File_Text(dir / "pellmor_results.txt"), earlier);
    }
  }
  // The same session with a search replaces the file.
  std::string screen;
  fs::remove(dir / "pellmor_results.txt");
  std::ofstream(dir / "pellmor_results.txt") << earlier;
  ASSERT_EQ(Run("1\n4\nPnma\n", PM_SOURCE_DIR, screen), 0) << screen;
  EXPECT_EQ(File_Text(dir / "pellmor_results.txt"), Reports_Text({{539}}, false));
}

TEST_F(Pellmor_Input_End, A_Full_File_System_Ends_The_Session_Naming_The_Results_File) {
  namespace of = output_fault_test;
  of::Small_File_System disk(dir / "small");
  if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
  std::ofstream(dir / "small" / "pellmor_results.txt") << "earlier results\n";
  disk.Fill();
  std::ofstream(dir / "answers.txt") << "1\n4\nPnma\n";
  const std::string cmd = "cd '" + (dir / "small").string() + "' && env KESTRANE='" + std::string(PM_SOURCE_DIR) +
                          "' timeout 60 '" + PELLMOR_EXE + "' < '" + (dir / "answers.txt").string() + "' > '" +
                          (dir / "screen.txt").string() + "' 2>&1";
  const int status = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_NE(File_Text(dir / "screen.txt").find("pellmor_results.txt (No space left on device)"), std::string::npos);
  EXPECT_EQ(File_Text(dir / "small" / "pellmor_results.txt"), "earlier results\n");
}

// Without the data base the program says why, waits for one line and fails.
TEST_F(Pellmor_Input_End, A_Missing_Data_Base_Gives_Its_Message_And_A_Non_Zero_Status) {
  std::string screen;
  EXPECT_EQ(Run("\n", (dir / "nowhere").string(), screen), 1);
  // The message and its reason, fitted to the error text of the data base as every long
  // message is, keeping the reason (the screen shows it without trailing blanks).
  const std::string said = orvl::Trim_Text(orvl::Message_Within(
      "     Error opening the data base: " + (dir / "nowhere" / "Databases" / "magnetic_data.txt").string() +
          " (KESTRANE is " + (dir / "nowhere").string() + ") (it does not exist)",
      orvl::Magnetic_Data_Error_Text_Length));
  EXPECT_NE(said.find("(it does not exist)"), std::string::npos) << said;
  EXPECT_EQ(screen, " ... Reading database ....\n ... Error reading the database ....\n" + said + "\n ... Press <cr> to finish");
  EXPECT_FALSE(fs::exists(dir / "pellmor_results.txt"));
  EXPECT_EQ(Run("", "", screen), 1);
  EXPECT_NE(screen.find(" => The KESTRANE environment variable is not defined! "), std::string::npos) << screen;
  EXPECT_NE(screen.find(" ... Press <cr> to finish\n"), std::string::npos) << screen;
}

// The bundled example: its script gives the pinned screen and results file.
TEST_F(Pellmor_Input_End, Bundled_Example_Gives_The_Pinned_Answers) {
  const fs::path example = fs::path(PM_SOURCE_DIR) / "examples/pellmor";
  std::string screen;
  ASSERT_EQ(Run(File_Text(example / "pellmor.in"), PM_SOURCE_DIR, screen), 0) << screen;
  EXPECT_EQ(screen, File_Text(example / "expected_pellmor.screen"));
  EXPECT_EQ(File_Text(dir / "pellmor_results.txt"), File_Text(example / "expected_pellmor_results.txt"));
  EXPECT_EQ(File_Text(dir / "pellmor_results.txt"), Reports_Text({{546}, {546, "b,c,a;0,0,0"}}, false));
}

}  // namespace
