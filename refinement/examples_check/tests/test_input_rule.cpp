// Every console program refuses at once an input that is no file: each run on its example
// with the file it reads first (and, for some, a file read later in the run, a pattern or a
// numor) replaced by a FIFO that nobody writes, and by a link to a
// device that never ends (/dev/zero). The run ends (it never waits on the FIFO, nor reads the
// device for ever) with a failure status and a message that names the file and says what
// it is. And every program reads a text file that begins with a byte-order mark as the same
// file without it.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <functional>
#include <iostream>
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
using console_programs::Programs;

/// What the input is made, and the words that say what it is.
struct Input_Case_Type {
  const char* What;
  std::function<bool(const fs::path& input)> Make;
  const char* Says;
};

class Input_Rule : public testing::Test {
 protected:
  fs::path root_ = fs::temp_directory_path() / ("ks_input_rule_" + std::to_string(::getpid()));
  void SetUp() override { ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1); }
  void TearDown() override { fs::remove_all(root_); }
};

/// The inputs that are no file: a FIFO that nobody writes, a device that never ends.
const std::vector<Input_Case_Type>& No_File_Cases() {
  static const std::vector<Input_Case_Type> cases{
      {"a FIFO that nobody writes", [](const fs::path& input) { return ::mkfifo(input.c_str(), 0600) == 0; },
       "is a FIFO"},
      {"a link to a device that never ends",
       [](const fs::path& input) {
         fs::create_symlink("/dev/zero", input);
         return fs::exists("/dev/zero");
       },
       "is a device"},
  };
  return cases;
}

TEST_F(Input_Rule, EveryProgramRefusesAFifoOrADeviceAsItsInputSayingWhatItIs) {
  const std::vector<Input_Case_Type>& cases = No_File_Cases();
  // The files of the examples that the runs read after the first: the pattern of the
  // control file, the observations of the optimiser, a numor of the instruction file.
  const std::pair<const char*, const char*> later[] = {
      {"ks2k", "pbso4.dat"}, {"tavrin", "sns.hkl"}, {"obtaris", "data/001001"}};
  std::vector<std::pair<const Program_Type*, std::string>> inputs;
  for (const Program_Type& p : Programs()) {
    if (!p.Read.empty()) inputs.emplace_back(&p, p.Read);
    for (const auto& [name, file] : later)
      if (std::string(name) == p.Name) inputs.emplace_back(&p, file);
  }
  int runs = 0;
  for (const Input_Case_Type& c : cases) {
    for (const auto& [program, read] : inputs) {
      const Program_Type& p = *program;
      SCOPED_TRACE(std::string(p.Name) + ", " + read + ", " + c.What);
      std::error_code ec;
      const fs::path work = console_programs::Lay_Out_Example(root_, p, ec);
      ASSERT_FALSE(ec) << ec.message();
      fs::remove(work / read);
      ASSERT_TRUE(c.Make(work / read));
      const fs::path screen = root_ / "screen.txt";
      // A run that waits is ended after a while: a status of 124.
      const int status = oft::Run_In(work, "timeout", "60 '" + std::string(p.Exe) + "' " + p.Arguments, screen,
                                     p.Input.empty() ? "/dev/null" : p.Input);
      ++runs;
      const std::string said = oft::File_Text(screen);
      EXPECT_NE(status, 124) << "the run waits on its input\n" << said;
      EXPECT_NE(status, 0) << "an input that is no file is never read as one\n" << said;
      EXPECT_NE(said.find(read), std::string::npos) << "names the file:\n" << said;
      EXPECT_NE(said.find(c.Says), std::string::npos) << "says what it is:\n" << said;
    }
  }
  EXPECT_GT(runs, 0);
}

