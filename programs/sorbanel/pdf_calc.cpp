// pdf_calc.cpp
// G(r) of one phase on the grid of one pattern: lattice translations, the pair loop with
// its Gaussians, normalisation, damping, size envelope and Qmax termination, the sorted
// pair list and the pair histograms; and the further numerics of the module (G(r) from
// the histograms, Gaussian accumulation, the sine transform of data).
#include <algorithm>
#include <cmath>
#include <complex>
#include <ctime>
#include <functional>
#include <numbers>
#include <optional>

#include "library/math/error_state.hpp"
#include "library/math/general_maths.hpp"
#include "library/numerics/fft.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/sorbanel/gr_model.hpp"
#include "programs/sorbanel/sorbanel.hpp"

namespace sorbanel {

using namespace orvl;

namespace {

// Held in double so that the density term 4 pi rho0 r is formed in double in both G(r) routines,
// before the result is narrowed to float.
const double Four_Pi = 4.0 * std::numbers::pi;

// Processor time used by the process, not wall time. A single reading means little; the callers
// subtract two of them.
float Cpu_Seconds() { return static_cast<float>(std::clock()) / static_cast<float>(CLOCKS_PER_SEC); }

// Scales the seconds with the factor from Get_Time_Unit, whose unit text brings its own leading
// blank: 90 s is printed as 1.50 minutes.
void Time_Line(std::string_view message, float seconds) {
  float factor = 1.0f;
  std::string unit;
  Get_Time_Unit(seconds, factor, unit);
  Write_Record(Std_Output_Unit, Fortran_Write("(a,f10.2,a)", message, seconds * factor, unit));
}

/// nint of x, kept inside [lo, hi] before the conversion.
int32_t Nint_Clamped(double x, int32_t lo, int32_t hi) {
  // Written as a negated comparison so that a NaN also ends at lo. The tests must come before
  // lround, whose result is unspecified for a value outside the integer range.
  if (!(x >= lo)) return lo;
  if (x > hi) return hi;
  return static_cast<int32_t>(std::lround(x));
}

using Matrix = std::array<std::array<float, 3>, 3>;

// Product of matrix and column vector. With Cr_Orth_cel it turns fractional coordinates into
// Cartesian ones, so the callers get a length as the plain root of the summed squares.
std::array<float, 3> Times(const Cell_Matrix& m, const std::array<float, 3>& x) {
  return {m[0][0] * x[0] + m[0][1] * x[1] + m[0][2] * x[2], m[1][0] * x[0] + m[1][1] * x[1] + m[1][2] * x[2],
          m[2][0] * x[0] + m[2][1] * x[1] + m[2][2] * x[2]};
}

/// GD (N (Ui + Uj) N) GD, N = diag(a*, b*, c*).
Matrix Pair_Tensor(const Tensor_Six& ui, const Tensor_Six& uj, const Cell_Type& cell) {
  // The six components are ordered 11, 22, 33, 12, 13, 23, as their places in the symmetric matrix
  // below show. The tensors of the two atoms simply add, which treats their motions as
  // independent; correlation enters later through Delta1 and Delta2.
  const Tensor_Six s = {ui[0] + uj[0], ui[1] + uj[1], ui[2] + uj[2], ui[3] + uj[3], ui[4] + uj[4], ui[5] + uj[5]};
  const Matrix u = {{{s[0], s[3], s[4]}, {s[3], s[1], s[5]}, {s[4], s[5], s[2]}}};
  Matrix nun{}, tmp{}, t{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) nun[i][j] = cell.Rec_Len[i] * u[i][j] * cell.Rec_Len[j];
  // The products are accumulated with +=, so tmp and t must start from zero, as their empty braces
  // ensure.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) tmp[i][j] += cell.GD[i][k] * nun[k][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) t[i][j] += tmp[i][k] * cell.GD[k][j];
  return t;
}

// The form u T u. Callers pass the fractional difference divided by the Cartesian distance; the
// metric GD on both sides of the tensor makes the result the mean square displacement along the
// pair direction. It can be negative when the tensor is not positive definite, so callers test the
// sign.
float Quadratic(const Matrix& t, const std::array<float, 3>& u) {
  float s = 0.0f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s += u[i] * t[i][j] * u[j];
  return s;
}

/// g(k) += w * unit-area Gaussian of `fwhm` at d, over the points k1..k2 (from 1).
void Add_Gaussian(std::span<float> g, std::span<const float> r, int32_t k1, int32_t k2, float d, float fwhm, float w) {
  // Requires fwhm > 0, which the callers check first. The factor 1/fwhm keeps the area at w
  // whatever the width, so a narrower peak is higher. A window with k1 > k2 adds nothing.
  const float a = Gauss_Norm / fwhm, b = Gauss_Exp / (fwhm * fwhm);
  for (int32_t k = k1; k <= k2; ++k) {
    const float x = r[Slot(k)] - d;
    g[Slot(k)] += w * a * std::exp(-b * x * x);
  }
}

/// The first r and the step of a grid: those of its points, so that the windows fall on the
/// points also where the data do not start at the requested Rmin.
std::array<float, 2> Grid_Of(std::span<const float> r, float rmin, float dr) {
  // With fewer than two points no step can be measured, so dr is taken as given, and rmin too if
  // there is no point at all. Otherwise the mean step is used: 1001 points from 1 to 11 give 0.01.
  if (r.size() < 2) return {r.empty() ? rmin : r.front(), dr};
  return {r.front(), (r.back() - r.front()) / static_cast<float>(r.size() - 1)};
}

/// The point window of a Gaussian: centre +- `reach` FWHM.
std::array<int32_t, 2> Window(float d, float fwhm, float reach, float rmin, float dr, int32_t n) {
  // Without a positive step no index can be computed, so the whole grid is used. Example with rmin
  // 1, dr 0.01, d 3, fwhm 0.1 and reach 2.12: (3 - 0.212 - 1) / 0.01 + 1 = 179.8 gives k1 = 180,
  // and 222.2 gives k2 = 222. A peak outside the grid is clamped to the nearest end point rather
  // than given an empty window.
  if (!(dr > 0.0f)) return {1, n};
  int32_t k1 = Nint_Clamped((d - reach * fwhm - rmin) / dr + 1.0f, 1, n);
  int32_t k2 = Nint_Clamped((d + reach * fwhm - rmin) / dr + 1.0f, 1, n);
  return {k1, k2};
}

// Merges the peak records of one pair type into entries of nearly equal distance. It relies on
// `order` running through the records by distance: the grouping compares neighbours in that order
// and would split equal distances if they were scattered.
void Build_Histograms(Sorbanel_Model_Type& model, const Pair_Records& p, std::span<const int32_t> order, float dr,
                      int32_t n_types) {
  Pairs_PDF_Type& pairs = model.Pairs_PDF;
  pairs.Histograms.assign(static_cast<std::size_t>(std::max(n_types, 0)), Pair_Histogram_Type{});
  // Half a grid step in units of 0.0001, the unit to which distances are rounded below. For dr =
  // 0.01 this is 50, that is 0.005.
  const int32_t h = static_cast<int32_t>(std::lround(5000.0f * dr));
  for (int32_t m = 1; m <= n_types; ++m) {
    Pair_Histogram_Type& hist = pairs.Histograms[Slot(m)];
    hist.Pair_Type = m;
    std::vector<std::size_t> sel;
    for (int32_t k : order)
      if (p.type[Slot(k)] == m) sel.push_back(Slot(k));
    std::size_t s = 0;
    while (s < sel.size()) {
      // The window is anchored at the first pair of the group, not at the previous one, so a chain
      // of close distances cannot grow without limit. With h = 50, a group starting at 2.5000
      // takes 2.5049 (difference 49) but not 2.5050.
      const int64_t ds = std::llround(10000.0 * p.dist[sel[s]]);
      std::size_t e = s;
      int32_t mult = 0;
      while (e < sel.size() && std::llabs(ds - std::llround(10000.0 * p.dist[sel[e]])) < h) mult += p.mult[sel[e++]];
      // For dr below 0.0001 h rounds to 0 and the loop above takes nothing. Without this line e
      // would stay at s and the outer loop would never end.
      if (e == s) mult = p.mult[sel[e++]];  // a window of width 0 still takes its own pair
      // The first pair stands for the whole group: its width and its atom and translation indices
      // are stored, while the multiplicity is the sum over the group. Update_PDF_From_Histograms
      // later rebuilds the distance from these indices.
      const std::size_t f = sel[s];
      hist.Distance.push_back(static_cast<float>(ds) / 10000.0f);
      hist.Multiplicity.push_back(mult);
      hist.FWHM.push_back(p.fwhm[f]);
      hist.Code.push_back(Pack_Pair_Code(p.super[f], p.asym[f], p.trans[f], mult));
      s = e;
    }
    hist.Count = static_cast<int32_t>(hist.Distance.size());
  }
}

}  // namespace

// The choice is made on the rounded seconds, but the factor applies to the unrounded value: 59.6 s
// counts as 60 and is shown in minutes. Exactly 3600 s is still 60 minutes; hours begin at 3601.
void Get_Time_Unit(float seconds, float& factor, std::string& unit) {
  const long s = std::lround(seconds);
  if (s < 60) {
    factor = 1.0f;
    unit = " seconds";
  } else if (s > 3600) {
    factor = 1.0f / 3600.0f;
    unit = " hours  ";
  } else {
    factor = 1.0f / 60.0f;
    unit = " minutes";
  }
}

void Lattice_Translations(const Cell_Type& cell, float rmin, float rmax, int32_t& count,
                          std::vector<std::array<float, 3>>& translations, float* dmax) {
  float d = 0.0f;
  // These are the four body diagonals of the cell, the other four being their negatives. In an
  // oblique cell they differ in length, and the longest bounds the distance between two points of
  // one cell.
  for (const std::array<float, 3>& v : {std::array<float, 3>{1, 1, 1}, std::array<float, 3>{-1, 1, 1},
                                        std::array<float, 3>{1, -1, 1}, std::array<float, 3>{1, 1, -1}}) {
    const auto y = Times(cell.Cr_Orth_cel, v);
    d = std::max(d, std::sqrt(y[0] * y[0] + y[1] * y[1] + y[2] * y[2]));
  }
  if (dmax) *dmax = d;
  // A pair distance differs from the length of its translation by at most d when both atoms lie in
  // one cell, so the range is widened by d on both sides. The floor of 0.1 keeps the zero
  // translation out of the loop below, since it is already entered by hand.
  const float rlo = std::max(rmin - d, 0.1f), rhi = rmax + d;
  // Number of cells along one axis, rounded, with two to spare: rhi = 23 and a length of 5 give 5
  // + 2 = 7. The clamp keeps a tiny or zero length from overflowing the integer before the product
  // is tested.
  auto reach = [&](int k) { return Nint_Clamped(rhi / cell.Cell_Len[k], 0, 100000) + 2; };
  const int32_t na = reach(0), nb = reach(1), nc = reach(2);
  // A cell far smaller than the range would need more translations than can be looked at.
  if ((2.0 * na + 1.0) * (2.0 * nb + 1.0) * (2.0 * nc + 1.0) > 5.0e7)
    STOP_PROGRAM(Fortran_Write("(a,3f10.4,a,f10.3,a)", "The cell ", cell.Cell_Len[0], cell.Cell_Len[1], cell.Cell_Len[2],
                               " is too small for distances up to ", rhi, " angstrom"));
  // The zero translation is kept whatever rmin is, as it carries the pairs inside one cell.
  // Lay_Phase_Peaks applies sharpening at translation 1 alone, so it relies on this vector holding
  // the first place after the sort by length.
  std::vector<std::array<float, 3>> kept = {{0.0f, 0.0f, 0.0f}};
  std::vector<float> length2 = {0.0f};
  for (int32_t i = -na; i <= na; ++i)
    for (int32_t j = -nb; j <= nb; ++j)
      for (int32_t k = -nc; k <= nc; ++k) {
        const std::array<float, 3> t = {static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)};
        const auto y = Times(cell.Cr_Orth_cel, t);
        const float l2 = y[0] * y[0] + y[1] * y[1] + y[2] * y[2];
        if (l2 >= rlo * rlo && l2 <= rhi * rhi) {
          kept.push_back(t);
          length2.push_back(l2);
        }
      }
  std::vector<int32_t> order;
  // `order` holds positions counted from 1, hence the Slot below. The lengths serve the sort alone
  // and are not returned.
  SORT(length2, static_cast<int32_t>(length2.size()), order);
  translations.clear();
  translations.reserve(kept.size());
  for (int32_t k : order) translations.push_back(kept[Slot(k)]);
  count = static_cast<int32_t>(translations.size());
}

