// Tests of the profile-parameters dialog: values and codes read back after a save, the
// messages of undefined cells, and the layout by data type and profile function.
#include "programs/pelquin/tests/section_test.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

using namespace section_test;

TEST_F(Section_Dialogs, ProfileScaleWidthAndShapeRoundTrip) {
  Example("pbso4_xray", "pbso4");
  ASSERT_TRUE(Edit({"button 1030", "button 1271", "cell 1266 1 1 0.0009", "cell 1381 5 1 0.0123", "cell 1381 6 1 off",
                    "cell 1380 1 1 0.55", "button 1", "button 1"}))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  const auto saved = Saved();
  const ks::Model_Type& s = saved->Model;
  EXPECT_FLOAT_EQ(s.PHASE_PARAMS(1, PS::Scale, 1).Value, 0.0009f);
  EXPECT_FLOAT_EQ(s.PHASE_PARAMS(1, PS::W, 1).Value, 0.0123f);
  EXPECT_FALSE(Refined(s.PHASE_PARAMS(1, PS::W, 1)));
  EXPECT_FLOAT_EQ(s.PHASE_PARAMS(1, PS::Shape1, 1).Value, 0.55f);
  EXPECT_TRUE(Refined(s.PHASE_PARAMS(1, PS::Shape1, 1)));
  ks::Model_Type& o = original_->Model;
  o.PHASE_PARAMS(1, PS::Scale, 1).Value = 0.0009f;
  o.PHASE_PARAMS(1, PS::W, 1) = s.PHASE_PARAMS(1, PS::W, 1);
  o.PHASE_PARAMS(1, PS::Shape1, 1).Value = 0.55f;
  EXPECT_EQ(First_Value_Difference(*original_, *saved), "");
}

TEST_F(Section_Dialogs, ProfileUndefinedScaleKeepsTheDialogOpen) {
  Example("pbso4_xray", "pbso4");
  ASSERT_TRUE(Edit({"button 1030", "button 1271", "cell 1266 1 1 none", "button 1", "answer ok", "button 2",
                    "button 1"}))
      << failure_;
  EXPECT_TRUE(Recorded("Undefine Scale or Overall Displacement parameters")) << Record_Text();
  EXPECT_FLOAT_EQ(Saved()->Model.PHASE_PARAMS(1, PS::Scale, 1).Value, original_->Model.PHASE_PARAMS(1, PS::Scale, 1).Value);
}

struct Layout_Case {
  ks::X_Unit unit;
  ks::Peak_Shape shape;
  const char* fwhm_1;   // title of the first FWHM value
  std::int32_t fwhm_columns;
  const char* shape_1;  // title of the first shape value
  const char* shape_3;  // title of the second shape value (the template's or a spare one's when none)
  const char* asym_4;   // title of the fourth asymmetry value
  bool decay_grid;      // grid 1384 enabled
  bool axial_grid;      // grid 1383 enabled
};

class Profile_Layouts : public Editor_Test, public ::testing::WithParamInterface<Layout_Case> {};

TEST_P(Profile_Layouts, TitlesAndGridsFollowDataTypeAndProfile) {
  const Layout_Case& c = GetParam();
  Copy_Example("pbso4_xray");
  Start_Kit({"pelquin"}, {});
  e_->State.Code = "pbso4";
  Open_Pcr_File(*e_);
  e_->Run->Model.Pattern_Data_Set(1).Items.Uni = c.unit;
  e_->Run->Model.Phase_Pattern_Data(1, 1).Items.Npr = c.shape;
  // The code of a Gaussian phase also stands for "the pattern's function".
  e_->Run->Model.Pattern_Data_Set(1).Items.Npr = c.shape;
  EXPECT_THROW(Dialog_RefPhaPatProfile(*e_, 1, 1), kit::Kit_Failure);
  kit::Select_Dialog(Page_Fwhm);
  EXPECT_EQ(kit::Column_Label(1381, 1), c.fwhm_1);
  EXPECT_EQ(kit::Grid_Columns(1381), c.fwhm_columns);
  EXPECT_EQ(kit::Column_Label(1380, 1), c.shape_1);
  EXPECT_EQ(kit::Column_Label(1380, 3), c.shape_3);
  kit::Select_Dialog(Page_Asymmetry);
  EXPECT_EQ(kit::Column_Label(1382, 7), c.asym_4);
  EXPECT_EQ(kit::Get_Field_State(1384) == kit::Field_State::Enabled, c.decay_grid);
  EXPECT_EQ(kit::Get_Field_State(1383) == kit::Field_State::Enabled, c.axial_grid);
  EXPECT_EQ(kit::Dialog_Title(Dialog_Profile), "Profile Parameters: Phase    1 Pattern  1");
}

