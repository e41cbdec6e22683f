// stack_matrix.cpp
// The stacking matrix of the statistical description at one reciprocal-space point (its
// in-plane part prepared once per rod) and the average wave functions of infinitely
// thick and finite crystals. Three or more layer types are solved with LAPACK's complex
// LU factorisation.
#include <cmath>

#include "programs/stravel/engine/engine_internal.hpp"

extern "C" {
void zgetrf_(const int* m, const int* n, std::complex<double>* a, const int* lda, int* ipiv, int* info);
// LAPACK takes its arguments by pointer. trans_len is the hidden length of trans that Fortran
// compilers commonly expect after the visible arguments.
void zgetrs_(const char* trans, const int* n, const int* nrhs, const std::complex<double>* a, const int* lda,
             const int* ipiv, std::complex<double>* b, const int* ldb, int* info, size_t trans_len);
}

namespace stravel {

using detail::Say;
using detail::Say_Format;

// Stores h * x + k * y for each atom of the unique layers, without the factor of two pi.
void HK_PHASE_TABLE(Layer_Engine_State& st, int32_t h, int32_t k) {
  for (int32_t g = 1; g <= st.n_unique_layers; ++g)
    for (int32_t j = 1; j <= st.n_atoms(g); ++j)
      st.hk_phase(j, g) = h * st.atom_pos(j, g)[0] + k * st.atom_pos(j, g)[1];
}

// T_hk(i, j) belongs to the step from layer i to layer j, while alpha, the stacking vectors and
// the C tables are indexed (j, i). Swapping one pair would describe the reverse transition.
void HK_STACK_MATRIX(Layer_Engine_State& st, int32_t h, int32_t k) {
  const int32_t n = st.n_layer_types;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) {
      if (!st.allowed_transition(j, i)) {
        st.T_hk(i, j) = 0.0;
        continue;
      }
      const Vector3& R = st.stack_vector(j, i);
      const double phi = st.TWO_PI * (h * R[0] + k * R[1]);
      st.E(i, j) = Complex(std::cos(phi), std::sin(phi));
      // u stays 1 under uniform_C, because the common factor is then kept in U_hk and applied once
      // by BUILD_STACK_MATRIX.
      double u = 1.0;
      if (!st.zero_C(j, i) && !st.uniform_C)
        u = std::exp(-(st.s_hh * st.C11(j, i) * h * h + st.s_kk * st.C22(j, i) * k * k) / 4.0 +
                     st.r_hk * st.C12(j, i) * h * k / 2.0);
      st.T_hk(i, j) = st.damping(j, i) * st.alpha(j, i) * st.E(i, j) * u;
    }
  if (st.uniform_C) {
    const auto& c = st.uniform_C_values;  // C11, C22, C33, C12, C23, C13
    st.U_hk = st.all_C_zero ? 1.0
                            : std::exp(-(st.s_hh * c[0] * h * h + st.s_kk * c[1] * k * k) / 4.0 -
                                       st.r_hk * c[3] * h * k / 2.0);
  }
}

// Must run for each new rod before BUILD_STACK_MATRIX is used on it, since T_hk and U_hk hold the
// values of the last h, k prepared.
void PREPARE_HK_TERMS(Layer_Engine_State& st, int32_t h, int32_t k) {
  HK_PHASE_TABLE(st, h, k);
  HK_STACK_MATRIX(st, h, k);
}

// Completes T for one l from the stored in-plane part, so moving along a rod repeats only the
// l-dependent phase and damping. h and k must be those last given to PREPARE_HK_TERMS.
void BUILD_STACK_MATRIX(Layer_Engine_State& st, int32_t h, int32_t k, double l) {
  const int32_t n = st.n_layer_types;
  const auto& c = st.uniform_C_values;
  // Shared by all transitions, so it is computed once outside the loops. At l = 0 the exponential
  // is 1 and only U_hk remains.
  const double uniform_factor =
      (st.uniform_C && !st.all_C_zero)
          ? st.U_hk * std::exp(-l * ((st.r_hl * c[5] * h + st.r_kl * c[4] * k) / 2.0 + st.s_ll * c[2] * l / 4.0))
          : 1.0;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) {
      if (!st.allowed_transition(j, i)) {
        st.T(i, j) = 0.0;
        continue;
      }
      const double phase = st.TWO_PI * l * st.stack_vector(j, i)[2];
      Complex t = st.T_hk(i, j) * Complex(std::cos(phase), std::sin(phase));
      // Nothing is left to damp here, and this test comes first so that the other branches are
      // skipped.
      if (st.all_C_zero) {
      } else if (st.uniform_C) {
        t *= uniform_factor;
      } else if (!st.zero_C(j, i)) {
        t *= std::exp(-l * (st.s_ll * st.C33(j, i) * l / 4.0 +
                            (st.r_kl * st.C23(j, i) * k + st.r_hl * st.C13(j, i) * h) / 2.0));
      }
      st.T(i, j) = t;
    }
}

