// model_gr.cpp
// The G(r) model of the fit: every phase on the grid of every pattern, with damping,
// size envelopes, phase fractions, scale and the Qmax termination, and in the same pass
// the derivatives of every calculated point with respect to every coded parameter.
//
// The derivatives are those of the model as computed here: every laid peak changes
// through its centre r, its width and its amplitude; the pair sums are collected per
// column and turned into derivatives of G(r) with the factors that turn the sums into
// G(r). Cell angles are refined in degrees, so their derivatives are per degree.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "library/math/error_state.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/sorbanel/gr_model.hpp"
#include "programs/sorbanel/sorbanel.hpp"

namespace sorbanel {

using namespace orvl;

namespace {

const double Four_Pi = 4.0 * std::numbers::pi;
constexpr double Deg = std::numbers::pi / 180.0;

using Mat3 = std::array<std::array<double, 3>, 3>;
using Vec3 = std::array<double, 3>;

Vec3 Times(const Mat3& m, const Vec3& x) {
  return {m[0][0] * x[0] + m[0][1] * x[1] + m[0][2] * x[2], m[1][0] * x[0] + m[1][1] * x[1] + m[1][2] * x[2],
          m[2][0] * x[0] + m[2][1] * x[1] + m[2][2] * x[2]};
}
double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

/// a*, b*, c* and the volume of a cell (angles in degrees), in double precision.
std::array<double, 4> Reciprocal_Lengths(const std::array<double, 6>& p) {
  const double ca = std::cos(p[3] * Deg), cb = std::cos(p[4] * Deg), cg = std::cos(p[5] * Deg);
  const double v = p[0] * p[1] * p[2] * std::sqrt(std::max(1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg, 0.0));
  return {p[1] * p[2] * std::sin(p[3] * Deg) / v, p[0] * p[2] * std::sin(p[4] * Deg) / v,
          p[0] * p[1] * std::sin(p[5] * Deg) / v, v};
}

/// How the super-cell metric of a phase changes with its six unit-cell parameters.
struct Cell_Derivatives {
  Mat3 GD{};                      // metric of the super-cell
  Vec3 Rec{};                     // a*, b*, c* of the super-cell
  std::array<Mat3, 6> dGD{};      // per parameter (lengths per angstrom, angles per degree)
  std::array<Vec3, 6> dLn_Rec{};  // d ln a*_i
  std::array<double, 6> dLn_V{};  // d ln V
};

Cell_Derivatives Cell_Derivatives_Of(const Cell_Type& cell, const std::array<float, 3>& cells) {
  Cell_Derivatives c;
  std::array<double, 6> unit{};
  for (int i = 0; i < 3; ++i) {
    unit[static_cast<std::size_t>(i)] = cell.Cell_Len[static_cast<std::size_t>(i)] / cells[static_cast<std::size_t>(i)];
    unit[static_cast<std::size_t>(i + 3)] = cell.Cell_Ang[static_cast<std::size_t>(i)];
  }
  for (int i = 0; i < 3; ++i) {
    c.Rec[static_cast<std::size_t>(i)] = cell.Rec_Len[static_cast<std::size_t>(i)];
    for (int j = 0; j < 3; ++j) c.GD[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = cell.GD[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  }
  // Lengths: GD_ij = L_i L_j cos(angle ij) scales with L_i and L_j.
  for (std::size_t m = 0; m < 3; ++m)
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j)
        c.dGD[m][i][j] = c.GD[i][j] * ((i == m ? 1.0 : 0.0) + (j == m ? 1.0 : 0.0)) / unit[m];
  // Angles: alpha lies between b and c, beta between a and c, gamma between a and b.
  const std::array<std::array<std::size_t, 2>, 3> axes = {{{1, 2}, {0, 2}, {0, 1}}};
  for (std::size_t m = 0; m < 3; ++m) {
    const auto [i, j] = axes[m];
    const double l = std::sqrt(c.GD[i][i] * c.GD[j][j]);
    const double d = -l * std::sin(unit[m + 3] * Deg) * Deg;
    c.dGD[m + 3][i][j] = c.dGD[m + 3][j][i] = d;
  }
  // The reciprocal lengths and the volume by central differences of their closed forms.
  const std::array<double, 4> base = Reciprocal_Lengths(unit);
  for (std::size_t m = 0; m < 6; ++m) {
    const double h = m < 3 ? 1.0e-6 * unit[m] : 1.0e-5;
    std::array<double, 6> up = unit, down = unit;
    up[m] += h;
    down[m] -= h;
    const std::array<double, 4> a = Reciprocal_Lengths(up), b = Reciprocal_Lengths(down);
    for (std::size_t i = 0; i < 3; ++i) c.dLn_Rec[m][i] = (a[i] - b[i]) / (2.0 * h) / base[i];
    c.dLn_V[m] = (a[3] - b[3]) / (2.0 * h) / base[3];
  }
  return c;
}

/// A code and its multiplier; code 0 is a fixed parameter.
struct Coded {
  int32_t Code = 0;
  float Multiplier = 0.0f;
};

/// The change of one peak with one coded parameter: of its centre, of its width and of
/// its amplitude.
struct Peak_Change {
  int32_t Column = 0;  // from 1
  double dR = 0.0, dSigma = 0.0, dA = 0.0;
};

/// The derivative work of one phase on one pattern.
class Phase_Derivatives {
 public:
  Phase_Derivatives(Sorbanel_Model_Type& model, int32_t p, int32_t q, int32_t n, int32_t columns)
      : model_(model), p_(p), q_(q), n_(n), columns_(columns),
        work_(static_cast<std::size_t>(n) * static_cast<std::size_t>(columns), 0.0f) {
    const std::size_t s = Slot(q);
    const PDF_Phase_Type& ph = model.Phases[s];
    cells_ = Supercell_Factors(ph);
    cell_ = Cell_Derivatives_Of(model.Phase_Cell[s], cells_);
    qbroad_ = Entry(Pattern_Entry_Of(p, Entry_Qbroad));
    qbroad_value_ = Value(Pattern_Entry_Of(p, Entry_Qbroad));
    delta1_ = Entry(Phase_Entry_Of(model, q, Entry_Delta1));
    delta2_ = Entry(Phase_Entry_Of(model, q, Entry_Delta2));
    sharpf_ = Entry(Phase_Entry_Of(model, q, Entry_Sharpf));
    for (int32_t m = 0; m < 6; ++m) cell_codes_[static_cast<std::size_t>(m)] = Entry(Phase_Entry_Of(model, q, Entry_Cell_A + m));
    for (const Atom_Site_Type& a : model.Phase_Atoms[s].Atoms) {
      atoms_coded_ = atoms_coded_ || a.Occ_Code != 0 || a.Biso_Code != 0;
      for (int32_t c : a.Pos_Code) atoms_coded_ = atoms_coded_ || c != 0;
      for (int32_t c : a.Aniso_Code) atoms_coded_ = atoms_coded_ || c != 0;
    }
    exponent_ = Trim_Text(model.Sharp_Model[s]) == "EXPONENT";
  }

  /// Adds the changes of one laid peak over its window.
  void Add_Peak(const Peak_Info& pk, std::span<const float> r) {
    changes_.clear();
    Collect(pk);
    if (changes_.empty()) return;
    const double sig = pk.Sigma, a = pk.Amplitude;
    const float h = Fwhm_Of_Sigma * pk.Sigma;
    const float c1 = Gauss_Norm / h, c2 = Gauss_Exp / (h * h);
    for (int32_t k = pk.K1; k <= pk.K2; ++k) {
      const double x = r[Slot(k)] - pk.R;
      const double g = c1 * std::exp(-c2 * static_cast<float>(x * x));
      const double by_r = a * g * x / (sig * sig), by_sigma = a * g * (x * x / (sig * sig) - 1.0) / sig;
      float* row = &At(k, 1);
      for (const Peak_Change& c : changes_)
        row[c.Column - 1] += static_cast<float>(c.dR * by_r + c.dSigma * by_sigma + c.dA * g);
    }
  }

  // Point-major: the columns of one point lie together, as a peak fills them.
  float& At(int32_t k, int32_t column) {
    return work_[static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column - 1)];
  }
  const std::array<Coded, 6>& Cell_Codes() const { return cell_codes_; }
  const Cell_Derivatives& Cell() const { return cell_; }

 private:
  Coded Entry(int32_t e) const {
    const NonAtomic_Parameter_List_Type& l = model_.NonAtomic_List;
    if (e < 1 || e > l.N_Params || static_cast<std::size_t>(e) > l.Params.size()) return {};
    const NonAtomic_Parameter_Type& p = l.Params[Slot(e)];
    return {p.Code, p.Multiplier};
  }
  float Value(int32_t e) const {
    const NonAtomic_Parameter_List_Type& l = model_.NonAtomic_List;
    if (e < 1 || e > l.N_Params || static_cast<std::size_t>(e) > l.Params.size()) return 0.0f;
    return l.Params[Slot(e)].Value;
  }
  void Push(const Coded& c, double dr, double dsigma, double da) {
    if (c.Code < 1 || c.Code > columns_ || c.Multiplier == 0.0f) return;
    changes_.push_back({c.Code, c.Multiplier * dr, c.Multiplier * dsigma, c.Multiplier * da});
  }

  /// Width change of a peak whose centre moves by dr and whose thermal variance changes by
  /// d_var: through sigma_t, the shape factor F and the sharpening.
  double Sigma_Change(const Peak_Info& pk, double dr, double d_var) const {
    const PDF_Phase_Type& ph = model_.Phases[Slot(q_)];
    const double r = pk.R, qb = model_.Patterns[Slot(p_)].Qbroad;
    const double dF = (2.0 * qb * qb * r + ph.Delta1 / (r * r) + 2.0 * ph.Delta2 / (r * r * r)) * dr;
    double rel = d_var / (2.0 * pk.Sigma_T2) + dF / (2.0 * pk.F);
    if (pk.Sharpened && exponent_) rel += ph.Sharpf * (1.0 - pk.Sharp) / pk.Sharp * dr;
    return pk.Sigma * rel;
  }

  void Collect(const Peak_Info& pk) {
    const PDF_Phase_Type& ph = model_.Phases[Slot(q_)];
    const double r = pk.R, sig = pk.Sigma;
    // Pattern and phase parameters of the width.
    Push(qbroad_, 0.0, sig * qbroad_value_ * r * r / pk.F, 0.0);
    Push(delta1_, 0.0, -sig / (2.0 * pk.F * r), 0.0);
    Push(delta2_, 0.0, -sig / (2.0 * pk.F * r * r), 0.0);
    if (pk.Sharpened)
      Push(sharpf_, 0.0, exponent_ ? sig * r * (1.0 - pk.Sharp) / pk.Sharp : sig / pk.Sharp, 0.0);

    const Vec3 d = {pk.D[0], pk.D[1], pk.D[2]};
    const Vec3 h = Times(cell_.GD, d);
    // The thermal tensor Q = N (Ui + Uj) N of an anisotropic pair, so that sigma_t^2 r^2 = h Q h.
    Mat3 q{};
    if (!pk.Iso) Pair_Q(pk, q);
    const Vec3 qh = Times(q, h);
    bool any_cell = false;
    for (const Coded& c : cell_codes_) any_cell = any_cell || c.Code != 0;
    if (any_cell)
      for (std::size_t m = 0; m < 6; ++m) {
        if (cell_codes_[m].Code == 0) continue;
        const Vec3 dh = Times(cell_.dGD[m], d);
        const double dr = Dot(d, dh) / (2.0 * r);
        double d_var = 0.0;
        if (!pk.Iso) {
          double ds = 2.0 * Dot(dh, qh);
          for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j) ds += h[i] * q[i][j] * (cell_.dLn_Rec[m][i] + cell_.dLn_Rec[m][j]) * h[j];
          d_var = ds / (r * r) - 2.0 * pk.Sigma_T2 * dr / r;
        }
        Push(cell_codes_[m], dr, Sigma_Change(pk, dr, d_var), 0.0);
      }
    if (!atoms_coded_) return;

    const std::size_t s = Slot(q_);
    const Atom_Site_List_Type& atoms = model_.Phase_Atoms[s];
    const Atom_Site_Type& ai = atoms.Atoms[Slot(pk.Asym)];
    const Atom_Site_Type& ap = atoms.Atoms[Slot(pk.Parent)];
    const Atom_Site_Type& aj = model_.Supercell_Atoms[s].Atoms[Slot(pk.Super)];
    const Int_Matrix_3x3& rot = Table_Entry(model_.Phase_SpG[s].Sym_Ops, pk.Operator, "Sym_Ops").Rotation;
    const double z = std::max(model_.Phase_SpG[s].Multiplicity, 1);
    // Positions: atom i moves d by -e_n, its image j by R e_n (both in the super-cell frame).
    for (int side = 0; side < 2; ++side) {
      const Atom_Site_Type& a = side == 0 ? ai : ap;
      for (std::size_t n = 0; n < 3; ++n) {
        if (a.Pos_Code[n] == 0) continue;
        Vec3 delta{};
        for (std::size_t k = 0; k < 3; ++k)
          delta[k] = side == 0 ? (k == n ? -1.0 / cells_[k] : 0.0) : rot[k][n] / static_cast<double>(cells_[k]);
        const double dr = Dot(h, delta) / r;
        double d_var = 0.0;
        if (!pk.Iso) d_var = 2.0 * Dot(Times(cell_.GD, delta), qh) / (r * r) - 2.0 * pk.Sigma_T2 * dr / r;
        Push({a.Pos_Code[n], a.Pos_Multiplier[n]}, dr, Sigma_Change(pk, dr, d_var), 0.0);
      }
      // Displacements: Biso of an isotropic pair, U of an anisotropic one (turned by R for j).
      if (pk.Iso) {
        if (a.Biso_Code != 0) Push({a.Biso_Code, a.Biso_Multiplier}, 0.0, Sigma_Change(pk, 0.0, Inv_8_Pi2), 0.0);
      } else {
        constexpr std::array<std::array<std::size_t, 2>, 6> at = {{{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}}};
        for (std::size_t u = 0; u < 6; ++u) {
          if (a.Aniso_Code[u] == 0) continue;
          Mat3 e{};
          e[at[u][0]][at[u][1]] = e[at[u][1]][at[u][0]] = 1.0;
          if (side == 1) {
            Mat3 t{}, re{};
            for (std::size_t i = 0; i < 3; ++i)
              for (std::size_t j = 0; j < 3; ++j)
                for (std::size_t k = 0; k < 3; ++k) t[i][j] += rot[i][k] * e[k][j];
            for (std::size_t i = 0; i < 3; ++i)
              for (std::size_t j = 0; j < 3; ++j)
                for (std::size_t k = 0; k < 3; ++k) re[i][j] += t[i][k] * rot[j][k];
            e = re;
          }
          double ds = 0.0;
          for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j) ds += h[i] * cell_.Rec[i] * e[i][j] * cell_.Rec[j] * h[j];
          Push({a.Aniso_Code[u], a.Aniso_Multiplier[u]}, 0.0, Sigma_Change(pk, 0.0, ds / (r * r)), 0.0);
        }
      }
    }
    // Occupancies: the amplitude is m_i (o_i / f_i) amp o_j, and o_j = o_P M / m_P.
    if (ai.Occ_Code != 0)
      Push({ai.Occ_Code, ai.Occ_Multiplier}, 0.0, 0.0, ai.Mult / pk.Site_Fraction * pk.Pair_Weight * aj.Occ);
    if (ap.Occ_Code != 0)
      Push({ap.Occ_Code, ap.Occ_Multiplier}, 0.0, 0.0,
           ai.Mult * (ai.Occ / pk.Site_Fraction) * pk.Pair_Weight * z / std::max(ap.Mult, 1));
    (void)ph;
  }