// With u = r / size, the envelope is exp(-u) times the sum of c_m u^m / m! for m from 0 to p - 2.
// It is 1 at r = 0. For p < 3 or a size that is not positive both outputs stay zero, which in
// Compute_PDF makes the whole G(r) zero.
void Size_Distribution_Envelope(std::span<const float> r, float size, int32_t p, std::vector<float>& f,
                                std::vector<float>* dfdd) {
  f.assign(r.size(), 0.0f);
  if (dfdd) dfdd->assign(r.size(), 0.0f);
  if (p < 3 || !(size > 0.0f)) return;
  const auto pf = static_cast<float>(p);
  std::vector<float> c(static_cast<std::size_t>(p - 1));
  for (int32_t m = 0; m <= p - 2; ++m) {
    const auto s = static_cast<float>(m);
    // The coefficients do not depend on r and are computed once. The denominator vanishes at p =
    // 2, which the return above excludes. For p = 3 they are c_0 = 1 and c_1 = 1 - 1.5 / 3 = 0.5,
    // so f = exp(-u) (1 + 0.5 u).
    c[static_cast<std::size_t>(m)] = 1.0f - (s / pf) * (1.5f + (s - 1.0f) * (s - 2.0f) / (2.0f * (pf - 1.0f) * (pf - 2.0f)));
  }
  for (std::size_t k = 0; k < r.size(); ++k) {
    const float u = r[k] / size, e = std::exp(-u);
    float sum = 0.0f, term = 1.0f;  // term = u^m / m!
    float dsum = 0.0f;
    for (int32_t m = 0; m <= p - 2; ++m) {
      sum += c[static_cast<std::size_t>(m)] * term;
      // The bound p - 3 keeps the index m + 1 inside c. This line must come before term is
      // advanced, because it needs u^m / m! of the current m.
      if (m <= p - 3) dsum += c[static_cast<std::size_t>(m + 1)] * term * u;  // u^(m+1)/m!
      term *= u / static_cast<float>(m + 1);
    }
    f[k] = e * sum;
    // Derivative with respect to size, by the chain rule with du/dsize = -u / size. The factor u
    // is already inside dsum, so no division by u is needed and r = 0 gives 0.
    if (dfdd) (*dfdd)[k] = (u * f[k] - e * dsum) / size;
  }
}

