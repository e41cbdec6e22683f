// test_refinement_keywords.cpp
// The refinable vector and its code rules, option groups and their numbers, and the
// DFIX, AFIX and TFIX restraints with their listing.
#include "library/keywords/refinement_keywords.hpp"
#include "library/keywords/tests/keywords_test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/atoms/tests/atoms_test_support.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

using keywords_test::Lines;
using atoms_test::Capture;
using atoms_test::Make_Atom;
using atoms_test::Make_List;

/// Fresh module state for each test: empty vector and lists, clear error.
class Keywords : public ::testing::Test {
 protected:
  void SetUp() override {
    // The vector, the lists and the error are shared by all tests of the program. The count is
    // reset by hand because allocating the vector does not change it.
    Refinable_Count = 0;
    Constraint_Count = 0;
    Allocate_Refinable_Vector(0);
    Clear_Refinement_Codes_Error();
    // A file without lines sizes the restraint lists to zero, so a test must allocate again before
    // a reader can store anything.
    Allocate_Module_Restraints(File_Lines_Type{});
  }
};

// Only trailing blanks are cut. Some messages begin with blanks, and the expected texts below keep
// them.
std::string Error() { return Trim_Text(Refinement_Codes_Error_Text()); }

// ----------------------------------------------------------------------------
// The vector
// ----------------------------------------------------------------------------

TEST_F(Keywords, AllocationSizesAndZeroes) {
  // A negative size must behave like zero and not wrap to a huge one in the cast.
  for (int32_t n : {0, -3}) {
    Allocate_Refinable_Vector(n);
    EXPECT_EQ(Refinable_Capacity, 0);
    EXPECT_TRUE(Refinable_Values.empty());
    EXPECT_TRUE(Refinable_Names.empty());
  }
  Allocate_Refinable_Vector(4);
  EXPECT_EQ(Refinable_Capacity, 4);
  ASSERT_EQ(Refinable_Names.size(), 4u);
  EXPECT_EQ(Refinable_Names[3], std::string(20, ' '));
  EXPECT_EQ(Refinable_Bounds[2][1], 0.0f);
  // Making room does not put any entry in use.
  EXPECT_EQ(Refinable_Count, 0);
}

