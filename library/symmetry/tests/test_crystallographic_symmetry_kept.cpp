// Tests of the groups the module keeps for the readers of files (Set_SpaceGroup_Kept): a kept
// group, and the module state it is handed out with, are those a new build gives, from
// whatever state it is asked for, because no build reads that state (every tabulated setting
// and every group of operators built from a state no build leaves is the same group, leaving
// the same state); a kept group is handed out without a build, whatever the state; the build
// returns its fault; and a group built from operators read is the group of their texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/fixed_text.hpp"

using namespace orvl;

namespace {

/// The module state a build may read or leave: the error record whole, the current
/// lattice with its vectors up to its count (no routine reads the others).
struct Build_States {
  Error_Record_Type symmetry;
  std::string letter;
  int32_t index = 0, num_lattice = 0;
  std::vector<Real_Vector_3> vectors;
  bool hexagonal = false;
  static Build_States Now() {
    const auto n = static_cast<std::ptrdiff_t>(std::clamp(Current_Num_Lattice, 0, Max_Centring_Vectors));
    return {Symmetry_Error_Record, Current_Lattice_Letter, Current_Lattice_Index, Current_Num_Lattice,
            std::vector<Real_Vector_3>(Current_Centring_Vectors.begin(), Current_Centring_Vectors.begin() + n),
            Current_Hexagonal};
  }
  void Put() const {
    Symmetry_Error_Record = symmetry;
    Current_Lattice_Letter = letter;
    Current_Lattice_Index = index;
    Current_Num_Lattice = num_lattice;
    std::copy(vectors.begin(), vectors.end(), Current_Centring_Vectors.begin());
    Current_Hexagonal = hexagonal;
  }
  bool operator==(const Build_States&) const = default;
};

/// The states after a fresh build and after the kept one, both from `before`, compared; the
/// text under a cleared flag is what an earlier build happened to leave (the derivation of
/// Wyckoff positions, done once per process, leaves one).
void Expect_Same_States(Build_States now, Build_States expected, const std::string& what) {
  if (!now.symmetry.Flag && !expected.symmetry.Flag) now.symmetry.Text = expected.symmetry.Text = "";
  EXPECT_TRUE(now == expected) << what << ": hexagonal " << now.hexagonal << expected.hexagonal << " lattice "
                               << now.letter << expected.letter << " [" << now.symmetry.Text << "|"
                               << expected.symmetry.Text << "]";
}

struct Request {
  std::string symbol;
  std::vector<std::string> texts;  // operator texts; none: a symbol alone
  std::string mode;
  bool as_operators = false;       // the texts read first, the group built from the operators
};

std::vector<Sym_Op_Type> Operators_Of(const std::vector<std::string>& texts) {
  std::vector<Sym_Op_Type> ops;
  for (const std::string& t : texts) ops.push_back(Read_Operator_Text(t).Op);
  return ops;
}

/// The request built anew (`kept` false) or through the kept groups; the fault returned.
Error_Record_Type Build(const Request& r, bool kept, Space_Group_Type& g) {
  std::optional<std::string_view> mode;
  if (!r.mode.empty()) mode = r.mode;
  if (r.as_operators) {
    const std::vector<Sym_Op_Type> ops = Operators_Of(r.texts);
    if (kept) return Set_SpaceGroup_Kept(r.symbol, g, ops, r.mode);
    Set_SpaceGroup(r.symbol, g, ops, r.mode);
    return Symmetry_Error_Record;
  }
  if (kept) {
    std::optional<std::span<const std::string>> texts;
    if (!r.texts.empty()) texts = std::span<const std::string>(r.texts);
    return Set_SpaceGroup_Kept(r.symbol, g, texts, mode);
  }
  if (!r.texts.empty())
    Set_SpaceGroup(r.symbol, g, std::span<const std::string>(r.texts), static_cast<int32_t>(r.texts.size()), mode);
  else
    Set_SpaceGroup(r.symbol, g, std::nullopt, std::nullopt, mode);
  return Symmetry_Error_Record;
}

TEST(KeptGroups, AreTheGroupsAndStatesOfANewBuild) {
  Forget_Kept_SpaceGroups();
  const std::vector<Request> requests = {
      {"F m -3 m", {}, ""},
      {"P 63/m m c", {}, ""},
      {"R -3 m:R", {}, "HMS"},
      {"P 21/x", {}, ""},  // no group: the error is handed out too
      {"I 41/a m d:1", {}, "HMS"},
      {"", {"x,y,z", "-x,y+1/2,-z+1/2"}, "GEN"},
      {"", {"x,y,z", "-x,y+1/2,-z+1/2"}, "GEN", true},
      {"", {"x,y,z", "x+1/2,y+1/2,z", "-x,-y,z"}, "GEN"},
      {"", {"x,y,z", "x+1/2,y+1/2,z", "-x,-y,z"}, "GEN", true},
      {"", {"x,y,z", "x+1/3,y+1/2,z", "-y,x-y,z"}, "GEN", true},  // no group from these
      {"", {"x,y,z", "-x,-y,-z", "x+1/2,y+1/2,z+1/2"}, "FIX", true},
      {"", {"x,y,z", "x+1/3,y"}, "GEN"},
      {"227", {}, ""},
  };
  // Rounds in changing orders and from changing states: each request is built first, then
  // handed out.
  const float tolerance = Maths_Tolerance_sp;
  for (int round = 0; round < 4; ++round) {
    if (round == 3) Maths_Tolerance_sp = 0.002f;  // another tolerance: built anew
    for (std::size_t n = 0; n < requests.size(); ++n) {
      const Request& r = requests[(n * (round + 1) + round) % requests.size()];
      const std::string what = r.symbol + (r.texts.empty() ? "" : r.texts.back()) + (r.as_operators ? " (read)" : "") +
                               " round " + std::to_string(round);
      const Build_States before = Build_States::Now();
      Space_Group_Type fresh, kept;
      Build(r, false, fresh);
      const Build_States after_fresh = Build_States::Now();
      before.Put();
      const Error_Record_Type fault = Build(r, true, kept);
      EXPECT_TRUE(kept == fresh) << what;
      Expect_Same_States(Build_States::Now(), after_fresh, what);
      // The fault returned is the error state the build left.
      EXPECT_EQ(fault, Symmetry_Error_Record) << what;
      EXPECT_EQ(fault.Flag, after_fresh.symmetry.Flag) << what;
    }
  }
  Maths_Tolerance_sp = tolerance;
  Clear_Symmetry_Error();
}

// A group asked for again, from the very states its first build began from or from others,
// is handed out with every state that build left.
TEST(KeptGroups, AskedAgainFromTheSameStatesAreTheNewBuild) {
  Forget_Kept_SpaceGroups();
  const std::vector<std::string> symbols = {"F m -3 m", "R -3 m:R", "P 63/m m c", "P 21/x", "I 41/a m d:1"};
  const std::vector<std::string> starts = {"P 1", "C 2/c", "R -3 m:H", "F d d d", "P 21/x"};
  for (const std::string& symbol : symbols) {
    // The same start three times (first build, the same states again, once more), then
    // the others.
    for (const std::string& start :
         {starts[0], starts[0], starts[0], starts[1], starts[2], starts[3], starts[4], starts[0]}) {
      Space_Group_Type setup;
      Set_SpaceGroup(start, setup);
      const Build_States before = Build_States::Now();
      Space_Group_Type fresh, kept;
      Set_SpaceGroup(symbol, fresh);
      const Build_States expected = Build_States::Now();
      before.Put();
      Set_SpaceGroup_Kept(symbol, kept);
      EXPECT_TRUE(kept == fresh) << symbol << " from " << start;
      Expect_Same_States(Build_States::Now(), expected, symbol + " from " + start);
    }
  }
  Clear_Symmetry_Error();
}

// Every tabulated setting, by its Hermann-Mauguin and its Hall symbol, asked for from the
// states that other settings' builds leave (a lattice of other vectors, the other axes, an
// error): handed out as a new build leaves it, each time.
TEST(KeptGroups, EveryTabulatedSettingIsTheNewBuildFromAnyState) {
  Forget_Kept_SpaceGroups();
  if (Spgr_Info_Table.empty()) Set_Spgr_Info_Table();
  const std::vector<std::string> starts = {"F d -3 m:2", "P 63/m m c", "P 21/x", "R -3 c:R"};
  int32_t checked = 0;
  for (int32_t row = 1; row <= Spgr_Info_Count; ++row) {
    const std::string hm = Trim_Text(Spgr_Info_Row(row).HM_Symbol);
    const std::string hall = Trim_Text(Spgr_Info_Row(row).Hall_Symbol);
    for (int time = 0; time < 3; ++time) {
      for (const auto& [symbol, mode] : {std::pair<std::string, std::string>{hm, "HMS"}, {hall, "HAL"}}) {
        Space_Group_Type setup;
        Set_SpaceGroup(starts[static_cast<std::size_t>(row + time) % starts.size()], setup);
        const Build_States before = Build_States::Now();
        Space_Group_Type fresh, kept;
        Set_SpaceGroup(symbol, fresh, std::nullopt, std::nullopt, mode);
        const Build_States expected = Build_States::Now();
        before.Put();
        const Error_Record_Type fault = Set_SpaceGroup_Kept(symbol, kept, std::nullopt, mode);
        ASSERT_TRUE(kept == fresh) << symbol << " time " << time;
        Expect_Same_States(Build_States::Now(), expected, symbol + " time " + std::to_string(time));
        EXPECT_FALSE(fault.Flag) << symbol << fault.Text;
        ++checked;
      }
    }
  }
  EXPECT_EQ(checked, 6 * Spgr_Info_Count);
  Clear_Symmetry_Error();
}

// A kept group handed out into a record that holds another group (more orbits, longer
// texts, texts past its counts) leaves nothing of that group behind.
TEST(KeptGroups, HandedOutIntoAFilledRecordAreTheNewBuild) {
  Forget_Kept_SpaceGroups();
  Space_Group_Type full;
  Set_SpaceGroup("F m -3 m", full);
  ASSERT_GT(full.Wyckoff.Read().Num_Orbits, 5);
  full.Wyckoff.Write().Orbits[25].Points[47] = "a text past every count, longer than a short string";
  full.Wyckoff.Write().Orbits[0].Representative = "x,x,x";
  full.Wyckoff.Write().Orbits[1].Points[40] = "1/2,1/2,1/2";
  const std::vector<std::string> symbols = {"P 1", "P 21/c", "R -3 m:R", "P 63/m m c", "I a -3 d", "F m -3 m", "P 21/x"};
  for (const std::string& symbol : symbols) {
    Space_Group_Type fresh;
    Set_SpaceGroup(symbol, fresh);
    // First built, then handed out, twice.
    for (int time = 0; time < 3; ++time) {
      Space_Group_Type filled = full;
      Set_SpaceGroup_Kept(symbol, filled);
      EXPECT_TRUE(filled == fresh) << symbol << " time " << time;
    }
    // Into a record that already holds the group.
    Space_Group_Type same = fresh;
    Set_SpaceGroup_Kept(symbol, same);
    Set_SpaceGroup_Kept(symbol, same);
    EXPECT_TRUE(same == fresh) << symbol;
  }
  Clear_Symmetry_Error();
}

// A group built from operators read is the group of their texts, in either mode, for the
// operators of tabulated settings given whole or as the reduced set; a rotation without a
// determinant, or a generator of none of +-1, is refused as its text is.
TEST(KeptGroups, OperatorsReadBuildTheGroupOfTheirTexts) {
  if (Spgr_Info_Table.empty()) Set_Spgr_Info_Table();
  int32_t compared = 0;
  for (int32_t row = 1; row <= Spgr_Info_Count; row += 5) {
    Space_Group_Type g;
    Set_SpaceGroup(Trim_Text(Spgr_Info_Row(row).Hall_Symbol), g, std::nullopt, std::nullopt, "HAL");
    ASSERT_FALSE(Symmetry_Error()) << row;
    std::vector<std::string> texts;
    for (const std::string& t : g.Op_Texts) texts.push_back(Trim_Text(t));
    for (const char* mode : {"GEN", "FIX"}) {
      for (const std::size_t n : {static_cast<std::size_t>(g.Num_Ops), texts.size()}) {
        const std::vector<std::string> listed(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(n));
        Space_Group_Type by_texts, by_ops;
        Set_SpaceGroup("", by_texts, std::span<const std::string>(listed), static_cast<int32_t>(n), mode);
        const Error_Record_Type from_texts = Symmetry_Error_Record;
        Set_SpaceGroup("", by_ops, Operators_Of(listed), mode);
        EXPECT_EQ(Symmetry_Error_Record, from_texts) << row << " " << mode << " " << n;
        EXPECT_TRUE(by_ops == by_texts) << row << " " << mode << " " << n;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 400);
  for (const auto& [texts, mode] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"x,y,z", "x,x,z"}, "FIX"}, {{"x,y,z", "2x,y,z"}, "GEN"}, {{"x,y,z", "x,x,z"}, "GEN"}}) {
    Space_Group_Type by_texts, by_ops;
    Set_SpaceGroup("", by_texts, std::span<const std::string>(texts), static_cast<int32_t>(texts.size()), mode);
    ASSERT_TRUE(Symmetry_Error()) << texts.back();
    const std::string message = Symmetry_Error_Text();
    Set_SpaceGroup("", by_ops, Operators_Of(texts), mode);
    EXPECT_TRUE(Symmetry_Error()) << texts.back();
    EXPECT_EQ(Symmetry_Error_Text(), message) << texts.back();
  }
  Clear_Symmetry_Error();
}