// Low-pass filter on g in place: forward transform, zeroing of the terms from Qmax upwards, and
// back. If the first transform reports a failure, a warning is written and g is left as it was.
void Qmax_Termination(std::vector<float>& g, float qmax, float dr) {
  const auto n = static_cast<int32_t>(g.size());
  if (n < 1) return;
  // Padding with zeros to 2n - 1 gives every offset between two of the n points a place of its
  // own. Without it the periodic transform would wrap the end of g onto its start.
  const int32_t m = 2 * n - 1;
  std::vector<std::complex<float>> c(static_cast<std::size_t>(m), {0.0f, 0.0f});
  for (int32_t k = 0; k < n; ++k) c[static_cast<std::size_t>(k)] = {g[static_cast<std::size_t>(k)], 0.0f};
  int32_t status = 0;
  Fft_Mixed_Radix(c, m, m, m, false, status);
  if (status != 0) {
    Write_Record(Std_Output_Unit, " => Warning! The Qmax termination cannot transform " + std::to_string(m) + " points");
    return;
  }
  const float qdr = qmax * dr;
  // One term spans 2 pi / (m dr) in Q. With qmax = 20, dr = 0.01 and m = 1999 this gives 0.2 *
  // 1999 / 6.2832 = 63.6, so nq = 64. The clamp limits keep m - nq + 2 below from overflowing.
  const int32_t nq = Nint_Clamped(static_cast<double>(qdr) * m / (2.0 * std::numbers::pi), -m, 2 * m);
  // Counted from 1, term k and term m + 2 - k are the positive and negative frequency of one wave.
  // Zeroing nq to m - nq + 2 (64 to 1937 in the example) removes both together, so the result
  // stays real. If Qmax lies beyond half the range, the loop is empty and nothing is cut.
  for (int32_t k = std::max(nq, 1); k <= std::min(m - nq + 2, m); ++k) c[Slot(k)] = {0.0f, 0.0f};
  Fft_Mixed_Radix(c, m, m, m, true, status);
  // The two transforms together leave a factor m, divided out here. The padded tail is dropped.
  for (int32_t k = 0; k < n; ++k) g[static_cast<std::size_t>(k)] = c[static_cast<std::size_t>(k)].real() / static_cast<float>(m);
}

