// A windowed program that links the message module alone ends on an error box with the
// stop flag: a non-zero exit status, its listing complete up to the stop, the box
// answered by the script or, unattended, logged without waiting.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/program_messages/tests/window_test_support.hpp"

namespace {

namespace fs = std::filesystem;

using kit::test::File_Lines;
class StopProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = kit::test::Fresh_Test_Folder("kit_stop_probe_");
  }
  void TearDown() override { fs::remove_all(dir_); }
  /// Runs the probe on `script`; its exit status, -1 when it did not end normally.
  int Run(const std::string& script) {
    { std::ofstream(dir_ / "script.txt") << script; }
    const std::string command = "KIT_BACKEND=headless KIT_SCRIPT='" + (dir_ / "script.txt").string() + "' '" +
                                STOP_PROBE_EXE + "' '" + (dir_ / "run.out").string() + "' 2>'" +
                                (dir_ / "stderr.txt").string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::path dir_;
};

const std::vector<std::string> Listing = {" before the stop", "  ", "  Starting", "  ", " ****",
                                          " **** ERROR: Cannot go on", " ****", "  ", " **** Subroutine: PROBE",
                                          "", " **** The Program Will Stop Here."};

TEST_F(StopProbe, AScriptedStopEndsTheProgramWithAFailureAndItsListingIntact) {
  EXPECT_EQ(Run("answer ok\nanswer ok\n"), 1);
  EXPECT_EQ(File_Lines(dir_ / "run.out"), Listing);
}

TEST_F(StopProbe, AnUnattendedStopIsLoggedAndDoesNotWait) {
  // The information box is answered; nothing answers the error box.
  EXPECT_EQ(Run("answer ok\n"), 1);
  EXPECT_EQ(File_Lines(dir_ / "run.out"), Listing);
  EXPECT_EQ(File_Lines(dir_ / "stderr.txt"),
            std::vector<std::string>{"box exclamation|Error Message|Cannot go on"});
}

}  // namespace
