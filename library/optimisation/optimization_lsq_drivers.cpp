// optimization_lsq_drivers.cpp
// The Levenberg-Marquardt drivers: they pick the free parameters, run the core,
// and turn its final QR factor into the curvature matrix, the correlation matrix,
// standard deviations and a one-line verdict. LM_DER and LM_DIF work on a parameter
// vector; LM_DERV on a plain vector, with a regularised inverse when the final
// curvature matrix is singular; the simple drivers only run the core.
#include <algorithm>
#include <cmath>
#include <limits>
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

constexpr float Initial_Chi2 = 1.0e35f;
constexpr float Norm_Limit = 1.0e15f;
constexpr float Failed_Sigma = 99999.9f;

std::size_t Size_Of(std::int32_t n) { return static_cast<std::size_t>(std::max(n, 0)); }

/// Writes `record` into the fixed text field `summary`, cut or padded to its length.
void Write_Summary(std::string& summary, std::string_view record) { summary = Pad_Text(record, summary.size()); }

std::string Improper_Input_Record(std::int32_t n, std::int32_t m, float tol) {
  return Fortran_Write("(a,a,i5,a,i5,a,f10.7)", "Improper input parameters in LM-optimization (n,m,tol):",
                       " nb of free (refined) parameters: ", n, ", number of observations: ", m, ", tolerance: ", tol);
}

/// The outputs of a driver reset; false, with the improper-input record in summary,
/// when n, m or the tolerance cannot make a fit.
bool Start_Fit(std::int32_t m, LSQ_Control_Type& control, float& chi2, std::string& summary) {
  control.converged = false;
  chi2 = Initial_Chi2;
  summary.assign(summary.size(), ' ');
  const std::int32_t n = control.nfree_par;
  if (n <= 0 || n > m || control.tol < 0.0f) {
    Write_Summary(summary, Improper_Input_Record(n, m, control.tol));
    return false;
  }
  return true;
}

/// chi2 from the norm of the residuals: squared over the degrees of freedom, or the
/// norm itself when it is too large to square.
float Chi2_From_Norm(float fnorm, std::int32_t m, std::int32_t n) {
  if (fnorm < Norm_Limit) return fnorm * fnorm / std::max(1.0f, static_cast<float>(m - n));
  return fnorm;
}

/// The free parameters of a vector, by free-parameter number, and what the write-back needs.
struct Free_Parameters {
  std::vector<float> x, x0, start_values;
};

/// Checks that the codes give exactly n free parameters; empty text when they do.
std::string Codes_Problem(const LSQ_Parameter_Vector_Type& vector, std::int32_t n, std::string_view routine) {
  const std::int32_t count = lsq_internal::Entries_In_Use(vector);
  if (vector.numbered_codes) {
    std::vector<bool> seen(Size_Of(n), false);
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int32_t c = vector.code[static_cast<std::size_t>(i)];
      if (c < 0 || c > n)
        return Fortran_Write("(a,a,a,i0,a,i0,a,i0)", " => ", routine, ": code ", c, " of parameter ", i + 1,
                             " is not a free-parameter number from 1 to ", n);
      if (c > 0) seen[static_cast<std::size_t>(c - 1)] = true;
    }
    for (std::int32_t k = 0; k < n; ++k)
      if (!seen[static_cast<std::size_t>(k)])
        return Fortran_Write("(a,a,a,i0)", " => ", routine, ": no parameter follows free parameter ", k + 1);
    return {};
  }
  const auto nonzero = static_cast<std::int32_t>(lsq_internal::Free_Entries(vector).size());
  if (nonzero != n)
    return Fortran_Write("(a,a,a,i0,a,i0)", " => ", routine, ": the parameter vector has ", nonzero,
                         " refined parameters, the control record ", n);
  return {};
}

Free_Parameters Pick_Free_Parameters(const LSQ_Parameter_Vector_Type& vector, std::int32_t n) {
  Free_Parameters f;
  f.x.assign(Size_Of(n), 0.0f);
  const std::int32_t count = lsq_internal::Entries_In_Use(vector);
  if (vector.numbered_codes) {
    f.start_values.assign(vector.value.begin(), vector.value.begin() + count);
    for (std::int32_t k = 1; k <= n; ++k)
      for (std::int32_t i = 0; i < count; ++i)
        if (vector.code[static_cast<std::size_t>(i)] == k) {
          f.x[static_cast<std::size_t>(k - 1)] = vector.value[static_cast<std::size_t>(i)];
          LSQ_Free_Names[static_cast<std::size_t>(k - 1)] =
              Pad_Text(vector.name[static_cast<std::size_t>(i)], LSQ_Name_Length);
          break;
        }
    f.x0 = f.x;
  } else {
    std::size_t k = 0;
    for (std::int32_t i = 0; i < count; ++i) {
      const auto e = static_cast<std::size_t>(i);
      if (vector.code[e] == 0) continue;
      f.x[k] = vector.value[e];
      LSQ_Free_Names[k] = Pad_Text(vector.name[e], LSQ_Name_Length);
      ++k;
    }
  }
  return f;
}

