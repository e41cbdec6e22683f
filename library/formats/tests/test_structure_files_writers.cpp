// Tests of the CIF, QKD and SHELX writers.
#include "structure_files_test_support.hpp"

namespace orvl {
namespace {

using namespace formats_test;

// ============================================================================
// CIF writer
// ============================================================================
struct Structure {
  Cell_Type cell;
  Space_Group_Type group;
  Atom_Site_List_Type atoms;
};

// One monoclinic cell and three atoms cover the cases the writers treat differently: Fe1 is
// isotropic with multiplicity 2 and a charged scattering symbol, O1 is anisotropic with a standard
// deviation on x, and O2 is isotropic and partly occupied. Expected strings throughout the tests
// are derived from these numbers, so changing one means updating them.
Structure Test_Structure() {
  Structure s;
  s.cell = Cell_Of(5.4321f, 6.0f, 7.0f, 90.0f, 101.5f, 90.0f);
  s.cell.Cell_Len_Sig = {0.0003f, 0, 0};
  s.group = Group_Of("P 21/c");
  Allocate_Atom_List(3, s.atoms);
  auto& a = s.atoms.Atoms;
  a[0].Label = "Fe1";
  a[0].Scat_Symbol = "Fe3+";
  a[0].Chem_Symbol = "Fe";
  a[0].Pos = {0.0f, 0.0f, 0.0f};
  a[0].Mult = 2;
  // Occ carries the site multiplicity: 0.5 with Mult 2, in a group of multiplicity 4, is a full
  // site. The CIF test expects 0.5 * 4 / 2 = 1.00000 for Fe1 and 0.25 * 4 / 4 = 0.25000 for O2.
  a[0].Occ = 0.5f;
  a[0].Biso = 1.0f;
  a[1].Label = "O1";
  a[1].Scat_Symbol = "O";
  a[1].Chem_Symbol = "O";
  a[1].Pos = {0.12345f, -0.25f, 0.5f};
  // The deviation appears in units of the last printed digit, so 0.12345 with 0.00012 becomes
  // "0.12345(12)"; a zero deviation leaves the plain number.
  a[1].Pos_Sigma = {0.00012f, 0.0f, 0.0f};
  a[1].Mult = 4;
  a[1].Occ = 0.5f;
  a[1].Thermal_Kind = "aniso";
  a[1].Aniso_Kind = "u_ij";
  a[1].Aniso = {0.01f, 0.02f, 0.03f, 0.001f, 0.002f, 0.003f};
  a[2].Label = "O2";
  a[2].Scat_Symbol = "O";
  a[2].Chem_Symbol = "O";
  a[2].Pos = {0.3f, 0.3f, 0.3f};
  a[2].Mult = 4;
  a[2].Occ = 0.25f;
  a[2].Biso = 0.5f;
  return s;
}

TEST_F(WriteCIF, StructuralDataForm) {
  const Structure s = Test_Structure();
  Temp_File file("written.cif");
  // Form 2 writes the structural data alone. The padded block name shows that leading blanks are
  // kept and trailing ones dropped in the "data_" line.
  Write_CIF_Submission_Form(file.Name(), 2, "  my block  ", s.cell, s.group, s.atoms);
  const Lines lines = file.Read();
  ASSERT_GT(lines.size(), 30u);
  EXPECT_EQ(lines[0], std::string(66, '#'));
  EXPECT_EQ(lines[4], "data_  my block");
  // Returns the first line that starts with the given text. The atom rows precede the anisotropic
  // loop, which also has an O1 row, so looking up " O1 " gives the position row. The "(missing)"
  // result makes the comparisons fail with a readable value.
  auto find = [&](std::string_view head) {
    for (const auto& l : lines)
      if (l.compare(0, head.size(), head) == 0) return l;
    return std::string("(missing)");
  };
  EXPECT_EQ(find("_cell_length_a"), Pad_Text("_cell_length_a", 37) + "5.4321(3)");
  // A length of 45 leaves 8 characters for the value after a 37-column name. The volume itself,
  // 5.4321 * 6 * 7 * sin(101.5) or about 223.6, is not compared.
  EXPECT_EQ(find("_cell_volume").size(), 45u);
  EXPECT_EQ(find("_symmetry_space_group_name_H-M"), "_symmetry_space_group_name_H-M       'P 21/c'");
  // Biso is converted to Uiso by dividing by 8 pi squared, about 78.957: 1.0 gives 0.01267 here,
  // and 0.5 gives 0.00633 for O2.
  EXPECT_EQ(find(" Fe1"), " Fe1                   Fe3+  0.00000  0.00000  0.00000  0.01267  1.00000 Uiso");
  EXPECT_EQ(find(" O1 ").substr(0, 48), " O1                    O  0.12345(12) -0.2500  0");
  EXPECT_NE(find(" O1 ").find(" Uani"), std::string::npos);
  EXPECT_EQ(find(" O2 "), " O2                    O  0.30000  0.30000  0.30000  0.00633  0.25000 Uiso");
  int unknown = 0;
  for (const auto& l : lines)
    if (l.find('?') != std::string::npos) ++unknown;
  EXPECT_EQ(unknown, 1);
  // O1 is the one anisotropic atom, so its tensor row closes the file.
  EXPECT_EQ(lines.back().substr(0, 3), " O1");

  Readn_Set_Crystal_Structure(file.Name(), cell, group, atoms, "CIF");
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_EQ(group.Number, 14);
  EXPECT_FLOAT_EQ(cell.Cell_Len[0], 5.4321f);
  ASSERT_EQ(atoms.Atom_Count, 3);
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Pos[0], 0.12345f);
  EXPECT_EQ(atoms.Atoms[1].Thermal_Kind, "aniso");
}

TEST_F(WriteCIF, SettingSuffixesInOneFormAndReadBack) {
  // Tabulated symbol (as the builder returns it) and mode, the symbol written.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"R -3 C:R", "HMS", "R -3 c :R"}, {"R -3 c", "", "R -3 c :H"},  {"P N N N:1", "HMS", "P n n n :1"},
      {"P n n n", "", "P n n n :2"},    {"P 21/c", "", "P 21/c"},     {"F d -3 m:1", "HMS", "F d -3 m :1"},
  };
  // The structure is shared by all cases. The group is replaced each time, but a cell set for one
  // case stays for the next, so the hexagonal cell of the second case also serves the four after
  // it.
  Structure s = Test_Structure();
  for (const auto& [symbol, mode, written] : cases) {
    s.group = Space_Group_Type{};
    // Without a mode the symbol is looked up in its default setting, which the expected strings
    // show as ":H" for R -3 c and ":2" for P n n n. With "HMS" the suffix in the symbol picks the
    // setting, ":R" or ":1".
    if (mode.empty()) {
      Set_SpaceGroup(symbol, s.group);
    } else {
      Set_SpaceGroup(symbol, s.group, std::nullopt, std::nullopt, mode);
    }
    ASSERT_FALSE(Symmetry_Error()) << symbol;
    // A rhombohedral group is read back with a cell on its own axes.
    if (symbol == "R -3 C:R") Set_Cell_Metrics({5.467f, 5.467f, 5.467f}, {53.74f, 53.74f, 53.74f}, s.cell);
    // Hexagonal axes for nearly the same lattice as the rhombohedral cell above: sqrt(3 * 4.95^2 +
    // 14^2) / 3 is about 5.47.
    if (symbol == "R -3 c") Set_Cell_Metrics({4.95f, 4.95f, 14.0f}, {90.0f, 90.0f, 120.0f}, s.cell);
    Temp_File file("suffix.cif");
    Write_CIF_Submission_Form(file.Name(), 2, "x", s.cell, s.group, s.atoms);
    // Stays empty when no symbol line is found, so the comparison below then fails.
    std::string line;
    for (const auto& l : file.Read())
      if (l.rfind("_symmetry_space_group_name_H-M", 0) == 0) line = l;
    EXPECT_EQ(line, "_symmetry_space_group_name_H-M       '" + written + "'") << symbol;
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Readn_Set_Crystal_Structure(file.Name(), cell, group, atoms, "CIF");
    // Comparing the groups, not just their symbols, shows that the suffix was understood on
    // reading and selected the same setting.
    EXPECT_TRUE(Equal_SpaceGroups(group, s.group)) << symbol;
  }
}