// Adds the Gaussians of one phase to raw, pairing each asymmetric atom with the super-cell atoms
// under the stored translations. Lattice_Translations must have been run for this phase
// beforehand, with its dmax as margin in Compute_PDF. Neither raw nor N_Gaussians is reset here,
// so the caller clears them. on_peak and rec may be null.
void Lay_Phase_Peaks(Sorbanel_Model_Type& model, int32_t pattern_index, int32_t phase_index,
                     const PDF_Pattern_Type& pattern, int32_t n, float margin, std::vector<float>& raw,
                     const std::function<void(const Peak_Info&)>* on_peak, Pair_Records* rec,
                     const Peak_Rules& rules) {
  const PDF_Phase_Type& ph = Phase_Of(model, phase_index);
  const std::size_t s = Slot(phase_index);
  const Cell_Type& cell = model.Phase_Cell[s];
  const Atom_Site_List_Type& super = model.Supercell_Atoms[s];
  const std::vector<int32_t>& super_ops = model.Supercell_Operator[s];
  const Pair_Table_Type& table = Pair_Table_Of(model, pattern_index, phase_index);
  std::span<const float> r(pattern.R.data(), std::min(pattern.R.size(), static_cast<std::size_t>(n)));
  if (static_cast<int32_t>(r.size()) < n) Stop_Outside_Table("R of the pattern", n, r.size());
  if (n < 1) return;  // no points, no window
  const float rlo = std::max(pattern.Rmin - margin, 0.1f), rhi = pattern.Rmax + margin;

  // The asymmetric atoms are given in the unit cell, the super-cell atoms and the
  // translations in the super-cell: one frame for all.
  const std::array<float, 3> cells = Supercell_Factors(ph);
  // Multiplicity of the general position, taken as at least 1 because the site fractions are
  // divided by it.
  const auto z = static_cast<float>(std::max(model.Phase_SpG[s].Multiplicity, 1));
  bool any_sharpen = false;
  for (bool b : model.Sharpen) any_sharpen = any_sharpen || b;
  const std::vector<bool>* sharp = s < model.Sharp_Pair_Table.size() ? &model.Sharp_Pair_Table[s] : nullptr;
  const auto n_asym = static_cast<std::size_t>(model.Phase_Atoms[s].Atom_Count);
  const bool exponent = Trim_Text(model.Sharp_Model[s]) == "EXPONENT";
  const std::vector<int32_t> parent = Supercell_Parents(model, phase_index);

  const std::array<float, 2> grid = Grid_Of(r, pattern.Rmin, pattern.Dr);
  std::vector<Atom_Site_Type>& atoms_a = model.Phase_Atoms[s].Atoms;
  Peak_Info peak;
  for (std::size_t i = 0; i < atoms_a.size(); ++i) {
    Atom_Site_Type& ai = atoms_a[i];
    // Occ of an asymmetric atom includes its site fraction Mult / z, which is divided out to give
    // the true occupancy. With Mult 4, z 192 and Occ 0.0208333 the fraction is 4 / 192 and qi is
    // 1.
    const float fi = static_cast<float>(ai.Mult) / z;
    const float qi = ai.Occ / fi;
    // Along an axis doubled in the super-cell, a position of 0.5 in the unit cell becomes 0.25.
    const std::array<float, 3> xi = {ai.Pos[0] / cells[0], ai.Pos[1] / cells[1], ai.Pos[2] / cells[2]};
    for (std::size_t j = 0; j < super.Atoms.size(); ++j) {
      const Atom_Site_Type& aj = super.Atoms[j];
      const int32_t type = table.Index(parent[j], static_cast<int32_t>(i + 1));
      // Mult lets one asymmetric atom stand for all its equivalents in the unit cell, which is why
      // the sum is later divided by the atoms of one unit cell. The partner's Occ is used as
      // stored, without a division by a site fraction.
      const float w = static_cast<float>(ai.Mult) * qi * table.Pair_Weight[Slot(type)] * aj.Occ;
      const bool iso = ai.Thermal_Kind == "isotr" && aj.Thermal_Kind == "isotr";
      // Computed once per pair of atoms, as it does not depend on the translation. A pair with
      // just one isotropic atom also takes this branch, so Aniso must be filled for that atom too.
      const Matrix t = iso ? Matrix{} : Pair_Tensor(ai.Aniso, aj.Aniso, cell);
      // The flags form a table with n_asym entries per super-cell atom. A missing table or a
      // position beyond its end means no sharpening rather than an error.
      const bool sharp_pair = rules.Sharpening && any_sharpen && super_ops[j] == 1 && sharp != nullptr &&
                              (j * n_asym + i) < sharp->size() && (*sharp)[j * n_asym + i];
      for (int32_t tr = 1; tr <= model.N_Translations; ++tr) {
        const std::array<float, 3>& lt = model.Lattice_Translations[Slot(tr)];
        const std::array<float, 3> dx = {lt[0] - xi[0] + aj.Pos[0], lt[1] - xi[1] + aj.Pos[1], lt[2] - xi[2] + aj.Pos[2]};
        const auto y = Times(cell.Cr_Orth_cel, dx);
        const float d2 = y[0] * y[0] + y[1] * y[1] + y[2] * y[2];
        // Compared as squares, so that the root is taken for accepted pairs alone. Since rlo is at
        // least 0.1, an atom paired with itself drops out and the divisions by d and d2 below stay
        // finite.
        if (d2 < rlo * rlo || d2 > rhi * rhi) continue;
        const float d = std::sqrt(d2);
        float e = 1.0f;
        const bool sharpened = tr == 1 && sharp_pair;
        // e multiplies sigma, not its square. In the EXPONENT model it rises from 0 towards 1 with
        // distance, so the shortest pairs are sharpened most; otherwise it is the constant Sharpf.
        if (sharpened) e = exponent ? 1.0f - std::exp(-ph.Sharpf * d) : ph.Sharpf;
        // For isotropic atoms U = B / (8 pi^2), and the two add: B = 0.5 on both gives 1 / 78.96 =
        // 0.0127, a sigma of about 0.113.
        const float sigma2 = iso ? (ai.Biso + aj.Biso) * Inv_8_Pi2 : Quadratic(t, {dx[0] / d, dx[1] / d, dx[2] / d});
        if (sigma2 < 0.0f) continue;
        // Qbroad widens distant peaks, while Delta1 and Delta2 narrow close ones for correlated
        // motion. With Delta2 = 2, the others 0 and d = 2.5, c = 1 - 2 / 6.25 = 0.68. Too large a
        // delta makes c negative at short distances, and the peak is then skipped, as its width
        // would have no real root.
        const float c = d2 * pattern.Qbroad * pattern.Qbroad + 1.0f - ph.Delta1 / d - ph.Delta2 / d2;
        if (c < 0.0f) continue;
        float fwhm = std::sqrt(e * e * sigma2 * c) * Fwhm_Of_Sigma;
        const bool narrowed = d < ph.Rcut;
        if (narrowed) fwhm *= ph.Sratio;
        // A peak without width has no Gaussian to lay.
        if (!(fwhm > 0.0f) || !std::isfinite(fwhm)) continue;
        const auto [k1, k2] = Window(d, fwhm, rules.Reach, grid[0], grid[1], n);
        // The earlier rule: a window wholly outside the grid lays no peak.
        if (rules.Drop_Below_Grid && grid[1] > 0.0f &&
            std::min<long>(std::lround((d + rules.Reach * fwhm - grid[0]) / grid[1] + 1.0f), n) <
                std::max<long>(std::lround((d - rules.Reach * fwhm - grid[0]) / grid[1] + 1.0f), 1))
          continue;
        Add_Gaussian(raw, r, k1, k2, d, fwhm, w);
        ++model.N_Gaussians;
        // One Peak_Info object is reused for all peaks, so a callback must copy what it wants to
        // keep.
        if (on_peak) {
          peak.Asym = static_cast<int32_t>(i + 1);
          peak.Super = static_cast<int32_t>(j + 1);
          peak.Parent = parent[j];
          peak.Operator = super_ops[j];
          peak.Translation = tr;
          peak.Iso = iso;
          peak.Sharpened = sharpened;
          peak.D = dx;
          peak.R = d;
          peak.Sigma_T2 = sigma2;
          peak.Sharp = e;
          peak.F = c;
          // Derived from the final fwhm, so sharpening and the Sratio narrowing are already
          // included.
          peak.Sigma = fwhm / Fwhm_Of_Sigma;
          peak.Narrowing = narrowed ? ph.Sratio : 1.0f;
          peak.Amplitude = w;
          peak.Site_Fraction = fi;
          peak.Pair_Weight = table.Pair_Weight[Slot(type)];
          peak.K1 = k1;
          peak.K2 = k2;
          (*on_peak)(peak);
        }
        // The vectors of rec grow in step, and one index addresses the same peak in all of them.
        // Skipped pairs leave no entry.
        if (rec) {
          rec->type.push_back(type);
          rec->dist.push_back(d);
          rec->mult.push_back(ai.Mult);
          rec->fwhm.push_back(fwhm);
          rec->asym.push_back(static_cast<int32_t>(i + 1));
          rec->super.push_back(static_cast<int32_t>(j + 1));
          rec->trans.push_back(tr);
        }
      }
    }
  }
}