/// Why the user `user` cannot run `program` from `folder`, or "" when it can: a folder on the
/// program's path, or on the way to the folder, that it may not enter keeps it out.
std::string Unreachable_For(uid_t user, const char* program, const fs::path& folder) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(2);
    ::_exit(::access(program, X_OK) == 0 && ::access(folder.c_str(), R_OK | W_OK | X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return "no process can take the user's place";
  if (WEXITSTATUS(status) == 0) return "";
  return WEXITSTATUS(status) == 1 ? "the user " + std::to_string(user) + " cannot reach " + program + " or " + folder.string()
                                  : "no process can take the place of the user " + std::to_string(user);
}

// An input that its owner made unreadable (mode 000), read by another user (root makes it and
// runs the program as the user 65534; any other user makes its own), is said with its name and
// the reason, never as a file that holds nothing, and the run fails.
TEST_F(Input_Rule, AnInputThatMayNotBeReadIsSaidWithTheReasonNeverAsEmpty) {
  constexpr uid_t Other_User = 65534;
  const bool root = ::geteuid() == 0;
  int runs = 0;
  for (const Program_Type& p : Programs()) {
    if (p.Read.empty()) continue;
    SCOPED_TRACE(std::string(p.Name) + ", " + p.Read);
    std::error_code ec;
    const fs::path work = console_programs::Lay_Out_Example(root_, p, ec);
    ASSERT_FALSE(ec) << ec.message();
    fs::permissions(root_, fs::perms::all, ec);
    fs::permissions(work, fs::perms::all, ec);
    if (root) {
      if (const std::string why = Unreachable_For(Other_User, p.Exe, work); !why.empty()) {
        std::cout << "skipped: " << why << "\n";
        return;
      }
      for (const auto& e : fs::recursive_directory_iterator(work)) (void)::lchown(e.path().c_str(), Other_User, Other_User);
    }
    // The file stays its owner's (root's, or the user's own), and may not be read by anyone.
    if (root) (void)::lchown((work / p.Read).c_str(), 0, 0);
    fs::permissions(work / p.Read, fs::perms::none);
    const fs::path screen = root_ / "screen.txt";
    const int status = console_programs::Run_Program(p, work, screen, [root] {
      if (root && (::setgroups(0, nullptr) != 0 || ::setgid(Other_User) != 0 || ::setuid(Other_User) != 0)) ::_exit(126);
    });
    ++runs;
    const std::string said = oft::File_Text(screen);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status << "\n" << said;
    EXPECT_NE(said.find(fs::path(p.Read).filename().string()), std::string::npos) << "names the file:\n" << said;
    EXPECT_NE(said.find("Permission denied"), std::string::npos) << "gives the reason:\n" << said;
    EXPECT_EQ(said.find("contains nothing"), std::string::npos) << said;
    fs::permissions(work / p.Read, fs::perms::owner_read | fs::perms::owner_write, ec);
  }
  EXPECT_GT(runs, 0);
}

// A control file that ks2k has rewritten names its data files in the multi-pattern layout:
// a data file named there that is a FIFO or a device is said to be what it is, as the first
// run said it of the data file its command line named, and a missing one not to exist.
TEST_F(Input_Rule, ADataFileOfTheMultiPatternLayoutThatIsNoFileIsSaidToBeWhatItIs) {
  const Program_Type& p = Programs().front();
  ASSERT_EQ(std::string(p.Name), "ks2k");
  std::error_code ec;
  const fs::path work = console_programs::Lay_Out_Example(root_, p, ec);
  ASSERT_FALSE(ec) << ec.message();
  // The first run rewrites the control file in the multi-pattern layout.
  ASSERT_EQ(oft::Run_In(work, p.Exe, p.Arguments, root_ / "screen.txt"), 0) << oft::File_Text(root_ / "screen.txt");
  ASSERT_NE(oft::File_Text(work / "pbso4.pcr").find("NPATT"), std::string::npos);
  const auto said_of = [&](const std::function<bool(const fs::path&)>& make) {
    fs::remove(work / "pbso4.dat");
    EXPECT_TRUE(make(work / "pbso4.dat"));
    const int status = oft::Run_In(work, "timeout", "60 '" + std::string(p.Exe) + "' " + p.Arguments, root_ / "screen.txt");
    const std::string said = oft::File_Text(root_ / "screen.txt");
    EXPECT_EQ(status, 1) << said;
    return said;
  };
  for (const Input_Case_Type& c : No_File_Cases()) {
    SCOPED_TRACE(c.What);
    const std::string said = said_of(c.Make);
    EXPECT_NE(said.find("The data file: pbso4.dat cannot be read: it " + std::string(c.Says)), std::string::npos) << said;
  }
  const std::string said = said_of([](const fs::path&) { return true; });
  EXPECT_NE(said.find("The data file: pbso4.dat does not exist!"), std::string::npos) << said;
}

/// True for a file of plain text: printable ASCII, tabs and line ends only.
bool Is_Plain_Text(const fs::path& path) {
  const std::string text = oft::File_Text(path);
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 0x20 && u < 0x7f) || c == '\t' || c == '\n' || c == '\r';
  });
}