TEST_F(WriteCIF, EmptyListAndBlankName) {
  Structure s = Test_Structure();
  // With no atoms the loop header is still written, without rows, and no anisotropic loop follows;
  // hence the last line is the final item name of the atom loop.
  s.atoms = Atom_Site_List_Type{};
  Temp_File file("empty_list.cif");
  Write_CIF_Submission_Form(file.Name(), 2, "", s.cell, s.group, s.atoms);
  const Lines lines = file.Read();
  // A blank block name is written as "?", the CIF mark for an unknown value.
  EXPECT_EQ(lines[4], "data_?");
  EXPECT_EQ(lines.back(), "    _atom_site_adp_type");
}

TEST_F(WriteCIF, SubmissionForms) {
  const Structure s = Test_Structure();
  // Form 0 is the single-crystal form and form 1 the powder form. Each item checked against the
  // form number must be present in one and absent from the other, so a section written for both
  // also fails.
  for (int32_t form : {0, 1}) {
    Temp_File file("form.cif");
    Write_CIF_Submission_Form(file.Name(), form, "x", s.cell, s.group, s.atoms);
    const std::string text = Join(file.Read());
    EXPECT_EQ(text.find("data_global") != std::string::npos, true);
    EXPECT_EQ(text.find("_pd_") != std::string::npos, form == 1) << form;
    EXPECT_EQ(text.find("_exptl_crystal_description") != std::string::npos, form == 0) << form;
    EXPECT_EQ(text.find("_reflns_number_total") != std::string::npos, form == 0) << form;
    // The line breaks on both sides make this match a whole line: "#" and 78 "=" signs, with
    // nothing before or after.
    EXPECT_NE(text.find("\n#" + std::string(78, '=') + "\n"), std::string::npos);
    EXPECT_NE(text.find("# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ \n"), std::string::npos);
    // The 79 characters compared are 78 "#" signs and the line break. This opening rule is longer
    // than the 66 signs that start form 2.
    if (form == 0) {
      EXPECT_EQ(text.substr(0, 79), std::string(78, '#') + "\n");
    }
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Readn_Set_Crystal_Structure(file.Name(), cell, group, atoms, "CIF");
    // The many "?" entries of a submission form must not stop the reader, which still has to find
    // the three atoms.
    ASSERT_FALSE(Formats_Error()) << Message();
    EXPECT_EQ(atoms.Atom_Count, 3);
  }
}

