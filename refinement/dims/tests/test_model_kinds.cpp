// The groups of profile-function codes and phase job codes that the reader, the writer,
// the set-up and the profile decide by: which codes each group holds, codes outside the
// known ones and negative codes included.
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/model_items.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace ks {
namespace {

bool In(std::int32_t code, std::initializer_list<std::int32_t> set) {
  return std::find(set.begin(), set.end(), code) != set.end();
}

// The codes as the control file stores them and the listings print them: each converts to
// its enumerator, and every code, known or not, converts back to the value stored.
TEST(Model_Kinds, EveryStoredProfileCodeConvertsToItsShapeAndKeepsItsValue) {
  using S = Peak_Shape;
  const std::vector<std::pair<std::int32_t, Peak_Shape>> known{
      {0, S::Gaussian},
      {1, S::Lorentzian},
      {2, S::Modified_Lorentzian},
      {3, S::Intermediate_Lorentzian},
      {4, S::Tripled_Pseudo_Voigt},
      {5, S::Pseudo_Voigt},
      {6, S::Pearson_VII},
      {7, S::TCH_Pseudo_Voigt},
      {8, S::Numerical},
      {9, S::Back_To_Back},
      {10, S::Back_To_Back_Crossover},
      {11, S::Split_Pseudo_Voigt},
      {12, S::Pseudo_Voigt_Axial},
      {13, S::Back_To_Back_Moderator},
  };
  for (const auto& [code, shape] : known) EXPECT_EQ(Shape_Of(code), shape) << "Npr " << code;
  for (std::int32_t npr = -30; npr <= 30; ++npr) {
    EXPECT_EQ(static_cast<std::int32_t>(Shape_Of(npr)), npr);
    const bool named = std::any_of(known.begin(), known.end(), [&](const auto& k) { return k.first == npr; });
    EXPECT_EQ(named, Is_Known_Shape(Shape_Of(npr))) << "Npr " << npr;
  }
}

TEST(Model_Kinds, EveryStoredJobCodeConvertsToItsKindAndKeepsItsValue) {
  using K = Phase_Kind;
  const std::vector<std::pair<std::int32_t, Phase_Kind>> known{
      {0, K::Crystal},
      {1, K::Magnetic},
      {-1, K::Magnetic_Spherical},
      {2, K::Profile_Matching_Fixed},
      {-2, K::Profile_Matching_Fixed_F2},
      {3, K::Profile_Matching_Variable},
      {-3, K::Profile_Matching_Variable_F2},
      {4, K::Rigid_Body},
      {-4, K::Rigid_Body_Negative},
      {5, K::Conical},
      {-5, K::Conical_Negative},
      {6, K::Symmetry_Modes},
      {-6, K::Magnetic_Symmetry_Modes},
      {7, K::Modulated},
      {-7, K::Modulated_Spherical},
      {10, K::Crystal_Magnetic},
      {-10, K::Crystal_Magnetic_Spherical},
      {15, K::Modulated_Crystal_Magnetic},
      {-15, K::Modulated_Crystal_Magnetic_Spherical},
  };
  for (const auto& [code, kind] : known) {
    EXPECT_EQ(Kind_Of(code), kind) << "Jbt " << code;
    EXPECT_EQ(Model_Of(Kind_Of(code)), Kind_Of(code < 0 ? -code : code)) << "Jbt " << code;
  }
  // Codes between the known ones (8, 9, 11 to 14, beyond 15) match no enumerator and keep
  // their value through the conversion and through Model_Of's magnitude.
  for (std::int32_t jbt = -30; jbt <= 30; ++jbt) {
    EXPECT_EQ(static_cast<std::int32_t>(Kind_Of(jbt)), jbt);
    EXPECT_EQ(static_cast<std::int32_t>(Model_Of(Kind_Of(jbt))), jbt < 0 ? -jbt : jbt);
  }
}

struct Shape_Group {
  std::string name;
  std::function<bool(Peak_Shape)> test;
  std::function<bool(std::int32_t)> holds;  ///< the codes of the group, as the control file gives them
};

TEST(Model_Kinds, ProfileCodeGroupsHoldTheirCodesAndNoOthers) {
  const std::vector<Shape_Group> groups{
      {"known", Is_Known_Shape, [](std::int32_t n) { return n >= 0 && n <= 13; }},
      {"axial divergence", Has_Axial_Divergence, [](std::int32_t n) { return In(n, {7, 12}); }},
      {"back to back", Is_Back_To_Back, [](std::int32_t n) { return In(n, {9, 10, 13}); }},
      {"time of flight", Has_Time_Of_Flight_Form, [](std::int32_t n) { return In(n, {7, 9, 10, 13}); }},
      // The file-layout rules that the reader and the writer share: they must hold for codes
      // the profile refuses as well, or a control file would not read back as written.
      {"no shape parameter", Without_Shape_Parameter, [](std::int32_t n) { return n < 4; }},
      {"strain mixing line", Has_Strain_Mixing_Line, [](std::int32_t n) { return n >= 7; }},
      {"shape line", Has_Shape_Line, [](std::int32_t n) { return n == 4 || n >= 8; }},
  };
  for (const Shape_Group& g : groups)
    for (std::int32_t npr = -3; npr <= 20; ++npr)
      EXPECT_EQ(g.test(Shape_Of(npr)), g.holds(npr)) << g.name << ", Npr " << npr;
}

TEST(Model_Kinds, ThePhaseMissingItsOwnProfileFunctionTakesThePattern) {
  EXPECT_EQ(Phase_Npr(Npr_None, Shape_Of(5)), Shape_Of(5));
  EXPECT_EQ(Phase_Npr(Shape_Of(11), Shape_Of(5)), Shape_Of(11));
  EXPECT_EQ(Phase_Npr(Shape_Of(-1), Shape_Of(5)), Shape_Of(-1));
}

struct Kind_Group {
  std::string name;
  std::function<bool(Phase_Kind)> test;
  std::function<bool(std::int32_t)> holds;
};

TEST(Model_Kinds, PhaseKindGroupsHoldTheirCodesAndNoOthers) {
  const std::vector<Kind_Group> groups{
      {"profile matching", Is_Profile_Matching, [](std::int32_t j) { return In(j, {2, -2, 3, -3}); }},
      {"magnetic", Is_Magnetic, [](std::int32_t j) { return In(j, {1, -1, 5, -5, 10, -10, 15, -15}); }},
      {"magnetic only", Is_Magnetic_Only, [](std::int32_t j) { return In(j, {1, -1, 5, -5}); }},
      // Absences hold for the positive codes only.
      {"group absences", Has_Group_Absences, [](std::int32_t j) { return In(j, {0, 4, 10}); }},
      {"negative", Is_Negative, [](std::int32_t j) { return j < 0; }},
  };
  for (const Kind_Group& g : groups)
    for (std::int32_t jbt = -20; jbt <= 20; ++jbt)
      EXPECT_EQ(g.test(Kind_Of(jbt)), g.holds(jbt)) << g.name << ", Jbt " << jbt;
}

TEST(Model_Kinds, TheModelOfAKindDropsItsSign) {
  EXPECT_EQ(Model_Of(Kind_Of(-6)), Phase_Kind::Symmetry_Modes);
  EXPECT_EQ(Model_Of(Phase_Kind::Crystal_Magnetic_Spherical), Phase_Kind::Crystal_Magnetic);
  EXPECT_EQ(Model_Of(Phase_Kind::Crystal), Phase_Kind::Crystal);
  EXPECT_EQ(Model_Of(Kind_Of(-8)), Kind_Of(8));  // a code the program does not know keeps its magnitude
}

TEST(Model_Kinds, MagneticGroupsComeFromTheSymmetryLinesOfTheirKinds) {
  for (std::int32_t jbt = -20; jbt <= 20; ++jbt)
    for (std::int32_t isy : {-2, 0, 1, 2}) {
      const bool expected = ((jbt == 10 || jbt == -10) && isy == 2) || jbt == -6 || jbt == 7 || jbt == -7;
      EXPECT_EQ(Has_Magnetic_Group(Kind_Of(jbt), static_cast<Symmetry_Input>(isy)), expected) << "Jbt " << jbt << ", Isy " << isy;
    }
}

}  // namespace
// The shape rows stand in the order of their codes, one row for each enumerator, and the rule
// groups come from the rows alone: a code that no row names takes the row of unknown codes.
TEST(Model_Kinds, ShapeRowsStandInTheOrderOfTheirCodes) {
  for (std::size_t i = 0; i < Peak_Shape_Rows.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(Code_Number(Peak_Shape_Rows[i].Shape)), i);
    EXPECT_FALSE(Peak_Shape_Rows[i].Name.empty()) << i;
    EXPECT_EQ(Find_Shape_Row(Peak_Shape_Rows[i].Shape), &Peak_Shape_Rows[i]);
  }
  EXPECT_EQ(&Shape_Row(Shape_Of(Code_Number(Last_Peak_Shape) + 1)), &Unknown_Shape_Above);
  EXPECT_EQ(&Shape_Row(Shape_Of(-1)), &Unknown_Shape_Below);
}

