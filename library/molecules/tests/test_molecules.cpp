// Tests of the molecule records, the orientation matrix and the MOLE/MOLEX block reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "library/molecules/molecules.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

std::string Error_Text() { return Trim_Text(Molecules_Error_Text); }

TEST(SetEulerMatrix, ZeroAnglesGiveIdentityInBothConventions) {
  for (std::string_view convention : {"P", "E"}) {
    Mol_Matrix m{};
    Set_Euler_Matrix(convention, 0.0f, 0.0f, 0.0f, m);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[i][j], i == j ? 1.0f : 0.0f, 1e-6f) << convention;
  }
}

TEST(SetEulerMatrix, PolarThetaNinetyTurnsZIntoX) {
  Mol_Matrix m{};
  Set_Euler_Matrix("P", 0.0f, 90.0f, 0.0f, m);
  const Mol_Matrix expected = {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[i][j], expected[i][j], 1e-6f);
}

TEST(SetEulerMatrix, EulerAnglesArePolarAnglesShifted) {
  Mol_Matrix polar{}, euler{}, lower{};
  Set_Euler_Matrix("P", 30.0f, 40.0f, 50.0f, polar);
  Set_Euler_Matrix("E", 30.0f - 90.0f, 40.0f, 50.0f + 90.0f, euler);
  Set_Euler_Matrix("e", 30.0f, 40.0f, 50.0f, lower);  // lower case is the polar convention
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(polar[i][j], euler[i][j], 1e-5f);
      EXPECT_FLOAT_EQ(polar[i][j], lower[i][j]);
    }
}

TEST(InitMolecule, CreatesOrReleasesThePerAtomArrays) {
  Molecule_Type m;
  Init_Molecule(m, 3);
  EXPECT_EQ(m.N_Atoms, 3);
  EXPECT_EQ(m.Atom_Coords.size(), 3u);
  EXPECT_EQ(m.Atom_Neighb_Dist.size(), 3u);
  m.Atom_Name[1] = "C2";
  Molecule_Type copy = m;
  copy.Atom_Name[1] = "X";
  EXPECT_EQ(m.Atom_Name[1], "C2");
  Init_Molecule(m, -2);
  EXPECT_EQ(m.N_Atoms, 0);
  EXPECT_TRUE(m.Atom_Name.empty());
  EXPECT_TRUE(m.Atom_Connect.empty());
}

const std::vector<std::string> Water = {
    "MOLEX 3 water C            ! header",
    "0.25 0.25 0.0 10.0 20.0 30.0 E TL",
    "1.0 1.0 1.0 0.0 0.0 0.0",
    "0.01 0.01 0.01 0.0 0.0 0.0",
    "0.0 0.0 0.0 0.0 0.0 0.0",
    "2.0 2.0 2.0 0.0 0.0 0.0",
    "0.0 0.0 0.0 0.0 0.0 0.0",
    "O1  O  0.0   0.0   0.0   0 0 0  1.2",
    "H1  H  0.96  0.0   0.0   1 0 0  2.0 0.5 VARY",
    "0.0 0.0 0.0 1.0 0.0",
    "H2  H  -0.24 0.93  0.0   1 2 0",
};

TEST(ReadMoleculeLines, ReadsAPlacedMoleculeWithTensorsAndCodes) {
  Molecule_Type m;
  int32_t index = 1;
  Read_Molecule_Lines(Water, index, static_cast<int32_t>(Water.size()), m);
  ASSERT_FALSE(Molecules_Error) << Error_Text();
  EXPECT_EQ(index, 11);
  EXPECT_EQ(m.N_Atoms, 3);
  EXPECT_EQ(m.Molecule_Name, "water");
  EXPECT_EQ(m.Coordinates_Type, "C");
  EXPECT_TRUE(m.In_Crystal);
  EXPECT_TRUE(m.Orient_Matrix_Set);
  EXPECT_EQ(m.Angle_Convention, "E");
  EXPECT_EQ(m.TLS_Kind, "TL");
  EXPECT_FLOAT_EQ(m.Centre[0], 0.25f);
  EXPECT_FLOAT_EQ(m.Orient_Angles[2], 30.0f);
  EXPECT_FLOAT_EQ(m.Centre_Codes[1], 1.0f);
  EXPECT_FLOAT_EQ(m.T_Tensor[0], 0.01f);
  EXPECT_FLOAT_EQ(m.L_Tensor[2], 2.0f);
  Mol_Matrix expected{};
  Set_Euler_Matrix("E", 10.0f, 20.0f, 30.0f, expected);
  EXPECT_EQ(m.Orient_Matrix, expected);
  EXPECT_EQ(m.Atom_Name[1], "H1");
  EXPECT_EQ(m.Atom_Species[1], "H");
  EXPECT_FLOAT_EQ(m.Atom_Coords[1][0], 0.96f);
  EXPECT_EQ(m.Atom_Connect[2], (Mol_Int_Vector{1, 2, 0}));
  EXPECT_FLOAT_EQ(m.Atom_Biso[0], 1.2f);
  EXPECT_FLOAT_EQ(m.Atom_Occ[0], 1.0f);  // seven numbers: occupancy by default
  EXPECT_FLOAT_EQ(m.Atom_Occ[1], 0.5f);
  EXPECT_FLOAT_EQ(m.Atom_Biso[2], 0.5f);  // six numbers: the default B is 0.5
  EXPECT_FLOAT_EQ(m.Atom_Biso_Code[1], 1.0f);
  // Atom 3 needs two references, and has them.
  EXPECT_TRUE(m.Connectivity_Ok);
}

