// Tests of the molecule records, the orientation matrix, the MOLE/MOLEX block
// reader, the reference atoms and frame, the connectivity, the Z-matrix
// coordinates of an atom, the twelve conversions, the listing, atom lists and
// formulae, and the free atoms, report and reset of a molecular crystal.
// Reference values from tools/molecules/molecule_reference.py (scipy/numpy
// rotations, cctbx orthogonalisation, openbabel bonds and internal coordinates)
// and tools/molecules/molecule_table_reference.py.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "library/atoms/atom_records.hpp"
#include "library/atoms/structure_geometry.hpp"
#include "library/molecules/molecules.hpp"
#include "library/molecules/molecules_internal.hpp"
#include "library/scattering/scattering_tables.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

// The error flag and its text are state that every routine tested here shares, and the text is a
// fixed-width field padded with blanks, so it has to be trimmed before it can be compared with a
// plain literal. Some routines clear this state on entry and others keep an earlier error. That is
// why most tests call Clear_Molecules_Error themselves before the call they judge: a message left
// by the previous test would otherwise be read as a new failure.
std::string Error_Text() { return Trim_Text(Molecules_Error_Text()); }

TEST(SetEulerMatrix, ZeroAnglesGiveIdentityInBothConventions) {
  for (std::string_view convention : {"P", "E"}) {
    // The two conventions reach the identity by different routes. Convention E turns angles (a, b,
    // c) into polar angles (a + 90, b, c - 90), so three zeros become (90, 0, -90). With the
    // middle angle at zero both other turns are about Z, and they cancel up to rounding, hence the
    // tolerance.
    Mol_Matrix m{};
    Set_Euler_Matrix(convention, 0.0f, 0.0f, 0.0f, m);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[i][j], i == j ? 1.0f : 0.0f, 1e-6f) << convention;
  }
}

TEST(SetEulerMatrix, PolarThetaNinetyTurnsZIntoX) {
  Mol_Matrix m{};
  Set_Euler_Matrix("P", 0.0f, 90.0f, 0.0f, m);
  // Rows come first and columns second, so a vector is turned by multiplying rows with it. (0, 0,
  // 1) picks the third column, (1, 0, 0), which is the turn of Z into X, and (1, 0, 0) goes to (0,
  // 0, -1). A transposed matrix would swap the signs of the two off-diagonal ones and fail here.
  const Mol_Matrix expected = {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[i][j], expected[i][j], 1e-6f);
}

TEST(SetEulerMatrix, EulerAnglesArePolarAnglesShifted) {
  Mol_Matrix polar{}, euler{}, lower{};
  Set_Euler_Matrix("P", 30.0f, 40.0f, 50.0f, polar);
  // The angles passed are (-60, 40, 140). Convention E adds 90 to the first and takes 90 from the
  // last, which gives back the polar (30, 40, 50) of the line before.
  Set_Euler_Matrix("E", 30.0f - 90.0f, 40.0f, 50.0f + 90.0f, euler);
  Set_Euler_Matrix("e", 30.0f, 40.0f, 50.0f, lower);  // lower case is the polar convention
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // The Euler matrix goes through shifted angles and so differs by rounding, which needs a
      // tolerance. The lower-case call works with the very angles of the polar one and is held to
      // nearly bit-equal values.
      EXPECT_NEAR(polar[i][j], euler[i][j], 1e-5f);
      EXPECT_FLOAT_EQ(polar[i][j], lower[i][j]);
    }
}

TEST(InitMolecule, CreatesOrReleasesThePerAtomArrays) {
  Molecule_Type m;
  // Every per-atom array gets three elements whose values are plain zeros. A caller that wants the
  // defaults of the block reader, such as B 0.5 and occupancy 1, has to set them after this call.
  Init_Molecule(m, 3);
  EXPECT_EQ(m.N_Atoms, 3);
  EXPECT_EQ(m.Atom_Biso, (std::vector<float>{0, 0, 0}));  // not the reader's defaults
  EXPECT_EQ(m.Orient_Matrix, Mol_Matrix{});               // all zero, not the identity
  EXPECT_EQ(m.Atom_Coords.size(), 3u);
  EXPECT_EQ(m.Atom_Neighb_Dist.size(), 3u);
  m.Atom_Name[1] = "C2";
  // The record owns its arrays, so a copy is deep: renaming an atom of the copy must not reach the
  // original. The conversion tests rely on this when they keep a "before" copy to compare with.
  Molecule_Type copy = m;
  copy.Atom_Name[1] = "X";
  EXPECT_EQ(m.Atom_Name[1], "C2");
  // A negative count acts as zero. The arrays are released and N_Atoms becomes 0 rather than -2,
  // which keeps the count and the array sizes in step.
  Init_Molecule(m, -2);
  EXPECT_EQ(m.N_Atoms, 0);
  EXPECT_TRUE(m.Atom_Name.empty());
  EXPECT_TRUE(m.Atom_Connect.empty());
}

// The block in reading order: header, centre with angles, convention and tensor kinds, the codes
// of those six numbers, then values and codes for each tensor named, here T and L but no S, then
// the atoms. H1 carries VARY and is therefore followed by a line of codes. H2 stops after its
// references, so B and occupancy take their defaults. That makes eleven lines for three atoms.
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
  ASSERT_FALSE(Molecules_Error()) << Error_Text();
  // The index is counted from 1 and ends on the last line that belongs to the block, not on the
  // one after it. A caller reading block after block has to advance it by one itself.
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
  // An exact comparison of floats works here because the reader is expected to build the matrix
  // with the same routine from the same single-precision angles.
  EXPECT_EQ(m.Orient_Matrix, expected);
  EXPECT_EQ(m.Atom_Name[1], "H1");
  EXPECT_EQ(m.Atom_Species[1], "H");
  EXPECT_FLOAT_EQ(m.Atom_Coords[1][0], 0.96f);
  EXPECT_EQ(m.Atom_Connect[2], (Mol_Int_Vector{1, 2, 0}));
  EXPECT_FLOAT_EQ(m.Atom_Biso[0], 1.2f);
  EXPECT_FLOAT_EQ(m.Atom_Occ[0], 1.0f);  // seven numbers: occupancy by default
  EXPECT_FLOAT_EQ(m.Atom_Occ[1], 0.5f);
  EXPECT_FLOAT_EQ(m.Atom_Biso[2], 0.5f);  // six numbers: the default B is 0.5
  // The code line under H1 is "0.0 0.0 0.0 1.0 0.0": three codes for the position, then the one
  // for B, then the one for the occupancy. The fourth number is what arrives here.
  EXPECT_FLOAT_EQ(m.Atom_Biso_Code[1], 1.0f);
  // Atom 3 needs two references, and has them.
  EXPECT_TRUE(m.Connectivity_Ok);
}

TEST(ReadMoleculeLines, LineIndexCountsEveryLineOfTheBlock) {
  std::vector<std::string> lines(9, "! before");
  lines.push_back("MOLEX 5 benz F");
  // The last word, "x", names none of the tensors T, L and S. No tensor lines are expected, and
  // the atoms follow right after the codes. The word is still stored, in upper case.
  lines.push_back("0.1 0.2 0.3 0 0 0 P x");
  lines.push_back("0 0 0 0 0 0");
  for (int k = 0; k < 5; ++k) lines.push_back("C" + std::to_string(k + 1) + " C 0.1 0.2 0.3");
  lines.push_back("ATOM after");
  Molecule_Type m;
  int32_t index = 1;
  Read_Molecule_Lines(lines, index, static_cast<int32_t>(lines.size()), m);
  ASSERT_FALSE(Molecules_Error()) << Error_Text();
  EXPECT_EQ(index, 17);
  EXPECT_EQ(m.Angle_Convention, "P");
  EXPECT_EQ(m.TLS_Kind, "X");
  EXPECT_EQ(m.Coordinates_Type, "F");
}

TEST(ReadMoleculeLines, ZMatrixReferences) {
  // Keyword and kind are accepted in lower case. MOLE without the X means that no placement line
  // follows, which leaves In_Crystal false. C2 gives no references at all, and the reader fills in
  // the one reference that atom 2 can have, atom 1.
  std::vector<std::string> lines = {"mole 3 zm z", "C1 C 0 0 0", "C2 C 1.5 0 0", "C3 C 1.5 109.5 0 2 1 0"};
  Molecule_Type m;
  int32_t index = 1;
  Read_Molecule_Lines(lines, index, 4, m);
  ASSERT_FALSE(Molecules_Error()) << Error_Text();
  EXPECT_EQ(m.Atom_Connect[1], (Mol_Int_Vector{1, 0, 0}));  // atom 2 refers to atom 1
  EXPECT_FALSE(m.In_Crystal);

  // Atom 3 needs two references and now gives one. In a Z-matrix this is an error, since the angle
  // cannot be placed without the second. The message quotes the numbers of the line without label
  // and species, and the index stays on the offending line.
  lines[3] = "C3 C 1.5 109.5 0 2 0 0";
  index = 1;
  Read_Molecule_Lines(lines, index, 4, m);
  EXPECT_TRUE(Molecules_Error());
  EXPECT_EQ(Error_Text(), "The Z-matrix connectivity is wrong: 1.5 109.5 0 2 0 0");
  EXPECT_EQ(index, 4);

  // The same atom line under a Cartesian header is no error, because the coordinates stand without
  // references. The gap is recorded by leaving Connectivity_Ok false, which a later conversion to
  // a Z-matrix can act on. The kind is taken from the first letter of the word.
  lines[0] = "MOLE 3 zm Cartesian";
  index = 1;
  Read_Molecule_Lines(lines, index, 4, m);
  EXPECT_FALSE(Molecules_Error());
  EXPECT_FALSE(m.Connectivity_Ok);
}

TEST(ReadMoleculeLines, CommentAndBlankLinesInTheAtomBlock) {
  const std::vector<std::string> lines = {"MOLECULE 2 m c", "! a comment", "", "A1 C 1 2 3 0 0 0 0.7 0.9 vary",
                                          "! codes follow", "1 1 1"};
  Molecule_Type m;
  int32_t index = 1;
  Read_Molecule_Lines(lines, index, 6, m);
  ASSERT_FALSE(Molecules_Error()) << Error_Text();
  EXPECT_EQ(m.Atom_Name[0], "");
  EXPECT_FLOAT_EQ(m.Atom_Biso[0], 0.5f);
  EXPECT_FLOAT_EQ(m.Atom_Occ[0], 1.0f);
  EXPECT_FLOAT_EQ(m.Atom_Occ[1], 0.9f);
  EXPECT_EQ(m.Atom_Coord_Codes[1], (Mol_Vector{1, 1, 1}));
  EXPECT_EQ(index, 6);
}

// One malformed block and the message it must give. The message may be written with trailing
// blanks, as it is trimmed before the comparison.
struct Failure_Case {
  std::vector<std::string> lines;
  std::string message;
};

class ReadMoleculeFailures : public ::testing::TestWithParam<Failure_Case> {};

TEST_P(ReadMoleculeFailures, ReportTheirMessage) {
  const Failure_Case& c = GetParam();
  Molecule_Type m;
  // The reader starts at the first line and gets the true number of lines, so a block that stops
  // early really runs out of text instead of meeting something unrelated.
  int32_t index = 1;
  Read_Molecule_Lines(c.lines, index, static_cast<int32_t>(c.lines.size()), m);
  EXPECT_TRUE(Molecules_Error());
  EXPECT_EQ(Error_Text(), Trim_Text(c.message));
}

// The cases follow the order in which the reader meets the parts: keyword, count, kind, placement,
// tensors, atoms, refinement codes. "-L" asks for the tensor L alone, so six values are accepted
// and the short code line after them fails. "--S" asks for S, a 3 by 3 matrix, for which six
// numbers are too few. The last four put a value beyond single precision, such as 1e308, into an
// atom, a code line and the placement lines, where storing it would yield infinity.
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
                     "Error reading the refinement codes of atoms in the molecule: nm"},
        // Values beyond single precision would be frames and blocks of NaN.
        Failure_Case{{"MOLE 1 nm C", "A C 1 1e308 3"},
                     "A number of the molecule nm is not finite (NaN or beyond 3.4e38)"},
        Failure_Case{{"MOLE 1 nm C", "A C 1 2 3 VARY", "1 2 1e39"},
                     "A number of the molecule nm is not finite (NaN or beyond 3.4e38)"},
        Failure_Case{{"MOLEX 1 nm C", "0 0 1e308 0 0 0 P T"},
                     "A number of the molecule nm is not finite (NaN or beyond 3.4e38)"},
        Failure_Case{{"MOLEX 1 nm C", "0 0 0 0 0 0 P -", "0 0 -1e39 0 0 0"},
                     "A number of the molecule nm is not finite (NaN or beyond 3.4e38)"}));

TEST(ReadMoleculeLines, RanOutGivesTheLineAfterTheLast) {
  const std::vector<std::string> lines = {"MOLE 2 nm C", "A C 0 0 0"};
  Molecule_Type m;
  int32_t index = 1;
  Read_Molecule_Lines(lines, index, 2, m);
  EXPECT_TRUE(Molecules_Error());
  // When the text runs out, the index is one past the last line, here 3 for two lines. This
  // differs from a malformed line, where the index stays on that line.
  EXPECT_EQ(index, 3);
  EXPECT_EQ(m.N_Atoms, 2);  // what was read before the failure stays
}

TEST(ReadMoleculeLines, ACountBeyondTheLinesLeftClaimsNoMemory) {
  // Found by fuzzing: a header announcing two thousand million atoms.
  const std::vector<std::string> lines = {"MOLE 2000000000 big C", "A C 0 0 0"};
  Molecule_Type m;
  int32_t index = 1;
  Read_Molecule_Lines(lines, index, 2, m);
  EXPECT_TRUE(Molecules_Error());
  EXPECT_EQ(Error_Text(), "Error reading Molecule information!");
  // The outcome matches that of a block that ran out of lines. The announced count is weighed
  // against the lines that are left before arrays are made, so two thousand million atoms with one
  // line to read cost no allocation.
  EXPECT_EQ(index, 3);
  EXPECT_TRUE(m.Atom_Name.empty());
}

TEST(ReadMoleculeLines, FuzzedInputsEndCleanly) {
  // Inputs the fuzzer found exhausting memory, read block after block as it reads them.
  for (const char* name : {"fuzz_huge_count.txt", "fuzz_huge_count_unknown_kind.txt"}) {
    std::vector<std::string> lines;
    // A missing fixture stops the test here. Without the assertion the list would be empty and the
    // loop below would check nothing.
    ASSERT_TRUE(Read_Text_File(std::string(ORVL_TEST_DATA) + "/" + name, lines)) << name;
    const auto n = static_cast<int32_t>(lines.size());
    int32_t index = 1;
    // At most sixteen blocks are read from each file, and reading stops once the index has passed
    // the end, so the loop is bounded even if a block were to consume a single line.
    for (int k = 0; k < 16 && index <= n; ++k) {
      Molecule_Type m;
      const int32_t before = index;
      Read_Molecule_Lines(lines, index, n, m);
      // What must hold for any input: the index does not move backwards, or a caller looping over
      // blocks might not end, and a molecule counts no more atoms than there are lines.
      EXPECT_GE(index, before);
      EXPECT_LE(m.N_Atoms, n);
      if (Molecules_Error()) {
        EXPECT_FALSE(Error_Text().empty());
      }
      // The reader leaves the index on the last line it used. Without this step the next round
      // would start on that same line again.
      ++index;
    }
  }
}

TEST(ReadMoleculeFile, ReadsFromTheCurrentPositionOfAUnit) {
  // The process number in the name keeps test processes that run at the same time from writing to
  // each other's file.
  const auto path = std::filesystem::temp_directory_path() / ("orvl_molecule_block_" + std::to_string(::getpid()) + ".txt");
  {
    std::ofstream f(path);
    // The block is preceded by a title, which the reader has to pass over, and followed by a line
    // that it must leave for the next read.
    f << "title\nMOLE 1 one S\nA1 O 1.0 90 0\nnext line\n";
  }
  const int unit = Find_Free_Unit_Number();
  ASSERT_EQ(Open_Unit(unit, path.string(), Unit_Status::Old, Unit_Action::Read), Iostat_OK);
  Molecule_Type m;
  Read_Molecule_File(unit, m);
  ASSERT_FALSE(Molecules_Error()) << Error_Text();
  EXPECT_EQ(m.Coordinates_Type, "S");
  std::string rest;
  // The record read next has to be the line after the block. This shows that the reader took one
  // atom line and did not read ahead in search of more.
  ASSERT_EQ(Read_Record(unit, rest), Iostat_OK);
  EXPECT_EQ(rest, "next line");
  // The unit now stands at the end of the file, so the search for a header finds none. Failing
  // with a message is the expected outcome, not a molecule without atoms.
  Read_Molecule_File(unit, m);
  EXPECT_TRUE(Molecules_Error());
  EXPECT_EQ(Error_Text(), "Molecule not found in file!");
  Close_Unit(unit);
  std::filesystem::remove(path);
}


// ---------------------------------------------------------------------------
// Reference values pinned from the oracles
// ---------------------------------------------------------------------------
struct Reference_Atom {
  std::string element;
  Mol_Vector xyz{};
};
// One row of internal coordinates. The atom number k and the references count from 1, and a
// reference of 0 means that there is none. The triple holds distance, angle and torsion, in the
// order of the references that they belong to.
struct Reference_Zmatrix {
  int32_t k = 0;
  Mol_Int_Vector refs{};
  Mol_Vector triple{};
};
struct Reference_Molecule {
  std::string name;
  std::vector<Reference_Atom> atoms;
  // Bonds are pairs of atom numbers counted from 1. The tests look them up with the smaller number
  // first, so the fixture has to list them in that order.
  std::set<std::pair<int32_t, int32_t>> bonds;
  std::vector<Reference_Zmatrix> zmatrix;
};
// Each row is a flat list whose meaning lies in the offsets. An euler row has three angles and
// nine matrix elements. An orth row has six cell constants and nine elements. A frac row has the
// cell, then fractional at 6 and Cartesian at 9. A placed row has the cell, angles at 6, centre at
// 9, fractional at 12 and Cartesian at 15. A spherical row has the spherical triple and then the
// Cartesian one.
struct Reference_Data {
  std::vector<std::vector<double>> euler, orth, frac, placed, spherical;
  std::vector<std::string> euler_conv, placed_conv;
  std::vector<Reference_Molecule> molecules;
};

// Reads numbers until the line ends or a word stops it, so the length of the result is set by the
// fixture alone. Callers index it by fixed offsets and depend on complete rows.
std::vector<double> Read_Values(std::istringstream& in) {
  std::vector<double> v;
  double x = 0;
  while (in >> x) v.push_back(x);
  return v;
}

const Reference_Data& Reference() {
  // The file is parsed once, on the first call, and the tests then share the constant result. A
  // file that cannot be opened gives empty tables instead of an error, which the test of the table
  // sizes brings to light.
  static const Reference_Data data = [] {
    Reference_Data d;
    std::ifstream f(std::string(ORVL_TEST_DATA) + "/molecule_reference.txt");
    std::string line;
    while (std::getline(f, line)) {
      std::istringstream in(line);
      std::string tag;
      in >> tag;
      if (tag == "EULER" || tag == "PLACED") {
        // A PLACED line has its six cell constants ahead of the convention word, and an EULER line
        // starts with the word. The numbers before and after the word are joined into one row, so
        // the offsets do not depend on where the word stood.
        std::vector<double> head;
        std::string conv;
        if (tag == "PLACED") {
          // The comma keeps the order: the new element is appended first, and then the stream
          // reads into it.
          for (int k = 0; k < 6; ++k) head.push_back(0), in >> head.back();
        }
        in >> conv;
        std::vector<double> rest = Read_Values(in);
        head.insert(head.end(), rest.begin(), rest.end());
        (tag == "EULER" ? d.euler : d.placed).push_back(head);
        (tag == "EULER" ? d.euler_conv : d.placed_conv).push_back(conv);
      } else if (tag == "ORTH") {
        d.orth.push_back(Read_Values(in));
      } else if (tag == "FRAC") {
        d.frac.push_back(Read_Values(in));
      } else if (tag == "SPHERICAL") {
        d.spherical.push_back(Read_Values(in));
      } else if (tag == "MOLECULE") {
        // A MOLECULE line opens a record, and the ATOM, BOND and ZMAT lines that follow go into
        // the latest one. The fixture has to keep this order, since back() of an empty list is
        // undefined.
        d.molecules.emplace_back();
        in >> d.molecules.back().name;
      } else if (tag == "ATOM") {
        Reference_Atom a;
        in >> a.element >> a.xyz[0] >> a.xyz[1] >> a.xyz[2];
        d.molecules.back().atoms.push_back(a);
      } else if (tag == "BOND") {
        int32_t i = 0, j = 0;
        in >> i >> j;
        d.molecules.back().bonds.insert({i, j});
      } else if (tag == "ZMAT") {
        Reference_Zmatrix z;
        in >> z.k >> z.refs[0] >> z.refs[1] >> z.refs[2] >> z.triple[0] >> z.triple[1] >> z.triple[2];
        d.molecules.back().zmatrix.push_back(z);
      }
    }
    return d;
  }();
  return data;
}

