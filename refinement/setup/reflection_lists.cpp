// reflection_lists.cpp
// The reflection lists of the run set-up.
#include "refinement/setup/reflection_lists.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/setup_state.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/intensities/laue_raw_data.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/setup/initial_form_factors.hpp"
#include "refinement/setup/pattern_preparation.hpp"
#include "refinement/setup/profile_block.hpp"
#include "refinement/setup/reflection_generation.hpp"
#include "refinement/setup/reflection_sources.hpp"
#include "refinement/setup/setup_output.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks {

namespace {

// Builds the reflection list of a phase in the patterns it contributes to and completes it for the
// first cycle. SET_PHASE_REFLECTIONS walks the patterns, loads the phase's profile and cell values
// into the shared work areas, then hands each pattern to BUILD_PATTERN_REFLECTIONS. That step
// fills the list from a generator or a reader, trims the plot range, sets the scattering factors,
// may compute starting intensities, prints the table and last folds the multiplicity into the
// geometric factor. The phases of a pattern share one set of arrays as consecutive segments
// located by summing NREF, so the counts of earlier phases must already stand. Errors in the input
// come back through Read.PCR_Error, which is tested between steps.
constexpr std::int32_t Rows_Per_Header = 60;

void Line(const std::string& text) { Setup_List_Line(text); }

/// Ends the run on a fatal condition, after its line on the listing.
[[noreturn]] void Stop(Messages_Type& messages, const std::string& text) {
  Setup_List_Line(text);
  Setup_Stop(messages, text);
}

// Fills the work areas for one phase and pattern before its list is built.
// BUILD_PATTERN_REFLECTIONS does not call this itself, so a direct caller has to have the values
// of the same k and p in place.
void Load_Working_Values(Model_Type& model, Profile_Work_Type& profile_work, Setup_State_Type& setup, std::int32_t k, std::int32_t p) {
  SET_UVW_LAMBDA(model, profile_work, k, p);
  // X and Y are copied for this peak shape alone; with another shape PATTERN_WORK_XY(p) keeps what
  // it held.
  if (model.Phase_Pattern_Data(k, p).Items.Npr == Peak_Shape::TCH_Pseudo_Voigt)
    setup.PATTERN_WORK_XY(p) = {model.PHASE_PARAMS(k, Phase_Slot::X, p).Value,
                                    model.PHASE_PARAMS(k, Phase_Slot::Y, p).Value};
  const auto slot = [&](std::int32_t s) { return model.PHASE_PARAMS(k, s, p).Value; };
  // The reciprocal metric A, B, C, D, E, F held in the cell slots.
  setup.WORK_METRIC[0][0] = slot(Phase_Slot::Cell);
  setup.WORK_METRIC[1][1] = slot(Phase_Slot::Cell + 1);
  setup.WORK_METRIC[2][2] = slot(Phase_Slot::Cell + 2);
  // The off-diagonal terms follow the order 23, 13, 12: D goes to [1][2], E to [0][2] and F to
  // [0][1]. Only the upper triangle is written here.
  setup.WORK_METRIC[1][2] = slot(Phase_Slot::Cell + 3);
  setup.WORK_METRIC[0][2] = slot(Phase_Slot::Cell + 4);
  setup.WORK_METRIC[0][1] = slot(Phase_Slot::Cell + 5);
}

/// In the Laue mode the generator fills the pattern's list from its first entry, so a
/// second phase in the same pattern would overwrite the first one's reflections.
void One_Laue_Phase_Per_Pattern(const Model_Type& model, Messages_Type& messages, std::int32_t k, std::int32_t p) {
  // Looks only at phases before k, so a clash is reported when the later phase of the pair is
  // built; phase 1 always passes. A phase with Contribution 0 does not count.
  for (std::int32_t q = 1; q < k; ++q)
    if (model.Phase_Pattern_Data(q, p).Items.Contribution != 0)
      Stop(messages, orvl::Fortran_Write("(a,i3,a,i3,a,i3)", " => Laue-symmetry generation takes one phase per pattern: phases",
                               q, " and", k, " both contribute to pattern", p));
}

// Picks the source of the list. The job type is tested first, then the phase's Irf value.
void Build_List(Run_Type& run, std::int32_t k, std::int32_t p) {
  const Phase_Data_Type& pd = run.Model.Phase_Data_Set(k);
  const Reflection_List irf = run.Model.Phase_Pattern_Data(k, p).Items.Irf;
  const bool active = run.Model.Pattern_Data_Set(p).Items.PATTERN_REFINED == 1;
  // In this job Irf is not consulted and the list always comes from the Laue generator.
  if (run.Model.RUN_ITEMS.Cry == Run_Job::Single_Crystal) {
    One_Laue_Phase_Per_Pattern(run.Model, run.Messages, k, p);
    // Stays empty when UB_mat is 0, which tells the generator that no orientation matrix was
    // given.
    std::optional<std::array<std::array<float, 3>, 3>> m;
    if (run.Model.RUN_ITEMS.UB_mat != 0) m = run.Model.RUN_ITEMS.UB_matrix;
    GEN_REFLECTIONS_LAUE(run, run.Limits.MaxREFLX, k, m);
    return;
  }
  if (irf == Reflection_List::Generated || irf == Reflection_List::Generated_Satellites) {
    // A pattern that is not being refined gets no new list: NREF and the arrays stay as they were,
    // and the caller carries on with them.
    if (!active) return;
    WRITE_MESSAGE_NUM(run.Messages, "Generating reflections for pattern: ", p, 0.0f, 1);
    WRITE_MESSAGE_NUM(run.Messages, "                      Phase number: ", k, 0.0f, 1);
    if (pd.Items.Superspace != 0)
      GEN_REFLECTIONS_SSG(run, p, k);
    else
      GEN_REFLECTIONS(run, p, run.Limits.MaxREFLX, k);
  } else if (List_Of(irf) == Reflection_List::File_Structure_Factors || List_Of(irf) == Reflection_List::File_Intensities ||
             irf == Reflection_List::File_Multiplicities) {
    if (!active) return;
    WRITE_MESSAGE_NUM(run.Messages, " Reading reflections for pattern: ", p, 0.0f, 1);
    WRITE_MESSAGE_NUM(run.Messages, "                    Phase number: ", k, 0.0f, 1);
    READ_REFLECTIONS(run, p, run.Limits.MaxREFLX, k);
  } else if (Is_Integrated_List(irf)) {
    // Integrated intensities are read without the test on the pattern being active, unlike the
    // generated and file lists above.
    if (run.Model.Pattern_Data_Set(p).Items.Uni == X_Unit::Laue)
      READ_LAUE_INTENS(run, p, k);
    else
      READ_INTEGRATED_INTENSITIES(run, p, k);
  } else {
    Fatal_Stop(run.Messages, " Illegal IRF value ");
  }
}

// Sets the scattering factors of the phase's atoms for this pattern. Profile matching with
// variable intensities is skipped whatever its atoms, with fixed intensities only when it has
// none.
void Set_Scattering(Model_Type& model_record, const Messages_Type& messages, Structure_Factors_State_Type& structure_factors, std::int32_t k, std::int32_t p) {
  const Phase_Kind model = Model_Of(model_record.Phase_Data_Set(k).Items.Jbt);
  if (model == Phase_Kind::Profile_Matching_Variable ||
      (model == Phase_Kind::Profile_Matching_Fixed && model_record.NATM(k) == 0))
    return;
  const Phase_Pattern_Items_Type& pp = model_record.Phase_Pattern_Data(k, p).Items;
  // Nsc and Jtyp are passed as magnitudes, so their signs have no effect on the factors chosen.
  SET_SCATT_FACTORS(model_record, messages, structure_factors, p, k, model_record.NATM(k), std::abs(model_record.Pattern_Data_Set(p).Items.Nsc),
                    Phase_Radiation_Index(model_record, k, p), Job_Magnitude(pp.Jtyp));
}

/// Starting intensities of a profile-matching phase with atoms: |F|^2 of its structure. The
/// profile draws a stored intensity times the phase's scale, so the first cycle draws what a
/// Rietveld refinement of the same structure would. They are formed once the scattering
/// factors of the phase are set for the pattern, so that the structure factors see the
/// pattern's form factors.
void Starting_Structure_Intensities(const Limits_Type& limits, Model_Type& model, Reflections_Type& reflections,
                                    const Cycle_Setup_Type& cycle_setup, Lsq_Work_Type& lsq,
                                    const Cycle_State_Type& cycle, const Messages_Type& messages,
                                    Structure_Factors_State_Type& structure_factors, std::int32_t k, std::int32_t p,
                                    std::int32_t first, std::int32_t last) {
  const Phase_Data_Type& pd = model.Phase_Data_Set(k);
  const orvl::Space_Group_Type& g = pd.Space_Group;
  // Code 0 doubles the operator count while the factor below stays 1; code 2 keeps the count and
  // gives a factor of 2. With Num_Ops = 4, code 0 gives 8 x 1, code 2 gives 4 x 2 and code 1 gives
  // 4 x 1.
  const std::int32_t reduced = g.Centric_Code == 0 ? 2 * g.Num_Ops : g.Num_Ops;
  // Bounds the count by the size of the operator table, so that a loop over nsym operators stays
  // inside it.
  const std::int32_t nsym = std::clamp<std::int32_t>(reduced, 0, static_cast<std::int32_t>(g.Sym_Ops.size()));
  const std::int32_t centric = std::max(1, g.Centric_Code);
  // Atoms of all phases are numbered in one sequence. With 10 and 6 atoms in phases 1 and 2, the
  // atoms of phase 3 follow an offset of 16.
  std::int32_t offset = 0;
  for (std::int32_t q = 1; q < k; ++q) offset += model.NATM(q);
  const Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  for (std::int32_t i = first; i <= last; ++i) {
    const Reflection_Code_Parts_Type c = Decode_Reflection_Code(reflections.IREFS(i, p));
    std::array<float, 3> h{static_cast<float>(c.H[0]), static_cast<float>(c.H[1]), static_cast<float>(c.H[2])};
    // The code holds integer indices only, so a satellite gets its vector added back here: H = (1,
    // 0, 2) with k = (0, 0, 0.5) gives (1, 0, 2.5). A number outside 1 to min(Nvk, N_EQ) leaves
    // the indices as integers.
    const std::int32_t j = reflections.IHKL(i, p);
    if (j >= 1 && j <= std::min(pd.Items.Nvk, N_EQ))
      for (std::int32_t a = 0; a < 3; ++a) h[static_cast<std::size_t>(a)] += model.KVEC_PARAMS(k, j, a + 1).Value;
    const float lambda = c.Wavelength == 2 ? it.Lambda2 : it.Lambda1;
    const float col4 = reflections.REFS(i, it.Uni == X_Unit::Two_Theta ? Refl_Col::Sin2_Theta : Refl_Col::D_Spacing, p);
    // The square of sin(theta)/lambda. A 2theta pattern stores sin^2(theta), which is divided by
    // lambda^2; the others store d, and 1/(4 d^2) is used, so d = 2 gives 0.0625. A wavelength or
    // d that is not positive gives 0 rather than a division by zero.
    float s2 = 0.0f;
    if (it.Uni == X_Unit::Two_Theta)
      s2 = lambda > 0.0f ? col4 / (lambda * lambda) : 0.0f;
    else
      s2 = col4 > 0.0f ? 0.25f / (col4 * col4) : 0.0f;
    float f2 = 0.0f;
    STFAC_CRYST(limits, model, reflections, cycle_setup, lsq, cycle, messages, structure_factors, p, i, k, nsym, model.NATM(k), offset, centric, h, s2, f2);
    // Replaces the intensity stored for this entry. The multiplicity is not applied here; it
    // enters through the geometric factor at the end of BUILD_PATTERN_REFLECTIONS.
    reflections.FF(i, p) = f2;
  }
}

// A heading with the format of the rows under it. The format must match, in number, type and
// order, the values that WRITE_REFLECTION_TABLE passes in the branch for the same tch and vectors.
struct Table_Layout_Type {
  const char* Header;
  const char* Row;
};

// Propagation vectors add one integer column (IVK), making 13 values instead of 12. The peak shape
// decides the last three: HwL, HwG and ETA for tch, otherwise column 4 and the two TOF values.
Table_Layout_Type Table_Layout(bool tch, bool vectors) {
  if (vectors)
    return tch ? Table_Layout_Type{" No.  Code    H   K   L  IVK    Mult     Hw     2theta/TOF       L-factor       HwL  "
                                   "     HwG     ETA ",
                                   "(1X,2I4,3X,3I4,I5,I6,2F12.3,F14.4,3F8.3)"}
               : Table_Layout_Type{" No.  Code    H   K   L  IVK    Mult      Hw      2theta/TOF       L-factor    d-spac"
                                   "ing      TOF_alpha      TOF_Beta",
                                   "(1X,2I4,3X,3I4,I6,I5,2F12.3,4F14.4)"};
  return tch ? Table_Layout_Type{" No.  Code     H   K   L   Mult      Hw    2theta/TOF       L-factor    HWL     HWG  "
                                 "   ETA",
                                 "(1X,2I4,3X,3I4,I6,2F12.3,F14.4,3F8.3)"}
             : Table_Layout_Type{" No.  Code    H   K   L   Mult       Hw     2theta/TOF       L-factor    d-spacing   "
                                 "   TOF_alpha      TOF_Beta",
                                 "(1X,2I4,3X,3I4,I6,2F12.3,4F14.4)"};
}

}  // namespace

