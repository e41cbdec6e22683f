// cell_results.cpp
// The propagation vectors and the cell of a phase after a cycle: the vectors take their
// shifts once per cycle, the direct cell and its standard deviations follow from the six
// refined metric coefficients, and the stored cell, the volume record and the phase's
// cell record (read by the next cycle's profile) are rebuilt from it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "library/math/general_maths.hpp"
#include "library/math/matrix_3d.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/metrics/kvector_groups.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/results/profile_listings.hpp"
#include "refinement/main/run_files.hpp"

namespace ks {

namespace {

constexpr double Rad_To_Deg = 57.29577951308232;

bool Parameter_Held(std::int32_t k) { return k >= 1 && VX.Allocated() && k <= VX.Upper(0); }

std::int32_t Vectors(std::int32_t phase) { return std::clamp(Phase_Data_Set(phase).Items.Nvk, 0, N_EQ); }

using Matrix = orvl::Matrix_3<double>;

/// The inverse of a positive-definite metric; false when the matrix is not one.
bool Inverse(const Matrix& m, Matrix& inv) {
  const double d = orvl::Determinant(m);
  if (!(m[0][0] > 0.0 && m[1][1] > 0.0 && m[2][2] > 0.0 && d > 0.0) || !std::isfinite(d)) return false;
  bool singular = false;
  inv = orvl::Inverse(m, singular);
  return !singular;
}

/// The derivative of the reciprocal metric by coefficient q (A, B, C, D, E, F).
Matrix Coefficient_Derivative(int q) {
  Matrix e{};
  static constexpr int Pair[6][2] = {{0, 0}, {1, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
  const int i = Pair[q][0], j = Pair[q][1];
  if (i == j) {
    e[i][i] = 1.0;
  } else {
    e[i][j] = e[j][i] = 0.5;
  }
  return e;
}

/// Direct cell of the metric G and the derivatives of its six parameters by the six
/// coefficients (jac[parameter][coefficient]), from dG = -G dG* G.
void Cell_And_Jacobian(const Matrix& g, std::array<double, 6>& cell, std::array<std::array<double, 6>, 6>& jac) {
  const double a = std::sqrt(g[0][0]), b = std::sqrt(g[1][1]), c = std::sqrt(g[2][2]);
  const double len[3] = {a, b, c};
  static constexpr int Others[3][2] = {{1, 2}, {0, 2}, {0, 1}};
  double cosine[3];
  for (int n = 0; n < 3; ++n) {
    const int i = Others[n][0], j = Others[n][1];
    cosine[n] = std::clamp(g[i][j] / (len[i] * len[j]), -1.0, 1.0);
    cell[static_cast<std::size_t>(n)] = len[n];
    cell[static_cast<std::size_t>(3 + n)] = std::acos(cosine[n]) * Rad_To_Deg;
  }
  for (int q = 0; q < 6; ++q) {
    const Matrix d = orvl::Multiply(orvl::Multiply(g, Coefficient_Derivative(q)), g);
    for (int n = 0; n < 3; ++n) {
      jac[static_cast<std::size_t>(n)][static_cast<std::size_t>(q)] = -d[n][n] / (2.0 * len[n]);
      const int i = Others[n][0], j = Others[n][1];
      const double dcos = -d[i][j] / (len[i] * len[j]) +
                          cosine[n] * 0.5 * (d[i][i] / g[i][i] + d[j][j] / g[j][j]);
      const double s = std::sqrt(std::max(0.0, 1.0 - cosine[n] * cosine[n]));
      jac[static_cast<std::size_t>(3 + n)][static_cast<std::size_t>(q)] = s > 0.0 ? -dcos / s * Rad_To_Deg : 0.0;
    }
  }
}

bool Cell_Angle(float x, float target) { return std::fabs(x - target) < 2.0e-5f; }

void Store_Record(std::int32_t k, float value, float sigma) {
  if (k < 1 || !VALX.Allocated() || k > VALX.Upper(0) || k > SVALX.Upper(0)) return;
  VALX(k) = value;
  SVALX(k) = sigma;
}

bool Hexagonal_Laue(std::int32_t phase) {
  const std::int32_t laue = Phase_Data_Set(phase).Items.Laue;
  return laue >= 8 && laue <= 12;
}

/// "K equivalent to -K": 2k is a vector of the reciprocal lattice of the phase.
bool Minus_K_Equivalent(std::int32_t phase, std::int32_t v) {
  orvl::Real_Vector_3 k{};
  for (std::int32_t c = 0; c < 3; ++c) k[static_cast<std::size_t>(c)] = KVEC_PARAMS(phase, v, c + 1).Value;
  const std::string& lattice = Phase_Data_Set(phase).Space_Group.Lattice_Letter;
  return orvl::K_Equiv_Minus_K(k, lattice.empty() ? std::string_view("P") : std::string_view(lattice));
}

std::array<float, 9> Vector_Triplets(std::int32_t phase, std::int32_t v) {
  const auto& st = PROFILE_KVECTORS[static_cast<std::size_t>(phase - 1)];
  std::array<float, 9> t{};
  for (std::size_t c = 0; c < 3; ++c) {
    t[3 * c] = KVEC_PARAMS(phase, v, static_cast<std::int32_t>(c) + 1).Value;
    t[3 * c + 1] = st.Shift[static_cast<std::size_t>(v - 1)][c];
    t[3 * c + 2] = st.Sigma[static_cast<std::size_t>(v - 1)][c];
  }
  return t;
}

}  // namespace

bool First_Pattern_Of_Phase(std::int32_t pattern, std::int32_t phase) {
  for (std::int32_t p = 1; p < pattern && p <= NPATT; ++p)
    if (Pattern_Data_Set(p).Items.PATTERN_REFINED != 0 && Phase_Pattern_Data(phase, p).Items.Contribution != 0)
      return false;
  return true;
}

void PARAM_COVARIANCE(std::int32_t pattern, std::int32_t phase, Cell_Covariance& cov, std::array<float, 6>& cell) {
  cov = {};
  std::array<double, 6> coef{};
  std::array<std::int32_t, 6> number{};
  std::array<double, 6> mult{};
  for (std::size_t q = 0; q < 6; ++q) {
    const Param_Slot_Type& s = PHASE_PARAMS(phase, Phase_Slot::Cell + static_cast<std::int32_t>(q), pattern);
    coef[q] = s.Value;
    number[q] = Parameter_Held(s.Number) ? s.Number : 0;
    mult[q] = s.Code;
  }
  const Matrix gr = {{{coef[0], coef[5] / 2, coef[4] / 2}, {coef[5] / 2, coef[1], coef[3] / 2},
                      {coef[4] / 2, coef[3] / 2, coef[2]}}};
  Matrix g{};
  if (!Inverse(gr, g)) {
    // Coefficients that describe no lattice leave the cell where it stood.
    cell = Phase_Pattern_Data(phase, pattern).Pattern_Cell;
    return;
  }
  std::array<double, 6> direct{};
  std::array<std::array<double, 6>, 6> jac{};
  Cell_And_Jacobian(g, direct, jac);
  std::array<std::array<double, 6>, 6> c{};
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t j = 0; j < 6; ++j)
      if (number[i] != 0 && number[j] != 0) c[i][j] = mult[i] * mult[j] * RJAC(number[i], number[j]);
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t j = 0; j < 6; ++j) {
      double s = 0.0;
      for (std::size_t p = 0; p < 6; ++p)
        for (std::size_t q = 0; q < 6; ++q) s += jac[i][p] * c[p][q] * jac[j][q];
      cov[i][j] = static_cast<float>(s);
    }
  for (std::size_t i = 0; i < 6; ++i) {
    cell[i] = static_cast<float>(direct[i]);
    cov[i][i] = static_cast<float>(std::sqrt(std::fabs(static_cast<double>(cov[i][i]))));
  }
  for (std::size_t n = 0; n < 3; ++n) {
    const double cosine = std::cos(direct[3 + n] / Rad_To_Deg);
    const bool cross_fixed = !(std::fabs(c[3 + n][3 + n]) > 1.0e-30);
    if (cross_fixed) cov[3 + n][3 + n] = 0.0f;
    if (cosine * cosine <= 1.0e-10) cell[3 + n] = 90.0f;
  }
}

void Update_Propagation_Vectors(std::int32_t pattern, std::int32_t phase, std::int32_t& n, Recorded_Flags& recorded) {
  // The vectors belong to the phase, not to the pattern: they move once per cycle.
  if (!First_Pattern_Of_Phase(pattern, phase)) return;
  auto& st = PROFILE_KVECTORS[static_cast<std::size_t>(phase - 1)];
  st = {};
  for (std::int32_t v = 1; v <= Vectors(phase); ++v)
    for (std::int32_t c = 1; c <= 3; ++c) {
      Param_Slot_Type& k = KVEC_PARAMS(phase, v, c);
      if (k.Number == 0 || !Parameter_Held(k.Number)) continue;
      Shift_Sigma_Type moved = Shift_Quantity(k.Value, k.Number, k.Code, RUN_ITEMS.R_pr, n);
      moved.Sigma = std::sqrt(std::fabs(RJAC(k.Number, k.Number)));
      Record_Parameter(recorded, k.Number, k.Code, k.Value, moved);
      st.Shift[static_cast<std::size_t>(v - 1)][static_cast<std::size_t>(c - 1)] = moved.Shift;
      st.Sigma[static_cast<std::size_t>(v - 1)][static_cast<std::size_t>(c - 1)] = moved.Sigma;
    }
}

void Update_Cell(std::int32_t pattern, std::int32_t phase) {
  Cell_Covariance cov{};
  std::array<float, 6> cell{};
  PARAM_COVARIANCE(pattern, phase, cov, cell);
  for (std::size_t i = 3; i < 6; ++i) {
    if (Cell_Angle(cell[i], 90.0f)) cell[i] = 90.0f;
    if (Cell_Angle(cell[i], 120.0f)) cell[i] = 120.0f;
  }
  auto& stored = Phase_Pattern_Data(phase, pattern).Pattern_Cell;
  const bool hexagonal = Hexagonal_Laue(phase);
  for (std::size_t i = 0; i < 6; ++i) {
    PROFILE_CELL.Value[i] = cell[i];
    PROFILE_CELL.Sigma[i] = cov[i][i];
    PROFILE_CELL.Shift[i] = cell[i] - stored[i];
    stored[i] = cell[i];
    const std::int32_t s = Phase_Slot::Cell + static_cast<std::int32_t>(i);
    PROFILE_SHIFT[static_cast<std::size_t>(s - 1)] = PROFILE_CELL.Shift[i];
    PROFILE_SIGMA[static_cast<std::size_t>(s - 1)] = PROFILE_CELL.Sigma[i];
    if (!hexagonal || s == Phase_Slot::Cell_a || s == Phase_Slot::Cell_c)
      Store_Record(PHASE_PARAMS(phase, s, pattern).Number, cell[i], cov[i][i]);
  }
  const float ca = orvl::Cos_Deg_sp(cell[3]), cb = orvl::Cos_Deg_sp(cell[4]), cg = orvl::Cos_Deg_sp(cell[5]);
  const float r = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
  const float volume = r > 0.0f ? cell[0] * cell[1] * cell[2] * std::sqrt(r) : 0.0f;
  float rel = 0.0f;
  for (std::size_t i = 0; i < 3; ++i)
    if (cell[i] > 0.0f) rel += cov[i][i] * cov[i][i] / (cell[i] * cell[i]);
  const float scale_sigma = PROFILE_SIGMA[static_cast<std::size_t>(Phase_Slot::Scale - 1)];
  CELL_VOL(phase, pattern) = {volume, rel * volume * volume, scale_sigma * scale_sigma};

  orvl::Cell_Type rebuilt;
  orvl::Set_Cell_Metrics({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, rebuilt, "A");
  if (orvl::Err_Cell) return;  // the record of the last sound cell stays
  for (std::size_t i = 0; i < 3; ++i) {
    rebuilt.Cell_Len_Sig[i] = cov[i][i];
    rebuilt.Cell_Ang_Sig[i] = hexagonal ? 0.0f : cov[3 + i][3 + i];
  }
  Phase_Data_Type& ph = Phase_Data_Set(phase);
  ph.Cell = rebuilt;
  Phase_Work_Matrices_Type& w = PHASE_WORK_MATRICES(phase);
  w.Cr_Orth = rebuilt.Cr_Orth_cel;
  w.Orth_Cr = rebuilt.Orth_Cr_cel;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) w.Orth_Cr_T[i][j] = rebuilt.Orth_Cr_cel[j][i];
}

void List_Propagation_Vectors(std::int32_t phase) {
  const std::int32_t nk = Vectors(phase);
  const bool moments_only = std::abs(Phase_Data_Set(phase).Items.Jbt) == 5;
  bool header = false;
  for (std::int32_t v = 1; v <= nk; ++v) {
    const bool equivalent = Minus_K_Equivalent(phase, v);
    if (!(v <= nk / 2 || !equivalent)) continue;
    if (!header) {
      orvl::Unit_Write(Out_Unit, "(/,35X,A)", "Kx     dKx     sKx       Ky     dKy     sKy       Kz     dKz     sKz");
      header = true;
    }
    const char* text = moments_only ? ""
                       : equivalent ? " -> K equivalent to -K "
                                    : " -> K non-equivalent to -K (1/2 * Fourier_C)";
    orvl::Unit_Write(Out_Unit, "(A,I3,A,3(3F8.4,1X),A)", " => Propagation Vector", v, " [K]=",
                     Vector_Triplets(phase, v), orvl::Pad_Text(text, 50));
  }
}

void Summarize_Cell_And_Vectors(std::int32_t phase) {
  orvl::Unit_Write(Sum_Unit, "(/,A)", " => Cell parameters      :");
  for (std::size_t i = 0; i < 6; ++i)
    orvl::Unit_Write(Sum_Unit, "(27X,2F10.5)", PROFILE_CELL.Value[i], PROFILE_CELL.Sigma[i]);
  orvl::Write_Record(Sum_Unit, " ");
  const bool rpa = RUN_ITEMS.Rpa > 0;
  const std::int32_t nk = Vectors(phase);
  if (rpa) {
    orvl::Unit_Write(Rpa_Unit, "(A,6F10.5)", "CELL ", PROFILE_CELL.Value);
    orvl::Unit_Write(Rpa_Unit, "(A,6F10.5)", "SIGM ", PROFILE_CELL.Sigma);
    orvl::Unit_Write(Rpa_Unit, "(A,I5)", "NNVK ", nk);
  }
  if (nk == 0) return;
  orvl::Unit_Write(Sum_Unit, "(/,A,/)", " => Propagation vectors [K]:");
  const bool moments_only = std::abs(Phase_Data_Set(phase).Items.Jbt) == 5;
  for (std::int32_t v = 1; v <= nk; ++v) {
    const auto t = Vector_Triplets(phase, v);
    const char* text = moments_only ? ""
                       : Minus_K_Equivalent(phase, v) ? " K equivalent to -K "
                                                      : "K non-equivalent to -K (1/2 * Fourier_C)";
    orvl::Unit_Write(Sum_Unit, "(I5,3F10.5,' ->',A,/,5X,3F10.5)", v, t[0], t[3], t[6], orvl::Pad_Text(text, 50), t[2],
                     t[5], t[8]);
    if (rpa)
      orvl::Unit_Write(Rpa_Unit, "(A,I2,3F10.5,/,A,3F10.5)", "VECK", v, t[0], t[3], t[6], "SIGM ", t[2], t[5], t[8]);
  }
  orvl::Write_Record(Sum_Unit, " ");
}

}  // namespace ks
