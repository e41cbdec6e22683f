// cw_pv_block.cpp
// The pseudo-Voigt profile of a block of points: the walk of the block's reflections over its
// rows, the column terms of each reflection's derivative row, the generic kernels and the
// choice of the AVX2 ones.
#include "refinement/profile/cw_pv_block.hpp"
#include "refinement/profile/cw_pv_block_kernels.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "refinement/dims/model_kinds.hpp"
#include "refinement/profile/cw_fast_profile.hpp"
#include "refinement/profile/cw_profile_internal.hpp"
#include "refinement/profile/profile_listing.hpp"

namespace ks {

using namespace cw_pv_detail;

namespace {

using R = Param_Role;

constexpr std::int32_t No_Factor = -1;

// The factor of each role for the pseudo-Voigt (what Pseudo_Voigt_Factors sets), with and
// without the asymmetry; the roles it leaves at 0 have none.
constexpr std::array<std::int32_t, Param_Role_Count> Role_Factors(bool asym) {
  std::array<std::int32_t, Param_Role_Count> f{};
  f.fill(No_Factor);
  const auto set = [&f](R k, std::int32_t v) { f[static_cast<std::size_t>(k)] = v; };
  set(R::Other, One);
  for (R k : {R::UVW, R::UVW2, R::Strain, R::GauSiz, R::Set1}) set(k, Width);
  for (R k : {R::Global_Pos, R::Phase_Pos, R::Shift, R::Shift_Model, R::Set3}) set(k, Position);
  set(R::Cell, Half_Position);
  set(R::Kvec, Half_Position);
  if (asym) {
    set(R::Asy1, Asym_A), set(R::Asy3, Asym_A);
    set(R::Asy2, Asym_B), set(R::Asy4, Asym_B);
  }
  for (R k : {R::Shape1, R::X, R::Z}) set(k, Eta);
  return f;
}
constexpr std::array<std::int32_t, Param_Role_Count> Factors_Asym = Role_Factors(true);
constexpr std::array<std::int32_t, Param_Role_Count> Factors_Plain = Role_Factors(false);
constexpr std::array<R, 5> Set_Roles = {R::Set1, R::Set2, R::Set3, R::Set4, R::Set5};

// The generic kernel of the pairs of one reflection: Deriv_CW's shape-5 branch, row by row
// (without the chain factors, the value alone as CW_Reflection_Profile forms it).
void Generic_Pairs(const Reflection_Terms_Type& t, const Chunk_Rows_Type& rows, std::int32_t lo, std::int32_t hi,
                   float* yc, Pair_Rows_Type& out, std::int32_t& first, std::int32_t& last) {
  first = Block_Points, last = -1;
  const CW_Phase_Type& ph = *t.Ph;
  for (std::int32_t j = lo; j <= hi; ++j) {
    if (t.Factors)
      for (auto& f : out.F) f[j] = 0.0f;
    out.Value[j] = 0.0f;
    const std::int32_t fr = rows.First[j];
    if (fr <= 0 || fr > t.R || rows.Last[j] < t.R) continue;
    const float delta = rows.X[j] - t.Pos;
    if (!(delta * delta <= t.Reach2)) continue;
    const float z = delta / t.H;
    const float xr = z * z;
    if (xr > t.Wdt2) continue;
    cw_internal::Asym_Type as;
    if (t.Asym) as = cw_internal::Asymmetry(ph, z, t.Tn, t.Tn2);
    first = std::min(first, j), last = j;
    if (!t.Factors) {
      const float omega = Pseudo_Voigt_Value(t.Eta, xr) * t.Ih;
      yc[j] += t.Intensity * (omega * t.Weight * as.A);
      out.Value[j] = omega * as.A;
      continue;
    }
    Profile_Args_Type a;
    a.Delta = delta;
    a.AsymOn = t.Asym;
    a.Fwhm = t.H;
    float deta = 0.0f;
    const float omega = Pseudo_Voigt_Shape(t.Eta, xr, a.DLogDx, deta) * t.Ih;
    const float c = omega * t.Weight * as.A;
    yc[j] += t.Intensity * c;
    out.Value[j] = omega * as.A;
    const Role_Factors_Type rf = cw_internal::Pseudo_Voigt_Factors(a, omega, xr, deta, as, z, t.Mix);
    const auto f = [&rf](R k) { return rf[static_cast<std::size_t>(k)]; };
    out.F[One][j] = c;
    out.F[Width][j] = c * f(R::UVW);
    out.F[Position][j] = c * f(R::Global_Pos);
    out.F[Half_Position][j] = c * f(R::Cell);
    out.F[Asym_A][j] = c * f(R::Asy1);
    out.F[Asym_B][j] = c * f(R::Asy2);
    out.F[Eta][j] = c * f(R::Shape1);
  }
}

void Generic_Columns(const Column_Term_Type* terms, std::int32_t n, const Pair_Rows_Type& f, std::int32_t lo,
                     std::int32_t hi) {
  for (std::int32_t e = 0; e < n; ++e) {
    float* __restrict col = terms[e].Column;
    const float* __restrict v = f.F[terms[e].F];
    const float w = terms[e].W;
#pragma omp simd
    for (std::int32_t j = lo; j <= hi; ++j) col[j] += w * v[j];
  }
}

constexpr Kernels_Type Generic_Kernels{&Generic_Pairs, &Generic_Columns};

const Kernels_Type& Widest_Kernels() {
  static const Kernels_Type k = CW_PV_Avx2_Available() ? Avx2_Kernels() : Generic_Kernels;
  return k;
}

// The parameters of a phase whose role has a factor of the pseudo-Voigt, with the factor
// by asymmetry on and off: the columns a reflection of the phase can reach, taken once per
// block of points.
struct Phase_Columns_Type {
  bool Built = false;
  std::size_t N = 0;  ///< parameters 1 .. N-1 read
  std::vector<std::int32_t> K;
  std::vector<std::int8_t> Asym, Plain;
  std::vector<float*> Column;  ///< column K of the block
};

void Build_Phase_Columns(const CW_Phase_Type& ph, std::size_t row_size, Jacobian_Block_Type& block,
                         Phase_Columns_Type& pc) {
  pc.Built = true;
  pc.N = std::min({row_size, ph.Roles.Role.size(), static_cast<std::size_t>(block.N) + 1});
  for (std::size_t k = 1; k < pc.N; ++k) {
    const std::size_t role = static_cast<std::size_t>(ph.Roles.Role[k]);
    if (Factors_Asym[role] == No_Factor) continue;
    pc.K.push_back(static_cast<std::int32_t>(k));
    pc.Asym.push_back(static_cast<std::int8_t>(Factors_Asym[role]));
    pc.Plain.push_back(static_cast<std::int8_t>(Factors_Plain[role]));
    pc.Column.push_back(block.J.data() + (k - 1) * static_cast<std::size_t>(Block_Points));
  }
}

// The column terms of a reflection's derivative row: every refined parameter k whose entry
// is not 0 and whose role has a factor, as Accumulate_Row pairs them; a parameter of the
// reflection's individual set takes its set role in place of the map's, each of its set
// roles adding its own factor minus the map's. Returns the number of terms, at the front of
// `terms`.
std::size_t Column_Terms(const CW_Phase_Type& ph, const Phase_Columns_Type& pc, const Slot_Data_Type& sd,
                         std::span<const float> row, bool asym, Jacobian_Block_Type& block,
                         std::vector<Column_Term_Type>& terms) {
  const auto& set_no = sd.Set_Numbers;
  if ((set_no[0] | set_no[1] | set_no[2] | set_no[3] | set_no[4]) == 0) {
    // Every candidate written, the index moved on by those that have a term.
    const std::int8_t* factor = asym ? pc.Asym.data() : pc.Plain.data();
    if (terms.size() < pc.K.size()) terms.resize(pc.K.size());
    Column_Term_Type* out = terms.data();
    std::size_t n = 0;
    for (std::size_t e = 0; e < pc.K.size(); ++e) {
      const std::int32_t k = pc.K[e];
      const float w = row[static_cast<std::size_t>(k)];
      out[n] = {pc.Column[e], w, factor[e], k};
      n += static_cast<std::size_t>((w != 0.0f) & (factor[e] != No_Factor));
    }
    for (std::size_t e = 0; e < n; ++e)
      if (block.Marked[static_cast<std::size_t>(out[e].K)] == 0) block.Column(out[e].K);
    return n;
  }
  terms.clear();
  const Param_Role* role = ph.Roles.Role.data();
  const auto& factor = asym ? Factors_Asym : Factors_Plain;
  for (std::size_t k = 1; k < pc.N; ++k) {
    const float w = row[k];
    if (w == 0.0f) continue;
    const std::int32_t kk = static_cast<std::int32_t>(k);
    const std::int32_t own = factor[static_cast<std::size_t>(role[k])];
    if (std::find(set_no.begin(), set_no.end(), kk) == set_no.end()) {
      if (own != No_Factor) terms.push_back({block.Column(kk), w, own, kk});
      continue;
    }
    std::array<float, Factor_Count> coef{};
    float own_w = w;
    for (std::size_t s = 0; s < set_no.size(); ++s) {
      if (set_no[s] != kk) continue;
      const std::int32_t g = factor[static_cast<std::size_t>(Set_Roles[s])];
      if (g != No_Factor) coef[static_cast<std::size_t>(g)] += w;
      own_w -= w;
    }
    if (own != No_Factor) coef[static_cast<std::size_t>(own)] += own_w;
    for (std::int32_t g = 0; g < Factor_Count; ++g)
      if (const float c = coef[static_cast<std::size_t>(g)]; c != 0.0f) terms.push_back({block.Column(kk), c, g, kk});
  }
  return terms.size();
}

void Chunk(const Kernels_Type& kernels, const CW_Pattern_Type& p, const Slot_Ring_Type& ring,
           std::span<const Point_Job_Type> jobs, std::span<float> yc, Jacobian_Block_Type* block,
           Pair_Values_Type* pairs) {
  if (jobs.size() > static_cast<std::size_t>(Block_Points) || yc.size() < jobs.size())
    Profile_Stop(" => A block of points does not fit its Jacobian block");
  const std::int32_t m = static_cast<std::int32_t>(jobs.size());
  Chunk_Rows_Type rows;
  std::int32_t rmin = 0, rmax = -1, active_lo = -1, active_hi = -1;
  bool monotone = true;
  for (std::int32_t j = 0; j < Block_Points; ++j) {
    const bool in = j < m && jobs[static_cast<std::size_t>(j)].First > 0 &&
                    jobs[static_cast<std::size_t>(j)].Last >= jobs[static_cast<std::size_t>(j)].First;
    rows.X[j] = j < m ? jobs[static_cast<std::size_t>(j)].X : 0.0f;
    rows.First[j] = in ? jobs[static_cast<std::size_t>(j)].First : 0;
    rows.Last[j] = in ? jobs[static_cast<std::size_t>(j)].Last : -1;
    if (!in) continue;
    if (active_hi >= 0 && (rows.First[j] < rows.First[active_hi] || rows.Last[j] < rows.Last[active_hi])) monotone = false;
    if (active_lo < 0) active_lo = j, rmin = rows.First[j];
    active_hi = j;
    rmin = std::min(rmin, rows.First[j]);
    rmax = std::max(rmax, rows.Last[j]);
  }
  if (active_lo < 0) return;
  const bool derivs = block != nullptr && block->N > 0;
  alignas(32) float sums[Block_Points] = {};
  Pair_Rows_Type out;
  std::vector<Column_Term_Type> terms;
  std::vector<Phase_Columns_Type> columns(derivs ? p.Phases.size() : 0);
  const float wdt2 = p.S.Wdt * p.S.Wdt;
  // With ranges that do not go back, the rows that hold a reflection follow each other and
  // are found by two cursors; otherwise every active row is tried.
  std::int32_t lo_cursor = active_lo, hi_cursor = active_lo, hi_row = -1;
  for (std::int32_t r = rmin; r <= rmax; ++r) {
    std::int32_t lo = active_lo, hi = active_hi;
    if (monotone) {
      while (lo_cursor <= active_hi && (rows.First[lo_cursor] <= 0 || rows.Last[lo_cursor] < r)) ++lo_cursor;
      while (hi_cursor <= active_hi && (rows.First[hi_cursor] <= 0 || rows.First[hi_cursor] <= r)) {
        if (rows.First[hi_cursor] > 0) hi_row = hi_cursor;
        ++hi_cursor;
      }
      lo = lo_cursor, hi = hi_row;
      if (lo > active_hi || rows.First[lo] > r || hi < lo) continue;
    }
    const std::int32_t slot = ring.Slot(r);
    const Slot_Data_Type& sd = ring.Data[static_cast<std::size_t>(slot)];
    if (sd.Phase < 1 || sd.Phase >= static_cast<std::int32_t>(p.Phases.size())) continue;
    const CW_Phase_Type& ph = p.Phases[static_cast<std::size_t>(sd.Phase)];
    Reflection_Terms_Type t;
    t.Pos = sd.Pos, t.Reach2 = sd.Reach2, t.H = sd.H, t.Ih = 1.0f / sd.H, t.Wdt2 = wdt2;
    t.Eta = ph.V[Phase_Slot::X] * sd.Tthk + ph.V[Phase_Slot::Shape1] + ph.V[Phase_Slot::Strain_Lorentzian] * sd.H;
    t.Weight = sd.Weight, t.Intensity = sd.Intensity, t.Mix = ph.V[Phase_Slot::Strain_Lorentzian];
    t.Tn = sd.Tann, t.Tn2 = sd.Tann2, t.Itn = 1.0f / sd.Tann, t.Itn2 = 1.0f / sd.Tann2;
    t.A1 = ph.V[Phase_Slot::Asy1], t.A2 = ph.V[Phase_Slot::Asy2], t.A3 = ph.V[Phase_Slot::Asy3],
    t.A4 = ph.V[Phase_Slot::Asy4];
    t.Ph = &ph;
    t.R = r;
    t.Asym = sd.Tthk <= p.S.AsyLim;
    t.Factors = derivs;
    std::int32_t first = 0, last = -1;
    kernels.Pairs(t, rows, lo, hi, sums, out, first, last);
    if (first > last) continue;
    if (pairs != nullptr) {
      float* v = pairs->Add(r, first, last - first + 1);
      std::copy(out.Value + first, out.Value + last + 1, v);
    }
    if (!derivs) continue;
    Phase_Columns_Type& pc = columns[static_cast<std::size_t>(sd.Phase)];
    if (!pc.Built) Build_Phase_Columns(ph, static_cast<std::size_t>(ring.Width), *block, pc);
    const std::size_t nt = Column_Terms(ph, pc, sd, ring.Row(slot), t.Asym, *block, terms);
    if (nt > 0) kernels.Columns(terms.data(), static_cast<std::int32_t>(nt), out, lo, hi);
  }
  for (std::int32_t j = 0; j < m; ++j) yc[static_cast<std::size_t>(j)] += sums[j];
}

}  // namespace

bool CW_PV_Chunk_Applies(const CW_Pattern_Type& p) {
  if (CW_Point_Routine(p.Calc_Mode) != &Deriv_CW) return false;
  for (std::size_t ph = 1; ph < p.Phases.size(); ++ph) {
    const Phase_Settings_Type& st = p.Phases[ph].Settings;
    if (st.Contributes && Shape_Of(st.Npr) != Peak_Shape::Pseudo_Voigt) return false;
  }
  return true;
}

bool CW_PV_Avx2_Available() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  if (Avx2_Kernels().Pairs == nullptr) return false;
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

void CW_PV_Chunk(const CW_Pattern_Type& p, const Slot_Ring_Type& ring, std::span<const Point_Job_Type> jobs,
                 std::span<float> yc, Jacobian_Block_Type* block, Pair_Values_Type* pairs) {
  Chunk(Widest_Kernels(), p, ring, jobs, yc, block, pairs);
}

void CW_PV_Chunk_By(CW_PV_Path path, const CW_Pattern_Type& p, const Slot_Ring_Type& ring,
                    std::span<const Point_Job_Type> jobs, std::span<float> yc, Jacobian_Block_Type* block,
                    Pair_Values_Type* pairs) {
  const bool wide = path == CW_PV_Path::Avx2 && CW_PV_Avx2_Available();
  Chunk(wide ? Avx2_Kernels() : Generic_Kernels, p, ring, jobs, yc, block, pairs);
}

}  // namespace ks