  void Pair_Q(const Peak_Info& pk, Mat3& q) const {
    const std::size_t s = Slot(q_);
    const Tensor_Six& ui = model_.Phase_Atoms[s].Atoms[Slot(pk.Asym)].Aniso;
    const Tensor_Six& uj = model_.Supercell_Atoms[s].Atoms[Slot(pk.Super)].Aniso;
    const std::array<double, 6> u = {ui[0] + uj[0], ui[1] + uj[1], ui[2] + uj[2],
                                     ui[3] + uj[3], ui[4] + uj[4], ui[5] + uj[5]};
    const Mat3 m = {{{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}}};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) q[i][j] = cell_.Rec[i] * m[i][j] * cell_.Rec[j];
  }

  Sorbanel_Model_Type& model_;
  int32_t p_, q_, n_, columns_;
  std::vector<float> work_;
  std::array<float, 3> cells_{};
  Cell_Derivatives cell_;
  Coded qbroad_, delta1_, delta2_, sharpf_;
  float qbroad_value_ = 0.0f;
  std::array<Coded, 6> cell_codes_{};
  bool atoms_coded_ = false, exponent_ = false;
  std::vector<Peak_Change> changes_;
};

Coded Entry_Code(const Sorbanel_Model_Type& model, int32_t e) {
  const NonAtomic_Parameter_List_Type& l = model.NonAtomic_List;
  if (e < 1 || e > l.N_Params || static_cast<std::size_t>(e) > l.Params.size()) return {};
  return {l.Params[Slot(e)].Code, l.Params[Slot(e)].Multiplier};
}

