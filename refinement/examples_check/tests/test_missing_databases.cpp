// The message of the superspace data base that this installation lacks, as the README of
// Databases quotes it: ks2k on the modulated example with its group taken from the data base
// (SSG_NUM) stops the run naming the missing file whole, "from the database", with the
// value of KESTRANE on the line after; under an installation folder of an ordinary length
// the README's line stands whole on a line of the screen, under a long one the file's name
// still ends its line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <stdlib.h>

#include "console_programs.hpp"
#include "library/text/tests/output_fault_support.hpp"
#include "refinement/dims/read_state.hpp"

namespace {

namespace fs = std::filesystem;

/// The line of the README that the run must show: the indented line after "stops the run".
std::string Quoted_Line() {
  std::istringstream in(output_fault_test::File_Text(fs::path(ORVL_SOURCE_DIR) / "Databases" / "README.md"));
  bool after = false;
  for (std::string line; std::getline(in, line);) {
    if (line.find("stops the run") != std::string::npos) after = true;
    if (after && line.rfind("    ", 0) == 0) return line.substr(4);
  }
  return {};
}

TEST(Missing_Databases, TheSuperspaceDataBaseIsNamedAsItsReadmeSays) {
  const std::string quoted = Quoted_Line();
  ASSERT_NE(quoted.find("<folder>/ssg_datafile.txt"), std::string::npos) << quoted;
  std::string root = (fs::path(testing::TempDir()) / "missing_databases_XXXXXX").string();
  ASSERT_NE(::mkdtemp(root.data()), nullptr);
  for (const std::string& install : {root + "/kst", root + "/" + std::string(90, 'k')}) {
    SCOPED_TRACE(install);
    fs::create_directories(install + "/Databases");
    console_programs::Program_Type p{"ks2k", KS2K_EXE, "modulated_moment_neutron", "fe8", "", {}};
    std::error_code ec;
    const fs::path work = console_programs::Lay_Out_Example(fs::path(root) / "run", p, ec);
    ASSERT_FALSE(ec) << ec.message();
    std::string pcr = output_fault_test::File_Text(work / "fe8.pcr");
    const std::size_t at = pcr.find("GENR x1,x2,x3,x4,+1");
    ASSERT_NE(at, std::string::npos);
    pcr.replace(at, 19, "SSG_NUM 1");
    std::ofstream(work / "fe8.pcr", std::ios::trunc) << pcr;
    const fs::path screen = fs::path(root) / "screen.txt";
    const int status = console_programs::Run_Program(p, work, screen, [&] { ::setenv("KESTRANE", install.c_str(), 1); });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
    const std::string said = output_fault_test::File_Text(screen);
    std::string line = quoted;
    line.replace(line.find("<folder>"), 8, install + "/Databases");
    // The README's line whole where it fits a line of the messages (a blank before it).
    if (line.size() < ks::Read_Message_Length) {
      EXPECT_NE(said.find(" " + line + "\n"), std::string::npos) << said;
      EXPECT_NE(said.find("(KESTRANE is " + install + ")"), std::string::npos) << said;
    } else {
      EXPECT_NE(said.find("/ssg_datafile.txt from the database\n"), std::string::npos) << said;
      EXPECT_NE(said.find("(KESTRANE is "), std::string::npos) << said;
    }
    EXPECT_NE(said.find(" The superspace group of phase  1 could not be built:"), std::string::npos) << said;
  }
  fs::remove_all(root);
}

}  // namespace
