// Every console program refuses at once an input that is no file: each run on its example
// with the file it reads first (and, for some, a file read later in the run, a pattern or a
// numor) replaced by a FIFO that nobody writes, and by a link to a
// device that never ends (/dev/zero). The run ends (it never waits on the FIFO, nor reads the
// device for ever) with a failure status and a message that names the file and says what
// it is.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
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

TEST_F(Input_Rule, EveryProgramRefusesAFifoOrADeviceAsItsInputSayingWhatItIs) {
  const Input_Case_Type cases[] = {
      {"a FIFO that nobody writes", [](const fs::path& input) { return ::mkfifo(input.c_str(), 0600) == 0; },
       "is a FIFO"},
      {"a link to a device that never ends",
       [](const fs::path& input) {
         fs::create_symlink("/dev/zero", input);
         return fs::exists("/dev/zero");
       },
       "is a device"},
  };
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
      const fs::path work = root_ / "work";
      fs::remove_all(root_);
      fs::create_directories(work);
      std::error_code ec;
      fs::copy(fs::path(ORVL_SOURCE_DIR) / "examples" / p.Example, work, fs::copy_options::recursive, ec);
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

}  // namespace
