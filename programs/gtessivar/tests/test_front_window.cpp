// Tests of the front's window, driven headless by scripted events: the bundled example
// typed into the dialog, saved and run, whose listing and block file shown in the editor
// window equal those of the console run on the bundled file; the checks of the dialog;
// Open, New, Help; the irreps block from the tables or the message naming the table file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/headless.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "programs/gtessivar/gtessivar.hpp"

namespace {

namespace fs = std::filesystem;

std::string Read_All(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Recorded(const std::string& text) {
  const auto& r = kit::Headless_Record();
  return std::any_of(r.begin(), r.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

std::string Record_Text() {
  std::string all;
  for (const std::string& l : kit::Headless_Record()) all += l + "\n";
  return all;
}

/// The lines that type the bundled example (Pnma, 4c, k = 0) into the dialog.
std::vector<std::string> Typed_Example(const std::string& code) {
  return {"field 1002 " + code,
          "field 1004 Pnma, one atom on the 4c site (x,1/4,z), k = 0",
          "field 1006 P n m a",
          "cell 1007 1 1 0.0",
          "cell 1007 2 1 0.0",
          "cell 1007 3 1 0.0",
          "field 1012 GM",
          "radio 1016",
          "check 1027 off",
          "field 1020 1",
          "cell 1013 1 1 Fe1",
          "cell 1013 2 1 0.2",
          "cell 1013 3 1 0.25",
          "cell 1013 4 1 0.4"};
}

class Front_Window : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = fs::current_path();
    scratch_ = fs::temp_directory_path() / ("gtessivar_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
    fs::current_path(scratch_);
    ::unsetenv("KESTRANE");
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    ::setenv("PATH", (fs::path(TESSIVAR_EXE).parent_path().string() + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override {
    if (kit::Kit_Started()) kit::Close_Kit();
    ::setenv("PATH", old_path_.c_str(), 1);
    fs::current_path(start_);
    std::error_code ec;
    fs::remove_all(scratch_, ec);
  }
  /// Runs the front on `script`; true when it left by Exit, false when the script ran out
  /// first (its windows then still stand for inspection).
  bool Run(std::vector<std::string> arguments, std::vector<std::string> script) {
    kit::Start_Kit(kit::Headless_Backend(std::move(script), "gtessivar.script"), arguments);
    gtessivar::Use_Gtessivar_Resources();
    try {
      gtessivar::Gtessivar_Main(s_);
      return true;
    } catch (const kit::Kit_Failure& e) {
      failure_ = e.what();
      kit::Select_Dialog(gtessivar::Dialog_Input);
      return false;
    }
  }
  fs::path start_, scratch_;
  std::string old_path_, failure_;
  gtessivar::Gui_State_Type s_;
};

// End to end: the example typed in, Run: the listing shown is that of the console run on
// the bundled file, and so is the block file shown from Results.
TEST_F(Front_Window, TypedExampleRunsAndShowsTheConsoleResults) {
  // The console run on the bundled file, in a folder of its own.
  fs::create_directories(scratch_ / "console");
  fs::copy_file(fs::path(TESSIVAR_EXAMPLES_DIR) / "pnma_4c_k0.smb", scratch_ / "console" / "pnma_4c_k0.smb");
  ASSERT_EQ(std::system(("cd console && " + std::string(TESSIVAR_EXE) + " pnma_4c_k0 > screen.txt 2>&1 < /dev/null").c_str()), 0);
  std::vector<std::string> script = Typed_Example("pnma_4c_k0");
  script.insert(script.end(), {"menu 40002", "window 1", "close", "menu 40010"});
  EXPECT_FALSE(Run({"gtessivar"}, script));
  EXPECT_EQ(Read_All("pnma_4c_k0.qnr"), Read_All(scratch_ / "console" / "pnma_4c_k0.qnr"));
  EXPECT_TRUE(Recorded("title 1 Tessivar Text Editor")) << Record_Text();
  // The decomposition over the irreps of mmm pinned by tools/tessivar/pnma_4c_decomposition.py.
  EXPECT_NE(Read_All("pnma_4c_k0.qnr")
                .find(" -> GAMMA(Magnetic):   1 Irep_k( 1) + 2 Irep_k( 2) + 2 Irep_k( 3) + 1 Irep_k( 4) + 1 Irep_k( 5) + "
                      "2 Irep_k( 6) + 2 Irep_k( 7) + 1 Irep_k( 8)"),
            std::string::npos);
  // The editor window in front shows the block file, equal to the console's.
  const int32_t editor = 2;
  ASSERT_TRUE(kit::Is_Text_Window(editor)) << Record_Text();
  EXPECT_EQ(kit::Window_Text(editor), Read_All(scratch_ / "console" / "pnma_4c_k0.ks"));
  EXPECT_EQ(Read_All("pnma_4c_k0.ks"), Read_All(scratch_ / "console" / "pnma_4c_k0.ks"));
  EXPECT_FALSE(Recorded("Error Message"));
  const std::string smb = Read_All("pnma_4c_k0.smb");
  EXPECT_EQ(smb, "TITLE Pnma, one atom on the 4c site (x,1/4,z), k = 0\nSPGR  P n m a\n"
                 "KVEC   0.0000  0.0000  0.0000 GM\nBASIR AXIAL\nATOM Fe1  Fe1   0.20000  0.25000  0.40000\n");
}

// A file given on the command line loads into the dialog; saved again unchanged it is the
// same file.
TEST_F(Front_Window, CommandLineFileLoadsAndSavesBackUnchanged) {
  const std::string text = "TITLE t\nSHORT_OUTPUT\nSPGR  P 4/m m m\nKVEC   0.5000  0.0000  0.5000 X \nBASIR\n"
                           "SUBL Fe       2\nAt     0.10000  0.20000  0.30000\nAt    -0.10000 -0.20000  0.30000\n";
  std::ofstream("in.smb") << text;
  ASSERT_TRUE(Run({"gtessivar", "in.smb"}, {"menu 40009", "file copy.smb", "menu 40004"})) << Record_Text() << failure_;
  EXPECT_EQ(s_.File_Code, "copy");  // Save as takes the code of the name chosen
  EXPECT_EQ(Read_All("copy.smb"), text);
  kit::Close_Kit();
  ASSERT_FALSE(Run({"gtessivar", "in.smb"}, {}));
  EXPECT_EQ(kit::Get_Text(gtessivar::Id_Code), "in");
  EXPECT_EQ(kit::Get_Cell_Text(gtessivar::Id_Atoms, 1, 2), "Fe_2");
  EXPECT_EQ(kit::Row_Label(gtessivar::Id_Atoms, 2), "Atom #2");
  EXPECT_TRUE(kit::Get_Check(gtessivar::Id_Explicit_Subl));
  EXPECT_TRUE(kit::Get_Check(gtessivar::Id_Short_Output));
  EXPECT_EQ(kit::Get_Radio(gtessivar::Id_Polar), gtessivar::Id_Polar);
}

// Save As makes the name chosen the dialog's code: the next Save writes the edit there, and the
// file saved from stays as it was.
TEST_F(Front_Window, SaveAsTakesTheNameSavedAsForTheNextSave) {
  const std::string text = "TITLE t\nSPGR  P n m a\nKVEC 0.5 0.0 0.0 X\nBASIR AXIAL\nATOM Fe1  Fe  0.2000 0.2500 0.4000\n";
  std::ofstream("in.smb") << text;
  ASSERT_TRUE(Run({"gtessivar", "in.smb"}, {"menu 40009", "file copy.smb", "field 1004 Edited", "menu 40008",
                                             "menu 40004"}))
      << Record_Text() << failure_;
  EXPECT_EQ(Read_All("in.smb"), text);
  EXPECT_NE(Read_All("copy.smb").find("TITLE Edited"), std::string::npos) << Read_All("copy.smb");
  EXPECT_EQ(s_.File_Code, "copy");
}

// Browse... moves the Working Directory to B, which holds another project's file of the same
// name: Save and Run's save ask before they replace it, naming it; No writes nothing there and
// runs nothing. Yes writes the edit there, Run runs tessivar there on it, and a later Save of
// that file, now the window's own, asks nothing. The file opened in A keeps what it held.
TEST_F(Front_Window, AFormMovedToAnotherFolderAsksBeforeItReplacesAFileThere) {
  const std::string text = "TITLE t\nSPGR  P n m a\nKVEC 0.5 0.0 0.0 X\nBASIR AXIAL\nATOM Fe1  Fe  0.2000 0.2500 0.4000\n";
  fs::create_directories("b");
  std::ofstream("in.smb") << text;
  std::ofstream("b/in.smb") << "another project's\n";
  const std::string b = (scratch_ / "b").string(), there = b + "/in.smb";
  const std::string asked = "The input file " + there + " exists already.\r\nReplace it?";
  for (const char* command : {"menu 40008", "menu 40002"}) {
    SCOPED_TRACE(command);
    fs::current_path(scratch_);
    s_ = gtessivar::Gui_State_Type{};
    EXPECT_TRUE(Run({"gtessivar", "in.smb"}, {"field 1004 Edited", "button 1023", "folder " + b, command, "answer no",
                                               "answer ok", "menu 40004", "answer no"}))
        << Record_Text() << failure_;
    EXPECT_TRUE(Recorded("box exclamation|gtessivar|" + asked + " -> no")) << Record_Text();
    EXPECT_EQ(Read_All(there), "another project's\n");
    EXPECT_FALSE(fs::exists(scratch_ / "b" / "in.qnr"));
    kit::Close_Kit();
  }
  fs::current_path(scratch_);
  s_ = gtessivar::Gui_State_Type{};
  EXPECT_FALSE(Run({"gtessivar", "in.smb"}, {"field 1004 Edited", "button 1023", "folder " + b, "menu 40002",
                                              "answer yes", "window 1", "close", "field 1004 Again", "menu 40008"}))
      << failure_;
  EXPECT_NE(Read_All(there).find("TITLE Again"), std::string::npos) << Record_Text();
  EXPECT_TRUE(fs::exists(scratch_ / "b" / "in.qnr")) << Record_Text();
  EXPECT_EQ(std::count_if(kit::Headless_Record().begin(), kit::Headless_Record().end(),
                          [](const std::string& l) { return l.find("exists already") != std::string::npos; }),
            1);
  EXPECT_EQ(Read_All(scratch_ / "in.smb"), text);
}

// The file named on the command line or opened lies in another folder than the one the front
// started in, or was last saved in: its folder becomes the working folder, which the dialog
// shows, and Save, Run and Exit's save write into that file, asking nothing of it.
TEST_F(Front_Window, TheWorkingFolderIsTheFolderOfTheFileShown) {
  const std::string text = "TITLE t\nSPGR  P n m a\nKVEC 0.5 0.0 0.0 X\nBASIR AXIAL\nATOM Fe1  Fe  0.2000 0.2500 0.4000\n";
  for (const char* folder : {"a", "b", "c"}) {
    fs::create_directories(folder);
    std::ofstream(scratch_ / folder / "in.smb") << text;
  }
  const fs::path a = scratch_ / "a", b = scratch_ / "b", c = scratch_ / "c";
  const auto no_question = [] {
    return std::none_of(kit::Headless_Record().begin(), kit::Headless_Record().end(),
                        [](const std::string& l) { return l.rfind("box ", 0) == 0; });
  };
  // Named with its folder on the command line: Save, then Exit's save of a later edit.
  fs::current_path(a);
  EXPECT_TRUE(Run({"gtessivar", "../b/in.smb"}, {"field 1004 Saved", "menu 40008", "field 1004 Exit", "menu 40004",
                                                 "answer yes"}))
      << Record_Text() << failure_;
  EXPECT_EQ(kit::Get_Text(gtessivar::Id_Working_Dir), b.string());
  EXPECT_NE(Read_All(b / "in.smb").find("TITLE Exit"), std::string::npos) << Record_Text();
  EXPECT_EQ(Read_All(a / "in.smb"), text);
  EXPECT_EQ(Record_Text().find("exists already"), std::string::npos) << Record_Text();
  kit::Close_Kit();
  // Browse... to B and a save agreed there, then C's file opened: its Save and Run go to C,
  // with no question, and B keeps what was agreed.
  fs::current_path(a);
  s_ = gtessivar::Gui_State_Type{};
  EXPECT_FALSE(Run({"gtessivar", "in.smb"}, {"field 1004 In B", "button 1023", "folder " + b.string(), "menu 40008",
                                             "answer yes", "menu 40006", "file " + (c / "in.smb").string(),
                                             "field 1004 In C", "menu 40008", "field 1004 Run in C", "menu 40002"}))
      << failure_;
  EXPECT_EQ(kit::Get_Text(gtessivar::Id_Working_Dir), c.string());
  EXPECT_NE(Read_All(b / "in.smb").find("TITLE In B"), std::string::npos) << Record_Text();
  EXPECT_NE(Read_All(c / "in.smb").find("TITLE Run in C"), std::string::npos) << Record_Text();
  EXPECT_TRUE(fs::exists(c / "in.qnr")) << Record_Text();
  EXPECT_FALSE(fs::exists(a / "in.qnr") || fs::exists(b / "in.qnr"));
  EXPECT_EQ(Read_All(a / "in.smb"), text);
  EXPECT_EQ(std::count_if(kit::Headless_Record().begin(), kit::Headless_Record().end(),
                          [](const std::string& l) { return l.find("exists already") != std::string::npos; }),
            1)
      << Record_Text();
  kit::Close_Kit();
  // Save As of the file shown, unchanged on disk, asks no replace question.
  fs::current_path(a);
  s_ = gtessivar::Gui_State_Type{};
  EXPECT_TRUE(Run({"gtessivar", "in.smb"}, {"field 1004 Saved as", "menu 40009", "file " + (a / "in.smb").string(),
                                            "menu 40004"}))
      << Record_Text() << failure_;
  EXPECT_TRUE(no_question()) << Record_Text();
  EXPECT_NE(Read_All(a / "in.smb").find("TITLE Saved as"), std::string::npos) << Record_Text();
}

// Folders of 190 and 300 characters, each beside a folder named as its path cut at 150 (and
// 255) characters that holds a file of the same name: the file named by its whole path is read
// and saved, the dialog shows its folder whole, and the folders of the cut names keep their
// files.
TEST_F(Front_Window, ALongFolderIsKeptWhole) {
  const std::string text = "TITLE t\nSPGR  P n m a\nKVEC 0.5 0.0 0.0 X\nBASIR AXIAL\nATOM Fe1  Fe  0.2000 0.2500 0.4000\n";
  for (const std::size_t length : {190, 300}) {
    SCOPED_TRACE(length);
    fs::path deep = scratch_ / std::to_string(length);
    while (deep.string().size() < length) deep /= std::string(std::min<std::size_t>(length - deep.string().size(), 90), 'd');
    fs::create_directories(deep);
    std::ofstream(deep / "in.smb") << text;
    std::vector<fs::path> cut;
    for (const std::size_t at : {150, 255})
      if (at < deep.string().size()) {
        cut.push_back(deep.string().substr(0, at));
        fs::create_directories(cut.back());
        std::ofstream(cut.back() / "in.smb") << text;
      }
    fs::current_path(scratch_);
    s_ = gtessivar::Gui_State_Type{};
    EXPECT_TRUE(Run({"gtessivar", (deep / "in.smb").string()},
                    {"field 1004 Deep", "menu 40008", "field 1022 " + deep.string(), "field 1004 Typed", "menu 40008",
                     "menu 40004"}))
        << Record_Text() << failure_;
    EXPECT_EQ(kit::Get_Text(gtessivar::Id_Working_Dir), deep.string());
    EXPECT_NE(Read_All(deep / "in.smb").find("TITLE Typed"), std::string::npos) << Record_Text();
    for (const fs::path& f : cut) EXPECT_EQ(Read_All(f / "in.smb"), text) << f;
    EXPECT_EQ(Record_Text().find("box "), std::string::npos) << Record_Text();
    kit::Close_Kit();
  }
}

// A save over the .smb file, changed on disk by another program since it was read, asks
// first: No writes nothing and says so, Yes writes.
TEST_F(Front_Window, ASaveOverAFileChangedOnDiskAsksFirst) {
  const std::string text = "TITLE t\nSPGR  P n m a\nKVEC 0.5 0.0 0.0 X\nBASIR AXIAL\nATOM Fe1  Fe  0.2000 0.2500 0.4000\n";
  std::ofstream("in.smb") << text;
  const std::string newer = text + "! a line of another program\n";
  EXPECT_FALSE(Run({"gtessivar", "in.smb"}, {"field 1004 Edited"})) << failure_;
  std::ofstream("in.smb") << newer;
  kit::Close_Kit();
  kit::Start_Kit(kit::Headless_Backend({"answer no", "answer ok", "answer yes"}, "gtessivar.script"), {"gtessivar"});
  gtessivar::Use_Gtessivar_Resources();
  kit::Load_Dialog(gtessivar::Dialog_Input);
  gtessivar::Fill_Dialog(s_);
  EXPECT_FALSE(gtessivar::Write_Smb_File(s_));
  EXPECT_TRUE(Recorded("in.smb was changed on disk since the model shown was read or saved")) << Record_Text();
  EXPECT_TRUE(Recorded("Nothing was written")) << Record_Text();
  EXPECT_EQ(Read_All("in.smb"), newer);
  EXPECT_TRUE(gtessivar::Write_Smb_File(s_)) << Record_Text();
  EXPECT_NE(Read_All("in.smb"), newer);
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
}

// An ATOM line read from a file is saved as it was read; a row moved in the grid is written
// with the species its line gave; a row renamed has no species of its own and takes its
// label, as a typed row does.
TEST_F(Front_Window, SavedAtomLinesKeepTheSpeciesOfTheFile) {
  struct Case {
    std::vector<std::string> edits;
    std::string atoms;
  };
  const std::string fe = "ATOM Fe1  Fe  0.2000 0.2500 0.4000\n", o = "ATOM O2 O 0.5 0.0 0.1\n";
  const std::vector<Case> cases = {
      {{}, fe + o},
      {{"cell 1013 2 1 0.3"}, "ATOM Fe1  Fe    0.30000  0.25000  0.40000\n" + o},
      {{"cell 1013 1 1 Co1"}, "ATOM Co1  Co1   0.20000  0.25000  0.40000\n" + o},
  };
  const std::string head = "TITLE t\nSPGR  P n m a\nKVEC   0.0000  0.0000  0.0000 GM\nBASIR AXIAL\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.atoms);
    fs::remove("copy.smb");
    std::ofstream("in.smb") << head << fe << o;
    std::vector<std::string> script = c.edits;
    script.insert(script.end(), {"menu 40009", "file copy.smb", "menu 40004"});
    ASSERT_TRUE(Run({"gtessivar", "in.smb"}, script)) << Record_Text() << failure_;
    kit::Close_Kit();
    EXPECT_EQ(Read_All("copy.smb"), head + c.atoms);
  }
}

// A good file with what the dialog does not hold (a comment, a second KVEC line, a keyword
// of the user's own, a coordinate of six decimals, of which the grid shows five): Run
// writes it back whole and tessivar takes both propagation vectors; an edit in the dialog
// changes its line alone.
TEST_F(Front_Window, RunKeepsWhatTheDialogDoesNotHoldAndAnEditChangesItsLineAlone) {
  std::vector<std::string> file;
  std::ifstream in(fs::path(GTESSIVAR_DATA) / "two_vectors.smb");
  for (std::string l; std::getline(in, l);) file.push_back(l);
  ASSERT_EQ(file.size(), 8u);
  const auto text_of = [](std::vector<std::string> lines, std::size_t at, const std::string& by) {
    if (at > 0) lines[at - 1] = by;
    std::string t;
    for (const std::string& l : lines) t += l + "\n";
    return t;
  };
  struct Case {
    std::vector<std::string> Edits;
    std::size_t Line;  // the line the edit changes (from 1), 0 for none
    std::string By;
  };
  const std::vector<Case> cases = {
      {{}, 0, ""},
      {{"field 1004 Edited title"}, 2, "TITLE Edited title"},
      {{"cell 1007 1 1 0.25"}, 5, "KVEC   0.2500  0.0000  0.0000 X "},
      {{"cell 1013 4 1 0.45"}, 8, "ATOM Fe1  Fe    0.12346  0.25000  0.45000"},
      {{"radio 1015"}, 6, "BASIR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.By);
    const std::string text = text_of(file, 0, "");
    std::ofstream("two.smb") << text;
    fs::remove("two.qnr");
    std::vector<std::string> script = c.Edits;
    script.insert(script.end(), {"menu 40002", "window 1", "close", "menu 40004"});
    ASSERT_TRUE(Run({"gtessivar", "two.smb"}, script)) << Record_Text() << failure_;
    EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
    kit::Close_Kit();
    EXPECT_EQ(Read_All("two.smb"), text_of(file, c.Line, c.By));
    const std::string qnr = Read_All("two.qnr");
    std::size_t vectors = 0;
    for (std::size_t at = qnr.find(" => Propagation vector: "); at != std::string::npos;
         at = qnr.find(" => Propagation vector: ", at + 1))
      ++vectors;
    EXPECT_EQ(vectors, 2u) << qnr;
    const std::string second = c.Line == 5 ? "0.2500" : "0.5000";
    EXPECT_NE(qnr.find(" => Propagation vector:   " + second + "  0.0000  0.0000"), std::string::npos) << qnr;
  }
}

// A bad file opened over a good one is refused, and the dialog goes on showing the good one:
// Save writes the good file back whole and leaves the bad one as it is. So does an Open
// that is cancelled.
TEST_F(Front_Window, ARefusedOrCancelledOpenKeepsTheDialogAndItsFile) {
  const std::string good = "! the good one\nTITLE Good\nSPGR  P n m a\nKVEC 0.5 0.0 0.0 X\nBASIR AXIAL\n"
                           "ATOM Fe1  Fe  0.2000 0.2500 0.4000\n";
  const std::string bad = "TITLE  Bad\nSPGR P n m a\nKVEC O.5 0.0 0.0  X\nBASIR\nATOM Mn1  Mn  0.1 0.1 0.1\n";
  for (const std::vector<std::string>& open : {std::vector<std::string>{"menu 40006", "file bad.smb", "answer ok"},
                                               std::vector<std::string>{"menu 40006", "cancel"}}) {
    SCOPED_TRACE(open[1]);
    std::ofstream("good.smb") << good;
    std::ofstream("bad.smb") << bad;
    std::vector<std::string> script = open;
    script.push_back("menu 40008");
    EXPECT_FALSE(Run({"gtessivar", "good.smb"}, script));
    EXPECT_NE(failure_.find("the script ended while the program waits for a message"), std::string::npos)
        << failure_ << Record_Text();
    EXPECT_EQ(open.size() == 3, Recorded("Error Message|Error in line 3 of bad.smb: KVEC needs three components of k"))
        << Record_Text();
    EXPECT_EQ(kit::Get_Text(gtessivar::Id_Code), "good");
    EXPECT_EQ(kit::Get_Text(gtessivar::Id_Title), "Good");
    EXPECT_EQ(kit::Get_Cell_Text(gtessivar::Id_Atoms, 1, 1), "Fe1");
    EXPECT_EQ(kit::Get_Text(gtessivar::Id_BZ_Label), "X");
    EXPECT_EQ(s_.File_Code, "good");
    EXPECT_EQ(Read_All("good.smb"), good);
    EXPECT_EQ(Read_All("bad.smb"), bad);
    kit::Close_Kit();
  }
}

// A file that cannot be read as tessivar reads it is refused in a box naming the file and
// the line; the dialog does not keep its code, so Run and Save cannot write over it.
TEST_F(Front_Window, UnreadableFileIsRefusedAndNeverWrittenOver) {
  struct Case {
    std::string Text, Box;
  };
  const std::vector<Case> cases = {
      {"TITLE  Pnma\nSPGR P n m a\nKVEC O.5 0.0 0.0  X\nBASIR AXIAL\nATOM Fe1  Fe  0.2000 0.2500 0.4000\n",
       "Error Message|Error in line 3 of bad.smb: KVEC needs three components of k"},
      {"TITLE  Pnma\nSPGR P n m a\nKVEC 0.5 0.0 0.0  X\nBASIR AXIAL\nATOM Fe1  Fe  0.2000 0.2",
       "Error Message|Error in line 5 of bad.smb: ATOM needs a label, a species and three coordinates"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Box);
    std::ofstream("bad.smb") << c.Text;
    // Given on the command line, then opened from the menu.
    ASSERT_TRUE(Run({"gtessivar", "bad.smb"}, {"answer ok", "menu 40002", "answer ok", "menu 40008", "answer ok",
                                              "menu 40006", "file bad.smb", "answer ok", "menu 40002", "answer ok",
                                              "menu 40004"}))
        << Record_Text() << failure_;
    const auto& r = kit::Headless_Record();
    EXPECT_EQ(std::count_if(r.begin(), r.end(), [&](const std::string& l) { return l.find(c.Box) != std::string::npos; }),
              2)
        << Record_Text();
    EXPECT_TRUE(Recorded("Error Message|Codefil isn't defined, please enter a code for files!"));
    EXPECT_FALSE(Recorded("cursor busy"));
    EXPECT_EQ(Read_All("bad.smb"), c.Text);
    EXPECT_FALSE(fs::exists("bad.qnr"));
    kit::Close_Kit();
  }
}

// A dialog with no code and an empty k cell: every problem in its box, nothing written or run.
TEST_F(Front_Window, InvalidDialogShowsEveryProblemAndStartsNothing) {
  ASSERT_TRUE(Run({"gtessivar"}, {"cell 1007 2 1 ", "field 1020 1", "menu 40002", "answer ok", "answer ok", "answer ok",
                                  "menu 40004", "answer no"}))
      << Record_Text();
  EXPECT_TRUE(Recorded("Error Message|Codefil isn't defined, please enter a code for files!"));
  EXPECT_TRUE(Recorded("Error Message|K-Vector isn't defined"));
  EXPECT_TRUE(Recorded("Error Message|Maybe some cells on Atoms informations aren't defined"));
  EXPECT_FALSE(Recorded("cursor busy"));
  EXPECT_TRUE(fs::is_empty(scratch_));
}

// Help and a missing file say what is missing; a failed run of tessivar is reported.
TEST_F(Front_Window, MissingHelpFileAndFailedRunAreReported) {
  fs::create_directories(scratch_ / "inst");
  ::setenv("KESTRANE", (scratch_ / "inst").c_str(), 1);
  ASSERT_TRUE(Run({"gtessivar", "gone.smb"},
                  {"answer ok", "button 9", "answer ok", "field 1002 bad", "field 1006 Q 9 z", "menu 40002", "answer ok",
                   "window 1", "close", "menu 40004"}))
      << Record_Text();
  EXPECT_TRUE(Recorded("Error Message|File not exists: gone.smb"));
  EXPECT_TRUE(Recorded("The help file " + (scratch_ / "inst" / "Html" / "tessivar.html").string() + " is missing"));
  // A group that tessivar cannot build ends its run with an error status.
  EXPECT_TRUE(Recorded("The run of tessivar on bad failed")) << Record_Text();
  // The box says why, in tessivar's words.
  EXPECT_TRUE(Recorded("Generators of the Space group: Q 9 z not determined!")) << Record_Text();
}

// Input that the dialog passes but tessivar refuses: the box of the failed run gives
// tessivar's message with the file and the line.
TEST_F(Front_Window, FailedRunSaysWhatWasWrongWithTheFileAndLine) {
  std::vector<std::string> script = Typed_Example("far");
  script.insert(script.end(), {"cell 1013 2 1 150", "menu 40002", "answer ok", "window 1", "close", "menu 40004"});
  ASSERT_TRUE(Run({"gtessivar"}, script)) << Record_Text();
  EXPECT_TRUE(Recorded("Error Message|The run of tessivar on far failed: tessivar ended with exit status 1\nError in line 5 of far.smb: the coordinate -149.5 cannot be written "
                       "in its field of 8 columns with 4 decimals\nTessivar stopped: the run could not be completed"))
      << Record_Text();
}

// Full PIR ticked without the tables: the file says why, and names the table file.
TEST_F(Front_Window, IrrepsBlockWithoutTheTablesNamesTheFile) {
  ::setenv("KESTRANE", (scratch_ / "inst").c_str(), 1);
  std::vector<std::string> script = Typed_Example("t");
  script.insert(script.end(), {"check 1025 on", "menu 40008", "menu 40004"});
  ASSERT_TRUE(Run({"gtessivar"}, script)) << Record_Text();
  const std::string smb = Read_All("t.smb");
  EXPECT_NE(smb.find("! Warning! The writing of the Irreps from the database PIR_data failed! \n => Error: The tables of "
                     "irreps " + (scratch_ / "inst" / "Databases" / "PIR_data.txt").string() + " cannot be opened\n"),
            std::string::npos)
      << smb;
  EXPECT_NE(smb.find("ATOM Fe1"), std::string::npos);
}

// With the tables of the tests: the full-group block of Pnma at k = 0 is written and
// tessivar reads it; its listing names the irreps of the tables.
TEST_F(Front_Window, IrrepsBlockFromTheTablesRunsInTessivar) {
  fs::create_directories(scratch_ / "inst" / "Databases");
  fs::copy_file(fs::path(GTESSIVAR_DATA) / "Databases" / "PIR_data.txt", scratch_ / "inst" / "Databases" / "PIR_data.txt");
  ::setenv("KESTRANE", (scratch_ / "inst").c_str(), 1);
  std::vector<std::string> script = Typed_Example("pir");
  script.insert(script.end(), {"check 1025 on", "menu 40002", "window 1", "close", "menu 40004"});
  ASSERT_TRUE(Run({"gtessivar"}, script)) << Record_Text();
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  const std::string smb = Read_All("pir.smb");
  EXPECT_NE(smb.find("FULL_GROUP_IR    8   8  1  1  1  1  1  1  1  1\nSG_SYMM: x,y,z\nIRREPR#1(GM1+):    1\n"),
            std::string::npos)
      << smb;
  const std::string qnr = Read_All("pir.qnr");
  EXPECT_NE(qnr.find("The full representations of the space group are read from the input file"), std::string::npos);
  EXPECT_TRUE(s_.PIR_Table_Read);
  // The same multiplicities as the irreps computed by tessivar (the characters of 2x, 2y, 2z
  // and -1 pinned by tools/tessivar/pnma_4c_decomposition.py), in the order of the tables:
  // GM1+, GM2+, GM3+, GM4+, GM1-, GM2-, GM3-, GM4-.
  EXPECT_NE(qnr.find(" -> GAMMA(Magnetic):   1 Irep_k( 1) + 2 Irep_k( 2) + 1 Irep_k( 3) + 2 Irep_k( 4) + 2 Irep_k( 5) + "
                     "1 Irep_k( 6) + 2 Irep_k( 7) + 1 Irep_k( 8)"),
            std::string::npos)
      << qnr;
}

}  // namespace

#ifdef GTESSIVAR_EXE
namespace {

// The program itself on the bundled examples and scripts, as the README runs it.
TEST(Gtessivar_Program, RunsTheBundledExamplesHeadless) {
  const fs::path dir = fs::temp_directory_path() / ("gtessivar_exe_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path examples = fs::path(TESSIVAR_EXAMPLES_DIR);
  const fs::path scripts = examples.parent_path() / "gtessivar";
  for (const char* code : {"pnma_4c_k0", "pnma_4c_x"}) {
    fs::copy_file(examples / (std::string(code) + ".smb"), dir / (std::string(code) + ".smb"));
    const std::string command = "cd " + dir.string() + " && PATH=" + fs::path(TESSIVAR_EXE).parent_path().string() +
                                ":$PATH KIT_SCRIPT=" + (scripts / "run.script").string() + " " + GTESSIVAR_EXE + " " +
                                code + ".smb > screen.txt 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << Read_All(dir / "screen.txt");
    EXPECT_NE(Read_All(dir / (std::string(code) + ".ks")).find("   Output of TESSIVAR for Kestrane"), std::string::npos);
  }
  const std::string x = Read_All(dir / "pnma_4c_x.qnr");
  EXPECT_NE(x.find(" -> GAMMA(Magnetic):   4 Irep_k( 1) + 2 Irep_k( 2)"), std::string::npos);
  // With the tables of the tests the block of the irreps at k = 0 is filled from them.
  const std::string command = "cd " + dir.string() + " && PATH=" + fs::path(TESSIVAR_EXE).parent_path().string() +
                              ":$PATH KESTRANE=" + GTESSIVAR_DATA + " KIT_SCRIPT=" + (scripts / "pir.script").string() +
                              " " + GTESSIVAR_EXE + " pnma_4c_k0.smb > screen.txt 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << Read_All(dir / "screen.txt");
  EXPECT_NE(Read_All(dir / "pnma_4c_k0.smb").find("FULL_GROUP_IR    8   8"), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
#endif

namespace {

class Exit_Question : public Front_Window {};

// Exit, File > Exit and the window's close ask before they drop edits that are not saved:
// No ends the front with the file as it was, Yes writes it first; a save that cannot be made
// keeps the window open. Without edits, or after they were saved, nothing is asked.
TEST_F(Exit_Question, EditsThatAreNotSavedAreAskedAbout) {
  const std::string good = "TITLE Good\nSPGR  P n m a\nKVEC 0.5 0.0 0.0 X\nBASIR AXIAL\nATOM Fe1  Fe  0.2000 0.2500 0.4000\n";
  const std::string question = "box question|gtessivar|Do you want to save the last modifications?";
  struct Case {
    const char* name;
    std::vector<std::string> script;
    bool asked, ended, saved;
  };
  const std::vector<Case> cases = {
      {"no edit", {"menu 40004"}, false, true, false},
      {"browsed folder only", {"field 1022 /tmp", "menu 40011"}, false, true, false},
      {"edit, Exit, No", {"field 1004 Edited", "menu 40004", "answer no"}, true, true, false},
      {"edit, File Exit, Yes", {"field 1004 Edited", "menu 40011", "answer yes"}, true, true, true},
      {"atom edited, close, No", {"cell 1013 2 1 0.3", "close", "answer no"}, true, true, false},
      {"edit, Save, Exit", {"field 1004 Edited", "menu 40008", "menu 40004"}, false, true, true},
      // New and Open ask too; Cancel, Escape and the question closed keep the edit.
      {"edit, New, No, Exit", {"field 1004 Edited", "menu 40005", "answer no", "menu 40004"}, true, true, false},
      {"edit, New, Cancel", {"field 1004 Edited", "menu 40005", "answer cancel"}, true, false, false},
      {"edit, Open, Cancel", {"field 1004 Edited", "menu 40006", "answer cancel"}, true, false, false},
      {"edit, Exit, Escape", {"field 1004 Edited", "menu 40004", "answer escape"}, true, false, false},
      {"edit, close, question closed", {"field 1004 Edited", "close", "answer close"}, true, false, false},
      {"code cleared, Yes: refused", {"field 1002 ", "menu 40004", "answer yes", "answer ok"}, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s_ = gtessivar::Gui_State_Type{};
    std::ofstream("good.smb") << good;
    EXPECT_EQ(Run({"gtessivar", "good.smb"}, c.script), c.ended) << failure_ << Record_Text();
    EXPECT_EQ(Recorded(question), c.asked) << Record_Text();
    const std::string now = Read_All("good.smb");
    EXPECT_EQ(now != good, c.saved) << now;
    if (c.saved) {
      EXPECT_NE(now.find("TITLE Edited"), std::string::npos) << now;
    }
    if (!c.ended && c.script.front() == "field 1004 Edited") {
      kit::Select_Dialog(gtessivar::Dialog_Input);
      EXPECT_EQ(kit::Get_Text(1004), "Edited");
    }
    kit::Close_Kit();
  }
}

}  // namespace

namespace {

/// `n` bytes of every value, drawn by a fixed rule, with no line end in them.
std::string Garbage(std::size_t n) {
  std::string bytes(n, '\0');
  std::uint32_t x = 12345;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>((x >> 16) & 0xFF);
    if (c == '\n' || c == '\r') c = 'x';
  }
  return bytes;
}

// A file that holds nothing tessivar reads (an empty one, 4 KB of other bytes, other text)
// is refused, and never written over: not by Save, Run or the Yes of Exit once its code is
// typed again, not by a Save As onto it after it was refused by Open.
TEST_F(Front_Window, AFileWithoutAGroupIsRefusedAndNeverWrittenOver) {
  const std::string refused = "was refused when it was read: it is not written over";
  for (const std::string& text : {std::string(), Garbage(4096), std::string("A letter, not an input file.\nDear tessivar,\n")}) {
    SCOPED_TRACE(text.size());
    s_ = gtessivar::Gui_State_Type{};
    { std::ofstream("bad.smb", std::ios::binary) << text; }
    EXPECT_FALSE(Run({"gtessivar", "bad.smb"}, {"answer ok", "field 1002 bad", "field 1006 P n m a", "menu 40008",
                                              "answer ok", "menu 40002", "answer ok", "menu 40004", "answer yes",
                                              "answer ok"}))
        << Record_Text();
    // Bytes with a NUL among them are refused at their line as every window refuses them.
    EXPECT_TRUE(Recorded(text.find('\0') != std::string::npos
                             ? "Error Message|Line 1 of bad.smb cannot be read: it holds a NUL byte at column"
                             : "Error Message|bad.smb holds no instruction of tessivar (TITLE, SPGR or GEN, KVEC, BASIR, "
                               "ATOM or SUBL)"))
        << Record_Text();
    const auto& r = kit::Headless_Record();
    EXPECT_EQ(std::count_if(r.begin(), r.end(), [&](const std::string& l) { return l.find(refused) != std::string::npos; }),
              3)
        << Record_Text();
    EXPECT_EQ(Read_All("bad.smb"), text);
    EXPECT_FALSE(fs::exists("bad.qnr"));
    kit::Close_Kit();
  }
  // Refused by Open over a good file, then chosen in Save As.
  s_ = gtessivar::Gui_State_Type{};
  { std::ofstream("bad.smb") << ""; }
  std::ofstream("good.smb") << "TITLE Good\nSPGR  P n m a\nKVEC 0.5 0.0 0.0 X\n";
  EXPECT_FALSE(Run({"gtessivar", "good.smb"}, {"menu 40006", "file bad.smb", "answer ok", "menu 40009", "file bad.smb",
                                               "answer yes", "answer ok"}))
      << Record_Text();
  EXPECT_TRUE(Recorded(refused)) << Record_Text() << failure_;
  EXPECT_EQ(Read_All("bad.smb"), "");
}

}  // namespace
