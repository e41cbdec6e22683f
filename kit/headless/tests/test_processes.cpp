// Tests of starting programs: the quoting rule, waiting with the exit status, not
// waiting, a missing program, standard input at its end, and documents.
#include "kit/processes.hpp"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "kit/messages.hpp"
#include "kit/text_windows.hpp"
#include "kit_fixture.hpp"

namespace {
using namespace kit_test;
namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Kit_Processes : public Kit_Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("kit_proc_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    fs::remove_all(folder_);
    Kit_Test::TearDown();
  }
  fs::path folder_;
};

TEST(Kit_Quoting, BlanksSplitAndQuotesGroup) {
  kit::Start_Kit(kit::Backend_Type{}, {"x"});  // the error state is the kit's
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"pelquin run.pcr", {"pelquin", "run.pcr"}},
      {"  tessivar   \"my file\"  x ", {"tessivar", "my file", "x"}},
      {"a\"b c\"d", {"ab cd"}},
      {"prog \"\"", {"prog", ""}},
      {"", {}},
  };
  for (const auto& [text, words] : cases) {
    std::vector<std::string> got;
    EXPECT_TRUE(kit::Split_Command(text, got)) << text;
    EXPECT_EQ(got, words) << text;
  }
  std::vector<std::string> got;
  EXPECT_FALSE(kit::Split_Command("prog \"open", got));
  EXPECT_TRUE(kit::Kit_Error());
  kit::Close_Kit();
}

TEST_F(Kit_Processes, WaitedForWithExitStatusAndInputAtItsEnd) {
  Start_With_Window({});
  const fs::path out = folder_ / "out.txt";
  kit::Run_Request r;
  r.Arguments = {KIT_STUB_EXE, out.string(), "0", "0", "with blank", "x"};
  r.Wait = true;
  r.Hide = true;
  r.Folder = folder_.string();
  const kit::Run_Result result = kit::Run_Program(r);
  EXPECT_TRUE(result.Started && result.Finished);
  EXPECT_EQ(result.Exit_Status, 0);
  EXPECT_TRUE(result.Message.empty());
  EXPECT_FALSE(kit::Kit_Error());
  EXPECT_EQ(Read(out), "arguments [with blank] [x]\ninput 0\nfolder " + fs::canonical(folder_).string() +
                          "\nscript none\n");

  r.Arguments = {KIT_STUB_EXE, out.string(), "3"};
  const kit::Run_Result failed = kit::Run_Program(r);
  EXPECT_TRUE(failed.Finished);
  EXPECT_EQ(failed.Exit_Status, 3);
  EXPECT_TRUE(kit::Kit_Error());
  EXPECT_NE(failed.Message.find("ended with exit status 3"), std::string::npos);
}

TEST_F(Kit_Processes, ARelativeProgramInAnotherFolderAndAMissingFolder) {
  Start({});
  const fs::path saved = fs::current_path();
  fs::current_path(fs::path(KIT_STUB_EXE).parent_path());
  kit::Run_Request r;
  r.Arguments = {"./kit_stub", (folder_ / "rel.txt").string(), "0"};
  r.Wait = true;
  r.Folder = folder_.string();
  const kit::Run_Result result = kit::Run_Program(r);
  fs::current_path(saved);
  EXPECT_EQ(result.Exit_Status, 0) << result.Message;
  r.Arguments[0] = KIT_STUB_EXE;
  r.Folder = (folder_ / "none").string();
  EXPECT_FALSE(kit::Run_Program(r).Started);
  EXPECT_NE(kit::Kit_Error_Text().find("no such folder"), std::string::npos);
}

TEST_F(Kit_Processes, ConsoleOutputIsShownInATextWindow) {
  Start_With_Window({});
  ::setenv("KIT_SCRIPT", "/somewhere/parent.script", 1);  // the parent's script stays the parent's
  kit::Run_Request r;
  r.Arguments = {KIT_STUB_EXE, (folder_ / "c.txt").string(), "0"};
  r.Wait = true;
  r.Console = true;
  const kit::Run_Result result = kit::Run_Program(r);
  ::unsetenv("KIT_SCRIPT");
  ASSERT_GT(result.Output_Window, 0);
  EXPECT_EQ(kit::Window_Title(result.Output_Window), "kit_stub");
  EXPECT_EQ(kit::Window_Text(result.Output_Window), "kit_stub wrote " + (folder_ / "c.txt").string() + "\n");
  EXPECT_NE(Read(folder_ / "c.txt").find("script none"), std::string::npos);
}

