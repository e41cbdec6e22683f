// cw_pv_block.cpp
// The pseudo-Voigt profile of a block of points: the walk of the block's reflections over its
// rows, the column terms of each reflection's derivative row, the generic kernels and the
// choice of the AVX2 ones.
#include "refinement/profile/cw_pv_block.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/profile/cw_pv_block_kernels.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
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

// The eta of a reflection's pseudo-Voigt.
float Reflection_Eta(const CW_Phase_Type& ph, const Slot_Data_Type& sd) {
  return ph.V[Phase_Slot::X] * sd.Tthk + ph.V[Phase_Slot::Shape1] + ph.V[Phase_Slot::Strain_Lorentzian] * sd.H;
}

// The scales of a reflection's factor rows (Row_Scales), its asymmetry on or off.
void Reflection_Row_Scales(const CW_Phase_Type& ph, const Slot_Data_Type& sd, bool asym,
                           float (&scale)[Factor_Count]) {
  Row_Scales(Reflection_Eta(ph, sd), 1.0f / sd.H, sd.Weight, asym, scale);
}

// The generic kernel of the pairs of one reflection: Deriv_CW's shape-5 branch, row by row
// (without the chain factors, the value alone as CW_Reflection_Profile forms it).
void Generic_Pairs(const Reflection_Terms_Type& t, const Chunk_Rows_Type& rows, std::int32_t lo, std::int32_t hi,
                   float* yc, Pair_Rows_Type& out, float* value, std::int32_t& first, std::int32_t& last) {
  first = Block_Points, last = -1;
  const std::int32_t row0 = lo & ~7;  // row j at value[j - row0]
  const CW_Phase_Type& ph = *t.Ph;
  // Each factor row over its scale (Row_Scales; 0 for a scale of 0: its terms add nothing).
  float over[Factor_Count] = {};
  if (t.Factors) {
    float scale[Factor_Count];
    Row_Scales(t.Eta, t.Ih, t.Weight, t.Asym, scale);
    for (std::int32_t f = 0; f < Factor_Count; ++f) over[f] = scale[f] != 0.0f ? 1.0f / scale[f] : 0.0f;
  }
  for (std::int32_t j = lo; j <= hi; ++j) {
    if (t.Factors)
      for (auto& f : out.F) f[j] = 0.0f;
    value[j - row0] = 0.0f;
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
      value[j - row0] = omega * as.A;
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
    value[j - row0] = omega * as.A;
    const Role_Factors_Type rf = cw_internal::Pseudo_Voigt_Factors(a, omega, xr, deta, as, z, t.Mix);
    // Where the profile underflows to 0 the factors are 0 (and not what a division by it
    // gives): the factor rows hold finite numbers only.
    const bool on = omega > 0.0f;
    const auto f = [&rf, on](R k) { return on ? rf[static_cast<std::size_t>(k)] : 0.0f; };
    out.F[One][j] = c;
    out.F[Width][j] = c * f(R::UVW) * over[Width];
    out.F[Position][j] = c * f(R::Global_Pos) * over[Position];
    out.F[Half_Position][j] = c * f(R::Cell) * over[Half_Position];
    out.F[Asym_A][j] = c * f(R::Asy1) * over[Asym_A];
    out.F[Asym_B][j] = c * f(R::Asy2) * over[Asym_B];
    out.F[Eta][j] = c * f(R::Shape1) * over[Eta];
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

// The rows lo .. hi of a batch: the generic pairs kernel writes the rows Lo .. Hi of its
// reflection, and each reflection's factor rows outside them are zeroed.
void Generic_Batch_Rows(Batch_Type& batch, std::int32_t& lo, std::int32_t& hi) {
  lo = Block_Points, hi = -1;
  for (std::int32_t q = 0; q < batch.Count; ++q) lo = std::min(lo, batch.Lo[q]), hi = std::max(hi, batch.Hi[q]);
  for (std::int32_t q = 0; q < batch.Count; ++q)
    for (auto& f : batch.Rows[q]->F) {
      std::fill(f + lo, f + batch.Lo[q], 0.0f);
      std::fill(f + batch.Hi[q] + 1, f + hi + 1, 0.0f);
    }
}

void Generic_Batch_Columns(const Batch_Column_Type* by_k, const std::int32_t* order, std::int32_t n,
                           Batch_Type& batch) {
  std::int32_t lo = 0, hi = -1;
  Generic_Batch_Rows(batch, lo, hi);
  for (std::int32_t e = 0; e < n; ++e) {
    const Batch_Column_Type& c = by_k[order[e]];
    float* __restrict col = c.Column;
    for (std::int32_t j = lo; j <= hi; ++j) {
      float v = col[j];
      for (std::int32_t s = 0; s < c.N; ++s) v += c.W[s] * batch.Rows[c.Q[s]]->F[c.F[s]][j];
      col[j] = v;
    }
  }
}

void Generic_Dense_Columns(const Dense_Column_Type* cols, std::int32_t n, const float* const* row, Batch_Type& batch) {
  std::int32_t lo = 0, hi = -1;
  Generic_Batch_Rows(batch, lo, hi);
  for (std::int32_t e = 0; e < n; ++e) {
    const Dense_Column_Type& c = cols[e];
    float* __restrict col = c.Column;
    for (std::int32_t j = lo; j <= hi; ++j) {
      float v = col[j];
      for (std::int32_t s = 0; s < batch.Count; ++s) v += row[s][c.K] * batch.Rows[s]->F[c.F][j];
      col[j] = v;
    }
  }
}

constexpr Kernels_Type Generic_Kernels{&Generic_Pairs, &Generic_Columns, &Generic_Batch_Columns,
                                       &Generic_Dense_Columns};

const Kernels_Type& Widest_Kernels() {
  static const Kernels_Type k = CW_PV_Avx2_Available() ? Avx2_Kernels() : Generic_Kernels;
  return k;
}

using Term_Type = CW_PV_Terms_Type::Term_Type;
using Phase_Candidates_Type = CW_PV_Terms_Type::Phase_Type;

// The parameters of a phase whose role has a factor of the pseudo-Voigt, with the factor by
// asymmetry on and off: the columns a reflection of the phase can reach.
Phase_Candidates_Type Phase_Candidates(const CW_Phase_Type& ph, std::size_t row_size, std::int32_t npar) {
  Phase_Candidates_Type pc;
  pc.N = std::min({row_size, ph.Roles.Role.size(), static_cast<std::size_t>(std::max(npar, 0)) + 1});
  for (std::size_t k = 1; k < pc.N; ++k) {
    const std::size_t role = static_cast<std::size_t>(ph.Roles.Role[k]);
    if (Factors_Asym[role] == No_Factor) continue;
    pc.K.push_back(static_cast<std::int32_t>(k));
    pc.Asym.push_back(static_cast<std::int8_t>(Factors_Asym[role]));
    pc.Plain.push_back(static_cast<std::int8_t>(Factors_Plain[role]));
  }
  return pc;
}

// Whether a reflection has no individual set: its column terms are those of its row at its
// phase's candidates.
bool Without_Set(const Slot_Data_Type& sd) {
  const auto& set_no = sd.Set_Numbers;
  return (set_no[0] | set_no[1] | set_no[2] | set_no[3] | set_no[4]) == 0;
}

// The candidates of a reflection without an individual set that its row acts on (entry not 0,
// a factor with its asymmetry on or off): bit e of mask[e / 64] for candidate e.
void Candidate_Mask(const Phase_Candidates_Type& pc, std::span<const float> row, bool asym, std::uint64_t* mask,
                    std::int32_t words) {
  const std::int8_t* factor = asym ? pc.Asym.data() : pc.Plain.data();
  const std::int32_t* k = pc.K.data();
  const float* d = row.data();
  const std::size_t n = pc.K.size();
  // Each word's bits are formed in a register and stored once.
  for (std::int32_t w = 0; w < words; ++w) {
    std::uint64_t bits = 0;
    const std::size_t first = static_cast<std::size_t>(w) * 64;
    const std::size_t end = std::min(n, first + 64);
    for (std::size_t e = first; e < end; ++e) {
      const bool acts = (d[static_cast<std::size_t>(k[e])] != 0.0f) & (factor[e] != No_Factor);
      bits |= static_cast<std::uint64_t>(acts) << (e - first);
    }
    mask[w] = bits;
  }
}

std::int32_t Mask_Words_For(std::size_t candidates) { return static_cast<std::int32_t>((candidates + 63) / 64); }

// The weights of a reflection without an individual set, as the columns of its batch take
// them: its derivative row, each candidate's entry times the scale of its factor's row.
void Scaled_Row(const Phase_Candidates_Type& pc, std::span<const float> row, bool asym,
                const float (&scale)[Factor_Count], float* out) {
  std::copy(row.begin(), row.end(), out);
  const std::int8_t* factor = asym ? pc.Asym.data() : pc.Plain.data();
  for (std::size_t e = 0; e < pc.K.size(); ++e)
    if (factor[e] != No_Factor) out[pc.K[e]] *= scale[factor[e]];
}

// The column terms of a reflection's derivative row: every refined parameter k whose entry
// is not 0 and whose role has a factor, as Accumulate_Row pairs them; a parameter of the
// reflection's individual set takes its set role in place of the map's, each of its set
// roles adding its own factor minus the map's. Each weight takes the scale of its factor's row
// (Row_Scales). Writes at most `room` terms to `out`; returns their number (-1: more than
// `room`), and in `distinct` whether each column has one term.
std::int32_t Column_Terms(const CW_Phase_Type& ph, const Phase_Candidates_Type& pc, const Slot_Data_Type& sd,
                          std::span<const float> row, bool asym, Term_Type* out, std::size_t room, bool& distinct) {
  const auto& set_no = sd.Set_Numbers;
  distinct = true;
  float scale[Factor_Count];
  Reflection_Row_Scales(ph, sd, asym, scale);
  std::size_t n = 0;
  if (Without_Set(sd)) {
    if (room < pc.K.size()) return -1;
    // Every candidate written, the index moved on by those that have a term.
    const std::int8_t* factor = asym ? pc.Asym.data() : pc.Plain.data();
    for (std::size_t e = 0; e < pc.K.size(); ++e) {
      const std::int32_t k = pc.K[e];
      const float w = row[static_cast<std::size_t>(k)];
      out[n] = {k, factor[e] != No_Factor ? w * scale[factor[e]] : w, factor[e]};
      n += static_cast<std::size_t>((w != 0.0f) & (factor[e] != No_Factor));
    }
    return static_cast<std::int32_t>(n);
  }
  const Param_Role* role = ph.Roles.Role.data();
  const auto& factor = asym ? Factors_Asym : Factors_Plain;
  for (std::size_t k = 1; k < pc.N; ++k) {
    const float w = row[k];
    if (w == 0.0f) continue;
    const std::int32_t kk = static_cast<std::int32_t>(k);
    const std::int32_t own = factor[static_cast<std::size_t>(role[k])];
    if (std::find(set_no.begin(), set_no.end(), kk) == set_no.end()) {
      if (own == No_Factor) continue;
      if (n == room) return -1;
      out[n++] = {kk, w * scale[own], own};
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
    std::int32_t made = 0;
    for (std::int32_t g = 0; g < Factor_Count; ++g)
      if (const float c = coef[static_cast<std::size_t>(g)]; c != 0.0f) {
        if (n == room) return -1;
        out[n++] = {kk, c * scale[g], g};
        ++made;
      }
    if (made > 1) distinct = false;
  }
  return static_cast<std::int32_t>(n);
}

// The terms that the column pass adds, one reflection after the other: those of a batch, or
// of a reflection alone.
void Add_Columns_Alone(const Kernels_Type& kernels, const Term_Type* terms, std::int32_t n, Jacobian_Block_Type& block,
                       const Pair_Rows_Type& out, std::int32_t lo, std::int32_t hi,
                       std::vector<Column_Term_Type>& scratch) {
  scratch.resize(static_cast<std::size_t>(n));
  for (std::int32_t e = 0; e < n; ++e)
    scratch[static_cast<std::size_t>(e)] = {block.J.data() + static_cast<std::size_t>(terms[e].K - 1) * Block_Points,
                                            terms[e].W, terms[e].F, terms[e].K};
  kernels.Columns(scratch.data(), n, out, lo, hi);
}

/// The reflections of a block whose column terms wait to be added together. The walk keeps
/// what changes per reflection (the batch's count and kind) in its own variables and hands
/// it to Flush (Plain_Batch_Type), so that the records here are written only where a
/// kernel or a later batch reads them.
struct Pending_Type {
  Batch_Type Batch;  ///< Rows[q] is the record of slot q throughout the block
  const Term_Type* Terms[Batch_Size] = {};
  std::int32_t Count[Batch_Size] = {};
  std::vector<Batch_Column_Type> By_K;  ///< per parameter 1..N: its column of the batch (N 0: none)
  std::vector<std::int32_t> Order;      ///< the parameters of the batch's columns, as first met
  /// The derivative rows of the reflections of a plain batch (Plain_Batch_Type): its terms are
  /// Row[q] at those candidates whose entry is not 0 and whose role has a factor, and each
  /// column of the batch takes every reflection's entry (0 adds nothing: the factor rows hold
  /// finite numbers).
  const float* Row[Dense_Batch_Size] = {};
  std::vector<Dense_Column_Type> Columns;  ///< the columns of a plain batch
  /// The union of the masks (Candidate_Mask) of the reflections of a plain batch, formed as
  /// they join it: the candidates some reflection acts on (room for the ring's mask words).
  std::vector<std::uint64_t> Union;
  /// What Columns holds, from the union of masks of the last plain batch: its first
  /// Column_Count entries are the columns of Union_Of (of Union_Candidates with Union_Asym).
  /// The reflections of a phase mostly act on the same candidates, so that the next batch
  /// takes them as they are. Empty (Union_Candidates null) until a batch forms them.
  std::vector<std::uint64_t> Union_Of;
  const Phase_Candidates_Type* Union_Candidates = nullptr;
  bool Union_Asym = false;
  std::int32_t Column_Count = 0;
};

/// What a batch of Pending_Type is: of Count reflections; Plain where every one is without
/// an individual set, of the phase whose candidates are Candidates, the asymmetry on or off
/// alike (Asym); Masked where the reflection pass formed every one's mask (then Union holds
/// their union), otherwise the rows are looked at.
struct Plain_Batch_Type {
  std::int32_t Count = 0;
  bool Plain = false, Asym = false, Masked = true;
  const Phase_Candidates_Type* Candidates = nullptr;
};

void Flush(const Kernels_Type& kernels, Jacobian_Block_Type& block, Pending_Type& pending,
           const Plain_Batch_Type batch) {
  Batch_Type& b = pending.Batch;
  if (batch.Count == 0) return;
  b.Count = batch.Count;
  if (batch.Plain) {
    // The candidates that some reflection of the batch acts on, each with every reflection.
    const Phase_Candidates_Type& pc = *batch.Candidates;
    const std::int8_t* factor = batch.Asym ? pc.Asym.data() : pc.Plain.data();
    std::vector<Dense_Column_Type>& cols = pending.Columns;
    if (cols.size() < pc.K.size()) cols.resize(pc.K.size());
    std::int32_t n = 0;
    if (batch.Masked) {
      // The union of the reflections' masks, its candidates in increasing order.
      const std::size_t words = static_cast<std::size_t>(Mask_Words_For(pc.K.size()));
      const std::uint64_t* u = pending.Union.data();
      bool same = pending.Union_Candidates == &pc && pending.Union_Asym == batch.Asym;
      for (std::size_t w = 0; same && w < words; ++w) same = pending.Union_Of[w] == u[w];
      if (same) {
        // The columns of the last batch: already marked in the block.
        n = pending.Column_Count;
      } else {
        for (std::size_t w = 0; w < words; ++w)
          for (std::uint64_t bits = u[w]; bits != 0; bits &= bits - 1) {
            const std::size_t e = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
            const std::int32_t k = pc.K[e];
            cols[static_cast<std::size_t>(n++)] = {block.Column(k), k, factor[e]};
          }
        pending.Union_Of.assign(u, u + words), pending.Union_Candidates = &pc, pending.Union_Asym = batch.Asym;
        pending.Column_Count = n;
      }
    } else {
      pending.Union_Candidates = nullptr;  // Columns no longer holds a union's columns
      for (std::size_t e = 0; e < pc.K.size(); ++e) {
        if (factor[e] == No_Factor) continue;
        const std::int32_t k = pc.K[e];
        std::int32_t q = 0;
        while (q < b.Count && pending.Row[q][k] == 0.0f) ++q;
        if (q == b.Count) continue;
        cols[static_cast<std::size_t>(n++)] = {block.Column(k), k, factor[e]};
      }
    }
    kernels.Dense_Columns(cols.data(), n, pending.Row, b);
    b.Count = 0;
    return;
  }
  std::vector<std::int32_t>& order = pending.Order;
  order.clear();
  for (std::int32_t q = 0; q < b.Count; ++q)
    for (std::int32_t e = 0; e < pending.Count[q]; ++e) {
      const Term_Type& t = pending.Terms[q][e];
      Batch_Column_Type& c = pending.By_K[static_cast<std::size_t>(t.K)];
      if (c.N == 0) {
        c.Column = block.Column(t.K);
        order.push_back(t.K);
      }
      c.W[c.N] = t.W, c.Q[c.N] = q, c.F[c.N] = t.F;
      ++c.N;
    }
  kernels.Batch_Columns(pending.By_K.data(), order.data(), static_cast<std::int32_t>(order.size()), b);
  for (const std::int32_t k : order) pending.By_K[static_cast<std::size_t>(k)].N = 0;
  b.Count = 0;
}

// The factor rows of the reflections of a block's batches and of one outside them: too large
// for a stack, and kept by each thread from one block to the next (the pairs kernel writes a
// record before anything reads it).
Pair_Rows_Type* Batch_Records() {
  thread_local const std::unique_ptr<Pair_Rows_Type[]> records =
      std::make_unique_for_overwrite<Pair_Rows_Type[]>(Dense_Batch_Size + 1);
  return records.get();
}

void Chunk(const Kernels_Type& kernels, const CW_Pattern_Type& p, const Slot_Ring_Type& ring,
           std::span<const Point_Job_Type> jobs, std::span<float> yc, Jacobian_Block_Type* block,
           Pair_Values_Type* pairs, const CW_PV_Terms_Type* formed) {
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
  alignas(32) float own_values[Block_Points];  // the pair values where no record takes them
  // The pairs of the reflections of a batch, and of one outside it.
  Pair_Rows_Type* const outs = Batch_Records();
  Pending_Type pending;
  std::vector<Column_Term_Type> scratch;
  // The candidates of each phase and the terms of each reflection of the batch, where the
  // reflection pass has not formed them.
  std::vector<Phase_Candidates_Type> candidates(derivs && formed == nullptr ? p.Phases.size() : 0);
  std::vector<bool> made(candidates.size(), false);
  std::vector<Term_Type> own_terms[Dense_Batch_Size + 1];
  std::vector<float> own_weights[Dense_Batch_Size];  // of a plain batch's reflections, where not formed
  const auto own_candidates = [&](std::int32_t nph, const CW_Phase_Type& ph) -> const Phase_Candidates_Type& {
    if (candidates.empty()) candidates.resize(p.Phases.size()), made.assign(p.Phases.size(), false);
    Phase_Candidates_Type& pc = candidates[static_cast<std::size_t>(nph)];
    if (!made[static_cast<std::size_t>(nph)])
      pc = Phase_Candidates(ph, static_cast<std::size_t>(ring.Width), block->N), made[static_cast<std::size_t>(nph)] = true;
    return pc;
  };
  // What the reflection pass formed, read once for the block.
  const Phase_Candidates_Type* formed_phases = formed != nullptr ? formed->Phases.data() : nullptr;
  const std::size_t formed_phase_count = formed != nullptr ? formed->Phases.size() : 0;
  const std::int32_t* formed_r = formed != nullptr ? formed->R.data() : nullptr;
  const std::uint8_t* formed_masked = formed != nullptr && !formed->Masked.empty() ? formed->Masked.data() : nullptr;
  const std::uint64_t* formed_mask = formed != nullptr ? formed->Mask.data() : nullptr;
  const float* formed_weights = formed != nullptr ? formed->Weights.data() : nullptr;
  const std::size_t mask_words = formed != nullptr ? static_cast<std::size_t>(formed->Mask_Words) : 0;
  Plain_Batch_Type batch;  // the batch that pending holds
  if (derivs) {
    pending.By_K.assign(static_cast<std::size_t>(block->N) + 1, {}), pending.Order.reserve(static_cast<std::size_t>(block->N));
    pending.Union.assign(std::max<std::size_t>(mask_words, 1), 0);
    for (std::int32_t q = 0; q < Dense_Batch_Size; ++q) pending.Batch.Rows[q] = &outs[q];
  }
  std::uint64_t* const mask_union = pending.Union.data();
  const auto flush = [&kernels, &block, &pending](Plain_Batch_Type& of) {
    Flush(kernels, *block, pending, of);
    of.Count = 0;
  };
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
    t.Eta = Reflection_Eta(ph, sd);
    t.Weight = sd.Weight, t.Intensity = sd.Intensity, t.Mix = ph.V[Phase_Slot::Strain_Lorentzian];
    t.Tn = sd.Tann, t.Tn2 = sd.Tann2, t.Itn = 1.0f / sd.Tann, t.Itn2 = 1.0f / sd.Tann2;
    t.A1 = ph.V[Phase_Slot::Asy1], t.A2 = ph.V[Phase_Slot::Asy2], t.A3 = ph.V[Phase_Slot::Asy3],
    t.A4 = ph.V[Phase_Slot::Asy4];
    t.Ph = &ph;
    t.R = r;
    t.Asym = sd.Tthk <= p.S.AsyLim;
    t.Factors = derivs;
    std::int32_t first = 0, last = -1;
    const std::int32_t q = batch.Count;
    Pair_Rows_Type& out = outs[q];
    // The pair values go straight to the record, at the groups of eight rows the kernel writes.
    const std::int32_t row0 = lo & ~7;
    float* value = pairs != nullptr ? pairs->Room((hi | 7) + 1 - row0) : own_values;
    kernels.Pairs(t, rows, lo, hi, sums, out, value, first, last);
    if (first > last) continue;
    if (pairs != nullptr) pairs->Place(r, first, value + (first - row0), last - first + 1);
    if (!derivs) continue;
    Batch_Type& b = pending.Batch;
    // The reflection pass found which candidates the row acts on: it has no individual set.
    const bool masked = formed_masked != nullptr && formed_r[slot] == r && formed_masked[slot] != 0 &&
                        static_cast<std::size_t>(sd.Phase) < formed_phase_count;
    if (masked || Without_Set(sd)) {
      // Without an individual set the reflection's terms are its derivative row at the
      // phase's candidates: the batch takes the row as it is.
      const Phase_Candidates_Type* cands = static_cast<std::size_t>(sd.Phase) < formed_phase_count
                                               ? formed_phases + sd.Phase
                                               : &own_candidates(sd.Phase, ph);
      if (batch.Count > 0 && !(batch.Plain && batch.Candidates == cands && batch.Asym == t.Asym)) flush(batch);
      const std::int32_t at = batch.Count;
      if (at != q) outs[at] = out;  // the batch was emptied: the pairs move to its next place
      b.Lo[at] = lo, b.Hi[at] = hi;
      if (masked) {
        pending.Row[at] = formed_weights + static_cast<std::size_t>(slot) * static_cast<std::size_t>(ring.Width);
        const std::uint64_t* mask = formed_mask + static_cast<std::size_t>(slot) * mask_words;
        if (at == 0) {
          std::copy(mask, mask + mask_words, mask_union);
        } else {
          for (std::size_t w = 0; w < mask_words; ++w) mask_union[w] |= mask[w];
        }
      } else {
        std::vector<float>& w = own_weights[at];
        w.resize(static_cast<std::size_t>(ring.Width));
        float scale[Factor_Count];
        Reflection_Row_Scales(ph, sd, t.Asym, scale);
        Scaled_Row(*cands, ring.Row(slot), t.Asym, scale, w.data());
        pending.Row[at] = w.data();
      }
      batch.Masked = (at == 0 || batch.Masked) && masked;
      batch.Plain = true, batch.Candidates = cands, batch.Asym = t.Asym;
      if (++batch.Count == Dense_Batch_Size) flush(batch);
      continue;
    }
    // The reflection's column terms: as the reflection pass formed them, or formed here.
    const Term_Type* terms = nullptr;
    std::int32_t nt = 0;
    bool distinct = true;
    if (formed != nullptr && formed->R[static_cast<std::size_t>(slot)] == r && formed->Count[static_cast<std::size_t>(slot)] >= 0) {
      terms = formed->Terms.get() + static_cast<std::size_t>(slot) * static_cast<std::size_t>(formed->Room);
      nt = formed->Count[static_cast<std::size_t>(slot)];
      distinct = formed->Distinct[static_cast<std::size_t>(slot)] != 0;
    } else {
      const Phase_Candidates_Type& pc = own_candidates(sd.Phase, ph);
      std::vector<Term_Type>& own = own_terms[q];
      own.resize(pc.N + static_cast<std::size_t>(5 * Factor_Count));
      nt = Column_Terms(ph, pc, sd, ring.Row(slot), t.Asym, own.data(), own.size(), distinct);
      terms = own.data();
    }
    if (nt <= 0) continue;
    if (batch.Plain || !distinct) flush(batch);
    if (!distinct) {
      // Several terms on one column: on its own.
      for (std::int32_t e = 0; e < nt; ++e) (void)block->Column(terms[e].K);
      Add_Columns_Alone(kernels, terms, nt, *block, out, lo, hi, scratch);
      continue;
    }
    const std::int32_t at = batch.Count;
    if (at != q) {
      // The batch was emptied: the pairs, and the terms formed here, move to its next place.
      outs[at] = out;
      if (terms == own_terms[q].data()) {
        std::swap(own_terms[at], own_terms[q]);
        terms = own_terms[at].data();
      }
    }
    batch.Plain = false;
    b.Lo[at] = lo, b.Hi[at] = hi;
    pending.Terms[at] = terms, pending.Count[at] = nt;
    if (++batch.Count == Batch_Size) flush(batch);
  }
  if (derivs) flush(batch);
  for (std::int32_t j = 0; j < m; ++j) yc[static_cast<std::size_t>(j)] += sums[j];
}

}  // namespace

bool CW_PV_Chunk_Applies(const CW_Pattern_Type& p) {
  if (CW_Point_Routine(p.Calc_Mode) != &Deriv_CW) return false;
  for (std::size_t ph = 1; ph < p.Phases.size(); ++ph) {
    const Phase_Settings_Type& st = p.Phases[ph].Settings;
    if (st.Contributes && st.Npr != Peak_Shape::Pseudo_Voigt) return false;
  }
  return true;
}

bool CW_PV_Avx2_Available() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  if (Avx2_Kernels(false).Pairs == nullptr) return false;
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

bool CW_PV_Avx512_Tiles_Available() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  if (!CW_PV_Avx2_Available() || Avx512_Tile_Pass() == nullptr) return false;
  // The first processors with AVX-512 (before VBMI2) lower the clock of the whole core while
  // they run 512-bit multiply-adds, which would slow the rest of the cycle too; the later
  // ones hardly do.
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vbmi2");
#else
  return false;
#endif
}

