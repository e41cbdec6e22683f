// A file named on the command line by a name that no file can have here (a relative name of
// 4205 characters, "./" repeated before the example's own name) is refused by every console
// program that takes one, with "File name too long" after the name given whole, a failure
// status, and every output of the example as it was. A result file that ks2k would name
// after its data file by a name too long for a file is refused before anything is written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

#include "console_programs.hpp"
#include "library/text/tests/output_fault_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace oft = output_fault_test;

TEST(Long_Names, AFileNameTooLongIsRefusedSayingSo) {
  const fs::path root = fs::temp_directory_path() / ("ks_long_names_" + std::to_string(::getpid()));
  ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
  int runs = 0;
  for (const auto& p : console_programs::Programs()) {
    if (p.Arguments.empty()) continue;  // it takes its names from its input
    SCOPED_TRACE(p.Name);
    std::error_code ec;
    const fs::path work = console_programs::Lay_Out_Example(root, p, ec);
    ASSERT_FALSE(ec) << ec.message();
    const std::map<std::string, std::string> earlier = console_programs::Earlier_Outputs(work, p);
    // The first word that is no option names the file.
    std::istringstream in(p.Arguments);
    std::string arguments, name;
    for (std::string w; in >> w;) {
      if (name.empty() && w[0] != '-') {
        std::string prefix;
        while (prefix.size() + w.size() < 4205) prefix += "./";
        w = name = prefix + w;
      }
      arguments += (arguments.empty() ? "" : " ") + w;
    }
    const fs::path screen = root / "screen.txt";
    const int status = oft::Run_In(work, p.Exe, arguments, screen, p.Input.empty() ? "/dev/null" : p.Input);
    ++runs;
    const std::string said = oft::File_Text(screen);
    EXPECT_EQ(status, 1) << said.substr(said.size() > 2000 ? said.size() - 2000 : 0);
    EXPECT_NE(said.find(name + " (File name too long)"), std::string::npos) << said.substr(0, 300);
    for (const auto& [n, text] : earlier) EXPECT_EQ(oft::File_Text(work / n), text) << n;
  }
  EXPECT_GT(runs, 0);
  fs::remove_all(root);
}

TEST(Long_Names, AResultNamedAfterTheDataFileTooLongStopsTheRunBeforeAnythingIsReplaced) {
  const fs::path dir = fs::temp_directory_path() / ("ks_long_result_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* n : {"pbso4.pcr", "pbso4.dat"})
    fs::copy_file(fs::path(ORVL_SOURCE_DIR) / "examples" / "pbso4_xray" / n, dir / n);
  // The structure files and the profile CIF are written (Rpa -1); the data file has a name
  // of 254 characters, which its profile CIF, "<data>_prof.cif", cannot have.
  std::string pcr = oft::File_Text(dir / "pbso4.pcr");
  const std::string outputs = "   0   0   1   0   1   0   0   0   0   3  10   0";
  const std::size_t at = pcr.find(outputs);
  ASSERT_NE(at, std::string::npos);
  pcr.replace(at, outputs.size(), "   0   0   1   0   1   0   0   0   0   3  10  -1");
  std::ofstream(dir / "pbso4.pcr", std::ios::binary) << pcr;
  const std::string data(250, 'p');
  fs::rename(dir / "pbso4.dat", dir / (data + ".dat"));
  const std::set<std::string> before = oft::Names_In(dir);
  const int status = oft::Run_In(dir, KS2K_EXE, "pbso4 " + data, dir / "screen.txt");
  const std::string said = oft::File_Text(dir / "screen.txt");
  EXPECT_EQ(status, 1) << said;
  EXPECT_NE(said.find("The name of the file " + data + "_prof.cif that the run would write has 259 characters"),
            std::string::npos)
      << said;
  EXPECT_EQ(oft::File_Text(dir / "pbso4.pcr"), pcr) << "the control file is left as it was";
  std::set<std::string> now = oft::Names_In(dir);
  for (const char* listing : {"pbso4.out", "pbso4.sum", "screen.txt"}) now.erase(listing);
  EXPECT_EQ(now, before) << "no result is written";
  fs::remove_all(dir);
}

}  // namespace
