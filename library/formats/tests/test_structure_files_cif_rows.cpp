// Tests of what the CIF reader does with the rows and blocks of a file that do not make one
// structure as written: several structure blocks, a loop cut after its names, a second loop
// of atom sites, an atom given twice at one position beside the mixed and split sites that
// are kept, the rows that give the images of an earlier row under the group, and one
// structure read alike from its asymmetric unit and from the whole cell.
#include "structure_files_test_support.hpp"

#include <array>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace orvl {
namespace {

using namespace formats_test;

using Cell_Texts = std::array<std::string, 6>;
const Cell_Texts Cubic_Cell = {"5.64", "5.64", "5.64", "90", "90", "90"};

/// A block of group `group` with the atom rows `rows` (label, type, x, y, z, occupancy), in
/// a cubic cell unless `cell` is given.
Lines Block(const std::string& name, const std::string& group, const std::vector<std::string>& rows,
            const Cell_Texts& cell = Cubic_Cell) {
  Lines lines = {"data_" + name,
                 "_cell_length_a " + cell[0],
                 "_cell_length_b " + cell[1],
                 "_cell_length_c " + cell[2],
                 "_cell_angle_alpha " + cell[3],
                 "_cell_angle_beta " + cell[4],
                 "_cell_angle_gamma " + cell[5],
                 "_symmetry_space_group_name_H-M '" + group + "'",
                 "loop_",
                 "_atom_site_label",
                 "_atom_site_type_symbol",
                 "_atom_site_fract_x",
                 "_atom_site_fract_y",
                 "_atom_site_fract_z",
                 "_atom_site_occupancy"};
  lines.insert(lines.end(), rows.begin(), rows.end());
  return lines;
}

const std::vector<std::string> NaCl_Rows = {"Na1 Na 0 0 0 1", "Cl1 Cl 0.5 0.5 0.5 1"};

TEST_F(ReadCIFPhase, AFileOfSeveralStructureBlocksSaysWhichIsReadAndWhichAreLeft) {
  // As ASE writes two structures: data_image0 and data_image1.
  Lines lines = Block("image0", "F m -3 m", NaCl_Rows);
  const Lines second = Block("image1", "P m -3 m", {"Cs1 Cs 0 0 0 1", "Cl1 Cl 0.5 0.5 0.5 1"});
  const int32_t second_line = Count(lines) + 1;
  lines.insert(lines.end(), second.begin(), second.end());
  Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_EQ(group.Number, 225);
  ASSERT_TRUE(Formats_Warning());
  EXPECT_EQ(Formats_Warning_Text(),
            " => The file holds 2 structure blocks: data_image0 (line 1) is read; data_image1 (line " +
                std::to_string(second_line) + ") is left");
  Read_CIF_Phase(lines, Count(lines), cell, group, atoms, std::nullopt, 2);
  ASSERT_FALSE(Formats_Error()) << Message();
  EXPECT_EQ(group.Number, 221);
  EXPECT_EQ(Formats_Warning_Text(), " => The file holds 2 structure blocks: data_image1 (line " +
                                        std::to_string(second_line) + ") is read; data_image0 (line 1) is left");
  // A file of one structure block, with or without a global block, says nothing of blocks.
  Lines one = Block("image0", "F m -3 m", NaCl_Rows);
  Read_CIF_Phase(one, Count(one), cell, group, atoms);
  EXPECT_FALSE(Formats_Warning()) << Formats_Warning_Text();
  one.insert(one.begin(), {"data_global", "_journal_name_full ?"});
  Read_CIF_Phase(one, Count(one), cell, group, atoms);
  EXPECT_FALSE(Formats_Warning()) << Formats_Warning_Text();
  // Many blocks: the first few left are named, the others counted.
  Lines many;
  for (int k = 0; k < 9; ++k) {
    const Lines b = Block("s" + std::to_string(k), "F m -3 m", NaCl_Rows);
    many.insert(many.end(), b.begin(), b.end());
  }
  Read_CIF_Phase(many, Count(many), cell, group, atoms);
  EXPECT_NE(Formats_Warning_Text().find("9 structure blocks: data_s0 (line 1) is read; data_s1 (line 18)"),
            std::string::npos)
      << Formats_Warning_Text();
  EXPECT_NE(Formats_Warning_Text().find("data_s6 (line 103) and 2 more are left"), std::string::npos)
      << Formats_Warning_Text();
}

TEST_F(ReadCIFPhase, ALoopThatEndsAfterItsNamesIsRefusedAtItsLine) {
  struct Case {
    const char* what;
    Lines lines;
    const char* message;
  };
  // The atom loop of a file cut after its names, at the end of the file or before other items.
  Lines cut = Block("cut", "F m -3 m", {});
  Lines before_items = cut;
  before_items.insert(before_items.end(), {"loop_", "_publ_author_name", "'A. Author'"});
  Lines aniso = Block("aniso", "F m -3 m", NaCl_Rows);
  aniso.insert(aniso.end(), {"loop_", "_atom_site_aniso_label", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22",
                             "_atom_site_aniso_U_33", "_atom_site_aniso_U_12", "_atom_site_aniso_U_13",
                             "_atom_site_aniso_U_23"});
  Lines operators = Block("operators", "F m -3 m", NaCl_Rows);
  operators.insert(operators.begin() + 8, {"loop_", "_symmetry_equiv_pos_as_xyz"});
  const Case cases[] = {
      {"cut", cut, " => Line 9: the loop of _atom_site_label has no rows after its names (line 15)"},
      {"before items", before_items, " => Line 9: the loop of _atom_site_label has no rows after its names (line 15)"},
      {"aniso", aniso, " => Line 18: the loop of _atom_site_aniso_label has no rows after its names (line 25)"},
      {"operators", operators, " => Line 9: the loop of _symmetry_equiv_pos_as_xyz has no rows after its names (line 10)"},
  };
  for (const Case& c : cases) {
    Clear_Formats_Error();
    Read_CIF_Phase(c.lines, Count(c.lines), cell, group, atoms);
    EXPECT_TRUE(Formats_Error()) << c.what;
    EXPECT_EQ(Message(), c.message) << c.what;
  }
}

TEST_F(ReadCIFPhase, ASecondLoopOfAtomSitesIsReadAndSaidOrRefused) {
  Lines lines = Block("two", "F m -3 m", {"Na1 Na 0 0 0 1"});
  lines.insert(lines.end(), {"loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
                             "_atom_site_fract_y", "_atom_site_fract_z", "K1 K 0.5 0.5 0.5"});
  Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
  ASSERT_FALSE(Formats_Error()) << Message();
  ASSERT_EQ(atoms.Atom_Count, 2);
  EXPECT_EQ(Trim_Text(atoms.Atoms[1].Label), "K1");
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Pos[0], 0.5f);
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Occ, 1.0f / 48.0f);
  EXPECT_EQ(Formats_Warning_Text(),
            " => The loop of atom sites at line 17 is read with the one at line 9: its 1 site (K1) added");
  // A second loop of the label that gives no coordinates is no loop of sites.
  Lines labels = Block("two", "F m -3 m", {"Na1 Na 0 0 0 1"});
  labels.insert(labels.end(), {"loop_", "_atom_site_label", "_atom_site_calc_flag", "K1 d"});
  Read_CIF_Phase(labels, Count(labels), cell, group, atoms);
  EXPECT_TRUE(Formats_Error());
  EXPECT_EQ(Message(),
            " => Line 17: a second loop of _atom_site_label (the first at line 9) gives no _atom_site_fract_x, y, z");
}