// Fits the plot range inside the measured range, less the excluded regions that cover its ends. It
// runs again for each phase built in the pattern, starting from the range left by the previous
// call.
void CLAMP_PLOT_RANGE(Model_Type& model, std::int32_t p) {
  const Pattern_Data_Type& d = model.Pattern_Data_Set(p);
  Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  float t1 = it.Thmin, t2 = it.Thmax;
  // Keeps the index of the last region within the IEXCL entries considered.
  const std::int32_t nex = std::min(it.Nex, IEXCL);
  if (nex > 0) {
    // Only the first and last regions are compared with the ends, so they must be stored in rising
    // order. With Thmin = 5 and a first region from 0 to 10, t1 becomes 10; with Thmax = 150 and a
    // last region from 140 to 160, t2 becomes 140.
    if (d.Excluded_Low[0] <= it.Thmin && it.Thmin < d.Excluded_High[0]) t1 = d.Excluded_High[0];
    const std::size_t last = static_cast<std::size_t>(nex - 1);
    if (d.Excluded_Low[last] < it.Thmax && it.Thmax <= d.Excluded_High[last]) t2 = d.Excluded_Low[last];
  }
  float& p1 = it.PLOT_XMIN;
  float& p2 = it.PLOT_XMAX;
  // A range narrower than 1% of Thmax counts as not given, which covers 0 to 0 and reversed
  // limits. With Thmax = 150 a width below 1.5 is replaced by the full range.
  if (0.01f * it.Thmax > p2 - p1) {
    p1 = t1;
    p2 = t2;
  }
  // A lower limit of zero or less is replaced by t1 even where t1 is itself lower.
  if (p1 <= 0.0f || p1 < t1) p1 = t1;
  if (p2 <= 0.0f || p2 > t2) p2 = t2;
}