// Takes three neighbouring values of a row and narrows them to single precision, the type of the
// coordinates. The row must hold at least from + 3 values, because the index is not checked.
Mol_Vector Vec(const std::vector<double>& v, std::size_t from) {
  return {static_cast<float>(v[from]), static_cast<float>(v[from + 1]), static_cast<float>(v[from + 2])};
}
// This and the next function fix the layout shared by all rows with a cell: lengths at 0 to 2,
// angles in degrees at 3 to 5.
Cell_Vector Cell_Lengths(const std::vector<double>& v) { return Vec(v, 0); }
Cell_Vector Cell_Angles(const std::vector<double>& v) { return Vec(v, 3); }

/// A molecule of the given kind whose atoms are named A1, A2, ... with the given
/// species and coordinates; every other per-atom field numbered after its atom,
/// so that moves can be followed.
Molecule_Type Make_Molecule(const std::string& kind, const std::vector<Mol_Vector>& coords,
                            const std::vector<std::string>& species = {}) {
  Molecule_Type m;
  // Init_Molecule sizes all the per-atom arrays and sets the count, so the loop below can write by
  // index. Fields that it does not write stay at zero, references included.
  Init_Molecule(m, static_cast<int32_t>(coords.size()));
  m.Molecule_Name = "test";
  m.Coordinates_Type = kind;
  for (std::size_t i = 0; i < coords.size(); ++i) {
    m.Atom_Name[i] = "A" + std::to_string(i + 1);
    // The species list may be shorter than the coordinates. The atoms beyond its end become
    // carbon, which suits the tests that care about geometry alone.
    m.Atom_Species[i] = i < species.size() ? species[i] : "C";
    m.Atom_Coords[i] = coords[i];
    m.Atom_Z[i] = static_cast<int32_t>(i + 1);
    m.Atom_Biso[i] = static_cast<float>(i + 1);
    m.Atom_Occ_Ref[i] = static_cast<int32_t>(10 * (i + 1));
    // The last of these markers sits deep inside a nested array. With the i-th atom it holds i, so
    // a reordering that moved just the simple fields and forgot the neighbour lists would show up.
    m.Atom_Neighb_Dist[i][9] = static_cast<float>(i + 1);
  }
  return m;
}

std::vector<std::string> Names(const Molecule_Type& m) { return m.Atom_Name; }

void Expect_Near(const Mol_Vector& a, const Mol_Vector& b, float tolerance, const std::string& what = "") {
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tolerance) << what << " component " << k;
}

float Distance(const Mol_Vector& a, const Mol_Vector& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

TEST(ReferenceData, FixtureHoldsEveryTable) {
  const Reference_Data& d = Reference();
  // These counts guard the tests that loop over the tables. A loop over an empty or shortened
  // table would pass without having compared enough.
  EXPECT_EQ(d.euler.size(), 14u);
  EXPECT_EQ(d.orth.size(), 4u);
  EXPECT_EQ(d.frac.size(), 24u);
  EXPECT_EQ(d.placed.size(), 20u);
  EXPECT_EQ(d.spherical.size(), 10u);
  ASSERT_EQ(d.molecules.size(), 4u);
}

TEST(SetEulerMatrix, AgreesWithIndependentRotationsForBothConventions) {
  const Reference_Data& d = Reference();
  for (std::size_t c = 0; c < d.euler.size(); ++c) {
    const auto& v = d.euler[c];
    Mol_Matrix m{};
    // A row holds the angles at 0 to 2 and the matrix from 3 on, row by row: element (1, 2) is v[3
    // + 3 + 2], that is v[8].
    Set_Euler_Matrix(d.euler_conv[c], static_cast<float>(v[0]), static_cast<float>(v[1]),
                     static_cast<float>(v[2]), m);
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j)
        EXPECT_NEAR(m[i][j], v[3 + 3 * i + j], 2e-6) << d.euler_conv[c] << " case " << c << " (" << i << "," << j << ")";
  }
}

TEST(SetEulerMatrix, OnlyUpperCaseEShiftsTheAngles) {
  Mol_Matrix polar{}, other{};
  Set_Euler_Matrix("P", 30.0f, 40.0f, 50.0f, polar);
  // The choice of convention is a test for the capital letter E. An empty word, a blank, a
  // lower-case e and an unknown letter all give the polar reading, so a mistyped convention is no
  // error but a different orientation.
  for (std::string_view convention : {"", " ", "e", "X"}) {
    Set_Euler_Matrix(convention, 30.0f, 40.0f, 50.0f, other);
    EXPECT_EQ(other, polar) << "'" << convention << "'";
  }
}

TEST(InitMolecule, LeavesTheErrorStateAsItWas) {
  Clear_Molecules_Error();
  Set_Molecules_Error("earlier");
  Molecule_Type m;
  Init_Molecule(m, 2);
  EXPECT_TRUE(Molecules_Error());
  EXPECT_EQ(Error_Text(), "earlier");
  // The text keeps its full width even for a short message, because the rest is filled with
  // blanks. Code that compares it without trimming has to allow for that.
  EXPECT_EQ(Molecules_Error_Text().size(), Molecules_Error_Text_Length);
  Clear_Molecules_Error();
}

TEST(MoleculeRecord, CopyOfAnEmptyRecordEmptiesTheTarget) {
  Molecule_Type target = Make_Molecule("C", {{1, 2, 3}, {4, 5, 6}});
  const Molecule_Type empty;
  // Assigning an empty record has to shrink the arrays of the target along with its count. If they
  // kept their two elements, the count and the arrays would no longer agree, which is what the
  // last check looks at.
  target = empty;
  EXPECT_EQ(target.N_Atoms, 0);
  EXPECT_TRUE(target.Atom_Coords.empty());
  EXPECT_TRUE(molecules_detail::Atom_Arrays_Fit(target));
}

// ---------------------------------------------------------------------------
// Spherical to Cartesian
// ---------------------------------------------------------------------------
Mol_Vector Spherical_Of(const Mol_Vector& x) {
  // Works in double precision so that the round trip measures the error of the library and not
  // that of this helper. The caller leaves out a zero distance, since the next line divides by it.
  const double d = std::sqrt(double(x[0]) * x[0] + double(x[1]) * x[1] + double(x[2]) * x[2]);
  const double theta = std::acos(x[2] / d) * 57.29577951308232;
  double phi = std::atan2(double(x[1]), double(x[0])) * 57.29577951308232;
  // atan2 gives angles from -180 to 180 degrees. Folding the negative ones, for instance -90 to
  // 270, puts the result into the range 0 to 360.
  if (phi < 0) phi += 360.0;
  return {static_cast<float>(d), static_cast<float>(theta), static_cast<float>(phi)};
}

TEST(SphericalToCartesian, AgreesWithNumpyAndRoundTrips) {
  const Reference_Data& d = Reference();
  std::vector<Mol_Vector> spherical;
  for (const auto& v : d.spherical) spherical.push_back(Vec(v, 0));
  Molecule_Type m = Make_Molecule("S", spherical);
  m.In_Crystal = true;
  m.Centre = {0.1f, 0.2f, 0.3f};
  m.Connectivity_Ok = true;
  // Placement, centre and references are filled in although the conversion has no use for them.
  // They are there so that the comparison at the end can show that they came through unchanged.
  m.Atom_Connect[2] = {1, 2, 0};
  const Molecule_Type before = m;
  Clear_Molecules_Error();
  Spherical_to_Cartesian(m);
  ASSERT_FALSE(Molecules_Error()) << Error_Text();
  EXPECT_EQ(m.Coordinates_Type, "C");
  for (std::size_t i = 0; i < spherical.size(); ++i) {
    Expect_Near(m.Atom_Coords[i], Vec(d.spherical[i], 3), 2e-6f, "atom " + std::to_string(i + 1));
    const Mol_Vector s = spherical[i];
    // Back to spherical where the angles are defined (positive distance, off the Z axis).
    if (s[0] > 0 && s[1] > 0.001f && s[1] < 179.999f) {
      // The test goes back only where the angles mean something. At distance 0, or at theta 0 and
      // 180, any phi describes the same point.
      const Mol_Vector back = Spherical_Of(m.Atom_Coords[i]);
      EXPECT_NEAR(back[0], s[0], 1e-4f);
      EXPECT_NEAR(back[1], s[1], 1e-4f * 57.3f);
      // The remainder compares phi around the circle, so 359.999 and 0.001 count as 0.002 apart
      // and not as almost a full turn. The tolerance is 1e-4 radians written in degrees.
      EXPECT_NEAR(std::remainder(back[2] - s[2], 360.0f), 0.0f, 1e-4f * 57.3f);
    }
  }
  // Nothing but the coordinates and their kind changes.
  Molecule_Type same = m;
  same.Atom_Coords = before.Atom_Coords;
  same.Coordinates_Type = "S";
  EXPECT_EQ(same, before);
  EXPECT_EQ(m.Atom_Coords[0], (Mol_Vector{0.0f, 0.0f, 1.5f}));  // theta 0 is exact
}

TEST(SphericalToCartesian, IntoAnOutputRecordKeepsTheMoleculeAndAnEarlierError) {
  Molecule_Type m = Make_Molecule("S", {{2, 90, 90}});
  const Molecule_Type before = m;
  // The output starts with another kind and other coordinates, so that a result which is merely
  // left standing cannot pass for a converted one.
  Molecule_Type out = Make_Molecule("F", {{1, 1, 1}});
  Clear_Molecules_Error();
  Set_Molecules_Error("earlier failure");
  Spherical_to_Cartesian(m, &out);
  // The earlier failure is still set after a conversion that succeeded. These routines report a
  // failure by setting the flag and neither clear it nor judge by it, so a caller has to clear the
  // state to learn how its own call went.
  EXPECT_TRUE(Molecules_Error());
  EXPECT_EQ(Error_Text(), "earlier failure");
  EXPECT_EQ(m, before);
  EXPECT_EQ(out.Coordinates_Type, "C");
  EXPECT_NEAR(out.Atom_Coords[0][1], 2.0f, 1e-6f);
  EXPECT_EQ(out.Atom_Name, before.Atom_Name);
  // The molecule given as its own output record is converted in place.
  Clear_Molecules_Error();
  // Input and output are the same object here. The conversion must not empty or overwrite the
  // output before it has read the input.
  Spherical_to_Cartesian(m, &m);
  EXPECT_FALSE(Molecules_Error());
  EXPECT_EQ(m.Coordinates_Type, "C");
}

struct Conversion_Failure {
  std::string kind;
  int32_t atoms;
  std::string message;
};

TEST(ConversionsToCartesian, RefuseTheWrongKindBeforeTheMissingAtoms) {
  Cell_Type cell;
  Set_Cell_Metrics({5, 6, 7}, {90, 90, 90}, cell);
  const std::vector<Conversion_Failure> spherical = {
      {"C", 0, "Error in Spherical_to_Cartesian: the input molecule is not in Spherical coordinates"},
      {"s", 2, "Error in Spherical_to_Cartesian: the input molecule is not in Spherical coordinates"},
      {"Z", 2, "Error in Spherical_to_Cartesian: the input molecule is not in Spherical coordinates"},
      {"S", 0, "Error in Spherical_to_Cartesian: No atoms are defined"}};
  const std::vector<Conversion_Failure> fractional = {
      {"C", 0, "Error in Fractional_to_Cartesian: the input molecule is not in fractional coordinates"},
      {"f", 2, "Error in Fractional_to_Cartesian: the input molecule is not in fractional coordinates"},
      {"S", 2, "Error in Fractional_to_Cartesian: the input molecule is not in fractional coordinates"},
      {"F", 0, "Error in Fractional_to_Cartesian: No atoms are defined"}};
  for (int which = 0; which < 2; ++which)
    for (const auto& c : which == 0 ? spherical : fractional) {
      // The first row of each table has the wrong kind and no atoms as well. It expects the
      // message about the kind, which fixes the order of the two checks. Kinds are compared by
      // exact letter, so "s" and "f" are refused.
      Molecule_Type m = Make_Molecule(c.kind, std::vector<Mol_Vector>(static_cast<std::size_t>(c.atoms), {1, 2, 3}));
      m.Coordinates_Type = c.kind;
      const Molecule_Type before = m;
      Molecule_Type out = Make_Molecule("C", {{1, 1, 1}});
      Clear_Molecules_Error();
      if (which == 0)
        Spherical_to_Cartesian(m, &out);
      else
        Fractional_to_Cartesian(m, cell, &out);
      EXPECT_TRUE(Molecules_Error()) << c.message;
      EXPECT_EQ(Error_Text(), c.message);
      EXPECT_EQ(m, before);
      // On a refusal the output becomes an empty record. The one atom put in above would otherwise
      // pass for a result, if a caller forgot to look at the flag.
      EXPECT_EQ(out, Molecule_Type{});
    }
  // A record whose arrays do not hold its atoms is refused, not read past its end.
  Molecule_Type broken = Make_Molecule("S", {{1, 2, 3}});
  // The count is raised to 3 while the arrays still hold one atom. Trusting the count would read
  // past their end, so the arrays are measured first.
  broken.N_Atoms = 3;
  Clear_Molecules_Error();
  Spherical_to_Cartesian(broken);
  EXPECT_EQ(Error_Text(), "Error in Spherical_to_Cartesian: the per-atom arrays do not hold 3 atoms");
}

// ---------------------------------------------------------------------------
// Reference atoms
// ---------------------------------------------------------------------------
struct Order_Case {
  std::optional<int32_t> origin, x_axis, xy_plane;
  std::vector<std::string> order;
};

// The chosen origin, X-axis and plane atoms become atoms 1, 2 and 3, and the rest follow in their
// old order. For (4, 5, 2) of five atoms that is 4, 5, 2 and then 1, 3. An index that is not given
// stands for place 1, 2 or 3.
TEST(FixReference, BringsTheReferenceAtomsToTheHead) {
  const std::vector<Mol_Vector> five(5, {0, 0, 0});
  const std::vector<Order_Case> cases = {
      {3, 1, 5, {"A3", "A1", "A5", "A2", "A4"}},
      {5, 4, 3, {"A5", "A4", "A3", "A1", "A2"}},
      {std::nullopt, std::nullopt, std::nullopt, {"A1", "A2", "A3", "A4", "A5"}},
      {1, 2, 3, {"A1", "A2", "A3", "A4", "A5"}},
      {2, 1, std::nullopt, {"A2", "A1", "A3", "A4", "A5"}},
      {4, 5, 2, {"A4", "A5", "A2", "A1", "A3"}},
  };
  for (const auto& c : cases) {
    Molecule_Type m = Make_Molecule("C", five);
    Clear_Molecules_Error();
    // A stale error is set on purpose. This routine clears the state on entry, unlike the
    // coordinate conversions, and the assertion after the call depends on it.
    Set_Molecules_Error("cleared on entry");
    Fix_Reference(m, nullptr, c.origin, c.x_axis, c.xy_plane);
    ASSERT_FALSE(Molecules_Error()) << Error_Text();
    EXPECT_EQ(Names(m), c.order);
    // Every per-atom field travels with its atom.
    for (std::size_t i = 0; i < 5; ++i) {
      // The digit in the name tells which input atom ended up here: "A3" came from place 3. The
      // numbered fields must then read 3, 30 and 3, whatever the new place is.
      const int32_t source = std::stoi(m.Atom_Name[i].substr(1));
      EXPECT_EQ(m.Atom_Z[i], source);
      EXPECT_EQ(m.Atom_Occ_Ref[i], 10 * source);
      EXPECT_EQ(m.Atom_Neighb_Dist[i][9], static_cast<float>(source));
    }
  }
}

TEST(FixReference, RenumbersTheConnectivityToFollowTheAtoms) {
  Molecule_Type m = Make_Molecule("Z", std::vector<Mol_Vector>(4, {1, 2, 3}));
  // Atoms 1 and 2 change places, so each reference 1 becomes 2 and the reverse, while 3 stays and
  // 0 goes on meaning none. The old atom 2 with {1, 0, 0} comes first with {2, 0, 0}, and the old
  // atom 4 with {3, 2, 1} ends as {3, 1, 2}. References may therefore point to later atoms after a
  // reordering.
  m.Atom_Connect = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}};
  m.Connectivity_Ok = true;
  Molecule_Type out;
  Fix_Reference(m, &out, 2, 1, 3);
  ASSERT_FALSE(Molecules_Error()) << Error_Text();
  EXPECT_EQ(Names(out), (std::vector<std::string>{"A2", "A1", "A3", "A4"}));
  EXPECT_EQ(out.Atom_Connect, (std::vector<Mol_Int_Vector>{{2, 0, 0}, {0, 0, 0}, {1, 2, 0}, {3, 1, 2}}));
  EXPECT_EQ(m.Atom_Connect[3], (Mol_Int_Vector{3, 2, 1}));  // the molecule itself is untouched

  // Longer moves: every reference still names the atom it named before.
  Molecule_Type chain = Make_Molecule("Z", std::vector<Mol_Vector>(6, {1, 2, 3}));
  chain.Atom_Connect = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}, {4, 3, 2}, {5, 4, 3}};
  chain.Connectivity_Ok = true;
  const Molecule_Type before = chain;
  Fix_Reference(chain, nullptr, 5, 2, 6);
  ASSERT_FALSE(Molecules_Error()) << Error_Text();
  EXPECT_EQ(Names(chain), (std::vector<std::string>{"A5", "A2", "A6", "A1", "A3", "A4"}));
  for (std::size_t i = 0; i < 6; ++i) {
    const std::size_t source = static_cast<std::size_t>(std::stoi(chain.Atom_Name[i].substr(1)) - 1);
    for (std::size_t r = 0; r < 3; ++r) {
      // Both numbers count from 1 within their own record. They are not compared with each other
      // but through the names of the atoms that they point to, and a zero has to stay zero.
      const int32_t now = chain.Atom_Connect[i][r], then = before.Atom_Connect[source][r];
      if (then == 0)
        EXPECT_EQ(now, 0);
      else
        EXPECT_EQ(chain.Atom_Name[Slot(now)], before.Atom_Name[Slot(then)]);
    }
  }

  // Without connectivity the references move with their atoms, unchanged.
  chain = before;
  // With the flag off the references are not taken as meaningful and are moved without
  // renumbering. A5 comes to the head with its old {4, 3, 2}, although those atoms now sit in
  // other places.
  chain.Connectivity_Ok = false;
  Fix_Reference(chain, nullptr, 5, 2, 6);
  EXPECT_EQ(chain.Atom_Connect[0], (Mol_Int_Vector{4, 3, 2}));
  EXPECT_FALSE(chain.Connectivity_Ok);
}

// One call of Fix_Reference. An index left unset falls back to its default place, and with_output
// chooses between writing into a second record and working in place.
struct Refusal_Case {
  int32_t atoms;
  std::optional<int32_t> origin, x_axis, xy_plane;
  bool with_output;
  std::string message;  // empty: accepted
};

TEST(FixReference, RefusesEqualAndOutsideIndicesAndLeavesTheRecords) {
  // Defaults take part in the checks: origin 2 alone collides with the default X-axis atom 2, and
  // origin 3 alone with the default plane atom 3. With three equal indices the origin and X-axis
  // pair is reported first. Molecules of one or two atoms pass when no index is given, although
  // place 3 lies outside them, while an explicit 4 or -1 is refused. A molecule without atoms is
  // refused when there is an output and accepted in place.
  const std::vector<Refusal_Case> cases = {
      {5, 2, std::nullopt, std::nullopt, false, "The atom defining origin and X axis is the same"},
      {5, 4, 4, 4, false, "The atom defining origin and X axis is the same"},
      {5, 1, 4, 4, true, "The atom defining the Plane XY is equal to the origin or that define the X axis"},
      {5, 3, std::nullopt, std::nullopt, false,
       "The atom defining the Plane XY is equal to the origin or that define the X axis"},
      {5, 6, 1, 2, true, "Error in Fix_Reference: The atom 6 defining the origin is not in the molecule of 5 atoms"},
      {5, 1, 0, 3, false, "Error in Fix_Reference: The atom 0 defining the X axis is not in the molecule of 5 atoms"},
      {2, 1, 2, -1, false,
       "Error in Fix_Reference: The atom -1 defining the XY plane is not in the molecule of 2 atoms"},
      {2, 1, 2, 4, true, "Error in Fix_Reference: The atom 4 defining the XY plane is not in the molecule of 2 atoms"},
      {0, 4, 5, 6, false, "Error in Fix_Reference: The atom 4 defining the origin is not in the molecule of 0 atoms"},
      {0, std::nullopt, std::nullopt, std::nullopt, true,
       "Error in Fix_Reference: The optional variable was not dimensioned!"},
      {0, std::nullopt, std::nullopt, std::nullopt, false, ""},
      {2, std::nullopt, std::nullopt, std::nullopt, true, ""},
      {1, std::nullopt, std::nullopt, std::nullopt, false, ""},
  };
  for (const auto& c : cases) {
    std::vector<Mol_Vector> coords;
    for (int32_t i = 0; i < c.atoms; ++i) coords.push_back({static_cast<float>(i), 0.0f, 0.0f});
    Molecule_Type m = Make_Molecule("C", coords);
    const Molecule_Type before = m;
    Molecule_Type out = Make_Molecule("F", {{9, 9, 9}});
    Fix_Reference(m, c.with_output ? &out : nullptr, c.origin, c.x_axis, c.xy_plane);
    EXPECT_EQ(Molecules_Error(), !c.message.empty()) << c.message;
    // The state is not cleared before the call, so this also checks that an accepted call leaves
    // an empty text behind whatever the previous case had set.
    EXPECT_EQ(Error_Text(), c.message);
    EXPECT_EQ(m, before);
    if (!c.message.empty() && c.with_output) {
      EXPECT_EQ(out, Molecule_Type{});
    }
    // With the default order nothing moves, so an accepted call has to deliver an exact copy of
    // the input.
    if (c.message.empty() && c.with_output) {
      EXPECT_EQ(out, before);
    }
  }
}

