// optimization_lsq_marquardt_fits.cpp
// The Marquardt fitting drivers: a fixed number of cycles of the Marquardt step with
// a convergence test after each, the restoring of parameters that move too far in
// one cycle, messages for the caller, a listing and the final report.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/optimisation/optimization_lsq.hpp"
#include "library/optimisation/optimization_lsq_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"

namespace orvl {

namespace {

// Repeats Marquardt steps until chi2 settles, a step fails or the requested cycles are used up,
// then writes the final report. Marquardt_Fit_V1 and Marquardt_Fit_V2 check their data and give
// the shared loop Run_Cycles callbacks that hide whether a step works on plain arrays or on the
// records. Values go from the vector into the step, from there to LSQ_New_Values, and back into
// the vector at the end of a cycle that neither failed nor converged. Because the recording, the
// restore test and the listing all use that module-wide state, their order within a cycle matters.
constexpr std::size_t Message_Length = 180;

/// The caller's text lines, or the standard output when there are none.
class Messages {
 public:
  explicit Messages(std::vector<std::string>* lines) : lines_(lines) {
    // Old text is blanked at its own length, so a line this fit does not reach shows no message of
    // an earlier one. The vector is not resized: its size on entry limits how many messages are
    // kept.
    if (lines_ != nullptr)
      for (auto& l : *lines_) l.assign(l.size(), ' ');
  }
  /// The next line (the counter advances).
  void Next(const std::string& message) {
    if (lines_ == nullptr) return Print(message);
    Store(count_, message);
    ++count_;
  }
  /// The line after the last one stored, without advancing the counter.
  void After(const std::string& message) {
    if (lines_ == nullptr) return Print(message);
    Store(count_, message);
  }
  bool To_Lines() const { return lines_ != nullptr; }

