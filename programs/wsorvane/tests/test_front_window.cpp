// Tests of the front's window, driven headless by scripted events: the bundled example
// opened and run, whose listing and intensity file shown in the text view equal those of
// sorvane started by hand (and cctbx's merge of the same file); the checks of every field
// of the form as a table; New, Open, Save, Print to a PostScript file, every view, the
// manual, About; the domain rows and the K-vector box; failures of the run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/headless.hpp"
#include "kit/menus.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "programs/sorvane/sorvane.hpp"
#include "programs/wsorvane/wsorvane.hpp"

namespace {

namespace fs = std::filesystem;
namespace ws = wsorvane;
using namespace std::string_literals;

std::string Read_All(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Record_Text() {
  std::string all;
  for (const std::string& l : kit::Headless_Record()) all += l + "\n";
  return all;
}

bool Recorded(const std::string& text) { return Record_Text().find(text) != std::string::npos; }

class Front_Window : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = fs::current_path();
    scratch_ = fs::temp_directory_path() / ("wsorvane_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
    for (const char* f : {"pyrite.red", "pyrite.hkl"}) fs::copy_file(fs::path(SORVANE_EXAMPLES_DIR) / f, scratch_ / f);
    fs::current_path(scratch_);
    ::unsetenv("KESTRANE");
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    Use_Path(fs::path(SORVANE_EXE).parent_path().string() + ":" + old_path_);
  }
  void TearDown() override {
    if (kit::Kit_Started()) kit::Close_Kit();
    ::setenv("PATH", old_path_.c_str(), 1);
    ::unsetenv("TMPDIR");
    fs::current_path(start_);
    std::error_code ec;
    fs::remove_all(scratch_, ec);
  }
  void Use_Path(const std::string& path) { ::setenv("PATH", path.c_str(), 1); }
  /// Runs the front on `script`; true when it ended by itself, false when the script ran
  /// out first (its windows then still stand for inspection).
  bool Run(std::vector<std::string> arguments, std::vector<std::string> script) {
    kit::Start_Kit(kit::Headless_Backend(std::move(script), "wsorvane.script"), arguments);
    ws::Use_Wsorvane_Resources();
    try {
      status_ = ws::Wsorvane_Main(s_);
      return true;
    } catch (const kit::Kit_Failure& e) {
      failure_ = e.what();
      kit::Select_Dialog(ws::Dialog_Form);
      return false;
    }
  }
  /// sorvane started by hand on pyrite.red in a folder of its own; the folder.
  fs::path Console_Run() {
    const fs::path dir = scratch_ / "console";
    fs::create_directories(dir);
    for (const char* f : {"pyrite.red", "pyrite.hkl"}) fs::copy_file(scratch_ / f, dir / f);
    const std::string cmd = "cd '" + dir.string() + "' && '" SORVANE_EXE "' pyrite < /dev/null > screen.txt 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return dir;
  }
  fs::path start_, scratch_;
  std::string old_path_, failure_;
  int status_ = -1;  // what the last run returned
  ws::Front_State_Type s_;
};

/// The merged values of cctbx's merge_equivalents on pyrite.hkl (tools/sorvane/make_example.py).
struct Cctbx_Merge {
  int observations = 0, absent = 0, merged = 0;
  double r_int = 0;
};
Cctbx_Merge Read_Cctbx() {
  Cctbx_Merge m;
  std::ifstream f(std::string(SORVANE_TEST_DATA) + "/pyrite_reference.txt");
  for (std::string line; std::getline(f, line);) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "observations") in >> m.observations;
    if (key == "r_int") in >> m.r_int;
    m.absent += key == "absent";
    m.merged += key == "merged";
  }
  return m;
}

double Figure(const std::string& text, const std::string& label) {
  const auto at = text.find(label);
  return at == std::string::npos ? -1.0 : std::stod(text.substr(at + label.size(), 12));
}

