// Every console program started without arguments on an input without line ends
// (/dev/zero) reads its first answer no further than a line of the standard input may hold
// (1 MiB): it refuses that answer saying so, on a line of its own, and ends with status 1,
// writing nothing but what a log that grows from run to run takes at its start; a program whose first read of the console is its closing wait (obtaris,
// tervaln without their files) ends that wait there. Under a limit of the address space
// that an answer read without end would pass, so that a program that reads on fails at once.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "console_programs.hpp"
#include "library/text/tests/output_fault_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace oft = output_fault_test;
using console_programs::Program_Type;

TEST(Endless_Answer, EveryProgramRefusesAnAnswerWithoutItsEndInReach) {
  const fs::path root = fs::temp_directory_path() / ("ks_endless_answer_" + std::to_string(::getpid()));
  ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
  const std::string said_long =
      "\n => Error reading the answer on the standard input: it holds more than the 1048576 characters a line of this "
      "file may hold";
  int runs = 0;
  for (Program_Type p : console_programs::Programs()) {
    SCOPED_TRACE(p.Name);
    std::error_code ec;
    const fs::path work = console_programs::Lay_Out_Example(root, p, ec);
    ASSERT_FALSE(ec) << ec.message();
    const auto earlier = console_programs::Earlier_Outputs(work, p);
    p.Arguments.clear();
    p.Input = "/dev/zero";
    const fs::path screen = root / "screen.txt";
    const int status = console_programs::Run_Program(p, work, screen, [] {
#if !defined(__SANITIZE_ADDRESS__)
      const rlimit limit{rlim_t{1} << 31, rlim_t{1} << 31};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
#endif
    });
    ++runs;
    const std::string said = oft::File_Text(screen);
    const std::string shown = said.size() > 4000 ? said.substr(0, 2000) + "\n...\n" + said.substr(said.size() - 2000) : said;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << shown;
    EXPECT_EQ(WEXITSTATUS(status), 1) << shown;
    EXPECT_LT(said.size(), std::size_t{64} << 10) << "the screen echoes the answer";
    const std::string name(p.Name);
    if (name != "obtaris" && name != "tervaln") {
      EXPECT_NE(said.find(said_long), std::string::npos) << shown;
    }
    EXPECT_EQ(said.find("Out of memory"), std::string::npos) << shown;
    // A log that grows from run to run (denvaro's) keeps its earlier text at its start.
    for (const auto& [file, text] : earlier) {
      const bool appended = std::find(p.Appended.begin(), p.Appended.end(), file) != p.Appended.end();
      const std::string now = oft::File_Text(work / file);
      EXPECT_EQ(appended ? now.substr(0, text.size()) : now, text) << file;
    }
  }
  EXPECT_EQ(runs, 14);
  fs::remove_all(root);
}

}  // namespace
