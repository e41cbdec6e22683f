// Tests of the editor's lists of peak shapes: the texts the dialogs show, item by item, and
// the profile code each item stands for, in the list of a pattern, of a phase in a pattern and
// of a resolution file; and the codes the dialogs store when an item is chosen.
#include <span>

#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/option_dialogs.hpp"
#include "programs/pelquin/pattern_phase_dialogs.hpp"
#include "programs/pelquin/shape_choices.hpp"
#include "programs/pelquin/tests/section_test.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

using namespace section_test;

struct Listed_Shape {
  const char* Text;
  std::int32_t Code;
};

/// The peak-shape list of a pattern, items 1 to 14.
const Listed_Shape Pattern_List[] = {{"Cauchy (Lorentzian)", 1},
                                     {"Gaussian", 0},
                                     {"Modified 1 Lorentzian", 2},
                                     {"Modified 2 Lorentzian", 3},
                                     {"Numerical profile", 8},
                                     {"Pearson VII", 6},
                                     {"Pseudo-Voigt", 5},
                                     {"Pseudo-Voigt * Axial divergence asymmetry", 12},
                                     {"Split pseudo-Voigt", 11},
                                     {"Thompson-Cox-Hastings pseudo-Voigt * Axial divergence asymmetry", 7},
                                     {"Tripled pseudo-Voigt", 4},
                                     {"T.O.F. p-Voigt * B-t-B exponential", 9},
                                     {"T.O.F. p-Voigt * B-t-B exponential (tof vs d-sp J. Tarvik)", 10},
                                     {"T.O.F. Ikeda-Carpenter * pVoigt", 13}};

/// The profile list of a resolution file, entries 1 to 13.
const Listed_Shape Resolution_List[] = {{"Cauchy (Lorentzian)", 1},
                                        {"Gaussian", 0},
                                        {"Modified 1 Lorentzian", 2},
                                        {"Modified 2 Lorentzian", 3},
                                        {"Numerical profile", 8},
                                        {"Pearson VII", 6},
                                        {"Pseudo-Voigt", 5},
                                        {"Pseudo-Voigt * Axial divergence asymmetry", 12},
                                        {"Split pseudo-Voigt", 11},
                                        {"Thompson-Cox-Hastings pseudo-Voigt * Axial divergence asymmetry", 7},
                                        {"Tripled pseudo-Voigt", 4},
                                        {"T.O.F. pseudo-Voigt * Exponential function", 9},
                                        {"T.O.F. pseudo-Voigt * D-Spacing", 10}};

/// The item of a phase in a pattern that has no code: the last of the pattern's list.
constexpr std::int32_t Phase_Item_Without_Code = 14;

std::vector<std::string> Texts(std::span<const Listed_Shape> list) {
  std::vector<std::string> t;
  for (const Listed_Shape& s : list) t.emplace_back(s.Text);
  return t;
}

// The dialogs take items and entries of the lists as constants. This file is compiled keeping
// null-pointer checks, as the sanitizer build is, where a comparison of a row's address with
// null is no constant expression: the lists must answer by a row's position.
constexpr bool Every_Code_Has_A_Constant_Item() {
  for (std::int32_t code = -1; code <= 14; ++code) {
    const ks::Peak_Shape s = ks::Shape_Of(code);
    if (Choice_Of_Shape(s) < 0 || Phase_Choice_Of_Shape(s) < 0 || Resolution_Entry_Of_Shape(s) < 0) return false;
  }
  return true;
}
static_assert(Every_Code_Has_A_Constant_Item());
static_assert(Choice_Of_Shape(ks::Peak_Shape::Numerical) == 5);
static_assert(Phase_Choice_Of_Shape(ks::Peak_Shape::Numerical) == 5);
static_assert(Resolution_Entry_Of_Shape(ks::Peak_Shape::TCH_Pseudo_Voigt) == 10);
static_assert(Choice_Of_Shape(ks::Shape_Of(-1)) == 0 && Resolution_Entry_Of_Shape(ks::Shape_Of(14)) == 0);

TEST(Shape_Choices, PatternListHoldsEachShapeAtItsItem) {
  EXPECT_EQ(Shape_Choice_Texts(), Texts(Pattern_List));
  for (std::int32_t item = 1; item <= 14; ++item) {
    const std::int32_t code = Pattern_List[item - 1].Code;
    const ks::Peak_Shape_Row* row = Shape_At_Choice(item);
    ASSERT_NE(row, nullptr) << item;
    EXPECT_EQ(ks::Code_Number(row->Shape), code) << item;
    EXPECT_EQ(Choice_Of_Shape(ks::Shape_Of(code)), item) << item;
  }
  // No item past the list, and no item for a code no row names.
  for (std::int32_t item : {0, -1, 15}) EXPECT_EQ(Shape_At_Choice(item), nullptr) << item;
  for (std::int32_t code : {-1, 14, 40}) EXPECT_EQ(Choice_Of_Shape(ks::Shape_Of(code)), 0) << code;
}

