// intensity.cpp
// The diffracted intensity at one reciprocal-space point: statistical stacking from the
// average wave functions, one explicit layer sequence, and the self-contained point
// intensity with the X-ray polarisation factor.
#include <cmath>

#include "programs/stravel/engine/engine_internal.hpp"

namespace stravel {

using detail::Say;
using detail::Say_Format;

// Turns a point h, k, l into an intensity per layer. INTENS handles statistical stacking by
// solving for the wave functions psi, and INTEN2 handles an explicit sequence by adding amplitudes
// layer by layer. Both take form factors that are already computed and count their calls in the
// state record. PNTINT prepares everything for one point itself, using Q2_At for the squared
// reciprocal length, and chooses between the two.
double Q2_At(const Layer_Engine_State& st, int32_t h, int32_t k, double l) {
  return st.s_hh * h * h + st.s_kk * k * k + st.s_ll * l * l + st.s_hk * h * k;
}

double INTENS(Layer_Engine_State& st, const Layer_Vector& f, int32_t h, int32_t k, double l, bool& ok) {
  const int32_t n = st.n_layer_types;
  ++st.intensity_evaluations;
  BUILD_STACK_MATRIX(st, h, k, l);
  Layer_Vector& psi = st.psi_work;
  if (st.infinite_thickness) {
    // GET_S receives the negated form factors in psi as its starting vector and the solution is
    // read from the same place; GET_S2 gets no such preset.
    for (int32_t i = 1; i <= n; ++i) psi(i) = -f(i);
    ok = GET_S(st, f, psi, h, k, l);
  } else {
    ok = GET_S2(st, f, psi, h, k, l);
  }
  if (!ok) return 0.0;
  double I = 0.0;
  for (int32_t i = 1; i <= n; ++i) {
    const double g = st.existence_prob(i);
    // This is 2 Re(conj(f) psi) - |f|^2: the doubled product counts a layer's own term twice, so
    // one is taken off. With psi = f it gives |f|^2. If all layers are centrosymmetric, f is real
    // and the imaginary products vanish.
    if (st.all_centrosymmetric)
      I += g * (2.0 * f(i).real() * psi(i).real() - f(i).real() * f(i).real());
    else
      I += g * (2.0 * (f(i).real() * psi(i).real() + f(i).imag() * psi(i).imag()) - std::norm(f(i)));
  }
  return I;
}

Complex detail::Sequence_Amplitude(Layer_Engine_State& st, const Layer_Vector& f, int32_t h, int32_t k, double l) {
  const double N = st.l_cnt;
  const int32_t n = detail::Layer_Count(st);
  const auto& s = st.layer_sequence;
  if (n == 1) return f(s(1));
  if (!st.single_layer_sequence) {
    // Builds the sum from the last layer back, so each step needs one multiplication: three layers
    // give f1 + p12 (f2 + p23 f3), where p is the phase factor of a step.
    Complex A = f(s(n));
    for (int32_t m = n - 1; m >= 1; --m) {
      const int32_t i = s(m), j = s(m + 1);
      const double phase = st.TWO_PI * l * st.stack_vector(j, i)[2];
      A = f(i) + st.E(i, j) * Complex(std::cos(phase), std::sin(phase)) * A;
    }
    return A;
  }
  const int32_t L = s(1);
  const Vector3& R = st.stack_vector(L, L);
  const double x = st.TWO_PI * (h * R[0] + k * R[1] + l * R[2]);
  const double frac = x / st.TWO_PI;
  // Equal layers form a geometric series. Its closed form divides by zero when the phase per layer
  // is a whole number of turns, so near that the limit N * f is returned: 10 layers give 10 f.
  if (std::abs(frac - std::round(frac)) > 1e-5)
    return f(L) * (1.0 - std::exp(Complex(0.0, N * x))) / (1.0 - std::exp(Complex(0.0, x)));
  return N * f(L);
}

// Dividing by the layer count gives intensity per layer. This path cannot fail, so ok is set to
// true.
double INTEN2(Layer_Engine_State& st, const Layer_Vector& f, int32_t h, int32_t k, double l, bool& ok) {
  ok = true;
  ++st.intensity_evaluations;
  return std::norm(detail::Sequence_Amplitude(st, f, h, k, l)) / st.l_cnt;
}

// PREPARE_HK_TERMS must come first, because the form factors and the intensity use its h and k
// terms.
double PNTINT(Layer_Engine_State& st, int32_t h, int32_t k, double l, bool& ok) {
  PREPARE_HK_TERMS(st, h, k);
  const double Q2 = Q2_At(st, h, k, l);
  Layer_Vector f("f", 1, Max_Layer_Types);
  LAYER_FORM_FACTORS(st, f, Q2, l);
  double I = 0.0;
  if (!st.recursive_stacking) {
    I = INTEN2(st, f, h, k, l, ok);
  } else {
    I = INTENS(st, f, h, k, l, ok);
  }
  if (!ok) {
    Say(st, " ERROR returned from INTENS in subroutine PNTINT");
    Say_Format(st, "(1x,a,i3,a,i3,a,g12.5)", "h,k,l = ", h, ",", k, ",", l);
    return 0.0;
  }
  // The angle follows from sin(theta) = wavelength * sqrt(Q2) / 2; neutron and electron
  // intensities are returned without this factor.
  if (st.radiation == X_RAY) I *= detail::Polarisation(std::asin(st.wavelength * std::sqrt(Q2) / 2.0));
  return I;
}

}  // namespace stravel