// A second loop of anisotropic values is read with the first, each row to its atom, which is
// said; one that lacks some of the six values is refused at its line.
TEST_F(ReadCIFPhase, ASecondLoopOfAnisotropicValuesIsReadAndSaidOrRefused) {
  const std::vector<std::string> aniso_names = {"loop_", "_atom_site_aniso_label", "_atom_site_aniso_U_11",
                                                "_atom_site_aniso_U_22", "_atom_site_aniso_U_33", "_atom_site_aniso_U_12",
                                                "_atom_site_aniso_U_13", "_atom_site_aniso_U_23"};
  const auto block = [&](const std::vector<std::vector<std::string>>& loops) {
    Lines lines = Block("two", "F m -3 m", {"Na1 Na 0 0 0 1", "Cl1 Cl 0.5 0.5 0.5 1"});
    for (const std::vector<std::string>& rows : loops) {
      lines.insert(lines.end(), aniso_names.begin(), aniso_names.end());
      lines.insert(lines.end(), rows.begin(), rows.end());
    }
    return lines;
  };
  struct Case {
    const char* what;
    Lines lines;
    std::vector<std::string> aniso;  // the labels read anisotropic
    std::string note;
  };
  const Case cases[] = {
      {"one loop", block({{"Na1 0.01 0.01 0.01 0 0 0", "Cl1 0.02 0.02 0.02 0 0 0"}}), {"Na1", "Cl1"}, ""},
      {"two loops", block({{"Na1 0.01 0.01 0.01 0 0 0"}, {"Cl1 0.02 0.02 0.02 0 0 0"}}), {"Na1", "Cl1"},
       " => The loop of anisotropic values at line 27 is read with the one at line 18: its 1 row (Cl1) given to their atoms"},
      // A row of an atom the first loop gave already, and one of no atom: said, left.
      {"given again", block({{"Na1 0.01 0.01 0.01 0 0 0"}, {"Na1 0.03 0.03 0.03 0 0 0", "K1 0.02 0.02 0.02 0 0 0"}}),
       {"Na1"},
       " => The loop of anisotropic values at line 27 is read with the one at line 18: its 2 rows name no atom still "
       "without them, left"},
  };
  for (const Case& c : cases) {
    Clear_Formats_Error();
    Read_CIF_Phase(c.lines, Count(c.lines), cell, group, atoms);
    ASSERT_FALSE(Formats_Error()) << c.what << ": " << Message();
    std::vector<std::string> aniso;
    for (const Atom_Site_Type& a : atoms.Atoms)
      if (a.Thermal_Kind == "aniso") aniso.push_back(Trim_Text(a.Label));
    EXPECT_EQ(aniso, c.aniso) << c.what;
    EXPECT_EQ(Formats_Warning() ? Formats_Warning_Text() : std::string(), c.note) << c.what;
  }
  // The values of the second loop are those of its rows.
  const Lines two = block({{"Na1 0.01 0.01 0.01 0 0 0"}, {"Cl1 0.02 0.02 0.02 0 0 0"}});
  Read_CIF_Phase(two, Count(two), cell, group, atoms);
  const Lines one = block({{"Na1 0.01 0.01 0.01 0 0 0", "Cl1 0.02 0.02 0.02 0 0 0"}});
  Cell_Type one_cell;
  Space_Group_Type one_group;
  Atom_Site_List_Type one_atoms;
  Read_CIF_Phase(one, Count(one), one_cell, one_group, one_atoms);
  ASSERT_EQ(atoms.Atom_Count, 2);
  ASSERT_EQ(one_atoms.Atom_Count, 2);
  EXPECT_EQ(atoms.Atoms[1].Aniso, one_atoms.Atoms[1].Aniso);
  // A further loop without all six values, and one whose value is no number.
  Lines short_loop = block({{"Na1 0.01 0.01 0.01 0 0 0"}});
  short_loop.insert(short_loop.end(), {"loop_", "_atom_site_aniso_label", "_atom_site_aniso_U_11", "Cl1 0.02"});
  Clear_Formats_Error();
  Read_CIF_Phase(short_loop, Count(short_loop), cell, group, atoms);
  EXPECT_TRUE(Formats_Error());
  EXPECT_EQ(Message(), " => Line 27: a second loop of _atom_site_aniso_label (the first at line 18) gives not all of "
                       "_atom_site_aniso_u_11 to _atom_site_aniso_u_23");
  const Lines damaged = block({{"Na1 0.01 0.01 0.01 0 0 0"}, {"Cl1 0.02 0.02x 0.02 0 0 0"}});
  Clear_Formats_Error();
  Read_CIF_Phase(damaged, Count(damaged), cell, group, atoms);
  EXPECT_TRUE(Formats_Error());
  EXPECT_EQ(Message(), " => Atom Cl1: _atom_site_aniso_u_22 0.02x is not a number at line 35");
}

