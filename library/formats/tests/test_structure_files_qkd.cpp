// Tests of the QKD readers: keyword lines, phases, job information, whole files and molecules.
#include "structure_files_test_support.hpp"

namespace orvl {
namespace {

using namespace formats_test;
using namespace std::string_literals;

// ============================================================================
// QKD keyword lines
// ============================================================================
TEST(ReadQKDAtomLine, LabelSpeciesAndCharge) {
  // One record serves the calls of this test in turn, so each check also shows what a later line
  // overwrites. The fields after the species are read by position: x, y, z, B, occupancy, then a
  // ninth field for the charge.
  Atom_Site_Type a;
  Read_QKD_Atom_Line("ATOM Fe1 Fe3+ 0.1 0.2 0.3", a);
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_EQ(a.Label, "Fe1");
  EXPECT_EQ(a.Chem_Symbol, "Fe");
  EXPECT_EQ(a.Scat_Symbol, "Fe3+");
  EXPECT_FLOAT_EQ(a.Pos[2], 0.3f);
  // A line that stops after the coordinates leaves B and occupancy at zero, not at one.
  // Read_QKD_Phase later turns the zero occupancy into one worked out from the site.
  EXPECT_EQ(a.Biso, 0.0f);
  EXPECT_EQ(a.Occ, 0.0f);
  EXPECT_FLOAT_EQ(a.Charge, 3.0f);

  Read_QKD_Atom_Line("atom O1 O2- 0 0 0 0.5 1.0", a);
  EXPECT_EQ(a.Chem_Symbol, "O");
  EXPECT_FLOAT_EQ(a.Charge, -2.0f);
  // A charge in the ninth field wins over the one in the species: O2- alone gives -2, and here
  // -1.5 replaces it.
  Read_QKD_Atom_Line("Atom O1 O2- 0 0 0 0.5 1.0 0.0 -1.5", a);
  EXPECT_FLOAT_EQ(a.Charge, -1.5f);
  // A written charge of 0 counts as not given, so the species decides again and the result is -2.
  // A neutral atom therefore can't be asked for with 0 beside a charged species.
  Read_QKD_Atom_Line("Atom O1 O2- 0 0 0 0.5 1.0 0.0 0", a);
  EXPECT_FLOAT_EQ(a.Charge, -2.0f);
  EXPECT_FLOAT_EQ(a.Biso, 0.5f);
  EXPECT_FLOAT_EQ(a.Occ, 1.0f);

  // Labels keep their first five characters, so Oxygen12 becomes Oxyge. Two long labels that agree
  // in those five can no longer be told apart.
  Read_QKD_Atom_Line("ATOM Oxygen12 O 0 0 0", a);
  EXPECT_EQ(a.Label, "Oxyge");
}

TEST(ReadQKDAtomLine, ChargesWrittenInTheSpecies) {
  // The digit may stand on either side of the sign: Fe+3 and S6+ both read. A sign without a digit
  // gives no charge, so K+ is 0 while K+1 is 1.
  const std::vector<std::pair<std::string, float>> cases = {
      {"K+1", 1}, {"K+", 0}, {"Fe+3", 3}, {"O2-", -2}, {"S6+", 6}, {"Cl1-", -1}, {"Na", 0}, {"FE", 0}};
  for (const auto& [species, charge] : cases) {
    Atom_Site_Type a;
    Read_QKD_Atom_Line("ATOM X " + species + " 0 0 0", a);
    EXPECT_FLOAT_EQ(a.Charge, charge) << species;
  }
  Atom_Site_Type a;
  // The second letter of an element in capitals is lowered, so that FE is stored as Fe.
  Read_QKD_Atom_Line("ATOM X FE 0 0 0", a);
  EXPECT_EQ(a.Chem_Symbol, "Fe");
}

TEST(ReadQKDAtomLine, StandardDeviationsAndInfo) {
  Atom_Site_Type a;
  // A deviation in parentheses counts in units of the last digit written: 0.25(3) gives 0.03 and
  // 0.75(12) gives 0.12. A value without parentheses gets a deviation of zero.
  Read_QKD_Atom_Line("ATOM C1 C 0.25(3) 0.5 0.75(12) 1.1 # a note 1 2 3", a);
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_FLOAT_EQ(a.Pos_Sigma[0], 0.03f);
  EXPECT_FLOAT_EQ(a.Pos_Sigma[1], 0.0f);
  EXPECT_FLOAT_EQ(a.Pos_Sigma[2], 0.12f);
  EXPECT_FLOAT_EQ(a.Biso, 1.1f);
  EXPECT_EQ(a.Occ, 0.0f);  // the comment's numbers are not read
  // The text after the "#" is kept as the note of the atom, without the blank that follows the
  // sign.
  EXPECT_EQ(a.Info, "a note 1 2 3");
}

TEST(ReadQKDAtomLine, Failures) {
  Atom_Site_Type a;
  // The errors aren't cleared between these calls: each failure puts its own message in place of
  // the one before. The text tells how far the line was read, too few coordinates being reported
  // differently from none at all.
  Read_QKD_Atom_Line("ATOM C1 C 0.1 0.2", a);
  EXPECT_EQ(Message(), "Error reading Coordinates of atom:C1");
  Read_QKD_Atom_Line("ATOM C1 C", a);
  EXPECT_EQ(Message(), "Error reading parameters of atom:C1");
  Read_QKD_Atom_Line("ATO C1 C 0 0 0", a);
  EXPECT_EQ(Message(), " Error reading the ATOM keyword");
  Read_QKD_Atom_Line("", a);
  EXPECT_TRUE(Formats_Error());
}

TEST(ReadQKDAnisoLine, SixValuesOrAnError) {
  Atom_Site_Type a;
  // The atom line has to be read first, because the message of a failing tensor line takes its
  // label from this record.
  Read_QKD_Atom_Line("ATOM C1 C 0 0 0", a);
  // The caller passes the kind of tensor as the last argument, and the six values are stored as
  // written. Turning U into beta needs the cell and happens only when a whole phase is read.
  Read_QKD_Aniso_Line("U_ij 0.01 0.02 0.03(1) 0 0 0.001", a, "u_ij");
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_EQ(a.Thermal_Kind, "aniso");
  EXPECT_EQ(a.Aniso_Kind, "u_ij");
  EXPECT_FLOAT_EQ(a.Aniso[2], 0.03f);
  EXPECT_FLOAT_EQ(a.Aniso_Sigma[2], 0.01f);
  Read_QKD_Aniso_Line("BETA 1 2 3 4 5", a, "beta");
  // Sixty characters end just after the C of the label, so the comparison covers the fixed wording
  // and the start of the atom's name.
  EXPECT_EQ(Formats_Error_Text().substr(0, 60), "  Error reading the anisotropic thermal parameters of atom:C");
}

TEST(ReadQKDKeywords, CellVariants) {
  Cell_Parameters c{};
  // Keywords are matched in any letter case. This reader takes a single line and knows no line
  // number, which is why its messages are shorter than those of Read_QKD_Cell below.
  Read_QKD_Cell_Line("cell 1 2 3 90 91 92", c);
  ASSERT_FALSE(Formats_Error());
  EXPECT_FLOAT_EQ(c[4], 91.0f);
  Read_QKD_Cell_Line("CELL 1 2 3 90 91", c);
  EXPECT_EQ(Message(), " Error reading the Cell Parameters");
  Read_QKD_Cell_Line("SPGR 1 2 3 90 91 92", c);
  EXPECT_EQ(Message(), " Error reading the CELL keyword");

  // Read_QKD_Cell searches a range of lines, counted from 1 with both ends included, and can
  // therefore say where the faulty line is.
  const Lines five = {"Title", "Cell 1 2 3 90 90"};
  Read_QKD_Cell(five, 1, 2, c);
  EXPECT_EQ(Message(), " Bad Cell Parameters...: a CELL line gives six numbers, a b c alpha beta gamma, at line 2");
  // A seventh number is refused just as a missing sixth is; it isn't dropped in silence.
  const Lines seven = {"Cell 1 2 3 90 90 90 90"};
  Read_QKD_Cell(seven, 1, 1, c);
  EXPECT_EQ(Message(), " Bad Cell Parameters...: a CELL line gives six numbers, a b c alpha beta gamma, at line 1");

  // The word "cell" in the comment line must not be taken for the keyword, while blanks before the
  // real keyword are allowed. The deviations follow the decimals written: 5.4321(3) gives 0.0003
  // and 120.0(1) gives 0.1.
  const Lines sigmas = {"! cell is here", "  CELL 5.4321(3) 5.4321(3) 7.1 90 90 120.0(1)"};
  Cell_Type cell;
  Read_QKD_Cell_With_Sigmas(sigmas, 1, 2, cell);
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_FLOAT_EQ(cell.Cell_Len[0], 5.4321f);
  EXPECT_FLOAT_EQ(cell.Cell_Len_Sig[0], 0.0003f);
  EXPECT_FLOAT_EQ(cell.Cell_Ang_Sig[2], 0.1f);
  // The reader also fills the derived quantities of the cell, such as its volume, so a caller
  // needn't compute them after reading.
  EXPECT_GT(cell.Dir_Vol, 0.0f);

  // A refused line leaves the caller's cell as it was: the edge is still 3 after the five numbers
  // fail.
  Cell_Type untouched = Cell_Of(3, 3, 3);
  Read_QKD_Cell_With_Sigmas(five, 1, 2, untouched);
  EXPECT_TRUE(Formats_Error());
  EXPECT_FLOAT_EQ(untouched.Cell_Len[0], 3.0f);
}

TEST(ReadQKDKeywords, WavelengthAndRange) {
  // The values of -1 are ones no reading here returns, so an output that a reader left alone would
  // show.
  float l1 = 0, l2 = 0, ratio = -1, low = -1, high = -1;
  Read_QKD_Wavelength(Lines{"WAVE 1.5405 1.5443"}, 1, 1, l1, l2, ratio);
  // Two wavelengths without a third number take the ratio 0.5.
  EXPECT_FLOAT_EQ(ratio, 0.5f);
  EXPECT_FLOAT_EQ(l2, 1.5443f);
  // Without a WAVE line the outputs are overwritten with defaults, both wavelengths 1.54056 and
  // the ratio 0, and the values of the previous call don't survive.
  Read_QKD_Wavelength(Lines{"Cell 1 1 1 90 90 90"}, 1, 1, l1, l2, ratio);
  EXPECT_FLOAT_EQ(l1, 1.54056f);
  EXPECT_FLOAT_EQ(l2, 1.54056f);
  EXPECT_FLOAT_EQ(ratio, 0.0f);
  Read_QKD_Wavelength(Lines{"wave 0.7 0.71 0.3"}, 1, 1, l1, l2, ratio);
  EXPECT_FLOAT_EQ(ratio, 0.3f);
  // A single number is the upper limit, and the lower one becomes 0. Without the keyword the upper
  // limit is 1.
  Read_QKD_Stl_Range(Lines{"RNGSL 0.8"}, 1, 1, low, high);
  EXPECT_FLOAT_EQ(low, 0.0f);
  EXPECT_FLOAT_EQ(high, 0.8f);
  Read_QKD_Stl_Range(Lines{"nothing"}, 1, 1, low, high);
  EXPECT_FLOAT_EQ(high, 1.0f);
}

TEST(ReadQKDKeywords, SpaceGroupSymbol) {
  std::string symbol;
  // With both keywords in the range the symbol comes from the SPGR line; the next call shows that
  // SPACEG alone is read too. Extra blanks after the keyword are dropped, those inside the symbol
  // are kept.
  Read_QKD_Space_Group_Symbol(Lines{"SPACEG P 1", "Spgr  P 21/c"}, 1, 2, symbol);
  EXPECT_EQ(symbol, "P 21/c");
  Read_QKD_Space_Group_Symbol(Lines{"SPACEG  I 41/a m d"}, 1, 1, symbol);
  EXPECT_EQ(symbol, "I 41/a m d");
  // The last argument asks for the SUBG line, whose symbol is then taken although an SPGR line
  // follows it.
  Read_QKD_Space_Group_Symbol(Lines{"SUBG P 1", "SPGR P m m m"}, 1, 2, symbol, true);
  EXPECT_EQ(symbol, "P 1");
  // A failed search empties the symbol, so the P 1 of the call before can't be mistaken for a
  // result.
  Read_QKD_Space_Group_Symbol(Lines{"Cell 1 1 1 90 90 90"}, 1, 1, symbol);
  EXPECT_EQ(Message(), " Problems reading the Space Group symbol/number");
  EXPECT_TRUE(symbol.empty());
}

TEST(ReadQKDKeywords, TransformationAsNumbersOrText) {
  Cell_Matrix m{};
  Cell_Vector o{};
  // The twelve numbers are the matrix followed by the origin: the ninth, 2, lands in m[2][2] and
  // the twelfth, 0.25, in o[2].
  Read_QKD_Transformation(Lines{"TRANS 1 0 0 0 1 0 0 0 2 0.5 0 0.25"}, 1, 1, m, o);
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_FLOAT_EQ(m[2][2], 2.0f);
  EXPECT_FLOAT_EQ(o[2], 0.25f);
  // In the text form each term between commas fills one row of the matrix: a+b gives the row 1 1 0
  // and -a+b the row -1 1 0. The origin follows the semicolon, with fractions allowed.
  Read_QKD_Transformation(Lines{"Trans  a+b,-a+b,c;1/2,0,0"}, 1, 1, m, o);
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_FLOAT_EQ(m[0][0], 1.0f);
  EXPECT_FLOAT_EQ(m[0][1], 1.0f);
  EXPECT_FLOAT_EQ(m[1][0], -1.0f);
  EXPECT_FLOAT_EQ(o[0], 0.5f);
  Read_QKD_Transformation(Lines{"TRANS"}, 1, 1, m, o);
  EXPECT_EQ(Message(), " Bad matrix/origin setting...");
  // A text that can't be read is quoted in the message, whereas a keyword with nothing after it
  // gets the shorter message above.
  Read_QKD_Transformation(Lines{"TRANS q,r"}, 1, 1, m, o);
  EXPECT_EQ(Message().substr(0, 40), " Bad matrix/origin setting in string: q,");
}

// ============================================================================
// QKD phases
// ============================================================================
TEST_F(ReadQKDPhase, RhombohedralSymbolsFollowTheirSuffixAndTheCell) {
  // A rhombohedral cell gives a symbol without a suffix rhombohedral axes; a suffix that the
  // cell contradicts is an error naming the phase, the symbol and its line.
  struct Case {
    const char* Cell;
    const char* Symbol;
    int32_t Multiplicity;  // 0: refused
  };
  // The same group has 12 operators on rhombohedral axes and 36 on hexagonal ones, since the
  // hexagonal cell holds three lattice points. The multiplicity thus shows which axes were chosen.
  for (const Case& c : {Case{"CELL 5.675 5.675 5.675 48.18 48.18 48.18", "SPGR R -3 c", 12},
                        Case{"CELL 5.675 5.675 5.675 48.18 48.18 48.18", "SPGR R -3 c:R", 12},
                        Case{"CELL 4.63 4.63 15.0 90 90 120", "SPGR R -3 c", 36},
                        Case{"CELL 5.675 5.675 5.675 48.18 48.18 48.18", "SPGR R -3 c:H", 0},
                        Case{"CELL 4.63 4.63 15.0 90 90 120", "SPGR R -3 c:R", 0}}) {
    // The symbol stands on the third line, which is the line the refusal has to name.
    const Lines lines = {"TITLE magnesite", c.Cell, c.Symbol, "ATOM Mg Mg 0 0 0", "ATOM C C 0.25 0.25 0.25"};
    Read_QKD_Phase(lines, Count(lines), cell, group, atoms);
    if (c.Multiplicity == 0) {
      EXPECT_TRUE(Formats_Error()) << c.Symbol;
      EXPECT_EQ(Message().substr(0, 30), " => Phase 1: the space group '") << Message();
      EXPECT_NE(Message().find("(line 3)"), std::string::npos) << Message();
      // A refused phase leaves a group of multiplicity 0, not the 36 read in the case before.
      EXPECT_EQ(group.Multiplicity, 0);
      continue;
    }
    ASSERT_FALSE(Formats_Error()) << c.Symbol << ": " << Message();
    EXPECT_EQ(group.Multiplicity, c.Multiplicity) << c.Symbol;
    ASSERT_EQ(atoms.Atom_Count, 2) << c.Symbol;
    // The magnesium at the origin lies on an inversion centre on the threefold axis. It has 2
    // positions in the rhombohedral cell and three times as many, 6, in the hexagonal one.
    EXPECT_EQ(atoms.Atoms[0].Mult, c.Multiplicity == 12 ? 2 : 6) << c.Symbol;
  }
}

// A cell outside the physical range is refused naming its line, for every program that reads
// structures (tavrin, sorbanel, torvane, tervaln): a QKD cell line, or the CIF item at fault.
TEST_F(ReadQKDPhase, CellsOutsideThePhysicalRangeAreRefusedWithTheirLine) {
  // The cases fail in different ways. 1e308 is too large for single precision and becomes inf,
  // while 1e30 still fits and only breaks the limit of 10000. Three angles of 120 add up to 360,
  // which lays the axes in one plane and makes the volume zero.
  const struct {
    const char* cell;
    const char* message;
  } cases[] = {
      {"CELL -1 5 5 90 90 90", " => The cell edge a = -1 must be above 0 and at most 10000 angstrom at line 2"},
      {"CELL 5 1e308 5 90 90 90", " => The cell edge b = inf must be above 0 and at most 10000 angstrom at line 2"},
      {"CELL 5 5 1e30 90 90 90", " => The cell edge c = 1e+30 must be above 0 and at most 10000 angstrom at line 2"},
      {"CELL 5 5 5 120 120 120", " => The cell angles close no cell of positive volume at line 2"},
  };
  for (const auto& c : cases) {
    const Lines lines = {"TITLE bad", c.cell, "SPGR P 1", "ATOM Cu Cu 0 0 0"};
    Read_QKD_Phase(lines, Count(lines), cell, group, atoms);
    EXPECT_TRUE(Formats_Error()) << c.cell;
    EXPECT_EQ(Message(), c.message);
  }
  // In a CIF each cell parameter has its own line, so the message names the line of the faulty
  // item, here the third, and not the start of the block.
  Lines cif = {"data_x", "_cell_length_a 5", "_cell_length_b -3.0", "_cell_length_c 5", "_cell_angle_alpha 90",
               "_cell_angle_beta 90", "_cell_angle_gamma 90", "_symmetry_space_group_name_H-M 'P 1'", "loop_",
               "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z", "V1 0.1 0.2 0.3"};
  Read_CIF_Phase(cif, Count(cif), cell, group, atoms);
  EXPECT_EQ(Message(), " => The cell edge b = -3 must be above 0 and at most 10000 angstrom at line 3");
}

// An atom of a value beyond single precision ends the phase with its line, rather than being
// carried as Infinity and NaN into every distance and file.
TEST_F(ReadQKDPhase, AtomsOfValuesThatAreNotFiniteAreRefusedWithTheirLine) {
  // The value that overflows is in turn the occupancy, the x coordinate and B, each beyond the
  // largest single precision number of about 3.4e38. The sound atom after it must not hide the
  // failure.
  for (const char* atom : {"ATOM Sn1 Sn 0.4 0.25 0.7 1.0 1e308", "ATOM Sn1 Sn -1e39 0.25 0.7", "ATOM Sn1 Sn 0.4 0.25 0.7 1e40"}) {
    const Lines lines = {"CELL 5 5 5 90 90 90", "SPGR P 1", "ATOM S1 S 0 0 0", atom, "ATOM S2 S 0.5 0.5 0.5"};
    Read_QKD_Phase(lines, Count(lines), cell, group, atoms);
    EXPECT_TRUE(Formats_Error()) << atom;
    EXPECT_EQ(Message(), " => Atom Sn1 has a value that is not a finite number at line 4") << atom;
  }
}

TEST_F(ReadQKDPhase, PhaseRangesAndAtoms) {
  Lines lines(9, "! preamble");
  lines[0] = "Cell 9 9 9 90 90 90";
  lines.push_back("Phase_ one");                       // 10
  lines.push_back("CELL 5 5 5 90 90 90");              // 11
  lines.push_back("SPGR P m -3 m");                     // 12
  // No occupancy is given, so it becomes the site multiplicity over the general one, 1/48. The
  // 0.25 written for O1 on the next line is kept as it stands.
  lines.push_back("ATOM Cu1 Cu 0 0 0 0.5");            // 13 general multiplicity 48, site 1
  lines.push_back("ATOM O1 O 0.5 0 0 0.6 0.25");       // 14
  // A tensor line belongs to the atom line before it, here O1.
  lines.push_back("U_IJ 0.01 0.02 0.02 0 0 0");         // 15
  while (lines.size() < 39) lines.push_back("! filler");
  lines.push_back("PHASE_ two");                        // 40
  lines.push_back("CELL 4 4 4 90 90 90");
  lines.push_back("SPGR I m -3 m");
  lines.push_back("ATOM Fe Fe 0 0 0");
  Read_QKD_Phase(lines, Count(lines), cell, group, atoms);
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_FLOAT_EQ(cell.Cell_Len[0], 5.0f);
  EXPECT_EQ(group.Multiplicity, 48);
  ASSERT_EQ(atoms.Atom_Count, 2);
  EXPECT_EQ(atoms.Atoms[0].Mult, 1);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Occ, 1.0f / 48.0f);
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Occ, 0.25f);
  // The phase reader converts the U values to beta with the cell just read, so the stored kind
  // differs from the keyword in the file.
  EXPECT_EQ(atoms.Atoms[1].Aniso_Kind, "beta");
  const Tensor_Six beta = U_To_Beta({0.01f, 0.02f, 0.02f, 0, 0, 0}, cell);
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Aniso[0], beta[0]);

  // The last argument selects the phase, counted from 1. The records are filled anew: one atom
  // remains where phase 1 had two.
  Read_QKD_Phase(lines, Count(lines), cell, group, atoms, std::nullopt, 2);
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_FLOAT_EQ(cell.Cell_Len[0], 4.0f);
  ASSERT_EQ(atoms.Atom_Count, 1);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Occ, 1.0f / 48.0f);  // Im-3m: 96 operators, site 2

  // A phase number beyond the last finds no cell and is an error. The atom of phase 2 is gone from
  // the list as well.
  Read_QKD_Phase(lines, Count(lines), cell, group, atoms, std::nullopt, 3);
  EXPECT_TRUE(Message().starts_with(" Bad Cell Parameters...")) << Message();
  EXPECT_EQ(atoms.Atom_Count, 0);
}