/// A text with what differs from run to run (dates, times, CPU seconds) taken out.
std::string Without_Run_Times(const std::string& text) {
  // A stamp takes the blanks before it: a number written in columns has more or fewer.
  static const std::regex times(R"( *(\d+:\d+(:\d+)?(\.\d+)?|\d{1,4}[-/.]\d{1,2}[-/.]\d{1,4}|\d+(\.\d*)?\s*(seconds|minutes|s\b)))");
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    const std::string lower = [&] {
      std::string l = line;
      for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return l;
    }();
    if (lower.find("time") != std::string::npos || lower.find("date") != std::string::npos ||
        lower.find("cpu") != std::string::npos)
      continue;
    out += std::regex_replace(line, times, " #") + "\n";
  }
  return out;
}

// Files saved by some editors begin with a UTF-8 byte-order mark: every console program run
// on its example with such a mark in front of every text file of it gives the same status,
// screen and outputs as on the example itself.
/// What a run of a program on its example gives: its status, screen and outputs, with the
/// times of the run taken out.
struct Run_Type {
  int Status = 0;
  std::string Screen;
  std::vector<std::string> Outputs;
};

/// Runs `p` on its example laid out in `root`, every text file of it changed by `change`
/// (none when empty); EXPECTs that some file was changed.
Run_Type Run_On_Example(const fs::path& root, const Program_Type& p,
                        const std::function<std::string(const std::string&)>& change) {
  const fs::path work = root / "work";
  fs::remove_all(root);
  fs::create_directories(work);
  std::error_code ec;
  fs::copy(fs::path(ORVL_SOURCE_DIR) / "examples" / p.Example, work, fs::copy_options::recursive, ec);
  EXPECT_FALSE(ec) << ec.message();
  int changed = 0;
  for (const auto& e : fs::recursive_directory_iterator(work))
    if (change && e.is_regular_file() && Is_Plain_Text(e.path())) {
      const std::string text = change(oft::File_Text(e.path()));
      std::ofstream(e.path(), std::ios::binary) << text;
      ++changed;
    }
  EXPECT_TRUE(!change || changed > 0);
  Run_Type r;
  const fs::path screen = root / "screen.txt";
  r.Status = oft::Run_In(work, p.Exe, p.Arguments, screen, p.Input.empty() ? "/dev/null" : p.Input);
  r.Screen = Without_Run_Times(oft::File_Text(screen));
  for (const std::string& n : p.Outputs) r.Outputs.push_back(Without_Run_Times(oft::File_Text(work / n)));
  return r;
}

void Expect_Same_Run(const Run_Type& changed, const Run_Type& plain, const Program_Type& p) {
  EXPECT_EQ(changed.Status, plain.Status) << changed.Screen;
  EXPECT_EQ(changed.Screen, plain.Screen);
  for (std::size_t k = 0; k < p.Outputs.size(); ++k) EXPECT_EQ(changed.Outputs[k], plain.Outputs[k]) << p.Outputs[k];
}