 private:
  // Lines beyond the caller's array are not stored.
  void Store(std::size_t i, const std::string& message) {
    if (i < lines_->size()) (*lines_)[i] = Pad_Text(message, Message_Length);
  }
  static void Print(const std::string& message) {
    Write_Record(Std_Output_Unit, Trim_Text(Pad_Text(message, Message_Length)));
  }
  // Not owned; null sends the messages to the standard output instead.
  std::vector<std::string>* lines_;
  std::size_t count_ = 0;
};

/// The header of a fit: its size, and the free-parameter names and count.
std::int32_t Start_Fit(int unit, std::int32_t nobs, std::span<const float> x, LSQ_Control_Type& control,
                       const LSQ_Parameter_Vector_Type& vector, const std::vector<std::size_t>& free) {
  Unit_Write(unit, "(/,a)", " -------------------------------------------------");
  Unit_Write(unit, "(a,i3,a)", " => Marquardt Least Squares Fitting for ", control.ncyc, " cycles");
  Unit_Write(unit, "(a,/)", " -------------------------------------------------");
  Unit_Write(unit, "(a,i6)", " => Number of observations   : ", nobs);
  for (std::size_t k = 0; k < free.size(); ++k) LSQ_Free_Names[k] = Pad_Text(vector.name[free[k]], LSQ_Name_Length);
  const auto n = static_cast<std::int32_t>(free.size());
  // The steps take their matrix order from control, so this must be set before the first of them;
  // a value set by the caller is replaced.
  control.nfree_par = n;
  Unit_Write(unit, "(a,i6)", " => Number of free parameters: ", n);
  // Reading x[0] and x[nobs - 1] needs at least one observation, which Refuse_Fit has checked.
  Unit_Write(unit, "(a,f12.4,a,f12.4,a)", " => Range of variable X      : (", x[0], ",",
             x[static_cast<std::size_t>(nobs - 1)], ")");
  return n;
}

/// The restore test of a cycle on the new values (LSQ_New_Values); the standard
/// deviations stay as computed.
void Restore_Test(int unit, const LSQ_Control_Type& control, const LSQ_Parameter_Vector_Type& vector,
                  const std::vector<std::size_t>& free) {
  // x and s are scratch copies dropped on return, and the vector is const here, so the next cycle
  // gets whatever LSQ_New_Values holds afterwards. The vector still has the values from before the
  // step.
  std::vector<float> x(free.size()), s(free.size());
  for (std::size_t k = 0; k < free.size(); ++k) x[k] = LSQ_New_Values[free[k]];
  bool restored = false;
  Restore_Diverging_Parameters(x, s, restored, control, vector);
  if (restored) {
    Write_Record(unit, "");
    Write_Record(unit, " => Some parameters have been restored to their initial value ");
    Unit_Write(unit, "(a,i2,a)", "    because of local divergence (change > ", Nint(control.percent), "%)");
    Write_Record(unit, "    Look at the above list for parameters having a '*'");
    Write_Record(unit, "");
  }
}

// The lambda shown is the one the step leaves for the next cycle, already divided by ten: a first
// cycle accepted at once with 0.001 prints 0.000100.
std::string Cycle_Line(std::string_view lead, std::int32_t cycle, std::string_view chi2_label, float chi2, float lambda,
                       std::int32_t ntrials) {
  return Fortran_Write("(a,i5,a,f14.6,a,f14.6,a,i3)", lead, cycle, chi2_label, chi2, "  Marquardt-Lambda: ", lambda,
                       "  Ntrials: ", ntrials);
}

void Write_Between_Blank_Lines(int unit, const std::string& text) {
  Write_Record(unit, "");
  Write_Record(unit, text);
  Write_Record(unit, "");
}

/// What the unit receives when the fit fails: advice and the diagonal of alpha.
void Write_Failure_Advice(int unit, std::int32_t n) {
  Write_Record(unit, "    If Chi2 is reasonably low, you may have reached the minimum");
  Write_Record(unit, "    within the precision of the machine.                       ");
  Write_Record(unit, "    Otherwise, look at the output file to search for the reason ");
  Write_Record(unit, "    of anomalous behaviour and try to start from new parameters");
  Write_Record(unit, "");
  Write_Between_Blank_Lines(unit, " =>  Diagonal elements of LSQ-matrix before inversion");
  // Invert_Damped works on a normalised copy, so LSQ_Curvature_Matrix still holds the undamped
  // diagonal here. Names are right-aligned in 30 columns: a five-letter name makes a text of 12
  // characters and gets 18 blanks in front.
  for (std::int32_t j = 0; j < n; ++j) {
    const std::string text = "    " + Trim_Text(LSQ_Free_Names[static_cast<std::size_t>(j)]) + "  (";
    const std::string field = text.size() < 30 ? std::string(30 - text.size(), ' ') + text : text.substr(0, 30);
    Unit_Write(unit, "(a,i3,a,i3,a,f16.6)", field, j + 1, ",", j + 1, ")", LSQ_Curvature_Matrix(j, j));
  }
}

/// Which driver runs: they differ in what a failed fit reports.
enum class Variant { Arrays, Records };

// Views of the caller's arrays, which must outlive the fit. The weights are writable because a
// step with weighting 1 replaces them by 1 / y_calc.
struct Fit_Data {
  std::span<const float> x, y;
  std::span<float> w, y_calc;
  std::int32_t nobs = 0;
};

bool Refuse_Fit(const Fit_Data& d, const LSQ_Parameter_Vector_Type& vector, std::string_view routine) {
  if (lsq_internal::Refuse_Vector_Count(vector, routine)) return true;
  const auto need = static_cast<std::size_t>(std::max(d.nobs, 0));
  // A negative nobs gives need 0 and would pass the size tests, so nobs is tested on its own.
  // Whether enough observations remain for the free parameters is left to the step.
  if (d.nobs < 1 || d.x.size() < need || d.y.size() < need || d.w.size() < need || d.y_calc.size() < need) {
    Set_Optimization_LSQ_Error(
        Fortran_Write("(a,a,a,i0,a)", " => ", routine, ": ", d.nobs, " observations do not fit the arrays of the fit"));
    return true;
  }
  return false;
}

/// The cycles of both drivers. `step` runs one Marquardt step; `record_step` puts an
/// accepted cycle's values and sigmas into LSQ_New_Values, LSQ_Changes and the vector
/// (the records' step does it itself); `apply_final` takes the final undamped step's
/// results; `failed_chi2` recomputes chi2 when the fit fails (the records' variant).
void Run_Cycles(Variant variant, const Fit_Data& d, LSQ_Control_Type& control, LSQ_Parameter_Vector_Type& vector,
                int unit, float& chi2, std::vector<std::string>* lines,
                const std::function<void(float& lambda, std::int32_t& ifail, std::int32_t& ntrials)>& step,
                const std::function<void()>& record_step, const std::function<void()>& apply_final,
                const std::function<void()>& failed_chi2) {
  // Cleared before the first step because the step of Marquardt_Fit_V1 reads this flag: if it were
  // still true, the parameters would not be loaded from the vector and the fit would start from
  // zeros.
  control.converged = false;
  float lambda = 0.001f;
  const std::vector<std::size_t> free = lsq_internal::Free_Entries(vector);
  const std::int32_t n = Start_Fit(unit, d.nobs, d.x, control, vector, free);
  Messages messages(lines);
  // So large that the first cycle has no real predecessor to agree with: a chi2 of 5 gives a
  // change of about 2e31 percent.
  float chi2_old = 1.0e30f;
  for (std::int32_t cycle = 1; cycle <= control.ncyc; ++cycle) {
    std::int32_t ifail = 0, ntrials = 0;
    step(lambda, ifail, ntrials);
    if (ifail != 0) {
      const std::string failure =
          Fortran_Write("(a,i3,a,a)", " => IFAIL /= 0 : ", ifail, " ", Trim_Text(Optimization_LSQ_Error_Text()));
      // With text lines the failure takes a line of its own and the verdict follows in the next.
      // On the standard output ifail 1 is held back, since it may still turn out to be
      // convergence.
      if (messages.To_Lines())
        messages.Next(failure);
      else if (ifail != 1)
        messages.Next(failure);
      // Running out of trials near the minimum counts as convergence, with a limit ten times
      // looser than after an accepted step: chi2 5.0 after 5.00001 is a change of 0.0002 percent,
      // enough here but not there. ifail must be 1, because a step ending with 2 can return before
      // it sets chi2, which would then equal chi2_old and look converged.
      if (100.0f * std::fabs(chi2 - chi2_old) / chi2 <= 0.001f && ifail == 1) {
        control.converged = true;
        const std::string done = " => Convergence reached! : Chi2(old)-Chi2(new) < 0.00001 * Chi2(old)";
        messages.After(done);
        Write_Between_Blank_Lines(unit, done);
        break;
      }
      if (variant == Variant::Arrays) {
        messages.After(" => Marquardt convergence not reached (F-lambda increased too much, see output file).");
        Write_Record(unit, "");
        Write_Record(unit, " => Marquardt convergence not reached (F-lambda increased too much).");
      } else {
        // The rejected trials have left their own y_calc and chi2 behind; both are recomputed from
        // the vector before they are reported.
        failed_chi2();
        const std::string text = Cycle_Line(" => Marquardt convergence not reached! Cycle No.:", cycle,
                                            "  Last Chi2 =", chi2, lambda, ntrials);
        messages.After(text);
        Write_Record(unit, "");
        Write_Record(unit, Trim_Text(text));
      }
      Write_Failure_Advice(unit, n);
      break;
    }
    // This exit comes before record_step, so with plain arrays the converging step's values are
    // still only in the driver's own array until apply_final records them.
    if (100.0f * std::fabs(chi2 - chi2_old) / chi2 < 1.0e-4f) {
      const std::string done = " => Convergence reached! : Chi2(old)-Chi2(new) < 0.000001 * Chi2(old)";
      messages.After(done);
      Write_Between_Blank_Lines(unit, done);
      control.converged = true;
      break;
    }
    chi2_old = chi2;
    control.converged = false;
    record_step();
    // Must follow record_step, which fills LSQ_New_Values, and precede the copy into the vector,
    // which ends the old values.
    if (control.constr) Restore_Test(unit, control, vector, free);
    messages.Next(Cycle_Line(" => Cycle No.:", cycle, "  Chi2 =", chi2, lambda, ntrials));
    // The listing prints vector.value as the old value, so it has to come before the copy below.
    // Fits of more than 50 cycles skip it.
    if (control.ncyc <= 50) Write_Marquardt_Cycle(cycle, unit, chi2, vector);
    const std::int32_t count = lsq_internal::Entries_In_Use(vector);
    // Fixed entries are copied too, so LSQ_New_Values must hold their values as well as those of
    // the free parameters.
    for (std::int32_t e = 0; e < count; ++e)
      vector.value[static_cast<std::size_t>(e)] = LSQ_New_Values[static_cast<std::size_t>(e)];
  }
  if (control.converged) {
    // One undamped step at the final parameters: curvature, inverse and sigmas there.
    lambda = lambda > 10.0f ? 5.0e-21f : 0.0f;
    std::int32_t ifail = 0, ntrials = 0;
    step(lambda, ifail, ntrials);
    apply_final();
  }
  // Also reached after a failure or when the cycles run out; the matrices are then those of the
  // last damped step.
  Write_Marquardt_Final_Report(chi2, lambda, d.nobs, d.x, d.y, d.y_calc, d.w, unit, control, vector);
}

}  // namespace

void Marquardt_Fit_V1(const Point_Model& model, std::span<const float> x, std::span<const float> y, std::span<float> w,
                      std::span<float> y_calc, std::int32_t nobs, LSQ_Control_Type& control,
                      LSQ_Parameter_Vector_Type& vector, int unit, float& chi2, std::vector<std::string>* lines) {
  const Fit_Data d{x, y, w, y_calc, nobs};
  // A refused fit leaves chi2, the text lines and the vector as they were; only converged and the
  // module's error tell the caller.
  if (Refuse_Fit(d, vector, "Marquardt_Fit_V1")) {
    control.converged = false;
    return;
  }
  const std::vector<std::size_t> free = lsq_internal::Free_Entries(vector);
  // These arrays outlive the single step: CURFIT_V1 overwrites a when it accepts a trial, and
  // record reads a and sa afterwards. Element k belongs to vector entry free[k].
  std::vector<float> a(free.size()), sa(free.size());
  const auto record = [&](bool apply) { lsq_internal::Record_Step(vector, a, sa, apply); };
  const auto step = [&](float& lambda, std::int32_t& ifail, std::int32_t& ntrials) {
    // The final step after convergence starts from the converging step's parameters.
    if (!control.converged)
      for (std::size_t k = 0; k < free.size(); ++k) a[k] = vector.value[free[k]];
    CURFIT_V1(model, x, y, w, nobs, control, a, sa, lambda, y_calc, chi2, ifail, ntrials);
  };
  Run_Cycles(
      Variant::Arrays, d, control, vector, unit, chi2, lines, step, [&] { record(false); }, [&] { record(true); },
      [] {});
}

void Marquardt_Fit_V2(const Vector_Model& model, LSQ_Observations_Type& observations, LSQ_Control_Type& control,
                      LSQ_Parameter_Vector_Type& vector, int unit, float& chi2, std::vector<std::string>* lines) {
  // The views point into the record, so the y_calc that a step or failed_chi2 rewrites is the one
  // the report reads.
  const Fit_Data d{observations.x, observations.y_obs, observations.weight, observations.y_calc, observations.nobs};
  if (Refuse_Fit(d, vector, "Marquardt_Fit_V2")) {
    control.converged = false;
    return;
  }
  const auto step = [&](float& lambda, std::int32_t& ifail, std::int32_t& ntrials) {
    CURFIT_V2(model, observations, control, vector, lambda, chi2, ifail, ntrials);
  };
  const auto failed_chi2 = [&] {
    for (std::int32_t i = 0; i < observations.nobs; ++i) {
      const auto e = static_cast<std::size_t>(i);
      model(i + 1, observations.x[e], observations.y_calc[e], vector, false);
    }
    // The first argument is the degrees of freedom: 100 observations with 4 free parameters give
    // 96.
    chi2 = LSQ_Weighted_Chi2(observations.nobs - control.nfree_par, observations.nobs, observations.y_obs,
                             observations.weight, observations.y_calc);
  };
  // CURFIT_V2 records its own step, so both recording callbacks are empty.
  Run_Cycles(
      Variant::Records, d, control, vector, unit, chi2, lines, step, [] {}, [] {}, failed_chi2);
}

}  // namespace orvl