// ---------------------------------------------------------------------------
// Orientation of a Cartesian molecule
// ---------------------------------------------------------------------------
TEST(FixOrientCartesian, PutsTheMoleculeIntoTheFrameOfItsReferenceAtoms) {
  // Atom 1 becomes the origin, atom 2 the direction of X, and atom 3 the side of the XY plane
  // where Y is positive. These three already lie along the old axes from (1, 1, 1), so the
  // rotation is the identity and each result is the input minus (1, 1, 1).
  Molecule_Type m = Make_Molecule("C", {{1, 1, 1}, {3, 1, 1}, {1, 4, 1}, {1, 1, 5}, {2, 2, 2}});
  Mol_Matrix rot{};
  Fix_Orient_Cartesian(m, nullptr, std::nullopt, std::nullopt, std::nullopt, &rot);
  ASSERT_FALSE(Molecules_Error()) << Error_Text();
  const std::vector<Mol_Vector> expected = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, 4}, {1, 1, 1}};
  for (std::size_t i = 0; i < expected.size(); ++i) Expect_Near(m.Atom_Coords[i], expected[i], 1e-6f);
  EXPECT_EQ(rot, (Mol_Matrix{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));

  // Atom 3 now lies 3 below the X axis. Y has to point to it, so Y is reversed, and Z is reversed
  // with it to keep the frame right-handed. The result is a half turn about X and atom 3 at (0, 3,
  // 0).
  Molecule_Type below = Make_Molecule("C", {{1, 1, 1}, {3, 1, 1}, {1, -2, 1}});
  Fix_Orient_Cartesian(below, nullptr, std::nullopt, std::nullopt, std::nullopt, &rot);
  Expect_Near(below.Atom_Coords[2], {0, 3, 0}, 1e-6f);
  EXPECT_EQ(rot, (Mol_Matrix{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}));
}

TEST(FixOrientCartesian, RotationTakesTheResultBackToTheInput) {
  const std::vector<Mol_Vector> input = {{0.3f, -1.2f, 2.2f}, {1.9f, 0.4f, -0.7f}, {-0.8f, 1.1f, 0.5f},
                                         {2.5f, 2.5f, 1.0f}, {-1.0f, -2.0f, -3.0f}};
  Molecule_Type m = Make_Molecule("C", input);
  const Molecule_Type before = m;
  Molecule_Type out;
  Mol_Matrix rot{};
  Fix_Orient_Cartesian(m, &out, 3, 1, 2, &rot);
  ASSERT_FALSE(Molecules_Error()) << Error_Text();
  EXPECT_EQ(m, before);
  EXPECT_EQ(Names(out), (std::vector<std::string>{"A3", "A1", "A2", "A4", "A5"}));
  // This is the frame that the later steps count on: atom 2 on the positive X axis, and atom 3 in
  // the XY plane with positive Y. The signs matter as much as the zeros, since a frame turned by
  // 180 degrees would satisfy the zeros too.
  EXPECT_NEAR(out.Atom_Coords[1][1], 0.0f, 1e-6f);
  EXPECT_NEAR(out.Atom_Coords[1][2], 0.0f, 1e-6f);
  EXPECT_GT(out.Atom_Coords[1][0], 0.0f);
  EXPECT_GT(out.Atom_Coords[2][1], 0.0f);
  EXPECT_NEAR(out.Atom_Coords[2][2], 0.0f, 1e-6f);
  for (std::size_t i = 0; i < 5; ++i) {
    const Mol_Vector& r = out.Atom_Coords[i];
    const std::size_t source = static_cast<std::size_t>(std::stoi(out.Atom_Name[i].substr(1)) - 1);
    // The rotation leads back from the new frame to the old one: old = rot * new + origin, with
    // atom 3 of the input as the origin. Applied the other way round it would need the transpose.
    // Atoms are matched by name because the reordering has moved them.
    Mol_Vector x{};
    for (std::size_t a = 0; a < 3; ++a)
      x[a] = rot[a][0] * r[0] + rot[a][1] * r[1] + rot[a][2] * r[2] + input[2][a];
    Expect_Near(x, input[source], 1e-5f, out.Atom_Name[i]);
  }
}

TEST(FixOrientCartesian, RefusesMoleculesWithoutAFrame) {
  // Three atoms that do not lie on one line are needed. (0, 0, 0), (1, 1, 1), (3, 3, 3) fail
  // because the third is a multiple of the second. A third atom sitting on the origin counts as
  // lying on the line as well. For a molecule without atoms the message is that of the reordering
  // step, which runs first.
  const std::vector<std::pair<std::vector<Mol_Vector>, std::string>> cases = {
      {{{1, 1, 1}}, "Error in Fix_Orient_Cartesian: The frame needs three atoms and the molecule has 1"},
      {{{1, 1, 1}, {2, 1, 1}}, "Error in Fix_Orient_Cartesian: The frame needs three atoms and the molecule has 2"},
      {{{1, 1, 1}, {1, 1, 1}, {0, 4, 0}},
       "Error in Fix_Orient_Cartesian: The atoms 1 (A1) and 2 (A2) defining origin and X axis coincide"},
      {{{0, 0, 0}, {1, 1, 1}, {3, 3, 3}, {0, 1, 0}},
       "Error in Fix_Orient_Cartesian: The atoms 1 (A1), 2 (A2) and 3 (A3) defining the frame lie on one line"},
      {{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}},
       "Error in Fix_Orient_Cartesian: The atoms 1 (A1), 2 (A2) and 3 (A3) defining the frame lie on one line"},
      {{}, "Error in Fix_Reference: The optional variable was not dimensioned!"},
  };
  for (const auto& [coords, message] : cases) {
    for (bool with_output : {false, true}) {
      Molecule_Type m = Make_Molecule("C", coords);
      const Molecule_Type before = m;
      Molecule_Type out = Make_Molecule("F", {{9, 9, 9}});
      // The rotation is filled with sevens in advance. After a refusal they must still be there,
      // so a caller's matrix is not half written when no frame exists.
      const Mol_Matrix untouched = {{{7, 7, 7}, {7, 7, 7}, {7, 7, 7}}};
      Mol_Matrix rot = untouched;
      Fix_Orient_Cartesian(m, with_output ? &out : nullptr, std::nullopt, std::nullopt, std::nullopt, &rot);
      EXPECT_TRUE(Molecules_Error()) << message;
      EXPECT_EQ(Error_Text(), message);
      EXPECT_EQ(m, before);
      EXPECT_EQ(rot, untouched);
      if (with_output) {
        EXPECT_EQ(out, Molecule_Type{});
      }
    }
  }
  // The atoms are named by their places in the input.
  Molecule_Type m = Make_Molecule("C", {{0, 0, 0}, {5, 5, 5}, {1, 1, 1}, {2, 2, 2}});
  // Places 3, 4 and 1 hold (1, 1, 1), (2, 2, 2) and (0, 0, 0), which lie on one line. The message
  // has to use these input numbers and not the 1, 2, 3 that the atoms carry after the reordering.
  Fix_Orient_Cartesian(m, nullptr, 3, 4, 1);
  EXPECT_EQ(Error_Text(),
            "Error in Fix_Orient_Cartesian: The atoms 3 (A3), 4 (A4) and 1 (A1) defining the frame lie on one line");
  // An index outside the molecule is caught by the reordering step. Its message reaches the caller
  // as it is, under the name Fix_Reference.
  Fix_Orient_Cartesian(m, nullptr, 3, 9, 1);
  EXPECT_EQ(Error_Text(), "Error in Fix_Reference: The atom 9 defining the X axis is not in the molecule of 4 atoms");
}