TEST_F(ReadCIFPhase, AnAtomGivenTwiceIsRefusedAndMixedAndSplitSitesAreKept) {
  struct Case {
    const char* what;
    std::string group;
    std::vector<std::string> rows;
    const char* message;  // empty: read
  };
  const Case cases[] = {
      // A row given again as it is: the same label on the same site.
      {"row twice", "F m -3 m", {"Na1 Na 0 0 0 1", "Cl1 Cl 0.5 0.5 0.5 1", "Cl1 Cl 0.5 0.5 0.5 1"},
       " => Lines 17 and 18: the atom Cl1 is given twice, on one site (0.5000,0.5000,0.5000)"},
      // The same label twice, once a lattice translation and once an image by centring away.
      {"translated", "F m -3 m", {"Cl1 Cl 0.5 0.5 0.5 1", "Na1 Na 0 0 0 1", "Cl1 Cl -0.5 0.5 1.5 1"},
       " => Lines 16 and 18: the atom Cl1 is given twice, on one site (0.5000,0.5000,0.5000)"},
      {"other label", "F m -3 m", {"Na1 Na 0 0 0 1", "Cl1 Cl 0.5 0.5 0.5 1", "Cl2 Cl 1.5 -0.5 0.5 1"},
       " => Lines 17 and 18: Cl1 and Cl2 put 2.000 atoms of Cl on one site (0.5000,0.5000,0.5000): an atom given twice"},
      // Within the rounding of written coordinates of each other.
      {"rounded", "F m -3 m", {"Na1 Na 0 0 0 1", "Cl1 Cl 0.5 0.5 0.5 1", "Cl2 Cl 0.5003 0.4998 0.5 1"},
       " => Lines 17 and 18: Cl1 and Cl2 put 2.000 atoms of Cl on one site (0.5003,0.4998,0.5000): an atom given twice"},
      // Two split halves of one element that make more than one atom.
      {"overfull split", "F m -3 m", {"Na1 Na 0 0 0 1", "Cl1 Cl 0.5 0.5 0.5 0.6", "Cl2 Cl 0.5 0.5 0.5 0.6"},
       " => Lines 17 and 18: Cl1 and Cl2 put 1.200 atoms of Cl on one site (0.5000,0.5000,0.5000): an atom given twice"},
      // Kept: a mixed site of two elements (under one label or two), a site split into halves of
      // one element, rows of one label on other sites, atoms near but not on one site.
      {"mixed", "F m -3 m", {"Na1 Na 0 0 0 0.5", "K1 K 0 0 0 0.5", "Cl1 Cl 0.5 0.5 0.5 1"}, ""},
      {"mixed under one label", "F m -3 m", {"M1 Na 0 0 0 0.5", "M1 K 0 0 0 0.5", "Cl1 Cl 0.5 0.5 0.5 1"}, ""},
      {"mixed full", "F m -3 m", {"Na1 Na 0 0 0 1", "K1 K 0 0 0 1", "Cl1 Cl 0.5 0.5 0.5 1"}, ""},
      {"split halves", "F m -3 m", {"Na1 Na 0 0 0 1", "Cl1 Cl 0.5 0.5 0.5 0.5", "Cl2 Cl 0.5 0.5 0.5 0.5"}, ""},
      {"rounded thirds", "P 1", {"Fe1 Fe 0.1 0.2 0.3 0.333", "Fe2 Fe 0.1 0.2 0.3 0.333", "Fe3 Fe 0.1 0.2 0.3 0.334"}, ""},
      {"one label, other sites", "P 1", {"O O 0.1 0.2 0.3 1", "O O 0.3 0.2 0.1 1", "Si Si 0 0 0 1"}, ""},
      {"split apart", "P 1", {"O1 O 0.1 0.2 0.3 1", "O2 O 0.12 0.2 0.3 1"}, ""},
  };
  for (const Case& c : cases) {
    const Lines lines = Block("x", c.group, c.rows);
    Clear_Formats_Error();
    Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
    if (std::string(c.message).empty()) {
      EXPECT_FALSE(Formats_Error()) << c.what << ": " << Message();
      EXPECT_EQ(atoms.Atom_Count, static_cast<int32_t>(c.rows.size())) << c.what;
    } else {
      EXPECT_TRUE(Formats_Error()) << c.what;
      EXPECT_EQ(Message(), c.message) << c.what;
    }
  }
}