TEST_F(WriteCIF, SubmissionFormsLineByLine) {
  // The whole single-crystal and powder forms of the test structure, fixed lines and
  // trailing blanks included.
  const Structure s = Test_Structure();
  for (int32_t form : {0, 1}) {
    Temp_File file("form_lines.cif");
    Write_CIF_Submission_Form(file.Name(), form, "x", s.cell, s.group, s.atoms);
    // Binary mode keeps the bytes as written, so a carriage return or a trailing blank shows up as
    // a difference.
    std::ifstream written(file.path, std::ios::binary);
    std::ifstream expected(std::string(ORVL_TEST_DATA) + "/cif_submission_form_" + std::to_string(form) + ".cif",
                           std::ios::binary);
    // Without this stop an absent reference file would look like an empty one, and the failure
    // would be reported as surplus lines in the written file.
    ASSERT_TRUE(expected.good()) << form;
    std::string a, b;
    // The reference file drives the loop: a written file that is too short stops the test at the
    // missing line, while one that is too long is caught by the extra read after the loop.
    for (int32_t line = 1; std::getline(expected, b); ++line) {
      ASSERT_TRUE(static_cast<bool>(std::getline(written, a))) << "form " << form << " ends before line " << line;
      EXPECT_EQ(a, b) << "form " << form << ", line " << line;
    }
    EXPECT_FALSE(static_cast<bool>(std::getline(written, a))) << "form " << form << " has more lines";
  }
}

