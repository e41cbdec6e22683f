// optimization_lsq_marquardt.cpp
// Marquardt's gradient-expansion curve fit: the damped step over plain arrays
// (CURFIT_V1) and over the records (CURFIT_V2), the drivers that run it cycle after
// cycle with a convergence test and the restoring of diverging parameters, and the
// cycle listing and final report.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/optimisation/optimization_lsq.hpp"
#include "library/optimisation/optimization_lsq_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"

namespace orvl {

namespace {

constexpr float Alpha_Floor = 1.0e-30f;
constexpr float Pivot_Floor = 1.0e-20f;
constexpr float Small_Lambda = 1.0e-20f;
constexpr float Large_Lambda = 1.0e20f;

std::size_t Size_Of(std::int32_t n) { return static_cast<std::size_t>(std::max(n, 0)); }

/// Raises the singular-matrix error naming free parameter j (from 1); a number beyond
/// the table of names names no parameter.
void Singular_At(std::int32_t j) {
  const std::string name =
      j >= 1 && j <= LSQ_Capacity ? Trim_Text(LSQ_Free_Names[static_cast<std::size_t>(j - 1)]) : std::string();
  Set_Optimization_LSQ_Error(
      Fortran_Write("(a,i5,a,a)", " => Singular matrix!!, problem with parameter no.:", j, " -> ", name));
}

/// Refuses a step whose data cannot give a reduced chi-square or do not fit the arrays.
bool Refuse_Step(std::int32_t npts, std::int32_t n, bool arrays_fit, std::string_view routine) {
  if (lsq_internal::Refuse_Free_Count(n, routine)) return true;
  if (n < 0 || npts <= n) {
    Set_Optimization_LSQ_Error(Fortran_Write("(a,a,a,i0,a,i0,a)", " => ", routine, ": ", npts, " observations for ", n,
                                             " free parameters leave no degree of freedom"));
    return true;
  }
  if (!arrays_fit) {
    Set_Optimization_LSQ_Error(
        Fortran_Write("(a,a,a)", " => ", routine, ": the arrays hold fewer elements than the fit uses"));
    return true;
  }
  return false;
}

/// The state of one Marquardt step: alpha and beta of the current parameters.
struct Step {
  std::int32_t n = 0;
  std::vector<float> beta, deriv;
};

/// alpha and beta start from zero; only this fit's n x n block of alpha is cleared.
void Clear_Alpha(std::int32_t n) {
  Real_Matrix_Type& alpha = LSQ_Curvature_Matrix;
#pragma omp parallel for schedule(static) if (n >= lsq_internal::Parallel_Order)
  for (std::int32_t j = 0; j < n; ++j)
    for (std::int32_t i = 0; i < n; ++i) alpha(i, j) = 0.0f;
}

/// One observation's share of beta and of the lower triangle of alpha.
void Accumulate(Step& s, float y, float& w, float y_calc, std::int32_t weighting) {
  if (weighting == 1 && y_calc != 0.0f) w = 1.0f / y_calc;
  Real_Matrix_Type& alpha = LSQ_Curvature_Matrix;
  const float r = (y - y_calc) * w;
  for (std::int32_t j = 0; j < s.n; ++j) {
    const float dj = s.deriv[static_cast<std::size_t>(j)];
    s.beta[static_cast<std::size_t>(j)] += r * dj;
    for (std::int32_t k = 0; k <= j; ++k) alpha(j, k) += s.deriv[static_cast<std::size_t>(k)] * (dj * w);
  }
}

/// The diagonal test before any trial and the copy of the lower triangle of alpha to
/// the upper one; false (with the error raised) when alpha is singular.
bool Complete_Alpha(std::int32_t n) {
  Real_Matrix_Type& alpha = LSQ_Curvature_Matrix;
  for (std::int32_t j = 0; j < n; ++j)
    if (alpha(j, j) < Alpha_Floor) {
      Singular_At(j + 1);
      return false;
    }
  for (std::int32_t j = 0; j < n; ++j)
    for (std::int32_t k = 0; k < j; ++k) alpha(k, j) = alpha(j, k);
  return true;
}

/// The damped normalised matrix, inverted in LSQ_Correlation_Matrix; false (with the
/// error raised) when it is singular.
bool Invert_Damped(std::int32_t n, float lambda) {
  const Real_Matrix_Type& alpha = LSQ_Curvature_Matrix;
  Real_Matrix_Type a(n, n);
  for (std::int32_t k = 0; k < n; ++k)
    for (std::int32_t j = 0; j < n; ++j) a(j, k) = alpha(j, k) / std::sqrt(alpha(j, j) * alpha(k, k));
  for (std::int32_t j = 0; j < n; ++j) a(j, j) = 1.0f + lambda;
  bool singular = false;
  Invert_Matrix_sp(a, a, singular);
  Real_Matrix_Type& c = LSQ_Correlation_Matrix;
  for (std::int32_t k = 0; k < n; ++k)
    for (std::int32_t j = 0; j < n; ++j) c(j, k) = a(j, k);
  if (!singular) return true;
  std::int32_t j = 0;
  while (j < n && !(c(j, j) < Pivot_Floor)) ++j;
  Singular_At(j + 1);
  return false;
}

/// Trial parameters b = a + the damped step.
void Trial_Parameters(std::int32_t n, std::span<const float> a, std::span<const float> beta, std::vector<float>& b) {
  const Real_Matrix_Type& alpha = LSQ_Curvature_Matrix;
  const Real_Matrix_Type& c = LSQ_Correlation_Matrix;
  for (std::int32_t j = 0; j < n; ++j) {
    float sum = 0.0f;
    for (std::int32_t k = 0; k < n; ++k)
      sum += beta[static_cast<std::size_t>(k)] * c(j, k) / std::sqrt(alpha(j, j) * alpha(k, k));
    b[static_cast<std::size_t>(j)] = a[static_cast<std::size_t>(j)] + sum;
  }
}

float Reduced_Chi2(std::span<const float> y, std::span<const float> y_calc, std::span<const float> w, std::int32_t npts,
                   std::int32_t n) {
  float sum = 0.0f;
  for (std::size_t i = 0; i < Size_Of(npts); ++i) {
    const float d = y[i] - y_calc[i];
    sum += d * d * w[i];
  }
  return sum / static_cast<float>(npts - n);
}

/// Standard deviations of the free parameters from the last inverse.
void Step_Sigmas(std::int32_t n, std::span<float> sa) {
  for (std::int32_t j = 0; j < n; ++j)
    sa[static_cast<std::size_t>(j)] = std::sqrt(std::fabs(LSQ_Correlation_Matrix(j, j) / LSQ_Curvature_Matrix(j, j)));
}

std::int32_t Trial_Limit(std::int32_t npts) { return npts <= 2000 ? 40 : 20; }

enum class Trial_Outcome { Accepted, Failed, Retry };

/// The end of trial t: failed at the trial limit or beyond the largest lambda (ifail 1),
/// accepted when chi2 did not rise, otherwise a retry with ten times the damping.
Trial_Outcome Judge_Trial(std::int32_t t, std::int32_t limit, float& lambda, float chi2, float chi2_start,
                          std::int32_t& ifail) {
  if (t == limit || lambda > Large_Lambda) {
    ifail = 1;
    return Trial_Outcome::Failed;
  }
  if (chi2 <= chi2_start) return Trial_Outcome::Accepted;
  lambda *= 10.0f;
  return Trial_Outcome::Retry;
}

}  // namespace

void CURFIT_V1(const Point_Model& model, std::span<const float> x, std::span<const float> y, std::span<float> w,
               std::int32_t npts, const LSQ_Control_Type& control, std::span<float> a, std::span<float> sa,
               float& lambda, std::span<float> y_calc, float& chi2, std::int32_t& ifail, std::int32_t& ntrials) {
  ifail = 0;
  ntrials = 0;
  const std::int32_t n = control.nfree_par;
  const std::size_t un = Size_Of(n), up = Size_Of(npts);
  const bool fit =
      x.size() >= up && y.size() >= up && w.size() >= up && y_calc.size() >= up && a.size() >= un && sa.size() >= un;
  if (Refuse_Step(npts, n, fit, "CURFIT_V1")) {
    ifail = 2;
    return;
  }
  Allocate_LSQ_Matrices();
  Step s{n, std::vector<float>(un, 0.0f), std::vector<float>(un, 0.0f)};
  Clear_Alpha(n);
  for (std::size_t i = 0; i < up; ++i) {
    model(static_cast<std::int32_t>(i) + 1, x[i], y_calc[i], a.first(un), std::span<float>(s.deriv));
    Accumulate(s, y[i], w[i], y_calc[i], control.weighting);
  }
  if (!Complete_Alpha(n)) {
    ifail = 2;
    return;
  }
  const float chi2_start = Reduced_Chi2(y, y_calc, w, npts, n);
  std::vector<float> b(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(un));
  const std::int32_t limit = Trial_Limit(npts);
  bool accepted = false;
  std::int32_t t = 1;
  for (;; ++t) {
    if (!Invert_Damped(n, lambda)) {
      ifail = 2;
      ntrials = 0;
      return;
    }
    if (lambda < Small_Lambda) {
      chi2 = chi2_start;
      break;
    }
    Trial_Parameters(n, a, s.beta, b);
    for (std::size_t i = 0; i < up; ++i) model(static_cast<std::int32_t>(i) + 1, x[i], y_calc[i], b, std::nullopt);
    chi2 = Reduced_Chi2(y, y_calc, w, npts, n);
    const Trial_Outcome outcome = Judge_Trial(t, limit, lambda, chi2, chi2_start, ifail);
    if (outcome != Trial_Outcome::Retry) {
      accepted = outcome == Trial_Outcome::Accepted;
      break;
    }
  }
  ntrials = t;
  Step_Sigmas(n, sa);
  if (accepted) std::copy(b.begin(), b.end(), a.begin());
  lambda /= 10.0f;
}

void CURFIT_V2(const Vector_Model& model, LSQ_Observations_Type& observations, const LSQ_Control_Type& control,
               LSQ_Parameter_Vector_Type& vector, float& lambda, float& chi2, std::int32_t& ifail,
               std::int32_t& ntrials) {
  ifail = 0;
  ntrials = 0;
  const std::int32_t n = control.nfree_par, npts = observations.nobs;
  const std::size_t un = Size_Of(n), up = Size_Of(npts);
  const std::vector<std::size_t> free = lsq_internal::Free_Entries(vector);
  const bool fit = observations.x.size() >= up && observations.y_obs.size() >= up && observations.weight.size() >= up &&
                   observations.y_calc.size() >= up && free.size() == un &&
                   vector.count == lsq_internal::Entries_In_Use(vector);
  if (lsq_internal::Refuse_Vector_Count(vector, "CURFIT_V2") || Refuse_Step(npts, n, fit, "CURFIT_V2")) {
    ifail = 2;
    return;
  }
  Allocate_LSQ_Matrices();
  // The model works on a copy of the vector: the caller's record keeps its values.
  LSQ_Parameter_Vector_Type copy = vector;
  Step s{n, std::vector<float>(un, 0.0f), std::vector<float>(un, 0.0f)};
  Clear_Alpha(n);
  for (std::size_t i = 0; i < up; ++i) {
    model(static_cast<std::int32_t>(i) + 1, observations.x[i], observations.y_calc[i], copy, true);
    for (std::size_t k = 0; k < un; ++k) s.deriv[k] = copy.derivative[free[k]];
    Accumulate(s, observations.y_obs[i], observations.weight[i], observations.y_calc[i], control.weighting);
  }
  if (!Complete_Alpha(n)) {
    ifail = 2;
    return;
  }
  const float chi2_start = Reduced_Chi2(observations.y_obs, observations.y_calc, observations.weight, npts, n);
  std::vector<float> a(un), b(un), sig(un);
  for (std::size_t k = 0; k < un; ++k) b[k] = copy.value[free[k]];
  const std::int32_t limit = Trial_Limit(npts);
  bool accepted = false;
  for (std::int32_t t = 1;; ++t) {
    ++ntrials;
    for (std::size_t k = 0; k < un; ++k) a[k] = copy.value[free[k]];
    if (!Invert_Damped(n, lambda)) {
      ifail = 2;
      return;
    }
    if (lambda < Small_Lambda) {
      chi2 = chi2_start;
      break;
    }
    Trial_Parameters(n, a, s.beta, b);
    for (std::size_t k = 0; k < un; ++k) copy.value[free[k]] = b[k];
    for (std::size_t i = 0; i < up; ++i)
      model(static_cast<std::int32_t>(i) + 1, observations.x[i], observations.y_calc[i], copy, false);
    chi2 = Reduced_Chi2(observations.y_obs, observations.y_calc, observations.weight, npts, n);
    const Trial_Outcome outcome = Judge_Trial(t, limit, lambda, chi2, chi2_start, ifail);
    if (outcome != Trial_Outcome::Retry) {
      accepted = outcome == Trial_Outcome::Accepted;
      break;
    }
    copy = vector;
  }
  Step_Sigmas(n, sig);
  lambda /= 10.0f;
  // A step that took no new parameters stores no standard deviations.
  lsq_internal::Record_Step(vector, b, accepted ? std::span<const float>(sig) : std::span<const float>(), false);
}

void Write_Marquardt_Cycle(std::int32_t cycle, int unit, float chi2, const LSQ_Parameter_Vector_Type& vector) {
  Unit_Write(unit, "(/,/,a,i5,a,f14.6)", " => Cycle No.:", cycle, "  Chi2 =", chi2);
  Unit_Write(unit, "(/,/,a,/)",
             "              Name-Par       No.      Old-Value          Change        New-Value         Sigma        "
             "Change/Sigma");
  std::size_t k = 0;
  for (const std::size_t e : lsq_internal::Free_Entries(vector)) {
    const std::string name = k < LSQ_Free_Names.size() ? " " + Trim_Text(LSQ_Free_Names[k]) : " ";
    const std::string field = name.size() < 25 ? std::string(25 - name.size(), ' ') + name : name.substr(0, 25);
    const float sigma = vector.sigma[e];
    const float ratio = sigma > 1.0e-36f ? LSQ_Changes[e] / sigma : 0.0f;
    Unit_Write(unit, "(a,i6,1x,5f16.6)", field, static_cast<std::int32_t>(e) + 1, vector.value[e], LSQ_Changes[e],
               LSQ_New_Values[e], sigma, ratio);
    ++k;
  }
}

void Write_Marquardt_Final_Report(float chi2, float lambda, std::int32_t nobs, std::span<const float> x,
                                  std::span<const float> y_obs, std::span<const float> y_calc,
                                  std::span<const float> weight, int unit, const LSQ_Control_Type& control,
                                  const LSQ_Parameter_Vector_Type& vector, bool write_fit_file) {
  const std::int32_t n = control.nfree_par;
  if (lsq_internal::Refuse_Free_Count(n, "Write_Marquardt_Final_Report")) return;
  const std::size_t count = std::min({Size_Of(nobs), x.size(), y_obs.size(), y_calc.size(), weight.size()});
  double sy = 0.0, sa = 0.0, sw = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const float d = y_obs[i] - y_calc[i];
    sy += y_obs[i];
    sa += std::fabs(d);
    sw += weight[i] * d * d;
  }
  const auto rfact = static_cast<float>(100.0 * sa / sy);
  const auto rwfact = static_cast<float>(100.0 * std::sqrt(sw / sy));
  const auto rex = static_cast<float>(100.0 * std::sqrt(static_cast<float>(nobs - n) / sy));
  Unit_Write(unit, "(/,a,f8.3,a,f8.3,a,f8.3)", "  Rfact= ", rfact, "   Rwfact= ", rwfact, "   Rex= ", rex);
  Unit_Write(unit, "(/,a,f16.3)", "  Final value of Marquardt F-Lambda = ", lambda);
  Unit_Write(unit, "(/,a,/)", " => Correlation Matrix: ");
  Allocate_LSQ_Matrices();
  const std::int32_t nn = std::max(n, 0);
  Real_Matrix_Type& c = LSQ_Correlation_Matrix;
  const Real_Matrix_Type& alpha = LSQ_Curvature_Matrix;
  // Variances on the diagonal, correlations in percent off it.
  for (std::int32_t i = 0; i < nn; ++i)
    for (std::int32_t j = i; j < nn; ++j) {
      c(i, j) /= std::sqrt(alpha(i, i) * alpha(j, j));
      c(j, i) = c(i, j);
    }
  for (std::int32_t i = 0; i < nn; ++i) {
    const float s = std::sqrt(c(i, i));
    for (std::int32_t j = i + 1; j < nn; ++j) {
      c(i, j) = 100.0f * c(i, j) / (s * std::sqrt(c(j, j)));
      c(j, i) = c(i, j);
    }
  }
  lsq_internal::Write_Vector_Results(unit, nn, control.corrmax, vector, chi2);
  if (!write_fit_file) return;
  // The fit file goes on a free unit of its own, so that no unit of the caller is
  // taken over.
  const int fit_unit = Find_Free_Unit_Number();
  if (fit_unit < 0 || Open_Unit(fit_unit, "LM_fit.xy", Unit_Status::Replace, Unit_Action::Write) != Iostat_OK) {
    Set_Optimization_LSQ_Error(" => The file LM_fit.xy cannot be written: " + Fortran_Io_Message());
    return;
  }
  Write_Record(fit_unit, "!        X             Y-obs          Y-calc           Sigma");
  for (std::size_t i = 0; i < count; ++i)
    Unit_Write(fit_unit, "(4f16.4)", x[i], y_obs[i], y_calc[i], std::sqrt(1.0f / weight[i]));
  if (Close_Unit(fit_unit) != Iostat_OK)
    Set_Optimization_LSQ_Error(" => The file LM_fit.xy cannot be written: " + Fortran_Io_Message());
}

}  // namespace orvl