// Blocks of few rows and of many (past those compared one by one, through the grid) find an
// atom given twice and an image of an earlier row alike: the image makes the atom twice
// where the rows are the asymmetric unit, and is dropped where they list the whole cell.
TEST_F(ReadCIFPhase, ManyRowsFindAnAtomGivenTwiceAndAnImageAsFewDo) {
  constexpr int32_t First_Row_Line = 16;
  for (const int count : {10, 70}) {
    // Rows 0.56 A apart or more, off the centres of symmetry, and none on another's image.
    std::vector<std::string> rows, images;
    std::vector<std::array<double, 3>> at;
    const auto row = [](const std::string& label, double x, double y, double z) {
      return label + " O " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + " 1";
    };
    for (int k = 0; k < count; ++k) {
      at.push_back({0.05 + 0.1 * (k % 4), 0.05 + 0.1 * ((k / 4) % 4), 0.05 + 0.1 * (k / 16)});
      rows.push_back(row("O" + std::to_string(k), at[k][0], at[k][1], at[k][2]));
      images.push_back(row("I" + std::to_string(k), -at[k][0], -at[k][1], 1.0 - at[k][2]));
    }
    const int chosen = count - 3;
    const std::string line_of_chosen = std::to_string(First_Row_Line + chosen);
    const std::string line_after = std::to_string(First_Row_Line + count);
    Lines lines = Block("x", "P -1", rows);
    Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
    ASSERT_FALSE(Formats_Error()) << count << ": " << Message();
    EXPECT_EQ(atoms.Atom_Count, count);
    // The chosen row again under another label.
    lines.push_back(row("X", at[chosen][0], at[chosen][1], at[chosen][2]));
    Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
    ASSERT_TRUE(Formats_Error()) << count;
    EXPECT_EQ(Message().rfind(" => Lines " + line_of_chosen + " and " + line_after + ": O" + std::to_string(chosen) +
                                  " and X put 2.000 atoms of O on one site",
                              0),
              0u)
        << count << ": " << Message();
    // The chosen row's image by the centre of symmetry, the other rows' images not given:
    // the whole orbit of the chosen row, its image dropped.
    lines.back() = images[static_cast<std::size_t>(chosen)];
    Clear_Formats_Error();
    Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
    ASSERT_FALSE(Formats_Error()) << count << ": " << Message();
    EXPECT_EQ(atoms.Atom_Count, count);
    EXPECT_NE(Formats_Warning_Text().find(" => Line " + line_after + ": I" + std::to_string(chosen) +
                                          " stands on the image of O" + std::to_string(chosen) + " (line " +
                                          line_of_chosen + ") by -x,-y,-z: the same atom, dropped"),
              std::string::npos)
        << count << ": " << Formats_Warning_Text();
    // Beside it, a row on the image of another row at half the occupancy: no orbit is listed
    // whole at one occupancy, and the two make 1.5 atoms on one site.
    lines.push_back(row("J", -at[0][0], -at[0][1], 1.0 - at[0][2]));
    lines.back().replace(lines.back().size() - 1, 1, "0.5");
    Clear_Formats_Error();
    Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
    ASSERT_TRUE(Formats_Error()) << count;
    EXPECT_NE(Message().find(": O0 and J put 1.500 atoms of O on one site"), std::string::npos) << Message();
    EXPECT_NE(Message().find(" and its images: an atom given twice"), std::string::npos) << Message();
    lines.pop_back();
    // Every row's image: the whole cell, whose images are dropped.
    lines.pop_back();
    lines.insert(lines.end(), images.begin(), images.end());
    Clear_Formats_Error();
    Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
    ASSERT_FALSE(Formats_Error()) << count << ": " << Message();
    EXPECT_EQ(atoms.Atom_Count, count);
    EXPECT_NE(
        Formats_Warning_Text().find(" => Line " + std::to_string(First_Row_Line + count + chosen) + ": I" +
                                    std::to_string(chosen) + " stands on the image of O" + std::to_string(chosen) +
                                    " (line " + line_of_chosen + ") by -x,-y,-z: the same atom, dropped"),
        std::string::npos)
        << count;
  }
}

