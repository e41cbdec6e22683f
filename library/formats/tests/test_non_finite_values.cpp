// Every structure reader refuses a value that is not a finite number (NaN, an infinity, a
// value beyond single precision), or no number at all (a letter after it, a word of
// letters, a second decimal point), at its line, naming the file, the item and the word,
// rather than reading it as 0 or as the default, leaving its atom out or carrying it into
// the structure; a line it refuses is named by its number whatever ends the lines.
#include "library/formats/tests/structure_files_test_support.hpp"

namespace orvl::formats_test {
namespace {

struct Reader_Case {
  const char* Mode;     ///< the reader, as Readn_Set_Crystal_Structure takes it
  const char* File;     ///< the file's name, which gives its extension
  const char* Text;     ///< the file, "@" standing for the value
  int Line;             ///< the line of the value
};

const Reader_Case Reader_Cases[] = {
    // A CIF atom's coordinate, occupancy and anisotropic value, and a cell length.
    {"CIF", "x.cif",
     "data_x\n_cell_length_a 5.64\n_cell_length_b 5.64\n_cell_length_c 5.64\n_cell_angle_alpha 90\n"
     "_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'F m -3 m'\nloop_\n"
     "_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
     "Na1 Na 0 0 0\nCl1 Cl @ 0.5 0.5\n",
     16},
    {"CIF", "occ.cif",
     "data_x\n_cell_length_a 5.64\n_cell_length_b 5.64\n_cell_length_c 5.64\n_cell_angle_alpha 90\n"
     "_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'F m -3 m'\nloop_\n"
     "_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_occupancy\n"
     "Na1 0 0 0 1\nCl1 0.5 0.5 0.5 @(2)\n",
     16},
    {"CIF", "aniso.cif",
     "data_x\n_cell_length_a 5.64\n_cell_length_b 5.64\n_cell_length_c 5.64\n_cell_angle_alpha 90\n"
     "_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'F m -3 m'\nloop_\n"
     "_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nNa1 0 0 0\nloop_\n"
     "_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n"
     "_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n_atom_site_aniso_U_23\nNa1 0.01 0.01 @ 0 0 0\n",
     23},
    {"CIF", "cell.cif",
     "data_x\n_cell_length_a 5.64\n_cell_length_b @\n_cell_length_c 5.64\n_cell_angle_alpha 90\n"
     "_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'F m -3 m'\nloop_\n"
     "_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nNa1 0 0 0\n",
     3},
    // A QKD atom's coordinate and Biso, and the anisotropic line after an atom.
    {"QKD", "x.qkd", "Title x\nCell 5.64 5.64 5.64 90 90 90\nSpgr F m -3 m\nAtom Na1 Na 0 0 0\nAtom Cl1 Cl @ 0.5 0.5\n", 5},
    {"QKD", "b.qkd", "Title x\nCell 5.64 5.64 5.64 90 90 90\nSpgr F m -3 m\nAtom Na1 Na 0 0 0 @\nAtom Cl1 Cl 0.5 0.5 0.5\n", 4},
    {"QKD", "u.qkd",
     "Title x\nCell 5.64 5.64 5.64 90 90 90\nSpgr F m -3 m\nAtom Na1 Na 0 0 0\nU_ij 0.01 0.01 @ 0 0 0\n", 4},
    // A SHELX atom.
    {"SHX", "x.ins",
     "TITL x\nCELL 0.71073 5.64 5.64 5.64 90 90 90\nZERR 4 0 0 0 0 0 0\nLATT -1\nSFAC NA CL\nUNIT 4 4\n"
     "NA1 1 0 0 0 11.0 0.02\nCL1 2 @ 0.5 0.5 11.0 0.02\nEND\n",
     8},
};

/// The refusal of the file `name`, read by the reader `mode`, whose text is `text` with its
/// "@" written `value`.
std::string Refusal_Of(const char* mode, const char* name, std::string text, const std::string& value) {
  text.replace(text.find('@'), 1, value);
  Temp_File file(name, text);
  Cell_Type cell;
  Space_Group_Type group;
  Atom_Site_List_Type atoms;
  Readn_Set_Crystal_Structure(file.Name(), cell, group, atoms, mode);
  EXPECT_TRUE(Formats_Error());
  return Message();
}

TEST(Structure_Readers, RefuseValuesThatAreNotFiniteNumbersAtTheirLineNamingTheFile) {
  for (const Reader_Case& c : Reader_Cases) {
    for (const std::string value : {"nan", "NaN", "inf", "-Infinity", "1e999", "-4e38"}) {
      SCOPED_TRACE(std::string(c.File) + " with " + value);
      const std::string said = Refusal_Of(c.Mode, c.File, c.Text, value);
      EXPECT_NE(said.find("is not a finite number"), std::string::npos) << said;
      // The message keeps its line and begins the file's name, which its length may cut.
      EXPECT_NE(said.find(" at line " + std::to_string(c.Line) + " of "), std::string::npos) << said;
    }
  }
  Cell_Type cell;
  Space_Group_Type group;
  Atom_Site_List_Type atoms;
  // A line of a file whose lines end in a CR alone is named by its number too.
  Temp_File cr("cr.cif", std::string("data_x\r_cell_length_a 5.64\r_cell_length_b 5.") + '\0' + "64\r");
  Readn_Set_Crystal_Structure(cr.Name(), cell, group, atoms, "CIF");
  EXPECT_TRUE(Message().starts_with(" => Line 3: it holds a NUL byte at column 18")) << Message();
  // The text of an atom after "#" is words, not values.
  Temp_File file("info.qkd", "Title x\nCell 5.64 5.64 5.64 90 90 90\nSpgr F m -3 m\nAtom Na1 Na 0 0 0 # inf nan\n");
  Readn_Set_Crystal_Structure(file.Name(), cell, group, atoms, "QKD");
  EXPECT_FALSE(Formats_Error()) << Message();
  EXPECT_EQ(atoms.Atom_Count, 1);
}

/// A value of a reader's file that is no number, and what the refusal names.
struct Word_Case {
  const char* Mode;
  const char* File;
  const char* Text;  ///< the file, "@" standing for the value
  const char* Says;  ///< the refusal up to the word: the atom (or cell) and the item
  int Line;
};

const Word_Case Word_Cases[] = {
    {"CIF", "x.cif", Reader_Cases[0].Text, " => Atom Cl1: _atom_site_fract_x ", 16},
    {"CIF", "occ.cif", Reader_Cases[1].Text, " => Atom Cl1: _atom_site_occupancy ", 16},
    {"CIF", "aniso.cif", Reader_Cases[2].Text, " => Atom Na1: _atom_site_aniso_u_33 ", 23},
    {"CIF", "cell.cif", Reader_Cases[3].Text, " => Cell parameter _cell_length_b ", 3},
    {"CIF", "b.cif",
     "data_x\n_cell_length_a 5.64\n_cell_length_b 5.64\n_cell_length_c 5.64\n_symmetry_space_group_name_H-M 'F m -3 m'\n"
     "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_B_iso_or_equiv\n"
     "Na1 0 0 0 0.8\nCl1 0.5 0.5 0.5 @\n",
     " => Atom Cl1: _atom_site_b_iso_or_equiv ", 13},
    {"QKD", "x.qkd", Reader_Cases[4].Text, " => Atom Cl1: x ", 5},
    {"QKD", "b.qkd", Reader_Cases[5].Text, " => Atom Na1: Biso ", 4},
    {"QKD", "occ.qkd", "Title x\nCell 5.64 5.64 5.64 90 90 90\nSpgr F m -3 m\nAtom Na1 Na 0 0 0 0.8 @\nAtom Cl1 Cl 0.5 0.5 0.5\n",
     " => Atom Na1: occupancy ", 4},
    {"QKD", "u.qkd", Reader_Cases[6].Text, " => Atom Na1: U33 ", 5},
    {"QKD", "cell.qkd", "Title x\nCell 5.64 5.64 @ 90 90 90\nSpgr F m -3 m\nAtom Na1 Na 0 0 0\n", " => Cell parameter c ", 2},
    {"SHX", "x.ins", Reader_Cases[7].Text, " => Atom CL1: x ", 8},
    {"SHX", "cell.ins", "TITL x\nCELL 0.71073 5.64 @ 5.64 90 90 90\nLATT -1\nSFAC NA CL\nNA1 1 0 0 0 11.0 0.02\nEND\n",
     " => CELL ", 2},
};

TEST(Structure_Readers, RefuseWordsThatAreNoNumberAtTheirLineNamingTheItemTheWordAndTheFile) {
  for (const Word_Case& c : Word_Cases) {
    for (const std::string word : {"0.5x", "abc", "0.5.3", "0..5", "1.8abc", "90.000.0", "0.5(2)x"}) {
      // The value(sigma) form is not SHELX's.
      if (std::string(c.Mode) == "SHX" && word == "0.5(2)x") continue;
      // The word named is the value as the file holds it, its standard deviation included.
      const std::string text = c.Text;
      const std::size_t at = text.find('@');
      const std::string named = word + text.substr(at + 1, text.find_first_of(" \n", at) - at - 1);
      SCOPED_TRACE(std::string(c.File) + " with " + word);
      const std::string said = Refusal_Of(c.Mode, c.File, text, word);
      EXPECT_TRUE(said.starts_with(std::string(c.Says) + named + " is not a number at line " + std::to_string(c.Line) +
                                   " of "))
          << said;
    }
  }
  // CIF's "?" (unknown) and "." (inapplicable) keep their meaning: the default.
  for (const std::string word : {"?", "."}) {
    std::string text = Word_Cases[4].Text;
    text.replace(text.find('@'), 1, word);
    Temp_File file("b.cif", text);
    Cell_Type cell;
    Space_Group_Type group;
    Atom_Site_List_Type atoms;
    Readn_Set_Crystal_Structure(file.Name(), cell, group, atoms, "CIF");
    ASSERT_FALSE(Formats_Error()) << Message();
    ASSERT_EQ(atoms.Atom_Count, 2);
    EXPECT_EQ(atoms.Atoms[1].Biso, 0.0f) << word;
  }
}

}  // namespace
}  // namespace orvl::formats_test
