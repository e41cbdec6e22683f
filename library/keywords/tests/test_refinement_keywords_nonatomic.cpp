// test_refinement_keywords_nonatomic.cpp
// GVARY and GFIX lines of named non-atomic parameters, the cell tied by crystal system.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/atoms/tests/atoms_test_support.hpp"
#include "library/keywords/refinement_keywords.hpp"
#include "library/keywords/tests/keywords_test_support.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

using keywords_test::Lines;
using keywords_test::Names;
NonAtomic_Parameter_List_Type Parameters() {
  NonAtomic_Parameter_List_Type list;
  const std::vector<std::pair<std::string, float>> p = {
      {"Scalef_01", 1.5f}, {"bkg_1", 10}, {"bkg_2", 20}, {"Extinct", 0.1f}, {"Cell-a_01", 5.1f},
      {"Cell-b_01", 5.2f}, {"Cell-c_01", 7.3f}, {"C-alpha_01", 91}, {"C-beta_01", 92}, {"C-gamma_01", 93},
      {"BCExt1", 0.2f},    {"Up", 0.01f}, {"Vp", -0.02f}, {"Wp", 0.03f}};
  for (const auto& [name, value] : p) list.Params.push_back({value, 0, 0, 0, name});
  list.N_Params = static_cast<int32_t>(list.Params.size());
  return list;
}

class NonAtomic : public ::testing::Test {
 protected:
  NonAtomic_Parameter_List_Type list = Parameters();
  void Read(const std::vector<std::string>& text, std::optional<std::string_view> system = std::nullopt,
            int32_t capacity = 20) {
    Refinable_Count = 0;
    Allocate_Refinable_Vector(capacity);
    Clear_Refinement_Codes(list);
    const File_Lines_Type lines = Lines(text);
    Read_Refinement_Codes_NonAtomic(lines, 1, lines.Line_Count, list, system);
  }
  NonAtomic_Parameter_Type& P(int32_t k) { return list.Params[Slot(k)]; }
};

TEST_F(NonAtomic, NamesWithBoundsStepsAndConditions) {
  Read({"  gvary Scalef 0.1 10 0.01 1 ! the scale", "GVARY Up 0.5", "gvar Vp"});
  ASSERT_FALSE(Refinement_Codes_Error()) << Trim_Text(Refinement_Codes_Error_Text());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Scalef_01", "Up"}));
  EXPECT_FLOAT_EQ(Refinable_Bounds[0][0], 0.1f);
  EXPECT_FLOAT_EQ(Refinable_Bounds[0][1], 10.0f);
  EXPECT_FLOAT_EQ(Refinable_Bounds[0][2], 0.01f);
  EXPECT_EQ(Refinable_Conditions[0], 1);
  EXPECT_EQ(Refinable_Owners[0], 1);
  EXPECT_EQ(Refinable_Values[0], 1.5f);
  EXPECT_FLOAT_EQ(Refinable_Bounds[1][0], 0.5f);
  EXPECT_FLOAT_EQ(Refinable_Bounds[1][1], 0.5f);
  EXPECT_EQ(P(12).Code, 2);
  EXPECT_EQ(P(13).Code, 0);
}

TEST_F(NonAtomic, KeyWordsSelectFamilies) {
  Read({"GVARY bkg", "GVARY extinct", "GVARY uvw"});
  EXPECT_EQ(Names(), (std::vector<std::string>{"bkg_1", "bkg_2", "Extinct", "Up", "Vp", "Wp"}));
  Read({"GVARY all", "GFIX bkg", "GFIX extinct"});
  EXPECT_EQ(Refinable_Count, 14 - 1 - 2);
  EXPECT_EQ(P(2).Code, 0);
  EXPECT_EQ(P(3).Code, 2);   // only the first bkg is fixed; codes above drop by one
  EXPECT_EQ(P(11).Code, 0);  // GFIX extinct takes BCExt1 too
  Read({"GVARY all", "GFIX all"});
  EXPECT_EQ(Refinable_Count, 0);
  for (const auto& p : list.Params) EXPECT_EQ(p.Code, 0);
}

TEST_F(NonAtomic, CellTiesByCrystalSystem) {
  Read({"GVARY cell"}, "Cubic");
  ASSERT_FALSE(Refinement_Codes_Error()) << Trim_Text(Refinement_Codes_Error_Text());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Cell-a_01"}));
  EXPECT_EQ(Refinable_Owners[0], 5);
  for (int32_t k : {5, 6, 7}) {
    EXPECT_EQ(P(k).Code, 1);
    EXPECT_EQ(P(k).Value, 5.1f);
  }
  for (int32_t k : {8, 9, 10}) {
    EXPECT_EQ(P(k).Code, 0);
    EXPECT_EQ(P(k).Value, 90.0f);
  }
  list = Parameters();
  Read({"GVARY cell"}, "Monoclinic b");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Cell-a_01", "Cell-b_01", "Cell-c_01", "C-beta_01"}));
  EXPECT_EQ(P(8).Value, 90.0f);
  EXPECT_EQ(P(9).Value, 92.0f);
  EXPECT_EQ(P(10).Value, 90.0f);
  list = Parameters();
  Read({"GVARY cell"}, "Hexagonal");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Cell-a_01", "Cell-c_01"}));
  EXPECT_EQ(P(6).Code, 1);
  EXPECT_EQ(P(7).Code, 2);
  EXPECT_EQ(P(10).Value, 120.0f);
  list = Parameters();
  Read({"GVARY cell"});  // without a crystal system: every cell parameter
  EXPECT_EQ(Refinable_Count, 3);  // names holding "cell": Cell-a, Cell-b, Cell-c
}