// End to end: the example opened from the command line and run; the listing the view shows
// is the console run's, whose figures are cctbx's; the .int and .rej views equal the
// console's files.
TEST_F(Front_Window, ExampleRunShowsTheConsoleFiles) {
  const fs::path console = Console_Run();
  EXPECT_FALSE(Run({"wsorvane", (scratch_ / "pyrite.red").string()},
                  {"menu 40008", "close", "tool 40009", "close", "menu 40014", "close", "menu 40015"}))
      << Record_Text();
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  EXPECT_TRUE(Recorded("cursor busy"));
  const std::string out = Read_All(scratch_ / "pyrite.out");
  EXPECT_EQ(out, Read_All(console / "pyrite.out"));
  EXPECT_EQ(Read_All(scratch_ / "pyrite.rej"), Read_All(console / "pyrite.rej"));
  // The toolbar button of the final output showed the listing.
  EXPECT_TRUE(Recorded("title 2 Sorvane Text Editor"));
  EXPECT_FALSE(Recorded("does not exist"));
  // The view in front is the .int file, as the console wrote it.
  const int32_t view = 4;
  ASSERT_TRUE(kit::Is_Text_Window(view)) << Record_Text();
  EXPECT_EQ(kit::Window_Title(view), "Sorvane Text Editor");
  EXPECT_EQ(kit::Window_Text(view), Read_All(console / "pyrite.int"));
  // The figures of the listing are cctbx's.
  const Cctbx_Merge ref = Read_Cctbx();
  const std::string screen = Read_All(console / "screen.txt");
  EXPECT_EQ(ref.observations, 544);
  EXPECT_EQ(Figure(screen, " => Number of reflections read               : "), ref.observations);
  EXPECT_EQ(Figure(screen, " => Number of valid independent   reflections: "), ref.merged);
  EXPECT_NEAR(Figure(screen, " => R-internal for equivalent reflections (%): "), ref.r_int, 0.006);
  EXPECT_EQ(ref.merged, 30);
  EXPECT_EQ(ref.absent, 4);
  std::istringstream rej(Read_All(scratch_ / "pyrite.rej"));
  int rejected = 0;
  for (std::string l; std::getline(rej, l);) rejected += !l.empty();
  EXPECT_EQ(rejected, ref.absent);
  // The status bar names the folder, the code and the date.
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 2), scratch_.string() + "/");
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 4), "pyrite");
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 6), kit::Date_Text(kit::Current_Date()));
}

// The form filled from the example, saved under a new name, then read by sorvane's own
// reader to the instructions of the example.
TEST_F(Front_Window, ExampleSavedReadsInSorvaneToTheSameInstructions) {
  ASSERT_TRUE(Run({"wsorvane", "pyrite.red"}, {"menu 40005", "file copy.red", "menu 40007"})) << Record_Text();
  EXPECT_EQ(s_.Code, "copy");
  EXPECT_EQ(s_.Red_Instructions.Output_Name, "copy");
  std::vector<std::string> a, b;
  ASSERT_TRUE(sorvane::Read_Text_Lines("pyrite.red", a));
  ASSERT_TRUE(sorvane::Read_Text_Lines("copy.red", b));
  sorvane::Sorvane_Run_Type x, y;
  sorvane::Read_Instructions(x, a, "pyrite.red");
  sorvane::Read_Instructions(y, b, "copy.red");
  EXPECT_EQ(x.Settings.Title, y.Settings.Title);
  EXPECT_EQ(x.Settings.Reflection_File, y.Settings.Reflection_File);
  EXPECT_EQ(y.Settings.Output_Code, "copy");
  EXPECT_EQ(x.Settings.Spgr, y.Settings.Spgr);
  EXPECT_EQ(x.Settings.Hkl_T, y.Settings.Hkl_T);
  EXPECT_EQ(x.Settings.Cell_Parameters, y.Settings.Cell_Parameters);
  EXPECT_FLOAT_EQ(x.Settings.Wave, y.Settings.Wave);
  EXPECT_EQ(y.Settings.Scale_Given, true);  // the form's scale field holds 1.0
  EXPECT_FLOAT_EQ(y.Settings.Scale, 1.0f);
  EXPECT_EQ(x.Settings.Friedel_Law, y.Settings.Friedel_Law);
  EXPECT_FALSE(y.Settings.Twin_Given);
}

