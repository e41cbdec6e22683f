// superspace_constraints.cpp
// Free parameters of the moments and moment modulations of atoms of superspace phases. The
// stabilizer of the site averages the action of its operators on the quantities; the
// eigenvectors of eigenvalue 1 of that average span what the symmetry allows. With one
// free parameter the eigenvector, scaled so that its smallest retained component is +1,
// gives the ratios of the quantities; with several the quantities are tied where their
// projected values are equal or opposite.
#include "refinement/codes/superspace_constraints.hpp"

#include <array>
#include <cmath>
#include <numbers>

#include "library/rational/rational_arithmetic.hpp"

// Fortran calling convention: each argument goes by address, and the lengths of the two character
// arguments follow by value at the end of the list.
extern "C" void dgeev_(const char* jobvl, const char* jobvr, const int* n, double* a, const int* lda, double* wr,
                       double* wi, double* vl, const int* ldvl, double* vr, const int* ldvr, double* work,
                       const int* lwork, int* info, std::size_t jobvl_len, std::size_t jobvr_len);

namespace ks {

namespace {

// Letter k, counted from 1, is Alphabet[k - 1]. Apply_Free_Parameters inverts the same mapping, so
// the two uses must change together.
constexpr char Alphabet[] = "abcdefghijklmnopqrstuvwxyz";
constexpr std::int32_t Letters = 26;

using Int_3x3 = std::array<std::array<std::int32_t, 3>, 3>;

/// Eigenvalues (real and imaginary parts) and right eigenvectors (column k at z[k * n ..])
/// of the n x n matrix A (row-major); false when the decomposition failed.
bool Eigen_General(std::int32_t n, std::span<const double> A, std::vector<double>& wr, std::vector<double>& wi,
                   std::vector<double>& z) {
  const auto N = static_cast<std::size_t>(n);
  std::vector<double> a(N * N);
  // LAPACK works column by column.
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = 0; j < N; ++j) a[i + j * N] = A[i * N + j];
  // A real eigenvalue has its eigenvector in the column of the same index; a complex pair spreads
  // one over two columns. GET_FREE_PARAMETERS therefore looks at wi before it uses a column.
  wr.assign(N, 0.0);
  wi.assign(N, 0.0);
  z.assign(N * N, 0.0);
  // Left eigenvectors are not requested ("N"), so a single double with leading dimension 1 stands
  // in for their array.
  double vl = 0.0;
  const int one = 1;
  int info = 0, lwork = -1;
  double query = 0.0;
  // With lwork = -1 the routine only reports the best workspace size in query; the matrix is still
  // intact for the second call, which overwrites it.
  dgeev_("N", "V", &n, a.data(), &n, wr.data(), wi.data(), &vl, &one, z.data(), &n, &query, &lwork, &info, 1, 1);
  if (info != 0) return false;
  // 4 n is the least workspace LAPACK accepts when eigenvectors are wanted.
  lwork = std::max(static_cast<int>(query), 4 * n);
  std::vector<double> work(static_cast<std::size_t>(lwork));
  dgeev_("N", "V", &n, a.data(), &n, wr.data(), wi.data(), &vl, &one, z.data(), &n, work.data(), &lwork, &info, 1, 1);
  return info == 0;
}

float Sign_Of(double v) { return v < 0.0 ? -1.0f : 1.0f; }

/// The one-parameter case: the eigenvector scaled so that its smallest component of
/// magnitude at least 1e-6 is +1, and its index.
std::size_t Scale_Eigenvector(std::span<double> z) {
  // LAPACK returns vectors of unit length, so the 1e-6 cut is relative to 1 and drops rounding
  // noise. Example: (0.894, -0.447, 0) has its smallest retained component at index 1, the factor
  // is -1 / 0.447, and the result is (-2, 1, 0). Among equal magnitudes the first index wins.
  std::size_t y = 0;
  double smallest = 1.0e6;
  for (std::size_t i = 0; i < z.size(); ++i) {
    const double m = std::fabs(z[i]);
    if (m >= 1.0e-6 && m < smallest) {
      smallest = m;
      y = i;
    }
  }
  const double f = Sign_Of(z[y]) / std::fabs(z[y]);
  // A zero component at y makes the factor infinite; the vector is then left unscaled instead of
  // being filled with infinities and NaNs.
  if (std::isfinite(f))
    for (double& v : z) v *= f;
  return y;
}

/// Code words of the quantities from their letters: letter k (k <= free) gets the number
/// max_lcode + k; the quantities take their constrained values.
void Apply_Free_Parameters(const Free_Parameters_Type& f, std::span<float> values, std::span<float> codes,
                           std::int32_t& max_lcode) {
  for (std::size_t j = 0; j < values.size(); ++j) {
    // Stays 0 for letter '0', which matches no entry of the alphabet.
    std::int32_t number = 0;
    for (std::int32_t k = 1; k <= std::min(f.Free, Letters); ++k)
      if (f.Letters[j] == Alphabet[k - 1]) number = max_lcode + k;
    values[j] = f.Values[j];
    codes[j] = 0.0f;
    const float m = f.Multipliers[j];
    // The sign belongs to the whole code word, not to the number. With max_lcode = 7, letter 'b'
    // and multiplier -1 the number is 9 and the code is -91.
    if (std::fabs(m) > 1.0e-6f) codes[j] = (m < 0.0f ? -1.0f : 1.0f) * (10.0f * static_cast<float>(number) + std::fabs(m));
  }
  // Raised only after the loop, since the numbers above are offsets from the old value. The next
  // caller then starts beyond the numbers that these letters can take.
  max_lcode += f.Free;
}

/// A site in general position: every quantity its own new parameter, multiplier 1.
void Free_All(std::span<float> codes, std::int32_t& max_lcode) {
  // With max_lcode = 4 three quantities get 51, 61 and 71, and max_lcode becomes 7. The values
  // themselves need no change, as nothing constrains them.
  for (std::size_t j = 0; j < codes.size(); ++j)
    codes[j] = 10.0f * static_cast<float>(max_lcode + static_cast<std::int32_t>(j) + 1) + 1.0f;
  max_lcode += static_cast<std::int32_t>(codes.size());
}

/// A negative coordinate gets +1, then one above 1 gets -1.
orvl::Real_Vector_3 Reduced(const orvl::Real_Vector_3& x) {
  orvl::Real_Vector_3 r = x;
  for (float& v : r) {
    // One shift at most in each direction: -0.25 becomes 0.75 and 1.25 becomes 0.25, exactly 1
    // stays 1, and -1.5 only reaches -0.5.
    if (v < 0.0f) v += 1.0f;
    if (v > 1.0f) v -= 1.0f;
  }
  return r;
}

/// The operator's action on an axial vector: time inversion times det R times R.
Int_3x3 Axial_Action(const SYMM_OPER_TYPE& op) {
  // Example: a mirror normal to y has R = diag(1, -1, 1) and determinant -1, which gives diag(-1,
  // 1, -1) without time inversion, so only the y component survives. With time inversion the signs
  // flip, and x and z survive instead.
  Int_3x3 t{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[i][j] = op.Time_Inv * op.Rot_Det * orvl::Rational_To_Int(op.Matrix(i, j));
  return t;
}

// A stabilizer that is passed in is used as it stands, so its Ops must number the operators of
// this same group.
Site_Stabilizer_Type Stabilizer_Of(const orvl::Real_Vector_3& x, const SUPERSPACEGROUP_TYPE& group,
                                   const Site_Stabilizer_Type* given) {
  return given ? *given : SSG_Site_Stabilizer(Reduced(x), group);
}

}  // namespace

// Averaged over a whole stabilizer, A is a projector: its eigenvalues are 0 or 1, and the count of
// ones is the dimension of the allowed subspace. When there is none, the initial zeros stand and
// the caller's quantities are fixed at 0.
Free_Parameters_Type GET_FREE_PARAMETERS(std::int32_t n, std::span<const float> V, std::span<const double> A) {
  Free_Parameters_Type f;
  const auto N = static_cast<std::size_t>(std::max(n, 0));
  f.Multipliers.assign(N, 0.0f);
  f.Letters.assign(N, '0');
  f.Values.assign(N, 0.0f);
  if (N == 0 || V.size() < N || A.size() < N * N) return f;
  std::vector<double> wr, wi, z;
  // A failed decomposition leaves no eigenvalue 1: the quantities are fixed at 0.
  if (!Eigen_General(n, A, wr, wi, z)) return f;
  std::int32_t first = -1;
  for (std::size_t k = 0; k < N; ++k)
    if (std::fabs(wr[k] - 1.0) < 1.0e-6 && std::fabs(wi[k]) < 1.0e-6) {
      if (first < 0) first = static_cast<std::int32_t>(k);
      ++f.Free;
    }
  std::vector<bool> marked(N);
  // Quantities whose projection vanishes count as already handled, so with several free parameters
  // they keep letter '0', multiplier 0 and value 0.
  for (std::size_t j = 0; j < N; ++j) marked[j] = std::fabs(V[j]) < 1.0e-6f;
  if (f.Free == 1) {
    std::span<double> vec(&z[static_cast<std::size_t>(first) * N], N);
    const std::size_t y = Scale_Eigenvector(vec);
    for (std::size_t i = 0; i < N; ++i) {
      // Component y of the scaled vector is +1, so quantity y keeps its projected value and the
      // others follow by ratio. V = (0.3, 0.6, 0) with vector (1, 2, 0) returns V itself and
      // multipliers 1, 2, 0; from max_lcode = 0 the codes are 11, 12, 0.
      f.Values[i] = static_cast<float>(vec[i] * V[y]);
      f.Multipliers[i] = static_cast<float>(vec[i]);
      if (std::fabs(f.Values[i]) > 1.0e-6f) f.Letters[i] = 'a';
    }
  } else if (f.Free >= 2) {
    // Ties are read from the values in V, not from the eigenvectors. V = (1.5, -1.5, 0.8) with two
    // free parameters gives letters a, a, b and multipliers 1, -1, 1, hence codes 11, -11, 21 from
    // max_lcode = 0.
    std::int32_t group = 0;
    for (std::size_t j = 0; j < N; ++j) {
      if (marked[j]) continue;
      // The cap keeps the index inside the alphabet.
      const char letter = Alphabet[std::min(group, Letters - 1)];
      ++group;
      f.Letters[j] = letter;
      f.Multipliers[j] = 1.0f;
      f.Values[j] = V[j];
      marked[j] = true;
      for (std::size_t s = j + 1; s < N; ++s) {
        if (marked[s]) continue;
        if (std::fabs(V[j] - V[s]) < 1.0e-6f) {
          f.Letters[s] = letter;
          f.Multipliers[s] = 1.0f;
          // Takes the leader's value, not its own, so that tied quantities agree exactly and not
          // just within the tolerance.
          f.Values[s] = V[j];
          marked[s] = true;
        } else if (std::fabs(V[j] + V[s]) < 1.0e-6f) {
          f.Letters[s] = letter;
          f.Multipliers[s] = -1.0f;
          f.Values[s] = -V[j];
          marked[s] = true;
        }
      }
    }
  }
  return f;
}

Site_Stabilizer_Type SSG_Site_Stabilizer(const orvl::Real_Vector_3& x, const SUPERSPACEGROUP_TYPE& group) {
  Site_Stabilizer_Type st;
  st.Order = 1;
  st.Ops.push_back(1);
  st.Trans.push_back({0.0f, 0.0f, 0.0f});
  const std::int32_t last = std::min<std::int32_t>(group.Multip, static_cast<std::int32_t>(group.Op.size()));
  // The translation part sits in the last column of the augmented matrix, behind the three
  // position columns and those of the additional dimensions.
  const std::int32_t tcol = group.Op_Dim - 1;
  for (int t1 = -1; t1 <= 1; ++t1)
    for (int t2 = -1; t2 <= 1; ++t2)
      for (int t3 = -1; t3 <= 1; ++t3)
        for (std::int32_t l = 2; l <= last; ++l) {
          const orvl::Rational_Matrix_Type& m = group.Op[static_cast<std::size_t>(l - 1)].Matrix;
          if (m.Rows < 4 || tcol < 3) continue;
          const std::array<float, 3> t{static_cast<float>(t1), static_cast<float>(t2), static_cast<float>(t3)};
          float sum = 0.0f;
          for (int i = 0; i < 3; ++i) {
            // e is one component of R x + t + n - x, zero when the site is fixed. Inversion at
            // (0.5, 0, 0) gives -0.5 - 0.5 + n, so it passes with the translation (1, 0, 0).
            float e = orvl::Rational_To_Real(m(i, tcol)) + t[static_cast<std::size_t>(i)] - x[static_cast<std::size_t>(i)];
            for (int j = 0; j < 3; ++j) e += orvl::Rational_To_Real(m(i, j)) * x[static_cast<std::size_t>(j)];
            sum += std::fabs(e);
          }
          if (sum > 0.001f) continue;
          ++st.Order;
          st.Ops.push_back(l);
          st.Trans.push_back(t);
        }
  return st;
}

void SSG_MOMENT_CONSTRAINTS(const orvl::Real_Vector_3& x, std::span<float> moment, std::span<float> codes,
                            const SUPERSPACEGROUP_TYPE& group, std::int32_t& max_lcode,
                            const Site_Stabilizer_Type* stabilizer) {
  if (moment.size() < 3 || codes.size() < 3) return;
  // Codes that are all zero mean that nothing is refined: the moment is left as it is, even if the
  // site symmetry would forbid it.
  if (std::fabs(codes[0]) + std::fabs(codes[1]) + std::fabs(codes[2]) < 1.0e-6f) return;
  const Site_Stabilizer_Type st = Stabilizer_Of(x, group, stabilizer);
  if (st.Order <= 1) {
    Free_All(codes.first(3), max_lcode);
    return;
  }
  std::vector<double> A(9, 0.0);
  for (std::int32_t e = 0; e < st.Order && e < static_cast<std::int32_t>(st.Ops.size()); ++e) {
    const Int_3x3 t = Axial_Action(group.Op[static_cast<std::size_t>(st.Ops[static_cast<std::size_t>(e)] - 1)]);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) A[static_cast<std::size_t>(3 * i + j)] += t[i][j];
  }
  double total = 0.0;
  for (double& a : A) {
    a /= static_cast<double>(st.Order);
    total += std::fabs(a);
  }
  // No parameter is used up here: max_lcode keeps its value. An average of zero means that the
  // operators cancel every component.
  if (static_cast<float>(total) < 1.0e-6f || group.MagType == 2 || group.MagType == 4) {
    for (int i = 0; i < 3; ++i) moment[static_cast<std::size_t>(i)] = codes[static_cast<std::size_t>(i)] = 0.0f;
    return;
  }
  // V is the current moment projected onto the allowed subspace, so a start value that breaks the
  // symmetry is replaced by its symmetric part.
  std::array<float, 3> V{};
  for (int i = 0; i < 3; ++i) {
    double s = 0.0;
    for (int j = 0; j < 3; ++j) s += A[static_cast<std::size_t>(3 * i + j)] * moment[static_cast<std::size_t>(j)];
    V[static_cast<std::size_t>(i)] = static_cast<float>(s);
  }
  Apply_Free_Parameters(GET_FREE_PARAMETERS(3, V, A), moment.first(3), codes.first(3), max_lcode);
}