float Entry_Value(const Sorbanel_Model_Type& model, int32_t e) {
  const NonAtomic_Parameter_List_Type& l = model.NonAtomic_List;
  if (e < 1 || e > l.N_Params || static_cast<std::size_t>(e) > l.Params.size()) return 0.0f;
  return l.Params[Slot(e)].Value;
}

/// Adds v * multiplier to column `c.Code` of row `row` (from 1), when the code is a column.
void Add_To(Real_Matrix_Type& jac, int32_t row, const Coded& c, double v) {
  if (c.Code < 1 || c.Code > jac.Columns || row < 1 || row > jac.Rows) return;
  jac(row - 1, c.Code - 1) += static_cast<float>(v * c.Multiplier);
}

/// The Qmax termination of the rows of one pattern in every column.
void Filter_Columns(Real_Matrix_Type& jac, int32_t offset, const PDF_Pattern_Type& pat) {
  std::vector<float> column(static_cast<std::size_t>(pat.Npts));
  for (int32_t c = 0; c < jac.Columns; ++c) {
    bool any = false;
    for (int32_t k = 0; k < pat.Npts; ++k) {
      column[static_cast<std::size_t>(k)] = jac(offset + k, c);
      any = any || column[static_cast<std::size_t>(k)] != 0.0f;
    }
    if (!any) continue;  // a zero column stays zero
    Qmax_Termination(column, pat.Qmax, pat.Dr);
    for (int32_t k = 0; k < pat.Npts; ++k) jac(offset + k, c) = column[static_cast<std::size_t>(k)];
  }
}

}  // namespace

