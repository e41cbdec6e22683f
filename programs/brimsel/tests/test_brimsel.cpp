// brimsel in process: the file names, the scan of the input (molecule blocks, frame
// instructions, cell lines), the four descriptions of framed molecules against numpy's frame,
// the conversions that fail and what is written for them, and the layout of the blocks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/molecules/molecules.hpp"
#include "library/text/file_units.hpp"
#include "programs/brimsel/brimsel.hpp"
#include "programs/brimsel/tests/brimsel_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace text_file_test;
using namespace brimsel;
using namespace std::string_literals;
using orvl::Molecule_Type;

class Brimsel : public ::testing::Test {
 protected:
  fs::path dir;
  std::ostringstream screen;
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("brimsel_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    if (!std::getenv("BRIMSEL_KEEP")) fs::remove_all(dir);
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
  /// Runs brimsel on `text` as "in.qkd"; returns the .tpcr file, "" when the run threw.
  std::string Run(Brimsel_Run_Type& run, const std::string& text) {
    const std::string in = Write("in.qkd", text);
    std::istringstream keyboard;
    Run_Brimsel(run, {in}, screen, keyboard);
    return Read_File(dir / "in.tpcr");
  }
};

// ---------------------------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------------------------

TEST(Brimsel_Names, CommandLineAndPrompts) {
  struct Case {
    std::vector<std::string> args;
    std::string typed;
    std::string input, output;
    bool error;
  };
  const std::vector<Case> cases = {
      {{"mol"}, "", "mol.qkd", "mol.tpcr", false},
      {{"mol.qkd", "res.out"}, "", "mol.qkd", "res.tpcr", false},
      {{"a.b.qkd"}, "", "a.b.qkd", "a.tpcr", false},
      {{"mol.qkd", "out"}, "", "mol.qkd", "out.tpcr", false},
      // A full stop in a folder is no extension: both names keep their folder.
      {{"run.v2/mol"}, "", "run.v2/mol.qkd", "run.v2/mol.tpcr", false},
      {{"../so4"}, "", "../so4.qkd", "../so4.tpcr", false},
      // A name is taken whole, however long.
      {{std::string(200, 'j')}, "", std::string(200, 'j') + ".qkd", std::string(200, 'j') + ".tpcr", false},
      {{std::string(251, 'j') + ".qkd"}, "", std::string(251, 'j') + ".qkd", std::string(251, 'j') + ".tpcr", false},
      {{"a", "b", "c"}, "", "", "", true},
      {{}, "water\n\n", "water.qkd", "water.tpcr", false},
      {{}, "water.qkd\nother.dat\n", "water.qkd", "other.tpcr", false},
      {{}, "", "", "", true},  // the end of the input answers both prompts with a blank name
      {{"   "}, "", "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "prompt " + c.typed : c.args[0]);
    Brimsel_Run_Type run;
    std::ostringstream screen;
    std::istringstream keyboard(c.typed);
    Get_File_Names(run, c.args, screen, keyboard);
    EXPECT_EQ(run.Name_Error, c.error);
    if (c.error) continue;
    EXPECT_EQ(run.Input_Name, c.input);
    EXPECT_EQ(run.Output_Name, c.output);
    if (c.args.empty()) {
      EXPECT_TRUE(Has(screen.str(), " =>  Input Data File (.qkd ): "));
      EXPECT_TRUE(Has(screen.str(), " => Output Data File (.tpcr): "));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Scan of the input
// ---------------------------------------------------------------------------------------------

std::string Block(const std::string& name, int atoms = 3, const std::string& keyword = "MOLE") {
  std::string b = keyword + " " + std::to_string(atoms) + " " + name + " F\n";
  if (keyword == "MOLEX") b += "0 0 0 0 0 0 P ---\n0 0 0 0 0 0\n";
  for (int k = 0; k < atoms; ++k)
    b += "C" + std::to_string(k + 1) + " C " + std::to_string(0.1 * (k + 1)) + " " + std::to_string(0.05 * k * k) +
         " 0.2 0 0 0 1.0 1.0\n";
  return b;
}

TEST_F(Brimsel, ElevenMoleculesAreAllRead) {
  std::string text = "CELL 10 10 10 90 90 90\n";
  for (int i = 1; i <= 11; ++i) text += Block("m" + std::to_string(i));
  Brimsel_Run_Type run;
  Run(run, text);
  ASSERT_EQ(run.Molecule_Count, 11);
  EXPECT_EQ(run.Molecules[10].Molecule_Name, "m11");
  EXPECT_TRUE(Has(screen.str(), " => Number of molecules read: 11"));
  EXPECT_TRUE(Has(screen.str(), "        Name of molecule #11: m11"));
}

TEST_F(Brimsel, FrameInstructionsBelongToTheBlockBeforeThem) {
  const std::string frame = " 0.1 0 0  0 0.1 0  0.3 0.3 0.3";
  const std::string text = "CELL 10 10 10 90 90 90\n"
                           "xyz_frame 9 9 9 8 8 8 7 7 7\n" +  // before any block: nobody's
                           Block("one") +
                           "! xyz_frame 1 1 1 2 2 2 3 3 3\n"  // a comment, not an instruction
                           "xyz_frame 1 2 3 4 5 6 7 8\n" +  // eight numbers: ignored
                           Block("two") +
                           "   XYZ_FRAME" + frame + "\n" +  // indented, in capitals
                           "xyz_frame 5 5 5 6 6 6 7 7 7\n" +  // a second one: skipped
                           Block("three") + "xyz_frame 1,2,3,4,5,6,7,8,9,10\n";
  Brimsel_Run_Type run;
  const std::string in = Write("in.qkd", text);
  run.Input_Name = in;
  run.Output_Name = (dir / "in.tpcr").string();
  Open_Files(run);
  Read_Molecules_And_Cell(run, screen);
  Close_Files(run);
  ASSERT_EQ(run.Molecule_Count, 3);
  EXPECT_FALSE(run.Frame_Flag[0]);
  ASSERT_TRUE(run.Frame_Flag[1]);
  EXPECT_EQ(run.Frame_Points[1][0], (orvl::Mol_Vector{0.1f, 0.0f, 0.0f}));
  EXPECT_EQ(run.Frame_Points[1][2], (orvl::Mol_Vector{0.3f, 0.3f, 0.3f}));
  ASSERT_TRUE(run.Frame_Flag[2]);
  EXPECT_EQ(run.Frame_Points[2][2], (orvl::Mol_Vector{7.0f, 8.0f, 9.0f}));
  // The short line is named with its file and line.
  EXPECT_TRUE(Has(screen.str(), "in.qkd, line 8): nine numbers (P1, P2, P3) expected"));
  // A word that is no number in an instruction stops the run at its line: the frame would
  // be left out, and the molecule placed in another one than the file gives.
  for (const std::string word : {"three", "3x", "3.0.0", "0..3"}) {
    Brimsel_Run_Type bad;
    bad.Input_Name = Write("in.qkd", "CELL 10 10 10 90 90 90\n" + Block("one") + "xyz_frame 1 2 " + word + " 4 5 6 7 8 9\n");
    bad.Output_Name = (dir / "in.tpcr").string();
    Open_Files(bad);
    try {
      Read_Molecules_And_Cell(bad, screen);
      ADD_FAILURE() << word << ": the frame was read";
    } catch (const Brimsel_Error& e) {
      EXPECT_TRUE(Has(e.what(), " => xyz_frame instruction rejected (file ")) << e.what();
      EXPECT_TRUE(Has(e.what(), "in.qkd, line 6): " + word + " is not a number")) << e.what();
    }
    orvl::Close_Unit(bad.Input_Unit);
    orvl::Close_Unit(bad.Output_Unit, true);
  }
}

TEST_F(Brimsel, TheLastAcceptedCellLineDefinesTheCell) {
  struct Case {
    std::string cells;
    float a;
    bool given;
  };
  const std::vector<Case> cases = {
      {"CELL 5 6 7 90 90 90\ncell 8 9 10 90 100 90\n", 8.0f, true},
      {"CELL 5 6 7 90 90 90\nCELL 8 9 10 90 90\n", 5.0f, true},      // five numbers: ignored
      {"CELL 5 6 7\n", 0.0f, false},
      {"! CELL 5 6 7 90 90 90\n", 0.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cells);
    Brimsel_Run_Type run;
    run.Input_Name = Write("in.qkd", Block("m") + c.cells);
    run.Output_Name = (dir / "in.tpcr").string();
    Open_Files(run);
    Read_Molecules_And_Cell(run, screen);
    Close_Files(run);
    EXPECT_EQ(run.Cell_Flag, c.given);
    if (c.given) {
      EXPECT_FLOAT_EQ(run.Cell.Cell_Len[0], c.a);
    }
  }
}

// A cell line of six numbers that the cell services refuse, or one holding a number that is
// not finite or a word that is no number, stops the scan naming its file and line: the
// molecules are not converted in another cell than the one given.
TEST_F(Brimsel, RefusedCellLinesStopTheRun) {
  struct Case {
    std::string cells;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"CELL 5 6 7 90 90 90\nCELL 1 1 1 120 120 120\nCELL 8 8 8 90 90 90\n", "in.qkd, line 6): "},
      {"CELL -1 6 7 90 90 90\n", "in.qkd, line 5): cell edge a = -1 must be above 0 and at most 10000 angstrom"},
      {"CELL 5 6 7 90 90 90\nCELL 8 1e30 10 90 90 90\n", "in.qkd, line 6): cell edge b = 1e+30 must be above 0"},
      {"CELL 5 6 7 nan 90 90\n", "in.qkd, line 5): the number nan is not finite (NaN or beyond 3.4e38)"},
      {"CELL 5 6 1e39 90 90 90\n", "in.qkd, line 5): the number 1e39 is not finite"},
      // A word that is no number, which would leave the line out.
      {"CELL 5 6 7 90 90 90\nCELL 8 nine 10 90 90 90\n", "in.qkd, line 6): nine is not a number"},
      {"CELL 8 9 10 90 90.000.0 90\n", "in.qkd, line 5): 90.000.0 is not a number"},
      {"CELL 8.4803x 9 10 90 90 90\n", "in.qkd, line 5): 8.4803x is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cells);
    Brimsel_Run_Type run;
    run.Input_Name = Write("in.qkd", Block("m") + c.cells);
    run.Output_Name = (dir / "in.tpcr").string();
    Open_Files(run);
    try {
      Read_Molecules_And_Cell(run, screen);
      ADD_FAILURE() << "the cell line was taken";
    } catch (const Brimsel_Error& e) {
      EXPECT_TRUE(Has(e.what(), " => Cell line rejected (file ")) << e.what();
      EXPECT_TRUE(Has(e.what(), c.message)) << e.what();
    }
    orvl::Close_Unit(run.Input_Unit);
    orvl::Close_Unit(run.Output_Unit, true);
  }
}

// Values that the listing or the blocks cannot write (they would come out as asterisks) stop
// the run naming the line that gave them, directly or through a conversion.
TEST_F(Brimsel, ValuesBeyondTheirFieldsStopTheRun) {
  const std::string cell = "CELL 10 10 10 90 90 90\n";
  const std::string frame = "xyz_frame 0.1 0 0  0 0.1 0  0.3 0.3 0.3\n";
  struct Case {
    std::string what;
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a fractional coordinate of 2e9", cell + "MOLE 2 m F\nC1 C 0.1 0.2 0.3\nC2 C 2e9 0.2 0.3\n",
       "file " + (dir / "in.qkd").string() + ", line 4 (atom C2 of molecule m): the fractional coordinate 2e+09 cannot be written"
       " in its field of 10 columns with 5 decimals"},
      {"a Biso beyond the block's field",
       cell + "MOLE 3 m F\nC1 C 0.1 0.2 0.3 0 0 0 1000 1\nC2 C 0.2 0.2 0.3\nC3 C 0.2 0.3 0.3\n" + frame,
       "line 3 (atom C1 of molecule m): the Biso 1000 cannot be written in its field of 9 columns with 5 decimals"},
      // 500 cells along a: a distance of 4999 angstrom fits the listing (10.5), not the r column
      // of the spherical block (9.5).
      {"a distance that fits the listing only", cell + "MOLE 3 m F\nC1 C 0.1 0 0\nC2 C 0.2 0.1 0\nC3 C 500 0.3 0.1\n" + frame,
       "line 5 (atom C3 of molecule m): the spherical coordinate 4999 cannot be written in its field of 9 columns"},
      // Converted: 1500 cells of 10 angstrom are 15000 angstrom, beyond the Cartesian listing.
      {"a Cartesian coordinate made from a fractional one", cell + "MOLE 3 m F\nC1 C 0 0 0\nC2 C 0 0.1 0\nC3 C 1500 0 0\n",
       "line 5 (atom C3 of molecule m): the Cartesian coordinate "},
      {"an xyz_frame point beyond the frame table", cell + "MOLE 2 m F\nC1 C 0 0 0\nC2 C 0.1 0 0\n"
                                                           "xyz_frame 1e5 0 0 0 0.1 0 0.3 0.3 0.3\n",
       "line 5: the xyz_frame coordinate 100000 cannot be written in its field of 10 columns"},
      {"an xyz_frame point that is not finite", cell + "MOLE 2 m F\nC1 C 0 0 0\nC2 C 0.1 0 0\nxyz_frame nan 0 0 0 0.1 0 0.3 0.3 0.3\n",
       " => xyz_frame instruction rejected (file " + (dir / "in.qkd").string() + ", line 5): the number nan is not finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(dir / "in.tpcr") << "earlier\n";
    Brimsel_Run_Type run;
    try {
      Run(run, c.text);
      ADD_FAILURE() << "the run was not stopped";
    } catch (const Brimsel_Error& e) {
      EXPECT_TRUE(Has(e.what(), c.message)) << e.what();
    }
    EXPECT_EQ(Read_File(dir / "in.tpcr"), "earlier\n") << "the earlier output stays";
  }
}

TEST_F(Brimsel, NoCellStillListsTheMolecules) {
  Brimsel_Run_Type run;
  const std::string tpcr = Run(run, "MOLE 3 zm Z\nC1 C 0 0 0\nC2 C 1.5 0 0 1 0 0\nC3 C 1.5 109.5 0 2 1 0\n");
  EXPECT_TRUE(Has(screen.str(), " => No cell given! ... program interrupted!"));
  EXPECT_TRUE(Has(screen.str(), " => Transformation from Z-matrix to cartesian of molecule #"));
  EXPECT_TRUE(Has(tpcr, "  PROGRAM BRIMSEL: Conversion of molecules to rigid bodies for Kestrane"));
  EXPECT_TRUE(Has(tpcr, "SPHERICAL"));
  EXPECT_FALSE(Has(tpcr, " => INPUT MOLECULE #"));
  EXPECT_FALSE(Has(tpcr, "        Metric information:"));
}

TEST_F(Brimsel, MoleculesWithoutFrameAreListedOnly) {
  // A fractional molecule converts; a Cartesian one cannot be taken as fractional, and says so
  // without listing descriptions it did not make.
  Brimsel_Run_Type run;
  const std::string tpcr =
      Run(run, "CELL 9 9 9 90 90 90\n" + Block("frac") + "MOLE 3 cart C\nO1 O 0 0 0\nH1 H 0.96 0 0\nH2 H -0.24 0.93 0\n");
  ASSERT_EQ(run.Molecule_Count, 2);
  EXPECT_TRUE(Has(screen.str(), " => Transformation to Z-matrix of molecule #"));
  EXPECT_FALSE(Has(tpcr, " => INPUT MOLECULE #"));
  EXPECT_FALSE(Has(tpcr, "internal coordinates"));
  EXPECT_FALSE(Has(tpcr, " => ERROR for Molecule # 1"));
  EXPECT_TRUE(Has(tpcr, " => ERROR for Molecule # 2"));
  EXPECT_TRUE(Has(tpcr, "   Error in Fractional_to_Cartesian: the input molecule is not in fractional coordinates"));
  const std::string second = tpcr.substr(tpcr.find(" => ERROR for Molecule # 2"));
  EXPECT_EQ(second.find("Z-MATRIX"), std::string::npos);  // no empty or stale Z-matrix listing
  EXPECT_NE(tpcr.find("Z-MATRIX"), std::string::npos);    // molecule 1's
}

TEST_F(Brimsel, UnreadableInputIsNamed) {
  {
    Brimsel_Run_Type run;
    EXPECT_THROW(Run(run, "CELL 5 5 5 90 90 90\n"), Brimsel_Error);
    EXPECT_TRUE(Has(screen.str(), "  Error in read_molecule: Molecule not found in file!"));
    EXPECT_FALSE(fs::exists(dir / "in.tpcr")) << "a run that loads nothing writes no output";
  }
  {
    // A second block that cannot be read stops the run with its file and line, and nothing is
    // written: the molecules after it would be lost.
    Brimsel_Run_Type run;
    try {
      Run(run, "CELL 5 5 5 90 90 90\n" + Block("good") + "MOLE two bad F\nC1 C 0 0 0\nC2 C 1 1 1\n" + Block("after"));
      ADD_FAILURE() << "the run was not stopped";
    } catch (const Brimsel_Error& e) {
      EXPECT_TRUE(Has(e.what(), "in.qkd, line 6): molecule #2 cannot be read")) << e.what();
    }
    EXPECT_FALSE(fs::exists(dir / "in.tpcr"));
  }
  {
    // So does a damaged atom line, and a line that no reader takes, named with its line.
    const struct {
      std::string atom, message;
    } cases[] = {
        {"C2 C 0.1 0.2x5 0.3", "Error reading the atom C2 of the molecule good: 0.2x5 is not a number\n  (file "},
        {"C2 C 0.1 0.25", "Error reading the atom C2 of the molecule good: its three coordinates are not there\n  (file "},
        {"C2 C 0.1 0.2\0005 0.3"s, "The line cannot be read (file "},
        {"C2 C 0.1 0,25 0.3", "The line cannot be read (file "},
        {"C2 C 0.1 0.25" + std::string(200, ' ') + "0.3", "The line cannot be read (file "},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.atom.substr(0, 20));
      std::string block = Block("good");
      block.replace(block.find("C2 C"), block.find('\n', block.find("C2 C")) - block.find("C2 C"), c.atom);
      Brimsel_Run_Type run;
      try {
        Run(run, "CELL 5 5 5 90 90 90\n" + block);
        ADD_FAILURE() << "the run was not stopped";
      } catch (const Brimsel_Error& e) {
        // The first molecule's reading error is on the screen, before " => No molecule is loaded!".
        const std::string said = screen.str() + e.what();
        EXPECT_TRUE(Has(said, c.message)) << said;
        EXPECT_TRUE(Has(said, "in.qkd, line 4)")) << said;
      }
      EXPECT_FALSE(fs::exists(dir / "in.tpcr"));
    }
  }
  {
    Brimsel_Run_Type run;
    std::istringstream keyboard;
    try {
      Run_Brimsel(run, {(dir / "missing.qkd").string()}, screen, keyboard);
      FAIL();
    } catch (const Brimsel_Error& e) {
      EXPECT_TRUE(Has(e.what(), "missing.qkd")) << e.what();
    }
    EXPECT_FALSE(fs::exists(dir / "missing.tpcr"));
  }
  {
    Brimsel_Run_Type run;
    std::istringstream keyboard;
    try {
      Run_Brimsel(run, {"a", "b", "c"}, screen, keyboard);
      FAIL();
    } catch (const Brimsel_Error& e) {
      EXPECT_EQ(std::string(e.what()), " => No molecule is loaded!... program interrupted!");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Frames and descriptions against numpy
// ---------------------------------------------------------------------------------------------

struct Reference_Atom {
  std::string label;
  orvl::Mol_Vector x, xc;
  float r;
};
struct Reference_Molecule {
  std::string name;
  std::array<float, 9> frame{}, orth{};
  std::array<float, 3> angles{};
  std::vector<Reference_Atom> atoms;
};

std::vector<Reference_Molecule> Read_Reference() {
  std::ifstream f(std::string(ORVL_TEST_DATA) + "/frame_reference.txt");
  std::vector<Reference_Molecule> out;
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "MOLECULE") {
      out.emplace_back();
      s >> out.back().name;
    } else if (key == "FRAME") {
      for (float& v : out.back().frame) s >> v;
    } else if (key == "ORTH") {
      for (float& v : out.back().orth) s >> v;
    } else if (key == "ANGLES") {
      for (float& v : out.back().angles) s >> v;
    } else if (key == "ATOM") {
      Reference_Atom a;
      float theta, phi;
      s >> a.label >> a.x[0] >> a.x[1] >> a.x[2] >> a.xc[0] >> a.xc[1] >> a.xc[2] >> a.r >> theta >> phi;
      out.back().atoms.push_back(a);
    }
  }
  return out;
}

using V3 = std::array<double, 3>;
V3 Sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 Cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Norm(const V3& a) { return std::sqrt(Dot(a, a)); }
V3 D(const orvl::Mol_Vector& v) { return {v[0], v[1], v[2]}; }
constexpr double Deg = 180.0 / M_PI;

/// Angle a-b-c in degrees.
double Bond_Angle(const V3& a, const V3& b, const V3& c) {
  const V3 u = Sub(a, b), v = Sub(c, b);
  return std::acos(std::clamp(Dot(u, v) / Norm(u) / Norm(v), -1.0, 1.0)) * Deg;
}
/// Torsion a-b-c-d in degrees, (-180, 180].
double Torsion(const V3& a, const V3& b, const V3& c, const V3& d) {
  const V3 b1 = Sub(b, a), b2 = Sub(c, b), b3 = Sub(d, c);
  const V3 n1 = Cross(b1, b2), n2 = Cross(b2, b3);
  return std::atan2(Norm(b2) * Dot(b1, n2), Dot(n1, n2)) * Deg;
}
/// The distance in angstrom of two fractional points of the reference's cell.
double Fractional_Distance(const Reference_Molecule& ref, const orvl::Mol_Vector& a, const orvl::Mol_Vector& b) {
  V3 d{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) d[i] += ref.orth[3 * i + j] * (double(a[j]) - double(b[j]));
  return Norm(d);
}

/// Checks the four descriptions of the run against the reference molecule.
void Check_Descriptions(const Brimsel_Run_Type& run, const Reference_Molecule& ref) {
  const std::size_t n = ref.atoms.size();
  ASSERT_EQ(run.Fractional.N_Atoms, static_cast<int32_t>(n));
  ASSERT_EQ(run.Cartesian.N_Atoms, static_cast<int32_t>(n));
  ASSERT_EQ(run.Spherical.N_Atoms, static_cast<int32_t>(n));
  ASSERT_EQ(run.Zmatrix.N_Atoms, static_cast<int32_t>(n));
  for (std::size_t k = 0; k < n; ++k) {
    SCOPED_TRACE(ref.atoms[k].label);
    EXPECT_LE(Fractional_Distance(ref, run.Fractional.Atom_Coords[k], ref.atoms[k].x), 1e-4);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(run.Cartesian.Atom_Coords[k][c], ref.atoms[k].xc[c], 1e-4);
    // Spherical, back to Cartesian by its own definition.
    const auto& s = run.Spherical.Atom_Coords[k];
    const double st = std::sin(s[1] / Deg), ct = std::cos(s[1] / Deg);
    const V3 back{s[0] * st * std::cos(s[2] / Deg), s[0] * st * std::sin(s[2] / Deg), s[0] * ct};
    EXPECT_NEAR(s[0], ref.atoms[k].r, 1e-4);
    EXPECT_LE(Norm(Sub(back, D(ref.atoms[k].xc))), 1e-4);
  }
  // The Z-matrix: each atom's distance, bond angle and torsion to its reference atoms, from
  // numpy's Cartesian coordinates.
  for (std::size_t k = 1; k < n; ++k) {
    SCOPED_TRACE(ref.atoms[k].label);
    const auto& c = run.Zmatrix.Atom_Connect[k];
    const auto& z = run.Zmatrix.Atom_Coords[k];
    ASSERT_GE(c[0], 1);
    const V3 p = D(ref.atoms[k].xc), n1 = D(ref.atoms[static_cast<std::size_t>(c[0] - 1)].xc);
    EXPECT_NEAR(z[0], Norm(Sub(p, n1)), 1e-4);
    if (k < 2) continue;
    const V3 n2 = D(ref.atoms[static_cast<std::size_t>(c[1] - 1)].xc);
    EXPECT_NEAR(z[1], Bond_Angle(p, n1, n2), 2e-3);
    if (k < 3) continue;
    const V3 n3 = D(ref.atoms[static_cast<std::size_t>(c[2] - 1)].xc);
    // The molecule services count a torsion the other way round from IUPAC's sign; 0.01
    // degrees is what 1e-4 angstrom of the coordinates gives on these bonds.
    const double t = -Torsion(p, n1, n2, n3);
    EXPECT_NEAR(std::remainder(z[2] - t, 360.0), 0.0, 1e-2) << z[2] << " " << t;
  }
}

/// Fractional coordinates of a description, by the library's conversion, against the input.
void Check_Back_To_Fractional(Molecule_Type description, const orvl::Cell_Type& cell, const Reference_Molecule& ref) {
  Molecule_Type f;
  orvl::Clear_Molecules_Error();
  const std::string kind = description.Coordinates_Type;
  if (kind == "C") orvl::Cartesian_to_Fractional(description, cell, &f);
  if (kind == "S") orvl::Spherical_to_Fractional(description, cell, &f);
  if (kind == "Z") orvl::Zmatrix_to_Fractional(description, cell, &f);
  ASSERT_FALSE(orvl::Molecules_Error()) << kind << ": " << orvl::Molecules_Error_Text();
  ASSERT_EQ(f.N_Atoms, static_cast<int32_t>(ref.atoms.size()));
  for (std::size_t k = 0; k < ref.atoms.size(); ++k)
    EXPECT_LE(Fractional_Distance(ref, f.Atom_Coords[k], ref.atoms[k].x), 1e-4) << kind << " " << ref.atoms[k].label;
}

TEST_F(Brimsel, FramedMoleculesAgreeWithNumpy) {
  const auto refs = Read_Reference();
  ASSERT_EQ(refs.size(), 3u);
  for (const Reference_Molecule& ref : refs) {
    SCOPED_TRACE(ref.name);
    Brimsel_Run_Type run;
    const std::string tpcr = Run(run, Read_File(std::string(ORVL_TEST_DATA) + "/" + ref.name + ".qkd"));
    ASSERT_EQ(run.Molecule_Count, 1);
    ASSERT_TRUE(run.Frame_Flag[0]);
    const Molecule_Type& m = run.Molecules[0];
    // The frame: the angles of numpy's matrix, the centre at P3, and the orientation matrix.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(std::remainder(m.Orient_Angles[c] - ref.angles[c], 360.0), 0.0, 1e-3);
    EXPECT_EQ(m.Centre, run.Frame_Points[0][2]);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.Orient_Matrix[i][j], ref.frame[3 * i + j], 1e-5);
    Check_Descriptions(run, ref);
    // Round trips: each description back to the input, and each one fed to the conversions
    // as the molecule gives the same four descriptions.
    for (const Molecule_Type* d : {&run.Cartesian, &run.Spherical, &run.Zmatrix})
      Check_Back_To_Fractional(*d, run.Cell, ref);
    const std::vector<Molecule_Type> descriptions{run.Cartesian, run.Spherical, run.Zmatrix};
    for (const Molecule_Type& d : descriptions) {
      SCOPED_TRACE("from " + d.Coordinates_Type);
      Molecule_Type input = d;
      const Conversion_Outcome_Type outcome = Convert_Framed_Molecule(run, input);
      // A placed Cartesian molecule makes a Z-matrix without a cell only when its atom 1 is at
      // the origin of its frame: not so the ring, whose P3 is its centre.
      if (ref.name == "ring" && d.Coordinates_Type != "Z") {
        EXPECT_EQ(outcome.Failure_Code, Zmatrix_Failed);
        ASSERT_EQ(outcome.Error_Texts.size(), 1u);
      } else {
        EXPECT_EQ(outcome.Failure_Code, No_Failure) << (outcome.Error_Texts.empty() ? "" : outcome.Error_Texts[0]);
      }
      for (std::size_t k = 0; k < ref.atoms.size(); ++k)
        EXPECT_LE(Fractional_Distance(ref, run.Fractional.Atom_Coords[k], ref.atoms[k].x), 1e-4);
    }
    EXPECT_TRUE(Has(tpcr, " => INPUT MOLECULE # 1"));
    EXPECT_TRUE(Has(tpcr, " => OUTPUT MOLECULE # 1"));
    EXPECT_TRUE(Has(tpcr, " => Spherical internal coordinates r,the,phi"));
    EXPECT_TRUE(Has(tpcr, " => Cartesian internal coordinates xc,yc,zc"));
    EXPECT_TRUE(Has(tpcr, " => Z-matrix type: distance - bond angle - torsion angle"));
    EXPECT_FALSE(Has(tpcr, "ERROR"));
  }
}

TEST_F(Brimsel, FrameTableListsThePointsAsRead) {
  Brimsel_Run_Type run;
  const std::string tpcr = Run(run, Read_File(std::string(ORVL_TEST_DATA) + "/so4.qkd"));
  const auto lines = Lines_Of(tpcr);
  std::size_t at = 0;
  while (at < lines.size() && !Has(lines[at], " => Euler Matrix (get_euler_from_fract)")) ++at;
  ASSERT_LT(at + 3, lines.size());
  EXPECT_EQ(lines[at], " => Euler Matrix (get_euler_from_fract)                      Input Points                 "
                       "     Fractional to Cartesian");
  for (std::size_t r = 1; r <= 3; ++r) EXPECT_EQ(lines[at + r].size(), 120u);
  EXPECT_EQ(lines[at + 1].substr(50, 30), "   0.18750   0.25000   0.54920");  // P1 = O2
  EXPECT_EQ(lines[at + 3].substr(50, 30), "   0.05940   0.25000   0.69010");  // P3 = S
  EXPECT_EQ(lines[at + 1].substr(90, 10), "   8.48030");
}

// ---------------------------------------------------------------------------------------------
// Conversions that fail
// ---------------------------------------------------------------------------------------------

const std::string Framed_Cartesian_Unplaced =  // a MOLE block: no crystal information
    "MOLE 3 loose C\nO1 O 0 0 0\nH1 H 0.96 0 0\nH2 H -0.24 0.93 0\n"
    "xyz_frame 0.1 0 0  0 0.1 0  0 0 0\n";

TEST_F(Brimsel, EveryMoleculeReportsOnlyItsOwnFailure) {
  // The first molecule cannot be made fractional; the second converts cleanly, then a third
  // fails the same way.
  const std::string text = "CELL 9 9 9 90 90 90\n" + Framed_Cartesian_Unplaced +
                           Read_File(std::string(ORVL_TEST_DATA) + "/so4.qkd") + Framed_Cartesian_Unplaced;
  Brimsel_Run_Type run;
  const std::string tpcr = Run(run, text);
  ASSERT_EQ(run.Molecule_Count, 3);
  EXPECT_TRUE(Has(tpcr, " => ERROR for Molecule # 1"));
  EXPECT_FALSE(Has(tpcr, " => ERROR for Molecule # 2"));
  EXPECT_TRUE(Has(tpcr, " => ERROR for Molecule # 3"));
  EXPECT_TRUE(Has(tpcr, "   Error in Cartesian_to_Fractional: the input molecule haven't crystal information"));
  EXPECT_TRUE(Has(screen.str(), "    Error in Cartesian_to_Fractional: the input molecule haven't crystal information"));
  // The blocks of molecule 2 only: its fractional columns are its own.
  const std::string no_blocks = " => No rigid-body blocks for molecule # 1: its fractional coordinates (the x, y, z "
                                "columns of every block) could not be computed";
  EXPECT_TRUE(Has(tpcr, no_blocks));
  EXPECT_TRUE(Has(tpcr, " => No rigid-body blocks for molecule # 3"));
  std::size_t count = 0;
  for (std::size_t p = tpcr.find(" => Spherical internal coordinates"); p != std::string::npos;
       p = tpcr.find(" => Spherical internal coordinates", p + 1))
    ++count;
  EXPECT_EQ(count, 1u);
  // Molecule 3's listing holds no fractional description (nothing stale from molecule 2).
  const std::string third = tpcr.substr(tpcr.find(" => OUTPUT MOLECULE # 3"));
  EXPECT_FALSE(Has(third, "FRACTIONAL"));
  EXPECT_FALSE(Has(third, "O3b"));
}

TEST_F(Brimsel, FailureCodeNamesTheDescriptionThatFailed) {
  struct Case {
    std::string block;
    int32_t code;
    std::vector<int32_t> failed;
  };
  const std::vector<Case> cases = {
      // Unplaced Cartesian: the fractional description cannot be made.
      {Framed_Cartesian_Unplaced, Fractional_Failed, {Fractional_Failed}},
      // Two atoms: no Z-matrix (it needs three).
      {"MOLEX 2 pair F\n0 0 0 0 0 0 P ---\n0 0 0 0 0 0\nC1 C 0.1 0.1 0.1\nC2 C 0.25 0.1 0.1\n"
       "xyz_frame 0.25 0.1 0.1  0.1 0.3 0.1  0.1 0.1 0.1\n",
       Zmatrix_Failed, {Zmatrix_Failed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    Brimsel_Run_Type run;
    const std::string tpcr = Run(run, "CELL 9 9 9 90 90 90\n" + c.block);
    Molecule_Type m = run.Molecules[0];
    const Conversion_Outcome_Type outcome = Convert_Framed_Molecule(run, m);
    EXPECT_EQ(outcome.Failure_Code, c.code);
    for (int32_t code = 1; code <= 4; ++code)
      EXPECT_EQ(outcome.Failed[static_cast<std::size_t>(code)],
                std::find(c.failed.begin(), c.failed.end(), code) != c.failed.end())
          << code;
    EXPECT_EQ(outcome.Error_Texts.size(), c.failed.size());
    if (c.code == Zmatrix_Failed) {
      // Spherical and Cartesian blocks with atom 1 and atom 2 only.
      EXPECT_TRUE(Has(tpcr, " => Spherical internal coordinates r,the,phi"));
      EXPECT_TRUE(Has(tpcr, " => Cartesian internal coordinates xc,yc,zc"));
      EXPECT_FALSE(Has(tpcr, " => Z-matrix type:"));
    }
  }
}

TEST_F(Brimsel, FramedMoleculeWithoutCellGetsAMessageAndNoBlock) {
  Brimsel_Run_Type run;
  const std::string so4 = Read_File(std::string(ORVL_TEST_DATA) + "/so4.qkd");
  const std::string tpcr = Run(run, so4.substr(so4.find("MOLEX")));  // without its CELL line
  EXPECT_FALSE(run.Cell_Flag);
  EXPECT_TRUE(Has(tpcr, " => ERROR for Molecule # 1"));
  EXPECT_TRUE(Has(tpcr, "no cell was given"));
  EXPECT_TRUE(Has(screen.str(), "no cell was given"));
  EXPECT_FALSE(Has(tpcr, " => INPUT MOLECULE #"));
  EXPECT_FALSE(Has(tpcr, "internal coordinates"));
}

TEST_F(Brimsel, CollinearFramePointsGiveNoFrame) {
  Brimsel_Run_Type run;
  const std::string tpcr =
      Run(run, "CELL 9 9 9 90 90 90\n" + Block("line", 3, "MOLEX") + "xyz_frame 0.1 0 0  0.2 0 0  0 0 0\n");
  EXPECT_TRUE(Has(tpcr, "coincide or lie on one line"));
  EXPECT_FALSE(Has(tpcr, "internal coordinates"));
  EXPECT_FALSE(Has(tpcr, "NaN"));
}

// ---------------------------------------------------------------------------------------------
// Block layout
// ---------------------------------------------------------------------------------------------

/// The block lines written for crafted descriptions.
std::vector<std::string> Blocks_Of(Brimsel_Run_Type& run, const fs::path& file, const Conversion_Outcome_Type& o) {
  run.Output_Unit = orvl::Find_Free_Unit_Number();
  EXPECT_EQ(orvl::Open_Unit(run.Output_Unit, file.string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write),
            orvl::Iostat_OK);
  Write_Rigid_Body_Blocks(run, 1, o);
  Close_Files(run);
  return Lines_Of(Read_File(file));
}

Molecule_Type Crafted(const std::string& kind, int32_t n) {
  Molecule_Type m;
  orvl::Init_Molecule(m, n);
  m.Coordinates_Type = kind;
  m.Centre = {0.1f, 0.2f, 0.3f};
  m.Orient_Angles = {10.0f, 20.0f, 30.0f};
  for (int32_t k = 0; k < n; ++k) {
    const auto i = static_cast<std::size_t>(k);
    m.Atom_Name[i] = k == 0 ? "Oxygen1" : "H" + std::to_string(k);
    m.Atom_Species[i] = k == 0 ? "O" : "H";
    m.Atom_Coords[i] = {1.0f + static_cast<float>(k), 90.0f, 45.0f};
    m.Atom_Biso[i] = 0.5f;
    m.Atom_Occ[i] = 1.0f;
    m.Atom_Connect[i] = {k, k > 1 ? k - 1 : 0, k > 2 ? k - 2 : 0};
  }
  return m;
}

TEST_F(Brimsel, BlockColumns) {
  Brimsel_Run_Type run;
  run.Fractional = Crafted("F", 3);
  run.Fractional.Atom_Coords[0] = {-12.5f, 0.25f, -0.5f};
  run.Spherical = Crafted("S", 3);
  run.Cartesian = Crafted("C", 3);
  run.Zmatrix = Crafted("Z", 3);
  const auto lines = Blocks_Of(run, dir / "blocks.txt", {});
  // Three blocks of 5 header lines and 3 x 4 atom lines.
  ASSERT_EQ(lines.size(), 3u * (5 + 12));
  const std::vector<std::string> z(lines.begin() + 34, lines.end());
  EXPECT_EQ(z[1], " => Z-matrix type: distance - bond angle - torsion angle");
  EXPECT_EQ(z[3], "!Atom Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc");
  EXPECT_EQ(z[4], "!   dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND");
  // Atom 1: label cut to four characters, a coordinate as wide as its field, P6 = 4.0.
  EXPECT_EQ(z[5], "Oxyg O     -12.50000  0.25000 -0.50000  0.50000  1.00000  4.00000   20.000   10.000  0");
  EXPECT_EQ(z[6], "                0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00");
  EXPECT_EQ(z[7], "    1.00000   90.000   45.000  0.10000  0.20000  0.30000   30.000    0.000     1     3");
  EXPECT_EQ(z[8], "       0.00     0.00     0.00     0.00     0.00     0.00     0.00");
  // Atom 3: its connectivity in columns 65 to 76.
  EXPECT_EQ(z[13].size(), 86u);
  EXPECT_EQ(z[13].substr(64, 12), "   2   1   0");
  EXPECT_EQ(z[13].substr(83), "  0");
  EXPECT_EQ(z[14], "                0.00     0.00     0.00     0.00     0.00");
  EXPECT_EQ(z[15], "    3.00000   90.000   45.000");
  EXPECT_EQ(z[16], "       0.00     0.00     0.00");
  // The spherical block: " 0 0 0 " in columns 77 to 83 of atom 2, P6 1.0 and KIND 0.
  EXPECT_EQ(lines[1], " => Spherical internal coordinates r,the,phi");
  EXPECT_EQ(lines[4], "!  r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND");
  EXPECT_EQ(lines[5].substr(56, 9), "  1.00000");
  EXPECT_EQ(lines[7].substr(74), "     1     0");
  EXPECT_EQ(lines[9].substr(56), std::string(20, ' ') + " 0 0 0   0");
  EXPECT_EQ(lines[24].substr(74), "     1     1");  // Cartesian KIND 1
}

// A value one column too wide for its field of a block is refused, not written as asterisks.
TEST_F(Brimsel, BlockValuesBeyondTheirFieldsAreRefused) {
  struct Case {
    const char* what;
    void (*change)(Brimsel_Run_Type&);
    const char* message;
  };
  const Case cases[] = {
      {"x", [](Brimsel_Run_Type& r) { r.Fractional.Atom_Coords[0][0] = -123.5f; },
       "the fractional coordinate -123.5 cannot be written in its field of 9 columns with 5 decimals"},
      {"torsion", [](Brimsel_Run_Type& r) { r.Zmatrix.Atom_Coords[2][2] = 1.0e6f; },
       "(atom H2 of molecule ): the Z-matrix coordinate 1e+06 cannot be written in its field of 9 columns with 3"},
      {"centre", [](Brimsel_Run_Type& r) { r.Spherical.Centre[1] = 1000.0f; },
       "the centre coordinate 1000 cannot be written in its field of 9 columns with 5 decimals"},
      {"occupancy", [](Brimsel_Run_Type& r) { r.Fractional.Atom_Occ[1] = std::nanf(""); },
       "the occupancy nan cannot be written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Brimsel_Run_Type run;
    run.Fractional = Crafted("F", 3);
    run.Spherical = Crafted("S", 3);
    run.Cartesian = Crafted("C", 3);
    run.Zmatrix = Crafted("Z", 3);
    c.change(run);
    try {
      Blocks_Of(run, dir / "blocks.txt", {});
      ADD_FAILURE() << "written";
    } catch (const Brimsel_Error& e) {
      EXPECT_TRUE(Has(e.what(), c.message)) << e.what();
    }
    orvl::Close_Unit(run.Output_Unit, true);
  }
}

TEST_F(Brimsel, BlocksLeftOutByTheirFailures) {
  struct Case {
    std::vector<int32_t> failed;
    std::vector<std::string> titles;
  };
  const std::vector<Case> cases = {
      {{Cartesian_Failed}, {" => Spherical internal coordinates r,the,phi",
                            " => Z-matrix type: distance - bond angle - torsion angle"}},
      {{Spherical_Failed, Zmatrix_Failed}, {" => Cartesian internal coordinates xc,yc,zc"}},
      {{Fractional_Failed}, {}},
  };
  for (const Case& c : cases) {
    Brimsel_Run_Type run;
    run.Fractional = Crafted("F", 1);
    run.Spherical = Crafted("S", 1);
    run.Cartesian = Crafted("C", 1);
    run.Zmatrix = Crafted("Z", 1);
    Conversion_Outcome_Type o;
    o.Failure_Code = c.failed[0];
    for (int32_t f : c.failed) o.Failed[static_cast<std::size_t>(f)] = true;
    const auto lines = Blocks_Of(run, dir / "blocks.txt", o);
    std::vector<std::string> titles;
    for (const auto& l : lines)
      if (l.rfind(" => ", 0) == 0) titles.push_back(l);
    if (c.titles.empty()) {
      ASSERT_EQ(titles.size(), 1u);
      EXPECT_TRUE(Has(titles[0], " => No rigid-body blocks for molecule # 1"));
    } else {
      EXPECT_EQ(titles, c.titles);
      // A molecule of one atom: the title, two comments and the four lines of atom 1.
      EXPECT_EQ(lines.size(), c.titles.size() * 9);
    }
  }
  // A fractional description of fewer atoms than the block's: no block is read past it.
  Brimsel_Run_Type run;
  run.Fractional = Crafted("F", 1);
  run.Spherical = Crafted("S", 3);
  run.Cartesian = Crafted("C", 1);
  run.Zmatrix = Crafted("Z", 1);
  const auto lines = Blocks_Of(run, dir / "blocks.txt", {});
  EXPECT_TRUE(Has(lines[1], " => No block of Spherical internal coordinates r,the,phi for molecule # 1"));
}

}  // namespace