void SSG_MODULATION_CONSTRAINTS(const orvl::Real_Vector_3& x, std::span<const std::int32_t> q_coeff,
                                std::span<float> coefficients, std::span<float> codes,
                                const SUPERSPACEGROUP_TYPE& group, std::int32_t& max_lcode,
                                const Site_Stabilizer_Type* stabilizer) {
  // An operator matrix has 3 position rows, d additional ones and one augmenting row, hence the 4.
  const std::int32_t d = group.Op_Dim - 4;
  if (d < 1) return;
  const auto nq = static_cast<std::int32_t>(q_coeff.size()) / d;
  const auto n = static_cast<std::size_t>(6 * nq);
  if (n == 0 || coefficients.size() < n || codes.size() < n) return;
  float sum = 0.0f;
  for (std::size_t j = 0; j < n; ++j) sum += std::fabs(codes[j]);
  if (sum < 0.001f) return;
  // Needed even when a stabilizer is passed in, because the phases below depend on the position.
  const orvl::Real_Vector_3 xr = Reduced(x);
  const Site_Stabilizer_Type st = Stabilizer_Of(x, group, stabilizer);
  if (st.Order <= 1) {
    Free_All(codes.first(n), max_lcode);
    return;
  }
  const auto harmonic = [&](std::int32_t h) { return q_coeff.subspan(static_cast<std::size_t>(h * d), static_cast<std::size_t>(d)); };
  std::vector<double> S(n * n, 0.0);
  std::vector<float> V(n, 0.0f);
  for (std::int32_t e = 0; e < st.Order && e < static_cast<std::int32_t>(st.Ops.size()); ++e) {
    const SYMM_OPER_TYPE& op = group.Op[static_cast<std::size_t>(st.Ops[static_cast<std::size_t>(e)] - 1)];
    const orvl::Rational_Matrix_Type& m = op.Matrix;
    const Int_3x3 T = Axial_Action(op);
    for (std::int32_t h = 0; h < nq; ++h) {
      const auto mh = harmonic(h);
      // The harmonic's integer vector multiplied from the left onto the operator's block for the
      // additional dimensions.
      std::vector<std::int32_t> mp(static_cast<std::size_t>(d), 0);
      for (std::int32_t j = 0; j < d; ++j)
        for (std::int32_t i = 0; i < d; ++i)
          mp[static_cast<std::size_t>(j)] += mh[static_cast<std::size_t>(i)] * orvl::Rational_To_Int(m(3 + i, 3 + j));
      std::int32_t hp = -1;
      float s = 1.0f;
      // A harmonic and its opposite describe the same wave with the sine part reversed, so -mp
      // also counts as a match and s records the sign.
      for (std::int32_t c = 0; c < nq && hp < 0; ++c) {
        const auto mc = harmonic(c);
        bool plus = true, minus = true;
        for (std::int32_t j = 0; j < d; ++j) {
          plus = plus && mc[static_cast<std::size_t>(j)] == mp[static_cast<std::size_t>(j)];
          minus = minus && mc[static_cast<std::size_t>(j)] == -mp[static_cast<std::size_t>(j)];
        }
        if (plus || minus) {
          hp = c;
          s = plus ? 1.0f : -1.0f;
        }
      }
      // The harmonics of a phase are closed under its stabilizer; an operator that maps
      // one outside them adds nothing.
      if (hp < 0) continue;
      double phi = 0.0;
      for (std::int32_t j = 0; j < d; ++j) {
        double arg = orvl::Rational_To_Real(m(3 + j, group.Op_Dim - 1));
        for (int k = 0; k < 3; ++k) arg += orvl::Rational_To_Real(m(3 + j, k)) * xr[static_cast<std::size_t>(k)];
        phi += mh[static_cast<std::size_t>(j)] * arg;
      }
      phi *= 2.0 * std::numbers::pi;
      const double c = std::cos(phi), sg = std::sin(phi);
      // Rows are the new cosine and sine parts, columns the old ones. For inversion at the origin
      // with zero translations phi = 0 and s = -1, giving diag(1, -1); its axial action is the
      // identity, so averaging with the identity operator leaves the cosine terms free and the
      // sine terms zero.
      const std::array<std::array<double, 2>, 2> w{{{c, -s * sg}, {sg, s * c}}};
      for (int bi = 0; bi < 2; ++bi)
        for (int bj = 0; bj < 2; ++bj)
          for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
              const double v = w[static_cast<std::size_t>(bi)][static_cast<std::size_t>(bj)] * T[i][j];
              // The row belongs to the harmonic being built, the column to the one it is mapped
              // to. The sine y component of the second harmonic (h = 1, bi = 1, i = 1) is row 10.
              const std::size_t row = static_cast<std::size_t>(6 * h + 3 * bi + i);
              const std::size_t col = static_cast<std::size_t>(6 * hp + 3 * bj + j);
              S[row * n + col] += v;
              // Accumulates S times the coefficients in the same pass; the coefficients must stay
              // unmodified until the last operator is done.
              V[row] += static_cast<float>(v) * coefficients[col];
            }
    }
  }
  for (double& v : S) v /= static_cast<double>(st.Order);
  for (float& v : V) v /= static_cast<float>(st.Order);
  Apply_Free_Parameters(GET_FREE_PARAMETERS(static_cast<std::int32_t>(n), V, S), coefficients.first(n), codes.first(n),
                        max_lcode);
}

}  // namespace ks
