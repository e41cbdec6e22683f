// The special Wyckoff positions of a tabulated setting, whatever text names the group: its
// number, its Hall symbol, or a spelling of its Hermann-Mauguin symbol other than the key of
// the Wyckoff table (full symbols such as "P 1 21/c 1", the older cubic "P m 3 m").
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/fixed_text.hpp"

namespace {

using namespace orvl;

void Expect_Same_Positions(const Space_Group_Type& a, const Space_Group_Type& b) {
  ASSERT_EQ(a.Wyckoff.Read().Num_Orbits, b.Wyckoff.Read().Num_Orbits);
  for (int32_t k = 1; k <= a.Wyckoff.Read().Num_Orbits; ++k) {
    const Wyck_Pos_Type& p = a.Wyckoff.Read().Orbits[Slot(k)];
    const Wyck_Pos_Type& q = b.Wyckoff.Read().Orbits[Slot(k)];
    EXPECT_EQ(p.Multiplicity, q.Multiplicity) << k;
    EXPECT_EQ(p.Num_Points, q.Num_Points) << k;
    EXPECT_EQ(p.Points[0], q.Points[0]) << k;
  }
}

TEST(Wyckoff_Settings, GroupsNamedOtherwiseThanTheTableKeyHaveTheirPositions) {
  struct Case {
    const char* text;
    const char* key;  // the spelling of the Wyckoff table
    int32_t orbits;
  };
  for (const Case& c : {Case{"14", "P 21/c", 4}, Case{"-P 2ybc", "P 21/c", 4}, Case{"P 1 21/c 1", "P 21/c", 4},
                        Case{"221", "P m -3 m", 13}, Case{"-P 4 2 3", "P m -3 m", 13}, Case{"P m 3 m", "P m -3 m", 13},
                        Case{"3", "P 2", 4}, Case{"15", "C 2/c", 5}}) {
    SCOPED_TRACE(c.text);
    Space_Group_Type g, reference;
    Set_SpaceGroup(c.text, g);
    ASSERT_FALSE(Symmetry_Error());
    Set_SpaceGroup(c.key, reference);
    EXPECT_EQ(g.Wyckoff.Read().Num_Orbits, c.orbits);
    Expect_Same_Positions(g, reference);
  }
}

TEST(Wyckoff_Settings, EveryTabulatedSettingHasThePositionsOfItsSymbolByItsHallSymbol) {
  Set_Spgr_Info_Table();
  int32_t with_positions = 0;
  for (int32_t row = 1; row <= Spgr_Info_Count; ++row) {
    const Spgr_Setting_Type setting = Spgr_Info_Row(row);
    SCOPED_TRACE(setting.HM_Symbol + " / " + setting.Hall_Symbol);
    Space_Group_Type by_symbol, by_hall;
    Set_SpaceGroup(Trim_Text(setting.HM_Symbol), by_symbol);
    Set_SpaceGroup(Trim_Text(setting.Hall_Symbol), by_hall);
    // The positions by the Hall symbol are never fewer than by the symbol.
    EXPECT_GE(by_hall.Wyckoff.Read().Num_Orbits, by_symbol.Wyckoff.Read().Num_Orbits);
    if (by_symbol.Wyckoff.Read().Num_Orbits > 0 && by_hall.Hall_Symbol == by_symbol.Hall_Symbol) {
      ++with_positions;
      EXPECT_EQ(by_hall.Wyckoff.Read().Num_Orbits, by_symbol.Wyckoff.Read().Num_Orbits);
    }
  }
  EXPECT_GT(with_positions, 250);
}

}  // namespace

namespace {

// A build that derives the positions ends in the error state of one that finds them already
// derived: the singular positions ("x,1/4,z") read on the way leave no text behind.
TEST(Wyckoff_Settings, DerivingThePositionsLeavesNoErrorText) {
  Set_Spgr_Info_Table();
  int32_t derived = 0;
  for (int32_t row = 1; row <= Spgr_Info_Count; ++row) {
    const std::string symbol = Trim_Text(Spgr_Info_Row(row).HM_Symbol);
    for (int time = 0; time < 2; ++time) {
      Space_Group_Type g;
      Set_SpaceGroup(symbol, g);
      ASSERT_FALSE(Symmetry_Error()) << symbol << ": " << Symmetry_Error_Text();
      EXPECT_EQ(Trim_Text(Symmetry_Error_Text()), "") << symbol << " time " << time;
      derived += time == 0 && g.Wyckoff.Read().Num_Orbits > 1;
    }
  }
  EXPECT_GT(derived, 250);
}

}  // namespace

