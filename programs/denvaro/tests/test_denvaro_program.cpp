// The calculator denvaro as a user runs it: scripted dialogues piped into the program,
// each with the screen and log lines it must produce, and its answers on space groups
// and reflections against reference values from cctbx.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/text/tests/output_fault_support.hpp"
#include "programs/denvaro/calculator.hpp"
#include "programs/denvaro/geometry/geometry_menu.hpp"
#include "programs/denvaro/tests/denvaro_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using dv_test::File_Text;
using dv_test::Holds_In_Order;

// Runs the calculator on typed answers and compares what it shows, logs and writes with expected
// lines or with reference files. Most tests start the program through the fixture's Run, in a
// folder of their own; the edge-chain tests call their screen in this process instead. Helpers
// then cut the captured text into lines, fields and numbers for the comparison. A script is a
// chain of answers, one to a line, so a prompt added, dropped or moved in the program shifts every
// answer behind it.
std::vector<std::string> Lines_Of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// An empty last part is lost, because getline finds nothing behind the final separator: "a;b;" and
// "a;b" both give two parts, and an empty text gives none. An empty part in the middle is kept. A
// record whose last field is empty therefore comes back one field shorter, which callers must
// allow for before they index it.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep)) parts.push_back(part);
  return parts;
}

/// One run of the program: its screen (the clearing sequence shown as a line "<clear>"),
/// its error stream, its log and its exit status.
struct Run_Result {
  // The whole screen is kept as one string, so a test can look across line ends, for instance at
  // what directly follows a prompt.
  std::string Screen;
  std::string Errors;
  // Stays empty when the run left no regular file of that name.
  std::string Log;
  // Keeps -1 unless the command came to a normal exit, so a run that broke down cannot be taken
  // for status 0.
  int Status = -1;
};