void CW_PV_Chunk(const CW_Pattern_Type& p, const Slot_Ring_Type& ring, std::span<const Point_Job_Type> jobs,
                 std::span<float> yc, Jacobian_Block_Type* block, Pair_Values_Type* pairs,
                 const CW_PV_Terms_Type* terms) {
  Chunk(Widest_Kernels(), p, ring, jobs, yc, block, pairs, terms);
}

void CW_PV_Chunk_By(CW_PV_Path path, const CW_Pattern_Type& p, const Slot_Ring_Type& ring,
                    std::span<const Point_Job_Type> jobs, std::span<float> yc, Jacobian_Block_Type* block,
                    Pair_Values_Type* pairs, const CW_PV_Terms_Type* terms) {
  const bool wide = path == CW_PV_Path::Avx2 && CW_PV_Avx2_Available();
  Chunk(wide ? Avx2_Kernels() : Generic_Kernels, p, ring, jobs, yc, block, pairs, terms);
}

void Size_CW_PV_Terms(const CW_Pattern_Type& p, const Slot_Ring_Type& ring, CW_PV_Terms_Type& terms) {
  const std::size_t slots = static_cast<std::size_t>(std::max(ring.Slots, 0));
  // Room for a term of every parameter and the extra ones of an individual set.
  terms.Room = std::max(ring.Width, 1) + 5 * Factor_Count;
  terms.R.assign(slots, 0);
  terms.Count.assign(slots, -1);
  terms.Distinct.assign(slots, 0);
  // The terms of a slot are written before they are read: storage kept from an earlier pass
  // is taken as it is where it is large enough.
  const std::size_t room = slots * static_cast<std::size_t>(terms.Room);
  if (terms.Terms == nullptr || terms.Terms_Size < room) {
    terms.Terms = std::make_unique_for_overwrite<Term_Type[]>(room);
    terms.Terms_Size = room;
  }
  terms.Phases.assign(p.Phases.size(), {});
  std::size_t widest = 0;
  for (std::size_t ph = 1; ph < p.Phases.size(); ++ph) {
    terms.Phases[ph] = Phase_Candidates(p.Phases[ph], static_cast<std::size_t>(ring.Width), p.NPar);
    widest = std::max(widest, terms.Phases[ph].K.size());
  }
  terms.Mask_Words = std::max(Mask_Words_For(widest), 1);
  terms.Mask.assign(slots * static_cast<std::size_t>(terms.Mask_Words), 0);
  terms.Masked.assign(slots, 0);
  terms.Weights.resize(slots * static_cast<std::size_t>(std::max(ring.Width, 0)));
}