/// Final values and standard deviations into the vector; fixed entries get sigma 0.
void Write_Back(LSQ_Parameter_Vector_Type& vector, const Free_Parameters& f, std::span<const float> sx) {
  const std::int32_t count = lsq_internal::Entries_In_Use(vector);
  std::size_t k = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const auto e = static_cast<std::size_t>(i);
    const std::int32_t c = vector.code[e];
    if (c == 0) {
      vector.sigma[e] = 0.0f;
    } else if (vector.numbered_codes) {
      const auto j = static_cast<std::size_t>(c - 1);
      vector.value[e] = (f.x[j] - f.x0[j]) * vector.multiplier[e] + f.start_values[e];
      vector.sigma[e] = sx[j] * vector.multiplier[e];
    } else {
      vector.value[e] = f.x[k];
      vector.sigma[e] = sx[k];
      ++k;
    }
  }
}

/// The curvature matrix J^T J in the order of x, from the factor R (upper triangle
/// of the leading n x n block of fjac) and the pivots: C(ipvt(k), ipvt(l)) = (R^T R)(k, l).
void Curvature_From_Factor(const Real_Matrix_Type& fjac, std::span<const std::int32_t> ipvt, std::int32_t n) {
  Real_Matrix_Type& c = LSQ_Curvature_Matrix;
#pragma omp parallel for schedule(static) if (n >= lsq_internal::Parallel_Order)
  for (std::int32_t l = 0; l < n; ++l) {
    const std::int32_t pl = ipvt[static_cast<std::size_t>(l)] - 1;
    for (std::int32_t k = 0; k < n; ++k) {
      float sum = 0.0f;
      for (std::int32_t i = 0; i <= std::min(k, l); ++i) sum += fjac(i, k) * fjac(i, l);
      c(ipvt[static_cast<std::size_t>(k)] - 1, pl) = sum;
    }
  }
}

/// Inverts the leading n x n block of `m` in place; true when it is singular (the
/// block then holds the factors that the inversion left).
bool Invert_Leading_Block(Real_Matrix_Type& m, std::int32_t n) {
  Real_Matrix_Type block(n, n);
  for (std::int32_t j = 0; j < n; ++j)
    for (std::int32_t i = 0; i < n; ++i) block(i, j) = m(i, j);
  bool singular = false;
  Invert_Matrix_sp(block, block, singular);
  for (std::int32_t j = 0; j < n; ++j)
    for (std::int32_t i = 0; i < n; ++i) m(i, j) = block(i, j);
  return singular;
}

/// The normalised curvature matrix N(i, j) = C(i, j) / sqrt(d(i) d(j)) into
/// LSQ_Correlation_Matrix, with `diagonal` on its diagonal; returns d.
std::vector<float> Normalised_Curvature(std::int32_t n, float diagonal) {
  const Real_Matrix_Type& c = LSQ_Curvature_Matrix;
  Real_Matrix_Type& a = LSQ_Correlation_Matrix;
  std::vector<float> d(Size_Of(n));
  for (std::int32_t i = 0; i < n; ++i) d[static_cast<std::size_t>(i)] = c(i, i) > 0.0f ? c(i, i) : 1.0f;
  for (std::int32_t j = 0; j < n; ++j)
    for (std::int32_t i = 0; i < n; ++i)
      a(i, j) = c(i, j) / std::sqrt(d[static_cast<std::size_t>(i)] * d[static_cast<std::size_t>(j)]);
  for (std::int32_t i = 0; i < n; ++i) a(i, i) = diagonal;
  return d;
}

/// Values in G10.3, up to 100 on a line.
void Write_Diagnostic_Values(int unit, std::span<const float> v) { Unit_Write(unit, "(100g10.3)", v); }

