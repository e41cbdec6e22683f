// Tests of the CIF reader, on hand-made blocks and on outside files.
#include "structure_files_test_support.hpp"
#include "structure_digest.hpp"
#include "library/tables/spacegroup_tables.hpp"

#include <fstream>
#include <iterator>
#include <numbers>

namespace orvl {
namespace {

using namespace formats_test;

// ============================================================================
// CIF reader
// ============================================================================
TEST(CIFItems, NumbersWithStandardDeviations) {
  const Lines lines = {"_cell_length_a 5.4311(2)", "_cell_length_b ?", "_cell_length_c 1 2",
                       "_diffrn_ambient_pressure 100(5)", "_cell_formula_units_Z 8"};
  Cell_Parameters cell{}, sigmas{};
  int32_t start = 1;
  Get_CIF_Cell_Items(lines, start, 5, cell, sigmas);
  EXPECT_FLOAT_EQ(cell[0], 5.4311f);
  EXPECT_FLOAT_EQ(sigmas[0], 0.0002f);
  EXPECT_FLOAT_EQ(cell[1], 1.0f);
  EXPECT_FLOAT_EQ(cell[2], 1.0f);
  EXPECT_FLOAT_EQ(cell[5], 90.0f);
  float p = 0, s = 0;
  start = 1;
  Get_CIF_Pressure(lines, start, 5, p, s);
  EXPECT_FLOAT_EQ(p, 0.0001f);
  EXPECT_FLOAT_EQ(s, 0.000005f);
  start = 1;
  Get_CIF_Pressure(Lines{"nothing"}, start, 1, p, s);
  EXPECT_FLOAT_EQ(p, 0.0f);
  EXPECT_FLOAT_EQ(s, 1e-5f);
  int32_t z = 0;
  start = 1;
  Get_CIF_Z(lines, start, 5, z);
  EXPECT_EQ(z, 8);
  float t = 0, w = 0;
  start = 1;
  Get_CIF_Temperature(lines, start, 5, t, s);
  EXPECT_FLOAT_EQ(t, 298.0f);
  start = 1;
  Get_CIF_Wavelength(lines, start, 5, w);
  EXPECT_FLOAT_EQ(w, 0.71073f);
}

TEST(CIFItems, SymbolsWithTheirSuffixes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"'P n m a'", "P n m a"},          {"P n m a", ""},
      {"'F d -3 m S1'", "F d -3 m :1"},  {"'F d -3 m Z'", "F d -3 m"},
      {"'R -3 m H'", "R -3 m"},          {"'R -3 m R'", "R -3 m :R"},
      {"'R -3 m :H'", "R -3 m"},         {"'R -3 m :R'", "R -3 m :R"},
      {"\"P 21/c\"", "P 21/c"},          {"?", ""},
      {"'P 1'", "P 1"},                  {"'I 41/a m d Z'", "I 41/a m d"},
      // ICSD's S: origin choice 1 of a group with two, the one origin of others.
      {"'F d -3 m S'", "F d -3 m :1"},   {"'P n n n S'", "P n n n :1"},
      {"'P 42/m m c S'", "P 42/m m c"},  {"'C c c a S'", "C c c a :1"},
      // A change of basis in brackets keeps the symbol whole past its 20 characters.
      {"'P 42/n m c :2 (c+1/2,a,b-5/12)'", "P 42/n m c :2 (c+1/2,a,b-5/12)"},
  };
  for (const auto& [value, expected] : cases) {
    std::string symbol;
    int32_t start = 1;
    Get_CIF_HM_Symbol(Lines{"_symmetry_space_group_name_H-M " + value}, start, 1, symbol, 20);
    EXPECT_EQ(symbol, expected) << value;
  }
  std::string symbol;
  int32_t start = 1;
  // The parent group of a magnetic file is not that of the structure in its own cell.
  Get_CIF_HM_Symbol(Lines{"_parent_space_group.name_H-M_alt 'F m -3 m'"}, start, 1, symbol, 20);
  EXPECT_EQ(symbol, "");
  start = 1;
  Get_CIF_HM_Symbol(Lines{"_parent_space_group.name_H-M_alt 'F m -3 m'", "_space_group.name_H-M_alt 'P n m a'"}, start,
                    2, symbol, 20);
  EXPECT_EQ(symbol, "P n m a");
  start = 1;
  Get_CIF_HM_Symbol(Lines{"_space_group_name_H-M_alt", "'R -3 c H'"}, start, 2, symbol, 20);
  EXPECT_EQ(symbol, "R -3 c");
  start = 1;
  Get_CIF_Hall_Symbol(Lines{"_symmetry_space_group_name_Hall ?", "_space_group_name_Hall '-P 2ac 2n'"}, start, 2,
                      symbol);
  EXPECT_EQ(symbol, "-P 2ac 2n");
}

TEST(CIFItems, NamesTitleAndFormula) {
  std::string text;
  int32_t start = 1;
  Get_CIF_Chemical_Name(Lines{"_chemical_name_common ?", "_chemical_name_systematic 'iron oxide'"}, start, 2, text);
  EXPECT_EQ(text, "?");
  start = 1;
  Get_CIF_Chemical_Name(Lines{"_chemical_name_systematic 'iron oxide'"}, start, 1, text);
  EXPECT_EQ(text, "iron oxide");
  start = 1;
  Get_CIF_Title(Lines{"_publ_section_title", ";", " The structure of X", ";"}, start, 4, text);
  EXPECT_EQ(text, "The structure of X");
  start = 1;
  Get_CIF_Title(Lines{"_publ_section_title 'A title'"}, start, 1, text);
  EXPECT_EQ(text, "A title");

  const std::vector<std::pair<std::string, std::vector<std::pair<std::string, float>>>> cases = {
      {"'Fe2 O3'", {{"Fe", 2}, {"O", 3}}},
      {"'C12 H22 O11'", {{"C", 12}, {"H", 22}, {"O", 11}}},
      {"'Fe S'", {{"Fe", 1}, {"S", 1}}},
      {"'Ca0.5 Sr0.5 Ti O3'", {{"Ca", 0.5f}, {"Sr", 0.5f}, {"Ti", 1}, {"O", 3}}},
      {"\"Fe S\"", {}},
      {"?", {}}};
  for (const auto& [value, expected] : cases) {
    int32_t count = -1;
    std::vector<std::string> symbols;
    std::vector<float> amounts;
    start = 1;
    Get_CIF_Formula(Lines{"_chemical_formula_sum " + value}, start, 1, count, symbols, amounts);
    ASSERT_EQ(count, static_cast<int32_t>(expected.size())) << value;
    for (std::size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(symbols[k], expected[k].first) << value;
      EXPECT_FLOAT_EQ(amounts[k], expected[k].second) << value;
    }
  }
}

TEST(CIFItems, OperatorLoopsEndAtTheNextLoopOrName) {
  // Lines of a block and the operators read from it.
  const std::vector<std::pair<Lines, std::vector<std::string>>> cases = {
      {{"loop_", "_symmetry_equiv_pos_as_xyz", "'x, y, z'", "# comment", "'-x, -y, -z'", "", "'x+1/2, y, z'",
        "loop_", "_publ_author_name", "'International Tables Vol C'"},
       {"x, y, z", "-x, -y, -z", "x+1/2, y, z"}},
      // Unquoted operators, an id column before them, a comment after loop_.
      {{"loop_ # symmetry", "_space_group_symop_id", "_space_group_symop_operation_xyz", "1 x,y,z", "2 -x,-y,z",
        "_cell_length_a 5"},
       {"x,y,z", "-x,-y,z"}},
      // A row may run over two lines; the operator column need not be the last.
      {{"loop_", "_symmetry_equiv_pos_as_xyz", "_symmetry_equiv_pos_site_id", "x,y,z", "1", "-x,y,-z", "2"},
       {"x,y,z", "-x,y,-z"}},
      // A single operator outside a loop.
      {{"_symmetry_equiv_pos_as_xyz 'x,y,z'"}, {"x,y,z"}},
      // The name inside a text field is no item.
      {{"_publ_section_comment", ";", "_symmetry_equiv_pos_as_xyz 'x,y,z'", ";"}, {}},
  };
  for (const auto& [lines, expected] : cases) {
    int32_t count = 0;
    std::vector<std::string> ops;
    int32_t start = 1;
    Get_CIF_Symmetry_Operators(lines, start, Count(lines), count, ops);
    EXPECT_EQ(ops, expected) << lines[1];
    EXPECT_EQ(count, static_cast<int32_t>(expected.size()));
  }
}

TEST(CIFAtomSites, ColumnsRowsAndAnisotropicValues) {
  const Lines lines = {
      "loop_",
      "_atom_site_label",
      "_atom_site_type_symbol",
      "_atom_site_wyckoff_symbol",
      "_atom_site_fract_x",
      "_atom_site_fract_y",
      "_atom_site_fract_z",
      "_atom_site_U_iso_or_equiv",
      "O1 O2- a 0.1(1) 0.2 0.3 0.01(2)",
      "C1 C b 0.5 0 0 0.02",
      "C1 C c 0.6 0 0 0.03",
      "loop_ # anisotropic",
      "_atom_site_aniso_label",
      "_atom_site_aniso_U_11",
      "_atom_site_aniso_U_22",
      "_atom_site_aniso_U_33",
      "_atom_site_aniso_U_12",
      "_atom_site_aniso_U_13",
      "_atom_site_aniso_U_23",
      "C1 0.01 0.02 0.03 0 0 0",
      "C1 0.04 0.05 0.06 0 0 0",
      "Zz 0.04 0.05 0.06 0 0 0",
  };
  int32_t start = 1, count = 0;
  Atom_Site_List_Type atoms;
  Clear_Formats_Error();
  Get_CIF_Atom_Sites(lines, start, Count(lines), count, atoms);
  ASSERT_FALSE(Formats_Error()) << Message();
  ASSERT_EQ(count, 3);
  const Atom_Site_Type& o = atoms.Atoms[0];
  EXPECT_EQ(o.Chem_Symbol, "O");
  EXPECT_EQ(o.Scat_Symbol, "O2-");
  EXPECT_FLOAT_EQ(o.Pos_Sigma[0], 0.1f);
  EXPECT_FLOAT_EQ(o.Ueq, 0.01f);
  EXPECT_FLOAT_EQ(o.Biso, 0.01f * 78.95683f);
  EXPECT_FLOAT_EQ(o.Biso_Sigma, 0.02f * 78.95683f);
  EXPECT_FLOAT_EQ(o.Occ, 1.0f);
  EXPECT_EQ(atoms.Atoms[1].Thermal_Kind, "aniso");
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Aniso[0], 0.01f);
  EXPECT_EQ(atoms.Atoms[1].Pos[1], 0.0f);
  EXPECT_FLOAT_EQ(atoms.Atoms[2].Aniso[0], 0.04f);
  EXPECT_EQ(atoms.Atoms[2].Biso, 0.0f);
}