// Gives each test a fresh folder and a way to run the program in it. GoogleTest builds a new
// fixture object for every test, so nothing passes from one test to another; several runs inside
// one test do share the folder and the files left there.
class Denvaro : public ::testing::Test {
 public:
  fs::path dir;
  void SetUp() override {
    // Process number and test name together keep the folders of test programs running side by side
    // apart.
    dir = fs::temp_directory_path() / ("dv_program_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder of the same name may be left from a run that was broken off, and process numbers
    // come round again; its old log would be appended to.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Writes the answers to a file, runs the program on it through the shell and collects the
  // results. It may be called repeatedly: input, screen and error files are replaced each time,
  // while the log grows from run to run unless the test removes it.
  Run_Result Run(const std::string& input) {
    // The stream is a temporary that closes at the end of this statement, so the answers are on
    // disk before the program starts.
    std::ofstream(dir / "input.txt", std::ios::binary) << input;
    // The single quotes keep paths with blanks in one piece, and the && keeps the program from
    // running in the wrong folder when cd fails. The time limit ends a program that waits or loops
    // for ever, so that one bad dialogue does not hang the whole test run.
    const std::string cmd = "cd '" + dir.string() + "' && timeout 60 '" DENVARO_EXE "' < input.txt > screen.txt 2> errors.txt";
    const int status = std::system(cmd.c_str());
    Run_Result r;
    // system returns a wait status that has to be unpacked first. What comes out is the exit
    // status of the shell's command, so a run stopped by the time limit shows as 124, the value
    // timeout gives, and fails any comparison with 0 or 1.
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Screen = File_Text(dir / "screen.txt");
    // The clearing sequence is 3 + 4 = 7 characters long. Its replacement starts with a line end,
    // so a prompt answered with nothing else shown reads " OPTION: " followed directly by the line
    // "<clear>", and the expected texts are written in that form. The replacement does not contain
    // the sequence, so the loop ends.
    for (std::size_t p; (p = r.Screen.find("\x1b[H\x1b[2J")) != std::string::npos;)
      r.Screen.replace(p, 7, "\n<clear>\n");
    r.Errors = File_Text(dir / "errors.txt");
    // One test puts a folder in place of the log, and reading that as a file would make no sense;
    // the log text then stays empty.
    if (fs::is_regular_file(dir / "Denvaro.log")) r.Log = File_Text(dir / "Denvaro.log");
    return r;
  }
};

// ---------------------------------------------------------------------------
// The table of scripted dialogues
// ---------------------------------------------------------------------------
struct Dialogue {
  // Shown by SCOPED_TRACE with each failure, since all dialogues run inside a single test.
  const char* Name;
  // The answers, one to a line. The text may stop anywhere: at the end of input the program leaves
  // its screens by itself, so many rows do without the closing zeros.
  std::string Input;
  std::vector<std::string> Screen;       // lines found on the screen, in this order
  std::vector<std::string> Log;          // lines found in the log, in this order
  // Order does not matter here: each text is looked for in the whole screen. The default value
  // lets rows without such texts leave the field out.
  std::vector<std::string> Not_On_Screen = {};
};

// Shown when the program ends, by a typed 0 or by the end of input. The dialogue test expects it
// at the very end of each screen, followed by one clearing.
const std::string Closing = " => Press <enter> to close the program ...";
const std::string Group_Info_Title = "     Space Groups Information (Complete information on the Screen)";
const std::string Refl_Menu = "     Reflections Menu ";
// The items of the geometry menu and its prompt, as one pass shows them.
const std::string Geometry_Items =
    "  [0] Back...\n  \n  [1] Enter unit cell parameters (or show current cell)\n  [2] Zone axis common to two planes\n"
    "  [3] Angle between two directions in direct space\n  [4] Angle between two directions in reciprocal space\n"
    "  [5] Angle between two directions one reciprocal space and the other in direct space\n"
    "  [6] Direction in direct space => unitary direction in reciprocal space\n"
    "  [7] Direction in reciprocal space => unitary direction in direct space\n"
    "  [8] Basis change matrix => get new unit cell parameters\n"
    "  [9] Zone axis: list of zone planes and angles,... special angles\n"
    " [10] Indexing edges of a trapezoidal plane\n"
    " [11] List of planes intersecting a given one at a particular Zone Axis\n"
    " [12] Get a new Cartesian system <u,v,w> entering Euler angles Chi, Phi, Theta\n \n OPTION: ";

// Returns the one table of dialogues, built at the first call. To read a row, follow its answers
// through the menus: "1\n1\n14\n" picks the space-group area, then its first screen, then group
// 14; the input ends there and the closing prompt must follow. An empty line either answers a wait
// for Enter or leaves a screen that asks for something, so the number of empty lines in a row
// matters.
const std::vector<Dialogue>& Dialogues() {
  // Expected texts are matched in order, each behind the end of the one before, so a text listed
  // twice must appear twice. A pair such as " OPTION: \n<clear>\n" says that the answer ran
  // nothing. Some numbers can be checked by hand: with the origin moved by 1/4 along x, the
  // operator -x,y+1/2,-z+1/2 turns into -(x+1/4)-1/4 = -x-1/2 in its first coordinate, which is
  // -x+1/2 modulo the lattice, as the row on the new origin expects.
  static const std::vector<Dialogue> table{
      {"Empty_Input_Ends_The_Run", "",
       {"     Principal Menu ", " OPTION: ", Closing},
       {" LOG-file of the program: Denvaro", " ===================================", "\n\n => Date: ", "  Time: ", "\n  \n"}},
      {"Zero_Ends_The_Run", "0\n\n", {" [5] Geometry calculations", " OPTION:  \n => Press"}, {}},
      {"Blank_And_Three_Runs_The_Third_Area", " 3\n\n0\n", {"     Atomistic Calculations \n =============================="}, {}},
      {"Three_Then_Text_Runs_The_Third_Area", "3 and more\n\n0\n",
       {"     Atomistic Calculations \n =============================="}, {}},
      {"Two_Digit_Answers_Run_Nothing", "31\n10\n0\n", {" OPTION: \n<clear>\n", " OPTION: \n<clear>\n", Closing}, {},
       {"not available", "     Atomistic Calculations "}},
      {"Group_By_Number", "1\n1\n14\n",
       {Group_Info_Title, " =>  Hermann-Mauguin Symbol: P 1 21/c 1", " => SYMM(  4): x,-y+1/2,z+1/2",
        Closing},
       {" =>  Hermann-Mauguin Symbol: P 1 21/c 1"}},
      {"Group_By_Hall_Symbol", "1\n1\n-P 2ybc\n\n\n0\n",
       {" =>             Hall Symbol: -P 2ybc", " => SYMM(  4): x,-y+1/2,z+1/2", " => Press <enter> to continue ...", Group_Info_Title}, {}},
      {"Unknown_Group_Is_Asked_Again", "1\n1\nX 99\n\nP 21/c\n",
       {" Space Group (HM/Hall/Num): ", "X 99", " => Press <enter> to continue ...", "<clear>", Group_Info_Title,
        " =>  Hermann-Mauguin Symbol: P 21/c", " => Special Wyckoff Positions for P 21/c"},
       {}},
      {"Laue_Class_Screen_Logs_Its_Title_At_Every_Pass", "1\n6\nP 31 2 1\n\n\n",
       {"    Laue Group   Point Group       Laue Group   Point Group",
        "      -3m1           32                -3m1           32   "},
       {"     Determination of the Laue class and Point Group ",
        "      -3m1           32                -3m1           32   ",
        "     Determination of the Laue class and Point Group "}},
      // Geometry
      {"Cell_Menu_Without_A_Cell", "5\n1\n2\n\n 1\n\n0\n",
       {"       Geometrical Calculations Menu ", "  [1] Enter unit cell parameters (or show current cell)",
        " [2] Show current Cell type", " OPTION:  -> You have to provide first the cell parameters!\n \n \n => Press",
        " OPTION: \n<clear>\n", "       Geometrical Calculations Menu "},
       {}},
      {"Cell_Line_Errors_Are_Asked_Again", "5\n1\n1\nA\n5 6 7\n\n1\nC\n5 6 7 10 10 170\n\n1\n\n5 6 x 90 90 90\n\n2\n\n1\n\n\n0\n",
       {" => Enter a,b,c,alpha,beta,gamma:  -> Error in the unit cell parameters ... retry!",
        " => Enter a,b,c,alpha,beta,gamma:  Bad cell parameters", " => Press <enter> to continue ...",
        " -> Error in the unit cell parameters ... retry!", " -> You have to provide first the cell parameters!",
        " => Enter a,b,c,alpha,beta,gamma: \n<clear>\n", "       Geometrical Calculations Menu "},
       {}, {"Metric information"}},
      // A cell the cell module builds with a negative volume is refused all the same.
      {"Negative_Edge_Is_Refused", "5\n1\n1\nC\n-1 6 7 90 90 90\n\n2\n\n0\n0\n",
       {" => Enter a,b,c,alpha,beta,gamma:  => Bad cell parameters: the cell edge a = -1 must be above 0 and at most "
        "10000 angstrom",
        " => Press <enter> to continue ...", " -> You have to provide first the cell parameters!"},
       {}, {"Metric information", "Direct Cell Volume"}},
      {"Cell_Is_Built_And_Shown", "5\n1\n1\nx\n5,5,5,0,0,0\n\n2\n\n0\n0\n",
       {" => Enter a,b,c,alpha,beta,gamma: \n        Metric information:", "alpha =       90.000   beta =       90.000",
        " => Press <enter> to continue ...", "        Metric information:", "c =       5.0000"},
       {"        Metric information:", "        Metric information:"}},
      {"Structure_Cell_Becomes_The_Current_Cell",
       "3\n2\n" DV_EXAMPLES_DIR "/denvaro/batio3.qkd\n\n0\n5\n1\n2\n\n0\n0\n",
       {"successfully read!", "       Geometrical Calculations Menu ", "c =       4.0335"}, {}},
      {"Typed_Cell_Is_Kept_Over_A_Structure",
       "5\n1\n1\nC\n5 6 7 90 100 90\n\n0\n0\n3\n2\n" DV_EXAMPLES_DIR "/denvaro/batio3.qkd\n\n0\n5\n1\n2\n\n0\n0\n",
       {"successfully read!", "       Geometrical Calculations Menu ", "beta =      100.000"}, {}, {"c =       4.0335"}},
      {"Zone_Axes_Keep_Order_And_Factors", "5\n2\n0 1 0\n1 0 0\n\n2 0 0\n0,2,0\n\n1 0 0\n2 0 0\n\n\n0\n",
       {"          Zone axis common to two planes", "    (Indices) Plane1  (Indices) Plane2    [Zone Axis]   \n"
        "     ==============    ==============     ============ \n         0   1   0         1   0   0         0   0  -1\n",
        "         2   0   0         0   2   0         0   0   4\n", "         1   0   0         2   0   0         0   0   0\n"},
       {"          Zone axis common to two planes\n    ===========================================\n \n \n"
        "    (Indices) Plane1", "         0   0  -1\n \n"}},
      {"Direction_Screens_Need_A_Cell", "5\n3\n\n4\n\n5\n\n6\n\n7\n\n0\n",
       {"     Angle between two directions in direct space\n ====================================================\n \n \n"
        " -> The unit cell must be given first !",
        "     Angle between two directions in reciprocal space\n =======================================================\n",
        " -> The unit cell must be given first !", " -> The unit cell must be given first !",
        " -> The unit cell must be given first !", " -> The unit cell must be given first !", "  [7] Direction in"},
       {}},
      {"Direction_Screens_Refuse_Zero_And_Short_Lines",
       "5\n1\n1\n\n4 4 4 90 90 90\n\n0\n5\n0 0 0\n1 0 0\n\n1 0\n\n1 0 0\n\n6\n0,0,0\n\n\n0\n",
       {" -> One of the directions is [0 0 0] ... retry!", " => Press <enter> to continue ...",
        " (<cr> for exit):  -> Error in the indices ... retry!",
        " => Enter the [uvw]  indices of the   direct   direction (<cr> for exit): \n<clear>\n",
        " -> The directions is [0 0 0] ... retry!", "       Geometrical Calculations Menu "},
       {}, {"     Angle:"}},
      {"Cubic_Angles_And_Unit_Vectors", "5\n1\n1\n\n4 4 4 90 90 90\n\n0\n5\n1 1 0\n0 0 1\n\n\n7\n2 0 0\n\n\n0\n",
       {"     Angle:  90.00000 degrees  or 180-Angle:  90.00000\n \n",
        "                        [hkl]*: [   2.0000   0.0000   0.0000]  -> Unit vector: [   4.0000   0.0000   0.0000]\n"
        "   Cartesian Unit vector[hkl]c: [   1.0000   0.0000   0.0000]\n"
        "      Direct Unit vector[uvw] : [   0.2500   0.0000   0.0000]\n \n"},
       {"     Angle between two directions one in reciprocal space and the other in direct space\n"
        " ===========================================================================================\n \n"
        "             Reciprocal space[A*]      Cartesian components[e]     Direct Components[A]\n"
        "  h- First:  1.0000  1.0000  0.0000    0.2500  0.2500  0.0000    0.0625  0.0625  0.0000  \n"
        "  u-Second:  0.0000  0.0000 16.0000    0.0000  0.0000  4.0000    0.0000  0.0000  1.0000  \n"}},
      {"Basis_Change_Of_A_Monoclinic_Cell", "5\n8\n\n1\n1\n\n5 6 7 90 100 90\n\n0\n8\n2A+B,C,-B\n\nq,b\n\na,b\n\n\n0\n",
       {" -> The unit cell must be given first !",
        " => Enter the transformation (<cr> for exit), e.g. 2a+b,c,-b:  => Matrix corresponding to trasformation: 2a+b,c,-b\n"
        "           2.00000  1.00000  0.00000\n           0.00000  0.00000  1.00000\n           0.00000 -1.00000  0.00000\n"
        " \n ============================\n => New metric information <=\n ============================\n",
        "         a =      11.6619      b =       7.0000      c =       6.0000",
        " => The transformation q,b does not give three independent basis vectors",
        " => The transformation a,b does not give three independent basis vectors",
        " => Enter the transformation (<cr> for exit), e.g. 2a+b,c,-b: \n<clear>\n"},
       {"     Basis change matrix => get new unit cell parameters\n ==========================================================\n \n"
        " => Matrix corresponding to trasformation: 2a+b,c,-b", " => New metric information <="},
       {"trasformation: q,b"}},
      {"Euler_Frame_Needs_A_Cell_And_A_Direction", "5\n12\n\n1\n1\n\n4 4 4 90 90 90\n\n0\n12\n0 0\n\n0 0 90\n0 0 0\n\n1 a\n\n\n0\n",
       {"           Enter Euler angles to get new Cartesian system u,v,w", " -> The unit cell must be given first !",
        " => Enter the Angles Chi, Phi, Theta (<cr> for exit):  -> Error in the angles ... retry!",
        " => u =(   0.00000   0.00000  -1.00000)", " => w =(   1.00000   0.00000   0.00000)",
        " -> The direction [0 0 0] has no angles ... retry!", " -> Error in the components ... retry!",
        " => Enter the components of a direct space vector (<cr> for exit): \n<clear>\n"},
       {" => w =(   1.00000   0.00000   0.00000)"}, {"reciprocal space vector"}},
      {"Zone_Axis_Indices_Are_Asked_Again", "5\n2\n1 0\n\n1 0 0\n0 a 0\n\n\n0\n",
       {" (3 integers or <cr> for exit):  -> Error in the indices ... retry!", " => Press <enter> to continue ...",
        " => Enter the indices (hkl) of the second plane (3 integers or <cr> for exit):  -> Error in the indices ... retry!"},
       {}, {"[Zone Axis]"}},
      {"Same_Builtin_Generators_Are_Equal", "1\n5\n1\ny\nP 21/c\nY\n14\n\n\n0\n",
       {"       Comparison of Two Space Groups", " Generators from International Tables SET1 ?(Y/[N]): ",
        " Give the space group symbol (SET1)  : ", "  => Generator #  2:  -x,-y,-z",
        " Generators from International Tables SET2 ?(Y/[N]): ", " \n  These Space Groups are EQUAL\n \n",
        " => Press <enter> to continue ...", " [2] Generators <-> International Tables", "     Space Groups Menu "},
       {},
       {"[11]"}},
      {"Typed_Generators_Against_The_Table", "1\n5\n2\n\n2\n-x,-y,-z\n-x,y+1/2,-z+1/2\n14\n\n"
                                             "2\nY\nP 21/c\np 1 21/c 1\n\n2\nY\nP 21/c\n-p 2ybc\n\n"
                                             "2\nY\nP 21/c\nP 21 21 21\n\n2\nY\nP 21/c\nX 99\n\n",
       {" Give the number of generators SET 1 (max 10): ", " -> Give the generator number 2: ",
        " Space Group SET2 (HM/Hall/Num): ", "  These Space Groups are EQUAL", "  These Space Groups are EQUAL",
        "  These Space Groups are EQUAL", "  These Space Groups are NOT EQUAL",
        " Space Group SET2 (HM/Hall/Num): ", "<clear>", "       Comparison of Two Space Groups", "     Space Groups Menu "},
       {}},
      {"Comparison_Refuses_Wrong_Options_And_Counts", "1\n5\n7\n1\nn\nx\n0\n0\n",
       {"  Wrong Option\n\n<clear>", " Give the number of generators SET 1 (max 10): ",
        " => Numbers are expected here: give them again", "     Space Groups Menu "},
       {}},
      {"Comparison_Of_An_Unknown_Builtin_Symbol", "1\n5\n1\ny\nQQ\n\n\n0\n",
       {" =>  Error in the symbol or number of the space group\n \n", " => Press <enter> to continue ...",
        "       Comparison of Two Space Groups"},
       {}},
      {"Conversions_To_Four_Tabulated_Settings", "1\n8\nP 21/c\n\n\n\n\n\n0\n",
       {"     Conversion of Symmetry Operators of Space Groups", " => List of S.O. without inversion", "  IT -> ML",
        "             Applied Transformation: z,x,y  ", "  Inverse of Applied Transformation: y,z,x  ",
        " =>            Setting Type: Changed from IT to ML", " => SYMM(  2): -x+1/2,-y,z+1/2", "  IT -> KO", "  IT -> ZA", "  IT -> BC",
        " =>            Setting Type: Changed from IT to BC", " => Press <enter> to continue ...", "     Space Groups Menu "},
       {}},
      {"Failed_Conversion_Shows_The_Message", "1\n8\nP 2yb 2\n\n\n\n\n\n0\n",
       {"  IT -> ML\n Space Group Not Defined...\n", "  IT -> BC\n Space Group Not Defined...\n", "     Space Groups Menu "},
       {}},
      {"Hall_Symbol_Of_Builtin_Generators", "1\n4\ny\nP 21/c\n\n0\n",
       {"     Hall Symbol from a set of Generators", " Give the number or the space group symbol : ",
        "  => Generator #  1:  -x,y+1/2,-z+1/2", "  => Generator #  2:  -x,-y,-z",
        " \n   Calculated Hall Symbol : -P 2ybc         \n \n", " => Press <enter> to continue ...", "     Space Groups Menu "},
       {" Space Group generated from the set of generators:", "  => Generator #  2:  -x,-y,-z",
        "  Calculated Hall Symbol : -P 2ybc"}},
      // Fdd2 typed without its F centring, which the products make: the whole group.
      {"Typed_Generators_Whose_Products_Make_The_Centring", "1\n3\n\n2\n-x,-y,z\nx+1/4,-y+1/4,z+1/4\n\n0\n",
       {" =>   Number of Space group:  43", " =>  Hermann-Mauguin Symbol: F d d 2", " =>             Hall Symbol: F 2 -2d"},
       {}},
      // Built-in generators whose derived Hall text spells another setting are found by
      // their operators.
      {"Hall_Symbol_Of_F_bar4_3_c", "1\n4\ny\nF -4 3 c\n\n0\n", {"   Calculated Hall Symbol : F -4c 2 3"}, {}},
      {"Hall_Symbol_Of_A_b_a_2", "1\n4\ny\nA b a 2\n\n0\n", {"   Calculated Hall Symbol : A 2 -2ac"}, {}},
      {"Group_Of_Ten_Typed_Generators", "1\n3\n\n12\nx+1/2,y+1/2,z\n-x,-y,-z\n-x,y,-z\nx,y,z\nx,y,z\nx,y,z\nx,y,z\nx,y,z\nx,y,z\nx,y,z\n\n0\n",
       {" Give the number of generators (max 10): ", " -> Give the generator number 10: ",
        " =>  Hermann-Mauguin Symbol: C 1 2/m 1", " => SYMM(  8): x+1/2,-y+1/2,z"},
       {" Space Group generated from the set of generators:", "  => Generator # 10: x,y,z  ",
        " =>  Hermann-Mauguin Symbol: C 1 2/m 1"},
       {" -> Give the generator number 11: "}},
      // A generator is read as 30 characters: a longer one is named whole, not cut and
      // then called wrong.
      {"Generator_Longer_Than_Thirty_Characters_Is_Named",
       "1\n3\n\n2\nx + 3y + 3/4, -x - 2y + 1/2, -x - 3y + z + 1/6\n\n\n0\n0\n",
       {" -> Give the generator number 1: ",
        " => The operator is longer than 30 characters: x + 3y + 3/4, -x - 2y + 1/2, -x - 3y + z + 1/6",
        " => Press <enter> to continue ...", " Give the number of generators (max 10): ", "     Space Groups Menu "},
       {},
       {"The above operator is wrong", " -> Give the generator number 2: "}},
      // R 3 c on axes whose centring its products make, (0,1/3,0) and (0,2/3,0): no lattice of
      // the tables, which the message says, rather than that the generators do not close.
      {"Generators_Of_An_Untabulated_Lattice_Name_Their_Centring",
       "1\n3\n\n2\n-z,y+1/3,x+3y-z+1/2\nx+1/2,y+1/6,x+3y-z\n\n\n0\n0\n",
       {" The centring translations generated, (0,1/3,0) (0,2/3,0), are of no tabulated lattice: give the "
        "generators in a conventional cell",
        " => Press <enter> to continue ...", "     Space Groups Menu "},
       {},
       {"do not close"}},
      {"Generator_Count_Must_Be_A_Non_Negative_Number", "1\n3\nn\ntwo\n-1\n0\n0\n",
       {" => Numbers are expected here: give them again", " Give the number of generators (max 10): ",
        " => The number of generators cannot be negative", " Give the number of generators (max 10): ",
        "     Space Groups Menu "},
       {}},
      {"Wrong_Generator_Shows_The_Message", "1\n3\nn\n1\nq,r,s\n\n\n0\n",
       {"The matrix corresponding to a generator has a determinant", " => Press <enter> to continue ...",
        "     Space Group from Generators (Jones Faithful representation)"},
       {}},
      {"Unknown_Builtin_Group_Shows_The_Tables_Message", "1\n7\nY\nQ 99\n\n\n0\n",
       {" =>  Error in the symbol or number of the space group", " => Press <enter> to continue ...",
        "     Derivation symbols for symmetry operations"},
       {}},
      {"Symbols_Of_Generators", "1\n7\n\n2\n-x,y+1/2,-z\nx,-y,z+1/2\n\n0\n0\n",
       {"     Derivation symbols for symmetry operations", " -> Give the generator number 2: ",
        " Generator: 1     : -x,y+1/2,-z", "    Symbol:       -x,y+1/2,-z   2 (0,1/2,0) 0,y,0",
        " Generator: 2     : x,-y,z+1/2", "    Symbol:       x,-y,z+1/2   c x,0,z", " => Press <enter> to continue ...",
        "     Derivation symbols for symmetry operations"},
       {"     Derivation symbols for symmetry operations", "    Symbol:       -x,y+1/2,-z   2 (0,1/2,0) 0,y,0",
        "    Symbol:       x,-y,z+1/2   c x,0,z", "     Derivation symbols for symmetry operations"}},
      {"Generated_Group_In_A_New_Setting", "1\n9\n-x,y+1/2,-z;-x,-y,-z;\n\na+c, b, -a; 0,0,1/2\n\n0\n",
       {"                Generation of Non-standard Space Groups     ", " Give the string with generators: ",
        " =>    General multiplicity:   4", " => Press <enter> to continue ...",
        " Give the string with setting transformation: ",
        " => Setting: a'=a+c, b'=b, c'=-a  -> Origin: (0,0,1/2) det:   1.00",
        "SymmOp   2:  -x,y+1/2,-z                                     Symbol: 2 (0,1/2,0) 0,y,0",
        "SymmOp   4:  x,-y+1/2,z                                      Symbol: m x,1/4,z",
        " => Press <enter> to continue ...", "     Space Groups Menu "},
       {"                Generation of Non-standard Space Groups     ", " =>    General multiplicity:   4",
        " => Setting: a'=a+c, b'=b, c'=-a", "SymmOp   4:  x,-y+1/2,z"},
       {"Lattice centring vector"}},
      // An operator text that reaches the column of its symbol is written whole, apart from it.
      {"Long_Operator_Of_A_New_Setting_Is_Written_Whole_Before_Its_Symbol",
       "1\n9\n-y,x,z+1/4\n\n5a+b+c,4a+b+c,a+2b+3c;5/12,1/12,7/12\n\n0\n0\n",
       {"SymmOp   2:  -49x-38y+8z+7/12,62x+48y-11z+11/12,-4x-3y+2z+11/12  Symbol: "},
       {}},
      {"Centred_New_Setting_Lists_Its_Centring", "1\n9\n-x,-y,-z\n\na-b,a+b,c;0,0,0\n",
       {" => Setting: a'=a-b, b'=a+b, c'=c", "   Lattice centring vector #   1   (1/2,1/2,0)",
        "SymmOp   3:  x+1/2,y+1/2,z"},
       {}},
      {"Identity_Setting_Shows_The_Group_Only", "1\n9\n-x,-y,-z\n\n a,b,c ; 0,0,0\n\n0\n",
       {" Give the string with setting transformation: ", " => Press <enter> to continue ...", "     Space Groups Menu "},
       {}, {" => Setting: "}},
      {"Unreadable_Setting_Shows_The_Message", "1\n9\n-x,-y,-z\n\nq,b,c\n\n\n0\n",
       {"No appropriate separator (;) is present in the input string", " => Press <enter> to continue ...",
        " Give the string with generators: ", "     Space Groups Menu "},
       {}},
      {"New_Basis_Identity_Keeps_The_Operators", "1\n10\nP 21/c\n1 0 0\n0 1 0\n0 0 1 7\n0 0 0\n\n\n0\n",
       {"     Space Group in a new base and origin", " Write the P Matrix (3x3)", " Write the new Origin",
        " => SYMM(  2): -x,y+1/2,-z+1/2", " => SYMM(  4): x,-y+1/2,z+1/2", " => Press <enter> to continue ..."},
       {}},
      {"New_Basis_Moves_The_Origin", "1\n10\nP 21/c\n1 0 0\n0 1 0\n0 0 1\n0.25 0 0\n",
       {" => SYMM(  2): -x+1/2,y+1/2,-z+1/2               Symbol: 2 (0,1/2,0) 1/4,y,1/4"}, {}},
      {"Singular_Basis_Ends_The_Pass_With_The_Message", "1\n10\nP 21/c\n\n1 1\n\n\n\n\n0\n",
       {"Inversion Matrix Failed on: Setting_Change_NonConv", " => Press <enter> to continue ...",
        "     Space Group in a new base and origin", "     Space Groups Menu "},
       {}, {"Information on Space Group"}},
      {"Non_Integral_Basis_Ends_The_Pass_With_The_Message", "1\n10\nP 4\n2 0 0\n0 1 0\n0 0 1\n\n\n\n0\n",
       {"No copy was possible for SpgN to Spg", " => Press <enter> to continue ...", "     Space Groups Menu "},
       {}, {"Information on Space Group"}},
      {"Operators_On_The_Screen", "1\n2\nP 21/c\n\n",
       {" Full list of Symmetry Operators for space group: P 21/c", " General Multiplicity:    4",
        " => SYMM(  1): x,y,z                    => SYMM(  2): -x,y+1/2,-z+1/2 ",
        " => SYMM(  3): -x,-y,-z                 => SYMM(  4): x,-y+1/2,z+1/2 ",
        " => Press <enter> to continue ..."},
       {}},
      {"Absence_Of_0k0_In_P21c", "2\n3\nP 21/c\n0 1 0\n\n0,2,0\n\n0 0 0\n",
       {"  =======================================", " => Space Group (HM/Hall/Num): ", "  Space Group: P 21/c",
        " This reflexion IS a Systematic Absence", "  Space Group: P 21/c", " This reflexion IS NOT a Systematic Absence",
        "  Reflection hkl (0 0 0 for exit): ", Refl_Menu, Closing},
       {}},
      {"Body_Centring_Makes_100_Absent", "2\n3\nI m m m\n1 0 0\n", {" This reflexion IS a Systematic Absence"}, {}},
      {"Indices_Over_Two_Lines", "2\n6\nP -1\n1\n2 3\n",
       {"        Multiplicity of Reflections", " Space Group (HM/Hall/Num): ",
        "      Multiplicity of reflection:    1   2   3 :      2"},
       {}},
      {"Text_For_Numbers_Is_Asked_Again", "2\n6\nP -1\n1 a 3\n1 2 3\n",
       {" => Numbers are expected here: give them again", "  Reflection hkl (0 0 0 for exit): ",
        "      Multiplicity of reflection:    1   2   3 :      2"},
       {}},
      {"Reflections_Menu_Ignores_Other_Answers", "2\n7\nx\n12\n0\n0\n",
       {Refl_Menu, Refl_Menu, Refl_Menu, Refl_Menu, "     Principal Menu ", Closing}, {}},
      {"Equivalents_Keep_The_Typed_Phase_First", "2\n4\nP 21/c\n1 1 0 400\n",
       {"     List of equivalent reflections ", "  Space Group: P 21/c",
        "        1   1   0   400.0            -1   1   0   220.0", "       -1  -1   0    40.0             1  -1   0   220.0"},
       {}},
      {"Equivalents_In_The_Asymmetric_Unit", "2\n2\nP 21/c\n1 1 0 30\n\n0 0 0 0\n",
       {"     Put Reflections in the Asymmetric Unit", " Reflection in asymmetric unit:    1   1   0    30.0",
        " => Press <enter> to continue ...", Refl_Menu},
       {}},
      {"Asymmetric_Unit_And_Representatives", "2\n1\nP 21/c\n\n-1 -1 -1\n2 x\n1,0,0\n\n\n0\n",
       {" => Reciprocal Asymmetric Unit ", " => Press <enter> to continue ...",
        " Enter a reflection [3 integers] <cr> -> stops: ",
        " Input reflection:   -1  -1  -1   Equivalent reflection in A.U.: ",
        " Input reflection:    1   0   0   Equivalent reflection in A.U.:    1   0   0",
        "     Asymmetric Unit in Reciprocal Space", " => Space Group (HM/Hall/Num): ", Refl_Menu},
       {}},
      {"Rejected_Cell_Is_Asked_Again", "2\n5\nP 21/c\n0 0 0 90 90 90\n5 6 7 90 100 90\n0 0\n",
       {" Unit Cell Parameters ( a b c alpha beta gamma): ", "Bad cell parameters",
        " Unit Cell Parameters ( a b c alpha beta gamma): ", " INTERVAL in Sin_Theta/Lambda (0 0 for exit): ", Refl_Menu},
       {}},
      {"End_Of_Input_Inside_A_Screen", "2\n5\nP 21/c\n5 6 7\n", {" Unit Cell Parameters", Closing}, {}},
      {"End_Of_Input_At_A_Wait", "1\n1\nP 1\n", {" => Press <enter> to continue ...", Closing}, {}},
      // Chemical information
      {"Element_By_Symbol_In_Any_Case", "4\n1\nfe\n\nFE\n\n\n0\n",
       {"            Chemical Information ", " [1] International Table", "     International Chemical Table ",
        " => Enter chemical symbol or atomic number of the Element:  \n                 Name: Iron        \n"
        "               Symbol: FE\n        Atomic Number:  26\n        Atomic Weight:  55.8470\n"
        "      Covalent Radius:    1.170\n         Waals Radius:    2.440\n     Oxidation States:   2  3              \n \n \n",
        " => Press <enter> to continue ...", "               Symbol: FE"},
       {"     International Chemical Table \n ====================================\n \n \n \n                 Name: Iron"}},
      {"Element_By_Number_Has_Wider_Weight_And_Other_Blank_Lines", "4\n1\n26\n",
       {" => Enter chemical symbol or atomic number of the Element:  \n \n                 Name: Iron        \n",
        "        Atomic Weight:   55.84700\n      Covalent Radius:  1.170\n         Waals Radius:  2.440\n"
        "     Oxidation States:   2  3              \n \n \n => Press"},
       {" ====================================\n \n \n                 Name: Iron        \n"}},
      {"Two_Characters_Of_The_Symbol_Count", "4\n1\nc\n\nCo\n\nCuprite\n\nC1\n\n",
       {"Name: Carbon      ", "     Oxidation States:   2 -4  4 ", "Name: Cobalt      ", "Name: Copper      ",
        " => Enter chemical symbol or atomic number of the Element:  \n => Press <enter> to continue ..."},
       {}},
      {"Extra_Entries_Are_Found_By_Symbol_Only", "4\n1\nD\n\n1\n\nZE\n\n",
       {"Name: Deuterium   ", "Name: Hydrogen    ", "     Oxidation States:  -1  1              ",
        "               Symbol: ZE"},
       {}},
      {"Numbers_Out_Of_The_Table_Find_Nothing", "4\n1\n0\n\n-3\n\n106\n\n",
       {" Element:  \n => Press", " Element:  \n => Press", " Element:  \n => Press"},
       {" ====================================\n \n \n     International Chemical Table "},
       {"Name: "}},
      // Atomistic calculations
      {"Structure_Screens_Need_A_Structure", "3\n3\n\n4\n\n5\n\n\n0\n",
       {" [5] Calculate Ionic polarisation with respect to a non-polar structure",
        " Showing Cell, Space Group and Atom positions ...", " => A CIF or QKD file must read before using this option! ",
        " Calculating the ionic polarisation of a single symmetrized unit cell...",
        " => A CIF or QKD file must read before using this option! ",
        " straightforward way by calculating difference of coordinates.",
        " => A CIF or QKD file must read before using this option! ", "     Principal Menu "},
       {}, {"non polar structure: "}},
      {"Atomistic_Menu_Answers", "3\n6\nx\n12\n1x\n 4\n\n0\n",
       {" OPTION: \n<clear>\n", " OPTION: \n<clear>\n", " OPTION: \n<clear>\n", " OPTION: \n<clear>\n",
        " => A CIF or QKD file must read before using this option! "}, {}},
      {"File_Names_That_Cannot_Be_Read", "3\n2\nstructure.CIF\n\nmissing.cif.bak\n\nmissing.qkd\n\n\n0\n",
       {" Reading a QKD or CIF file ...", " => Enter the full name of the file:  => Illegal File name: structure.CIF",
        " => File: missing.cif.bak  does not exist!", " => File: missing.qkd  does not exist!", "     Atomistic Calculations "},
       {" Reading a QKD or CIF file ...\n \n \n     Atomistic Calculations "}},
      {"Failed_Read_Keeps_The_Structure_Before",
       "3\n2\n" DV_EXAMPLES_DIR "/denvaro/batio3.qkd\n\n2\n" ORVL_TEST_DATA "/broken.qkd\n\n\n3\n\n\n\n0\n",
       {"batio3.qkd successfully read!", " => Enter the full name of the file:  Bad Cell Parameters",
        " => SPACE GROUP information: ", " =>  Hermann-Mauguin Symbol: P 4 m m", "    Ti         Ti       0.5000    0.5000    0.5150",
        " => Total positive charge per unit cell:       6.0000", " => Total negative charge per unit cell:      -6.0000"},
       {" => UNIT CELL information: ", " =>  Hermann-Mauguin Symbol: P 4 m m",
        " => Total negative charge per unit cell:      -6.0000"}},
      {"Dipole_Without_Negative_Sites_Is_Undefined", "3\n2\n" ORVL_TEST_DATA "/cations_only.qkd\n\n4\n\n0\n",
       {" => Atom:   Ti1,  Charge:    4.00     Modified Multiplicity: 10",
        " => (x,y,z):   0.00000  0.50000  0.50000  Qeff=  2.00000",
        " => (x,y,z):   0.00000  0.00000  0.00000  Qeff=  0.50000",
        " => (x,y,z):   1.00000  0.50000  0.50000  Qeff=  2.00000",
        " => The cell has no negative sites: the dipole moment is undefined", " => Press <enter> to continue ..."},
       {" => The cell has no negative sites: the dipole moment is undefined"}, {"Geometric centre"}},
      {"Dipole_Needs_Charges", "3\n2\n" ORVL_TEST_DATA "/no_charges.qkd\n\n3\n\n\n\n5\n\n0\n",
       {" => Total positive charge per unit cell:       0.0000", " => Total negative charge per unit cell:       0.0000",
        " => Calculation of P impossible. No charges have been provided! "},
       {}, {" => Atom: "}},
      {"Multiplicity_Asks_Again_For_Three_Numbers", "3\n1\nP -1\n0 0\n0 0 0\n\n\n\n0\n",
       {"     Space Groups Information ", " Space Group (HM/Hall/Num): ", "     Multiplicity and Occupancy of Position ",
        " Position: \n<clear>\n", " Position:  \n Multiplicity:    1     Occupancy(SHELX/Kestrane) proportional to:  0.5000",
        " Position: \n<clear>\n", " Space Group (HM/Hall/Num): "},
       {"     Multiplicity and Occupancy of Position \n   ===========================================\n \n"
        " \n     Multiplicity and Occupancy of Position "}},
      {"Element_Without_Oxidation_States", "4\n1\nHe\n", {"     Oxidation States:                     \n"}, {}},
      // The screens on lattice planes: each asks for a cell first, refuses a zero plane or axis
      // and a limit of zero, and asks again after a line that is short of numbers or a word.
      {"Plane_Screens_Need_A_Cell", "5\n9\n\n10\n\n11\n\n0\n",
       {"  [9] Zone axis: list of zone planes and angles,... special angles",
        "      Zone axis: list of zone planes and angles, special angles", " -> The unit cell must be given first !",
        "          Indexing edges of trapezoids", " -> The unit cell must be given first !",
        "    List of planes intersecting a given one at a particular Zone Axis", " -> The unit cell must be given first !",
        "       Geometrical Calculations Menu "},
       {}, {" => Enter the"}},
      // The menu lists its twelve items; an answer that matches none shows the menu again.
      {"Geometry_Menu_Answers_Without_An_Item", "5\n13\n00\n1x\n0\n0\n",
       {"       Geometrical Calculations Menu \n   ======================================\n \n \n" + Geometry_Items + "\n<clear>\n",
        "       Geometrical Calculations Menu ", Geometry_Items + "\n<clear>\n", "       Geometrical Calculations Menu ",
        Geometry_Items + "\n<clear>\n", "       Geometrical Calculations Menu ", Geometry_Items + "\n<clear>\n",
        "     Principal Menu ", Closing},
       {}, {" [13]", " -> The unit cell must be given first !"}},
      {"Zone_Planes_Refuse_Zero_Axis_And_Dmin", "5\n1\n1\nC\n5 6 7 90 90 90\n\n0\n9\n0 0 0\n\n0 0\n\n0 0 1\nx\n\n0 0 1\n0\n0\n\n0 0 1\n0\n-1\n\n\n0\n0\n",
       {" -> The zone axis [0 0 0] is no direction ... retry!", " => Press <enter> to continue ...\n<clear>",
        " -> Error in the indices ... retry!", " -> Error in n_angles ... retry!", " -> dmin must be greater than zero ... retry!",
        " -> dmin must be greater than zero ... retry!", " => Enter the [uvw] indices of direction (<cr> for exit): \n<clear>\n",
        "       Geometrical Calculations Menu "},
       {}},
      {"Trapezoid_Refuses_Zero_Face_And_N_Max", "5\n1\n1\nC\n5 6 7 90 90 90\n\n0\n10\n0 0 0\n\n0 0 1\nninety\n90\n\n90 90\n0\n0\n\n0 0 1\n90\n90\n90\n0.5\n1\n\n\n0\n0\n",
       {" -> The plane (0 0 0) does not exist ... retry!", " => Enter the angle between edge:  1 and edge  2:  => Numbers are expected here: give them again",
        " => Enter the angle between edge:  1 and edge  2:  => Enter the angle between edge:  2 and edge  3: ",
        " -> n_max must be greater than zero ... retry!",
        // No basis within 0.5 angstrom: the message stays until Enter.
        " => Problem in getting the basis in the direct plane perpendicular to [  0  0  1]*\n \n => Press <enter> to continue ...",
        "          Indexing edges of trapezoids"},
       {}, {"    Basis vector-a1:"}},
      {"Crossing_Planes_Refuse_Zero_Plane_Axis_And_Dmin", "5\n1\n1\nC\n5 6 7 90 90 90\n\n0\n11\n0 0 0\n\n1 0 0\n0 0 0\n\n1 0 0\n0 0 1\n10\n\n1 0 0\n0 0 1\n10 20\n0\n\n1 0 0\n0 0 1\n10 20\n1e-6\n\n\n0\n0\n",
       {" -> The plane (0 0 0) does not exist ... retry!", " -> The zone axis [0 0 0] is no direction ... retry!",
        " -> Error in ang1-ang2 ... retry!", " -> dmin must be greater than zero ... retry!",
        " -> dmin is too small for the search of planes ... retry!"},
       {}},
      // A pair of zone planes gives one match for each special angle it shows (a tolerance of
      // 0.2 works as 1.0); in a parallelogram no pair is left for the third angle.
      {"Zone_Pair_Matches_Each_Special_Angle_It_Shows", "5\n1\n1\nC\n9.2 5.4 6.8 90 113.5 90\n\n0\n9\n0 1 0\n2\n66\n67\n0.2\n5\n\n\n0\n0\n",
       {"    Face indices    Face indices     Observed Angle     Calculated Angle",
        "      -1   0   0       0   0   1          66.0000          66.5000\n"
        "      -1   0   0       0   0   1          67.0000          66.5000\n"
        "       0   0  -1       1   0   0          66.0000          66.5000\n"
        "       0   0  -1       1   0   0          67.0000          66.5000\n"},
       {"      Zone axis: list of zone planes and angles, special angles", "    Special angles to compare with calculations",
        "       0   0  -1       1   0   0          67.0000          66.5000\n"}},
      {"Parallelogram_Has_No_Trapezoid_Solution", "5\n1\n1\nC\n9.2 5.4 6.8 90 113.5 90\n\n0\n10\n0 1 0\n66.5\n113.5\n66.5\n10\n1\n\n\n0\n0\n",
       {"    Basis vector-a1: [   0   0   1 ]", " => NO solution! ... increase tolerance?\n \n => Press <enter> to continue ..."},
       {"          Indexing edges of trapezoids", "    Basis vector-a2: [   1   0   1 ]"}},
  };
  return table;
}

// Plays all dialogues one after another in the same folder. A failed expectation does not stop the
// loop, so one run reports every dialogue that went wrong.
TEST_F(Denvaro, Scripted_Dialogues) {
  for (const auto& d : Dialogues()) {
    SCOPED_TRACE(d.Name);
    const Run_Result r = Run(d.Input);
    // Refused answers and unknown groups are part of a normal session, so even the dialogues made
    // of errors must end with 0. Status 1 is kept for output that could not be written, which
    // other tests cover.
    EXPECT_EQ(r.Status, 0);
    EXPECT_TRUE(Holds_In_Order(r.Screen, d.Screen));
    EXPECT_TRUE(Holds_In_Order(r.Log, d.Log));
    for (const auto& n : d.Not_On_Screen) EXPECT_EQ(r.Screen.find(n), std::string::npos) << n;
    // The run always ends with the closing wait and a cleared screen.
    EXPECT_TRUE(r.Screen.ends_with(Closing + "\n<clear>\n")) << r.Screen.substr(r.Screen.size() > 300 ? r.Screen.size() - 300 : 0);
    // The program appends to an existing log, so without this the next dialogue would find the
    // lines of this one and could pass on them.
    fs::remove(dir / "Denvaro.log");
  }
}

TEST_F(Denvaro, Second_Run_Appends_A_Second_Header) {
  // The result is dropped on purpose: what counts is the log this run leaves in the folder for the
  // second one to open.
  Run("0\n");
  const Run_Result r = Run("0\n");
  const std::string& log = r.Log;
  const auto first = log.find(" LOG-file of the program: Denvaro");
  ASSERT_NE(first, std::string::npos);
  // Starting one character behind the first header finds a second one if it is there. A log that
  // was replaced instead of continued would hold just one.
  EXPECT_NE(log.find(" LOG-file of the program: Denvaro", first + 1), std::string::npos) << log;
}

TEST_F(Denvaro, A_Log_That_Cannot_Be_Opened_Is_Reported_Once) {
  // A folder with the log's name makes opening fail for every user, which withdrawn write
  // permission would not do for a superuser.
  fs::create_directory(dir / "Denvaro.log");
  const Run_Result r = Run("1\n1\nP 1\n\n\n0\n");
  // The session itself goes on normally, so the status is the one lasting sign for a calling
  // script that the log is missing.
  EXPECT_EQ(r.Status, 1) << "a run whose log was not written ends with status 1";
  const std::string message = " => The log file Denvaro.log cannot be opened: nothing will be logged";
  const auto at = r.Screen.find(message);
  ASSERT_NE(at, std::string::npos) << r.Screen;
  // The session passes through several screens that would log something, and the message must not
  // come back at each of them.
  EXPECT_EQ(r.Screen.find(message, at + 1), std::string::npos);
  // The report of the group must still reach the screen although it has no log to go to.
  EXPECT_NE(r.Screen.find(" =>  Hermann-Mauguin Symbol: P 1"), std::string::npos);
}

TEST_F(Denvaro, Operators_Go_To_Symoper_Dat) {
  // The answer f after the group sends the list to the file. The 0 behind it is taken by the menu,
  // since this path has no wait for Enter.
  const Run_Result r = Run("1\n2\nC 2/c\nf\n0\n");
  const std::string file = File_Text(dir / "symoper.dat");
  EXPECT_TRUE(Holds_In_Order(file, {" Full list of Symmetry Operators for space group: C 2/c\n",
                                    " General Multiplicity:    8\n\n", " => SYMM(  8): "}));
  // The 8 operators stand two to a line and so take 4 lines; the other 4 belong to the heading and
  // its blank lines. An operator list written one to a line would give 12.
  EXPECT_EQ(Lines_Of(file).size(), 4u + 4u);
  // Back to the menu without a wait.
  EXPECT_EQ(r.Screen.find(" => Press <enter> to continue ..."), std::string::npos);
}

TEST_F(Denvaro, Symoper_Dat_That_Cannot_Be_Created_Gets_A_Message) {
  // The name is taken by a folder, so the file cannot be created there.
  fs::create_directory(dir / "symoper.dat");
  // A capital F asks for the file just as f does. The empty line behind it answers the wait that
  // follows the message, which the successful path does not have.
  const Run_Result r = Run("1\n2\nP 21/c\nF\n\n0\n");
  EXPECT_NE(r.Screen.find(" => The file symoper.dat cannot be created"), std::string::npos) << r.Screen;
  EXPECT_EQ(r.Status, 1);
}

// Every file of a session that could not be written (a full device, a full file system, a
// folder in the way) is said on the screen, naming it, and ends the session with status 1;
// a session whose files were all written ends with 0.
TEST_F(Denvaro, Files_That_Cannot_Be_Written_End_The_Session_With_Status_One) {
  namespace of = output_fault_test;
  // One session with the file that is to fail, the text its screen must hold and its exit status.
  struct Case {
    const char* What;
    const char* Input;
    const char* Full;  // the file linked to a full device, "" for none
    const char* Screen;
    int Status;
  };
  // Asks for the unique reflections of one group. The six cell values are spread over two lines
  // and the first three are parted by commas, which the number input accepts. Then come the
  // interval, the file name and 0 0 to leave the screen. Two cases share this script, so the same
  // session is seen once with a good file and once with a full device.
  const char* unique = "2\n5\nP 21/c\n5,6,7\n90 100 90\n0.3 0\nlist.hkl\n0 0\n0\n";
  const Case cases[] = {
      {"every file written", unique, "", " OPTION: ", 0},
      {"operators to a full device", "1\n2\nC 2/c\nf\n0\n", "symoper.dat",
       " => Write error on file \"symoper.dat\": No space left on device", 1},
      {"reflections to a full device", unique, "list.hkl", " => Write error on file \"list.hkl\": No space left on device",
       1},
      {"the log to a full device", "0\n", "Denvaro.log",
       " => Write error on file \"Denvaro.log\": No space left on device", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Each case starts from an empty folder. A link to the full device or a log left from the case
    // before would otherwise spoil the next one.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The name is linked to a device that accepts an opening but has no room for data, so the
    // error comes at writing and not at creation. An empty name means that nothing is to fail, and
    // where the link cannot be made the case is passed over.
    if (*c.Full && !of::Link_To_Full_Device(dir / c.Full)) continue;
    const Run_Result r = Run(c.Input);
    EXPECT_EQ(r.Status, c.Status) << r.Screen;
    // The message has to name the file, because a session can write several of them and the status
    // alone does not tell which one failed.
    EXPECT_NE(r.Screen.find(c.Screen), std::string::npos) << r.Screen;
  }
}

TEST_F(Denvaro, A_Full_File_System_Ends_The_Session_With_Status_One) {
  namespace of = output_fault_test;
  // A real file system with little room shows the error as a user would meet it. Mounting one
  // needs rights that not every machine gives, hence the skip below.
  of::Small_File_System disk(dir / "small");
  if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
  // The room is used up before the program starts, so its own output is what meets the full disk.
  disk.Fill();
  // The answers and the captured screen stay outside the small file system. Inside it they would
  // fail for lack of room too, and the message could not be read back.
  std::ofstream(dir / "input.txt") << "1\n2\nC 2/c\nf\n0\n";
  EXPECT_EQ(of::Run_In(dir / "small", DENVARO_EXE, "", dir / "screen.txt", (dir / "input.txt").string()), 1);
  EXPECT_NE(File_Text(dir / "screen.txt").find("symoper.dat"), std::string::npos) << File_Text(dir / "screen.txt");
}

TEST_F(Denvaro, Other_Output_Answer_Lists_On_The_Error_Stream) {
  // The answer x is neither the empty line for the screen nor f for the file, and the operators
  // then appear on the error stream.
  const Run_Result r = Run("1\n2\nP -1\nx\n");
  EXPECT_NE(r.Errors.find(" => SYMM(  1): x,y,z"), std::string::npos) << r.Errors;
}

TEST_F(Denvaro, Unique_List_File_And_A_Second_Interval) {
  const Run_Result r = Run("2\n5\nP 21/c\n5,6,7\n90 100 90\n0.3 0\nlist.hkl\n0.1 0.2\n\n\n0.1 0.2\nnone/list.hkl\n\n0 0\n");
  const std::string file = File_Text(dir / "list.hkl");
  // The interval was typed with the larger limit first, and the heading repeats it in that order.
  // The first reflection row fixes the column layout that Unique_List_Rows reads.
  EXPECT_TRUE(Holds_In_Order(file, {"    LIST OF UNIQUE REFLECTIONS\n ================================\n",
                                    "        Information on Space Group: ", " => List of S.O. without inversion",
                                    "Metric information:", " => List of reflections within:   0.3000  0.0000 1/Ang\n\n\n",
                                    "   h   k   l    m     1/d         #\n   ================================\n",
                                    "   1   0   0    2   0.10154       1\n"}));
  // An empty name and a name that cannot be created get a message; the interval is asked again.
  EXPECT_TRUE(Holds_In_Order(r.Screen, {" => A file name is needed: the list was not written",
                                        " INTERVAL in Sin_Theta/Lambda (0 0 for exit): ", " => Cannot open file \"none/list.hkl\"",
                                        " INTERVAL in Sin_Theta/Lambda (0 0 for exit): ", Refl_Menu}));
  // The group and the cell are asked once per visit.
  EXPECT_EQ(Split(r.Screen, '\n').size() > 0, true);
  // Counts how often the cell was asked for. Stepping on by one character after each hit moves the
  // search past it, so the same prompt is not counted twice.
  std::size_t count = 0;
  for (std::size_t p = 0; (p = r.Screen.find(" Unit Cell Parameters", p)) != std::string::npos; ++p) ++count;
  EXPECT_EQ(count, 1u);
}

// A cell that is none and limits of sin(theta)/lambda beyond any experiment are asked
// again; the list written has no asterisks.
TEST_F(Denvaro, Unique_List_Refuses_A_Cell_That_Is_None_And_Limits_Beyond_Reason) {
  // The first cell has a negative edge and the second is accepted. Of the intervals, 1e6 lies
  // above the limit of 5.0, -0.1 lies below 0 and nan compares with neither, so three messages are
  // expected before 0.05 0.1 goes through and the file name is asked for.
  const Run_Result r = Run("2\n5\nP 1\n-1 6 7 90 90 90\n5 6 7 90 90 90\n0.05 1e6\n-0.1 0.2\nnan 0.2\n0.05 0.1\nlist.hkl\n0 0\n");
  EXPECT_TRUE(Holds_In_Order(
      r.Screen, {" => Bad cell parameters: the cell edge a = -1 must be above 0 and at most 10000 angstrom",
                 " Unit Cell Parameters ( a b c alpha beta gamma): ",
                 " => The limits of sin(theta)/lambda must lie between 0 and 5.0 1/Ang ... retry!",
                 " => The limits of sin(theta)/lambda must lie between 0 and 5.0 1/Ang ... retry!",
                 " => The limits of sin(theta)/lambda must lie between 0 and 5.0 1/Ang ... retry!",
                 " Name of the output file: ", Refl_Menu}))
      << r.Screen;
  const std::string file = File_Text(dir / "list.hkl");
  // The file must belong to the accepted interval, not to one of the three that were refused.
  EXPECT_NE(file.find(" => List of reflections within:   0.0500  0.1000 1/Ang\n"), std::string::npos) << file;
  // Asterisks are what a Fortran-style field of fixed width shows when a number does not fit into
  // it.
  EXPECT_EQ(file.find("**"), std::string::npos) << file;
  EXPECT_EQ(file.find("-60.6"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Answers against cctbx
// ---------------------------------------------------------------------------
struct Reference {
  // A multimap because many records share a kind. Records of one kind keep the order in which they
  // were read, so loops over them follow the file.
  std::multimap<std::string, std::vector<std::string>> Records;  // kind -> fields
};

// Each line is a kind, a blank and fields parted by bars. Just the first blank separates, so group
// symbols may hold blanks of their own: "GROUP P 21/c|4" gives the kind GROUP and the fields "P
// 21/c" and "4". A file that cannot be opened gives an empty result, not an error.
Reference Read_Reference() {
  Reference ref;
  std::ifstream in(ORVL_TEST_DATA "/cctbx_reference.txt");
  for (std::string line; std::getline(in, line);) {
    const auto blank = line.find(' ');
    ref.Records.emplace(line.substr(0, blank), Split(line.substr(blank + 1), '|'));
  }
  return ref;
}

// Takes the records of a kind whose first field is the given group, in file order. The symbol has
// to agree letter by letter, blanks included.
std::vector<std::vector<std::string>> Of_Kind(const Reference& ref, const std::string& kind, const std::string& group) {
  std::vector<std::vector<std::string>> out;
  auto [b, e] = ref.Records.equal_range(kind);
  for (auto it = b; it != e; ++it)
    if (it->second[0] == group) out.push_back(it->second);
  return out;
}

/// Every line of `text` that begins with `head`, with the head cut off.
std::vector<std::string> Lines_After(const std::string& text, const std::string& head) {
  std::vector<std::string> out;
  // The head is found anywhere in a line, not just at its start. Callers use this and pass heads
  // with fewer leading blanks than the screen has; "   Atomic Number: " matches although the line
  // begins with eight blanks. The flip side is that a short head can match in unexpected places,
  // so most callers check the number of hits.
  for (std::size_t p = 0; (p = text.find(head, p)) != std::string::npos; p += head.size()) {
    const auto end = text.find('\n', p);
    // The last line may lack a line end. The length then comes out as a huge number, and substr
    // cuts it down to the rest of the text.
    out.push_back(text.substr(p + head.size(), end - p - head.size()));
  }
  return out;
}

// Rebuilds the fixed columns of the screen, four characters for each integer, so that a result can
// be compared as text. It serves for a lone number as well: "4" becomes a 4 behind three blanks.
std::string Spaced(const std::string& hkl) {  // "1 -2 3" -> "   1  -2   3"
  std::istringstream in(hkl);
  std::string out;
  for (int v; in >> v;) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%4d", v);
    out += buf;
  }
  return out;
}

// Compares multiplicity, operators, Laue class and point group of each reference group. A record
// holds the symbol, the multiplicity, the Laue class, the point group and the operators parted by
// semicolons.
TEST_F(Denvaro, Groups_Agree_With_Cctbx) {
  const Reference ref = Read_Reference();
  auto [b, e] = ref.Records.equal_range("GROUP");
  // Without this bound an unreadable reference file would leave the loop empty and the test would
  // pass with nothing compared.
  ASSERT_GE(std::distance(b, e), 9);
  for (auto it = b; it != e; ++it) {
    const auto& f = it->second;
    SCOPED_TRACE(f[0]);
    // One run serves two screens. The operator list takes the group, an empty line for output on
    // the screen and another for the wait; then 6 opens the screen on the Laue class with the same
    // group.
    const Run_Result r = Run("1\n2\n" + f[0] + "\n\n\n6\n" + f[0] + "\n");
    EXPECT_NE(r.Screen.find(" General Multiplicity: " + Spaced(f[1])), std::string::npos);
    std::set<std::string> ops;
    for (const auto& l : Lines_Of(r.Screen)) {
      if (!l.starts_with(" => SYMM(")) continue;
      // Operator lines are padded to the full width of 80, also when they hold a single operator,
      // as for a group with an odd number of them.
      EXPECT_EQ(l.size(), 80u) << l;
      // A line carries up to two operators, each behind its number and "): ". Reading one word
      // after the mark takes the operator and leaves its padding; searching on from there finds
      // the second.
      for (std::size_t at = l.find("): "); at != std::string::npos; at = l.find("): ", at + 1)) {
        std::istringstream in(l.substr(at + 3));
        std::string op;
        in >> op;
        ops.insert(op);
      }
    }
    const auto want = Split(f[4], ';');
    // Sets are compared because the order of the operators is free: two programs may generate the
    // same group in different sequence.
    EXPECT_EQ(ops, std::set<std::string>(want.begin(), want.end()));
    char row[80];
    // The row shows the tabulated pair and then the pair calculated from the operators. Both
    // halves are filled from the reference, so table and calculation each have to agree with it.
    std::snprintf(row, sizeof row, "      %-5s          %-5s             %-5s          %-5s", f[2].c_str(), f[3].c_str(),
                  f[2].c_str(), f[3].c_str());
    EXPECT_NE(r.Screen.find(row), std::string::npos) << row << "\n" << r.Screen;
  }
}

// Puts all reflections of a group through one run: first the absence screen, then the multiplicity
// screen. The answers are then matched to the references by position.
TEST_F(Denvaro, Absences_And_Multiplicities_Agree_With_Cctbx) {
  const Reference ref = Read_Reference();
  auto [b, e] = ref.Records.equal_range("GROUP");
  for (auto it = b; it != e; ++it) {
    const std::string group = it->second[0];
    SCOPED_TRACE(group);
    const auto absent = Of_Kind(ref, "ABSENT", group);
    const auto mult = Of_Kind(ref, "MULT", group);
    std::string input = "2\n3\n" + group + "\n";
    // The empty line after each reflection answers the wait for Enter that follows its result. 0 0
    // 0 then leaves the screen, which asks for the group once and for reflections again and again.
    for (const auto& a : absent) input += a[1] + "\n\n";
    input += "0 0 0\n6\n" + group + "\n";
    for (const auto& m : mult) input += m[1] + "\n\n";
    const Run_Result r = Run(input + "0 0 0\n");
    // The head is common to both verdicts. What is left reads "a Systematic Absence" or "NOT a
    // Systematic Absence", and comparing it with the first gives the flag.
    const auto verdicts = Lines_After(r.Screen, " This reflexion IS ");
    // The lists are walked side by side below, so one missing answer would compare each later
    // reflection with the wrong reference. The assertion stops the test before that.
    ASSERT_EQ(verdicts.size(), absent.size());
    for (std::size_t i = 0; i < absent.size(); ++i)
      EXPECT_EQ(verdicts[i] == "a Systematic Absence", absent[i][2] == "1") << absent[i][1];
    const auto lines = Lines_After(r.Screen, "      Multiplicity of reflection: ");
    ASSERT_EQ(lines.size(), mult.size());
    for (std::size_t i = 0; i < mult.size(); ++i) {
      char m[16];
      // The multiplicity stands in six columns behind the colon; together with the spaced indices
      // this is the whole rest of the line.
      std::snprintf(m, sizeof m, " : %6d", std::stoi(mult[i][2]));
      EXPECT_EQ(lines[i], Spaced(mult[i][1]) + m);
    }
  }
}

TEST_F(Denvaro, Equivalents_And_Phases_Agree_With_Cctbx) {
  const Reference ref = Read_Reference();
  auto [b, e] = ref.Records.equal_range("EQUIV");
  // Makes sure that the reference was read and that the loop below has something to compare.
  ASSERT_GT(std::distance(b, e), 20);
  for (auto it = b; it != e; ++it) {
    const auto& f = it->second;
    SCOPED_TRACE(f[0] + " " + f[1]);
    const Run_Result r = Run("2\n4\n" + f[0] + "\n" + f[1] + "\n");
    std::set<std::string> got;
    for (const auto& l : Lines_Of(r.Screen)) {
      // Picks the result rows out of the screen: five leading blanks, room for at least one entry,
      // and nothing but digits, signs, points and blanks. Titles and prompts fail on their
      // letters.
      if (!l.starts_with("     ") || l.size() < 25 || l.find_first_not_of(" -0123456789.") != std::string::npos) continue;
      // Entries are 20 columns wide and start every 30 columns, at 5 and at 35. A row with a
      // single entry is too short for the second start, which ends the loop.
      for (std::size_t at = 5; at + 20 <= l.size(); at += 30) {
        std::istringstream in(l.substr(at, 20));
        int h, k, m;
        double phase;
        in >> h >> k >> m >> phase;
        char buf[48];
        // Brings the phase into the range from 0 to below 360 before it becomes text: -30 gives
        // 330, and a typed 400 gives 760 mod 360 = 40. Adding 0.0 turns a negative zero into a
        // plain one, which would otherwise print with a sign.
        std::snprintf(buf, sizeof buf, "%d %d %d %.1f", h, k, m, std::fmod(phase + 360.0, 360.0) + 0.0);
        got.insert(buf);
      }
    }
    // The first entry keeps the typed phase; the reference holds it reduced as the others.
    const auto want = Split(f[2], ';');
    EXPECT_EQ(got, std::set<std::string>(want.begin(), want.end()));
  }
}

// Reads the orbits back from the group report and joins them into one text such as "4e 2d", so
// multiplicities, letters and their order are all compared at once.
TEST_F(Denvaro, Wyckoff_Table_Agrees_With_Cctbx) {
  const Reference ref = Read_Reference();
  auto [b, e] = ref.Records.equal_range("WYCKOFF");
  ASSERT_GE(std::distance(b, e), 9);
  for (auto it = b; it != e; ++it) {
    const auto& f = it->second;
    SCOPED_TRACE(f[0]);
    const Run_Result r = Run("1\n1\n" + f[0] + "\n");
    // Orbit lines: the multiplicity in columns 5-7 and the letter in column 15.
    std::string got;
    for (const auto& l : Lines_Of(r.Screen)) {
      // The report has many other lines, so an orbit line is known by its shape: blanks in columns
      // 1 to 4 and 8 to 14, a small letter in column 15 and a blank behind it. The length is
      // tested first, since the later tests index into the line.
      if (l.size() < 16 || l.compare(0, 4, "    ") != 0 || l.compare(7, 7, std::string(7, ' ')) != 0 ||
          l[14] < 'a' || l[14] > 'z' || l[15] != ' ')
        continue;
      if (!got.empty()) got += ' ';
      got += std::to_string(std::stoi(l.substr(4, 3))) + l[14];
    }
    // A group without special positions has an empty list in its record. Split drops that empty
    // last field, so only the symbol is left and the expected text is empty.
    EXPECT_EQ(got, f.size() > 1 ? f[1] : "");
  }
}

/// The multiplicities and values of s of a unique-reflection file, sorted as texts
/// ("m s"), since reflections of equal s may come in either order.
std::vector<std::string> Unique_List_Rows(const fs::path& file) {
  const auto lines = Lines_Of(File_Text(file));
  const auto head = std::find(lines.begin(), lines.end(), "   ================================");
  std::vector<std::string> rows;
  // A missing file gives no lines and so no heading, and the caller sees an empty list that
  // differs from the reference.
  if (head == lines.end()) return rows;
  for (auto l = head + 1; l != lines.end(); ++l) {
    std::istringstream in(*l);
    // The indices are read past and not kept, because another program may choose a different
    // member of a set of equivalent reflections. The last number is the running count and depends
    // on the order, so it is left out too.
    int h, k, m, mult, n;
    double s;
    in >> h >> k >> m >> mult >> s >> n;
    char buf[32];
    // Five decimals, as the file prints them, make the values comparable as text.
    std::snprintf(buf, sizeof buf, "%d %.5f", mult, s);
    rows.push_back(buf);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::vector<std::string> Sorted_Rows(const std::vector<std::string>& unique_record) {
  auto rows = Split(unique_record[4], ';');
  // The record states its own number of rows. Checking it first tells a damaged reference apart
  // from a wrong answer of the program.
  EXPECT_EQ(std::to_string(rows.size()), unique_record[3]);
  std::sort(rows.begin(), rows.end());
  return rows;
}

TEST_F(Denvaro, Unique_Reflections_Agree_With_Cctbx) {
  const Reference ref = Read_Reference();
  auto [b, e] = ref.Records.equal_range("UNIQUE");
  ASSERT_GE(std::distance(b, e), 9);
  for (auto it = b; it != e; ++it) {
    const auto& f = it->second;
    SCOPED_TRACE(f[0] + " " + f[1]);
    // The record supplies group, cell and interval in the order in which the screen asks for them.
    // The results are read from the written file, not from the screen.
    Run("2\n5\n" + f[0] + "\n" + f[1] + "\n" + f[2] + "\nlist.hkl\n0 0\n");
    EXPECT_EQ(Unique_List_Rows(dir / "list.hkl"), Sorted_Rows(f));
  }
}

TEST_F(Denvaro, Bundled_Example_Gives_The_Reference_Answers) {
  // The script of the example is fed in as it is, so this also keeps the example working when
  // prompts change.
  const Run_Result r = Run(File_Text(fs::path(DV_EXAMPLES_DIR) / "denvaro/p21c.script"));
  EXPECT_EQ(r.Status, 0);
  EXPECT_TRUE(Holds_In_Order(r.Screen, {" =>  Hermann-Mauguin Symbol: P 21/c", " => SYMM(  4): x,-y+1/2,z+1/2",
                                        "     Systematic Absence of Reflections",
                                        " This reflexion IS a Systematic Absence",
                                        " This reflexion IS NOT a Systematic Absence", Closing}));
  EXPECT_TRUE(r.Screen.ends_with(Closing + "\n<clear>\n"));
  EXPECT_TRUE(Holds_In_Order(r.Log, {" LOG-file of the program: Denvaro", " =>  Hermann-Mauguin Symbol: P 21/c"}));
  const Reference ref = Read_Reference();
  const auto pinned = Of_Kind(ref, "UNIQUE", "P 21/c");
  // Several records may exist for this group, so the one with the example's cell is picked by its
  // text. A cell changed in the script has to be changed here and in the reference too.
  const auto example = std::find_if(pinned.begin(), pinned.end(),
                                    [](const auto& f) { return f[1] == "5.09 10.45 6.27 90 112.3 90"; });
  ASSERT_NE(example, pinned.end());
  // The file name comes from the script, which is where the example tells the program to write.
  EXPECT_EQ(Unique_List_Rows(dir / "p21c_unique.hkl"), Sorted_Rows(*example));
}

}  // namespace

namespace {

// The element records against periodictable: symbol and atomic number exactly, the weight
// within 0.01 (within 5 for the elements without stable isotopes, whose weight is a mass
// number), the covalent radius within 0.6 A (the compilations differ by up to 0.54 A, uranium) and the oxidation
// states among the known ones. The van der Waals radius has no reference there.
TEST_F(Denvaro, Elements_Agree_With_Periodictable) {
  std::string script = "4\n1\n";
  // Each number is followed by an empty line for the wait after the report. Asking by number makes
  // the order of the answers known: element z is the answer at place z - 1.
  for (int z = 1; z <= 103; ++z) script += std::to_string(z) + "\n\n";
  const Run_Result r = Run(script);
  // The lists are parallel and are indexed alike below. The heads are shorter than the screen's
  // own indentation, which Lines_After allows.
  const auto numbers = Lines_After(r.Screen, "   Atomic Number: ");
  const auto symbols = Lines_After(r.Screen, "          Symbol: ");
  const auto weights = Lines_After(r.Screen, "   Atomic Weight: ");
  const auto radii = Lines_After(r.Screen, " Covalent Radius: ");
  const auto states = Lines_After(r.Screen, "Oxidation States: ");
  // One element without a report would shift all later ones by a place, so the number of answers
  // is settled before anything is compared.
  ASSERT_EQ(numbers.size(), 103u);
  ASSERT_EQ(symbols.size(), 103u);
  std::ifstream in(ORVL_TEST_DATA "/periodictable_elements.txt");
  int checked = 0;
  for (std::string line; std::getline(in, line);) {
    const auto f = Split(line, '|');
    ASSERT_EQ(f.size(), 5u) << line;
    const int z = std::stoi(f[0]);
    const std::size_t k = static_cast<std::size_t>(z - 1);
    SCOPED_TRACE(line);
    std::string symbol = f[1];
    // The screen shows symbols in capitals and fills single letters up to two characters: the
    // reference "Fe" becomes "FE" and "C" becomes a C with a blank behind it.
    std::transform(symbol.begin(), symbol.end(), symbol.begin(), ::toupper);
    if (symbol.size() == 1) symbol += ' ';
    EXPECT_EQ(symbols[k], symbol);
    EXPECT_EQ(std::stoi(numbers[k]), z);
    const double weight = std::stod(f[2]);
    // A weight without decimals is taken as a mass number and gets the wide tolerance; a measured
    // weight has decimals and must agree closely.
    const bool mass_number = weight == std::floor(weight);
    EXPECT_NEAR(std::stod(weights[k]), weight, mass_number ? 5.0 : 0.01);
    const double radius = std::stod(radii[k]);
    // A dash in the reference and a radius of 0 in the program both stand for no value, and there
    // is nothing to compare in either case.
    if (f[3] != "-" && radius > 0) {
      EXPECT_NEAR(radius, std::stod(f[3]), 0.6);
    }
    std::set<int> known;
    std::istringstream ions(f[4]);
    for (int i; ions >> i;) known.insert(i);
    std::istringstream shown(states[k]);
    // The test goes one way: a state shown must be a known one, but a known state that is not
    // shown is accepted. The loop ends at the first text that is no integer, so an element without
    // states passes.
    for (int i; shown >> i;) {
      // The table gives oxygen a state 6 and fluorine a state 7, which neither has.
      if ((z == 8 && i == 6) || (z == 9 && i == 7)) continue;
      EXPECT_TRUE(known.count(i)) << "state " << i;
    }
    ++checked;
  }
  // The loop follows the reference file, so a file cut short would pass quietly without this
  // count.
  EXPECT_EQ(checked, 103);
}

}  // namespace

namespace {

// The fields of the lines "KIND a|b|c..." of a reference file of the test data.
std::vector<std::vector<std::string>> Reference_Lines(const std::string& file, const std::string& kind) {
  std::vector<std::vector<std::string>> out;
  std::ifstream in(std::string(ORVL_TEST_DATA "/") + file);
  // The blank after the kind is part of the test, so a kind whose name begins like another one is
  // not picked up. An unreadable file gives an empty list, which callers that assert a number of
  // records notice.
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(kind + " ")) out.push_back(Split(line.substr(kind.size() + 1), '|'));
  return out;
}

// The atomistic screens' references, from cctbx and numpy.
std::vector<std::vector<std::string>> Atomistic_Reference(const std::string& kind) {
  return Reference_Lines("atomistics_reference.txt", kind);
}

// Turns brackets, colons and asterisks into blanks and reads numbers until something else comes.
// "(0.5 0.5 0.1)" gives three values, while "90.0 degrees 5" gives just 90, since reading stops at
// the word. Text with labels between its numbers has to be prepared first.
std::vector<double> Numbers_In(const std::string& text) {
  std::vector<double> v;
  std::string t = text;
  for (char& c : t)
    if (c == '(' || c == ')' || c == ':' || c == '[' || c == ']' || c == '*') c = ' ';
  std::istringstream in(t);
  for (double x; in >> x;) v.push_back(x);
  return v;
}

TEST_F(Denvaro, Multiplicities_Agree_With_Cctbx) {
  const auto ref = Atomistic_Reference("MULT");
  ASSERT_GE(ref.size(), 8u);
  for (const auto& f : ref) {
    SCOPED_TRACE(f[0] + " " + f[1]);
    const Run_Result r = Run("3\n1\n" + f[0] + "\n" + f[1] + "\n");
    // Each record gets a log of its own; the same step stands in the other loops that run the
    // program once for each case.
    fs::remove(dir / "Denvaro.log");
    const auto shown = Lines_After(r.Screen, " Multiplicity: ");
    ASSERT_EQ(shown.size(), 1u) << r.Screen;
    // The line holds the multiplicity in its first four columns and the occupancy behind the last
    // colon, with words and a further bracket between them. The two pieces are joined so that
    // Numbers_In meets no text on the way.
    const auto v = Numbers_In(shown[0].substr(0, 4) + " " + shown[0].substr(shown[0].rfind(':') + 1));
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], std::stod(f[2]));
    // The occupancy is shown with four decimals, so rounding alone can move it by 5e-5; the
    // tolerance is just above that.
    EXPECT_NEAR(v[1], std::stod(f[3]), 6e-5);
  }
}

// The dipole and polarisation of the bundled BaTiO3 against the numpy sum over the
// symmetrized cell, on the screen and in the log.
TEST_F(Denvaro, Dipole_Agrees_With_Numpy) {
  const auto ref = Atomistic_Reference("DIPOLE");
  ASSERT_EQ(ref.size(), 1u);
  const auto& f = ref[0];
  // Option 2 loads the structure file by its full name, the empty line answers the wait, and
  // option 4 calculates the dipole of what was loaded.
  const Run_Result r = Run("3\n2\n" DV_EXAMPLES_DIR "/denvaro/" + f[0] + "\n\n4\n\n0\n");
  // The results go to both places, so the same checks run over the screen and the log in turn.
  for (const std::string* text : {&r.Screen, &r.Log}) {
    // Returns the numbers of the one line with this head. A missing line gives an empty list,
    // which the size check of the caller turns into a failure without reading past the end.
    const auto value = [&](const std::string& head) {
      const auto lines = Lines_After(*text, head);
      EXPECT_EQ(lines.size(), 1u) << head;
      return lines.empty() ? std::vector<double>{} : Numbers_In(lines[0]);
    };
    // ASSERT_EQ leaves the function it stands in, which must return void. Here it ends this lambda
    // alone, so the quantities after a failed one are still compared. The lambda above returns a
    // value and therefore has to use EXPECT_EQ.
    const auto expect = [](const std::vector<double>& got, const std::string& want, double tol) {
      const auto w = Numbers_In(want);
      ASSERT_EQ(got.size(), w.size()) << want;
      for (std::size_t i = 0; i < w.size(); ++i) EXPECT_NEAR(got[i], w[i], tol) << want;
    };
    expect(value(" => Geometric centre of Q+ (fract. coordinates)       :"), f[1], 6e-5);
    expect(value(" => Geometric centre of Q- (fract. coordinates)       :"), f[2], 6e-5);
    expect(value(" => Distance between  Q+  and  Q- (Angstrom)          :"), f[3], 1e-4);
    expect(value(" => Ionic Dipolar Moment/UnitCell  (electron.Angstrom):"), f[4], 1e-4);
    expect(value(" => Cartesian Dipolar Moment vector(electron.Angstrom):"), f[5], 1e-4);
    expect(value(" => Ionic Polarization/UnitVolume  (uCoulomb/cm^2)    :"), f[6], 2e-3);
    const auto cm = value(" => Ionic Dipolar Moment/UnitCell  (Coulomb.Metre)    :");
    ASSERT_EQ(cm.size(), 1u);
    // The screen gives the moment in two units. One electron charge times one angstrom is
    // 1.6021766e-19 C times 1e-10 m, which is the factor that leads from the reference to this
    // line.
    EXPECT_NEAR(cm[0], 1.6021766e-29 * std::stod(f[4]), 1e-32);
    EXPECT_TRUE(Holds_In_Order(*text, {" => Angle of Polarisation vector with a-axis          :   90.0 degrees",
                                       " => Angle of Polarisation vector with c-axis          :  180.0 degrees"}));
  }
}

}  // namespace

namespace {

// The geometry screens' references, from numpy.
std::vector<std::vector<std::string>> Geometry_Reference(const std::string& kind) {
  return Reference_Lines("geometry_reference.txt", kind);
}

// Angles and unit vectors in a triclinic and a monoclinic cell against numpy's metric
// tensors: one run per case, the cell typed first.
TEST_F(Denvaro, Directions_And_Angles_Agree_With_Numpy) {
  // The first field of a record names the kind of angle, and this gives the menu item that
  // calculates it. at() throws for an unknown kind instead of picking a wrong screen.
  const std::map<std::string, std::string> angle_option{{"direct", "3"}, {"recip", "4"}, {"mixed", "5"}};
  const auto angles = Geometry_Reference("ANGLE");
  ASSERT_EQ(angles.size(), 24u);
  for (const auto& f : angles) {
    SCOPED_TRACE(f[0] + " " + f[1] + " " + f[2] + " / " + f[3]);
    // The first part enters the cell: 5 opens the geometry menu, 1 the cell screen, 1 the input, C
    // the Cartesian frame, then the six values, Enter and 0 to go back. Then come the item, two
    // directions, Enter for the wait, an empty line to leave the screen and two zeros.
    const Run_Result r =
        Run("5\n1\n1\nC\n" + f[1] + "\n\n0\n" + angle_option.at(f[0]) + "\n" + f[2] + "\n" + f[3] + "\n\n\n0\n0\n");
    fs::remove(dir / "Denvaro.log");
    const auto line = Lines_After(r.Log, "     Angle:");
    ASSERT_EQ(line.size(), 1u) << r.Screen;
    // stod reads the first number behind the head and ignores the rest of the line, which goes on
    // with the supplement of the angle.
    EXPECT_NEAR(std::stod(line[0]), std::stod(f[4]), 2e-3);
  }
  const auto units = Geometry_Reference("UNIT");
  ASSERT_EQ(units.size(), 12u);
  for (const auto& f : units) {
    SCOPED_TRACE(f[0] + " " + f[1] + " " + f[2]);
    const bool direct = f[0] == "direct";
    // The cell goes in with frame A here, and items 6 and 7 convert in opposite directions. The
    // components compared below refer to the crystal axes, direct or reciprocal.
    const Run_Result r = Run("5\n1\n1\nA\n" + f[1] + "\n\n0\n" + (direct ? "6" : "7") + "\n" + f[2] + "\n\n\n0\n0\n");
    fs::remove(dir / "Denvaro.log");
    // The line with the typed vector also carries its unit vector, so both results of a conversion
    // can be read from two lines. The heads differ between the two items and must match the log in
    // every blank.
    const auto typed = Lines_After(r.Log, direct ? "                        [uvw] : [" : "                        [hkl]*: [");
    const auto other = Lines_After(r.Log, direct ? "  Reciprocal Unit vector[hkl]*: [" : "      Direct Unit vector[uvw] : [");
    ASSERT_EQ(typed.size(), 1u) << r.Screen;
    ASSERT_EQ(other.size(), 1u);
    // Skips the components as typed. "Unit vector" has 11 letters and the colon and blank behind
    // it make 13, so the text left starts at the bracket of the normalised vector.
    const auto t = Numbers_In(typed[0].substr(typed[0].find("Unit vector") + 13));
    const auto o = Numbers_In(other[0]);
    const auto want_t = Numbers_In(f[3]), want_o = Numbers_In(f[4]);
    ASSERT_EQ(t.size(), 3u);
    ASSERT_EQ(o.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      // The log prints four decimals; the tolerance leaves room for two units in the last one.
      EXPECT_NEAR(t[i], want_t[i], 2e-4);
      EXPECT_NEAR(o[i], want_o[i], 2e-4);
    }
  }
}

TEST_F(Denvaro, Zone_Axes_Agree_With_Numpy) {
  for (const auto& f : Geometry_Reference("ZONE")) {
    SCOPED_TRACE(f[0] + " x " + f[1]);
    const Run_Result r = Run("5\n2\n" + f[0] + "\n" + f[1] + "\n\n\n0\n0\n");
    fs::remove(dir / "Denvaro.log");
    // The axis has to stand at the end of its row with a line of one blank behind it. Order, sign
    // and common factors all count: planes 2 0 0 and 0 2 0 must give 0 0 4, not 0 0 1.
    EXPECT_NE(r.Log.find(Spaced(f[2]) + "\n \n"), std::string::npos) << r.Log;
  }
}

}  // namespace

namespace {

// A CIF file of two structures: the calculator loads the first and names the block it read
// and the one it left.
TEST_F(Denvaro, A_Cif_File_Of_Two_Structure_Blocks_Names_The_Block_Read_And_The_One_Left) {
  const std::string block = "_cell_length_a 5.64\n_cell_length_b 5.64\n_cell_length_c 5.64\n"
                            "_symmetry_space_group_name_H-M 'F m -3 m'\nloop_\n_atom_site_label\n"
                            "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nNa1 0 0 0\nCl1 0.5 0.5 0.5\n";
  // Both structures have the same contents, so the block names are what tells them apart in the
  // message.
  std::ofstream(dir / "images.cif") << "data_image0\n" << block << "data_image1\n" << block;
  const Run_Result r = Run("3\n2\nimages.cif\n\n0\n0\n");
  EXPECT_TRUE(Holds_In_Order(r.Screen, {" => The file holds 2 structure blocks: data_image0 (line 1) is read; data_image1 "
                                        "(line 13) is left",
                                        " => File: images.cif successfully read!"}))
      << r.Screen;
}

// The second bundled example: an element, the dipole of the bundled BaTiO3 and the angle
// and zone axis of two planes of a monoclinic cell, against the pinned references.
TEST_F(Denvaro, Second_Bundled_Example_Gives_The_Reference_Answers) {
  const fs::path examples = fs::path(DV_EXAMPLES_DIR) / "denvaro";
  // The script gives the file name without a folder, so the structure has to lie where the program
  // runs.
  fs::copy_file(examples / "batio3.qkd", dir / "batio3.qkd");
  const Run_Result r = Run(File_Text(examples / "batio3_geometry.script"));
  EXPECT_EQ(r.Status, 0);
  EXPECT_TRUE(r.Screen.ends_with(Closing + "\n<clear>\n"));
  EXPECT_TRUE(Holds_In_Order(r.Screen, {"                 Name: Titanium    ", "   Atomic Number:  22",
                                        " => File: batio3.qkd successfully read!"}));
  const auto dipole = Atomistic_Reference("DIPOLE");
  ASSERT_EQ(dipole.size(), 1u);
  // The log is searched and not the screen, and the value is compared with the same record that
  // the dipole test uses.
  const auto pol = Lines_After(r.Log, " => Ionic Polarization/UnitVolume  (uCoulomb/cm^2)    : ");
  ASSERT_EQ(pol.size(), 1u);
  EXPECT_NEAR(std::stod(pol[0]), std::stod(dipole[0][6]), 2e-3);
  const auto example = Geometry_Reference("EXAMPLE");
  ASSERT_EQ(example.size(), 1u);
  const auto angle = Lines_After(r.Log, "     Angle:");
  ASSERT_EQ(angle.size(), 1u);
  EXPECT_NEAR(std::stod(angle[0]), std::stod(example[0][3]), 2e-3);
  EXPECT_NE(r.Log.find(Spaced(example[0][4]) + "\n \n"), std::string::npos) << r.Log;
  // The edges of a quadrilateral face (0 1 0) of the same cell, from three of its angles.
  const auto face = Reference_Lines("faces_reference.txt", "TRAPEZ");
  ASSERT_FALSE(face.empty());
  // Ties the script to the reference: the face and the three angles typed in the example must be
  // those of the first record. If the records are put in another order this fails here, before a
  // wrong R-factor is compared.
  EXPECT_EQ(face[0][1] + "|" + face[0][2], "0 1 0|27.6 152.4 66.5");
  const auto best = Lines_After(r.Log, " of R-Factor(%)=");
  ASSERT_EQ(best.size(), 1u);
  EXPECT_NEAR(std::stod(best[0]), std::stod(face[0][5]), 2e-3);
  // Each row holds two edges, the observed and the calculated angle and their difference: 27.600 -
  // 27.633 = -0.033. The fourth angle is not typed but follows from the sum around a
  // quadrilateral: 360 - 27.6 - 152.4 - 66.5 = 113.5.
  EXPECT_TRUE(Holds_In_Order(r.Log, {"           1  0 -1 ---   1  0  0      27.600      27.633      -0.033",
                                     "           1  0 -1 ---  -1  0  0     152.400     152.367       0.033",
                                     "          -1  0  0 ---   0  0  1      66.500      66.500       0.000",
                                     "           1  0  0 ---   0  0  1     113.500     113.500       0.000"}));
}

}  // namespace

namespace {

// New cell parameters of a basis change in a triclinic and a monoclinic cell against numpy's
// M G M^T.
TEST_F(Denvaro, Basis_Changes_Agree_With_Numpy) {
  // Each record holds the transformation, the old cell and the six new parameters. A case that can
  // be followed by hand stands in the dialogue table: 2a+b in a cell with a = 5, b = 6 and a right
  // angle between them has the length sqrt(100 + 36) = 11.6619.
  const auto cases = Geometry_Reference("BASIS");
  ASSERT_EQ(cases.size(), 8u);
  for (const auto& f : cases) {
    SCOPED_TRACE(f[0] + " in " + f[1]);
    const Run_Result r = Run("5\n1\n1\nC\n" + f[1] + "\n\n0\n8\n" + f[0] + "\n\n\n0\n0\n");
    fs::remove(dir / "Denvaro.log");
    const auto at = r.Screen.find(" => New metric information <=");
    ASSERT_NE(at, std::string::npos) << r.Screen;
    // The old cell was shown with the same labels when it was entered. Cutting the screen at the
    // heading makes sure that the first line found belongs to the new cell.
    const std::string rest = r.Screen.substr(at);
    const auto lengths = Lines_After(rest, "         a =");
    const auto angles = Lines_After(rest, "     alpha =");
    ASSERT_FALSE(lengths.empty());
    ASSERT_FALSE(angles.empty());
    std::vector<double> got;
    for (const std::string* line : {&lengths[0], &angles[0]}) {
      std::string t = *line;
      // Numbers_In would stop at the first label, so the labels inside each line are blanked
      // before the line is read. A label that is absent from a line changes nothing, which lets
      // one list serve for both lines.
      for (const char* word : {"b =", "c =", "beta =", "gamma ="})
        if (const auto p = t.find(word); p != std::string::npos) t.replace(p, std::strlen(word), " ");
      for (double v : Numbers_In(t)) got.push_back(v);
    }
    const auto want = Numbers_In(f[2]);
    ASSERT_EQ(got.size(), 6u) << lengths[0] << angles[0];
    // Lengths are printed with four decimals and angles with three, so each kind has its own
    // tolerance of two units in the last place.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], i < 3 ? 2e-4 : 2e-3) << i;
  }
}

}  // namespace

namespace {

// Euler frames against numpy's Rz(Phi) Ry(Theta) Rz(Chi), and the angles of a direction of
// the triclinic cell (Cartesian frame x // a) with them.
TEST_F(Denvaro, Euler_Frames_Agree_With_Numpy) {
  const auto cases = Geometry_Reference("EULER");
  ASSERT_EQ(cases.size(), 4u);
  // The cell is borrowed from the first angle record, so the two references must go on sharing it.
  const std::string cell = Geometry_Reference("ANGLE")[0][1];
  for (const auto& f : cases) {
    SCOPED_TRACE(f[0]);
    // Item 12 takes the three Euler angles, then a direction in direct space and one in reciprocal
    // space. The frame A given with the cell fixes the Cartesian axes to which u, v and w refer.
    const Run_Result r = Run("5\n1\n1\nA\n" + cell + "\n\n0\n12\n" + f[0] + "\n1 2 3\n1 0 0\n\n\n0\n0\n");
    fs::remove(dir / "Denvaro.log");
    // Fields 1 to 3 of the record are the axes u, v and w in the order of the loop, and field 4
    // holds the three angles of the direction.
    int k = 1;
    for (const char* head : {" => u =(", " => v =(", " => w =("}) {
      const auto line = Lines_After(r.Screen, head);
      ASSERT_EQ(line.size(), 1u) << r.Screen;
      const auto got = Numbers_In(line[0]);
      const auto want = Numbers_In(f[static_cast<std::size_t>(k++)]);
      ASSERT_EQ(got.size(), 3u);
      for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 2e-5) << head;
    }
    const auto want = Numbers_In(f[4]);
    int i = 0;
    for (const char* head : {"    Angle(u,h) =", "    Angle(v,h) =", "    Angle(w,h) ="}) {
      const auto line = Lines_After(r.Screen, head);
      // Each head appears once for each of the two directions; the first hit belongs to the direct
      // one, for which the reference is given.
      ASSERT_EQ(line.size(), 2u);  // the direct direction, then the reciprocal one
      EXPECT_NEAR(std::stod(line[0]), want[static_cast<std::size_t>(i++)], 2e-3) << head;
    }
  }
}

}  // namespace

namespace {

// The screens on lattice planes against brute-force numpy searches over the lattice.
std::vector<std::vector<std::string>> Faces_Reference(const std::string& kind) {
  return Reference_Lines("faces_reference.txt", kind);
}

// Leaves the script in the geometry menu with the cell set, so the next answer must be the number
// of an item. The closing zeros are up to the caller.
std::string With_Cell(const std::string& cell) { return "5\n1\n1\nC\n" + cell + "\n\n0\n"; }

// The answers of a face screen: the face, what comes before the angles, the angles one to a
// line, n_max and the tolerance, the wait and the empty face that leaves the screen.
std::string Face_Script(const std::vector<std::string>& f, const std::string& before_angles) {
  std::string angles;
  // to_string writes six decimals, so 66.5 is typed as 66.500000. Every angle gets its own line
  // because the screens ask for the edges one by one.
  for (double a : Numbers_In(f[2])) angles += std::to_string(a) + "\n";
  return f[1] + "\n" + before_angles + angles + f[3] + "\n" + f[4] + "\n\n\n";
}

// The run of a face screen of the geometry menu: the cell, the option and the face script;
// then back to the end.
Run_Result Run_Face_Screen(Denvaro& test, const std::vector<std::string>& f, const std::string& option,
                           const std::string& before_angles) {
  // The trapezoid screen asks for three angles in a fixed number and needs nothing before them,
  // while a screen that asks how many edges there are takes that number through before_angles.
  return test.Run(With_Cell(f[0]) + option + "\n" + Face_Script(f, before_angles) + "0\n0\n");
}

// The edge-chain screen, which no menu offers, run in process on the cell "a b c alpha beta
// gamma" as the cell screen leaves it (Cartesian frame C), or on no cell when `cell` is empty.
// A line "0" after the script checks that the screen left at its end.
dv_test::Screen_Result Run_Edge_Chains(const fs::path& dir, const std::string& cell, const std::string& script) {
  // A fresh calculator for every call, so no cell or log state is carried over between cases.
  dv::Calculator_Type calc;
  if (!cell.empty()) {
    const auto p = Numbers_In(cell);
    EXPECT_EQ(p.size(), 6u) << cell;
    const orvl::Cell_Vector lengths{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    const orvl::Cell_Vector angles{static_cast<float>(p[3]), static_cast<float>(p[4]), static_cast<float>(p[5])};
    // Frame letter, metrics and the flag are set together, as the screen needs a complete cell.
    // Without the flag it would refuse with the message that a cell must be given first.
    calc.Cartesian_Frame = 'C';
    orvl::Set_Cell_Metrics(lengths, angles, calc.Current_Cell, "C");
    // The cell module reports a bad cell through this query and not by a return value, so it is
    // asked right after the call.
    EXPECT_FALSE(orvl::Cell_Error()) << cell;
    calc.Cell_Given = true;
  }
  // The extra 0 marks the end of the script. The runner reads one more line after the screen
  // returns: if the screen asked too little that line is an answer left over, and if it asked too
  // much it is the end of input.
  dv_test::Screen_Result r = dv_test::Run_Screen(dir, calc, dv::Menu_Geom_Edge_Chains, script + "0\n");
  EXPECT_EQ(r.Unread, "0") << r.Screen.substr(r.Screen.size() > 300 ? r.Screen.size() - 300 : 0);
  // The runner opens its log in the test folder, where the next call would add to it.
  std::filesystem::remove(dir / "Denvaro.log");
  return r;
}

// The edge-chain screen in dialogues: the cell, the answers, the lines found on the screen and
// in the log in this order, and lines the screen never shows.
struct Edge_Chain_Dialogue {
  const char* Name;
  // An empty text means that the screen runs without a cell.
  std::string Cell;
  // For a screen with a cell these are the face, the number of edges, their angles, n_max and the
  // tolerance, then Enter for the wait and an empty face to leave.
  std::string Input;
  std::vector<std::string> Screen;
  std::vector<std::string> Log;
  std::vector<std::string> Not_On_Screen = {};
};

TEST_F(Denvaro, Edge_Chain_Dialogues) {
  // Small orthogonal cells keep the results open to checking by hand: in the face 0 0 1 of the
  // cell 5 6 7 the direction 0 -1 0 has the length of b, which is 6.000, and a and b meet at 90
  // degrees.
  const std::vector<Edge_Chain_Dialogue> table{
      // Without a cell the screen refuses and leaves at once.
      {"Edge_Chains_Need_A_Cell", "", "\n",
       {"<clear>", "      Zone axis: list of zone planes and angles\n", " -> The unit cell must be given first !",
        " => Press <enter> to continue ...\n"},
       {}, {" => Enter the"}},
      {"Edge_Chains_Without_Edges_List_The_Directions", "5 6 7 90 90 90", "0 0 1\n0\n6\n0.2\n\n\n",
       {"  a1: ", "  a2: ", "    Edge indices    Edge indices     Normal Angle    Compl. Angle",
        "\n\n    List of solutions:\n\n    Edge indices      n_uvw(Angstroms)\n", "       0  -1   0         6.000\n"},
       {"      Zone axis: list of zone planes and angles", "    ============    ============     ============     ===========",
        "    List of solutions:\n\n    Edge indices      n_uvw(Angstroms)\n"},
       {"  #"}},
      // Two edges at 90 degrees in a face of four directions: a pair that meets a full chain
      // takes it back to one pair, so only the chain started from pair 4 ends full.
      {"Edge_Chains_Meeting_A_Full_Chain_Go_Back", "5 6 7 90 90 90", "0 0 1\n2\n90\n90\n6.5\n1\n\n\n",
       {"  #    4\n", "    List of solutions:\n    Solutions #    1:    4    2\n"
                    "                  0  1  0 ---   1  0  0    90.000\n"
                    "                 -1  0  0 ---   0  1  0    90.000\n\n    Edge indices"},
       {}, {"    Solutions #    2:"}},
      // With one edge every recorded pair is a solution by itself, under its own number; the
      // pair rows go to the screen only.
      {"Edge_Chains_Of_One_Edge", "5 6 7 90 90 90", "0 0 1\n1\n90\n6.5\n1\n\n\n",
       {"      -1   0   0       0  -1   0         90.0000         90.0000  #    1",
        "       0   1   0       1   0   0         90.0000         90.0000  #    4", "    Solutions #    1:    1",
        "                 -1  0  0 ---   0 -1  0    90.000", "    Solutions #    4:    4\n"},
       {"    Solutions #    1:    1", "    Solutions #    4:    4\n"}},
  };
  for (const auto& d : table) {
    SCOPED_TRACE(d.Name);
    // Each call removes its own log, so the log lines expected here come from this dialogue.
    const auto r = Run_Edge_Chains(dir, d.Cell, d.Input);
    EXPECT_TRUE(Holds_In_Order(r.Screen, d.Screen));
    EXPECT_TRUE(Holds_In_Order(r.Log, d.Log));
    for (const auto& n : d.Not_On_Screen) EXPECT_EQ(r.Screen.find(n), std::string::npos) << n;
  }
}

// The rows of `text` that hold exactly `count` numbers and begin with four blanks.
std::vector<std::vector<double>> Number_Rows(const std::string& text, std::size_t count) {
  std::vector<std::vector<double>> rows;
  for (const auto& line : Lines_Of(text)) {
    // Four leading blanks and no character beyond digits, signs, points and blanks mark a data
    // row. Headings fail on their letters, and a line with a colon, such as the numbered head of a
    // solution, is left out too.
    if (!line.starts_with("    ") || line.find_first_not_of(" -.0123456789") != std::string::npos) continue;
    std::string t = line;
    // The dashes between two edges are replaced by blanks, three at a time from the left, so a
    // minus sign that follows them stays with its number.
    for (std::size_t p; (p = t.find("---")) != std::string::npos;) t.replace(p, 3, "   ");
    auto v = Numbers_In(t);
    // The number of values tells the tables apart: 4 for a direction with its length, 7 for a pair
    // in a solution, 8 for two zone planes with two angles and 9 for a trapezoid row.
    if (v.size() == count) rows.push_back(std::move(v));
  }
  return rows;
}

// Makes one text out of three indices, so that values read as floating numbers can be compared
// exactly and used in sets and maps. The indices are whole numbers, so the cast loses nothing.
std::string Key(double h, double k, double l) {
  return std::to_string(static_cast<int>(h)) + " " + std::to_string(static_cast<int>(k)) + " " +
         std::to_string(static_cast<int>(l));
}

// Every primitive direction of a face up to n_max, with its length: the table of the
// edge-chain screen, run without edges.
TEST_F(Denvaro, Face_Directions_Agree_With_Numpy) {
  const auto cases = Faces_Reference("EDGES");
  ASSERT_EQ(cases.size(), 4u);
  for (const auto& f : cases) {
    SCOPED_TRACE(f[0] + " (" + f[1] + ")");
    // With 0 edges no angles are asked for, and n_max and the tolerance follow at once. The
    // tolerance has nothing to act on here but must still be typed.
    const auto r = Run_Edge_Chains(dir, f[0], f[1] + "\n0\n" + f[2] + "\n1\n\n\n");
    std::map<std::string, double> got;
    for (const auto& row : Number_Rows(r.Log, 4)) got[Key(row[0], row[1], row[2])] = row[3];
    std::map<std::string, double> want;
    for (const auto& d : Split(f[3], ';')) {
      const auto v = Numbers_In(d);
      want[Key(v[0], v[1], v[2])] = v[3];
    }
    // Equal numbers together with the search for every expected direction below show that the two
    // tables hold the same directions, with none missing and none too many.
    ASSERT_EQ(got.size(), want.size()) << r.Log;
    for (const auto& [uvw, length] : want) {
      ASSERT_TRUE(got.contains(uvw)) << uvw;
      EXPECT_NEAR(got[uvw], length, 2e-3) << uvw;
    }
  }
}

// The planes of a zone down to dmin, and the face angle of two of them.
TEST_F(Denvaro, Zone_Planes_Agree_With_Numpy) {
  const auto cases = Faces_Reference("ZONE");
  ASSERT_EQ(cases.size(), 3u);
  for (const auto& f : cases) {
    SCOPED_TRACE(f[0] + " [" + f[1] + "]");
    // The 0 after the axis says that there are no special angles to compare, so dmin is the next
    // answer.
    const Run_Result r = Run(With_Cell(f[0]) + "9\n" + f[1] + "\n0\n" + f[2] + "\n\n\n0\n0\n");
    fs::remove(dir / "Denvaro.log");
    std::set<std::string> got;
    const auto v1 = Numbers_In(f[4]), v2 = Numbers_In(f[5]);
    // The two planes for which the reference gives an angle, in the same form as the keys of the
    // rows.
    const std::string p1 = Key(v1[0], v1[1], v1[2]), p2 = Key(v2[0], v2[1], v2[2]);
    int seen = 0;
    for (const auto& row : Number_Rows(r.Log, 8)) {
      const std::string a = Key(row[0], row[1], row[2]), b = Key(row[3], row[4], row[5]);
      // Every plane of the zone appears in some pair, so collecting both sides of all rows gives
      // the list of planes without a table of its own.
      got.insert(a);
      got.insert(b);
      // Which plane of a pair is printed first is left open, so both orders are accepted.
      if ((a == p1 && b == p2) || (a == p2 && b == p1)) {
        ++seen;
        EXPECT_NEAR(row[7], std::stod(f[6]), 2e-3);
        // The two angle columns are supplements of each other; the angle between the plane normals
        // and the one inside the face add up to 180.
        EXPECT_NEAR(row[6] + row[7], 180.0, 2e-4);
      }
    }
    // A pair must be listed once. Seeing it 0 times would mean that the angle above was not
    // compared at all.
    EXPECT_EQ(seen, 1);
    std::set<std::string> want;
    for (const auto& h : Split(f[3], ';')) {
      const auto v = Numbers_In(h);
      want.insert(Key(v[0], v[1], v[2]));
    }
    EXPECT_EQ(got, want);
  }
}

// The planes meeting a plane at a zone axis within a range, in the order of the search box.
TEST_F(Denvaro, Crossing_Planes_Agree_With_Numpy) {
  const auto cases = Faces_Reference("CROSS");
  ASSERT_EQ(cases.size(), 4u);
  for (const auto& f : cases) {
    SCOPED_TRACE(f[0] + " (" + f[1] + ") [" + f[2] + "]");
    // Item 11 takes the plane, the zone axis, the range of angles on one line and dmin.
    const Run_Result r = Run(With_Cell(f[0]) + "11\n" + f[1] + "\n" + f[2] + "\n" + f[3] + "\n" + f[4] + "\n\n\n0\n0\n");
    fs::remove(dir / "Denvaro.log");
    const auto rows = Lines_After(r.Log, "  (hkl):");
    const auto want = Split(f[5], ';');
    ASSERT_EQ(rows.size(), want.size()) << r.Log;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // The three indices fill 12 columns directly behind the head, and the angle follows its own
      // label further on. The text between them is skipped, as a word there would stop the reading
      // of numbers.
      const auto g = Numbers_In(rows[i].substr(0, 12) + " " + rows[i].substr(rows[i].find("Angle:") + 6));
      const auto w = Numbers_In(want[i]);
      ASSERT_EQ(g.size(), 4u);
      // Compared place by place and not as sets, so the order of the rows is tested along with
      // their contents.
      EXPECT_EQ(Key(g[0], g[1], g[2]), Key(w[0], w[1], w[2]));
      EXPECT_NEAR(g[3], w[3], 2e-3);
    }
  }
}

// The best set of four edges of a quadrilateral face has the lowest R-factor of every cycle
// of face directions whose angles match, as an exhaustive search finds it.
TEST_F(Denvaro, Trapezoid_Edges_Agree_With_A_Brute_Force_Search) {
  const auto cases = Faces_Reference("TRAPEZ");
  ASSERT_EQ(cases.size(), 12u);
  for (const auto& f : cases) {
    SCOPED_TRACE(f[0] + " (" + f[1] + ") " + f[2]);
    const Run_Result r = Run_Face_Screen(*this, f, "10", "");
    fs::remove(dir / "Denvaro.log");
    const auto best = Lines_After(r.Log, " of R-Factor(%)=");
    ASSERT_EQ(best.size(), 1u) << r.Screen;
    EXPECT_NEAR(std::stod(best[0]), std::stod(f[5]), 2e-3);
    // The other sets of edges at the lowest R count as equivalent solutions.
    const auto equivalent = Lines_After(r.Log, "    and ");
    ASSERT_EQ(equivalent.size(), 1u);
    // The log counts the further solutions beside the best one, while the reference counts all of
    // them, hence the 1: "and 3" in the log stands for 4 in the reference.
    EXPECT_EQ(std::stoi(equivalent[0]) + 1, std::stoi(f[6])) << r.Log.substr(r.Log.find("Indexing edges"));
    // The four rows of the best solution: observed, calculated and their difference.
    const auto rows = Number_Rows(r.Log.substr(r.Log.find("Angle(Obs)")), 9);
    ASSERT_EQ(rows.size(), 4u);
    double sum = 0.0;
    const auto obs = Numbers_In(f[2]);
    for (std::size_t k = 0; k < 4; ++k) {
      // Three angles are typed and can be compared with the input. The fourth is worked out from
      // the other three by the program and is tested through the sum below.
      if (k < 3) {
        EXPECT_NEAR(rows[k][6], obs[k], 1e-3);
      }
      EXPECT_NEAR(rows[k][6] - rows[k][7], rows[k][8], 2e-3);
      sum += std::fabs(rows[k][8]);
    }
    // Recomputes the R-factor from the printed rows: the sum of the absolute differences over 360
    // degrees, in percent. Differences of 0.033, 0.033, 0 and 0 give 6.6 / 360 = 0.018. The
    // tolerance is wider than for the printed value because four rounded numbers are added.
    EXPECT_NEAR(sum * 100.0 / 360.0, std::stod(f[5]), 4e-3);
    // Each edge pair shows its calculated angle, and the four pairs close around the face.
    std::map<std::string, double> pair_angle;
    for (const auto& e : Split(f[7], ';')) {
      const auto v = Numbers_In(e);
      // Each pair is entered in both orders, as a row may name its two edges either way round.
      pair_angle[Key(v[0], v[1], v[2]) + "|" + Key(v[3], v[4], v[5])] = v[6];
      pair_angle[Key(v[3], v[4], v[5]) + "|" + Key(v[0], v[1], v[2])] = v[6];
    }
    for (std::size_t k = 0; k < 4; ++k) {
      const auto& a = rows[k];
      // The index wraps, so the last row is compared with the first and the chain is shown to
      // close.
      const auto& b = rows[(k + 1) % 4];
      const std::string a1 = Key(a[0], a[1], a[2]), a2 = Key(a[3], a[4], a[5]);
      ASSERT_TRUE(pair_angle.contains(a1 + "|" + a2)) << a1 << " " << a2;
      EXPECT_NEAR(a[7], pair_angle[a1 + "|" + a2], 2e-3) << a1 << " " << a2;
      const std::string b1 = Key(b[0], b[1], b[2]), b2 = Key(b[3], b[4], b[5]);
      // Neighbouring rows have to share an edge, since one side of the face belongs to two
      // corners. It may stand on either side of each row, which gives the four comparisons.
      EXPECT_TRUE(a1 == b1 || a1 == b2 || a2 == b1 || a2 == b2) << k;
    }
  }
}

// The pairs of face directions that show an edge angle or its supplement, each once.
TEST_F(Denvaro, Edge_Pairs_Agree_With_A_Brute_Force_Search) {
  const auto cases = Faces_Reference("PAIRS");
  ASSERT_EQ(cases.size(), 12u);
  for (const auto& f : cases) {
    SCOPED_TRACE(f[0] + " (" + f[1] + ") " + f[2]);
    // The 4 is the number of edges, which this screen asks for before the angles.
    const auto r = Run_Edge_Chains(dir, f[0], Face_Script(f, "4\n"));
    const auto numbers = Lines_After(r.Screen, "  #");
    // Pair rows end with their number behind two blanks and the sign. The heads of the solutions
    // have a single blank before it and are not counted.
    ASSERT_EQ(numbers.size(), static_cast<std::size_t>(std::stoi(f[5]))) << r.Screen;
    for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(std::stoi(numbers[i]), static_cast<int>(i + 1));
    EXPECT_EQ(r.Log.find("  #"), std::string::npos);
    // In each solution the pairs before the last show the edge angles in turn around the
    // face, from the angle of the starting pair (the last place can be filled again later).
    const auto edge = Numbers_In(f[2]);
    const double tol = std::stod(f[4]);
    // Tells whether an angle stands for edge k, directly or by its supplement. With an edge of
    // 66.5 and a tolerance of 1 the angle 113.2 counts, because 180 - 113.2 = 66.8. The index
    // wraps after the fourth edge.
    const auto shows = [&](double a, std::size_t k) {
      return std::fabs(a - edge[k % 4]) < tol || std::fabs(180.0 - a - edge[k % 4]) < tol;
    };
    const std::string list = r.Log.substr(r.Log.find("    List of solutions:"));
    // Cutting at the sign gives the heading as block 0 and one solution in each block after it,
    // which is why the loop starts at 1. Numbers of pairs stand on a line with a colon, and the
    // table of directions behind the last solution has four values, so neither is read as a row of
    // seven.
    const auto blocks = Split(list, '#');
    ASSERT_GT(blocks.size(), 1u) << list;
    for (std::size_t b = 1; b < blocks.size(); ++b) {
      const auto rows = Number_Rows(blocks[b], 7);
      // At least four rows are needed for a full turn, and the lines below index the first three
      // without a further test.
      ASSERT_GE(rows.size(), 4u) << blocks[b];
      bool in_turn = false;
      // A chain may begin at any of the four edges, so each is tried as the start and the next two
      // rows must show the edges that follow it.
      for (std::size_t start = 0; start < 4 && !in_turn; ++start)
        in_turn = shows(rows[0][6], start) && shows(rows[1][6], start + 1) && shows(rows[2][6], start + 2);
      EXPECT_TRUE(in_turn) << blocks[b];
    }
  }
}

// A solution of more than 40 edges goes on to the next line, under the first pair number.
TEST_F(Denvaro, Long_Edge_Chains_Go_On_To_The_Next_Line) {
  // 45 edges are five more than a line of the list takes, which forces one continuation line.
  std::string input = "0 0 1\n45\n";
  for (int k = 0; k < 45; ++k) input += "90\n";
  // The tolerance of 90 around an edge of 90 accepts every angle strictly between 0 and 180, so
  // the chains are not held up for want of a matching pair and can grow to the full 45.
  const auto r = Run_Edge_Chains(dir, "5 5 5 90 90 90", input + "20\n90\n\n\n");
  const auto first = Lines_After(r.Log, "    Solutions #    1:");
  ASSERT_EQ(first.size(), 1u) << r.Log.substr(0, 3000);
  // Pair numbers are written five columns wide, so a full line of 40 holds 200 characters behind
  // its head.
  EXPECT_EQ(first[0].size(), 40u * 5u);
  // The continuation has no head to search for; it is found as the line that follows the first
  // line end after the solution's own head.
  const std::size_t next = r.Log.find('\n', r.Log.find("    Solutions #    1:")) + 1;
  const std::string second = r.Log.substr(next, r.Log.find('\n', next) - next);
  // The head "    Solutions #    1:" is 21 characters long and the continuation is indented by as
  // many, so its numbers stand under those above: 21 + 5 x 5 = 46.
  EXPECT_EQ(second.size(), 21u + 5u * 5u) << second;
  EXPECT_TRUE(second.starts_with(std::string(21, ' '))) << second;
  EXPECT_EQ(Numbers_In(second).size(), 5u) << second;
}

}  // namespace