// ---------------------------------------------------------------------------
// Fractional to Cartesian
// ---------------------------------------------------------------------------
TEST(FractionalToCartesian, UsesTheOrthogonalisationOfCctbxInItsFrame) {
  // cctbx puts a along X and c* along Z: the frame "AB" of the cell metrics.
  const Reference_Data& d = Reference();
  for (const auto& v : d.orth) {
    Cell_Type cell;
    // The cell is built in the frame "AB", the same one that the reference matrices were computed
    // in. Another frame would give the same distances but different matrix elements.
    Set_Cell_Metrics(Cell_Lengths(v), Cell_Angles(v), cell, "AB");
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(cell.Cr_Orth_cel[i][j], v[6 + 3 * i + j], 2e-5);
  }
  // A placed molecule at the origin with the identity as its stored matrix: the
  // result is Cr_Orth_cel x, whatever its angles say.
  for (const auto& v : d.frac) {
    Cell_Type cell;
    Set_Cell_Metrics(Cell_Lengths(v), Cell_Angles(v), cell, "AB");
    Molecule_Type m = Make_Molecule("F", {Vec(v, 6)});
    m.In_Crystal = true;
    // The angles contradict the stored matrix on purpose. As Orient_Matrix_Set is true, the matrix
    // is taken as it is and the angles are ignored; if they were used, the atom would come out
    // turned.
    m.Orient_Angles = {10, 20, 30};
    m.Orient_Matrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    m.Orient_Matrix_Set = true;
    Clear_Molecules_Error();
    Fractional_to_Cartesian(m, cell);
    ASSERT_FALSE(Molecules_Error()) << Error_Text();
    Expect_Near(m.Atom_Coords[0], Vec(v, 9), 5e-5f);
    EXPECT_EQ(m.Orient_Matrix, (Mol_Matrix{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  }
}

TEST(FractionalToCartesian, PlacedMoleculeTakesItsFrameFromCentreAndAngles) {
  const Reference_Data& d = Reference();
  for (std::size_t c = 0; c < d.placed.size(); ++c) {
    const auto& v = d.placed[c];
    Cell_Type cell;
    Set_Cell_Metrics(Cell_Lengths(v), Cell_Angles(v), cell, "AB");
    Molecule_Type m = Make_Molecule("F", {Vec(v, 12)});
    // The atom is placed but has no matrix yet, so the conversion builds one from the convention
    // and the angles. The centre is subtracted and the rotation undone to arrive at the molecule's
    // own Cartesian frame.
    m.In_Crystal = true;
    m.Angle_Convention = d.placed_conv[c];
    m.Orient_Angles = Vec(v, 6);
    m.Centre = Vec(v, 9);
    Molecule_Type out;
    Clear_Molecules_Error();
    Set_Molecules_Error("earlier");
    Fractional_to_Cartesian(m, cell, &out);
    EXPECT_EQ(Error_Text(), "earlier");  // kept: a success leaves the state alone
    Expect_Near(out.Atom_Coords[0], Vec(v, 15), 1e-4f, "case " + std::to_string(c));
    // The matrix that was built is handed over in the output with its flag set, so a later
    // conversion back uses the same rotation instead of deriving it again.
    EXPECT_TRUE(out.Orient_Matrix_Set);
    Mol_Matrix expected{};
    Set_Euler_Matrix(m.Angle_Convention, m.Orient_Angles[0], m.Orient_Angles[1], m.Orient_Angles[2], expected);
    EXPECT_EQ(out.Orient_Matrix, expected);
    EXPECT_EQ(out.Centre, m.Centre);
    EXPECT_FALSE(m.Orient_Matrix_Set);  // the input is only read
  }
  Clear_Molecules_Error();
}

TEST(FractionalToCartesian, UnplacedMoleculeIsFramedByItsFirstAtoms) {
  Cell_Type cell;
  Set_Cell_Metrics({6.1f, 7.3f, 8.9f}, {81.5f, 97.2f, 112.8f}, cell);
  const std::vector<Mol_Vector> fractional = {
      {0.1f, 0.2f, 0.3f}, {0.3f, 0.25f, 0.28f}, {0.15f, 0.4f, 0.35f}, {0.05f, 0.1f, 0.5f}};
  Molecule_Type m = Make_Molecule("F", fractional);
  // The centre is set although the molecule is not placed. It plays no part in the result and has
  // to come out as it went in.
  m.Centre = {0.5f, 0.5f, 0.5f};
  Set_Molecules_Error("earlier");
  Fractional_to_Cartesian(m, cell);
  // The stale error has gone. An unplaced molecule goes through the frame step, which clears the
  // state, while a placed one keeps an earlier error. A caller cannot count on the flag surviving
  // in this case.
  EXPECT_FALSE(Molecules_Error());  // the frame step clears the state
  EXPECT_EQ(m.Coordinates_Type, "C");
  EXPECT_EQ(Names(m), (std::vector<std::string>{"A1", "A2", "A3", "A4"}));
  // The tolerance is zero because atom 1 is the origin of the frame, and its coordinates are a
  // difference of equal numbers.
  Expect_Near(m.Atom_Coords[0], {0, 0, 0}, 0.0f);
  EXPECT_GT(m.Atom_Coords[1][0], 0.0f);
  EXPECT_GT(m.Atom_Coords[2][1], 0.0f);
  EXPECT_NEAR(m.Atom_Coords[2][2], 0.0f, 1e-6f);
  // The frame is free, so the coordinates have no reference values. All the distances between
  // atoms are compared instead, with those computed straight from the fractional coordinates and
  // the cell.
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t j = i + 1; j < 4; ++j)
      EXPECT_NEAR(Distance(m.Atom_Coords[i], m.Atom_Coords[j]), Distance_Fractional(fractional[i], fractional[j], cell),
                  2e-5f);
  EXPECT_EQ(m.Centre, (Mol_Vector{0.5f, 0.5f, 0.5f}));

  // Two atoms give no frame: the molecule is refused and left as it was.
  Molecule_Type pair = Make_Molecule("F", {{0.1f, 0.2f, 0.3f}, {0.2f, 0.2f, 0.3f}});
  const Molecule_Type before = pair;
  Fractional_to_Cartesian(pair, cell);
  EXPECT_TRUE(Molecules_Error());
  EXPECT_EQ(Error_Text(), "Error in Fix_Orient_Cartesian: The frame needs three atoms and the molecule has 2");
  EXPECT_EQ(pair, before);
}

// ---------------------------------------------------------------------------
// Connectivity
// ---------------------------------------------------------------------------
std::vector<Mol_Int_Vector> Connect_Of(Molecule_Type& m, float dmin = 0.6f, float dmax = 3.0f) {
  // The state is cleared first because the search keeps an earlier error. The molecule is passed
  // by reference because the search may renumber its atoms, and some callers look at the new order
  // afterwards.
  Clear_Molecules_Error();
  Connectivity(m, dmin, dmax);
  EXPECT_FALSE(Molecules_Error()) << Error_Text();
  return m.Atom_Connect;
}

TEST(Connectivity, ReferencesOfAChainAndAStar) {
  // The neighbours are 1.50, 1.49 and 1.53 apart, within the limit of 1.6, and the next closest
  // pair is more than 2.4 apart. Each atom therefore refers to the one before it, and then on
  // along the chain.
  Molecule_Type chain = Make_Molecule("C", {{0, 0, 0}, {1.5f, 0, 0}, {2, 1.4f, 0}, {3.5f, 1.4f, 0.3f}});
  EXPECT_EQ(Connect_Of(chain, 0.6f, 1.6f), (std::vector<Mol_Int_Vector>{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}}));
  EXPECT_FALSE(chain.Connectivity_Ok);  // left to the caller

  // Atoms 2 to 5 are each bonded to atom 1 alone, so atom 1 is their distance reference. The other
  // references cannot follow the bonds and are filled with the earliest other atoms, 2 and 3.
  Molecule_Type star = Make_Molecule("C", {{0, 0, 0}, {1.5f, 0, 0}, {0, 1.2f, 0}, {0, 0, 1.4f}, {-1.3f, 0, 0}});
  EXPECT_EQ(Connect_Of(star, 0.6f, 1.6f),
            (std::vector<Mol_Int_Vector>{{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {1, 2, 3}, {1, 2, 3}}));

  Molecule_Type one = Make_Molecule("C", {{1, 2, 3}});
  // A single atom has nothing to refer to. The old references have to be wiped, not left as they
  // were.
  one.Atom_Connect[0] = {5, 5, 5};
  EXPECT_EQ(Connect_Of(one), (std::vector<Mol_Int_Vector>{{0, 0, 0}}));
  Molecule_Type none = Make_Molecule("C", {});
  EXPECT_TRUE(Connect_Of(none).empty());
}

TEST(Connectivity, WindowIsInclusiveAndHydrogensNeverPair) {
  // Two atoms on the X axis and the verdict expected for them with a window from 1.0 to 2.0.
  struct Pair_Case {
    std::string s1, s2;
    float d;
    bool bonded;
  };
  // Both ends of the window count as bonded. Two atoms of species H do not pair at any distance,
  // and a leading blank does not change that. The comparison is exact otherwise: "h" and "H1" are
  // not taken for hydrogen, so they pair with an H.
  const std::vector<Pair_Case> cases = {{"C", "C", 1.0f, true},   {"C", "C", 2.0f, true},  {"C", "C", 0.99f, false},
                                        {"C", "C", 2.01f, false}, {"H", " H", 1.5f, false}, {"H", "C", 1.5f, true},
                                        {"h", "H", 1.5f, true},   {"H1", "H", 1.5f, true}};
  for (const auto& c : cases) {
    Molecule_Type m = Make_Molecule("C", {{0, 0, 0}, {c.d, 0, 0}}, {c.s1, c.s2});
    molecules_detail::Bond_Tables t;
    molecules_detail::Search_Bonds(m, 1.0f, 2.0f, t);
    EXPECT_EQ(t.Bond(1, 2) > 0, c.bonded) << c.s1 << "-" << c.s2 << " at " << c.d;
    // The table is filled on both sides of its diagonal, so a bond can be looked up from either
    // atom, and zero means that there is none.
    EXPECT_EQ(t.Bond(2, 1), c.bonded ? 1 : 0);
  }
}

TEST(Connectivity, RenumbersWhenAnAtomComesBeforeItsPartners) {
  // 1-3 and 2-3 bonded, 1 and 2 too far apart: the order becomes 1, 3, 2.
  Molecule_Type m = Make_Molecule("C", {{0, 0, 0}, {2.8f, 0, 0}, {1.4f, 0.3f, 0}});
  // The old references are nonsense on purpose. They have to be replaced as a whole, or the last
  // one of atom 2 would still be visible.
  m.Atom_Connect = {{9, 9, 9}, {8, 8, 8}, {7, 7, 7}};
  EXPECT_EQ(Connect_Of(m, 0.6f, 1.6f), (std::vector<Mol_Int_Vector>{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}));
  EXPECT_EQ(Names(m), (std::vector<std::string>{"A1", "A3", "A2"}));
  // The numbers 1, 3, 2 show that the other per-atom fields were moved together with the names and
  // the coordinates.
  EXPECT_EQ(m.Atom_Z, (std::vector<int32_t>{1, 3, 2}));
  EXPECT_EQ(m.Atom_Occ_Ref, (std::vector<int32_t>{10, 30, 20}));
  EXPECT_EQ(m.Atom_Coords[1], (Mol_Vector{1.4f, 0.3f, 0}));
}

TEST(Connectivity, RefusesWhatHasNoConnectivity) {
  // A molecule and the message it is refused with. The field unchanged says whether the whole
  // record must be as before: it is false where the search gives up after it has renumbered the
  // atoms.
  struct Refused {
    Molecule_Type m;
    float dmin;
    std::string message;
    bool unchanged;
  };
  Molecule_Type zmatrix = Make_Molecule("Z", {{0, 0, 0}, {1, 0, 0}});
  zmatrix.Atom_Connect[1] = {1, 0, 0};
  Molecule_Type lower = Make_Molecule("c", {{0, 0, 0}, {1, 0, 0}});
  // Atom 4 (a sodium far away) has no bond at all.
  Molecule_Type lone = Make_Molecule("C", {{0, 0, 0}, {1.4f, 0, 0}, {2.1f, 1.2f, 0}, {9, 9, 9}});
  lone.Atom_Name[3] = "Na1";
  Molecule_Type lone_first = Make_Molecule("C", {{9, 9, 9}, {0, 0, 0}, {1.4f, 0, 0}});
  // Bonds 1-4, 1-5, 2-5, 2-3: atom 3 is listed as a partner of atom 2 before atom 2.
  Molecule_Type tangled = Make_Molecule("C", {{0, 0, 0}, {2.4f, 1, 0}, {3.8f, 1, 0}, {-1.4f, 0, 0}, {1, 1, 0}});
  // The kind is checked first, then the lower limit, then the bonds. The limit must be refused for
  // 0, for a negative value and for NaN. As a comparison with NaN is false, the check has to ask
  // whether the limit is positive and not whether it is zero or less. An atom without partners is
  // reported by number and name before anything is moved.
  const std::vector<Refused> cases = {
      {zmatrix, 0.6f, "Error in Connectivity: the input molecule is not in Cartesian coordinates", true},
      {lower, 0.6f, "Error in Connectivity: the input molecule is not in Cartesian coordinates", true},
      {Make_Molecule("C", {{0, 0, 0}, {1, 0, 0}}), 0.0f, "Error in Connectivity: the lowest bond distance must be positive", true},
      {Make_Molecule("C", {{0, 0, 0}, {1, 0, 0}}), -1.0f, "Error in Connectivity: the lowest bond distance must be positive", true},
      {Make_Molecule("C", {{0, 0, 0}, {1, 0, 0}}), std::nanf(""), "Error in Connectivity: the lowest bond distance must be positive", true},
      {lone, 0.6f, "Error in Connectivity: The atom 4 (Na1) is bonded to no other atom", true},
      {lone_first, 0.6f, "Error in Connectivity: The atom 1 (A1) is bonded to no other atom", true},
      {tangled, 0.6f, "Error in Connectivity: Some Index are zeros", false},
  };
  for (const auto& c : cases) {
    Molecule_Type m = c.m;
    Clear_Molecules_Error();
    Connectivity(m, c.dmin, 1.6f);
    EXPECT_TRUE(Molecules_Error()) << c.message;
    EXPECT_EQ(Error_Text(), c.message);
    if (c.unchanged) {
      EXPECT_EQ(m, c.m) << c.message;
    }
    // Even the search that fails halfway leaves the references alone. They are written in one go
    // when all of them have been found.
    EXPECT_EQ(m.Atom_Connect, c.m.Atom_Connect) << "references not written: " << c.message;
  }
  // The tangled molecule stays renumbered along its bonds: 1, 4, 5, 3, 2.
  Molecule_Type m = tangled;
  Connectivity(m, 0.6f, 1.6f);
  EXPECT_EQ(Names(m), (std::vector<std::string>{"A1", "A4", "A5", "A3", "A2"}));
}

/// The molecule of a reference entry, Cartesian, species from the elements.
Molecule_Type Molecule_Of(const Reference_Molecule& r) {
  std::vector<Mol_Vector> coords;
  std::vector<std::string> species;
  for (const auto& a : r.atoms) {
    coords.push_back(a.xyz);
    species.push_back(a.element);
  }
  return Make_Molecule("C", coords, species);
}

TEST(Connectivity, FindsTheBondsThatOpenbabelPerceives) {
  for (const auto& r : Reference().molecules) {
    Molecule_Type m = Molecule_Of(r);
    molecules_detail::Bond_Tables t;
    // The bonds are searched before the references are, on the atoms in their input order, so the
    // pairs can be compared directly with those of the reference.
    molecules_detail::Search_Bonds(m, 0.6f, 1.75f, t);
    std::set<std::pair<int32_t, int32_t>> bonds;
    for (int32_t i = 1; i <= t.n; ++i)
      for (int32_t j = i + 1; j <= t.n; ++j)
        if (t.Bond(i, j) > 0) bonds.insert({i, j});
    EXPECT_EQ(bonds, r.bonds) << r.name;

    // Every atom's first reference is one of its bonded partners, all references earlier.
    Connect_Of(m, 0.6f, 1.75f);
    // The search may have renumbered the atoms while the reference bonds use input numbers. The
    // name, "A7" for example, leads back to the input place 7.
    std::map<std::string, int32_t> place;  // the input place of each atom, by name
    for (int32_t i = 1; i <= m.N_Atoms; ++i) place[m.Atom_Name[Slot(i)]] = std::stoi(m.Atom_Name[Slot(i)].substr(1));
    for (int32_t k = 2; k <= m.N_Atoms; ++k) {
      const Mol_Int_Vector& c = m.Atom_Connect[Slot(k)];
      const int32_t a = place[m.Atom_Name[Slot(k)]], b = place[m.Atom_Name[Slot(c[0])]];
      EXPECT_TRUE(r.bonds.count({std::min(a, b), std::max(a, b)})) << r.name << " atom " << k;
      // Each reference has to come before its atom. This is what lets a Z-matrix be turned into
      // positions in a single pass from the first atom to the last.
      for (int32_t n : c) EXPECT_LT(n, k);
      if (k >= 3) {
        EXPECT_NE(c[0], c[1]);
      }
      // Atom 2 has one reference and atom 3 has two. From atom 4 on there are three, all different
      // and none zero, since a repeated one would leave the torsion undefined.
      if (k >= 4) {
        EXPECT_TRUE(c[2] != c[0] && c[2] != c[1] && c[2] > 0) << r.name << " atom " << k;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Z-matrix coordinates of one atom
// ---------------------------------------------------------------------------
TEST(GetZmatrixCoordinates, AgreesWithOpenbabelInternalCoordinates) {
  int compared = 0;
  for (const auto& r : Reference().molecules) {
    for (const auto& z : r.zmatrix) {
      // The first three atoms have no full set of references, and this routine needs three. They
      // are passed over, and the count at the end shows how many were compared.
      if (z.refs[2] == 0) continue;
      const auto at = [&](int32_t n) { return r.atoms[Slot(n)].xyz; };
      Mol_Vector triple{};
      Clear_Molecules_Error();
      // The arguments after the result are the atom, then its distance, angle and torsion
      // references, in that order.
      Get_Zmatrix_Coordinates(triple, at(z.k), at(z.refs[0]), at(z.refs[1]), at(z.refs[2]));
      EXPECT_FALSE(Molecules_Error());
      EXPECT_NEAR(triple[0], z.triple[0], 2e-5f) << r.name << " atom " << z.k;
      EXPECT_NEAR(triple[1], z.triple[1], 5e-3f) << r.name << " atom " << z.k;
      // Openbabel signs torsions by the IUPAC rule, this library the other way round.
      EXPECT_NEAR(std::remainder(triple[2] + z.triple[2], 360.0f), 0.0f, 5e-3f) << r.name << " atom " << z.k;
      // The torsion lies above -180 and goes up to +180. The value -180 itself must not appear, so
      // that a flat arrangement has one number and not two.
      EXPECT_GT(triple[2], -179.999f);
      ++compared;
    }
  }
  // A fixed count makes sure that the skip above did not pass over the whole table.
  EXPECT_EQ(compared, 28);
}

TEST(GetZmatrixCoordinates, FoldsMinusOneEightyAndRefusesCoincidentAtoms) {
  Mol_Vector t{};
  Clear_Molecules_Error();
  // The atom and the torsion reference stand on the same side of the line from (0, 0, 0) to (1, 0,
  // 0), which is torsion 0. With the reference at (1, -1, 0) they stand on opposite sides, and
  // that is reported as +180. The angle is 90 in both cases.
  Get_Zmatrix_Coordinates(t, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0});
  EXPECT_EQ(t, (Mol_Vector{1, 90, 0}));
  Get_Zmatrix_Coordinates(t, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, -1, 0});
  EXPECT_EQ(t, (Mol_Vector{1, 90, 180}));
  Get_Zmatrix_Coordinates(t, {-2, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0});  // on one line: angle 180, torsion 0
  EXPECT_EQ(t, (Mol_Vector{2, 180, 0}));
  EXPECT_FALSE(Molecules_Error());

  // Distance 0 leaves no direction for the angle. The routine sets an error and gives the angle as
  // 0 instead of dividing by zero.
  Get_Zmatrix_Coordinates(t, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0});
  EXPECT_TRUE(Molecules_Error());
  EXPECT_EQ(Error_Text(), "Error in Get_Zmatrix_Coordinates: The atom coincides with the distance reference: the bond "
                          "angle is not defined");
  EXPECT_EQ(t[1], 0.0f);
  Clear_Molecules_Error();
  Get_Zmatrix_Coordinates(t, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0});
  EXPECT_EQ(Error_Text(), "Error in Get_Zmatrix_Coordinates: The angle reference coincides with the distance "
                          "reference: the bond angle is not defined");
  // The distance does not depend on the angle reference and is still delivered, here from (0, 1,
  // 0) to (1, 0, 0), the root of 2. Only the angle is undefined.
  EXPECT_FLOAT_EQ(t[0], std::sqrt(2.0f));
  Clear_Molecules_Error();
}

// ---------------------------------------------------------------------------
// Listing
// ---------------------------------------------------------------------------
std::vector<std::string> Listing_Of(const Molecule_Type& m) {
  const auto path =
      std::filesystem::temp_directory_path() / ("orvl_molecule_listing_" + std::to_string(::getpid()) + ".txt");
  const int unit = Find_Free_Unit_Number();
  EXPECT_EQ(Open_Unit(unit, path.string(), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  Write_Molecule(m, unit);
  // The unit is closed before the file is read again, so that everything written has reached it.
  Close_Unit(unit);
  std::vector<std::string> lines;
  EXPECT_TRUE(Read_Text_File(path.string(), lines));
  std::filesystem::remove(path);
  return lines;
}

TEST(WriteMolecule, ListsAPlacedCartesianMolecule) {
  // The species "ZE" is left out of the sum for the centre but still counted among the atoms. In X
  // the listing gives (1 + 3) / 3 = 1.33333, and the 100 of the third atom does not appear in it.
  Molecule_Type m = Make_Molecule("C", {{1, 2, 3}, {3, 4, 5}, {100, 100, 100}}, {"O", "H", "ZE"});
  m.Molecule_Name = "water";
  m.In_Crystal = true;
  m.Angle_Convention = "E";
  // T and S are named and L is not, so the listing has rows for two tensors. S takes three rows
  // with its codes beside the values, and S_Codes[1][2] shows up as the last number of the second
  // row.
  m.TLS_Kind = "T S";
  m.Centre = {0.25f, 0.5f, 0.0f};
  m.Orient_Angles = {90, 0, 0};
  m.T_Tensor = {0.01f, 0.02f, 0.03f, 0, 0, 0};
  m.S_Tensor = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
  m.S_Codes[1][2] = 11;
  m.Atom_Connect[1] = {1, 0, 0};
  m.Atom_Occ = {1, 0.5f, 1};
  // A row of codes is printed under an atom when a code is large enough to matter. 2.0e-5 brings
  // the row under A2, while 1.0e-5 in the next line brings none under A3.
  m.Atom_Biso_Code[1] = 2.0e-5f;
  m.Atom_Coord_Codes[2] = {1.0e-5f, 0, 0};
  // The matrix is listed as stored. It is not built again from the angles, so the test can set it
  // to a turn that is easy to read.
  m.Orient_Matrix = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  const std::string pad(28, ' ');
  const std::vector<std::string> expected = {
      "",
      "",
      " =>  MOLECULE of name :  water",
      "            Type of Molecular description: CARTESIAN COORDINATES",
      "                          Number of atoms:   3",
      "         Fractional coordinates of centre:     0.25000    0.50000    0.00000",
      "                         Refinement codes:     0.00000    0.00000    0.00000",
      "   Orientation EULER angles (alp,bet,gam):    90.00000    0.00000    0.00000 (radians:  1.57080  0.00000  0.00000)",
      "                         Refinement codes:     0.00000    0.00000    0.00000",
      "       T-tensor (T11,T22,T33,T12,T13,T23):     0.01000    0.02000    0.03000    0.00000    0.00000    0.00000",
      "                         Refinement codes:     0.00000    0.00000    0.00000    0.00000    0.00000    0.00000",
      "       S-tensor             (S11,S12,S13):     1.00000    2.00000    3.00000         0.00000    0.00000    0.00000",
      "     + Refinement codes     (S21,S22,S23):     4.00000    5.00000    6.00000         0.00000    0.00000   11.00000",
      "                            (S31,S32,S33):     7.00000    8.00000    9.00000         0.00000    0.00000    0.00000",
      pad + "Atom    Type        XC          YC          ZC    N1  N2  N3      Biso        Occ ",
      pad + "A1                    O        1.00000     2.00000     3.00000   0   0   0     1.00000     1.00000",
      pad + "A2                    H        3.00000     4.00000     5.00000   1   0   0     2.00000     0.50000",
      std::string(40, ' ') + "     0.00000     0.00000     0.00000                 0.00002     0.00000",
      pad + "A3                    ZE     100.00000   100.00000   100.00000   0   0   0     3.00000     1.00000",
      "",
      "",
      "  => Geometrical centre of molecule ( water ):   1.33333   2.00000   2.66667",
      "",
      "  => Euler Matrix of molecule ( water ):",
      pad + "   0.00000  -1.00000   0.00000",
      pad + "   1.00000   0.00000   0.00000",
      pad + "   0.00000   0.00000   1.00000",
  };
  EXPECT_EQ(Listing_Of(m), expected);
}

TEST(WriteMolecule, ListsWhatIsDefinedOfSmallAndEmptyMolecules) {
  Molecule_Type z = Make_Molecule("Z", {{0, 0, 0}, {1.5f, 0, 0}}, {"C", "DU"});
  const std::vector<std::string> lines = Listing_Of(z);
  // A Z-matrix gets no line for the centre, because distances and angles cannot be averaged to a
  // point. The table is followed directly by the matrix, and so the listing is short.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[3], "            Type of Molecular description: Z-MATRIX");
  EXPECT_EQ(lines[5], std::string(28, ' ') + "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3 ");
  EXPECT_EQ(lines[7], std::string(28, ' ') + "A2                    DU       1.50000     0.00000     0.00000   0   0   0");
  EXPECT_EQ(lines[9], "  => Euler Matrix of molecule ( test ):");

  // Without crystal information a "DU" atom stays out of the centre, divided by every atom.
  Molecule_Type c = Make_Molecule("c", {{3, 3, 3}, {9, 9, 9}}, {"C", "DU"});
  // The listing accepts the kind in lower case. The "DU" atom at 9 is not added up but is counted,
  // so the centre is 3 / 2 = 1.5 and not 3.
  EXPECT_EQ(Listing_Of(c)[10], "  => Geometrical centre of molecule ( test ):   1.50000   1.50000   1.50000");

  // No atoms: no table and no centre, and nothing is divided by the missing atoms.
  Molecule_Type empty;
  Init_Molecule(empty);
  empty.Coordinates_Type = "F";
  const std::vector<std::string> none = Listing_Of(empty);
  // Eleven lines remain for a molecule without atoms: the head, the count and the matrix. The
  // report of a crystal adds this number for each empty molecule.
  ASSERT_EQ(none.size(), 11u);
  EXPECT_EQ(none[4], "                          Number of atoms:   0");
  EXPECT_EQ(none[7], "  => Euler Matrix of molecule (  ):");
  EXPECT_EQ(Listing_Of(Molecule_Type{})[3], "            Type of Molecular description: UNKNOWN ");

  // A record whose arrays do not hold its atoms lists no atom table rather than read past them.
  Molecule_Type broken = Make_Molecule("C", {{1, 2, 3}});
  // The count promises three atoms and the arrays hold one. The line with the number still says 3,
  // but the table is left out, which gives the same eleven lines as a molecule without atoms.
  broken.N_Atoms = 3;
  const std::vector<std::string> short_listing = Listing_Of(broken);
  ASSERT_EQ(short_listing.size(), 11u);
  EXPECT_EQ(short_listing[4], "                          Number of atoms:   3");
}


// ---------------------------------------------------------------------------
// The error state across the routines that do not clear it
// ---------------------------------------------------------------------------
TEST(MoleculesErrorState, SuccessesLeaveTheStateAsTheyFoundIt) {
  Cell_Type cell;
  Set_Cell_Metrics({5, 6, 7}, {90, 95, 90}, cell);
  // Each entry builds its own molecule inside the call, since every call is made twice and most
  // conversions change their molecule in place.
  const std::vector<std::pair<std::string, std::function<void()>>> calls = {
      {"Spherical_to_Cartesian", [] { Molecule_Type m = Make_Molecule("S", {{1, 2, 3}}); Spherical_to_Cartesian(m); }},
      {"Fractional_to_Cartesian", [&] {
         Molecule_Type m = Make_Molecule("F", {{0.1f, 0.2f, 0.3f}});
         // The molecule has to be placed. An unplaced one would take the frame step, which clears
         // the state and also needs three atoms, so it could not show that the state is kept.
         m.In_Crystal = true;
         Fractional_to_Cartesian(m, cell);
       }},
      {"Connectivity", [] { Molecule_Type m = Make_Molecule("C", {{0, 0, 0}, {1.4f, 0, 0}}); Connectivity(m); }},
      {"Get_Zmatrix_Coordinates", [] {
         Mol_Vector t{};
         Get_Zmatrix_Coordinates(t, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 1});
       }},
      {"Set_Euler_Matrix", [] { Mol_Matrix m{}; Set_Euler_Matrix("E", 1, 2, 3, m); }},
      {"Init_Molecule", [] { Molecule_Type m; Init_Molecule(m, 4); }},
      {"Write_Molecule", [] {
         const auto path = std::filesystem::temp_directory_path() / ("orvl_state_" + std::to_string(::getpid()));
         const int unit = Find_Free_Unit_Number();
         Open_Unit(unit, path.string(), Unit_Status::Replace, Unit_Action::Write);
         Write_Molecule(Make_Molecule("C", {{1, 2, 3}}), unit);
         Close_Unit(unit, true);
       }},
  };
  for (const auto& [name, call] : calls) {
    Clear_Molecules_Error();
    call();
    EXPECT_FALSE(Molecules_Error()) << name;
    // The cleared text is compared untrimmed: it is a full width of blanks and not an empty
    // string.
    EXPECT_EQ(Molecules_Error_Text(), std::string(Molecules_Error_Text_Length, ' ')) << name;
    Set_Molecules_Error("an earlier failure");
    // The second call is the same with an error already set. It must neither clear it nor put a
    // message of its own in its place.
    call();
    EXPECT_TRUE(Molecules_Error()) << name;
    EXPECT_EQ(Error_Text(), "an earlier failure") << name;
  }
  Clear_Molecules_Error();
}


// ===========================================================================
// Conversions between the four descriptions, atom lists and formulae, over a
// table of molecules (a ring, a chain, a tetrahedron and a molecule with a
// linear fragment) placed in a cubic and a triclinic cell. Reference values
// from tools/molecules/molecule_table_reference.py (cctbx fractional positions
// and expand_to_p1, openbabel internal coordinates, periodictable masses).
// ===========================================================================
namespace conversions {

std::string Message() { return Trim_Text(Molecules_Error_Text()); }

// An atom with two descriptions side by side: its Cartesian position, and its references with
// distance, angle and torsion. The second one keeps the sign of its source, so the torsion has to
// be negated before it is used with this library.
struct Table_Atom {
  std::string label, element;
  Mol_Vector xyz{};
  Mol_Int_Vector refs{};
  Mol_Vector zmatrix{};
};
struct Table_Molecule {
  std::string name, formula;
  float weight = 0.0f;
  std::vector<Table_Atom> atoms;
};
// One way of putting a molecule into a cell. The cell number counts from 1, and frac holds, for
// each molecule by name, the positions that its atoms must take in this placement.
struct Table_Placement {
  int32_t cell = 0;
  std::string conv;
  Mol_Vector angles{}, centre{};
  std::map<std::string, std::vector<Mol_Vector>> frac;  // by molecule
};
// A crystal of free atoms and one molecule, with the results expected from it: p1 lists every site
// in the full cell after the symmetry has been applied, and formula and weight belong to the
// contents as listed, before that expansion.
struct Table_Crystal {
  int32_t cell = 0;
  std::vector<std::pair<std::string, Mol_Vector>> free;  // element, position
  std::vector<std::string> free_labels;
  std::string molecule, formula;
  float weight = 0.0f;
  std::vector<Mol_Vector> p1;
};
struct Table {
  // The cells and the space groups run in parallel, so one cell number leads to both.
  std::vector<Cell_Type> cells;
  std::vector<std::string> groups;
  std::vector<Table_Molecule> molecules;
  std::vector<Table_Placement> placements;
  std::vector<Table_Crystal> crystals;
  const Table_Molecule& Molecule(const std::string& name) const {
    // The result of the search is used without a check, so the name has to be in the table. A name
    // that is missing would dereference the end of the list.
    return *std::find_if(molecules.begin(), molecules.end(), [&](const auto& m) { return m.name == name; });
  }
};

// The three numbers are read into a local first, so that a whole vector can be used as an argument
// or an initial value.
Mol_Vector Read_Vec(std::istringstream& in) {
  Mol_Vector v{};
  in >> v[0] >> v[1] >> v[2];
  return v;
}

const Table& The_Table() {
  static const Table table = [] {
    Table t;
    // As with the other fixture, a file that is not there gives empty tables, and the test of the
    // table sizes reports it.
    std::ifstream f(std::string(ORVL_TEST_DATA) + "/molecule_table_reference.txt");
    std::string line;
    while (std::getline(f, line)) {
      std::istringstream in(line);
      std::string tag;
      in >> tag;
      if (tag == "CELL") {
        int32_t k = 0;
        std::string group;
        in >> k;
        // Two declarations in one statement are initialised from left to right, so the lengths are
        // read before the angles, as they stand in the line.
        const Mol_Vector lengths = Read_Vec(in), angles = Read_Vec(in);
        in >> group;
        // Space group symbols contain blanks, at which the stream would stop reading. The fixture
        // writes underscores for them, and they are turned back here.
        std::replace(group.begin(), group.end(), '_', ' ');
        Cell_Type cell;
        Set_Cell_Metrics(lengths, angles, cell, "AB");  // cctbx's frame: a along X, c* along Z
        // The cell goes to the end of the list and the number read from the line is not used for
        // it. The fixture has to list its cells in the order 1, 2 for the later lookups to be
        // right.
        t.cells.push_back(cell);
        t.groups.push_back(group);
      } else if (tag == "MOLECULE") {
        t.molecules.emplace_back();
        in >> t.molecules.back().name;
      } else if (tag == "ATOM") {
        Table_Atom a;
        in >> a.label >> a.element;
        a.xyz = Read_Vec(in);
        in >> a.refs[0] >> a.refs[1] >> a.refs[2];
        a.zmatrix = Read_Vec(in);
        t.molecules.back().atoms.push_back(a);
      } else if (tag == "FORMULA") {
        in >> t.molecules.back().formula >> t.molecules.back().weight;
      } else if (tag == "PLACE") {
        Table_Placement p;
        in >> p.cell >> p.conv;
        p.angles = Read_Vec(in);
        p.centre = Read_Vec(in);
        t.placements.push_back(p);
      } else if (tag == "FRAC") {
        std::string name;
        int32_t i = 0;
        in >> name >> i;
        // The atom number is read to get past it, and the position is appended. The lines of a
        // molecule have to come in the order of its atoms, since the comparison later goes by
        // place.
        t.placements.back().frac[name].push_back(Read_Vec(in));
      } else if (tag == "CRYSTAL") {
        t.crystals.emplace_back();
        in >> t.crystals.back().cell;
      } else if (tag == "FREE") {
        std::string label, element;
        in >> label >> element;
        t.crystals.back().free_labels.push_back(label);
        t.crystals.back().free.push_back({element, Read_Vec(in)});
      } else if (tag == "MOL") {
        in >> t.crystals.back().molecule;
      } else if (tag == "P1") {
        t.crystals.back().p1.push_back(Read_Vec(in));
      } else if (tag == "CFORMULA") {
        in >> t.crystals.back().formula >> t.crystals.back().weight;
      }
    }
    return t;
  }();
  return table;
}

/// The Cartesian molecule of a table entry; its references are searched unless
/// `openbabel_refs`, which takes openbabel's.
Molecule_Type Cartesian_Of(const Table_Molecule& r, bool openbabel_refs = false) {
  Molecule_Type m;
  Init_Molecule(m, static_cast<int32_t>(r.atoms.size()));
  m.Molecule_Name = r.name;
  m.Coordinates_Type = "C";
  for (std::size_t i = 0; i < r.atoms.size(); ++i) {
    m.Atom_Name[i] = r.atoms[i].label;
    m.Atom_Species[i] = r.atoms[i].element;
    m.Atom_Coords[i] = r.atoms[i].xyz;
    // Each atom gets another B, 0.5, 1.5, 2.5 and so on, so a conversion that mixed up the atoms
    // would not leave an equal record.
    m.Atom_Biso[i] = 0.5f + static_cast<float>(i);
    m.Atom_Occ[i] = 1.0f;
    if (openbabel_refs) m.Atom_Connect[i] = r.atoms[i].refs;
  }
  // This flag decides whether a conversion to a Z-matrix uses the references in the record or
  // searches for its own. It is set only when references have been filled in above.
  m.Connectivity_Ok = openbabel_refs;
  return m;
}

// Works on its own copy. Orient_Matrix_Set stays false, so the first conversion that needs the
// orientation has to build it from the convention and the angles given here.
Molecule_Type Placed(Molecule_Type m, const Table_Placement& p) {
  m.In_Crystal = true;
  m.Angle_Convention = p.conv;
  m.Orient_Angles = p.angles;
  m.Centre = p.centre;
  return m;
}

float Distance(const Mol_Vector& a, const Mol_Vector& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

/// The fractional positions of the molecule's atoms through the atom list.
std::vector<Mol_Vector> Fractional_Positions(const Molecule_Type& m, const Cell_Type& cell) {
  Atom_Site_List_Type atoms;
  Clear_Molecules_Error();
  // Whatever the kind of the molecule, the list is asked for in fractional coordinates. This gives
  // one yardstick for all four kinds, and it leaves the molecule itself as it is.
  Molecule_to_Atom_List(m, atoms, "F", &cell);
  EXPECT_FALSE(Molecules_Error()) << Message();
  std::vector<Mol_Vector> x;
  for (const auto& a : atoms.Atoms) x.push_back(a.Pos);
  return x;
}

void Expect_Positions(const std::vector<Mol_Vector>& got, const std::vector<Mol_Vector>& expected, float tolerance,
                      const std::string& what) {
  // The sizes must agree before the loop indexes both lists. A failed assertion leaves this helper
  // but not the test that called it.
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i)
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[i][k], expected[i][k], tolerance) << what << " atom " << i + 1;
}

/// The molecule converted into `kind` (from Cartesian), in place.
Molecule_Type In_Kind(Molecule_Type m, char kind, const Cell_Type& cell) {
  // The kind 'C' matches none of the lines below and returns the molecule as it came. For 'Z' the
  // conversion may search the references first, and so it may change the order of the atoms.
  Clear_Molecules_Error();
  if (kind == 'F') Cartesian_to_Fractional(m, cell);
  if (kind == 'S') Cartesian_to_Spherical(m);
  if (kind == 'Z') Cartesian_to_Zmatrix(m, nullptr, &cell);
  EXPECT_FALSE(Molecules_Error()) << Message();
  return m;
}

using Conversion = std::function<void(Molecule_Type&, Molecule_Type*)>;

/// The twelve conversions, by (from, to).
std::map<std::pair<char, char>, Conversion> Conversions(const Cell_Type& cell) {
  // The functions capture this pointer, so the cell has to outlive the returned map. The test
  // passes a cell out of the shared table, which stays for the whole run.
  const Cell_Type* c = &cell;
  return {
      {{'C', 'F'}, [c](Molecule_Type& m, Molecule_Type* o) { Cartesian_to_Fractional(m, *c, o); }},
      {{'C', 'S'}, [](Molecule_Type& m, Molecule_Type* o) { Cartesian_to_Spherical(m, o); }},
      {{'C', 'Z'}, [c](Molecule_Type& m, Molecule_Type* o) { Cartesian_to_Zmatrix(m, o, c); }},
      {{'F', 'C'}, [c](Molecule_Type& m, Molecule_Type* o) { Fractional_to_Cartesian(m, *c, o); }},
      {{'F', 'S'}, [c](Molecule_Type& m, Molecule_Type* o) { Fractional_to_Spherical(m, *c, o); }},
      {{'F', 'Z'}, [c](Molecule_Type& m, Molecule_Type* o) { Fractional_to_Zmatrix(m, *c, o); }},
      {{'S', 'C'}, [](Molecule_Type& m, Molecule_Type* o) { Spherical_to_Cartesian(m, o); }},
      {{'S', 'F'}, [c](Molecule_Type& m, Molecule_Type* o) { Spherical_to_Fractional(m, *c, o); }},
      {{'S', 'Z'}, [c](Molecule_Type& m, Molecule_Type* o) { Spherical_to_ZMatrix(m, o, c); }},
      {{'Z', 'C'}, [](Molecule_Type& m, Molecule_Type* o) { Zmatrix_to_Cartesian(m, o); }},
      {{'Z', 'F'}, [c](Molecule_Type& m, Molecule_Type* o) { Zmatrix_to_Fractional(m, *c, o); }},
      {{'Z', 'S'}, [](Molecule_Type& m, Molecule_Type* o) { Zmatrix_to_Spherical(m, o); }},
  };
}

TEST(MoleculeTable, FixtureHoldsEveryTable) {
  const Table& t = The_Table();
  EXPECT_EQ(t.cells.size(), 2u);
  EXPECT_EQ(t.molecules.size(), 4u);
  EXPECT_EQ(t.placements.size(), 4u);
  EXPECT_EQ(t.crystals.size(), 2u);
  for (const auto& p : t.placements) EXPECT_EQ(p.frac.size(), 4u);
}

TEST(MoleculeTable, CartesianToFractionalAgreesWithCctbx) {
  const Table& t = The_Table();
  for (const auto& p : t.placements)
    for (const auto& r : t.molecules) {
      Molecule_Type m = Placed(Cartesian_Of(r), p);
      Molecule_Type out;
      Clear_Molecules_Error();
      Cartesian_to_Fractional(m, t.cells[Slot(p.cell)], &out);
      ASSERT_FALSE(Molecules_Error()) << Message();
      EXPECT_EQ(m.Coordinates_Type, "C");
      // Without an output the matrix would be stored in the molecule itself. With one, the input
      // is left without a matrix and the output gets it.
      EXPECT_FALSE(m.Orient_Matrix_Set);  // the input keeps its state
      EXPECT_TRUE(out.Orient_Matrix_Set);
      std::vector<Mol_Vector> got(out.Atom_Coords.begin(), out.Atom_Coords.end());
      Expect_Positions(got, p.frac.at(r.name), 1e-5f, r.name + " in cell " + std::to_string(p.cell) + " " + p.conv);
    }
}

// Every one of the twelve conversions, from a molecule made in its kind, gives a
// molecule whose fractional positions are cctbx's, by every path of the atom list.
TEST(MoleculeTable, EveryConversionKeepsTheFractionalPositions) {
  const Table& t = The_Table();
  int checked = 0;
  for (const auto& p : t.placements) {
    const Cell_Type& cell = t.cells[Slot(p.cell)];
    const auto conversions = Conversions(cell);
    for (const auto& r : t.molecules) {
      const std::vector<Mol_Vector>& expected = p.frac.at(r.name);
      const Molecule_Type cartesian = Placed(Cartesian_Of(r), p);
      for (const auto& [pair, convert] : conversions) {
        const std::string what = r.name + " cell " + std::to_string(p.cell) + " " + p.conv + " " + pair.first +
                                 " to " + pair.second;
        // The input is made from the Cartesian molecule by one conversion into the starting kind.
        // Its positions are checked before the conversion under test, so that a wrong start is not
        // blamed on the wrong routine.
        Molecule_Type in = In_Kind(cartesian, pair.first, cell);
        const Molecule_Type before = in;
        // Only the conversion from Cartesian to a Z-matrix, and only without known references,
        // searches for them in the input record. This is noted before the call, because the call
        // itself sets the flag.
        const bool searches = pair == std::make_pair('C', 'Z') && !in.Connectivity_Ok;
        Expect_Positions(Fractional_Positions(in, cell), expected, 1e-4f, what + " (input)");
        Molecule_Type out;
        Clear_Molecules_Error();
        convert(in, &out);
        ASSERT_FALSE(Molecules_Error()) << what << ": " << Message();
        EXPECT_EQ(out.Coordinates_Type, std::string(1, pair.second)) << what;
        EXPECT_EQ(out.N_Atoms, in.N_Atoms);
        EXPECT_EQ(out.Atom_Name, in.Atom_Name) << what;
        // Only the connectivity search writes into the input: its references.
        Molecule_Type expected_in = before;
        // After a search the input may differ from the copy in the flag, the references and the
        // names, which are therefore taken over into the expectation. If the search has changed
        // the order of the atoms, the records are not compared, since every per-atom field would
        // then have moved.
        if (searches) {
          expected_in.Connectivity_Ok = true;
          expected_in.Atom_Connect = in.Atom_Connect;
          expected_in.Atom_Name = in.Atom_Name;
        }
        if (!searches || in.Atom_Name == before.Atom_Name) {
          EXPECT_EQ(in, expected_in) << what << ": the input changed";
        }
        Expect_Positions(Fractional_Positions(out, cell), expected, 1e-4f, what);
        // In place, the same result.
        Molecule_Type same = in;
        Clear_Molecules_Error();
        convert(same, nullptr);
        ASSERT_FALSE(Molecules_Error()) << what << ": " << Message();
        EXPECT_EQ(same, out) << what;
        ++checked;
      }
    }
  }
  // Four placements times four molecules times twelve conversions make 192. The product proves
  // that no loop was empty.
  EXPECT_EQ(checked, 4 * 4 * 12);
}

// Round trips of molecules that are not placed: the shape survives.
TEST(MoleculeTable, RoundTripsOfUnplacedMoleculesKeepEveryDistance) {
  const Table& t = The_Table();
  for (const auto& r : t.molecules) {
    const Molecule_Type c = Cartesian_Of(r);
    for (char via : {'S', 'Z'}) {
      Molecule_Type m = c;
      Clear_Molecules_Error();
      // Without a placement there are no crystal positions to compare with. Going there and back
      // is judged by the distances between the atoms, which do not change when the molecule as a
      // whole is moved or turned.
      if (via == 'S') {
        Cartesian_to_Spherical(m);
        Spherical_to_Cartesian(m);
      } else {
        Cartesian_to_Zmatrix(m);
        Zmatrix_to_Cartesian(m);
      }
      ASSERT_FALSE(Molecules_Error()) << r.name << " via " << via << ": " << Message();
      EXPECT_EQ(m.Coordinates_Type, "C");
      // The connectivity search may renumber: follow the atoms by label.
      std::map<std::string, Mol_Vector> at;
      // The atoms are stored by label and looked up by label, so the order in the record does not
      // matter.
      for (int32_t i = 0; i < m.N_Atoms; ++i) at[m.Atom_Name[i]] = m.Atom_Coords[i];
      for (const auto& a : r.atoms)
        for (const auto& b : r.atoms)
          EXPECT_NEAR(Distance(at[a.label], at[b.label]), Distance(a.xyz, b.xyz), 1e-4f)
              << r.name << " via " << via << " " << a.label << "-" << b.label;
    }
  }
}

TEST(MoleculeTable, ZmatrixAgreesWithOpenbabelInternalCoordinates) {
  int compared = 0;
  for (const auto& r : The_Table().molecules) {
    // The references of the fixture are taken, so both programs describe the same angles and
    // torsions. References found by the library's own search could be different and equally valid.
    Molecule_Type m = Cartesian_Of(r, true);
    Molecule_Type z;
    Clear_Molecules_Error();
    Cartesian_to_Zmatrix(m, &z);
    ASSERT_FALSE(Molecules_Error()) << r.name << ": " << Message();
    for (std::size_t i = 1; i < r.atoms.size(); ++i) {
      const Mol_Vector& ob = r.atoms[i].zmatrix;
      EXPECT_NEAR(z.Atom_Coords[i][0], ob[0], 2e-5f) << r.name << " atom " << i + 1;
      EXPECT_NEAR(z.Atom_Coords[i][1], ob[1], 5e-3f) << r.name << " atom " << i + 1;
      // Openbabel signs torsions by the IUPAC rule, this library the other way round.
      if (i >= 3) {
        EXPECT_NEAR(std::remainder(z.Atom_Coords[i][2] + ob[2], 360.0f), 0.0f, 5e-3f) << r.name << " atom " << i + 1;
      }
      ++compared;
    }
    EXPECT_EQ(z.Atom_Connect[2], r.atoms[2].refs) << r.name;

    // Openbabel's Z-matrix builds the molecule again, up to a rigid motion.
    Molecule_Type back = m;
    back.Coordinates_Type = "Z";
    for (std::size_t i = 0; i < r.atoms.size(); ++i) {
      const Mol_Vector& ob = r.atoms[i].zmatrix;
      // The torsion is negated to change from the sign of the fixture to that of this library.
      // Without it the molecule would be built as its mirror image, which distances alone cannot
      // tell apart.
      back.Atom_Coords[i] = {ob[0], ob[1], -ob[2]};
    }
    Clear_Molecules_Error();
    Zmatrix_to_Cartesian(back);
    ASSERT_FALSE(Molecules_Error()) << r.name << ": " << Message();
    for (std::size_t i = 0; i < r.atoms.size(); ++i)
      for (std::size_t j = 0; j < i; ++j)
        EXPECT_NEAR(Distance(back.Atom_Coords[i], back.Atom_Coords[j]), Distance(r.atoms[i].xyz, r.atoms[j].xyz),
                    1e-4f)
            << r.name << " atoms " << i + 1 << "-" << j + 1;
  }
  // The four molecules have 12, 14, 5 and 6 atoms. The first atom of each has no internal
  // coordinates, which leaves 33.
  EXPECT_EQ(compared, 11 + 13 + 4 + 5);
}


// ---------------------------------------------------------------------------
// Direct conversions: geometry and refusals
// ---------------------------------------------------------------------------
Molecule_Type Small(const std::string& kind, const std::vector<Mol_Vector>& coords,
                    const std::vector<Mol_Int_Vector>& refs = {}) {
  Molecule_Type m;
  Init_Molecule(m, static_cast<int32_t>(coords.size()));
  m.Molecule_Name = "small";
  m.Coordinates_Type = kind;
  for (std::size_t i = 0; i < coords.size(); ++i) {
    m.Atom_Name[i] = "A" + std::to_string(i + 1);
    m.Atom_Species[i] = "C";
    m.Atom_Coords[i] = coords[i];
    if (i < refs.size()) m.Atom_Connect[i] = refs[i];
  }
  // Giving references marks them as valid. A molecule made without them has to have its references
  // searched before it can become a Z-matrix, and several refusals below depend on that.
  m.Connectivity_Ok = !refs.empty();
  return m;
}

// Names the failing case and component in the message, since the tests call it inside loops over
// tables.
void Expect_Vec(const Mol_Vector& a, const Mol_Vector& b, float tolerance, const std::string& what) {
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tolerance) << what << " component " << k;
}

TEST(ZmatrixToCartesian, PlacesTheWorkedExamples) {
  // Atoms 1, 2, 3 at (0,0,0), (1,0,0), (1,1,0); atom 4 from 3, 2, 1 at distance 1, angle 90.
  const std::vector<std::pair<float, Mol_Vector>> torsions = {
      {90.0f, {1, 1, -1}}, {-90.0f, {1, 1, 1}}, {0.0f, {0, 1, 0}}, {180.0f, {2, 1, 0}}, {200.0f, {2, 1, -0.0f}}};
  for (const auto& [t, expected] : torsions) {
    // Atom 4 sits at distance 1 from atom 3 at a right angle, so the torsion alone turns it on a
    // circle about the line from atom 2 to atom 3. Torsion 0 puts it on the side of atom 1, at (0,
    // 1, 0), 180 on the far side, at (2, 1, 0), and +90 below the plane, at z = -1.
    Molecule_Type m = Small("Z", {{0, 0, 0}, {1, 0, 0}, {1, 90, 0}, {1, 90, t}},
                            {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}});
    Clear_Molecules_Error();
    Zmatrix_to_Cartesian(m);
    ASSERT_FALSE(Molecules_Error()) << Message();
    EXPECT_EQ(m.Coordinates_Type, "C");
    Expect_Vec(m.Atom_Coords[2], {1, 1, 0}, 1e-6f, "atom 3");
    // The entry for 200 degrees has no position of its own to compare with. It is run to see that
    // it is accepted, and its position is checked separately below.
    if (t != 200.0f) Expect_Vec(m.Atom_Coords[3], expected, 1e-5f, "torsion " + std::to_string(t));
  }
  // A torsion of 200 degrees acts as 160: same side as +160.
  Molecule_Type a = Small("Z", {{0, 0, 0}, {1, 0, 0}, {1, 90, 0}, {1, 90, 200}}, {{}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}});
  Molecule_Type b = Small("Z", {{0, 0, 0}, {1, 0, 0}, {1, 90, 0}, {1, 90, 160}}, {{}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}});
  Zmatrix_to_Cartesian(a);
  Zmatrix_to_Cartesian(b);
  Expect_Vec(a.Atom_Coords[3], b.Atom_Coords[3], 1e-5f, "200 as 160");

  // Water, angle at atom 1 or at atom 2; the references of atoms 1 to 3 rewritten.
  for (int32_t n1 : {1, 2, 3}) {
    // Atom 3 needs a distance and an angle, so its one given reference decides where the angle
    // sits. At atom 1 it lands at x = 0.96 * cos(104.5) = -0.24036, at atom 2 at x = 0.96 +
    // 0.24036 = 1.20036, and y is 0.92942 in both. A first reference other than 1 is read as 2, as
    // the case 3 shows.
    Molecule_Type w = Small("Z", {{0, 0, 0}, {0.96f, 0, 0}, {0.96f, 104.5f, 0}}, {{7, 7, 7}, {0, 0, 0}, {n1, 0, 0}});
    Molecule_Type out;
    Clear_Molecules_Error();
    Zmatrix_to_Cartesian(w, &out);
    ASSERT_FALSE(Molecules_Error()) << Message();
    EXPECT_EQ(w.Coordinates_Type, "Z");
    // The references of the first three atoms are put into their regular form, whatever was there
    // before: none for atom 1, atom 1 for atom 2, and the two others for atom 3.
    EXPECT_EQ(out.Atom_Connect[0], (Mol_Int_Vector{0, 0, 0}));
    EXPECT_EQ(out.Atom_Connect[1], (Mol_Int_Vector{1, 0, 0}));
    EXPECT_EQ(out.Atom_Connect[2], n1 == 1 ? (Mol_Int_Vector{1, 2, 0}) : (Mol_Int_Vector{2, 1, 0}));
    Expect_Vec(out.Atom_Coords[2], n1 == 1 ? Mol_Vector{-0.24036f, 0.92942f, 0} : Mol_Vector{1.20036f, 0.92942f, 0},
               1e-5f, "water N1 " + std::to_string(n1));
  }
}

