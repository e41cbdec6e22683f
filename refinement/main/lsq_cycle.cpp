// lsq_cycle.cpp
// The least-squares cycles of one problem: background, per-point pass, integrated
// intensities, chi-square, restraints, solution, cycle results, hooks, and the tests that
// end the refinement.
#include "refinement/main/lsq_cycle.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/export_state.hpp"
#include "refinement/dims/intensities_state.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/agreement_items.hpp"
#include "refinement/dims/cycle_phase_times.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/results_state.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/work_array.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/background/background.hpp"
#include "refinement/final_output/final_output.hpp"
#include "refinement/main/job_stages.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/lsq/normal_equations.hpp"
#include "refinement/main/point_pass.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"
#include "refinement/profile/reflection_order.hpp"
#include "refinement/results/agreement_factors.hpp"
#include "refinement/results/cycle_results.hpp"

namespace ks {
namespace {


std::int32_t N_Patterns(const Model_Type& model) { return std::clamp(model.NPATTERNS, 0, NPATT); }
std::int32_t N_Phases(const Model_Type& model) { return std::clamp(model.NPHASE, 0, NPHT); }
const Pattern_Items_Type& Items(const Model_Type& model, std::int32_t p) { return model.Pattern_Data_Set(p).Items; }
bool Pattern_On(const Model_Type& model, std::int32_t p) { return Items(model, p).PATTERN_REFINED == 1; }

template <class... A>
void Out(std::string_view format, const A&... v) {
  if (orvl::Unit_Is_Connected(Out_Unit)) (void)orvl::Unit_Write(Out_Unit, format, v...);
}

/// Ends the cycles on a refusal or an error that the run cannot go past: the reader's error
/// state carries the text, which the run driver reports before it stops the program.
void Refuse(Read_State_Type& read_state, std::string_view text) {
  if (!read_state.PCR_Error) Set_PCR_Error(read_state, text);
}

/// A stage that refused (its own error state set) ends the cycles with its text.
bool Stage_Refused(Read_State_Type& read_state, const Results_State_Type& results,
                   const Intensities_State_Type& intensities, const Export_State_Type& export_state) {
  if (read_state.PCR_Error) return true;
  if (intensities.Intensities_Error) Refuse(read_state, " =>" + intensities.Intensities_Error_Text);
  else if (export_state.Export_Error) Refuse(read_state, " =>" + export_state.Export_Error_Text);
  else if (results.Results_Error) Refuse(read_state, " =>" + results.Results_Error_Text);
  return read_state.PCR_Error;
}

/// A contributing phase whose kind has no structure-factor routine in this build: the run
/// stops before its first cycle with a message naming them, instead of refining intensities
/// of zero. True when it stops. Profile patterns check every kind; integrated intensities
/// (and single-crystal runs) the phases with displacement matrices, which no intensity
/// routine takes.
bool Structure_Factors_Missing(Model_Type& model_record, Read_State_Type& read_state) {
  for (std::int32_t p = 1; p <= N_Patterns(model_record); ++p) {
    if (!Pattern_On(model_record, p)) continue;
    const bool integrated = model_record.RUN_ITEMS.Cry != Run_Job::Profile || model_record.INTEGRATED_DATA(p);
    for (std::int32_t ph = 1; ph <= N_Phases(model_record); ++ph) {
      if (model_record.Phase_Pattern_Data(ph, p).Items.Contribution != 1) continue;
      const Phase_Kind kind = model_record.Phase_Data_Set(ph).Items.Jbt;
      if (integrated && Model_Of(kind) != Phase_Kind::Modulated_Crystal_Magnetic) continue;
      if (kind == Phase_Kind::Crystal || Is_Profile_Matching(kind)) continue;
      if (kind == Phase_Kind::Rigid_Body) continue;
      const Phase_Kind model = Model_Of(kind);
      if (model == Phase_Kind::Magnetic || model == Phase_Kind::Conical || model == Phase_Kind::Crystal_Magnetic ||
          model == Phase_Kind::Modulated)
        continue;
      if (kind == Phase_Kind::Symmetry_Modes || kind == Phase_Kind::Magnetic_Symmetry_Modes) continue;
      const bool magnetic = Is_Magnetic(kind) || Model_Of(kind) == Phase_Kind::Modulated;
      Refuse(read_state, orvl::Fortran_Write("(a,i3,a,i4,a)",
                                      magnetic ? " => The magnetic structure factors of phase" : " => The structure factors of phase",
                                      ph, " (Jbt =", Code_Number(kind),

                                      ") are not available in this build: the refinement stops before its first cycle"));
      return true;
    }
  }
  return false;
}

/// The integrated-intensity phases of pattern p: their R-factor routine (unless final) and
/// the sum of W_PAT INT_PHASE_CHI2 of those with |Irf| = 4, whose weighted sums of squares
/// go to the cycle's data sum.
float Integrated_Chi2(Run_Type& run, std::int32_t p, std::int32_t c, bool final_pass) {
  float s = 0.0f;
  for (std::int32_t ph = 1; ph <= N_Phases(run.Model); ++ph) {
    const Phase_Pattern_Items_Type& pp = run.Model.Phase_Pattern_Data(ph, p).Items;
    if (!final_pass) {
      if (pp.Contribution != 1) continue;
      if (Items(run.Model, p).Uni == X_Unit::Laue)
        RFACT_LAUE_INTENS(run, p, ph, 2, c);
      else
        RFACT_INT_INTENS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup,
                         run.Cycle, run.Messages, run.Read, run.Structure_Factors, run.Intensities, run.Export,
                         run.Main, p, ph, 2, c);
    }
    if (Is_Integrated_List(pp.Irf)) {
      s += Items(run.Model, p).W_PAT * run.Intensities.INT_PHASE_CHI2(p, ph);
      run.Cycle.CHI2_INTENSITY_SUM += Items(run.Model, p).W_PAT * run.Intensities.INT_PHASE_WD2(p, ph);
      run.Cycle.CHI2_HAS_INTENSITIES = true;
    }
  }
  return s;
}

/// Chi-square did not decrease with Dum = 2 (Stops_On_Divergence): the run stops, the run driver saying why in the
/// listings and on the screen and ending with a failure status.
void Check_Stop_Divergence(const Messages_Type& messages, Read_State_Type& read_state, std::int32_t c) {
  WRITE_MESSAGE_NUM(messages, " STOP at cycle", c, 0.0f, 1);
  WRITE_MESSAGE(messages, " because of divergence");
  Refuse(read_state, orvl::Fortran_Write("(a,i3,a)", " STOP because of divergence: Chi2 did not decrease at cycle", c,
                                  " (Dum = 2)"));
}

void Report_Strong_Divergence(const Messages_Type& messages, Read_State_Type& read_state, std::int32_t c, float first, float s) {
  Out("(A,I3)", " ==> Strong DIVERGENCE!!, at cycle no.:", c);
  Out("(A)", "  -> Please, fix some parameters in order to determine the origin of divergence");
  Out("(A)", "  -> Check wrong box constraints, 0-initial values, etc");
  Out("(A,F14.3)", " => Chi2_Previous: ", first);
  Out("(A,F14.3)", " => Chi2__Current: ", s);
  WRITE_MESSAGE_NUM(messages, "==> Strong DIVERGENCE!!, at cycle no.:", c, 0.0f, 1);
  WRITE_MESSAGE(messages, "==> Please, fix some parameters in order to determine the origin of divergence");
  WRITE_MESSAGE(messages, "==> Check wrong box constraints, 0-initial values, etc");
  WRITE_MESSAGE_STOP(messages, "Unrecoverable divergence!! ", 0);
  WRITE_MESSAGE(messages, "WARNING: Abnormal end, final calculations and writing...");
  // The run ends here with a failure status, the listings and the screen naming the rule.
  Refuse(read_state, orvl::Fortran_Write("(a,i3,a)", " => Strong divergence at cycle", c,
                                  ": Chi2 above 5000 times that of the first cycle; the refinement stops"));
}

/// Writes the structure-viewer files of a cycle (Ls2 = 5).
void Write_Viewer_Files(Run_Type& run) {
  std::int32_t before = 0;
  for (std::int32_t ph = 1; ph <= N_Phases(run.Model); ++ph) {
    const Viewer_File_Type f = Viewer_File_Of(run.Model, ph);
    const std::int32_t unit = 130 + f.Host;
    bool ok = true;
    if (f.Host == ph)
      ok = orvl::Open_Unit(unit, f.Name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) == 0;
    if (!ok) {
      Refuse(run.Read, " => Error opening the structure-viewer file: " + f.Name + Unit_Failure_Reason_Text());
      break;
    }
    WRITE_VTL(run, ph, before, unit, f.Mode);
    before += run.Model.NATM(ph);
    if (run.Export.Export_Error) break;
  }
  for (std::int32_t ph = 1; ph <= N_Phases(run.Model); ++ph) {
    if (!orvl::Unit_Is_Connected(130 + ph)) continue;
    Close_Output_Unit(run.Messages, 130 + ph);
  }
}

/// Closes the share of the normal matrix that the last pass added, weighted by `weight`.
void Close_Share(Weighted_Shares_Type& shares, const Lsq_Work_Type& lsq, double weight) {
  if (shares.Needed) Close_Share(shares, lsq.RJAC.Data(), lsq.RJAC.Extent(0), weight);
}

/// The weight of the terms that pattern p adds to the normal equations.
float Equation_Weight(const Model_Type& model, const Intensities_State_Type& intensities, std::int32_t p) {
  const Pattern_Items_Type& it = Items(model, p);
  return model.INTEGRATED_DATA(p) || model.RUN_ITEMS.Cry != Run_Job::Profile
             ? Intensity_Equation_Weight(it, intensities.ALT_INT_ROUTINES)
             : Profile_Equation_Weight(it);
}

/// True when some pattern of the equations adds its terms with a weight other than 1: the
/// covariance then takes the second matrix of the shares. One pattern alone has weight 1.
bool Shares_Needed(const Model_Type& model, const Intensities_State_Type& intensities) {
  for (std::int32_t p = 1; p <= N_Patterns(model); ++p)
    if (Pattern_On(model, p) && Equation_Weight(model, intensities, p) != 1.0f) return true;
  return false;
}

/// The fit of cycle c under restraints, weighted by its Chi2 s: the last so far, and the
/// first of the run.
void Record_Restrained_Fit(const Model_Type& model, Cycle_State_Type& cycle, std::int32_t c, float s) {
  const Restrained_Fit_Type fit{s, Restraint_Data_Sum(cycle), Restraint_Squares(model, cycle)};
  if (c == 1 || !cycle.RESTRAINED) cycle.FIRST_FIT = fit;
  cycle.LAST_FIT = fit;
  cycle.RESTRAINT_WEIGHT = s;
  cycle.RESTRAINED = true;
}

/// The profile part of a cycle: reflection order, background and the per-point pass of every
/// profile pattern, each closing its share. False when a stage refused.
bool Profile_Pass(Run_Type& run, std::int32_t c, bool& negative_width, Weighted_Shares_Type& shares) {
  const Run_Items_Type& items = run.Model.RUN_ITEMS;
  const auto profile = [&run](std::int32_t p) { return Pattern_On(run.Model, p) && !run.Model.INTEGRATED_DATA(p); };
  Phase_Timer order(run.Main.PHASE_TIMES, Cycle_Phase::Order);
  for (std::int32_t p = 1; p <= N_Patterns(run.Model); ++p)
    if (profile(p) && (items.Ias == 1 || c == 1)) ORDER_REFLECTIONS(run, p, Items(run.Model, p).NPTS);
  order.Stop();
  Phase_Timer background(run.Main.PHASE_TIMES, Cycle_Phase::Background);
  for (std::int32_t p = 1; p <= N_Patterns(run.Model); ++p) {
    if (!profile(p)) continue;
    run.Profile_Work.N_POINTS_CALC(p) = 0;
    run.Profile_Work.N_POINTS_REFL(p) = 0;
    Cycle_Background(run.Model, run.Patterns, run.Main, p);
  }
  background.Stop();
  WRITE_MESSAGE(run.Messages, "Calculation of Yi for all points + Normal Matrix & Vector...");
  for (std::int32_t p = 1; p <= N_Patterns(run.Model); ++p) {
    if (!profile(p)) continue;
    Calc_Pattern_Points(run, p, negative_width);
    if (Stage_Refused(run.Read, run.Results, run.Intensities, run.Export)) return false;
    Close_Share(shares, run.Lsq, Equation_Weight(run.Model, run.Intensities, p));
    Agreement_Type& a = run.Model.Pattern_Data_Set(p).Agreement;
    a.NPoints_All = run.Profile_Work.N_POINTS_CALC(p);
    a.NPoints_Bragg = run.Profile_Work.N_POINTS_REFL(p);
  }
  return true;
}

/// The integrated-intensity part of a cycle, each pattern closing its share. False when a
/// stage refused.
bool Intensity_Pass(Run_Type& run, std::int32_t n, Weighted_Shares_Type& shares) {
  const Run_Items_Type& items = run.Model.RUN_ITEMS;
  for (std::int32_t p = 1; p <= N_Patterns(run.Model); ++p) {
    if (!Pattern_On(run.Model, p)) continue;
    if (items.Cry == Run_Job::Single_Crystal) {
      if (Gives_Flipping_Ratios(items.itypd)) {
        WRITE_MESSAGE(run.Messages, " Simulation of flipping ratios");
        Fixed_Table<float, NPHT> ratio("flipping ratios");
        SIM_FLIPPING_RATIOS(run, p, ratio);
      } else {
        WRITE_MESSAGE(run.Messages, " Simulation of single crystal intensities");
        SIM_SC_INTENSITIES(run, p);
      }
    } else {
      if (items.SINGLE_PATTERN_LAYOUT)
        WRITE_MESSAGE(run.Messages, " Calculation of Integrated intensities/Flipping ratios + Normal Matrix & vector...");
      const bool laue = Items(run.Model, p).Uni == X_Unit::Laue;
      if (laue)
        run.Intensities.ALT_INT_ROUTINES ? CALC_LAUE_INTENS_2(run, p, n) : CALC_LAUE_INTENS(run, p, n);
      else
        run.Intensities.ALT_INT_ROUTINES ? CALC_INT_INTENS_2(run, p, n) : CALC_INT_INTENS(run, p, n);
    }
    if (Stage_Refused(run.Read, run.Results, run.Intensities, run.Export)) return false;
    Close_Share(shares, run.Lsq, Equation_Weight(run.Model, run.Intensities, p));
  }
  return true;
}

}  // namespace

