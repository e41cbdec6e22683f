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
#include "library/metrics/cell_metrics.hpp"
#include "library/metrics/kvector_groups.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/results_state.hpp"
#include "refinement/results/profile_listings.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "library/text/fortran_format.hpp"

namespace ks {

namespace {

constexpr double Rad_To_Deg = 57.29577951308232;

bool Parameter_Held(const Lsq_Work_Type& lsq, std::int32_t k) {
  return k >= 1 && lsq.VX.Allocated() && k <= lsq.VX.Upper(0);
}

std::int32_t Vectors(Model_Type& model, std::int32_t phase) {
  return std::clamp(model.Phase_Data_Set(phase).Items.Nvk, 0, N_EQ);
}

/// The six coefficients of a phase in a pattern with the derived cell quantities of the
/// quadratic form 1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk: g_m = A, B, C and
/// x_m = D, E, F (x_m the cross term of the two axes other than m), N_m = 4 g_j g_k - x_m^2
/// and q_m = x_j x_k - 2 g_m x_m for the other axes j, k, and Delta = 4 det(g*).
struct Metric_Form {
  std::array<float, 3> G{}, X{}, N{}, Q{};
  float Delta = 0.0f;
  explicit Metric_Form(const std::array<float, 6>& c) {
    for (std::size_t m = 0; m < 3; ++m) {
      G[m] = c[m];
      X[m] = c[3 + m];
    }
    for (std::size_t m = 0; m < 3; ++m) {
      const std::size_t j = (m + 1) % 3, k = (m + 2) % 3;
      N[m] = 4.0f * G[j] * G[k] - X[m] * X[m];
      Q[m] = X[j] * X[k] - 2.0f * G[m] * X[m];
    }
    Delta = 4.0f * G[0] * G[1] * G[2] + X[0] * X[1] * X[2] - G[0] * X[0] * X[0] - G[1] * X[1] * X[1] -
            G[2] * X[2] * X[2];
  }
  /// The form is positive definite (its leading minors are positive): it describes a cell.
  bool Describes_Cell() const { return G[0] > 0.0f && N[2] > 0.0f && Delta > 0.0f; }
  /// Derivatives of N_m by the six coefficients (A, B, C, D, E, F).
  std::array<float, 6> D_N(std::size_t m) const {
    std::array<float, 6> d{};
    const std::size_t j = (m + 1) % 3, k = (m + 2) % 3;
    d[j] = 4.0f * G[k];
    d[k] = 4.0f * G[j];
    d[3 + m] = -2.0f * X[m];
    return d;
  }
  /// Derivatives of q_m.
  std::array<float, 6> D_Q(std::size_t m) const {
    std::array<float, 6> d{};
    const std::size_t j = (m + 1) % 3, k = (m + 2) % 3;
    d[m] = -2.0f * X[m];
    d[3 + m] = -2.0f * G[m];
    d[3 + j] = X[k];
    d[3 + k] = X[j];
    return d;
  }
  /// Derivatives of Delta: N_m by g_m and q_m by x_m.
  std::array<float, 6> D_Delta() const {
    std::array<float, 6> d{};
    for (std::size_t m = 0; m < 3; ++m) {
      d[m] = N[m];
      d[3 + m] = Q[m];
    }
    return d;
  }
};

/// d^T C d over the six coefficients.
float Quadratic(const Cell_Covariance& c, const std::array<float, 6>& d) {
  float s = 0.0f;
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t j = 0; j < 6; ++j) s += d[i] * c[i][j] * d[j];
  return s;
}

bool Cell_Angle(float x, float target) { return std::fabs(x - target) < 2.0e-5f; }

void Store_Record(Lsq_Work_Type& lsq, std::int32_t k, float value, float sigma) {
  if (k < 1 || !lsq.VALX.Allocated() || k > lsq.VALX.Upper(0) || k > lsq.SVALX.Upper(0)) return;
  lsq.VALX(k) = value;
  lsq.SVALX(k) = sigma;
}

/// Whether the direct cell of the phase in the pattern fills the record of parameter k, as
/// the value of the slot it is named after fills that of any other parameter.
bool Records_Cell_Of(const Codes_State_Type& codes, std::int32_t k, std::int32_t phase, std::int32_t pattern) {
  const Refined_Parameter_Type* p = codes.REFINED_SET.Parameter(k);
  return !p || Is_Named_Cell(p->Named, phase, pattern);
}

bool Hexagonal_Laue(const Model_Type& model, std::int32_t phase) {
  return Has_Hexagonal_Axes(model.Phase_Data_Set(phase).Items.Laue);
}

/// "K equivalent to -K": 2k is a vector of the reciprocal lattice of the phase.
bool Minus_K_Equivalent(Model_Type& model, std::int32_t phase, std::int32_t v) {
  orvl::Real_Vector_3 k{};
  for (std::int32_t c = 0; c < 3; ++c) k[static_cast<std::size_t>(c)] = model.KVEC_PARAMS(phase, v, c + 1).Value;
  const std::string& lattice = model.Phase_Data_Set(phase).Space_Group.Lattice_Letter;
  return orvl::K_Equiv_Minus_K(k, lattice.empty() ? std::string_view("P") : std::string_view(lattice));
}

std::array<float, 9> Vector_Triplets(const Model_Type& model, const Results_State_Type& results, std::int32_t phase, std::int32_t v) {
  const auto& st = results.PROFILE_KVECTORS[static_cast<std::size_t>(phase - 1)];
  std::array<float, 9> t{};
  for (std::size_t c = 0; c < 3; ++c) {
    t[3 * c] = model.KVEC_PARAMS(phase, v, static_cast<std::int32_t>(c) + 1).Value;
    t[3 * c + 1] = st.Shift[static_cast<std::size_t>(v - 1)][c];
    t[3 * c + 2] = st.Sigma[static_cast<std::size_t>(v - 1)][c];
  }
  return t;
}

}  // namespace