/// First half of LM_DIF's diagnostic listing: the factored Jacobian, the diagonal of
/// the curvature matrix and the extremes of the normalised matrix before inversion.
void Write_Dif_Listing_Before(int unit, const Real_Matrix_Type& fjac, std::int32_t n) {
  Unit_Write(unit, "(a,i5,a)", "  Output pseudo-Jacobian for ", n, " free parameters");
  std::vector<float> row(Size_Of(n));
  for (std::int32_t i = 0; i < n; ++i) {
    for (std::int32_t j = 0; j < n; ++j) row[static_cast<std::size_t>(j)] = fjac(i, j);
    Write_Diagnostic_Values(unit, row);
  }
  Unit_Write(unit, "(/,a,i5,a)", "  Diagonal of the calculated Curvature matrix for ", n, " free parameters");
  for (std::int32_t i = 0; i < n; ++i) row[static_cast<std::size_t>(i)] = LSQ_Curvature_Matrix(i, i);
  Write_Diagnostic_Values(unit, row);
  // The extremes of this fit's block: elements outside it belong to earlier fits.
  const Real_Matrix_Type& a = LSQ_Correlation_Matrix;
  float largest = -std::numeric_limits<float>::max(), smallest = std::numeric_limits<float>::max();
#pragma omp parallel if (n >= lsq_internal::Parallel_Order)
  {
    float local_max = -std::numeric_limits<float>::max(), local_min = std::numeric_limits<float>::max();
#pragma omp for schedule(static) nowait
    for (std::int32_t j = 0; j < n; ++j)
      for (std::int32_t i = 0; i < n; ++i) {
        local_max = std::max(local_max, a(i, j));
        local_min = std::min(local_min, a(i, j));
      }
#pragma omp critical(orvl_lsq_extremes)
    {
      if (local_max > largest) largest = local_max;
      if (local_min < smallest) smallest = local_min;
    }
  }
  Unit_Write(unit, "(a,g14.4)", "  Maxvalue of Correl before inversion: ", largest);
  Unit_Write(unit, "(a,g14.4)", "  Minvalue of Correl before inversion: ", smallest);
}

