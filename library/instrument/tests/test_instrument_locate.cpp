// Tests of finding numors in a data tree built here, extracting a compressed
// one with an outside program, and the folder settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/instrument/instrument.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace fs = std::filesystem;
namespace {

// Exercises the lookup of numor files, their extraction by an external program and the directory
// settings against a small tree built afresh for each test. SetUp points the shared Data_Directory
// and Temp_Directory into that tree, Put places files in it, and Locate_Numor_File hands back a
// path that is empty when nothing is found. Failures are left in a shared error text, which
// Message reads. Since these settings are globals, TearDown resets the ones SetUp changed before
// the next test runs.
std::string Message() { return Trim_Text(Instrument_Error_Text()); }

// A data tree and a temporary folder, removed at the end.
class Data_Tree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's tree; the
    // removal below clears what an earlier process with the same id may have left.
    root_ = fs::path(::testing::TempDir()) / ("orvl_tree_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "tree");
    fs::create_directories(root_ / "tmp dir");  // a blank in the path
    // The trailing slash belongs to the setting, because file names are appended to it directly,
    // as in Temp_Directory + "012345".
    Data_Directory = (root_ / "tree").string() + "/";
    Data_Directory_Exists = true;
    Temp_Directory = (root_ / "tmp dir").string() + "/";
    Temp_Directory_Exists = true;
    // The command has to write the uncompressed bytes to standard output, which is what -c does;
    // gzip also reads the .Z format.
    Set_Uncompress_Command("gzip -dc");
    Clear_Instrument_Error();
  }
  void TearDown() override {
    fs::remove_all(root_);
    Data_Directory.clear();
    Data_Directory_Exists = false;
    Temp_Directory.clear();
    Temp_Directory_Exists = false;
    Uncompress_Command.clear();
  }
  // Returns the full path so that a test can compare it with the located one. Without a source
  // file it writes a placeholder, enough where just the name and folder matter. The relative path
  // must not start with a slash, since operator/ would then drop the root. Copying onto an
  // existing file throws.
  std::string Put(const std::string& relative, const std::string& from = "") {
    const fs::path p = root_ / "tree" / relative;
    fs::create_directories(p.parent_path());
    if (from.empty()) std::ofstream(p) << "numor\n";
    else fs::copy_file(std::string(ORVL_TEST_DATA) + "/" + from, p);
    return p.string();
  }
  fs::path root_;
};

TEST_F(Data_Tree, PlainNumorsInTheirFolders) {
  // The subfolder carries a digit of the six-digit name: 000123 lies in k74_0, and 054321 further
  // down in k6_5, matching the second digit in both cases.
  const std::string k74 = Put("data/k74/k74_0/000123");
  std::string path;
  Locate_Numor_File(123, "  K74  ", path);
  EXPECT_EQ(path, k74);
  // This numor exists for k5r just under data-1, so the search has to go on past the data folder.
  const std::string k5r = Put("data-1/k5r/000123");
  Locate_Numor_File(123, "K5R", path);
  EXPECT_EQ(path, k5r);
  // The variable still holds the previous hit, so the empty result shows that a failed search
  // clears it.
  Locate_Numor_File(124, "K5R", path);
  EXPECT_EQ(path, "");
  Locate_Numor_File(1234567, "K5R", path);  // no six-digit name
  EXPECT_EQ(path, "");
  // The cycle walk from this year's cycle 7 back.
  const int32_t year = (std::localtime(&*std::make_unique<std::time_t>(std::time(nullptr)))->tm_year + 1900) % 100;
  // Last year's cycle 2, for example 232 when the year is 24, makes the walk cross a year boundary
  // before it finds the file.
  const std::string older = Put(Cycle_Text(year - 1, 2) + "/k8/000777");
  Locate_Numor_File(777, "k8", path);
  EXPECT_EQ(path, older);
  const std::string given = Put("243/k6/k6_5/054321");
  // With year 24 and cycle 3 given, the file is looked up in folder 243, again in the digit
  // subfolder.
  Locate_Numor_File(54321, "K6", path, 24, 3);
  EXPECT_EQ(path, given);
}

