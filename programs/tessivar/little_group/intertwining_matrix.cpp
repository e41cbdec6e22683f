// intertwining_matrix.cpp
// The intertwining matrix U of a self-conjugate irrep D of H under the generator g of a step:
// U D(g^-1 h g) = D(h) U over the generators of H, solved as a null vector of a complex
// homogeneous system, normalised to a unitary matrix, with the first non-zero entry of U^p.
#include "programs/tessivar/little_group/little_group.hpp"

#include <cmath>

namespace tessivar {

namespace {

using Generator_Matrices = Numbered_Table<std::complex<float>, 3>;  // (j, a, b)

/// The matrix entry, with parts below the cut-off made exactly 0.
std::complex<float> Entry_Of(float r, float phase) {
  const std::complex<float> z = From_Polar_24(r, phase);
  return {std::fabs(z.real()) < Echelon_Cut_Off ? 0.0f : z.real(),
          std::fabs(z.imag()) < Echelon_Cut_Off ? 0.0f : z.imag()};
}

/// The equations (U C_j - M_j U)(r, c) = 0 into Elim_Matrix, U(r, c) being unknown (r - 1) d + c.
void Build_Equations(Little_Group_Work_Type& w, int32_t n_g, int32_t d, const Generator_Matrices& C,
                     const Generator_Matrices& Mg) {
  const int32_t nu = d * d;
  auto& A = w.Elim_Matrix;
  for (int32_t row = 1; row <= n_g * nu; ++row)
    for (int32_t c = 1; c <= nu; ++c) A(row, c) = 0.0f;
  for (int32_t j = 1; j <= n_g; ++j)
    for (int32_t r = 1; r <= d; ++r)
      for (int32_t c = 1; c <= d; ++c) {
        const int32_t row = (j - 1) * nu + (r - 1) * d + c;
        for (int32_t q = 1; q <= d; ++q) {
          A(row, (r - 1) * d + q) += C(j, q, c);
          A(row, (q - 1) * d + c) -= Mg(j, r, q);
        }
      }
}

}  // namespace

void Intertwining_Matrix(Little_Group_Work_Type& w, int32_t n_g, int32_t d, int32_t l,
                         const Numbered_Table<int32_t, 1>& L, int32_t s, int32_t p, int32_t& a0,
                         int32_t& b0, float& psi) {
  if (d < 1 || d > Max_Inter_Dim || n_g < 1 || n_g > Max_Inter_Gens || p < 2 || p > 3)
    throw Tessivar_Error("No intertwining matrix for an irrep of dimension " + std::to_string(d) +
                         " over " + std::to_string(n_g) + " generators and index " +
                         std::to_string(p) + ": at most dimension 3 and 5 generators");
  // Matrices of g^-1 h_j g and of h_j for each generator h_j of H.
  Generator_Matrices C("conjugate generator matrices", {1, 1, 1}, {Max_Inter_Gens, Max_Inter_Dim, Max_Inter_Dim});
  Generator_Matrices Mg("generator matrices", {1, 1, 1}, {Max_Inter_Gens, Max_Inter_Dim, Max_Inter_Dim});
  for (int32_t j = 1; j <= n_g; ++j) {
    const int32_t h = L(j);
    const int32_t t = w.Conj_Index(2, h);
    const float phi_h = static_cast<float>(w.Conj_Phase(2, h));
    for (int32_t a = 1; a <= d; ++a)
      for (int32_t b = 1; b <= d; ++b) {
        const float x = std::fmod(w.Irrep_Phase(a, b, l, t, s) + phi_h + 24.0f, 24.0f);
        C(j, a, b) = Entry_Of(w.Irrep_Mod(a, b, l, t, s), x);
        Mg(j, a, b) = Entry_Of(w.Irrep_Mod(a, b, l, h, s), w.Irrep_Phase(a, b, l, h, s));
      }
  }
  const int32_t nu = d * d;
  const int32_t neq = n_g * nu;
  auto& A = w.Elim_Matrix;
  Build_Equations(w, n_g, d, C, Mg);
  int32_t rank = 0;
  Complex_Row_Echelon(w, neq, nu, rank);
  if (rank == nu) {
    // The equations of a self-conjugate irrep always have a solution. The irreps of H are
    // built in single precision, and their rounding (a few 1e-6) can survive the elimination
    // above the cut-off and be taken for a pivot: reduce again, taking as zero what the
    // precision of the irreps does not resolve.
    Build_Equations(w, n_g, d, C, Mg);
    Complex_Row_Echelon(w, neq, nu, rank, Char_Tolerance);
  }
  Complex_Null_Space(w, nu, rank, d);
  // Powers U^k in the diagonal blocks of the same matrix.
  for (int32_t k = 2; k <= p; ++k)
    for (int32_t r = 1; r <= d; ++r)
      for (int32_t c = 1; c <= d; ++c) {
        std::complex<float> sum = 0.0f;
        for (int32_t q = 1; q <= d; ++q) sum += A(r, q) * A((k - 2) * d + q, (k - 2) * d + c);
        A((k - 1) * d + r, (k - 1) * d + c) = sum;
      }
  const int32_t off = (p - 1) * d;
  a0 = 0;
  b0 = 0;
  for (int32_t r = 1; r <= d && a0 == 0; ++r)
    for (int32_t c = 1; c <= d; ++c) {
      const std::complex<float> z = A(off + r, off + c);
      if (std::sqrt(double(z.real()) * z.real() + double(z.imag()) * z.imag()) != 0.0) {
        a0 = r;
        b0 = c;
        break;
      }
    }
  if (a0 == 0)
    throw Tessivar_Error("The power " + std::to_string(p) + " of the intertwining matrix of irrep " +
                         std::to_string(l) + " is zero");
  float mod = 0.0f;
  Polar_Form_24(A(off + a0, off + b0), mod, psi);
  for (int32_t r = 1; r <= d; ++r)
    for (int32_t c = 1; c <= d; ++c)
      Polar_Form_24(A(r, c), w.Inter_Mod(r, c), w.Inter_Phase(r, c));
}

}  // namespace tessivar