// Every checked field with a bad value: its message, no file dialog, nothing written, and
// the fields before it already taken over.
TEST_F(Front_Window, FormChecksRefuseBadValues) {
  const struct {
    std::vector<std::string> edits;
    std::string message;
  } cases[] = {
      {{"field 1006 5.4 5.4 5.4 90 90"}, "Bad Cell Parameters were introduced!"},
      {{"field 1006 5.4 5.4 x 90 90 90"}, "Bad Cell Parameters were introduced!"},
      {{"field 1006 "}, "Bad Cell Parameters were introduced!"},
      {{"field 1019 1 0 0 0 1 0 0 0"}, "Incorrect Transformation Matrix!"},
      {{"field 1019 1 0 0 0 1 0 0 0 one"}, "Incorrect Transformation Matrix!"},
      {{"field 1021 0 0.5"}, "Incorrect Propagation Vector!"},
      {{"field 1021 0 0.5 0 1"}, "Incorrect Propagation Vector!"},
      {{"check 1025 on", "field 1037 1", "cell 1038 1 1 1 0 0 0 1 0"}, "Bad TWIN Matrix parameters! (Domain 1)"},
      {{"check 1025 on", "field 1042 1 2 3"}, "Bad UB Matrix parameters!"},
      {{"check 1025 on", "field 1043 1 2 3 4 5 6 7 8 9 10"}, "Bad UB-Tranf Vector parameters!"},
      {{"check 1025 on", "option 1030 4", "field 1037 24"}, "Twin type 4 takes at most 23 domains!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message + " " + c.edits.back());
    std::vector<std::string> script = {"field 1004 job", "field 1002 A new title", "field 1006 5 5 5 90 90 90"};
    script.insert(script.end(), c.edits.begin(), c.edits.end());
    script.insert(script.end(), {"menu 40005", "answer ok", "menu 40007", "answer no"});
    s_ = ws::Front_State_Type{};
    ASSERT_TRUE(Run({"wsorvane"}, script)) << Record_Text() << failure_;
    EXPECT_TRUE(Recorded("Error Message|" + c.message)) << Record_Text();
    EXPECT_FALSE(Recorded("file Save Sorvane Files"));
    EXPECT_EQ(s_.Code, "job");
    EXPECT_EQ(s_.Red_Instructions.Title, "A new title");
    EXPECT_FALSE(fs::exists("job.red"));
    kit::Close_Kit();
  }
}

// The values the form takes: blank optional fields write no line, New gives a wavelength of
// 1.0, a blank domain row is a zero matrix, four numbers a rotation, format 10 is HKL_T 10.
TEST_F(Front_Window, FormValuesAsSaved) {
  ASSERT_TRUE(Run({"wsorvane"},
                  {"menu 40002", "field 1004 new", "field 1006 5.431 5.431 5.431 90 90 90", "option 1014 11",
                   "check 1017 off", "field 1021 0 0 0.5", "check 1022 on", "check 1025 on", "field 1027 law",
                   "option 1030 2", "field 1037 2", "cell 1038 1 2 0 0 1 90", "menu 40005", "file new.red",
                   "field 1016 ", "field 1045 ", "field 1021 ", "check 1025 off", "menu 40005", "file plain.red",
                   "menu 40007"}))
      << Record_Text();
  EXPECT_EQ(Read_All("new.red"),
            "TITLE \nINPFIL \nOUTFIL new\nCELL     5.431000    5.431000    5.431000     90.0000     90.0000     90.0000\n"
            "WAVE      1.00000\nHKL_T   10\nNFRDL \nSCALE    1.000    \n"
            "KVEC       0.0000      0.0000      0.5000\nDOMAIN \nTWIN \nTWIN_nam law\nTWIN_typ    2\n"
            "TWIN_mat       0.0000      0.0000      0.0000      0.0000      0.0000      0.0000      0.0000      0.0000"
            "      0.0000\nTWIN_rot       0.0000      0.0000      1.0000     90.0000\nTWIN_mac \nTWIN_end \n");
  // Emptied wavelength, scale and K-vector fields and an unticked twin box write no lines;
  // the domains box keeps its value.
  EXPECT_EQ(Read_All("plain.red"),
            "TITLE \nINPFIL \nOUTFIL plain\nCELL     5.431000    5.431000    5.431000     90.0000     90.0000     90.0000\n"
            "HKL_T   10\nNFRDL \nDOMAIN \n");
}

// The domain rows follow N. Domains; the K-domains box stays ticked only with a K-vector;
// the twin fields are enabled with the Twin box.
TEST_F(Front_Window, DomainRowsAndKDomainsBox) {
  EXPECT_FALSE(Run({"wsorvane"}, {"check 1022 on", "check 1025 on", "field 1037 1", "field 1037 2", "field 1037 3",
                                  "field 1037 4", "cell 1038 1 4 1 0 0 0 1 0 0 0 1"}));
  EXPECT_FALSE(kit::Get_Check(ws::Id_Average_K));  // no K-vector
  EXPECT_EQ(kit::Grid_Rows(ws::Id_Domains), 4);
  EXPECT_EQ(kit::Row_Label(ws::Id_Domains, 4), "Domain 4");
  EXPECT_EQ(s_.Red_Instructions.N_Domains, 4);
  kit::Close_Kit();
  EXPECT_FALSE(Run({"wsorvane"}, {"field 1021 0 0 0.5", "check 1022 on", "check 1025 on", "field 1037 4",
                                  "field 1037 3", "field 1037 2", "field 1037 1", "check 1025 off"}));
  EXPECT_TRUE(kit::Get_Check(ws::Id_Average_K));
  EXPECT_EQ(kit::Grid_Rows(ws::Id_Domains), 3);
  EXPECT_EQ(kit::Row_Label(ws::Id_Domains, 1), "Domain 1");
  EXPECT_EQ(kit::Row_Label(ws::Id_Domains, 2), "");
  EXPECT_EQ(kit::Get_Cell_State(ws::Id_Domains, 1, 2), kit::Field_State::Disabled);
  EXPECT_EQ(kit::Get_Field_State(ws::Id_Twin_Name), kit::Field_State::Disabled);
  EXPECT_FALSE(kit::Item_Greyed(ws::Cmd_Save));  // an edit enables Save and Run, not Print
  EXPECT_FALSE(kit::Item_Greyed(ws::Cmd_Run));
  EXPECT_TRUE(kit::Item_Greyed(ws::Cmd_Print));
}

// "Browse..." puts the chosen reflection file, with its folder, into the form and enables
// Save and Run; the dialog offers .hkl and .int files.
TEST_F(Front_Window, BrowseChoosesTheReflectionFile) {
  EXPECT_FALSE(Run({"wsorvane"}, {"button 1012", "file data/ybco.int"}));
  EXPECT_EQ(kit::Get_Text(ws::Id_Reflection_File), "data/ybco.int");
  EXPECT_TRUE(Recorded("file Select Reflections Files -> data/ybco.int")) << Record_Text();
  EXPECT_FALSE(kit::Item_Greyed(ws::Cmd_Save));
  EXPECT_FALSE(kit::Item_Greyed(ws::Cmd_Run));
}

// A twin law of type 4 with rotation domains loads into the form and saves back unchanged.
TEST_F(Front_Window, TwinFileLoadsAndSavesBackUnchanged) {
  const std::string text =
      "TITLE twins\nINPFIL pyrite.hkl\nOUTFIL twin\nCELL     5.417000    5.417000    5.417000     90.0000     90.0000"
      "     90.0000\nSPGR P a -3\nWAVE      0.71073\nHKL_T    1\nSTATI \nWARN       0.3000\nTWIN \nTWIN_nam two\n"
      "TWIN_typ    4\nTWIN_trf       1.0000      0.0000      0.0000      0.0000      1.0000      0.0000      0.0000"
      "      0.0000      1.0000\nTWIN_rot       0.0000      0.0000      1.0000     90.0000\nTWIN_mat       0.0000"
      "      1.0000      0.0000      1.0000      0.0000      0.0000      0.0000      0.0000     -1.0000\n"
      "TWIN_ubm       0.1000      0.0000      0.0000      0.0000      0.1000      0.0000      0.0000      0.0000"
      "      0.1000\nTWIN_mac D19\nTWIN_spg P 1\nTWIN_end \n";
  std::ofstream("twin.red") << text;
  ASSERT_TRUE(Run({"wsorvane", "twin.red"}, {"menu 40005", "file again.red", "menu 40007"})) << Record_Text();
  std::string expected = text;
  expected.replace(expected.find("OUTFIL twin"), 11, "OUTFIL again");
  // The scale field of the form holds 1.0, which the save writes.
  expected.replace(expected.find("STATI"), 0, "SCALE    1.000    \n");
  EXPECT_EQ(Read_All("again.red"), expected);
}

// Run over a form with edits asks to save them first, since sorvane reads the file: Cancel
// runs nothing, Yes saves and runs the instructions shown (the edited wavelength and scale).
TEST_F(Front_Window, RunOverEditsSavesThemFirstWithTheQuestion) {
  const std::string before = Read_All("pyrite.red");
  ASSERT_TRUE(Run({"wsorvane", "pyrite.red"},
                  {"field 1016 1.54056", "field 1045 2", "menu 40008", "answer cancel", "menu 40008", "answer yes",
                   "file pyrite.red", "close", "menu 40007"}))
      << Record_Text() << failure_;
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
  EXPECT_TRUE(Recorded("box question|Run Sorvane|The model shown holds edits that are not saved in " +
                       (scratch_ / "pyrite.red").string() + ": the run reads the file as it is on disk."))
      << Record_Text();
  const std::string saved = Read_All("pyrite.red");
  EXPECT_NE(saved, before);
  EXPECT_NE(saved.find("1.54056"), std::string::npos) << saved;
  EXPECT_NE(saved.find("SCALE"), std::string::npos) << saved;
  // The run took what was saved: one run only, after the Yes.
  const std::string out = Read_All("pyrite.out");
  EXPECT_NE(out.find("A scale factor   2.0000 has been applied"), std::string::npos) << out;
  EXPECT_EQ(Record_Text().find("cursor busy"), Record_Text().rfind("cursor busy"));
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  // The selector offered the model's own file, as it was read: nothing more was asked.
  EXPECT_FALSE(Recorded("exists already")) << Record_Text();
}

// After a Save under another name that name is the model's file: the next Save offers it,
// and Run runs it, not the file first read.
TEST_F(Front_Window, TheNameSavedAsIsTheOneSavedAndRunNext) {
  ASSERT_TRUE(Run({"wsorvane", "pyrite.red"},
                  {"field 1002 Edited", "menu 40005", "file other.red", "field 1002 Again", "menu 40005",
                   "file other.red", "menu 40008", "close", "menu 40007"}))
      << Record_Text() << failure_;
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
  EXPECT_TRUE(Recorded("selector Save Sorvane Files offers other.red")) << Record_Text();
  EXPECT_EQ(s_.Code, "other");
  EXPECT_NE(Read_All("other.red").find("TITLE Again"), std::string::npos) << Read_All("other.red");
  EXPECT_NE(Read_All("other.red").find("OUTFIL other"), std::string::npos) << Read_All("other.red");
  EXPECT_TRUE(fs::exists("other.out"));
  EXPECT_FALSE(fs::exists("pyrite.out"));
  EXPECT_EQ(Read_All("pyrite.red").find("Edited"), std::string::npos);
}

// A file whose name is longer than 40 characters keeps its whole name as the code: Save
// offers it and writes it, OUTFIL names its outputs whole, and nothing is written under the
// name cut short.
TEST_F(Front_Window, ALongNameIsTheCodeWhole) {
  const std::string code = "pyrite_measured_at_the_reactor_on_a_long_afternoon_in_june";
  fs::copy_file("pyrite.red", code + ".red");
  ASSERT_TRUE(Run({"wsorvane", code + ".red"}, {"field 1002 Edited", "menu 40005", "file " + code + ".red", "menu 40007"}))
      << Record_Text() << failure_;
  EXPECT_EQ(s_.Code, code);
  EXPECT_TRUE(Recorded("selector Save Sorvane Files offers " + code + ".red")) << Record_Text();
  EXPECT_NE(Read_All(code + ".red").find("TITLE Edited"), std::string::npos) << Read_All(code + ".red");
  EXPECT_NE(Read_All(code + ".red").find("OUTFIL " + code + "\n"), std::string::npos) << Read_All(code + ".red");
  EXPECT_FALSE(fs::exists(code.substr(0, 40) + ".red"));
}

// A save that fails (the name given is a FIFO) says why and leaves the model its own file:
// the code, the folder and the status bar stay, and Run would run the file read.
TEST_F(Front_Window, AFailedSaveUnderAnotherNameKeepsTheModelsFile) {
  ASSERT_EQ(::mkfifo("taken.red", 0600), 0);
  EXPECT_FALSE(Run({"wsorvane", "pyrite.red"}, {"field 1002 Edited", "menu 40005", "file taken.red", "answer yes",
                                                "answer ok"}))
      << Record_Text();
  EXPECT_TRUE(Recorded("The instruction file " + (scratch_ / "taken.red").string() + " cannot be saved:")) << Record_Text();
  EXPECT_EQ(s_.Code, "pyrite");
  EXPECT_EQ(s_.Instruction_File, "pyrite.red");
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 4), "pyrite");
  EXPECT_EQ(fs::current_path(), scratch_);
}