std::string Cycle_Message_Line(Model_Type& model, Main_State_Type& main_state, std::int32_t n) {
  std::string s = n == 0 ? "Control file *.pcr: " + orvl::Trim_Text(CODEFIL(model, main_state, 0))
                         : "Pattern: " + orvl::Fortran_Write("(i3)", n) + "  " + orvl::Trim_Text(CODEFIL(model, main_state, n));
  return orvl::Pad_Text(s, 512);
}

bool INT_DATA_PRESENT(Model_Type& model) {
  if (model.RUN_ITEMS.Cry != Run_Job::Profile) return true;
  for (std::int32_t p = 1; p <= N_Patterns(model); ++p)
    if (Pattern_On(model, p) && model.INTEGRATED_DATA(p)) return true;
  return false;
}

std::int32_t CONV_BY_SHIFTS(const Model_Type& model) { return model.RUN_ITEMS.LSQ_Switch; }

namespace {

/// The sums of the agreement factors of a pattern, all finite numbers. A value that the
/// single-precision sums cannot hold (an observed or calculated intensity whose square is
/// beyond the range of a real) leaves an infinity or a NaN there, and with it R-factors
/// and a Chi2 that mean nothing.
bool Finite_Agreement_Sums(const Agreement_Type& a) {
  for (const Point_Set_Statistics* set : {&a.All, &a.Bragg})
    for (const float v : {set->SumYdif, set->Residual, set->SumYcal, set->SumYobs, set->SumwYobsSQ})
      if (!std::isfinite(v)) return false;
  return true;
}

/// The refusal of a cycle whose agreement factors are not finite numbers.
std::string Not_Finite_Text(std::string_view what, std::int32_t c) {
  return " => The " + std::string(what) + " of cycle " + std::to_string(c) +
         " are not finite numbers: a value of the observed or the calculated pattern is beyond what their sums can hold";
}

}  // namespace