int32_t Pattern_Entry_Of(int32_t pattern, int32_t k) { return Pattern_Entries * (pattern - 1) + k; }

int32_t Phase_Entry_Of(const Sorbanel_Model_Type& model, int32_t phase, int32_t k) {
  return Pattern_Entries * model.N_Patterns + Phase_Entries * (phase - 1) + k;
}

void GAUSS_FWHM(std::span<const float> x, float h, std::span<float> result) {
  const float c1 = Gauss_Norm / h, c2 = Gauss_Exp / (h * h);
  const std::size_t n = std::min(x.size(), result.size());
  for (std::size_t i = 0; i < n; ++i) result[i] = c1 * std::exp(-c2 * x[i] * x[i]);
}

std::vector<float> GAUSS_FWHM_ALLOC(std::span<const float> x, float h) {
  std::vector<float> result(x.size());
  GAUSS_FWHM(x, h, result);
  return result;
}

namespace {
/// The two forms of the model: the one of the fit, and the earlier one without size
/// envelopes and sharpening, with the translations of each pattern's own range, a margin of
/// 0.5 A and windows of +-2.12 FWHM.
void Model_Gr(Sorbanel_Model_Type& model, Real_Matrix_Type* jacobian, bool earlier);
}  // namespace

void Calc_Model_Gr(Sorbanel_Model_Type& model, Real_Matrix_Type* jacobian) { Model_Gr(model, jacobian, false); }