TEST_F(ReadQKDPhase, WithoutPhaseLinesTheWholeFileIsOnePhase) {
  // Only the tensor line directly after the atom counts: the sixth value stays 6 and the second
  // BETA line has no effect.
  const Lines lines = {"CELL 5 5 5 90 90 90", "SPGR P -1", "ATOM A C 0.1 0.2 0.3", "BETA 1 2 3 4 5 6",
                       "BETA 9 9 9 9 9 9"};
  Read_QKD_Phase(lines, Count(lines), cell, group, atoms);
  ASSERT_FALSE(Formats_Error()) << Message();
  ASSERT_EQ(atoms.Atom_Count, 1);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Aniso[5], 6.0f);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Occ, 1.0f);  // general position of P -1
  Read_QKD_Phase(lines, Count(lines), cell, group, atoms, std::nullopt, 2);
  EXPECT_TRUE(Formats_Error());  // the last line alone has no cell
}

TEST_F(ReadQKDPhase, AKeywordIsReadOnlyWhereItOpensItsLine) {
  // A title or an atom's note that holds a keyword once gave the cell "is not six numbers",
  // the group a symbol from the title, or the wavelength a word of it.
  const Lines lines = {"TITLE rock salt: cell and spgr from wave 1.54 data", "SPGR F m -3 m",
                       "CELL 5.64 5.64 5.64 90 90 90", "WAVE 0.7093", "ATOM Na1 NA 0 0 0 0.8 1.0 # cell corner",
                       "ATOM Cl1 CL 0.5 0.5 0.5 0.8 1.0"};
  // The title comes first and holds three keywords, so a search for the words anywhere in a line
  // would stop there before reaching the real SPGR, CELL and WAVE lines.
  Read_QKD_Phase(lines, Count(lines), cell, group, atoms);
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_FLOAT_EQ(cell.Cell_Len[0], 5.64f);
  EXPECT_EQ(group.Multiplicity, 192);
  EXPECT_EQ(atoms.Atom_Count, 2);
  float lambda1 = 0, lambda2 = 0, ratio = 0;
  // A reading that took "wave 1.54" from the title would give 1.54 here instead of 0.7093.
  Read_QKD_Wavelength(lines, 1, Count(lines), lambda1, lambda2, ratio);
  EXPECT_FLOAT_EQ(lambda1, 0.7093f);
  std::string symbol;
  Read_QKD_Space_Group_Symbol(lines, 1, Count(lines), symbol, false, 20);
  EXPECT_EQ(symbol, "F m -3 m");
}

