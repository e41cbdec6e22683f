// Tests of the programs, editors, documents and web pages started from the plotting
// program: stub programs on PATH record their name, folder and arguments, so each
// command's argument list is checked as the program receives it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "kit/menus.hpp"
#include "kit/messages.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "programs/zorvek/shell/outside_programs.hpp"
#include "programs/zorvek/shell/refinement_runs.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using zv_test::Recorded;
using zv_test::Scratch;

class Outside_Programs : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::current_path(scratch_.path());
    for (const char* name : {"xterm", "xdg-open", "gedit", "firefox-esr", "pelquin", "gvaldrin", "gtessivar",
                             "mirandel", "vantorel", "dicvol06", "treor90", "ito15", "dunvarel", "obtaris"})
      Stub(name);
  }
  void TearDown() override { kit::Close_Kit(); }
  fs::path bin() const { return scratch_.path() / "bin"; }
  fs::path log() const { return scratch_.path() / "started.log"; }
  /// A program on PATH that appends "name|folder|argument|..." to started.log.
  void Stub(const std::string& name, const std::string& extra = "") {
    const fs::path exe = bin() / name;
    std::ofstream(exe) << "#!/bin/sh\n{ printf '%s|%s' \"$(basename \"$0\")\" \"$(pwd)\"; for a in \"$@\"; do "
                          "printf '|%s' \"$a\"; done; echo; } >> '"
                       << log().string() << "'\n"
                       << extra;
    fs::permissions(exe, fs::perms::owner_all);
  }
  void Begin(std::vector<std::string> script) {
    zv_test::Start(z_, std::move(script));
    z_.Config.Console_Prefix = "";
  }
  void Command(int32_t number) { zv_test::Command(z_, number); }
  /// The lines of started.log once `n` programs have written theirs (programs that are not
  /// waited for run beside the test).
  std::vector<std::string> Started(std::size_t n) {
    for (int i = 0; i < 500 && zv_test::Read_Lines(log()).size() < n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> lines = zv_test::Read_Lines(log());
    fs::remove(log());
    return lines;
  }
  std::string Here() const { return fs::canonical(scratch_.path()).string(); }

  zv_test::Environment_Guard guard_;
  Scratch scratch_{"outside"};
  zv_test::Path_Guard path_{scratch_.path() / "bin"};
  zv::Zorvek_Type z_;
};