// The check of the shape list takes the lines of KS_PEAK_SHAPE(Name) alone: a line that gives
// a code by hand, as a copied enumerator line would, leaves text that is not a [Name] group.
TEST(Model_Kinds, TheShapeListHoldsNamesAlone) {
  for (const char* good : {"", "[Gaussian]", "[Gaussian] [Lorentzian]  [Back_To_Back_2]"})
    EXPECT_TRUE(Is_Peak_Shape_List(good)) << good;
  for (const char* bad : {"[Gaussian] Planted_Shape = 13, [Lorentzian]", "[Gaussian] [Planted_Shape = 13]",
                          "[Gaussian] Planted_Shape = 13,", "[]", "[Gaussian", "Gaussian,", "[Gaussian] [Count] 14"})
    EXPECT_FALSE(Is_Peak_Shape_List(bad)) << bad;
}

// The check of the enumerators takes the list's [Name] groups and then Count alone: an
// enumerator typed into the enumeration beside the list, with a code or without, is refused.
TEST(Model_Kinds, ThePeakShapeEnumeratorsAreTheListsAndCount) {
  for (const char* good : {"Count", "[Gaussian] Count", "[Gaussian] [Lorentzian]  Count"})
    EXPECT_TRUE(Is_Peak_Shape_Enumerators(good)) << good;
  for (const char* bad : {"[Gaussian] [Back_To_Back_Moderator] Planted_Shape = 13, Count", "[Gaussian] Planted_Shape, Count",
                          "[Gaussian] Count Planted_Shape", "[Gaussian] Count = 14", "[Gaussian]", "[Gaussian]Count",
                          "[Gaussian] Counts", "[Gaussian] MyCount", "", "[Gaussian] [Count]"})
    EXPECT_FALSE(Is_Peak_Shape_Enumerators(bad)) << bad;
}