std::optional<float> Cycle_Chi2(Run_Type& run, std::int32_t c, bool final_pass) {
  const Run_Items_Type& items = run.Model.RUN_ITEMS;
  float s = 0.0f;
  run.Cycle.CHI2_POWDER_SUM = 0.0f;
  run.Cycle.CHI2_INTENSITY_SUM = 0.0f;
  run.Cycle.CHI2_HAS_PROFILES = run.Cycle.CHI2_HAS_INTENSITIES = false;
  const std::int32_t npat = std::max(N_Patterns(run.Model), 1);
  const std::int32_t share = run.Model.NPAR_REFINED / npat;
  for (std::int32_t p = 1; p <= N_Patterns(run.Model); ++p) {
    if (!Pattern_On(run.Model, p)) continue;
    const bool integrated = run.Model.INTEGRATED_DATA(p);
    if (items.Cry != Run_Job::Profile) {
      if (!final_pass && (integrated || items.SINGLE_PATTERN_LAYOUT)) s += Integrated_Chi2(run, p, c, false);
      continue;
    }
    if (integrated) {
      s += Integrated_Chi2(run, p, c, final_pass);
    } else {
      // The observations of the pattern less its share of the parameters: a pattern with
      // none left has no chi-square (it would be infinite or negative).
      const std::int32_t m = run.Profile_Work.N_POINTS_REFL(p) - share;
      if (m <= 0) {
        const Pattern_Data_Type& data = run.Model.Pattern_Data_Set(p);
        Refuse(run.Read, " => Chi2 of pattern " + std::to_string(p) + " cannot be formed: " + std::to_string(run.Profile_Work.N_POINTS_REFL(p)) +
               " points with reflections for " + std::to_string(share) +
               " refined parameters; fix some parameters or extend the pattern (data file " +
               orvl::Trim_Text(data.Data_File) + orvl::Trim_Text(data.Data_File_Ext) + ")");
        return std::nullopt;
      }
      Clear_Results_Error(run.Results);
      SCOR_FACTOR(run.Limits, run.Model, run.Patterns, run.Profile_Work, p, c, final_pass ? 123 : run.Cycle.CONV_FLAG);
      if (Stage_Refused(run.Read, run.Results, run.Intensities, run.Export)) return std::nullopt;
      if (!Finite_Agreement_Sums(run.Model.Pattern_Data_Set(p).Agreement)) {
        Refuse(run.Read, Not_Finite_Text("agreement factors of pattern " + std::to_string(p), c));
        return std::nullopt;
      }
      const float sum = Items(run.Model, p).W_PAT * run.Model.Pattern_Data_Set(p).Agreement.Bragg.Residual;
      run.Cycle.CHI2_POWDER_SUM += sum;
      run.Cycle.CHI2_HAS_PROFILES = true;
      s += sum / static_cast<float>(m);
    }
    if (Stage_Refused(run.Read, run.Results, run.Intensities, run.Export)) return std::nullopt;
  }
  if (!std::isfinite(s)) {
    Refuse(run.Read, Not_Finite_Text("Chi2 and the agreement factors", c));
    return std::nullopt;
  }
  return s;
}