// A file whose name holds more than one "." is the file sorvane runs, not the one its code
// (the name up to the first ".") would name.
TEST_F(Front_Window, RunTakesTheInstructionFileItself) {
  fs::rename("pyrite.red", "pyrite.v2.red");
  ASSERT_TRUE(Run({"wsorvane", "pyrite.v2.red"}, {"menu 40008", "close", "menu 40007"})) << Record_Text() << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  EXPECT_TRUE(fs::exists("pyrite.out"));
}

// A save over the instruction file, changed on disk by another program since it was read,
// asks first: No writes nothing and says so, Yes writes.
TEST_F(Front_Window, ASaveOverAFileChangedOnDiskAsksFirst) {
  EXPECT_FALSE(Run({"wsorvane", "pyrite.red"}, {}));
  const std::string newer = Read_All("pyrite.red") + "! a line of another program\n";
  std::ofstream("pyrite.red") << newer;
  kit::Close_Kit();
  kit::Start_Kit(kit::Headless_Backend({"answer no", "answer ok", "answer yes"}, "wsorvane.script"), {"wsorvane"});
  s_.Front_Status = ws::Status_Ready;
  ws::Write_Red_File(s_);
  EXPECT_NE(s_.Front_Status, ws::Status_Ready);
  EXPECT_TRUE(Recorded("pyrite.red was changed on disk since the model shown was read or saved")) << Record_Text();
  EXPECT_TRUE(Recorded("Nothing was written")) << Record_Text();
  EXPECT_EQ(Read_All("pyrite.red"), newer);
  s_.Front_Status = ws::Status_Ready;
  ws::Write_Red_File(s_);
  EXPECT_EQ(s_.Front_Status, ws::Status_Ready) << Record_Text();
  EXPECT_NE(Read_All("pyrite.red"), newer);
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
}

