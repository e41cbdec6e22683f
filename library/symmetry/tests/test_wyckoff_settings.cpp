// The special Wyckoff positions of a tabulated setting, whatever text names the group: its
// number, its Hall symbol, or a spelling of its Hermann-Mauguin symbol other than the key of
// the Wyckoff table (full symbols such as "P 1 21/c 1", the older cubic "P m 3 m").
#include <gtest/gtest.h>

#include <string>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/fixed_text.hpp"

namespace {

using namespace orvl;

void Expect_Same_Positions(const Space_Group_Type& a, const Space_Group_Type& b) {
  ASSERT_EQ(a.Wyckoff.Num_Orbits, b.Wyckoff.Num_Orbits);
  for (int32_t k = 1; k <= a.Wyckoff.Num_Orbits; ++k) {
    const Wyck_Pos_Type& p = a.Wyckoff.Orbits[Slot(k)];
    const Wyck_Pos_Type& q = b.Wyckoff.Orbits[Slot(k)];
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
    ASSERT_FALSE(Symmetry_Error);
    Set_SpaceGroup(c.key, reference);
    EXPECT_EQ(g.Wyckoff.Num_Orbits, c.orbits);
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
    EXPECT_GE(by_hall.Wyckoff.Num_Orbits, by_symbol.Wyckoff.Num_Orbits);
    if (by_symbol.Wyckoff.Num_Orbits > 0 && by_hall.Hall_Symbol == by_symbol.Hall_Symbol) {
      ++with_positions;
      EXPECT_EQ(by_hall.Wyckoff.Num_Orbits, by_symbol.Wyckoff.Num_Orbits);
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
      ASSERT_FALSE(Symmetry_Error) << symbol << ": " << Symmetry_Error_Text;
      EXPECT_EQ(Trim_Text(Symmetry_Error_Text), "") << symbol << " time " << time;
      derived += time == 0 && g.Wyckoff.Num_Orbits > 1;
    }
  }
  EXPECT_GT(derived, 250);
}

}  // namespace