TEST(ZmatrixToCartesian, PlacesOnlyTheAtomsThatExistAndSkipsUnreferencedAtoms) {
  // The first atom is put at the origin whatever its numbers say, and the second on the X axis at
  // its distance. The angles 20 and 30 have nothing to refer to and are ignored.
  Molecule_Type one = Small("Z", {{1.5f, 20, 30}}, {{4, 5, 6}});
  Molecule_Type two = Small("Z", {{0, 0, 0}, {1.5f, 20, 30}}, {{4, 5, 6}, {0, 0, 0}});
  Clear_Molecules_Error();
  Zmatrix_to_Cartesian(one);
  Zmatrix_to_Cartesian(two);
  ASSERT_FALSE(Molecules_Error()) << Message();
  Expect_Vec(one.Atom_Coords[0], {0, 0, 0}, 0, "lone atom");
  EXPECT_EQ(one.Atom_Connect[0], (Mol_Int_Vector{0, 0, 0}));
  Expect_Vec(two.Atom_Coords[1], {1.5f, 0, 0}, 0, "second atom");
  EXPECT_EQ(two.Atom_Connect[1], (Mol_Int_Vector{1, 0, 0}));

  // An atom with a zero reference keeps its values; the next one is placed.
  Molecule_Type m = Small("Z", {{0, 0, 0}, {1, 0, 0}, {1, 90, 0}, {7, 8, 9}, {1, 90, 90}},
                          {{}, {1, 0, 0}, {2, 1, 0}, {3, 2, 0}, {3, 2, 1}});
  Zmatrix_to_Cartesian(m);
  ASSERT_FALSE(Molecules_Error()) << Message();
  Expect_Vec(m.Atom_Coords[3], {7, 8, 9}, 0, "unreferenced atom");
  Expect_Vec(m.Atom_Coords[4], {1, 1, -1}, 1e-5f, "next atom");
}