using ks::Peak_Shape;
using ks::X_Unit;
INSTANTIATE_TEST_SUITE_P(
    Cases, Profile_Layouts,
    ::testing::Values(Layout_Case{X_Unit::Two_Theta, Peak_Shape::Pseudo_Voigt, "U", 8, "Eta_0", "X", "Asym4", false, false},
                      Layout_Case{X_Unit::Two_Theta, Peak_Shape::Split_Pseudo_Voigt, "Ul", 18, "Eta_0l", "X_l", "Asym4", false, false},
                      Layout_Case{X_Unit::Two_Theta, Peak_Shape::Gaussian, "U", 8, " ", " ", "Asym4", false, false},
                      Layout_Case{X_Unit::Two_Theta, Peak_Shape::TCH_Pseudo_Voigt, "U", 8, "X", "Y", "Asym4", false, true},
                      Layout_Case{X_Unit::Two_Theta, Peak_Shape::Tripled_Pseudo_Voigt, "U", 8, "Eta_0", "X", "Asym4", false, false},
                      Layout_Case{X_Unit::Two_Theta, Peak_Shape::Pearson_VII, "U", 8, "m_0", "X", "Asym4", false, false},
                      Layout_Case{X_Unit::Two_Theta, Peak_Shape::Numerical, "U", 8, "Shp1", "Shp2", "Asym4", false, false},
                      Layout_Case{X_Unit::Two_Theta, Peak_Shape::Pseudo_Voigt_Axial, "U", 8, "Eta_0", "X", "Asym4", false, true},
                      // A shape without values of its own in the grid, and a code no row names: the
                      // template titles stay.
                      Layout_Case{X_Unit::Two_Theta, Peak_Shape::Back_To_Back_Moderator, "U", 8, "Shape", "Shape #1", "Asym4", false, false},
                      Layout_Case{X_Unit::Two_Theta, ks::Shape_Of(20), "U", 8, "Shape", "Shape #1", "Asym4", false, false},
                      Layout_Case{X_Unit::Time_Of_Flight, Peak_Shape::Back_To_Back, "Sig_2", 18, "Extinc", "Abs1", "Beta1", false, false},
                      Layout_Case{X_Unit::Time_Of_Flight, Peak_Shape::Back_To_Back_Crossover, "Sig_2", 18, "Extinc", "Abs1", "Beta1", true, false},
                      Layout_Case{X_Unit::Time_Of_Flight, Peak_Shape::Back_To_Back_Moderator, "Sig_2", 18, "Extinc", "Abs1", "kappa", false, false},
                      // The absorption values show for the tripled pseudo-Voigt and the codes from 8 on.
                      Layout_Case{X_Unit::Time_Of_Flight, Peak_Shape::Tripled_Pseudo_Voigt, "Sig_2", 18, "Extinc", "Abs1", "Beta1", false, false},
                      Layout_Case{X_Unit::Time_Of_Flight, Peak_Shape::Pseudo_Voigt, "Sig_2", 18, "Extinc", " ", "Beta1", false, false},
                      Layout_Case{X_Unit::Time_Of_Flight, ks::Shape_Of(20), "Sig_2", 18, "Extinc", "Abs1", "Beta1", false, false},
                      // Energy-dispersive patterns take the constant-wavelength layout throughout.
                      Layout_Case{X_Unit::Energy, Peak_Shape::Pseudo_Voigt, "U", 8, "Eta_0", "X", "Asym4", false, false},
                      Layout_Case{X_Unit::Energy, Peak_Shape::Back_To_Back, "U", 8, "Shp1", "Shp2", "Asym4", false, false}));

}  // namespace

namespace {

using namespace section_test;

// A phase that names no function of its own (a new model's) shows the pattern's function,
// which the refinement uses: its shape values and refine boxes are there to tick.
TEST_F(Section_Dialogs, PhaseWithoutAFunctionShowsThePatterns) {
  Copy_Example("pbso4_xray");
  Start_Kit({"pelquin"}, {});
  e_->State.Code = "pbso4";
  Open_Pcr_File(*e_);
  e_->Run->Model.Phase_Pattern_Data(1, 1).Items.Npr = ks::Npr_None;
  ASSERT_EQ(e_->Run->Model.Pattern_Data_Set(1).Items.Npr, ks::Peak_Shape::Pseudo_Voigt);
  EXPECT_THROW(Dialog_RefPhaPatProfile(*e_, 1, 1), kit::Kit_Failure);
  kit::Select_Dialog(Page_Fwhm);
  EXPECT_EQ(kit::Column_Label(1380, 1), "Eta_0");
  EXPECT_EQ(kit::Get_Cell_State(1380, 2, 1), kit::Field_State::Enabled);
}

}  // namespace
