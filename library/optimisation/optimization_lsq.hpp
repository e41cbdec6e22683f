// optimization_lsq.hpp
// Least-squares fitting for every program: the Levenberg-Marquardt core (the
// published MINPACK-1 routines lmder, lmdif, qrfac, lmpar, qrsolv and fdjac2 in
// single precision), the drivers that fit the free parameters of a parameter
// vector with analytic or forward-difference derivatives (with standard
// deviations, correlations and a one-line verdict, and sigmas through a
// regularised inverse when the final curvature matrix is singular), the classic
// Marquardt curve fit with its cycle and final reports, and the records and
// process-wide state that all of them share.
//
// Conventions:
// - Reals are single precision (`float`), integers `int32_t`, codes `int16_t`.
// - Containers are 0-based; parameter numbers, free-parameter numbers, codes and
//   pivot indices (ipvt) keep the values that count from 1.
// - Matrices are stored by columns (Real_Matrix_Type); a Jacobian is m x n with
//   element (i, j) = d fvec(i) / d x(j).
// - Texts (names, the error message, summaries) are ordinary strings, cut or
//   padded to their fixed lengths where they are written.
//
// Module state: one instance per process, as the drivers and the reports share it;
// one fit at a time per process. The two 3000 x 3000 matrices are allocated on the
// first fit; every fit works on their leading n x n block only.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/math/error_state.hpp"
#include "library/math/general_maths.hpp"