TEST_F(ReadQKDPhase, AFailedFirstAtomIsLostSilently) {
  // Atom A has two coordinates and leaves no record. B takes the first place in the list, and the
  // error state is clear at the end, so a caller sees the loss only in the number of atoms.
  const Lines lines = {"CELL 5 5 5 90 90 90", "SPGR P 1", "ATOM A C 0.1 0.2", "ATOM B C 0.1 0.2 0.3"};
  Read_QKD_Phase(lines, Count(lines), cell, group, atoms);
  EXPECT_FALSE(Formats_Error());
  ASSERT_EQ(atoms.Atom_Count, 1);
  EXPECT_EQ(atoms.Atoms[0].Label, "B");
}

TEST_F(ReadQKDPhase, GroupFromGeneratorsOrOperators) {
  // GEN lines are generators, which the reader multiplies out: an inversion and a centring give 4
  // operators, the identity and the inversion, each with and without the shift.
  Lines lines = {"CELL 5 5 5 90 90 90", "GEN -x,-y,-z", "GEN x+1/2,y+1/2,z", "ATOM A C 0.1 0.2 0.3"};
  Read_QKD_Phase(lines, Count(lines), cell, group, atoms);
  EXPECT_FALSE(Formats_Error()) << Message();
  EXPECT_EQ(group.Multiplicity, 4);

  // SYMM lines list the operators themselves, identity included, and the two lines make a group of
  // 2.
  lines[1] = "SYMM x,y,z";
  lines[2] = "SYMM -x,-y,-z";
  Read_QKD_Phase(lines, Count(lines), cell, group, atoms);
  EXPECT_EQ(group.Multiplicity, 2);

  // With the ATOM line gone, the same SYMM lines end in the message about the symbol and an empty
  // atom list. The multiplicity still reads 2, so it can't serve as the test for success; the
  // error state has to be asked.
  lines.pop_back();
  Read_QKD_Phase(lines, Count(lines), cell, group, atoms);
  EXPECT_EQ(Message(), " Problems reading the Space Group symbol/number");
  EXPECT_EQ(group.Multiplicity, 2);
  EXPECT_EQ(atoms.Atom_Count, 0);

  // A phase without symbol, generators or operators is refused; P 1 is not assumed.
  const Lines no_group = {"CELL 5 5 5 90 90 90", "ATOM A C 0.1 0.2 0.3"};
  Read_QKD_Phase(no_group, Count(no_group), cell, group, atoms);
  EXPECT_EQ(Message(), " Problems reading the Space Group symbol/number");
  EXPECT_EQ(atoms.Atom_Count, 0);
}