namespace {

void Report_Singular(Layer_Engine_State& st, const char* first_line, const Layer_Vector& f, int32_t h, int32_t k,
                     double l) {
  Say(st, first_line);
  Say_Format(st, "(1x,a,i3,a,i3,a,g12.5)", "h = ", h, " k = ", k, " l = ", l);
  for (int32_t i = 1; i <= st.n_layer_types; ++i)
    Say_Format(st, "(5x,a,i2,a,g12.5,a,g12.5,a)", "f(", i, ") = (", f(i).real(), ",", f(i).imag(), ")");
}

/// Solves (T - I) x = b in place of b (T is overwritten by its factors); false when
/// the matrix is singular.
bool Solve_T_Minus_I(Layer_Engine_State& st, Layer_Vector& b) {
  const int32_t n = st.n_layer_types;
  for (int32_t i = 1; i <= n; ++i) st.T(i, i) -= 1.0;
  if (n == 1) {
    b(1) = b(1) / st.T(1, 1);
    return true;
  }
  if (n == 2) {
    const Complex det = st.T(1, 1) * st.T(2, 2) - st.T(1, 2) * st.T(2, 1);
    if (det.real() == 0.0 && det.imag() == 0.0) return false;
    // Both right-hand sides are copied first, because b(1) is overwritten before b(2) is computed
    // by Cramer's rule.
    const Complex b1 = b(1), b2 = b(2);
    b(1) = (b1 * st.T(2, 2) - st.T(1, 2) * b2) / det;
    b(2) = (st.T(1, 1) * b2 - st.T(2, 1) * b1) / det;
    return true;
  }
  // lda is the allocated row count of T, not n, so that LAPACK steps correctly from column to
  // column when fewer layer types are in use.
  const int lda = st.T.Rows(), nn = n, one = 1;
  std::array<int, Max_Layer_Types> ipiv{};
  int info = 0;
  zgetrf_(&nn, &nn, st.T.Data(), &lda, ipiv.data(), &info);
  // A positive info means an exactly zero pivot and a negative one a bad argument; both are
  // reported as singular.
  if (info != 0) return false;
  // The offset 1 - b.Lo() makes the pointer start at element 1 whatever the lower bound of the
  // vector.
  zgetrs_("N", &nn, &one, st.T.Data(), &lda, ipiv.data(), b.Data() + (1 - b.Lo()), &lda, &info, 1);
  return info == 0;
}

}  // namespace

// psi carries the right-hand side in and the solution out, and gets its entry values back on
// failure. f serves only the error report. T is destroyed, so it must be rebuilt or restored
// before another solve.
bool GET_S(Layer_Engine_State& st, const Layer_Vector& f, Layer_Vector& psi, int32_t h, int32_t k, double l) {
  std::array<Complex, Max_Layer_Types> entry{};
  for (int32_t i = 1; i <= st.n_layer_types; ++i) entry[static_cast<size_t>(i - 1)] = psi(i);
  if (!Solve_T_Minus_I(st, psi)) {
    for (int32_t i = 1; i <= st.n_layer_types; ++i) psi(i) = entry[static_cast<size_t>(i - 1)];
    Report_Singular(st, " GET_S: Solving for sequence produces a singular matrix.", f, h, k, l);
    return false;
  }
  return true;
}

bool GET_S2(Layer_Engine_State& st, const Layer_Vector& f, Layer_Vector& psi, int32_t h, int32_t k, double l) {
  const int32_t n = st.n_layer_types;
  const double N = st.l_cnt;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) st.T_saved(i, j) = st.T(i, j);
  Layer_Matrix& M = st.T_power;
  MATRIX_POWER(st, M);
  for (int32_t i = 1; i <= n; ++i) {
    Complex s = 0.0;
    for (int32_t j = 1; j <= n; ++j) s += (M(i, j) - (i == j ? 1.0 : 0.0)) * f(j);
    psi(i) = s;
  }
  // GET_S has already printed its own report by then, so a failure shows both messages.
  auto fail = [&]() {
    Report_Singular(st, " GET_S2:Solving for sequence produces a singular matrix.", f, h, k, l);
    return false;
  };
  if (!GET_S(st, f, psi, h, k, l)) return fail();
  // The first solve left T with its diagonal reduced and possibly factorised, so the saved copy
  // must return before the second.
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) st.T(i, j) = st.T_saved(i, j);
  for (int32_t i = 1; i <= n; ++i) psi(i) = (psi(i) - (N + 1.0) * f(i)) / N;
  if (!GET_S(st, f, psi, h, k, l)) return fail();
  return true;
}

}  // namespace stravel
