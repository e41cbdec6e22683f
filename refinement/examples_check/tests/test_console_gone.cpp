// A console that goes away ends the console output, never the run: each console program of
// the suite, run on its example with its screen a pipe whose reader has gone (`ks2k pbso4 |
// head -1` once head has left), a full device or no screen at all, ends as the plain run
// ends, with the same status, every output written whole as the plain run writes it, and no
// temporary file left beside them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "console_programs.hpp"
#include "library/text/tests/output_fault_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace oft = output_fault_test;
using console_programs::Program_Type;
using console_programs::Programs;

/// What the program's standard output is.
enum class Console { File, Reader_Gone, Full_Device, Closed };

/// Runs `p` in `work` with its standard output `console` (File: `screen`), its error stream
/// in `errors`; the status as waitpid gives it, -1 when it could not be started.
int Run_With_Console(const Program_Type& p, const fs::path& work, Console console, const fs::path& screen,
                     const fs::path& errors) {
  int pipe_ends[2] = {-1, -1};
  if (console == Console::Reader_Gone) {
    if (::pipe(pipe_ends) != 0) return -1;
    ::close(pipe_ends[0]);  // the reader has gone before the first line is written
  }
  const int status = console_programs::Run_Program(p, work, errors, [&] {
    switch (console) {
      case Console::File: {
        const int out = ::open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0) ::_exit(126);
        ::dup2(out, 1);
        break;
      }
      case Console::Reader_Gone: ::dup2(pipe_ends[1], 1); break;
      case Console::Full_Device: {
        const int out = ::open("/dev/full", O_WRONLY);
        if (out < 0) ::_exit(126);
        ::dup2(out, 1);
        break;
      }
      case Console::Closed: ::close(1); break;
    }
    for (int d = 3; d < 64; ++d) ::close(d);
    // As a shell starts a program: a closed pipe's signal at its default action.
    ::signal(SIGPIPE, SIG_DFL);
  });
  if (pipe_ends[1] >= 0) ::close(pipe_ends[1]);
  return status;
}

/// The lines of `text`, those that hold a date, a time or a time taken left out (they change
/// from run to run).
std::vector<std::string> Steady_Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    bool clock = std::count(l.begin(), l.end(), ':') >= 2;
    for (const char* word : {"CPU", "ime", "ate", "minutes", "seconds"}) clock = clock || l.find(word) != std::string::npos;
    if (!clock) lines.push_back(l);
  }
  return lines;
}

TEST(Console_Gone, EveryProgramEndsAsThePlainRunWithItsFilesWrittenWhole) {
  const fs::path root = fs::temp_directory_path() / ("ks_console_gone_" + std::to_string(::getpid()));
  ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
  struct Case {
    const char* What;
    Console Kind;
  };
  const Case cases[] = {{"a pipe whose reader has gone", Console::Reader_Gone},
                        {"a full device", Console::Full_Device},
                        {"no screen at all", Console::Closed}};
  for (const Program_Type& p : Programs()) {
    SCOPED_TRACE(p.Name);
    std::error_code ec;
    fs::path work = console_programs::Lay_Out_Example(root, p, ec);
    ASSERT_FALSE(ec) << ec.message();
    (void)console_programs::Earlier_Outputs(work, p);
    const fs::path screen = root / "screen.txt", errors = root / "errors.txt";
    const int plain = Run_With_Console(p, work, Console::File, screen, errors);
    ASSERT_TRUE(WIFEXITED(plain)) << oft::File_Text(screen);
    ASSERT_EQ(WEXITSTATUS(plain), 0) << oft::File_Text(screen);
    std::map<std::string, std::vector<std::string>> written;
    for (const std::string& n : p.Outputs) written[n] = Steady_Lines(oft::File_Text(work / n));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.What);
      work = console_programs::Lay_Out_Example(root, p, ec);
      ASSERT_FALSE(ec) << ec.message();
      const std::map<std::string, std::string> earlier = console_programs::Earlier_Outputs(work, p);
      const int status = Run_With_Console(p, work, c.Kind, screen, errors);
      const std::string said = oft::File_Text(errors);
      if (!WIFEXITED(status)) {
        ADD_FAILURE() << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n" << said;
        continue;
      }
      EXPECT_EQ(WEXITSTATUS(status), 0) << said;
      for (const std::string& n : p.Outputs) {
        if (std::find(p.Appended.begin(), p.Appended.end(), n) != p.Appended.end()) continue;
        EXPECT_EQ(Steady_Lines(oft::File_Text(work / n)), written[n]) << n << ": written whole, as the plain run does";
      }
      for (const std::string& n : oft::Names_In(work)) EXPECT_FALSE(oft::Is_Temporary_Name(n)) << n;
    }
  }
  fs::remove_all(root);
}

}  // namespace