TEST(ReadQKDAtomBlockAndPoints, ReadTheAtomLinesOfARange) {
  // The second line has a label and nothing else, so it yields neither an atom nor a point, and C
  // moves up to the second place in both lists.
  const Lines lines = {"ATOM A C 0.1 0.2 0.3", "ATOM B", "U_IJ 1 2 3 4 5 6", "ATOM C O 0.5 0.5 0.5"};
  Atom_Site_List_Type atoms;
  Allocate_Atom_List(1, atoms);  // fewer records than ATOM lines: the list grows
  Read_QKD_Atom_Block(lines, 1, 4, atoms);
  ASSERT_EQ(atoms.Atom_Count, 2);
  EXPECT_EQ(atoms.Atoms[1].Label, "C");
  Point_List_Type points;
  Read_QKD_Atom_Points(lines, 1, 4, points);
  ASSERT_EQ(points.Point_Count, 2);
  EXPECT_EQ(points.Point_Label[1], "C");
  EXPECT_FLOAT_EQ(points.Point_Pos[1][2], 0.5f);
  EXPECT_EQ(points.Point_Flag[0], 0);
}

// ============================================================================
// QKD job information
// ============================================================================
TEST(ReadQKDJob, DefaultsWithoutJobLines) {
  Job_Information_Type job;
  Read_QKD_Job_Information(Lines{"CELL 1 1 1 90 90 90"}, 1, 1, job);
  EXPECT_EQ(job.Job_Title, " General Job: Oranvel");
  EXPECT_EQ(job.Phase_Count, 1);
  // Without a phase line the single phase takes the job title as its label.
  EXPECT_EQ(job.Phase_Label[0], job.Job_Title);
  ASSERT_EQ(job.Pattern_Count, 1);
  EXPECT_EQ(job.Pattern_Kind[0], "XRAY_2THE");
  // The default wavelength here is 1.5405, not the 1.54056 that Read_QKD_Wavelength falls back on.
  // The two readers keep separate defaults.
  EXPECT_FLOAT_EQ(job.Wavelengths[0].Low, 1.5405f);
  EXPECT_FLOAT_EQ(job.Limits_Two_Theta[0].High, 120.0f);
  // The limits are angles 2θ, so the half angle goes into sin θ/λ: 120 degrees gives sin
  // 60°/1.5405, about 0.562.
  EXPECT_FLOAT_EQ(job.Limits_Stl[0].High, std::sin(60.0 * M_PI / 180.0) / 1.5405);
  // Since d is 1/(2 sin θ/λ), a range that starts at zero angle has no largest d, and the limit is
  // infinite.
  EXPECT_TRUE(std::isinf(job.Limits_D[0].High));
  EXPECT_EQ(job.Command_Count, 0);
}