/// Second half: the diagonal of the inverse and the variances.
void Write_Dif_Listing_After(int unit, std::int32_t n) {
  std::vector<float> v(Size_Of(n));
  Unit_Write(unit, "(/,a,i5,a)", "  Diagonal of the Inverse Correlation matrix for ", n, " free parameters");
  for (std::int32_t i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = LSQ_Correlation_Matrix(i, i);
  Write_Diagnostic_Values(unit, v);
  Unit_Write(unit, "(/,a,i5,a)", "  Variances for ", n, " free parameters");
  for (std::int32_t i = 0; i < n; ++i)
    v[static_cast<std::size_t>(i)] = LSQ_Correlation_Matrix(i, i) / LSQ_Curvature_Matrix(i, i);
  Write_Diagnostic_Values(unit, v);
}

enum class Driver { Der, Dif, Derv };

/// The verdict of the core's termination code; empty for 0, negative and unknown codes.
/// `lead` is the text before "Convergence reached"; LM_DIF puts four blanks in place of
/// five before it for codes 3, 4 and 8.
std::string Verdict(Driver driver, std::int32_t info, std::string_view lead, float tol, std::int32_t limit) {
  const std::string reached = driver == Driver::Dif ? "    Convergence reached: " : "     Convergence reached: ";
  const std::string five = "     Convergence reached: ";
  const std::string t = Fortran_Write("(e12.5)", tol);
  switch (info) {
    case 1:
      return std::string(lead) + five + "The relative error in the sum of squares is at most " + t;
    case 2:
      return std::string(lead) + five + "The relative error between x and the solution is at most " + t;
    case 3:
      return std::string(lead) + reached +
             "The relative error in the sum of squares and the difference between x and the solution are both at "
             "most " +
             t;
    case 4:
    case 8:
      return std::string(lead) + reached +
             "Residuals vector is orthogonal to the columns of the Jacobian to machine precision";
    case 5:
      return Fortran_Write(
          "(a,i6)", "Convergence NOT reached: Number of calls to model function with iflag=1 has reached ", limit);
    case 6:
      return "Convergence NOT reached: Provided tolerance " + t +
             " is too small! No further reduction in the sum of squares is possible";
    case 7:
      return "Convergence NOT reached: Provided tolerance " + t +
             (driver == Driver::Derv
                  ? " is too small! No further improvement in the approximate solution x seems to "
                    "be possible"
                  : " is too small! No further improvement in the approximate solution x is possible");
    default:
      return {};
  }
}

bool Converged_By(std::int32_t info) { return (info >= 1 && info <= 4) || info == 8; }

/// What LM_DER and LM_DIF share: input checks, the free parameters, the core, the
/// matrices, the standard deviations, the write-back and the verdict.
void Fit_Vector(Driver driver, const LM_Der_Model* der, const LM_Dif_Model* dif, std::int32_t m,
                LSQ_Control_Type& control, LSQ_Parameter_Vector_Type& vector, float& chi2, std::string& summary,
                std::span<float> residuals, std::optional<int> listing_unit) {
  const std::string_view routine = driver == Driver::Der ? "LM_DER" : "LM_DIF";
  if (!Start_Fit(m, control, chi2, summary)) return;
  const std::int32_t n = control.nfree_par;
  const float tol = control.tol;
  std::string problem;
  if (lsq_internal::Refuse_Free_Count(n, routine) || lsq_internal::Refuse_Vector_Count(vector, routine)) {
    problem = Trim_Text(Optimization_LSQ_Error_Text());
  } else {
    problem = Codes_Problem(vector, n, routine);
    if (!problem.empty()) Set_Optimization_LSQ_Error(problem);
  }
  if (!problem.empty()) {
    Write_Summary(summary, Improper_Input_Record(n, m, tol));
    return;
  }
  Allocate_LSQ_Matrices();
  Free_Parameters f = Pick_Free_Parameters(vector, n);
  std::vector<float> fvec(Size_Of(m));
  Real_Matrix_Type fjac(m, n);
  std::vector<std::int32_t> ipvt;
  std::int32_t info = 0, nfev = 0, njev = 0, iflag = 1;
  if (der != nullptr)
    (*der)(m, n, f.x, fvec, fjac, iflag);
  else
    (*dif)(m, n, f.x, fvec, iflag);
  const float chi2_0 = Chi2_From_Norm(Euclidean_Norm(m, fvec), m, n);
  if (der != nullptr) {
    LM_Der_Iterations(*der, m, n, f.x, fvec, fjac, tol, tol, 0.0f, control.ncyc, 1, 100.0f, control.nprint, info, nfev,
                      njev, ipvt);
  } else {
    if (control.ncyc < 5 * n) control.ncyc = 200 * (n + 1);
    LM_Dif_Iterations(*dif, m, n, f.x, fvec, tol, tol, 0.0f, control.ncyc, 0.0f, 1, 100.0f, control.nprint, info, nfev,
                      fjac, ipvt);
  }
  chi2 = Chi2_From_Norm(Euclidean_Norm(m, fvec), m, n);
  std::vector<float> sx(Size_Of(n), 0.0f);
  Curvature_From_Factor(fjac, ipvt, n);
  const std::vector<float> d = Normalised_Curvature(n, driver == Driver::Der ? 1.00001f : 1.0001f);
  if (listing_unit) Write_Dif_Listing_Before(*listing_unit, fjac, n);
  const bool singular = Invert_Leading_Block(LSQ_Correlation_Matrix, n);
  if (listing_unit) Write_Dif_Listing_After(*listing_unit, n);
  const Real_Matrix_Type& inv = LSQ_Correlation_Matrix;
  const Real_Matrix_Type& c = LSQ_Curvature_Matrix;
  if (!singular) {
    for (std::int32_t i = 0; i < n; ++i)
      sx[static_cast<std::size_t>(i)] = std::sqrt(std::fabs(inv(i, i) / d[static_cast<std::size_t>(i)]));
  } else if (driver == Driver::Der) {
    for (std::int32_t i = 0; i < n; ++i)
      if (inv(i, i) <= 0.0f) {
        Write_Summary(summary, Fortran_Write("(a,i3)", "Final Singular Matrix!, problem with parameter #", i + 1));
        break;
      }
    Set_Optimization_LSQ_Error(" Singular Matrix at the end of LM_Der for calculating std deviations ...");
  } else {
    for (std::int32_t i = 0; i < n; ++i)
      sx[static_cast<std::size_t>(i)] = c(i, i) <= 0.0f ? Failed_Sigma : std::sqrt(std::fabs(inv(i, i) / c(i, i)));
    Set_Optimization_LSQ_Error(
        " => Singular Matrix at the end of LM_Der for calculating std deviations ... provided sigmas are dubious!");
  }
  Write_Back(vector, f, sx);
  const std::string lead = Fortran_Write("(a,g12.5)", "Initial Chi2:", chi2_0);
  const std::string verdict = Verdict(driver, info, lead, tol, control.ncyc);
  if (!verdict.empty()) Write_Summary(summary, verdict);
  if (Converged_By(info)) control.converged = true;
  if (!residuals.empty() && m > 0) std::copy_n(fvec.begin(), std::min(Size_Of(m), residuals.size()), residuals.begin());
}

/// LM_DERV's regularisation of a singular curvature matrix: up to four passes that raise
/// every singular value by 1e-6 of the largest. Returns the shift of the last pass and
/// whether an inverse was obtained.
std::pair<float, bool> Regularise_Curvature(std::int32_t n) {
  Set_Optimization_LSQ_Error(
      "Regularization (SVD,Tikhonov) of the final Curvature Matrix unsuccessfull (no standard deviations) ...");
  Real_Matrix_Type& c = LSQ_Curvature_Matrix;
  float lambda = 0.0f;
  for (int pass = 1; pass <= 4; ++pass) {
    Real_Matrix_Type u(n, n), v;
    for (std::int32_t j = 0; j < n; ++j)
      for (std::int32_t i = 0; i < n; ++i) u(i, j) = c(i, j);
    std::vector<float> w;
    SVDcmp_sp(u, w, v);
    if (w.size() < Size_Of(n) || v.Rows < n || v.Columns < n) break;  // the decomposition refused the matrix
    lambda = 1.0e-6f * *std::max_element(w.begin(), w.end());
    for (auto& wi : w) wi += lambda;
    // C = U (diag(w) V^T).
    Real_Matrix_Type wvt(n, n);
    for (std::int32_t j = 0; j < n; ++j)
      for (std::int32_t i = 0; i < n; ++i) wvt(i, j) = w[static_cast<std::size_t>(i)] * v(j, i);
#pragma omp parallel for schedule(static) if (n >= lsq_internal::Parallel_Order)
    for (std::int32_t j = 0; j < n; ++j)
      for (std::int32_t i = 0; i < n; ++i) {
        float sum = 0.0f;
        for (std::int32_t k = 0; k < n; ++k) sum += u(i, k) * wvt(k, j);
        c(i, j) = sum;
      }
    for (std::int32_t j = 0; j < n; ++j)
      for (std::int32_t i = 0; i < n; ++i) LSQ_Correlation_Matrix(i, j) = c(i, j);
    if (!Invert_Leading_Block(LSQ_Correlation_Matrix, n)) {
      Set_Optimization_LSQ_Error(
          "Regularization (SVD,Tikhonov) of the final Curvature Matrix OK! ... bigger Standard Deviations");
      return {lambda, true};
    }
  }
  return {lambda, false};
}

}  // namespace