// R groups on rhombohedral axes: a = b = c and alpha = beta = gamma (one length, one
// angle), never the hexagonal gamma of 120 degrees.
TEST_F(NonAtomic, TrigonalCellOnRhombohedralAxes) {
  auto cell = [&](std::array<float, 6> v) {
    list = Parameters();
    for (int32_t k = 0; k < 6; ++k) P(5 + k).Value = v[Slot(k + 1)];
  };
  struct Case {
    std::array<float, 6> cell;
    std::string_view system;
  };
  for (const Case& c : {Case{{5.4f, 5.4f, 5.4f, 55.2f, 55.2f, 55.2f}, "Trigonal"},
                        Case{{5.4f, 5.5f, 5.3f, 55.2f, 55.0f, 55.4f}, "Trigonal R"}}) {
    cell(c.cell);
    Read({"GVARY cell"}, c.system);
    ASSERT_FALSE(Refinement_Codes_Error()) << Trim_Text(Refinement_Codes_Error_Text());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Cell-a_01", "C-alpha_01"})) << c.system;
    for (int32_t k : {5, 6, 7}) {
      EXPECT_EQ(P(k).Code, 1);
      EXPECT_EQ(P(k).Multiplier, 1.0f);
      EXPECT_EQ(P(k).Value, 5.4f);
    }
    for (int32_t k : {8, 9, 10}) {
      EXPECT_EQ(P(k).Code, 2);
      EXPECT_EQ(P(k).Value, 55.2f);
    }
  }
  cell({4.9f, 4.9f, 5.4f, 90, 90, 120});  // hexagonal axes keep the hexagonal rule
  Read({"GVARY cell"}, "Trigonal");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Cell-a_01", "Cell-c_01"}));
  EXPECT_EQ(P(10).Value, 120.0f);
  EXPECT_EQ(P(8).Code, 0);
}

TEST_F(NonAtomic, Failures) {
  Read({"GVARY Nothing", "GVARY Up"});
  EXPECT_TRUE(Refinement_Codes_Error());
  EXPECT_EQ(Trim_Text(Refinement_Codes_Error_Text()), " NonAtomic label not found for Nothing");
  EXPECT_EQ(Refinable_Count, 0);
  Read({"GVARY all 1 2 3 4 5"});  // a key word is one only alone in its group
  EXPECT_EQ(Trim_Text(Refinement_Codes_Error_Text()), " NonAtomic label not found for all 1 2 3 4 5");
  Read({"GVARY 1 2 3 4 5"});
  EXPECT_EQ(Trim_Text(Refinement_Codes_Error_Text()), "Maximum of 4 numbers in 1 2 3 4 5");
  Read({"GVARY all"}, std::nullopt, 3);
  EXPECT_TRUE(Refinement_Codes_Error());
  EXPECT_EQ(Trim_Text(Refinement_Codes_Error_Text()),
            "No room left in the refinable vector (capacity 3) for the parameter Extinct");
  EXPECT_EQ(Refinable_Count, 3);
  Read({"GVARY cell"}, "Cubic", 0);
  EXPECT_TRUE(Refinement_Codes_Error());
  EXPECT_EQ(P(5).Code, 0);
  EXPECT_EQ(P(8).Value, 91.0f);
}

TEST_F(NonAtomic, GroupsAtCodeNames) {
  int32_t count = 0;
  std::vector<std::string> groups;
  // A name counts where ten characters of it and its blanks stand, or at the end.
  Split_NonAtomic_Groups("Scalef 0.1 10 Up        Wp 0.5 Vp", count, groups);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(groups[0], "Scalef 0.1 10 ");
  EXPECT_EQ(groups[1], "Up        Wp 0.5 ");
  EXPECT_EQ(groups[2], "Vp");
  Split_NonAtomic_Groups("Scalef 1 2", count, groups);
  EXPECT_EQ(count, 1);
}


// The cell ties of GVARY cell against the independent components of the metric that cctbx
// derives for one group of every crystal system and setting (pinned by
// tools/cell_constraints). The crystal-system text is the group's own, with the unique
// axis after it for a monoclinic group.
TEST_F(NonAtomic, CellTiesHaveTheFreedomOfCctbx) {
  std::ifstream f(std::string(ORVL_SOURCE_DIR) + "/refinement/codes/tests/data/cell_constraints_reference.txt");
  std::string line;
  int checked = 0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t q = line.find('"', 1);
    const std::string symbol = line.substr(1, q - 1);
    std::istringstream in(line.substr(q + 1));
    int independent = 0;
    in >> independent;
    const Space_Group_Type g = atoms_test::Make_Group(symbol);
    std::string system = Trim_Text(g.Crystal_System);
    if (system == "Monoclinic") {
      // "P 1 2/m 1": the unique axis is the one whose symbol is not 1.
      std::istringstream words(symbol);
      std::vector<std::string> w;
      for (std::string x; words >> x;) w.push_back(x);
      system += w.size() == 4 ? (w[1] != "1" ? " a" : w[2] != "1" ? " b" : " c") : " b";
    }
    if (symbol.find(":R") != std::string::npos) continue;  // rhombohedral axes: no rule of the table
    list = Parameters();
    Read({"GVARY cell"}, system);
    ASSERT_FALSE(Refinement_Codes_Error()) << symbol;
    EXPECT_EQ(Refinable_Count, independent) << symbol << " as " << system;
    ++checked;
  }
  EXPECT_EQ(checked, 32);
}

}  // namespace
}  // namespace orvl