// Uses the radiation of the pattern, except for an X-ray or electron job on integrated
// intensities, where the phase's own wavelength decides. The result is capped at 5.
std::int32_t Phase_Radiation_Index(const Model_Type& model, std::int32_t k, std::int32_t p) {
  const Phase_Pattern_Items_Type& pp = model.Phase_Pattern_Data(k, p).Items;
  std::int32_t r = model.Pattern_Data_Set(p).Items.RAD_INDEX;
  if (Is_X_Ray_Or_Electron_Job(pp.Jtyp) && Is_Integrated_List(pp.Irf)) r = Radiation_Index_Of(pp.Lambda);
  return std::min(r, 5);
}

void WRITE_REFLECTION_TABLE(const Model_Type& model, const Reflections_Type& reflections,
                            const Profile_Work_Type& profile_work, std::int32_t k, std::int32_t p, std::int32_t first,
                            std::int32_t last) {
  const bool tch = model.Phase_Pattern_Data(k, p).Items.Npr == Peak_Shape::TCH_Pseudo_Voigt;
  const bool vectors = model.Phase_Data_Set(k).Items.Nvk >= 1;
  const Table_Layout_Type layout = Table_Layout(tch, vectors);
  // Column 4 as generated: sin^2(theta) of a 2theta pattern, the d-spacing of the others.
  const Refl_Col::Column col4 =
      model.Pattern_Data_Set(p).Items.Uni == X_Unit::Two_Theta ? Refl_Col::Sin2_Theta : Refl_Col::D_Spacing;
  const auto header = [&] {
    Line("");
    Line(orvl::Trim_Text(layout.Header));
  };
  // Phase 1 starts at entry 1, where the loop prints the heading itself; a later phase usually
  // starts part-way through a block and needs its own.
  if (k != 1) header();
  for (std::int32_t i = first; i <= last; ++i) {
    // i counts through the whole pattern, not the phase, so headings fall before entries 1, 61,
    // 121 and so on.
    if ((i - 1) % Rows_Per_Header == 0) header();
    const Reflection_Code_Parts_Type c = Decode_Reflection_Code(reflections.IREFS(i, p));
    const float r1 = reflections.REFS(i, Refl_Col::Fwhm, p), r2 = reflections.REFS(i, Refl_Col::Position, p),
                r3 = reflections.REFS(i, Refl_Col::Geometric_Factor, p);
    std::string row;
    if (vectors && tch)
      row = orvl::Fortran_Write(layout.Row, i, c.Wavelength, c.H[0], c.H[1], c.H[2], reflections.IHKL(i, p),
                                reflections.MLT(i, p), r1, r2, r3, profile_work.HALFL(i, p), profile_work.HALFG(i, p),
                                profile_work.GAM(i, p));
    else if (vectors)
      row = orvl::Fortran_Write(layout.Row, i, c.Wavelength, c.H[0], c.H[1], c.H[2], reflections.IHKL(i, p),
                                reflections.MLT(i, p), r1, r2, r3, reflections.REFS(i, col4, p),
                                reflections.REFS(i, Refl_Col::Tof_Alpha, p), reflections.REFS(i, Refl_Col::Tof_Beta, p));
    else if (tch)
      row = orvl::Fortran_Write(layout.Row, i, c.Wavelength, c.H[0], c.H[1], c.H[2], reflections.MLT(i, p), r1, r2, r3,
                                profile_work.HALFL(i, p), profile_work.HALFG(i, p), profile_work.GAM(i, p));
    else
      row = orvl::Fortran_Write(layout.Row, i, c.Wavelength, c.H[0], c.H[1], c.H[2], reflections.MLT(i, p), r1, r2, r3,
                                reflections.REFS(i, col4, p), reflections.REFS(i, Refl_Col::Tof_Alpha, p),
                                reflections.REFS(i, Refl_Col::Tof_Beta, p));
    Line(row);
  }
}

