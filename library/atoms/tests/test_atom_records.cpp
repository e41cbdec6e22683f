// Atom records and lists: allocation, copies, column tables, labels, the atom
// listing, the byte-stream form, expansion to the cell, map peaks, magnetic
// atoms, tensor codes and neighbour tables.
#include "library/atoms/atom_records.hpp"
#include "library/atoms/structure_geometry.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "library/atoms/tests/atoms_test_support.hpp"
#include "library/math/general_maths.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

using namespace atoms_test;

// ============================================================================
// Records and lists
// ============================================================================
TEST(Atom_Lists, AllocationGivesFreshRecords) {
  Atom_Site_List_Type list;
  // The status starts at 7, a value the allocation does not give, so the later check for 0 shows
  // that the call really writes it. The argument is optional, as the next call leaves it out.
  int32_t status = 7;
  Allocate_Atom_List(0, list, &status);
  EXPECT_EQ(list.Atom_Count, 0);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(list.Atoms.empty());

  // The records are altered between two allocations so that the third call has old contents to
  // clear. If the array were merely resized, atom 2 would keep its label, its inactive flag and
  // its "beta" kind.
  Allocate_Atom_List(2, list);
  list.Atoms[1].Label = "Fe1";
  list.Atoms[1].Active = false;
  list.Atoms[1].Aniso_Kind = "beta";
  Allocate_Atom_List(3, list, &status);
  ASSERT_EQ(list.Atoms.size(), 3u);
  for (const auto& a : list.Atoms) {
    // Comparing with a default-built record shows only that the allocation agrees with the type.
    // The literal checks after it pin the start values themselves, so a changed default in the
    // type is noticed as well.
    EXPECT_EQ(a, Atom_Site_Type{});
    EXPECT_EQ(a.Aniso_Kind, "none");
    EXPECT_EQ(a.Thermal_Kind, "isotr");
    EXPECT_EQ(a.Info, "None");
    EXPECT_EQ(a.Site_Letter, ".");
    EXPECT_TRUE(a.Active);
  }

  // A negative count is kept as given in Atom_Count while the array is empty, and it still counts
  // as success. Code that takes Atom_Count for the array size must therefore allow for values
  // below zero.
  Allocate_Atom_List(-4, list, &status);
  EXPECT_EQ(list.Atom_Count, -4);
  EXPECT_TRUE(list.Atoms.empty());
  EXPECT_EQ(status, 0);
}

TEST(Atom_Lists, InitDeallocateAndCopy) {
  Atom_Site_Type a = Make_Atom("O1", {0.1f, 0.2f, 0.3f});
  Init_Atom(a);
  EXPECT_EQ(a, Atom_Site_Type{});

  Atom_Site_List_Type source = Make_List({Make_Atom("Fe1", {0.1f, 0.2f, 0.3f}), Make_Atom("O2", {0.5f, 0, 0})});
  // Slot 24 is the last of the 25 extra values, so a copy that stopped early would show up in the
  // comparison of the second record.
  source.Atoms[1].Extra[24] = 3.5f;
  // The target begins with three atoms and the source has two: the copy has to shrink the target,
  // not just overwrite its first records.
  Atom_Site_List_Type copy = Make_List({Make_Atom("X", {1, 1, 1}), Make_Atom("Y", {1, 1, 1}), Make_Atom("Z", {})});
  Copy_Atom_List(source, copy);
  EXPECT_EQ(copy.Atom_Count, 2);
  ASSERT_EQ(copy.Atoms.size(), 2u);
  EXPECT_EQ(copy.Atoms[0], source.Atoms[0]);
  EXPECT_EQ(copy.Atoms[1], source.Atoms[1]);

  Atom_Site_List_Type empty;
  Copy_Atom_List(empty, copy);
  EXPECT_EQ(copy.Atom_Count, 0);
  EXPECT_TRUE(copy.Atoms.empty());

  // Deallocation empties the array but leaves Atom_Count at 2. After it, the count no longer tells
  // how many records exist, and a loop up to it would run past the end of the array.
  Deallocate_Atom_List(source);
  EXPECT_TRUE(source.Atoms.empty());
  EXPECT_EQ(source.Atom_Count, 2);
  Deallocate_Atom_List(source);  // twice: nothing happens
}

TEST(Atom_Lists, ResetErrorBlanksTheMessage) {
  Set_Atoms_Error("something");
  Clear_Atoms_Error();
  EXPECT_FALSE(Atoms_Error());
  // A cleared message is 150 blanks, not an empty string, so testing the text with empty() would
  // not show that there is no error. The flag from Atoms_Error() is what tells.
  EXPECT_EQ(Atoms_Error_Text(), std::string(150, ' '));
}

TEST(Atom_Lists, UeqFromTheSixValuesWhateverTheirKind) {
  Cell_Type cell = Make_Cell(5, 6, 7);
  Atom_Site_List_Type list = Make_List({Make_Atom("A", {}), Make_Atom("B", {})});
  // In an orthogonal cell Ueq is the mean of the three diagonal terms: (0.01 + 0.02 + 0.03) / 3 =
  // 0.02.
  list.Atoms[0].Aniso = {0.01f, 0.02f, 0.03f, 0, 0, 0};
  list.Atoms[1].Aniso = {0.04f, 0.04f, 0.04f, 0, 0, 0};
  // The kind is "beta", yet the six values are used as they stand: the result is 0.04, the mean of
  // three equal terms. A conversion from beta would bring in the cell edges 5, 6 and 7 and give
  // another number.
  list.Atoms[1].Aniso_Kind = "beta";
  Set_Atom_List_Ueq(cell, list);
  EXPECT_NEAR(list.Atoms[0].Ueq, 0.02f, 1e-6f);
  EXPECT_NEAR(list.Atoms[1].Ueq, 0.04f, 1e-6f);
}