// New, Open (cancelled: the form and its file stay; and chosen), Run greyed without a code,
// the views of missing files, the toolbar button of the final output, About and the manual.
TEST_F(Front_Window, CommandsAndTheirMessages) {
  fs::create_directories(scratch_ / "inst" / "Html");
  ::setenv("KESTRANE", (scratch_ / "inst").c_str(), 1);
  fs::create_directories("sub");
  fs::copy_file("pyrite.red", "sub/other.name.red");
  const std::vector<std::string> script = {
      "menu 40003", "cancel",                                       // Open cancelled
      "menu 40002",                                                 // New: no code to run
      "menu 40006",                                                 // Print without a file: nothing
      "button 9",   "answer ok",                                    // the manual is missing
      "menu 40011", "button 1",                                     // About
      "menu 40003", "file " + (scratch_ / "sub" / "other.name.red").string(),
      "menu 40009", "answer ok",                                    // the final output: other.out
      "menu 40013", "answer ok",                                    // the code's .red: other.red
      "menu 40002", "menu 40007"};
  ASSERT_TRUE(Run({"wsorvane", "pyrite.red"}, script)) << Record_Text() << failure_;
  EXPECT_FALSE(Recorded("document"));  // Print after New has no file
  EXPECT_TRUE(Recorded("The manual " + (scratch_ / "inst" / "Html" / "sorvane.html").string() + " is missing"));
  EXPECT_TRUE(Recorded("dialog 104 shown"));
  EXPECT_TRUE(Recorded("The file pyrite.out does not exist!")) << Record_Text();  // OUTFIL of the file read
  EXPECT_TRUE(Recorded("The file other.red does not exist!"));
  EXPECT_EQ(s_.Work_Directory, (scratch_ / "sub").string() + "/");
  EXPECT_EQ(fs::current_path(), scratch_ / "sub");
  EXPECT_EQ(s_.Code, "");  // New blanks it
  const std::string record = Record_Text();
  EXPECT_EQ(record.substr(record.rfind("menu 40008 "), 17), "menu 40008 greyed");  // after New
  kit::Close_Kit();
  // A cancelled Open keeps the file and its code: Run goes on with it.
  s_ = ws::Front_State_Type{};
  ASSERT_TRUE(Run({"wsorvane", (scratch_ / "pyrite.red").string()}, {"menu 40003", "cancel", "menu 40007"})) << Record_Text() << failure_;
  EXPECT_EQ(s_.Code, "pyrite");
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
}