TEST(ReadQKDJob, PatternsPhasesAndCommands) {
  const Lines lines = {
      "title my job",
      "NPATT 3",
      "PHASE_ Silicon A",
      "CMDLxyzcommand -v",
      "PATT_1 NEUT_2THE 1.594 0 0 10 150",
      "PATT_2 XRAY_2THE 1.5405 1.5443 0.48 30 20",
      "PATT_3 XRAY_ENER 0 0 0 0",
      "PATT_4 NEUT_TOF 0 0 1000 20000",
  };
  Job_Information_Type job;
  Read_QKD_Job_Information(lines, 1, Count(lines), job);
  // The title is turned into capitals, while the phase label keeps its letter case.
  EXPECT_EQ(job.Job_Title, "MY JOB");
  EXPECT_EQ(job.Phase_Label[0], "Silicon A");
  ASSERT_EQ(job.Command_Count, 1);
  // The command starts at the eighth character of its line: the keyword and the three characters
  // after it are dropped, whatever they are.
  EXPECT_EQ(job.Command_Text[0], "command -v");
  // The PATT lines decide the number of patterns, and the 3 given by NPATT does not limit it.
  ASSERT_EQ(job.Pattern_Count, 4);
  EXPECT_EQ(job.Pattern_Kind[0], "NEUT_2THE");
  // A second wavelength of 0 means there is only one, and the first is copied into its place.
  EXPECT_FLOAT_EQ(job.Wavelengths[0].High, 1.594f);
  EXPECT_FLOAT_EQ(job.Wavelength_Ratio[0], 0.0f);
  EXPECT_FLOAT_EQ(job.Limits_Stl[0].Low, std::sin(5.0 * M_PI / 180.0) / 1.594);
  // The line gives 30 and 20, an upper limit below the lower one, and the upper limit becomes 120.
  EXPECT_FLOAT_EQ(job.Limits_Two_Theta[1].High, 120.0f);
  EXPECT_FLOAT_EQ(job.Wavelength_Ratio[1], 0.48f);
  // With two wavelengths the upper limit of sin θ/λ is worked out with the second, 1.5443.
  EXPECT_FLOAT_EQ(job.Limits_Stl[1].High, std::sin(60.0 * M_PI / 180.0) / 1.5443);
  EXPECT_FLOAT_EQ(job.Limits_Energy[2].Low, 0.0f);
  // A conversion constant of 0 is replaced by a default that depends on the kind of pattern: 12.4
  // for this one and 1000 for the time of flight pattern below.
  EXPECT_FLOAT_EQ(job.Conversion_C1[2], 12.4f);
  EXPECT_FLOAT_EQ(job.Limits_D[2].Low, 12.4f / 2.0f);
  // The lower energy limit remains 0, yet the d range is worked out with 0.01 in its place and
  // stays finite, at 1240.
  EXPECT_FLOAT_EQ(job.Limits_D[2].High, 12.4f / 0.01f);
  EXPECT_FLOAT_EQ(job.Conversion_C1[3], 1000.0f);
  // For time of flight, d is the time over the constant: 1000/1000 gives 1 and 20000/1000 gives
  // 20.
  EXPECT_FLOAT_EQ(job.Limits_D[3].Low, 1.0f);
  EXPECT_FLOAT_EQ(job.Limits_D[3].High, 20.0f);
  // The largest Q belongs to the smallest d: d = 1 gives sin θ/λ = 0.5 and Q = 4π · 0.5, about
  // 6.28.
  EXPECT_FLOAT_EQ(job.Limits_Q[3].High, static_cast<float>(4.0 * M_PI * 0.5));
}