// The job line's Dum and the output line's Mat: each code, known or not, keeps its value, and
// asks what the cycles and the final output have always read it for: Dum 2 stops on a
// divergence, every Dum but 0 randomises calculated patterns, Dum 3 counts the peak range;
// every Mat but 0 lists the correlations, Mat 2 prints the diagonal and Mat 3 the matrix at
// every cycle and its inverse at the end.
TEST(Model_Kinds, ConvergenceRuleAndMatrixOutputCodesAskForWhatTheirNumbersDid) {
  for (std::int32_t dum = -3; dum <= 6; ++dum) {
    const Convergence_Rule r = Rule_Of(dum);
    EXPECT_EQ(Code_Number(r), dum);
    EXPECT_EQ(Stops_On_Divergence(r), dum == 2) << dum;
    EXPECT_EQ(Randomises_Calculated_Patterns(r), dum != 0) << dum;
    EXPECT_EQ(Counts_Excluded_Peak_Range(r), dum == 3) << dum;
  }
  EXPECT_EQ(Rule_Of(2), Convergence_Rule::Stop_On_Divergence);
  EXPECT_EQ(Rule_Of(3), Convergence_Rule::Bragg_Excluded);
  for (std::int32_t mat = -2; mat <= 5; ++mat) {
    const Matrix_Output m = Matrix_Output_Of(mat);
    EXPECT_EQ(Code_Number(m), mat);
    EXPECT_EQ(Matrix_Row(m).Correlations, mat != 0) << mat;
    EXPECT_EQ(Matrix_Row(m).Inverse, mat == 3) << mat;
    EXPECT_EQ(Prints_Each_Cycle(m, Matrix_Print::Diagonal), mat == 2) << mat;
    EXPECT_EQ(Prints_Each_Cycle(m, Matrix_Print::Before_Restraints), mat == 3) << mat;
    EXPECT_EQ(Prints_Each_Cycle(m, Matrix_Print::Before_Inversion), mat == 3) << mat;
  }
  EXPECT_EQ(Matrix_Output_Of(2), Matrix_Output::Diagonal);
  for (std::int32_t n = 2; n <= 10; ++n) {
    EXPECT_EQ(Shift_Condition_Count(Conditions_Shift_Model(n)), n);
    EXPECT_EQ(Form_Of(Conditions_Shift_Model(n)), Shift_Model_Form::Conditions);
  }
}