bool First_Pattern_Of_Phase(const Model_Type& model, std::int32_t pattern, std::int32_t phase) {
  for (std::int32_t p = 1; p < pattern && p <= NPATT; ++p)
    if (model.Pattern_Data_Set(p).Items.PATTERN_REFINED != 0 &&
        model.Phase_Pattern_Data(phase, p).Items.Contribution != 0)
      return false;
  return true;
}

void PARAM_COVARIANCE(const Model_Type& model, const Lsq_Work_Type& lsq, const Messages_Type& messages,
                      std::int32_t pattern, std::int32_t phase, Cell_Covariance& cov, std::array<float, 6>& cell) {
  cov = {};
  std::array<float, 6> coef{};
  std::array<std::int32_t, 6> number{};
  std::array<float, 6> mult{};
  for (std::size_t q = 0; q < 6; ++q) {
    const Param_Slot_Type& s = model.PHASE_PARAMS(phase, Phase_Slot::Cell + static_cast<std::int32_t>(q), pattern);
    coef[q] = s.Value;
    number[q] = Parameter_Held(lsq, s.Number) ? s.Number : 0;
    mult[q] = s.Code;
  }
  // The covariance of the coefficients: a coefficient that is not refined has none.
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t j = 0; j < 6; ++j)
      if (number[i] != 0 && number[j] != 0) cov[i][j] = mult[i] * mult[j] * lsq.RJAC(number[j], number[i]);
  const Cell_Covariance coefficients = cov;
  const Metric_Form f(coef);
  if (!f.Describes_Cell()) {
    // Coefficients that describe no lattice leave the cell where it stood, without deviations.
    cell = model.Phase_Pattern_Data(phase, pattern).Pattern_Cell;
    for (std::size_t i = 0; i < 6; ++i) cov[i][i] = 0.0f;
    WRITE_MESSAGE(messages, " => The metric coefficients of phase" + orvl::Fortran_Write("(i3)", phase) + " in pattern" +
                  orvl::Fortran_Write("(i3)", pattern) + " describe no cell: the cell keeps its last values");
    return;
  }
  std::array<float, 6> sigma{};
  const std::array<float, 6> d_delta = f.D_Delta();
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t j = (i + 1) % 3, k = (i + 2) % 3;
    // Length: a_i^2 = N_i / Delta.
    const float a2 = f.N[i] / f.Delta;
    cell[i] = std::sqrt(a2);
    const std::array<float, 6> dn = f.D_N(i);
    std::array<float, 6> d{};
    for (std::size_t q = 0; q < 6; ++q) d[q] = (dn[q] - a2 * d_delta[q]) / f.Delta;
    sigma[i] = std::sqrt(std::max(0.0f, Quadratic(coefficients, d))) / (2.0f * cell[i]);
    // Angle: cos = q_i / sqrt(N_j N_k), taken through its square t.
    const float p = f.N[j] * f.N[k];
    const float t = f.Q[i] * f.Q[i] / p;
    const std::array<float, 6> dq = f.D_Q(i);
    if (std::fabs(t) <= 1.0e-10f) {
      // A right angle: t has no first-order change there, the cosine has; its deviation is
      // that of q_i / sqrt(N_j N_k).
      cell[3 + i] = 90.0f;
      sigma[3 + i] = std::sqrt(std::max(0.0f, Quadratic(coefficients, dq)) / p) * static_cast<float>(Rad_To_Deg);
    } else {
      const std::array<float, 6> dnj = f.D_N(j), dnk = f.D_N(k);
      std::array<float, 6> dt{};
      for (std::size_t q = 0; q < 6; ++q)
        dt[q] = (2.0f * f.Q[i] * dq[q] - t * (f.N[k] * dnj[q] + f.N[j] * dnk[q])) / p;
      const float angle = std::atan(std::sqrt(std::fabs(1.0f - t) / t)) * static_cast<float>(Rad_To_Deg);
      cell[3 + i] = f.Q[i] < 0.0f ? 180.0f - angle : angle;
      sigma[3 + i] = std::sqrt(std::max(0.0f, Quadratic(coefficients, dt))) /
                     (2.0f * std::sqrt(std::fabs(t * (1.0f - t)))) * static_cast<float>(Rad_To_Deg);
    }
    if (std::fabs(coefficients[3 + i][3 + i]) <= 1.0e-30f) sigma[3 + i] = 0.0f;
  }
  if (std::fabs(cell[0] - cell[1]) < 1.0e-9f) sigma[0] = sigma[1];
  for (std::size_t i = 0; i < 6; ++i) cov[i][i] = sigma[i];
}