std::vector<int32_t> Supercell_Parents(const Sorbanel_Model_Type& model, int32_t phase_index) {
  const std::size_t s = Slot(phase_index);
  const Atom_Site_List_Type& asym = model.Phase_Atoms[s];
  const Atom_Site_List_Type& super = model.Supercell_Atoms[s];
  // The parent of each super-cell atom: its label less the super-cell suffix.
  std::vector<int32_t> parent(super.Atoms.size(), 0);
  for (std::size_t j = 0; j < super.Atoms.size(); ++j) {
    const std::string l = Trim_Text(super.Atoms[j].Label);
    // The suffix is taken as exactly 11 characters: a label of 14 characters keeps its first 3 as
    // the parent's label. A change of the super-cell labelling must be matched here.
    const std::string base = l.substr(0, l.size() >= 11 ? l.size() - 11 : 0);
    // Parents count from 1, so 0 means not yet found. With duplicate labels the first match wins;
    // a label without a match stops the program, since the pair table could not be indexed.
    for (std::size_t a = 0; a < asym.Atoms.size() && parent[j] == 0; ++a)
      if (Trim_Text(asym.Atoms[a].Label) == base) parent[j] = static_cast<int32_t>(a + 1);
    if (parent[j] == 0) Stop_Outside_Table("parent atoms of the super-cell (" + l + ")", 0, asym.Atoms.size());
  }
  return parent;
}

std::array<float, 3> Supercell_Factors(const PDF_Phase_Type& phase) {
  return {static_cast<float>(phase.Supercell[0]), static_cast<float>(phase.Supercell[1]),
          static_cast<float>(phase.Supercell[2])};
}

// The super-cell atom count divided by the number of unit cells in it: 64 atoms in a 2 x 2 x 2
// super-cell give 8.
float Unit_Cell_Atoms(const Sorbanel_Model_Type& model, int32_t phase_index) {
  const std::array<float, 3> cells = Supercell_Factors(Table_Entry(model.Phases, phase_index, "Phases"));
  return static_cast<float>(static_cast<double>(model.Supercell_Atoms[Slot(phase_index)].Atom_Count) /
                            (cells[0] * cells[1] * cells[2]));
}

float Normalised_Phase_Sum(float raw, double n_atoms, double r, float rho0) {
  // At r = 0 G(r) takes its limit, 0.
  if (r == 0.0 || n_atoms <= 0.0) return 0.0f;
  return static_cast<float>(raw / n_atoms / r - Four_Pi * rho0 * r);
}