// A file that lists every atom of the cell under its group gives each atom again at its
// images: where every row's images are rows of its element and occupancy, the images are
// dropped, naming both lines, so that the group makes each copy once. Elsewhere a row on an
// image of an earlier one counts as a row on the same position: a split site while the rows
// make one atom at most, an atom given twice beyond; rows of other elements are kept.
TEST_F(ReadCIFPhase, ARowOnTheImageOfAnEarlierRowIsThatAtomAgain) {
  struct Case {
    const char* what;
    std::string group;
    std::vector<std::string> rows;
    std::vector<std::string> kept;  // labels read; empty: refused
    const char* message;            // the note, or the refusal
  };
  const std::vector<std::string> fcc_na = {"Na1 Na 0 0 0 1", "Na2 Na 0.5 0.5 0 1", "Na3 Na 0.5 0 0.5 1", "Na4 Na 0 0.5 0.5 1"};
  std::vector<std::string> whole_nacl = fcc_na;
  whole_nacl.insert(whole_nacl.end(),
                    {"Cl1 Cl 0.5 0.5 0.5 1", "Cl2 Cl 0 0 0.5 1", "Cl3 Cl 0 0.5 0 1", "Cl4 Cl 0.5 0 0 1"});
  std::vector<std::string> na_only_whole = fcc_na;
  na_only_whole.push_back("Cl1 Cl 0.5 0.5 0.5 1");
  const Case cases[] = {
      // Not the whole cell (the images of Na1 are no rows): the image makes Cl twice.
      {"image by centring", "F m -3 m", {"Na1 Na 0 0 0 1", "Cl1 Cl 0.5 0.5 0.5 1", "Cl2 Cl 0 0 0.5 1"}, {},
       " => Lines 17 and 18: Cl1 and Cl2 put 2.000 atoms of Cl on one site (0.0000,0.0000,0.5000) and its images: an "
       "atom given twice"},
      {"under one label", "F m -3 m", {"Na1 Na 0 0 0 1", "Cl1 Cl 0.5 0.5 0.5 1", "Cl1 Cl 0 0 0.5 1"}, {},
       " => Lines 17 and 18: the atom Cl1 is given twice, on one site (0.0000,0.0000,0.5000) and its images"},
      // The whole orbit of one row, the other rows once: the images of that row alone dropped.
      {"several images of one element", "F m -3 m", na_only_whole, {"Na1", "Cl1"},
       " => Lines 17, 18 and 19: Na2, Na3 and Na4 stand on images of Na1 (line 16) under the operators of the group: the "
       "same atom, dropped"},
      // A split site over an image, within the tolerance of a settled site, and first in the
      // list though later in the file.
      {"half occupied, rounded", "F m -3 m", {"Cl1 Cl 0.5 0.5 0.5 0.5", "Na1 Na 0 0 0 1", "Cl2 Cl 0.0003 0 0.5 0.5"},
       {"Na1", "Cl1", "Cl2"}, ""},
      // The whole cell.
      {"every atom of the cell", "P 63/m m c",
       {"N1 N 0 0 0 1", "N2 N 0 0 0.5 1", "B1 B 0.333333 0.666667 0.25 1", "B2 B 0.666667 0.333333 0.75 1"}, {"N1", "B1"},
       " => Line 17: N2 stands on the image of N1 (line 16) by x-y,x,z+1/2: the same atom, dropped; "
       "=> Line 19: B2 stands on the image of B1 (line 18) by x-y,x,z+1/2: the same atom, dropped"},
      {"several images", "F m -3 m", whole_nacl, {"Na1", "Cl1"},
       " => Lines 17, 18 and 19: Na2, Na3 and Na4 stand on images of Na1 (line 16) under the operators of the group: the "
       "same atom, dropped; => Lines 21, 22 and 23: Cl2, Cl3 and Cl4 stand on images of Cl1 (line 20) under the "
       "operators of the group: the same atom, dropped"},
      // Kept: an image of another element (a mixed site), images whose occupancies make one atom.
      {"other element", "F m -3 m", {"Na1 Na 0 0 0 1", "K1 K 0.5 0.5 0 1", "Cl1 Cl 0.5 0.5 0.5 1"}, {"Na1", "K1", "Cl1"}, ""},
      {"image halves", "F m -3 m", {"Na1 Na 0 0 0 1", "Cl1 Cl 0.5 0.5 0.5 0.6", "Cl2 Cl 0 0 0.5 0.4"},
       {"Na1", "Cl1", "Cl2"}, ""},
      // Refused: an image of another occupancy that makes more than one atom.
      {"overfull image", "F m -3 m", {"Na1 Na 0 0 0 1", "Cl1 Cl 0.5 0.5 0.5 1", "Cl2 Cl 0 0 0.5 0.5"}, {},
       " => Lines 17 and 18: Cl1 and Cl2 put 1.500 atoms of Cl on one site (0.0000,0.0000,0.5000) and its images: an atom "
       "given twice"},
      // The whole cell with an atom given twice besides: refused as the rows kept read.
      {"whole cell, an atom twice", "P 63/m m c",
       {"N1 N 0 0 0 1", "N2 N 0 0 0.5 1", "B1 B 0.333333 0.666667 0.25 1", "B2 B 0.666667 0.333333 0.75 1",
        "B3 B 0.333333 0.666667 0.25 1", "B4 B 0.666667 0.333333 0.75 1"},
       {}, " => Lines 18 and 20: B1 and B3 put 2.000 atoms of B on one site (0.3333,0.6667,0.2500): an atom given twice"},
  };
  for (const Case& c : cases) {
    Lines lines = Block("x", c.group, c.rows);
    if (c.group == "P 63/m m c") lines[6] = "_cell_angle_gamma 120";
    Clear_Formats_Error();
    Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
    if (c.kept.empty()) {
      EXPECT_TRUE(Formats_Error()) << c.what;
      EXPECT_EQ(Message(), c.message) << c.what;
      continue;
    }
    ASSERT_FALSE(Formats_Error()) << c.what << ": " << Message();
    std::vector<std::string> labels;
    for (const Atom_Site_Type& a : atoms.Atoms) labels.push_back(Trim_Text(a.Label));
    std::sort(labels.begin(), labels.end());
    std::vector<std::string> kept = c.kept;
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(labels, kept) << c.what;
    EXPECT_EQ(atoms.Atom_Count, static_cast<int32_t>(kept.size())) << c.what;
    EXPECT_EQ(Formats_Warning() ? Formats_Warning_Text() : std::string(), c.message) << c.what;
  }
  // The atom kept is the earlier row as read, as the file of that row alone gives it: its
  // site occupancy and its displacements.
  const auto with_aniso = [](const std::vector<std::string>& rows, const std::vector<std::string>& aniso_rows) {
    Lines lines = Block("x", "F m -3 m", rows);
    lines.insert(lines.end(), {"loop_", "_atom_site_aniso_label", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22",
                               "_atom_site_aniso_U_33", "_atom_site_aniso_U_12", "_atom_site_aniso_U_13",
                               "_atom_site_aniso_U_23"});
    lines.insert(lines.end(), aniso_rows.begin(), aniso_rows.end());
    return lines;
  };
  const Lines both = with_aniso(fcc_na, {"Na1 0.01 0.01 0.01 0 0 0", "Na2 0.02 0.02 0.02 0 0 0",
                                         "Na3 0.02 0.02 0.02 0 0 0", "Na4 0.02 0.02 0.02 0 0 0"});
  Clear_Formats_Error();
  Read_CIF_Phase(both, Count(both), cell, group, atoms);
  ASSERT_FALSE(Formats_Error()) << Message();
  const Lines alone = with_aniso({"Na1 Na 0 0 0 1"}, {"Na1 0.01 0.01 0.01 0 0 0"});
  Cell_Type alone_cell;
  Space_Group_Type alone_group;
  Atom_Site_List_Type alone_atoms;
  Read_CIF_Phase(alone, Count(alone), alone_cell, alone_group, alone_atoms);
  ASSERT_FALSE(Formats_Error()) << Message();
  ASSERT_EQ(atoms.Atom_Count, 1);
  ASSERT_EQ(alone_atoms.Atom_Count, 1);
  EXPECT_TRUE(atoms.Atoms[0] == alone_atoms.Atoms[0]);
  EXPECT_EQ(atoms.Atoms[0].Thermal_Kind, "aniso");
}