// Every signed background code names one model and comes back from its count and model.
TEST(Model_Kinds, BackgroundCodesKeepTheirCountAndModel) {
  for (std::int32_t nba = -400; nba <= 400; ++nba) {
    Pattern_Items_Type it;
    Set_Background_Code(it, nba);
    EXPECT_EQ(Background_Code(it), nba);
    EXPECT_EQ(it.Nba, nba < 0 ? -nba : nba);
    EXPECT_EQ(Has_Background_Points(it.Bkg_Model), nba >= 2 || nba <= -6) << nba;
    EXPECT_EQ(Is_Polynomial_Background(it.Bkg_Model), In(nba, {0, -1, -3, -4, -5})) << nba;
  }
}

// The size, strain and shift models group their codes as the number ranges of the control
// file do, for every code, known or not.
TEST(Model_Kinds, SizeStrainAndShiftModelsHoldTheirCodesAndNoOthers) {
  for (std::int32_t code = -300; code <= 300; ++code) {
    const auto size = static_cast<Size_Broadening>(code);
    EXPECT_EQ(Size_Condition_Count(size), code <= -2 && code >= -9 ? -code : 0) << code;
    EXPECT_EQ(Has_Size_Axis(size), code == 1 || code == -1) << code;
    EXPECT_EQ(Is_Size_Harmonics(size), code >= 15 && code <= 22) << code;
    EXPECT_EQ(Form_Of(size) == Size_Model_Form::Selective, (code >= 2 && code <= 14) || code == -14) << code;
    EXPECT_EQ(Form_Of(size) == Size_Model_Form::Quadratic, code == 30) << code;
    EXPECT_EQ(Form_Of(size) == Size_Model_Form::Uniform,
              (code >= -13 && code <= -10) || code < -14 || (code > 22 && code != 30)) << code;
    EXPECT_EQ(Has_Additional_Strain(static_cast<Special_Strain>(code)), code >= 9) << code;
    EXPECT_EQ(Is_Known_Laue_Class(static_cast<Laue_Class>(code)), code == -2 || (code >= 1 && code <= 14)) << code;
    const auto shift = static_cast<Shift_Model>(code);
    const bool general = (code >= 101 && code <= 114) || code == -102;
    EXPECT_EQ(Shift_Condition_Count(shift), code <= -2 && code >= -10 ? -code : 0) << code;
    EXPECT_EQ(Form_Of(shift) == Shift_Model_Form::General, general) << code;
    EXPECT_EQ(Form_Of(shift) == Shift_Model_Form::Axis, code == 1 || code == -1) << code;
    EXPECT_EQ(Code_Number(Shift_Laue_Class(shift)), !general ? 0 : code == -102 ? -2 : code - 100) << code;
  }
  for (std::int32_t str = -3; str <= 6; ++str) {
    const auto s = static_cast<Size_Strain>(str);
    EXPECT_EQ(Has_Laue_Strain(s), str == 1 || str == -1 || str == 4) << str;
    EXPECT_EQ(Quadratic_Size_Replaces_Models(s), str > 1 && str != 4) << str;
    EXPECT_EQ(Lists_Generalised_Size(s), str >= 2) << str;
  }
}