// Clears Gcalc and the Gaussian count, lists the translations, lays the peaks, then normalises and
// shapes the curve. The translations must precede the peaks, which read them from the model, and
// the termination must follow the envelopes, as it filters the finished curve.
void Compute_PDF(Sorbanel_Model_Type& model, int32_t pattern_index, int32_t phase_index, PDF_Pattern_Type& pattern) {
  const float start = Cpu_Seconds();
  const auto n = static_cast<int32_t>(pattern.Gcalc.size());
  const PDF_Phase_Type& ph = Phase_Of(model, phase_index);
  const std::size_t s = Slot(phase_index);
  std::span<const float> r(pattern.R.data(), std::min(pattern.R.size(), static_cast<std::size_t>(n)));
  if (static_cast<int32_t>(r.size()) < n) Stop_Outside_Table("R of the pattern", n, r.size());

  std::vector<float> damp(static_cast<std::size_t>(n), 1.0f), raw(damp.size(), 0.0f), env(damp.size(), 1.0f);
  Damping_Envelope(pattern, r, damp);
  std::fill(pattern.Gcalc.begin(), pattern.Gcalc.end(), 0.0f);
  model.N_Gaussians = 0;
  // Without a particle size env keeps its initial ones and has no effect.
  if (ph.Size > 0.001f) Size_Distribution_Envelope(r, ph.Size, ph.Nsize, env);

  float dmax = 0.0f;
  Lattice_Translations(model.Phase_Cell[s], pattern.Rmin, pattern.Rmax, model.N_Translations, model.Lattice_Translations,
                       &dmax);
  Pair_Records rec;
  Lay_Phase_Peaks(model, pattern_index, phase_index, pattern, n, dmax, raw, nullptr, &rec);

  // Normalised by the atoms of one unit cell: the asymmetric atoms stand for them.
  const double n_b = Unit_Cell_Atoms(model, phase_index);
  for (int32_t k = 0; k < n; ++k) {
    const auto ks = static_cast<std::size_t>(k);
    const float g = Normalised_Phase_Sum(raw[ks], n_b, r[ks], ph.Number_Density);
    pattern.Gcalc[ks] = damp[ks] * (ph.Xfract * pattern.Scalef) * g * env[ks];
  }
  if (pattern.Qmax_On) Qmax_Termination(pattern.Gcalc, pattern.Qmax, pattern.Dr);
  const float after_pdf = Cpu_Seconds();
  Time_Line(" => CPU-time used to calculate PDF: ", after_pdf - start);

  std::vector<int32_t> order;
  // Sorting yields positions counted from 1 and leaves rec itself in the order of laying, so both
  // the codes and the histograms go through `order`.
  SORT(rec.dist, static_cast<int32_t>(rec.dist.size()), order);
  std::vector<int32_t> sj, si, st, sm;
  for (int32_t k : order) {
    sj.push_back(rec.super[Slot(k)]);
    si.push_back(rec.asym[Slot(k)]);
    st.push_back(rec.trans[Slot(k)]);
    sm.push_back(rec.type[Slot(k)]);
  }
  model.Pairs_PDF.N_Pair_Types = ph.Npairs_Asym;
  // The fourth field of these codes is the pair type. In the histogram codes the same field holds
  // the multiplicity, so the two kinds of code must not be mixed.
  Pack_Pair_Codes(model.Pairs_PDF.Codes, sj, si, st, sm);
  if (ph.Write_Pairs) {
    Build_Histograms(model, rec, order, pattern.Dr, ph.Npairs_Asym);
    Time_Line(" => CPU-time used to construct Pairs_PDF histogram: ", Cpu_Seconds() - after_pdf);
  }
}

// The factor is exp(-(r Qdamp)^2 / 2): Qdamp = 0.05 at r = 20 gives exp(-0.5) = 0.607. A Qdamp
// that is not positive leaves all factors at 1.
void Damping_Envelope(const PDF_Pattern_Type& pattern, std::span<const float> r, std::vector<float>& damp) {
  damp.assign(r.size(), 1.0f);
  if (pattern.Qdamp > 0.0f)
    for (std::size_t k = 0; k < r.size(); ++k) {
      const float x = r[k] * pattern.Qdamp;
      damp[k] = std::exp(-0.5f * x * x);
    }
}

