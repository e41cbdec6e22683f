// The number grammar of CIF, both ways, over every numeric item the structure readers take:
// each number of a CIF file and of a magnetic CIF file (cell lengths and angles, coordinates,
// occupancies, Uiso, Biso, U11..U23, wavelength, temperature, pressure, Z; the magnetic cell,
// coordinates, occupancies, U, B, moments and the number of the parent group) is written in
// every legal form of CIF in turn, and the file must read as with the plain number, bit for
// bit; each is written as a word that is no number, and the file must be refused naming the
// file, the line and the word.
#include <bit>
#include <cstdio>

#include "library/magnetic/magnetic_structure_files.hpp"
#include "library/formats/tests/structure_digest.hpp"
#include "library/formats/tests/structure_files_test_support.hpp"
#include "library/magnetic/magnetic_symmetry.hpp"
#include "library/text/tests/cif_number_forms.hpp"
#include "library/text/tests/damaged_numbers_support.hpp"

namespace orvl::formats_test {
namespace {

using cif_number_forms_test::Damaged_Words;
using cif_number_forms_test::Integer_Forms;
using cif_number_forms_test::Number_Form_Type;
using cif_number_forms_test::Number_Forms;
using damaged_numbers_test::Number_Place_Type;
using damaged_numbers_test::Numbers_Of;
using damaged_numbers_test::Text_With;

namespace fs = std::filesystem;

/// A structure with a number in every numeric item the reader takes, Uiso and U_ij.
const char* const Structure_U =
    "data_forms\n_cell_length_a 5.6402(3)\n_cell_length_b 5.9431(4)\n_cell_length_c 7.1204(5)\n"
    "_cell_angle_alpha 90\n_cell_angle_beta 101.52(2)\n_cell_angle_gamma 90.0\n"
    "_symmetry_space_group_name_H-M 'P 1 21/c 1'\n_diffrn_radiation_wavelength 1.5406\n"
    "_diffrn_ambient_temperature 295(2)\n_diffrn_ambient_pressure 100(5)\n_cell_formula_units_Z 4\n"
    "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
    "_atom_site_occupancy\n_atom_site_U_iso_or_equiv\n"
    "Fe1 Fe 0.25127(8) 0.1102(2) 0.0312(2) 1.0 0.0123(4)\n"
    "O1 O 0.5 0.1843(11) -0.2201(7) 0.95(2) 0.021(2)\n"
    "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n"
    "_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n_atom_site_aniso_U_23\n"
    "Fe1 0.0110(3) 0.0131(4) 0.0128(3) 0.0 -0.0012(2) 0.0\n";

/// The same with Biso.
const char* const Structure_B =
    "data_forms\n_cell_length_a 4.2(1)\n_cell_length_b 4.2(1)\n_cell_length_c 4.2(1)\n"
    "_symmetry_space_group_name_H-M 'P m -3 m'\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
    "_atom_site_fract_z\n_atom_site_B_iso_or_equiv\nSr1 0.5 0.5 0.5 0.97(3)\nTi1 0 0 0 0.44(2)\n";

/// The lines of single items that the structure reader does not read (the run conditions,
/// read by their own item readers), which a damaged value leaves at their default.
bool Run_Condition_Line(const std::string& text, std::size_t line) {
  const std::vector<std::string> lines = damaged_numbers_test::Lines_Of(text);
  for (const char* name : {"_diffrn_", "_cell_formula_units_Z"})
    if (lines[line - 1].starts_with(name)) return true;
  return false;
}

/// A real as its bits.
std::string Bits(float x) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", std::bit_cast<uint32_t>(x));
  return text;
}

/// A file of the scratch folder with a short name, so that every message can name it whole.
class Short_File {
 public:
  Short_File(const std::string& extension, const std::string& text)
      : path_(fs::temp_directory_path() / ("cnf" + std::to_string(::getpid()) + extension)) {
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~Short_File() {
    std::error_code ec;
    fs::remove(path_, ec);
  }
  std::string Name() const { return path_.string(); }

 private:
  fs::path path_;
};

/// What a reader made of a file: whether it refused it, its message and a text of all it read.
struct Reading_Type {
  bool Refused = false;
  std::string Message, Read;
};

Reading_Type Structure_Reading(const std::string& text) {
  const Short_File file(".cif", text);
  Cell_Type cell;
  Space_Group_Type group;
  Atom_Site_List_Type atoms;
  Readn_Set_Crystal_Structure(file.Name(), cell, group, atoms, "CIF");
  Reading_Type r{Formats_Error(), Trim_Text(Formats_Error_Text()), {}};
  Digest d;
  d.Add(r.Message);
  d.Add(Formats_Warning_Text());
  Add_Cell(d, cell);
  Add_Group(d, group);
  Add_Atoms(d, atoms);
  r.Read = std::to_string(d.Value());
  // The run conditions, read by their own item readers.
  const std::vector<std::string> lines = damaged_numbers_test::Lines_Of(text);
  const auto n = static_cast<int32_t>(lines.size());
  float wavelength = 0, temperature = 0, t_sigma = 0, pressure = 0, p_sigma = 0;
  int32_t z = 0, start = 1;
  Get_CIF_Wavelength(lines, start, n, wavelength);
  start = 1;
  Get_CIF_Temperature(lines, start, n, temperature, t_sigma);
  start = 1;
  Get_CIF_Pressure(lines, start, n, pressure, p_sigma);
  start = 1;
  Get_CIF_Z(lines, start, n, z);
  r.Read += " " + Bits(wavelength) + " " + Bits(temperature) + " " + Bits(t_sigma) + " " + Bits(pressure) + " " +
            Bits(p_sigma) + " " + std::to_string(z);
  return r;
}

/// A magnetic structure with a number in every numeric item the reader takes, U and the
/// moments (the number of the parent group is a whole number).
const char* const Magnetic_U =
    "data_m\n_cell_length_a 5.1102(3)\n_cell_length_b 2.9508(2)\n_cell_length_c 2.9511(2)\n_cell_angle_alpha 90\n"
    "_cell_angle_beta 125.26(1)\n_cell_angle_gamma 90.0\n_parent_space_group.IT_number 225\nloop_\n"
    "_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\nop_a x,y,z,+1\nop_b -x,-y,-z,+1\n\n"
    "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
    "_atom_site_occupancy\n_atom_site_U_iso_or_equiv\nNi1 Ni 0.0 0.0 0.0 1.0 0.0051(3)\n"
    "O1 O 0.25120(9) 0.25 0.25 0.98(2) 0.0072(4)\n\nloop_\n_atom_site_moment.label\n"
    "_atom_site_moment.crystalaxis_x\n_atom_site_moment.crystalaxis_y\n_atom_site_moment.crystalaxis_z\n"
    "Ni1 1.90(3) 0.0 -0.95(2)\n";

/// The same with B.
const char* const Magnetic_B =
    "data_m\n_cell_length_a 4.17\n_cell_length_b 4.17\n_cell_length_c 4.17\n_cell_angle_alpha 90\n"
    "_cell_angle_beta 90\n_cell_angle_gamma 90\nloop_\n_space_group_symop_magn_operation.id\n"
    "_space_group_symop_magn_operation.xyz\nop_a x,y,z,+1\n\nloop_\n_atom_site_label\n_atom_site_fract_x\n"
    "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_B_iso_or_equiv\nMn1 0.0 0.0 0.0 0.40(2)\n";

Reading_Type Magnetic_Reading(const std::string& text) {
  const Short_File file(".mcif", text);
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_Site_List_Type atoms;
  Read_Magnetic_CIF_File(file.Name(), cell, g, atoms);
  Reading_Type r{Magnetic_Symmetry_Error(), Trim_Text(Magnetic_Symmetry_Error_Text()), {}};
  std::string& s = r.Read;
  for (std::size_t k = 0; k < 3; ++k)
    s += Bits(cell.Cell_Len[k]) + Bits(cell.Cell_Ang[k]) + Bits(cell.Cell_Len_Sig[k]) + Bits(cell.Cell_Ang_Sig[k]);
  s += " " + std::to_string(g.Parent_Number) + " " + std::to_string(g.Multiplicity);
  for (const Magnetic_Atom_Site_Type& a : atoms.Atoms) {
    s += " " + a.Label + " " + std::to_string(a.Mult) + " ";
    for (std::size_t k = 0; k < 3; ++k)
      s += Bits(a.Pos[k]) + Bits(a.Pos_Sigma[k]) + Bits(a.Coef_Re[0][k]) + Bits(a.Coef_Re_Sigma[0][k]);
    for (float x : {a.Occ, a.Occ_Sigma, a.Biso, a.Biso_Sigma, a.Ueq, a.Moment}) s += Bits(x);
  }
  return r;
}

/// Whether the number at `n` is a whole number the reader takes as one (the number of the
/// parent group), whose forms take no point or exponent.
bool Whole_Number_Item(const std::string& text, const Number_Place_Type& n) {
  return damaged_numbers_test::Lines_Of(text)[n.Line - 1].starts_with("_parent_space_group.IT_number");
}

/// Each number of `text` in each legal form reads as the plain text does.
void Expect_Every_Form_Read_As_The_Plain_Number(const std::string& text, Reading_Type (*read)(const std::string&)) {
  const Reading_Type plain = read(text);
  ASSERT_FALSE(plain.Refused) << plain.Message;
  const std::vector<std::string> lines = damaged_numbers_test::Lines_Of(text);
  const std::vector<Number_Place_Type> numbers = Numbers_Of(text, "", 0);
  ASSERT_GT(numbers.size(), 8u);
  int forms = 0;
  for (const Number_Place_Type& n : numbers) {
    for (const Number_Form_Type& form : Whole_Number_Item(text, n) ? Integer_Forms() : Number_Forms()) {
      const std::string written = form.Write(n.Word);
      SCOPED_TRACE("line " + std::to_string(n.Line) + ": " + n.Word + " written " + written + " (" + form.Name + ")");
      const Reading_Type r = read(Text_With(lines, n, written));
      EXPECT_FALSE(r.Refused) << r.Message;
      EXPECT_EQ(r.Read, plain.Read);
      ++forms;
    }
  }
  std::printf("numbers %zu, forms read %d\n", numbers.size(), forms);
}

/// Each number of `text` written as each damaged word is refused naming the file, the line
/// and the word; `extension` is that of the file the reader reads.
void Expect_Every_Damaged_Word_Refused(const std::string& text, Reading_Type (*read)(const std::string&),
                                       const std::string& extension) {
  const std::vector<std::string> lines = damaged_numbers_test::Lines_Of(text);
  const std::string file = Short_File(extension, "").Name();
  for (const Number_Place_Type& n : Numbers_Of(text, "", 0)) {
    if (Run_Condition_Line(text, n.Line)) continue;
    for (const auto& d : Damaged_Words()) {
      SCOPED_TRACE("line " + std::to_string(n.Line) + ": " + n.Word + " written " + d.Written);
      const Reading_Type r = read(Text_With(lines, n, d.Written));
      ASSERT_TRUE(r.Refused);
      EXPECT_NE(r.Message.find(d.Named), std::string::npos) << r.Message;
      EXPECT_NE(r.Message.find("line " + std::to_string(n.Line)), std::string::npos) << r.Message;
      EXPECT_NE(r.Message.find(file), std::string::npos) << r.Message;
    }
  }
}

TEST(CIF_Number_Forms, EveryItemOfAStructureReadsEveryLegalFormAsThePlainNumber) {
  for (const char* text : {Structure_U, Structure_B}) Expect_Every_Form_Read_As_The_Plain_Number(text, Structure_Reading);
}

TEST(CIF_Number_Forms, EveryItemOfAStructureRefusesAWordThatIsNoNumberNamingTheFileTheLineAndTheWord) {
  for (const char* text : {Structure_U, Structure_B}) Expect_Every_Damaged_Word_Refused(text, Structure_Reading, ".cif");
}

TEST(CIF_Number_Forms, EveryItemOfAMagneticStructureReadsEveryLegalFormAsThePlainNumber) {
  for (const char* text : {Magnetic_U, Magnetic_B}) Expect_Every_Form_Read_As_The_Plain_Number(text, Magnetic_Reading);
}

TEST(CIF_Number_Forms, EveryItemOfAMagneticStructureRefusesAWordThatIsNoNumberNamingTheFileTheLineAndTheWord) {
  for (const char* text : {Magnetic_U, Magnetic_B}) Expect_Every_Damaged_Word_Refused(text, Magnetic_Reading, ".mcif");
}

TEST(CIF_Number_Forms, TheNumberOfTheParentGroupIsAWholeNumber) {
  // A real in any form is no number of a group.
  std::string text = Magnetic_U;
  for (const char* word : {"225.0", "2.25e2", "225(1)", "?"}) {
    const std::string with = std::string(text).replace(text.find("225"), 3, word);
    const Reading_Type r = Magnetic_Reading(with);
    ASSERT_TRUE(r.Refused) << word;
    EXPECT_TRUE(r.Message.starts_with(" Error reading the number of the parent space group: " + std::string(word) +
                                      " is not a whole number at line 8, MCIF file "))
        << r.Message;
  }
}

TEST(CIF_Number_Forms, ANumberWithADecimalCommaIsRefusedAtItsLine) {
  std::string text = Structure_U;
  text.replace(text.find("5.9431(4)"), 9, "5,9431(4)");
  const Reading_Type r = Structure_Reading(text);
  ASSERT_TRUE(r.Refused);
  EXPECT_NE(r.Message.find("line 3"), std::string::npos) << r.Message;
  EXPECT_NE(r.Message.find(Short_File(".cif", "").Name()), std::string::npos) << r.Message;
}

}  // namespace
}  // namespace orvl::formats_test