TEST_F(Outside_Programs, EachCommandGivesItsProgramTheArgumentsAsAList) {
  const fs::path work = scratch_.path() / "my work";
  fs::create_directories(work);
  const std::string pcr = (work / "abc.pcr").string();
  for (const char* name : {"abc.pcr", "abc.inp", "abc1.vtl", "abc.qkd"}) std::ofstream(work / name) << "x\n";
  // The selectors' answers of the headless kit take no blanks: this name has none.
  const std::string dic = (scratch_.path() / "cell.dic").string();
  std::ofstream(dic) << "dicvol input\n";
  struct Case {
    int32_t command;
    std::vector<std::string> script;  // answers of the selectors
    std::string started;              // the line the program writes, with H for the test's folder
  };
  const std::vector<Case> cases{
      {zv::Cmd_Terminal, {}, "xterm|H"},
      {zv::Cmd_Explorer, {}, "xdg-open|H|."},
      {zv::Cmd_Run_Pelquin, {}, "pelquin|H|" + pcr},
      {zv::Cmd_Run_GValdrin, {}, "gvaldrin|H|" + (work / "abc.qkd").string()},
      {zv::Cmd_Run_Tessivar, {}, "gtessivar|H"},
      {zv::Cmd_Run_Mirandel, {}, "mirandel|H|" + (work / "abc.inp").string()},
      {zv::Cmd_Run_Vantorel, {}, "vantorel|H|" + (work / "abc1.vtl").string()},
      {zv::Cmd_Run_DicVol, {"file " + dic}, "dicvol06|H|" + dic},
      {zv::Cmd_Run_Treor, {"file " + dic}, "treor90|H|" + dic},
      {zv::Cmd_Run_Ito, {"file " + dic}, "ito15|H|ito_inp.dat"},
      {zv::Cmd_Run_Dunvarel, {"file " + dic}, "dunvarel|H|" + dic},
      {zv::Cmd_Run_Obtaris, {"file " + dic}, "obtaris|H|-fil|" + dic},
      {zv::Cmd_Web_Site, {}, "firefox-esr|H|https://kestrane.example.org/"},
      {zv::Cmd_Download_Suite, {}, "firefox-esr|H|https://kestrane.example.org/download/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Begin(c.script);
    z_.Config.Explorer_Exe = "xdg-open .";
    z_.Config.LastPCR_File = pcr;
    Command(c.command);
    std::string want = c.started;
    want.replace(want.find("|H"), 2, "|" + Here());
    EXPECT_EQ(Started(1), std::vector<std::string>{want});
    EXPECT_TRUE(zv_test::Recorded_With("box ").empty());
    kit::Close_Kit();
  }
  // ITO15 reads its input from ito_inp.dat in the current folder only.
  EXPECT_EQ(zv_test::Read_Lines("ito_inp.dat"), std::vector<std::string>{"dicvol input"});
}

// ITO15 reads ito_inp.dat of the current folder: one there that the window did not write is
// replaced only after a question, and No starts nothing; once the window wrote it, the next
// run replaces it without a question.
TEST_F(Outside_Programs, TheInputOfITO15IsAskedAboutBeforeItReplacesOneTheWindowDidNotWrite) {
  const std::string dic = (scratch_.path() / "cell.ito").string();
  std::ofstream(dic) << "ito input\n";
  std::ofstream("ito_inp.dat") << "the user's\n";
  Begin({"file " + dic, "answer no", "answer ok", "file " + dic, "answer yes", "file " + dic});
  Command(zv::Cmd_Run_Ito);
  EXPECT_EQ(zv_test::Read_Lines("ito_inp.dat"), std::vector<std::string>{"the user's"});
  EXPECT_FALSE(fs::exists(log()));
  Command(zv::Cmd_Run_Ito);
  EXPECT_EQ(Started(1), std::vector<std::string>{"ito15|" + Here() + "|ito_inp.dat"});
  Command(zv::Cmd_Run_Ito);
  EXPECT_EQ(Started(1), std::vector<std::string>{"ito15|" + Here() + "|ito_inp.dat"});
  EXPECT_EQ(zv_test::Read_Lines("ito_inp.dat"), std::vector<std::string>{"ito input"});
  EXPECT_EQ(zv_test::Recorded_With("box exclamation|zorvek|The ITO15 input file ito_inp.dat exists already.").size(), 2u);
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
}

TEST_F(Outside_Programs, CompanionsOfTheLastControlFile) {
  zv::Config_Type c;
  std::ofstream("abc.pcr") << "x\n";
  std::ofstream("abc.inp") << "x\n";
  struct Case {
    const char* last;
    const char* ext;
    const char* companion;
  };
  for (const Case& k : {Case{"abc.pcr", ".inp", "abc.inp"}, Case{"abc.pcr", "1.vtl", ""}, Case{"abc", ".inp", ""},
                        Case{"", ".inp", ""}}) {
    c.LastPCR_File = k.last;
    EXPECT_EQ(zv::Control_File_Companion(c, k.ext), k.companion) << k.last << k.ext;
  }
  // No companion: the front starts without a file.
  Begin({});
  z_.Config.LastPCR_File = "abc.pcr";
  Command(zv::Cmd_Run_Vantorel);
  EXPECT_EQ(Started(1), std::vector<std::string>{"vantorel|" + Here()});
}

TEST_F(Outside_Programs, ConsoleProgramsStartInTheWindowOfThePrefix) {
  const std::string sat = (scratch_.path() / "k.sat").string();
  std::ofstream(sat) << "x\n";
  Begin({"file " + sat});
  z_.Config.Console_Prefix = "xterm -e";
  Command(zv::Cmd_Run_Dunvarel);
  EXPECT_EQ(Started(1), std::vector<std::string>{"xterm|" + Here() + "|-e|dunvarel|" + sat});
}

TEST_F(Outside_Programs, HelpDocumentsFromTheSuiteFolder) {
  const fs::path suite = scratch_.path() / "suite";
  fs::create_directories(suite / "Docs");
  std::ofstream(suite / "Docs" / "kestrane.ins") << "guide\n";
  std::ofstream(suite / "Docs" / "ks_frame.htm") << "<html/>\n";
  Begin({"answer ok"});
  z_.Config.Kestrane_Dir = suite.string();
  z_.Config.PDFViewer_Exe = "xdg-open";
  Command(zv::Cmd_Guide_Ascii);
  EXPECT_EQ(Started(1), std::vector<std::string>{"gedit|" + Here() + "|" + (suite / "Docs" / "kestrane.ins").string()});
  Command(zv::Cmd_Manual_Html);
  EXPECT_EQ(Started(1),
            std::vector<std::string>{"firefox-esr|" + Here() + "|" + (suite / "Docs" / "ks_frame.htm").string()});
  // A document that is not there is said by name; nothing starts.
  Command(zv::Cmd_Manual_Pdf);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|The document " + (suite / "Docs" / "Kestrane_Manual.pdf").string() +
                       " was not found -> ok"));
  EXPECT_FALSE(fs::exists(log()));
}