// ---------------------------------------------------------------------------
// Further numerics
// ---------------------------------------------------------------------------
void Update_PDF_From_Histograms(Sorbanel_Model_Type& model) {
  // Recomputes G(r) for changed parameters without a new pair search. Distances and widths come
  // afresh from the atoms and translations named by the codes; the stored Distance and FWHM are
  // not read. The grouping of the pairs therefore stays that of the last histogram build.
  const float start = Cpu_Seconds();
  PDF_Pattern_Type& pat = model.Module_Pattern;
  const Histogram_Work_Type& w = model.Histogram_Work;
  const auto n = static_cast<int32_t>(pat.Gcalc.size());
  std::fill(pat.Gcalc.begin(), pat.Gcalc.end(), 0.0f);
  for (int32_t g = 1; g <= w.N_Pair_Types; ++g) {
    const Pair_Histogram_Type& h = Table_Entry(model.Pairs_PDF.Histograms, g, "Pair_Histogram");
    // Each type owns six consecutive values, so type 2 has entries 7 to 12. The first is checked
    // here and the last on the next line, before t is read.
    const float* t = &Table_Entry(w.Type_Tensor, 6 * (g - 1) + 1, "Type_Tensor");
    if (static_cast<std::size_t>(6 * g) > w.Type_Tensor.size()) Stop_Outside_Table("Type_Tensor", 6 * g, w.Type_Tensor.size());
    for (uint64_t code : h.Code) {
      // Fields in the order packed by Build_Histograms: super-cell atom, asymmetric atom,
      // translation, multiplicity.
      std::array<int32_t, 4> f{};
      UNPACK_PAIR_CODE(code, f);
      const float weight = static_cast<float>(f[3]) * Table_Entry(w.Type_Weight, g, "Type_Weight");
      const Atom_Site_Type& aj = Table_Entry(w.First_Atoms, f[0], "First_Atoms");
      const Atom_Site_Type& ai = Table_Entry(w.Second_Atoms, f[1], "Second_Atoms");
      const std::array<float, 3>& lt = Table_Entry(model.Lattice_Translations, f[2], "Lattice_Translations");
      // No super-cell factors are applied here, so both atom lists, the translations and
      // Cr_Orth_cel must share one frame.
      const std::array<float, 3> dx = {aj.Pos[0] - ai.Pos[0] + lt[0], aj.Pos[1] - ai.Pos[1] + lt[1],
                                       aj.Pos[2] - ai.Pos[2] + lt[2]};
      const auto y = Times(w.Cr_Orth_cel, dx);
      const float d = std::sqrt(y[0] * y[0] + y[1] * y[1] + y[2] * y[2]);
      if (!(d > 0.0f)) continue;
      const std::array<float, 3> u = {dx[0] / d, dx[1] / d, dx[2] / d};
      // The same form as Quadratic, written for the six stored components; the off-diagonal ones
      // count twice by symmetry.
      const float q = t[0] * u[0] * u[0] + t[1] * u[1] * u[1] + t[2] * u[2] * u[2] +
                      2.0f * (t[3] * u[0] * u[1] + t[4] * u[0] * u[2] + t[5] * u[1] * u[2]);
      const float product = q * (1.0f - w.Delta1 / d - w.Delta2 / (d * d) + d * d * pat.Qbroad * pat.Qbroad);
      // A negative width product has no Gaussian, as in the calculation from the pairs.
      if (!(product > 0.0f)) continue;
      const float fwhm = std::sqrt(product) * (d <= w.Rcut ? w.Sratio * Fwhm_Of_Sigma : Fwhm_Of_Sigma);
      const std::array<float, 2> grid = Grid_Of(std::span<const float>(pat.R.data(), static_cast<std::size_t>(n)), pat.Rmin, pat.Dr);
      // At 2.12 FWHM from its centre a Gaussian has fallen to 2^-18, about 4e-6 of its height, so
      // cutting it there leaves no visible step.
      const auto [k1, k2] = Window(d, fwhm, 2.12f, grid[0], grid[1], n);
      Add_Gaussian(pat.Gcalc, pat.R, k1, k2, d, fwhm, weight);
    }
  }
  for (int32_t k = 0; k < n; ++k) {
    const auto ks = static_cast<std::size_t>(k);
    const double rk = pat.R[ks];
    float g = rk == 0.0 || w.N_Atoms <= 0
                  ? 0.0f
                  : static_cast<float>(pat.Gcalc[ks] / static_cast<double>(w.N_Atoms) / rk - Four_Pi * w.Rho0 * rk);
    g *= pat.Scalef;
    // Damping comes after the normalisation and before the termination, as in Compute_PDF. No
    // phase fraction or size envelope enters here.
    if (pat.Qdamp > 0.0f) g *= std::exp(-0.5f * (pat.R[ks] * pat.Qdamp) * (pat.R[ks] * pat.Qdamp));
    pat.Gcalc[ks] = g;
  }
  if (pat.Qmax_On) Qmax_Termination(pat.Gcalc, pat.Qmax, pat.Dr);
  Time_Line(" => CPU-time used to update PDF: ", Cpu_Seconds() - start);
}

void Set_Pair_Type_Tensors(const Atom_Site_List_Type& atoms, const Cell_Type& cell, Pair_Table_Type& table) {
  const int32_t n = atoms.Atom_Count;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = i; j <= n; ++j) {
      const Matrix t = Pair_Tensor(atoms.Atoms[Slot(i)].Aniso, atoms.Atoms[Slot(j)].Aniso, cell);
      const int32_t type = table.Index(i, j);
      float* out = &Table_Entry(table.Pair_Work, 6 * (type - 1) + 1, "Pair_Work");
      if (static_cast<std::size_t>(6 * type) > table.Pair_Work.size())
        Stop_Outside_Table("Pair_Work", 6 * type, table.Pair_Work.size());
      // The order 11, 22, 33, 12, 13, 23 is the one in which Update_PDF_From_Histograms reads its
      // type tensors.
      out[0] = t[0][0];
      out[1] = t[1][1];
      out[2] = t[2][2];
      out[3] = t[0][1];
      out[4] = t[0][2];
      out[5] = t[1][2];
    }
}

// Lays Gaussians from ready lists, one list per pair type, of which the first count[m] entries are
// used. They are added to what Gcalc already holds, so a caller wanting a fresh sum must clear it
// first. No normalisation or damping follows here.
void Calc_All_Gaussians(Sorbanel_Model_Type& model, const std::vector<std::vector<float>>& distance,
                        const std::vector<std::vector<float>>& fwhm, std::span<const float> type_weight,
                        const std::vector<std::vector<int32_t>>& multiplicity, std::span<const int32_t> count) {
  const float start = Cpu_Seconds();
  PDF_Pattern_Type& pat = model.Module_Pattern;
  const auto n = static_cast<int32_t>(std::min(pat.R.size(), pat.Gcalc.size()));
  for (std::size_t m = 0; m < distance.size(); ++m) {
    const int32_t entries = Table_Entry(count, static_cast<int64_t>(m + 1), "entry counts");
    for (int32_t t = 1; t <= entries; ++t) {
      const float d = Table_Entry(distance[m], t, "distances");
      const float f = Table_Entry(Table_Entry(fwhm, static_cast<int64_t>(m + 1), "FWHM"), t, "FWHM");
      const float w = static_cast<float>(Table_Entry(Table_Entry(multiplicity, static_cast<int64_t>(m + 1), "multiplicities"), t,
                                                     "multiplicities")) *
                      Table_Entry(type_weight, static_cast<int64_t>(m + 1), "type weights");
      if (!(f > 0.0f)) continue;
      // The limits are searched in R itself, so the grid need not be evenly spaced, but it must be
      // sorted. The max and min keep them within the points 1 to n.
      const int32_t k1 = std::max(Locate_In_Sorted(pat.R, n, d - 5.0f * f), 1);
      const int32_t k2 = std::min(Locate_In_Sorted(pat.R, n, d + 5.0f * f), n);
      Add_Gaussian(pat.Gcalc, pat.R, k1, k2, d, f, w);
    }
  }
  if (model.Histogram_Work.Timing) {
    float factor = 1.0f;
    std::string unit;
    const float seconds = Cpu_Seconds() - start;
    Get_Time_Unit(seconds, factor, unit);
    Write_Record(Std_Output_Unit, List_Write(" => CPU-time used to calculate all gaussians: ", seconds * factor, unit));
  }
}