void Calc_Model_Gr_Plain(Sorbanel_Model_Type& model, Real_Matrix_Type* jacobian) {
  const int32_t gaussians = model.N_Gaussians;
  Model_Gr(model, jacobian, true);
  model.N_Gaussians = gaussians;
}

namespace {

void Model_Gr(Sorbanel_Model_Type& model, Real_Matrix_Type* jacobian, bool earlier) {
  model.N_Gaussians = 0;
  const Peak_Rules rules = earlier ? Peak_Rules{2.12f, false, true} : Peak_Rules{};
  const int32_t np = model.N_Patterns, nq = model.N_Phases;
  std::vector<int32_t> offset(static_cast<std::size_t>(np) + 1, 0);
  float low = 0.0f, high = 0.0f;
  bool first = true;
  for (int32_t p = 1; p <= np; ++p) {
    PDF_Pattern_Type& pat = Pattern_Of(model, p);
    if (static_cast<int32_t>(pat.Gcalc.size()) < pat.Npts || static_cast<int32_t>(pat.R.size()) < pat.Npts)
      Stop_Outside_Table("points of pattern " + std::to_string(p), pat.Npts, std::min(pat.Gcalc.size(), pat.R.size()));
    std::fill(pat.Gcalc.begin(), pat.Gcalc.end(), 0.0f);
    offset[static_cast<std::size_t>(p)] = offset[static_cast<std::size_t>(p - 1)] + pat.Npts;
    low = first ? pat.Rmin : std::min(low, pat.Rmin);
    high = first ? pat.Rmax : std::max(high, pat.Rmax);
    first = false;
  }
  if (jacobian && jacobian->Rows < offset.back())
    Stop_Outside_Table("rows of the Jacobian", offset.back(), static_cast<std::size_t>(jacobian->Rows));
  const int32_t columns = jacobian ? jacobian->Columns : 0;

  // Per pattern: the damping envelope; per phase and pattern the size envelope, its
  // derivative and the normalised sum times the envelope (for the fraction columns).
  std::vector<std::vector<float>> damp(static_cast<std::size_t>(np));
  std::vector<std::vector<std::vector<float>>> phase_term(static_cast<std::size_t>(nq));
  for (int32_t p = 1; p <= np; ++p) {
    const PDF_Pattern_Type& pat = model.Patterns[Slot(p)];
    Damping_Envelope(pat, std::span<const float>(pat.R.data(), static_cast<std::size_t>(pat.Npts)), damp[Slot(p)]);
  }

  for (int32_t q = 1; q <= nq; ++q) {
    const std::size_t s = Slot(q);
    const PDF_Phase_Type& ph = model.Phases[s];
    float margin = 0.0f;
    if (!earlier) Lattice_Translations(model.Phase_Cell[s], low, high, model.N_Translations, model.Lattice_Translations, &margin);
    const double n_atoms = Unit_Cell_Atoms(model, q);
    const Coded size_code = Entry_Code(model, Phase_Entry_Of(model, q, Entry_Size));
    const Coded fraction_code = Entry_Code(model, Phase_Entry_Of(model, q, Entry_Xfract));
    phase_term[s].resize(static_cast<std::size_t>(np));
    for (int32_t p = 1; p <= np; ++p) {
      PDF_Pattern_Type& pat = model.Patterns[Slot(p)];
      const int32_t n = pat.Npts;
      if (n < 1) continue;
      std::span<const float> r(pat.R.data(), static_cast<std::size_t>(n));
      if (earlier) {
        Lattice_Translations(model.Phase_Cell[s], pat.Rmin, pat.Rmax, model.N_Translations, model.Lattice_Translations);
        margin = 0.5f;
      }
      std::vector<float> env(static_cast<std::size_t>(n), 1.0f), denv(static_cast<std::size_t>(n), 0.0f);
      if (ph.Size > 0.001f && !earlier) Size_Distribution_Envelope(r, ph.Size, ph.Nsize, env, jacobian ? &denv : nullptr);
      std::vector<float> raw(static_cast<std::size_t>(n), 0.0f);
      std::optional<Phase_Derivatives> der;
      std::function<void(const Peak_Info&)> on_peak;
      if (jacobian && columns > 0) {
        der.emplace(model, p, q, n, columns);
        on_peak = [&](const Peak_Info& pk) { der->Add_Peak(pk, r); };
      }
      Lay_Phase_Peaks(model, p, q, pat, n, margin, raw, der ? &on_peak : nullptr, nullptr, rules);

      const std::vector<float>& ed = damp[Slot(p)];
      std::vector<float>& term = phase_term[s][Slot(p)];
      term.assign(static_cast<std::size_t>(n), 0.0f);
      for (int32_t k = 0; k < n; ++k) {
        const auto ks = static_cast<std::size_t>(k);
        const float g = Normalised_Phase_Sum(raw[ks], n_atoms, r[ks], ph.Number_Density);
        term[ks] = g * env[ks];
        pat.Gcalc[ks] += ed[ks] * ph.Xfract * g * env[ks];
      }
      if (!der) continue;
      // The pair sums turned into G(r): scale xfract E_d E_s / (N r).
      Real_Matrix_Type& jac = *jacobian;
      const int32_t row0 = offset[Slot(p)];
      for (int32_t k = 1; k <= n; ++k) {
        const double rk = r[Slot(k)];
        if (rk == 0.0 || n_atoms <= 0.0) continue;
        const double f = pat.Scalef * ph.Xfract * ed[Slot(k)] * env[Slot(k)] / (n_atoms * rk);
        for (int32_t c = 1; c <= columns; ++c) {
          const float w = der->At(k, c);
          if (w != 0.0f) jac(row0 + k - 1, c - 1) += static_cast<float>(f * w);
        }
      }
      // The density baseline follows the volume of the cell.
      for (std::size_t m = 0; m < 6; ++m) {
        const Coded& c = der->Cell_Codes()[m];
        if (c.Code == 0) continue;
        for (int32_t k = 1; k <= n; ++k)
          Add_To(jac, row0 + k, c,
                 pat.Scalef * ph.Xfract * ed[Slot(k)] * env[Slot(k)] * Four_Pi * ph.Number_Density * r[Slot(k)] *
                     der->Cell().dLn_V[m]);
      }
      if (size_code.Code != 0 && ph.Size > 0.001f && !earlier)
        for (int32_t k = 1; k <= n; ++k) {
          const double g = Normalised_Phase_Sum(raw[Slot(k)], n_atoms, r[Slot(k)], ph.Number_Density);
          Add_To(jac, row0 + k, size_code, pat.Scalef * ph.Xfract * ed[Slot(k)] * g * denv[Slot(k)]);
        }
      (void)fraction_code;
    }
  }

  for (int32_t p = 1; p <= np; ++p) {
    PDF_Pattern_Type& pat = model.Patterns[Slot(p)];
    const int32_t n = pat.Npts, row0 = offset[Slot(p)];
    if (n < 1) continue;
    if (jacobian && columns > 0) {
      Real_Matrix_Type& jac = *jacobian;
      const Coded scale = Entry_Code(model, Pattern_Entry_Of(p, Entry_Scalef));
      const Coded qdamp = Entry_Code(model, Pattern_Entry_Of(p, Entry_Qdamp));
      const float qdamp_value = Entry_Value(model, Pattern_Entry_Of(p, Entry_Qdamp));
      const std::vector<float>& ed = damp[Slot(p)];
      for (int32_t k = 1; k <= n; ++k) {
        const double g = pat.Gcalc[Slot(k)], rk = pat.R[Slot(k)];
        Add_To(jac, row0 + k, scale, g);
        // E_d depends on |Qdamp|: the derivative by the signed entry is -entry r^2 E_d.
        if (pat.Qdamp > 0.0f) Add_To(jac, row0 + k, qdamp, -pat.Scalef * g * qdamp_value * rk * rk);
      }
      // The last phase takes what the others leave: 1 - sum of their fractions.
      const std::vector<float>& last = phase_term[Slot(nq)][Slot(p)];
      for (int32_t q = 1; q < nq; ++q) {
        const Coded f = Entry_Code(model, Phase_Entry_Of(model, q, Entry_Xfract));
        if (f.Code == 0) continue;
        const std::vector<float>& t = phase_term[Slot(q)][Slot(p)];
        for (int32_t k = 1; k <= n; ++k)
          Add_To(jac, row0 + k, f, pat.Scalef * ed[Slot(k)] * (t[Slot(k)] - last[Slot(k)]));
      }
    }
    for (int32_t k = 0; k < n; ++k) pat.Gcalc[static_cast<std::size_t>(k)] *= pat.Scalef;
    if (pat.Qmax_On) {
      std::vector<float> g(pat.Gcalc.begin(), pat.Gcalc.begin() + n);
      Qmax_Termination(g, pat.Qmax, pat.Dr);
      std::copy(g.begin(), g.end(), pat.Gcalc.begin());
      if (jacobian && columns > 0) Filter_Columns(*jacobian, row0, pat);
    }
  }
}

}  // namespace

}  // namespace sorbanel