TEST(CIFAtomSites, SymbolsFromLabelsOccupancyOrderAndErrors) {
  const Lines lines = {"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                       "_atom_site_occupancy", "O1 0 0 0 0.25", "Fe1 0.1 0 0 0.5", "Ow1 0.2 0 0 1.0", "Cl1 .3 0 0 ?"};
  int32_t start = 1, count = 0;
  Atom_Site_List_Type atoms;
  Get_CIF_Atom_Sites(lines, start, Count(lines), count, atoms);
  ASSERT_EQ(count, 4);
  // The fully occupied atom comes first, the occupancies relative to the largest.
  EXPECT_EQ(atoms.Atoms[0].Label, "Ow1");
  EXPECT_EQ(atoms.Atoms[0].Chem_Symbol, "O");  // "Ow" is no element: its first letter
  EXPECT_EQ(atoms.Atoms[2].Label, "O1");
  EXPECT_FLOAT_EQ(atoms.Atoms[2].Occ, 0.25f);
  EXPECT_EQ(atoms.Atoms[1].Chem_Symbol, "Fe");
  EXPECT_EQ(atoms.Atoms[3].Chem_Symbol, "Cl");
  EXPECT_EQ(atoms.Atoms[3].Scat_Symbol, "Cl");

  const Lines no_z = {"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "A 0 0"};
  start = 1;
  Get_CIF_Atom_Sites(no_z, start, Count(no_z), count, atoms);
  EXPECT_EQ(Message(), " Error reading atoms");
  EXPECT_EQ(atoms.Atom_Count, 0);
}

const Lines Rutile_CIF = {
    "data_global",
    "_journal_name_full ?",
    "data_rutile",
    "_cell_length_a 4.5937(1)",
    "_cell_length_b 4.5937(1)",
    "_cell_length_c 2.9587(1)",
    "_cell_angle_alpha 90",
    "_cell_angle_beta 90",
    "_cell_angle_gamma 90",
    "_symmetry_space_group_name_H-M 'P 42/m n m'",
    "loop_",
    "_atom_site_label",
    "_atom_site_fract_x",
    "_atom_site_fract_y",
    "_atom_site_fract_z",
    "_atom_site_B_iso_or_equiv",
    "Ti 0 0 0 0.4",
    "O 0.3048(2) 0.3048(2) 0 0.5",
    "",
    "data_second",
    "_cell_length_a 3",
    "_cell_length_b 3",
    "_cell_length_c 3",
    "loop_",
    "_symmetry_equiv_pos_as_xyz",
    "'x,y,z'",
    "'-x,-y,-z'",
    "",
    "loop_",
    "_atom_site_label",
    "_atom_site_fract_x",
    "_atom_site_fract_y",
    "_atom_site_fract_z",
    "Na 0.1 0.2 0.3",
};

TEST_F(ReadCIFPhase, BlocksCellGroupAndOccupancies) {
  Read_CIF_Phase(Rutile_CIF, Count(Rutile_CIF), cell, group, atoms);
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_FLOAT_EQ(cell.Cell_Len[2], 2.9587f);
  EXPECT_FLOAT_EQ(cell.Cell_Len_Sig[0], 0.0001f);
  EXPECT_EQ(group.Number, 136);
  ASSERT_EQ(atoms.Atom_Count, 2);
  EXPECT_EQ(atoms.Atoms[0].Mult, 2);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Occ, 2.0f / 16.0f);
  EXPECT_EQ(atoms.Atoms[1].Mult, 4);
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Occ, 0.25f);
  EXPECT_NEAR(atoms.Atoms[1].Biso, 0.5f, 1e-5f);

  Read_CIF_Phase(Rutile_CIF, Count(Rutile_CIF), cell, group, atoms, std::nullopt, 2);
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_EQ(group.Multiplicity, 2);
  ASSERT_EQ(atoms.Atom_Count, 1);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Occ, 1.0f);
  EXPECT_FLOAT_EQ(cell.Cell_Ang[0], 90.0f);

  Read_CIF_Phase(Rutile_CIF, Count(Rutile_CIF), cell, group, atoms, std::nullopt, 3);
  EXPECT_EQ(Message(), " Error reading atoms");
}