namespace {

/// (2/pi) sum_i Q_i dQ y_i sin(Q_i r_j) W(Q_i, r_j) at every r_j, dQ the step of the first two
/// rows; with a window W is the transform of a uniform sphere of width
/// D(r) = (1 - depth exp(-4 ln 2 (r - centre)^2 / width2)) 2 pi / Q_last, else 1.
std::vector<float> Sine_Transform(const std::vector<std::array<float, 2>>& data, std::span<const float> r,
                                  const std::optional<std::array<float, 3>>& window) {
  std::vector<float> g(r.size(), 0.0f);
  // With a single row there is no step dQ, so the transform is returned as zeros.
  if (data.size() < 2) return g;
  // This one step weights all rows, so the data must be evenly spaced in Q.
  const float dq = data[1][0] - data[0][0], q_last = data.back()[0];
  const double two_pi = 2.0 * std::numbers::pi;
  for (std::size_t j = 0; j < r.size(); ++j) {
    const float rj = r[j];
    // The window holds depth, width2 and centre, in that order. With depth 0.5 and Q_last = 20 the
    // width is 2 pi / 20 = 0.314 far from the centre and 0.157 at it.
    const float wj = window ? static_cast<float>(two_pi / q_last) *
                                  (1.0f - (*window)[0] * std::exp(-Gauss_Exp * (rj - (*window)[2]) * (rj - (*window)[2]) /
                                                                  (*window)[1]))
                            : 0.0f;
    float sum = 0.0f;
    for (const std::array<float, 2>& row : data) {
      float m = 1.0f;
      if (window) {
        const float x = row[0] * wj;
        // Near x = 0 the factor takes its limit, 1 (the closed form cancels there).
        m = std::fabs(x) < 1.0e-4f ? 1.0f : 3.0f * (std::sin(x) - x * std::cos(x)) / (x * x * x);
      }
      // The factor Q is applied here, so the second column must not contain it already. At r = 0
      // every sine is 0, and so is the result.
      sum += row[0] * dq * row[1] * std::sin(row[0] * rj) * m;
    }
    g[j] = static_cast<float>(2.0 * sum / std::numbers::pi);
  }
  return g;
}

}  // namespace

void Fourier_Transform_Data(Sorbanel_Model_Type& model, const std::vector<std::array<float, 2>>& data) {
  const float start = Cpu_Seconds();
  Write_Record(Std_Output_Unit, " => Fourier transforming the data... please be patient!");
  PDF_Pattern_Type& pat = model.Module_Pattern;
  if (data.size() < 2) return;
  // A Qmax below 0.1 counts as not given and is replaced by the last Q of the data. The transform
  // itself sums all rows whatever Qmax is. With fewer than two rows the return above leaves both
  // Qmax and Gobs unchanged.
  if (pat.Qmax_On && pat.Qmax < 0.1f) pat.Qmax = data.back()[0];
  pat.Gobs = Sine_Transform(data, pat.R, pat.Modif_On ? std::optional<std::array<float, 3>>(pat.Modif) : std::nullopt);
  Time_Line(" => CPU-time used to calculate FT: ", Cpu_Seconds() - start);
}

// The transform of Fourier_Transform_Data on the grid and window of FT_Module. The caller must
// have set nr_grid, filled r_grid and sized gr_ft; the check below stops the program if either
// array is shorter than nr_grid.
void FT_DATA_TO_GR(Sorbanel_Model_Type& model, const std::vector<std::array<float, 2>>& data) {
  const float start = Cpu_Seconds();
  Write_Record(Std_Output_Unit, " => Fourier transforming the data... please be patient!");
  FT_Module_Type& ft = model.FT_Module;
  const auto m = static_cast<std::size_t>(std::max(ft.nr_grid, 0));
  if (ft.r_grid.size() < m || ft.gr_ft.size() < m)
    Stop_Outside_Table("r grid of the transform", ft.nr_grid, std::min(ft.r_grid.size(), ft.gr_ft.size()));
  if (!data.empty() && ft.qmax_on && ft.qmax_value < 0.1f) ft.qmax_value = data.back()[0];
  const std::vector<float> g =
      Sine_Transform(data, std::span<const float>(ft.r_grid.data(), m),
                     ft.use_window ? std::optional<std::array<float, 3>>({ft.win_depth, ft.win_width2, ft.win_centre})
                                   : std::nullopt);
  // Overwrites the first nr_grid values and leaves later ones alone. Data of fewer than two rows
  // write zeros here, whereas Fourier_Transform_Data then keeps its old result.
  std::copy(g.begin(), g.end(), ft.gr_ft.begin());
  Time_Line(" => CPU-time used to calculate FT: ", Cpu_Seconds() - start);
}

}  // namespace sorbanel