bool Stop_Requested(const Model_Type& model, const Cycle_State_Type& cycle, const Messages_Type& messages, std::int32_t asked) {
  if (model.RUN_ITEMS.NCY >= asked) return false;
  // The cycle that ended the run is the one just finished, whatever number the front end
  // raised its request to; the listing records the end as well as the screen.
  const char* text = " Termination forced by user at cycle";
  const char* next = " The program proceeds with final calculations";
  WRITE_MESSAGE_NUM(messages, text, cycle.CURRENT_CYCLE, 0.0f, 1);
  WRITE_MESSAGE(messages, next);
  Out("(a)", Message_Num_Line(text, cycle.CURRENT_CYCLE, 0.0f, 1));
  Out("(a)", Message_Line(next));
  return true;
}

bool Interrupt_Requested(const Cycle_State_Type& cycle, const Messages_Type& messages) {
  const int signal = Interrupt_Signal();
  if (signal == 0) return false;
  WRITE_MESSAGE_NUM(messages, " Run interrupted (" + Signal_Name(signal) + ") at cycle", cycle.CURRENT_CYCLE, 0.0f, 1);
  WRITE_MESSAGE(messages, " The program writes the listings of this cycle and stops; the control file is not replaced");
  return true;
}

bool Strong_Divergence(std::int32_t c, float first_chi2, float s) { return c > 1 && s > 5000.0f * first_chi2; }

