// cycle_results.cpp
// The frame of the cycle listing: which sections run for each phase and pattern after a
// cycle, in what order, and the banner, convergence, summary and phase-header lines.
#include "refinement/results/cycle_results.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/background/background.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/phase_rfactors/phase_rfactors.hpp"
#include "refinement/results/agreement_factors.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {

namespace {

// The helpers below take pattern and phase numbers counted from 1. A nonzero PATTERN_REFINED lets
// a pattern take part in the listing.
bool Pattern_Active(Model_Type& model, std::int32_t p) { return model.Pattern_Data_Set(p).Items.PATTERN_REFINED != 0; }
bool Pattern_Integrated(const Model_Type& model, std::int32_t p) { return model.INTEGRATED_DATA(p); }
bool Contributes(Model_Type& model, std::int32_t phase, std::int32_t p) {
  return model.Phase_Pattern_Data(phase, p).Items.Contribution != 0;
}
// The counts are capped at the release limits, so the loops from 1 to these values stay within
// NPATT and NPHT whatever the model holds; a count of zero makes those loops run no turn.
std::int32_t Patterns(Model_Type& model) { return std::min(model.NPATTERNS, NPATT); }
std::int32_t Phases(Model_Type& model) { return std::min(model.NPHASE, NPHT); }

/// The phase number of a record with a one-digit field: phases 10 to 16 take two digits
/// instead of an asterisk, so that their records stay readable.
const char* Phase_Digits(std::int32_t phase) { return phase <= 9 ? "I1" : "I2"; }

// One label per pattern, stored at p - 1 because patterns count from 1. Every entry starts as
// "L.S.", so inactive patterns and entries beyond the pattern count hold a valid label too; only
// an active pattern with calculated weights changes to "M.L.".
Fit_Labels_Type Fit_Labels(Model_Type& model) {
  Fit_Labels_Type labels;
  labels.fill("L.S.");
  for (std::int32_t p = 1; p <= Patterns(model); ++p)
    if (Pattern_Active(model, p) && model.Pattern_Data_Set(p).Items.Iwg == Weight_Scheme::Calculated)
      labels[static_cast<std::size_t>(p - 1)] = "M.L.";
  return labels;
}

void Write_Banner(const Model_Type& model, const Messages_Type& messages, std::int32_t cycle, std::int32_t status, bool listed, bool final) {
  if (listed) orvl::Unit_Write(Out_Unit, "(' ',120('+'),/,/,A,I4)", " => CYCLE No.: ", cycle);
  // Status 123 marks convergence, and CYCLE_RESULTS tests the same value to treat the cycle as the
  // last one; the two tests must stay in step.
  if (status == 123) {
    WRITE_MESSAGE(messages, " ");
    WRITE_MESSAGE_NUM(messages, " Convergence reached at this CYCLE !!!!: CYCLE No.", cycle, 0.0f, 1);
    orvl::Unit_Write(Out_Unit, "(A,/,A)", " =>  Convergence reached at this CYCLE !!!!",
                     " =>  Parameter shifts set to zero");
  }
  if (final) {
    orvl::Unit_Write(Sum_Unit, "(/,A,/)", " ==> RESULTS OF REFINEMENT:");
    orvl::Unit_Write(Sum_Unit, "(/,A,I4,/)", " => No. of fitted parameters: ", model.NPAR_REFINED);
  }
}

/// Row 7 and row 8: the phase header of .out, the summary header with the reflection
/// counts, and the phase records.
void Write_Phase_Header(Model_Type& model, const Reflections_Type& reflections, std::int32_t g, bool listed, bool final) {
  const auto& ph = model.Phase_Data_Set(g);
  // Padding to a fixed width lets the cuts to 70, 40 and 30 characters below fill their columns
  // even for a short or empty name.
  const std::string name = orvl::Pad_Text(ph.Name, 164);
  if (listed)
    orvl::Unit_Write(Out_Unit, "(' ',87('-'),/,A,I2,A,A70,/,' ',87('-'))", " => Phase ", g, " Name: ",
                     name.substr(0, 70));
  // Everything from here on goes to the summary and the record file, which get one entry per
  // phase, in the final cycle only.
  if (!final) return;
  const std::string rule(78, '-');
  orvl::Unit_Write(Sum_Unit, "(/,A,/,A,I2,TR1,A40,A20,/,A,/)", rule, " => Phase No. ", g, name.substr(0, 40),
                   orvl::Pad_Text(ph.Space_Group_Symbol, 20), rule);
  for (std::int32_t p = 1; p <= Patterns(model); ++p) {
    if (!Pattern_Active(model, p) || !Contributes(model, g, p)) continue;
    const auto& it = model.Pattern_Data_Set(p).Items;
    // The count comes from the list that the phase uses in this pattern: NREF_SECOND for an
    // integrated list, NREF otherwise.
    const std::int32_t count = Is_Integrated_List(model.Phase_Pattern_Data(g, p).Items.Irf) ? reflections.NREF_SECOND(g, p)
                                                                                           : reflections.NREF(g, p);
    // Wavelengths of 1.5406 and 1.5444 differ by 0.0038, above the tolerance, so the count is
    // followed by "/2"; equal ones give two blanks and keep the line width.
    const char* mark = std::fabs(it.Lambda1 - it.Lambda2) > 1.0e-6f ? "/2" : "  ";
    orvl::Unit_Write(Sum_Unit, "(A,I3,A,I6,A,/)", " =>  No. of reflections for pattern#: ", p, ":", count, mark);
  }
  if (!Writes_Record_File(model.RUN_ITEMS.Rpa)) return;
  // The format is built at run time: phase 9 gives "(A,I1,TR1,A30)" and phase 10 "(A,I2,TR1,A30)",
  // so the name starts one column further right from phase 10 on.
  orvl::Unit_Write(Rpa_Unit, std::string("(A,") + Phase_Digits(g) + ",TR1,A30)", "PHAS", g, name.substr(0, 30));
  orvl::Unit_Write(Rpa_Unit, "(A,A20)", "SPGR ", orvl::Pad_Text(ph.Space_Group_Symbol, 20));
  orvl::Unit_Write(Rpa_Unit, "(A,I4)", "NATM ", model.NATM(g));
  orvl::Unit_Write(Rpa_Unit, "(A,4I4)", "COND ", Code_Number(ph.Items.Jbt), Extra_Parameter_Code(model, g), Code_Number(ph.Items.Str),
                   ph.Items.Furth);
}

/// Rows 9 to 14 for phase g.
void Phase_Sections(Model_Type& model, const Reflections_Type& reflections, Cycle_Setup_Type& cycle_setup,
                    Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Messages_Type& messages, Codes_State_Type& codes,
                    Results_State_Type& results, std::int32_t g, std::int32_t& n, bool listed, bool final,
                    Recorded_Flags& recorded) {
  const auto& it = model.Phase_Data_Set(g).Items;
  // The sections are called in unlisted cycles too, with the flags passed down, because the work
  // behind them includes applying the parameter shifts and not just printing. The same n and
  // recorded go through the sections that take shifts.
  if (Phase_Has_Atoms(model, g)) {
    if (Model_Of(it.Jbt) == Phase_Kind::Rigid_Body)
      RIGID_BODY_RESULTS(model, lsq, cycle, codes, g, n, listed, final, recorded);
    else
      ATOM_RESULTS(model, lsq, cycle, codes, results, g, n, listed, final, recorded);
    const std::int32_t code = Extra_Parameter_Code(model, g);
    if (code == 3 || code == 4) FORM_FACTOR_RESULTS(model, lsq, cycle, messages, codes, g, n, listed, final, recorded);
  }
  if (it.Dis > 0 || it.Ang > 0) RESTRAINT_RESULTS(model, cycle, g, listed, final);
  if (Phase_Is_Magnetic(model, g)) {
    if (Model_Of(it.Jbt) == Phase_Kind::Modulated)
      SUPERSPACE_MOMENT_RESULTS(model, lsq, cycle, codes, g, n, listed, final, recorded);
    else
      MAG_WRITE(model, lsq, cycle, messages, codes, results, g, n, listed, final, recorded);
  }
  // The two conditions are those of First_Pattern_Of_Phase, and patterns go in ascending order, so
  // the first one visited here is the one for which that function returns true.
  for (std::int32_t p = 1; p <= Patterns(model); ++p)
    if (Pattern_Active(model, p) && Contributes(model, g, p))
      PROFILE_RESULTS(model, reflections, cycle_setup, lsq, cycle, messages, codes, results, p, g, n, listed, final,
                      recorded);
}

}  // namespace

