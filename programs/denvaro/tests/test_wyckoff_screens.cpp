// The check of the built-in Wyckoff table against the operators, which no menu offers:
// its two screens run in process, their console connected to files in a scratch folder,
// with the log opened as the program opens it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "programs/denvaro/calculator.hpp"
#include "programs/denvaro/space_groups/space_groups_menu.hpp"
#include "programs/denvaro/tests/denvaro_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using dv_test::File_Text;
using dv_test::Holds_In_Order;
using dv_test::Screen_Result;
using namespace orvl;

// Gives each test an empty folder of its own as the current directory, because the screens read
// and write files by bare names such as itgen.spg and Wyckoff_Positions.inf.
class Wyckoff_Screens : public ::testing::Test {
 protected:
  fs::path dir, home;
  void SetUp() override {
    home = fs::current_path();
    // The process id and the test name keep folders apart when several tests run at the same time.
    dir = fs::temp_directory_path() / ("dv_wyckoff_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier process with the same id could hold an old itgen.spg or result
    // file.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void TearDown() override {
    // The folder must be left before it is removed; otherwise the next SetUp would ask for a
    // current directory that no longer exists.
    fs::current_path(home);
    fs::remove_all(dir);
  }

  // Runs `screen` on a calculator just started, in the scratch folder.
  Screen_Result Run(void (*screen)(dv::Calculator_Type&), const std::string& input) {
    dv::Calculator_Type calc;
    return dv_test::Run_Screen(dir, calc, screen, input);
  }
};

TEST_F(Wyckoff_Screens, Check_Writes_Nothing_When_The_Counts_Agree) {
  // The input answers the group prompt, then the wait with an empty line; the final 0 is a marker
  // that must stay unread, which shows that the screen asks for nothing else.
  const Screen_Result r = Run(dv::Menu_Spgr_Wyckoff, "P 21/c\n\n0\n");
  EXPECT_TRUE(Holds_In_Order(r.Screen, {"<clear>", "             Wyckoff Information ", " Space Group (HM/Hall/Num): ",
                                        " => Press <enter> to continue ...\n"}));
  EXPECT_EQ(r.Unread, "0");  // the group and the wait, nothing more
  ASSERT_TRUE(fs::exists(dir / "Wyckoff_Positions.inf"));
  EXPECT_EQ(File_Text(dir / "Wyckoff_Positions.inf"), "");
  EXPECT_NE(r.Log.find(" LOG-file of the program: Denvaro"), std::string::npos);
  EXPECT_EQ(r.Log.find(" => Special Wyckoff Positions"), std::string::npos);
}

TEST_F(Wyckoff_Screens, Check_Writes_Both_Lists_When_The_Counts_Differ) {
  const Screen_Result r = Run(dv::Menu_Spgr_Wyckoff, "P 63/m m c\n\n0\n");
  const std::string file = File_Text(dir / "Wyckoff_Positions.inf");
  // The heading stands at both ends of the expected sequence, so a file with the tabulated list
  // alone does not pass.
  const std::string head = " => Special Wyckoff Positions for P 63/m m c\n";
  // The tabulated list first, with its eleven orbits, then the derived one.
  EXPECT_TRUE(Holds_In_Order(file, {head, "     12       k              x,2x,z", "      2       a              0,0,0", head}));
  EXPECT_TRUE(Holds_In_Order(r.Log, {head, "     12       k              x,2x,z", head}));
  EXPECT_TRUE(Holds_In_Order(r.Screen, {" Space Group (HM/Hall/Num): ", " => Press <enter> to continue ...\n"}));
  EXPECT_EQ(r.Unread, "0");
}

TEST_F(Wyckoff_Screens, Check_Of_The_Groups_Of_Itgen_Spg) {
  // Only lines that begin with SPGR in capitals in the first column count: both P 4/m m m lines,
  // one in lower case and one indented, are passed over. The temporary stream closes the file at
  // the end of this statement, before the screen reads it.
  std::ofstream(dir / "itgen.spg") << "SPGR       P 21/c\nspgr       P 4/m m m\n SPGR      P 4/m m m\nSPGR       P 63/m m c\n"
                                      "SPGR       Q 99\n";
  const Screen_Result r = Run(dv::Menu_Spgr_Wyckoff_List, "\n0\n");
  // The symbol is padded to 40 characters: 6 for P 21/c and 34 blanks. Q 99, which is no space
  // group, is still shown and does not keep the screen from its closing prompt.
  EXPECT_TRUE(Holds_In_Order(r.Screen, {"<clear>", "             Wyckoff Information ",
                                        " Grupo Espacial: P 21/c" + std::string(34, ' ') + "\n",
                                        " Grupo Espacial: P 63/m m c", " Grupo Espacial: Q 99",
                                        " => Press <enter> to continue ...\n"}));
  EXPECT_EQ(r.Screen.find("P 4/m m m"), std::string::npos);
  EXPECT_TRUE(Holds_In_Order(r.Log, {"             Wyckoff Information ", " => Special Wyckoff Positions for P 63/m m c"}));
  EXPECT_EQ(r.Unread, "0");
}

TEST_F(Wyckoff_Screens, Missing_Itgen_Spg_Is_Reported_Not_Created) {
  const Screen_Result r = Run(dv::Menu_Spgr_Wyckoff_List, "\n0\n");
  EXPECT_TRUE(Holds_In_Order(r.Screen, {" The file ITGEN.SPG is not present or some problems are present",
                                        " => Press <enter> to continue ...\n"}));
  EXPECT_EQ(r.Unread, "0");
  // Looking for the list must not leave an empty itgen.spg behind.
  EXPECT_FALSE(fs::exists(dir / "itgen.spg"));
}

}  // namespace