Cycle_End Convergence_Test(const Lsq_Work_Type& lsq, Cycle_State_Type& cycle, const Messages_Type& messages,
                           const Codes_State_Type& codes, float& prev_chi2, float s, std::int32_t n, bool by_shifts,
                           Convergence_Rule rule, float eps) {
  if (!by_shifts) {
    if (std::fabs(prev_chi2 - s) > 0.001f) {
      prev_chi2 = s;
      return Cycle_End::Next;
    }
    return Cycle_End::Converged;
  }
  if (Stops_On_Divergence(rule) && !(prev_chi2 - s > 0.0f)) return Cycle_End::Diverged;
  if (prev_chi2 - s > 0.0f) prev_chi2 = s;
  const Shift_Ratio_Type r = Largest_Shift_Ratio(lsq, cycle, n, eps);
  if (std::fabs(r.Ratio) > 1.0f) {
    WRITE_MESSAGE(messages, " Conv. not yet reached -> [Max] Shift(" + orvl::Trim_Text(codes.REFINED_SET.Name(r.K)) +
                  ")/(eps*Sigma)=" + orvl::Fortran_Write("(f8.2)", r.Ratio) + " abs> 1");
    return Cycle_End::Next;
  }
  return Cycle_End::Converged;
}

Shift_Ratio_Type Largest_Shift_Ratio(const Lsq_Work_Type& lsq, Cycle_State_Type& cycle, std::int32_t n, float eps) {
  Shift_Ratio_Type best;
  for (std::int32_t k = 1; k <= n; ++k) {
    // A parameter held at the edge of its range is not in the equations of the cycle.
    if (std::binary_search(cycle.HELD_PARAMETERS.begin(), cycle.HELD_PARAMETERS.end(), k)) continue;
    const float r = lsq.VX(k) / std::max(std::sqrt(std::fabs(lsq.RJAC(k, k))) * eps, 1.0e-7f);
    if (best.K == 0 || std::fabs(r) > std::fabs(best.Ratio)) best = {k, r};
  }
  return best;
}

