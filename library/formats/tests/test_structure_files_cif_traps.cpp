// The CIF reader on the layouts CIF allows that a reading line by line gets wrong: a data name
// in a comment or in a text field, a value on the next line or in a text field, two items on a
// line, a loop on one line; each file read as cctbx reads it (tools/cif_traps/make_traps.py).
// And on the positions and settings other programs write.
#include "structure_files_test_support.hpp"

namespace orvl {
namespace {

using namespace formats_test;

const std::string Traps = std::string(ORVL_TEST_DATA) + "/cif_traps/";

Lines File_Lines(const std::string& path) {
  Lines lines;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

/// One row of cctbx's readings: the cell, the order of the group, the sites and the first one.
struct Reference {
  std::array<float, 6> cell{};
  int32_t operators = 0, sites = 0;
  std::string label;
  std::array<float, 3> first{};
};

std::map<std::string, Reference> References() {
  std::map<std::string, Reference> out;
  for (const std::string& line : File_Lines(Traps + "cctbx_reference.txt")) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string part; std::getline(s, part, '|');) f.push_back(part);
    Reference r;
    std::stringstream cell(f.at(1)), site(f.at(4));
    for (float& v : r.cell) cell >> v;
    r.operators = std::stoi(f.at(2));
    r.sites = std::stoi(f.at(3));
    site >> r.label >> r.first[0] >> r.first[1] >> r.first[2];
    out[f.at(0)] = r;
  }
  return out;
}

class CIFTraps : public Phase_Records {
 protected:
  /// Reads `lines` as a CIF phase into the records.
  void Read(const Lines& lines) {
    Clear_Formats_Error();
    Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
  }
};

TEST_F(CIFTraps, EveryLayoutReadsAsCctbxReadsIt) {
  const auto references = References();
  ASSERT_GE(references.size(), 18u);
  int32_t agreeing = 0;
  for (const auto& [file, ref] : references) {
    SCOPED_TRACE(file);
    const Lines lines = File_Lines(Traps + file);
    Read(lines);
    ASSERT_FALSE(Formats_Error()) << Message();
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(cell.Cell_Len[k], ref.cell[k], 2e-4f);
      EXPECT_NEAR(cell.Cell_Ang[k], ref.cell[3 + k], 2e-3f);
    }
    EXPECT_EQ(group.Multiplicity, ref.operators);
    ASSERT_EQ(atoms.Atom_Count, ref.sites);
    EXPECT_EQ(Trim_Text(atoms.Atoms[0].Label), ref.label);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(atoms.Atoms[0].Pos[k], ref.first[k], 1e-4f);

    // Read from the file, as the programs read it: the same structure, the long lines whole.
    Cell_Type file_cell;
    Space_Group_Type file_group;
    Atom_Site_List_Type file_atoms;
    Readn_Set_Crystal_Structure(Traps + file, file_cell, file_group, file_atoms, "CIF");
    ASSERT_FALSE(Formats_Error()) << Message();
    EXPECT_NEAR(file_cell.Cell_Len[0], ref.cell[0], 2e-4f);
    EXPECT_EQ(file_group.Multiplicity, ref.operators);
    EXPECT_EQ(file_atoms.Atom_Count, ref.sites);

    // The item readers that other programs call on a file's lines read the same cell and
    // symbol.
    Cell_Parameters items{}, sigmas{};
    int32_t start = 1;
    Get_CIF_Cell_Items(lines, start, Count(lines), items, sigmas);
    for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(items[k], ref.cell[k], 2e-3f) << "item " << k;
    std::string symbol, hall;
    start = 1;
    Get_CIF_HM_Symbol(lines, start, Count(lines), symbol, 20);
    start = 1;
    Get_CIF_Hall_Symbol(lines, start, Count(lines), hall);
    if (!symbol.empty()) {
      EXPECT_TRUE(symbol == "P n m a" || symbol.starts_with("P -3 m 1")) << symbol;
    }
    if (!hall.empty()) {
      EXPECT_TRUE(hall == "-P 2ac 2n" || hall.starts_with("-P 3 2\"")) << hall;
    }
    if (!HasFailure()) ++agreeing;
  }
  std::printf("CIF trap files read as cctbx reads them: %d of %zu\n", agreeing, references.size());
}