TEST_F(WriteCIF, SubmissionFormLoopsArePaddedAsWholeLines) {
  const Structure s = Test_Structure();
  Temp_File file("form_loops.cif");
  Write_CIF_Submission_Form(file.Name(), 0, "x", s.cell, s.group, s.atoms);
  const Lines lines = file.Read();
  // Loop item lines, indent included, padded to the width of their loop.
  const std::vector<std::string> expected = {
      "    _atom_type_symbol               ",  "    _geom_bond_atom_site_label_1  ",
      "    _geom_bond_publ_flag          ",    "    _geom_contact_atom_site_label_1 ",
      "_geom_angle                   ",        "_geom_torsion_atom_site_label_1 ",
      "_geom_hbond_atom_site_label_D ",        "    ?    ?    ?    ?    ?      ?    ",
      "    _atom_site_aniso_U_11  ",
  };
  // Whole lines are compared, so a missing trailing blank or a wrong indent fails even though the
  // item name is right.
  for (const auto& line : expected) EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  // Every loop of the fixed sections has one "?" per item name.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != "loop_") continue;
    // Counts the item names after "loop_", indented or not, and leaves k at the first line that is
    // not a name, which is the first row of values.
    std::size_t names = 0, k = i + 1;
    while (k < lines.size() && Strip_Text(lines[k]).rfind('_', 0) == 0) ++names, ++k;
    // Rows of unknown values only (the author loop spreads its values over text fields).
    if (k >= lines.size() || lines[k].find_first_not_of("? ") != std::string::npos) continue;
    const std::string row = lines[k];
    // A row such as "    ?    ?    ?    ?    ?      ?    " holds six marks and needs six names
    // above it. A blank line in place of the row counts as zero marks and fails too.
    EXPECT_EQ(static_cast<std::size_t>(std::count(row.begin(), row.end(), '?')), names) << lines[i + 1];
  }
  // The 79-character rule stands once, after the requested category.
  const std::string long_rule = "#" + std::string(78, '=');
  EXPECT_EQ(std::count(lines.begin(), lines.end(), long_rule), 1);
  const auto at = std::find(lines.begin(), lines.end(), long_rule);
  // Guards the std::prev below, which needs an element before the rule. It also stops the test
  // when the file is empty, since begin and end are then equal.
  ASSERT_NE(at, lines.begin());
  EXPECT_EQ(std::prev(at)->rfind("_publ_requested_category", 0), 0u);
}

TEST_F(WriteCIF, PowderProfileTemplate) {
  Temp_File file("profile.cif");
  Write_CIF_Powder_Profile(file.Name(), 5);
  Lines lines = file.Read();
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[2], "_pd_block_id         5");
  // The same file is written three times and each call replaces its contents. Block 0 gives "?",
  // and 1000, which needs four digits, fills the three-character number field with asterisks.
  Write_CIF_Powder_Profile(file.Name(), 0);
  EXPECT_EQ(file.Read()[2], "_pd_block_id      ?");
  Write_CIF_Powder_Profile(file.Name(), 1000);
  EXPECT_EQ(file.Read()[2], "_pd_block_id       ***");
}

TEST_F(WriteCIF, AnUnwritableFileIsAFatalError) {
  const Structure s = Test_Structure();
  // Capturing must start before the call, because the message goes to stderr as well as into the
  // exception; both have to name the file. Unlike the SHELX writer, which sets the error flag and
  // returns, this writer throws.
  testing::internal::CaptureStderr();
  try {
    Write_CIF_Submission_Form("/nonexistent/dir/x.cif", 2, "x", s.cell, s.group, s.atoms);
    ADD_FAILURE() << "the writer returned";
  } catch (const Fatal_Library_Error& e) {
    EXPECT_EQ(e.Status, 1);
    EXPECT_NE(std::string(e.what()).find("x.cif"), std::string::npos) << e.what();
  }
  EXPECT_NE(testing::internal::GetCapturedStderr().find("x.cif"), std::string::npos);
}