// Output far beyond what a pipe holds at once is taken whole while the program runs, and no
// file of it is left behind in the temporary folder.
TEST_F(Kit_Processes, LongConsoleOutputIsShownWholeAndLeavesNoFile) {
  if (!fs::exists("/usr/bin/seq")) GTEST_SKIP() << "no /usr/bin/seq";
  Start_With_Window({});
  const auto names = [] {
    std::set<std::string> n;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path())) n.insert(e.path().filename().string());
    return n;
  };
  const std::set<std::string> before = names();
  kit::Run_Request r;
  r.Arguments = {"/usr/bin/seq", "1", "100000"};
  r.Wait = true;
  r.Console = true;
  const kit::Run_Result result = kit::Run_Program(r);
  ASSERT_GT(result.Output_Window, 0);
  const std::string text = kit::Window_Text(result.Output_Window);
  EXPECT_EQ(text.size(), 588895u);
  EXPECT_EQ(text.substr(text.size() - 7), "100000\n");
  for (const std::string& n : names()) {
    if (before.count(n) == 0) {
      EXPECT_NE(n.rfind("kit_output", 0), 0u) << n;
    }
  }
}

// A front that says why its program failed keeps what the program wrote; the output still
// reaches this program's own output, and the message it ended on is its last lines.
TEST_F(Kit_Processes, KeptOutputGivesTheMessageAProgramEndedOn) {
  Start_With_Window({});
  kit::Run_Request r;
  r.Arguments = {KIT_STUB_EXE, (folder_ / "k.txt").string(), "3"};
  r.Wait = true;
  r.Keep_Output = true;
  ::testing::internal::CaptureStdout();
  const kit::Run_Result result = kit::Run_Program(r);
  const std::string passed_on = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(result.Exit_Status, 3);
  EXPECT_EQ(result.Output, "kit_stub wrote " + (folder_ / "k.txt").string() + "\n");
  EXPECT_EQ(passed_on, result.Output);
  EXPECT_LT(result.Output_Window, 0);
  // A program that cannot write its file says so on its error output: kept as well.
  r.Arguments = {KIT_STUB_EXE, (folder_ / "none" / "k.txt").string(), "0"};
  ::testing::internal::CaptureStdout();
  const kit::Run_Result failed = kit::Run_Program(r);
  (void)::testing::internal::GetCapturedStdout();
  EXPECT_EQ(failed.Exit_Status, 4);
  EXPECT_EQ(failed.Output.rfind("kit_stub: cannot write " + (folder_ / "none" / "k.txt").string(), 0), 0u) << failed.Output;
  const std::vector<std::pair<std::string, std::string>> tails = {
      {"a\n\n  b  \r\nc\n\n", "  b\nc"}, {"", ""}, {"only", "only"}, {"x\ny\nz\nw\n", "z\nw"}};
  for (const auto& [text, last] : tails) EXPECT_EQ(kit::Last_Lines(text, 2), last) << text;
}

TEST_F(Kit_Processes, CommandTextWithAQuotedName) {
  Start({});
  const fs::path out = folder_ / "with blank.txt";
  const kit::Run_Result result =
      kit::Run_Command(std::string(KIT_STUB_EXE) + " \"" + out.string() + "\" 0 0 code", true, true);
  EXPECT_EQ(result.Exit_Status, 0);
  EXPECT_NE(Read(out).find("arguments [code]"), std::string::npos);
  EXPECT_FALSE(kit::Run_Command("prog \"unbalanced", true).Started);
}

TEST_F(Kit_Processes, NotWaitedForReturnsAtOnce) {
  Start({});
  const fs::path out = folder_ / "later.txt";
  const auto start = std::chrono::steady_clock::now();
  const kit::Run_Result result = kit::Run_Command(std::string(KIT_STUB_EXE) + " " + out.string() + " 0 300", false, true);
  EXPECT_TRUE(result.Started);
  EXPECT_FALSE(result.Finished);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  EXPECT_FALSE(fs::exists(out));
  for (int i = 0; i < 100 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(fs::exists(out));
}

TEST_F(Kit_Processes, AMissingProgramIsAClearMessage) {
  Start({});
  for (const std::string program : {"kit-no-such-program", "/no/such/folder/prog", ""}) {
    kit::Run_Request r;
    r.Arguments = {program, "x"};
    r.Wait = true;
    const kit::Run_Result result = kit::Run_Program(r);
    EXPECT_FALSE(result.Started);
    EXPECT_TRUE(kit::Kit_Error());
    if (!program.empty()) {
      EXPECT_EQ(result.Message, "cannot start " + program + ": the program was not found");
    }
  }
  EXPECT_FALSE(kit::Run_Program({}).Started);
}

TEST_F(Kit_Processes, RepaintsDuringAWaitAreKeptForTheLoop) {
  Start_With_Window({"expose", "resize 700 500", "menu 40001"});
  kit::Run_Request r;
  r.Arguments = {KIT_STUB_EXE, (folder_ / "o").string(), "0", "150"};
  r.Wait = true;
  r.Hide = true;
  kit::Run_Program(r);
  // Only the expose and resize were taken during the wait; the command is still to come.
  EXPECT_EQ(kit::Headless_Lines_Left(), 1);
  kit::Message_Type m;
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, kit::Message_Kind::Expose);
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, kit::Message_Kind::Resize);
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, kit::Message_Kind::Command);
}

