// Tests of the programs started from the toolbar: stub programs on PATH record their name,
// folder and arguments, so each command's argument list is checked as the program
// receives it, without a shell between.
#include <gtest/gtest.h>

#include "kit/menus.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/kestbar/command_tables.hpp"
#include "programs/kestbar/commands.hpp"
#include "programs/kestbar/launching.hpp"
#include "programs/kestbar/tests/kestbar_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

/// This program: a console program runs in the terminal behind its console hold.
std::string Self() {
  // The error_code overload does not throw: if the link cannot be read the path comes back empty,
  // and the comparisons that use it fail instead of the test aborting.
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).string();
}

// Calls Launch_Words directly and compares vectors of words, so a space inside a word cannot be
// mistaken for a boundary between two words. Nothing is started here.
TEST(Toolbar_Launching, ArgumentListsOfThePlainAndTheConsoleForm) {
  kb::Toolbar_Settings_Type s;
  // The defaults go in first and the prefix after them, so the value split into words below is the
  // one set here.
  kb::Set_Default_Settings(s, "LINU", '/', "", "/h");
  s.prefix = "xterm -e";
  struct Case {
    std::string install, program;
    int32_t flags;
    Words arguments;
    bool console;
    Words want;
  };
  // The installation directory serves a program that is there, and only then.
  kb_test::Sandbox box("words");
  fs::create_directories(box.path() / "kst");
  box.File("kst/valdrin", {"#!/bin/sh"});
  // Sets the mode to exactly read, write and execute for the owner, so the file counts as a
  // program that can be run.
  fs::permissions(box.path() / "kst" / "valdrin", fs::perms::owner_all);
  // Ends in a slash because the expected word is this string with the program name appended
  // directly: kst + "valdrin".
  const std::string kst = (box.path() / "kst").string() + "/";
  // An empty program gives no words, even with an argument. A path with a space stays one word
  // when unquoted and alone, and quotes keep it whole when an option follows. Arguments lose their
  // outer blanks and empty ones vanish: "  x.cif" and "" leave just "x.cif". In the console form
  // the prefix is split into words, then come this program, the hold option and the command. No
  // valdrin is created in /opt/kst/, so that row expects the bare name.
  const std::vector<Case> cases{
      {"", "", 0, {"x"}, false, {}},
      {"", "/opt/my progs/y", 0, {}, false, {"/opt/my progs/y"}},
      {"", "\"/opt/my progs/y\" -q", 0, {"a b.pcr"}, false, {"/opt/my progs/y", "-q", "a b.pcr"}},
      {"", "valdrin", 0, {"  x.cif", ""}, true, {"xterm", "-e", Self(), "--kit-console-hold", "valdrin", "x.cif"}},
      {kst, "valdrin", 0, {"x.cif"}, true, {"xterm", "-e", Self(), "--kit-console-hold", kst + "valdrin", "x.cif"}},
      {"/opt/kst/", "valdrin", 0, {"x.cif"}, true, {"xterm", "-e", Self(), "--kit-console-hold", "valdrin", "x.cif"}},
      // Waited, a console program runs without the terminal: its output goes to a text window.
      {"/opt/kst/", "ks2k", kb::Launch_Wait, {"abc", "abc", "lprompt"}, true, {"ks2k", "abc", "abc", "lprompt"}},
      // A file name that looks like shell text is one argument like any other.
      {"", "zorvek", 0, {"a;rm -rf x.prf"}, false, {"zorvek", "a;rm -rf x.prf"}},
  };
  for (const Case& c : cases) {
    // Set anew for each row, since all rows share one settings object.
    s.install_dir = c.install;
    EXPECT_EQ(kb::Launch_Words(s, c.program, c.flags, c.arguments, c.console), c.want) << c.program;
  }
}

