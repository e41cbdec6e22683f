// Tests of the SHELX reader and of the control-file phase reader.
#include "library/text/tests/damaged_numbers_support.hpp"
#include "structure_digest.hpp"
#include "structure_files_test_support.hpp"

namespace orvl {
namespace {

using namespace formats_test;

// ============================================================================
// SHELX reader
// ============================================================================
Lines SHELX_Lines(const std::string& lattice, const Lines& symm, const Lines& atoms) {
  Lines lines = {"TITL test", "CELL 0.71073 5.0 6.0 7.0 90 100 90", "ZERR 4 0.001 0.002 0.003 0 0.01 0",
                 "LATT " + lattice};
  lines.insert(lines.end(), symm.begin(), symm.end());
  lines.push_back("SFAC C H O");
  lines.push_back("UNIT 8 16 4");
  // The second free variable is what the codes 21.0 and -21.0 of the atom cards stand for: 21.0
  // gives 0.6, and -21.0 gives 1 - 0.6 = 0.4.
  lines.push_back("FVAR 1.0 0.6");
  lines.insert(lines.end(), atoms.begin(), atoms.end());
  lines.push_back("HKLF 4");
  lines.push_back("END");
  return lines;
}

TEST_F(ReadSHELXPhase, LatticeCodes) {
  // A positive code adds the inversion centre, a negative one does not, and the number gives the
  // centring. So LATT 4 with one SYMM card has 2 operators x 4 F translations x 2 for the
  // inversion = 16, while LATT -5 has the identity x 2 A translations = 2.
  const std::vector<std::tuple<std::string, Lines, int32_t, char>> cases = {
      {"-1", {}, 1, 'P'}, {"1", {}, 2, 'P'}, {"4", {"SYMM -X,-Y,Z"}, 16, 'F'}, {"-5", {}, 2, 'A'}};
  for (const auto& [lattice, symm, multiplicity, letter] : cases) {
    const Lines lines = SHELX_Lines(lattice, symm, {"C1 1 0.1234 0.5678 0.9012 11.00000 0.02"});
    // These locals hide the members of the fixture, so that no case can pass on values left by the
    // case before it.
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Clear_Formats_Error();
    Read_SHELX_Phase(lines, Count(lines), cell, group, atoms);
    EXPECT_FALSE(Formats_Error());
    EXPECT_EQ(group.Multiplicity, multiplicity) << lattice;
    EXPECT_EQ(group.Lattice_Letter, std::string(1, letter)) << lattice;
    // Index 1 is the second angle of the CELL card, the 100 degrees between two of 90, and the
    // sigma at index 2 is that of the third length on the ZERR card.
    EXPECT_FLOAT_EQ(cell.Cell_Ang[1], 100.0f);
    EXPECT_FLOAT_EQ(cell.Cell_Len_Sig[2], 0.003f);
  }
}

TEST_F(ReadSHELXPhase, AtomsOccupanciesAndRidingHydrogens) {
  // The codes seen here: 11.00000 is 10 + 1, a fixed occupancy of 1; 10.5 is a fixed 0.5; a
  // coordinate of 10.25 is a fixed 0.25. A U of -1.2 or -1.5 on a hydrogen is a factor on the U of
  // the atom it rides on. The number after the label counts into the SFAC card, so 3 is O.
  const Lines lines = SHELX_Lines("-1", {}, {
                                                "C1 1 0.1234 0.5678 0.9012 11.00000 0.02",
                                                "O1 3 0.1 0.2 0.3 10.5 0.05 0.06 =",
                                                "  0.04 0.001 0.002 0.003",
                                                "H1A 2 0.1 0.2 0.3 11.0 -1.2",
                                                "C2 1 10.25 0.2 0.3 21.0 0.03",
                                                "H2A 2 0.1 0.2 0.3 -21.0 -1.5",
                                                "H2B 2 0.1 0.2 0.3 11.0 -1.5",
                                                "Q1 1 0.1 0.2 0.3 11.0 0.05 1.23",
                                                "Carbon5 1 0.1 0.2 0.3",
                                            });
  Read_SHELX_Phase(lines, Count(lines), cell, group, atoms);
  // Eight cards less the peak Q1 leave seven atoms. Carbon5, which ends after its coordinates, is
  // still an atom and becomes a[6], with its label cut to four characters.
  ASSERT_EQ(atoms.Atom_Count, 7);
  const auto& a = atoms.Atoms;
  EXPECT_EQ(a[0].Chem_Symbol, "C");
  EXPECT_FLOAT_EQ(a[0].Occ, 1.0f);
  EXPECT_FLOAT_EQ(a[0].Ueq, 0.02f);
  // B = 8 pi^2 U, here 78.957 x 0.02 = 1.5791.
  EXPECT_NEAR(a[0].Biso, 1.5791f, 1e-4f);
  EXPECT_EQ(a[1].Thermal_Kind, "aniso");
  EXPECT_EQ(a[1].Aniso_Kind, "beta");
  EXPECT_FLOAT_EQ(a[1].Occ, 0.5f);
  // The card gives U11 U22 U33 U23 U13 U12, but the tensor is held as U11 U22 U33 U12 U13 U23. The
  // last three values 0.001 0.002 0.003 of the card are therefore passed in reverse; without the
  // swap U12 and U23 would change places.
  const Tensor_Six beta = U_To_Beta({0.05f, 0.06f, 0.04f, 0.003f, 0.002f, 0.001f}, cell);
  for (std::size_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(a[1].Aniso[k], beta[k]);
  EXPECT_EQ(a[2].Chem_Symbol, "H");
  EXPECT_NEAR(a[2].Ueq, 1.2f * a[1].Ueq, 1e-6f);  // rides on O1, the nearest non-hydrogen atom
  EXPECT_FLOAT_EQ(a[3].Pos[0], 0.25f);
  EXPECT_FLOAT_EQ(a[3].Occ, 0.6f);
  EXPECT_FLOAT_EQ(a[4].Occ, 0.4f);  // 1 - fv(2): the complement of C2's 0.6
  // 1.5 x 0.03, the U of C2.
  EXPECT_FLOAT_EQ(a[4].Ueq, 0.045f);
  // H2B follows H2A, yet it rides on C2 as well: 1.5 x 0.03 = 0.045. Taking the preceding hydrogen
  // as the parent would give 1.5 x 0.045 = 0.0675.
  EXPECT_FLOAT_EQ(a[5].Ueq, 0.045f);
  // The difference-map peak is no atom, which the reader says.
  EXPECT_EQ(a[6].Label, "Carb");
  EXPECT_EQ(Trim_Text(Formats_Warning_Text()), " => Passed over 1 difference-map peak (Q1): no atoms");
  // An atom whose SFAC number names no element of the SFAC cards is refused at its line.
  const Lines unnamed = SHELX_Lines("-1", {}, {"C1 1 0.1 0.2 0.3 11.0 0.02", "C9 7 0.1 0.2 0.3"});
  Clear_Formats_Error();
  Read_SHELX_Phase(unnamed, Count(unnamed), cell, group, atoms);
  EXPECT_EQ(Message(), " => Atom C9: the scattering-factor number 7 names no element of the SFAC cards (3 given) at line 9");
  // A refusal leaves the list empty: neither the good C1 before the refused card nor the seven
  // atoms of the earlier reading stay in it.
  EXPECT_EQ(atoms.Atom_Count, 0);
}

TEST_F(ReadSHELXPhase, AtomsWithNumbersThatAreNotFiniteAreRefused) {
  // The three cards put the bad value in a coordinate, in the last word of a card without
  // occupancy, and in the occupancy, and they vary the sign and the case of the word.
  for (const std::string atom : {"C2 1 nan 0.2 0.3 11.0 0.02", "C2 1 0.1 0.2 -inf", "C2 1 0.1 0.2 0.3 NaN 0.02"}) {
    const Lines lines = SHELX_Lines("-1", {}, {"C1 1 0.1 0.2 0.3 11.0 0.02", atom});
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Clear_Formats_Error();
    Read_SHELX_Phase(lines, Count(lines), cell, group, atoms);
    EXPECT_EQ(Message(), " => Atom C2 has a value that is not a finite number at line 9") << atom;
    EXPECT_EQ(atoms.Atom_Count, 0) << atom;
  }
  const Lines lines = SHELX_Lines("-1", {}, {"C1 1 nan 0.2 0.3 11.0 0.02"});
  Temp_File file("nan_atom.ins", Join(lines));
  Readn_Set_Crystal_Structure(file.Name(), cell, group, atoms, "SHX");
  const std::string expected = " => Atom C1 has a value that is not a finite number at line 8 of " + file.Name();
  // The path of a temporary file can be long, and the message is cut at the fixed length of the
  // error text, so the expected text is cut the same way.
  EXPECT_EQ(Message(), expected.substr(0, Formats_Error_Text_Length));
}

TEST_F(ReadSHELXPhase, SymmetryThatFormsNoGroupIsRefused) {
  // Rotations that are not unimodular or of no finite order build no group; the atoms
  // are read all the same. ("SYMM X,Y,Z+1/23Z", a damaged text, is refused at its line:
  // DamagedOperatorsAreRefusedAtTheirLine.)
  for (const std::string symm : {"SYMM 2X+Y,X+Y,Z", "SYMM X,-Y,Z"}) {
    // In X and Y the second operator alone has order 2: its square is the identity. Combined with
    // X,-Y,Z it gives 2X-3Y,-X+2Y, with determinant 1 and trace 4, whose powers do not come back
    // to the identity. 2X+Y,X+Y,Z is of infinite order by itself.
    const Lines lines = SHELX_Lines("-1", {symm, "SYMM 2X+3Y,-X-2Y,Z"}, {"C1 1 0.1 0.2 0.3 11.0 0.02"});
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Clear_Formats_Error();
    Read_SHELX_Phase(lines, Count(lines), cell, group, atoms);
    // A group that does not close is reported through the symmetry error, with multiplicity 0,
    // while the atom is kept. An atom count above zero is therefore no sign that the group is
    // usable.
    EXPECT_TRUE(Symmetry_Error()) << symm;
    EXPECT_GT(Len_Trim(Symmetry_Error_Text()), 0u) << symm;
    EXPECT_EQ(group.Multiplicity, 0) << symm;
    EXPECT_EQ(atoms.Atom_Count, 1) << symm;
  }
}

TEST_F(ReadSHELXPhase, DamagedOperatorsAreRefusedAtTheirLine) {
  // A damaged term once built another group without a word: P -1 instead of P 1 21/c 1.
  const std::vector<std::pair<std::string, std::string>> damaged = {
      {"SYMM -X, 1/2+Y, abc/2-Z", "abc/2-Z"}, {"SYMM -X, 1x/2+Y, 1/2-Z", "1x/2+Y"},
      {"SYMM -X, 1e/2+Y, 1/2-Z", "1e/2+Y"},   {"SYMM -X, 1/2+Y, 1/--2-Z", "1/--2-Z"},
      {"SYMM X,Y,Z+1/23Z", "Z+1/23Z"},       {"SYMM -X, 1/2+Y", "-X, 1/2+Y"},
  };
  for (const auto& [symm, field] : damaged) {
    const Lines lines = SHELX_Lines("1", {symm}, {"C1 1 0.1 0.2 0.3 11.0 0.02"});
    Clear_Formats_Error();
    Read_SHELX_Phase(lines, Count(lines), cell, group, atoms);
    EXPECT_TRUE(Formats_Error()) << symm;
    // The message has two forms. When one of the three fields is damaged, that field is named.
    // When the operator as a whole is wrong, as with the two fields of "-X, 1/2+Y", the full text
    // after "SYMM " is named.
    const std::string named = field == Trim_Text(symm.substr(5)) ? " => SYMM: the operator " : " => SYMM: the operator field ";
    EXPECT_EQ(Message(), named + field + " cannot be read at line 5") << symm;
    // An operator that cannot be read stops the file: neither group nor atoms are given, unlike
    // operators that can be read but form no group.
    EXPECT_EQ(group.Multiplicity, 0) << symm;
    EXPECT_EQ(atoms.Atom_Count, 0) << symm;
  }
  // The undamaged card as a check on the cases above: the identity and the screw axis, doubled by
  // the inversion of LATT 1, make 4.
  const Lines lines = SHELX_Lines("1", {"SYMM -X, 1/2+Y, 1/2-Z"}, {"C1 1 0.1 0.2 0.3 11.0 0.02"});
  Clear_Formats_Error();
  Read_SHELX_Phase(lines, Count(lines), cell, group, atoms);
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_EQ(group.Multiplicity, 4);
  EXPECT_EQ(group.Centrosymmetry.substr(0, 4), "Cent");
}

TEST_F(ReadSHELXPhase, RemarksThatNameAnInstructionAreNone) {
  // An instruction is the first word of its card: a remark that holds its name once gave
  // the group an operator "of the old setting", or the cell a word that is no number.
  Lines lines = SHELX_Lines("1", {"SYMM -X, 1/2+Y, 1/2-Z"}, {"C1 1 0.1 0.2 0.3 11.0 0.02"});
  lines.insert(lines.begin() + 1, "REM cell and symm of the old setting");
  // The first remark has moved the cards down by one, so index 5 is just before the SYMM card. The
  // remark ends in "=", and the multiplicity of 4 below shows that the SYMM card after it is still
  // read; were it taken as a continuation, 2 would be left.
  lines.insert(lines.begin() + 5, "REM the symm card below =");
  Clear_Formats_Error();
  Read_SHELX_Phase(lines, Count(lines), cell, group, atoms);
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_FLOAT_EQ(cell.Cell_Len[0], 5.0f);
  EXPECT_EQ(group.Multiplicity, 4);
  EXPECT_EQ(atoms.Atom_Count, 1);
}

TEST_F(ReadSHELXPhase, ACellOrALatticeGivenTwiceIsRefusedWithItsTwoLines) {
  const Lines base = SHELX_Lines("1", {}, {"C1 1 0.1 0.2 0.3 11.0 0.02"});
  // Lines 2, 3 and 4 hold CELL, ZERR and LATT: a second card of each goes after line 4.
  for (const auto& [card, message] : std::vector<std::pair<std::string, std::string>>{
           {"CELL 0.71073 6.0 6.0 7.0 90 100 90", " => The CELL card is given twice, at lines 2 and 5"},
           {"cell 0.71073 5.0 6.0 7.0 90 100 90", " => The CELL card is given twice, at lines 2 and 5"},
           {"ZERR 4 0.001 0.002 0.003 0 0.01 0", " => The ZERR card is given twice, at lines 3 and 5"},
           {"LATT -4", " => The LATT card is given twice, at lines 4 and 5"}}) {
    // CELL and ZERR are refused when repeated even with the same values, and the lower-case "cell"
    // counts as the same card. LATT is refused here for a different code; the loop below reads it
    // again with the same code.
    Lines lines = base;
    lines.insert(lines.begin() + 4, card);
    Clear_Formats_Error();
    Read_SHELX_Phase(lines, Count(lines), cell, group, atoms);
    EXPECT_TRUE(Formats_Error()) << card;
    EXPECT_EQ(Message(), message) << card;
  }
  // A remark or a comment that holds a card, and the lattice given again as it was, are read.
  for (const std::string& line : {std::string("REM CELL 0.71073 6.0 6.0 7.0 90 100 90"),
                                  std::string("LATT  1   ! as above")}) {
    Lines lines = base;
    lines.insert(lines.begin() + 4, line);
    Clear_Formats_Error();
    Read_SHELX_Phase(lines, Count(lines), cell, group, atoms);
    EXPECT_FALSE(Formats_Error()) << line << ": " << Message();
    EXPECT_FLOAT_EQ(cell.Cell_Len[0], 5.0f) << line;
    // LATT 1 without SYMM cards is the identity and the inversion, so 2 shows that the added line
    // changed nothing.
    EXPECT_EQ(group.Multiplicity, 2) << line;
  }
}

/// A SHELX file of every card the reader takes, each on one line: an isotropic atom, an
/// anisotropic one (its twelve words on one line), a riding hydrogen and a peak (which it
/// passes over).
const Lines Whole_Cards = {"TITL cards continued by =",
                           "CELL 0.71073 5.0 6.0 7.0 90 100 90",
                           "ZERR 4 0.001 0.002 0.003 0 0.01 0",
                           "LATT 1",
                           "SYMM -X, 1/2+Y, 1/2-Z",
                           "SFAC C H O",
                           "UNIT 8 16 4",
                           "FVAR 1.0 0.6",
                           "C1 1 0.1234 0.5678 0.9012 11.00000 0.02",
                           "O1 3 0.1 0.2 0.3 21.0 0.05 0.06 0.04 0.001 0.002 0.003",
                           "H1A 2 0.1 0.2 0.3 11.0 -1.2",
                           "Q1 1 0.1 0.2 0.3 11.0 0.05 1.23",
                           "HKLF 4",
                           "END"};

/// `lines` with the card at `index` broken by "=" after each word whose place (from 1)
/// `after` holds.
Lines Broken_Card(const Lines& lines, std::size_t index, const std::vector<std::size_t>& after) {
  // Splitting at white space and joining with single blanks keeps the words but not the spacing of
  // the card. Place 1 is the card name itself. The callers here do not ask for a break after the
  // last word, which would leave a continuation line without words.
  std::vector<std::string> words;
  std::istringstream in(lines[index]);
  for (std::string w; in >> w;) words.push_back(w);
  Lines card(1);
  for (std::size_t k = 0; k < words.size(); ++k) {
    card.back() += (card.back().empty() ? "" : " ") + words[k];
    if (std::find(after.begin(), after.end(), k + 1) != after.end()) {
      card.back() += " =";
      // The new line starts with blanks and so is not empty, which makes the next word take a
      // separating blank too.
      card.emplace_back("   ");
    }
  }
  // The pieces take the place of the one card, so the cards after it move down by the number of
  // breaks. Callers that index into the result, or that break a second card, must allow for this.
  Lines broken(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(index));
  broken.insert(broken.end(), card.begin(), card.end());
  broken.insert(broken.end(), lines.begin() + static_cast<std::ptrdiff_t>(index) + 1, lines.end());
  return broken;
}

uint64_t SHELX_Reading(const Lines& lines) {
  // New objects and both error states cleared make the digest depend on this reading alone. The
  // errors are not cleared afterwards, so a caller can still print the message of a reading that
  // differs.
  Cell_Type cell;
  Space_Group_Type group;
  Atom_Site_List_Type atoms;
  Clear_Formats_Error();
  Clear_Symmetry_Error();
  Read_SHELX_Phase(lines, Count(lines), cell, group, atoms);
  return Reading_Digest(cell, group, atoms);
}

TEST_F(ReadSHELXPhase, CardsBrokenByEqualsAtAnyWordReadAsWhole) {
  Read_SHELX_Phase(Whole_Cards, Count(Whole_Cards), cell, group, atoms);
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_FLOAT_EQ(cell.Cell_Len_Sig[2], 0.003f);
  EXPECT_EQ(group.Multiplicity, 4);
  ASSERT_EQ(atoms.Atom_Count, 3);  // the peak is no atom
  // The anisotropic atom of one line of twelve words, as SHELX orders its U values.
  const Atom_Site_Type& o1 = atoms.Atoms[1];
  EXPECT_EQ(o1.Label, "O1");
  EXPECT_EQ(o1.Thermal_Kind, "aniso");
  EXPECT_FLOAT_EQ(o1.Occ, 0.6f);
  const Tensor_Six beta = U_To_Beta({0.05f, 0.06f, 0.04f, 0.003f, 0.002f, 0.001f}, cell);
  for (std::size_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(o1.Aniso[k], beta[k]) << k;
  EXPECT_NEAR(atoms.Atoms[2].Ueq, 1.2f * o1.Ueq, 1e-6f);

  const uint64_t whole = SHELX_Reading(Whole_Cards);
  int broken_readings = 0;
  // The title is left out because it is free text, and so are HKLF and END, the last two cards.
  // The loop covers CELL to Q1, indexes 1 to 11.
  for (std::size_t index = 1; index + 2 < Whole_Cards.size(); ++index) {
    std::istringstream in(Whole_Cards[index]);
    const auto words = static_cast<std::size_t>(std::distance(std::istream_iterator<std::string>(in), {}));
    std::vector<std::size_t> every;
    // The loop stops before the last word, so a break has at least one word after it to carry
    // over.
    for (std::size_t k = 1; k < words; ++k) {
      every.push_back(k);
      const Lines broken = Broken_Card(Whole_Cards, index, {k});
      EXPECT_EQ(SHELX_Reading(broken), whole) << Whole_Cards[index] << " broken after word " << k << ": " << Message();
      ++broken_readings;
    }
    // With the places of the loop gathered, the card is also broken into one word per line, which
    // tests continuation lines that are continued themselves.
    EXPECT_EQ(SHELX_Reading(Broken_Card(Whole_Cards, index, every)), whole)
        << Whole_Cards[index] << " broken after every word: " << Message();
  }
  // The eleven cards give 56 single breaks; the bound makes the test fail if the loops come to
  // cover far fewer.
  EXPECT_GT(broken_readings, 50);
  // A comment after a card, or after its "=", is no word of it.
  Lines commented = Broken_Card(Whole_Cards, 9, {8});
  // The atom O1 is broken after its eighth word, U22: index 9 holds the part that ends in "=",
  // index 10 the rest, and the hydrogen has moved from 10 to 11. The comment after the "=" must
  // not hide the continuation.
  commented[9] += " ! U33 U23 U13 U12 next";
  commented[11] += " ! a riding hydrogen";
  commented[2] += "  ! the standard deviations";
  EXPECT_EQ(SHELX_Reading(commented), whole) << Message();
}

TEST_F(ReadSHELXPhase, CardsCutShortOrOfAnotherCountOfWordsAreRefusedAtTheirLine) {
  const auto with = [](std::size_t index, const Lines& cards) {
    Lines lines(Whole_Cards.begin(), Whole_Cards.begin() + static_cast<std::ptrdiff_t>(index));
    lines.insert(lines.end(), cards.begin(), cards.end());
    return lines;
  };
  const std::vector<std::pair<Lines, std::string>> cases = {
      // The file ends inside a card.
      {with(9, {"O1 3 0.1 0.2 0.3 21.0 0.05 0.06 ="}), " => The card ends in = but the file ends: it is cut short at line 10"},
      {with(2, {"CELL 0.71073 5.0 6.0 7.0 90 100 90 ="}),
       " => The card ends in = but the file ends: it is cut short at line 3"},
      // An anisotropic atom of one U value too few or too many, or without its "=".
      {with(9, {"O1 3 0.1 0.2 0.3 21.0 0.05 0.06 =", "  0.04 0.001 0.002", "END"}),
       " => Atom O1 has 9 values: an atom has 3 to 6, or 10 with its U values at line 10"},
      {with(9, {"O1 3 0.1 0.2 0.3 21.0 0.05 0.06 =", "  0.04 0.001 0.002 0.003 0.004", "END"}),
       " => Atom O1 has 11 values: an atom has 3 to 6, or 10 with its U values at line 10"},
      {with(9, {"O1 3 0.1 0.2 0.3 21.0 0.05 0.06 0.04", "  0.001 0.002 0.003", "END"}),
       " => Atom O1 has 7 values: an atom has 3 to 6, or 10 with its U values at line 10"},
      // A word that is no number on the line that continues a card.
      {with(9, {"O1 3 0.1 0.2 0.3 21.0 0.05 0.06 =", "  0.04 0.001x 0.002 0.003", "END"}),
       " => Atom O1: U23 0.001x is not a number at line 11"},
      {with(1, {"CELL 0.71073 5.0 =", "  6.0x 7.0 90 100 90", "END"}), " => CELL 6.0x is not a number at line 3"},
  };
  for (const auto& [lines, message] : cases) {
    Clear_Formats_Error();
    Read_SHELX_Phase(lines, Count(lines), cell, group, atoms);
    EXPECT_EQ(Message(), message) << lines[lines.size() - 2];
    EXPECT_EQ(atoms.Atom_Count, 0) << message;
  }
  // Read from a file, the message names it.
  Temp_File file("cut_short.res", Join(with(9, {"O1 3 0.1 0.2 0.3 21.0 0.05 0.06 ="})));
  Readn_Set_Crystal_Structure(file.Name(), cell, group, atoms, "SHX");
  EXPECT_EQ(Message(), (" => The card ends in = but the file ends: it is cut short at line 10 of " + file.Name())
                           .substr(0, Formats_Error_Text_Length));
}

TEST_F(ReadSHELXPhase, EveryNumberOfAFileIsReadWholeOrRefusedAtItsLine) {
  // The cards of the file, the anisotropic atom broken after U22 as SHELX writes it and a
  // CELL card broken too: each number damaged in turn is refused naming the file and its
  // line, or not read at all.
  Lines lines = Broken_Card(Broken_Card(Whole_Cards, 9, {8}), 1, {4});
  // Above, the atom card is broken before the CELL card so that both indexes are those of
  // Whole_Cards. With the CELL card first, O1 would have moved to index 10.
  lines[0] = "TITL every number";
  const std::string text = Join(lines);
  // A short folder: the messages name the whole path within their length.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("shx_" + std::to_string(::getpid()));
  // The process number in the folder name keeps test runs at the same time from writing over each
  // other's file.
  std::filesystem::create_directories(folder);
  const std::string name = (folder / "sweep.res").string();
  // The function given here turns one damaged text into the error flag, the message and the digest
  // of its reading. The bound of 100 on the result makes the test fail if the sweep comes to cover
  // far less.
  EXPECT_GT(damaged_numbers_test::Expect_Every_Number_Read_Whole(
                "sweep.res", text, "", 0,
                [&](const std::string& damaged) {
                  // The unnamed stream is destroyed at the end of this statement, which flushes
                  // and closes the file before it is read below. A named stream would need to be
                  // closed first.
                  std::ofstream(name, std::ios::binary) << damaged;
                  // Fresh objects for each damaged text, so that the digest cannot hold values of
                  // the reading before.
                  Cell_Type c;
                  Space_Group_Type g;
                  Atom_Site_List_Type a;
                  Clear_Formats_Error();
                  Readn_Set_Crystal_Structure(name, c, g, a, "SHX");
                  return damaged_numbers_test::Reading_Type{Formats_Error(), Message(),
                                                            std::to_string(Reading_Digest(c, g, a))};
                }),
            100);
  std::filesystem::remove_all(folder);
}

TEST_F(ReadSHELXPhase, InstructionsAreNotAtomsAndOrderMatters) {
  // UNIT followed by numbers has the shape of an atom card, so the count of one atom below shows
  // that it is told apart by its name. It also gives four amounts for the one element of SFAC,
  // which does not stop the reading.
  const Lines lines = {"TITL x", "ZERR 4 0.001 0.002 0.003 0 0 0", "CELL 0.7 5 5 5 90 90 90", "SFAC C",
                       "UNIT 8 16 4 4", "C1 1 0.1 0.2 0.3 11 0.02"};
  Read_SHELX_Phase(lines, Count(lines), cell, group, atoms);
  EXPECT_EQ(cell.Cell_Len_Sig[0], 0.0f);  // ZERR before CELL is not found
  ASSERT_EQ(atoms.Atom_Count, 1);
  EXPECT_EQ(atoms.Atoms[0].Label, "C1");
  EXPECT_EQ(group.Multiplicity, 2);  // LATT absent: 1, centrosymmetric P
}

TEST(SHELXInstructions, ReadersOfTheirOwn) {
  const Lines lines = SHELX_Lines("1", {"SYMM -X,Y+1/2,-Z+1/2", "SYMM X,-Y,Z"}, {});
  // One start is handed from reader to reader in the order of the cards. It counts lines from 1
  // and is moved on by the readers, so it is set back to 1 below before a new set of lines.
  int32_t start = 1, count = 0;
  std::string title;
  Get_SHELX_Title(lines, start, Count(lines), title);
  EXPECT_EQ(title, "test");
  Cell_Parameters cell{}, sigmas{};
  float wavelength = 0;
  int32_t z = 0;
  // The last three arguments are optional results: the wavelength is the first number of the CELL
  // card, and z the first of the ZERR card.
  Get_SHELX_Cell(lines, start, Count(lines), cell, &sigmas, &wavelength, &z);
  EXPECT_FLOAT_EQ(wavelength, 0.71073f);
  EXPECT_EQ(z, 4);
  std::vector<std::string> texts;
  Get_SHELX_Symmetry(lines, start, Count(lines), count, texts);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(texts[1], "X,-Y,Z");
  EXPECT_EQ(start, 7);
  std::vector<std::string> names;
  std::vector<float> amounts;
  Get_SHELX_Content(lines, start, Count(lines), count, names, &amounts);
  EXPECT_EQ(names, (std::vector<std::string>{"C", "H", "O"}));
  EXPECT_EQ(amounts, (std::vector<float>{8, 16, 4}));
  std::vector<float> fv;
  Get_SHELX_Free_Variables(lines, start, Count(lines), count, fv);
  EXPECT_EQ(count, 2);
  EXPECT_FLOAT_EQ(fv[1], 0.6f);
  // The vector holds zeros beyond the values read, so its size does not tell how many free
  // variables there are; the count does.
  EXPECT_EQ(fv[2], 0.0f);
  start = 1;
  // Without an FVAR card there is one free variable, the scale, with the value 1.
  Get_SHELX_Free_Variables(Lines{"nothing"}, start, 1, count, fv);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(fv[0], 1.0f);
  int32_t code = 0;
  start = 1;
  // A LATT card with two numbers does not give its first one as the code: the result is 1, the
  // lattice that a file without LATT gets too.
  Get_SHELX_Lattice(Lines{"LATT 2 3"}, start, 1, code);
  EXPECT_EQ(code, 1);
}

// ============================================================================
// Control-file phases
// ============================================================================
TEST_F(ReadPCRPhase, CellGroupAndAtoms) {
  Read_PCR_Phase(Two_Phase_PCR, Count(Two_Phase_PCR), cell, group, atoms);
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_FLOAT_EQ(cell.Cell_Len[0], 5.431f);
  EXPECT_EQ(group.Multiplicity, 192);
  ASSERT_EQ(atoms.Atom_Count, 2);
  EXPECT_EQ(atoms.Atoms[0].Label, "Si");
  EXPECT_EQ(atoms.Atoms[0].Chem_Symbol, "Si");
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Biso, 0.49524f);
  // The occupancy is the site multiplicity over that of the group: 8 / 192 = 0.04167 for a fully
  // occupied site.
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Occ, 0.04167f);
  EXPECT_EQ(atoms.Atoms[0].Thermal_Kind, "isotr");
  EXPECT_EQ(atoms.Atoms[0].Mult, 8);
  EXPECT_EQ(atoms.Atoms[1].Thermal_Kind, "aniso");
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Aniso[5], 0.0006f);