TEST_F(Kit_Processes, DocumentsGoToTheViewerButNeverCompiledHelp) {
  Start({});
  const fs::path manual = folder_ / "manual.html";
  std::ofstream(manual) << "<html></html>";
  std::ofstream(folder_ / "old.chm") << "x";
  EXPECT_TRUE(kit::Open_Document(manual.string()));
  EXPECT_TRUE(Recorded("document " + manual.string()));
  EXPECT_FALSE(kit::Open_Document((folder_ / "old.chm").string()));
  EXPECT_TRUE(kit::Kit_Error());
  EXPECT_FALSE(kit::Open_Document((folder_ / "none.pdf").string()));
  EXPECT_TRUE(kit::Open_Document("https://example.org/help"));
  // Help for a compiled-help viewer is read in the HTML form beside it.
  std::ofstream(folder_ / "manual.chm") << "x";
  EXPECT_TRUE(kit::Show_Help((folder_ / "manual.chm").string()));
  EXPECT_TRUE(kit::Show_Help(manual.string(), "cycles"));
  EXPECT_TRUE(Recorded("document file://" + manual.string() + "#cycles"));
}

// A help browser set by the program is started on the help document instead of the viewer.
TEST_F(Kit_Processes, HelpGoesToTheBrowserOnceOneIsSet) {
  Start({});
  const fs::path manual = folder_ / "manual.html", seen = folder_ / "seen.txt", browser = folder_ / "browser";
  std::ofstream(manual) << "<html></html>";
  std::ofstream(browser) << "#!/bin/sh\necho \"$1 $2\" > '" << seen.string() << "'\n";
  fs::permissions(browser, fs::perms::owner_all);
  kit::Set_Help_Browser("\"" + browser.string() + "\" --new-window");
  EXPECT_TRUE(kit::Show_Help(manual.string()));
  for (int k = 0; k < 100 && !fs::exists(seen); ++k) ::usleep(50000);
  std::string line;
  std::getline(std::ifstream(seen), line);
  EXPECT_EQ(line, "--new-window " + manual.string());
  EXPECT_FALSE(Recorded("document " + manual.string()));
  EXPECT_FALSE(kit::Show_Help((folder_ / "none.html").string()));
  kit::Set_Help_Browser("  ");
  EXPECT_TRUE(kit::Show_Help(manual.string()));
  EXPECT_TRUE(Recorded("document " + manual.string()));
}

// A program is found beside the one that starts it; in a build tree, whose folder bin/ links
// every program, beside the link of the starting program; otherwise by its name on PATH.
TEST_F(Kit_Processes, ProgramsAreFoundBesideTheirStarterOrInTheBuildTreesBin) {
  const auto program = [](const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "#!/bin/sh\n";
    fs::permissions(p, fs::perms::owner_all);
  };
  const fs::path own = folder_ / "install" / "bin";
  program(own / "kestbar");
  program(own / "dunvarel");
  EXPECT_EQ(kit::Program_Beside("dunvarel", (own / "kestbar").string()), (own / "dunvarel").string());
  // The build tree: each program in a folder of its own, all linked into bin/.
  const fs::path tree = folder_ / "build";
  program(tree / "programs" / "kestbar" / "kestbar");
  program(tree / "programs" / "kestbar" / "test_kestbar");
  program(tree / "programs" / "dunvarel" / "dunvarel");
  program(tree / "refinement" / "main" / "ks2k");
  fs::create_directories(tree / "bin");
  fs::create_symlink(tree / "programs" / "kestbar" / "kestbar", tree / "bin" / "kestbar");
  fs::create_symlink(tree / "programs" / "dunvarel" / "dunvarel", tree / "bin" / "dunvarel");
  fs::create_symlink(tree / "refinement" / "main" / "ks2k", tree / "bin" / "ks2k");
  const std::string self = (tree / "programs" / "kestbar" / "kestbar").string();
  EXPECT_EQ(kit::Program_Beside("dunvarel", self), (tree / "bin" / "dunvarel").string());
  EXPECT_EQ(kit::Program_Beside("ks2k", self), (tree / "bin" / "ks2k").string());
  EXPECT_EQ(kit::Program_Beside("ombrevar", self), "ombrevar");  // on PATH, if anywhere
  // A program that bin/ does not link (a test) does not take the build's programs.
  EXPECT_EQ(kit::Program_Beside("dunvarel", (tree / "programs" / "kestbar" / "test_kestbar").string()), "dunvarel");
  EXPECT_EQ(kit::Program_Beside("./dunvarel", self), "./dunvarel");
  // A console program runs in the terminal behind this program's console hold.
  std::error_code ec;
  const std::string me = fs::read_symlink("/proc/self/exe", ec).string();
  EXPECT_EQ(kit::Console_Words({"xterm", "-e"}, {"dunvarel", "a b.sat"}),
            (std::vector<std::string>{"xterm", "-e", me, "--kit-console-hold", "dunvarel", "a b.sat"}));
  EXPECT_TRUE(kit::Is_Console_Hold({me, "--kit-console-hold", "dunvarel"}));
  EXPECT_FALSE(kit::Is_Console_Hold({me, "run.pcr"}));
}

}  // namespace