TEST(ZmatrixToCartesian, RefusesReferencesOutsideTheMoleculeAndDegenerateFrames) {
  const std::vector<std::pair<Mol_Int_Vector, std::string>> cases = {
      {{3, 2, 9}, "the reference atoms of atom 4 (A4) are not in the molecule"},
      {{-1, 2, 1}, "the reference atoms of atom 4 (A4) are not in the molecule"},
      {{3, 3, 1}, "the reference atoms of atom 4 (A4) coincide or lie on one line"},
      {{2, 1, 2}, "the reference atoms of atom 4 (A4) coincide or lie on one line"},
  };
  for (const auto& [refs, message] : cases) {
    Molecule_Type m = Small("Z", {{0, 0, 0}, {1, 0, 0}, {1, 90, 0}, {1, 90, 90}}, {{}, {1, 0, 0}, {2, 1, 0}, refs});
    const Molecule_Type before = m;
    // The output starts as a valid molecule and has to be emptied by the refusal, while the input
    // keeps its Z-matrix, including the atoms that were already placed.
    Molecule_Type out = before;
    Clear_Molecules_Error();
    Zmatrix_to_Cartesian(m, &out);
    EXPECT_TRUE(Molecules_Error());
    EXPECT_EQ(Message(), "Error in Zmatrix_to_Cartesian: " + message);
    EXPECT_EQ(m, before);
    EXPECT_EQ(out, Molecule_Type{});
  }
  // Atoms 1, 2, 3 on one line cannot frame atom 4.
  Molecule_Type line = Small("Z", {{0, 0, 0}, {1, 0, 0}, {1, 180, 0}, {1, 90, 90}}, {{}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}});
  Clear_Molecules_Error();
  Zmatrix_to_Cartesian(line);
  EXPECT_EQ(Message(), "Error in Zmatrix_to_Cartesian: the reference atoms of atom 4 (A4) coincide or lie on one line");
}

TEST(CartesianToSpherical, AnglesOnAndOffTheAxes) {
  // Phi is 0 where it is undefined, at the origin and on the Z axis, and so is theta at the
  // origin. Otherwise phi runs from -180 to 180, so (0, -1, 0) gives -90 and not 270.
  const std::vector<std::pair<Mol_Vector, Mol_Vector>> cases = {
      {{0, 0, 0}, {0, 0, 0}},     {{0, 0, 2}, {2, 0, 0}},        {{0, 0, -1}, {1, 180, 0}},
      {{1, 1, 0}, {1.41421f, 90, 45}}, {{-1, 0, 0}, {1, 90, 180}}, {{0, -1, 0}, {1, 90, -90}}};
  std::vector<Mol_Vector> coords;
  for (const auto& c : cases) coords.push_back(c.first);
  Molecule_Type m = Small("C", coords, {{}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}, {4, 3, 2}, {5, 4, 3}});
  const auto refs = m.Atom_Connect;
  Clear_Molecules_Error();
  Cartesian_to_Spherical(m);
  ASSERT_FALSE(Molecules_Error()) << Message();
  EXPECT_EQ(m.Coordinates_Type, "S");
  for (std::size_t i = 0; i < cases.size(); ++i) Expect_Vec(m.Atom_Coords[i], cases[i].second, 1e-4f, "case");
  // Spherical coordinates do not use the references, but a later Z-matrix may. They are kept
  // instead of being cleared.
  EXPECT_EQ(m.Atom_Connect, refs);
}

TEST(CartesianToFractional, PlacesByTheHeldMatrixAndTheCentre) {
  Cell_Type cell;
  Set_Cell_Metrics({10, 10, 10}, {90, 90, 90}, cell, "AB");
  // The atom is 1 along X in a cube of edge 10, which is 0.1 of the cell. With the identity as the
  // matrix it is added to the centre 0.5 and gives 0.6.
  Molecule_Type m = Small("C", {{1, 0, 0}});
  m.In_Crystal = true;
  m.Centre = {0.5f, 0.5f, 0.5f};
  m.Orient_Angles = {30, 40, 50};  // not the matrix held: the matrix counts
  m.Orient_Matrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  m.Orient_Matrix_Set = true;
  Clear_Molecules_Error();
  Cartesian_to_Fractional(m, cell);
  ASSERT_FALSE(Molecules_Error()) << Message();
  Expect_Vec(m.Atom_Coords[0], {0.6f, 0.5f, 0.5f}, 1e-6f, "placed atom");
  EXPECT_EQ(m.Coordinates_Type, "F");
  EXPECT_EQ(m.Orient_Angles, (Mol_Vector{30, 40, 50}));

  // Without a matrix held, the angles give it, and it is kept.
  Molecule_Type n = Small("C", {{1, 0, 0}});
  n.In_Crystal = true;
  n.Angle_Convention = "P";
  n.Orient_Angles = {30, 40, 50};
  // No matrix is held here, so it is made from the angles and stays in the molecule with its flag
  // set. Later conversions of the same record will use that matrix, even if the angles are changed
  // afterwards.
  Cartesian_to_Fractional(n, cell);
  Mol_Matrix e{};
  Set_Euler_Matrix("P", 30, 40, 50, e);
  EXPECT_TRUE(n.Orient_Matrix_Set);
  EXPECT_EQ(n.Orient_Matrix, e);
}

struct Refusal {
  std::string what;
  std::function<void(Molecule_Type&, Molecule_Type*)> convert;
  Molecule_Type molecule;
  std::string message;
};

TEST(DirectConversions, RefuseInTheirOrderAndLeaveTheRecords) {
  Cell_Type cell;
  Set_Cell_Metrics({10, 10, 10}, {90, 90, 90}, cell, "AB");
  // A molecule without atoms. The kind is set again to make the case plain, because the refusal
  // depends on the kind being right while the atoms are missing.
  Molecule_Type empty_c = Small("C", {});
  empty_c.Coordinates_Type = "C";
  Molecule_Type empty_z = empty_c;
  empty_z.Coordinates_Type = "Z";
  const Molecule_Type free_c = Small("C", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  // The cell is not passed on here. None of these molecules is placed, so no refusal in the table
  // comes from a missing cell.
  const auto to_z = [&](Molecule_Type& m, Molecule_Type* o) { Cartesian_to_Zmatrix(m, o); };
  const auto to_f = [&](Molecule_Type& m, Molecule_Type* o) { Cartesian_to_Fractional(m, cell, o); };
  const auto to_s = [&](Molecule_Type& m, Molecule_Type* o) { Cartesian_to_Spherical(m, o); };
  const auto z_to_c = [&](Molecule_Type& m, Molecule_Type* o) { Zmatrix_to_Cartesian(m, o); };
  // The table fixes the order of the checks: kind, then atoms, then their number or the placement,
  // and then the references. A lower-case "c" without atoms is refused for its kind. The last
  // cases have references of their own, so no search takes place: one is zero, one points to atom
  // 8 of 4, and one set lies on a line.
  const std::vector<Refusal> cases = {
      {"Z to C of a Cartesian molecule", z_to_c, free_c, "Error in Zmatrix_to_Cartesian: the input molecule is not a Z-matrix"},
      {"Z to C of lower-case z", z_to_c, Small("z", {{0, 0, 0}}), "Error in Zmatrix_to_Cartesian: the input molecule is not a Z-matrix"},
      {"Z to C without atoms", z_to_c, empty_z, "Error in Zmatrix_to_Cartesian: Not atoms are defined"},
      {"C to F of lower-case c", to_f, Small("c", {{0, 0, 0}}), "Error in Cartesian_to_Fractional: the input molecule is not in Cartesian coordinates"},
      {"C to F without atoms", to_f, empty_c, "Error in Cartesian_to_Fractional: No atoms are defined on molecule variable"},
      {"C to F unplaced", to_f, free_c, "Error in Cartesian_to_Fractional: the input molecule haven't crystal information"},
      {"C to S of a Z-matrix", to_s, Small("Z", {{0, 0, 0}}), "Error in Cartesian_to_Spherical: the input molecule is not in Cartesian coordinates"},
      {"C to S without atoms", to_s, empty_c, "Error in Cartesian_to_Spherical: No atoms are defined"},
      {"C to Z of lower-case c", to_z, Small("c", {}), "Error in Cartesian_to_Zmatrix: the input molecule is not in Cartesian coordinates"},
      {"C to Z without atoms", to_z, empty_c, "Error in Cartesian_to_Zmatrix: Not atoms are defined"},
      {"C to Z of two atoms", to_z, Small("C", {{0, 0, 0}, {1, 0, 0}}), "Error in Cartesian_to_Zmatrix: You need at least three atoms"},
      {"C to Z of a lone atom", to_z, Small("C", {{0, 0, 0}, {1, 0, 0}, {9, 9, 9}}), "Error in Cartesian_to_Zmatrix: the connectivity is wrong"},
      {"C to Z, coincident atoms 1 and 2", to_z, Small("C", {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, {{}, {1, 0, 0}, {1, 2, 0}}),
       "Error in Cartesian_to_Zmatrix: The atoms 1 (A1) and 2 (A2) coincide"},
      {"C to Z, zero reference", to_z,
       Small("C", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}}, {{}, {1, 0, 0}, {1, 2, 0}, {1, 2, 3}, {1, 2, 0}}),
       "Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: A5"},
      {"C to Z, reference outside", to_z,
       Small("C", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{}, {1, 0, 0}, {1, 2, 0}, {1, 2, 8}}),
       "Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: A4"},
      {"C to Z, references on one line", to_z,
       Small("C", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}}, {{}, {1, 0, 0}, {2, 1, 0}, {1, 2, 3}}),
       "Error in Cartesian_to_Zmatrix: the reference atoms of atom 4 (A4) coincide or lie on one line"},
  };
  for (const auto& c : cases) {
    Molecule_Type m = c.molecule;
    Molecule_Type out = free_c;
    Clear_Molecules_Error();
    c.convert(m, &out);
    EXPECT_TRUE(Molecules_Error()) << c.what;
    EXPECT_EQ(Message(), c.message) << c.what;
    EXPECT_EQ(out, Molecule_Type{}) << c.what;
    // A refusal for wrong connectivity can follow a search that has already renumbered the atoms,
    // so the input is not compared there. In the other cases it has to be untouched.
    if (c.message.find("connectivity is wrong") == std::string::npos) {
      EXPECT_EQ(m, c.molecule) << c.what;
    }
  }
}

TEST(CartesianToZmatrix, AConnectivityFoundStaysWhenALaterStepFails) {
  // Placed, atom 1 away from the origin and no cell: refused after the search.
  Molecule_Type m = Small("C", {{1, 0, 0}, {2.5f, 0, 0}, {2.5f, 1.5f, 0}, {2.5f, 1.5f, 1.5f}});
  // A placed molecule whose first atom is not at the origin needs its centre moved, and for that
  // the cell. The cell is missing, so the conversion stops, but the references found before stay
  // in the molecule and need not be searched again.
  m.In_Crystal = true;
  Clear_Molecules_Error();
  Cartesian_to_Zmatrix(m);
  EXPECT_EQ(Message(), "Error in Cartesian_to_Zmatrix: First atom not at the origin => a cell has to be provided");
  EXPECT_TRUE(m.Connectivity_Ok);
  EXPECT_EQ(m.Coordinates_Type, "C");
  EXPECT_EQ(m.Atom_Connect[3], (Mol_Int_Vector{3, 2, 1}));
  // Within 1e-5 squared angstrom of the origin the centre stays.
  for (const auto& [x, fails] : std::vector<std::pair<float, bool>>{{0.003f, false}, {0.004f, true}}) {
    Molecule_Type p = Small("C", {{x, 0, 0}, {1.5f, 0, 0}, {1.5f, 1.5f, 0}}, {{}, {1, 0, 0}, {1, 2, 0}});
    p.In_Crystal = true;
    p.Centre = {0.1f, 0.2f, 0.3f};
    Clear_Molecules_Error();
    Cartesian_to_Zmatrix(p);
    EXPECT_EQ(Molecules_Error(), fails) << x;
    EXPECT_EQ(p.Centre, (Mol_Vector{0.1f, 0.2f, 0.3f}));
  }
  // A stale error after a search reads as a failed search.
  Molecule_Type s = Small("C", {{0, 0, 0}, {1.5f, 0, 0}, {1.5f, 1.5f, 0}});
  Clear_Molecules_Error();
  // The search is judged by the error flag. With an old error still set, the conversion reports a
  // failed search and leaves Connectivity_Ok false, so the state has to be cleared before this
  // call.
  Set_Molecules_Error("an earlier failure");
  Cartesian_to_Zmatrix(s);
  EXPECT_EQ(Message(), "Error in Cartesian_to_Zmatrix: the connectivity is wrong");
  EXPECT_TRUE(s.Connectivity_Ok == false);
}

TEST(CartesianToZmatrix, PlacedMoleculeTakesTheFrameOfItsFirstAtoms) {
  Cell_Type cell;
  Set_Cell_Metrics({6.1f, 7.3f, 8.9f}, {81.5f, 97.2f, 112.8f}, cell, "AB");
  const std::vector<Mol_Vector> atoms = {{0.3f, -0.2f, 0.5f}, {1.7f, 0.1f, 0.4f}, {1.9f, 1.4f, -0.3f}, {3.0f, 1.6f, 0.8f}};
  for (const std::string conv : {"P", "E"}) {
    Molecule_Type m = Small("C", atoms, {{}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}});
    m.In_Crystal = true;
    m.Angle_Convention = conv;
    m.Orient_Angles = {25, 70, -40};
    m.Centre = {0.2f, 0.4f, 0.6f};
    // The fractional positions are worked out from the molecule before its frame changes. They are
    // what the new centre, the new angles and the Z-matrix have to reproduce together.
    Molecule_Type f = m;
    Clear_Molecules_Error();
    Cartesian_to_Fractional(f, cell);
    Molecule_Type z;
    Cartesian_to_Zmatrix(m, &z, &cell);
    ASSERT_FALSE(Molecules_Error()) << Message();
    // The conversion moves the origin to atom 1 and turns the axes to atoms 2 and 3. To keep the
    // crystal as it is, the centre and the matrix of the molecule are replaced with it.
    EXPECT_TRUE(z.Orient_Matrix_Set);
    EXPECT_EQ(z.Angle_Convention, conv);
    // The new angles in the molecule's own convention give the new matrix.
    Mol_Matrix e{};
    // The angles are derived again from the new matrix. They have to belong to the convention of
    // the molecule, otherwise the record would contradict itself and be turned as soon as someone
    // rebuilt the matrix.
    Set_Euler_Matrix(conv, z.Orient_Angles[0], z.Orient_Angles[1], z.Orient_Angles[2], e);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(e[i][j], z.Orient_Matrix[i][j], 2e-5f) << conv;
    // And the Z-matrix in the new frame places the atoms where they were.
    Clear_Molecules_Error();
    Zmatrix_to_Fractional(z, cell);
    ASSERT_FALSE(Molecules_Error()) << Message();
    for (std::size_t i = 0; i < atoms.size(); ++i) Expect_Vec(z.Atom_Coords[i], f.Atom_Coords[i], 1e-5f, conv);
  }
  // Atoms already in the frame: the matrix stays E.
  Molecule_Type framed = Small("C", {{0, 0, 0}, {1.5f, 0, 0}, {0.5f, 1.2f, 0}}, {{}, {1, 0, 0}, {1, 2, 0}});
  framed.In_Crystal = true;
  framed.Orient_Angles = {25, 70, -40};
  Mol_Matrix e{};
  // The convention is the empty word, as in the molecule, which means polar angles.
  Set_Euler_Matrix("", 25, 70, -40, e);
  Clear_Molecules_Error();
  Cartesian_to_Zmatrix(framed);
  ASSERT_FALSE(Molecules_Error()) << Message();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(framed.Orient_Matrix[i][j], e[i][j], 1e-6f);
  // Atoms 1, 2, 3 of a placed molecule on one line give no frame.
  Molecule_Type line = Small("C", {{0, 0, 0}, {1.5f, 0, 0}, {3.0f, 0, 0}}, {{}, {1, 0, 0}, {2, 1, 0}});
  line.In_Crystal = true;
  Clear_Molecules_Error();
  // The cell is given and atom 1 is at the origin, so the line of atoms is the one thing left to
  // refuse. A placed molecule needs the plane of its first three atoms for its new orientation.
  Cartesian_to_Zmatrix(line, nullptr, &cell);
  EXPECT_EQ(Message(), "Error in Cartesian_to_Zmatrix: The atoms 1 (A1), 2 (A2) and 3 (A3) defining the frame lie on one line");
  // Not placed, the same line converts: a linear molecule is a Z-matrix.
  line.In_Crystal = false;
  Clear_Molecules_Error();
  Cartesian_to_Zmatrix(line);
  ASSERT_FALSE(Molecules_Error()) << Message();
  Expect_Vec(line.Atom_Coords[2], {1.5f, 180, 0}, 1e-4f, "linear");
}

// ---------------------------------------------------------------------------
// Chained conversions: the working copy and the intermediate failures
// ---------------------------------------------------------------------------
struct Chain_Case {
  // The name is used to build the expected message and to look up the molecule for a failing
  // second step, so it has to match the text of the library letter by letter.
  std::string routine;  // as the messages name it
  char from;
  std::function<void(Molecule_Type&, Molecule_Type*)> convert;
};