// Deletes the middle one of three entries, so that both the move from place 3 to 2 and the
// blanking of place 3 can be seen.
TEST_F(Keywords, DeletingMovesTheEntriesAboveButNotShiftsOrSigmas) {
  Allocate_Refinable_Vector(3);
  EXPECT_EQ(Add_Refinable_Parameter(0.1f, "X_O1", {0, 1, 0.01f}, 1, 1), 1);
  EXPECT_EQ(Add_Refinable_Parameter(0.2f, "Y_O1", {0, 1, 0.02f}, 2, 1), 2);
  EXPECT_EQ(Add_Refinable_Parameter(0.3f, "Z_Fe2", {-1, 2, 0.03f}, 3, 2), 3);
  // Distinct values are set by hand, so that any move of these two vectors would show in the
  // comparison at the end.
  Refinable_Shifts = {1, 2, 3};
  Refinable_Sigmas = {4, 5, 6};
  Delete_Refinable_Parameter(2);
  EXPECT_EQ(Refinable_Count, 2);
  // Index 1 is position 2, where the former third entry must now stand with all its fields.
  EXPECT_EQ(Refinable_Values[1], 0.3f);
  EXPECT_EQ(Trim_Text(Refinable_Names[1]), "Z_Fe2");
  EXPECT_EQ(Refinable_Bounds[1], (std::array<float, 3>{-1, 2, 0.03f}));
  EXPECT_EQ(Refinable_Conditions[1], 3);
  EXPECT_EQ(Refinable_Owners[1], 2);
  // The vacated place is reset, though the vectors keep their allocated size.
  EXPECT_EQ(Refinable_Values[2], 0.0f);
  EXPECT_EQ(Refinable_Names[2], std::string(20, ' '));
  EXPECT_EQ(Refinable_Owners[2], 0);
  EXPECT_EQ(Refinable_Shifts, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(Refinable_Sigmas, (std::vector<float>{4, 5, 6}));
  // Out of range: nothing happens.
  Delete_Refinable_Parameter(3);
  // Position 3 lies within the capacity but above the count, and 0 is below the first position;
  // neither may change the count.
  Delete_Refinable_Parameter(0);
  EXPECT_EQ(Refinable_Count, 2);
}

// With room for one entry, the second call must return 0, name the parameter in the error and
// leave count and storage unchanged.
TEST_F(Keywords, AddingBeyondTheCapacityIsRefused) {
  Allocate_Refinable_Vector(1);
  EXPECT_EQ(Add_Refinable_Parameter(1.0f, "Occ_Fe1", {}, 0, 1), 1);
  EXPECT_FALSE(Refinement_Codes_Error());
  EXPECT_EQ(Add_Refinable_Parameter(2.0f, "B_Fe1", {}, 0, 1), 0);
  EXPECT_TRUE(Refinement_Codes_Error());
  EXPECT_EQ(Error(), "No room left in the refinable vector (capacity 1) for the parameter B_Fe1");
  EXPECT_EQ(Refinable_Count, 1);
  EXPECT_EQ(Refinable_Values.size(), 1u);
}

// Code 2 is shared by a coordinate of A and an anisotropic term of B, so the test shows that both
// are zeroed while the vector loses a single entry.
TEST_F(Keywords, RemovingACodeZeroesItRenumbersAndDeletesOnce) {
  Allocate_Refinable_Vector(3);
  // The three entries take positions 1 to 3, matching the codes given to the atoms below.
  for (const char* name : {"X_A", "Y_A", "Z_B"}) Add_Refinable_Parameter(0.5f, name, {}, 0, 1);
  Atom_Site_List_Type atoms = Make_List({Make_Atom("A", {0, 0, 0}), Make_Atom("B", {0, 0, 0})});
  atoms.Atoms[0].Pos_Code = {1, 2, 0};
  atoms.Atoms[0].Pos_Multiplier = {1, 1, 0};
  atoms.Atoms[1].Aniso_Code[3] = 2;
  atoms.Atoms[1].Aniso_Multiplier[3] = 0.5f;
  atoms.Atoms[1].Biso_Code = 3;
  atoms.Atoms[1].Biso_Multiplier = 1;
  Remove_Code_Atoms(2, atoms);
  // Code 1 lies below the removed one and keeps its number.
  EXPECT_EQ(atoms.Atoms[0].Pos_Code, (Atom_Code_Vector{1, 0, 0}));
  EXPECT_EQ(atoms.Atoms[0].Pos_Multiplier[1], 0.0f);
  EXPECT_EQ(atoms.Atoms[1].Aniso_Code[3], 0);
  EXPECT_EQ(atoms.Atoms[1].Aniso_Multiplier[3], 0.0f);
  // B held code 3, which must drop to 2 because "Z_B" moves to the second place of the vector.
  EXPECT_EQ(atoms.Atoms[1].Biso_Code, 2);
  EXPECT_EQ(Refinable_Count, 2);
  EXPECT_EQ(Trim_Text(Refinable_Names[1]), "Z_B");
  // A code that no atom holds lowers the higher codes but keeps the vector.
  Remove_Code_Atoms(1, atoms);
  // Atom A still holds code 1 at this call, so an entry is deleted too: the code of B goes from 2
  // to 1 and the count from 2 to 1.
  EXPECT_EQ(atoms.Atoms[1].Biso_Code, 1);
  EXPECT_EQ(Refinable_Count, 1);
}

TEST_F(Keywords, ClearingSetsEveryAtomCodeToZero) {
  Atom_Site_List_Type atoms = Make_List({Make_Atom("A", {0, 0, 0})});
  // A reference, so the checks after the clearing look at the list's own atom and not at a copy.
  Atom_Site_Type& a = atoms.Atoms[0];
  a.Pos_Code = {1, 2, 3};
  a.Pos_Multiplier = {1, -1, 2};
  a.Occ_Code = 4;
  a.Occ_Multiplier = 1;
  a.Biso_Code = 5;
  a.Aniso_Code = {6, 7, 8, 9, 10, 11};
  a.Aniso_Multiplier.fill(0.5f);
  Allocate_Refinable_Vector(2);
  Add_Refinable_Parameter(1, "Occ_A", {}, 0, 1);
  Clear_Refinement_Codes(atoms);
  EXPECT_EQ(a.Pos_Code, (Atom_Code_Vector{0, 0, 0}));
  EXPECT_EQ(a.Pos_Multiplier, (Atom_Vector{0, 0, 0}));
  EXPECT_EQ(a.Occ_Code + a.Biso_Code, 0);
  EXPECT_EQ(a.Aniso_Code, (std::array<int32_t, 6>{}));
  EXPECT_EQ(a.Aniso_Multiplier, (std::array<float, 6>{}));
  // Clearing codes does not empty the vector; the entry added above remains in use.
  EXPECT_EQ(Refinable_Count, 1);
}

// ----------------------------------------------------------------------------
// Lines and option groups
// ----------------------------------------------------------------------------

TEST_F(Keywords, WorkingLines) {
  // The comment is cut off, but the blank in front of it stays.
  EXPECT_EQ(Refinement_Working_Line("   VARY xyz O1 ! the oxygen"), "VARY xyz O1 ");
  EXPECT_EQ(Refinement_Working_Line(""), "");
  EXPECT_EQ(Refinement_Working_Line("      "), "");
  EXPECT_EQ(Refinement_Working_Line("  ! VARY xyz"), "");
  // The line is cut at 132 characters without an error.
  EXPECT_EQ(Refinement_Working_Line(std::string(140, 'A')), std::string(132, 'A'));
}

TEST_F(Keywords, OptionGroupsTable) {
  struct Case {
    std::string text;
    std::vector<std::string> groups;
  };
  // The rows cover text before the first option, options out of table order, a repeated option,
  // and words that merely begin with option letters. In "occ_O1 xyz O2" and "XYZO1 occ" the first
  // word is no option and becomes a leading group.
  const std::vector<Case> cases = {
      {"O1 Fe2 0.1 0.5", {"O1 Fe2 0.1 0.5"}},
      {"xyz O1 occ Fe2", {"xyz O1 ", "occ Fe2"}},
      {"O1 O2 xyz Fe1 biso", {"O1 O2 ", "xyz Fe1 ", "biso"}},
      {"biso O1 xyz Fe1", {"biso O1 ", "xyz Fe1"}},
      {"XYZ O1 X_Fe1 xyz O3", {"XYZ O1 X_Fe1 xyz O3"}},
      {"occ_O1 xyz O2", {"occ_O1 ", "xyz O2"}},
      {"all", {"all"}},
      {"bani O1 ALL Fe2 cent ther orie", {"bani O1 ", "ALL Fe2 ", "cent ", "ther ", "orie"}},
      {"XYZO1 occ", {"XYZO1 ", "occ"}},
  };
  for (const Case& c : cases) {
    // Starts at a value the splitter cannot return, so a count that is never written would be
    // noticed.
    int32_t count = -1;
    std::vector<std::string> groups;
    Split_Option_Groups(c.text, count, groups);
    EXPECT_FALSE(Refinement_Codes_Error()) << c.text;
    ASSERT_EQ(count, static_cast<int32_t>(c.groups.size())) << c.text;
    // The vector has five places whatever the number of groups; the places after the count are
    // empty.
    ASSERT_EQ(groups.size(), 5u);
    for (std::size_t j = 0; j < c.groups.size(); ++j) EXPECT_EQ(groups[j], c.groups[j]) << c.text;
  }
}

// The leading "O1" counts as a group, so with xyz, occ, biso, bani and all the line has six, one
// more than allowed.
TEST_F(Keywords, MoreThanFiveOptionGroupsAreRefused) {
  int32_t count = -1;
  std::vector<std::string> groups;
  Split_Option_Groups("O1 xyz O2 occ O3 biso O4 bani O5 all O6", count, groups);
  EXPECT_TRUE(Refinement_Codes_Error());
  EXPECT_EQ(count, 0);
  EXPECT_EQ(Error(), "More than 5 option groups in the refinement line: O1 xyz O2 occ O3 biso O4 bani O5 all O6");
  // The next call clears the error.
  Split_Option_Groups("xyz O1", count, groups);
  EXPECT_FALSE(Refinement_Codes_Error());
  EXPECT_EQ(count, 1);
}

TEST_F(Keywords, OptionGroupNumbers) {
  // Reads a group that must be accepted; the text is put into the failure message because many
  // groups pass through here.
  auto one = [](const std::string& g) {
    auto t = Read_Option_Group(g);
    EXPECT_FALSE(Refinement_Codes_Error()) << g << ": " << Error();
    return t;
  };
  // A blank group is no error: it gives one target without a name.
  auto t = one("   ");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].Name, "");
  t = one("0.1 0.5");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].Bounds, (std::array<float, 3>{0.1f, 0.5f, 0.0f}));
  // A lone number is taken for both bounds.
  t = one("0.2");
  EXPECT_EQ(t[0].Bounds, (std::array<float, 3>{0.2f, 0.2f, 0.0f}));
  t = one("0 1 0.05 2");
  EXPECT_FLOAT_EQ(t[0].Bounds[1], 1.0f);
  EXPECT_FLOAT_EQ(t[0].Bounds[2], 0.05f);
  // The fourth number is the condition and is read as an integer.
  EXPECT_EQ(t[0].Condition, 2);
  // Numbers before the first label are ignored; a label keeps at most four numbers.
  t = one("9 O1 0.1 0.9 0.01 1 7 8 Fe2 X_O3 0.3");
  // The 9 has no name before it and is dropped. O1 takes four of its six numbers, so 7 and 8 are
  // lost, and Fe2 and X_O3 each open a new target.
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].Name, "O1");
  EXPECT_FLOAT_EQ(t[0].Bounds[0], 0.1f);
  EXPECT_FLOAT_EQ(t[0].Bounds[1], 0.9f);
  EXPECT_FLOAT_EQ(t[0].Bounds[2], 0.01f);
  EXPECT_EQ(t[0].Condition, 1);
  EXPECT_EQ(t[1].Name, "Fe2");
  // Fe2 is followed directly by another name, so its bounds stay zero and nothing is carried over
  // from O1.
  EXPECT_EQ(t[1].Bounds, (std::array<float, 3>{}));
  EXPECT_EQ(t[2].Name, "X_O3");
  // The 0.3 counts as the first number of X_O3, since counting starts again at each name.
  EXPECT_EQ(t[2].Bounds, (std::array<float, 3>{0.3f, 0.3f, 0.0f}));
}