// The manual shown when it is there; a missing file on the command line ends the program
// before its loop.
TEST_F(Front_Window, ManualAndMissingStartFile) {
  fs::create_directories(scratch_ / "inst" / "Html");
  std::ofstream(scratch_ / "inst" / "Html" / "sorvane.html") << "<html></html>\n";
  ::setenv("KESTRANE", (scratch_ / "inst").c_str(), 1);
  ASSERT_TRUE(Run({"wsorvane"}, {"menu 40010", "menu 40007"})) << Record_Text();
  EXPECT_TRUE(Recorded("document " + (scratch_ / "inst" / "Html" / "sorvane.html").string())) << Record_Text();
  EXPECT_EQ(status_, 0);
  kit::Close_Kit();
  ASSERT_TRUE(Run({"wsorvane", "gone.red"}, {"answer ok"})) << Record_Text();
  EXPECT_TRUE(Recorded("Error Message|Cannot Found the Input Sorvane File! (gone.red)"));
  EXPECT_EQ(s_.Front_Status, ws::Status_End);
  EXPECT_EQ(status_, 1);  // the program says it did not do what it was asked
}

/// The PostScript file that the box of a Print names as kept (no printer); blank when none.
std::string Kept_Printout() {
  const std::string record = Record_Text();
  const std::string said = "the printout was kept in ";
  const auto at = record.find(said);
  if (at == std::string::npos) return {};
  return record.substr(at + said.size(), record.find(" ->", at) - at - said.size());
}

// Print writes the instruction file as PostScript and says where it was kept.
TEST_F(Front_Window, PrintWritesPostScript) {
  ::setenv("TMPDIR", scratch_.c_str(), 1);
  Use_Path(fs::path(SORVANE_EXE).parent_path().string());  // no printer command
  ASSERT_TRUE(Run({"wsorvane", "pyrite.red"}, {"menu 40006", "answer ok", "menu 40007"})) << Record_Text();
  const std::string file = Kept_Printout();
  ASSERT_FALSE(file.empty()) << Record_Text();
  const std::string ps = Read_All(file);
  EXPECT_EQ(ps.substr(0, 4), "%!PS") << file;
  EXPECT_NE(ps.find("Pyrite"), std::string::npos);
}