TEST(ChainedConversions, AFailingStepReplacesTheTextAndLeavesTheRecords) {
  Cell_Type cell;
  Set_Cell_Metrics({10, 10, 10}, {90, 90, 90}, cell, "AB");
  const std::vector<Chain_Case> chains = {
      {"Zmatrix_to_Fractional", 'Z', [&](Molecule_Type& m, Molecule_Type* o) { Zmatrix_to_Fractional(m, cell, o); }},
      {"Spherical_to_Fractional", 'S', [&](Molecule_Type& m, Molecule_Type* o) { Spherical_to_Fractional(m, cell, o); }},
      {"Zmatrix_to_Spherical", 'Z', [&](Molecule_Type& m, Molecule_Type* o) { Zmatrix_to_Spherical(m, o); }},
      {"Fractional_to_Spherical", 'F', [&](Molecule_Type& m, Molecule_Type* o) { Fractional_to_Spherical(m, cell, o); }},
      {"Fractional_to_Zmatrix", 'F', [&](Molecule_Type& m, Molecule_Type* o) { Fractional_to_Zmatrix(m, cell, o); }},
      {"Spherical_to_Zmatrix", 'S', [&](Molecule_Type& m, Molecule_Type* o) { Spherical_to_ZMatrix(m, o, &cell); }},
  };
  // A good placed molecule of each kind, and one whose first step fails (an
  // earlier error left set) and, where a second step can fail, one for that.
  const Molecule_Type placed_c = [] {
    // Atom 1 is at the origin and the references are given, so none of the conversions has to
    // search or to move the centre. This lets the plain success run without side effects on the
    // input.
    Molecule_Type m = Small("C", {{0, 0, 0}, {1.5f, 0, 0}, {0.5f, 1.2f, 0}, {0.7f, 1.0f, 1.1f}},
                            {{}, {1, 0, 0}, {1, 2, 0}, {3, 1, 2}});
    m.In_Crystal = true;
    m.Orient_Angles = {10, 20, 30};
    m.Centre = {0.3f, 0.3f, 0.3f};
    return m;
  }();
  const auto in_kind = [&](Molecule_Type m, char kind) { return In_Kind(std::move(m), kind, cell); };
  // Without the placement the first step, to Cartesian, still works. The second one, to
  // fractional, then has no crystal to refer to.
  const auto unplaced = [](Molecule_Type m) {
    m.In_Crystal = false;
    return m;
  };
  // Two atoms can be converted to Cartesian as long as the molecule is placed, and so the first
  // step passes. The Z-matrix then needs three atoms, and the second step fails.
  const auto two_atoms = [&](char kind) {
    Molecule_Type m = Small("C", {{0, 0, 0}, {1.5f, 0, 0}});
    m.In_Crystal = true;
    return in_kind(m, kind);
  };
  std::map<std::string, Molecule_Type> second_fails = {
      {"Zmatrix_to_Fractional", unplaced(in_kind(placed_c, 'Z'))},
      {"Spherical_to_Fractional", unplaced(in_kind(placed_c, 'S'))},
      {"Fractional_to_Zmatrix", two_atoms('F')},
      {"Spherical_to_Zmatrix", two_atoms('S')},
  };
  for (const auto& c : chains) {
    const Molecule_Type good = in_kind(placed_c, c.from);
    // The message of the step that failed is replaced by one that names the chained routine and
    // the step, (I) or (II). The caller does not see the original reason.
    const std::string prefix = "Error in " + c.routine + ": Intermediate procedure fail ";
    // Success with an output: the input unchanged.
    {
      Molecule_Type m = good, out;
      Clear_Molecules_Error();
      c.convert(m, &out);
      EXPECT_FALSE(Molecules_Error()) << c.routine << ": " << Message();
      EXPECT_EQ(m, good) << c.routine;
      EXPECT_EQ(out.N_Atoms, good.N_Atoms);
    }
    // A stale error is a failing first step.
    {
      Molecule_Type m = good, out = good;
      Clear_Molecules_Error();
      // After each step the chain looks at the error flag. An error left from an earlier call is
      // therefore taken for a failure of the first step, although that step did its work. Callers
      // have to clear the state first.
      Set_Molecules_Error("an earlier failure");
      c.convert(m, &out);
      EXPECT_EQ(Message(), prefix + "(I)!") << c.routine;
      EXPECT_EQ(m, good) << c.routine;
      EXPECT_EQ(out, Molecule_Type{}) << c.routine;
    }
    if (const auto it = second_fails.find(c.routine); it != second_fails.end()) {
      Molecule_Type m = it->second, out = good;
      Clear_Molecules_Error();
      c.convert(m, &out);
      EXPECT_EQ(Message(), prefix + "(II)!") << c.routine;
      EXPECT_EQ(m, it->second) << c.routine;
      EXPECT_EQ(out, Molecule_Type{}) << c.routine;
      // In place the first step has already succeeded when the second one fails. The molecule must
      // still be the original and not the Cartesian result in between, so the chain has to work on
      // a copy.
      Molecule_Type in_place = it->second;
      Clear_Molecules_Error();
      c.convert(in_place, nullptr);
      EXPECT_EQ(in_place, it->second) << c.routine << ": a failed step delivered";
    }
  }
  // A Z-matrix step that fails: references outside the molecule.
  Molecule_Type bad = in_kind(placed_c, 'Z');
  // The molecule has four atoms, and the torsion reference 9 is not one of them. The step from the
  // Z-matrix refuses it, and the chain reports step (I).
  bad.Atom_Connect[3] = {3, 1, 9};
  Molecule_Type out;
  Clear_Molecules_Error();
  Zmatrix_to_Spherical(bad, &out);
  EXPECT_EQ(Message(), "Error in Zmatrix_to_Spherical: Intermediate procedure fail (I)!");
  // An unplaced fractional molecule is framed first, which clears the state.
  Molecule_Type f = unplaced(in_kind(placed_c, 'F'));
  Clear_Molecules_Error();
  Set_Molecules_Error("an earlier failure");
  // The same stale error does no harm here. The frame step at the start clears it before the chain
  // looks at the flag, so an unplaced fractional molecule converts where a placed one would be
  // refused.
  Fractional_to_Spherical(f, cell);
  EXPECT_FALSE(Molecules_Error()) << Message();
  EXPECT_EQ(f.Coordinates_Type, "S");
}

TEST(SphericalToZmatrix, APlacedMoleculeAwayFromTheOriginNeedsTheCell) {
  Cell_Type cell;
  Set_Cell_Metrics({6.1f, 7.3f, 8.9f}, {81.5f, 97.2f, 112.8f}, cell, "AB");
  // The first atom is 1 away from the origin or right on it. Only in the first case does the step
  // to the Z-matrix have to move the centre, and only then is the missing cell an error.
  for (const float r1 : {1.0f, 0.0f}) {
    Molecule_Type m = Small("S", {{r1, 90, 0}, {2.0f, 90, 60}, {2.5f, 45, 30}}, {{}, {1, 0, 0}, {1, 2, 0}});
    m.In_Crystal = true;
    m.Orient_Angles = {10, 20, 30};
    m.Centre = {0.1f, 0.2f, 0.3f};
    const Molecule_Type before = m;
    Molecule_Type out;
    Clear_Molecules_Error();
    Spherical_to_ZMatrix(m, &out);
    EXPECT_EQ(Molecules_Error(), r1 != 0.0f) << r1;
    if (r1 != 0.0f) {
      EXPECT_EQ(Message(), "Error in Spherical_to_Zmatrix: Intermediate procedure fail (II)!");
    }
    // An output was given, so the spherical molecule must be as before, both after the failure and
    // after the success.
    EXPECT_EQ(m, before);
    Clear_Molecules_Error();
    Spherical_to_ZMatrix(m, nullptr, &cell);
    ASSERT_FALSE(Molecules_Error()) << Message();
    EXPECT_EQ(m.Coordinates_Type, "Z");
    EXPECT_EQ(m.Molecule_Name, "small");
    EXPECT_EQ(m.Atom_Name, before.Atom_Name);
    // The same atoms, in the crystal, as the spherical molecule put them.
    Molecule_Type s = before;
    Clear_Molecules_Error();
    // Both descriptions are taken to fractional coordinates. The centre and the orientation have
    // changed with the Z-matrix, so the comparison is good only in the crystal and not between the
    // molecules' own frames.
    Spherical_to_Fractional(s, cell);
    Zmatrix_to_Fractional(m, cell);
    ASSERT_FALSE(Molecules_Error()) << Message();
    for (std::size_t i = 0; i < 3; ++i) Expect_Vec(m.Atom_Coords[i], s.Atom_Coords[i], 1e-5f, "atom");
  }
}

TEST(ChainedConversions, RefuseTheWrongKindBeforeTheMissingAtoms) {
  Cell_Type cell;
  Set_Cell_Metrics({10, 10, 10}, {90, 90, 90}, cell, "AB");
  struct Case {
    std::function<void(Molecule_Type&, Molecule_Type*)> convert;
    std::string kind, kind_message, atoms_message;
  };
  // The texts are matched letter by letter. The routine from spherical to Z-matrix names itself
  // "Spherical_to_ZMatrix" in these two messages and "Spherical_to_Zmatrix" in the one for a
  // failed step, so a common prefix would not do.
  const std::vector<Case> cases = {
      {[&](Molecule_Type& m, Molecule_Type* o) { Zmatrix_to_Fractional(m, cell, o); }, "Z",
       "Error in Zmatrix_to_Fractional: the input molecule is not in Zmatrix coordinates",
       "Error in Zmatrix_to_Fractional: No atoms found"},
      {[&](Molecule_Type& m, Molecule_Type* o) { Spherical_to_Fractional(m, cell, o); }, "S",
       "Error in Spherical_to_Fractional: the input molecule is not in Spherical coordinates",
       "Error in Spherical_to_Fractional: No atoms are defined"},
      {[&](Molecule_Type& m, Molecule_Type* o) { Zmatrix_to_Spherical(m, o); }, "Z",
       "Error in Zmatrix_to_Spherical: the input molecule is not in Zmatrix coordinates",
       "Error in Zmatrix_to_Spherical: No atoms are defined"},
      {[&](Molecule_Type& m, Molecule_Type* o) { Fractional_to_Spherical(m, cell, o); }, "F",
       "Error in Fractional_to_Spherical: the input molecule is not in Fractional coordinates",
       "Error in Fractional_to_Spherical: No atoms are defined"},
      {[&](Molecule_Type& m, Molecule_Type* o) { Fractional_to_Zmatrix(m, cell, o); }, "F",
       "Error in Fractional_to_Zmatrix: the input molecule is not in Fractional coordinates",
       "Error in Fractional_to_Zmatrix: No atoms are defined"},
      {[&](Molecule_Type& m, Molecule_Type* o) { Spherical_to_ZMatrix(m, o, &cell); }, "S",
       "Error in Spherical_to_ZMatrix: the input molecule is not in Spherical coordinates",
       "Error in Spherical_to_ZMatrix: No atoms are defined"},
  };
  for (const auto& c : cases) {
    // Turns the capital letter into the small one. The kind is then wrong by its case alone, and
    // as this molecule has no atoms either, its message shows that the kind is looked at first.
    const std::string lower(1, static_cast<char>(c.kind[0] - 'A' + 'a'));
    Molecule_Type wrong = Small(lower, {}), none = Small(c.kind, {}), out = Small("C", {{0, 0, 0}});
    Clear_Molecules_Error();
    c.convert(wrong, &out);
    EXPECT_EQ(Message(), c.kind_message);
    EXPECT_EQ(out, Molecule_Type{});
    Clear_Molecules_Error();
    c.convert(none, nullptr);
    EXPECT_EQ(Message(), c.atoms_message);
  }
}

// ---------------------------------------------------------------------------
// Atom lists
// ---------------------------------------------------------------------------
TEST(MoleculeToAtomList, FillsEachRecordFromItsAtom) {
  Cell_Type cell;
  Set_Cell_Metrics({10, 10, 10}, {90, 90, 90}, cell, "AB");
  Molecule_Type m = Small("F", {{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}});
  // The species carry a charge and one is in lower case. The scattering symbol keeps the text as
  // given, "o2-", while the chemical symbol is reduced to the element in its usual spelling, "O",
  // and "Fe3+" to "Fe".
  m.Atom_Species = {"Fe3+", "o2-"};
  m.Atom_Z = {26, 8};
  m.Atom_Coord_Codes[1] = {1, 2, 3};
  m.Atom_Coord_Refs[1] = {4, 5, 6};
  m.Atom_Biso = {0.7f, 0.8f};
  m.Atom_Biso_Code = {11, 12};
  m.Atom_Biso_Ref = {13, 14};
  m.Atom_Occ = {0.9f, 1.0f};
  m.Atom_Occ_Code = {21, 22};
  m.Atom_Occ_Ref = {23, 24};
  const Molecule_Type before = m;
  Atom_Site_List_Type atoms;
  Clear_Molecules_Error();
  // No kind is asked for, which means fractional. The molecule is fractional already, so its
  // coordinates go over unchanged, and the list can be compared exactly.
  Molecule_to_Atom_List(m, atoms, std::nullopt, &cell);  // fractional by default, no conversion
  ASSERT_FALSE(Molecules_Error()) << Message();
  EXPECT_EQ(m, before);
  ASSERT_EQ(atoms.Atom_Count, 2);
  Atom_Site_Type expected;
  // The expectation starts from an initialised atom and sets the fields that come from the
  // molecule. Comparing whole records also checks that the others keep their initial values.
  Init_Atom(expected);
  expected.Label = "A2";
  expected.Scat_Symbol = "o2-";
  expected.Chem_Symbol = "O";
  expected.Atomic_Z = 8;
  expected.Mult = 1;
  expected.Pos = {0.4f, 0.5f, 0.6f};
  // The names cross over: the molecule's codes become the multipliers of the atom, and the
  // molecule's references become its codes. The same holds for B and for the occupancy.
  expected.Pos_Multiplier = {1, 2, 3};
  expected.Pos_Code = {4, 5, 6};
  expected.Biso = 0.8f;
  expected.Biso_Multiplier = 12;
  expected.Biso_Code = 14;
  expected.Occ = 1.0f;
  expected.Occ_Multiplier = 22;
  expected.Occ_Code = 24;
  EXPECT_EQ(atoms.Atoms[1], expected);
  EXPECT_EQ(atoms.Atoms[0].Chem_Symbol, "Fe");
}

TEST(MoleculeToAtomList, ChoosesTheConversionFromTheKinds) {
  Cell_Type cell;
  Set_Cell_Metrics({10, 10, 10}, {90, 90, 90}, cell, "AB");
  Molecule_Type c = Small("C", {{0, 0, 0}, {1.5f, 0, 0}, {0.5f, 1.2f, 0}});
  Atom_Site_List_Type atoms;
  // A cell needed and not given; the list stays empty.
  for (const char* kind : {"F", " F"}) {
    Clear_Molecules_Error();
    // A wrong count is put in first, to see that a refused call empties the list and does not just
    // leave it.
    atoms.Atom_Count = 5;
    Molecule_to_Atom_List(c, atoms, kind);
    EXPECT_EQ(Message(), "You need the Cell_Type on this routine");
    EXPECT_EQ(atoms.Atom_Count, 0);
    EXPECT_TRUE(atoms.Atoms.empty());
  }
  // Unplaced: the fractional conversion refuses with its own message.
  Clear_Molecules_Error();
  Molecule_to_Atom_List(c, atoms, std::nullopt, &cell);
  EXPECT_EQ(Message(), "Error in Cartesian_to_Fractional: the input molecule haven't crystal information");
  EXPECT_EQ(atoms.Atom_Count, 0);
  // A lower-case or unknown kind, or a molecule of unknown kind: the coordinates as they are.
  Molecule_Type unknown = c;
  unknown.Coordinates_Type = "";
  // The kind asked for is recognised by its capital letter after leading blanks. "  s" and "Q" are
  // not recognised, and a molecule without a kind cannot be converted, so in all three cases the
  // list holds the Cartesian numbers as they stand.
  for (const auto& [m, kind] : std::vector<std::pair<Molecule_Type, std::string>>{{c, "  s"}, {c, "Q"}, {unknown, "Z"}}) {
    Clear_Molecules_Error();
    Molecule_to_Atom_List(m, atoms, kind);
    ASSERT_FALSE(Molecules_Error()) << Message();
    ASSERT_EQ(atoms.Atom_Count, 3);
    EXPECT_EQ(atoms.Atoms[1].Pos, (Atom_Vector{1.5f, 0, 0}));
  }
  // An earlier error left set is no failure of this call: the list is made, with or
  // without a conversion, and the state holds this call's verdict.
  for (const char* kind : {"C", "S"}) {
    // The list routine clears an earlier error itself. The conversions that it calls would take
    // such an error for a failed step, so this has to happen before them.
    Set_Molecules_Error("an earlier failure");
    Molecule_to_Atom_List(c, atoms, kind);
    EXPECT_EQ(atoms.Atom_Count, 3) << kind;
    EXPECT_FALSE(Molecules_Error()) << kind;
  }
  // Z of a Cartesian molecule needs no cell; spherical comes out about the origin.
  Clear_Molecules_Error();
  Molecule_to_Atom_List(c, atoms, "Z");
  ASSERT_FALSE(Molecules_Error()) << Message();
  // The third atom refers to atom 1 for its distance: the root of 0.25 + 1.44 is 1.3. Its distance
  // to atom 2 would be 1.56.
  EXPECT_NEAR(atoms.Atoms[2].Pos[0], 1.3f, 1e-5f);
  Molecule_to_Atom_List(c, atoms, "S");
  EXPECT_NEAR(atoms.Atoms[1].Pos[1], 90.0f, 1e-5f);
  // No atoms: an empty list and no error.
  Molecule_to_Atom_List(Small("C", {}), atoms, "Q");
  EXPECT_FALSE(Molecules_Error());
  EXPECT_EQ(atoms.Atom_Count, 0);
}

Molecular_Crystal_Type Table_Crystal_Of(const Table& t, const Table_Crystal& c) {
  Molecular_Crystal_Type x;
  // Cell and space group are taken with the same number, which counts from 1 in the fixture.
  x.Cell = t.cells[Slot(c.cell)];
  Set_SpaceGroup(t.groups[Slot(c.cell)], x.SpG);
  x.N_Free = static_cast<int32_t>(c.free.size());
  for (std::size_t i = 0; i < c.free.size(); ++i) {
    Atom_Site_Type a;
    Init_Atom(a);
    a.Label = c.free_labels[i];
    a.Chem_Symbol = c.free[i].first;
    a.Scat_Symbol = c.free[i].first;
    a.Pos = c.free[i].second;
    // Occupancy and multiplicity of the free atoms are set to 1 so that each of them counts once
    // in the formula and the weight.
    a.Occ = 1.0f;
    a.Mult = 1;
    x.Free_Atoms.push_back(a);
  }
  // The first placement in the same cell is used, and the expected sites of the fixture belong to
  // that one. Such a placement has to exist, since the result of the search is not checked.
  const Table_Placement& p =
      *std::find_if(t.placements.begin(), t.placements.end(), [&](const auto& q) { return q.cell == c.cell; });
  x.Mol.push_back(Placed(Cartesian_Of(t.Molecule(c.molecule)), p));
  x.N_Mol = 1;
  return x;
}

Mol_Vector Reduced(const Mol_Vector& v) {
  Mol_Vector r{};
  // Takes a coordinate into the range from 0 up to 1 by subtracting the floor, which also works
  // for negative values: -0.2 becomes 0.8.
  for (std::size_t k = 0; k < 3; ++k) r[k] = v[k] - std::floor(v[k]);
  return r;
}

TEST(MolecularCrystalToAtomList, ExpandsLikeCctbx) {
  const Table& t = The_Table();
  for (const auto& c : t.crystals) {
    const Molecular_Crystal_Type x = Table_Crystal_Of(t, c);
    Atom_Site_List_Type atoms;
    Clear_Molecules_Error();
    Molecular_Crystal_to_Atom_List(x, atoms);
    ASSERT_FALSE(Molecules_Error()) << Message();
    // The two free atoms come first and the five atoms of the molecule after them. The next two
    // checks rely on this order.
    ASSERT_EQ(atoms.Atom_Count, 2 + 5);
    EXPECT_EQ(atoms.Atoms[0], x.Free_Atoms[0]);
    EXPECT_EQ(atoms.Atoms[2].Label, "O1");
    Atom_Site_List_Type cell_atoms;
    Expand_Atom_List_To_Cell(x.SpG, atoms, cell_atoms, true);
    // The number of sites is compared before the positions. Together with the search below, which
    // finds each expected site in the list, it leaves no room for extra ones.
    ASSERT_EQ(cell_atoms.Atom_Count, static_cast<int32_t>(c.p1.size())) << t.groups[Slot(c.cell)];
    // Every site of cctbx's expansion is one of the list, modulo the lattice.
    for (const auto& site : c.p1) {
      const auto near = [&](const Atom_Site_Type& a) {
        const Mol_Vector r = Reduced(a.Pos);
        for (std::size_t k = 0; k < 3; ++k) {
          const float d = std::fabs(r[k] - site[k]);
          // The distance is taken around the cell: 0.99999 and 0.00001 differ by 0.99998, but they
          // are 0.00002 apart across the border. Without this, rounding at the edge of the cell
          // would look like a missing atom.
          if (std::min(d, 1.0f - d) > 1e-4f) return false;
        }
        return true;
      };
      EXPECT_TRUE(std::any_of(cell_atoms.Atoms.begin(), cell_atoms.Atoms.end(), near))
          << t.groups[Slot(c.cell)] << " site " << site[0] << " " << site[1] << " " << site[2];
    }
  }
}