/// A case of site_readings_reference.txt (tools/cif_sites/pin_site_readings.py): a block and
/// the atoms cctbx and pymatgen read from it, or from the asymmetric unit of the structure
/// it lists whole.
struct Site_Reading_Case {
  std::string name, group;
  Cell_Texts cell;
  std::vector<std::string> rows;
  std::vector<std::tuple<std::string, int32_t, double>> sites;  // element, multiplicity, occupancy, sorted
  std::map<std::string, double> counts, pymatgen;              // atoms of each element in the cell
};

std::vector<Site_Reading_Case> Site_Reading_Cases() {
  std::vector<Site_Reading_Case> cases;
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/site_readings_reference.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "case") {
      cases.emplace_back();
      words >> cases.back().name;
      std::getline(words >> std::ws, cases.back().group);
    } else if (cases.empty() || kind.empty() || kind[0] == '#' || kind == "end") {
      continue;
    } else if (kind == "cell") {
      for (std::string& v : cases.back().cell) words >> v;
    } else if (kind == "row") {
      cases.back().rows.push_back(line.substr(4));
    } else {
      std::string element;
      double value = 0;
      words >> element;
      if (kind == "site") {
        int32_t mult = 0;
        words >> mult >> value;
        cases.back().sites.emplace_back(element, mult, value);
      } else {
        words >> value;
        (kind == "count" ? cases.back().counts : cases.back().pymatgen)[element] = value;
      }
    }
  }
  return cases;
}

