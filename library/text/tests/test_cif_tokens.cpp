// The tokens of CIF lines as every reader of the suite takes them: the categories given as
// pairs, as the one-row loops they are, the data names that quoted values hold, which are no
// names, and the name a window gives twice.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "library/text/cif_names.hpp"
#include "library/text/cif_tokens.hpp"

namespace orvl {
namespace {

CIF_Window Window_Of(const std::vector<std::string_view>& lines) {
  CIF_Window w;
  Scan_CIF_Window(lines, 1, static_cast<int32_t>(lines.size()), w);
  return w;
}

TEST(CIFCategories, TheCategoryOfANameInEitherSpelling) {
  for (const auto& [name, head] : std::vector<std::pair<std::string_view, std::string_view>>{
           {"_atom_site_aniso_U_11", "_atom_site_aniso_"},
           {"_atom_site_aniso.B_11", "_atom_site_aniso."},
           {"_atom_site_label", "_atom_site_"},
           {"_ATOM_SITE_TYPE_SYMBOL", "_ATOM_SITE_"},
           {"_atom_type_scat_source", "_atom_type_scat_"},
           {"_refln_index_h", "_refln_"},
           {"_reflns_number_total", "_reflns_"},
           {"_space_group_symop_magn_operation_xyz", "_space_group_symop_magn_operation_"},
           {"_journal_year", "_journal_year"}}) {
    EXPECT_EQ(CIF_Category_Head(name), head) << name;
  }
  EXPECT_TRUE(Same_CIF_Category("_atom_site_aniso.U_11", "_atom_site_aniso_label"));
  EXPECT_FALSE(Same_CIF_Category("_atom_site_aniso_U_11", "_atom_site_label"));
  EXPECT_FALSE(Same_CIF_Category("_refln_index_h", "_reflns_number_total"));
  EXPECT_TRUE(In_CIF_Category("_ATOM_SITE_ANISO.U_11", "_atom_site_aniso_"));
  EXPECT_FALSE(In_CIF_Category("_atom_site_aniso_U_11", "_atom_site_"));
  EXPECT_FALSE(In_CIF_Category("_refln_index_h", "_reflns_"));
}

TEST(CIFPairs, ACategoryGivenAsPairsIsItsOneRowLoop) {
  const std::vector<std::string_view> lines = {
      "data_one", "_cell_length_a 5", "_atom_site_label Fe1", "_atom_site_fract_x 0.1 _atom_site_fract_y 0.2",
      "_atom_site_fract_z", "# its value on the next line", "0.3", "_atom_site_aniso.label Fe1",
      "_atom_site_aniso.U_11 0.01", "loop_", "_atom_type_symbol", "Fe"};
  const CIF_Window w = Window_Of(lines);
  const CIF_Loop* sites = CIF_Loop_With(w, "_atom_site_fract_y");
  ASSERT_NE(sites, nullptr);
  EXPECT_TRUE(sites->pairs);
  EXPECT_EQ(sites->line, 3);
  ASSERT_EQ(sites->Rows(), 1u);
  ASSERT_EQ(sites->names.size(), 4u);  // the aniso items are a category of their own
  EXPECT_EQ(sites->Value(0, sites->Column("_atom_site_label")), "Fe1");
  EXPECT_EQ(sites->Value(0, sites->Column("_atom_site_fract_z")), "0.3");
  // Asked again, by another of its names: the same loop.
  EXPECT_EQ(CIF_Loop_With(w, "_atom_site_label"), sites);
  const CIF_Loop* aniso = CIF_Loop_With(w, "_atom_site_aniso_u_11");
  ASSERT_NE(aniso, nullptr);
  EXPECT_EQ(aniso->Value(0, aniso->Column("_atom_site_aniso_label")), "Fe1");
  // A loop is found as a loop; an item of no category asked for is its own one-row loop.
  const CIF_Loop* types = CIF_Loop_With(w, "_atom_type_symbol");
  ASSERT_NE(types, nullptr);
  EXPECT_FALSE(types->pairs);
  EXPECT_EQ(CIF_Loops_With(w, "_atom_type_symbol").size(), 1u);
  EXPECT_EQ(CIF_Loop_With(w, "_atom_site_occupancy"), nullptr);
  EXPECT_TRUE(CIF_Loops_With(w, "_atom_site_occupancy").empty());
  // The window moved keeps its loops of pairs.
  CIF_Window moved = Window_Of(lines);
  const CIF_Loop* before = CIF_Loop_With(moved, "_atom_site_label");
  const CIF_Window after = std::move(moved);
  EXPECT_EQ(CIF_Loop_With(after, "_atom_site_label"), before);
  EXPECT_EQ(before->Value(0, 0), "Fe1");
}

TEST(CIFPairs, ANameInAQuotedValueOrInAWordIsNoName) {
  struct Case {
    std::string_view data, name;
    std::size_t place;
  };
  constexpr std::size_t none = std::string_view::npos;
  for (const Case& c : std::vector<Case>{
           {"_cell_length_b 5.4", "_cell_length_b", 0},
           {"_publ_section_comment '_cell_length_b 77.7 old'", "_cell_length_b", none},
           {"_publ_section_comment \"_cell_length_b 77.7 old\"", "_cell_length_b", none},
           {"_publ_section_comment '''_cell_length_b 77.7 old'''", "_cell_length_b", none},
           {"_publ_section_comment 'it's _cell_length_b' _cell_length_b 5.4", "_cell_length_b", 44},
           {"_journal_name_full x_cell_length_b", "_cell_length_b", none},
           {"_cell_length_a 5 _cell_length_b 5.4", "_cell_length_b", 17},
           {"_symmetry_space_group_name_Hall '-P 2ac'", "_space_group_name_hall", none}}) {
    EXPECT_EQ(CIF_Item_Name_Place(c.data, c.name), c.place) << c.data;
  }
}

TEST(CIFNames, TheNameGivenTwiceIsTheFirstMetAgain) {
  struct Case {
    std::vector<std::string_view> lines;
    std::string_view name;
    int32_t first_line, second_line;
  };
  for (const Case& c : std::vector<Case>{
           // None twice; the other dictionary's spelling is another spelling.
           {{"data_x", "_a 1", "_b 2", "_cell_length_a 5", "_cell.length_a 5"}, "", 0, 0},
           // The first name met again, in its second spelling, case aside.
           {{"data_x", "_x 1", "_y 1", "_Y 2", "_x 3"}, "_Y", 3, 4},
           // Given three times: its first two.
           {{"data_x", "_q 1", "_q 2 _q 3"}, "_q", 2, 3},
           {{"data_x", "_q 1 _q 2", "_q 3"}, "_q", 2, 2},
           // Two met again on one line: the shorter, then the first in the order of letters,
           // whatever their order on the line.
           {{"data_x", "_b_long 1", "_a 1", "_z 2 _b_long 3 _a 4"}, "_a", 3, 4},
           {{"data_x", "_ab 1", "_aa 1", "_ab 2 _AA 2"}, "_AA", 3, 4},
           // A name in a loop, a comment or a text field is no item outside loops.
           {{"data_x", "_a 1", "loop_", "_a", "1", "# _b", "_b 2", ";", "_b 3", ";"}, "", 0, 0}}) {
    const CIF_Window w = Window_Of(c.lines);
    const CIF_Name_Twice twice = CIF_Name_Given_Twice(w);
    EXPECT_EQ(twice.name, c.name) << c.lines[1];
    EXPECT_EQ(twice.first_line, c.first_line) << c.lines[1];
    EXPECT_EQ(twice.second_line, c.second_line) << c.lines[1];
  }
}

}  // namespace
}  // namespace orvl