TEST_F(ReadCIFPhase, TheReadersOfAPhaseAndOfItsSitesClearTheStateOnEntry) {
  // A caller tests the state after either reader: a failure before it is not this file's.
  Set_Formats_Error("an earlier failure");
  Read_CIF_Phase(Rutile_CIF, Count(Rutile_CIF), cell, group, atoms);
  EXPECT_FALSE(Formats_Error()) << Message();
  EXPECT_EQ(group.Number, 136);
  const std::vector<std::string> loop = {"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                                         "_atom_site_fract_z", "Na 0.1 0.2 0.3"};
  Set_Formats_Error("an earlier failure");
  int32_t start = 1, count = 0;
  Atom_Site_List_Type sites;
  Get_CIF_Atom_Sites(loop, start, Count(loop), count, sites);
  EXPECT_FALSE(Formats_Error()) << Message();
  EXPECT_EQ(count, 1);
}

TEST_F(ReadCIFPhase, MissingSymmetryAndTooManyBlocks) {
  const Lines no_symmetry = {"data_x", "loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                             "_atom_site_fract_z", "A 0 0 0"};
  Read_CIF_Phase(no_symmetry, Count(no_symmetry), cell, group, atoms);
  EXPECT_EQ(Message(), " => No Space Group/No Symmetry information in this file");
  EXPECT_EQ(atoms.Atom_Count, 1);

  Lines blocks;
  for (int k = 0; k < 250; ++k) blocks.push_back("data_" + std::to_string(k));
  Clear_Formats_Error();
  Read_CIF_Phase(blocks, Count(blocks), cell, group, atoms);
  EXPECT_EQ(Message(), " => Too many phases in this file");
}

/// A block of P 1 in a 5 x 6 x 7 cell whose atom-site loop names the label, the three
/// coordinates and then `more`, followed by `rest` (its rows, and what comes after them).
Lines P1_Site_Block(const Lines& more, const Lines& rest) {
  Lines lines = {"data_x",
                 "_cell_length_a 5",
                 "_cell_length_b 6",
                 "_cell_length_c 7",
                 "_symmetry_space_group_name_H-M 'P 1'",
                 "loop_",
                 "_atom_site_label",
                 "_atom_site_fract_x",
                 "_atom_site_fract_y",
                 "_atom_site_fract_z"};
  lines.insert(lines.end(), more.begin(), more.end());
  lines.insert(lines.end(), rest.begin(), rest.end());
  return lines;
}

TEST_F(ReadCIFPhase, UIsotropicToBAndAnisotropicToBeta) {
  const Lines lines = P1_Site_Block({"_atom_site_U_iso_or_equiv"}, {"A 0.1 0.2 0.3 0.01",
                                                                  "B 0.2 0.2 0.3 0.01",
                                                                  "loop_",
                                                                  "_atom_site_aniso_label",
                                                                  "_atom_site_aniso_U_11",
                                                                  "_atom_site_aniso_U_22",
                                                                  "_atom_site_aniso_U_33",
                                                                  "_atom_site_aniso_U_23",
                                                                  "_atom_site_aniso_U_13",
                                                                  "_atom_site_aniso_U_12",
                                                                  "B 0.01 0.02 0.03 0.004 0.005 0.006"});
  Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_NEAR(atoms.Atoms[0].Biso, 0.7896f, 1e-4f);
  EXPECT_EQ(atoms.Atoms[1].Biso, 0.0f);
  EXPECT_EQ(atoms.Atoms[1].Aniso_Kind, "beta");
  const Tensor_Six beta = U_To_Beta({0.01f, 0.02f, 0.03f, 0.006f, 0.005f, 0.004f}, cell);
  for (std::size_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(atoms.Atoms[1].Aniso[k], beta[k]);
}

TEST_F(ReadCIFPhase, WordsEndAtBlanksTabsAndLineEndsOnly) {
  // Words of every length up to past sixteen characters, after runs of blanks and tabs
  // that end anywhere in a group of eight: a byte above 0x7f or a control character other
  // than a tab, carriage return or line feed belongs to its word.
  const Lines lines = P1_Site_Block({}, {"A\t0.1  0.2   0.3",
                                         "  Bcdefgh 0.12345678\t\t0.2 0.3\r",
                                         "Caf\xc3\xa9\x01x  0.5\t 0.25 0.125",
                                         "Dlonglabel12 0.0625000000000 0.75 0.875 # a comment",
                                         "E 0.1 0.2 0.3",
                                         "         F          0.5 \t        0.25       \t0.125           ",
                                         "'G'h'  0.1\t'0.2'  \"0.3\"",
                                         "'H i' \t 0.1 0.2 0.3"});
  Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
  ASSERT_FALSE(Formats_Error()) << Message();
  ASSERT_EQ(atoms.Atom_Count, 8);
  const std::vector<std::string> labels = {"A", "Bcdefgh", "Caf\xc3\xa9\x01x", "Dlonglabel12", "E", "F", "G'h", "H i"};
  const std::vector<Real_Vector_3> positions = {{0.1f, 0.2f, 0.3f},      {0.12345678f, 0.2f, 0.3f}, {0.5f, 0.25f, 0.125f},
                                                {0.0625f, 0.75f, 0.875f}, {0.1f, 0.2f, 0.3f},        {0.5f, 0.25f, 0.125f},
                                                {0.1f, 0.2f, 0.3f},       {0.1f, 0.2f, 0.3f}};
  for (std::size_t k = 0; k < labels.size(); ++k) {
    EXPECT_EQ(Trim_Text(atoms.Atoms[k].Label), labels[k]) << k;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(atoms.Atoms[k].Pos[i], positions[k][i]) << k;
  }
}

TEST(WildCIFFiles, AreReadOrRefusedWithAMessage) {
  // CIF files written by many programs (Debian's pymatgen-test-files, when installed).
  const std::filesystem::path dir = "/usr/share/doc/pymatgen-test-files";
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) GTEST_SKIP() << "no CIF files from the wild here";
  int read = 0, refused = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cif" && ext != ".mcif") continue;
    File_Lines_Type file;
    Load_File_Lines(entry.path().string(), file);
    int32_t blocks = 0;
    for (const auto& line : file.Text_Lines) {
      const std::string head = Lower_Case(Strip_Text(line).substr(0, 11));
      blocks += head.compare(0, 5, "data_") == 0 && head != "data_global";
    }
    for (int32_t phase = 1; phase <= std::max(blocks, 1); ++phase) {
      Cell_Type cell;
      Space_Group_Type group;
      Atom_Site_List_Type atoms;
      Readn_Set_Crystal_Structure(entry.path().string(), cell, group, atoms, "CIF", phase, nullptr, &file);
      if (Formats_Error()) {
        ++refused;
        EXPECT_FALSE(Message().empty()) << entry.path();
      } else {
        ++read;
        EXPECT_EQ(atoms.Atom_Count, static_cast<int32_t>(atoms.Atoms.size())) << entry.path();
      }
    }
  }
  EXPECT_GT(read, refused);
}

Lines CIF_With_Symbol(const std::string& value) {
  return {"data_x",
          "_cell_length_a 5.467",
          "_cell_length_b 5.467",
          "_cell_length_c 5.467",
          "_cell_angle_alpha 53.74",
          "_cell_angle_beta 53.74",
          "_cell_angle_gamma 53.74",
          "_symmetry_space_group_name_H-M " + value,
          "loop_",
          "_atom_site_label",
          "_atom_site_fract_x",
          "_atom_site_fract_y",
          "_atom_site_fract_z",
          "V1 0.1 0.2 0.3"};
}

TEST_F(ReadCIFPhase, LabelsWithoutTypeSymbolsGiveTheirElements) {
  struct Case {
    const char* label;
    std::vector<std::string> formula;
    const char* element;
  };
  const Case cases[] = {
      {"Ob", {}, "O"},           {"Ol1", {}, "O"},       {"Ow", {"Ca", "C", "O", "H"}, "O"},
      {"Hn", {}, "H"},           {"C(11)", {}, "C"},     {"Ca1", {"Ca", "C", "O"}, "Ca"},
      {"CA1", {"C", "H", "N"}, "C"}, {"Co2", {"Co", "O"}, "Co"}, {"Cl2", {}, "Cl"},
      {"Si2a", {}, "Si"},        {"Wat1", {}, "Wa"},     {"Ho1", {"H", "O", "Mg"}, "H"}};
  for (const Case& c : cases)
    EXPECT_EQ(formats_internal::Element_Of_Label(c.label, c.formula), c.element) << c.label;
  EXPECT_EQ(formats_internal::Formula_Elements("Ca2 Al2 Si O7"),
            (std::vector<std::string>{"Ca", "Al", "Si", "O"}));
  EXPECT_EQ(formats_internal::Formula_Elements("'Al Si2 O6 H'"), (std::vector<std::string>{"Al", "Si", "O", "H"}));

  // Through the reader: the formula decides what the labels stand for.
  Lines lines = CIF_With_Symbol("'P 1'");
  lines.insert(lines.begin() + 1, "_chemical_formula_sum 'C2 H6 O'");
  lines.back() = "CA1 0.1 0.2 0.3";
  lines.push_back("Ob 0.3 0.2 0.1");
  lines.push_back("Hn2 0.5 0.2 0.1");
  Cell_Type cell;
  Space_Group_Type group;
  Atom_Site_List_Type atoms;
  Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
  ASSERT_FALSE(Formats_Error()) << Message();
  ASSERT_EQ(atoms.Atom_Count, 3);
  EXPECT_EQ(atoms.Atoms[0].Chem_Symbol, "C");
  EXPECT_EQ(atoms.Atoms[1].Chem_Symbol, "O");
  EXPECT_EQ(atoms.Atoms[2].Chem_Symbol, "H");
}

TEST_F(ReadCIFPhase, LongQuotedSymbolsAndValuesOnTheNextLine) {
  // The quotes are removed before the symbol is cut; a remark in braces names the axes.
  Lines lines = CIF_With_Symbol("'R 3 c {rhombohedral axes}'");
  Cell_Type cell;
  Space_Group_Type group;
  Atom_Site_List_Type atoms;
  Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_EQ(group.HM_Symbol, "R 3 c:r");
  EXPECT_EQ(group.Multiplicity, 6);
  // The same remark with a hexagonal cell: refused, saying why.
  lines[4] = "_cell_angle_alpha 90";
  lines[5] = "_cell_angle_beta 90";
  lines[6] = "_cell_angle_gamma 120";
  Clear_Formats_Error();
  Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
  EXPECT_TRUE(Formats_Error());
  EXPECT_NE(Message().find("R 3 c:R"), std::string::npos) << Message();
  EXPECT_EQ(Message().find("No Symmetry information"), std::string::npos) << Message();

  // A value on the line after its name.
  lines = CIF_With_Symbol("'P 1'");
  lines[1] = "_cell_length_a";
  lines.insert(lines.begin() + 2, "  5.5(1)");
  Clear_Formats_Error();
  Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_FLOAT_EQ(cell.Cell_Len[0], 5.5f);
  EXPECT_FLOAT_EQ(cell.Cell_Len[1], 5.467f);
}

/// |sum over the atoms and operators of exp(2 pi i h.(R x + t))| of point atoms.
double Point_Structure_Factor(const Space_Group_Type& g, const Atom_Site_List_Type& atoms, const std::array<int, 3>& h) {
  double re = 0, im = 0;
  for (const Atom_Site_Type& a : atoms.Atoms)
    for (const Sym_Op_Type& op : g.Sym_Ops) {
      double phase = 0;
      for (int i = 0; i < 3; ++i) {
        double x = op.Translation[i];
        for (int j = 0; j < 3; ++j) x += op.Rotation[i][j] * a.Pos[j];
        phase += h[i] * x;
      }
      re += a.Occ * std::cos(2 * M_PI * phase);
      im += a.Occ * std::sin(2 * M_PI * phase);
    }
  return std::hypot(re, im);
}

// Groups read from operators in settings whose origin is not the table's (GeO2 in P 32 2 1
// with its origin at z = 1/3, PdO in P 42/m m c at y = 1/2, an Fd-3m of its second origin
// moved by 1/8) come back in the tabulated setting with the atoms moved, the structure unchanged.
TEST(TabulatedOrigin, StructuresInShiftedSettingsMoveToTheTabulatedOrigin) {
  struct Case {
    const char* symbol;
    Real_Vector_3 shift;  // the origin of the file's setting in the table's
  };
  const Case cases[] = {{"P 32 2 1", {0.0f, 0.0f, 1.0f / 3.0f}},
                        {"P 42/m m c", {0.0f, 0.5f, 0.0f}},
                        {"F d -3 m", {0.125f, 0.125f, 0.125f}},
                        {"P 6/m c c", {0.0f, 0.0f, 0.25f}}};
  for (const Case& c : cases) {
    Space_Group_Type tabulated;
    Set_SpaceGroup(c.symbol, tabulated);
    // The operators of the file's setting: x_file = x_table - s, so t_file = t + R s - s.
    std::vector<std::string> texts;
    for (const Sym_Op_Type& op : tabulated.Sym_Ops) {
      Real_Vector_3 t = op.Translation;
      for (int i = 0; i < 3; ++i) {
        t[i] -= c.shift[i];
        for (int j = 0; j < 3; ++j) t[i] += op.Rotation[i][j] * c.shift[j];
        t[i] -= std::floor(t[i]);
      }
      std::string text;
      Sym_Op_To_Text(op.Rotation, t, text);
      texts.push_back(text);
    }
    Space_Group_Type group;
    std::vector<Sym_Op_Type> ops;
    for (const std::string& text : texts) ops.push_back(Read_Operator_Text(text).Op);
    const Error_Record_Type fault = formats_internal::Group_From_Operators(ops, "GEN", group);
    ASSERT_FALSE(fault.Flag) << c.symbol << fault.Text;
    Atom_Site_List_Type atoms;
    atoms.Atom_Count = 2;
    atoms.Atoms.resize(2);
    atoms.Atoms[0].Pos = {0.1234f, 0.2345f, 0.3456f};
    atoms.Atoms[1].Pos = {0.31f, 0.05f, 0.77f};
    for (Atom_Site_Type& a : atoms.Atoms) a.Occ = 1.0f;
    const Atom_Site_List_Type before = atoms;
    const Space_Group_Type read = group;
    const std::string note = Move_To_Tabulated_Origin(group, atoms);
    EXPECT_NE(note.find("with another origin"), std::string::npos) << c.symbol << ": " << note;
    EXPECT_EQ(Equal_SpaceGroups(group, tabulated), true) << c.symbol << " -> " << group.HM_Symbol;
    for (const std::array<int, 3>& h : {std::array<int, 3>{1, 0, 0}, {1, 1, 0}, {0, 1, 2}, {2, 1, 3}, {1, 2, 5}})
      EXPECT_NEAR(Point_Structure_Factor(group, atoms, h), Point_Structure_Factor(read, before, h), 1e-3)
          << c.symbol << " " << h[0] << h[1] << h[2];
  }
  // A tabulated group, or one that no origin shift tabulates, stays as it is.
  Space_Group_Type g;
  Set_SpaceGroup("P 21/c", g);
  Atom_Site_List_Type none;
  EXPECT_EQ(Move_To_Tabulated_Origin(g, none), "");
}

TEST_F(ReadCIFPhase, CellValuesThatAreNotFiniteAreRefused) {
  for (const std::string value : {"nan", "NaN", "inf", "-Infinity", "1e999", "nan(0.1)"}) {
    Lines lines = CIF_With_Symbol("'P 1'");
    lines[4] = "_cell_angle_alpha " + value;
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Clear_Formats_Error();
    Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
    EXPECT_EQ(Message(), " => Cell parameter _cell_angle_alpha " + value + " is not a finite number at line 5") << value;
  }
  // An unknown length is no cell: the block is refused rather than read in a cell 1 1 1.
  Lines unknown = CIF_With_Symbol("'P 1'");
  unknown[1] = "_cell_length_a ?";
  Clear_Formats_Error();
  Read_CIF_Phase(unknown, Count(unknown), cell, group, atoms);
  EXPECT_EQ(Message(), " => No cell in the data block at line 1: no value of _cell_length_a");
  EXPECT_EQ(group.Multiplicity, 0);
  // An unknown angle is 90 degrees.
  unknown = CIF_With_Symbol("'P 1'");
  unknown[4] = "_cell_angle_alpha ?";
  Clear_Formats_Error();
  Read_CIF_Phase(unknown, Count(unknown), cell, group, atoms);
  EXPECT_FALSE(Formats_Error()) << Message();
  EXPECT_FLOAT_EQ(cell.Cell_Ang[0], 90.0f);
  // From a file, the message names it.
  Lines bad = CIF_With_Symbol("'P 1'");
  bad[2] = "_cell_length_b inf";
  Temp_File file("nan_cell.cif", Join(bad));
  Readn_Set_Crystal_Structure(file.Name(), cell, group, atoms, "CIF");
  const std::string expected = " => Cell parameter _cell_length_b inf is not a finite number at line 3 of " + file.Name();
  EXPECT_EQ(Message(), expected.substr(0, Formats_Error_Text_Length));
}

TEST_F(ReadCIFPhase, SettingSuffixesChooseTheTabulatedSetting) {
  // Symbol value, number, multiplicity and setting code of the group built.
  const std::vector<std::tuple<std::string, int32_t, int32_t, std::string>> cases = {
      {"'R -3 c R'", 167, 12, "R"},       {"'R -3 c :R'", 167, 12, "R"},    {"'R-3c:r'", 167, 12, "R"},
      {"'R -3 c:R'", 167, 12, "R"},       {"'R -3 c'", 167, 12, "R"},       {"'F d -3 m :1'", 227, 192, "1"},
      {"'F d -3 m S1'", 227, 192, "1"},
      {"'F d -3 m'", 227, 192, "2"},      {"'F d -3 m :2'", 227, 192, "2"}, {"'P n n n :2'", 48, 8, "2"},
      {"'P n n n :1'", 48, 8, "1"},       {"'P 4/n :1'", 85, 8, "1"},       {"'p 4/N: 1'", 85, 8, "1"},
      {"'P 21/c :1'", 14, 4, "b1"},
  };
  const auto group_of = [](const std::string& value) {
    const Lines lines = CIF_With_Symbol(value);
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Clear_Formats_Error();
    Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
    return group;
  };
  for (const auto& [value, number, multiplicity, choice] : cases) {
    const Space_Group_Type group = group_of(value);
    ASSERT_FALSE(Formats_Error()) << value;
    EXPECT_EQ(group.Number, number) << value;
    EXPECT_EQ(group.Multiplicity, multiplicity) << value;
    EXPECT_EQ(group.Setting_Choice, choice) << value;
  }
  // Hexagonal axes named for the rhombohedral cell of the block: refused.
  for (const std::string value : {"'R -3 c H'", "'R -3 c :H'"}) {
    EXPECT_EQ(group_of(value).Multiplicity, 0) << value;
    EXPECT_TRUE(Formats_Error()) << value;
    EXPECT_NE(Message().find("is on hexagonal axes, but the cell is rhombohedral"), std::string::npos) << Message();
  }
  // The two origin choices differ in their operators, not only in their codes.
  const Space_Group_Type two = Group_Of("P n n n");  // a symbol without a suffix: the second choice
  EXPECT_TRUE(Equal_SpaceGroups(Group_Of("P n n n:1"), Group_Of("P n n n :1")));
  Space_Group_Type read;
  Cell_Type cell;
  Atom_Site_List_Type atoms;
  const Lines lines = CIF_With_Symbol("'P n n n :1'");
  Read_CIF_Phase(lines, Count(lines), cell, read, atoms);
  EXPECT_FALSE(Equal_SpaceGroups(two, read));
  EXPECT_TRUE(Equal_SpaceGroups(Group_Of("P n n n:1"), read));
  Space_Group_Type table;
  Set_SpaceGroup("P N N N:1", table, std::nullopt, std::nullopt, "HMS");
  EXPECT_TRUE(Equal_SpaceGroups(table, read));
}

TEST_F(StructureReaders, SettingSuffixesInQKDAndControlFiles) {
  for (const std::string symbol : {"R -3 c R", "R -3 c :R", "R-3c:r"}) {
    const Lines qkd = {"CELL 5.467 5.467 5.467 53.74 53.74 53.74", "SPGR " + symbol, "ATOM V1 V 0.1 0.2 0.3"};
    Clear_Formats_Error();
    Read_QKD_Phase(qkd, Count(qkd), cell, group, atoms);
    ASSERT_FALSE(Formats_Error()) << Message();
    EXPECT_EQ(group.Multiplicity, 12) << symbol;
    EXPECT_EQ(group.Setting_Choice, "R") << symbol;
  }
  // A number reads its own choice, as the builder does.
  const Lines number = {"CELL 8 8 8 90 90 90", "SPGR 227:1", "ATOM Si Si 0 0 0"};
  Read_QKD_Phase(number, Count(number), cell, group, atoms);
  EXPECT_EQ(group.Setting_Choice, "1");
  // The space-group line of a control file.
  Lines pcr = Two_Phase_PCR;
  pcr[11] = "F d -3 m :1              <--Space group symbol";
  Clear_Formats_Error();
  Read_PCR_Phase(pcr, Count(pcr), cell, group, atoms);
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_EQ(group.Number, 227);
  EXPECT_EQ(group.Setting_Choice, "1");
}

TEST(FuzzRegressions, InputsThatOnceStoppedARunEndCleanly) {
  // Inputs found by the fuzz targets: undefined behaviour (run under the sanitizers),
  // or seconds spent before nothing was built. Each now ends with a refused group, and
  // the refusal of its own reading (the error states are cleared before each file, so
  // that none is left over from the file read before it).
  struct Refusal {
    bool symmetry;  ///< set by the symmetry routines, else by the file reader
    std::string text;
    std::size_t nul_line = 0;  ///< the line holding a NUL byte, which a file read by name is refused at
  };
  std::map<std::string, Refusal> expected = {
      {"cif_slow_generators.cif", {false, " => Line 78: a row with fewer values than the names of the loop of line 65", 11}},
      // A damaged operator, refused at its line before any group is built from it.
      {"shelx_symm_closure_overflow.res",
       {false, " => SYMM: the operator field -Z+1/-Z+0/2 cannot be read at line 10", 2}},
      // Read from its lines, its CELL line holds a word of other bytes, which is no number.
      {"shelx_symm_denominator_overflow_1.res",
       {false, std::string(" => CELL ~\x01\0\0" "6.0 is not a number at line 2", 42), 2}},
  };
  const std::filesystem::path dir = std::filesystem::path(ORVL_SOURCE_DIR) / "fuzz" / "regressions";
  expected["shelx_symm_denominator_overflow_2.res"] = {
      false, (" => SYMM: the operator field -Z+1/0.5678 0.9012 11.00000 0.02 cannot be read at line 4 of " +
              (dir / "shelx_symm_denominator_overflow_2.res").string())
                 .substr(0, Formats_Error_Text_Length)};
  int32_t seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    const std::string kind = name.substr(0, name.find('_'));
    const std::string mode = kind == "shelx" ? "SHX" : kind == "cif" ? "CIF" : kind == "pcr" ? "PCR" : "QKD";
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Clear_Symmetry_Error();
    Clear_Formats_Error();
    Readn_Set_Crystal_Structure(entry.path().string(), cell, group, atoms, mode);
    EXPECT_EQ(atoms.Atom_Count, static_cast<int32_t>(atoms.Atoms.size())) << name;
    const auto e = expected.find(name);
    if (e == expected.end()) continue;
    ++seen;
    // Read by its name, a file whose line holds a NUL byte is refused at that line; read as
    // the fuzz target reads it, from its lines whatever bytes they hold, it goes on to the
    // refusal it once did not reach.
    const std::size_t nul = e->second.nul_line;
    if (nul > 0) {
      EXPECT_TRUE(Formats_Error()) << name;
      EXPECT_TRUE(
          Formats_Error_Text().starts_with(" => Line " + std::to_string(nul) + ": it holds a NUL byte at column"))
          << Formats_Error_Text();
      std::ifstream in(entry.path(), std::ios::binary);
      File_Lines_Type lines;
      for (std::string line; std::getline(in, line);) lines.Text_Lines.push_back(line);
      lines.Line_Count = static_cast<int32_t>(lines.Text_Lines.size());
      Clear_Symmetry_Error();
      Clear_Formats_Error();
      Readn_Set_Crystal_Structure("", cell, group, atoms, mode, std::nullopt, nullptr, &lines);
    }
    EXPECT_EQ(Symmetry_Error(), e->second.symmetry) << name;
    EXPECT_EQ(Strip_Text(e->second.symmetry ? Symmetry_Error_Text() : Formats_Error_Text()), Strip_Text(e->second.text))
        << name;
    EXPECT_EQ(group.Multiplicity, 0) << name;
  }
  EXPECT_EQ(seen, static_cast<int32_t>(expected.size()));
}