/// What a reading gives as a structure: each atom's element, multiplicity and site
/// occupancy, sorted; the atoms of each element in the cell.
struct Structure_Read {
  std::vector<std::tuple<std::string, int32_t, double>> sites;
  std::map<std::string, double> counts;
};

Structure_Read Structure_Of(const Atom_Site_List_Type& atoms, const Space_Group_Type& group) {
  Structure_Read s;
  const double general = group.Multiplicity;
  for (const Atom_Site_Type& a : atoms.Atoms) {
    const double occupancy = a.Occ * general / a.Mult;
    s.sites.emplace_back(Trim_Text(a.Chem_Symbol), a.Mult, std::round(occupancy * 1e4) / 1e4);
    s.counts[Trim_Text(a.Chem_Symbol)] += std::round(a.Occ * general * 1e4) / 1e4;
  }
  std::sort(s.sites.begin(), s.sites.end());
  return s;
}

// One structure, however its block is written: as its asymmetric unit or as every atom of
// the cell (the images under the group of each row, under their own labels or the row's),
// with split partners on one position, on an image of each other or just off one, gives
// the atoms, multiplicities and occupancies cctbx gives, and pymatgen's count of each element
// where it agrees (it keeps an atom 0.016 A off a mirror as eight). A whole cell's reading is
// that of its asymmetric unit, atom for atom.
TEST_F(ReadCIFPhase, OneStructureGivesOneStructureHoweverItsBlockIsWritten) {
  const std::vector<Site_Reading_Case> cases = Site_Reading_Cases();
  ASSERT_EQ(cases.size(), 18u);
  std::map<std::string, Atom_Site_List_Type> asymmetric;
  for (const Site_Reading_Case& c : cases) {
    std::vector<std::vector<std::string>> spellings = {c.rows};
    const bool whole = c.name.rfind("whole_", 0) == 0;
    if (whole) {
      // Every image under the label of its row, as some programs write the whole cell.
      std::vector<std::string> same_labels = c.rows;
      for (std::string& row : same_labels) {
        const std::size_t mark = row.find('_');
        if (mark != std::string::npos && mark < row.find(' ')) row.erase(mark, row.find(' ') - mark);
      }
      spellings.push_back(same_labels);
    }
    for (const std::vector<std::string>& rows : spellings) {
      const Lines lines = Block("x", c.group, rows, c.cell);
      Clear_Formats_Error();
      Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
      ASSERT_FALSE(Formats_Error()) << c.name << ": " << Message();
      const Structure_Read read = Structure_Of(atoms, group);
      if (!c.sites.empty()) {
        EXPECT_EQ(read.sites, c.sites) << c.name;
      }
      EXPECT_EQ(read.counts, c.counts) << c.name;
      for (const auto& [element, n] : c.pymatgen) EXPECT_EQ(read.counts.at(element), n) << c.name << " " << element;
      if (!whole) {
        asymmetric[c.name] = atoms;
        continue;
      }
      const Atom_Site_List_Type& unit = asymmetric.at(c.name.substr(6));
      ASSERT_EQ(atoms.Atom_Count, unit.Atom_Count) << c.name;
      for (std::size_t k = 0; k < unit.Atoms.size(); ++k) EXPECT_TRUE(atoms.Atoms[k] == unit.Atoms[k]) << c.name << " " << k;
    }
  }
}

