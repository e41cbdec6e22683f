// search.cpp
// Scoring of trial propagation vectors by their satellites and the search itself: the
// metric and the parent reflections, the satellite d* of a trial k, the matching with the
// observed windows and the R-factor, the special vectors, the grid and the ranked list.
#include <algorithm>
#include <cmath>
#include <ostream>

#include "library/text/fortran_format.hpp"
#include "programs/dunvarel/dunvarel.hpp"

namespace dunvarel {

// Search_Kvector drives the work: Prepare_Parents first fills the metric, the parent list and the
// table sizes in the shared run object, and the later steps rely on them. A trial k then passes
// through satellite d*, matching against the observation windows and the R-factor, and enters the
// ranked list if its R-factor is within the threshold. Special vectors go first and without the
// harmonic; the grid follows unless only commensurate vectors are wanted, by a full scan or by
// pruned lists. The candidate tables are overwritten from trial to trial, so a new best copies
// them aside, and the final listing is written from that copy.
const std::array<std::array<float, 3>, N_Special_Kvectors> Special_Kvectors = {{
    {0, 0, 0},       {0.5, 0, 0},     {0, 0.5, 0},     {0, 0, 0.5},     {0.5, 0.5, 0},   {0.5, 0, 0.5},
    {0, 0.5, 0.5},   {0.5, 0.5, 0.5}, {0.25, 0, 0},    {0, 0.25, 0},    {0, 0, 0.25},    {0.25, 0.25, 0},
    {0.25, 0, 0.25}, {0, 0.25, 0.25}, {0.25, 0.25, 0.25}, {0.5, 0.25, 0.25}, {0.25, 0.5, 0.25}, {0.25, 0.25, 0.5},
    {0.5, 0.5, 0.25}, {0.25, 0.5, 0.5}, {0.5, 0.25, 0.5}, {0.5, 0, 0.25}, {0, 0.5, 0.25}, {0.5, 0.25, 0},
    {0, 0.25, 0.5},  {0.25, 0, 0.5},  {0.25, 0.5, 0},  {1.5, 0, 0},     {0, 1.5, 0},     {0, 0, 1.5},
    {1, 0, 0},       {0, 1, 0},       {0, 0, 1},       {0.33333f, 0, 0}, {0, 0.33333f, 0}, {0, 0, 0.33333f},
    {0.33333f, 0.33333f, 0}, {0.33333f, 0, 0.33333f}, {0, 0.33333f, 0.33333f}, {0.33333f, 0.33333f, 0.33333f},
    {0.33333f, 0.66667f, 0}, {0.66667f, 0.33333f, 0}, {0.66667f, 0.66667f, 0}, {0.66667f, 0, 0.66667f},
    {0, 0.66667f, 0.66667f}, {0.66667f, 0.33333f, 0.66667f}, {0.66667f, 0.66667f, 0.33333f},
    {0.33333f, 0.66667f, 0.66667f}, {0.125, 0, 0}, {0, 0.125, 0}, {0, 0, 0.125}, {0.125, 0.125, 0},
    {0.125, 0, 0.125}, {0, 0.125, 0.125}, {0.125, 0.125, 0.125}, {0.125, 0.25, 0}, {0.125, 0, 0.25},
    {0, 0.125, 0.25}, {0.25, 0.125, 0}, {0.25, 0, 0.125}, {0, 0.25, 0.125}, {0.25, 0.25, 0.125},
    {0.25, 0.125, 0.25}, {0.125, 0.25, 0.25}, {0.125, 0.25, 0.125}, {0.125, 0.125, 0.25}, {0, 0.5, 0.125},
    {0.5, 0, 0.125}, {0.5, 0.125, 0}, {0, 0.125, 0.5}, {0.125, 0, 0.5}, {0.125, 0.5, 0}, {0.125, 0.5, 0.5},
    {0.5, 0.125, 0.5}, {0.5, 0.5, 0.125}, {0.5, 0.125, 0.125}, {0.125, 0.5, 0.125}, {0.125, 0.125, 0.5},
    {0.33333f, 0.5, 0}, {0.33333f, 0, 0.5}, {0, 0.33333f, 0.5}, {0.5, 0.33333f, 0}, {0.5, 0, 0.33333f},
    {0, 0.5, 0.33333f}, {0.5, 0.33333f, 0.5}, {0.5, 0.5, 0.33333f}, {0.33333f, 0.5, 0.5},
    {0.33333f, 0.5, 0.33333f}, {0.33333f, 0.33333f, 0.5}, {0.5, 0.33333f, 0.33333f},
}};

namespace {

constexpr float Deg_To_Rad = 0.017453292f;
// The final listing stops at the first entry above this R. Insert_Solution has its own limit of 30
// for deciding which entries count as already listed.
constexpr float Not_Listed_R = 29.0f;

std::size_t U(int64_t i) { return static_cast<std::size_t>(i); }

// Reflection conditions by lattice code; codes outside 2 to 7 accept every index triple. Indices
// may be negative, which is harmless because a remainder is only compared with 0. With code 2,
// (1,0,1) gives -1+0+1 = 0 and is kept, while (1,0,0) gives a remainder of -1 and is dropped. In
// code 3 the two tests together also make h + l even.
bool Lattice_Allows(int32_t code, int32_t h, int32_t k, int32_t l) {
  switch (code) {
    case 2: return (-h + k + l) % 3 == 0;
    case 3: return (h + k) % 2 == 0 && (k + l) % 2 == 0;
    case 4: return (h + k + l) % 2 == 0;
    case 5: return (h + k) % 2 == 0;
    case 6: return (k + l) % 2 == 0;
    case 7: return (h + l) % 2 == 0;
    default: return true;
  }
}

/// Whether the search tries special vector `k` on this lattice.
bool Special_Tried(int32_t lattice, const std::array<float, 3>& k) {
  // Only lattice code 1 drops vectors here, for instance (0.66667,0.33333,0), (1,0,0) and
  // (1.5,0,0). The limit of 0.51 leaves components of exactly 0.5 in.
  return !(lattice == 1 && (k[0] > 0.51f || k[1] > 0.51f || k[2] > 0.51f));
}

/// The longest n k (in d*) among the trial vectors of the search: the special vectors it tries
/// and, unless only those are tried, the grid box, whose longest vector is a corner (d* is
/// convex), at the harmonic order when one is given.
float Longest_Trial_Shift(const Dunvarel_Run_Type& run) {
  const auto& in = run.Input;
  float longest = 0.0f;
  for (const auto& k : Special_Kvectors)
    if (Special_Tried(in.Lattice, k)) longest = std::max(longest, Dstar_Of(run.G, k[0], k[1], k[2]));
  if (in.Commensurate_Only) return longest;
  // First-order satellites are searched whatever the harmonic, so the factor is never below 1. The
  // special vectors above are not scaled because the search tries them at first order only.
  const float order = static_cast<float>(std::max(1, std::abs(in.Harmonic)));
  for (int corner = 0; corner < 8; ++corner) {
    std::array<float, 3> k{};
    // Bit a of the corner number selects the upper or lower limit on axis a: corner 5 (binary 101)
    // takes K_Max on axes 0 and 2 and K_Min on axis 1.
    for (std::size_t a = 0; a < 3; ++a) k[a] = (corner >> a) & 1 ? in.K_Max[a] : in.K_Min[a];
    longest = std::max(longest, order * Dstar_Of(run.G, k[0], k[1], k[2]));
  }
  return longest;
}

/// d* of satellite `q` (from 0) of the combined list: parent q, or parent q - M at order n.
inline float Satellite_Of(const Dunvarel_Run_Type& run, int32_t q, const std::array<float, 3>& k, int32_t n) {
  // The combined list holds the M parents at first order, then the same M parents at order n. With
  // M = 1000, entry 1003 is parent 3 at order n. For q below M the value of n has no effect, which
  // is why the special vectors can pass 0.
  const bool harmonic = q >= run.M;
  const Hkl_Triple& p = run.Parent_Reflections[U(harmonic ? q - run.M : q)];
  if (harmonic) {
    const float f = static_cast<float>(n);
    return Dstar_Of(run.G, static_cast<float>(p.H) - f * k[0], static_cast<float>(p.K) - f * k[1],
                    static_cast<float>(p.L) - f * k[2]);
  }
  return Dstar_Of(run.G, static_cast<float>(p.H) - k[0], static_cast<float>(p.K) - k[1],
                  static_cast<float>(p.L) - k[2]);
}

// Must run after Generate_Parents, since the d* tables are sized from M. The matching code and
// Satellite_Dstar write by index and never resize, so the space for both orders has to exist
// before the first trial.
void Size_Tables(Dunvarel_Run_Type& run) {
  const auto n = U(run.Input.N_Obs);
  for (Candidate_Table_Type* t : {&run.Satellite_Candidates, &run.Saved_Candidates}) {
    t->Count.assign(n, 0);
    t->Index.assign(n, {});
  }
  // With a harmonic index the list holds both orders of every parent.
  const int64_t size = run.Input.Harmonic != 0 ? 2 * int64_t{run.M} : run.M;
  run.Satellite_Dstar.assign(U(size), 0.0f);
  run.Saved_Dstar.assign(U(size), 0.0f);
}

/// The parents of a run of grid trials whose satellites may fall in each observation window:
/// a satellite of order o moves by at most |o| * radius from its value at the run's centre.
struct Pruned_Lists {
  // For each observation, in input order, the entries of the combined list that may match it.
  // Fill_Pruned appends them by increasing q, and that order keeps the result equal to a full scan
  // when the candidate limit cuts the list.
  std::vector<std::vector<int32_t>> Of_Observation;
  std::vector<int32_t> Order;  // observations by increasing d*
  // Widest half-width of all observations. The binary search in Fill_Pruned needs one common
  // width, because it runs before it is known which observation is concerned.
  float Max_Err = 0.0f;
};

// Needed once per grid, as it depends on the observations alone. Sorting an index list leaves the
// observations themselves in input order, which the candidate tables and the listing use.
void Prepare_Pruning(const Dunvarel_Run_Type& run, Pruned_Lists& lists) {
  const auto& in = run.Input;
  lists.Of_Observation.assign(U(in.N_Obs), {});
  lists.Order.resize(U(in.N_Obs));
  for (int32_t j = 0; j < in.N_Obs; ++j) lists.Order[U(j)] = j;
  std::sort(lists.Order.begin(), lists.Order.end(),
            [&](int32_t a, int32_t b) { return in.Dstar_Obs[U(a)] < in.Dstar_Obs[U(b)]; });
  lists.Max_Err = *std::max_element(in.Dstar_Err.begin(), in.Dstar_Err.end());
}

// Rebuilds the lists for one run of trials. Each satellite is evaluated once at the centre and
// entered under the observations it could reach from there, so the trials of the run need not scan
// the whole list.
void Fill_Pruned(const Dunvarel_Run_Type& run, Pruned_Lists& lists, const std::array<float, 3>& centre, float radius,
                 int32_t n, int32_t n_satellites) {
  const auto& in = run.Input;
  for (auto& l : lists.Of_Observation) l.clear();
  const float order_n = static_cast<float>(std::abs(n));
  for (int32_t q = 0; q < n_satellites; ++q) {
    const float d = Satellite_Of(run, q, centre, n);
    // By the triangle inequality, moving k by at most radius changes d* by at most that length,
    // times |n| for a harmonic satellite. The factor 1.001 and the small added term allow for
    // float rounding; without them a match at the very edge could be lost and the pruned result
    // would differ from the full scan.
    const float reach = (q >= run.M ? order_n : 1.0f) * radius * 1.001f + 1e-5f * (1.0f + d);
    // Coarse range for the binary search, then narrowed by each observation's own half-width. With
    // d = 0.5, reach = 0.01 and Max_Err = 0.002, observations from 0.488 to 0.512 are examined.
    const float lo = d - reach - lists.Max_Err, hi = d + reach + lists.Max_Err;
    auto it = std::lower_bound(lists.Order.begin(), lists.Order.end(), lo,
                               [&](int32_t j, float v) { return in.Dstar_Obs[U(j)] < v; });
    for (; it != lists.Order.end() && in.Dstar_Obs[U(*it)] <= hi; ++it)
      if (std::fabs(d - in.Dstar_Obs[U(*it)]) <= in.Dstar_Err[U(*it)] + reach)
        lists.Of_Observation[U(*it)].push_back(q);
  }
}

/// Matching over the pruned lists: the same candidates, in the same order, as the full scan.
bool Match_Pruned(Dunvarel_Run_Type& run, const Pruned_Lists& lists, const std::array<float, 3>& k, int32_t n) {
  const auto& in = run.Input;
  auto& cand = run.Satellite_Candidates;
  for (int32_t j = 0; j < in.N_Obs; ++j) {
    int32_t c = 0;
    const float obs = in.Dstar_Obs[U(j)], err = in.Dstar_Err[U(j)];
    for (int32_t q : lists.Of_Observation[U(j)]) {
      const float d = Satellite_Of(run, q, k, n);
      if (err >= std::fabs(d - obs)) {
        if (c == Max_Candidates) break;
        // Only matched satellites get their d* stored here; other entries keep values from earlier
        // trials. That is enough for Satellite_Rfactor, which reads d* through the candidate
        // indices alone.
        run.Satellite_Dstar[U(q)] = d;
        cand.Index[U(j)][U(c++)] = q;
      }
    }
    cand.Count[U(j)] = c;
    if (c == 0) return false;
  }
  return true;
}

void Save_Indexing(Dunvarel_Run_Type& run) {
  run.Saved_Candidates = run.Satellite_Candidates;
  run.Saved_Dstar = run.Satellite_Dstar;
}

std::string Kline(const char* head, int64_t trial, const std::array<float, 3>& k, const char* mid, float r) {
  return orvl::Fortran_Write("(a,i8,a,3f7.4,a,f8.4)", head, trial, " k =(", k[0], k[1], k[2], mid, r);
}

std::string Solution_Line(const char* head, int64_t trial, const std::array<float, 3>& k, float r) {
  return orvl::Fortran_Write("(a,i8,a,3f7.4,a,f8.4)", head, trial, "   k =(", k[0], k[1], k[2], ")    R-Factor: ", r);
}

// Declared ahead because Search_Kvector calls it. The body stands in a second unnamed namespace at
// the end, which is the same namespace within one translation unit.
void Write_Final_Listing(Dunvarel_Run_Type& run, std::ostream& screen, std::ostream& kup);

}  // namespace

// Length of the vector (x,y,z) under the reciprocal metric, whose six terms are ordered 11, 22,
// 33, 12, 13, 23; Compute_Metric fills them in that order. Off-diagonal terms count twice. For a
// cubic cell of edge 4, g[0] is 1/16 and (2,0,0) gives sqrt(4/16) = 0.5.
float Dstar_Of(const std::array<float, 6>& g, float x, float y, float z) {
  return std::sqrt(g[0] * x * x + g[1] * y * y + g[2] * z * z + 2.0f * g[3] * x * y + 2.0f * g[4] * x * z +
                   2.0f * g[5] * y * z);
}

void Compute_Metric(Dunvarel_Run_Type& run) {
  const auto& c = run.Input.Cell;
  const float ca = std::cos(c[3] * Deg_To_Rad), cb = std::cos(c[4] * Deg_To_Rad), cc = std::cos(c[5] * Deg_To_Rad);
  const float sa = std::sin(c[3] * Deg_To_Rad), sb = std::sin(c[4] * Deg_To_Rad), sc = std::sin(c[5] * Deg_To_Rad);
  // Squared volume of a cell with these angles and unit edges: 1 when all angles are 90 degrees,
  // and zero or less when the three angles cannot form a cell. The tests below are written as !(x
  // > 0) so that a NaN is refused as well.
  const float g = 1.0f - ca * ca - cb * cb - cc * cc + 2.0f * ca * cb * cc;
  if (!(g > 0.0f) || !(c[0] > 0.0f) || !(c[1] > 0.0f) || !(c[2] > 0.0f))
    throw Dunvarel_Error(" => The cell parameters do not describe a cell");
  run.G = {sa * sa / (c[0] * c[0] * g), sb * sb / (c[1] * c[1] * g), sc * sc / (c[2] * c[2] * g),
           (ca * cb - cc) / (c[0] * c[1] * g), (ca * cc - cb) / (c[0] * c[2] * g), (cb * cc - ca) / (c[1] * c[2] * g)};
  const float s = *std::max_element(run.Input.Dstar_Obs.begin(), run.Input.Dstar_Obs.end());
  // A satellite H - n k matched in a window lies within the window's half-width of an
  // observation: its parent H is at most the largest d* observed, plus that half-width, plus
  // the longest n k the search tries. The index h of such an H is H.a, at most |H| a.
  const auto& err = run.Input.Dstar_Err;
  const float window = err.empty() ? 0.0f : std::max(*std::max_element(err.begin(), err.end()), 0.0f);
  // A negative largest d* is passed on unchanged, so that the limits come out negative and
  // Generate_Parents yields no parents.
  const float reach = s < 0.0f ? s : s + window + Longest_Trial_Shift(run);
  // A limit beyond any box of 50000 parents (or not a number) is cut before it is truncated.
  auto t = [](float x) { return static_cast<int32_t>(std::trunc(!(x < 1e6f) ? 1e6f : x < 0.0f ? -1.0f : x)); };
  // With reach = 0.6 and a = 8.5 the product 5.1 is cut to 5, so h runs from -5 to 5. A negative
  // product becomes -1 rather than being truncated, since -0.3 would otherwise turn into 0 and
  // open the box.
  run.Hkl_Max = {t(reach * c[0]), t(reach * c[1]), t(reach * c[2])};
}

// The position of a triple in this list is its identity in all candidate tables, so the list must
// not change during a search. The box is symmetric: -H stands beside H, and because -H - k is as
// long as H + k, both signs of the satellite are covered. The origin is kept too, its satellite
// being k itself.
void Generate_Parents(Dunvarel_Run_Type& run) {
  run.Parent_Reflections.clear();
  const auto& mx = run.Hkl_Max;
  // A negative limit (observations at a negative d*) leaves the box empty: without this the
  // outer loops would run through their whole range without ever reaching the inner one.
  if (mx[0] < 0 || mx[1] < 0 || mx[2] < 0) {
    run.M = 0;
    return;
  }
  for (int32_t h = -mx[0]; h <= mx[0]; ++h)
    for (int32_t k = -mx[1]; k <= mx[1]; ++k)
      for (int32_t l = -mx[2]; l <= mx[2]; ++l) {
        if (!Lattice_Allows(run.Input.Lattice, h, k, l)) continue;
        run.Parent_Reflections.push_back({h, k, l});
        // Reaching the limit ends all three loops at once, so the list is cut in scan order, with
        // h varying slowest and l fastest.
        if (run.Parent_Reflections.size() == U(Max_Parents)) goto done;
      }
done:
  run.M = static_cast<int32_t>(run.Parent_Reflections.size());
}

void Prepare_Parents(Dunvarel_Run_Type& run, std::ostream& kup) {
  Compute_Metric(run);
  kup << "\n"
      << orvl::Fortran_Write("(a,3i3)", " => Calculated H,K,L(MAX) =", run.Hkl_Max[0], run.Hkl_Max[1], run.Hkl_Max[2])
      << "\n";
  Generate_Parents(run);
  kup << orvl::Fortran_Write("(a,i8)", " => Total number of generated parent reflections: ", run.M) << "\n";
  Size_Tables(run);
}

// With n = 0 only the first M entries are rewritten. A non-zero n needs the doubled table that
// Size_Tables makes when a harmonic is given.
void Satellite_Dstar(Dunvarel_Run_Type& run, const std::array<float, 3>& k, int32_t n) {
  const int32_t total = n != 0 ? 2 * run.M : run.M;
  for (int32_t q = 0; q < total; ++q) run.Satellite_Dstar[U(q)] = Satellite_Of(run, q, k, n);
}

// Collects, for each observation, the satellites within its half-width, edges included. The tables
// describe this trial only when the result is true: after an early exit the remaining observations
// still hold the candidates of an earlier trial.
bool Match_Satellites(Dunvarel_Run_Type& run, int32_t n_satellites) {
  const auto& in = run.Input;
  auto& cand = run.Satellite_Candidates;
  for (int32_t j = 0; j < in.N_Obs; ++j) {
    int32_t c = 0;
    const float obs = in.Dstar_Obs[U(j)], err = in.Dstar_Err[U(j)];
    for (int32_t q = 0; q < n_satellites; ++q) {
      if (err >= std::fabs(run.Satellite_Dstar[U(q)] - obs)) {
        // Further matches are dropped once the table row is full, so the candidates kept are those
        // with the lowest list positions, not the nearest ones.
        if (c == Max_Candidates) break;
        cand.Index[U(j)][U(c++)] = q;
      }
    }
    cand.Count[U(j)] = c;
    // One observation without a satellite is enough to reject the vector, which makes most of the
    // scan unnecessary for poor trials.
    if (c == 0) return false;
  }
  return true;
}

// Sums the relative deviation of the nearest candidate over the observations, in percent and
// without dividing by their number, so values compare only for the same set of observations.
// Observations 0.5 and 0.25 with nearest satellites 0.501 and 0.2495 give 0.002 + 0.002, hence
// 0.4. Matching must have succeeded first, or best would stay at its huge starting value.
float Satellite_Rfactor(const Dunvarel_Run_Type& run, int32_t n_obs) {
  float r = 0.0f;
  for (int32_t j = 0; j < n_obs; ++j) {
    const float obs = run.Input.Dstar_Obs[U(j)];
    float best = 1e30f;
    for (int32_t c = 0; c < run.Satellite_Candidates.Count[U(j)]; ++c)
      best = std::min(best, std::fabs(obs - run.Satellite_Dstar[U(run.Satellite_Candidates.Index[U(j)][U(c)])]) / obs);
    r += best;
  }
  return 100.0f * r;
}

// Keeps the list at a fixed length, sorted by increasing R. The matching tables must still hold
// this very trial when it is called, because a new first entry saves them.
void Insert_Solution(Dunvarel_Run_Type& run, const std::array<float, 3>& k, float r, bool inclusive) {
  auto& list = run.Best_Solutions;
  // A vector already listed (a special one met again on the grid) keeps its first entry.
  for (const auto& e : list)
    if (e.R < 30.0f && std::fabs(e.K[0] - k[0]) <= 1e-5f && std::fabs(e.K[1] - k[1]) <= 1e-5f &&
        std::fabs(e.K[2] - k[2]) <= 1e-5f)
      return;
  // The flag settles ties for first place: the special vectors pass false, so the earlier one
  // stays, and the grid passes true, so the later one moves ahead.
  const bool best = inclusive ? r <= list[0].R : r < list[0].R;
  std::size_t p = 0;
  if (!best) {
    // Below first place an equal R goes after those already present. Inserting 2.0 into 1.0, 2.0,
    // 3.0 places it third, and the 3.0 falls off the end.
    p = 1;
    while (p < list.size() && !(list[p].R > r)) ++p;
    if (p == list.size()) return;
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(p), Solution_Type{k, r});
  list.pop_back();
  if (best) Save_Indexing(run);
}

void Search_Kvector(Dunvarel_Run_Type& run, std::ostream& screen, std::ostream& kup) {
  const auto& in = run.Input;
  Prepare_Parents(run, kup);
  run.Best_Solutions.assign(U(in.NSol), Solution_Type{});
  run.Best_Special = 0;
  run.Trials = run.Accepted = 0;
  std::array<int32_t, 3> eff{};
  std::array<float, 3> width{};
  for (std::size_t a = 0; a < 3; ++a) {
    width[a] = in.K_Max[a] - in.K_Min[a];
    // An axis without width gets a single point whatever its division count; otherwise both ends
    // of the range are included, giving K_Div + 1 points.
    eff[a] = width[a] < 1e-6f ? 0 : in.K_Div[a];
  }
  // Divisions 10, 10 and 0 make 11 * 11 * 1 = 121 points. The first factor is widened so that the
  // whole product is computed in 64 bits.
  const int64_t points = int64_t{eff[0] + 1} * (eff[1] + 1) * (eff[2] + 1);

  screen << " => Testing 90 internal k-vectors\n";
  for (int32_t x = 0; x < N_Special_Kvectors; ++x) {
    const auto& k = Special_Kvectors[U(x)];
    if (!Special_Tried(in.Lattice, k)) continue;
    Satellite_Dstar(run, k, 0);
    if (!Match_Satellites(run, run.M)) continue;
    const float r = Satellite_Rfactor(run, in.N_Obs);
    // Counts only vectors for which every observation found a satellite, not all vectors tried.
    ++run.Trials;
    screen << Kline("     Solution:", run.Trials, k, ")  R-F: ", r) << "\n";
    if (r > in.Threshold) continue;
    kup << Solution_Line("     Solution: ", run.Trials, k, r) << "\n";
    ++run.Accepted;
    // Compared before the insertion, which may replace the first entry. The number is stored from
    // 1 so that 0 can mean that no special vector qualified.
    if (r <= run.Best_Solutions[0].R) run.Best_Special = x + 1, run.Best_Special_R = r;
    Insert_Solution(run, k, r, false);
  }
  if (run.Trials > 0) {
    screen << " => Special k-vector solutions found! \n";
    kup << " => Special k-vector solutions found! \n";
    if (!in.Commensurate_Only) {
      kup << "    Try these solutions before others with better R-factors!\n";
      screen << "    Try these solutions before others with better R-factors!\n";
    }
  } else if (in.Commensurate_Only) {
    const char* l1 = " => No solutions found! for commensurate special k-vectors\n";
    const char* l2 = "    Remove the keyword K_COMMENSURATE in the input file and give k_range & k_ndiv!\n";
    screen << l1 << l2;
    kup << l1 << l2;
    return;
  }

  if (!in.Commensurate_Only) {
    const std::string count = orvl::Fortran_Write("(a,i12)", " =>  Total number of points in the grid :", points);
    screen << " => End special k-vectors test ... continuing with general k-vectors\n" << count << "\n";
    kup << "\n" << count << "\n\n";
    const char* names[] = {"I from", "J from", "K from"};
    const char* fors[] = {"  for (Kxmin, Kxmax) = (", "  for (Kymin, Kymax) = (", "  for (Kzmin, Kzmax) = ("};
    for (std::size_t a = 0; a < 3; ++a)
      kup << orvl::Fortran_Write("(5x,a,i5,a,i9,a,2f8.4,a)", names[a], 0, " to", eff[a], fors[a], in.K_Min[a],
                                 in.K_Max[a], ")")
          << "\n";
    kup << "\n";

    const int32_t n = in.Harmonic;
    const int32_t n_sat = n != 0 ? 2 * run.M : run.M;
    std::array<float, 3> step{};
    for (std::size_t a = 0; a < 3; ++a) step[a] = width[a] / static_cast<float>(in.K_Div[a]);
    // Each coordinate is computed from its index rather than by adding steps, so rounding does not
    // accumulate, and the run limits agree exactly with the trials inside the run.
    auto coord = [&](std::size_t a, int32_t i) { return in.K_Min[a] + static_cast<float>(i) * step[a]; };
    Pruned_Lists lists;
    if (run.Prune_Grid) Prepare_Pruning(run, lists);
    // Number of neighbouring kz points sharing one set of pruned lists. A longer run needs fewer
    // rebuilds but has a larger radius and so longer lists. With eff[2] = 100 the runs are 0-31,
    // 32-63, 64-95 and 96-100.
    constexpr int32_t Run_Length = 32;
    int64_t index = 0, cycle = 0;
    for (int32_t i = 0; i <= eff[0]; ++i)
      for (int32_t j = 0; j <= eff[1]; ++j)
        for (int32_t l0 = 0; l0 <= eff[2]; l0 += Run_Length) {
          const int32_t l1 = std::min(eff[2], l0 + Run_Length - 1);
          if (run.Prune_Grid) {
            // The trials of this run differ only in kz: one centre, the half-length as radius.
            const float z0 = coord(2, l0), z1 = coord(2, l1);
            const std::array<float, 3> centre{coord(0, i), coord(1, j), 0.5f * (z0 + z1)};
            // Both ends are measured because rounding can leave the centre slightly off the
            // middle; the larger distance covers every trial of the run.
            const float radius = std::max(Dstar_Of(run.G, 0.0f, 0.0f, z0 - centre[2]),
                                          Dstar_Of(run.G, 0.0f, 0.0f, z1 - centre[2]));
            Fill_Pruned(run, lists, centre, radius, n, n_sat);
          }
          for (int32_t l = l0; l <= l1; ++l) {
            ++index;
            const std::array<float, 3> k{coord(0, i), coord(1, j), coord(2, l)};
            bool matched = false;
            if (run.Prune_Grid) {
              matched = Match_Pruned(run, lists, k, n);
            } else {
              Satellite_Dstar(run, k, n);
              matched = Match_Satellites(run, n_sat);
            }
            if (!matched) continue;
            const float r = Satellite_Rfactor(run, in.N_Obs);
            ++run.Trials;
            ++cycle;
            // Taken before this trial is inserted, so a progress line shows the best R reached by
            // the earlier trials.
            const float best_r = run.Best_Solutions[0].R;
            const auto progress = [&] {
              screen << orvl::Fortran_Write("(f7.2,a,i8,a,3f7.4,a,f8.4,a,f8.4)",
                                            static_cast<float>(static_cast<double>(index) * 100.0 /
                                                               static_cast<double>(points)),
                                            "%  S:", run.Trials, " k =(", k[0], k[1], k[2], ")  R-F: ", r,
                                            "   R-best:", best_r)
                     << "\n";
            };
            if (in.Long_Output) {
              progress();
              if (r <= in.Threshold) kup << Solution_Line("  Solution: ", run.Trials, k, r) << "\n";
            } else if (in.Short_Output) {
              if (cycle == 100) {
                progress();
                cycle = 0;
              } else if (r <= in.Threshold && cycle == 99) {
                kup << Solution_Line("  Solution: ", run.Trials, k, r) << "\n";
              }
            }
            if (r > in.Threshold) continue;
            ++run.Accepted;
            // The saved indexing needs the whole list of a new best.
            if (run.Prune_Grid && r <= run.Best_Solutions[0].R) Satellite_Dstar(run, k, n);
            Insert_Solution(run, k, r, true);
          }
        }
  }

  // Accepted counts special and grid vectors together. At zero nothing was ever inserted, so there
  // is no saved indexing to list.
  if (run.Accepted == 0) {
    const std::string line =
        orvl::Fortran_Write("(a,f12.4)", " => No solution found within the given tolerance: Error <", in.Tolerance);
    screen << line << "\n";
    kup << line << "\n";
    return;
  }
  Write_Final_Listing(run, screen, kup);
}

namespace {

void Write_Final_Listing(Dunvarel_Run_Type& run, std::ostream& screen, std::ostream& kup) {
  const auto& in = run.Input;
  const std::string head = "\n" +
                           orvl::Fortran_Write("(a,i2,a,i2,a)", " => List of the best ", in.NSol, " solutions for ",
                                               in.N_Obs, " satellites") +
                           "\n\n       Kx          Ky          Kz         R-factor \n";
  screen << head;
  kup << head;
  for (const auto& e : run.Best_Solutions) {
    // The list is sorted, so the first entry above the limit ends it and fewer than NSol rows may
    // appear.
    if (e.R > Not_Listed_R) break;
    const std::string line = orvl::Fortran_Write("(3f12.6,f14.6)", e.K[0], e.K[1], e.K[2], e.R) + "\n";
    screen << line;
    kup << line;
  }
  if (run.Best_Special > 0) {
    const auto& k = Special_Kvectors[U(run.Best_Special - 1)];
    const std::string lines =
        "\n" + orvl::Fortran_Write("(a,3f8.4,a)", " => A probable solution is the special kvector ks =(", k[0], k[1], k[2], ")") +
        "\n" + orvl::Fortran_Write("(a,f12.4)", " => The corresponding R-factor is: ", run.Best_Special_R) + "\n\n";
    screen << lines;
    kup << lines;
  }
  const auto& k1 = run.Best_Solutions[0].K;
  kup << "\n => List of satellites (hkl)+(Kx,Ky,Kz) for the best solution:\n\n"
      << orvl::Fortran_Write("(4x,a,f7.4,4x,a,f7.4,4x,a,f7.4)", "       Kx=", k1[0], "Ky=", k1[1], "Kz=", k1[2]) << "\n\n";
  if (in.CW)
    kup << "     H  K  L   n     D*(cal)     D*(obs)    2Th(cal)    2Th(obs)  2Th(obs-cal) \n"
        << "     ------------------------------------------------------------------------- \n";
  else
    kup << "     H  K  L   n      D*(cal)     D*(obs)     TOF(cal)      TOF(obs)  TOF(obs-cal) \n"
        << "     ----------------------------------------------------------------------------- \n";
  for (int32_t j = 0; j < in.N_Obs; ++j) {
    const int32_t c = run.Saved_Candidates.Count[U(j)];
    if (c == 0) continue;
    const int32_t q = run.Saved_Candidates.Index[U(j)][U(c - 1)];
    const bool harmonic = q >= run.M;
    const Hkl_Triple& p = run.Parent_Reflections[U(harmonic ? q - run.M : q)];
    const float dcal = run.Saved_Dstar[U(q)], dobs = in.Dstar_Obs[U(j)];
    const int32_t order = harmonic ? in.Harmonic : 1;
    if (in.CW) {
      // Bragg's law with d* = 1/d, converted to degrees: a wavelength of 2 and d* = 0.5 give
      // asin(0.5) = 30 degrees, hence 2Th = 60.
      const float tcal = 2.0f * std::asin(in.Lambda * dcal / 2.0f) * 57.29578f;
      kup << orvl::Fortran_Write("(3x,3i3,i4,5(4x,f8.4))", p.H, p.K, p.L, order, dcal, dobs, tcal, in.Pos_Obs[U(j)],
                                 in.Pos_Obs[U(j)] - tcal);
    } else {
      // Time of flight taken as proportional to d = 1/d*: Dtt1 = 5000 and d* = 0.5 give 10000.
      const float tcal = in.Dtt1 / dcal;
      kup << orvl::Fortran_Write("(3x,3i3,i4,2(4x,f8.4),3(2x,f12.3))", p.H, p.K, p.L, order, dcal, dobs, tcal,
                                 in.Pos_Obs[U(j)], in.Pos_Obs[U(j)] - tcal);
    }
    kup << "\n";
  }
  kup << "\n"
      << orvl::Fortran_Write("(a,f8.4,a)", " =>  Best R-factor:", run.Best_Solutions[0].R, " %  for propagation vector: ")
      << "\n"
      << orvl::Fortran_Write("(a,3f8.4,a)", "                                   k  = (", k1[0], k1[1], k1[2], ") ") << "\n";
  if (in.Harmonic != 0) {
    // The harmonic vector is printed as the plain product, not reduced to the first cell: order 3
    // of (0.25,0,0) appears as 0.75.
    const float f = static_cast<float>(in.Harmonic);
    kup << orvl::Fortran_Write("(a,i2,a,3f8.4,a)", "     and its harmonic of order ", in.Harmonic, ", kn = (", f * k1[0],
                               f * k1[1], f * k1[2], ") ")
        << "\n";
  }
}

}  // namespace
}  // namespace dunvarel