TEST_F(ReadCIFPhase, RealFileCases) {
  // Fixture, group multiplicity, site multiplicities of the atoms in file order, whether
  // the symbol disagrees with the loop, and the message (empty when the block reads).
  struct Case {
    std::string file;
    int32_t multiplicity;
    std::vector<int32_t> site_multiplicities;
    bool warning;
    std::string message;
  };
  const std::vector<Case> cases = {
      // The operator loop wins over a symbol without its origin choice: 8 atoms, not 16.
      {"silicon_origin_1.cif", 192, {8}, true, ""},
      // A rhombohedral cell with a symbol that does not name its axes.
      {"magnesite_rhombohedral.cif", 12, {2, 2, 6}, false, ""},
      {"shifted_origin_loop.cif", 2, {1, 2}, true, ""},
      // The symbol names hexagonal axes, the cell is rhombohedral: the phase and the line are named.
      {"magnesite_named_hexagonal.cif", 0, {}, false,
       " => Phase 1: the space group 'R -3 c' is on hexagonal axes, but the cell is rhombohedral (a = b = c, "
       "alpha = beta = gamma /= 90) (line 9)"},
      {"perovskite_compact_symbol.cif", 48, {1, 1, 3}, false, ""},
      {"aniso_after_text_field.cif", 36, {6, 6, 18}, false, ""},
      {"hall_change_of_basis.cif", 4, {4}, false, ""},
      // A change of origin in twelfths moves the group (components past 5 and symbols
      // past 16 and 20 characters included).
      {"hall_origin_vector.cif", 2, {2, 1}, false, ""},
      {"hall_long_origin_vector.cif", 192, {16, 192, 96}, false, ""},
      {"partial_occupancies.cif", 12, {2, 6, 12}, false, ""},
      // A symbol that builds no group gives way to the Hall symbol, a loop that builds
      // none to the symbol; without either the error names the symbol.
      {"unknown_symbol_with_hall.cif", 4, {4}, false, ""},
      {"ungrouped_loop_with_symbol.cif", 4, {4}, false, ""},
      {"unknown_symbol.cif", 0, {}, false,
       " => No space group: the symbol 'P 21/x' builds no group: Unknown space-group symbol: P 21/x"},
      {"ungrouped_loop.cif", 0, {}, false, " => No space group: the symmetry loop builds no group: "},
      // A damaged operator is refused at its line, whatever the symbol: it would build
      // another group, or let the symbol stand for the loop without a word.
      {"unreadable_loop_with_symbol.cif", 0, {}, false,
       " => _symmetry_equiv_pos_as_xyz: the operator field -q+1/2 cannot be read at line 11 of "},
      {"unreadable_loop.cif", 0, {}, false,
       " => _symmetry_equiv_pos_as_xyz: the operator field -q+1/2 cannot be read at line 9 of "},
      {"truncated_atom_loop.cif", 0, {}, false,
       " => Line 13: a row with fewer values than the names of the loop of line 6"},
      {"open_text_field.cif", 0, {}, false, " => Line 11: a text field that is never closed"},
  };
  const std::string dir = std::string(ORVL_TEST_DATA) + "/cif_cases/";
  // Each file reads the same with a UTF-8 byte-order mark in front, as some editors save it.
  const std::filesystem::path marked_dir =
      std::filesystem::temp_directory_path() / ("orvl_cif_marked_" + std::to_string(::getpid()));
  std::filesystem::create_directories(marked_dir);
  for (const Case& base : cases) {
    for (const bool marked : {false, true}) {
      Case c = base;
      if (marked) {
        std::ifstream in(dir + c.file, std::ios::binary);
        std::ofstream(marked_dir / c.file, std::ios::binary) << "\xEF\xBB\xBF" << in.rdbuf();
        c.file = (marked_dir / c.file).string();
      } else {
        c.file = dir + c.file;
      }
      Cell_Type cell;
      Space_Group_Type group;
      Atom_Site_List_Type atoms;
      Readn_Set_Crystal_Structure(c.file, cell, group, atoms, "CIF");
      if (!c.message.empty()) {
        EXPECT_TRUE(Formats_Error()) << c.file;
        EXPECT_EQ(Message().substr(0, c.message.size()), c.message) << c.file;
        continue;
      }
      ASSERT_FALSE(Formats_Error()) << c.file << Message();
      EXPECT_EQ(group.Multiplicity, c.multiplicity) << c.file;
      EXPECT_EQ(Formats_Warning(), c.warning) << c.file << Formats_Warning_Text();
      std::vector<int32_t> mult;
      for (const Atom_Site_Type& a : atoms.Atoms) mult.push_back(a.Mult);
      EXPECT_EQ(mult, c.site_multiplicities) << c.file;
    }
  }
  std::filesystem::remove_all(marked_dir);
}