TEST_F(Data_Tree, CompressedNumorIsExtractedReadAndRemoved) {
  const std::string z = Put("243/k3p/012345.Z", "numor_k3p_012345.Z");
  std::string path, compressed;
  // The optional last argument receives the path of the .Z file, while path receives the extracted
  // copy, named without the suffix.
  Locate_Numor_File(12345, "K3P", path, 24, 3, &compressed);
  ASSERT_FALSE(Instrument_Error()) << Message();
  EXPECT_EQ(compressed, z);
  EXPECT_EQ(path, Temp_Directory + "012345");
  ASSERT_TRUE(fs::exists(path));
  Powder_Numor_Type n;
  Read_Powder_Numor(path, "K3P", n);
  ASSERT_FALSE(Instrument_Error()) << Message();
  EXPECT_EQ(n.Numor, 12345);
  // Indices start at zero, so this is cell 25 of the third frame; the fixture numbers its cells as
  // 100 * 2 + 25 = 225.
  EXPECT_EQ(n.Counts[2][24], 225.0f);
  EXPECT_FALSE(fs::exists(path));  // removed once read
  // Found in "data" only in compressed form: not extracted there; the cycles
  // hold none, so nothing is found.
  Put("data/k3p/054321.Z", "numor_k3p_012345.Z");
  Locate_Numor_File(54321, "K3P", path);
  EXPECT_EQ(path, "");
  // With 7z when it is installed.
  if (std::system("7z i > /dev/null 2>&1") == 0) {
    // The -so switch sends the output to standard output like gzip -dc, and -y answers prompts.
    // The copy from the first extraction is gone by now, so a correct numor here comes from 7z.
    Set_Uncompress_Command("7z e -y -so");
    Locate_Numor_File(12345, "K3P", path, 24, 3);
    Read_Powder_Numor(path, "K3P", n);
    EXPECT_EQ(n.Numor, 12345) << Message();
  }
}