// Print prints the form as it shows, an edit not saved included, and leaves the file on disk
// as it is; nothing is asked.
TEST_F(Front_Window, PrintPrintsTheFormAsItShows) {
  ::setenv("TMPDIR", scratch_.c_str(), 1);
  Use_Path(fs::path(SORVANE_EXE).parent_path().string());  // no printer command
  const std::string before = Read_All("pyrite.red");
  ASSERT_TRUE(Run({"wsorvane", "pyrite.red"}, {"field 1002 Edited title", "menu 40006", "answer ok", "menu 40007",
                                               "answer no"}))
      << Record_Text();
  const std::string file = Kept_Printout();
  ASSERT_FALSE(file.empty()) << Record_Text();
  const std::string ps = Read_All(file);
  EXPECT_NE(ps.find("Edited title"), std::string::npos) << file;
  EXPECT_EQ(Read_All("pyrite.red"), before);
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
}

// A program that is not there and a run that ends with an error status are each reported;
// the view of the listing follows.
TEST_F(Front_Window, FailedRunsAreReported) {
  Use_Path((scratch_ / "nothing").string());
  ASSERT_TRUE(Run({"wsorvane", "pyrite.red"}, {"menu 40008", "answer ok", "answer ok", "menu 40007"})) << Record_Text();
  EXPECT_TRUE(Recorded("Error Message|The program sorvane could not be started: ")) << Record_Text();
  EXPECT_TRUE(Recorded("The file pyrite.out does not exist!"));
  kit::Close_Kit();
  Use_Path(fs::path(SORVANE_EXE).parent_path().string() + ":" + old_path_);
  std::ofstream("lost.red") << "TITLE lost\nINPFIL missing.hkl\nOUTFIL lost\nCELL 5 5 5 90 90 90\nWAVE 1\n";
  EXPECT_FALSE(Run({"wsorvane", "lost.red"}, {"menu 40008", "answer ok"})) << Record_Text();
  EXPECT_TRUE(Recorded("Error Message|The run of sorvane on lost ended with exit status")) << Record_Text();
  // The box says what was wrong, in sorvane's words.
  EXPECT_TRUE(Recorded("(2)File: missing.hkl not found!")) << Record_Text();
}

// The program itself, headless on a script: the example opened, run and its listing viewed.
TEST_F(Front_Window, ProgramRunsHeadlessOnAScript) {
  const fs::path console = Console_Run();
  std::ofstream("run.script") << "menu 40008\nclose\nmenu 40007\n";
  const std::string cmd = "KIT_SCRIPT=run.script '" WSORVANE_EXE "' pyrite.red > record.txt 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << Read_All("record.txt");
  EXPECT_EQ(Read_All("pyrite.int"), Read_All(console / "pyrite.int"));
  EXPECT_NE(Read_All("record.txt").find("record: title 1 Sorvane Text Editor"), std::string::npos) << Read_All("record.txt");
}

}  // namespace