// What the reader says of the readings it took: the whole cell of an atom put on its mirror
// names the atom moved once and the rows dropped, where two of its copies alone are an atom
// given twice; a block that reads both as its asymmetric unit and as the whole cell keeps its
// rows and says so; split partners on images of each other that are no whole cell are kept
// without a word.
TEST_F(ReadCIFPhase, TheNotesSayWhichReadingOfTheRowsWasTaken) {
  const Cell_Texts ortho = {"5", "6", "7", "90", "90", "90"};
  struct Case {
    const char* what;
    std::string group;
    std::vector<std::string> rows;
    std::string note;  // or the refusal, when `refused`
    bool refused = false;
  };
  const Case cases[] = {
      {"near the mirror, whole", "P m m m",
       {"Cl1 Cl 0.15 0.2 0.002286 1", "Cl2 Cl 0.15 0.8 0.997714 1", "Cl3 Cl 0.85 0.2 0.997714 1",
        "Cl4 Cl 0.85 0.8 0.002286 1", "Cl5 Cl 0.85 0.8 0.997714 1", "Cl6 Cl 0.85 0.2 0.002286 1",
        "Cl7 Cl 0.15 0.8 0.002286 1", "Cl8 Cl 0.15 0.2 0.997714 1"},
       " => Cl1 is moved by 0.0160 A from (0.15000,0.20000,0.00229) onto its special position (0.15000,0.20000,0.00000): "
       "its copies stood 0.0320 A apart; => Lines 17, 18, 19, 20, 21, 22 and 1 more: Cl2, Cl3, Cl4, Cl5, Cl6, Cl7 and 1 "
       "more stand on images of Cl1 (line 16) under the operators of the group: the same atom, dropped"},
      {"near the mirror, two rows", "P m m m", {"Cl1 Cl 0.15 0.2 0.002286 1", "Cl2 Cl 0.15 0.2 -0.002286 1"},
       " => Lines 16 and 17: Cl1 and Cl2 put 2.000 atoms of Cl on one site (0.1500,0.2000,0.0000): an atom given twice",
       true},
      {"both readings", "P -1", {"Sr1 Sr 0.15 0.2 0.3 0.5", "Sr1b Sr -0.15 -0.2 -0.3 0.5"},
       " => Line 17: Sr1b stands on the image of Sr1 (line 16) by -x,-y,-z: kept as a split site, the block read as its "
       "asymmetric unit, though it also lists every atom of the cell"},
      {"split on an image", "P m m m", {"Sr1 Sr 0.15 0.2 0.3 0.5", "Sr1b Sr 0.15 -0.2 0.3 0.5"}, ""},
  };
  for (const Case& c : cases) {
    const Lines lines = Block("x", c.group, c.rows, ortho);
    Clear_Formats_Error();
    Read_CIF_Phase(lines, Count(lines), cell, group, atoms);
    if (c.refused) {
      EXPECT_TRUE(Formats_Error()) << c.what;
      EXPECT_EQ(Message(), c.note) << c.what;
      continue;
    }
    ASSERT_FALSE(Formats_Error()) << c.what << ": " << Message();
    EXPECT_EQ(Formats_Warning() ? Formats_Warning_Text() : std::string(), c.note) << c.what;
  }
}

}  // namespace
}  // namespace orvl