TEST_F(CIFTraps, TextFieldsAndCommentsAreNoItemsOfTheItemReaders) {
  std::string title;
  int32_t start = 1;
  Get_CIF_Title(File_Lines(Traps + "name_in_title_field.cif"), start, 20, title);
  EXPECT_EQ(title, "_cell_length_a 99.9999");
  // A title of one line in quotes, one in a text field, none in a text field.
  for (const auto& [lines, expected] : std::vector<std::pair<Lines, std::string>>{
           {{"_publ_section_title 'Zur Struktur'"}, "Zur Struktur"},
           {{"_publ_section_title", "; Zur Struktur", ";"}, "Zur Struktur"},
           {{"_publ_section_title", ";", "  Zur Struktur von AlCl3", " und AlBr3", ";"}, "Zur Struktur von AlCl3"},
           {{"_publ_section_title", "; ?", ";"}, ""},
           {{"# _publ_section_title 'Old'", "_publ_section_title", "# none yet", "'New'"}, "New"}}) {
    start = 1;
    Get_CIF_Title(lines, start, Count(lines), title);
    EXPECT_EQ(title, expected) << lines[0];
  }
  // The formula in a text field, and a name in a comment after another item.
  int32_t count = 0;
  std::vector<std::string> symbols;
  std::vector<float> amounts;
  start = 1;
  Get_CIF_Formula(Lines{"_chemical_name_common 'x' # _chemical_formula_sum 'C2'", "_chemical_formula_sum", ";",
                        "Ba O4 S", ";"},
                  start, 5, count, symbols, amounts);
  EXPECT_EQ(symbols, (std::vector<std::string>{"Ba", "O", "S"}));
  float w = 0;
  start = 1;
  Get_CIF_Wavelength(Lines{"_diffrn_radiation_type 'Cu Ka' _diffrn_radiation_wavelength 1.5406 # Ka1"}, start, 1, w);
  EXPECT_FLOAT_EQ(w, 1.5406f);
}

TEST_F(CIFTraps, APositionOfUnknownOrInapplicableCoordinatesIsRefusedAtItsLine) {
  for (const std::string word : {"?", "."}) {
    Read({"data_q", "_cell_length_a 5", "_cell_length_b 5", "_cell_length_c 5", "_symmetry_space_group_name_H-M 'P 1'",
          "loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
          "_atom_site_occupancy", "Fe1 0 0 0 ?", "O1 0.5 " + word + " 0.5 1"});
    EXPECT_TRUE(Formats_Error()) << word;
    EXPECT_EQ(Message(), " => Atom O1: _atom_site_fract_y " + word + " gives no position at line 13") << word;
  }
}