TEST(Atom_Lists, ColumnTablesBothWays) {
  Atom_Columns_Type table;
  table.Count = 2;
  table.Labels = {"Cu12", "O_5"};
  // Each column of the matrix is an atom and each row a coordinate. Element (0, 1) is thus x of
  // the second atom and (2, 0) is z of the first; swapping the two indices would put the values on
  // the wrong atom.
  table.Positions = Real_Matrix_Type(3, 2);
  table.Positions(0, 1) = 0.25f;
  table.Positions(2, 0) = 0.75f;
  table.Charges = {2.0f, -2.0f};
  table.Moments = {0.5f, 0.0f};
  table.Extras = Real_Matrix_Type(25, 2);
  table.Extras(24, 1) = 9.0f;
  table.Extras(0, 0) = 1.5f;

  Atom_Site_List_Type list;
  Allocate_Atom_List(2, list);
  // Two fields are filled beforehand to tell apart what the conversion overwrites from what it
  // leaves alone: Biso goes back to 0, while the scattering symbol survives.
  list.Atoms[0].Biso = 3.0f;
  list.Atoms[0].Scat_Symbol = "CU2+";
  Atom_Columns_To_Atom_List(table, list);
  EXPECT_EQ(list.Atom_Count, 2);
  EXPECT_EQ(list.Atoms[0].Label, "Cu12");
  EXPECT_EQ(list.Atoms[0].Chem_Symbol, "Cu");
  // The symbol is made of the first two characters of the label, underscore included: "Cu12" gives
  // "Cu" but "O_5" gives "O_". Labels with a one-letter element need care before the symbol is
  // used to look up an element.
  EXPECT_EQ(list.Atoms[1].Chem_Symbol, "O_");
  EXPECT_EQ(list.Atoms[0].Pos, (Atom_Vector{0, 0, 0.75f}));
  EXPECT_EQ(list.Atoms[1].Pos, (Atom_Vector{0.25f, 0, 0}));
  EXPECT_EQ(list.Atoms[0].Occ, 1.0f);
  EXPECT_EQ(list.Atoms[0].Biso, 0.0f);
  EXPECT_EQ(list.Atoms[0].Mult, 1);
  EXPECT_EQ(list.Atoms[0].Scat_Symbol, "CU2+");  // other fields stay
  EXPECT_EQ(list.Atoms[0].Extra[0], 1.5f);
  EXPECT_EQ(list.Atoms[1].Extra[24], 9.0f);
  EXPECT_EQ(list.Atoms[1].Charge, -2.0f);
  EXPECT_EQ(list.Atoms[0].Moment, 0.5f);

  // Fewer records than the table: the list grows. Fewer extra rows: zeros.
  Atom_Columns_Type short_table = table;
  short_table.Extras = Real_Matrix_Type(2, 2, 4.0f);
  Atom_Site_List_Type empty;
  Atom_Columns_To_Atom_List(short_table, empty);
  ASSERT_EQ(empty.Atoms.size(), 2u);
  EXPECT_EQ(empty.Atoms[1].Extra[1], 4.0f);
  EXPECT_EQ(empty.Atoms[1].Extra[2], 0.0f);

  Atom_Columns_Type back;
  list.Atoms[1].Charge = 7.0f;
  Atom_List_To_Atom_Columns(list, back);
  EXPECT_EQ(back.Count, 2);
  EXPECT_EQ(back.Labels[1], "O_5");
  EXPECT_EQ(back.Positions(0, 1), 0.25f);
  EXPECT_EQ(back.Extras(24, 1), 9.0f);
  EXPECT_TRUE(back.Charges.empty());  // charges and moments are not written back
}