TEST_F(Data_Tree, ExtractionFailuresAreReported) {
  Put("243/k3p/012345.Z", "numor_k3p_012345.Z");
  std::string path;
  // The compressed file is in place, so the failure can come just from starting the program.
  Set_Uncompress_Command("no-such-uncompressor -d");
  Locate_Numor_File(12345, "K3P", path, 24, 3);
  EXPECT_EQ(path, "");
  // The reason follows: "No such file or directory", or "Permission denied" where a folder of
  // the search path may not be entered.
  const std::string said = Message();
  // Searching backwards from position 0 makes this a prefix test, leaving the system's reason in
  // the parentheses open.
  EXPECT_EQ(said.rfind(" The program 'no-such-uncompressor' to uncompress numors cannot be started (", 0), 0u) << said;
  EXPECT_TRUE(said.find("(No such file or directory)") != std::string::npos ||
              said.find("(Permission denied)") != std::string::npos)
      << said;
  // This program starts but exits with a nonzero status, which has its own message and must leave
  // no partial file behind.
  Set_Uncompress_Command("false");
  Locate_Numor_File(12345, "K3P", path, 24, 3);
  EXPECT_EQ(path, "");
  EXPECT_EQ(Message(), " The program 'false' failed to uncompress the numor");
  EXPECT_FALSE(fs::exists(Temp_Directory + "012345"));
  // A path with shell characters is an argument, never a command.
  const fs::path odd = root_ / "tree" / "q;touch x $(touch y)";
  fs::create_directories(odd / "243" / "k3p");
  fs::copy_file(std::string(ORVL_TEST_DATA) + "/numor_k3p_012345.Z", odd / "243" / "k3p" / "012345.Z");
  Data_Directory = odd.string() + "/";
  Set_Uncompress_Command("gzip -dc");
  Locate_Numor_File(12345, "K3P", path, 24, 3);
  EXPECT_EQ(path, Temp_Directory + "012345") << Message();
  // Had a shell run the folder name, touch would have created these files in the working
  // directory.
  EXPECT_FALSE(fs::exists("x") || fs::exists("y") || fs::exists(root_ / "x"));
  // No reader runs on this copy, so it is removed explicitly.
  Remove_Extracted_Numor(path);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(Data_Tree, FolderSettingsAndCycleNames) {
  // Two digits of the year and then the cycle: 2024 is reduced to 24, and 5 is padded to 05.
  EXPECT_EQ(Cycle_Text(24, 3), "243");
  EXPECT_EQ(Cycle_Text(2024, 3), "243");
  EXPECT_EQ(Cycle_Text(5, 1), "051");
  std::string name;
  // True restarts the walk at cycle 7; a call without the flag steps back to 6. An explicit false
  // then stays at 6 instead of moving to 5, so it differs from leaving the argument out.
  Get_Cycle_Name(name, true);
  const std::string first = name;
  EXPECT_EQ(first.substr(2), "7");
  Get_Cycle_Name(name);
  EXPECT_EQ(name, first.substr(0, 2) + "6");
  Get_Cycle_Name(name, false);
  EXPECT_EQ(name, first.substr(0, 2) + "6");
  // These globals hold the position of the walk, so setting them to 731 makes the next step run
  // off its end.
  Cycle_Year = 73;
  Cycle_Number = 1;
  Get_Cycle_Name(name);
  EXPECT_EQ(name, "");  // past 731
  const std::string tree = (root_ / "tree").string();
  Set_Data_Directory(tree);
  EXPECT_EQ(Data_Directory, tree + "/");
  EXPECT_TRUE(Data_Directory_Exists);
  Set_Data_Directory("/no/such/tree");
  EXPECT_EQ(Message(), "The VELDUIN directory: '/no/such/tree/' doesn't exist");
  Set_Data_Directory(tree + "/");
  Put("243/K3P/000001");
  // Without a working directory the path is composed of data directory, cycle and instrument;
  // without a cycle, below, the data folder takes the cycle's place. A folder that doesn't exist
  // leaves the setting empty.
  Set_Instrm_Directory(std::nullopt, "K3P", 24, 3);
  EXPECT_EQ(Instrm_Directory, tree + "/243/K3P/");
  EXPECT_TRUE(Instrm_Directory_Exists);
  Set_Instrm_Directory(std::nullopt, "K3P");
  EXPECT_EQ(Message(), "The INSTRM directory: '" + tree + "/data/K3P/' doesn't exist");
  EXPECT_EQ(Instrm_Directory, "");
  // A given working directory wins, and the instrument name is not used.
  Set_Instrm_Directory(tree, "ignored");
  EXPECT_EQ(Instrm_Directory, tree + "/");
  Set_Instrm_Directory("  ");
  EXPECT_EQ(Message(), "Provided working directory string is empty");
  Set_Instrm_Directory();
  EXPECT_EQ(Message(), "A working directory or an instrument name must be at least provided.");
  Set_Instrm_Directory(std::nullopt, " ");
  EXPECT_EQ(Message(), "An instrument name must be at least provided");
  Set_Instrm_Geometry_Directory("/no/such/geometry");
  EXPECT_EQ(Message(), "The INSTRM Geometry directory doesn't exist, current directory assumed");
  EXPECT_EQ(Instrm_Geometry_Directory, "");
  Set_Instrm_Geometry_Directory(tree);
  EXPECT_TRUE(Instrm_Geometry_Directory_Exists);
  // An empty geometry directory stands for the current one, which counts as existing.
  Set_Instrm_Geometry_Directory();
  EXPECT_EQ(Instrm_Geometry_Directory, "");
  EXPECT_TRUE(Instrm_Geometry_Directory_Exists);
}

}  // namespace
}  // namespace orvl
