// calculation_mode.cpp
// The calculation mode of each pattern.
#include "refinement/setup/calculation_mode.hpp"

#include <string>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/setup/setup_output.hpp"

namespace ks {

namespace {


// A phase whose Contribution is zero in the pattern has no say in that pattern's mode.
bool Contributes(Model_Type& model, std::int32_t phase, std::int32_t pattern) {
  return model.Phase_Pattern_Data(phase, pattern).Items.Contribution != 0;
}

}  // namespace

std::string_view Calculation_Mode_Name(std::int32_t mode) {
  // The range test has to precede the cast, since a negative mode would turn into a huge unsigned
  // index.
  if (mode < 0 || mode >= static_cast<std::int32_t>(Calculation_Mode_Names.size())) return Calculation_Mode_Names[0];
  return Calculation_Mode_Names[static_cast<std::size_t>(mode)];
}

std::int32_t Phase_Calculation_Mode(const Model_Type& model_record, std::int32_t phase, std::int32_t pattern) {
  const Phase_Items_Type& ph = model_record.Phase_Data_Set(phase).Items;
  const Phase_Pattern_Items_Type& pp = model_record.Phase_Pattern_Data(phase, pattern).Items;
  const X_Unit uni = model_record.Pattern_Data_Set(pattern).Items.Uni;
  const Peak_Shape shape = pp.Npr;
  // A phase is plain only with no size model, Str equal to Size_Strain::Models and no strain
  // model; any departure rules out modes 1 and 5.
  const bool plain_model = ph.Size_Model == Size_Broadening::None && ph.Str == Size_Strain::Models && !Has_Strain_Model(ph);
  // The TCH shape counts as simple on a two-theta axis only; the other two shapes qualify whatever
  // the unit.
  const bool simple = plain_model && (shape == Peak_Shape::Pseudo_Voigt || shape == Peak_Shape::Pseudo_Voigt_Axial ||
                                      (shape == Peak_Shape::TCH_Pseudo_Voigt && uni == X_Unit::Two_Theta));
  const Phase_Kind model = Model_Of(ph.Jbt);
  const Data_Job jtyp = pp.Jtyp;
  const bool xrays = Is_X_Ray_Job(jtyp);
  // Rigid bodies are picked out by the raw Jbt, before the grouped kind is looked at, and their
  // mode ignores peak shape and broadening.
  if (ph.Jbt == Phase_Kind::Rigid_Body) {
    if (xrays) return 7;
    if (Is_Neutron_Job(jtyp)) return 4;
    return 0;
  }
  if (model == Phase_Kind::Crystal || Is_Profile_Matching(model)) {
    if (xrays) return simple ? 5 : 6;
    // A negative job is turned away here and gets 0, even if the phase is otherwise simple.
    if (Is_Neutron_Job(jtyp) && !Is_Negative_Job(jtyp)) return simple ? 1 : 3;
    return 0;
  }
  // Neither the job nor the peak shape matters for this kind.
  if (model == Phase_Kind::Magnetic) return 2;
  return 0;
}

std::int32_t Pattern_Calculation_Mode(Model_Type& model, std::int32_t pattern) {
  // The all_ flags start true and are only ever cleared, so with no contributing phase they stay
  // true; `any` tells that case apart, and the result is then 10.
  bool all_pseudo_voigt = true, all_1 = true, all_5 = true, any = false;
  for (std::int32_t k = 1; k <= model.NPHASE; ++k) {
    if (!Contributes(model, k, pattern)) continue;
    any = true;
    if (model.Phase_Pattern_Data(k, pattern).Items.Npr != Peak_Shape::TCH_Pseudo_Voigt)
      all_pseudo_voigt = false;
    const std::int32_t m = Phase_Calculation_Mode(model, k, pattern);
    all_1 = all_1 && m == 1;
    all_5 = all_5 && m == 5;
  }
  // Two TCH phases both of mode 1 give 10 + 1 = 11, PV_NEUTRONS_N; modes 1 and 3 together give
  // plain 10. Phases that agree on 2, 3, 4, 6 or 7 add nothing either.
  const std::int32_t base = all_pseudo_voigt ? 10 : 0;
  // The optimised paths need the agreement of every phase that contributes; a pattern
  // without phases has none to agree on.
  const std::int32_t increment = !any ? 0 : all_1 ? 1 : all_5 ? 5 : 0;
  return base + increment;
}

void SET_CALCULATION_MODES(Model_Type& model, Profile_Work_Type& profile_work) {
  // Clearing comes before the Opt test, so that with optimisation off every pattern is left at
  // mode 0, the general path.
  profile_work.CalcMode.Elements.fill(0);
  Setup_List_Line(" ");
  if (!model.RUN_ITEMS.Opt) {
    Setup_List_Line(" => No optimization for routine tasks");
    return;
  }
  Setup_List_Line(" => Optimizations for routine tasks applied:");
  for (std::int32_t n = 1; n <= model.NPATTERNS && n <= NPATT; ++n) {
    profile_work.CalcMode(n) = Pattern_Calculation_Mode(model, n);
    Setup_List_Line(orvl::Fortran_Write("(a,i3,2x,a15)", " => Calculation mode for patter#: ", n,
                                  orvl::Pad_Text(Calculation_Mode_Name(profile_work.CalcMode(n)), 15)));
  }
  Setup_List_Line(" ");
}

}  // namespace ks