namespace orvl {

// ---------------------------------------------------------------------------
// Capacities and records
// ---------------------------------------------------------------------------
/// Capacity of a parameter vector and of the module matrices: at most this many
/// entries in a vector and free parameters in a fit.
inline constexpr std::int32_t LSQ_Capacity = 3000;
inline constexpr std::size_t LSQ_Name_Length = 40;
inline constexpr std::size_t Optimization_LSQ_Error_Text_Length = 150;

/// Observations of a Marquardt fit; elements 0..nobs-1 of the arrays are used.
struct LSQ_Observations_Type {
  std::int32_t nobs = 0;
  std::vector<float> x;       // abscissae
  std::vector<float> y_obs;   // observed values
  std::vector<float> weight;  // 1/sigma^2; weighting scheme 1 overwrites it
  std::vector<float> y_calc;  // calculated values, written by the fits
};

/// Conditions of a fit and a few of its results.
struct LSQ_Control_Type {
  bool constr = false;          // Marquardt fits: restore parameters that move more than `percent`
  bool converged = false;       // written by the drivers
  std::int32_t corrmax = 50;    // correlations above this (percent) are listed
  std::int32_t func_calls = 0;  // free counter of the caller's model routine
  std::int32_t jac_calls = 0;   // second free counter
  std::int32_t ncyc = 0;        // Marquardt: cycles; Levenberg-Marquardt: limit of evaluations
  std::int32_t nfree_par = 0;   // number of free parameters n
  std::int32_t weighting = 0;   // 1: weights 1/y_calc in the Marquardt step
  std::int32_t nprint = 0;      // print interval of the Levenberg-Marquardt cores
  float tol = 0.0f;             // tolerance of the Levenberg-Marquardt drivers
  float percent = 0.0f;         // limit of the relative change in one Marquardt cycle, in percent
};

/// All parameters of a model, with the codes that mark the refined ones. Every
/// array has LSQ_Capacity entries; entries 0..count-1 are in use.
struct LSQ_Parameter_Vector_Type {
  std::int32_t count = 0;
  bool numbered_codes = false;  // false: codes are flags; true: codes are free-parameter numbers
  std::vector<float> multiplier = std::vector<float>(LSQ_Capacity, 0.0f);
  std::vector<float> value = std::vector<float>(LSQ_Capacity, 0.0f);
  std::vector<float> sigma = std::vector<float>(LSQ_Capacity, 0.0f);
  std::vector<float> derivative = std::vector<float>(LSQ_Capacity, 0.0f);
  std::vector<std::int16_t> code = std::vector<std::int16_t>(LSQ_Capacity, 0);
  std::vector<std::string> name = std::vector<std::string>(LSQ_Capacity);  // up to 40 characters
};

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------
// Error state of the module: raised on failure, never lowered by the module (callers
// clear it); the text of the last error is blank-padded to 150 characters. Like the
// matrices below, one record serves every thread of the program.
inline Error_Record_Type Optimization_LSQ_Error_Record{Optimization_LSQ_Error_Text_Length, Error_Text_Rule::Pad};
inline bool Optimization_LSQ_Error() { return Optimization_LSQ_Error_Record.Flag; }
inline const std::string& Optimization_LSQ_Error_Text() { return Optimization_LSQ_Error_Record.Text; }
inline void Set_Optimization_LSQ_Error(std::string_view message) { Optimization_LSQ_Error_Record.Set(message); }
inline void Clear_Optimization_LSQ_Error() { Optimization_LSQ_Error_Record.Clear(); }
/// Leading n x n block: curvature matrix of the last fit (3000 x 3000 once a fit ran).
inline Real_Matrix_Type LSQ_Curvature_Matrix;
/// Leading n x n block: normalised curvature matrix, then its inverse / correlations.
inline Real_Matrix_Type LSQ_Correlation_Matrix;
/// Entry k-1: name of free parameter k, blank-padded or cut to 40 characters.
inline std::vector<std::string> LSQ_Free_Names(LSQ_Capacity);
/// Indexed like the vector: value of each entry after the last Marquardt step.
inline std::vector<float> LSQ_New_Values(LSQ_Capacity, 0.0f);
/// Indexed like the vector: change of each entry in the last Marquardt step.
inline std::vector<float> LSQ_Changes(LSQ_Capacity, 0.0f);

/// Gives both module matrices their 3000 x 3000 shape (zeros) on first use.
void Allocate_LSQ_Matrices();

// ---------------------------------------------------------------------------
// Model functions
// ---------------------------------------------------------------------------
/// With Jacobian: (m, n, x, fvec, fjac, iflag). iflag 1: fvec at x; 2: fjac (m x n)
/// at x; 0: print request. A negative iflag stops the minimisation.
template <class T>
using LM_Der_Model_Of = std::function<void(std::int32_t m, std::int32_t n, std::span<const T> x, std::span<T> fvec,
                                           Matrix_Type<T>& fjac, std::int32_t& iflag)>;
/// Without Jacobian: (m, n, x, fvec, iflag). iflag 1 or 2: fvec at x; 0: print request.
template <class T>
using LM_Dif_Model_Of =
    std::function<void(std::int32_t m, std::int32_t n, std::span<const T> x, std::span<T> fvec, std::int32_t& iflag)>;
using LM_Der_Model = LM_Der_Model_Of<float>;
using LM_Dif_Model = LM_Dif_Model_Of<float>;

/// Point model of CURFIT_V1: (i, x_i, y_calc_i, a, deriv); i counts from 1; deriv,
/// when given, receives the n derivatives of y_calc_i with respect to a.
using Point_Model = std::function<void(std::int32_t i, float x_i, float& y_calc_i, std::span<const float> a,
                                       std::optional<std::span<float>> deriv)>;
/// Vector model of CURFIT_V2: (i, x_i, y_calc_i, vector, want_derivatives); with
/// want_derivatives it stores d y_calc_i / d value(e) in vector.derivative(e).
using Vector_Model = std::function<void(std::int32_t i, float x_i, float& y_calc_i, LSQ_Parameter_Vector_Type& vector,
                                        bool want_derivatives)>;

// ---------------------------------------------------------------------------
// Levenberg-Marquardt core
// ---------------------------------------------------------------------------
/// MINPACK lmder: minimises the sum of squares of m functions of n variables with
/// the caller's Jacobian. mode is always 1 (internal scaling). On return x, fvec,
/// the factor R in the upper triangle of fjac (m x n), ipvt (n, from 1), info and the
/// counts of calls with iflag 1 (nfev) and 2 (njev).
void LM_Der_Iterations(const LM_Der_Model& model, std::int32_t m, std::int32_t n, std::span<float> x,
                       std::span<float> fvec, Real_Matrix_Type& fjac, float ftol, float xtol, float gtol,
                       std::int32_t maxfev, std::int32_t mode, float factor, std::int32_t nprint, std::int32_t& info,
                       std::int32_t& nfev, std::int32_t& njev, std::vector<std::int32_t>& ipvt);
/// MINPACK lmdif: the same with a forward-difference Jacobian (nfev counts every call).
void LM_Dif_Iterations(const LM_Dif_Model& model, std::int32_t m, std::int32_t n, std::span<float> x,
                       std::span<float> fvec, float ftol, float xtol, float gtol, std::int32_t maxfev, float epsfcn,
                       std::int32_t mode, float factor, std::int32_t nprint, std::int32_t& info, std::int32_t& nfev,
                       Real_Matrix_Type& fjac, std::vector<std::int32_t>& ipvt);
/// MINPACK qrfac on the m x n matrix a (in place); ipvt from 1 when pivot.
void QR_Factorization(std::int32_t m, std::int32_t n, Real_Matrix_Type& a, bool pivot, std::vector<std::int32_t>& ipvt,
                      std::vector<float>& rdiag, std::vector<float>& acnorm);
/// MINPACK lmpar (with qrsolv): the parameter par and the step x with |diag x| ~ delta.
void LM_Parameter_Search(std::int32_t n, Real_Matrix_Type& r, std::span<const std::int32_t> ipvt,
                         std::span<const float> diag, std::span<const float> qtb, float delta, float& par,
                         std::vector<float>& x, std::vector<float>& sdiag);
/// MINPACK fdjac2: forward-difference Jacobian at x, given fvec at x.
void Forward_Difference_Jacobian(const LM_Dif_Model& model, std::int32_t m, std::int32_t n, std::span<float> x,
                                 std::span<const float> fvec, Real_Matrix_Type& fjac, std::int32_t& iflag,
                                 float epsfcn);
/// MINPACK qrsolv: least-squares solution of A x = b, D x = 0 from R (upper triangle
/// of r), ipvt (from 1), diag and qtb; S^T transposed into the strict lower triangle of
/// r, its diagonal in sdiag. An ipvt that is not a permutation of 1..n leaves all
/// unchanged.
void QR_Solve_Diagonal(std::int32_t n, Real_Matrix_Type& r, std::span<const std::int32_t> ipvt,
                       std::span<const float> diag, std::span<const float> qtb, std::vector<float>& x,
                       std::vector<float>& sdiag);

// ---------------------------------------------------------------------------
// Drivers
// ---------------------------------------------------------------------------
/// Fit of the free parameters of `vector` with the caller's Jacobian. `summary` is a
/// fixed text field: its length on entry is its capacity (the callers pass 256
/// blanks), and the verdict is written cut or padded to it.
void LM_DER(const LM_Der_Model& model, std::int32_t m, LSQ_Control_Type& control, LSQ_Parameter_Vector_Type& vector,
            float& chi2, bool flag, std::string& summary, std::span<float> residuals = {});
/// Fit with a forward-difference Jacobian; `listing_unit`, when given, receives the
/// diagnostic listing of the final matrices.
void LM_DIF(const LM_Dif_Model& model, std::int32_t m, LSQ_Control_Type& control, LSQ_Parameter_Vector_Type& vector,
            float& chi2, std::string& summary, std::span<float> residuals = {},
            std::optional<int> listing_unit = std::nullopt);
/// Fit of a plain parameter vector x with the caller's Jacobian, standard deviations in
/// sigma (elements beyond n set to 0) and a regularised inverse when the final
/// curvature matrix is singular. False when the fit raised the error state, whose text
/// then tells its fault; true when it raised none, the state left as the caller had it.
bool LM_DERV(const LM_Der_Model& model, std::int32_t m, LSQ_Control_Type& control, std::span<float> x,
             std::span<float> sigma, float& chi2, bool flag, std::string& summary, std::span<float> residuals = {});
/// lmder1 with the caller's print interval; info 8 is reported as 4.
void LM_Der_Simple(const LM_Der_Model& model, std::int32_t m, std::int32_t n, std::span<float> x, std::span<float> fvec,
                   Real_Matrix_Type& fjac, float tol, std::int32_t nprint, std::int32_t& info,
                   std::vector<std::int32_t>& ipvt);
/// lmdif1 with the caller's print interval; info 8 is reported as 4.
void LM_Dif_Simple(const LM_Dif_Model& model, std::int32_t m, std::int32_t n, std::span<float> x, std::span<float> fvec,
                   float tol, std::int32_t nprint, std::int32_t& info, std::vector<std::int32_t>& ipvt);

// ---------------------------------------------------------------------------
// Small services and result reports
// ---------------------------------------------------------------------------
/// Sum of (y - yc)^2 w over the first n elements, divided by nfree; when nfree <= 0
/// the sum itself (divisor 1).
float LSQ_Weighted_Chi2(std::int32_t nfree, std::int32_t n, std::span<const float> y, std::span<const float> w,
                        std::span<const float> yc);
/// Puts back the free parameters (x, by free-parameter number) whose relative change
/// from the vector's value exceeds control.percent, with "-*" on their names.
void Restore_Diverging_Parameters(std::span<float> x, std::span<float> s, bool& restored,
                                  const LSQ_Control_Type& control, const LSQ_Parameter_Vector_Type& vector);
/// Correlations, final values and sigmas of a plain-vector fit (after LM_DERV).
void Write_LM_Results_LSQ(float chi2, int unit, const LSQ_Control_Type& control, std::span<const float> values,
                          std::span<const float> sigmas, std::span<const std::string> names);
/// Correlations, final values and sigmas of a vector fit (after LM_DIF or LM_DER).
void Write_LM_Results_Model(float chi2, int unit, const LSQ_Control_Type& control,
                            const LSQ_Parameter_Vector_Type& vector);

// ---------------------------------------------------------------------------
// Marquardt curve fit
// ---------------------------------------------------------------------------
/// One Marquardt step over plain arrays (ifail 0 success, 1 no acceptable trial,
/// 2 singular matrix or refused input).
void CURFIT_V1(const Point_Model& model, std::span<const float> x, std::span<const float> y, std::span<float> w,
               std::int32_t npts, const LSQ_Control_Type& control, std::span<float> a, std::span<float> sa,
               float& lambda, std::span<float> y_calc, float& chi2, std::int32_t& ifail, std::int32_t& ntrials);
/// One Marquardt step over the records.
void CURFIT_V2(const Vector_Model& model, LSQ_Observations_Type& observations, const LSQ_Control_Type& control,
               LSQ_Parameter_Vector_Type& vector, float& lambda, float& chi2, std::int32_t& ifail,
               std::int32_t& ntrials);
/// A whole Marquardt fit over plain arrays; `lines`, when given, receives the cycle
/// and closing messages (at most its size; otherwise they go to the standard output).
void Marquardt_Fit_V1(const Point_Model& model, std::span<const float> x, std::span<const float> y, std::span<float> w,
                      std::span<float> y_calc, std::int32_t nobs, LSQ_Control_Type& control,
                      LSQ_Parameter_Vector_Type& vector, int unit, float& chi2,
                      std::vector<std::string>* lines = nullptr);
/// A whole Marquardt fit over the records.
void Marquardt_Fit_V2(const Vector_Model& model, LSQ_Observations_Type& observations, LSQ_Control_Type& control,
                      LSQ_Parameter_Vector_Type& vector, int unit, float& chi2,
                      std::vector<std::string>* lines = nullptr);
/// Listing of one Marquardt cycle.
void Write_Marquardt_Cycle(std::int32_t cycle, int unit, float chi2, const LSQ_Parameter_Vector_Type& vector);
/// Final report of a Marquardt fit; `write_fit_file` writes "LM_fit.xy".
void Write_Marquardt_Final_Report(float chi2, float lambda, std::int32_t nobs, std::span<const float> x,
                                  std::span<const float> y_obs, std::span<const float> y_calc,
                                  std::span<const float> weight, int unit, const LSQ_Control_Type& control,
                                  const LSQ_Parameter_Vector_Type& vector, bool write_fit_file = false);

}  // namespace orvl