TEST(Toolbar_Launching, EditorCommandLines) {
  struct Case {
    std::string editor, file;
    Words want;
  };
  // The space in "/opt/Ed it/ed" belongs to the path, while the one in "/opt/ed -n" comes before
  // an option and separates two words. Quotes are removed from the result. An empty file name adds
  // no word, so the editor starts without an empty argument.
  const std::vector<Case> cases{
      {"/opt/Ed it/ed", "run1.pcr", {"/opt/Ed it/ed", "run1.pcr"}},
      {"/opt/ed -n", "my data.pcr", {"/opt/ed", "-n", "my data.pcr"}},
      {"\"/opt/e d\" -n -x", "f", {"/opt/e d", "-n", "-x", "f"}},
      {"gedit", "it's.pcr", {"gedit", "it's.pcr"}},
      {"gedit", "", {"gedit"}},
  };
  for (const Case& c : cases) EXPECT_EQ(kb::Editor_Words(c.editor, c.file), c.want) << c.editor;
}

// Each test gets a new object of this class, hence its own sandbox and toolbar state. A test puts
// its files in the sandbox, calls Begin, then sends commands; a stub's record reads
// program|folder|arguments.
class Toolbar_Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Console programs such as dicvol06 or torvane need no stub: they reach the xterm stub as
    // arguments and are recorded there. With an empty prefix they would be looked up themselves
    // and not found.
    for (const char* name : {"xterm", "xdg-open", "gedit", "firefox", "wsorvane", "grivane", "pelquin", "gvaldrin",
                             "gtessivar", "denvarin", "mirandel", "3dview", "zorvek", "vantorel", "vesta", "tervaln"})
      box_.Stub(name);
  }
  // Runs also when an ASSERT has left the test early, so no open kit carries over into the next
  // test.
  void TearDown() override { kit::Close_Kit(); }
  void Begin(std::vector<std::string> script = {}) {
    // A fresh state lets one test call Begin repeatedly without keeping settings or the current
    // file from the round before.
    kb_ = kb::Kestbar_Type{};
    // The path of abc.pcr is passed whether or not the test has created that file; it gives the
    // toolbar its current code, abc.
    kb_test::Start(kb_, std::move(script), {"kestbar", (box_.path() / "abc.pcr").string()});
  }
  std::string H() const { return box_.path().string(); }
  // For commands expected to start something. Taking the records also uses up the log: tests that
  // call Run and later check that the log does not exist depend on this. Commands that should
  // start nothing go straight to Toolbar_Command.
  std::vector<std::string> Run(int32_t command, std::size_t n = 1) {
    kb::Toolbar_Command(kb_, command);
    return box_.Started(n);
  }
  // Declared before kb_, so the sandbox is built first and destroyed last, and exists as long as
  // the toolbar state does.
  kb_test::Sandbox box_{"commands"};
  kb::Kestbar_Type kb_;
};