TEST(Shape_Choices, PhaseListStoresTheCodesOfItsFirstThirteenItems) {
  for (std::int32_t item = 1; item <= 14; ++item) {
    const std::int32_t code = Pattern_List[item - 1].Code;
    const ks::Peak_Shape_Row* row = Phase_Shape_At_Choice(item);
    if (item == Phase_Item_Without_Code) {
      // Its text stands in the list, but choosing it stores nothing and its code selects nothing.
      EXPECT_EQ(row, nullptr);
      EXPECT_EQ(Phase_Choice_Of_Shape(ks::Shape_Of(code)), 0);
      continue;
    }
    ASSERT_NE(row, nullptr) << item;
    EXPECT_EQ(ks::Code_Number(row->Shape), code) << item;
    EXPECT_EQ(Phase_Choice_Of_Shape(ks::Shape_Of(code)), item) << item;
  }
  EXPECT_EQ(Phase_Shape_At_Choice(15), nullptr);
}

TEST(Shape_Choices, ResolutionListHoldsItsTextsAndProfileNumbers) {
  EXPECT_EQ(Resolution_Shape_Texts(), Texts(Resolution_List));
  for (std::int32_t entry = 1; entry <= 13; ++entry) {
    const std::int32_t profile = Resolution_List[entry - 1].Code;
    EXPECT_EQ(Irf_Profile_Of_Entry(entry), profile) << entry;
    EXPECT_EQ(Irf_Entry_Of_Profile(profile), entry) << entry;
  }
  for (std::int32_t entry : {0, 14}) EXPECT_EQ(Irf_Profile_Of_Entry(entry), 0) << entry;
  for (std::int32_t profile : {13, -1, 40}) EXPECT_EQ(Irf_Entry_Of_Profile(profile), 0) << profile;
}

class Shape_Lists_Shown : public Editor_Test {};

TEST_F(Shape_Lists_Shown, EachDialogShowsItsListAsBuilt) {
  Start_Kit({"pelquin"}, {});
  ASSERT_TRUE(kit::Load_Dialog(Dialog_Profile_Data));
  kit::Select_Dialog(Page_Range_Shape);
  EXPECT_EQ(kit::Get_Items(pattern_fields::Id_Shape), Texts(Pattern_List));
  ASSERT_TRUE(kit::Load_Dialog(Dialog_Contribution));
  for (std::int32_t page : Contribution_Pages) {
    kit::Select_Dialog(page);
    EXPECT_EQ(kit::Get_Items(phases_fields::Id_Shape), Texts(Pattern_List)) << page;
  }
  ASSERT_TRUE(kit::Load_Dialog(Dialog_Irf_Template));
  kit::Select_Dialog(Page_Irf_Cw);
  EXPECT_EQ(kit::Get_Items(irf_fields::Id_Profile_List), Texts(Resolution_List));
}

TEST_F(Section_Dialogs, EachShapeItemStoresItsCodeForThePatternAndThePhase) {
  Example("corundum_silicon_neutron", "al2o3_si");
  const ks::Peak_Shape phase_before = original_->Model.Phase_Pattern_Data(1, 1).Items.Npr;
  for (std::int32_t item = 1; item <= 14; ++item) {
    const std::string option = " " + std::to_string(item);
    ASSERT_FALSE(Run({"pelquin", "al2o3_si.pcr"},
                     {"button 1004", "button 1022", "tab 1441 3", "option 1107" + option, "button 1", "button 1"}))
        << item;
    EXPECT_FALSE(Recorded("Error Message")) << item << Record_Text();
    EXPECT_EQ(ks::Code_Number(e_->Run->Model.Pattern_Data_Set(1).Items.Npr), Pattern_List[item - 1].Code) << item;
    kit::Close_Kit();
    ASSERT_FALSE(Run({"pelquin", "al2o3_si.pcr"},
                     {"button 1005", "button 1283", "option 1307" + option, "button 1", "button 1"}))
        << item;
    EXPECT_FALSE(Recorded("Error Message")) << item << Record_Text();
    const ks::Peak_Shape phase = e_->Run->Model.Phase_Pattern_Data(1, 1).Items.Npr;
    if (item == Phase_Item_Without_Code)
      EXPECT_EQ(ks::Code_Number(phase), ks::Code_Number(phase_before));
    else
      EXPECT_EQ(ks::Code_Number(phase), Pattern_List[item - 1].Code) << item;
    kit::Close_Kit();
  }
}

}  // namespace