TEST(ReadMoleculeLines, LineIndexCountsEveryLineOfTheBlock) {
  std::vector<std::string> lines(9, "! before");
  lines.push_back("MOLEX 5 benz F");
  lines.push_back("0.1 0.2 0.3 0 0 0 P x");
  lines.push_back("0 0 0 0 0 0");
  for (int k = 0; k < 5; ++k) lines.push_back("C" + std::to_string(k + 1) + " C 0.1 0.2 0.3");
  lines.push_back("ATOM after");
  Molecule_Type m;
  int32_t index = 1;
  Read_Molecule_Lines(lines, index, static_cast<int32_t>(lines.size()), m);
  ASSERT_FALSE(Molecules_Error) << Error_Text();
  EXPECT_EQ(index, 17);
  EXPECT_EQ(m.Angle_Convention, "P");
  EXPECT_EQ(m.TLS_Kind, "X");
  EXPECT_EQ(m.Coordinates_Type, "F");
}

TEST(ReadMoleculeLines, ZMatrixReferences) {
  std::vector<std::string> lines = {"mole 3 zm z", "C1 C 0 0 0", "C2 C 1.5 0 0", "C3 C 1.5 109.5 0 2 1 0"};
  Molecule_Type m;
  int32_t index = 1;
  Read_Molecule_Lines(lines, index, 4, m);
  ASSERT_FALSE(Molecules_Error) << Error_Text();
  EXPECT_EQ(m.Atom_Connect[1], (Mol_Int_Vector{1, 0, 0}));  // atom 2 refers to atom 1
  EXPECT_FALSE(m.In_Crystal);

  lines[3] = "C3 C 1.5 109.5 0 2 0 0";
  index = 1;
  Read_Molecule_Lines(lines, index, 4, m);
  EXPECT_TRUE(Molecules_Error);
  EXPECT_EQ(Error_Text(), "The Z-matrix connectivity is wrong: 1.5 109.5 0 2 0 0");
  EXPECT_EQ(index, 4);

  lines[0] = "MOLE 3 zm Cartesian";
  index = 1;
  Read_Molecule_Lines(lines, index, 4, m);
  EXPECT_FALSE(Molecules_Error);
  EXPECT_FALSE(m.Connectivity_Ok);
}

TEST(ReadMoleculeLines, CommentAndBlankLinesInTheAtomBlock) {
  const std::vector<std::string> lines = {"MOLECULE 2 m c", "! a comment", "", "A1 C 1 2 3 0 0 0 0.7 0.9 vary",
                                          "! codes follow", "1 1 1"};
  Molecule_Type m;
  int32_t index = 1;
  Read_Molecule_Lines(lines, index, 6, m);
  ASSERT_FALSE(Molecules_Error) << Error_Text();
  EXPECT_EQ(m.Atom_Name[0], "");
  EXPECT_FLOAT_EQ(m.Atom_Biso[0], 0.5f);
  EXPECT_FLOAT_EQ(m.Atom_Occ[0], 1.0f);
  EXPECT_FLOAT_EQ(m.Atom_Occ[1], 0.9f);
  EXPECT_EQ(m.Atom_Coord_Codes[1], (Mol_Vector{1, 1, 1}));
  EXPECT_EQ(index, 6);
}

struct Failure_Case {
  std::vector<std::string> lines;
  std::string message;
};

class ReadMoleculeFailures : public ::testing::TestWithParam<Failure_Case> {};

