// Every console program of the suite under a limit of its address space (ulimit -v, set with
// setrlimit in the child that runs it), from one below what it needs to start to one it runs
// in: each run ends normally, or with a failure status and a message that says memory ran
// out, in which step and under which limit; never a bare "std::bad_alloc", never a signal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "console_programs.hpp"
#include "library/text/tests/output_fault_support.hpp"
#include "library/text/tests/scratch_root.hpp"

namespace {

namespace fs = std::filesystem;
namespace oft = output_fault_test;
using console_programs::Program_Type;

/// Runs `p` in `work` with its address space limited to `kilobytes`; the status as waitpid
/// gives it, its screen and error stream in `screen`.
int Run_Limited(const Program_Type& p, const fs::path& work, rlim_t kilobytes, const fs::path& screen) {
  return console_programs::Run_Program(p, work, screen, [kilobytes] {
    const rlimit limit{kilobytes * 1024, kilobytes * 1024};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
  });
}

TEST(Memory_Gone, EveryProgramOutOfMemorySaysSoAndNamesItsStep) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer reserves more address space than any limit here";
#endif
  const fs::path root = scratch_root::Scratch_Root() / "ks_memory_gone";
  ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
  for (const Program_Type& p : console_programs::Programs()) {
    SCOPED_TRACE(p.Name);
    bool ended_normally = false;
    std::vector<rlim_t> limits;
    for (rlim_t kb = 60000; kb <= 204000; kb += 8000) limits.push_back(kb);
    limits.push_back(400000);
    for (const rlim_t kb : limits) {
      std::error_code ec;
      const fs::path work = console_programs::Lay_Out_Example(root, p, ec);
      ASSERT_FALSE(ec) << ec.message();
      const fs::path screen = root / "screen.txt";
      const int status = Run_Limited(p, work, kb, screen);
      const std::string said = oft::File_Text(screen);
      SCOPED_TRACE(std::to_string(kb) + " kB\n" + said);
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
      // Below what the loader needs for the program's libraries the program never starts.
      if (WEXITSTATUS(status) == 127 && said.find("error while loading shared libraries") != std::string::npos) continue;
      EXPECT_EQ(said.find("std::bad_alloc"), std::string::npos);
      if (WEXITSTATUS(status) == 0) {
        ended_normally = true;
        continue;
      }
      // Memory that the limit keeps from a program ran out in a step, which the message
      // names with the limit: never a store said to be beyond what the machine has.
      EXPECT_EQ(said.find("Error allocating "), std::string::npos);
      const std::size_t at = said.find("Out of memory in ");
      EXPECT_NE(at, std::string::npos);
      EXPECT_NE(said.find(": the run needs more memory than the process may have; the address space of the process "
                          "is limited to " + std::to_string(kb) + " kB (ulimit -v)",
                          at),
                std::string::npos);
    }
    EXPECT_TRUE(ended_normally);
  }
  fs::remove_all(root);
}

}  // namespace