TEST(ReadQKDJob, AMalformedPatternLineEndsTheReading) {
  const Lines lines = {"PHASE_1 Si", "PATT_1 XRAY_2THE 1.54 0 0 10 x", "PATT_2 NEUT_2THE 1.5 0 0 10 100"};
  Job_Information_Type job;
  Read_QKD_Job_Information(lines, 1, 3, job);
  // Both PATT lines are counted before their values are read, so there are two records, but the
  // second is never filled once the x in the first fails. The phase label stays empty too,
  // although its line comes before the bad one.
  ASSERT_EQ(job.Pattern_Count, 2);
  EXPECT_EQ(job.Pattern_Kind[1], "");
  EXPECT_EQ(job.Phase_Label[0], "");
}

// ============================================================================
// Whole files
// ============================================================================
TEST_F(ReadnSetCrystalStructure, ModeIsCaseInsensitiveAndLinesAreCutAt132) {
  std::string long_line = "ATOM " + std::string(8, 'L') + " C 0.1 0.2 0.3";
  long_line += std::string(200 - long_line.size(), ' ');
  long_line.replace(140, 6, "! 0.99");  // a comment beyond column 132: never seen
  Temp_File file("long.qkd", Join({"CELL 5 5 5 90 90 90", "SPGR P 1", long_line}));
  Job_Information_Type job;
  File_Lines_Type lines;
  // The job and the lines are optional outputs. The lines come back as the reader used them, cut
  // at 132 columns, and the job has its one default pattern because the file holds no PATT line.
  Readn_Set_Crystal_Structure(file.Name(), cell, group, atoms, "qkd", std::nullopt, &job, &lines);
  ASSERT_FALSE(Formats_Error()) << Message();
  ASSERT_EQ(atoms.Atom_Count, 1);
  EXPECT_EQ(atoms.Atoms[0].Biso, 0.0f);
  EXPECT_EQ(lines.Line_Count, 3);
  EXPECT_LE(lines.Text_Lines[2].size(), 132u);
  EXPECT_EQ(job.Pattern_Count, 1);

  // The lines of the record are read in place of the file.
  File_Lines_Type loaded;
  // Load_File_Lines keeps the full 200 characters; the cut belongs to the structure reader and not
  // to the loading.
  Load_File_Lines(file.Name(), loaded);
  EXPECT_EQ(loaded.Text_Lines[2].size(), 200u);
  // With the lines handed over, the path is not opened, so one that doesn't exist does no harm. A
  // mode of XYZ still has these lines read as QKD.
  Readn_Set_Crystal_Structure("/nonexistent", cell, group, atoms, "XYZ", std::nullopt, nullptr, &loaded);
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_EQ(atoms.Atom_Count, 1);
}