void CYCLE_RESULTS(Run_Type& run, std::int32_t cycle, std::int32_t status) {
  Clear_Results_Error(run.Results);
  // The final cycle is the last one requested or the one that converged: with NCY = 10, status 123
  // in cycle 4 already makes cycle 4 final.
  const bool final = cycle == run.Model.RUN_ITEMS.NCY || status == 123;
  // A final cycle is always listed; a nonzero Sho silences only the cycles before it.
  const bool listed = final || run.Model.RUN_ITEMS.Sho == 0;
  // This running count is passed by reference through the sections below and decides near the end
  // whether the out-of-limits list is written, so it must start at zero in each cycle.
  std::int32_t n = 0;
  const Fit_Labels_Type labels = Fit_Labels(run.Model);
  Recorded_Flags recorded = New_Recorded_Flags(run.Limits);
  Reset_Shift_Limits(run.Model, run.Lsq);
  List_Held_Limits(run.Model, run.Lsq, run.Cycle, n);
  Write_Banner(run.Model, run.Messages, cycle, status, listed, final);
  if (run.Model.RUN_ITEMS.Cry == Run_Job::Profile)
    for (std::int32_t p = 1; p <= Patterns(run.Model); ++p)
      if (Pattern_Active(run.Model, p) && !Pattern_Integrated(run.Model, p)) GOF_STATS(run.Model, p);

  // Holds the last phase that is not idle, and stays 0 if all are idle.
  std::int32_t last_phase = 0;
  for (std::int32_t g = 1; g <= Phases(run.Model); ++g) {
    if (run.Model.Phase_Data_Set(g).Items.PHASE_IDLE != 0) continue;
    last_phase = g;
    Write_Phase_Header(run.Model, run.Reflections, g, listed, final);
    Phase_Sections(run.Model, run.Reflections, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Codes, run.Results, g, n, listed, final, recorded);
  }

  for (std::int32_t p = 1; p <= Patterns(run.Model); ++p) {
    if (!Pattern_Active(run.Model, p)) continue;
    const bool laue = run.Model.Pattern_Data_Set(p).Items.Uni == X_Unit::Laue;
    // Integrated patterns drop out here unless they are Laue patterns. Those still get their
    // global parameters, but the point-by-point factors below need a pattern that is neither
    // integrated nor Laue.
    if (Pattern_Integrated(run.Model, p) && !laue) continue;
    GLOBAL_RESULTS(run.Model, run.Lsq, run.Cycle, run.Messages, run.Codes, p, n, listed, final, recorded);
    if (!Pattern_Integrated(run.Model, p) && !laue) RFACTORS_ALL_POINTS(run.Model, run.Lsq, run.Messages, p, listed, final, cycle, labels);
  }
  if (run.Model.RUN_ITEMS.NLI > 0) LINEAR_RESTRAINT_RESULTS(run.Model, run.Lsq, run.Cycle, listed, final);
  // This has to follow the phase and pattern loops, since n is complete only after them.
  if (listed && run.Model.RUN_ITEMS.Nre > 0 && n > 0) OUT_OF_LIMITS_LIST(run.Lsq, run.Codes, n, final);
  HELD_PARAMETERS_LIST(run.Cycle, run.Codes, listed, final);
  GLOBAL_CHI2_RESULTS(run.Cycle, run.Messages, cycle, listed, final);
  // With Opt set, the last phase that is not idle decides: if phase 3 of 3 is idle, the kind of
  // phase 2 counts. The test on last_phase comes first so that phase 0 is never looked up; with no
  // such phase the factors are not skipped.
  const bool skip_rfactors = run.Model.RUN_ITEMS.Opt && last_phase > 0 &&
                             !Is_Profile_Matching(run.Model.Phase_Data_Set(last_phase).Items.Jbt);
  if (!skip_rfactors) PHASE_RFACTORS(run, listed ? 1 : 0, cycle);
  if (run.Model.RUN_ITEMS.Cry == Run_Job::Profile)
    for (std::int32_t p = 1; p <= Patterns(run.Model); ++p) {
      const auto& it = run.Model.Pattern_Data_Set(p).Items;
      if (!Pattern_Active(run.Model, p) || Pattern_Integrated(run.Model, p) || it.Bkg_Model != Background_Model::Fourier_Filtering) continue;
      // The last argument is four times the points plus the rounded window: 1000 points and a
      // window of 50.4 give 4 * 1050 = 4200. The window is rounded before the multiplication, so
      // the result is a multiple of 4.
      FOURIER_FILTER_BACKGROUND(run.Model, run.Patterns, p, 4 * (it.NPTS + static_cast<std::int32_t>(std::lround(it.Fourier_Window))));
    }
}

// Writes without testing Rpa, so the caller must make sure that the record file is in use. The
// first two values get 9 columns and the other four 12; a value too wide for its field prints as
// asterisks.
void WRITE_RPA_BRAG(std::int32_t phase, const std::array<float, 6>& v) {
  orvl::Unit_Write(Rpa_Unit, std::string("(A,") + Phase_Digits(phase) + ",2F9.3,4F12.3)", "BRAG", phase, v[0], v[1],
                   v[2], v[3], v[4], v[5]);
}

}  // namespace ks