TEST_F(Outside_Programs, MissingProgramsAndRefusedSavesAreSaid) {
  Begin({"answer ok", "answer ok", "cancel"});
  z_.Config.Terminal_Exe = "no_such_terminal";
  Command(zv::Cmd_Terminal);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|cannot start no_such_terminal: the program was not found -> ok"));
  // The indexing programs need a peak list: without one nothing is written or started.
  Command(zv::Cmd_Peaks_DicVol);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|No peaks has been selected -> ok"));
  // A cancelled selector starts nothing.
  Command(zv::Cmd_Run_DicVol);
  EXPECT_FALSE(fs::exists(log()));
}

TEST_F(Outside_Programs, OutsideEditorOnTheLastControlFile) {
  Begin({});
  z_.Plot.Prefs.Internal_Editor = false;
  z_.Config.LastPCR_File = "/data/run 7/x.pcr";
  Command(zv::Cmd_Text_Editor);
  EXPECT_EQ(Started(1), std::vector<std::string>{"gedit|" + Here()});
  Command(zv::Cmd_Edit_Pcr);
  EXPECT_EQ(Started(1), std::vector<std::string>{"gedit|" + Here() + "|/data/run 7/x.pcr"});
}

// A file its owner made read-only is saved from the program's own editor only after the
// question of a read-only file; No leaves it and says so.
TEST_F(Outside_Programs, TheInternalEditorAsksBeforeItReplacesAReadOnlyFile) {
  std::ofstream("locked.txt") << "first\n";
  fs::permissions("locked.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Begin({"answer yes", "answer no", "answer ok"});
  z_.Plot.Prefs.Internal_Editor = true;
  z_.Config.LastPCR_File = (scratch_.path() / "locked.txt").string();
  Command(zv::Cmd_Edit_Pcr);
  ASSERT_EQ(z_.Editor_Windows.size(), 1u);
  const int32_t named = z_.Editor_Windows[0].first;
  kit::Put_Window_Text(named, "second\n");
  kit::Message_Type m;
  m.Kind = kit::Message_Kind::Close_Request;
  m.Window = named;
  zv::Ihand_WinChild(z_, m);
  EXPECT_EQ(zv_test::Read_Lines("locked.txt"), std::vector<std::string>{"first"});
  EXPECT_EQ(zv_test::Recorded_With("box exclamation|zorvek|The file " + z_.Config.LastPCR_File + " is read-only").size(),
            1u);
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
  fs::permissions("locked.txt", fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(Outside_Programs, InternalEditorWindowsCloseAndOfferToSave) {
  std::ofstream("notes.txt") << "first\n";
  Begin({"answer yes"});
  z_.Plot.Prefs.Internal_Editor = true;
  Command(zv::Cmd_Text_Editor);
  z_.Config.LastPCR_File = (scratch_.path() / "notes.txt").string();
  Command(zv::Cmd_Edit_Pcr);
  ASSERT_EQ(z_.Editor_Windows.size(), 2u);
  const int32_t empty = z_.Editor_Windows[0].first, named = z_.Editor_Windows[1].first;
  EXPECT_EQ(kit::Window_Title(empty), "Zorvek text editor");
  EXPECT_EQ(kit::Window_Text(named), "first\n");
  kit::Put_Window_Text(named, "second\n");
  // Both windows are served: the older one closes too.
  kit::Message_Type m;
  m.Kind = kit::Message_Kind::Close_Request;
  m.Window = named;
  zv::Ihand_WinChild(z_, m);
  EXPECT_TRUE(Recorded("box question|Zorvek text editor|Save the changes to " + z_.Config.LastPCR_File + "? -> yes"));
  EXPECT_EQ(zv_test::Read_Lines("notes.txt"), std::vector<std::string>{"second"});
  m.Kind = kit::Message_Kind::Push_Button;
  m.Value = kit::Id_Cancel;
  m.Window = empty;
  zv::Ihand_WinChild(z_, m);
  EXPECT_TRUE(z_.Editor_Windows.empty());
  EXPECT_FALSE(kit::Window_Exists(empty));
  EXPECT_FALSE(kit::Window_Exists(named));
}

TEST_F(Outside_Programs, PdfRunInTheFilesFolderLoadsItsProfile) {
  ASSERT_FALSE(zv_test::Bundled_Prf().empty());
  Stub("sorbanel", "cp '" + zv_test::Bundled_Prf() + "' \"$(basename \"$1\" .qkd).prf\"\n");
  const fs::path work = scratch_.path() / "pdf";
  fs::create_directories(work);
  std::ofstream(work / "nickel.qkd") << "x\n";
  Begin({"file " + (work / "nickel.qkd").string()});
  Command(zv::Cmd_Run_Sorbacalc);
  EXPECT_EQ(Started(1), std::vector<std::string>{"sorbanel|" + fs::canonical(work).string() + "|nickel.qkd|calcp"});
  ASSERT_EQ(z_.Store.N_Profiles, 1);
  EXPECT_EQ(z_.Plot.PlotMode, "single");
  EXPECT_GT(z_.Plot.WinBitmap, 0);
  kit::Close_Kit();
  // "Run Sorbacalc" of the QKD dialog runs the program on the file it wrote.
  Begin({"field 1709 3.524 3.524 3.524 90 90 90", "field 1373 F m -3 m", "field 1687 Atom Ni Ni 0 0 0 0.45 1.0",
         "button 1708"});
  Command(zv::Cmd_Prepare_QKD);
  EXPECT_EQ(Started(1), std::vector<std::string>{"sorbanel|" + Here() + "|PDF_QKD_File.qkd|calcp"});
  EXPECT_EQ(z_.Store.N_Profiles, 1);
}

TEST_F(Outside_Programs, PdfRunWithThePdfProgramShowsItsGr) {
  // The real PDF program on a bundled job: its G(r) profile file is read into the main
  // window, with the distances of its pairs file as marks.
  path_.Prepend(fs::path(SORBANEL_EXE).parent_path());
  fs::copy_file(fs::path(ZV_EXAMPLES_DIR) / "sorbanel" / "nickel.qkd", "nickel.qkd");
  Begin({"file " + (scratch_.path() / "nickel.qkd").string()});
  Command(zv::Cmd_Run_Sorbacalc);
  EXPECT_TRUE(fs::exists("nickel.prf"));
  ASSERT_EQ(z_.Store.N_Profiles, 1) << ::testing::PrintToString(zv_test::Recorded_With("box"));
  EXPECT_TRUE(zv_test::Recorded_With("box").empty());
  EXPECT_EQ(z_.Plot.PlotMode, "single");
  const orvl::Diffraction_Pattern_Type& p = zv::Slot_Pattern(z_.Store, 1);
  EXPECT_EQ(p.scat_var, "Distance");
  EXPECT_GT(p.npts, 100);
  EXPECT_EQ(zv::Slot_Info(z_.Store, 1).kind, "PRF");
  EXPECT_GT(zv::Slot_Info(z_.Store, 1).n_reflections, 0);
}

}  // namespace