void SET_PHASE_REFLECTIONS(Run_Type& run, std::int32_t k) {
  for (std::int32_t p = 1; p <= run.Model.NPATTERNS; ++p) {
    // A phase that does not contribute is passed over before its work values are loaded, and its
    // NREF is left alone.
    if (run.Model.Phase_Pattern_Data(k, p).Items.Contribution == 0) continue;
    Load_Working_Values(run.Model, run.Profile_Work, run.Setup, k, p);
    // An input error ends the loop with the remaining patterns unbuilt; the caller learns of it
    // only from the flag.
    if (run.Read.PCR_Error) return;
    BUILD_PATTERN_REFLECTIONS(run, k, p);
    if (run.Read.PCR_Error) return;
  }
}

// Must follow the phases before k, whose counts place this segment. The order of the steps
// matters: intensities need the scattering factors, and the table needs the factors before they
// are multiplied.
void BUILD_PATTERN_REFLECTIONS(Run_Type& run, std::int32_t k, std::int32_t p) {
  {
    run.Setup.SETUP_PATTERN = p;
    Build_List(run, k, p);
    if (run.Read.PCR_Error) return;
    CLAMP_PLOT_RANGE(run.Model, p);
    Set_Scattering(run.Model, run.Messages, run.Structure_Factors, k, p);
    // With NREF of 100 and 50, phase 2 occupies entries 101 to 150. An empty phase gives last =
    // first - 1, so the loops below do nothing.
    std::int32_t first = 1, last = 0;
    for (std::int32_t q = 1; q <= k; ++q) {
      if (q < k) first += run.Reflections.NREF(q, p);
      last += run.Reflections.NREF(q, p);
    }
    last = std::min(last, run.Limits.MaxREFLX);
    const Reflection_List irf = run.Model.Phase_Pattern_Data(k, p).Items.Irf;
    // Computed intensities are only for lists made by the generator; a list read from a file keeps
    // the values its reader stored.
    if (Model_Of(run.Model.Phase_Data_Set(k).Items.Jbt) == Phase_Kind::Profile_Matching_Fixed &&
        run.Model.NATM(k) > 0 && (irf == Reflection_List::Generated || irf == Reflection_List::Generated_Satellites) &&
        run.Model.RUN_ITEMS.Cry != Run_Job::Single_Crystal)
      Starting_Structure_Intensities(run.Limits, run.Model, run.Reflections, run.Cycle_Setup, run.Lsq, run.Cycle,
                                     run.Messages, run.Structure_Factors, k, p, first, last);
    WRITE_MAGNETIC_FORM_TABLE(run.Model, run.Messages, run.Read, run.Structure_Factors, k, p);
    if (run.Read.PCR_Error) return;
    // Printed before the loop below, so the L-factor column shows the factor without multiplicity.
    if (run.Model.Pattern_Data_Set(p).Items.Ls1 == 1) WRITE_REFLECTION_TABLE(run.Model, run.Reflections, run.Profile_Work, k, p, first, last);
    // From here on the stored factor includes the multiplicity: 0.5 with a multiplicity of 8
    // becomes 4. The product is formed in place, so repeating it on the same list would count the
    // multiplicity twice.
    for (std::int32_t i = first; i <= last; ++i)
      run.Reflections.REFS(i, Refl_Col::Geometric_Factor, p) *= static_cast<float>(run.Reflections.MLT(i, p));
  }
}

}  // namespace ks