TEST_F(ReadCIFPhase, OccupanciesAndDisplacementsAreTheFiles) {
  const std::string dir = std::string(ORVL_TEST_DATA) + "/cif_cases/";
  Readn_Set_Crystal_Structure(dir + "partial_occupancies.cif", cell, group, atoms, "CIF");
  ASSERT_FALSE(Formats_Error()) << Message();
  // The fully occupied atom first; each occupancy is the file's times site over general
  // multiplicity, not scaled by the largest one.
  ASSERT_EQ(atoms.Atom_Count, 3);
  EXPECT_EQ(atoms.Atoms[0].Label, "La1");
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Occ, 2.0f / 12.0f);
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Occ, 0.5f * 6.0f / 12.0f);
  EXPECT_FLOAT_EQ(atoms.Atoms[2].Occ, 3.0f);

  Readn_Set_Crystal_Structure(dir + "aniso_after_text_field.cif", cell, group, atoms, "CIF");
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_EQ(atoms.Atoms[0].Thermal_Kind, "aniso");
  EXPECT_EQ(atoms.Atoms[1].Thermal_Kind, "isotr");
}

// Values written as fractions ('1/3', '2/3', '1/2') are no CIF numbers, but what the writer
// meant: each is read as the fraction with a note naming its line, never as its numerator.
TEST_F(ReadCIFPhase, FractionsOfSiteValuesAreReadAsTheFractionsSayingSo) {
  const std::vector<std::string> lines = {
      "data_fractions",     "_cell_length_a 5.1", "_cell_length_b 6.2",      "_cell_length_c 7.3",
      "_symmetry_space_group_name_H-M 'P 1'", "loop_", "_atom_site_label", "_atom_site_type_symbol",
      "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_occupancy",
      "Fe1 Fe 0.1 0.2 0.3 1/3",
      "O1 O 2/3 0.2 0.3 '1/2'"};
  Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
  ASSERT_FALSE(Formats_Error()) << Message();
  ASSERT_EQ(atoms.Atom_Count, 2);
  const auto by_label = [&](const std::string& label) {
    return *std::find_if(atoms.Atoms.begin(), atoms.Atoms.end(), [&](const Atom_Site_Type& a) { return a.Label == label; });
  };
  EXPECT_NEAR(by_label("Fe1").Occ, 1.0f / 3.0f, 1e-6f);
  EXPECT_NEAR(by_label("O1").Occ, 0.5f, 1e-6f);
  EXPECT_NEAR(by_label("O1").Pos[0], 2.0f / 3.0f, 1e-6f);
  ASSERT_TRUE(Formats_Warning());
  EXPECT_NE(Formats_Warning_Text().find(" => Line 13: _atom_site_occupancy 1/3 is no CIF number: read as the fraction "
                                        "0.333333"),
            std::string::npos)
      << Formats_Warning_Text();
  EXPECT_NE(Formats_Warning_Text().find(" => Line 14: _atom_site_fract_x 2/3 is no CIF number"), std::string::npos)
      << Formats_Warning_Text();
  EXPECT_NE(Formats_Warning_Text().find(" => Line 14: _atom_site_occupancy 1/2 is no CIF number"), std::string::npos)
      << Formats_Warning_Text();
  // A word that is no fraction of whole numbers is no number either: its row is refused.
  std::vector<std::string> zero = lines;
  zero.push_back("O2 O 0.1 0.2 0.3 1/0");
  Read_CIF_Phase(zero, Count(zero), cell, group, atoms);
  EXPECT_TRUE(Formats_Error());
  EXPECT_EQ(Message(), " => Atom O2: _atom_site_occupancy 1/0 is not a number at line 15");
}

// An atom a few thousandths of an angstrom off a mirror, fully occupied, is one atom on the
// mirror (4 per cell in P 4 m m, not two atoms 0.009 A apart), which the note says; a split
// site written with occupancy 1/2 keeps its two half atoms; an atom on a threefold axis
// written with four decimals (0.3333) is left as written.
TEST_F(ReadCIFPhase, AtomsJustOffTheirSpecialPositionsArePutOnThem) {
  const auto read = [&](const std::string& symbol, const std::string& cell_angle, const std::string& site) {
    const std::vector<std::string> lines = {"data_site", "_cell_length_a 6.4", "_cell_length_b 6.4", "_cell_length_c 5.1",
                                            "_cell_angle_gamma " + cell_angle, "_symmetry_space_group_name_H-M '" + symbol + "'",
                                            "loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                                            "_atom_site_fract_z", "_atom_site_occupancy", site};
    Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
    ASSERT_FALSE(Formats_Error()) << Message();
    ASSERT_EQ(atoms.Atom_Count, 1);
  };
  read("P 4 m m", "90", "Si3 0.000688 0.2537 0.3112 1");
  EXPECT_EQ(atoms.Atoms[0].Mult, 4);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Pos[0], 0.0f);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Occ, 0.5f);
  EXPECT_NE(Formats_Warning_Text().find(" => Si3 is moved by 0.0044 A from (0.00069,0.25370,0.31120) onto its special "
                                        "position (0.00000,0.25370,0.31120): its copies stood 0.0088 A apart"),
            std::string::npos)
      << Formats_Warning_Text();
  read("P 4 m m", "90", "Si3 0.000688 0.2537 0.3112 0.5");
  EXPECT_EQ(atoms.Atoms[0].Mult, 8);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Pos[0], 0.000688f);
  EXPECT_EQ(Formats_Warning_Text().find("moved"), std::string::npos) << Formats_Warning_Text();
  read("P 4 m m", "90", "Si3 0.047 0.2537 0.3112 1");
  EXPECT_EQ(atoms.Atoms[0].Mult, 8);
  read("P 3", "120", "Si1 0.3333 0.6667 0.3112 1");
  EXPECT_EQ(atoms.Atoms[0].Mult, 1);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Pos[0], 0.3333f);
  EXPECT_EQ(Formats_Warning_Text().find("moved"), std::string::npos) << Formats_Warning_Text();
}

// An atom put on its special position takes the displacements its new site allows: on the
// mirror x = 0 of P 4 m m, U12 and U13 vanish; on the fourfold axis (from the mirror, 0.013 A
// off the axis, its four positions one atom each), U22 is U11 and the other terms vanish.
TEST_F(ReadCIFPhase, AtomsPutOnTheirSpecialPositionsKeepTheirSiteSymmetry) {
  const auto read = [&](const std::string& site) {
    const std::vector<std::string> lines = {
        "data_site", "_cell_length_a 6.4", "_cell_length_b 6.4", "_cell_length_c 5.1",
        "_symmetry_space_group_name_H-M 'P 4 m m'", "loop_", "_atom_site_label", "_atom_site_fract_x",
        "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_occupancy", site, "loop_", "_atom_site_aniso_label",
        "_atom_site_aniso_U_11", "_atom_site_aniso_U_22", "_atom_site_aniso_U_33", "_atom_site_aniso_U_12",
        "_atom_site_aniso_U_13", "_atom_site_aniso_U_23", "Si3 0.010 0.012 0.020 0.003 0.004 0.005"};
    Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
    ASSERT_FALSE(Formats_Error()) << Message();
    ASSERT_EQ(atoms.Atom_Count, 1);
    ASSERT_EQ(atoms.Atoms[0].Thermal_Kind, "aniso");
  };
  // The betas of the U as written, in this cell: 2 pi^2 a*_i a*_j U_ij.
  const auto beta = [](double u, double ai, double aj) {
    return static_cast<float>(2.0 * std::numbers::pi * std::numbers::pi * u / (ai * aj));
  };
  read("Si3 0.000688 0.2537 0.3112 1");
  ASSERT_FLOAT_EQ(atoms.Atoms[0].Pos[0], 0.0f);
  std::array<float, 6> b = atoms.Atoms[0].Aniso;
  EXPECT_NEAR(b[0], beta(0.010, 6.4, 6.4), 1e-6f);
  EXPECT_NEAR(b[1], beta(0.012, 6.4, 6.4), 1e-6f);
  EXPECT_NEAR(b[2], beta(0.020, 5.1, 5.1), 1e-6f);
  EXPECT_EQ(b[3], 0.0f);
  EXPECT_EQ(b[4], 0.0f);
  EXPECT_NEAR(b[5], beta(0.005, 6.4, 5.1), 1e-6f);
  read("Si3 0 0.002 0.3112 1");
  EXPECT_EQ(atoms.Atoms[0].Mult, 1);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Pos[1], 0.0f);
  EXPECT_NE(Formats_Warning_Text().find(" => Si3 is moved by 0.0128 A from (0.00000,0.00200,0.31120) onto its special "
                                        "position (0.00000,0.00000,0.31120)"),
            std::string::npos)
      << Formats_Warning_Text();
  b = atoms.Atoms[0].Aniso;
  EXPECT_NEAR(b[0], beta(0.010, 6.4, 6.4), 1e-6f);
  EXPECT_EQ(b[1], b[0]);
  EXPECT_NEAR(b[2], beta(0.020, 5.1, 5.1), 1e-6f);
  for (std::size_t k = 3; k < 6; ++k) EXPECT_EQ(b[k], 0.0f) << k;
  // An atom that stays where it is written keeps its displacements as written.
  read("Si3 0.1371 0.2713 0.0419 1");
  EXPECT_NEAR(atoms.Atoms[0].Aniso[3], beta(0.003, 6.4, 6.4), 1e-6f);
}