void CW_PV_Reflection_Terms(const CW_Pattern_Type& p, const Slot_Ring_Type& ring, std::int32_t r,
                            CW_PV_Terms_Type& terms) {
  const std::int32_t slot = ring.Slot(r);
  const std::size_t s = static_cast<std::size_t>(slot);
  if (s >= terms.R.size()) return;
  terms.R[s] = r;
  terms.Count[s] = -1;
  terms.Masked[s] = 0;
  const Slot_Data_Type& sd = ring.Data[s];
  if (sd.Phase < 1 || static_cast<std::size_t>(sd.Phase) >= terms.Phases.size()) return;
  // A reflection without an individual set needs none: the blocks take its row whole, at
  // the candidates it acts on.
  if (Without_Set(sd)) {
    const Phase_Candidates_Type& pc = terms.Phases[static_cast<std::size_t>(sd.Phase)];
    if (Mask_Words_For(pc.K.size()) > terms.Mask_Words) return;
    const bool asym = sd.Tthk <= p.S.AsyLim;
    Candidate_Mask(pc, ring.Row(slot), asym, terms.Mask.data() + s * static_cast<std::size_t>(terms.Mask_Words),
                   terms.Mask_Words);
    float scale[Factor_Count];
    Reflection_Row_Scales(p.Phases[static_cast<std::size_t>(sd.Phase)], sd, asym, scale);
    Scaled_Row(pc, ring.Row(slot), asym, scale, terms.Weights.data() + s * static_cast<std::size_t>(ring.Width));
    terms.Masked[s] = 1;
    return;
  }
  bool distinct = true;
  terms.Count[s] = Column_Terms(p.Phases[static_cast<std::size_t>(sd.Phase)], terms.Phases[static_cast<std::size_t>(sd.Phase)],
                                sd, ring.Row(slot), sd.Tthk <= p.S.AsyLim,
                                terms.Terms.get() + s * static_cast<std::size_t>(terms.Room),
                                static_cast<std::size_t>(terms.Room), distinct);
  terms.Distinct[s] = distinct ? 1 : 0;
}

}  // namespace ks