void Print_Normal_Matrix(const Lsq_Work_Type& lsq, const Messages_Type& messages, Matrix_Print what, std::int32_t n, std::int32_t c) {
  if (what == Matrix_Print::Diagonal) {
    Out("(/,A,I5)", " => Diagonal of LSQ matrix before inversion at cycle:", c);
    std::vector<orvl::Fortran_Item> v;
    for (std::int32_t k = 1; k <= n; ++k) {
      const auto e = orvl::Fortran_Items(k, ":", lsq.RJAC(k, k));
      v.insert(v.end(), e.begin(), e.end());
    }
    if (orvl::Unit_Is_Connected(Out_Unit))
      for (const auto& line : orvl::Fortran_Write_Records_Items("(8(i3,a,f9.2))", v)) (void)orvl::Write_Record(Out_Unit, line);
    return;
  }
  const std::string head = what == Matrix_Print::Before_Restraints ? " => LSQ matrix and vector before applying restraints and inversion at cycle:"
                                     : " => LSQ matrix and vector before inversion at cycle:";
  Out("(/,A,I5)", head, c);
  if (what == Matrix_Print::Before_Restraints) {
    WRITE_MESSAGE(messages, " ");
    WRITE_MESSAGE(messages, head + orvl::Fortran_Write("(i5)", c));
  }
  const std::string format = "(" + orvl::Fortran_Write("(i3)", n) + "g10.3,g14.3)";
  for (std::int32_t k = 1; k <= n; ++k) {
    std::vector<float> row;
    for (std::int32_t l = 1; l <= n; ++l) row.push_back(lsq.RJAC(k, l));
    if (orvl::Unit_Is_Connected(Out_Unit))
      for (const auto& line : orvl::Fortran_Write_Records(format, row, lsq.VX(k))) (void)orvl::Write_Record(Out_Unit, line);
  }
}

Viewer_File_Type Viewer_File_Of(Model_Type& model_record, std::int32_t ph) {
  Viewer_File_Type f;
  f.Host = ph;
  const Phase_Kind model = Model_Of(model_record.Phase_Data_Set(ph).Items.Jbt);
  const std::string digits = std::to_string(ph);
  if (Is_Magnetic_Only(model)) {
    f.Mode = -1;
    const std::string marker = "magph" + (ph < 10 ? digits + " " : digits);
    for (std::int32_t q = 1; q < ph; ++q)
      if (orvl::Pad_Text(model_record.Phase_Data_Set(q).Name, 164).find(marker) != std::string::npos) {
        f.Mode = q;
        f.Host = q;
        break;
      }
  } else if (model == Phase_Kind::Crystal_Magnetic) {
    f.Mode = -10;
  }
  f.Name = Viewer_File_Name(model_record, f.Host);
  return f;
}