TEST_F(Keywords, OptionGroupRefusals) {
  // Five numbers without a name are refused, whereas after a name the surplus would be ignored.
  EXPECT_TRUE(Read_Option_Group("1 2 3 4 5").empty());
  EXPECT_TRUE(Refinement_Codes_Error());
  EXPECT_EQ(Error(), "Only numbers in 1 2 3 4 5");
  std::string many;
  // Thirty-one words are one above the limit, the smallest group that must fail.
  for (int i = 0; i < 31; ++i) many += "A" + std::to_string(i) + " ";
  EXPECT_TRUE(Read_Option_Group(many).empty());
  EXPECT_TRUE(Refinement_Codes_Error());
  // Only the first 40 characters are compared, the fixed part of the message before the group
  // text.
  EXPECT_EQ(Error().substr(0, 40), "More than 30 words in the option group: ");
  // Thirty words are fine.
  std::string thirty;
  for (int i = 0; i < 30; ++i) thirty += "A" + std::to_string(i) + " ";
  EXPECT_EQ(Read_Option_Group(thirty).size(), 30u);
  EXPECT_FALSE(Refinement_Codes_Error());
}

// ----------------------------------------------------------------------------
// Restraints
// ----------------------------------------------------------------------------

Atom_Site_List_Type Restraint_Atoms() {
  // The labels stand at positions 1 to 5, the numbers expected in the restraints' Atoms. The
  // coordinates are all zero because the tests set calculated values by hand where they need them.
  return Make_List({Make_Atom("C1", {0, 0, 0}), Make_Atom("O2", {0, 0, 0}), Make_Atom("C3", {0, 0, 0}),
                    Make_Atom("O4", {0, 0, 0}), Make_Atom("N5", {0, 0, 0})});
}