TEST(Atom_Lists, LabelStems) {
  // One case holds two atom labels, the two stems asked for, and whether they should match. The
  // stem is the part of a label before its underscore, and the two stems may be given in either
  // order.
  struct Case {
    const char* a;
    const char* b;
    const char* p1;
    const char* p2;
    bool match;
  };
  // What the cases fix: both labels need an underscore ("Fe1" fails); each label must take its own
  // stem ("Fe", "Fe" fails for Fe and O); stems compare whole, so neither "F" with "Fe" nor
  // "Fe123" with "Fe12" matches; and an empty stem matches a label that starts with the
  // underscore.
  const Case cases[] = {
      {"Fe_1", "O_2", "O", "Fe", true},   {"Fe_1", "O_2", "Fe", "O", true},  {"Fe1", "O_2", "Fe", "O", false},
      {"Fe_1", "O2", "Fe", "O", false},   {"Fe_1", "O_2", "Fe", "Fe", false}, {"_1", "O_2", "Xx", "O", false},
      {"_1", "O_2", "", "O", true},       {"F_1", "O_2", "Fe", "O", false}, {"O_1", "O_2", "Os", "O", false},
      {"Fe123_1", "O_2", "Fe12", "O", false}, {"Fe12_1", "O_2", "Fe12", "O", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Labels_Match_Pair(c.a, c.b, {c.p1, c.p2}), c.match) << c.a << " " << c.b << " " << c.p1 << c.p2;

  // This function returns stems as fields of exactly four characters, blank-padded or cut, and a
  // label without an underscore counts whole. "Mn12345" becomes "Mn12", so two long labels can
  // share a stem here although Labels_Match_Pair, which compares uncut stems, would tell them
  // apart.
  EXPECT_EQ(Label_Stem_Pair("Fe_1", "O_3"), (std::array<std::string, 2>{"Fe  ", "O   "}));
  EXPECT_EQ(Label_Stem_Pair("Cu12", "O_5"), (std::array<std::string, 2>{"Cu12", "O   "}));
  EXPECT_EQ(Label_Stem_Pair("Mn12345", "Oxygen_1"), (std::array<std::string, 2>{"Mn12", "Oxyg"}));
}

// ============================================================================
// Atom listing
// ============================================================================
TEST(Atom_Listing, EmptyList) {
  Atom_Site_List_Type list;
  // Capture hands the lambda a unit number and returns what was written to that unit, one string
  // per line. An empty list gives the message between two blank lines, without title or header.
  EXPECT_EQ(Capture([&](int32_t u) { Write_Atom_List(list, 0, u); }),
            (std::vector<std::string>{"", "  => No atoms provided!", ""}));
}

TEST(Atom_Listing, ShortAndLongLayouts) {
  // The second label has twenty characters to show what happens on overflow. The label starts in
  // column 5 and the symbol is put in columns 16 and 17, on top of it: "LM" gives way to "A ",
  // "NOP" is still seen and "QRST" is not. A label of up to eleven characters stays clear of the
  // symbol.
  Atom_Site_List_Type list = Make_List({Make_Atom("Fe1", {0.125f, 0.25f, -0.5f}, 0.5f),
                                        Make_Atom("ABCDEFGHIJKLMNOPQRST", {0, 0, 0})});
  list.Atoms[0].Chem_Symbol = "Fe";
  list.Atoms[0].Biso = 0.75f;
  list.Atoms[0].Mult = 4;
  list.Atoms[0].Info = "site  ";
  list.Atoms[1].Active = false;
  list.Atoms[1].Moment = 2.5f;
  list.Atoms[1].Charge = -1.0f;
  const auto shortl = Capture([&](int32_t u) { Write_Atom_List(list, 0, u); });
  const std::vector<std::string> expected_short = {
      "",
      "        Atoms information:",
      "        ------------------",
      "",
      "    Atom      Chem        x/a       y/b       z/c       Biso     Occ       Mult",
      "    " + std::string(75, '='),
      "    Fe1        Fe       0.1250    0.2500   -0.5000    0.7500    0.5000        4  site",
      "    ABCDEFGHIJKA NOP    0.0000    0.0000    0.0000    0.0000    1.0000        0  None",
  };
  EXPECT_EQ(shortl, expected_short);

  // Level 1 adds the moment, charge and active columns. An active atom leaves the last of these
  // blank and an inactive one shows "-", which is why the second atom was switched off above; the
  // short layout gives no sign of it.
  const auto longl = Capture([&](int32_t u) { Write_Atom_List(list, 1, u); });
  ASSERT_EQ(longl.size(), 8u);
  EXPECT_EQ(longl[4], "    Atom      Chem        x/a       y/b       z/c       Biso      Occ     Moment    Charge   "
                      "Active   Mult");
  EXPECT_EQ(longl[5], "    " + std::string(102, '='));
  EXPECT_EQ(longl[6], "    Fe1        Fe       0.1250    0.2500   -0.5000    0.7500    0.5000    0.0000    0.0000"
                      "              4  site");
  EXPECT_EQ(longl[7], "    ABCDEFGHIJKA NOP    0.0000    0.0000    0.0000    0.0000    1.0000    2.5000   -1.0000"
                      "     -        0  None");

  // Any other level: title only.
  EXPECT_EQ(Capture([&](int32_t u) { Write_Atom_List(list, 2, u); }).size(), 4u);
}

TEST(Atom_Listing, AnisotropicTensorsWithAndWithoutCell) {
  Atom_Site_List_Type list = Make_List({Make_Atom("U1", {0, 0, 0}), Make_Atom("Iso", {0, 0, 0})});
  list.Atoms[0].Thermal_Kind = "aniso";
  list.Atoms[0].Aniso_Kind = "u_ij";
  // The B_ij line of the listing is this tensor times 8 pi^2, about 78.9568: 0.01 gives 0.789568,
  // 0.04 gives 3.158273 and 0.09 gives 7.106115. This step needs no cell, so it is printed in both
  // calls.
  list.Atoms[0].Aniso = {0.01f, 0.04f, 0.09f, 0, 0, 0};

  // Level 3 leaves out the table of positions, so the tensor section follows the title directly.
  // The atom "Iso" gets no line there, because the section lists anisotropic atoms only.
  const auto no_cell = Capture([&](int32_t u) { Write_Atom_List(list, 3, u); });
  const std::vector<std::string> expected = {
      "",
      "        Atoms information:",
      "        ------------------",
      "",
      "",
      "",
      "    Atom       Type      T_11        T_22        T_33        T_12        T_13        T_23",
      "    " + std::string(85, '='),
      "    U1         u_ij    0.010000    0.040000    0.090000    0.000000    0.000000    0.000000",
      "               B_ij    0.789568    3.158273    7.106115    0.000000    0.000000    0.000000",
  };
  EXPECT_EQ(no_cell, expected);

  Cell_Type cell = Make_Cell(4, 5, 6);
  const auto with_cell = Capture([&](int32_t u) { Write_Atom_List(list, 3, u, &cell); });
  // With a cell, eight lines follow the ten of the first call: the beta values, the eigenvalue
  // heading, one line for each of the three axes, Uequiv, Bequiv and a closing blank.
  ASSERT_EQ(with_cell.size(), 18u);
  EXPECT_EQ(with_cell[17], "");
  EXPECT_EQ(with_cell[10].substr(0, 19), "               Beta");
  EXPECT_EQ(with_cell[11], "               U-Eigen Value(A**2) ----       Eigen vector(Orth. syst.)     R.M.S (Angstroms)");
  // A diagonal tensor in an orthogonal cell: its diagonal, unit axes, rms = sqrt.
  EXPECT_EQ(with_cell[12], "                  0.01000          ---(    1.00000    0.00000    0.00000)       0.10000");
  EXPECT_EQ(with_cell[13], "                  0.04000          ---(    0.00000    1.00000    0.00000)       0.20000");
  EXPECT_EQ(with_cell[14], "                  0.09000          ---(    0.00000    0.00000    1.00000)       0.30000");
  // The equivalent value is the mean of the diagonal, (0.01 + 0.04 + 0.09) / 3 = 0.04667, and
  // Bequiv is 8 pi^2 times the unrounded mean, 3.6847. Multiplying the printed 0.0467 would give
  // 3.6873 instead.
  EXPECT_EQ(with_cell[15], "               Isotropic temperature factor Uequiv(A**2):   0.0467");
  EXPECT_EQ(with_cell[16], "               Isotropic temperature factor Bequiv(A**2):   3.6847");
}

TEST(Atom_Listing, NonPositiveDefiniteTensor) {
  Atom_Site_List_Type list = Make_List({Make_Atom("B1", {0, 0, 0})});
  list.Atoms[0].Thermal_Kind = "aniso";
  list.Atoms[0].Aniso_Kind = "b_ij";
  // The tensor is diagonal in a cubic cell, so its eigenvalues have the signs of 1, -0.5 and 2.
  // Just one of them is negative, hence the single message counted below.
  list.Atoms[0].Aniso = {1.0f, -0.5f, 2.0f, 0, 0, 0};
  Cell_Type cell = Make_Cell(4, 4, 4);
  const auto lines = Capture([&](int32_t u) { Write_Atom_List(list, 0, u, &cell); });
  int negative = 0;
  for (const auto& l : lines)
    if (l.find("   -> Matrix U non-positive definite!") != std::string::npos) {
      ++negative;
      // These fourteen characters follow the eigenvalue, which ends at offset 25. An ordinary line
      // has "---(" at their end, opening the eigenvector; here the bracket is missing.
      EXPECT_EQ(l.substr(25, 14), "          --- ");
    }
  EXPECT_EQ(negative, 1);

  // An unknown kind prints nothing for the atom beyond the section header.
  list.Atoms[0].Aniso_Kind = "xxxx";
  const auto other = Capture([&](int32_t u) { Write_Atom_List(list, 0, u, &cell); });
  EXPECT_EQ(other.back(), "    " + std::string(85, '='));
}

TEST(Atom_Listing, NegativeCountListsNoAtomsUnderTheTitle) {
  // A negative count is an empty list for the loops, not a missing one: the title
  // and the header are written, no atom lines and no "no atoms" message.
  Atom_Site_List_Type list;
  Allocate_Atom_List(-2, list);
  const auto lines = Capture([&](int32_t u) { Write_Atom_List(list, 0, u); });
  // Six lines are the blank, the title, its underline, another blank, the column header and the
  // rule. The test for "no atoms" is thus on a count of exactly zero, while the loops simply do
  // not run for -2.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], "        Atoms information:");
  EXPECT_EQ(lines[5], "    " + std::string(75, '='));
}

TEST(Atom_Listing, InfoIsAFortyCharacterField) {
  Atom_Site_List_Type list = Make_List({Make_Atom("O1", {0, 0, 0})});
  list.Atoms[0].Info = std::string(40, 'x') + "beyond";
  const auto lines = Capture([&](int32_t u) { Write_Atom_List(list, 0, u); });
  ASSERT_EQ(lines.size(), 7u);
  // The last 42 characters are the two separating blanks and the forty kept ones. "beyond" would
  // shift this window if it were printed.
  EXPECT_EQ(lines[6].substr(lines[6].size() - 42), "  " + std::string(40, 'x'));
}

// ============================================================================
// Byte-stream form
// ============================================================================
Atom_Site_List_Type Filled_List(int n) {
  // Builds the list the byte-stream tests work on. The fields get values that mostly differ from
  // the defaults, and the label, x, multiplicity and active flag change with the index, so a field
  // skipped in the stream or an atom read at the wrong offset shows in a comparison.
  Atom_Site_List_Type list;
  Allocate_Atom_List(n, list);
  for (int i = 0; i < n; ++i) {
    Atom_Site_Type& a = list.Atoms[i];
    a.Label = "Atom_" + std::to_string(i);
    a.Chem_Symbol = "Fe";
    a.Scat_Symbol = "FE3+";
    a.Site_Letter = "b";
    a.Active = i % 2 == 0;
    a.Atomic_Z = 26;
    a.Mult = 4 + i;
    a.Pos = {0.1f * i, 0.2f, -0.3f};
    a.Pos_Sigma = {0.001f, 0.002f, 0.003f};
    a.Pos_Multiplier = {1, 0.5f, -1};
    a.Pos_Code = {1, 2, 3};
    a.Occ = 0.5f;
    a.Occ_Sigma = 0.01f;
    a.Occ_Multiplier = 1;
    a.Occ_Code = 4;
    a.Biso = 0.7f;
    a.Biso_Sigma = 0.02f;
    a.Biso_Multiplier = 1;
    a.Biso_Code = 5;
    a.Aniso_Kind = "beta";
    a.Thermal_Kind = "aniso";
    a.Aniso = {1, 2, 3, 4, 5, 6};
    a.Aniso_Sigma = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    a.Ueq = 0.01f;
    a.Aniso_Multiplier = {1, 1, 1, 0.5f, 0, 0};
    a.Aniso_Code = {6, 7, 8, 9, 0, 0};
    a.Charge = 3;
    a.Moment = 5.9f;
    a.Link_Index = {1, 2, 3, 4, 5};
    a.Extra_Count = 2;
    a.Extra[0] = 0.25f;
    // Slot 24 lies beyond Extra_Count = 2 on purpose: the record has a fixed size, so all 25 slots
    // travel whatever the count says.
    a.Extra[24] = 7;
    a.Extra_Multiplier[3] = 2;
    a.Extra_Code[24] = 11;
    a.Info = "free text";
  }
  return list;
}

TEST(Atom_Binary, RoundTripAndSize) {
  const Atom_Site_List_Type list = Filled_List(3);
  std::stringstream s(std::ios::in | std::ios::out | std::ios::binary);
  Write_Binary_Atom_List(list, s);
  // The stream is a four-byte count followed by fixed records of 599 bytes: 4 + 3 * 599 = 1801
  // bytes. Adding or widening a stored field changes this size, and streams written before would
  // no longer be readable.
  EXPECT_EQ(s.str().size(), 4 + 599 * 3u);
  EXPECT_EQ(Binary_Atom_Size, 599u);
  // Little-endian count, then the label blank-padded to 20 bytes.
  EXPECT_EQ(s.str().substr(0, 4), std::string("\x03\x00\x00\x00", 4));
  EXPECT_EQ(s.str().substr(4, 20), "Atom_0              ");
  // Offset 30 is the active flag of the first atom: 4 bytes of count, 20 of label, 2 of chemical
  // symbol and 4 of scattering symbol come before it. The tests below patch the flag at the same
  // place.
  EXPECT_EQ(s.str().substr(30, 4), std::string("\xff\xff\xff\xff", 4));  // Active true is -1
  Atom_Site_List_Type back;
  bool ok = false;
  Read_Binary_Atom_List(back, s, ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(back.Atom_Count, 3);
  for (int i = 0; i < 3; ++i) {
    Atom_Site_Type expected = list.Atoms[i];
    // The site letter is not part of the stream, so "b" comes back as the default ".". The other
    // fields have to return exactly, floats included, since they are stored as bytes and not as
    // text.
    expected.Site_Letter = ".";
    EXPECT_EQ(back.Atoms[i], expected) << i;
  }
}

TEST(Atom_Binary, EmptyListAndLogicalBits) {
  Atom_Site_List_Type empty;
  std::stringstream s(std::ios::in | std::ios::out | std::ios::binary);
  Write_Binary_Atom_List(empty, s);
  EXPECT_EQ(s.str().size(), 4u);
  // The target already holds two atoms, to show what reading a count of zero does to them. Only
  // Atom_Count is set to 0; a caller that loops over Atoms instead would still find the old
  // records.
  Atom_Site_List_Type target = Filled_List(2);
  bool ok = false;
  Read_Binary_Atom_List(target, s, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(target.Atom_Count, 0);
  EXPECT_EQ(target.Atoms.size(), 2u);  // the old array stays

  // Any value with the lowest bit set reads as true.
  std::string bytes = [] {
    std::stringstream w(std::ios::out | std::ios::binary);
    Write_Binary_Atom_List(Filled_List(1), w);
    return w.str();
  }();
  // 3 is binary 11, with the lowest bit set, though it is neither the -1 the writer uses nor 1.
  // Below, 2 is binary 10: not zero, yet it reads as false. A plain test against zero would get
  // that one wrong.
  bytes.replace(30, 4, std::string("\x03\x00\x00\x00", 4));
  std::stringstream r(bytes, std::ios::in | std::ios::binary);
  Read_Binary_Atom_List(target, r, ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(target.Atoms[0].Active);
  bytes.replace(30, 4, std::string("\x02\x00\x00\x00", 4));
  std::stringstream r2(bytes, std::ios::in | std::ios::binary);
  Read_Binary_Atom_List(target, r2, ok);
  EXPECT_FALSE(target.Atoms[0].Active);
}

TEST(Atom_Binary, TruncatedStreams) {
  const Atom_Site_List_Type list = Filled_List(5);
  std::stringstream w(std::ios::out | std::ios::binary);
  Write_Binary_Atom_List(list, w);
  const std::string bytes = w.str();

  // Cut inside the third atom, after its label, symbol and scattering symbol.
  std::stringstream cut(bytes.substr(0, 4 + 2 * 599 + 30), std::ios::in | std::ios::binary);
  Atom_Site_List_Type back;
  bool ok = true;
  Read_Binary_Atom_List(back, cut, ok);
  EXPECT_FALSE(ok);
  // The read reports failure but keeps what it got. The count stays at the five atoms announced;
  // the first two are complete, the third is partly filled and the rest have default values, so a
  // caller must look at ok before using them.
  ASSERT_EQ(back.Atom_Count, 5);
  ASSERT_EQ(back.Atoms.size(), 5u);
  Atom_Site_Type first = list.Atoms[0];
  first.Site_Letter = ".";
  EXPECT_EQ(back.Atoms[0], first);
  EXPECT_EQ(back.Atoms[2].Label, "Atom_2");
  EXPECT_EQ(back.Atoms[2].Scat_Symbol, "FE3+");
  // Filled_List gave this atom the multiplicity 4 + 2 = 6. The field comes after the cut, so the
  // default 0 remains.
  EXPECT_EQ(back.Atoms[2].Mult, 0);
  EXPECT_EQ(back.Atoms[3], Atom_Site_Type{});

  // No count at all.
  std::stringstream none(std::string("\x01\x00", 2), std::ios::in | std::ios::binary);
  Read_Binary_Atom_List(back, none, ok);
  EXPECT_FALSE(ok);

  // A corrupt huge count does not claim memory for atoms the stream cannot hold.
  std::string huge = bytes.substr(0, 4 + 599);
  // In little-endian order these bytes are 0x7fffffff, or 2147483647 atoms, which at 599 bytes
  // each would take more than a terabyte. The stream holds one.
  huge.replace(0, 4, std::string("\xff\xff\xff\x7f", 4));
  std::stringstream big(huge, std::ios::in | std::ios::binary);
  Read_Binary_Atom_List(back, big, ok);
  EXPECT_FALSE(ok);
  EXPECT_LE(back.Atoms.size(), 2u);
  // Here the count is brought down to the records really held, so that loops over Atom_Count stay
  // inside the array.
  EXPECT_EQ(back.Atom_Count, static_cast<int32_t>(back.Atoms.size()));
}

/// A stream that cannot seek, as a pipe.
struct Pipe_Buffer : std::streambuf {
  // The read area points into the object's own string, so the pointers are set in the body, once
  // the member has taken over the text; data must not be changed afterwards. No seek function is
  // overridden, and the one in std::streambuf reports failure, which makes tellg() return -1.
  explicit Pipe_Buffer(std::string s) : data(std::move(s)) { setg(data.data(), data.data(), data.data() + data.size()); }
  std::string data;
};

TEST(Atom_Binary, CorruptCountFromAPipe) {
  std::stringstream w(std::ios::out | std::ios::binary);
  Write_Binary_Atom_List(Filled_List(2), w);
  std::string bytes = w.str();
  bytes.replace(0, 4, std::string("\x40\x4b\x4c\x00", 4));  // 5 000 000 atoms announced, 2 present
  Pipe_Buffer pipe(bytes);
  std::istream in(&pipe);
  // Makes sure of the condition the test rests on: the reader cannot learn the stream's length by
  // seeking and has to notice the missing atoms while it reads.
  ASSERT_EQ(in.tellg(), std::streampos(-1));
  Atom_Site_List_Type back;
  bool ok = true;
  Read_Binary_Atom_List(back, in, ok);
  EXPECT_FALSE(ok);
  ASSERT_EQ(back.Atoms.size(), 3u);  // the two atoms and the one the stream cut off
  // The capacity shows that memory grows with the atoms that arrive. Reserving for the announced
  // count would leave room for millions of records even though only three are kept.
  EXPECT_LE(back.Atoms.capacity(), 8u);
  EXPECT_EQ(back.Atom_Count, 3);
  EXPECT_EQ(back.Atoms[1].Label, "Atom_1");
  EXPECT_EQ(back.Atoms[2], Atom_Site_Type{});
}

// ============================================================================
// Expansion to the cell
// ============================================================================
TEST(Atom_Expansion, CentrosymmetricTriclinic) {
  const Space_Group_Type g = Make_Group("P -1");
  Atom_Site_List_Type atoms = Make_List({Make_Atom("O1", {0, 0, 0}, 0.5f), Make_Atom("Si1", {0.1f, 0.2f, 0.3f}),
                                         Make_Atom("X", {0.3f, 0.3f, 0.3f})});
  // An inactive atom is left out of the expansion. The result has three records: one for O1, which
  // lies on the inversion centre, and two for Si1.
  atoms.Atoms[2].Active = false;
  Atom_Site_List_Type result;
  Expand_Atom_List_To_Cell(g, atoms, result, true);
  ASSERT_EQ(result.Atom_Count, 3);
  EXPECT_EQ(result.Atoms[0].Label, "O1");
  EXPECT_FLOAT_EQ(result.Atoms[0].Occ, 1.0f);  // the inverted image falls on the atom
  EXPECT_EQ(result.Atoms[1].Label, "Si1");
  // The first image keeps the label of its atom and later ones get a number, starting at _2.
  // Images are moved into the cell, so -0.1 becomes 0.9 and -0.3 becomes 0.7.
  EXPECT_EQ(result.Atoms[2].Label, "Si1_2");
  EXPECT_EQ(result.Atoms[2].Mult, 1);
  EXPECT_NEAR(result.Atoms[2].Pos[0], 0.9f, 1e-6f);
  EXPECT_NEAR(result.Atoms[2].Pos[2], 0.7f, 1e-6f);
}

TEST(Atom_Expansion, CentredCellConventionalAndPrimitive) {
  const Space_Group_Type g = Make_Group("I m -3 m");
  Atom_Site_List_Type atoms = Make_List({Make_Atom("Fe", {0, 0, 0}), Make_Atom("O", {0.1f, 0.2f, 0.3f})});
  Atom_Site_List_Type conv, prim;
  Expand_Atom_List_To_Cell(g, atoms, conv, true);
  Expand_Atom_List_To_Cell(g, atoms, prim, false);
  // The group has 96 operations, 48 of them doubled by the body centring. The atom at the origin
  // has two images, (0, 0, 0) and (1/2, 1/2, 1/2), and the general one 96. The primitive cell
  // drops the centring: 1 and 48.
  EXPECT_EQ(conv.Atom_Count, 2 + 96);
  EXPECT_EQ(prim.Atom_Count, 1 + 48);
  EXPECT_EQ(conv.Atoms[1].Label, "Fe_2");

  Atom_Columns_Type table;
  Atoms_In_Cell_To_Columns(6, false, true, g, atoms, table);
  EXPECT_EQ(table.Count, 2 + 96);
  // The call also writes to its input: each atom receives the number of its images as
  // multiplicity. The second call replaces 2 by 1 for the iron, so the values depend on the kind
  // of cell asked for last.
  EXPECT_EQ(atoms.Atoms[0].Mult, 2);
  EXPECT_EQ(atoms.Atoms[1].Mult, 96);
  Atoms_In_Cell_To_Columns(6, false, false, g, atoms, table);
  EXPECT_EQ(table.Count, 1 + 48);
  EXPECT_EQ(atoms.Atoms[0].Mult, 1);
  // In the column table the numbering starts at 1 for the first image as well, unlike the lists
  // from Expand_Atom_List_To_Cell, where that image keeps the plain label. Index 0 is the iron
  // atom, so O_1 to O_48 stand at 1 to 48.
  EXPECT_EQ(table.Labels[1], "O_1");
  EXPECT_EQ(table.Labels[48], "O_48");
}

TEST(Atom_Expansion, WriteAtomsInCellListing) {
  const Space_Group_Type g = Make_Group("P -1");
  const Cell_Type cell = Make_Cell(10, 10, 10);
  Atom_Site_List_Type atoms =
      Make_List({Make_Atom("O1", {0.1f, 0.2f, 0.3f}), Make_Atom("X", {0.0f, 0.5f, 0.9995f})});
  // Unlike Expand_Atom_List_To_Cell, this listing also expands inactive atoms: both atoms are in
  // the result.
  atoms.Atoms[1].Active = false;
  Cell_Atom_List_Type result;
  const auto lines = Capture([&](int32_t u) { Write_Atoms_In_Cell(g, cell, atoms, result, u); });
  ASSERT_EQ(result.Atom_Count, 2);
  EXPECT_EQ(result.Cell_Atoms[0].Image_Count, 2);
  EXPECT_EQ(result.Cell_Atoms[0].Image_Labels[0], "O1_1");
  EXPECT_EQ(result.Cell_Atoms[0].Image_Labels[1], "O1_2");
  EXPECT_EQ(result.Cell_Atoms[0].Chem_Symbol, "O");
  // 0.9995 and its inverted image 0.0005 differ by 0.999: two positions.
  EXPECT_EQ(result.Cell_Atoms[1].Image_Count, 2);
  const std::vector<std::string> head = {
      "",
      "     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL ",
      "     =============================================== ",
      "",
      "",
      " => Equivalent positions of atom: O1                  ",
      "                                    x         y         z          Xc        Yc        Zc",
      "       O1_1                     0.10000   0.20000   0.30000     1.00000   2.00000   3.00000",
      "       O1_2                     0.90000   0.80000   0.70000     9.00000   8.00000   7.00000",
  };
  ASSERT_GE(lines.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + head.size()), head);
  EXPECT_EQ(lines[lines.size() - 1], "");
  EXPECT_EQ(lines[lines.size() - 2], "");

  // Without a unit nothing is written but the result is the same.
  Cell_Atom_List_Type quiet;
  Write_Atoms_In_Cell(g, cell, atoms, quiet);
  EXPECT_EQ(quiet.Cell_Atoms[0].Image_Positions, result.Cell_Atoms[0].Image_Positions);
}

TEST(Atom_Expansion, ColumnsListingAndLatticeTranslations) {
  const Space_Group_Type g = Make_Group("P -1");
  Atom_Site_List_Type atoms = Make_List({Make_Atom("Cu1", {0.0f, 0.0f, 0.0f}), Make_Atom("O", {1.0f, 0.5f, 0.0f})});
  atoms.Atoms[0].Moment = 1.5f;
  atoms.Atoms[0].Charge = 2.0f;
  Atom_Columns_Type table;
  const auto lines = Capture([&](int32_t u) { Atoms_In_Cell_To_Columns(u, true, false, g, atoms, table); });
  // Both atoms have a single image in P -1. The inversion leaves Cu1 where it is and takes the
  // oxygen to a point one cell edge away, so the table has two entries.
  EXPECT_EQ(table.Count, 2);
  EXPECT_EQ(atoms.Atoms[1].Mult, 1);  // (1, .5, 0) and (0, .5, 0) differ by a lattice translation
  EXPECT_EQ(table.Positions(0, 1), 1.0f);  // the first position as stored
  EXPECT_EQ(table.Charges[0], 2.0f);
  EXPECT_EQ(lines[1], "     LIST OF ATOMS CONTAINED IN A PRIMITIVE CELL ");
  EXPECT_EQ(lines[5], " => Equivalent positions of atom: Cu1  ");
  EXPECT_EQ(lines[6], "       Cu1_1     0.00000   0.00000   0.00000   M =  1.500 Q =  2.000");
}

// ============================================================================
// Map peaks
// ============================================================================
Real_Matrix_Type Peaks(const std::vector<std::array<float, 4>>& list) {
  // One column is one peak: rows 0 to 2 hold its coordinates and row 3 its height, which becomes
  // the occupancy of the atom made from it.
  Real_Matrix_Type p(4, static_cast<int32_t>(list.size()));
  for (std::size_t m = 0; m < list.size(); ++m)
    for (int r = 0; r < 4; ++r) p(r, static_cast<int32_t>(m)) = list[m][r];
  return p;
}

TEST(Map_Peaks, NoAtomsOrNoPeaks) {
  const Cell_Type cell = Make_Cell(5, 5, 5);
  const Space_Group_Type g = Make_Group("P -1");
  const Real_Matrix_Type peaks = Peaks({{0.1f, 0.2f, 0.3f, 5.0f}, {0, 0, 0, 2.0f}});
  Atom_Site_List_Type result;
  Expand_Atom_List_By_Distance(cell, Atom_Site_List_Type{}, 2, peaks, g, result);
  ASSERT_EQ(result.Atom_Count, 2);
  EXPECT_EQ(result.Atoms[0].Label, "Pk_1");
  EXPECT_EQ(result.Atoms[1].Label, "Pk_2");
  EXPECT_EQ(result.Atoms[0].Chem_Symbol, "**");
  EXPECT_EQ(result.Atoms[0].Occ, 5.0f);
  // Multiplicities come from the group: a general point of P -1 has two images, hence 2 for the
  // first peak.
  EXPECT_EQ(result.Atoms[0].Mult, 2);
  EXPECT_EQ(result.Atoms[1].Mult, 1);  // on the inversion centre

  const Atom_Site_List_Type atoms = Make_List({Make_Atom("A", {0.5f, 0, 0}), Make_Atom("B", {0, 0.5f, 0})});
  // Without peaks the atoms pass through unchanged, with their own symbols.
  Expand_Atom_List_By_Distance(cell, atoms, 0, Real_Matrix_Type(4, 0), g, result);
  ASSERT_EQ(result.Atom_Count, 2);
  EXPECT_EQ(result.Atoms[0], atoms.Atoms[0]);
  EXPECT_EQ(result.Atoms[1], atoms.Atoms[1]);
  // More peaks announced than the table holds: only those it holds.
  Expand_Atom_List_By_Distance(cell, atoms, 9, Real_Matrix_Type(4, 1), g, result);
  EXPECT_EQ(result.Atom_Count, 3);
  // The module's name for the merge gives the same list.
  Atom_Site_List_Type merged;
  Merge_Peaks_With_Atoms(cell, atoms, 9, Real_Matrix_Type(4, 1), g, merged);
  EXPECT_EQ(merged.Atoms, result.Atoms);
}

TEST(Map_Peaks, PeaksOnAtomsComeFirst) {
  const Cell_Type cell = Make_Cell(5, 5, 5);
  const Space_Group_Type g = Make_Group("P 1");
  const Atom_Site_List_Type atoms = Make_List({Make_Atom("A", {0.5f, 0.5f, 0.5f}), Make_Atom("B", {0.2f, 0.2f, 0.2f}),
                                               Make_Atom("C", {0.999f, 0.5f, 0.5f}), Make_Atom("D", {0.7f, 0.7f, 0.7f})});
  // Peaks 1 and 2 both within 0.25 A of B (the first is taken), peak 3 on A, peak 4 at
  // x = 0.001 next to C across the cell edge (0.01 A away), peak 5 on no atom.
  const Real_Matrix_Type peaks = Peaks({{0.21f, 0.2f, 0.2f, 9}, {0.2f, 0.2f, 0.19f, 8}, {0.5f, 0.5f, 0.5f, 7},
                                        {0.001f, 0.5f, 0.5f, 6}, {0.1f, 0.9f, 0.4f, 5}});
  Atom_Site_List_Type result;
  // Six records result: the four atoms in their own order, then the two peaks left over. Peak 2 is
  // 0.01 * 5 = 0.05 A from B, but peak 1 already holds that atom, so it becomes an atom of its
  // own.
  Expand_Atom_List_By_Distance(cell, atoms, 5, peaks, g, result);
  ASSERT_EQ(result.Atom_Count, 6);
  // A matched atom has its chemical symbol replaced by the number of its peak, so B shows "1" and
  // A shows "3". D has no peak near it and keeps its symbol.
  const struct {
    const char* label;
    const char* symbol;
  } expected[] = {{"A", "3"}, {"B", "1"}, {"C", "4"}, {"D", "D"}, {"Pk_2", "**"}, {"Pk_5", "**"}};
  for (std::size_t k = 0; k < std::size(expected); ++k) {
    EXPECT_EQ(result.Atoms[k].Label, expected[k].label) << k;
    EXPECT_EQ(result.Atoms[k].Chem_Symbol, expected[k].symbol) << k;
  }
  // A peak atom keeps the number of its peak (as the peaks table lists it) and its occupancy.
  EXPECT_EQ(result.Atoms[4].Occ, 8.0f);
  EXPECT_EQ(result.Atoms[5].Pos, (Atom_Vector{0.1f, 0.9f, 0.4f}));
  EXPECT_EQ(result.Atoms[5].Mult, 1);
}

TEST(Map_Peaks, ImagesOfTheAtomsMatchAtAnyLatticeTranslate) {
  // In P -1 the atom at (0.1, 0.2, 0.3) has its image at (-0.1, -0.2, -0.3), next to a peak
  // at (0.9, 0.8, 0.7); an atom far below the cell matches a peak inside it.
  const Cell_Type cell = Make_Cell(5, 5, 5);
  const Atom_Site_List_Type atoms = Make_List({Make_Atom("A", {0.1f, 0.2f, 0.3f}), Make_Atom("B", {-10.6f, 0.5f, 0.5f})});
  Atom_Site_List_Type result;
  // The first peak is 0.01 * 5 = 0.05 A from the inverted image of A once that is moved by one
  // cell along each axis. For B, -10.6 + 11 = 0.4 is the x of the second peak, so the match must
  // allow for shifts of many cells.
  Expand_Atom_List_By_Distance(cell, atoms, 2, Peaks({{0.9f, 0.8f, 0.71f, 3.0f}, {0.4f, 0.5f, 0.5f, 2.0f}}),
                               Make_Group("P -1"), result);
  ASSERT_EQ(result.Atom_Count, 2);
  EXPECT_EQ(result.Atoms[0].Chem_Symbol, "1");
  EXPECT_EQ(result.Atoms[1].Chem_Symbol, "2");
  EXPECT_EQ(result.Atoms[1].Pos[0], -10.6f);  // the record keeps its own coordinates
}

// ============================================================================
// Tensor codes
// ============================================================================
/// Number of the operator of `g` whose text is `text`.
int32_t Operator_Number(const Space_Group_Type& g, const std::string& text) {
  // Operators are numbered from 1, hence k + 1; the stored texts are trimmed before they are
  // compared.
  for (std::size_t k = 0; k < g.Op_Texts.size(); ++k)
    if (Trim_Text(g.Op_Texts[k]) == text) return static_cast<int32_t>(k + 1);
  ADD_FAILURE() << "no operator " << text;
  // ADD_FAILURE marks the test as failed but does not stop it, so a usable operator number has to
  // be returned for the calls that follow.
  return 1;
}

TEST(Tensor_Codes, GeneralAndCubicSites) {
  const Space_Group_Type p1 = Make_Group("P 1");
  std::array<float, 6> v = {1, 2, 3, 4, 5, 6};
  std::array<int32_t, 6> codes{};
  std::array<float, 6> mult = {1, 1, 1, 1, 1, 1};
  // The counter is the last code already in use and is updated by the call. In P 1 the six
  // components are independent and take 11 to 16, so the counter ends at 16 and the next atom can
  // carry on from there.
  int32_t counter = 10;
  Get_Tensor_Codes({0.1f, 0.2f, 0.3f}, v, p1, counter, codes, mult);
  EXPECT_EQ(codes, (std::array<int32_t, 6>{11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(counter, 16);
  EXPECT_EQ(v, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));

  const Space_Group_Type pm3m = Make_Group("P m -3 m");
  v = {1, 2, 3, 4, 5, 6};
  codes = {};
  mult = {1, 1, 1, 1, 1, 1};
  counter = 0;
  // The two empty arguments mean that no stabilizer is given, and the function works it out from
  // the position. At the origin of this cubic group the three diagonal terms become equal to the
  // first and the others vanish.
  const auto lines = Capture([&](int32_t u) { Get_Tensor_Codes({0, 0, 0}, v, pm3m, counter, codes, mult, {}, {}, u); });
  EXPECT_EQ(codes, (std::array<int32_t, 6>{1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(v, (std::array<float, 6>{1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(mult, (std::array<float, 6>{1, 1, 1, 0, 0, 0}));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "     Codes on TensVal       :      1    1    1    0    0    0");
  EXPECT_EQ(lines[1], "     Codes and multipliers:  a a a 0 0 0   1.000  1.000  1.000  0.000  0.000  0.000");
  EXPECT_EQ(lines[2], "     Tensor_TOT matrix:  ");
  EXPECT_EQ(lines[3].substr(0, 22), std::string(22, ' '));
}

TEST(Tensor_Codes, GivenStabilizersAndTies) {
  // A two-fold axis along x: 12 and 13 vanish.
  const Space_Group_Type p222 = Make_Group("P 2 2 2");
  std::array<float, 6> v = {1, 2, 3, 4, 5, 6};
  // Component 11 comes in with code 3 and keeps it, even though its multiplier is 0. For
  // components without a code, a nonzero multiplier on input marks those to be refined: 22, 12 and
  // 23.
  std::array<int32_t, 6> codes = {3, 0, 0, 0, 0, 0};
  std::array<float, 6> mult = {0, 1, 0, 1, 0, 1};
  int32_t counter = 3;
  const std::vector<int32_t> stab = {1, Operator_Number(p222, "x,-y,-z")};
  Get_Tensor_Codes({0, 0, 0}, v, p222, counter, codes, mult, 2, stab);
  // Component 23 has code 6, not 5: 12 was marked too but is forced to zero by symmetry, which
  // leaves a gap in the numbers. The codes in use are therefore not always consecutive.
  EXPECT_EQ(codes, (std::array<int32_t, 6>{3, 4, 0, 0, 0, 6}));  // 33 not marked: no code
  EXPECT_EQ(v, (std::array<float, 6>{1, 2, 3, 0, 0, 6}));
  // On return the multipliers give the symmetry relations and no longer the marks: 33 has
  // multiplier 1 although it has no code.
  EXPECT_EQ(mult, (std::array<float, 6>{1, 1, 1, 0, 0, 1}));

  // A two-fold axis along [110]: 11 = 22 and 23 = -13, refined with the code of 13.
  const Space_Group_Type p422 = Make_Group("P 4 2 2");
  v = {1, 2, 3, 4, 5, 6};
  codes = {};
  mult = {1, 1, 1, 1, 1, 1};
  counter = 0;
  // The operator swaps x and y and reverses z, which turns 13 into -23. The earlier component of a
  // tied pair is the free one, so 22 takes the 1 of 11, and 23 loses its 6 and becomes -5.
  const std::vector<int32_t> diag = {1, Operator_Number(p422, "y,x,-z")};
  Get_Tensor_Codes({0, 0, 0}, v, p422, counter, codes, mult, 2, diag);
  EXPECT_EQ(mult, (std::array<float, 6>{1, 1, 1, 1, 1, -1}));
  EXPECT_EQ(v, (std::array<float, 6>{1, 1, 3, 4, 5, -5}));
  EXPECT_EQ(codes[5], codes[4]);
  EXPECT_EQ(codes[1], codes[0]);

  // The hexagonal site of P 6/m m m at the origin: 12 is half of 11.
  const Space_Group_Type hex = Make_Group("P 6/m m m");
  v = {2, 7, 3, 9, 9, 9};
  codes = {};
  mult = {1, 1, 1, 1, 1, 1};
  counter = 0;
  Get_Tensor_Codes({0, 0, 0}, v, hex, counter, codes, mult);
  EXPECT_EQ(mult, (std::array<float, 6>{1, 1, 1, 0.5f, 0, 0}));
  // The tied values are recomputed from 11 = 2: 22 becomes 2 instead of 7, and 12 becomes 0.5 * 2
  // = 1. Component 33 keeps code 3, as numbers given up by tied components are not closed up.
  EXPECT_EQ(v, (std::array<float, 6>{2, 2, 3, 1, 0, 0}));
  EXPECT_EQ(codes, (std::array<int32_t, 6>{1, 1, 3, 1, 0, 0}));
}

// ============================================================================
// Magnetic atoms
// ============================================================================
TEST(Magnetic_Atoms, StartValuesAndField) {
  Magnetic_Atom_Site_List_Type list;
  Allocate_Magnetic_Atom_List(2, list, 1.5f);
  EXPECT_TRUE(list.Field_Applied);
  EXPECT_EQ(list.Field_Strength, 1.5f);
  // A field strength without a direction puts the field along z. The second call does the reverse:
  // a direction alone is stored, but it does not count as an applied field.
  EXPECT_EQ(list.Field_Direction, (Atom_Vector{0, 0, 1}));
  ASSERT_EQ(list.Atoms.size(), 2u);
  EXPECT_EQ(list.Atoms[0].Mult, 1);
  EXPECT_EQ(list.Atoms[0].Info, "");
  EXPECT_EQ(list.Atoms[0].Chi_Kind, "none");
  EXPECT_EQ(list.Atoms[0].Site_Letter, ".");

  // A changed coefficient shows whether the second allocation really resets the records.
  list.Atoms[0].Coef_Re[3][1] = 2.0f;
  Allocate_Magnetic_Atom_List(1, list, std::nullopt, Atom_Vector{1, 1, 0});
  EXPECT_FALSE(list.Field_Applied);
  EXPECT_EQ(list.Field_Strength, 0.0f);
  EXPECT_EQ(list.Field_Direction, (Atom_Vector{1, 1, 0}));
  EXPECT_EQ(list.Atoms[0], Magnetic_Atom_Site_Type{});

  Deallocate_Magnetic_Atom_List(list);
  EXPECT_TRUE(list.Atoms.empty());
  // As with the ordinary atom lists, the count outlives the array.
  EXPECT_EQ(list.Atom_Count, 1);
}

// ============================================================================
// Neighbour tables
// ============================================================================
TEST(Neighbour_Tables, CapacityFromTheSphere) {
  Atoms_Neighbours_Type t;
  Allocate_Atoms_Neighbours(2, 4, 3.5f, t);
  // The atom count is the product of the first two arguments, 2 * 4 = 8. The tables have one
  // column per atom and one row per possible neighbour, and the list of distinct distances has
  // room for all 8 * 24 = 192 entries.
  EXPECT_EQ(t.Atom_Count, 8);
  EXPECT_EQ(t.Neighbour_Atom.Rows, 24);
  EXPECT_EQ(t.Neighbour_Atom.Columns, 8);
  EXPECT_EQ(t.Distinct_Distance.size(), 8u * 24u);
  EXPECT_EQ(t.Atom_Slots.Rows, 10);

  Atoms_Neighbours_Type u;
  Allocate_Atoms_Neighbours(10, 4, 3.5f, u);
  // The same distance limit gives 40 rows here instead of 24, so the capacity does not depend on
  // the limit alone: this table is for 10 * 4 = 40 atoms.
  EXPECT_EQ(u.Neighbour_Distance.Rows, 40);

  // A second allocation keeps the shapes and zeroes the contents.
  t.Neighbour_Atom(3, 2) = 5;
  t.Atom_Labels[1] = "Fe";
  t.Distinct_Count = 3;
  // The limit of 6.0 would call for a larger sphere, but the 24 rows of the first allocation
  // remain. Only Atom_Count follows the new arguments, so it can be smaller than the number of
  // columns held.
  Allocate_Atoms_Neighbours(1, 2, 6.0f, t);
  EXPECT_EQ(t.Atom_Count, 2);
  EXPECT_EQ(t.Neighbour_Atom.Rows, 24);
  EXPECT_EQ(t.Neighbour_Atom(3, 2), 0);
  EXPECT_EQ(t.Atom_Labels[1], "");
  EXPECT_EQ(t.Distinct_Count, 0);

  Deallocate_Atoms_Neighbours(t);
  EXPECT_TRUE(t.Neighbour_Atom.Elements.empty());
  EXPECT_EQ(t.Atom_Count, 2);

  Atoms_Neighbours_Type z;
  Allocate_Atoms_Neighbours(0, 4, 3.5f, z);
  EXPECT_EQ(z.Atom_Count, 0);
  EXPECT_TRUE(z.Atom_Labels.empty());
}

TEST(Neighbour_Tables, HugeOrInvalidSizesDoNotWrapAround) {
  // n m beyond int32 and a limit that is not a number: the counts are kept in range.
  Atoms_Neighbours_Type t;
  // The product is -10 000 000 000, below the int32 range, so the count stops at INT32_MIN instead
  // of wrapping to some other value, perhaps a positive one. The limit that is not a number gives
  // a capacity of zero rows.
  Allocate_Atoms_Neighbours(100000, -100000, std::nanf(""), t);
  EXPECT_EQ(t.Atom_Count, INT32_MIN);
  EXPECT_TRUE(t.Atom_Labels.empty());
  EXPECT_EQ(t.Neighbour_Atom.Rows, 0);
  EXPECT_TRUE(t.Distinct_Distance.empty());
  // A sphere far too large for int32 gives the largest capacity (no atoms, so no memory).
  Atoms_Neighbours_Type u;
  Allocate_Atoms_Neighbours(0, 1, 1.0e30f, u);
  EXPECT_EQ(u.Neighbour_Atom.Rows, INT32_MAX);
  EXPECT_TRUE(u.Neighbour_Atom.Elements.empty());
}

}  // namespace
}  // namespace orvl