// Operator translations written as decimals within a ten-thousandth of a twelfth (0.33342,
// 8.7e-5 off 1/3) are the twelfths: the pure translations of a supercell three cells long,
// read in the cell of a third of its length. A little farther (0.33345, 1.2e-4 off) they
// are no twelfths, and the loop is refused naming its operator.
TEST_F(ReadCIFPhase, DecimalTranslationsWithinATenThousandthOfATwelfthAreTheTwelfths) {
  const auto read = [&](const std::string& third, const std::string& two_thirds) {
    const std::vector<std::string> lines = {"data_supercell", "_cell_length_a 15.3", "_cell_length_b 5.1",
                                            "_cell_length_c 7.3", "loop_", "_symmetry_equiv_pos_as_xyz", "x,y,z",
                                            "x+" + third + ",y,z", "x+" + two_thirds + ",y,z", "loop_",
                                            "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                                            "_atom_site_fract_z", "Si1 0.1 0.2 0.3"};
    Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
  };
  read("0.33342", "0.66658");
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_EQ(group.Multiplicity, 1);
  EXPECT_NEAR(cell.Cell_Len[0], 5.1f, 1e-4f);
  read("0.33345", "0.66655");
  EXPECT_TRUE(Formats_Error());
  EXPECT_EQ(group.Multiplicity, 0);
  EXPECT_NE(Message().find("x+0.33345,y,z is not a multiple of 1/12"), std::string::npos) << Message();
}

// A Hall symbol alone that is also a Hermann-Mauguin text of another group is read as the
// Hall symbol ('P 2' is P 1 1 2); gemmi's name 'C 1 1 2' is its own group (-x,-y,z and the
// centring (1/2,1/2,0)), never the Hall symbol 'C 1 1 2' of another.
TEST_F(ReadCIFPhase, HallSymbolsAndFullSymbolsNameTheirOwnGroups) {
  const auto read = [&](const std::string& item) {
    const std::vector<std::string> lines = {"data_monoclinic", "_cell_length_a 5.1", "_cell_length_b 6.2",
                                            "_cell_length_c 7.3", "_cell_angle_gamma 109", item, "loop_",
                                            "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                                            "_atom_site_fract_z", "Fe1 0.1 0.2 0.3"};
    Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
    ASSERT_FALSE(Formats_Error()) << item << ": " << Message();
  };
  for (const std::string item : {"_space_group_name_Hall 'P 2'", "_symmetry_space_group_name_Hall 'P 2'"}) {
    read(item);
    EXPECT_EQ(Trim_Text(group.HM_Symbol), "P 1 1 2") << item;
    EXPECT_FLOAT_EQ(cell.Cell_Ang[2], 109.0f) << item;
  }
  read("_space_group.name_H-M_alt 'C 1 1 2'");
  ASSERT_EQ(group.Multiplicity, 4);
  std::vector<std::string> texts;
  for (int32_t k = 0; k < group.Multiplicity; ++k) texts.push_back(Trim_Text(group.Op_Texts[static_cast<std::size_t>(k)]));
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"-x+1/2,-y+1/2,z", "-x,-y,z", "x+1/2,y+1/2,z", "x,y,z"}));
}

// ----------------------------------------------------------------------------
// The CIF files of Debian's libavogadro-data against gemmi's reading of them
// ----------------------------------------------------------------------------
/// gemmi's reading of one file (tools/format_crosscheck/gemmi_reference.py).
struct Gemmi_Structure {
  std::string file;
  bool refused = false;
  /// Rows on images of earlier ones make an atom twice in a block that lists not the
  /// whole cell: the reader refuses the block.
  bool twice = false;
  int32_t op_count = 0;
  std::string op_digest;
  std::array<double, 6> cell{};
  std::vector<std::pair<std::string, std::array<double, 3>>> sites;
};

std::vector<Gemmi_Structure> Gemmi_Table() {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/gemmi_avogadro.txt");
  std::vector<Gemmi_Structure> table;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == ' ') {
      // The label is what precedes the last three words (a label may hold blanks).
      std::string rest = Trim_Text(line);
      std::array<double, 3> xyz{};
      for (int k = 2; k >= 0; --k) {
        const std::size_t blank = rest.rfind(' ');
        const std::string word = rest.substr(blank + 1);
        xyz[static_cast<std::size_t>(k)] = word == "nan" ? std::nan("") : std::strtod(word.c_str(), nullptr);
        rest = blank == std::string::npos ? std::string() : Trim_Text(rest.substr(0, blank));
      }
      table.back().sites.push_back({Strip_Text(rest), xyz});
      continue;
    }
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string f; std::getline(split, f, '|');) fields.push_back(f);
    Gemmi_Structure g;
    g.file = fields[0];
    g.refused = fields[1] == "refused";
    if (!g.refused) {
      g.op_count = std::stoi(fields[1]);
      g.op_digest = fields[2];
      std::istringstream cell(fields[3]);
      for (double& v : g.cell) cell >> v;
      g.twice = fields.size() > 5 && fields[5] == "twice";
    }
    table.push_back(g);
  }
  return table;
}

/// Count and digest of the operators of a group, written as gemmi_reference.py writes them.
std::pair<int32_t, std::string> Operator_Digest(const Space_Group_Type& group) {
  std::vector<std::array<int32_t, 12>> keys;
  for (int32_t k = 1; k <= group.Multiplicity && Slot(k) < group.Sym_Ops.size(); ++k) {
    const Sym_Op_Type& op = group.Sym_Ops[Slot(k)];
    std::array<int32_t, 12> key{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) key[static_cast<std::size_t>(3 * i + j)] = op.Rotation[i][j];
    for (int i = 0; i < 3; ++i)
      key[static_cast<std::size_t>(9 + i)] = ((static_cast<int32_t>(std::lround(op.Translation[i] * 24.0)) % 24) + 24) % 24;
    keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::string text;
  for (const auto& key : keys) {
    for (std::size_t k = 0; k < key.size(); ++k) text += (k ? " " : "") + std::to_string(key[k]);
    text += ";";
  }
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return {static_cast<int32_t>(keys.size()), hex};
}

/// The differences between our reading of a file and gemmi's.
std::vector<std::string> Differences_From_Gemmi(const Gemmi_Structure& g, const Cell_Type& cell,
                                                const Space_Group_Type& group, const Atom_Site_List_Type& atoms) {
  std::vector<std::string> d;
  const auto [count, digest] = Operator_Digest(group);
  if (count != g.op_count || digest != g.op_digest)
    d.push_back(std::to_string(count) + " operators, gemmi " + std::to_string(g.op_count));
  for (std::size_t k = 0; k < 6; ++k) {
    const double ours = k < 3 ? cell.Cell_Len[k] : cell.Cell_Ang[k - 3];
    if (std::fabs(ours - g.cell[k]) > 1e-4 * std::max(1.0, std::fabs(ours))) d.push_back("cell " + std::to_string(k));
  }
  if (atoms.Atom_Count != static_cast<int32_t>(g.sites.size()))
    d.push_back(std::to_string(atoms.Atom_Count) + " atoms, gemmi " + std::to_string(g.sites.size()));
  std::vector<bool> used(g.sites.size(), false);
  for (const Atom_Site_Type& a : atoms.Atoms) {
    // The site of the same label nearest to ours (labels may repeat; "." is NaN in gemmi).
    double best = 1e9;
    std::size_t best_k = g.sites.size();
    for (std::size_t k = 0; k < g.sites.size(); ++k) {
      if (used[k] || g.sites[k].first != Trim_Text(a.Label)) continue;
      double dist = 0;
      for (std::size_t c = 0; c < 3; ++c)
        if (!std::isnan(g.sites[k].second[c])) dist = std::max(dist, std::fabs(g.sites[k].second[c] - a.Pos[c]));
      if (dist < best) best = dist, best_k = k;
    }
    if (best_k == g.sites.size() || best > 1e-4) {
      d.push_back("atom " + Trim_Text(a.Label) + " position");
      continue;
    }
    used[best_k] = true;
  }
  return d;
}

// Every file gemmi reads with a group we read to its structure, but for those whose rows on
// images of earlier rows make an atom twice in a block that lists not the whole cell, which
// are refused.
TEST(AvogadroCIFFiles, AgreeWithGemmi) {
  const std::filesystem::path root = "/usr/share/avogadro2/crystals";
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) GTEST_SKIP() << "libavogadro-data is not installed";
  const std::vector<Gemmi_Structure> table = Gemmi_Table();
  ASSERT_GT(table.size(), 500u);
  int32_t both = 0, agree = 0, twice = 0;
  for (const Gemmi_Structure& g : table) {
    const std::filesystem::path path = root / g.file;
    if (!std::filesystem::exists(path, ec)) continue;
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Readn_Set_Crystal_Structure(path.string(), cell, group, atoms, "CIF");
    // What gemmi reads with a group, we read too; what neither reads ends with a message.
    if (g.refused || g.op_count == 0) {
      if (Formats_Error()) {
        EXPECT_FALSE(Message().empty()) << g.file;
      }
      continue;
    }
    if (g.twice) {
      ++twice;
      EXPECT_TRUE(Formats_Error()) << g.file;
      EXPECT_NE(Message().find(" and its images: an atom given twice"), std::string::npos) << g.file << Message();
      continue;
    }
    EXPECT_FALSE(Formats_Error()) << g.file << Message();
    if (Formats_Error()) continue;
    ++both;
    const std::vector<std::string> d = Differences_From_Gemmi(g, cell, group, atoms);
    agree += d.empty();
    EXPECT_TRUE(d.empty()) << g.file << ": " << (d.empty() ? "" : d[0]);
  }
  EXPECT_EQ(agree, both);
  std::printf("avogadro CIF files: %zu, read by both %d, agreeing with gemmi %d, refused as an atom given twice %d\n",
              table.size(), both, agree, twice);
}