TEST_F(ReadnSetCrystalStructure, RefusesALineNoReaderTakesAtItsLine) {
  // A NUL byte, a number with a decimal comma and data beyond the 132 columns that are read
  // are refused at their line, naming the file, before any value is taken; a title may say
  // anything, a comment too.
  const std::string atom = "ATOM Fe Fe 0.1 0.2 0.3";
  // The text with the NUL byte needs the s suffix, because a plain literal would end at that byte
  // when made into a string. The columns count from 1: "CELL " takes five, so 5,417 starts at 6.
  // The long line has 25 + 120 + 3 = 148 characters.
  const struct {
    std::string line;
    std::string message;  // as it begins; "" for a file that reads
  } cases[] = {
      {"CELL 5,417 5.417 5.417 90 90 90",
       " => Line 2: the number 5,417 at column 6 is written with a decimal comma: numbers take a decimal point (file "},
      {"CELL 5.4\0 5.4 5.4 90 90 90"s, " => Line 2: it holds a NUL byte at column 9, which no text holds (file "},
      {"CELL 5.4 5.4 5.4 90 90 90" + std::string(120, ' ') + "1.5", " => Line 2: it holds 148 characters, more than the 132 a line of this file may hold (file "},
      {"CELL 5.4 5.4 5.4 90 90 90" + std::string(120, ' ') + "! 1,5", ""},
      {"CELL nan 5.4 5.4 90 90 90", " => Cell parameter nan is not a finite number at line 2 of "},
      {"CELL 5.4 5.4 5.4 90 90", " Bad Cell Parameters...: a CELL line gives six numbers, a b c alpha beta gamma, at line 2 of "},
      {"! the cell is not given", " Bad Cell Parameters...: there is no CELL line in "},
  };
  for (const auto& c : cases) {
    // The title carries a decimal comma in each case, so the case that reads also shows that
    // titles are exempt from that check.
    Temp_File file("bad.qkd", Join({"TITLE iron at 1,5 K", c.line, "SPGR P 1", atom}));
    Clear_Formats_Error();
    Readn_Set_Crystal_Structure(file.Name(), cell, group, atoms, "QKD");
    if (c.message.empty()) {
      EXPECT_FALSE(Formats_Error()) << Message();
      EXPECT_EQ(atoms.Atom_Count, 1);
      continue;
    }
    EXPECT_TRUE(Formats_Error()) << c.line.substr(0, 40);
    // A message longer than the text that names its file in parentheses at its end loses
    // its middle, never the file's name.
    EXPECT_TRUE(Message().starts_with(c.message.substr(0, 30))) << Message();
    if (c.message.ends_with("(file ")) {
      EXPECT_TRUE(Message().ends_with("bad.qkd)")) << Message();
    }
    // After a refusal the list is empty even though the atom line itself is sound.
    EXPECT_EQ(atoms.Atom_Count, 0);
  }
}