TEST_P(ReadMoleculeFailures, ReportTheirMessage) {
  const Failure_Case& c = GetParam();
  Molecule_Type m;
  int32_t index = 1;
  Read_Molecule_Lines(c.lines, index, static_cast<int32_t>(c.lines.size()), m);
  EXPECT_TRUE(Molecules_Error);
  EXPECT_EQ(Error_Text(), Trim_Text(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadMoleculeFailures,
    ::testing::Values(
        Failure_Case{{"ATOM x"}, "Not found Molecule"},
        Failure_Case{{"MOLE 3 name"}, "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found! "},
        Failure_Case{{"MOLE 0 name C ! c"}, "Error reading the number of atoms in a molecule: MOLE 0 name C"},
        Failure_Case{{"MOLE -2 name C"}, "Error reading the number of atoms in a molecule: MOLE -2 name C"},
        Failure_Case{{"MOLE three name C"}, "Error reading the number of atoms in a molecule: MOLE three name C"},
        Failure_Case{{"MOLE 1 name Q"}, "Coordinates Type for Molecule Unknown! "},
        Failure_Case{{"MOLE 2 name C", "A C 0 0 0"}, "Error reading Molecule information! "},
        Failure_Case{{"MOLEX 1 name C", "0 0 0 0 0 0 P"}, "Error reading the position and angles of the molecule: name"},
        Failure_Case{{"MOLEX 1 name C", "0 0 x 0 0 0 P T"},
                     "Error reading the position and angles of the molecule: name"},
        Failure_Case{{"MOLEX 1 name C", "0 0 0 0 0 0 P T", "0 0 0 0 0"},
                     "Error reading the position and angles of the molecule: name"},
        Failure_Case{{"MOLEX 1 nm C", "0 0 0 0 0 0 P T", "0 0 0 0 0 0", "1 2 3"},
                     "Error reading the tensor T of the molecule: nm"},
        Failure_Case{{"MOLEX 1 nm C", "0 0 0 0 0 0 P -L", "0 0 0 0 0 0", "1 2 3 4 5 6", "1"},
                     "Error reading the codes of the tensor L of the molecule: nm"},
        Failure_Case{{"MOLEX 1 nm C", "0 0 0 0 0 0 P --S", "0 0 0 0 0 0", "1 2 3 4 5 6"},
                     "Error reading the tensor S of the molecule: nm"},
        Failure_Case{{"MOLE 1 nm C", "A C VARY"}, "Error reading Molecule information (II)! "},
        Failure_Case{{"MOLE 1 nm C", "A C 1 2 3 4 5 6 7 8 9"}, "Error reading the atoms in the molecule: nm"},
        Failure_Case{{"MOLE 1 nm C", "A C 1 2 3 Vary"},
                     "Error reading the refinement codes of atoms in the molecule: nm"},
        Failure_Case{{"MOLE 1 nm C", "A C 1 2 3 VARY", "1 2"},
                     "Error reading the refinement codes of atoms in the molecule: nm"}));

TEST(ReadMoleculeLines, RanOutGivesTheLineAfterTheLast) {
  const std::vector<std::string> lines = {"MOLE 2 nm C", "A C 0 0 0"};
  Molecule_Type m;
  int32_t index = 1;
  Read_Molecule_Lines(lines, index, 2, m);
  EXPECT_TRUE(Molecules_Error);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(m.N_Atoms, 2);  // what was read before the failure stays
}

TEST(ReadMoleculeLines, ACountBeyondTheLinesLeftClaimsNoMemory) {
  // Found by fuzzing: a header announcing two thousand million atoms.
  const std::vector<std::string> lines = {"MOLE 2000000000 big C", "A C 0 0 0"};
  Molecule_Type m;
  int32_t index = 1;
  Read_Molecule_Lines(lines, index, 2, m);
  EXPECT_TRUE(Molecules_Error);
  EXPECT_EQ(Error_Text(), "Error reading Molecule information!");
  EXPECT_EQ(index, 3);
  EXPECT_TRUE(m.Atom_Name.empty());
}

TEST(ReadMoleculeLines, FuzzedInputsEndCleanly) {
  // Inputs the fuzzer found exhausting memory, read block after block as it reads them.
  for (const char* name : {"fuzz_huge_count.txt", "fuzz_huge_count_unknown_kind.txt"}) {
    std::vector<std::string> lines;
    ASSERT_TRUE(Read_Text_File(std::string(ORVL_TEST_DATA) + "/" + name, lines)) << name;
    const auto n = static_cast<int32_t>(lines.size());
    int32_t index = 1;
    for (int k = 0; k < 16 && index <= n; ++k) {
      Molecule_Type m;
      const int32_t before = index;
      Read_Molecule_Lines(lines, index, n, m);
      EXPECT_GE(index, before);
      EXPECT_LE(m.N_Atoms, n);
      if (Molecules_Error) {
        EXPECT_FALSE(Error_Text().empty());
      }
      ++index;
    }
  }
}

TEST(ReadMoleculeFile, ReadsFromTheCurrentPositionOfAUnit) {
  const auto path = std::filesystem::temp_directory_path() / ("orvl_molecule_block_" + std::to_string(::getpid()) + ".txt");
  {
    std::ofstream f(path);
    f << "title\nMOLE 1 one S\nA1 O 1.0 90 0\nnext line\n";
  }
  const int unit = Find_Free_Unit_Number();
  ASSERT_EQ(Open_Unit(unit, path.string(), Unit_Status::Old, Unit_Action::Read), Iostat_OK);
  Molecule_Type m;
  Read_Molecule_File(unit, m);
  ASSERT_FALSE(Molecules_Error) << Error_Text();
  EXPECT_EQ(m.Coordinates_Type, "S");
  std::string rest;
  ASSERT_EQ(Read_Record(unit, rest), Iostat_OK);
  EXPECT_EQ(rest, "next line");
  Read_Molecule_File(unit, m);
  EXPECT_TRUE(Molecules_Error);
  EXPECT_EQ(Error_Text(), "Molecule not found in file!");
  Close_Unit(unit);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace orvl