TEST(MolecularCrystalToAtomList, ReservesTheRecordsOfUnplacedMoleculesAndStopsAtAFailure) {
  Cell_Type cell;
  Set_Cell_Metrics({10, 10, 10}, {90, 90, 90}, cell, "AB");
  Molecular_Crystal_Type x;
  Reset_Molecular_Crystal(x, 2, 2);
  x.Cell = cell;
  x.Free_Atoms[0].Label = "Na1";
  x.Free_Atoms[1].Label = "Cl1";
  x.Mol[0] = Small("C", {{0, 0, 0}, {1.5f, 0, 0}, {0.5f, 1.2f, 0}});
  x.Mol[0].In_Crystal = true;
  x.Mol[0].Centre = {0.5f, 0.5f, 0.5f};
  // The second molecule is fractional but not placed. The list keeps room for its four atoms, and
  // their records stay as they were initialised. The total is 2 + 3 + 4 = 9, so a count alone does
  // not tell that all the records are filled.
  x.Mol[1] = Small("F", {{0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.1f}});
  Atom_Site_List_Type atoms;
  Clear_Molecules_Error();
  Molecular_Crystal_to_Atom_List(x, atoms);
  ASSERT_FALSE(Molecules_Error()) << Message();
  ASSERT_EQ(atoms.Atom_Count, 9);
  EXPECT_EQ(atoms.Atoms[1].Label, "Cl1");
  EXPECT_EQ(atoms.Atoms[2].Label, "A1");
  // Atom 2 of the placed molecule is 1.5 along X in a cell of 10, and the centre is 0.5, which
  // gives 0.65.
  EXPECT_NEAR(atoms.Atoms[3].Pos[0], 0.65f, 1e-6f);
  Atom_Site_Type blank;
  Init_Atom(blank);
  for (std::size_t i = 5; i < 9; ++i) EXPECT_EQ(atoms.Atoms[i], blank) << i;

  // An earlier error is no failure of this call: the list is filled all the same.
  Set_Molecules_Error("an earlier failure");
  Molecular_Crystal_to_Atom_List(x, atoms);
  EXPECT_FALSE(Molecules_Error());
  ASSERT_EQ(atoms.Atom_Count, 9);
  EXPECT_EQ(atoms.Atoms[1].Label, "Cl1");
  EXPECT_EQ(atoms.Atoms[2].Label, "A1");

  // Counts beyond the lists are refused; nothing at all gives an empty list.
  x.N_Free = 3;
  Clear_Molecules_Error();
  Molecular_Crystal_to_Atom_List(x, atoms);
  EXPECT_EQ(Message(), "Error in Molecular_Crystal_to_Atom_List: the crystal holds 2 free atoms and 2 molecules, not 3 and 2");
  EXPECT_EQ(atoms.Atom_Count, 0);
  // A molecule that counts atoms it does not hold claims no records.
  x.N_Free = 2;
  // The same rule holds one level down. Each molecule's count is checked against its arrays before
  // the total is formed, so a false count of two thousand million does not lead to an allocation.
  x.Mol[1].N_Atoms = 2000000000;
  Clear_Molecules_Error();
  Molecular_Crystal_to_Atom_List(x, atoms);
  EXPECT_EQ(Message(),
            "Error in Molecular_Crystal_to_Atom_List: the per-atom arrays of molecule 2 do not hold 2000000000 atoms");
  EXPECT_EQ(atoms.Atom_Count, 0);
  Clear_Molecules_Error();
  Molecular_Crystal_to_Atom_List(Molecular_Crystal_Type{}, atoms);
  EXPECT_FALSE(Molecules_Error());
  EXPECT_EQ(atoms.Atom_Count, 0);
}

// ---------------------------------------------------------------------------
// Chemical formula
// ---------------------------------------------------------------------------
TEST(GetChemicalFormula, AgreesWithPeriodictableMasses) {
  const Table& t = The_Table();
  for (const auto& r : t.molecules) {
    // Both results start with values that cannot be right, so a call that wrote nothing would be
    // noticed.
    std::string formula = "stale";
    float weight = -1;
    Get_Chemical_Formula(Cartesian_Of(r), formula, &weight);
    EXPECT_EQ(formula, r.formula);
    // The tolerance grows with the weight, two parts in ten thousand, because tables of atomic
    // masses differ in their last digits and such differences add up with the number of atoms.
    EXPECT_NEAR(weight, r.weight, 2e-4f * r.weight) << r.name;
    // The formula needs the element data, which are shared between routines. They have to be
    // released again at the end of the call.
    EXPECT_TRUE(Element_Table.empty());
  }
  for (const auto& c : t.crystals) {
    const Molecular_Crystal_Type x = Table_Crystal_Of(t, c);
    std::string formula;
    float weight = 0;
    Get_Chemical_Formula(x, formula, &weight);
    EXPECT_EQ(formula, c.formula);
    EXPECT_NEAR(weight, c.weight, 2e-4f * c.weight);
    // The crystal's atom list counts the same atoms.
    Atom_Site_List_Type atoms;
    Clear_Molecules_Error();
    Molecular_Crystal_to_Atom_List(x, atoms);
    Get_Chemical_Formula(atoms, formula, &weight);
    EXPECT_EQ(formula, c.formula);
  }
}

TEST(GetChemicalFormula, SymbolsByFormAndEdgeCases) {
  std::string formula;
  float weight = -1;
  Atom_Site_List_Type none;
  Get_Chemical_Formula(none, formula, &weight);
  EXPECT_EQ(formula, "");
  // Nothing to count gives an empty text and a weight of exactly 0, in place of the -1 from above.
  // It is not an error.
  EXPECT_EQ(weight, 0.0f);

  Molecule_Type m = Small("C", {{}, {}, {}, {}, {}, {}});
  // "O2-" counts as O, "fe" as Fe, " H" and "H1" as H, and "D" as an element of its own. "DU"
  // counts as nothing. That makes H2, O1, Fe1 and D1.
  m.Atom_Species = {"O2-", "fe", " H", "D", "H1", "DU"};
  Get_Chemical_Formula(m, formula, &weight);
  EXPECT_EQ(formula, "H2O1Fe1D1");  // deuterium last, the dummy atom not counted
  // The last argument limits the length of the formula. The text is cut after five characters even
  // inside a symbol, so "H2O1Fe1D1" becomes "H2O1F".
  Get_Chemical_Formula(m, formula, nullptr, 5);
  EXPECT_EQ(formula, "H2O1F");

  // In a crystal the molecule's species counts by its first two characters:
  // "O2" and " H" are no element, "H1" is none either.
  Molecular_Crystal_Type x;
  x.N_Mol = 1;
  x.Mol = {m};
  // The same molecule gives another formula by way of the crystal. Of its six species just "fe"
  // and "D" are elements when two characters are taken as they stand.
  Get_Chemical_Formula(x, formula, &weight);
  EXPECT_EQ(formula, "Fe1D1");

  Molecule_Type dummies = Small("C", {{}, {}});
  // Neither symbol is an element, so the result is the same as for an empty list, although the
  // molecule has two atoms.
  dummies.Atom_Species = {"DU", "XX"};
  Get_Chemical_Formula(dummies, formula, &weight);
  EXPECT_EQ(formula, "");
  EXPECT_EQ(weight, 0.0f);

  Atom_Site_List_Type water;
  Allocate_Atom_List(3, water);
  water.Atoms[0].Chem_Symbol = "O";
  // A trailing blank and a lower-case letter both still count as hydrogen. Two of them with one
  // oxygen weigh 2 * 1.008 + 15.999 = 18.015.
  water.Atoms[1].Chem_Symbol = "H ";
  water.Atoms[2].Chem_Symbol = "h";
  Get_Chemical_Formula(water, formula, &weight);
  EXPECT_EQ(formula, "H2O1");
  EXPECT_NEAR(weight, 18.015f, 2e-3f);
  // A count that says more than the list holds counts what is there.
  water.Atom_Count = 9;
  Get_Chemical_Formula(water, formula, &weight);
  EXPECT_EQ(formula, "H2O1");
}

}  // namespace conversions

// ===========================================================================
// Free atoms, the report and the reset of a molecular crystal
// ===========================================================================
namespace crystal {

std::string Message() { return Trim_Text(Molecules_Error_Text()); }

/// A temporary file of the given text, removed with the object.
struct Temp_File {
  // The path is made from the tag and the process number, so two living objects with the same tag
  // would share one file. Input and output use different tags, and each helper lets its file go
  // before the next one is made.
  std::filesystem::path path;
  explicit Temp_File(const std::string& text, const std::string& tag = "in") {
    path = std::filesystem::temp_directory_path() /
           ("orvl_molecular_crystal_" + tag + "_" + std::to_string(::getpid()) + ".txt");
    // The stream is a temporary and is closed at the end of the statement. The text is then
    // complete in the file before a unit is opened on it.
    std::ofstream(path) << text;
  }
  ~Temp_File() { std::filesystem::remove(path); }
};

struct Read_Result {
  std::vector<Atom_Site_Type> atoms;
  // The start value is one that no block can give, so it shows whether the reader has set the
  // number.
  int32_t n = -7;
  std::string next;  // the line after the last one read
};

Read_Result Read_Block(const std::string& text, std::size_t records = 4) {
  Temp_File file(text);
  Read_Result r;
  // The reader fills an array that the caller provides and does not enlarge it. Its size is
  // therefore the largest number of atoms a block may announce.
  r.atoms.resize(records);
  for (auto& a : r.atoms) Init_Atom(a);
  const int unit = Find_Free_Unit_Number();
  EXPECT_EQ(Open_Unit(unit, file.path.string(), Unit_Status::Old, Unit_Action::Read), Iostat_OK);
  Read_Free_Atom_Block(unit, r.atoms, r.n);
  // Reading one more record shows where the reader has stopped. At the end of the file a marker
  // text takes its place.
  if (Read_Record(unit, r.next) != Iostat_OK) r.next = "<end>";
  Close_Unit(unit);
  return r;
}

TEST(ReadFreeAtomBlock, ReadsAtomsWithTheirDefaultsAndCodes) {
  // The reader clears an earlier error on entry, so it needs no clearing by the caller. The
  // assertion after the call would fail otherwise.
  Set_Molecules_Error("an earlier failure");
  const Read_Result r = Read_Block(
      "title\n  atoms 3  ! free atoms\n"
      "Na1 Na 0.1 0.2 0.3 1.5 0.5\n"
      "Chlorine1 Clx 0.4 0.5 0.6 2.0 0.75 vary\n"
      "! a comment before the codes\n"
      "1 2 3 4 5\n"
      "O1 O 0.7 0.8\n"
      "after\n");
  ASSERT_FALSE(Molecules_Error()) << Message();
  EXPECT_EQ(r.n, 3);
  EXPECT_EQ(r.atoms[0].Label, "Na1");
  EXPECT_EQ(r.atoms[0].Chem_Symbol, "Na");
  EXPECT_EQ(r.atoms[0].Pos, (Atom_Vector{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(r.atoms[0].Biso, 1.5f);
  EXPECT_EQ(r.atoms[0].Occ, 0.5f);
  EXPECT_EQ(r.atoms[0].Pos_Multiplier, (Atom_Vector{}));
  // Labels are cut to six characters and chemical symbols to two, so "Chlorine1" becomes "Chlori"
  // and "Clx" becomes "Cl".
  EXPECT_EQ(r.atoms[1].Label, "Chlori");
  EXPECT_EQ(r.atoms[1].Chem_Symbol, "Cl");
  EXPECT_EQ(r.atoms[1].Occ, 0.75f);
  // The word "vary" announces a line of five codes: three for the position, one for B and one for
  // the occupancy. The comment before that line is passed over.
  EXPECT_EQ(r.atoms[1].Pos_Multiplier, (Atom_Vector{1, 2, 3}));
  EXPECT_EQ(r.atoms[1].Biso_Multiplier, 4.0f);
  EXPECT_EQ(r.atoms[1].Occ_Multiplier, 5.0f);
  // Two numbers are no position.
  EXPECT_EQ(r.atoms[2].Pos, (Atom_Vector{}));
  EXPECT_EQ(r.atoms[2].Biso, 0.0f);
  // With fewer than three numbers the atom keeps its label and symbol, while the position and B
  // stay at 0 and the occupancy becomes 1.
  EXPECT_EQ(r.atoms[2].Occ, 1.0f);
  EXPECT_EQ(r.next, "after");
  // The fourth record lies beyond the announced three and must be as initialised. The inner call
  // reads an empty file to get such a record. It sets an error on the way, which is why the error
  // check stands further up.
  EXPECT_EQ(r.atoms[3], Read_Block("").atoms[3]);  // untouched

  const Read_Result zero = Read_Block("ATOM 0\nNa1 Na 0 0 0\n");
  EXPECT_FALSE(Molecules_Error());
  EXPECT_EQ(zero.n, 0);
  // A count of zero is valid. The reader stops after the keyword line and does not touch the atom
  // that follows.
  EXPECT_EQ(zero.next, "Na1 Na 0 0 0");
}

TEST(ReadFreeAtomBlock, RefusesWhatItCannotRead) {
  // Most entries stop at one part of the block: no keyword, no single number after it, too few
  // atom lines, missing or short codes. Two numbers after the keyword are no count either. The
  // last one announces five atoms for an array of four and is refused for its size, before the
  // missing lines are noticed.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"title\n", "Atoms Information not found in file!"},
      {"ATOM 2 3\n", "Number of Free atoms not found in file!"},
      {"ATOM\n", "Number of Free atoms not found in file!"},
      {"ATOM 2\nNa1 Na 0 0 0\n", "Free atoms Information was incomplete"},
      {"ATOM 1\nNa1 Na 0 0 0 VARY\n! only comments\n", "Error reading the refinement codes of free atoms"},
      {"ATOM 1\nNa1 Na 0 0 0 VARY\n1 2 3 4\n", "Error reading the refinement codes of free atoms"},
      {"ATOM 5\nNa1 Na 0 0 0\n", "The free atoms array holds 4 records, fewer than the 5 atoms of the block"},
  };
  for (const auto& [text, message] : cases) {
    const Read_Result r = Read_Block(text);
    EXPECT_TRUE(Molecules_Error()) << text;
    EXPECT_EQ(Message(), message) << text;
  }
  // The two code messages differ by their trailing blank.
  Read_Block("ATOM 1\nNa1 Na 0 0 0 VARY\n");
  EXPECT_EQ(Molecules_Error_Text().substr(0, 50), "Error reading the refinement codes of free atoms  ");
  Read_Block("ATOM 1\nNa1 Na 0 0 0 VARY\n1 2\n");
  EXPECT_EQ(Molecules_Error_Text().substr(0, 51), "Error reading the refinement codes of free atoms   ");
  EXPECT_EQ(Trim_Text(Molecules_Error_Text()).size(), 48u);
}

std::vector<std::string> Output_Of(const std::function<void(int)>& write) {
  // An empty file is created just to get the path and its removal at the end. The unit then opens
  // the same path and replaces the contents.
  Temp_File file("", "out");
  const int unit = Find_Free_Unit_Number();
  EXPECT_EQ(Open_Unit(unit, file.path.string(), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  // The caller's function gets the open unit and writes to it. Opening, closing and reading back
  // are the same for all the listings.
  write(unit);
  Close_Unit(unit);
  std::vector<std::string> lines;
  EXPECT_TRUE(Read_Text_File(file.path.string(), lines));
  return lines;
}

TEST(ListFreeAtoms, WritesTheTableUpToTheAtomsHeld) {
  std::vector<Atom_Site_Type> atoms(2);
  for (auto& a : atoms) Init_Atom(a);
  atoms[0].Label = "Na1";
  atoms[0].Chem_Symbol = "Na";
  atoms[0].Pos = {0.1f, 0.2f, 0.3f};
  atoms[0].Occ = 1.0f;
  atoms[0].Biso = 0.5f;
  atoms[1].Label = "AVeryLongLabel12";
  atoms[1].Chem_Symbol = "O";
  // Five atoms are asked for and two are held. The number printed is 2, and the table stops there
  // instead of reading past the end.
  const auto lines = Output_Of([&](int unit) { List_Free_Atoms(atoms, 5, unit); });
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], " ");
  EXPECT_EQ(lines[1], " => Number of Free Atoms:    2");
  EXPECT_EQ(lines[3], "     Atom      Chem        x/a        y/b        z/c       Occ     Biso");
  EXPECT_EQ(lines[4], "    " + std::string(68, '='));
  EXPECT_EQ(lines[5], "    Na1        Na        0.1000     0.2000     0.3000     1.0000     0.5000");
  // The symbol is written over the columns where the label would go on. The label covers eleven
  // columns as "AVeryLongLa", the symbol "O " replaces the next two letters "be", and "l12"
  // remains behind it.
  EXPECT_EQ(lines[6].substr(0, 20), "    AVeryLongLaO l12");  // the tail of a long label shows through
  // With no atoms the five lines of the heading are still written, so the table adds one line for
  // each atom.
  EXPECT_EQ(Output_Of([&](int unit) { List_Free_Atoms(atoms, 0, unit); }).size(), 5u);
}

TEST(ReportMolecularCrystal, ListsCellGroupFreeAtomsAndMolecules) {
  Molecular_Crystal_Type x;
  Set_Cell_Metrics({10, 10, 10}, {90, 90, 90}, x.Cell, "AB");
  Set_SpaceGroup("P -1", x.SpG);
  // The report of a crystal without contents gives the number of lines for the cell and the space
  // group. The full report below is measured against it.
  const auto bare = Output_Of([&](int unit) { Report_Molecular_Crystal(x, unit); });
  ASSERT_GE(bare.size(), 6u);
  EXPECT_EQ(bare[2], "      Molecular Crystal Information  ");
  EXPECT_EQ(bare[3], "      ----------------------------- ");
  EXPECT_EQ(std::count_if(bare.begin(), bare.end(), [](const auto& l) { return l.find("MOLECULE") != l.npos; }), 0);

  Reset_Molecular_Crystal(x, 1, 2);
  // The same cell and group are set again after the reset, so that the two reports can differ only
  // by the free atoms and the molecules.
  Set_Cell_Metrics({10, 10, 10}, {90, 90, 90}, x.Cell, "AB");
  Set_SpaceGroup("P -1", x.SpG);
  x.Free_Atoms[0].Label = "Na1";
  x.Mol[0].Molecule_Name = "first";
  x.Mol[1].Molecule_Name = "second";
  x.N_Mol = 5;   // more than the crystal holds: only those it has are listed
  x.N_Free = 3;
  const auto full = Output_Of([&](int unit) { Report_Molecular_Crystal(x, unit); });
  // The free atoms take six lines, five of heading and one atom, with two more around them. Each
  // of the two empty molecules takes the eleven lines of its own listing and two more. The counts
  // of 5 and 3 set above have no effect on this.
  EXPECT_EQ(full.size(), bare.size() + 2 + 6 + 2 * (2 + 11));
  EXPECT_EQ(std::count(full.begin(), full.end(), " => Number of Free Atoms:    1"), 1);
  EXPECT_EQ(std::count(full.begin(), full.end(), " =>  MOLECULE of name :  second"), 1);
}

TEST(ResetMolecularCrystal, CreatesFreeAtomsAndEmptyMolecules) {
  Molecular_Crystal_Type x;
  // The crystal has contents before the reset, so the test shows that they are dropped and not
  // just that a new crystal is empty.
  x.N_Free = 4;
  x.Free_Atoms.resize(4);
  Reset_Molecular_Crystal(x);
  EXPECT_EQ(x.N_Free, 0);
  EXPECT_EQ(x.N_Mol, 0);
  EXPECT_TRUE(x.Free_Atoms.empty());
  EXPECT_TRUE(x.Mol.empty());
  Reset_Molecular_Crystal(x, 2, 3);
  EXPECT_EQ(x.N_Free, 2);
  EXPECT_EQ(x.N_Mol, 3);
  Atom_Site_Type blank;
  Init_Atom(blank);
  // The free atoms are initialised records, ready to be filled field by field, and the molecules
  // are empty ones without arrays. The size of each molecule has to be set before its atoms are
  // written.
  EXPECT_EQ(x.Free_Atoms, (std::vector<Atom_Site_Type>{blank, blank}));
  EXPECT_EQ(x.Mol[2], Molecule_Type{});
  // A negative number acts as zero, as it does for the atoms of a molecule.
  Reset_Molecular_Crystal(x, -1, 0);
  EXPECT_TRUE(x.Free_Atoms.empty());
  EXPECT_TRUE(x.Mol.empty());
}

}  // namespace crystal

}  // namespace
}  // namespace orvl