namespace {

// The point texts of an orbit behave as 48 strings of their own: a copy is a copy, not a
// share; a record whose texts were never written equals one whose texts were written
// empty; and a record built, copied and emptied again holds what a new one holds.
TEST(Wyckoff_Point_Texts, CopyCompareAndEmptyAsFortyEightStrings) {
  Wyckoff_Point_Texts never;
  EXPECT_EQ(never.size(), 48u);
  EXPECT_EQ(never[47], "");
  EXPECT_EQ(std::distance(std::as_const(never).begin(), std::as_const(never).end()), 48);

  Wyckoff_Point_Texts written;
  written[3] = "x,1/4,z";
  written[47] = "a text longer than any short string kept in place";
  EXPECT_FALSE(written == never);
  Wyckoff_Point_Texts copy = written;
  EXPECT_TRUE(copy == written);
  copy[3] = "-x,3/4,-z";
  EXPECT_EQ(written[3], "x,1/4,z");
  copy = never;
  EXPECT_TRUE(copy == never);
  EXPECT_EQ(copy[3], "");

  Wyckoff_Point_Texts blank;
  blank[10] = "";
  EXPECT_TRUE(blank == never);
  written.fill(std::string());
  EXPECT_TRUE(written == never);
  written.fill("0,0,0");
  EXPECT_EQ(written[0], "0,0,0");
  EXPECT_EQ(written[47], "0,0,0");

  Space_Group_Type built;
  Set_SpaceGroup("P m -3 m", built);
  ASSERT_FALSE(Symmetry_Error());
  Space_Group_Type moved = built;
  EXPECT_TRUE(moved == built);
  const Space_Group_Type taken = std::move(moved);
  EXPECT_TRUE(taken == built);
  EXPECT_EQ(taken.Wyckoff.Read().Orbits[0].Points[0], built.Wyckoff.Read().Orbits[0].Points[0]);
  EXPECT_FALSE(taken.Wyckoff.Read().Orbits[0].Points[0].empty());
  built = Space_Group_Type{};
  EXPECT_TRUE(built == Space_Group_Type{});
}

// Copies share their texts until one is written to: a write through any copy, or through
// a reference handed out before a copy was made, changes that copy alone; the groups that
// take the Wyckoff positions derived once for their operators share them too.
TEST(Wyckoff_Point_Texts, SharedCopiesAreWrittenApart) {
  Wyckoff_Point_Texts first;
  first[0] = "x,y,z";
  Wyckoff_Point_Texts second = first;
  Wyckoff_Point_Texts third = second;
  third[0] = "-x,-y,-z";
  EXPECT_EQ(std::as_const(first)[0], "x,y,z");
  EXPECT_EQ(std::as_const(second)[0], "x,y,z");
  EXPECT_EQ(std::as_const(third)[0], "-x,-y,-z");

  std::string& handed = second[1];
  const Wyckoff_Point_Texts later = second;
  handed = "x,1/4,z";
  EXPECT_EQ(later[1], "");
  EXPECT_EQ(std::as_const(second)[1], "x,1/4,z");
  // Assigned over, written texts stay where they were handed out.
  std::string& kept = second[2];
  second = third;
  kept = "1/2,y,0";
  EXPECT_EQ(std::as_const(second)[2], "1/2,y,0");
  EXPECT_EQ(std::as_const(second)[0], "-x,-y,-z");
  EXPECT_EQ(std::as_const(third)[2], "");

  Space_Group_Type once, again, after;
  Set_SpaceGroup("F d -3 m", once);
  Set_SpaceGroup("F d -3 m", again);
  ASSERT_FALSE(Symmetry_Error());
  ASSERT_GT(again.Wyckoff.Read().Num_Orbits, 1);
  const std::string point = std::as_const(again).Wyckoff.Read().Orbits[1].Points[0];
  again.Wyckoff.Write().Orbits[1].Points[0] = "changed";
  Space_Group_Type copy = once;
  copy.Wyckoff.Write().Orbits[1].Points[0] = "changed too";
  Set_SpaceGroup("F d -3 m", after);
  EXPECT_EQ(std::as_const(after).Wyckoff.Read().Orbits[1].Points[0], point);
  EXPECT_EQ(std::as_const(once).Wyckoff.Read().Orbits[1].Points[0], point);
  EXPECT_TRUE(after == once);
}

// The positions of a group are derived when first read: with the tolerance of its build,
// leaving the error state and tolerance of the reader as they were, once for all the
// copies, whichever threads read them; positions written belong to their record alone.
TEST(Group_Wyckoff, DerivedWhenReadAsTheBuildWouldHave) {
  Space_Group_Type built;
  Set_SpaceGroup("F d -3 m", built);
  ASSERT_FALSE(Symmetry_Error());
  const Space_Group_Type copy = built;  // before any read
  Set_Symmetry_Error("an error of the reader");
  Maths_Tolerance_sp = 0.002f;
  std::vector<Wyckoff_Type> read(4);
  std::vector<std::thread> readers;
  for (std::size_t k = 0; k < read.size(); ++k)
    readers.emplace_back([&, k] { read[k] = (k % 2 ? copy : built).Wyckoff.Read(); });
  for (std::thread& t : readers) t.join();
  const Wyckoff_Type& here = copy.Wyckoff.Read();
  EXPECT_TRUE(Symmetry_Error());
  EXPECT_EQ(Symmetry_Error_Text(), "an error of the reader");
  EXPECT_EQ(Maths_Tolerance_sp, 0.002f);
  EXPECT_EQ(&here, &built.Wyckoff.Read());  // one derivation for the copies
  Maths_Tolerance_sp = Default_Maths_Tolerance_sp;
  Clear_Symmetry_Error();
  // The positions of another build, read at once at the tolerance of both builds.
  Space_Group_Type again;
  Set_SpaceGroup("F d -3 m", again);
  const Wyckoff_Type expected = again.Wyckoff.Read();
  ASSERT_EQ(expected.Num_Orbits, 8);
  ASSERT_GT(expected.Orbits[0].Num_Points, 1);
  for (const Wyckoff_Type& w : read) EXPECT_EQ(w, expected);
  EXPECT_EQ(here, expected);

  Space_Group_Type written = copy;
  written.Wyckoff.Write().Orbits[0].Points[0] = "changed";
  const Space_Group_Type after = written;
  written.Wyckoff.Write().Orbits[0].Points[1] = "changed too";
  EXPECT_EQ(copy.Wyckoff.Read(), expected);
  EXPECT_EQ(after.Wyckoff.Read().Orbits[0].Points[0], "changed");
  EXPECT_EQ(after.Wyckoff.Read().Orbits[0].Points[1], expected.Orbits[0].Points[1]);
  EXPECT_FALSE(after == copy);
  // A group without a tabulated record has none to derive.
  Space_Group_Type none;
  EXPECT_EQ(none.Wyckoff.Read().Num_Orbits, 0);
}

}  // namespace