/// A state no build leaves, unlike the default one in every part (its centring vectors past
/// the zero one all odd), the error raised or not and the axes hexagonal or not as asked.
void Put_State_No_Build_Leaves(bool error, bool hexagonal) {
  Symmetry_Error_Record.Flag = error;
  Symmetry_Error_Record.Text = "~";
  Current_Lattice_Letter = "~";
  Current_Lattice_Index = -99;
  Current_Num_Lattice = 2;
  Current_Centring_Vectors.fill({0.3125f, 0.3125f, 0.3125f});
  Current_Centring_Vectors[0] = {0.0f, 0.0f, 0.0f};
  Current_Hexagonal = hexagonal;
}

/// The default state of the module, as a thread starts with it.
void Put_Default_State() {
  Clear_Symmetry_Error();
  Current_Lattice_Letter.clear();
  Current_Lattice_Index = 0;
  Current_Num_Lattice = 0;
  Current_Centring_Vectors.fill({0.0f, 0.0f, 0.0f});
  Current_Hexagonal = false;
}

// The kept groups are handed out from whatever state they are asked for because no build reads
// the module state: every tabulated setting (by its symbol, in the modes HMS and HAL, and by
// its number) and the groups of the operators of every group (their texts and the operators
// read, in the modes GEN and FIX) built from the default state and from states no build leaves
// are the same group, leaving the same state.
TEST(KeptGroups, NoBuildReadsTheModuleState) {
  if (Spgr_Info_Table.empty()) Set_Spgr_Info_Table();
  std::vector<std::pair<std::string, std::function<void(Space_Group_Type&)>>> builds;
  for (int32_t row = 1; row <= Spgr_Info_Count; ++row) {
    const std::string hm = Trim_Text(Spgr_Info_Row(row).HM_Symbol);
    const std::string hall = Trim_Text(Spgr_Info_Row(row).Hall_Symbol);
    builds.emplace_back(hm, [hm](Space_Group_Type& g) { Set_SpaceGroup(hm, g); });
    builds.emplace_back(hm + " HMS", [hm](Space_Group_Type& g) { Set_SpaceGroup(hm, g, std::nullopt, std::nullopt, "HMS"); });
    builds.emplace_back(hall + " HAL",
                        [hall](Space_Group_Type& g) { Set_SpaceGroup(hall, g, std::nullopt, std::nullopt, "HAL"); });
  }
  for (int32_t number = 1; number <= 230; ++number) {
    const std::string n = std::to_string(number);
    builds.emplace_back(n, [n](Space_Group_Type& g) { Set_SpaceGroup(n, g); });
    Space_Group_Type g;
    Set_SpaceGroup(n, g);
    const auto count = static_cast<std::ptrdiff_t>(std::min<std::size_t>(static_cast<std::size_t>(g.Multiplicity), g.Op_Texts.size()));
    const std::vector<std::string> texts(g.Op_Texts.begin(), g.Op_Texts.begin() + count);
    for (const std::string mode : {"GEN", "FIX"}) {
      builds.emplace_back(n + " texts " + mode, [texts, mode](Space_Group_Type& x) {
        Set_SpaceGroup("", x, std::span<const std::string>(texts), static_cast<int32_t>(texts.size()), mode);
      });
      builds.emplace_back(n + " operators " + mode,
                          [texts, mode](Space_Group_Type& x) { Set_SpaceGroup("", x, Operators_Of(texts), mode); });
    }
  }
  int32_t compared = 0;
  for (const auto& [what, build] : builds) {
    Put_Default_State();
    Space_Group_Type from_default;
    build(from_default);
    const Build_States expected = Build_States::Now();
    ASSERT_FALSE(expected.symmetry.Flag) << what << ": " << expected.symmetry.Text;
    for (const bool error : {false, true})
      for (const bool hexagonal : {false, true}) {
        Put_State_No_Build_Leaves(error, hexagonal);
        Space_Group_Type from_other;
        build(from_other);
        ASSERT_TRUE(from_other == from_default) << what << " error " << error << " hexagonal " << hexagonal;
        Expect_Same_States(Build_States::Now(), expected, what);
        ++compared;
      }
  }
  EXPECT_EQ(compared, 4 * (3 * Spgr_Info_Count + 5 * 230));
  Put_Default_State();
}

// Asked for again, from a state no build leaves, a kept group is handed out as its build
// left it without a build: the table of settings that every build fills when it is empty
// stays empty.
TEST(KeptGroups, AKeptGroupIsHandedOutWithoutABuildFromAnyState) {
  Forget_Kept_SpaceGroups();
  for (const std::string symbol : {"P 63/m m c", "F d -3 m:2", "R -3 c:R", "C 2/c"}) {
    Put_Default_State();
    Space_Group_Type first, again;
    ASSERT_FALSE(Set_SpaceGroup_Kept(symbol, first).Flag) << symbol;
    const Build_States left = Build_States::Now();
    for (const bool hexagonal : {false, true}) {
      Put_State_No_Build_Leaves(true, hexagonal);
      Free_Spgr_Info_Table();
      const Error_Record_Type fault = Set_SpaceGroup_Kept(symbol, again);
      EXPECT_TRUE(Spgr_Info_Table.empty()) << symbol << ": built again";
      EXPECT_FALSE(fault.Flag) << symbol;
      EXPECT_TRUE(again == first) << symbol;
      Expect_Same_States(Build_States::Now(), left, symbol);
    }
  }
  Set_Spgr_Info_Table();
  Put_Default_State();
}

}  // namespace