// The output, resolution, integrated-data and Laue-class predicates take for every code what
// the number ranges of the integer codes gave: the named codes and every code beyond them.
TEST(Model_Kinds, OutputAndResolutionCodesHoldTheirCodesAndNoOthers) {
  for (std::int32_t code = -300; code <= 300; ++code) {
    const std::int32_t a = code < 0 ? -code : code;
    const auto res = static_cast<Resolution_Kind>(code);
    EXPECT_EQ(Has_Resolution_File(res), code != 0) << code;
    EXPECT_EQ(Has_Tabulated_Widths(res), code == 4 || code == 8) << code;
    EXPECT_EQ(Gives_Bank_Value(res), code == 1 || code == 5 || code == 6) << code;
    EXPECT_EQ(Gives_Constant_Wavelength_Widths(res), code == 1 || code == 2 || code == 3 || code == -1 || code == 4 || code == 8)
        << code;
    const auto ipr = static_cast<Intensity_Output>(code);
    EXPECT_EQ(Has_Profile_Intensity_File(ipr), code == -1 || code == -2) << code;
    EXPECT_EQ(Is_Negative_Intensity_Output(ipr), code < 0) << code;
    EXPECT_EQ(Writes_Phase_Files(ipr), code > 1) << code;
    const auto prf = static_cast<Profile_File>(code);
    EXPECT_EQ(Writes_Profile_File(prf), code != 0) << code;
    EXPECT_EQ(Is_Standard_Profile_File(prf), code == 3 || code == -3) << code;
    EXPECT_EQ(Is_Known_Profile_File(prf), code == -3 || (code >= 1 && code <= 7)) << code;
    EXPECT_EQ(Writes_Hkl_File(static_cast<Reflection_File>(code)), code != 0 && code != 10) << code;
    EXPECT_EQ(Lists_Second_Wavelength(static_cast<Reflection_Output>(code)), code >= 2) << code;
    const auto fou = static_cast<Fourier_Output>(code);
    EXPECT_EQ(Writes_Fourier_File(fou), code != 0) << code;
    EXPECT_EQ(Is_Negative_Fourier(fou), code < 0) << code;
    const Fourier_Form form = Form_Of(fou);
    EXPECT_EQ(form == Fourier_Form::None, code == 0) << code;
    EXPECT_EQ(form == Fourier_Form::Coefficients, a == 1) << code;
    EXPECT_EQ(form == Fourier_Form::Shelx, a == 2) << code;
    EXPECT_EQ(form == Fourier_Form::Components, a == 3) << code;
    EXPECT_EQ(form == Fourier_Form::Density, a == 4) << code;
    EXPECT_EQ(form == Fourier_Form::Merged, a == 5) << code;
    EXPECT_EQ(form == Fourier_Form::Maximum_Entropy, a == 6) << code;
    EXPECT_EQ(form == Fourier_Form::Charge_Flipping, a == 7) << code;
    EXPECT_EQ(form == Fourier_Form::Other, a > 7) << code;
    const auto idt = static_cast<Integrated_Data>(code);
    EXPECT_EQ(Is_Separate_Reflections(idt), a < 2) << code;
    EXPECT_EQ(Is_Peak_Clusters(idt), a == 2) << code;
    const auto laue = static_cast<Laue_Class>(code);
    EXPECT_EQ(Has_Hexagonal_Axes(laue), code >= 8 && code <= 12) << code;
    EXPECT_EQ(Has_Rhombohedral_Axes(laue), code == 6 || code == 7) << code;
    EXPECT_EQ(Is_Trigonal_Or_Hexagonal(laue), code >= 6 && code <= 12) << code;
  }
}

// The run's output code (Rpa) asks for the files that its number ranges give, for every code:
// the record file for the positive ones, the .sav list for 2, the structure files for -1, -4
// and -5 (named by the data files for -4 and -5), the sequential summary below -1 (afresh for
// -3 and -5). The writer writes -3 and -5 as -2, and so does the summary once it has started
// the file; a sequential run turns 0 into -2 and -1 into -4. Every other code keeps its value.
TEST(Model_Kinds, RunOutputCodesAskForTheirFilesAndKeepTheirValue) {
  for (std::int32_t code = -300; code <= 300; ++code) {
    const Run_Output o = Output_Of(code);
    EXPECT_EQ(Code_Number(o), code);
    EXPECT_EQ(Writes_Record_File(o), code > 0) << code;
    EXPECT_EQ(Writes_Saved_Reflections(o), code == 2) << code;
    EXPECT_EQ(Writes_Structure_Files(o), code == -1 || code == -4 || code == -5) << code;
    EXPECT_EQ(Names_Structure_Files_By_Data(o), code == -4 || code == -5) << code;
    EXPECT_EQ(Writes_Sequential_Summary(o), code < -1) << code;
    EXPECT_EQ(Starts_Summary_Afresh(o), code == -3 || code == -5) << code;
    EXPECT_EQ(Is_Negative_Output(o), code < 0) << code;
    EXPECT_EQ(Code_Number(Output_Row(o).Appending), code == -3 || code == -5 ? -2 : code) << code;
    EXPECT_EQ(Code_Number(Output_Row(o).In_Sequence), code == 0 ? -2 : code == -1 ? -4 : code) << code;
  }
  for (const Run_Output_Row& r : Run_Output_Rows) EXPECT_EQ(Output_Row(r.Code).Code, r.Code);
}