namespace {

class Exit_Question : public Front_Window {};

// The toolbar's X (Exit) and the window's close ask before they drop edits that are not
// saved: No ends the front with the file as it was, Yes saves first; a save that does not
// happen (a field refused, the file dialog cancelled) keeps the window open. Without edits,
// or after they were saved, nothing is asked.
TEST_F(Exit_Question, EditsThatAreNotSavedAreAskedAbout) {
  const std::string original = Read_All("pyrite.red");
  const std::string question = "box question|wsorvane|Do you want to save the last modifications?";
  struct Case {
    const char* name;
    std::vector<std::string> script;
    bool asked, ended, saved;
  };
  const std::vector<Case> cases = {
      {"no edit", {"menu 40007"}, false, true, false},
      {"title edited, Exit, No", {"field 1002 Edited", "menu 40007", "answer no"}, true, true, false},
      {"scale edited, close, No", {"field 1045 2.5", "close", "answer no"}, true, true, false},
      {"title edited, Exit, Yes", {"field 1002 Edited", "menu 40007", "answer yes", "file pyrite.red"}, true, true, true},
      {"Yes, file dialog cancelled", {"field 1002 Edited", "menu 40007", "answer yes", "cancel"}, true, false, false},
      {"Yes, cell refused", {"field 1006 1 2", "menu 40007", "answer yes", "answer ok"}, true, false, false},
      {"edited, saved, Exit", {"field 1002 Edited", "menu 40005", "file pyrite.red", "menu 40007"}, false, true, true},
      // New asks too: No empties the form, Cancel keeps the edit.
      {"edited, New, No, Exit", {"field 1002 Edited", "menu 40002", "answer no", "menu 40007"}, true, true, false},
      {"edited, New, Cancel", {"field 1002 Edited", "menu 40002", "answer cancel"}, true, false, false},
      {"edited, Exit, Escape", {"field 1002 Edited", "menu 40007", "answer escape"}, true, false, false},
      {"edited, Open, Cancel", {"field 1002 Edited", "menu 40003", "answer cancel"}, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s_ = ws::Front_State_Type{};
    { std::ofstream(scratch_ / "pyrite.red") << original; }
    EXPECT_EQ(Run({"wsorvane", "pyrite.red"}, c.script), c.ended) << failure_ << Record_Text();
    EXPECT_EQ(Recorded(question), c.asked) << Record_Text();
    const std::string now = Read_All("pyrite.red");
    EXPECT_EQ(now != original, c.saved) << now;
    if (c.saved) {
      EXPECT_NE(now.find("TITLE Edited"), std::string::npos) << now;
    }
    if (!c.ended && c.script.front() == "field 1002 Edited") {
      kit::Select_Dialog(ws::Dialog_Form);
      EXPECT_EQ(kit::Get_Text(1002), "Edited");
    }
    kit::Close_Kit();
  }
}

}  // namespace

namespace {

// An instruction file saved by another editor, with a byte-order mark and its lines ended by
// CR LF or by CR alone, loads as the file itself: the mark is nothing, and every line end
// ends a line.
TEST_F(Front_Window, AFileWithAByteOrderMarkOrLinesEndedByCrAloneLoadsAsTheFileItself) {
  std::string text;
  {
    std::ifstream in(scratch_ / "pyrite.red", std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const auto ended = [&](const std::string& end) {
    std::string out;
    for (const char c : text) out += c == '\n' ? end : std::string(1, c);
    return out;
  };
  const std::pair<const char*, std::string> forms[] = {
      {"mark", "\xEF\xBB\xBF" + text}, {"CR LF and a mark", "\xEF\xBB\xBF" + ended("\r\n")}, {"CR alone", ended("\r")}};
  for (const auto& [name, form] : forms) {
    SCOPED_TRACE(name);
    s_ = ws::Front_State_Type{};
    { std::ofstream(scratch_ / "other.red", std::ios::binary) << form; }
    ASSERT_TRUE(Run({"wsorvane", (scratch_ / "other.red").string()}, {"menu 40007"})) << Record_Text() << failure_;
    EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
    kit::Select_Dialog(ws::Dialog_Form);
    EXPECT_NE(kit::Get_Text(1002).find("Pyrite"), std::string::npos) << kit::Get_Text(1002);
    EXPECT_EQ(kit::Get_Text(1006), "5.417 5.417 5.417 90 90 90");
    kit::Close_Kit();
  }
}

// Files that are no instruction files of sorvane (binary, empty, a CIF) and lines that sorvane
// refuses are refused naming the file and the line; the form and the file it came from stay.
TEST_F(Front_Window, FilesThatAreNoInstructionsAreRefusedAndTheFormStays) {
  struct Case {
    const char* name;
    std::string text;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"binary", "\x7f" "ELF\x02\x01\x01\0\0\0\x03\0>\0\n"s,
       "Line 1 of bad.red cannot be read: it holds a NUL byte at column 8, which no text holds"},
      {"empty", "", "The file bad.red is not an instruction file of sorvane: it holds 0 lines"},
      {"CIF", "data_nacl\n_cell_length_a 5.6402\n_symmetry_space_group_name_H-M 'F m -3 m'\n",
       "The file bad.red is not an instruction file of sorvane: its line 1 is not the TITLE line (data_nacl)"},
      {"decimal comma", "TITLE t\nINPFIL pyrite.hkl\nOUTFIL p\nCELL 5,417 5.417 5.417 90 90 90\n",
       "Line 4 of bad.red cannot be read: the number 5,417 at column 6 is written with a decimal comma"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s_ = ws::Front_State_Type{};
    { std::ofstream(scratch_ / "bad.red", std::ios::binary) << c.text; }
    ASSERT_TRUE(Run({"wsorvane", (scratch_ / "pyrite.red").string()},
                    {"menu 40003", "file " + (scratch_ / "bad.red").string(), "answer ok", "menu 40007"}))
        << Record_Text() << failure_;
    EXPECT_TRUE(Recorded("Error Message|" + std::string(c.said))) << Record_Text();
    EXPECT_EQ(s_.Code, "pyrite");
    kit::Select_Dialog(ws::Dialog_Form);
    EXPECT_NE(kit::Get_Text(1002).find("Pyrite"), std::string::npos) << kit::Get_Text(1002);
    // The six cell parameters in their shortest texts, which the field shows whole.
    EXPECT_EQ(kit::Get_Text(1006), "5.417 5.417 5.417 90 90 90");
    EXPECT_EQ(Record_Text().find('\x7f'), std::string::npos);
    kit::Close_Kit();
  }
}

}  // namespace