TEST_F(ReadCIFPhase, LoopValuesReadAsTheValueReaderReadsThem) {
  // Each word of the x column that Get_Values_With_Std reads as one value gives the loop the
  // same value and standard deviation, but for a word with an exponent, whose deviation
  // counts in units of the last digit of its mantissa moved by the exponent (1e-2(3) is
  // 0.01 with 0.03, where Get_Values_With_Std takes 3); "?" and "." give no position, and
  // every other word is no number: the row is refused naming the atom, the item, the word
  // and its line.
  const std::map<std::string, float> exponent_sigmas = {{"1e-2(3)", 0.03f}};
  const std::vector<std::string> words = {"0.25",       "0.1234(5)",  "-0.125(10)", ".5(3)",     "1.5(12)",
                                          "2(1)",       "1e-2(3)",    "0.1(2)x",    "(3)",       "0.25(",
                                          "0.3)",       ")0.1(",      "0.1234567890123(4)", "?", ".",
                                          "0.5(a)",     "x0.5",       "0.5e",       "-0.0",      "1.00000000001(2)",
                                          "0.5x",       "abc",        "0.5.3",      "0..5",      "1.8abc"};
  for (const std::string& word : words) {
    const Lines lines = {"data_v", "_cell_length_a 5", "_cell_length_b 5", "_cell_length_c 5",
                         "_symmetry_space_group_name_H-M 'P 1'", "loop_", "_atom_site_label", "_atom_site_fract_x",
                         "_atom_site_fract_y", "_atom_site_fract_z", "A1 " + word + " 0 0"};
    Clear_Formats_Error();
    Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
    std::vector<float> v, sd;
    int32_t n = 0;
    Get_Values_With_Std(word, v, sd, n);
    const bool number = !Text_Error() && n == 1;
    if (!number) {
      EXPECT_TRUE(Formats_Error()) << word;
      const std::string why = word == "?" || word == "." ? " gives no position" : " is not a number";
      EXPECT_EQ(Message(), " => Atom A1: _atom_site_fract_x " + word + why + " at line 11") << word;
      continue;
    }
    ASSERT_FALSE(Formats_Error()) << word << Message();
    ASSERT_EQ(atoms.Atom_Count, 1) << word;
    EXPECT_EQ(atoms.Atoms[0].Pos[0], v[0]) << word;
    const auto exponent = exponent_sigmas.find(word);
    EXPECT_EQ(atoms.Atoms[0].Pos_Sigma[0], exponent != exponent_sigmas.end() ? exponent->second : sd[0]) << word;
  }
}

// ----------------------------------------------------------------------------
// Every reading of a set of files, pinned: the digests of cell, group, atoms and
// messages of each file (from the file, from lines held in memory, and from the
// file's raw lines handed to the block reader) as the reader gave them when pinned.
// ----------------------------------------------------------------------------
struct Digest_Set {
  std::string name;
  std::filesystem::path root;
};

std::vector<Digest_Set> Digest_Sets() {
  return {{"cases", std::filesystem::path(ORVL_TEST_DATA) / "cif_cases"},
          {"avogadro", "/usr/share/avogadro2/crystals"},
          {"iotbx", "/usr/lib/python3/dist-packages/iotbx/regression/data"},
          {"smtbx", "/usr/lib/python3/dist-packages/smtbx/regression/test_data"}};
}

/// The three readings of every phase of one file, as hexadecimal digests. The file is named
/// from its set's folder, the current one, so that its messages read the same wherever the
/// set lies.
std::string File_Digests(const std::filesystem::path& path, const std::string& folder) {
  struct In_Folder {
    std::filesystem::path Before = std::filesystem::current_path();
    explicit In_Folder(const std::string& folder) { std::filesystem::current_path(folder); }
    ~In_Folder() { std::filesystem::current_path(Before); }
  } in_set(folder);
  const std::filesystem::path name = std::filesystem::relative(path, folder);
  std::vector<std::string> raw;
  {
    std::ifstream in(name, std::ios::binary);
    for (std::string line; std::getline(in, line);) raw.push_back(line);
  }
  int32_t blocks = 0;
  for (const std::string& line : raw) blocks += Lower_Case(Strip_Text(line)).compare(0, 5, "data_") == 0;
  std::string out;
  char hex[24];
  const auto add = [&](uint64_t h) {
    std::snprintf(hex, sizeof hex, "|%016llx", static_cast<unsigned long long>(h));
    out += hex;
  };
  for (int32_t phase = 1; phase <= std::clamp(blocks, 1, 4); ++phase) {
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Readn_Set_Crystal_Structure(name.string(), cell, group, atoms, "CIF", phase);
    add(Reading_Digest(cell, group, atoms, folder));
    File_Lines_Type held;
    Load_File_Lines(name.string(), held);
    Cell_Type cell2;
    Space_Group_Type group2;
    Atom_Site_List_Type atoms2;
    Readn_Set_Crystal_Structure(name.string(), cell2, group2, atoms2, "CIF", phase, nullptr, &held);
    add(Reading_Digest(cell2, group2, atoms2, folder));
    Cell_Type cell3;
    Space_Group_Type group3;
    Atom_Site_List_Type atoms3;
    Clear_Formats_Error();
    Read_CIF_Phase(raw, Count(raw), cell3, group3, atoms3, std::nullopt, phase);
    add(Reading_Digest(cell3, group3, atoms3, folder));
  }
  return out;
}

TEST(CIFReadings, AreThoseOfThePinnedReader) {
  std::map<std::string, std::string> pinned;
  {
    std::ifstream in(std::string(ORVL_TEST_DATA) + "/cif_reading_digests.txt");
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      const std::size_t bar = line.find('|');
      pinned[line.substr(0, bar)] = line.substr(bar);
    }
  }
  // ORVL_WRITE_CIF_DIGESTS names a file that receives the table of this reader.
  const char* write_to = std::getenv("ORVL_WRITE_CIF_DIGESTS");
  std::ofstream table;
  if (write_to) table.open(write_to);
  int32_t compared = 0, cases = 0;
  std::error_code ec;
  for (const Digest_Set& set : Digest_Sets()) {
    if (!std::filesystem::is_directory(set.root, ec)) continue;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(set.root, ec))
      if (entry.path().extension() == ".cif") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
      const std::string key = set.name + "/" + std::filesystem::relative(path, set.root).string();
      const std::string digests = File_Digests(path, set.root.string() + "/");
      if (table.is_open()) table << key << digests << "\n";
      const auto it = pinned.find(key);
      if (it == pinned.end()) continue;
      EXPECT_EQ(digests, it->second) << key;
      ++compared;
      cases += set.name == "cases";
    }
  }
  EXPECT_GE(cases, 14);
  EXPECT_GT(compared, 0);
  std::printf("CIF files compared with their pinned readings: %d\n", compared);
}

// ----------------------------------------------------------------------------
// Data names in both spellings of the dictionaries
// ----------------------------------------------------------------------------
TEST(CIFNames, ItemsReadInEitherSpelling) {
  // Each item reader on its item written with the name of the current dictionaries.
  const Lines lines = {"_cell.length_a 5.4311(2)",          "_CELL.LENGTH_B 6.5",
                       "_cell.length_c",                    "7.25",
                       "_cell.angle_beta 101.5",            "_cell.formula_units_Z 4",
                       "_diffrn.ambient_temperature 150(2)", "_diffrn_radiation_wavelength.value 1.5406",
                       "_chemical_name.common 'rutile'",     "_chemical_formula.sum 'Ti O2'",
                       "_space_group.name_H-M_alt 'P 42/m n m'", "_space_group.name_Hall '-P 4n 2n'"};
  const auto n = Count(lines);
  Cell_Parameters cell{}, sigmas{};
  int32_t start = 1;
  Get_CIF_Cell_Items(lines, start, n, cell, sigmas);
  const Cell_Parameters expected{5.4311f, 6.5f, 7.25f, 90.0f, 101.5f, 90.0f};
  for (std::size_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(cell[k], expected[k]) << k;
  EXPECT_FLOAT_EQ(sigmas[0], 0.0002f);
  int32_t z = 0;
  start = 1;
  Get_CIF_Z(lines, start, n, z);
  EXPECT_EQ(z, 4);
  float t = 0, s = 0, w = 0;
  start = 1;
  Get_CIF_Temperature(lines, start, n, t, s);
  EXPECT_FLOAT_EQ(t, 150.0f);
  start = 1;
  Get_CIF_Wavelength(lines, start, n, w);
  EXPECT_FLOAT_EQ(w, 1.5406f);
  std::string text;
  start = 1;
  Get_CIF_Chemical_Name(lines, start, n, text);
  EXPECT_EQ(text, "rutile");
  std::vector<std::string> symbols;
  int32_t count = 0;
  start = 1;
  Get_CIF_Formula(lines, start, n, count, symbols);
  EXPECT_EQ(symbols, (std::vector<std::string>{"Ti", "O"}));
  start = 1;
  Get_CIF_HM_Symbol(lines, start, n, text, 20);
  EXPECT_EQ(text, "P 42/m n m");
  start = 1;
  Get_CIF_Hall_Symbol(lines, start, n, text);
  EXPECT_EQ(text, "-P 4n 2n");
  // The older name still serves, and the Hall symbol of the symmetry category too.
  start = 1;
  Get_CIF_Hall_Symbol(Lines{"_symmetry.space_group_name_Hall '-P 2ybc'"}, start, 1, text);
  EXPECT_EQ(text, "-P 2ybc");
  start = 1;
  Get_CIF_HM_Symbol(Lines{"_symmetry.space_group_name_H-M 'P 1 21/c 1'"}, start, 1, text, 20);
  EXPECT_EQ(text, "P 1 21/c 1");
}

/// cctbx's values of one structure (tools/cif_names/make_fixtures.py).
struct Cctbx_Structure {
  std::string name;
  std::array<double, 6> cell{};
  int32_t number = 0, order = 0;
  struct Site {
    std::string label;
    std::array<double, 3> position{};
    int32_t multiplicity = 0;
    double u = 0.0, occupancy = 0.0;
  };
  std::vector<Site> sites;
};

std::vector<Cctbx_Structure> Cctbx_Structures() {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/cif_names/cctbx_values.txt");
  std::vector<Cctbx_Structure> table;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "structure") {
      Cctbx_Structure& s = table.emplace_back();
      int32_t sites = 0;
      words >> s.name;
      for (double& v : s.cell) words >> v;
      words >> s.number >> s.order >> sites;
    } else if (kind == "site" && !table.empty()) {
      Cctbx_Structure::Site& site = table.back().sites.emplace_back();
      words >> site.label >> site.position[0] >> site.position[1] >> site.position[2] >> site.multiplicity >> site.u >>
          site.occupancy;
    }
  }
  return table;
}

