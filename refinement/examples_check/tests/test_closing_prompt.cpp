// An interrupt from the keyboard at the closing prompt of a console program, once its run is
// complete and every result written, does not make the run a failure: each program that
// waits at its end, run on its example with a console that nobody answers, is interrupted
// (SIGINT) while it waits; it ends at once with status 0 and says that the results are all
// written.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fstream>

#include "console_programs.hpp"
#include "failing_calls.hpp"
#include "library/text/tests/output_fault_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace oft = output_fault_test;

/// A program that waits at its end, how it is run to do so and what it says then.
struct Waiting_Program_Type {
  const char* Name;
  std::vector<std::string> Arguments;
  const char* Prompt;
};

TEST(Closing_Prompt, AnInterruptWhileAProgramWaitsAtItsEndFailsNothing) {
  const Waiting_Program_Type waiting[] = {
      {"tavrin", {"sns"}, " => Press <Enter> to finish"},
      {"sorbanel", {"nickel", "calcp"}, " => Press <enter> to finish"},
      {"stravel", {"fcc_ideal.svl"}, " => Press <Enter> to finish"},
      {"torvane", {"pbso4.qkd"}, "press <cr> to finish"},
      {"tervaln", {"nacl.cif"}, " => Press <enter> to finish"},
      {"dunvarel", {"incommensurate_i"}, " => Press <enter> to finish"},
      {"sorvane", {"pyrite"}, "  => Press <cr> to finish"},
      {"obtaris", {"-fil", "run_belsk"}, " => Press <enter> to finish"},
  };
  const fs::path root = fs::temp_directory_path() / ("ks_closing_prompt_" + std::to_string(::getpid()));
  ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
  for (const Waiting_Program_Type& w : waiting) {
    SCOPED_TRACE(w.Name);
    const console_programs::Program_Type* p = nullptr;
    for (const auto& q : console_programs::Programs())
      if (std::string(q.Name) == w.Name) p = &q;
    ASSERT_NE(p, nullptr);
    fs::remove_all(root);
    fs::create_directories(root);
    std::error_code ec;
    fs::copy(fs::path(ORVL_SOURCE_DIR) / "examples" / p->Example, root, fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    const oft::Signalled_Run_Type r = oft::Run_Then_Signal(root, p->Exe, w.Arguments, w.Prompt, SIGINT, 120);
    EXPECT_TRUE(r.Sent) << "never waited at its end:\n" << r.Screen;
    ASSERT_TRUE(WIFEXITED(r.Status)) << "ended by the signal:\n" << r.Screen;
    EXPECT_EQ(WEXITSTATUS(r.Status), 0) << r.Screen;
    EXPECT_NE(r.Screen.find("Interrupted after the run was complete: all its results are written"), std::string::npos)
        << r.Screen;
    for (const std::string& out : p->Outputs) EXPECT_TRUE(fs::exists(root / out)) << out << " is written";
  }
  fs::remove_all(root);
}

// Before a run has begun there is nothing to finish: an interrupt at the refinement program's
// prompt for the code of the files ends it by the signal, with status 130 in a shell.
TEST(Closing_Prompt, AnInterruptAtTheRefinementProgramsFirstPromptEndsItByTheSignal) {
  const fs::path root = fs::temp_directory_path() / ("ks_first_prompt_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  const oft::Signalled_Run_Type r = oft::Run_Then_Signal(root, KS2K_EXE, {}, "Give the code of the files", SIGINT, 120);
  EXPECT_TRUE(r.Sent) << "never asked for the code:\n" << r.Screen;
  ASSERT_TRUE(WIFSIGNALED(r.Status)) << r.Screen;
  EXPECT_EQ(WTERMSIG(r.Status), SIGINT) << r.Screen;
  fs::remove_all(root);
}

// A read of the standard input that fails at the refinement program's closing question ("Do
// you want to continue"), once the run has written all its results, takes nothing back: it
// ends the answers as the end of the input does, saying why, and the program ends with the
// status of the run, whose refined model is in the control file.
TEST(Closing_Prompt, AFailedReadAtTheRefinementProgramsClosingQuestionFailsNothing) {
  const fs::path root = fs::temp_directory_path() / ("ks_closing_read_" + std::to_string(::getpid()));
  ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
  std::error_code ec;
  console_programs::Program_Type p{"ks2k", KS2K_EXE, "pbso4_xray", "", "answers.txt", {}};
  const fs::path work = console_programs::Lay_Out_Example(root, p, ec);
  ASSERT_FALSE(ec) << ec.message();
  const std::string pcr = oft::File_Text(work / "pbso4.pcr");
  std::ofstream(work / "answers.txt") << "pbso4\n\n";
  // The first read of the answers gives the code and the data file's (the default); the next,
  // at the closing question, fails.
  const failing_calls::Traced_Run_Type run = failing_calls::Run_Failing_Reads(
      p, work, root / "screen.txt", (work / "answers.txt").string(), 2, EIO, std::chrono::seconds(120));
  if (!run.Refusal.empty()) GTEST_SKIP() << run.Refusal;
  const std::string screen = oft::File_Text(root / "screen.txt");
  ASSERT_EQ(run.Failed, 2u) << screen;
  ASSERT_TRUE(WIFEXITED(run.Status)) << screen;
  EXPECT_EQ(WEXITSTATUS(run.Status), 0) << screen;
  EXPECT_NE(screen.find(" => Read error on the standard input: Input/output error: no more answers are read; the run "
                        "was complete, its results are all written"),
            std::string::npos)
      << screen;
  EXPECT_TRUE(oft::File_Text(work / "pbso4.pcr") != pcr) << "the refined model is in the control file";
  fs::remove_all(root);
}

}  // namespace