TEST_F(CIFTraps, AnItemGivenTwiceInOneBlockIsRefusedWithItsTwoLines) {
  const Lines head{"data_q", "_cell_length_a 5", "_cell_length_b 5", "_cell_length_c 5", "_cell_angle_alpha 90",
                   "_cell_angle_beta 90", "_cell_angle_gamma 90", "_symmetry_space_group_name_H-M 'P 1'"};
  const Lines sites{"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                    "Fe1 0 0 0"};
  const auto block = [&](const Lines& more) {
    Lines lines = head;
    lines.insert(lines.end(), more.begin(), more.end());
    lines.insert(lines.end(), sites.begin(), sites.end());
    return lines;
  };
  // The same name twice, in any letter case, on two lines or on one: neither value is taken.
  for (const auto& [more, message] : std::vector<std::pair<Lines, std::string>>{
           {{"_cell_length_a 6"}, " => The item _cell_length_a is given twice, at lines 2 and 9"},
           {{"_CELL_LENGTH_A 6"}, " => The item _CELL_LENGTH_A is given twice, at lines 2 and 9"},
           {{"_symmetry_space_group_name_H-M 'P -1'"},
            " => The item _symmetry_space_group_name_H-M is given twice, at lines 8 and 9"},
           {{"_cell_angle_beta 91 _cell_angle_beta 92"}, " => The item _cell_angle_beta is given twice, at lines 6 and 9"},
           {{"_journal_year 1990", "_journal_year 1991"}, " => The item _journal_year is given twice, at lines 9 and 10"},
       }) {
    Read(block(more));
    EXPECT_TRUE(Formats_Error()) << more[0];
    EXPECT_EQ(Message(), message) << more[0];
  }
  // Once each: a name in a comment, in a text field, in a value, as the end of a longer
  // name, or in the other dictionary's spelling; and a name of the next block.
  for (const Lines& more : std::vector<Lines>{{"# _cell_length_a 6"},
                                             {"_publ_section_title", ";", "_cell_length_a 6", ";"},
                                             {"_journal_name_full 'x_cell_length_a'"},
                                             {"_symmetry_space_group_name_Hall 'P 1'", "_space_group_name_Hall 'P 1'"},
                                             {"_cell.length_a 5"}}) {
    Read(block(more));
    EXPECT_FALSE(Formats_Error()) << more[0] << ": " << Message();
    EXPECT_FLOAT_EQ(cell.Cell_Len[0], 5.0f) << more[0];
  }
  Lines two = block({});
  const Lines second = block({});
  two.insert(two.end(), second.begin(), second.end());
  Read(two);
  EXPECT_FALSE(Formats_Error()) << Message();
}

TEST_F(CIFTraps, TrigonalGroupsWithTheirThreefoldAlongABodyDiagonalAreNoRhombohedralGroups) {
  // P -3 m 1 in a cell whose a+b+c is the threefold axis of its hexagonal lattice, as cctbx
  // writes it, is read (the reference table holds it); its sites keep their multiplicities.
  Read(File_Lines(Traps + "p3m1_skewed.cif"));
  ASSERT_FALSE(Formats_Error()) << Message();
  ASSERT_EQ(atoms.Atom_Count, 2);
  EXPECT_EQ(atoms.Atoms[0].Mult, 1);
  EXPECT_EQ(atoms.Atoms[1].Mult, 2);
  // A group on rhombohedral axes in a hexagonal cell is still refused.
  Read({"data_r", "_cell_length_a 5", "_cell_length_b 5", "_cell_length_c 13", "_cell_angle_alpha 90",
        "_cell_angle_beta 90", "_cell_angle_gamma 120", "_symmetry_space_group_name_H-M 'R -3 m :R'", "loop_",
        "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z", "Fe1 0 0 0"});
  EXPECT_TRUE(Formats_Error());
  EXPECT_NE(Message().find("rhombohedral axes"), std::string::npos) << Message();
}

TEST_F(CIFTraps, TheSingleItemsOfABlockAreTheNamesThatBeginAValueOfALineOfData) {
  const Lines sites{"_symmetry_space_group_name_H-M 'P 1'", "loop_", "_atom_site_label", "_atom_site_fract_x",
                    "_atom_site_fract_y", "_atom_site_fract_z", "Fe1 0 0 0"};
  const auto block = [&](const Lines& cell) {
    Lines lines{"data_q"};
    lines.insert(lines.end(), cell.begin(), cell.end());
    lines.insert(lines.end(), sites.begin(), sites.end());
    return lines;
  };
  // A name inside a quoted value or a word, before the item on its line; the item after a
  // value of another, or as the second of a line; a line of a text field between.
  Read(block({"_journal_name_full '_cell_length_b 9' _cell_length_b 6", "_cell_length_a 5 _cell_length_c 7",
              "_publ_section_title", ";", "_cell_length_c 8", ";", "_journal_coden_ASTM x_cell_length_a"}));
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_FLOAT_EQ(cell.Cell_Len[0], 5.0f);
  EXPECT_FLOAT_EQ(cell.Cell_Len[1], 6.0f);
  EXPECT_FLOAT_EQ(cell.Cell_Len[2], 7.0f);
  // A line that begins with "!" is a comment of the suite's own files: its item is not the
  // block's.
  Read(block({"_cell_length_a 5", "_cell_length_b 6", "! _cell_length_c 7"}));
  EXPECT_TRUE(Formats_Error());
  EXPECT_EQ(Message(), " => No cell in the data block at line 1: no value of _cell_length_c");
}

}  // namespace
}  // namespace orvl