void Update_Propagation_Vectors(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Codes_State_Type& codes,
                                Results_State_Type& results, std::int32_t pattern, std::int32_t phase, std::int32_t& n,
                                Recorded_Flags& recorded) {
  // The vectors belong to the phase, not to the pattern: they move once per cycle.
  if (!First_Pattern_Of_Phase(model, pattern, phase)) return;
  auto& st = results.PROFILE_KVECTORS[static_cast<std::size_t>(phase - 1)];
  st = {};
  for (std::int32_t v = 1; v <= Vectors(model, phase); ++v)
    for (std::int32_t c = 1; c <= 3; ++c) {
      const Shift_Carrier_Type k = Carrier_Of(model, codes, {Refined_Slot_Type::Table::Kvec, phase, v, c});
      if (k.Number == 0 || !Parameter_Held(lsq, k.Number)) continue;
      // A component moves by its multiplier times the parameter's shift, and so does its
      // deviation: a vector (x, x/2, 0) lists half the deviation for its second component.
      const Shift_Sigma_Type moved = Shift_Quantity(model, lsq, cycle, codes, k.Value, k.Number, k.Multiplier, model.RUN_ITEMS.R_pr, n);
      Record_Carrier(lsq, codes, recorded, k.Where, k.Number, k.Multiplier, k.Value, moved);
      st.Shift[static_cast<std::size_t>(v - 1)][static_cast<std::size_t>(c - 1)] = moved.Shift;
      st.Sigma[static_cast<std::size_t>(v - 1)][static_cast<std::size_t>(c - 1)] = moved.Sigma;
    }
}

void Update_Cell(Model_Type& model, Cycle_Setup_Type& cycle_setup, Lsq_Work_Type& lsq, const Messages_Type& messages,
                 const Codes_State_Type& codes, Results_State_Type& results, std::int32_t pattern, std::int32_t phase) {
  Cell_Covariance cov{};
  std::array<float, 6> cell{};
  PARAM_COVARIANCE(model, lsq, messages, pattern, phase, cov, cell);
  for (std::size_t i = 3; i < 6; ++i) {
    if (Cell_Angle(cell[i], 90.0f)) cell[i] = 90.0f;
    if (Cell_Angle(cell[i], 120.0f)) cell[i] = 120.0f;
  }
  auto& stored = model.Phase_Pattern_Data(phase, pattern).Pattern_Cell;
  const bool hexagonal = Hexagonal_Laue(model, phase);
  for (std::size_t i = 0; i < 6; ++i) {
    results.PROFILE_CELL.Value[i] = cell[i];
    results.PROFILE_CELL.Sigma[i] = cov[i][i];
    results.PROFILE_CELL.Shift[i] = cell[i] - stored[i];
    stored[i] = cell[i];
    const std::int32_t s = Phase_Slot::Cell + static_cast<std::int32_t>(i);
    results.PROFILE_SHIFT[static_cast<std::size_t>(s - 1)] = results.PROFILE_CELL.Shift[i];
    results.PROFILE_SIGMA[static_cast<std::size_t>(s - 1)] = results.PROFILE_CELL.Sigma[i];
    const std::int32_t k = model.PHASE_PARAMS(phase, s, pattern).Number;
    if ((!hexagonal || s == Phase_Slot::Cell_a || s == Phase_Slot::Cell_c) && Records_Cell_Of(codes, k, phase, pattern))
      Store_Record(lsq, k, cell[i], cov[i][i]);
  }
  const float ca = orvl::Cos_Deg_sp(cell[3]), cb = orvl::Cos_Deg_sp(cell[4]), cg = orvl::Cos_Deg_sp(cell[5]);
  const float r = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
  const float volume = r > 0.0f ? cell[0] * cell[1] * cell[2] * std::sqrt(r) : 0.0f;
  float rel = 0.0f;
  for (std::size_t i = 0; i < 3; ++i)
    if (cell[i] > 0.0f) rel += cov[i][i] * cov[i][i] / (cell[i] * cell[i]);
  const float scale_sigma = results.PROFILE_SIGMA[static_cast<std::size_t>(Phase_Slot::Scale - 1)];
  cycle_setup.CELL_VOL(phase, pattern) = {volume, rel * volume * volume, scale_sigma * scale_sigma};
  for (std::size_t i = 0; i < 6; ++i) cycle_setup.CELL_SIGMA(phase, pattern)[i] = cov[i][i];

  orvl::Cell_Type rebuilt;
  orvl::Set_Cell_Metrics({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, rebuilt, "A");
  if (orvl::Cell_Error()) return;  // the record of the last sound cell stays
  for (std::size_t i = 0; i < 3; ++i) {
    rebuilt.Cell_Len_Sig[i] = cov[i][i];
    rebuilt.Cell_Ang_Sig[i] = hexagonal ? 0.0f : cov[3 + i][3 + i];
  }
  Phase_Data_Type& ph = model.Phase_Data_Set(phase);
  ph.Cell = rebuilt;
  Phase_Work_Matrices_Type& w = cycle_setup.PHASE_WORK_MATRICES(phase);
  w.Cr_Orth = rebuilt.Cr_Orth_cel;
  w.Orth_Cr = rebuilt.Orth_Cr_cel;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) w.Orth_Cr_T[i][j] = rebuilt.Orth_Cr_cel[j][i];
}