// ============================================================================
// QKD writer
// ============================================================================
TEST_F(WriteQKD, LayoutAndRoundTrip) {
  Structure s = Test_Structure();
  s.atoms.Atoms[0].Info = "iron site";
  Temp_File file("written.qkd");
  const int unit = Find_Free_Unit_Number();
  // The QKD writers take an open unit, not a file name, so the caller opens and closes it. The
  // close comes before the file is read back, so that all records are in it.
  ASSERT_EQ(Open_Unit(unit, file.Name(), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  Write_QKD(unit, s.cell, s.group, s.atoms, "a title");
  Close_Unit(unit);
  const Lines lines = file.Read();
  EXPECT_EQ(lines[0], "TITLE a title");
  EXPECT_EQ(lines[1], "!  Automatically generated QKD file (Write_QKD)");
  EXPECT_EQ(lines[3].substr(0, 21), "Cell  5.4321(3)      ");
  EXPECT_EQ(lines[4], "!     Space Group #  14");
  EXPECT_EQ(lines[5], "Spgr  P 21/c              ");
  EXPECT_EQ(lines[6].substr(0, 11), "!      Atom");
  EXPECT_EQ(lines[7].substr(0, 15), "Atom     Fe1  F");
  EXPECT_EQ(lines[8].substr(0, 40), "Atom      O1  O     0.12345(12)  -0.2500");
  // An anisotropic atom given as u_ij gets two lines after its atom line: the tensor as given, and
  // its beta form on a line starting with "!".
  EXPECT_EQ(lines[9].substr(0, 7), "U_ij   ");
  EXPECT_EQ(lines[10].substr(0, 8), "!Beta   ");

  Readn_Set_Crystal_Structure(file.Name(), cell, group, atoms, "QKD");
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_EQ(group.Number, 14);
  ASSERT_EQ(atoms.Atom_Count, 3);
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Pos[0], 0.12345f);
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Pos_Sigma[0], 0.00012f);
  // The tensor was given as u_ij but comes back as beta, so the original values are converted
  // before they are compared.
  EXPECT_EQ(atoms.Atoms[1].Aniso_Kind, "beta");
  const Tensor_Six beta = U_To_Beta(s.atoms.Atoms[1].Aniso, s.cell);
  // For the second component 2 pi^2 * 0.02 / 6^2 is about 0.01097, which allows an error near
  // 2e-7. The absolute term keeps the tolerance above zero for components close to zero.
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(atoms.Atoms[1].Aniso[k], beta[k], 1e-5f * std::fabs(beta[k]) + 1e-7f);
  EXPECT_EQ(atoms.Atoms[0].Info, "iron site");
  EXPECT_FLOAT_EQ(atoms.Atoms[2].Biso, 0.5f);
}