TEST_F(Toolbar_Commands, ProgramItemsFollowTheCodeRule) {
  // Several candidate files exist at once, so a row shows which one a command prefers: valdrin
  // takes abc.qkd although abc.cif is there too.
  for (const char* f : {"abc.pcr", "abc.red", "abc.qkd", "abc.cif", "abc.inp", "abc.sat"}) box_.File(f);
  Begin();
  // What the xterm stub records for a console program under the default prefix: its own options,
  // then this program with the hold option, then the command appended by each row.
  const std::string console = "xterm|" + H() + "|-geometry|140|-bg|black|-fg|green|-e|" + Self() + "|--kit-console-hold|";
  struct Case {
    int32_t command;
    std::string started;
  };
  // Rows ending at the folder or at the program name expect no file argument. The terminal item
  // starts xterm without the prefix options, and the file manager receives the folder, with a
  // trailing slash, as its argument.
  const std::vector<Case> cases{
      {40006, "wsorvane|" + H() + "|abc.red"},
      {40007, "grivane|" + H()},
      {40102, console + "dicvol06"},
      {40109, console + "treor90|abc.inp"},
      {40118, console + "dunvarel|abc.sat"},
      {40069, console + "denvaro|abc.qkd"},
      {40125, console + "pellmor"},
      {40103, "pelquin|" + H() + "|abc.pcr"},
      {40141, console + "torvane|abc.cif"},
      {40101, "gvaldrin|" + H() + "|abc.qkd"},
      {40143, console + "valdrin|abc.qkd|DUMMY"},
      {40110, "gtessivar|" + H()},
      {40113, "denvarin|" + H()},
      {40105, "mirandel|" + H() + "|abc.inp"},
      {40115, "3dview|" + H()},
      {40132, console + "tervaln|abc.cif"},
      {kb::Cmd_Vantorel, "vantorel|" + H() + "|abc.qkd"},
      {kb::Cmd_Terminal, "xterm|" + H()},
      {kb::Cmd_File_Manager, "xdg-open|" + H() + "|" + H() + "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.command), Words{c.started}) << c.command;
  // A start that failed would leave a message box in the record, even if a later row passed.
  EXPECT_TRUE(kb_test::Recorded_With("box ").empty());
}

TEST_F(Toolbar_Commands, ListsOfCandidatesInTheirOrder) {
  box_.File("abc.buf");
  Begin();
  const std::string console = "xterm|" + H() + "|-geometry|140|-bg|black|-fg|green|-e|" + Self() + "|--kit-console-hold|";
  EXPECT_EQ(Run(40141), Words{console + "torvane|abc.buf"});
  EXPECT_EQ(Run(40143), Words{console + "valdrin|abc.buf|DUMMY"});
  // Created after Begin, so the choice is made from the files present when the command runs.
  // tervaln still gets abc.buf, which therefore comes before abc.cif in its list.
  box_.File("abc.cif");
  EXPECT_EQ(Run(40132), Words{console + "tervaln|abc.buf"});
  // No current file: started alone.
  kb::Clear_Current_File(kb_);
  // Both files are still on disk; without a current file there is no code to look for them with.
  EXPECT_EQ(Run(40141), Words{console + "torvane"});
  EXPECT_EQ(Run(kb::Cmd_Vantorel), Words{"vantorel|" + H()});
}

TEST_F(Toolbar_Commands, OutsideProgramsAndMissingOnes) {
  // One answer for each of the four boxes expected below: the missing tool, treor90, the undefined
  // slot and Dysnomia. The count of boxes near the end must agree.
  Begin({"answer ok", "answer ok", "answer ok", "answer ok"});
  kb::Toolbar_Settings_Type& s = kb_.Toolbar_Settings;
  // Two tools fill slots 0 and 1, so index 2 is the first undefined one. Messages count from one
  // and call it external program 3.
  s.tool_count = 2;
  s.tools[0] = {"Plot", "gedit"};
  s.tools[1] = {"None", "no_such_tool"};
  // The settings were changed after Begin, so the menu has to be rebuilt before its texts are
  // checked.
  kb::Refresh_Tools_Menu(kb_);
  EXPECT_EQ(kit::Item_Text(kb::Cmd_Tools[0]), "Plot");
  EXPECT_EQ(kit::Item_Text(kb::Cmd_Tools[2]), "---- Not Defined ----");
  // The slot not defined stays at hand, its button saying in its tooltip where it is defined.
  EXPECT_FALSE(kit::Item_Greyed(kb::Cmd_Tools[2]));
  EXPECT_EQ(kit::Tooltip(kb::Main_Toolbar, kb::Cmd_Tools[0]), "Run Plot");
  EXPECT_EQ(kit::Tooltip(kb::Main_Toolbar, kb::Cmd_Tools[2]), kb::Undefined_Tool_Text(2));
  EXPECT_EQ(kit::Tooltip(kb::Main_Toolbar, 40005), "Search Input Files");
  EXPECT_FALSE(kit::Item_Greyed(kb::Cmd_External_Menu));
  EXPECT_EQ(Run(kb::Cmd_Tools[0]), Words{"gedit|" + H()});
  // A program that is not there is said by name; the toolbar goes on.
  kb::Toolbar_Command(kb_, kb::Cmd_Tools[1]);
  EXPECT_TRUE(kb_test::Recorded("box exclamation|Error Message|cannot start no_such_tool: the program was not found -> ok"));
  // VESTA, Dysnomia and the indexing programs are not in Debian: a clear message.
  kb_.Toolbar_Settings.prefix = "";
  // With the default prefix the xterm stub would start and treor90 would merely be its argument;
  // without it treor90 itself is looked up and reported missing.
  kb::Toolbar_Command(kb_, 40109);
  EXPECT_TRUE(kb_test::Recorded("box exclamation|Error Message|cannot start treor90: the program was not found -> ok"));
  // An undefined slot starts nothing and says where it is defined.
  kb::Toolbar_Command(kb_, kb::Cmd_Tools[2]);
  EXPECT_TRUE(kb_test::Recorded("box information|Information Message|External program 3 is not defined: give its "
                                "command and label under External Programs in Settings -> ok"));
  // Dysnomia: a code without its .mem files starts nothing and says why.
  kb_.Toolbar_Settings.dysnomia_program = "Dysnomia";
  kb::Toolbar_Command(kb_, kb::Cmd_Dysnomia);
  // The gedit record was already taken by Run, so any log here would come from one of the failed
  // commands.
  EXPECT_FALSE(fs::exists(box_.log()));
  EXPECT_EQ(kb_test::Recorded_With("box ").size(), 4u);
  const std::string code = orvl::Trim_Text(kb_.Current_File.code);
  // Stops the test here, because the message expected below is built from the code and would mean
  // nothing with an empty one.
  ASSERT_FALSE(code.empty());
  EXPECT_EQ(kb_test::Recorded_With("box ").back(),
            "box exclamation|Error Message|cannot start Dysnomia on " + code + ": neither " + code + "_dys.mem nor " +
                code + "_dys_01.mem exists (the refinement writes " + code + "_dys_01.mem when Fou is 6 or -6) -> ok");
}

// VESTA and Dysnomia are outside programs that the settings name: unnamed (as they are
// until the user chooses them) or not found, their buttons say so and start nothing.
TEST_F(Toolbar_Commands, VestaAndDysnomiaSayWhenTheyAreMissing) {
  // abc_dys.mem is present, so the missing program is the sole reason left for Dysnomia not to
  // start.
  for (const char* f : {"abc.pcr", "abc.cif", "abc_dys.mem"}) box_.File(f);
  struct Case {
    int32_t command;
    bool with_code;
    std::string program;  // of the settings
    std::string box;
  };
  const std::string unset_vesta = "cannot start VESTA: no VESTA program is set; choose it in Settings";
  const std::string unset_dysnomia = "cannot start Dysnomia: no Dysnomia program is set; choose it in Settings";
  // A name of blanks counts as unset, like an empty one. The unset message comes with or without a
  // current file, so the program is checked before the files. The last row has a name that is set
  // but not found, and gets the other message.
  const std::vector<Case> cases{
      {kb::Cmd_Vesta, true, "", unset_vesta},
      {kb::Cmd_Vesta, false, "  ", unset_vesta},
      {kb::Cmd_Dysnomia, true, "", unset_dysnomia},
      {kb::Cmd_Dysnomia, false, "", unset_dysnomia},
      {kb::Cmd_Vesta, true, "no_vesta_here", "cannot start no_vesta_here: the program was not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " " + c.program);
    // SetUp and TearDown run once per test, not per row, so each round starts the toolbar here and
    // closes the kit at its end.
    Begin({"answer ok"});
    if (!c.with_code) kb::Clear_Current_File(kb_);
    kb_.Toolbar_Settings.vesta_program = kb_.Toolbar_Settings.dysnomia_program = c.program;
    kb::Toolbar_Command(kb_, c.command);
    EXPECT_EQ(kb_test::Recorded_With("box "), Words{"box exclamation|Error Message|" + c.box + " -> ok"});
    // The single scripted answer was used, which together with the record shows that exactly one
    // box appeared.
    EXPECT_EQ(kit::Headless_Lines_Left(), 0);
    EXPECT_FALSE(fs::exists(box_.log()));
    kit::Close_Kit();
  }
}

TEST_F(Toolbar_Commands, DysnomiaWithItsParameterFile) {
  box_.Stub("Dysnomia");
  for (const char* f : {"abc.pcr", "abc_dys.mem", "abc_dys.prf"}) box_.File(f);
  // Answers for two questions: yes adds abc_dys.prf to the command, no leaves it out. The third
  // run has no current file, and no answer is provided for it.
  Begin({"answer yes", "answer no"});
  kb_.Toolbar_Settings.dysnomia_program = "Dysnomia";
  kb_.Toolbar_Settings.prefix = "xterm -e";
  const std::string hold = "xterm|" + H() + "|-e|" + Self() + "|--kit-console-hold|";
  EXPECT_EQ(Run(kb::Cmd_Dysnomia), Words{hold + "Dysnomia|abc_dys.prf"});
  EXPECT_TRUE(kb_test::Recorded("box question|Run Dysnomia|Do you want to use parameters in *_dys.prf file? -> yes"));
  EXPECT_EQ(Run(kb::Cmd_Dysnomia), Words{hold + "Dysnomia"});
  kb::Clear_Current_File(kb_);
  EXPECT_EQ(Run(kb::Cmd_Dysnomia), Words{hold + "Dysnomia"});
}

// Both plotter buttons start the suite's plotting program, on the code's files when there
// are some, and so do the follow-ups of a refinement run.
TEST_F(Toolbar_Commands, ThePlotterButtonsStartZorvek) {
  // The plotter must be given abc_1.prf, the numbered profile file, and neither the .pcr nor the
  // .dat; no abc.prf exists here.
  for (const char* f : {"abc.pcr", "abc_1.prf", "abc.dat"}) box_.File(f);
  Begin({"answer ok"});
  EXPECT_EQ(Run(kb::Cmd_Zorvek), Words{"zorvek|" + H() + "|abc_1.prf"});
  EXPECT_EQ(Run(kb::Cmd_Zorvek_2006), Words{"zorvek|" + H() + "|abc_1.prf"});
  kb::Clear_Current_File(kb_);
  EXPECT_EQ(Run(kb::Cmd_Zorvek), Words{"zorvek|" + H()});
  EXPECT_EQ(Run(kb::Cmd_Zorvek_2006), Words{"zorvek|" + H()});
  EXPECT_TRUE(kb_test::Recorded_With("box ").empty());
}

TEST_F(Toolbar_Commands, Pelquin2SaysWhyNot) {
  Begin({"answer ok", "answer ok"});
  kb::Toolbar_Command(kb_, kb::Cmd_Pelquin_2);
  EXPECT_TRUE(kb_test::Recorded("box information|Information Message|Sorry, this version of Pelquin is not implemented "
                                "yet! -> ok"));
  // Identifiers without a command do nothing.
  for (int32_t id : {40004, 40012, 40138, 39999, 40144}) kb::Toolbar_Command(kb_, id);
  EXPECT_FALSE(fs::exists(box_.log()));
  // Checked before the exit command as well as after it, so the request is known to come from that
  // command and not from the identifiers above.
  EXPECT_FALSE(kb_.Exit_Request);
  kb::Toolbar_Command(kb_, kb::Cmd_Exit);
  EXPECT_TRUE(kb_.Exit_Request);
}

TEST_F(Toolbar_Commands, HelpItemsOpenTheirDocuments) {
  kb::Toolbar_Settings_Type s;
  // An identifier absent from the table yields an empty item, so the path comparison fails rather
  // than the search running past the end.
  const auto item = [](int32_t id) {
    for (const kb::Help_Item& h : kb::Help_Items)
      if (h.id == id) return h;
    return kb::Help_Item{};
  };
  kb::Set_Default_Settings(s, "LINU", '/', "/k", "/h");
  EXPECT_EQ(kb::Help_Item_File(s, item(40046)), "/k/Docs/valdrin.html");
  EXPECT_EQ(kb::Help_Item_File(s, item(40092)), "/k/Html/pelquin.html");
  EXPECT_EQ(kb::Help_Item_File(s, item(40098)), "/k/Docs/Kestrane_Manual.pdf");
  EXPECT_EQ(kb::Help_Item_File(s, item(40061)), "/k/Docs/ks2k.inf");
  EXPECT_EQ(kb::Help_Item_File(s, item(40100)), "/k/Html/Ombrevar/OMBREVAR_news.txt");
  EXPECT_EQ(kb::Help_Item_File(s, item(40050)), "/k/pelquin_htman/index.htm");
  EXPECT_EQ(kb::Help_Item_File(s, item(40013)), "https://kestrane.example.org/sites/kestrane/php/downloads.html");
  // The same item resolves differently by system: 40092 is an .html file under Html on Linux, but
  // a .chm file under Help, with backslashes, on Windows.
  kb::Set_Default_Settings(s, "WIND", '\\', "C:\\K", "");
  EXPECT_EQ(kb::Help_Item_File(s, item(40092)), "C:\\K\\Help\\pelquin.chm");
  // Without an installation directory the path stays relative and gains no leading slash.
  kb::Set_Default_Settings(s, "LINU", '/', "", "/h");
  EXPECT_EQ(kb::Help_Item_File(s, item(40050)), "pelquin_htman/index.htm");

  // Through the commands: the help display (the kit's viewer), the editor, the browser.
  const fs::path suite = box_.path() / "suite";
  fs::create_directories(suite / "Html");
  fs::create_directories(suite / "Docs");
  // Just two documents are created, so the request for vantorel.html further down meets a missing
  // file.
  box_.File("suite/Html/fourier.html");
  box_.File("suite/Docs/zorvek.new");
  ::setenv("KESTRANE", suite.c_str(), 1);
  // KESTRANE is set before this call because the toolbar takes its installation folder at the
  // start. The one answer is for the missing document's box.
  Begin({"answer ok"});
  kb_.Toolbar_Settings.editor = "gedit";
  kb::Toolbar_Command(kb_, 40062);
  EXPECT_TRUE(kb_test::Recorded("document " + (suite / "Html" / "fourier.html").string()));
  EXPECT_EQ(Run(40097), Words{"gedit|" + H() + "|" + (suite / "Docs" / "zorvek.new").string()});
  EXPECT_EQ(Run(kb::Cmd_News_Web), Words{"firefox|" + H() + "|https://kestrane.example.org/sites/kestrane/php/Kestrane_News.htm"});
  // A document that is not there is said by name.
  kb::Toolbar_Command(kb_, 40090);
  // Matches the beginning of the message up to the file name; the rest of its wording is left
  // free.
  EXPECT_EQ(kb_test::Recorded_With("box exclamation|Error Message|cannot show " + (suite / "Html" / "vantorel.html").string()).size(), 1u);
  kb_.Toolbar_Settings.browser = "";
  kb::Toolbar_Command(kb_, kb::Cmd_Updates);
  // With no browser set nothing starts; the earlier gedit and firefox records were used up by Run.
  EXPECT_FALSE(fs::exists(box_.log()));
}

TEST_F(Toolbar_Commands, ScriptDialogRunsBehindThePrefix) {
  const std::string script = box_.File("my job.sh", {"#!/bin/sh", "echo ran"});
  // The steps play in order: button 1047 asks for a file and gets abc.pcr, then field 1046 is
  // overwritten with the quoted script and -v before button 1 confirms. The expected command
  // therefore has no trace of abc.pcr.
  Begin({"button 1047", "file " + (box_.path() / "abc.pcr").string(), "field 1046 \"" + script + "\" -v", "button 1"});
  kb_.Toolbar_Settings.prefix = "xterm -e";
  // The quotes are gone and the path of "my job.sh", space included, arrives as one word, with -v
  // as the next.
  EXPECT_EQ(Run(kb::Cmd_Run_Script), Words{"xterm|" + H() + "|-e|" + Self() + "|--kit-console-hold|" + script + "|-v"});
}

}  // namespace