// Strain-Model is filed as the special model or the Laue class that Str selects, comes back
// as the number read, and moves with Str when Str is changed.
TEST(Model_Kinds, StrainModelIsFiledByStrAndKeepsItsNumber) {
  for (std::int32_t str : {0, 1, -1, 2, 3, 4, 7})
    for (std::int32_t code : {0, 1, -2, 7, 9, 14, 25, -30}) {
      Phase_Items_Type it;
      it.Str = static_cast<Size_Strain>(str);
      Set_Strain_Model(it, code);
      EXPECT_EQ(Strain_Model_Code(it), code) << str << " " << code;
      EXPECT_EQ(Has_Strain_Model(it), code != 0);
      EXPECT_EQ(Code_Number(it.Strain_Model), str == 0 ? code : 0);
      EXPECT_EQ(Code_Number(it.Strain_Laue), str == 0 ? 0 : code);
      Set_Size_Strain(it, Size_Strain::Models);
      EXPECT_EQ(Code_Number(it.Strain_Model), code);
      EXPECT_EQ(it.Strain_Laue, Laue_Class::None);
    }
}

// The geometry groups hold the codes the corrections name and no others.
TEST(Model_Kinds, GeometryGroupsHoldTheirCodesAndNoOthers) {
  for (std::int32_t ilo = -20; ilo <= 20; ++ilo) {
    const auto g = static_cast<Pattern_Geometry>(ilo);
    EXPECT_EQ(Is_Debye_Scherrer_Geometry(g), In(ilo, {3, -2})) << ilo;
    EXPECT_EQ(Is_Multilayer_Geometry(g), In(ilo, {5, 6})) << ilo;
    EXPECT_EQ(Has_Low_Angle_Geometry(g), In(ilo, {0, 3, -1})) << ilo;
  }
}

// A single-crystal calculation gives flipping ratios for its code 2 alone.
TEST(Model_Kinds, OnlyCodeTwoOfASingleCrystalCalculationGivesFlippingRatios) {
  for (std::int32_t itypd = -3; itypd <= 5; ++itypd)
    EXPECT_EQ(Gives_Flipping_Ratios(static_cast<Crystal_Calculation>(itypd)), itypd == 2) << itypd;
}

TEST(Model_Kinds, OrientationFormatAndJobCodesHoldTheirCodesAndNoOthers) {
  const std::array<std::int32_t, 18> readers{0, 1, 2, 3, 4, -4, 5, 6, 7, 8, 9, 10, 11, -11, 12, 13, 14, -14};
  for (std::int32_t code = -300; code <= 300; ++code) {
    const auto nor = static_cast<Orientation_Model>(code);
    EXPECT_EQ(Is_Known_Orientation(nor), code >= 0 && code <= 3) << code;
    EXPECT_EQ(Is_Multi_Axial(nor), code == 2 || code == 3) << code;
    // The texture factor skips a zero, fixed texture of these codes (and refuses the others).
    EXPECT_EQ(Uses_Pref_Parameters(nor), code < 2) << code;
    const bool reader = std::find(readers.begin(), readers.end(), code) != readers.end();
    EXPECT_EQ(Is_Known_Data_Format(static_cast<Data_Format>(code)), reader) << code;
    EXPECT_EQ(Is_Calculated_Pattern(static_cast<Data_Job>(code)), code > 1 || code < -1) << code;
  }
}

}  // namespace