TEST_F(ReadnSetCrystalStructure, MissingFileKeepsTheCell) {
  // These records hide those of the fixture and start with known contents. When nothing can be
  // read the cell survives, while the atoms are emptied and the group is reset to multiplicity 0.
  Cell_Type cell = Cell_Of(3, 4, 5);
  Space_Group_Type group = Group_Of("P 1");
  Atom_Site_List_Type atoms;
  Allocate_Atom_List(2, atoms);
  Readn_Set_Crystal_Structure("/nonexistent/file.cif", cell, group, atoms, "CIF");
  EXPECT_EQ(Message(), "The file /nonexistent/file.cif contains nothing");
  EXPECT_FLOAT_EQ(cell.Cell_Len[1], 4.0f);
  EXPECT_EQ(atoms.Atom_Count, 0);
  EXPECT_EQ(group.Multiplicity, 0);
}

// ============================================================================
// Molecules in QKD files
// ============================================================================

TEST(ReadnSetMolecularCrystal, FreeAtomsMoleculesAndFrames) {
  Temp_File file("molecules.qkd", Join(Molecular_QKD));
  Molecular_Crystal_Type crystal;
  Readn_Set_Molecular_Crystal(file.Name(), crystal, "QKD");
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_EQ(crystal.N_Free, 1);
  ASSERT_EQ(crystal.N_Mol, 2);
  const Molecule_Type& first = crystal.Mol[0];
  EXPECT_EQ(first.Molecule_Name, "first");
  EXPECT_EQ(first.Centre, (Mol_Vector{0.3f, 0.3f, 0.3f}));
  EXPECT_TRUE(first.Orient_Matrix_Set);
  EXPECT_TRUE(first.In_Crystal);
  const Molecule_Type& second = crystal.Mol[1];
  EXPECT_FLOAT_EQ(second.Centre[2], 0.3f);
  EXPECT_FLOAT_EQ(second.Orient_Angles[0], 10.0f);

  // Molecules are read only from QKD. The same crystal read in CIF mode ends with none, so the two
  // of the first reading don't linger.
  Readn_Set_Molecular_Crystal(file.Name(), crystal, "CIF");
  EXPECT_EQ(crystal.N_Mol, 0);
}

TEST(ReadQKDMolecules, BlocksOfAPhase) {
  Molecular_Crystal_Type crystal;
  // A MOLE behind a comment sign opens no block, and a phase without blocks gives zero molecules.
  const Lines plain = {"CELL 10 10 10 90 90 90", "! MOLE"};
  Read_QKD_Molecules(plain, Count(plain), crystal);
  EXPECT_EQ(crystal.N_Mol, 0);

  // A block may open on the very first line, and the next MOLE line may follow directly on the
  // atoms of the one before. The number after the keyword says how many atom lines belong to the
  // block.
  const Lines first_line = {"MOLE 1 a C", "C1 C 0 0 0", "MOLE 1 b C", "C1 C 1 1 1"};
  Clear_Formats_Error();
  Read_QKD_Molecules(first_line, Count(first_line), crystal);
  ASSERT_FALSE(Formats_Error()) << Message();
  ASSERT_EQ(crystal.N_Mol, 2);
  EXPECT_EQ(crystal.Mol[1].Molecule_Name, "b");

  // The second block has a coordinate type the reader doesn't know. The molecule before it is
  // kept, and the count and the length of the list both end at 1, so a loop over either stays
  // within complete molecules.
  const Lines broken = {"MOLE 1 a C", "C1 C 0 0 0", "MOLE 1 b Q"};
  Read_QKD_Molecules(broken, Count(broken), crystal);
  EXPECT_EQ(Message(), "Coordinates Type for Molecule Unknown!");
  EXPECT_EQ(crystal.N_Mol, 1);
  EXPECT_EQ(crystal.Mol.size(), 1u);
}


}  // namespace
}  // namespace orvl