void LM_DER(const LM_Der_Model& model, std::int32_t m, LSQ_Control_Type& control, LSQ_Parameter_Vector_Type& vector,
            float& chi2, bool /*flag*/, std::string& summary, std::span<float> residuals) {
  Fit_Vector(Driver::Der, &model, nullptr, m, control, vector, chi2, summary, residuals, std::nullopt);
}

void LM_DIF(const LM_Dif_Model& model, std::int32_t m, LSQ_Control_Type& control, LSQ_Parameter_Vector_Type& vector,
            float& chi2, std::string& summary, std::span<float> residuals, std::optional<int> listing_unit) {
  Fit_Vector(Driver::Dif, nullptr, &model, m, control, vector, chi2, summary, residuals, listing_unit);
}

namespace {

/// The work of LM_DERV, which raises the error state on a fault.
void Fit_Plain_Vector(const LM_Der_Model& model, std::int32_t m, LSQ_Control_Type& control, std::span<float> x,
                      std::span<float> sigma, float& chi2, std::string& summary, std::span<float> residuals) {
  if (!Start_Fit(m, control, chi2, summary)) return;
  const std::int32_t n = control.nfree_par;
  const float tol = control.tol;
  if (lsq_internal::Refuse_Free_Count(n, "LM_DERV")) {
    Write_Summary(summary, Improper_Input_Record(n, m, tol));
    return;
  }
  if (x.size() < Size_Of(n) || sigma.size() < Size_Of(n)) {
    Set_Optimization_LSQ_Error(
        Fortran_Write("(a,i0,a)", " => LM_DERV: the parameter or sigma vector holds fewer than ", n, " elements"));
    Write_Summary(summary, Improper_Input_Record(n, m, tol));
    return;
  }
  Allocate_LSQ_Matrices();
  std::vector<float> fvec(Size_Of(m));
  Real_Matrix_Type fjac(m, n);
  std::int32_t iflag = 1;
  model(m, n, x, fvec, fjac, iflag);
  if (control.ncyc < 5 * n) control.ncyc = 100 * (n + 1);
  std::vector<std::int32_t> ipvt;
  std::int32_t info = 0, nfev = 0, njev = 0;
  LM_Der_Iterations(model, m, n, x, fvec, fjac, tol, tol, 0.0f, control.ncyc, 1, 100.0f, control.nprint, info, nfev,
                    njev, ipvt);
  chi2 = Chi2_From_Norm(Euclidean_Norm(m, fvec), m, n);
  std::fill(sigma.begin(), sigma.end(), 0.0f);
  Curvature_From_Factor(fjac, ipvt, n);
  Real_Matrix_Type& c = LSQ_Curvature_Matrix;
  Real_Matrix_Type& inv = LSQ_Correlation_Matrix;
  for (std::int32_t j = 0; j < n; ++j)
    for (std::int32_t i = 0; i < n; ++i) inv(i, j) = c(i, j);
  float lambda = 0.0f;
  bool inverted = !Invert_Leading_Block(inv, n);
  if (!inverted) std::tie(lambda, inverted) = Regularise_Curvature(n);
  std::vector<float> diag(Size_Of(n));
  for (std::int32_t i = 0; i < n; ++i) {
    const float d = inv(i, i);
    sigma[static_cast<std::size_t>(i)] = inverted ? std::sqrt(std::fabs(d) * std::max(chi2, 1.0f)) : Failed_Sigma;
    diag[static_cast<std::size_t>(i)] = !inverted && d <= 0.0f ? 1.0f : d;
  }
  for (std::int32_t j = 0; j < n; ++j)
    for (std::int32_t i = 0; i < n; ++i)
      inv(i, j) /= std::sqrt(diag[static_cast<std::size_t>(i)] * diag[static_cast<std::size_t>(j)]);
  const std::string lead = Fortran_Write("(a,g12.5)", "Tikhonov regularization:", lambda);
  const std::string verdict = Verdict(Driver::Derv, info, lead, tol, control.ncyc);
  if (!verdict.empty()) Write_Summary(summary, verdict);
  if (Converged_By(info)) control.converged = true;
  if (!residuals.empty()) std::copy_n(fvec.begin(), std::min(Size_Of(m), residuals.size()), residuals.begin());
}

}  // namespace