void ITER(Run_Type& run, std::int32_t& result, std::int32_t n_refined) {
  result = 0;
  const Run_Items_Type& items = run.Model.RUN_ITEMS;
  const std::int32_t n = std::clamp(n_refined, 0, run.Limits.MaxPARAM);
  Clear_Intensities_Error(run.Intensities);
  Clear_Export_Error(run.Export);
  Clear_Results_Error(run.Results);
  Clear_LSQ_Error(run.Main);
  run.Main.LSQ_Singular_In_Effect = {};
  std::vector<std::string> lines(static_cast<std::size_t>(N_Patterns(run.Model)) + 1);
  lines[0] = Cycle_Message_Line(run.Model, run.Main, 0);
  for (std::int32_t p = 1; p <= N_Patterns(run.Model); ++p) {
    if (!Pattern_On(run.Model, p)) continue;
    lines[static_cast<std::size_t>(p)] = Cycle_Message_Line(run.Model, run.Main, p);
    Set_Background_Flags(run.Model, run.Main, p);
  }
  std::vector<float> prev_shift(static_cast<std::size_t>(n), 0.0f);
  // Patterns that share the chi-square (weights other than 1): the covariance of their joint
  // solution is H^-1 M H^-1, M formed from each pattern's share of the normal matrix.
  const bool joint = Shares_Needed(run.Model, run.Intensities);
  Weighted_Shares_Type shares;
  run.Cycle.RANGE_HOLDS.clear();
  run.Cycle.HELD_PARAMETERS.clear();
  run.Cycle.CONV_FLAG = 0;
  run.Cycle.RESTRAINED = false;
  run.Cycle.RESTRAINT_WEIGHT = 0.0f;
  run.Cycle.FIRST_FIT = run.Cycle.LAST_FIT = {};
  float first_chi2 = 1.0e38f, prev_chi2 = 1.0e38f;
  bool negative_width = false;
  const std::int32_t limit = items.NCY;
  const bool pattern_calc = Is_Calculation(Items(run.Model, 1).Job);
  if (Structure_Factors_Missing(run.Model, run.Read)) {
    result = 1;
    return;
  }
  for (std::int32_t c = 1; c <= limit; ++c) {
    for (std::int32_t ph = 1; ph <= NPHT; ++ph)
      run.Cycle.MODES_READY(ph) = run.Cycle.MAG_READY(ph) = run.Cycle.MODES_ND_READY(ph) = 0;
    run.Cycle.CURRENT_CYCLE = c;
    WRITE_MESSAGE(run.Messages, "   ");
    WRITE_MESSAGE_NUM(run.Messages, " ===================>>> CYCLE:", run.Cycle.CURRENT_CYCLE, 0.0f, 1);
    WRITE_MESSAGE(run.Messages, "   ");
    WRITE_MESSAGE(run.Messages, lines[0]);
    for (std::int32_t p = 1; p <= N_Patterns(run.Model); ++p)
      if (Pattern_On(run.Model, p)) WRITE_MESSAGE(run.Messages, lines[static_cast<std::size_t>(p)]);
    for (std::int32_t k = 1; k <= n; ++k) {
      run.Lsq.VX(k) = 0.0f;
      for (std::int32_t l = 1; l <= n; ++l) run.Lsq.RJAC(k, l) = 0.0f;
    }
    Begin_Shares(shares, n, joint);
    if (items.Cry == Run_Job::Profile && !Profile_Pass(run, c, negative_width, shares)) {
      result = 1;
      return;
    }
    if (INT_DATA_PRESENT(run.Model) && !Intensity_Pass(run, n, shares)) {
      result = 1;
      return;
    }
    if (pattern_calc) break;
    if (n > 0) WRITE_MESSAGE(run.Messages, " Solving L.S. equations...");
    Phase_Timer agreement(run.Main.PHASE_TIMES, Cycle_Phase::Agreement);
    const std::optional<float> chi2 = Cycle_Chi2(run, c, false);
    agreement.Stop();
    if (!chi2) {
      result = 1;
      return;
    }
    float s = *chi2;
    run.Cycle.GLOBAL_CHI2 = s;
    if (c == 1) {
      first_chi2 = s;
      // The reference that a worse fit is judged by: the Chi2 the control file gave, or this
      // first cycle's when it gave none (a file written by hand, or by another program).
      if (!items.PREVIOUS_CHI2_READ || items.PREVIOUS_CHI2 < 1.0e-4f) run.Model.RUN_ITEMS.PREVIOUS_CHI2 = s;
    } else if (Strong_Divergence(c, first_chi2, s)) {
      Report_Strong_Divergence(run.Messages, run.Read, c, first_chi2, s);
      result = 1;
      return;
    }
    Phase_Timer solution(run.Main.PHASE_TIMES, Cycle_Phase::Solution);
    // A parameter whose derivative is zero where it starts is named before the solution meets
    // its empty column.
    if (c == 1) Report_Zero_Derivatives(run.Messages, run.Codes, Parameters_Without_Derivative(run.Lsq, n));
    if (RESTRAINTS_PRESENT(run.Model)) PHASE_RESTRAINTS(run, s);
    if (Prints_Each_Cycle(items.Mat, Matrix_Print::Before_Restraints))
      Print_Normal_Matrix(run.Lsq, run.Messages, Matrix_Print::Before_Restraints, n, c);
    if (items.NLI > 0) LINEAR_RESTRAINTS(run, s);
    // The restraints enter the second matrix as they enter the first.
    Close_Share(shares, run.Lsq, 1.0);
    if (RESTRAINTS_PRESENT(run.Model) || items.NLI > 0) Record_Restrained_Fit(run.Model, run.Cycle, c, s);
    for (const Matrix_Print print : {Matrix_Print::Diagonal, Matrix_Print::Before_Inversion})
      if (Prints_Each_Cycle(items.Mat, print)) Print_Normal_Matrix(run.Lsq, run.Messages, print, n, c);
    if (Stage_Refused(run.Read, run.Results, run.Intensities, run.Export)) {
      result = 1;
      return;
    }
    if (n > 0) {
      const Solution_Status st = Solve_Cycle_Equations(run.Lsq, run.Cycle, run.Messages, run.Codes, run.Main, n, s, prev_shift, &shares);
      if (st == Solution_Status::Bad_Diagonal) {
        // The refinement cannot go on: the run ends with a failure status, not as a
        // normal end without its final output.
        Refuse(run.Read, " => " + run.Main.LSQ_Error_Text);
        result = 1;
        return;
      }
      if (st == Solution_Status::Singular) {
        Refuse(run.Read, run.Main.LSQ_Error && !orvl::Trim_Text(run.Main.LSQ_Error_Text).empty() ? " => " + run.Main.LSQ_Error_Text : " Singular Matrix!! ");
        result = 1;
        return;
      }
      run.Lsq.CYCLE_CONDITION_NUMBER = run.Main.COND_ESTIMATE;
    } else {
      run.Lsq.CYCLE_CONDITION_NUMBER = 1.0f;
    }
    solution.Stop();
    // A signal caught during the cycle makes it the last one, its results listed as final.
    const bool interrupted = Interrupt_Requested(run.Cycle, run.Messages);
    if (interrupted) run.Model.RUN_ITEMS.NCY = c;
    WRITE_MESSAGE_NUM(run.Messages, " Writing results for cycle", c, 0.0f, 1);
    Clear_Results_Error(run.Results);
    Phase_Timer results(run.Main.PHASE_TIMES, Cycle_Phase::Results);
    CYCLE_RESULTS(run, c, run.Cycle.CONV_FLAG);
    results.Stop();
    if (Stage_Refused(run.Read, run.Results, run.Intensities, run.Export)) {
      result = 1;
      return;
    }
    const Cycle_Output ls2 = Items(run.Model, 1).Ls2;
    if (Plots_Each_Cycle(ls2)) CYCLE_HOOK(run.Cycle.CURRENT_CYCLE);
    // A front asks after every cycle: its menu's requests count whatever the pattern asks
    // (the run-control file it reads only with Ls2 = -4).
    std::int32_t asked = run.Cycle.CURRENT_CYCLE;
    CHECK_STOP_REQUEST(asked);
    if (Output_Asked(Run_File_Code::Cycle_Viewers, {run.Model, run.Main, run.Messages})) {
      Write_Viewer_Files(run);
      if (Stage_Refused(run.Read, run.Results, run.Intensities, run.Export)) {
        result = 1;
        return;
      }
    }
    if (interrupted || Stop_Requested(run.Model, run.Cycle, run.Messages, asked)) break;
    const Cycle_End end = Convergence_Test(run.Lsq, run.Cycle, run.Messages, run.Codes, prev_chi2, s, n, CONV_BY_SHIFTS(run.Model) != 0, items.Dum, items.Eps);
    if (end == Cycle_End::Diverged) {
      Check_Stop_Divergence(run.Messages, run.Read, c);
      result = 1;
      return;
    }
    if (end == Cycle_End::Next) continue;
    // Converged: the results once more with zero shifts.
    run.Cycle.CONV_FLAG = 123;
    run.Cycle.CURRENT_CYCLE = run.Model.RUN_ITEMS.NCY;
    for (std::int32_t k = 1; k <= n; ++k) run.Lsq.VX(k) = 0.0f;
    if (items.Cry == Run_Job::Profile) {
      const std::optional<float> again = Cycle_Chi2(run, c, true);
      if (!again) {
        result = 1;
        return;
      }
      s = *again;
    }
    run.Cycle.GLOBAL_CHI2 = s;
    Clear_Results_Error(run.Results);
    CYCLE_RESULTS(run, c, 123);
    if (Stage_Refused(run.Read, run.Results, run.Intensities, run.Export)) {
      result = 1;
      return;
    }
    break;
  }
  // The fit at the end is that of the last Chi2, recomputed on convergence.
  if (run.Cycle.RESTRAINED) {
    run.Cycle.LAST_FIT.Data_Chi2 = run.Cycle.GLOBAL_CHI2;
    run.Cycle.LAST_FIT.Data_Sum = Restraint_Data_Sum(run.Cycle);
  }
  // End steps. A pattern calculation leaves the observed pattern as it was: its files take
  // the calculated one in its place (the final output), and a refinement that follows in the
  // same record still fits the measurement.
  if (Calculation_Shown_As_Observed(run.Model)) CYCLE_HOOK(1);
  if (negative_width) {
    WRITE_MESSAGE(run.Messages, "Negative GAUSSIAN and/or LORENTZIAN FWHM detected ...");
    WRITE_MESSAGE(run.Messages, "Check the FWHM in the list of reflections given in the OUT file ...");
    WRITE_MESSAGE(run.Messages, "Restart, eventually, with new values of half-width parameters ...");
  }
  // The fit ends as the last solution left it: a matrix its data could not decide is said,
  // whatever the correlations printed.
  Report_Singular_In_Effect(run.Messages, run.Codes, run.Main.LSQ_Singular_In_Effect);
  WRITE_MESSAGE(run.Messages, Interrupt_Signal() != 0 ? "Interrupted run, final calculations and writing..."
                                        : "Normal end, final calculations and writing...");
}

}  // namespace ks