// The lists are sized from the number of words on each line before any label is looked up, so a
// list can have more places than restraints are read.
TEST_F(Keywords, CountingPassSizesTheLists) {
  Allocate_Module_Restraints(Lines({"DFIX 1.54 0.01 C1 O2 C3 O4", "  dfix 1.2 C1 O2", "DFIX", "AFIX 109.5 C1 O2 C3",
                                    "TFIX 180 0.5 C1 O2 C3 O4 ! comment words", "VARY xyz C1"}));
  // The division drops remainders: the six words of the first line give 5 / 2 = 2 places, enough
  // for its two pairs although one word is a sigma.
  EXPECT_EQ(Distance_Restraints.size(), 3u);  // (6-1)/2 + (3-1)/2 + 0
  EXPECT_EQ(Angle_Restraints.size(), 1u);
  EXPECT_EQ(Torsion_Restraints.size(), 2u);  // eight words: comment words counted
  // Sizing only makes room; the numbers in use stay at zero until a reader stores something.
  EXPECT_EQ(N_Distance_Restraints + N_Angle_Restraints + N_Torsion_Restraints, 0);

  // The torsion counts start at 9, so the expected 0 shows that entries are overwritten also for a
  // file without such lines.
  std::vector<int32_t> d(2), a(2), t(2, 9);
  Allocate_Restraint_Lists({Lines({"DFIX 1 C1 O2", "DFIX 1 C1 O2"}), Lines({"TFIX 1 C1 O2 C3 O4"})}, d, a, t);
  // There is one number per file: both distances come from the first file and the torsion from the
  // second, while the lists are sized for the sum.
  EXPECT_EQ(d, (std::vector<int32_t>{2, 0}));
  EXPECT_EQ(a, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(t, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(Distance_Restraints.size(), 2u);
  EXPECT_TRUE(Angle_Restraints.empty());
  EXPECT_EQ(Torsion_Restraints.size(), 1u);
}

TEST_F(Keywords, ReadersStoreTargetsSigmasAtomsAndCodes) {
  const Atom_Site_List_Type atoms = Restraint_Atoms();
  // The lines are counted first to make room. The three DFIX lines need 1 + 1 + 2 = 4 places, as
  // many as the readers then fill.
  Allocate_Module_Restraints(Lines({"DFIX 1.54 C1 O2", "DFIX 1.54 0.00001 C1 O2", "DFIX 1.4 0.03 c1 O2_3.655 C3 O4",
                                    "AFIX 109.5 C1 O2 C3", "TFIX 180 0.001 C1 O2_2 C3 O4_12.456"}));
  Read_DFIX_Line("1.54 C1 O2", atoms);
  Read_DFIX_Line("1.54 0.00001 C1 O2", atoms);
  Read_DFIX_Line("1.4 0.03 c1 O2_3.655 C3 O4", atoms);
  Read_AFIX_Line("109.5 C1 O2 C3", atoms);
  Read_TFIX_Line("180 0.001 C1 O2_2 C3 O4_12.456", atoms);
  EXPECT_FALSE(Refinement_Codes_Error()) << Error();
  ASSERT_EQ(N_Distance_Restraints, 4);
  // No sigma is given on the first line, so the default of 0.02 is stored.
  EXPECT_EQ(Distance_Restraints[0].Sigma, 0.02f);
  // The given 0.00001 is raised to 0.0001, which keeps the later division by sigma within bounds.
  EXPECT_EQ(Distance_Restraints[1].Sigma, 0.0001f);
  EXPECT_EQ(Distance_Restraints[2].Dobs, 1.4f);
  // The label "c1" is found as C1, so case does not matter, and the symmetry code is split off
  // "O2_3.655" before the lookup.
  EXPECT_EQ(Distance_Restraints[2].Atoms, (std::array<int32_t, 2>{1, 2}));
  EXPECT_EQ(Distance_Restraints[2].Sym_Code, "_3.655  ");
  // The third line holds two pairs and becomes two restraints, which share the target 1.4 and the
  // sigma 0.03.
  EXPECT_EQ(Distance_Restraints[3].Atoms, (std::array<int32_t, 2>{3, 4}));
  EXPECT_EQ(Distance_Restraints[3].Sigma, 0.03f);
  // An atom without a symmetry code gets eight blanks, not an empty string.
  EXPECT_EQ(Distance_Restraints[3].Sym_Code, std::string(8, ' '));
  ASSERT_EQ(N_Angle_Restraints, 1);
  EXPECT_EQ(Angle_Restraints[0].Sigma, 0.2f);
  EXPECT_EQ(Angle_Restraints[0].Atoms, (std::array<int32_t, 3>{1, 2, 3}));
  ASSERT_EQ(N_Torsion_Restraints, 1);
  // The sigma of 0.001 on the line is raised to 0.02 for torsions, a higher floor than for
  // distances.
  EXPECT_EQ(Torsion_Restraints[0].Sigma, 0.02f);
  // The first atom has no symmetry code, so index 0 belongs to the second atom and index 2 to the
  // fourth.
  EXPECT_EQ(Torsion_Restraints[0].Sym_Codes[0], "_2      ");
  EXPECT_EQ(Torsion_Restraints[0].Sym_Codes[2], "_12.456 ");
  EXPECT_EQ(Torsion_Restraints[0].Atoms, (std::array<int32_t, 4>{1, 2, 3, 4}));
}

TEST_F(Keywords, RefusedLinesStoreNothing) {
  const Atom_Site_List_Type atoms = Restraint_Atoms();
  // Six places are made first, so that each refusal below comes from the text of the line and not
  // from a full list.
  Allocate_Module_Restraints(Lines({"DFIX 1.54 0.01 C1 O2 C3 O4 N5 C1 O2 C3 O4 N5 C1 O2"}));
  ASSERT_EQ(Distance_Restraints.size(), 6u);
  struct Case {
    std::string text, message;
  };
  // The messages are compared letter by letter, including their leading blanks and the missing
  // blank after "in" in the DFIX text.
  const std::vector<Case> cases = {
      {"C1 O2", "Error in DFIX line: C1 O2"},
      {"1.54", "Illegal DFIX command  1.54"},
      {"1.54 0.02", "Illegal DFIX command  1.54 0.02"},
      {"1.54 O2_2 C1", " The first atom in DFIX command must belong to the asymmetric unit: 1.54 O2_2 C1"},
      {"1.54 0.02 C1 O2 C3", "  Some atom names in1.54 0.02 C1 O2 C3 not found in the asymmetric unit"},
      {"1.54 C1 Xx9", "  Some atom names in1.54 C1 Xx9 not found in the asymmetric unit"},
  };
  for (const Case& c : cases) {
    // Clears the error of the case before, which would otherwise make the next check pass by
    // itself.
    Clear_Refinement_Codes_Error();
    Read_DFIX_Line(c.text, atoms);
    EXPECT_TRUE(Refinement_Codes_Error()) << c.text;
    EXPECT_EQ(Error(), c.message);
    // Holds also for "1.54 0.02 C1 O2 C3", whose first pair is valid: a line is stored as a whole
    // or not at all.
    EXPECT_EQ(N_Distance_Restraints, 0) << c.text;
  }
  Clear_Refinement_Codes_Error();
  Read_AFIX_Line("109 C1 O2 Zz", atoms);  // no AFIX line counted: ignored silently
  EXPECT_FALSE(Refinement_Codes_Error());
  Allocate_Module_Restraints(Lines({"AFIX 1 C1 O2 C3"}));
  // The same text as before is now refused, because an AFIX line has been counted and the reader
  // goes on to look up the labels.
  Read_AFIX_Line("109 C1 O2 Zz", atoms);
  EXPECT_EQ(Error(), "  Some atom names in 109 C1 O2 Zz not found in the asymmetric unit");
  Clear_Refinement_Codes_Error();
  // With an empty atom list no label can be found, so even a well-formed line is an error.
  Read_AFIX_Line("109 C1 O2 C3", Atom_Site_List_Type{});
  EXPECT_TRUE(Refinement_Codes_Error());
}

TEST_F(Keywords, ReadersNeverStoreBeyondTheCapacity) {
  const Atom_Site_List_Type atoms = Restraint_Atoms();
  Allocate_Module_Restraints(Lines({"DFIX 1.5 C1 O2"}));
  ASSERT_EQ(Distance_Restraints.size(), 1u);
  Read_DFIX_Line("1.5 C1 O2", atoms);
  EXPECT_FALSE(Refinement_Codes_Error());
  // The list has one place and it is taken, so this valid line must be refused.
  Read_DFIX_Line("1.6 C3 O4", atoms);
  EXPECT_TRUE(Refinement_Codes_Error());
  EXPECT_EQ(Error(), "No room left in the DFIX restraint list (capacity 1) for the line: 1.6 C3 O4");
  EXPECT_EQ(N_Distance_Restraints, 1);
  // The restraint stored first must not be overwritten by the refused one.
  EXPECT_EQ(Distance_Restraints[0].Dobs, 1.5f);
  // More words than the reader takes are refused, not read past its word array.
  std::string text = "1.5";
  // One number and ten pairs make 21 words, one above the limit of 20.
  for (int i = 0; i < 10; ++i) text += " C1 O2";
  Clear_Refinement_Codes_Error();
  // These words give (21 - 1) / 2 = 10 places, so the refusal is due to the number of words and
  // not to lack of room.
  Allocate_Module_Restraints(Lines({"DFIX " + text}));
  Read_DFIX_Line(text, atoms);
  EXPECT_TRUE(Refinement_Codes_Error());
  EXPECT_EQ(Error().substr(0, 30), "More than 20 words in DFIX lin");
  EXPECT_EQ(N_Distance_Restraints, 0);
}

TEST_F(Keywords, ListingIsEmptyWithoutRestraints) {
  // Without restraints nothing is written at all, not even a heading.
  EXPECT_TRUE(Capture([&](int32_t u) { Write_Distance_Restraints(Restraint_Atoms(), u); }).empty());
}

TEST_F(Keywords, RestraintListing) {
  Atom_Site_List_Type atoms = Restraint_Atoms();
  // At fifteen characters the label is longer than its column, so the listing shows it cut to
  // "N5LONGLABELXYZ" and without its symmetry code.
  atoms.Atoms[4].Label = "N5LONGLABELXYZW";
  Allocate_Module_Restraints(Lines({"DFIX 1.54 0.01 C1 O2 C3 O4", "AFIX 109.5 C1 O2 C3", "TFIX 180 C1 O2 C3 N5"}));
  Read_DFIX_Line("1.54 0.01 C1 O2_3.655 C3 O4", atoms);
  Read_AFIX_Line("109.5 C1 O2 C3_2", atoms);
  // The label is given in lower case and with a symmetry code, and must still be matched to the
  // long label set above.
  Read_TFIX_Line("180 C1 O2 C3 n5longlabelxyzw_2.555", atoms);
  ASSERT_FALSE(Refinement_Codes_Error()) << Error();
  // Calculated values are set by hand. Here (1.54 - 1.5) / 0.01 gives the 4.00000 of the first
  // row.
  Distance_Restraints[0].Dcalc = 1.5f;
  // With five decimals this value needs 13 characters in a column of 12, so asterisks are expected
  // for it, for its ratio and for the sum.
  Distance_Restraints[1].Dcalc = 2000000.0f;
  // (109.5 - 110) / 0.2 is -2.5, and its square is the expected cost of 6.25. The torsion keeps a
  // calculated value of 0, so 180 / 0.5 = 360 and the cost is 129600.
  Angle_Restraints[0].Ang_Calc = 110.0f;
  const std::vector<std::string> expected = {
      "",
      " ============================================================",
      "   Distance Restraints: Atoms, Dobs, Dcalc, Sigma, delt/Sigma",
      " ============================================================",
      "",
      " Rest#    Atom1         Atom2              Dobs        Dcalc       Sigma   (Do-Dc)/Sigma",
      "     1    C1            O2_3.655           1.54000     1.50000     0.01000     4.00000",
      "     2    C3            O4                 1.54000************     0.01000************",
      "",
      "   Distance Restraints Cost = Sum{[(dobs-dcalc)/Sigma]^2} = ************",
      "",
      " =============================================================",
      "   Angle Restraints: Atoms, Angobs, Angcalc, Sigma, delt/Sigma",
      " =============================================================",
      "",
      " Rest#    Atom1         Atom2          Atom3            Ang_obs    Ang_calc      Sigma   (Ao-Ac)/Sigma",
      "     1    C1            O2            C3_2             109.50000   110.00000     0.20000    -2.50000",
      "",
      "   Angle Restraints Cost = Sum{[(Ang_obs-Ang_calc)/Sigma]^2} =      6.25000",
      "",
      " =====================================================================",
      "   Torsion Angle Restraints: Atoms, Angobs, Angcalc, Sigma, delt/Sigma",
      " =====================================================================",
      "",
      " Rest#    Atom1         Atom2          Atom3          Atom4            Ang_obs    Ang_calc      Sigma   "
      "(Ao-Ac)/Sigma",
      "     1    C1            O2            C3            N5LONGLABELXYZ   180.00000     0.00000     0.50000   360.00000",
      "",
      "   Torsion Angle Restraints Cost = Sum{[(Ang_obs-Ang_calc)/Sigma]^2} = 129600.00000",
  };
  EXPECT_EQ(Capture([&](int32_t u) { Write_Distance_Restraints(atoms, u); }), expected);
}


TEST_F(Keywords, RestraintRelationListing) {
  const Atom_Site_List_Type atoms = Restraint_Atoms();
  // The group supplies the operators that the symmetry codes refer to; the listing writes them out
  // with the translation included.
  const Space_Group_Type group = atoms_test::Make_Group("P 21/c");
  EXPECT_TRUE(Capture([&](int32_t u) { Write_Restraint_Relations(atoms, group, u); }).empty());
  Allocate_Module_Restraints(Lines({"DFIX 1.5 C1 O2 C3 O4", "AFIX 1 C1 O2 C3", "TFIX 1 C1 O2 C3 O4"}));
  // The distance is too wide for its column and appears as asterisks. In "_2.655" the 2 picks the
  // operator and each digit less 5 is a translation, so 655 adds 1 along x and gives
  // -x+1,y+1/2,-z+1/2.
  Read_DFIX_Line("1234.5 C1 O2_2.655 C3 O4", atoms);
  // Operator 3 with 545 moves by -1 along y, which is listed as -x,-y-1,-z.
  Read_AFIX_Line("109.5 0.5 C1 O2_3.545 C3", atoms);
  // "O2_4" has no translation part and is listed as the plain operator. For "O4_2.556" the shift
  // of 1 along z adds to the 1/2 of the operator and gives -z+3/2.
  Read_TFIX_Line("-60 C1 O2_4 C3 O4_2.556", atoms);
  ASSERT_FALSE(Refinement_Codes_Error()) << Error();
  const std::vector<std::string> expected = {
      " ",
      " => Distance Restraints relations:     2",
      " ",
      "   N.Rest  Distance    Sigma    Atom1     Atom2: Symmetry_Op",
      " " + std::string(63, '='),
      "      1   ********     0.020     C1       O2: -x+1,y+1/2,-z+1/2",
      "      2   ********     0.020     C3       O4:",
      " ",
      " => Angle Restraints relations:     1",
      " ",
      "   N.Rest   Atom1        Atom2: Symmetry_Op      Atom3: Symmetry_Op              Angle   Sigma",
      " " + std::string(94, '='),
      "      1     C1       O2: -x,-y-1,-z              C3:                          109.5000    0.5000",
      " ",
      " => Torsion Angle Restraints relations:     1",
      " ",
      "   N.Rest   Atom1        Atom2: Symmetry_Op      Atom3: Symmetry_Op      Atom4: Symmetry_Op              Angle   "
      "Sigma",
      " " + std::string(118, '='),
      "      1     C1           O2: x,-y+1/2,z+1/2      C3:                     O4: -x,y+1/2,-z+3/2          -60.0000  "
      "0.5000",
  };
  // The expected lines fix the order of the sections as distances, angles, torsions, whatever the
  // order in which the readers ran.
  EXPECT_EQ(Capture([&](int32_t u) { Write_Restraint_Relations(atoms, group, u); }), expected);
}

}  // namespace
}  // namespace orvl