bool LM_DERV(const LM_Der_Model& model, std::int32_t m, LSQ_Control_Type& control, std::span<float> x,
             std::span<float> sigma, float& chi2, bool /*flag*/, std::string& summary, std::span<float> residuals) {
  // The fit starts from a blank state so that its own faults are told apart from an
  // earlier one; when it raises none, the state of the caller is as it was.
  const Error_Record_Type on_entry = Optimization_LSQ_Error_Record;
  Clear_Optimization_LSQ_Error();
  Fit_Plain_Vector(model, m, control, x, sigma, chi2, summary, residuals);
  if (Optimization_LSQ_Error()) return false;
  Optimization_LSQ_Error_Record = on_entry;
  return true;
}

void LM_Der_Simple(const LM_Der_Model& model, std::int32_t m, std::int32_t n, std::span<float> x, std::span<float> fvec,
                   Real_Matrix_Type& fjac, float tol, std::int32_t nprint, std::int32_t& info,
                   std::vector<std::int32_t>& ipvt) {
  info = 0;
  if (n <= 0 || n > m || tol < 0.0f) return;
  std::int32_t nfev = 0, njev = 0;
  LM_Der_Iterations(model, m, n, x, fvec, fjac, tol, tol, 0.0f, 100 * (n + 1), 1, 100.0f, nprint, info, nfev, njev,
                    ipvt);
  if (info == 8) info = 4;
}

void LM_Dif_Simple(const LM_Dif_Model& model, std::int32_t m, std::int32_t n, std::span<float> x, std::span<float> fvec,
                   float tol, std::int32_t nprint, std::int32_t& info, std::vector<std::int32_t>& ipvt) {
  info = 0;
  if (n <= 0 || n > m || tol < 0.0f) return;
  std::int32_t nfev = 0;
  Real_Matrix_Type fjac(m, n);
  LM_Dif_Iterations(model, m, n, x, fvec, tol, tol, 0.0f, 200 * (n + 1), 0.0f, 1, 100.0f, nprint, info, nfev, fjac,
                    ipvt);
  if (info == 8) info = 4;
}

}  // namespace orvl