TEST_F(Input_Rule, EveryProgramReadsAFileWithAByteOrderMarkAsTheSameFileWithoutIt) {
  int runs = 0;
  for (const Program_Type& p : Programs()) {
    SCOPED_TRACE(p.Name);
    const Run_Type plain = Run_On_Example(root_, p, {});
    const Run_Type marked = Run_On_Example(root_, p, [](const std::string& text) { return "\xEF\xBB\xBF" + text; });
    ++runs;
    Expect_Same_Run(marked, plain, p);
  }
  EXPECT_GT(runs, 0);
}

// Files written on other systems end their lines with CR LF, or (older Macintosh editors)
// with a CR alone: every console program run on its example with every text file of it so
// ended gives the same status, screen and outputs as on the example itself.
TEST_F(Input_Rule, EveryProgramReadsFilesWhoseLinesEndInCrLfOrCrAloneAsTheSameFiles) {
  const auto ended = [](const char* end) {
    return [end](const std::string& text) {
      std::string out;
      for (const char c : text) out += c == '\n' ? std::string(end) : std::string(1, c);
      return out;
    };
  };
  int runs = 0;
  for (const Program_Type& p : Programs()) {
    const Run_Type plain = Run_On_Example(root_, p, {});
    for (const char* end : {"\r\n", "\r"}) {
      SCOPED_TRACE(std::string(p.Name) + (end[1] ? " with CR LF" : " with CR alone"));
      Expect_Same_Run(Run_On_Example(root_, p, ended(end)), plain, p);
      ++runs;
    }
  }
  EXPECT_GT(runs, 0);
}

// A job name on the command line is taken as it is given: one that begins or ends with a
// blank is refused naming it, and the job of the name without the blank, whose files lie
// beside, is neither read nor written.
TEST_F(Input_Rule, EveryProgramRefusesAJobNameThatBeginsOrEndsWithABlankNamingIt) {
  int runs = 0;
  for (const Program_Type& p : Programs()) {
    const std::string name(p.Name);
    if (name != "ks2k" && name != "fourier" && name != "sorbanel" && name != "tavrin" && name != "tessivar" &&
        name != "torvane" && name != "brimsel" && name != "sorvane" && name != "stravel" && name != "obtaris")
      continue;
    // The name is the first word that is no switch (obtaris's "-fil run_belsk").
    std::vector<std::string> words;
    std::istringstream in(p.Arguments);
    for (std::string w; in >> w;) words.push_back(w);
    std::size_t k = 0;
    while (k + 1 < words.size() && words[k].starts_with('-')) ++k;
    for (const std::string& given : {words[k] + " ", " " + words[k]}) {
      SCOPED_TRACE(name + " with \"" + given + "\"");
      std::string args;
      for (std::size_t i = 0; i < words.size(); ++i) args += " '" + (i == k ? given : words[i]) + "'";
      std::error_code ec;
      const fs::path work = console_programs::Lay_Out_Example(root_, p, ec);
      ASSERT_FALSE(ec) << ec.message();
      const auto earlier = console_programs::Earlier_Outputs(work, p);
      const fs::path screen = root_ / "screen.txt";
      const int status = oft::Run_In(work, p.Exe, args, screen, "/dev/null");
      ++runs;
      const std::string said = oft::File_Text(screen);
      EXPECT_NE(status, 0) << said;
      EXPECT_NE(said.find("\"" + given + "\" on the command line " + (given[0] == ' ' ? "begins" : "ends") + " with a blank"),
                std::string::npos)
          << said;
      for (const auto& [file, text] : earlier) EXPECT_EQ(oft::File_Text(work / file), text) << file;
    }
  }
  EXPECT_EQ(runs, 20);
}

}  // namespace