// A group that no tabulated symbol names (P 2/m with its origin moved by a/4) is written as
// generators, never as "Spgr Unknown", and reads back as the same group.
TEST_F(WriteQKD, GroupsWithoutATabulatedSymbolAreWrittenAsGenerators) {
  Structure s = Test_Structure();
  std::vector<Sym_Op_Type> ops;
  // The four operators form a closed group: the twofold axis and the inversion centre both sit at
  // x = 1/4, because -x+1/2 maps 1/4 onto itself.
  for (const char* text : {"x,y,z", "-x+1/2,y,-z", "-x+1/2,-y,-z", "x,-y,z"}) ops.push_back(Read_Operator_Text(text).Op);
  formats_internal::Group_From_Operators(ops, "GEN", s.group);
  ASSERT_EQ(s.group.Multiplicity, 4);
  // Checks the premise of the test: were the symbol found in the table, the writer could name the
  // group and the generator path would not be exercised.
  ASSERT_LE(HM_Setting_Row(s.group.HM_Symbol), 0) << s.group.HM_Symbol;
  Temp_File file("generators.qkd");
  const int unit = Find_Free_Unit_Number();
  ASSERT_EQ(Open_Unit(unit, file.Name(), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  Write_QKD(unit, s.cell, s.group, s.atoms);
  Close_Unit(unit);
  const Lines lines = file.Read();
  // The search ignores case and position, so the keyword is also caught inside a comment line.
  for (const std::string& line : lines) EXPECT_EQ(Upper_Case(line).find("SPGR"), std::string::npos) << line;
  Readn_Set_Crystal_Structure(file.Name(), cell, group, atoms, "QKD");
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_TRUE(Equal_SpaceGroups(group, s.group));
  EXPECT_EQ(atoms.Atom_Count, s.atoms.Atom_Count);
}

TEST_F(WriteQKD, AtomAndMoleculeLinesColumnByColumn) {
  auto field = [](const std::string& text, std::size_t width) { return Pad_Text(text, width); };
  Atom_Site_List_Type atoms;
  Allocate_Atom_List(1, atoms);
  Atom_Site_Type& a = atoms.Atoms[0];
  a.Label = "O1";
  a.Chem_Symbol = "O";
  // Differs from the chemical symbol to show which one is used: the expected Type column holds
  // "O", not "O2-", whereas the CIF rows print the scattering symbol.
  a.Scat_Symbol = "O2-";
  a.Pos = {0.12345f, -0.25f, 0.5f};
  a.Pos_Sigma = {0.00012f, 0.0f, 0.0f};
  a.Biso = 10.5f;
  a.Occ = 0.5f;
  a.Moment = 2.5f;
  a.Charge = -2.0f;
  a.Info = "oxygen";

  Molecular_Crystal_Type crystal;
  // The molecule count is held apart from the vector, so both are set to one.
  crystal.N_Mol = 1;
  crystal.Mol.resize(1);
  Molecule_Type& m = crystal.Mol[0];
  Init_Molecule(m, 1);
  m.Molecule_Name = "water";
  m.Coordinates_Type = "C";
  m.Centre = {0.25f, 0.5f, -0.125f};
  m.Orient_Angles = {10.0f, 20.0f, 30.0f};
  m.Angle_Convention = "E";
  m.TLS_Kind = "---";
  // Centre and orientation codes share one output line, centre first, giving 1 0 0 0 2 0. Having
  // the nonzero codes in different places exposes a swap of the two sets.
  m.Centre_Codes = {1.0f, 0.0f, 0.0f};
  m.Orient_Codes = {0.0f, 2.0f, 0.0f};
  m.Atom_Name[0] = "O1";
  m.Atom_Species[0] = "O";
  m.Atom_Coords[0] = {0.1f, -1.5f, 12.25f};
  m.Atom_Biso[0] = 0.5f;
  m.Atom_Occ[0] = 1.0f;

  Temp_File file("columns.qkd");
  const int unit = Find_Free_Unit_Number();
  ASSERT_EQ(Open_Unit(unit, file.Name(), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  Write_QKD_Atoms(atoms, unit);
  Write_QKD_Atoms_Molecules(crystal, unit);
  Close_Unit(unit);
  const Lines lines = file.Read();
  // Positive numbers keep a leading blank where the sign of -0.2500 stands, so the fields stay
  // aligned at 14 columns. The molecule block starts with the empty line.
  const Lines expected = {
      "!      Atom  Type     x/a           y/b           z/c           Biso          Occ           Spin    "
      "Charge    Info",
      "Atom      O1  O    " + field(" 0.12345(12)", 14) + field("-0.2500", 14) + field(" 0.50000", 14) +
          field(" 10.5000", 14) + field(" 0.50000", 14) + "    2.50   -2.00   # " + field("oxygen", 40),
      "",
      "MOLEX    1  water  C",
      "!    Xc         Yc          Zc        Phi        Theta      Chi     TypeAngles TypeThermal",
      "    0.25000    0.50000   -0.12500   10.00000   20.00000   30.00000      E          ---",
      "         1         0         0         0         2         0   ! Refinemencodes",
      "!Atom   Type        XC          YC          ZC    N1  N2  N3      Biso        Occ ",
      "O1                    O        0.10000    -1.50000    12.25000   0   0   0     0.50000     1.00000",
  };
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(lines[k], expected[k]) << "line " << k + 1;
  // The atom line adds up to 19 columns of label and type, five fields of 14, 21 for spin, charge
  // and the "#", and 40 for the padded remark: 150.
  EXPECT_EQ(lines[1].size(), 150u);
}

TEST_F(WriteQKD, LabelWidthsAndEmptyLists) {
  Atom_Site_List_Type atoms;
  Allocate_Atom_List(2, atoms);
  // The label column is as wide as the longest label, and at least 4: "Atom" and four blanks are
  // followed by 5 columns here and by 20 after the label is changed below. Shorter labels are
  // right-aligned in it, and the header shifts with it.
  atoms.Atoms[0].Label = "ABCDE";
  atoms.Atoms[1].Label = "X";
  atoms.Atoms[1].Thermal_Kind = "aniso";
  atoms.Atoms[1].Aniso_Kind = "beta";
  Temp_File file("labels.qkd");
  const int unit = Find_Free_Unit_Number();
  ASSERT_EQ(Open_Unit(unit, file.Name(), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  Write_QKD_Atoms(atoms, unit);
  atoms.Atoms[0].Label = std::string(20, 'L');
  Write_QKD_Atoms(atoms, unit);
  Write_QKD_Atoms(Atom_Site_List_Type{}, unit);
  Molecular_Crystal_Type crystal;
  Write_QKD_Atoms_Molecules(crystal, unit);
  Close_Unit(unit);
  const Lines lines = file.Read();
  // Each call with two atoms gives a header, two atom lines and one Beta line, so two calls make
  // eight. The empty list and the empty crystal together add just the "No atoms" line.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0].substr(0, 12), "!       Atom");
  EXPECT_EQ(lines[1].substr(0, 13), "Atom    ABCDE");
  EXPECT_EQ(lines[2].substr(0, 14), "Atom        X ");
  EXPECT_EQ(lines[3].substr(0, 7), "Beta   ");
  EXPECT_EQ(lines[4].substr(0, 28), "!     " + std::string(17, ' ') + "Atom ");
  EXPECT_EQ(lines[5].substr(0, 28), "Atom    " + std::string(20, 'L'));
  EXPECT_EQ(lines.back(), "!  No atoms ...");
}

TEST_F(WriteQKD, MolecularCrystalRoundTrip) {
  Temp_File input("molecules_in.qkd", Join(Molecular_QKD));
  Molecular_Crystal_Type crystal;
  Readn_Set_Molecular_Crystal(input.Name(), crystal, "QKD");
  ASSERT_FALSE(Formats_Error()) << Message();
  // Gives the second molecule a tensor before writing, so that the round trip covers the TLS
  // lines. Six different values let the check on the last component detect a shifted order.
  crystal.Mol[1].TLS_Kind = "T";
  crystal.Mol[1].T_Tensor = {1, 2, 3, 4, 5, 6};
  Temp_File output("molecules_out.qkd");
  const int unit = Find_Free_Unit_Number();
  ASSERT_EQ(Open_Unit(unit, output.Name(), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  Write_QKD(unit, crystal);
  Close_Unit(unit);
  const Lines lines = output.Read();
  EXPECT_EQ(lines[0], "!  Automatically generated QKD file (Write_QKD)");
  // The molecule heading is searched for, not expected at a fixed index, because the lines before
  // it depend on the cell, symmetry and free atoms.
  bool found = false;
  for (const auto& l : lines) found = found || l.substr(0, 18) == "MOLEX    2  first ";
  EXPECT_TRUE(found);

  Molecular_Crystal_Type again;
  Readn_Set_Molecular_Crystal(output.Name(), again, "QKD");
  ASSERT_FALSE(Formats_Error()) << Message();
  ASSERT_EQ(again.N_Mol, 2);
  EXPECT_EQ(again.N_Free, 1);
  EXPECT_EQ(again.Mol[0].N_Atoms, 2);
  EXPECT_NEAR(again.Mol[0].Centre[0], 0.3f, 1e-5f);
  EXPECT_FLOAT_EQ(again.Mol[1].T_Tensor[5], 6.0f);
  EXPECT_FLOAT_EQ(again.Mol[1].Atom_Coords[0][1], 0.1f);
}

// ============================================================================
// SHELX writer
// ============================================================================
TEST(WriteSHELX, LatticeSymmetryAndAtoms) {
  const std::vector<std::tuple<std::string, std::string, int>> cases = {
      {"P 21/c", "LATT  1", 1}, {"P 21 21 21", "LATT -1", 3}, {"C 2/c", "LATT  7", 1}, {"P -1", "LATT  1", 0}};
  for (const auto& [symbol, latt, symm] : cases) {
    Structure s = Test_Structure();
    s.group = Group_Of(symbol);
    Temp_File file("written.ins");
    Write_SHELX_Template(file.Name(), 2, "title", 0.71073f, 4, s.cell, s.group, s.atoms);
    const Lines lines = file.Read();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "TITL title");
    EXPECT_EQ(lines[1], "CELL  0.71073   5.4321   6.0000   7.0000 90.000101.500 90.000");
    EXPECT_EQ(lines[3], latt) << symbol;
    int n_symm = 0;
    for (const auto& l : lines) n_symm += l.substr(0, 5) == "SYMM ";
    EXPECT_EQ(n_symm, symm) << symbol;
    EXPECT_EQ(lines.back(), "END ");
    bool atom = false;
    // The last number is 10 plus the occupancy of 0.5; in SHELX adding 10 holds a parameter fixed.
    for (const auto& l : lines) atom = atom || l == "Fe1   0    0.00000    0.00000    0.00000   10.50000";
    EXPECT_TRUE(atom) << symbol;

    // An angle of 100 degrees or more fills its 7 columns and joins the angle before it
    // ("90.000101.500"), which the reader refuses as no number rather than read the cell
    // wrong; the symmetry is read back with the cell line written apart.
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Readn_Set_Crystal_Structure(file.Name(), cell, group, atoms, "SHX");
    EXPECT_TRUE(Formats_Error());
    EXPECT_EQ(Strip_Text(Formats_Error_Text()), "=> CELL 90.000101.500 is not a number at line 2 of " + file.Name());
    Lines apart = lines;
    apart[1] = "CELL 0.71073 5.4321 6.0 7.0 90 101.5 90";
    Temp_File read_back("read_back.ins", Join(apart));
    // No call clears the error between the two reads, so the check below also shows that a
    // successful read resets the error left by the refused one.
    Readn_Set_Crystal_Structure(read_back.Name(), cell, group, atoms, "SHX");
    ASSERT_FALSE(Formats_Error()) << Formats_Error_Text();
    EXPECT_EQ(group.Multiplicity, s.group.Multiplicity) << symbol;
  }
}

TEST(WriteSHELX, StandardDeviationsAndSymmetryLinesInFull) {
  Structure s = Test_Structure();
  s.cell.Cell_Ang_Sig = {0.0f, 0.0125f, 0.0f};
  Temp_File file("zerr.ins");
  Write_SHELX_Template(file.Name(), 1, "t", 0.71073f, 4, s.cell, s.group, s.atoms);
  const Lines lines = file.Read();
  ASSERT_GE(lines.size(), 5u);
  // The angle deviations have three decimals: 0.0125 as a float lies slightly above the half and
  // is rounded up to 0.013.
  EXPECT_EQ(lines[2], "ZERR   4       0.0003  0.0000  0.0000  0.000  0.013  0.000");
  // One SYMM line for P 21/c: the second operator in capitals, blank-padded to 50.
  EXPECT_EQ(lines[4], "SYMM " + Pad_Text(Upper_Case(Trim_Text(s.group.Op_Texts[1])), 50));
  EXPECT_EQ(lines[4].size(), 55u);
  EXPECT_EQ(lines[5], "SFAC ");
  EXPECT_EQ(lines[6], "UNIT ");
  // Job code 1 puts a TREF line between UNIT and HKLF. With code 3, tested below, HKLF follows
  // UNIT directly, and code 2 lists the atoms instead.
  EXPECT_EQ(lines[7], "TREF ");
  EXPECT_EQ(lines[8], "HKLF 4");
}

TEST(WriteSHELX, OriginAwayFromTheCentreAndJobCodes) {
  Structure s = Test_Structure();
  s.group = Group_Of("P 1 21/c 1");
  // Forces the centric code that the writer refuses. It then puts an error line in the file after
  // TITL, CELL and ZERR and stops, which gives four lines.
  s.group.Centric_Code = 0;
  Temp_File file("origin.ins");
  Write_SHELX_Template(file.Name(), 2, "t", 0.7f, 4, s.cell, s.group, s.atoms);
  Lines lines = file.Read();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], " ERROR: Origin not at -1 ");
  s.group = Group_Of("P 1");
  Write_SHELX_Template(file.Name(), 3, "t", 0.7f, 4, s.cell, s.group, s.atoms);
  lines = file.Read();
  EXPECT_EQ(lines[lines.size() - 3], "UNIT ");
  EXPECT_EQ(lines[lines.size() - 2], "HKLF 4");
  // The error flag stays set until cleared, so it is reset before each failing write; otherwise
  // the check could pass on an earlier error.
  Clear_Formats_Error();
  Write_SHELX_Template("/nonexistent/dir/x.ins", 0, "t", 0.7f, 4, s.cell, s.group, s.atoms);
  EXPECT_TRUE(Formats_Error());
  // A file whose records do not reach the disk (a full device) is an error naming it.
  if (std::filesystem::exists("/dev/full")) {
    Clear_Formats_Error();
    Write_SHELX_Template("/dev/full", 3, "t", 0.7f, 4, s.cell, s.group, s.atoms);
    EXPECT_TRUE(Formats_Error());
    EXPECT_EQ(Message(), "Error writing the file: /dev/full");
  }
}


}  // namespace
}  // namespace orvl