  // The last argument picks the phase, counted from 1; without it the first is read, as above.
  Read_PCR_Phase(Two_Phase_PCR, Count(Two_Phase_PCR), cell, group, atoms, std::nullopt, 2);
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_FLOAT_EQ(cell.Cell_Len[0], 3.615f);
  ASSERT_EQ(atoms.Atom_Count, 1);
  EXPECT_EQ(atoms.Atoms[0].Chem_Symbol, "Cu");

  // The cell is set to known lengths first, because a phase number beyond the last is no error:
  // the atom list comes back empty and the cell stays as it was, which the length of 1 proves.
  cell = Cell_Of(1, 1, 1);
  Read_PCR_Phase(Two_Phase_PCR, Count(Two_Phase_PCR), cell, group, atoms, std::nullopt, 3);
  EXPECT_FALSE(Formats_Error());
  EXPECT_EQ(atoms.Atom_Count, 0);
  EXPECT_FLOAT_EQ(cell.Cell_Len[0], 1.0f);
}

TEST_F(ReadPCRPhase, Failures) {
  Lines lines = Two_Phase_PCR;
  // Three more numbers follow the six cell parameters; the line is refused instead of being read
  // for its first six.
  lines[20] = "   5.431000   5.431000   5.431000  90.000000  90.000000  90.000000  1 2 3";
  Clear_Formats_Error();
  Read_PCR_Phase(lines, Count(lines), cell, group, atoms);
  EXPECT_EQ(Message(), " => Problems reading Cell Parameters on PCR file");

  lines = Two_Phase_PCR;
  // The marker text stays, but the place of the symbol before it is blank.
  lines[11] = "                   <--Space group symbol";
  Clear_Formats_Error();
  Read_PCR_Phase(lines, Count(lines), cell, group, atoms);
  EXPECT_EQ(Message(), " => Problems reading Space group on PCR file");

  lines = Two_Phase_PCR;
  // NPATT right after the title switches to the multi-pattern layout, in which the phases of this
  // file are no longer found.
  lines.insert(lines.begin() + 1, "NPATT 1 1");
  Clear_Formats_Error();
  Read_PCR_Phase(lines, Count(lines), cell, group, atoms);
  EXPECT_EQ(Message(), " No Phase information was found in this PCR file. Please, check it!");

  // The lines still hold NPATT from the step before. With the Nph heading and its values after it,
  // the same file is read in the multi-pattern layout, and the first phase gives its two atoms.
  lines.insert(lines.begin() + 2, "!Nph Dum Ias Nre Cry Opt Aut");
  lines.insert(lines.begin() + 3, "   1   0   0   0   0   0   1");
  Clear_Formats_Error();
  Read_PCR_Phase(lines, Count(lines), cell, group, atoms);
  EXPECT_FALSE(Formats_Error()) << Message();
  EXPECT_EQ(atoms.Atom_Count, 2);
}

TEST_F(ReadPCRPhase, ATitleOrACommentThatHoldsTheLayoutKeywordIsNoLayout) {
  // Only the first line after the title and the comments opens the multi-pattern layout.
  Lines lines = Two_Phase_PCR;
  lines[0] = "COMM NPATT 2 test";
  lines.insert(lines.begin() + 1, "! NPATT 2 was the first try");
  Clear_Formats_Error();
  // Phase 2 is asked for because reaching it needs the ordinary layout to be followed through the
  // whole first phase, with the lines moved down by the added comment.
  Read_PCR_Phase(lines, Count(lines), cell, group, atoms, std::nullopt, 2);
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_FLOAT_EQ(cell.Cell_Len[0], 3.615f);
  EXPECT_EQ(atoms.Atom_Count, 1);
}

TEST_F(ReadPCRPhase, TheAtomCountIsReadFromTheLeftAdjustedLine) {
  // The first five characters after the leading blanks hold the count, however far
  // the line is indented; numbers beyond them are not the count.
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {"   2   0   0 0.0 0.0 1.0", 2},
      {"        2   0   0 0.0", 2},
      {"2", 2},
      {"      1   0   0", 1},
      {"     12345 9", 2},  // 12345 atoms cannot be in the window: only the two found are kept
  };
  for (const auto& [text, expected] : cases) {
    Lines lines = Two_Phase_PCR;
    // Index 9 is the line that gives the atom count of the first phase, which has two atoms. A
    // count of 1 leaves the second unread, and a count too large is cut to the atoms found.
    lines[9] = text;
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Clear_Formats_Error();
    Read_PCR_Phase(lines, Count(lines), cell, group, atoms);
    EXPECT_FALSE(Formats_Error()) << text;
    EXPECT_EQ(atoms.Atom_Count, expected) << text;
  }
}

TEST_F(ReadPCRPhase, AWindowThatEndsEarlyKeepsOnlyTheAtomsFound) {
  Lines lines = Two_Phase_PCR;
  // Index 26 is the count line of the second phase, which now promises three atoms where there is
  // one.
  lines[26] = "   3   0   0";
  Read_PCR_Phase(lines, Count(lines), cell, group, atoms, std::nullopt, 2);
  EXPECT_FALSE(Formats_Error());
  EXPECT_EQ(atoms.Atom_Count, 1);
  // The list itself is shortened, not just its count, so code that walks the vector meets no blank
  // atoms.
  EXPECT_EQ(atoms.Atoms.size(), 1u);
}


}  // namespace
}  // namespace orvl