void List_Propagation_Vectors(Model_Type& model, const Results_State_Type& results, std::int32_t phase) {
  const std::int32_t nk = Vectors(model, phase);
  const bool moments_only = Model_Of(model.Phase_Data_Set(phase).Items.Jbt) == Phase_Kind::Conical;
  bool header = false;
  for (std::int32_t v = 1; v <= nk; ++v) {
    const bool equivalent = Minus_K_Equivalent(model, phase, v);
    if (!(v <= nk / 2 || !equivalent)) continue;
    if (!header) {
      orvl::Unit_Write(Out_Unit, "(/,35X,A)", "Kx     dKx     sKx       Ky     dKy     sKy       Kz     dKz     sKz");
      header = true;
    }
    const char* text = moments_only ? ""
                       : equivalent ? " -> K equivalent to -K "
                                    : " -> K non-equivalent to -K (1/2 * Fourier_C)";
    orvl::Unit_Write(Out_Unit, "(A,I3,A,3(3F8.4,1X),A)", " => Propagation Vector", v,
                     " [K]=", Vector_Triplets(model, results, phase, v), orvl::Pad_Text(text, 50));
  }
}

void Summarize_Cell_And_Vectors(Model_Type& model, const Results_State_Type& results, std::int32_t phase) {
  orvl::Unit_Write(Sum_Unit, "(/,A)", " => Cell parameters      :");
  for (std::size_t i = 0; i < 6; ++i)
    orvl::Unit_Write(Sum_Unit, "(27X,2F10.5)", results.PROFILE_CELL.Value[i], results.PROFILE_CELL.Sigma[i]);
  orvl::Write_Record(Sum_Unit, " ");
  const bool rpa = Writes_Record_File(model.RUN_ITEMS.Rpa);
  const std::int32_t nk = Vectors(model, phase);
  if (rpa) {
    orvl::Unit_Write(Rpa_Unit, "(A,6F10.5)", "CELL ", results.PROFILE_CELL.Value);
    orvl::Unit_Write(Rpa_Unit, "(A,6F10.5)", "SIGM ", results.PROFILE_CELL.Sigma);
    orvl::Unit_Write(Rpa_Unit, "(A,I5)", "NNVK ", nk);
  }
  if (nk == 0) return;
  orvl::Unit_Write(Sum_Unit, "(/,A,/)", " => Propagation vectors [K]:");
  const bool moments_only = Model_Of(model.Phase_Data_Set(phase).Items.Jbt) == Phase_Kind::Conical;
  for (std::int32_t v = 1; v <= nk; ++v) {
    const auto t = Vector_Triplets(model, results, phase, v);
    const char* text = moments_only                        ? ""
                       : Minus_K_Equivalent(model, phase, v) ? " K equivalent to -K "
                                                           : "K non-equivalent to -K (1/2 * Fourier_C)";
    orvl::Unit_Write(Sum_Unit, "(I5,3F10.5,' ->',A,/,5X,3F10.5)", v, t[0], t[3], t[6], orvl::Pad_Text(text, 50), t[2],
                     t[5], t[8]);
    if (rpa)
      orvl::Unit_Write(Rpa_Unit, "(A,I2,3F10.5,/,A,3F10.5)", "VECK", v, t[0], t[3], t[6], "SIGM ", t[2], t[5], t[8]);
  }
  orvl::Write_Record(Sum_Unit, " ");
}

}  // namespace ks