TEST(CIFNames, FilesOfCctbxInEverySpellingAreTheSameStructure) {
  const std::vector<Cctbx_Structure> table = Cctbx_Structures();
  ASSERT_EQ(table.size(), 2u);
  const std::string dir = std::string(ORVL_TEST_DATA) + "/cif_names/";
  for (const Cctbx_Structure& c : table) {
    SCOPED_TRACE(c.name);
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Readn_Set_Crystal_Structure(dir + c.name + "_underscore.cif", cell, group, atoms, "CIF");
    ASSERT_FALSE(Formats_Error()) << Message();
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(cell.Cell_Len[k], c.cell[k], 1e-4);
      EXPECT_NEAR(cell.Cell_Ang[k], c.cell[k + 3], 1e-4);
    }
    EXPECT_EQ(group.Number, c.number);
    EXPECT_EQ(group.Multiplicity, c.order);
    ASSERT_EQ(atoms.Atoms.size(), c.sites.size());
    for (std::size_t i = 0; i < c.sites.size(); ++i) {
      const Atom_Site_Type& a = atoms.Atoms[i];
      const Cctbx_Structure::Site& s = c.sites[i];
      EXPECT_EQ(Trim_Text(a.Label), s.label);
      for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(a.Pos[k], s.position[k], 1e-5) << s.label;
      EXPECT_EQ(a.Mult, s.multiplicity) << s.label;
      EXPECT_NEAR(a.Occ, s.occupancy * s.multiplicity / c.order, 1e-5) << s.label;
      if (a.Thermal_Kind == "isotr") {
        EXPECT_NEAR(a.Biso, 78.9568 * s.u, 1e-4) << s.label;
      }
    }
    EXPECT_EQ(atoms.Atoms.back().Thermal_Kind, c.name == "calcite" ? "aniso" : "isotr");
    // The file as cctbx wrote it, every name dotted, and the symmetry loop of the older
    // names with the cell of the newer: each reads as the underscore file does.
    const uint64_t reference = Reading_Digest(cell, group, atoms, dir);
    for (const char* kind : {"cctbx", "dotted", "mixed"}) {
      Cell_Type cell2;
      Space_Group_Type group2;
      Atom_Site_List_Type atoms2;
      Readn_Set_Crystal_Structure(dir + c.name + "_" + kind + ".cif", cell2, group2, atoms2, "CIF");
      EXPECT_FALSE(Formats_Error()) << kind << Message();
      EXPECT_EQ(Reading_Digest(cell2, group2, atoms2, dir), reference) << kind;
    }
  }
}

/// cctbx's values of one structure of the writer styles (tools/cif_styles/make_style_fixtures.py):
/// per site its position and U_iso, or its six U_ij.
struct Styled_Structure {
  std::string name;
  std::array<double, 6> cell{};
  int32_t order = 0;
  struct Site {
    std::string label;
    std::array<double, 3> position{};
    std::vector<double> u;  // one U_iso, or U11 U22 U33 U12 U13 U23
  };
  std::vector<Site> sites;
};

std::vector<Styled_Structure> Styled_Structures() {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/cif_styles/cctbx_styles.txt");
  std::vector<Styled_Structure> table;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "structure") {
      Styled_Structure& s = table.emplace_back();
      int32_t sites = 0;
      words >> s.name;
      for (double& v : s.cell) words >> v;
      words >> s.order >> sites;
    } else if (kind == "site" && !table.empty()) {
      Styled_Structure::Site& site = table.back().sites.emplace_back();
      words >> site.label >> site.position[0] >> site.position[1] >> site.position[2];
      for (double u = 0; words >> u;) site.u.push_back(u);
    }
  }
  return table;
}

// Each structure as cctbx writes it and as gemmi writes it again in its styles (PreferPairs
// and Pdbx give a category of one row as pairs: every category of the structure of one atom
// in P 1), in the older and the current spellings, its anisotropic displacements as U_ij,
// B_ij or beta_ij: each file is the structure cctbx reads from the file of U_ij.
TEST(CIFStyles, EveryWriterStyleSpellingAndFormOfTheDisplacementsIsTheStructureCctbxReads) {
  const std::vector<Styled_Structure> table = Styled_Structures();
  ASSERT_EQ(table.size(), 3u);
  const std::string dir = std::string(ORVL_TEST_DATA) + "/cif_styles/";
  int32_t files = 0;
  for (const Styled_Structure& c : table)
    for (const char* style : {"cctbx", "simple", "pairs", "pdbx"})
      for (const char* spelling : {"core", "dotted"})
        for (const char* form : {"u", "b", "beta"}) {
          const std::string file = c.name + "_" + style + "_" + spelling + "_" + form + ".cif";
          SCOPED_TRACE(file);
          Cell_Type cell;
          Space_Group_Type group;
          Atom_Site_List_Type atoms;
          Clear_Formats_Warning();
          Readn_Set_Crystal_Structure(dir + file, cell, group, atoms, "CIF");
          ASSERT_FALSE(Formats_Error()) << Message();
          // Nothing is left: no warning at all.
          EXPECT_FALSE(Formats_Warning()) << Formats_Warning_Text();
          for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(cell.Cell_Len[k], c.cell[k], 1e-4);
            EXPECT_NEAR(cell.Cell_Ang[k], c.cell[k + 3], 1e-4);
          }
          EXPECT_EQ(group.Multiplicity, c.order);
          ASSERT_EQ(atoms.Atoms.size(), c.sites.size());
          for (std::size_t i = 0; i < c.sites.size(); ++i) {
            const Atom_Site_Type& a = atoms.Atoms[i];
            const Styled_Structure::Site& s = c.sites[i];
            EXPECT_EQ(Trim_Text(a.Label), s.label);
            for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(a.Pos[k], s.position[k], 1e-5) << s.label;
            if (s.u.size() == 1) {
              EXPECT_EQ(a.Thermal_Kind, "isotr") << s.label;
              EXPECT_NEAR(a.Biso, 8.0 * std::numbers::pi * std::numbers::pi * s.u[0], 1e-4) << s.label;
              continue;
            }
            ASSERT_EQ(a.Thermal_Kind, "aniso") << s.label;
            Tensor_Six u{};
            for (std::size_t k = 0; k < 6; ++k) u[k] = static_cast<float>(s.u[k]);
            const Tensor_Six beta = U_To_Beta(u, cell);
            for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(a.Aniso[k], beta[k], 2e-6) << s.label << " " << k;
          }
          ++files;
        }
  EXPECT_EQ(files, 72);
}

TEST(CIFNames, ABlockWithoutItsCellIsRefusedNamingTheFile) {
  // The cell of the issue's file given in a spelling no dictionary has: no cell at all.
  const std::string dir = std::string(ORVL_TEST_DATA) + "/cif_names/";
  Cell_Type cell;
  Space_Group_Type group;
  Atom_Site_List_Type atoms;
  Readn_Set_Crystal_Structure(dir + "no_cell.cif", cell, group, atoms, "CIF");
  EXPECT_TRUE(Formats_Error());
  const std::string expected = " => No cell in the data block at line 1 of " + dir +
                               "no_cell.cif: no value of _cell_length_a, _cell_length_b, _cell_length_c";
  EXPECT_EQ(Message(), Trim_Text(expected.substr(0, Formats_Error_Text_Length)));
  EXPECT_EQ(group.Multiplicity, 0);
}


/// A block of a 10 x 6 x 7 cell with the operators `ops` and one atom with U_ij.
Lines Supercell_Block(const Lines& ops) {
  Lines lines = {"data_super", "_cell_length_a 10", "_cell_length_b 6", "_cell_length_c 7", "loop_",
                 "_symmetry_equiv_pos_as_xyz"};
  lines.insert(lines.end(), ops.begin(), ops.end());
  lines.insert(lines.end(), {"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                             "_atom_site_fract_z", "A 0.1 0.2 0.3", "loop_", "_atom_site_aniso_label",
                             "_atom_site_aniso_U_11", "_atom_site_aniso_U_22", "_atom_site_aniso_U_33",
                             "_atom_site_aniso_U_12", "_atom_site_aniso_U_13", "_atom_site_aniso_U_23",
                             "A 0.01 0.02 0.03 0.004 0.005 0.006"});
  return lines;
}

// A supercell (a doubled, the operators with the translation (1/2,0,0) of the smaller cell)
// is read in the tabulated setting of its group, which is said: the cell, the coordinates
// and the displacement parameters of the cell of half the length.
TEST_F(ReadCIFPhase, SupercellsAreReadInTheCellOfTheirGroup) {
  const Lines doubled = Supercell_Block({"'x,y,z'", "'-x,-y,-z'", "'x+1/2,y,z'", "'-x+1/2,-y,-z'"});
  Clear_Formats_Error();
  Read_CIF_Phase(doubled, Count(doubled), cell, group, atoms);
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_NE(
      Formats_Warning_Text().find(" => The symmetry operators hold the pure translations (1/2,0,0): the file "
                                  "gives a supercell; the structure is read in the tabulated setting of P -1 by "),
      std::string::npos)
      << Formats_Warning_Text();
  EXPECT_EQ(Trim_Text(group.HM_Symbol), "P -1");
  EXPECT_NEAR(cell.Cell_Len[0], 5.0f, 1e-5f);
  EXPECT_NEAR(cell.Cell_Len[1], 6.0f, 1e-5f);
  ASSERT_EQ(atoms.Atom_Count, 1);
  EXPECT_NEAR(atoms.Atoms[0].Pos[0], 0.2f, 1e-6f);
  EXPECT_NEAR(atoms.Atoms[0].Pos[2], 0.3f, 1e-6f);
  const Tensor_Six beta = U_To_Beta({0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f}, cell);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(atoms.Atoms[0].Aniso[i], beta[i], 1e-6f) << i;
}

TEST(CIFNames, TheCutMessageOfABlockWithoutItsCellIsTheSameAtEveryLengthOfItsPath) {
  // The message is cut to its field, and where the cut falls depends on the length of the
  // file's name: the same file under names one character longer each, so that the cut falls
  // on every character of the message's end, blanks among them.
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/cif_names/no_cell.cif", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("orvl_cut_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string head = " => No cell in the data block at line 1 of ";
  const std::string tail = ": no value of _cell_length_a, _cell_length_b, _cell_length_c";
  const std::size_t fixed = head.size() + (dir / "no_cell.cif").string().size();
  ASSERT_LT(fixed, Formats_Error_Text_Length);
  int32_t cut_on_blank = 0;
  for (std::size_t k = 0; k < tail.size() && k + fixed < Formats_Error_Text_Length; ++k) {
    // A name padded so that the cut keeps character k of the message's end as its last.
    const std::string name =
        (dir / (std::string(Formats_Error_Text_Length - fixed - k - 1, 'x') + "no_cell.cif")).string();
    std::ofstream(name, std::ios::binary) << text;
    SCOPED_TRACE(name);
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Readn_Set_Crystal_Structure(name, cell, group, atoms, "CIF");
    EXPECT_TRUE(Formats_Error());
    const std::string cut = (head + name + tail).substr(0, Formats_Error_Text_Length);
    cut_on_blank += cut.back() == ' ';
    EXPECT_EQ(Message(), Trim_Text(cut));
    std::filesystem::remove(name);
  }
  std::filesystem::remove_all(dir);
  EXPECT_GT(cut_on_blank, 0);
}

}  // namespace
}  // namespace orvl
