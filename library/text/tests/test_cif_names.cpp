// Tests of the keys of CIF data names.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "library/text/cif_names.hpp"

namespace orvl {
namespace {

TEST(CIFNames, TheTwoSpellingsOfAnItemAreOneName) {
  // Name in a file, name a reader knows, whether they are the same item.
  const std::vector<std::tuple<std::string_view, std::string_view, bool>> cases = {
      {"_cell.length_a", "_cell_length_a", true},
      {"_CELL_LENGTH_A", "_cell_length_a", true},
      {"_space_group_symop.operation_xyz", "_space_group_symop_operation_xyz", true},
      {"_symmetry.space_group_name_H-M", "_symmetry_space_group_name_h-m", true},
      {"_atom_site_aniso.U_11", "_atom_site_aniso_u_11", true},
      {"_diffrn_radiation_wavelength.value", "_diffrn_radiation_wavelength", true},
      {"_diffrn_radiation_wavelength", "_Diffrn_Radiation_Wavelength.Value", true},
      {"_cell.length_b", "_cell_length_a", false},
      {"_cell_length_a_esd", "_cell_length_a", false},
      {"_diffrn_radiation_wavelength.id", "_diffrn_radiation_wavelength", false},
      {"_cell-length_a", "_cell_length_a", false},
  };
  // Each pair is asked in both orders and by its keys: equality of names must be symmetric and
  // agree with equality of keys.
  for (const auto& [a, b, same] : cases) {
    EXPECT_EQ(Same_CIF_Name(a, b), same) << a << " " << b;
    EXPECT_EQ(Same_CIF_Name(b, a), same) << b << " " << a;
    EXPECT_EQ(CIF_Name_Key(a) == CIF_Name_Key(b), same) << a << " " << b;
  }
}

TEST(CIFNames, HeadsAndPlacesInEitherSpelling) {
  EXPECT_TRUE(CIF_Name_Begins("_atom_site.label", "_atom_site_"));
  EXPECT_TRUE(CIF_Name_Begins("_Atom_Site_Aniso.U_11", "_atom_site_aniso_"));
  // The closing underscore of the head tells the two apart: they part at the s of _atom_sites.
  EXPECT_FALSE(CIF_Name_Begins("_atom_sites_solution", "_atom_site_"));
  EXPECT_FALSE(CIF_Name_Begins("_atom", "_atom_site_"));
  // The place counts from the start of the text, so the two leading blanks give 2.
  EXPECT_EQ(CIF_Name_Place("  _cell.length_a 4.195", "_cell_length_a"), 2u);
  // A name begins with its underscore: the dot of a longer name begins none.
  EXPECT_EQ(CIF_Name_Place("x_y _symmetry_space_group_name_Hall '-P 1'", "_space_group_name_hall"), 13u);
  // In the underscore spelling the match starts after the 4 characters of "x_y " and the 9 of
  // _symmetry, at 13. Here a dot stands at 13, so nothing matches.
  EXPECT_EQ(CIF_Name_Place("x_y _symmetry.space_group_name_Hall '-P 1'", "_space_group_name_hall"),
            std::string_view::npos);
  EXPECT_EQ(CIF_Name_Place("_cell_length_b 4", "_cell_length_a"), std::string_view::npos);
  EXPECT_EQ(CIF_Name_Place("_cell", "_cell_length_a"), std::string_view::npos);
  EXPECT_EQ(CIF_Name_Place("", "_cell"), std::string_view::npos);
}

}  // namespace
}  // namespace orvl
